#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_workbook into fuzz/corpus/workbook: real workbooks LibreOffice and Gnumeric
wrote (the reader's test fixtures), and hostile ones made here: a zip bomb, deep XML nesting, entity expansion
(billion laughs), a sheet of a million empty repeated cells, a directory that lies about a size, and text."""
import io
import os
import shutil
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "workbook")
FIXTURES = os.path.join(HERE, "..", "tests", "read", "fixtures")
ODS = "application/vnd.oasis.opendocument.spreadsheet"
HEAD = ('<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>')
TAIL = "</office:spreadsheet></office:body></office:document-content>"


def ods(name, content, extra=()):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), ODS)
        for entry, data in extra:
            z.writestr(entry, data)
        z.writestr("content.xml", content)
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(buf.getvalue())
    return buf.getvalue()


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in ("table_ru.xlsx", "table_en.ods", "table_gnumeric.xlsx", "sheets.xlsx", "sheets.ods"):
        shutil.copy(os.path.join(FIXTURES, name), os.path.join(OUT, name))
    # 200 MiB of XML in a ~200 KiB zip.
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), ODS)
        with z.open("content.xml", "w", force_zip64=True) as f:
            f.write(HEAD.encode())
            chunk = b" " * (1 << 20)
            for _ in range(200):
                f.write(chunk)
            f.write(TAIL.encode())
    with open(os.path.join(OUT, "zip-bomb.ods"), "wb") as f:
        f.write(buf.getvalue())
    ods("deep-nesting.ods", HEAD + "<a>" * 100000 + "</a>" * 100000 + TAIL)
    lol = '<!DOCTYPE lolz [<!ENTITY lol "lol">' + "".join(
        f'<!ENTITY lol{i} "{("&lol" + (str(i - 1) if i > 1 else "") + ";") * 10}">' for i in range(1, 10)) + "]>"
    ods("billion-laughs.ods", lol + HEAD + "<table:table><table:table-row><table:table-cell><text:p>&lol9;"
        "</text:p></table:table-cell></table:table-row></table:table>" + TAIL)
    million = (HEAD + '<table:table table:name="Пусто"><table:table-row table:number-rows-repeated="1048576">'
               '<table:table-cell table:number-columns-repeated="16384"/></table:table-row>'
               '<table:table-row table:number-rows-repeated="1000000"><table:table-cell '
               'table:number-columns-repeated="1000000" office:value-type="float" office:value="1"/>'
               '</table:table-row></table:table>' + TAIL)
    ods("million-empty-cells.ods", million)
    # The directory says content.xml is 64 bytes; it inflates to far more.
    data = bytearray(ods("lying-directory.ods", HEAD + '<table:table><table:table-row><table:table-cell '
                         'office:value-type="float" office:value="1"/></table:table-row></table:table>'
                         + " " * 100000 + TAIL))
    at = 0
    while (at := data.find(b"content.xml", at + 1)) > 0:
        if data[at - 46:at - 42] == b"PK\x01\x02":
            struct.pack_into("<I", data, at - 46 + 24, 64)
        elif data[at - 30:at - 26] == b"PK\x03\x04":
            struct.pack_into("<I", data, at - 30 + 22, 64)
    with open(os.path.join(OUT, "lying-directory.ods"), "wb") as f:
        f.write(data)
    with open(os.path.join(OUT, "text.tsv"), "wb") as f:
        f.write(b"\t10\t20\n1\t1,5\t2\n")


if __name__ == "__main__":
    main()
