#!/usr/bin/env python3
"""tarnela-calc --table=FILE --spaces on what pdftotext -layout makes of real LibreOffice PDFs (make_documents.py):
the sheet's PDF and the Writer table's PDF give, query for query, the batch output and the worked calculation
that Calc's own TSV of the same sheet gives. The Writer table whose row nodes are glued to their first values is
refused with the reason, and so is the text pdftotext writes without -layout, which is no table of spaced rows.

Skipped (exit 77) when the documents were not made (no LibreOffice, mutool or pdftotext).

Run: test_documents_cli.py --calc PATH/tarnela-calc --documents DIR
"""
import argparse
import os
import subprocess
import sys
import unittest

CALC = DOCS = None


def env():
    e = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    e["LC_ALL"] = "ru_RU.UTF-8"
    return e


def calc(*args, stdin=None):
    return subprocess.run([CALC, "--decimal-separator=,", "1-1", *args], input=stdin, capture_output=True,
                          text=True, env=env(), timeout=60)


def queries():
    """Every node and a point between each two, of both arguments, and one beyond each end."""
    with open(os.path.join(DOCS, "water.tsv"), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    header = next(r for r in rows if r[0] == "t, °C")
    b_nodes = [float(x.replace(",", ".")) for x in header[1:]]
    a_nodes = [float(r[0].replace(",", ".")) for r in rows[rows.index(header) + 1:]]

    def points(nodes):
        mids = [(x + y) / 2 for x, y in zip(nodes, nodes[1:])]
        return sorted(set(nodes + mids + [nodes[0] - 1, nodes[-1] + 1]))
    text = lambda x: f"{x:g}".replace(".", ",")  # noqa: E731
    return [(text(a), text(b)) for a in points(a_nodes) for b in points(b_nodes)]


class Documents(unittest.TestCase):
    def test_layout_texts_answer_as_the_sheet(self):
        batch = "A\tB\n" + "".join(f"{a}\t{b}\n" for a, b in queries())
        reference = calc(f"--table={os.path.join(DOCS, 'water.tsv')}", "--tsv", stdin=batch)
        self.assertEqual(reference.returncode, 0, reference.stderr)
        self.assertGreater(reference.stdout.count("\n"), 100)
        for name in ("calc.layout.txt", "writer.layout.txt"):
            path = os.path.join(DOCS, name)
            with self.subTest(text=name):
                got = calc(f"--table={path}", "--spaces", "--tsv", stdin=batch)
                self.assertEqual((got.returncode, got.stderr), (0, ""))
                self.assertEqual(got.stdout, reference.stdout)
                for a, b in [("30", "7,5"), ("0", "0,1"), ("80", "50"), ("70", "35")]:
                    worked = calc("--explain", f"--table={path}", "--spaces", f"A={a}", f"B={b}")
                    expected = calc("--explain", f"--table={os.path.join(DOCS, 'water.tsv')}", f"A={a}", f"B={b}")
                    self.assertEqual(worked.returncode, 0, worked.stderr)
                    self.assertEqual(worked.stdout, expected.stdout)

    def test_refused(self):
        cases = [
            ("glued.layout.txt", "узел каждой строки мог слиться с первым значением"),
            # One cell per line, with the sheet's footer among them.
            ("calc.raw.txt", "не только числа: «Page 1»"),
            ("writer.raw.txt", "Ячейка A1: ячейка должна быть пустой"),
        ]
        for name, message in cases:
            with self.subTest(text=name):
                r = calc(f"--table={os.path.join(DOCS, name)}", "--spaces", "A=30", "B=7,5")
                self.assertEqual((r.returncode, r.stdout), (2, ""))
                self.assertIn(message, r.stderr)


def main():
    global CALC, DOCS
    parser = argparse.ArgumentParser()
    parser.add_argument("--calc", required=True)
    parser.add_argument("--documents", required=True)
    args, rest = parser.parse_known_args()
    CALC, DOCS = args.calc, args.documents
    if not os.path.exists(os.path.join(DOCS, "water.tsv")):
        print(f"SKIPPED: no documents in {DOCS} (make_documents.py was skipped)")
        return 77
    return 0 if unittest.main(argv=[sys.argv[0]] + rest, exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
