#!/usr/bin/env python3
"""tarnela-calc started as daemons, cron jobs and small containers start it:
closed standard descriptors, a memory limit, a table file that another program
is still writing, a file whose name begins with '-'. Each case runs the exact
shell invocation it names.

Run: test_limits.py --calc PATH/tarnela-calc [unittest arguments, e.g. a class name]
"""
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_cli  # noqa: E402
from test_cli import RU, SANITIZED, environment  # noqa: E402

NO_MEMORY = "tarnela-calc: не хватает памяти\n".encode()
TIMEOUT = 20  # a run that waits on a descriptor of its own never ends


def sh(command, cwd=None, timeout=TIMEOUT):
    """The shell command, with {calc} the program: (status, stdout, stderr).
    A run past the timeout fails the test: that is the hang."""
    # The shell without the locale (it may not be installed: the program has its own).
    command = command.replace("{calc}", "env LC_ALL=ru_RU.UTF-8 " + shlex.quote(test_cli.CALC))
    try:
        r = subprocess.run(["bash", "-c", command], capture_output=True, env=environment(), cwd=cwd,
                           timeout=timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"still running after {timeout} s: {command}")
    return r.returncode, r.stdout, r.stderr


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def wide_table(rows, columns=1000):
    """A 1-1 table of one-digit values, columns B nodes wide: two bytes a cell."""
    header = "\t" + "\t".join(str(j) for j in range(columns)) + "\n"
    cells = "\t".join(str(j % 10) for j in range(columns + 1))
    return header + "".join(f"{i}\t{cells[2 * (i % 2):2 * (i % 2) + 2 * columns - 1]}\n" for i in range(rows))


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        cls.table = os.path.join(d, "t10.tsv")
        write(cls.table, "1\t10\n2\t20\n3\t40\n")
        cls.queries = os.path.join(d, "q.tsv")
        write(cls.queries, "A\n1,5\n2,5\n")
        cls.answers = "A\tV\tСообщение\tОперанд\tЯчейка\n1,5\t15\t\t\tA 1…2\n2,5\t30\t\t\tA 2…3\n".encode()
        cls.batch = os.path.join(d, "b.tsv")
        write(cls.batch, "A1_1\tA1_2\tV1\tV2\tA\n1\t2\t10\t20\t1,5\n")
        cls.batch_answer = "A1_1\tA1_2\tV1\tV2\tA\tV\tСообщение\tОперанд\n1\t2\t10\t20\t1,5\t15\t\t\n".encode()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()


class Descriptors(Fixture):
    """Descriptors 0, 1, 2 closed at start: none of the program's own files
    or pipes takes their place."""

    def test_a_closed_stdin(self):
        t, q, b = (shlex.quote(p) for p in (self.table, self.queries, self.batch))
        cases = [
            # Input from files: a closed stdin changes nothing.
            (f"{{calc}} 1-0 --table={t} --tsv {q} <&-", 0, self.answers, b""),
            (f"{{calc}} 1-0 --tsv {b} <&-", 0, self.batch_answer, b""),
            (f"{{calc}} 1-0 --table={t} A=1,5 <&-", 0, b"15\n", b""),
            (f"{{calc}} 1-0 A1_1=1 A1_2=2 V1=10 V2=20 A=1,5 <&-", 0, b"15\n", b""),
            # Input from stdin: refused, where it used to wait for ever on the
            # signal pipe that took descriptor 0.
            (f"{{calc}} 1-0 --table={t} --tsv <&-", 2, b"", "tarnela-calc: stdin закрыт\n".encode()),
            (f"{{calc}} 1-0 --tsv - <&-", 2, b"", "tarnela-calc: stdin закрыт\n".encode()),
            (f"{{calc}} 1-0 --csv <&-", 2, b"", "tarnela-calc: stdin закрыт\n".encode()),
        ]
        for command, status, out, err in cases:
            with self.subTest(command=command):
                self.assertEqual(sh(command), (status, out, err))

    def test_a_closed_stdout_is_refused_before_any_work(self):
        t, q, b = (shlex.quote(p) for p in (self.table, self.queries, self.batch))
        refused = (2, b"", "tarnela-calc: stdout закрыт\n".encode())
        for command in (f"{{calc}} 1-0 --tsv {b} >&-",
                        f"{{calc}} 1-0 --table={t} --tsv {q} >&-",
                        f"{{calc}} 1-0 --table={t} A=1,5 >&-",
                        f"{{calc}} 1-0 A1_1=1 A1_2=2 V1=10 V2=20 A=1,5 >&-",
                        f"{{calc}} 1-0 --tsv <&- >&-",
                        f"{{calc}} --help >&-"):
            with self.subTest(command=command):
                self.assertEqual(sh(command), refused)

    def test_a_closed_stderr_only_loses_messages(self):
        t, q, b = (shlex.quote(p) for p in (self.table, self.queries, self.batch))
        missing = shlex.quote(os.path.join(self.dir.name, "missing.tsv"))
        cases = [
            (f"{{calc}} 1-0 --table={t} --tsv {q} 2>&-", 0, self.answers),
            (f"{{calc}} 1-0 --table={t} --tsv < {q} 2>&-", 0, self.answers),
            (f"{{calc}} 1-0 --table={t} --tsv {q} <&- 2>&-", 0, self.answers),
            (f"{{calc}} 1-0 --tsv {b} 2>&-", 0, self.batch_answer),
            (f"{{calc}} 1-0 --tsv {missing} 2>&-", 2, b""),
            (f"{{calc}} 1-0 --table={t} A=x 2>&-", 1, b""),
            (f"{{calc}} 1-0 --tsv <&- 2>&-", 2, b""),
            (f"{{calc}} 1-0 --tsv {b} >&- 2>&-", 2, b""),
        ]
        for command, status, out in cases:
            with self.subTest(command=command):
                self.assertEqual(sh(command), (status, out, b""))


class EndOfOptions(Fixture):
    """'--' ends the options: what follows is a file even when it begins with '-'."""

    def test_a_file_named_like_an_option(self):
        d = self.dir.name
        write(os.path.join(d, "-t.tsv"), "A\n1,5\n2,5\n")
        write(os.path.join(d, "--help"), "A\n1,5\n2,5\n")
        t = shlex.quote(self.table)
        cases = [
            (f"{{calc}} 1-0 --table={t} --tsv -- -t.tsv", (0, self.answers, b"")),
            (f"{{calc}} 1-0 --table={t} --tsv -- --help", (0, self.answers, b"")),
            (f"{{calc}} --table={t} -- 1-0 A=1,5", (0, b"15\n", b"")),
            (f"{{calc}} 1-0 --table={t} --tsv -t.tsv",
             (2, b"", "tarnela-calc: неизвестный параметр «-t.tsv»\n"
                      "Справка: tarnela-calc --help\n".encode())),
            (f"{{calc}} 1-0 --table={t} --tsv -- --csv",
             (2, b"", "tarnela-calc: не удаётся открыть «--csv»: файл не найден\n".encode())),
        ]
        for command, expected in cases:
            with self.subTest(command=command):
                self.assertEqual(sh(command, cwd=d), expected)

    def test_the_help_shows_it(self):
        status, out, _ = sh("{calc} --help")
        self.assertEqual(status, 0)
        self.assertIn("СХЕМА --tsv [--] [ФАЙЛ|-]", out.decode())


@unittest.skipIf(SANITIZED, "a sanitizer's run-time takes address space of its own")
class Memory(Fixture):
    """Under `ulimit -v` a run either gives its whole answer or ends with the
    Russian message and status 2, its output whole rows only."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        d = cls.dir.name
        cls.big = os.path.join(d, "wide.tsv")  # about 40 MiB
        write(cls.big, wide_table(20_000))
        cls.many = os.path.join(d, "many.tsv")  # 200,000 queries of the big table
        with open(cls.many, "w") as f:
            f.write("A\tB\n" + "".join(f"{i % 19_999},5\t{i % 999},5\n" for i in range(200_000)))
        cls.LIMITS_KIB = cls.limits_kib()
        cls.long_rows = os.path.join(d, "long.tsv")  # rows of almost 1 MiB each
        with open(cls.long_rows, "w") as f:
            f.write("A1_1\tA1_2\tV1\tV2\tA\n")
            for i in range(40):
                f.write("1\t2\t10\t20\t1," + "5" * (1000_000 + i) + "\n")

    @staticmethod
    def loader_need_kib():
        """The least limit (in steps of 32 KiB) under which the dynamic loader
        maps the program and its libraries: it grows with what is linked."""
        low, high = 1024, 64 * 1024  # fails, runs
        while high - low > 32:
            mid = (low + high) // 2
            if sh(f"ulimit -v {mid}; exec {{calc}} --help")[0] == 127:
                low = mid
            else:
                high = mid
        return high

    # From below what the dynamic loader needs (it fails in its own words,
    # before the program runs) to more than any of these runs needs: finely
    # around the loader's need, where the program's own first allocations fail.
    @classmethod
    def limits_kib(cls):
        start = max(1024, cls.loader_need_kib() - 1024)
        fine = [start + 32 * i for i in range(97)]
        return fine + [k * 1024 for k in (12, 16, 24, 32, 48, 96, 160, 400) if k * 1024 > fine[-1]]

    def check(self, command, expected_out):
        """Runs command under each limit: the statuses seen, the loader's failures left out."""
        seen = set()
        for limit in self.LIMITS_KIB:
            run = f"ulimit -v {limit}; {command}"
            status, out, err = sh(run, timeout=120)
            if status == 127:  # the dynamic loader's failure (its message), before the program runs
                continue
            seen.add(status)
            with self.subTest(command=run):
                if status == 0:
                    self.assertEqual((out, err), (expected_out, b""))
                    continue
                self.assertEqual((status, err), (2, NO_MEMORY))
                # Whole rows only: the output is a start of the answer, cut at a line end.
                self.assertTrue(expected_out.startswith(out), out[-200:])
                self.assertTrue(out == b"" or out.endswith(b"\n"))
        return seen

    def expected(self, command):
        status, out, err = sh(command, timeout=120)
        self.assertEqual((status, err), (0, b""))
        return out

    def test_every_kind_of_run_under_a_memory_limit(self):
        calc = "exec {calc} "
        big, many, t, q, b, long_rows = (shlex.quote(p) for p in (
            self.big, self.many, self.table, self.queries, self.batch, self.long_rows))
        cases = {
            "small table, one query": calc + f"1-0 --table={t} A=1,5",
            "small table, batch": calc + f"1-0 --table={t} --tsv {q}",
            "one row": calc + "1-0 A1_1=1 A1_2=2 V1=10 V2=20 A=1,5",
            "batch": calc + f"1-0 --tsv {b}",
            "batch of long rows": calc + f"1-0 --tsv {long_rows}",
            "large table, one query": calc + f"1-1 --table={big} A=1,5 B=1,5",
            "large table, batch": calc + f"1-1 --table={big} --tsv {many}",
        }
        for name, command in cases.items():
            with self.subTest(case=name):
                # Both ends are seen: limits that cannot hold the run, and
                # limits that can.
                self.assertEqual(self.check(command, self.expected(command)), {0, 2})

    def test_a_table_costs_at_most_twice_its_file_plus_16_mib(self):
        for name, text in (("1-0", "".join(f"{i}\t{i % 7}\n" for i in range(2_000_000))),
                           ("1-1", wide_table(8000))):
            path = os.path.join(self.dir.name, f"bound-{name}.tsv")
            write(path, text)
            query = ["A=1,5"] if name == "1-0" else ["A=1,5", "B=1,5"]
            # /usr/bin/time's child starts small: a child of this process
            # would count this process's own memory (kept across exec).
            report = path + ".time"
            r = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, test_cli.CALC, name,
                                f"--table={path}", *query], env=RU, capture_output=True, timeout=120)
            with open(report) as f:
                peak_kib = int(f.read().split()[-1])
            size_mib = os.path.getsize(path) / 2**20
            with self.subTest(table=name, MiB=round(size_mib, 1)):
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertRegex(r.stdout.decode(), r"^[0-9,]+\n$")
                self.assertLessEqual(peak_kib / 1024, 2 * size_mib + 16)
            os.unlink(path)


class ChangingTable(Fixture):
    """A table file another program writes while it is read."""

    def fd_of(self, pid, path):
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                    return fd
            except OSError:
                pass
        return None

    def stop_mid_read(self, p, path, size):
        """Stops p while it has read part of path: True, or False when it read
        it all before it could be stopped."""
        while p.poll() is None:
            fd = self.fd_of(p.pid, path)
            if fd is None:
                continue
            try:
                with open(f"/proc/{p.pid}/fdinfo/{fd}") as f:
                    pos = int(f.readline().split()[1])
            except OSError:
                continue
            if pos == 0:
                continue
            os.kill(p.pid, signal.SIGSTOP)
            with open(f"/proc/{p.pid}/fdinfo/{fd}") as f:
                pos = int(f.readline().split()[1])
            if pos < size:
                return True
            os.kill(p.pid, signal.SIGCONT)
            return False
        return False

    def test_a_file_rewritten_during_the_read_is_refused(self):
        path = os.path.join(self.dir.name, "changing.tsv")
        text = wide_table(30_000)
        for change in ("a byte rewritten in place", "a row appended"):
            with self.subTest(change=change):
                for _attempt in range(10):
                    write(path, text)
                    os.utime(path, (time.time() - 60, time.time() - 60))
                    command = f"exec {{calc}} 1-1 --table={shlex.quote(path)} A=1,5 B=1,5"
                    p = subprocess.Popen(["bash", "-c", command.replace("{calc}", shlex.quote(test_cli.CALC))],
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment())
                    stopped = self.stop_mid_read(p, path, len(text))
                    if stopped:
                        with open(path, "r+b") as f:
                            if change == "a row appended":
                                f.seek(0, os.SEEK_END)
                                f.write(b"40000" + b"\t1" * 1000 + b"\n")
                            else:
                                f.seek(len(text) - 2)
                                f.write(b"7")
                        os.kill(p.pid, signal.SIGCONT)
                    # Reading 60 MB takes seconds in a sanitized build on a
                    # busy machine; this bounds the run, it tests no hang.
                    out, err = p.communicate(timeout=6 * TIMEOUT)
                    if stopped:
                        break
                self.assertTrue(stopped, "never caught in the middle of the read")
                self.assertEqual((p.returncode, out, err.decode()),
                                 (2, b"", f"tarnela-calc: таблица «{path}» изменилась во время чтения\n"))

    def test_a_table_from_a_fifo_written_slowly_is_read(self):
        # A pipe has no size and its writes change its time: that is how it is read.
        fifo = os.path.join(self.dir.name, "t.fifo")
        os.mkfifo(fifo)
        text = wide_table(3000).encode()

        def writer():
            with open(fifo, "wb") as f:
                for at in range(0, len(text), len(text) // 5):
                    f.write(text[at:at + len(text) // 5])
                    f.flush()
                    time.sleep(0.2)
        regular = os.path.join(self.dir.name, "t-regular.tsv")
        with open(regular, "wb") as f:
            f.write(text)
        expected = sh(f"{{calc}} 1-1 --table={shlex.quote(regular)} A=1,5 B=7,5")
        self.assertEqual(expected[0], 0)
        thread = threading.Thread(target=writer)
        thread.start()
        got = sh(f"{{calc}} 1-1 --table={shlex.quote(fifo)} A=1,5 B=7,5")
        thread.join()
        self.assertEqual(got, expected)


if __name__ == "__main__":
    test_cli.main()
