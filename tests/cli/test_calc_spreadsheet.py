#!/usr/bin/python3
"""tarnela-calc against the real thing: LibreOffice Calc writes CSV and TSV from sheets made here, in a
Russian and an English locale, with ';', ',' and TAB between cells, text quoted or not, cells "as shown"
(grouped thousands, percentages) or not. tarnela-calc reads each file; every row's result must equal the
one-row calculation of the row's numbers. Calc then reads tarnela-calc's output back, and the result column
must hold numbers.

One Calc process per locale, driven over UNO (Debian's python3-uno, hence /usr/bin/python3), does every
conversion. Without LibreOffice (scripts/install-test-deps.sh installs it) the test is skipped: exit 77.

Run: test_calc_spreadsheet.py --calc PATH/tarnela-calc
"""
import argparse
import csv
import io
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import office  # noqa: E402

SKIP = 77

OPERANDS = ("AA1 AA2 A1 A2 BB1 BB2 B1 B2 V11 V12 V13 V14 V21 V22 V23 V24 "
            "V31 V32 V33 V34 V41 V42 V43 V44 AA A BB B").split()
GROUPED = {"AA1", "AA2", "AA", "V12", "V23", "V34", "V41"}   # "#,##0.00" with thousands
PERCENT = {"B1", "B2", "B"}                                  # "0.00%"
LOCALES = {  # name: (environment locale, decimal separator, Calc's language id for reading CSV)
    "ru": ("ru_RU.UTF-8", ",", 1049),
    "en": ("en_US.UTF-8", ".", 1033),
}
DELIMITERS = {";": "--csv=;", ",": "--csv=,", "\t": "--tsv"}
ROWS = 24


def make_rows(rnd):
    """Rows of numbers as decimal texts with '.', each exactly what its cell format shows."""
    def fixed(lo, hi, places):
        return f"{rnd.uniform(lo, hi):.{places}f}"

    rows = []
    for _ in range(ROWS):
        row = {}
        aa1 = float(fixed(1000, 5000, 2))
        aa2 = aa1 + float(fixed(100, 30000, 2))
        row.update(AA1=f"{aa1:.2f}", AA2=f"{aa2:.2f}", AA=f"{rnd.uniform(aa1, aa2):.2f}")
        a1 = float(fixed(-50, 50, 1))
        a2 = a1 + float(fixed(1, 80, 1))
        row.update(A1=f"{a1:.1f}", A2=f"{a2:.1f}", A=f"{rnd.uniform(a1, a2):.3f}")
        bb1 = float(fixed(0, 10, 3))
        row.update(BB1=f"{bb1:.3f}", BB2=f"{bb1 + 5:.3f}", BB=f"{bb1 + rnd.uniform(0, 5):.3f}")
        b1 = rnd.randint(100, 4000) / 10000
        b2 = b1 + rnd.randint(100, 5000) / 10000
        row.update(B1=f"{b1:.4f}", B2=f"{b2:.4f}", B=f"{rnd.uniform(b1, b2):.4f}")
        for r in range(1, 5):
            for c in range(1, 5):
                name = f"V{r}{c}"
                row[name] = fixed(-90000, 90000, 2) if name in GROUPED else fixed(-20, 20, 3)
        rows.append(row)
    return rows


def one_row(calc, row, sep):
    """The one-row calculation of the row's numbers: the result text with sep."""
    args = [calc, f"--decimal-separator={sep}", "2-2"] + [f"{k}={v.replace('.', sep)}" for k, v in row.items()]
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"the one-row calculation failed: {args}: {r.stderr}")
    return r.stdout.strip()


class Calc(office.Office):
    """A headless Calc in the given locale, driven over UNO."""

    def __init__(self, soffice, locale, workdir):
        super().__init__(soffice, locale, os.path.join(workdir, "profile-" + locale),
                         f"tarnela{os.getpid()}{locale[:2]}", wait=120)

    def sheet_of(self, rows):
        """A new document holding the header and rows, the formats in the locale's own notation."""
        doc = self.desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, self.props(Hidden=True))
        sheet = doc.Sheets.getByIndex(0)
        formats = doc.NumberFormats
        system = self.uno.createUnoStruct("com.sun.star.lang.Locale")  # the office's locale
        index = "com.sun.star.i18n.NumberFormatIndex."
        grouped = formats.getFormatIndex(self.uno.getConstantByName(index + "NUMBER_1000DEC2"), system)
        percent = formats.getFormatIndex(self.uno.getConstantByName(index + "PERCENT_DEC2"), system)
        for c, name in enumerate(OPERANDS):
            sheet.getCellByPosition(c, 0).setString(name)
            for r, row in enumerate(rows, start=1):
                cell = sheet.getCellByPosition(c, r)
                cell.setValue(float(row[name]))
                if name in GROUPED:
                    cell.NumberFormat = grouped
                elif name in PERCENT:
                    cell.NumberFormat = percent
        return doc

    def store_csv(self, doc, path, delimiter, quote_text, as_shown):
        options = f"{ord(delimiter)},34,76,1,,0,{str(quote_text).lower()},false,{str(as_shown).lower()}"
        doc.storeToURL(self.uno.systemPathToFileUrl(path),
                       self.props(FilterName="Text - txt - csv (StarCalc)", FilterOptions=options))

    def result_cells(self, path, delimiter, language, rows):
        """Calc's reading of a CSV file: the result column's cells as (type, value)."""
        options = f"{ord(delimiter)},34,76,1,,{language},false,true"
        doc = self.desktop.loadComponentFromURL(
            self.uno.systemPathToFileUrl(path), "_blank", 0,
            self.props(Hidden=True, FilterName="Text - txt - csv (StarCalc)", FilterOptions=options))
        try:
            sheet = doc.Sheets.getByIndex(0)
            column = len(OPERANDS)
            header = sheet.getCellByPosition(column, 0).getString()
            cells = [(sheet.getCellByPosition(column, r).Type.value, sheet.getCellByPosition(column, r).getValue())
                     for r in range(1, rows + 1)]
            return header, cells
        finally:
            doc.close(True)



def calc_and_office():
    """The paths of tarnela-calc (--calc) and of LibreOffice's soffice; None when
    LibreOffice is not installed and the test is skipped."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--calc", required=True)
    calc = os.path.abspath(parser.parse_args().calc)
    soffice = shutil.which("soffice")
    if not soffice:
        print("SKIPPED: LibreOffice Calc (soffice) is not installed; scripts/install-test-deps.sh installs it")
        return None
    try:
        import uno  # noqa: F401
    except ImportError:
        sys.exit("soffice is installed but not Python's UNO bridge (Debian's python3-uno, "
                 "scripts/install-test-deps.sh installs it); run this with /usr/bin/python3")
    return calc, soffice


def main():
    paths = calc_and_office()
    if not paths:
        return SKIP
    calc, soffice = paths

    rows = make_rows(random.Random(16))
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory(prefix="tarnela-calc-") as work:
        for name, (locale, sep, language) in LOCALES.items():
            expected = [one_row(calc, row, sep) for row in rows]
            office = Calc(soffice, locale, work)
            try:
                doc = office.sheet_of(rows)
                written = []
                for delimiter, option in DELIMITERS.items():
                    for quote_text in (True, False):
                        for as_shown in (True, False):
                            label = (f"{name} {delimiter!r} {'quoted' if quote_text else 'unquoted'} "
                                     f"{'as shown' if as_shown else 'raw'}")
                            path = os.path.join(work, label.replace(" ", "_").replace("'", "") + ".csv")
                            office.store_csv(doc, path, delimiter, quote_text, as_shown)
                            written.append((label, path, delimiter, option))
                doc.close(True)

                for label, path, delimiter, option in written:
                    with open(path, "rb") as f:
                        source = f.read()
                    out_path = path + ".out"
                    with open(out_path, "wb") as out:
                        r = subprocess.run([calc, f"--decimal-separator={sep}", "2-2", option, path],
                                           stdout=out, stderr=subprocess.PIPE)
                    if r.returncode != 0:
                        failures.append(f"{label}: exit {r.returncode}: {r.stderr.decode()}")
                        continue
                    with open(out_path, encoding="utf-8", newline="") as f:
                        table = list(csv.reader(f, delimiter=delimiter))
                    if table[0][len(OPERANDS):] != ["V", "Сообщение", "Операнд"] or len(table) != ROWS + 1:
                        failures.append(f"{label}: output {table[:2]}")
                        continue
                    for i, (row, want) in enumerate(zip(table[1:], expected), start=1):
                        got = row[len(OPERANDS):]
                        if got != [want, "", ""]:
                            failures.append(f"{label}, row {i}: {got}, the one-row calculation gives {want}; "
                                            f"read from {source.decode().splitlines()[i]!r}")
                    # Calc reads the output back: the results are numbers.
                    header, cells = office.result_cells(out_path, delimiter, language, ROWS)
                    for i, ((kind, value), want) in enumerate(zip(cells, expected), start=1):
                        if kind != "VALUE" or abs(value - float(want.replace(sep, "."))) > 1e-9 * max(1, abs(value)):
                            failures.append(f"{label}, row {i}: Calc reads the result back as {kind} {value}")
                    if header != "V":
                        failures.append(f"{label}: Calc reads the result column's name as {header!r}")
                    checked += 1
            finally:
                office.close()
    for failure in failures[:40]:
        print("FAIL:", failure)
    print(f"{checked} files Calc wrote, {ROWS} rows each; {len(failures)} failures")
    return 1 if failures or checked != len(LOCALES) * 12 else 0


if __name__ == "__main__":
    sys.exit(main())
