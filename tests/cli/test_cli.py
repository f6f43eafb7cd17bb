#!/usr/bin/env python3
"""End-to-end tests of tarnela-calc: exit codes, stdout, stderr, the TSV and CSV batch,
header-less pieces, and the batch under hostile input and surroundings.

Run: test_cli.py --calc PATH/tarnela-calc [unittest arguments, e.g. a class name]
"""
import csv
from fractions import Fraction
import io
import itertools
import os
import pty
import re
import random
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

CALC = None

EMPTY = "Не задано одно из значений."
NOT_NUMBER = "Введенное значение не является числом."
ZERO_RANGE = "Задан нулевой диапазон значений."
OUT_OF_RANGE = "Значение находится вне диапазона."
OVERFLOW = "Переполнение при вычислении с плавающей точкой."

OPERANDS = {
    "1-0": "A1_1 A1_2 V1 V2 A".split(),
    "1-1": "A1 A2 B1 B2 V11 V12 V21 V22 A B".split(),
    "2-0": "BB1 BB2 B1 B2 V1 V2 V3 V4 BB B".split(),
    "2-1": ("A1 A2 BB1 BB2 B1 B2 V11 V12 V13 V14 V21 V22 V23 V24 A BB B").split(),
    "2-2": ("AA1 AA2 A1 A2 BB1 BB2 B1 B2 V11 V12 V13 V14 V21 V22 V23 V24 "
            "V31 V32 V33 V34 V41 V42 V43 V44 AA A BB B").split(),
}
OUTPUT_COLUMNS = ["V", "Сообщение", "Операнд"]


def environment(**overrides):
    """The test's environment: no locale variables but those given."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LC_ALL", "LC_NUMERIC", "LANG", "LANGUAGE")}
    env.update(overrides)
    return env


RU = environment(LC_ALL="ru_RU.UTF-8")  # decimal comma, as in the window


def run(args, env=RU, stdin=None):
    return subprocess.run([CALC, *args], input=stdin, capture_output=True, env=env)


def text(b):
    return b.decode("utf-8")


def calc_one(scheme, fields, sep):
    """The single-calculation path: (result, message, operand) like a batch row's tail."""
    r = run([f"--decimal-separator={sep}", scheme] + [f"{k}={v}" for k, v in fields.items()])
    out, err = text(r.stdout), text(r.stderr)
    if r.returncode == 0:
        assert out.endswith("\n") and err == "", (out, err)
        return (out[:-1], "", "")
    assert out == "" and err.endswith("\n"), (out, err)
    if r.returncode == 1:
        name, _, message = err[:-1].partition(": ")
        return ("", message, name)
    assert r.returncode == 3, r
    return ("", err[:-1], "")


class SingleRow(unittest.TestCase):
    def test_outcomes(self):
        ten = dict(A1_1="1", A1_2="2", V1="10", V2="20")
        # (scheme, fields, exit code, stdout, stderr)
        cases = [
            ("1-0", {**ten, "A": "1,5"}, 0, "15\n", ""),
            ("1-0", {**ten, "A": "2,0009"}, 0, "20,01\n", ""),            # extrapolates
            ("1-0", dict(ten, A1_1="2", A1_2="1", V1="20", V2="10", A="2,0009"), 0, "20,01\n", ""),
            ("1-0", dict(A1_1="0", A1_2="1", V1="0", V2="1,2345", A="1"), 0, "1,23\n", ""),
            ("1-0", dict(A1_1="0", A1_2="1", V1="0,0005", V2="-0,0009", A="0,7"), 0, "0\n", ""),
            ("1-0", dict(A1_1="0", A1_2="1", V1="0", V2="-12345678", A="1"), 0, "-1,234568E7\n", ""),
            ("1-0", dict(A1_1=" 1 ", A1_2="+2", V1="1e1", V2="2E+1", A="1,"), 0, "10\n", ""),
            ("1-1", dict(A1="0", A2="1", B1="0", B2="1", V11="0", V12="1", V21="2", V22="3",
                         A="0,5", B="0,5"), 0, "1,5\n", ""),
            # input problems: the first operand in reading order is the one named
            ("1-0", {**ten}, 1, "", "A: " + EMPTY),
            ("1-0", dict(ten, A1_1="", A="1,5"), 1, "", "A1_1: " + EMPTY),
            ("1-0", dict(ten, A1_1="abc", A=""), 1, "", "A1_1: " + NOT_NUMBER),
            ("1-0", dict(ten, A1_1=" "), 1, "", "A1_1: " + NOT_NUMBER),   # blanks are not empty
            ("1-0", dict(ten, A="1.5"), 1, "", "A: " + NOT_NUMBER),      # not this locale's separator
            ("1-0", dict(ten, A="1=2"), 1, "", "A: " + NOT_NUMBER),      # only the first '=' splits
            ("1-0", dict(ten, A="-"), 1, "", "A: " + NOT_NUMBER),
            ("1-0", dict(ten, A1_2="1,0005", A="1"), 1, "", "A1_1: " + ZERO_RANGE),
            ("1-0", {**ten, "A": "2,0011"}, 1, "", "A: " + OUT_OF_RANGE),
            ("1-0", dict(ten, A1_1="2", A1_2="1", A="2,0011"), 1, "", "A: " + OUT_OF_RANGE),
            ("1-0", dict(ten, A="0,9989"), 1, "", "A: " + OUT_OF_RANGE),
            ("2-2", {**{n: "1" for n in OPERANDS["2-2"]}, "V44": ""}, 1, "", "V44: " + EMPTY),
            ("2-2", {n: "1" for n in OPERANDS["2-2"]}, 1, "", "AA1: " + ZERO_RANGE),
            ("2-0", dict(BB1="0", BB2="1", B1="0", B2="1", V1="0", V2="1", V3="2", V4="3",
                         BB="0,5", B="3"), 1, "", "B: " + OUT_OF_RANGE),
            # arithmetic faults
            ("1-0", dict(ten, V1="1E39", A="1"), 3, "", OVERFLOW),
            ("1-0", dict(A1_1="0", A1_2="3E38", V1="0,002", V2="0,0020001", A="1"), 3, "", OVERFLOW),
        ]
        for scheme, fields, code, out, err in cases:
            with self.subTest(scheme=scheme, fields=fields):
                r = run([scheme] + [f"{k}={v}" for k, v in fields.items()])
                self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)),
                                 (code, out, err + "\n" if err else ""))

    def test_every_scheme_gives_the_same_answer_on_a_planar_table(self):
        # V = 2·a + 3·b (+ 5·aa + 7·bb) is linear, so every scheme must return it exactly.
        nodes = dict(A1="1", A2="3", B1="10", B2="20", AA1="0", AA2="4", BB1="-2", BB2="2",
                     A1_1="1", A1_2="3")
        query = dict(A="2", B="15", AA="1", BB="0")
        def table(scheme):
            a = [1, 3]; b = [10, 20]; aa = [0, 4]; bb = [-2, 2]
            if scheme == "1-0":
                return {"V1": "2", "V2": "6"}, 4
            if scheme == "1-1":
                return {f"V{i+1}{j+1}": str(2*a[i] + 3*b[j]) for i in range(2) for j in range(2)}, 49
            if scheme == "2-0":
                cols = [(x, y) for x in bb for y in b]
                return {f"V{k+1}": str(7*x + 3*y) for k, (x, y) in enumerate(cols)}, 45
            cols = [(x, y) for x in bb for y in b]
            if scheme == "2-1":
                return {f"V{i+1}{k+1}": str(2*a[i] + 7*x + 3*y)
                        for i in range(2) for k, (x, y) in enumerate(cols)}, 49
            rows = [(z, w) for z in aa for w in a]
            return {f"V{r+1}{k+1}": str(5*z + 2*w + 7*x + 3*y)
                    for r, (z, w) in enumerate(rows) for k, (x, y) in enumerate(cols)}, 54
        for scheme, operands in OPERANDS.items():
            values, expected = table(scheme)
            fields = {n: values.get(n) or nodes.get(n) or query.get(n) for n in operands}
            with self.subTest(scheme=scheme):
                r = run([scheme] + [f"{k}={v}" for k, v in fields.items()])
                self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)),
                                 (0, f"{expected}\n", ""))


def exact(number):
    """A shown number as an exact fraction, and the place of its last digit."""
    from fractions import Fraction
    m = re.fullmatch(r"(-?)(\d+)(?:,(\d+))?(?:E(-?\d+))?", number)
    assert m, number
    digits, fraction, exponent = m.group(2) + (m.group(3) or ""), len(m.group(3) or ""), int(m.group(4) or 0)
    value = Fraction(int(digits)) * Fraction(10) ** (exponent - fraction)
    return (-value if m.group(1) else value), exponent - fraction


class Explain(unittest.TestCase):
    STEPS = {"1-0": 1, "1-1": 3, "2-0": 3, "2-1": 7, "2-2": 15}
    LINE = re.compile(r"(.+?) = .+ = (\S+) \+ \((\S+) − (\S+)\)·\((\S+) − (\S+)\)/\((\S+) − (\S+)\) = (\S+)"
                      r"(?: \(в одинарной точности: (\S+)\))?")

    def random_fields(self, rng, scheme):
        fields = {}
        for name in OPERANDS[scheme]:
            if name.startswith("V"):
                fields[name] = f"{rng.uniform(-1000, 1000):.{rng.randrange(4)}f}".replace(".", ",")
        for node in ("AA", "A", "BB", "B"):
            first = "A1_1" if scheme == "1-0" else node + "1"
            if first not in OPERANDS[scheme] or node not in OPERANDS[scheme]:
                continue
            lo, hi = sorted(rng.sample(range(-5000, 5000), 2))
            fields[first], fields[first.replace("1_1", "1_2") if scheme == "1-0" else node + "2"] = \
                (f"{lo / 10:g}", f"{hi / 10:g}") if rng.random() < 0.5 else (f"{hi / 10:g}", f"{lo / 10:g}")
            fields[node] = f"{rng.uniform(lo, hi) / 10:.3f}"
        return {k: v.replace(".", ",") for k, v in fields.items()}

    def test_each_line_recomputes_exactly_to_its_value_and_ends_with_the_result(self):
        # Recomputed here in exact fractions from the numbers as printed: each
        # line's value is that, rounded to the place of its last digit.
        rng = random.Random(19)
        for scheme in OPERANDS:
            for _ in range(25):
                fields = self.random_fields(rng, scheme)
                args = [scheme] + [f"{k}={v}" for k, v in fields.items()]
                plain, worked = run(args), run(["--explain"] + args)
                with self.subTest(scheme=scheme, fields=fields):
                    self.assertEqual((worked.returncode, text(worked.stderr)), (0, ""))
                    lines = text(worked.stdout).split("\n")
                    self.assertEqual(lines[-1], "")
                    self.assertTrue(lines[0].startswith(f"Схема {scheme}: "), lines[0])
                    self.assertEqual(lines[-2], "V = " + text(plain.stdout).rstrip("\n"))
                    self.assertEqual(len(lines) - 3, self.STEPS[scheme])
                    for line in lines[1:-2]:
                        if "по модулю меньше 0,001" in line:
                            continue
                        m = self.LINE.fullmatch(line)
                        self.assertIsNotNone(m, line)
                        y1, x, x1, y2, y1b, x2, x1b = (exact(g.strip("()"))[0] for g in m.groups()[1:8])
                        self.assertEqual((y1, x1), (y1b, x1b), line)
                        shown, place = exact(m.group(9))
                        recomputed = y1 + (x - x1) * (y2 - y1) / (x2 - x1)
                        self.assertLessEqual(abs(recomputed - shown), Fraction(10) ** place / 2, line)

    def test_no_text_without_a_result_and_batches_unchanged(self):
        fields = {"A1_1": "1", "A1_2": "2", "V1": "10", "V2": "", "A": "1,5"}
        r = run(["--explain", "1-0"] + [f"{k}={v}" for k, v in fields.items()])
        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)), (1, "", "V2: " + EMPTY + "\n"))
        fields["V1"], fields["V2"], fields["A"] = "-3E38", "3E38", "2"
        r = run(["--explain", "1-0"] + [f"{k}={v}" for k, v in fields.items()])
        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)), (3, "", OVERFLOW + "\n"))
        batch = "A1_1\tA1_2\tV1\tV2\tA\n1\t2\t10\t20\t1,5\n1\t2\t\t20\t1,5\n"
        self.assertEqual(run(["--explain", "1-0", "--tsv"], stdin=batch.encode()).stdout,
                         run(["1-0", "--tsv"], stdin=batch.encode()).stdout)

    def test_whole_table_names_its_cell(self):
        with tempfile.NamedTemporaryFile("w", suffix=".tsv", delete=False, encoding="utf-8") as f:
            f.write("1\t10\n2\t20\n4\t40\n")
        try:
            r = run(["--explain", "1-0", f"--table={f.name}", "A=3"])
            self.assertEqual(text(r.stdout),
                             "Схема 1-0, ячейка A 2…4: A = 3\n"
                             "V(A) = V1 + (A − A1_1)·(V2 − V1)/(A1_2 − A1_1) = 20 + (3 − 2)·(40 − 20)/(4 − 2) = 30\n"
                             "V = 30\n")
        finally:
            os.unlink(f.name)


class Usage(unittest.TestCase):
    def test_usage_errors_name_the_culprit_and_exit_2(self):
        # (arguments, text the message must contain)
        cases = [
            ([], "схема"),
            (["3-3", "A=1"], "«3-3»"),
            (["A1_1=1"], "«A1_1=1»"),                       # scheme forgotten
            (["1-0", "AA=1"], "«AA»"),                       # not an operand of 1-0
            (["1-0", "ed10_A=1"], "«ed10_A»"),               # names carry no field prefix
            (["2-0", "B3=1"], "«B3»"),                       # mirror fields are not operands
            (["1-0", "A=1", "A=2"], "«A»"),
            (["1-0", "A1_1"], "«A1_1»"),
            (["1-0", "=5"], "«=5»"),
            (["1-0", "--bogus"], "«--bogus»"),
            (["1-0", "-5"], "«-5»"),
            (["--decimal-separator=", "1-0"], "«»"),
            (["--decimal-separator=ab", "1-0"], "«ab»"),
            (["--decimal-separator=5", "1-0"], "«5»"),
            (["--decimal-separator=-", "1-0"], "«-»"),
            (["--decimal-separator=e", "1-0"], "«e»"),
            (["--decimal-separator= ", "1-0"], "« »"),
            (["--decimal-separator=\t", "1-0"], "«\\t»"),           # control characters escaped
            (["--decimal-separator=ж", "1-0"], "«ж»"),
            (["--decimal-separator=,", "--decimal-separator=.", "1-0"], "--decimal-separator"),
            (["1-0", "--tsv", "a.tsv", "b.tsv"], "«b.tsv»"),
            (["1-0", "--tsv", "-", "A=1"], "«A=1»"),
            (["1-0", "--csv=ab"], "«ab»"),
            (["1-0", '--csv="'], '«"»'),
            (["1-0", "--csv=1"], "«1»"),
            (["1-0", "--tsv", "--csv"], "--csv"),
            (["1-0", "--columns=A", "A=1"], "--columns"),            # only for a batch
            (["1-0", "--tsv", "--columns=A,X"], "«X»"),
            (["1-0", "--tsv", "--columns=A,A1_1,A"], "«A»"),
            (["1-0", "--tsv", "--columns=A,"], "«»"),
            (["1-0", "--tsv", "--columns=A", "--columns=V1"], "--columns"),
            (["1-0", "--tsv", "--columns"], "--columns=ИМЯ"),         # a value is needed
            (["1-0", "--tsv", "--tsv"], "--tsv"),
            (["1-0", "--tsv=x"], "«--tsv=x»"),                        # takes no value
        ]
        for args, culprit in cases:
            with self.subTest(args=args):
                r = run(args)
                err = text(r.stderr)
                self.assertEqual(r.returncode, 2, err)
                self.assertEqual(text(r.stdout), "")
                self.assertTrue(err.startswith("tarnela-calc: "), err)
                self.assertIn(culprit, err)

    def test_help_and_version(self):
        r = run(["--help"])
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
        help_text = text(r.stdout)
        for scheme, operands in OPERANDS.items():
            self.assertIn(f"{scheme}  {' '.join(operands)}\n", help_text)
        self.assertIn("--decimal-separator=C", help_text)
        # Every option the help lists is one the parser takes, written as shown.
        listed = re.search(r"\nПараметры:\n((?:  .*\n)+)", help_text)
        self.assertIsNotNone(listed, help_text)
        spelled = [re.split(r"\s{2,}", line.strip())[0] for line in listed.group(1).splitlines()
                   if line.startswith("  -")]
        options = [o.replace("[", "").replace("]", "") for s in spelled for o in s.split(", ")]
        self.assertTrue({"--decimal-separator=C", "--tsv", "--csv=D", "--columns=ИМЯ,...",
                         "--table=ТАБЛИЦА", "--help", "--version"} <= set(options), options)
        for option in options:
            with self.subTest(option=option):
                r = run([option])
                self.assertNotIn("неизвестный параметр", text(r.stderr))
                self.assertNotIn("нет значения", text(r.stderr))
        r = run(["1-0", "A=x", "--version"])
        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)),
                         (0, "tarnela-calc 1.0.0.0\n", ""))


class Separators(unittest.TestCase):
    def test_locale_default_and_override(self):
        fields = ["A1_1=0", "A1_2=1", "V1=0", "V2=10"]
        # (environment, extra arguments, query text, stdout)
        cases = [
            (environment(LANG="ru_RU.UTF-8"), [], "0,25", "2,5\n"),
            (environment(LANG="en_US.UTF-8"), [], "0.25", "2.5\n"),
            (environment(LANG="C.UTF-8"), [], "0.25", "2.5\n"),
            (environment(), [], "0.25", "2.5\n"),
            (environment(LANG="en_US.UTF-8", LC_NUMERIC="de_DE.UTF-8"), [], "0,25", "2,5\n"),
            (environment(LANG="ru_RU.UTF-8", LC_ALL="en_US.UTF-8"), [], "0.25", "2.5\n"),
            (environment(LANG="ru_RU.UTF-8"), ["--decimal-separator=."], "0.25", "2.5\n"),
            (environment(LANG="C.UTF-8"), ["--decimal-separator=,"], "0,25", "2,5\n"),
            (environment(LANG="C.UTF-8"), ["--decimal-separator=/"], "0/25", "2/5\n"),
        ]
        for env, extra, query, out in cases:
            locale_vars = {k: env[k] for k in ("LANG", "LC_ALL", "LC_NUMERIC") if k in env}
            with self.subTest(env=locale_vars, extra=extra):
                r = run(extra + ["1-0", *fields, f"A={query}"], env=env)
                self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)), (0, out, ""))
                # the other separator is no number here
                other = query.replace(out[1], "," if out[1] != "," else ".")
                r = run(extra + ["1-0", *fields, f"A={other}"], env=env)
                self.assertEqual((r.returncode, text(r.stderr)), (1, "A: " + NOT_NUMBER + "\n"))

    def test_batch_uses_the_separator_for_reading_and_writing(self):
        src = "A1_1\tA1_2\tV1\tV2\tA\n0\t1\t0\t10\t0{0}25\n"
        for sep in ",.":
            with self.subTest(sep=sep):
                r = run([f"--decimal-separator={sep}", "1-0", "--tsv"],
                        stdin=src.format(sep).encode())
                self.assertEqual(r.returncode, 0)
                self.assertEqual(text(r.stdout).splitlines()[1].split("\t")[-3:],
                                 [f"2{sep}5", "", ""])


def table_of(output):
    lines = text(output).split("\n")
    assert lines[-1] == "", "the output ends with a line end"
    return [line.split("\t") for line in lines[:-1]]


class Batch(unittest.TestCase):
    HEADER = "V2\tA\tA1_1\tA1_2\tV1"     # any order

    ROWS = [  # (input line, expected result, message, operand, echoed cells)
        ("20\t1,5\t1\t2\t10", "15", "", "", None),
        ("20\t1,5\t\t2\t10", "", EMPTY, "A1_1", None),
        ("20\tx\t1\t2\t10", "", NOT_NUMBER, "A", None),
        ("20\t1,5\t1\t1,0001\t10", "", ZERO_RANGE, "A1_1", None),
        ("20\t2,0011\t1\t2\t10", "", OUT_OF_RANGE, "A", None),
        ("20\t1,5\t1\t2\t1E39", "", OVERFLOW, "", None),
        ("0,0020001\t1\t0\t3E38\t0,002", "", OVERFLOW, "", None),
        ("20\t1,5", "", EMPTY, "A1_1", ["20", "1,5", "", "", ""]),    # missing cells are empty
        ("", "", EMPTY, "A1_1", ["", "", "", "", ""]),                  # an empty line is a row too
        ("20\t1,5\t1\t2\t10\r", "15", "", "", ["20", "1,5", "1", "2", "10"]),  # CRLF
        (" 20 \t1,5\t1\t2\t+10", "15", "", "", None),                # cells are echoed verbatim
    ]

    def expected_table(self, header):
        rows = [header.split("\t") + OUTPUT_COLUMNS]
        for line, result, message, operand, echoed in self.ROWS:
            rows.append((echoed or line.split("\t")) + [result, message, operand])
        return rows

    def source(self):
        return (self.HEADER + "\n" + "\n".join(line for line, *_ in self.ROWS) + "\n").encode()

    def test_round_trip_from_file_stdin_and_dash(self):
        with tempfile.NamedTemporaryFile(suffix=".tsv") as f:
            f.write(self.source())
            f.flush()
            for args, stdin in ((["1-0", "--tsv", f.name], None),
                                (["1-0", "--tsv", "-"], self.source()),
                                (["1-0", "--tsv"], self.source())):
                with self.subTest(args=args[2:]):
                    r = run(args, stdin=stdin)
                    self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
                    self.assertEqual(table_of(r.stdout), self.expected_table(self.HEADER))

    def test_crlf_bom_and_no_final_line_end(self):
        src = ("\ufeff" + self.HEADER + "\r\n" + "\r\n".join(l.rstrip("\r") for l, *_ in self.ROWS)).encode()
        r = run(["1-0", "--tsv"], stdin=src)
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
        self.assertEqual(table_of(r.stdout), self.expected_table(self.HEADER))

    def test_extra_cells_come_back_after_the_answer(self):
        # spreadsheets end rows with empty cells, which are dropped; any other
        # cell beyond the header comes back after the added ones, in its order
        src = (self.HEADER + "\n20\t1,5\t1\t2\t10\t99\t\n20\t1,5\t1\t2\t10\t\t\t\r\n"
               "20\t1,5\t1\t2\t10\t\t\t\t\t\t\t\t\tx\n"
               '20\t1,5\t1\t2\t10\t"a""b"\t\tпримечание\t\n')
        r = run(["1-0", "--tsv"], stdin=src.encode())
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
        rows = table_of(r.stdout)
        self.assertEqual(len(rows), 5)
        for row in rows[1:]:
            self.assertEqual(row[:8], ["20", "1,5", "1", "2", "10", "15", "", ""])
        self.assertEqual([row[8:] for row in rows[1:]],
                         [["99"], [], [""] * 8 + ["x"], ['a"b', "", "примечание"]])

    def test_header_only_gives_header_only(self):
        r = run(["1-0", "--tsv"], stdin=(self.HEADER + "\n").encode())
        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)),
                         (0, self.HEADER + "\t" + "\t".join(OUTPUT_COLUMNS) + "\n", ""))

    def test_unusable_sources_and_headers_exit_2_naming_them(self):
        missing = os.path.join(tempfile.gettempdir(), "tarnela-no-such-file.tsv")
        # (arguments, stdin, text the message must contain)
        cases = [
            (["1-0", "--tsv", missing], None, missing),
            (["1-0", "--tsv", tempfile.gettempdir()], None, tempfile.gettempdir()),
            (["1-0", "--tsv"], b"", "заголов"),
            (["1-0", "--tsv"], b"A1_1\tAA\n1\t2\n", "«AA»"),
            (["1-0", "--tsv"], b"A1_1\tV\n1\t2\n", "«V»"),
            (["1-0", "--tsv"], b"A1_1\t\tA\n1\t2\t3\n", "нет столбца A1_2, V1, V2"),
            (["1-0", "--tsv"], b"A\tA1_1\tA\n1\t2\t3\n", "«A»"),
            (["1-0", "--tsv"], b"A\tA1_1\ta, \xc2\xb0C\tA1_2\tV1\tV2\n", "«A» повторяется"),
            (["2-2", "--tsv"], b"\n", "нет строки заголовка"),
            (["1-0", "--tsv"], b"x\n", "нет столбца A1_1"),
        ]
        for args, stdin, culprit in cases:
            with self.subTest(args=args, stdin=stdin):
                r = run(args, stdin=stdin)
                self.assertEqual(r.returncode, 2)
                self.assertEqual(text(r.stdout), "")
                self.assertIn(culprit, text(r.stderr))

    def test_files_that_cannot_be_read_are_named_with_our_own_words(self):
        # Root reads any file: as root the program runs without the
        # capabilities that override file permissions.
        unprivileged = (["setpriv", "--bounding-set=-dac_override,-dac_read_search"]
                        if os.geteuid() == 0 else [])
        with tempfile.TemporaryDirectory() as d:
            locked = os.path.join(d, "locked.tsv")
            with open(locked, "w") as f:
                f.write(HEADER_10 + ROW_10)
            os.chmod(locked, 0)
            missing = os.path.join(d, "missing.tsv")
            # (arguments, the whole message)
            cases = [
                (["--tsv", d], f"не удаётся прочитать «{d}»: это каталог"),
                (["--tsv", locked], f"не удаётся открыть «{locked}»: нет доступа"),
                (["--tsv", missing], f"не удаётся открыть «{missing}»: файл не найден"),
                ([f"--table={d}", "A=1"], f"не удаётся прочитать «{d}»: это каталог"),
                ([f"--table={locked}", "A=1"], f"не удаётся открыть «{locked}»: нет доступа"),
            ]
            for args, message in cases:
                with self.subTest(args=args):
                    r = subprocess.run([*unprivileged, CALC, "1-0", *args], capture_output=True,
                                       env=RU)
                    self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)),
                                     (2, "", f"tarnela-calc: {message}\n"))


def random_rows(scheme, count, rnd, sep):
    """Rows of field texts: mostly valid, some with each kind of problem or fault."""
    operands = OPERANDS[scheme]
    rows = []
    for _ in range(count):
        row = {}
        for name in operands:
            if name.startswith("V"):
                row[name] = f"{rnd.uniform(-500, 500):.3f}"
        pairs = {"A1_1": "A", "A1": "A", "B1": "B", "AA1": "AA", "BB1": "BB"}
        for first, query in pairs.items():
            if first in operands:
                second = first[:-1] + "2"
                lo = rnd.uniform(0, 100)
                hi = lo + rnd.choice([rnd.uniform(1, 50), 0.0005, -3])
                row[first], row[second] = f"{lo:.4f}", f"{hi:.4f}"
                row[query] = f"{rnd.uniform(min(lo, hi) - 0.5, max(lo, hi) + 0.5):.4f}"
        kind = rnd.random()
        name = rnd.choice(operands)
        if kind < 0.05:
            row[name] = ""
        elif kind < 0.08:
            row[name] = "1,2,3"
        elif kind < 0.10:
            row[name] = "-4E39"
        elif kind < 0.12:
            row[name] = f"{rnd.uniform(-1, 1):.4e}"
        elif kind < 0.14:
            row[name] = "0.0004"
        rows.append({k: v.replace(".", sep) for k, v in row.items()})
    return rows


class BatchMatchesSingle(unittest.TestCase):
    def test_each_scheme(self):
        rnd = random.Random(7)
        for scheme, operands in OPERANDS.items():
            for sep in ",.":
                rows = random_rows(scheme, 40, rnd, sep)
                columns = operands[::-1]
                src = "\t".join(columns) + "\n" + "".join(
                    "\t".join(row[c] for c in columns) + "\n" for row in rows)
                with self.subTest(scheme=scheme, sep=sep):
                    r = run([f"--decimal-separator={sep}", scheme, "--tsv"], stdin=src.encode())
                    self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
                    out = table_of(r.stdout)[1:]
                    self.assertEqual(len(out), len(rows))
                    outcomes = set()
                    for row, cells in zip(rows, out):
                        single = calc_one(scheme, row, sep)
                        self.assertEqual(tuple(cells[len(columns):]), single, row)
                        outcomes.add(single[1] if single[1] else "ok")
                    self.assertIn("ok", outcomes)        # the sample is not all problems
                    self.assertGreater(len(outcomes), 2)


QUERIES = {scheme: operands[-len(ranges):] for scheme, operands, ranges in (
    ("1-0", OPERANDS["1-0"], "A"), ("1-1", OPERANDS["1-1"], "AB"), ("2-0", OPERANDS["2-0"], "XB"),
    ("2-1", OPERANDS["2-1"], "AXB"), ("2-2", OPERANDS["2-2"], "XAYB"))}


def single(s):
    """A field's text as the fields read it (these tests' texts round alike either way)."""
    return struct.unpack("f", struct.pack("f", float(s.replace(",", "."))))[0]


class Table:
    """A whole table laid out by hand, and the cell a plain walk picks for queries."""

    def __init__(self, scheme, rnd):
        self.scheme = scheme
        self.args = QUERIES[scheme]
        self.nodes = []
        for _ in self.args:
            n = rnd.randint(2, 5)
            start, steps = rnd.uniform(-50, 50), [rnd.uniform(0.5, 20) for _ in range(n - 1)]
            sign = rnd.choice([1, -1])
            values = [start]
            for step in steps:
                values.append(values[-1] + sign * step)
            self.nodes.append([f"{v:.3f}".replace(".", ",") for v in values])
        self.rows_args = {"1-0": 1, "1-1": 1, "2-0": 0, "2-1": 1, "2-2": 2}[scheme]
        counts = [len(n) for n in self.nodes]
        self.values = {}
        for at in itertools.product(*[range(c) for c in counts]):
            r = rnd.random()
            self.values[at] = ("" if r < 0.02 else "zz" if r < 0.04 else
                               f"{rnd.uniform(-900, 900):.2f}".replace(".", ","))
        self.lay()

    def lay(self):
        a = self.rows_args
        cols = self.args[a:]
        rows, cells = [], {}
        row_keys = list(itertools.product(*[range(len(self.nodes[k])) for k in range(a)]))
        col_keys = list(itertools.product(*[range(len(self.nodes[k])) for k in range(a, len(self.args))]))
        if self.scheme == "1-0":
            rows = [[self.nodes[0][i], self.values[(i,)]] for i in range(len(self.nodes[0]))]
            self.header, self.lead = 0, 1
        else:
            self.header, self.lead = len(cols), a
            if len(cols) == 1:
                rows.append([""] + self.nodes[a])
            else:
                nb = len(self.nodes[a + 1])
                rows.append([""] * a + [self.nodes[a][g] if j == 0 else ""
                                        for g in range(len(self.nodes[a])) for j in range(nb)])
                rows.append([""] * a + [self.nodes[a + 1][j] if g == 0 else ""
                                        for g in range(len(self.nodes[a])) for j in range(nb)])
            for rk in row_keys:
                lead = []
                if a == 1:
                    lead = [self.nodes[0][rk[0]]]
                elif a == 2:
                    lead = [self.nodes[0][rk[0]] if rk[1] == 0 else "",
                            self.nodes[1][rk[1]] if rk[0] == 0 else ""]
                rows.append(lead + [self.values[rk + ck] for ck in col_keys])
        self.rows = rows
        self.row_keys, self.col_keys = row_keys, col_keys

    def tsv(self):
        return "".join("\t".join(r) + "\n" for r in self.rows)

    def cell_name(self, at):
        a = self.rows_args
        row = self.header + self.row_keys.index(tuple(at[:a]))
        col = self.lead + self.col_keys.index(tuple(at[a:]))
        letters = ""
        col += 1
        while col:
            col, rem = divmod(col - 1, 26)
            letters = chr(65 + rem) + letters
        return f"{letters}{row + 1}"

    def pick(self, queries):
        """Per argument the first interval holding the query, else the nearer end one."""
        lower = []
        for nodes, q in zip(self.nodes, queries):
            x, vals = single(q), [single(n) for n in nodes]
            i = next((i for i in range(len(vals) - 1)
                      if min(vals[i], vals[i + 1]) <= x <= max(vals[i], vals[i + 1])), None)
            if i is None:
                i = 0 if abs(x - vals[0]) < abs(x - vals[-1]) else len(vals) - 2
            lower.append(i)
        return lower

    def one_cell(self, queries):
        """The fields of the picked cell as a one-cell run takes them, and its name."""
        lower = self.pick(queries)
        fields = {}
        ops = OPERANDS[self.scheme]
        names = iter(ops)
        for k, i in enumerate(lower):
            fields[next(names)] = self.nodes[k][i]
            fields[next(names)] = self.nodes[k][i + 1]
        value_cells = {}
        for v in range(2 ** len(lower)):
            at = tuple(lower[k] + ((v >> (len(lower) - 1 - k)) & 1) for k in range(len(lower)))
            name = next(names)
            fields[name] = self.values[at]
            value_cells[name] = self.cell_name(at)
        for name, q in zip(self.args, queries):
            fields[name] = q
        picked = "; ".join(f"{name} {self.nodes[k][i]}…{self.nodes[k][i + 1]}"
                           for k, (name, i) in enumerate(zip(self.args, lower)))
        return fields, value_cells, picked

    def random_queries(self, rnd):
        out = []
        for nodes in self.nodes:
            vals = [single(n) for n in nodes]
            lo, hi = min(vals), max(vals)
            r = rnd.random()
            if r < 0.3:
                out.append(rnd.choice(nodes))
            elif r < 0.4:
                out.append(f"{lo - rnd.uniform(0, 0.0009):.5f}".replace(".", ","))
            elif r < 0.5:
                out.append(f"{hi + rnd.uniform(0.0012, 5):.4f}".replace(".", ","))
            elif r < 0.53:
                out.append(rnd.choice(["", "q"]))
            else:
                out.append(f"{rnd.uniform(lo, hi):.4f}".replace(".", ","))
        return out


def expected_from_one_cell(table, queries):
    """(result, message, operand, cell) from the one-cell run of the picked cell's texts."""
    for name, q in zip(table.args, queries):
        if q == "" or q == "q":   # a query that cannot be read picks no cell
            return ("", EMPTY if q == "" else NOT_NUMBER, name, "")
    fields, value_cells, picked = table.one_cell(queries)
    result, message, operand = calc_one(table.scheme, fields, ",")
    if operand in value_cells:
        message += f" Ячейка {value_cells[operand]}."
    return (result, message, operand, picked)


class WholeTables(unittest.TestCase):
    def write(self, content, suffix=".tsv"):
        f = tempfile.NamedTemporaryFile(suffix=suffix, delete=False)
        f.write(content.encode() if isinstance(content, str) else content)
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def test_single_queries_are_the_one_cell_run_of_the_picked_cell(self):
        rnd = random.Random(17)
        for scheme in OPERANDS:
            table = Table(scheme, rnd)
            path = self.write(table.tsv())
            for _ in range(12):
                queries = table.random_queries(rnd)
                with self.subTest(scheme=scheme, queries=queries):
                    r = run([scheme, f"--table={path}"] +
                            [f"{n}={q}" for n, q in zip(table.args, queries)])
                    result, message, operand, _ = expected_from_one_cell(table, queries)
                    if r.returncode == 0:
                        self.assertEqual((text(r.stdout), text(r.stderr)), (result + "\n", ""))
                    elif r.returncode == 1:
                        self.assertEqual((text(r.stdout), text(r.stderr)),
                                         ("", f"{operand}: {message}\n"))
                    else:
                        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)),
                                         (3, "", message + "\n"))
                        self.assertEqual(operand, "")

    def test_batch_rows_equal_single_runs_with_the_picked_cell(self):
        rnd = random.Random(171)
        for scheme in OPERANDS:
            table = Table(scheme, rnd)
            path = self.write(table.tsv())
            rows = [table.random_queries(rnd) for _ in range(40)]
            columns = table.args[::-1]          # any order of the query columns
            src = "\t".join(columns) + "\n" + "".join(
                "\t".join(dict(zip(table.args, q))[c] for c in columns) + "\n" for q in rows)
            with self.subTest(scheme=scheme):
                r = run([scheme, f"--table={path}", "--tsv"], stdin=src.encode())
                self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
                out = table_of(r.stdout)
                self.assertEqual(out[0], columns + OUTPUT_COLUMNS + ["Ячейка"])
                self.assertEqual(len(out), len(rows) + 1)
                seen = set()
                for queries, cells in zip(rows, out[1:]):
                    expected = expected_from_one_cell(table, queries)
                    self.assertEqual(tuple(cells[len(columns):]), expected, queries)
                    seen.add(expected[2] or expected[0] != "")
                    single_run = run([scheme, f"--table={path}"] +
                                     [f"{n}={q}" for n, q in zip(table.args, queries)])
                    if single_run.returncode == 0:
                        self.assertEqual(text(single_run.stdout), cells[len(columns)] + "\n")
                    elif single_run.returncode == 1:
                        self.assertEqual(text(single_run.stderr),
                                         f"{cells[len(columns) + 2]}: {cells[len(columns) + 1]}\n")
                self.assertIn(True, seen)

    def test_csv_tables_and_csv_batches(self):
        # a .csv table: cells in quotes, a BOM, CRLF; the delimiter as --csv chooses
        table = '\ufeff;"10";20\r\n1;"1,5";2\r\n2;3;"4"\r\n'
        path = self.write(table, suffix=".csv")
        r = run(["1-1", f"--table={path}", "A=1,5", "B=15"])
        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)), (0, "2,63\n", ""))
        for args, delimiter in ((["--csv"], ";"), (["--csv=|"], "|")):
            with self.subTest(args=args):
                path = self.write(table.replace(";", delimiter), suffix=".csv")
                r = run(["1-1", f"--table={path}", *args],
                        stdin=f"B{delimiter}A\n15{delimiter}1,5\n30{delimiter}1\n".encode())
                self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
                cell = "A 1…2; B 10…20"
                if delimiter == ";":
                    cell = f'"{cell}"'   # quoted only where the delimiter is in it
                d = delimiter
                self.assertEqual(text(r.stdout),
                                 f"B{d}A{d}V{d}Сообщение{d}Операнд{d}Ячейка\n"
                                 f"15{d}1,5{d}2,63{d}{d}{d}{cell}\n"
                                 f"30{d}1{d}{d}{OUT_OF_RANGE}{d}B{d}{cell}\n")
        # cells as a spreadsheet shows them: grouping and percent, in the table and the queries
        shown = self.write("\t1 000\t2 000\n1\t10%\t20%\n2\t30%\t40%\n")
        r = run(["1-1", f"--table={shown}", "--tsv"], stdin="A\tB\n1,5\t1 500\n".encode())
        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)),
                         (0, "A\tB\tV\tСообщение\tОперанд\tЯчейка\n"
                             "1,5\t1 500\t0,25\t\t\tA 1…2; B 1000…2000\n", ""))
        # under a decimal point ',' groups: the table's values are millions
        grouped = self.write("1\t1,234,567\n2\t2,000,000\n")
        r = run(["--decimal-separator=.", "1-0", f"--table={grouped}", "A=1.5"])
        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)), (0, "1617284\n", ""))
        # a .tsv name is TSV whatever the batch is
        tsv = self.write("\t10\t20\n1\t1,5\t2\n2\t3\t4\n")
        r = run(["1-1", f"--table={tsv}", "--csv", "--columns=A,B"], stdin=b"1,5;15\n")
        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)),
                         (0, '1,5;15;2,63;;;"A 1…2; B 10…20"\n', ""))

    def test_malformed_tables_are_refused_before_any_query(self):
        cases = [  # (scheme, table, cell named)
            ("1-0", "1\t10\n", "A2"),
            ("1-0", "1\t10\n2\t20\n2\t30\n", "A3"),
            ("1-1", "\t1\t2\n1\t1\t2\n2\tx\n", "C3"),
            ("2-0", "1\t\t2\t\n10\t20\t10\t21\n1\t2\t3\t4\n", "D2"),
            ("2-1", "5\t1\t\t2\t\n\t10\t20\t\t\n1\t1\t2\t3\t4\n2\t1\t2\t3\t4\n", "A1"),  # a number in the corner
            ("2-2", "\t\t1\t\t2\t\n\t\t10\t20\t\t\n1\t1\t1\t2\t3\t4\n\t2\t1\t2\t3\t4\n", "A5"),
            ("1-0", "", "A1"),
        ]
        for scheme, content, cell in cases:
            path = self.write(content)
            queries = " ".join(f"{n}=1" for n in QUERIES[scheme]).split()
            for args, stdin in ((queries, None), (["--tsv"], ("\t".join(QUERIES[scheme]) + "\n1\n").encode())):
                with self.subTest(scheme=scheme, table=content, args=args):
                    r = run([scheme, f"--table={path}", *args], stdin=stdin)
                    self.assertEqual((r.returncode, text(r.stdout)), (2, ""))
                    self.assertRegex(text(r.stderr),
                                     rf"^tarnela-calc: таблица «{re.escape(path)}»: Ячейка {cell}: .+\.\n$")
        path = self.write('1;10\n2;2"0\n', suffix=".csv")
        r = run(["1-0", f"--table={path}", "A=1"])
        self.assertEqual((r.returncode, text(r.stdout)), (2, ""))
        self.assertIn("Ячейка B2", text(r.stderr))

    def test_usage_and_file_errors(self):
        path = self.write("1\t10\n2\t20\n")
        big = self.write(b"")
        os.truncate(big, (64 << 20) + 1)
        cases = [  # (arguments, stdin, text of the message)
            (["1-0", f"--table={path}", "V1=5", "A=1"], None, "«V1»"),
            (["1-0", f"--table={path}", "--tsv"], b"A1_1\tA\n", "«A1_1»"),
            (["1-0", f"--table={path}", "--tsv", "--columns=A,V2"], b"", "«V2»"),
            (["1-0", f"--table={path}", f"--table={path}", "A=1"], None, "--table"),
            (["1-0", "--table=", "A=1"], None, "--table"),
            (["1-0", f"--table={path}.missing", "A=1"], None, f"{path}.missing"),
            (["1-0", "--table=" + "я" * 120, "A=1"], None, "я…»"),   # cut, never within a character
            (["1-0", f"--table={big}", "A=1"], None, "64 МиБ"),
        ]
        for args, stdin, shown in cases:
            with self.subTest(args=args):
                r = run(args, stdin=stdin)
                self.assertEqual((r.returncode, text(r.stdout)), (2, ""))
                self.assertIn(shown, text(r.stderr))
        # the table's texts meet the arithmetic as typed ones do
        fault = self.write("0\t0,002\n3E38\t0,0020001\n")
        r = run(["1-0", f"--table={fault}", "A=1"])
        self.assertEqual((r.returncode, text(r.stdout), text(r.stderr)), (3, "", OVERFLOW + "\n"))


class Streaming(unittest.TestCase):
    ROWS = 300_000

    @classmethod
    def source(cls):
        # Along y = x every result is its own query, so each output line
        # proves that it stayed with its input line.
        return ("A1_1\tA1_2\tV1\tV2\tA\n"
                + "".join(f"0\t1000000\t0\t1000000\t{i}\n" for i in range(cls.ROWS))).encode()

    def test_many_chunks_stay_in_order(self):
        r = run(["1-0", "--tsv"], stdin=self.source())
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
        lines = text(r.stdout).split("\n")
        self.assertEqual(len(lines), self.ROWS + 2)
        for i, line in enumerate(lines[1:-1]):
            if line != f"0\t1000000\t0\t1000000\t{i}\t{i}\t\t":
                self.fail(f"row {i}: {line!r}")

    def test_a_line_longer_than_any_buffer_is_one_row(self):
        padded = " " * 700_000 + "1,5"          # blanks around a number are allowed
        src = f"A\tA1_1\tA1_2\tV1\tV2\n1,5\t1\t2\t10\t20\n{padded}\t1\t2\t10\t20\nx\t1\t2\t10\t20\n".encode()
        r = run(["1-0", "--tsv"], stdin=src)
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
        rows = table_of(r.stdout)
        self.assertEqual([len(row) for row in rows], [8] * 4)
        self.assertEqual(rows[2], [padded, "1", "2", "10", "20", "15", "", ""])
        self.assertEqual(rows[3][5:], ["", NOT_NUMBER, "A"])

    def test_a_closed_reader_ends_it_quietly(self):
        with subprocess.Popen([CALC, "1-0", "--tsv"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=RU) as p:
            feeder = threading.Thread(target=lambda: self._feed(p.stdin))
            feeder.start()
            self.assertTrue(p.stdout.readline().startswith(b"A1_1\t"))
            p.stdout.close()
            code = p.wait(timeout=60)
            feeder.join()
            # quiet, but not success: ended by SIGPIPE, as filters are
            self.assertEqual((code, p.stderr.read()), (-signal.SIGPIPE, b""))

    def _feed(self, pipe):
        try:
            pipe.write(self.source())
            pipe.close()
        except BrokenPipeError:
            pass

    def test_rows_piped_slowly_are_answered_at_once(self):
        with subprocess.Popen([CALC, "1-0", "--tsv"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=RU) as p:
            p.stdin.write(b"A1_1\tA1_2\tV1\tV2\tA\n1\t2\t10\t20\t1,5\n")
            p.stdin.flush()
            self.assertEqual(p.stdout.readline(), ("A1_1\tA1_2\tV1\tV2\tA\t"
                                                   + "\t".join(OUTPUT_COLUMNS) + "\n").encode())
            self.assertEqual(p.stdout.readline(), b"1\t2\t10\t20\t1,5\t15\t\t\n")
            p.stdin.close()
            self.assertEqual(p.wait(timeout=60), 0)

    def test_progress_on_a_terminal_is_cleared_and_never_on_stdout(self):
        try:
            master, slave = pty.openpty()
        except OSError as e:
            self.skipTest(f"no pseudo-terminal here: {e}")
        with tempfile.TemporaryFile() as out:
            p = subprocess.Popen([CALC, "1-0", "--tsv"], stdin=subprocess.PIPE, stdout=out,
                                 stderr=slave, env=RU)
            os.close(slave)
            seen = []
            reader = threading.Thread(target=lambda: self._drain(master, seen))
            reader.start()
            p.stdin.write(b"A1_1\tA1_2\tV1\tV2\tA\n")
            for i in range(4):        # a batch that lasts well over a second
                p.stdin.write(b"1\t2\t10\t20\t1,5\n" * 1000)
                p.stdin.flush()
                time.sleep(0.5)
            p.stdin.close()
            self.assertEqual(p.wait(timeout=60), 0)
            reader.join()
            out.seek(0)
            output = out.read()
        stderr = b"".join(seen).decode()
        self.assertIn("строк обработано: ", stderr)
        self.assertIn("строк/с", stderr)
        self.assertTrue(stderr.endswith("\r\x1b[K"), repr(stderr[-40:]))
        self.assertEqual(output.count(b"\n"), 4001)
        self.assertNotIn("строк обработано".encode(), output)

    def test_progress_only_for_a_lasting_batch_from_no_terminal_to_no_terminal(self):
        # Progress goes to stderr's terminal while a batch that lasts reads a
        # pipe and writes a file. On stdout's terminal it would mix with the
        # rows, on stdin's with what is typed; a short batch shows none.
        # (stdin, stdout, lasts over a second, progress shown)
        cases = [
            ("pipe", "file", True, True),
            ("pipe", "terminal", True, False),
            ("terminal", "file", True, False),
            ("pipe", "file", False, False),
        ]
        for stdin, stdout, lasts, shown in cases:
            with self.subTest(stdin=stdin, stdout=stdout, lasts=lasts):
                screen, rows = self._batch_beside_a_terminal(stdin, stdout, lasts)
                at = screen.find("строк обработано")
                self.assertEqual(at >= 0, shown, repr(screen[at:at + 80] if at >= 0 else screen[-200:]))
                self.assertEqual(rows, 4000 if lasts else 1000)

    def _batch_beside_a_terminal(self, stdin, stdout, lasts):
        """A 1-0 batch with stderr, and stdin or stdout as asked, on one
        terminal: 4000 rows over two seconds, or 1000 at once. Returns all the
        terminal showed and the number of rows answered 15."""
        master, slave = pty.openpty()
        seen = []
        reader = threading.Thread(target=lambda: self._drain(master, seen))
        reader.start()
        with tempfile.TemporaryFile() as out:
            p = subprocess.Popen([CALC, "1-0", "--tsv"],
                                 stdin=slave if stdin == "terminal" else subprocess.PIPE,
                                 stdout=slave if stdout == "terminal" else out,
                                 stderr=slave, env=RU)
            os.close(slave)

            def write(data):
                if stdin == "pipe":
                    p.stdin.write(data)
                    p.stdin.flush()
                while stdin == "terminal" and data:   # a terminal takes a line at a time
                    data = data[os.write(master, data):]
            write(HEADER_10.encode())
            for _ in range(4 if lasts else 1):
                write(ROW_10.encode() * 1000)
                if lasts:
                    time.sleep(0.5)
            if stdin == "terminal":
                os.write(master, b"\x04")  # Ctrl+D at a line's start: the end of input
            else:
                p.stdin.close()
            self.assertEqual(p.wait(timeout=60), 0)
            reader.join(10)
            out.seek(0)
            written = out.read()
        screen = b"".join(seen).decode()
        if stdout == "terminal":
            written = screen.replace("\r\n", "\n").encode()
        return screen, written.count(b"\t15\t\t\n")

    @staticmethod
    def _drain(fd, seen):
        while True:
            try:
                chunk = os.read(fd, 4096)
            except OSError:      # the slave side is closed
                break
            if not chunk:
                break
            seen.append(chunk)
        os.close(fd)


def csv_rows(data, delimiter):
    return list(csv.reader(io.StringIO(text(data), newline=""), delimiter=delimiter))


def csv_text(rows, delimiter, quoting=csv.QUOTE_MINIMAL, line_end="\n"):
    out = io.StringIO()
    csv.writer(out, delimiter=delimiter, quoting=quoting, lineterminator=line_end).writerows(rows)
    return out.getvalue()


class Csv(unittest.TestCase):
    HEADER = ["V2", "A", "A1_1", "A1_2", "V1"]
    CELLS = [  # one row each, as a spreadsheet holds the cells; {s} the decimal separator
        ["20", "1{s}5", "1", "2", "10"],
        ["20", "1{s}5", " 1 ", "2", "+10"],
        ["20", "1{s}5{d}", "1", "2", "10"],              # the delimiter inside a cell
        ["20", 'say "hi"', "1", "2", "10"],              # quotes inside a cell
        ["20", '"', "1", "2", "10"],
        ["20", "1\n5", "1", "2", "10"],                  # line ends inside a cell
        ["20", "1\r\n5", "1", "2", "10"],
        ["", "", "", "", ""],
        ["20", "1{s}5", "1", "2", "1E39"],               # an arithmetic fault
        ["20", "2{s}0011", "1", "2", "10"],
    ]

    def test_round_trips_with_quoting_corners(self):
        # (decimal separator, arguments, the delimiter they mean)
        cases = [(",", ["--csv"], ";"), (".", ["--csv"], ","), (",", ["--csv=\t"], "\t"),
                 (".", ["--csv=|"], "|")]
        for sep, args, d in cases:
            rows = [[c.format(s=sep, d=d) for c in row] for row in self.CELLS]
            # as spreadsheets write: BOM, CRLF, some rows with every cell quoted
            src = "\ufeff" + csv_text([self.HEADER], d, line_end="\r\n") + "".join(
                csv_text([row], d, csv.QUOTE_ALL if i % 2 else csv.QUOTE_MINIMAL, "\r\n")
                for i, row in enumerate(rows))
            env = RU if sep == "," else environment(LANG="C.UTF-8")
            with self.subTest(sep=sep, args=args):
                r = run(["1-0", *args], env=env, stdin=src.encode())
                self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
                out = csv_rows(r.stdout, d)
                self.assertEqual(out[0], self.HEADER + OUTPUT_COLUMNS)
                self.assertEqual(len(out), len(rows) + 1)
                outcomes = set()
                for row, cells in zip(rows, out[1:]):
                    self.assertEqual(cells[:5], row)
                    single = calc_one("1-0", dict(zip(self.HEADER, row)), sep)
                    self.assertEqual(tuple(cells[5:]), single, row)
                    outcomes.add(single[1])
                self.assertEqual(len(outcomes), 5)    # ok, three problems and a fault
                # quotes only where a cell needs them
                self.assertEqual(text(r.stdout), csv_text(out, d))

    def test_misplaced_quotes_are_row_messages(self):
        src = ("A1_1;A1_2;V1;V2;A\n"
               '1;ab"c;10;20;1,5\n'                # a quote inside an unquoted cell
               '1;2;10;"20"x;1,5\r\n'             # text after the closing quote
               "1;2;10;20;1,5\n"
               '1;2;10;20;"1,5')                   # no closing quote before the end
        r = run(["--decimal-separator=,", "1-0", "--csv"], stdin=src.encode())
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
        out = csv_rows(r.stdout, ";")[1:]
        self.assertEqual([row[5:] for row in out], [
            ["", "Кавычка не на месте в ячейке 2.", ""],
            ["", "Кавычка не на месте в ячейке 4.", ""],
            ["15", "", ""],
            ["", "Кавычка в ячейке 5 не закрыта.", ""]])
        self.assertEqual([row[:5] for row in out if row[5] != "15"], [[""] * 5] * 3)

    def test_same_answers_as_tsv(self):
        rnd = random.Random(11)
        operands = OPERANDS["2-1"]
        rows = random_rows("2-1", 3000, rnd, ",")
        tsv = "\t".join(operands) + "\n" + "".join("\t".join(r[c] for c in operands) + "\n"
                                                 for r in rows)
        by_tsv = run(["--decimal-separator=,", "2-1", "--tsv"], stdin=tsv.encode())
        by_csv = run(["--decimal-separator=,", "2-1", "--csv"], stdin=tsv.replace("\t", ";").encode())
        self.assertEqual((by_csv.returncode, by_csv.stderr), (0, b""))
        self.assertEqual(csv_rows(by_csv.stdout, ";"), table_of(by_tsv.stdout))


GOOD_10 = "1,2,10,20,1.5\n"     # a 1-0 row with '.' as the decimal separator, result 15
POINT_CSV = ["--decimal-separator=.", "1-0", "--csv"]
UNCLOSED_1 = "Кавычка в ячейке 1 не закрыта."


class Quotes(unittest.TestCase):
    """Every input line answered in order, whatever quotes the rows hold."""

    def answers(self, args, source):
        """The rows' last three cells, under the batch's memory limit."""
        code, out, err, _ = run_bounded(args, [source.encode()])
        self.assertEqual((code, text(err)), (0, ""))
        self.assertTrue(out.endswith(b"\n"))
        return [line.split(",")[5:] for line in text(out).splitlines()]

    def assert_only_unclosed_at(self, rows, unclosed, total):
        self.assertEqual(len(rows), total)
        odd = {i: row for i, row in enumerate(rows) if row != ["15", "", ""]}
        self.assertEqual(odd, {i: ["", UNCLOSED_1, ""] for i in unclosed})

    def test_a_stray_opening_quote_costs_its_own_line_only(self):
        header = "A1_1,A1_2,V1,V2,A\n"
        for after in (199_998, 50):                       # beyond the record limit, and before the end
            with self.subTest(rows_after=after):
                source = header + GOOD_10 + '"' + GOOD_10 + GOOD_10 * after
                rows = self.answers(POINT_CSV, source)
                self.assertEqual(rows[0], OUTPUT_COLUMNS)
                self.assert_only_unclosed_at(rows[1:], [1], after + 2)

    def test_a_stray_quote_closed_lines_later_costs_its_own_line_only(self):
        # The next quote, lines below, "closes" it with text after it.
        source = GOOD_10 + '"1,2,10,20,1.5\n' + GOOD_10 * 3 + '1,2,"x"y,20,1.5\n' + GOOD_10 * 2
        rows = self.answers(POINT_CSV + ["--columns=A1_1,A1_2,V1,V2,A"], source)
        self.assertEqual(rows, [["15", "", ""], ["", UNCLOSED_1, ""], *[["15", "", ""]] * 3,
                                ["", "Кавычка не на месте в ячейке 3.", ""], *[["15", "", ""]] * 2])

    def test_a_quoted_record_over_the_limit_resumes_at_the_next_line(self):
        # A quote opens a cell that would close after 3.5 MB of lines.
        source = '"' + GOOD_10 * 250_000 + '",2,10,20,1.5\n' + GOOD_10 * 1000
        rows = self.answers(POINT_CSV + ["--columns=A1_1,A1_2,V1,V2,A"], source)
        # The opening line, then each line on its own; the closing quote opens
        # a cell in turn, which the end of the input leaves open.
        self.assert_only_unclosed_at(rows, [0, 250_000], 251_001)

    def test_a_byte_order_mark_is_read_once_by_every_reader(self):
        columns = "--columns=A1_1,A1_2,V1,V2,A"
        body = '"1\n",2,10,20,1.5\n' + GOOD_10 * 1000
        for args in ([*POINT_CSV, columns], ["--decimal-separator=.", "1-0", "--tsv", columns]):
            source = body if args[2] == "--csv" else body.replace(",", "\t")
            with self.subTest(args=args[2]):
                plain = run(args, stdin=source.encode())
                marked = run(args, stdin=("\ufeff" + source).encode())
                self.assertEqual((marked.returncode, marked.stderr), (0, b""))
                self.assertEqual(marked.stdout, plain.stdout)
                self.assertEqual(len(text(marked.stdout).splitlines()), 1002)  # one row holds a line end
                self.assertTrue(text(marked.stdout).startswith('"1\n"'), marked.stdout[:40])


class Spreadsheets(unittest.TestCase):
    """CSV and TSV as spreadsheets write them."""

    def test_csv_delimiter_equal_to_the_decimal_separator(self):
        source = ('A1_1,A1_2,V1,V2,A\n'
                  '1,2,"10,5","14,875","1,25"\n'     # numbers with the mark are in quotes
                  '1,2,10,5,20,1\n')                 # unquoted, they split
        r = run(["--decimal-separator=,", "1-0", "--csv=,"], stdin=source.encode())
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
        rows = csv_rows(r.stdout, ",")
        expected = calc_one("1-0", dict(A1_1="1", A1_2="2", V1="10,5", V2="14,875", A="1,25"), ",")
        self.assertEqual(rows[1], ["1", "2", "10,5", "14,875", "1,25", *expected])
        self.assertIn('"' + expected[0] + '"', text(r.stdout))   # the result holds the delimiter
        self.assertEqual(rows[2][:5], ["1", "2", "10", "5", "20"])
        self.assertEqual(rows[2][8:], ["1"])     # the cell beyond the header, after the answer

    def test_tsv_reads_quoted_cells(self):
        source = ('"A1_1"\t"A1_2"\t"V1"\t"V2"\t"A"\n'
                  '1\t2\t10\t20\t"1,5"\n'
                  '1\t2\t10\t20\t"1\t5"\n'              # a TAB inside quotes belongs to the cell
                  '1\t2\t10\t20\t1,5"\n')                # a quote inside a cell is text, as before
        r = run(["--decimal-separator=,", "1-0", "--tsv"], stdin=source.encode())
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
        self.assertEqual(text(r.stdout).splitlines(), [
            "A1_1\tA1_2\tV1\tV2\tA\tV\tСообщение\tОперанд",
            "1\t2\t10\t20\t1,5\t15\t\t",
            '1\t2\t10\t20\t"1\t5"\t\t' + NOT_NUMBER + "\tA",
            '1\t2\t10\t20\t1,5"\t\t' + NOT_NUMBER + "\tA"])

    def test_cells_as_shown(self):
        nbsp, nnbsp, minus = "\u00a0", "\u202f", "\u2212"
        # (cells as a Russian spreadsheet shows them, the numbers they stand for)
        cases = [
            ((f"1{nbsp}000", f"2{nbsp}000", "10,00%", "20,00%", f"1{nbsp}500,00"),
             ("1000", "2000", "0,1", "0,2", "1500")),
            ((f"{minus}1{nnbsp}000{nnbsp}000", "0", "5 %", "1 250,5%", "-250 000"),
             ("-1000000", "0", "0,05", "12,505", "-250000")),
        ]
        for cells, numbers in cases:
            expected = calc_one("1-0", dict(zip(OPERANDS["1-0"], numbers)), ",")
            self.assertEqual(expected[1], "", numbers)
            for mode, d in (("--tsv", "\t"), ("--csv", ";")):
                with self.subTest(cells=cells, mode=mode):
                    source = d.join(OPERANDS["1-0"]) + "\n" + d.join(cells) + "\n"
                    r = run(["--decimal-separator=,", "1-0", mode], stdin=source.encode())
                    self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
                    self.assertEqual(text(r.stdout).splitlines()[1].split(d),
                                     [*cells, *expected])      # echoed as written
        # One calculation from arguments reads field texts, not cells.
        r = run(["--decimal-separator=,", "1-0", "A1_1=1 000", "A1_2=2000", "V1=1", "V2=2", "A=1500"])
        self.assertEqual((r.returncode, text(r.stderr)), (1, "A1_1: " + NOT_NUMBER + "\n"))


class Pieces(unittest.TestCase):
    """--columns: header-less pieces that any engine may split at line ends."""

    def source(self, rows, scheme="1-1", seed=5):
        rnd = random.Random(seed)
        operands = OPERANDS[scheme][::-1]
        return operands, "".join("\t".join(row[c] for c in operands) + "\n"
                                 for row in random_rows(scheme, rows, rnd, ","))

    def test_columns_give_the_header_runs_rows(self):
        operands, body = self.source(2000)
        for mode, d in (("--tsv", "\t"), ("--csv", ";")):
            with self.subTest(mode=mode):
                data = body.replace("\t", d)
                whole = run(["--decimal-separator=,", "1-1", mode],
                            stdin=(d.join(operands) + "\n" + data).encode())
                pieces = run(["--decimal-separator=,", "1-1", mode,
                              "--columns=" + ",".join(operands)], stdin=data.encode())
                self.assertEqual((pieces.returncode, pieces.stderr), (0, b""))
                self.assertEqual(pieces.stdout, whole.stdout.split(b"\n", 1)[1])
        r = run(["1-1", "--tsv", "--columns=A"], stdin=b"")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))

    def test_gnu_parallel_pieces_equal_one_run(self):
        parallel = shutil.which("parallel")
        if not parallel:
            self.skipTest("GNU parallel is not installed (scripts/install-deps.sh)")
        operands, body = self.source(200_000)
        args = ["--decimal-separator=,", "1-1", "--tsv", "--columns=" + ",".join(operands)]
        with tempfile.TemporaryDirectory() as home:
            path = os.path.join(home, "batch.tsv")
            with open(path, "w") as f:
                f.write(body)
            one = subprocess.run([CALC, *args, path], capture_output=True, timeout=300)
            with open(path, "rb") as f:
                spread = subprocess.run(
                    [parallel, "--will-cite", "--pipe", "--keep-order", "--block", "256k",
                     CALC, *args], stdin=f, capture_output=True, timeout=300,
                    env=environment(HOME=home))
        self.assertEqual((one.returncode, spread.returncode, spread.stderr), (0, 0, b""))
        self.assertEqual(one.stdout.count(b"\n"), 200_000)
        self.assertTrue(spread.stdout == one.stdout, "the pieces' output differs from one run")


# The program under test may take at most this much address space: a reader
# that grows without bound is stopped by the limit instead of taking the machine.
MEMORY_LIMIT = 768 * 2**20
ROW_10 = "1\t2\t10\t20\t1,5\n"        # A1_1 A1_2 V1 V2 A: 15
HEADER_10 = "A1_1\tA1_2\tV1\tV2\tA\n"
OVERLONG = "Строка длиннее 1 МиБ"


# A sanitized build reserves terabytes of address space for its shadow memory and
# keeps freed blocks in quarantine: there the rows and statuses are checked, the
# memory figures only in the plain build.
SANITIZED = any(os.environ.get(v) for v in ("ASAN_OPTIONS", "TSAN_OPTIONS"))


def limit_memory():
    if not SANITIZED:
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))


def assert_flat(test, peak_mib):
    if not SANITIZED:
        test.assertLess(peak_mib, 64, "MiB resident")


def run_bounded(args, blocks=(), stdin=subprocess.PIPE, timeout=120, env=RU):
    """tarnela-calc under the memory limit and a timeout, fed the byte blocks
    through a pipe as they come: (exit status, stdout, stderr, peak RSS in MiB)."""
    p = subprocess.Popen([CALC, *args], stdin=stdin, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, env=env, preexec_fn=limit_memory)
    out, err = [], []

    def feed():
        try:
            for block in blocks:
                p.stdin.write(block)
            p.stdin.close()
        except BrokenPipeError:
            pass
    threads = [threading.Thread(target=lambda: out.append(p.stdout.read())),
               threading.Thread(target=lambda: err.append(p.stderr.read()))]
    if stdin == subprocess.PIPE:
        threads.append(threading.Thread(target=feed))
    for t in threads:
        t.start()
    timer = threading.Timer(timeout, p.kill)
    timer.start()
    _, status, usage = os.wait4(p.pid, 0)
    timer.cancel()
    p.returncode = os.waitstatus_to_exitcode(status)
    for t in threads:
        t.join()
    p.stdout.close()
    p.stderr.close()
    return p.returncode, b"".join(out), b"".join(err), usage.ru_maxrss / 1024


def repeated(piece, total, block=1 << 16):
    """total bytes of piece repeated, in pipe-sized blocks."""
    chunk = piece * (block // len(piece))
    while total > 0:
        yield chunk[:total]
        total -= len(chunk)


class Hostile(unittest.TestCase):
    """Input and surroundings as a hostile user, or an unlucky one, makes them."""

    def test_long_lines_are_one_row_each_and_memory_stays_flat(self):
        near_limit = " " * 1_000_000 + "1,5"          # a legal row just under the limit
        def feed():
            yield HEADER_10.encode()
            for k in range(12):
                yield ("1\t2\t10\t20\t" + near_limit + "\n").encode()
                yield (ROW_10 * 100).encode()
                if k % 3 == 0:                         # 30 MB lines, through a pipe
                    yield from repeated(b"9\t", 30_000_000)
                    yield b"\n"
        code, out, err, peak = run_bounded(["1-0", "--tsv"], feed())
        self.assertEqual((code, text(err)), (0, ""))
        rows = table_of(out)[1:]
        self.assertEqual(len(rows), 12 * 101 + 4)
        for i, row in enumerate(rows):
            self.assertEqual(len(row), 8, i)
        overlong = [i for i, row in enumerate(rows) if row[6].startswith(OVERLONG)]
        self.assertEqual(overlong, [101, 405, 709, 1013])  # in place, nothing lost
        for i in overlong:
            self.assertEqual(rows[i][:6] + rows[i][7:], [""] * 7)   # cells are not echoed
        self.assertEqual(sum(row[4] == near_limit and row[5] == "15" for row in rows), 12)
        self.assertEqual(sum(row[5:] == ["15", "", ""] for row in rows), 12 * 101)
        assert_flat(self, peak)

    def test_a_line_that_never_ends(self):
        # the header itself: the batch cannot start
        code, out, err, _ = run_bounded(["1-0", "--tsv", "/dev/zero"], stdin=subprocess.DEVNULL)
        self.assertEqual((code, out), (2, b""))
        self.assertIn("длиннее 1 МиБ", text(err))
        # a row: it is answered at once, and the reader skips on with flat memory
        with open("/dev/zero", "rb") as zero:
            p = subprocess.Popen([CALC, "1-0", "--columns=A", "--tsv"], stdin=zero,
                                 stdout=subprocess.PIPE, env=RU, preexec_fn=limit_memory)
        try:
            line = []
            reader = threading.Thread(target=lambda: line.append(p.stdout.readline()))
            reader.start()
            reader.join(30)
            self.assertTrue(line, "no row within 30 s")
            self.assertTrue(text(line[0]).startswith("\t\t" + OVERLONG), line)
            time.sleep(1)                              # gigabytes of zeros later
            with open(f"/proc/{p.pid}/status") as f:
                peak = int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1)) / 1024
            self.assertIsNone(p.poll())
            assert_flat(self, peak)
        finally:
            p.kill()
            p.wait()
            p.stdout.close()

    def test_exit_status_does_not_depend_on_a_closed_stderr(self):
        missing = os.path.join(tempfile.gettempdir(), "tarnela-no-such-file.tsv")
        ten = ["A1_1=1", "A1_2=2", "V1=10", "V2=20"]
        # (arguments, stdin, exit status)
        cases = [
            (["1-0", *ten, "A=1,5"], b"", 0),
            (["1-0", *ten, "A=x"], b"", 1),                           # input problem
            (["1-0", *ten[:2], "V1=1E39", "V2=1", "A=1"], b"", 3),     # arithmetic fault
            (["1-0", "--bogus"], b"", 2),                             # usage error
            (["1-0", "--tsv"], b"A1_1\tAA\n", 2),                    # bad header
            (["1-0", "--tsv", missing], b"", 2),                      # no such file
        ]
        for args, stdin, status in cases:
            with self.subTest(args=args):
                r, w = os.pipe()
                os.close(r)                                           # nobody reads stderr
                p = subprocess.run([CALC, *args], input=stdin, stdout=subprocess.DEVNULL,
                                   stderr=w, env=RU, timeout=60)
                os.close(w)
                self.assertEqual(p.returncode, status)

    def test_a_reader_that_stops_early_is_no_success(self):
        with tempfile.NamedTemporaryFile(suffix=".tsv") as f:
            f.write((HEADER_10 + ROW_10 * 300_000).encode())
            f.flush()
            r = subprocess.run(["bash", "-o", "pipefail", "-c",
                                '"$0" --decimal-separator=, 1-0 --tsv "$1" | head -1', CALC, f.name],
                               capture_output=True, env=environment(), timeout=60)
        self.assertEqual((r.returncode, r.stderr), (128 + signal.SIGPIPE, b""))
        self.assertEqual(text(r.stdout), HEADER_10[:-1] + "\t" + "\t".join(OUTPUT_COLUMNS) + "\n")

    def test_a_terminal_that_goes_away_stops_only_the_progress(self):
        master, slave = pty.openpty()
        with tempfile.TemporaryFile() as out:
            p = subprocess.Popen([CALC, "1-0", "--tsv"], stdin=subprocess.PIPE, stdout=out,
                                 stderr=slave, env=RU, preexec_fn=limit_memory)
            os.close(slave)
            shown = []
            p.stdin.write(HEADER_10.encode())
            for second in range(6):
                p.stdin.write(ROW_10.encode() * 1000)
                p.stdin.flush()
                time.sleep(0.5)
                if second == 3:       # progress is shown after a second: close the window
                    if select.select([master], [], [], 10)[0]:
                        shown.append(os.read(master, 65536))
                    os.close(master)
            p.stdin.close()
            self.assertEqual(p.wait(timeout=60), 0)
            out.seek(0)
            rows = table_of(out.read())[1:]
        self.assertIn("строк обработано", text(b"".join(shown)))
        self.assertEqual(len(rows), 6000)
        self.assertTrue(all(row[5:] == ["15", "", ""] for row in rows))

    def test_non_blocking_pipes_are_waited_for(self):
        in_r, in_w = os.pipe()
        out_r, out_w = os.pipe()
        os.set_blocking(in_r, False)      # as some parents hand them over
        os.set_blocking(out_w, False)
        p = subprocess.Popen([CALC, "1-0", "--tsv"], stdin=in_r, stdout=out_w,
                             stderr=subprocess.PIPE, env=RU, preexec_fn=limit_memory)
        os.close(in_r)
        os.close(out_w)
        rows = 100_000
        def feed():
            with open(in_w, "wb") as w:
                w.write(HEADER_10.encode())
                time.sleep(0.3)           # the program finds nothing to read at first
                for _ in range(10):
                    w.write((ROW_10 * (rows // 10)).encode())
                    w.flush()
                    time.sleep(0.1)
        feeder = threading.Thread(target=feed)
        feeder.start()
        time.sleep(0.5)                   # and a full pipe to write to
        with open(out_r, "rb") as r:
            output = r.read()
        feeder.join()
        self.assertEqual((p.wait(timeout=60), p.stderr.read()), (0, b""))
        p.stderr.close()
        lines = table_of(output)[1:]
        self.assertEqual(len(lines), rows)
        self.assertTrue(all(row[5:] == ["15", "", ""] for row in lines))

    def test_control_characters_in_messages_are_escaped(self):
        # (stdin, text the message must contain)
        cases = [
            (b"A1_1\tV1\tA1_2\tV2\x1b\tA\r1\r", "«V2\\x1B»"),    # CR-only line ends
            (b"A1_1\tV1\tA1_2\tV\x1b2\tA\n", "«V\\x1B2»"),       # a terminal command
            (b"A1_1\tV1\tA1_2\tV2\tA\x7f\n", "«A\\x7F»"),
        ]
        for stdin, shown in cases:
            with self.subTest(stdin=stdin):
                r = run(["1-0", "--tsv"], stdin=stdin)
                err = text(r.stderr)
                self.assertEqual(r.returncode, 2)
                self.assertIn(shown, err)
                self.assertFalse(any(c in err for c in "\r\x1b\x7f"), repr(err))


def main():
    """Runs the tests of the script started (this one or one that imports it)
    on the tarnela-calc that --calc PATH names, else $TARNELA_CALC, else the
    one on PATH; the other arguments go to unittest."""
    global CALC
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "--calc":
        CALC = os.path.abspath(args[1]) if os.sep in args[1] else args[1]
        args = args[2:]
    else:
        CALC = os.environ.get("TARNELA_CALC", "tarnela-calc")
    unittest.main(module="__main__", argv=[sys.argv[0], *args], verbosity=2)


if __name__ == "__main__":
    main()
