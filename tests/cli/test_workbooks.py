#!/usr/bin/python3
"""tarnela-calc reading workbooks as spreadsheets really write them: the same whole tables and query lists
are written as CSV in a Russian and an English locale, turned into .xlsx and .ods by LibreOffice Calc (and by
Gnumeric's ssconvert, when installed), and every workbook must give exactly what the TSV gives: the same
single answers with --table, the same batch output with the workbook as --table and as the batch's input.
A workbook is told by its bytes: one saved under a .csv name is still read as a workbook. Errors: a missing
sheet names the sheets there are; an .xls names its format and the way out.

Without LibreOffice (scripts/install-test-deps.sh installs it) the test is skipped: exit 77.

Run: test_workbooks.py --calc PATH/tarnela-calc
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_cli  # noqa: E402  (the tables' layouts and queries)

SKIP = 77
LOCALES = {  # name: (locale, decimal separator, CSV delimiter, LibreOffice's language id)
    "ru": ("ru_RU.UTF-8", ",", ";", 1049),
    "en": ("en_US.UTF-8", ".", ",", 1033),
}
SCHEMES = ("1-0", "1-1", "2-1", "2-2")


def environment(locale):
    env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "LC_NUMERIC", "LANG", "LANGUAGE")}
    env["LC_ALL"] = locale
    return env


def russian_libc_locale():
    """Whether the C library has the Russian locale Gnumeric formats numbers by."""
    names = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    return "ru_ru.utf8" in names or "ru_ru.utf-8" in names


def as_stored(cell):
    """A number cell as a workbook keeps it: the number, not its trailing zeros ("-61,490" is -61,49)."""
    if re.fullmatch(r"-?\d+,\d+", cell):
        cell = cell.rstrip("0").rstrip(",")
    return "0" if re.fullmatch(r"-?0(,0*)?", cell) else cell


def csv_of(rows, delimiter, sep):
    """Rows as a spreadsheet's CSV in the locale: numbers with its separator; a cell quoted only when it
    holds a quote, a TAB, a line break or the delimiter."""
    def cell(text):
        if any(c in text for c in '"\t\n' + delimiter) and not re.fullmatch(r"-?\d+,\d+", text):
            return '"' + text.replace('"', '""') + '"'
        return text.replace(",", sep)
    return "".join(delimiter.join(cell(c) for c in row) + "\n" for row in rows)


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, what, got, expected):
        if got != expected:
            self.count += 1
            print(f"FAIL {what}:\n  got      {got!r}\n  expected {expected!r}", file=sys.stderr)


def convert(tool, locale, workdir, files, lang, delimiter, fmt):
    """Workbooks of format fmt from the CSV files, by LibreOffice or ssconvert in the locale."""
    env = environment(locale if tool == "soffice" else "en_US.UTF-8")
    out = []
    if tool == "soffice":
        env["HOME"] = workdir  # a profile of its own
        filt = f"CSV:{ord(delimiter)},34,76,1,,{lang}"
        subprocess.run(["soffice", "--headless", f"--infilter={filt}", "--convert-to", fmt, "--outdir",
                        os.path.join(workdir, "soffice-" + fmt)] + files, env=env, capture_output=True, timeout=240)
        out = [os.path.join(workdir, "soffice-" + fmt, os.path.basename(f)[:-4] + "." + fmt) for f in files]
    else:
        exporter = {"xlsx": "Gnumeric_Excel:xlsx", "ods": "Gnumeric_OpenCalc:odf"}[fmt]
        importer = "Gnumeric_stf:stf_csvtab"
        for f in files:
            target = f[:-4] + ".gnumeric." + fmt
            subprocess.run(["ssconvert", "-I", importer, "-T", exporter, f, target], env=env,
                           capture_output=True, timeout=240)
            out.append(target)
    missing = [f for f in out if not os.path.exists(f)]
    if missing:
        sys.exit(f"{tool} wrote no {missing}")
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calc", required=True)
    calc = os.path.abspath(parser.parse_args().calc)
    if not shutil.which("soffice"):
        print("LibreOffice is not installed: skipped")
        return SKIP
    tools = ["soffice"] + (["ssconvert"] if shutil.which("ssconvert") else [])
    rnd = random.Random(26)
    failures = Failures()
    with tempfile.TemporaryDirectory() as workdir:
        for name, (locale, sep, delimiter, lang) in LOCALES.items():
            env = environment(locale)

            def run(args, stdin=None):
                return subprocess.run([calc, f"--decimal-separator={sep}"] + args, input=stdin,
                                      capture_output=True, env=env)

            tables, sources = {}, []
            for scheme in SCHEMES:
                # The texts as the workbooks will hold them, so that every byte of
                # the answers must agree, the echoed cells included.
                table = test_cli.Table(scheme, rnd)
                table.nodes = [[as_stored(n) for n in nodes] for nodes in table.nodes]
                table.values = {k: as_stored(v) for k, v in table.values.items()}
                table.lay()
                queries = [[as_stored(q) for q in table.random_queries(rnd)] for _ in range(25)]
                # A text cell with a quote, both delimiters and a line break: echoed as it
                # came. (No TAB: LibreOffice 7.4 drops one from a cell when it writes .ods.)
                queries[3][0] = 'x"y;z,w\nv'
                queries[4][0] = '"в кавычках"'
                base = os.path.join(workdir, f"{name}-{scheme.replace('-', '_')}")
                # LibreOffice reads the locale's CSV. ssconvert guesses "34,692" to
                # be grouped thousands in any locale, so it gets TAB-separated text
                # with '.' in an English locale: a workbook is the same numbers
                # whichever locale wrote it.
                for suffix, delim, mark in ((".csv", delimiter, sep), (".tab", "\t", ".")):
                    with open(base + "-table" + suffix, "w") as f:
                        f.write(csv_of(table.rows, delim, mark))
                    with open(base + "-queries" + suffix, "w") as f:
                        f.write(csv_of([table.args] + queries, delim, mark))
                with open(base + "-table.tsv", "w") as f:
                    f.write(csv_of(table.rows, "\t", sep))
                with open(base + "-queries.tsv", "w") as f:
                    f.write(csv_of([table.args] + queries, "\t", sep))
                tables[scheme] = (table, queries, base)
                sources += [base + "-table.csv", base + "-queries.csv"]
            books = {}  # (scheme, kind) -> [workbook paths]
            for tool in tools:
                for fmt in ("xlsx", "ods"):
                    files = sources if tool == "soffice" else [s[:-4] + ".tab" for s in sources]
                    for source, book in zip(files, convert(tool, locale, workdir, files, lang, delimiter, fmt)):
                        scheme = next(s for s in SCHEMES if f"-{s.replace('-', '_')}-" in source)
                        kind = "table" if "-table." in source else "queries"
                        books.setdefault((scheme, kind), []).append(book)

            for scheme, (table, queries, base) in tables.items():
                tsv = base + "-table.tsv"
                for book in books[(scheme, "table")]:
                    what = f"{name} {scheme} {os.path.basename(book)}"
                    for q in queries[:8]:
                        args = [f"{n}={v.replace(',', sep)}" for n, v in zip(table.args, q)]
                        want = run([scheme, f"--table={tsv}"] + args)
                        got = run([scheme, f"--table={book}"] + args)
                        failures.check(what + f" {q}", (got.returncode, got.stdout, got.stderr.replace(
                            book.encode(), b"T")), (want.returncode, want.stdout, want.stderr.replace(tsv.encode(), b"T")))
                    want = run([scheme, f"--table={tsv}", "--tsv", base + "-queries.tsv"])
                    got = run([scheme, f"--table={book}", "--tsv", base + "-queries.tsv"])
                    failures.check(what + " batch", (got.returncode, got.stdout), (want.returncode, want.stdout))
                for book in books[(scheme, "queries")]:
                    what = f"{name} {scheme} batch from {os.path.basename(book)}"
                    for mode in (["--tsv"], [f"--csv={delimiter}"]):
                        plain = base + ("-queries.tsv" if mode == ["--tsv"] else "-queries.csv")
                        want = run([scheme, f"--table={tsv}"] + mode + [plain])
                        got = run([scheme, f"--table={tsv}"] + mode + [book])
                        failures.check(what + f" {mode}", (got.returncode, got.stdout, got.stderr),
                                       (want.returncode, want.stdout, want.stderr))
                        lines = len(queries) + 1 + sum(c.count("\n") for q in queries for c in q)
                        failures.check(what + " rows", want.stdout.count(b"\n"), lines)

            # Gnumeric's CSV "as shown" in a Russian locale writes every minus as U+2212
            # ("−2,5"; its General format also rounds to the column's width): read as
            # the same CSV with ASCII minus signs.
            if "ssconvert" in tools and name == "ru" and russian_libc_locale():
                minus_seen = False
                for scheme, (table, queries, base) in tables.items():
                    shown = base + "-gnumeric-shown.csv"
                    subprocess.run(["ssconvert", "-T", "Gnumeric_stf:stf_assistant", "-O",
                                    "separator=; format=preserve quoting-mode=never",
                                    books[(scheme, "table")][0], shown], env=env, capture_output=True, timeout=240)
                    with open(shown, encoding="utf-8") as f:
                        text = f.read()
                    ascii_minus = base + "-gnumeric-ascii.csv"
                    with open(ascii_minus, "w", encoding="utf-8") as f:
                        f.write(text.replace("\u2212", "-"))
                    failures.check(f"ru {scheme}: Gnumeric writes no ASCII minus", "-" not in text, True)
                    minus_seen = minus_seen or "\u2212" in text
                    want = run([scheme, f"--table={ascii_minus}", "--tsv", base + "-queries.tsv"])
                    got = run([scheme, f"--table={shown}", "--tsv", base + "-queries.tsv"])
                    failures.check(f"ru {scheme} batch on Gnumeric's CSV as shown", (got.returncode, got.stdout),
                                   (want.returncode, want.stdout))
                    failures.check(f"ru {scheme} Gnumeric's CSV gives answers", b"\t\t\t" in want.stdout, True)
                failures.check("Gnumeric's CSVs hold a U+2212 minus", minus_seen, True)
            elif "ssconvert" in tools and name == "ru":
                print("SKIP Gnumeric's Russian CSV: no ru_RU.UTF-8 C library locale (install-test-deps.sh makes it)")

            # Told by the bytes, not the name; the sheets named when one is missing.
            scheme = "1-1"
            table, queries, base = tables[scheme]
            book = books[(scheme, "table")][0]
            disguised = os.path.join(workdir, f"{name}-disguised.csv")
            shutil.copy(book, disguised)
            args = [f"{n}={v.replace(',', sep)}" for n, v in zip(table.args, queries[0])]
            want = run([scheme, f"--table={base}-table.tsv"] + args)
            got = run([scheme, f"--table={disguised}"] + args)
            failures.check(f"{name} workbook under a .csv name", (got.returncode, got.stdout),
                           (want.returncode, want.stdout))
            got = run([scheme, f"--table={book}", "--sheet=Нет такого"] + args)
            sheet = os.path.basename(book).rsplit(".", 1)[0]
            failures.check(f"{name} missing sheet", (got.returncode, got.stdout, got.stderr.decode()),
                           (2, b"", f"tarnela-calc: таблица «{book}»: в книге нет листа «Нет такого»; "
                                    f"листы: «{sheet}»\n"))
            got = run([scheme, f"--table={book}", f"--sheet={sheet}"] + args)
            failures.check(f"{name} sheet by name", (got.returncode, got.stdout), (want.returncode, want.stdout))

        # An old .xls, as LibreOffice writes it.
        locale, sep, delimiter, lang = LOCALES["ru"]
        xls = convert("soffice", locale, workdir, [os.path.join(workdir, "ru-1_1-table.csv")], lang, delimiter, "xls")[0]
        got = subprocess.run([calc, "1-1", f"--table={xls}", "A=1", "B=1"], capture_output=True,
                             env=environment(locale))
        failures.check("xls", (got.returncode, got.stdout, got.stderr.decode()),
                       (2, b"", f"tarnela-calc: таблица «{xls}»: книга в старом формате Excel 97–2003 (.xls): "
                                "сохраните лист как .xlsx, .ods или CSV\n"))
    print(f"workbooks from {', '.join(tools)} in {', '.join(LOCALES)}: {failures.count} failures")
    return 1 if failures.count else 0


if __name__ == "__main__":
    sys.exit(main())
