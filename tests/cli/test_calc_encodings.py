#!/usr/bin/python3
"""tarnela-calc on the files LibreOffice Calc writes in the encodings users meet: the same sheets saved as
CSV in UTF-8, windows-1251 and UTF-16, and as TSV in UTF-8, in a Russian and an English locale. A batch
sheet has a title row, a header as people type it (lower case, a Cyrillic look-alike, units), a note
column among the operands and a cell beyond the header; a table sheet has a title and a corner label.
Every file must give the TSV file's answer, row for row, and each row the one-row calculation.

Without LibreOffice the test is skipped (exit 77), as test_calc_spreadsheet.py is.

Run: test_calc_encodings.py --calc PATH/tarnela-calc
"""
import csv
import io
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_calc_spreadsheet import (SKIP, LOCALES, OPERANDS, GROUPED, Calc, calc_and_office, make_rows,  # noqa: E402
                                   one_row)

ENCODINGS = {"utf-8": (76, "utf-8"), "windows-1251": (34, "cp1251"), "utf-16": (65535, "utf-16")}
# The header as a person types it: how each operand is written.
LOOSE = {"AA1": "aa1 ", "A1": "А1", "A": "А, °C", "BB": "BB [МПа]", "B": "b (доля)", "V11": "V11, кг/куб. м"}
NOTE_AFTER = "AA"  # the note column stands after this operand
TITLE = "Запросы: плотность, кг/куб. м"
TABLE_TITLE = "Таблица 5. Плотность воды"
CORNER = "t, °C \\ p, МПа"


def header_and_columns():
    names, columns = [], []
    for name in OPERANDS:
        names.append(LOOSE.get(name, name))
        columns.append(name)
        if name == NOTE_AFTER:
            names.append("Примечание")
            columns.append(None)
    return names, columns


def fill_batch(office, rows):
    doc = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, office.props(Hidden=True))
    sheet = doc.Sheets.getByIndex(0)
    formats = doc.NumberFormats
    system = office.uno.createUnoStruct("com.sun.star.lang.Locale")
    index = "com.sun.star.i18n.NumberFormatIndex."
    grouped = formats.getFormatIndex(office.uno.getConstantByName(index + "NUMBER_1000DEC2"), system)
    names, columns = header_and_columns()
    sheet.getCellByPosition(0, 0).setString(TITLE)
    for c, name in enumerate(names):
        sheet.getCellByPosition(c, 1).setString(name)
    for r, row in enumerate(rows, start=2):
        for c, column in enumerate(columns):
            cell = sheet.getCellByPosition(c, r)
            if column is None:
                cell.setString(f"примечание №{r} — «ё»")
                continue
            cell.setValue(float(row[column]))
            if column in GROUPED:
                cell.NumberFormat = grouped
        sheet.getCellByPosition(len(columns), r).setString("после заголовка")
    return doc, len(columns)


def fill_table(office, rnd):
    """A 1-1 table: title, corner label, grouped values; and its queries."""
    doc = office.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, office.props(Hidden=True))
    sheet = doc.Sheets.getByIndex(0)
    formats = doc.NumberFormats
    system = office.uno.createUnoStruct("com.sun.star.lang.Locale")
    grouped = formats.getFormatIndex(
        office.uno.getConstantByName("com.sun.star.i18n.NumberFormatIndex.NUMBER_1000DEC2"), system)
    sheet.getCellByPosition(0, 0).setString(TABLE_TITLE)
    sheet.getCellByPosition(0, 2).setString(CORNER)
    bs = [0.1 * (k + 1) for k in range(6)]
    as_ = [10.0 * k - 20 for k in range(8)]
    for k, b in enumerate(bs, start=1):
        sheet.getCellByPosition(k, 2).setValue(b)
    for r, a in enumerate(as_, start=3):
        sheet.getCellByPosition(0, r).setValue(a)
        for k in range(1, len(bs) + 1):
            cell = sheet.getCellByPosition(k, r)
            cell.setValue(round(rnd.uniform(-3000, 3000), 2))
            cell.NumberFormat = grouped
    queries = [(round(rnd.uniform(-20, 50), 3), round(rnd.uniform(0.1, 0.6), 4)) for _ in range(30)]
    return doc, queries


def store(office, doc, path, delimiter, charset):
    options = f"{ord(delimiter)},34,{charset},1,,0,false,false,true"
    doc.storeToURL(office.uno.systemPathToFileUrl(path),
                   office.props(FilterName="Text - txt - csv (StarCalc)", FilterOptions=options))


def check_encoding(path, codec, failures, label):
    with open(path, "rb") as f:
        data = f.read()
    if codec == "utf-16" and not data.startswith(b"\xff\xfe"):
        failures.append(f"{label}: Calc did not write UTF-16 with its mark: {data[:8]!r}")
    if codec == "cp1251":
        try:
            data.decode("utf-8")
            failures.append(f"{label}: the windows-1251 file is valid UTF-8: not the case this tests")
        except UnicodeDecodeError:
            pass


def run(calc, args, stdin=None):
    return subprocess.run([calc, *args], input=stdin, capture_output=True)


def main():
    paths = calc_and_office()
    if not paths:
        return SKIP
    calc, soffice = paths

    rnd = random.Random(26)
    rows = make_rows(rnd)
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory(prefix="tarnela-enc-") as work:
        for name, (locale, sep, _language) in LOCALES.items():
            expected = [one_row(calc, row, sep) for row in rows]
            delimiter = ";" if sep == "," else ","
            option = f"--csv={delimiter}"
            office = Calc(soffice, locale, work)
            try:
                batch, width = fill_batch(office, rows)
                table, queries = fill_table(office, rnd)
                files = []  # (label, batch path, table path, cell delimiter, tarnela-calc option)
                tsv_batch = os.path.join(work, f"{name}-batch.tsv")
                tsv_table = os.path.join(work, f"{name}-table.tsv")
                store(office, batch, tsv_batch, "\t", 76)
                store(office, table, tsv_table, "\t", 76)
                files.append((f"{name} TSV UTF-8", tsv_batch, tsv_table, "\t", "--tsv"))
                for encoding, (charset, codec) in ENCODINGS.items():
                    label = f"{name} CSV {encoding}"
                    b = os.path.join(work, f"{name}-batch-{encoding}.csv")
                    t = os.path.join(work, f"{name}-table-{encoding}.csv")
                    store(office, batch, b, delimiter, charset)
                    store(office, table, t, delimiter, charset)
                    check_encoding(b, codec, failures, label)
                    check_encoding(t, codec, failures, label)
                    files.append((label, b, t, delimiter, option))
                batch.close(True)
                table.close(True)
            finally:
                office.close()

            query_text = "t\tp\n" + "".join(f"{a}\t{p}\n".replace(".", sep) for a, p in queries)
            reference = None  # the TSV file's answers
            for label, batch_path, table_path, d, opt in files:
                # The batch: every row answered, the note echoed, the cell beyond the header kept.
                r = run(calc, [f"--decimal-separator={sep}", "2-2", opt, batch_path])
                if r.returncode != 0:
                    failures.append(f"{label}: batch exit {r.returncode}: {r.stderr.decode()}")
                    continue
                out = list(csv.reader(io.StringIO(r.stdout.decode("utf-8")), delimiter=d))
                names, _columns = header_and_columns()
                if [c.strip() for c in out[0][:width]] != [n.strip() for n in names] or len(out) != len(rows) + 1:
                    failures.append(f"{label}: output header {out[0]}, {len(out)} lines")
                    continue
                for i, (line, want) in enumerate(zip(out[1:], expected), start=2):
                    note = f"примечание №{i} — «ё»"
                    if line[width:] != [want, "", "", "после заголовка"] or note not in line:
                        failures.append(f"{label}, row {i}: {line[width:]} {line[:width]}, expected {want}")
                # The table: the same picked cells and results as from the TSV file.
                tr = run(calc, [f"--decimal-separator={sep}", "1-1", f"--table={table_path}", "--tsv",
                                "--columns=A,B"], query_text.split("\n", 1)[1].encode())
                if tr.returncode != 0:
                    failures.append(f"{label}: table exit {tr.returncode}: {tr.stderr.decode()}")
                    continue
                answers = tr.stdout.decode("utf-8")
                if reference is None:
                    reference = answers
                    if any(not line.split("\t")[2] for line in answers.splitlines()):
                        failures.append(f"{label}: a query without a result: {answers[:300]}")
                elif answers != reference:
                    failures.append(f"{label}: table answers differ from the TSV file's:\n{answers[:400]}")
                checked += 1
    for failure in failures[:40]:
        print("FAIL:", failure)
    print(f"{checked} files of Calc's read; {len(failures)} failures")
    return 1 if failures or checked != len(LOCALES) * (1 + len(ENCODINGS)) else 0


if __name__ == "__main__":
    sys.exit(main())
