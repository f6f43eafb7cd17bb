#!/usr/bin/env python3
"""tarnela-calc --table=FILE --spaces: a table as a text extractor lays out a
PDF's table (rows aligned with runs of spaces, a caption above, a page footer
below), read to the handbook's answers; texts that cannot be read without
guessing are refused with the reason."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_cli  # noqa: E402

# Water density, kg/m³: temperature in rows, pressure in columns.
LAYOUT = (
    "             Плотность воды, кг/м³\n"
    "\n"
    "           0,1          1          5         10         20         50\n"
    "  0     999,84    1000,30    1002,34    1004,87    1009,86    1024,47\n"
    " 20     998,21     998,65    1000,43    1002,66    1007,05    1020,05\n"
    " 40     992,22     992,65     994,38     996,52    1000,77    1012,83\n"
    " 60     983,20     983,62     985,34     987,45     991,63    1003,49\n"
    " 80     971,82     972,25     973,99     976,14     980,38     992,36\n"
    "100     958,35     958,78     960,58     962,80     967,19     979,54\n"
    "\n"
    "\f                               Page 1\n")


def env():
    e = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANG"}
    e["LC_ALL"] = "ru_RU.UTF-8"
    return e


class Spaces(unittest.TestCase):
    def write(self, text):
        f = tempfile.NamedTemporaryFile(suffix=".txt", delete=False)
        f.write(text.encode())
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def run_calc(self, *args, stdin=None):
        return subprocess.run([test_cli.CALC, "--decimal-separator=,", *args], input=stdin,
                              capture_output=True, env=env())

    def test_answers(self):
        path = self.write(LAYOUT)
        for a, b, answer in [("20", "5", "1000,4"),     # nodes: the handbook's 1000,43
                             ("20", "7,5", "1001,5"),   # halfway between two columns
                             ("70", "50", "997,9"),     # halfway between two rows
                             ("100", "0,1", "958,3")]:  # the far corner: 958,35 held as a single
            with self.subTest(a=a, b=b):
                r = self.run_calc("1-1", f"--table={path}", "--spaces", f"A={a}", f"B={b}")
                self.assertEqual((r.returncode, r.stderr.decode()), (0, ""))
                self.assertEqual(r.stdout.decode().strip(), answer)
        # A batch reads the same table.
        r = self.run_calc("1-1", f"--table={path}", "--spaces", "--tsv", stdin=b"A\tB\n20\t5\n70\t50\n")
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn("1000,4", r.stdout.decode())
        self.assertIn("997,9", r.stdout.decode())
        # Without --spaces the same file is no table: it has no TABs.
        r = self.run_calc("1-1", f"--table={path}", "A=20", "B=5")
        self.assertEqual(r.returncode, 2)

    def test_refused(self):
        cases = [
            # The row node glued to the first value, as in a PDF of a word
            # processor's table: no guess.
            ("0,1 1 5\n0999,84 1000,30 1002,34\n20 998,21 998,65 1000,43\n", "не разделить без догадок"),
            # A line of words among the rows would drop a row unseen.
            ("   0,1   1\n0  1  2\nпродолжение таблицы\n20  3  4\n", "в строке 3 текста не только числа"),
            # The table's own checks still hold.
            ("   0,1   1\n0  1  2\n0  3  4\n", "A3"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                r = self.run_calc("1-1", f"--table={self.write(text)}", "--spaces", "A=1", "B=1")
                self.assertEqual(r.returncode, 2)
                self.assertEqual(r.stdout, b"")
                self.assertIn(message, r.stderr.decode())
        r = self.run_calc("1-1", "--table=/nonexistent/t.txt", "--spaces", "A=1", "B=1")
        self.assertEqual(r.returncode, 2)
        self.assertIn("не удаётся открыть", r.stderr.decode())


if __name__ == "__main__":
    test_cli.main()
