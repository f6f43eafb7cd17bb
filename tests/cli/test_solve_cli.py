#!/usr/bin/env python3
"""tarnela-calc --solve as a process: one solve per scheme and argument against
exact fractions, the messages and exit statuses, whole tables, --explain, and
batches (one output row per input row, equal to the one-row answers).

Run: test_solve_cli.py --calc PATH/tarnela-calc [unittest arguments]
"""
import csv
from fractions import Fraction
import io
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_cli  # noqa: E402
from test_cli import OPERANDS, RU  # noqa: E402

ARGUMENTS = {"1-0": ["A"], "1-1": ["A", "B"], "2-0": ["BB", "B"], "2-1": ["A", "BB", "B"],
             "2-2": ["AA", "A", "BB", "B"]}

# One cell per scheme; the values are not linear in the arguments, so each
# argument's root depends on the others' queries.
CELLS = {
    "1-0": "1 3 10 25 -".split(),
    "1-1": "1 3 10 30 1 7 4 12 - -".split(),
    "2-0": "10 30 1 3 1 7 4 12 - -".split(),
    "2-1": "1 3 10 30 100 300 1 7 4 12 9 3 5 8 - - -".split(),
    "2-2": "1 3 10 30 100 300 1000 3000 1 7 4 12 9 3 5 8 6 1 2 9 4 4 7 3 - - - -".split(),
}


def run(args, stdin=None, env=RU):
    r = subprocess.run([test_cli.CALC, *args], input=stdin, capture_output=True, env=env)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def num(text):
    return Fraction(text.replace(",", "."))


def single(x):
    """The single nearest to x (ties to even), as a Fraction."""
    return Fraction(struct.unpack("f", struct.pack("f", float(x)))[0])


def cell_fields(scheme, axis_name, queries):
    """NAME=TEXT for a cell with the given queries; the sought one left out."""
    fields = dict(zip(OPERANDS[scheme], CELLS[scheme]))
    for i, name in enumerate(ARGUMENTS[scheme]):
        # Three quarters of the way from the first node to the second.
        x1, x2 = (num(CELLS[scheme][2 * i + j]) for j in (0, 1))
        fields[name] = queries.get(name, str(float(x1 + (x2 - x1) * 3 / 4)).replace(".", ","))
    del fields[axis_name]
    return fields


def exact_result(scheme, fields):
    """The multilinear interpolation of the cell, exactly."""
    args = ARGUMENTS[scheme]
    ops = OPERANDS[scheme]
    names = {"1-0": ["A1_"], "1-1": ["A", "B"], "2-0": ["BB", "B"], "2-1": ["A", "BB", "B"],
             "2-2": ["AA", "A", "BB", "B"]}[scheme]
    nodes = []
    for a, prefix in zip(args, names):
        n1 = prefix + "1" if scheme != "1-0" else "A1_1"
        n2 = prefix + "2" if scheme != "1-0" else "A1_2"
        nodes.append((num(fields[n1]), num(fields[n2]), num(fields[a])))
    values = [num(fields[o]) for o in ops[2 * len(args):2 * len(args) + 2 ** len(args)]]
    total = Fraction(0)
    for v, value in enumerate(values):
        weight = Fraction(1)
        for k, (x1, x2, x) in enumerate(nodes):
            w = (x - x1) / (x2 - x1)
            weight *= w if (v >> (len(args) - 1 - k)) & 1 else 1 - w
        total += weight * value
    return total


def shown_as_result(text):
    """V as the result field shows it: a flat 1-0 cell gives it back."""
    code, out, _ = run(["1-0", "A1_1=0", "A1_2=1", f"V1={text}", f"V2={text}", "A=0"])
    assert code == 0
    return out


class SolveOne(unittest.TestCase):
    def test_every_scheme_and_argument_against_exact_fractions(self):
        for scheme, args in ARGUMENTS.items():
            for name in args:
                fields = cell_fields(scheme, name, {})
                at = lambda x: exact_result(scheme, {**fields, name: str(x)})
                i = ARGUMENTS[scheme].index(name)
                ops = OPERANDS[scheme]
                x1, x2 = num(fields[ops[2 * i]]), num(fields[ops[2 * i + 1]])
                p, q = at(x1), at(x2)
                # V three tenths and four fifths of the way from P to Q, and beyond Q.
                for share in (Fraction(3, 10), Fraction(4, 5), Fraction(2)):
                    target = f"{float(p + share * (q - p)):.4f}".replace(".", ",")
                    with self.subTest(scheme=scheme, argument=name, V=target):
                        code, out, err = run([scheme, f"--solve={name}", *[f"{k}={v}" for k, v in fields.items()],
                                              f"V={target}"])
                        self.assertNotEqual(p, q)
                        t = (num(target) - p) / (q - p)
                        if not 0 <= t <= 1:
                            self.assertEqual((code, out), (1, ""))
                            lo, hi = sorted((p, q))
                            self.assertRegex(err, r"^V: V от \S+ до \S+ в этой ячейке\n$")
                            shown = err.split()[3:6:2]
                            self.assertEqual([single(num(s)) for s in shown], [single(lo), single(hi)])
                            continue
                        self.assertEqual((code, err), (0, ""))
                        root = x1 + t * (x2 - x1)
                        self.assertTrue(out.endswith("\n") and ";" not in out, out)
                        printed = num(out[:-1])
                        # The exact root, up to the roundings of P and Q to single
                        # (the steps round to single) and of the root itself.
                        slack = abs(x2 - x1) * max(abs(p), abs(q), abs(num(target))) / abs(q - p) / 2 ** 20
                        self.assertLessEqual(abs(printed - root), slack + abs(root) / 2 ** 23)
                        # In the fewest digits that read back as the same single.
                        digits = out[:-1].lstrip("-").replace(",", "").lstrip("0")
                        self.assertLessEqual(len(digits), 9)
                        # Put back as the query: V as the result field shows it.
                        back = dict(fields)
                        back[name] = out[:-1]
                        code, value, _ = run([scheme, *[f"{k}={v}" for k, v in back.items()]])
                        self.assertEqual(code, 0)
                        self.assertEqual(value, shown_as_result(target))

    def test_range_none_and_problems(self):
        flat = ["A1_1=1", "A1_2=2", "V1=5", "V2=5"]
        self.assertEqual(run(["1-0", "--solve=A", *flat, "V=5"]), (0, "1…2\n", ""))
        self.assertEqual(run(["1-0", "--solve=A", *flat, "V=6"]), (1, "", "V: V = 5 в этой ячейке\n"))
        rising = ["A1_1=1", "A1_2=2", "V1=10", "V2=20"]
        self.assertEqual(run(["1-0", "--solve=A", *rising, "V=25"]), (1, "", "V: V от 10 до 20 в этой ячейке\n"))
        self.assertEqual(run(["1-0", "--solve=A", *rising, "V=1,5E1"]), (0, "1,5\n", ""))
        self.assertEqual(run(["1-0", "--solve=A", *rising, "V=x"]),
                         (1, "", "V: Введенное значение не является числом.\n"))
        self.assertEqual(run(["1-0", "--solve=A", *rising]), (1, "", "V: Не задано одно из значений.\n"))
        self.assertEqual(run(["1-0", "--solve=A", "A1_1=1", "A1_2=1", "V1=10", "V2=20", "V=15"]),
                         (1, "", "A1_1: Задан нулевой диапазон значений.\n"))
        # Another argument's range test, as the forward run's.
        cell = ["A1=1", "A2=2", "B1=10", "B2=20", "V11=1", "V12=2", "V21=3", "V22=4"]
        self.assertEqual(run(["1-1", "--solve=A", *cell, "B=25", "V=2"]),
                         (1, "", "B: Значение находится вне диапазона.\n"))
        # A fault of the forward run: status 3.
        code, out, err = run(["1-0", "--solve=A", "A1_1=1", "A1_2=2", "V1=-3E38", "V2=3E38", "V=0"])
        self.assertEqual((code, out), (3, ""))
        self.assertEqual(err, run(["1-0", "A1_1=1", "A1_2=2", "V1=-3E38", "V2=3E38", "A=2"])[2])
        # The locale's decimal mark, or the one asked for.
        self.assertEqual(run(["--decimal-separator=.", "1-0", "--solve=A", *rising, "V=15"]), (0, "1.5\n", ""))

    def test_usage(self):
        rising = ["A1_1=1", "A1_2=2", "V1=10", "V2=20"]
        for args in (["1-0", "--solve=B", *rising, "V=1"],        # no such argument in 1-0
                     ["1-0", "--solve=A", *rising, "A=1", "V=1"],  # the sought argument given
                     ["1-0", "--solve=A", *rising, "V=1", "V=2"],  # V twice
                     ["1-0", "--solve=", *rising, "V=1"]):
            with self.subTest(args=args):
                code, out, err = run(args)
                self.assertEqual((code, out), (2, ""))
                self.assertIn("tarnela-calc: ", err)
        code, out, _ = run(["--help"])
        self.assertEqual(code, 0)
        self.assertIn("--solve=АРГУМЕНТ", out)


class WithTable(unittest.TestCase):
    """A 1-1 table file at self.path: A down, B across; along B the row at
    A = 1 rises and falls."""
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "t.tsv")
        with open(self.path, "w") as f:
            f.write("\t10\t20\t30\t40\n1\t0\t10\t0\t5\n2\t0\t10\t0\t5\n")

    def tearDown(self):
        self.dir.cleanup()


class SolveTable(WithTable):
    def test_every_root_ascending_and_a_shared_node_once(self):
        t = f"--table={self.path}"
        self.assertEqual(run(["1-1", "--solve=B", t, "A=1,5", "V=5"]), (0, "15; 25; 40\n", ""))
        self.assertEqual(run(["1-1", "--solve=B", t, "A=1,5", "V=10"]), (0, "20\n", ""))
        self.assertEqual(run(["1-1", "--solve=B", t, "A=1,5", "V=11"]),
                         (1, "", "V: V от 0 до 10 в таблице при этих запросах\n"))
        # Along A every value is the same: the whole interval.
        self.assertEqual(run(["1-1", "--solve=A", t, "B=20", "V=10"]), (0, "1…2\n", ""))
        # Only the other queries and V are given.
        code, _, err = run(["1-1", "--solve=B", t, "A1=1", "A=1,5", "V=5"])
        self.assertEqual(code, 2)

    def test_explain(self):
        code, out, err = run(["1-1", "--solve=B", "--explain", f"--table={self.path}", "A=1,5", "V=5"])
        self.assertEqual((code, err), (0, ""))
        lines = out.splitlines()
        # Per root: the heading, P's lines, Q's lines, the root's line.
        headings = [l for l in lines if l.startswith("Схема 1-1, ячейка ")]
        self.assertEqual(headings, [f"Схема 1-1, ячейка A 1…2; B {a}…{b}: найти B при A = 1,5; V = 5"
                                    for a, b in ((10, 20), (20, 30), (30, 40))])
        self.assertEqual(len([l for l in lines if l.startswith("P = V при B = B1 = ")]), 3)
        self.assertEqual(len([l for l in lines if l.startswith("Q = V при B = B2 = ")]), 3)
        self.assertIn("B = B1 + (V − P)·(B2 − B1)/(Q − P) = 10 + (5 − 0)·(20 − 10)/(10 − 0) = 15", lines)
        self.assertEqual(lines[-1], "B = B1 + (V − P)·(B2 − B1)/(Q − P) = 30 + (5 − 0)·(40 − 30)/(5 − 0) = 40")


def rows_of(text, delimiter="\t"):
    return list(csv.reader(io.StringIO(text), delimiter=delimiter))


class SolveBatch(WithTable):
    def one_row(self, args):
        """The one-row answer as a batch row's tail: roots, message, operand."""
        code, out, err = run(args)
        if code == 0:
            return [out[:-1], "", ""]
        name, _, message = err[:-1].partition(": ")
        return ["", message, name] if code == 1 else ["", err[:-1], ""]

    def test_table_batch_one_row_per_row_equal_to_one_row_mode(self):
        rows = [("1,5", "5"), ("1,5", "10"), ("1,5", "11"), ("x", "5"), ("3", "5"), ("1", ""), ("2", "2,5")]
        stdin = "A\tV\n" + "".join(f"{a}\t{v}\n" for a, v in rows) + "\"unclosed\t5\n"
        code, out, err = run(["1-1", "--solve=B", f"--table={self.path}", "--tsv"], stdin=stdin.encode())
        self.assertEqual((code, err), (0, ""))
        lines = out.splitlines()
        self.assertEqual(lines[0], "A\tV\tB\tСообщение\tОперанд\tЯчейка")
        self.assertEqual(len(lines), 1 + len(rows) + 1)
        for (a, v), line in zip(rows, lines[1:]):
            with self.subTest(A=a, V=v):
                cells = line.split("\t")
                self.assertEqual(cells[:2], [a, v])
                expected = self.one_row(["1-1", "--solve=B", f"--table={self.path}", f"A={a}", f"V={v}"])
                self.assertEqual(cells[2:5], expected)
                if expected[0]:
                    cell_names = cells[5].split("; ")
                    self.assertEqual(len(cell_names), 2 * len(expected[0].split("; ")))
        self.assertEqual(rows_of(out)[1][5], "A 1…2; B 10…20; A 1…2; B 20…30; A 1…2; B 30…40")
        self.assertIn("Кавычка", lines[-1])

    def test_panel_batches_in_tsv_csv_and_columns(self):
        names = ["A1_1", "A1_2", "V1", "V2", "V"]
        rows = [["1", "2", "10", "20", "15"], ["1", "2", "10", "20", "25"], ["1", "1", "10", "20", "15"],
                ["1", "2", "5", "5", "5"], ["2", "1", "10", "20", "12,5"]]
        expected = [self.one_row(["1-0", "--solve=A", *[f"{n}={v}" for n, v in zip(names, r)]]) for r in rows]
        # TSV with a header: V in place of A, A among the added columns.
        code, out, err = run(["1-0", "--solve=A", "--tsv"],
                             stdin=("\t".join(names) + "\n" + "".join("\t".join(r) + "\n" for r in rows)).encode())
        self.assertEqual((code, err), (0, ""))
        got = rows_of(out)
        self.assertEqual(got[0], names + ["A", "Сообщение", "Операнд"])
        self.assertEqual([g[5:] for g in got[1:]], expected)
        self.assertEqual(got[1][5], "1,5")
        self.assertEqual(got[4][5], "1…2")
        # CSV: the same answers.
        code, out, err = run(["1-0", "--solve=A", "--csv"],
                             stdin=(";".join(names) + "\n" + "".join(";".join(
                                 f'"{c}"' if "," in c else c for c in r) + "\n" for r in rows)).encode())
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([g[5:] for g in rows_of(out, ";")[1:]], expected)
        # --columns: no header in or out, V named among the columns.
        code, out, err = run(["1-0", "--solve=A", "--tsv", "--columns=" + ",".join(names)],
                             stdin="".join("\t".join(r) + "\n" for r in rows).encode())
        self.assertEqual((code, err), (0, ""))
        self.assertEqual([g[5:] for g in rows_of(out)], expected)
        # The sought argument as a column is refused before any row.
        code, out, err = run(["1-0", "--solve=A", "--tsv"], stdin=b"A1_1\tA1_2\tV1\tV2\tA\n1\t2\t3\t4\t1\n")
        self.assertEqual((code, out), (2, ""))
        self.assertIn("«A»", err)


if __name__ == "__main__":
    test_cli.main()
