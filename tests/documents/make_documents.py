#!/usr/bin/python3
"""Makes the documents the tests of tables from documents read: a water-density table (temperature in rows,
pressure in columns, decimal commas) as a user makes it in LibreOffice Calc and in Writer, exported to PDF, and
what the text tools and the clipboard get of it:

    water.tsv                 the same sheet saved by Calc as TSV (the reference)
    calc.pdf                  the sheet (its name at the top, "Page 1" at the foot, a caption, "t, °C" in the corner)
    writer.pdf                a Writer table of the same cells under the same caption
    glued.pdf                 the Writer table with its node column aligned to the right and no cell padding
    NAME.mutool.txt           mutool draw -F txt of NAME.pdf
    NAME.raw.txt              pdftotext of NAME.pdf
    NAME.layout.txt           pdftotext -layout of NAME.pdf
    writer.html, writer.txt   the Writer table as its HTML and its plain text export write it (what Writer
                              offers as text/html and text/plain when the table is copied)

One LibreOffice process in a Russian locale, driven over UNO (Debian's python3-uno, hence /usr/bin/python3), does
every export. Without LibreOffice, mutool or pdftotext (scripts/install-test-deps.sh installs them) the output
directory is left empty and the run is skipped: exit 77.

Run: make_documents.py OUTPUT_DIRECTORY
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import office  # noqa: E402

SKIP = 77
LOCALE = "ru_RU.UTF-8"
CAPTION = "Плотность воды, кг/м³"
CORNER = "t, °C"
PRESSURES = ["0,1", "5", "10", "20", "50"]  # MPa
TEMPERATURES = ["0", "20", "40", "60", "80"]  # °C
DENSITY = [  # kg/m³
    ["999,84", "1002,34", "1004,87", "1009,86", "1024,47"],
    ["998,21", "1000,43", "1002,66", "1007,05", "1020,05"],
    ["992,22", "994,38", "996,52", "1000,77", "1012,83"],
    ["983,20", "985,34", "987,45", "991,63", "1003,49"],
    ["971,82", "973,99", "976,14", "980,38", "992,36"],
]

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"')


def cell(text, style="", value=None):
    style = f' table:style-name="{style}"' if style else ""
    kind = f'office:value-type="float" office:value="{value}"' if value is not None else 'office:value-type="string"'
    return f'<table:table-cell{style} {kind}><text:p>{text}</text:p></table:table-cell>'


def spreadsheet():
    """The sheet as Calc keeps it: numbers as numbers, the densities shown with two decimals."""
    def number(text, style=""):
        return cell(text, style, text.replace(",", "."))
    rows = [cell(CAPTION), cell(CORNER) + "".join(number(p) for p in PRESSURES)]
    rows += [number(t) + "".join(number(d, "twoPlaces") for d in ds) for t, ds in zip(TEMPERATURES, DENSITY)]
    body = "".join(f"<table:table-row>{r}</table:table-row>" for r in rows)
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document {NS} office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:number-style style:name="N2" number:language="ru" number:country="RU"><number:number number:decimal-places="2"
 number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>
<style:style style:name="twoPlaces" style:family="table-cell" style:data-style-name="N2"/>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Лист1">{body}</table:table></office:spreadsheet></office:body>
</office:document>
'''


def text_document(glued):
    """A caption and a Writer table of the cells as text, as typed into Writer. glued: the node column aligned
    to the right and the cells without padding or borders, so that each node ends where its first value
    starts."""
    styles, cell_style, first, rest, table_style, column_style = "", "", "", "", "", ""
    if glued:
        styles = '''<office:automatic-styles>
<style:style style:name="T" style:family="table"><style:table-properties style:width="13.8cm" table:align="left"/></style:style>
<style:style style:name="C" style:family="table-column"><style:table-column-properties style:column-width="2.3cm"/></style:style>
<style:style style:name="Z" style:family="table-cell"><style:table-cell-properties fo:padding="0cm" fo:border="none"/></style:style>
<style:style style:name="R" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
<style:style style:name="L" style:family="paragraph"><style:paragraph-properties fo:text-align="start"/></style:style>
</office:automatic-styles>'''
        cell_style, first, rest = ' table:style-name="Z"', ' text:style-name="R"', ' text:style-name="L"'
        table_style, column_style = ' table:style-name="T"', ' table:style-name="C"'
    rows = [[""] + PRESSURES] + [[t] + ds for t, ds in zip(TEMPERATURES, DENSITY)]
    body = "".join(
        "<table:table-row>" + "".join(
            f'<table:table-cell{cell_style} office:value-type="string"><text:p{first if c == 0 else rest}>'
            f'{text}</text:p></table:table-cell>' for c, text in enumerate(row)) + "</table:table-row>"
        for row in rows)
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document {NS} office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
{styles}<office:body><office:text><text:p>{CAPTION}</text:p>
<table:table table:name="Таблица1"{table_style}><table:table-column{column_style} table:number-columns-repeated="6"/>
{body}</table:table><text:p/></office:text></office:body>
</office:document>
'''


class Office(office.Office):
    """A headless LibreOffice in the Russian locale, driven over UNO."""

    def __init__(self, soffice, workdir):
        super().__init__(soffice, LOCALE, f"{workdir}/profile", f"tarnela-documents{os.getpid()}")

    def export(self, source, targets):
        """Loads source and stores it as each (path, filter, filter options or None) of targets."""
        doc = self.desktop.loadComponentFromURL(self.uno.systemPathToFileUrl(source), "_blank", 0,
                                                self.props(Hidden=True))
        try:
            for path, name, options in targets:
                extra = {"FilterOptions": options} if options else {}
                doc.storeToURL(self.uno.systemPathToFileUrl(path), self.props(FilterName=name, **extra))
        finally:
            doc.close(True)



def main():
    out = os.path.abspath(sys.argv[1])
    # Nothing of an earlier run is left for the tests to read.
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    tools = {name: shutil.which(name) for name in ("soffice", "mutool", "pdftotext")}
    missing = [name for name, path in tools.items() if not path]
    if missing:
        print(f"SKIPPED: {', '.join(missing)} not installed; scripts/install-test-deps.sh installs them")
        return SKIP
    try:
        import uno  # noqa: F401
    except ImportError:
        sys.exit("soffice is installed but not Python's UNO bridge (Debian's python3-uno, "
                 "scripts/install-test-deps.sh); run with /usr/bin/python3")
    with tempfile.TemporaryDirectory() as work:
        sources = {"calc": ("fods", spreadsheet()), "writer": ("fodt", text_document(False)),
                   "glued": ("fodt", text_document(True))}
        for name, (ext, content) in sources.items():
            with open(os.path.join(work, f"{name}.{ext}"), "w", encoding="utf-8") as f:
                f.write(content)
        office = Office(tools["soffice"], work)
        try:
            office.export(os.path.join(work, "calc.fods"), [
                (os.path.join(out, "calc.pdf"), "calc_pdf_Export", None),
                # TAB, no quotes, UTF-8, as shown.
                (os.path.join(out, "water.tsv"), "Text - txt - csv (StarCalc)", "9,,76,1,,1049,false,true,true")])
            office.export(os.path.join(work, "writer.fodt"), [
                (os.path.join(out, "writer.pdf"), "writer_pdf_Export", None),
                (os.path.join(out, "writer.html"), "HTML (StarWriter)", None),
                (os.path.join(out, "writer.txt"), "Text (encoded)", "UTF8")])
            office.export(os.path.join(work, "glued.fodt"), [(os.path.join(out, "glued.pdf"), "writer_pdf_Export", None)])
        finally:
            office.close()
    for name in sources:
        pdf = os.path.join(out, name + ".pdf")
        for kind, argv in (("mutool", [tools["mutool"], "draw", "-q", "-F", "txt", "-o"]),
                           ("raw", [tools["pdftotext"]]), ("layout", [tools["pdftotext"], "-layout"])):
            target = os.path.join(out, f"{name}.{kind}.txt")
            args = argv + [target, pdf] if kind == "mutool" else argv + [pdf, target]
            subprocess.run(args, check=True, capture_output=True, timeout=60)
    for name in sorted(os.listdir(out)):
        print(name, os.path.getsize(os.path.join(out, name)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
