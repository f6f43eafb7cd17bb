#!/usr/bin/env python3
"""Peak memory of tarnela-calc reading a whole table from a workbook near the 64 MiB limit (uncompressed),
against the same table from TSV. Not a timed test: it prints the figures, and exits 1 when a workbook takes
more than the TSV plus 16 MiB.

The workbooks are real: LibreOffice Calc writes them from the table as CSV (scripts/install-test-deps.sh
installs it). An .xlsx sheet costs ~43 bytes a cell, an .ods one ~135, so each format gets a table that
brings its sheet near the limit.

Run: bench/workbook/workbook_memory.py --calc build/cli/tarnela-calc [--keep DIR]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import zipfile

GOAL_MIB = 16
SIZES = {"xlsx": (1000, 1450), "ods": (1000, 470)}  # columns, rows of values


def write_table(path_csv, path_tsv, cols, rows, rnd):
    with open(path_csv, "w") as c, open(path_tsv, "w") as t:
        header = [""] + [str(10 * (j + 1)) for j in range(cols)]
        c.write(";".join(header) + "\n")
        t.write("\t".join(header) + "\n")
        for i in range(rows):
            cells = [str(i + 1)] + [f"{rnd.uniform(-900, 900):.2f}".replace(".", ",") for _ in range(cols)]
            c.write(";".join(cells) + "\n")
            t.write("\t".join(cells) + "\n")


def peak_kib(args):
    """The child's peak resident set (KiB) and its exit status and output."""
    with tempfile.TemporaryFile() as out:
        proc = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT,
                                env=dict(os.environ, LC_ALL="ru_RU.UTF-8"))
        _, status, usage = os.wait4(proc.pid, 0)
        out.seek(0)
        return usage.ru_maxrss, os.waitstatus_to_exitcode(status), out.read().decode(errors="replace").strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calc", required=True)
    parser.add_argument("--keep", help="a folder to keep (and reuse) the files in")
    args = parser.parse_args()
    work = args.keep or tempfile.mkdtemp(prefix="tarnela-wbmem-")
    os.makedirs(work, exist_ok=True)
    rnd = random.Random(64)
    worst = 0
    for fmt, (cols, rows) in SIZES.items():
        base = os.path.join(work, f"table-{fmt}")
        book = base + "." + fmt
        if not os.path.exists(book):
            write_table(base + ".csv", base + ".tsv", cols, rows, rnd)
            subprocess.run(["soffice", "--headless", "--infilter=CSV:59,34,76,1,,1049", "--convert-to", fmt,
                            "--outdir", work, base + ".csv"], check=True, capture_output=True,
                           env=dict(os.environ, LC_ALL="ru_RU.UTF-8", HOME=work))
        with zipfile.ZipFile(book) as z:
            inflated = sum(i.file_size for i in z.infolist())
        query = ["1-1", "A=3,5", "B=155"]
        tsv_kib, tsv_status, tsv_out = peak_kib([args.calc, f"--table={base}.tsv"] + query)
        book_kib, book_status, book_out = peak_kib([args.calc, f"--table={book}"] + query)
        if (tsv_status, tsv_out) != (book_status, book_out):
            sys.exit(f"{fmt}: the answers differ: {tsv_out!r} / {book_out!r}")
        excess = (book_kib - tsv_kib) / 1024
        worst = max(worst, excess)
        print(f"{fmt}: {cols}x{rows} values; TSV {os.path.getsize(base + '.tsv') / 2**20:.1f} MiB, "
              f"workbook {os.path.getsize(book) / 2**20:.1f} MiB ({inflated / 2**20:.1f} MiB inflated); "
              f"peak RSS TSV {tsv_kib / 1024:.1f} MiB, workbook {book_kib / 1024:.1f} MiB "
              f"(+{excess:.1f} MiB); answer {book_out}")
    print(f"goal: workbook within TSV + {GOAL_MIB} MiB: {'met' if worst <= GOAL_MIB else 'NOT met'}")
    return 0 if worst <= GOAL_MIB else 1


if __name__ == "__main__":
    sys.exit(main())
