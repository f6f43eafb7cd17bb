#!/usr/bin/env python3
"""tarnela-calc's batch as a process among others: stop signals, write and read
errors, an input that is also the output, and the inputs spreadsheets write
(headers with trailing empty cells, UTF-16 text, another cell delimiter).

Run: test_process.py --calc PATH/tarnela-calc [unittest arguments, e.g. a class name]
"""
import csv
import fcntl
import io
import os
import resource
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_cli  # noqa: E402
from test_cli import OUTPUT_COLUMNS, RU, environment, run_bounded, table_of, text  # noqa: E402

F_SETPIPE_SZ = 1031
HEADER_10 = "A1_1\tA1_2\tV1\tV2\tA\n"


def calc():
    return test_cli.CALC


def rows_10(count, sep="."):
    """count 1-0 rows whose results differ, so that a cut row shows: (text, results)."""
    lines, results = [], []
    for i in range(count):
        a = 1 + (i % 997) / 1000
        lines.append(f"1\t2\t10\t20\t{a:.3f}".replace(".", sep))
        results.append(f"{10 + 10 * (a - 1):.2f}".rstrip("0").rstrip(".").replace(".", sep))
    return lines, results


def csv_source(count):
    """A ';' CSV 1-0 batch whose first cell holds a line end in quotes, so that
    every output row does too (the cell is no number: each row gets a message)."""
    lines, _ = rows_10(count)
    body = "".join('"1\n";' + line.split("\t", 1)[1].replace("\t", ";") + "\n" for line in lines)
    return ("A1_1;A1_2;V1;V2;A\n" + body).encode()


def check_tsv_rows(test, output, results):
    """After the header, every output line is a whole row with its right result."""
    test.assertTrue(output.endswith(b"\n"), output[-80:])
    rows = table_of(output)
    test.assertEqual(rows[0], HEADER_10[:-1].split("\t") + OUTPUT_COLUMNS)
    rows = rows[1:]
    for i, row in enumerate(rows):
        test.assertEqual(row[5:], [results[i], "", ""], f"row {i + 1}")
    return len(rows)


def csv_records(output):
    return list(csv.reader(io.StringIO(text(output), newline=""), delimiter=";", strict=True))


class Signals(unittest.TestCase):
    """SIGINT, SIGTERM, SIGHUP: the output ends with a whole row, and the
    program ends by the same signal."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        lines, cls.results = rows_10(300_000)
        cls.tsv = os.path.join(cls.dir.name, "big.tsv")
        with open(cls.tsv, "w") as f:
            f.write(HEADER_10 + "\n".join(lines) + "\n")
        data = csv_source(100_000)
        cls.csv = os.path.join(cls.dir.name, "big.csv")
        with open(cls.csv, "wb") as f:
            f.write(data)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def stop_while_writing(self, args, sig):
        """Stops the program while its writes wait for a slow reader of a small pipe."""
        p = subprocess.Popen([calc(), "--decimal-separator=.", *args], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=environment())
        fcntl.fcntl(p.stdout.fileno(), F_SETPIPE_SZ, 4096)
        first = p.stdout.read(5000)
        time.sleep(0.3)                   # the pipe is full: a write waits
        p.send_signal(sig)
        rest = p.stdout.read()
        err = p.stderr.read()
        status = p.wait(timeout=60)
        p.stdout.close()
        p.stderr.close()
        return status, first + rest, err

    def test_stopped_mid_write_ends_with_a_whole_row_and_by_the_signal(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig=sig.name, mode="tsv"):
                status, out, err = self.stop_while_writing(["1-0", "--tsv", self.tsv], sig)
                self.assertEqual((status, err), (-sig, b""))
                rows = check_tsv_rows(self, out, self.results)
                self.assertLess(rows, 300_000, "stopped before the end")
            with self.subTest(sig=sig.name, mode="csv"):
                status, out, err = self.stop_while_writing(["1-0", "--csv=;", self.csv], sig)
                self.assertEqual((status, err), (-sig, b""))
                records = csv_records(out)  # a cut quoted cell fails here
                self.assertTrue(out.endswith(b"\n"))
                self.assertGreater(len(records), 1)
                for i, record in enumerate(records[1:]):
                    self.assertEqual((len(record), record[0], record[6]),
                                     (8, "1\n", test_cli.NOT_NUMBER), f"row {i + 1}")

    def test_a_stop_while_waiting_for_input_answers_no_cut_line(self):
        lines, results = rows_10(1000)
        p = subprocess.Popen([calc(), "--decimal-separator=.", "1-0", "--tsv"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment())
        p.stdin.write((HEADER_10 + "\n".join(lines) + "\n1\t2\t1").encode())  # the last line cut
        p.stdin.flush()
        out = b""
        while out.count(b"\n") < 1001:
            chunk = p.stdout.read1(65536)
            self.assertTrue(chunk, "the program ended early")
            out += chunk
        p.send_signal(signal.SIGTERM)
        try:
            status = p.wait(timeout=10)    # the input stays open: the read must return
        finally:
            p.kill()
            p.stdin.close()
        out += p.stdout.read()
        p.stdout.close()
        self.assertEqual(status, -signal.SIGTERM)
        self.assertEqual(check_tsv_rows(self, out, results), 1000)

    def test_a_second_signal_ends_it_at_once(self):
        # A reader that stops reading: the row being written cannot be finished.
        p = subprocess.Popen([calc(), "--decimal-separator=.", "1-0", "--tsv", self.tsv],
                             stdout=subprocess.PIPE, env=environment())
        try:
            p.stdout.read(5000)
            time.sleep(0.3)
            p.send_signal(signal.SIGTERM)
            time.sleep(0.5)
            self.assertIsNone(p.poll(), "the first signal cut the row being written")
            p.send_signal(signal.SIGINT)
            self.assertEqual(p.wait(timeout=10), -signal.SIGINT)
        finally:
            p.kill()
            p.wait()
            p.stdout.close()

    def test_an_ignored_signal_stays_ignored(self):
        # as under nohup: the batch goes on to the end
        lines, results = rows_10(20_000)
        p = subprocess.Popen([calc(), "--decimal-separator=.", "1-0", "--tsv"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment(),
                             preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        out = []
        reader = threading.Thread(target=lambda: out.append(p.stdout.read()))
        reader.start()
        p.stdin.write((HEADER_10 + "\n".join(lines[:10_000]) + "\n").encode())
        p.stdin.flush()
        time.sleep(0.3)
        p.send_signal(signal.SIGHUP)
        p.stdin.write(("\n".join(lines[10_000:]) + "\n").encode())
        p.stdin.close()
        reader.join(60)
        self.assertEqual(p.wait(timeout=60), 0)
        p.stdout.close()
        self.assertEqual(check_tsv_rows(self, out[0], results), 20_000)


def limit_file_size(limit):
    def apply():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


class WriteErrors(unittest.TestCase):
    """A full disk, a file size limit, a failing input: a message of our own in
    Russian, status 2, and a regular file that ends with a whole row."""

    ENOSPC = "tarnela-calc: ошибка записи: на диске нет места\n"
    EFBIG = "tarnela-calc: ошибка записи: файл превысил допустимый размер\n"

    @classmethod
    def setUpClass(cls):
        lines, cls.results = rows_10(20_000)
        cls.tsv = (HEADER_10 + "\n".join(lines) + "\n").encode()
        cls.csv = csv_source(20_000)

    def full_run(self, args, stdin):
        r = subprocess.run([calc(), "--decimal-separator=.", *args], input=stdin,
                           capture_output=True, env=environment())
        self.assertEqual(r.returncode, 0)
        return r.stdout

    def check_cut_file(self, kept, whole, args):
        """kept is whole's start, cut at a row's end."""
        self.assertGreater(len(kept), 0)
        self.assertLess(len(kept), len(whole))
        self.assertEqual(kept, whole[:len(kept)])
        self.assertTrue(kept.endswith(b"\n"))
        if "--csv=;" in args:
            records = csv_records(kept)
            self.assertEqual(records, csv_records(whole)[:len(records)])
        else:
            check_tsv_rows(self, kept, self.results)

    def test_a_full_device_in_both_modes(self):
        # Without a header line the first write is a row's, from the batch's writer.
        with open("/dev/full", "wb") as full:
            for args, stdin in ((["1-0", "A1_1=1", "A1_2=2", "V1=10", "V2=20", "A=1.5"], b""),
                                (["1-0", "--tsv"], self.tsv),
                                (["1-0", "--tsv", "--columns=A1_1,A1_2,V1,V2,A"],
                                 self.tsv[len(HEADER_10):])):
                with self.subTest(args=args):
                    r = subprocess.run([calc(), "--decimal-separator=.", *args], input=stdin,
                                       stdout=full, stderr=subprocess.PIPE, env=environment())
                    self.assertEqual((r.returncode, text(r.stderr)), (2, self.ENOSPC))

    def test_a_file_size_limit_is_an_error_and_the_file_ends_with_a_whole_row(self):
        limit = 64 * 1024
        for args, stdin in ((["1-0", "--tsv"], self.tsv), (["1-0", "--csv=;"], self.csv)):
            whole = self.full_run(args, stdin)
            for append in (False, True):
                with self.subTest(args=args, append=append), tempfile.TemporaryDirectory() as d:
                    path = os.path.join(d, "out")
                    before = b"earlier text\n" if append else b""
                    with open(path, "wb") as f:
                        f.write(before)
                    with open(path, "ab" if append else "wb") as out:
                        r = subprocess.run([calc(), "--decimal-separator=.", *args], input=stdin,
                                           stdout=out, stderr=subprocess.PIPE, env=environment(),
                                           preexec_fn=limit_file_size(limit))
                    self.assertEqual((r.returncode, text(r.stderr)), (2, self.EFBIG))
                    with open(path, "rb") as f:
                        kept = f.read()
                    self.assertLessEqual(len(kept), limit)
                    self.assertTrue(kept.startswith(before))
                    self.check_cut_file(kept[len(before):], whole, args)

    def test_a_single_result_past_the_file_size_limit_leaves_the_file_as_it_was(self):
        before = b"earlier text\n"
        result = b"15\n"
        for room in range(len(result)):     # nothing, or only part of the line fits
            with self.subTest(room=room), tempfile.TemporaryDirectory() as d:
                path = os.path.join(d, "out")
                with open(path, "wb") as f:
                    f.write(before)
                with open(path, "ab") as out:
                    r = subprocess.run([calc(), "--decimal-separator=.", "1-0", "A1_1=1", "A1_2=2",
                                        "V1=10", "V2=20", "A=1.5"], stdout=out, stderr=subprocess.PIPE,
                                       env=environment(), preexec_fn=limit_file_size(len(before) + room))
                self.assertEqual((r.returncode, text(r.stderr)), (2, self.EFBIG))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), before)

    def test_a_full_file_system_keeps_whole_rows(self):
        with tempfile.TemporaryDirectory() as d:
            mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", d],
                                   capture_output=True)
            if mount.returncode != 0:
                self.skipTest("cannot mount a small tmpfs here: " + text(mount.stderr).strip())
            try:
                for args, stdin in ((["1-0", "--tsv"], self.tsv), (["1-0", "--csv=;"], self.csv)):
                    with self.subTest(args=args):
                        whole = self.full_run(args, stdin)
                        path = os.path.join(d, "out")
                        with open(path, "wb") as out:
                            r = subprocess.run([calc(), "--decimal-separator=.", *args],
                                               input=stdin, stdout=out, stderr=subprocess.PIPE,
                                               env=environment())
                        self.assertEqual((r.returncode, text(r.stderr)), (2, self.ENOSPC))
                        with open(path, "rb") as f:
                            self.check_cut_file(f.read(), whole, args)
                        os.unlink(path)
            finally:
                subprocess.run(["umount", d], check=True)

    def test_a_read_error_is_reported_in_russian_and_a_cut_line_is_not_answered(self):
        # A socket whose other end went away with data unread gives ECONNRESET,
        # after a line that never ended: its "1.5" arrived as "1.".
        ours, theirs = socket.socketpair()
        theirs.sendall(b"never read")
        lines, results = rows_10(100)
        ours.sendall((HEADER_10 + "\n".join(lines) + "\n1\t2\t10\t20\t1.").encode())
        p = subprocess.Popen([calc(), "--decimal-separator=.", "1-0", "--tsv"], stdin=theirs,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment())
        theirs.close()
        time.sleep(0.3)
        ours.close()
        out, err = p.communicate(timeout=60)
        self.assertEqual((p.returncode, text(err)),
                         (2, "tarnela-calc: не удаётся прочитать «stdin»: "
                             "соединение сброшено другой стороной\n"))
        self.assertEqual(out.count(b"\n"), 101, "the last rows: " + text(out[-120:]))
        self.assertEqual(check_tsv_rows(self, out, results), 100)


class OwnOutput(unittest.TestCase):
    """An input that is also the output is refused before anything is written."""

    def test_refused_at_start(self):
        # (shell command on f, the file's text afterwards: None = unchanged)
        cases = [
            ('"$0" 1-0 --tsv f >> f', None),
            ('"$0" 1-0 --tsv < f >> f', None),
            ('"$0" 1-0 --tsv - < f >> f', None),
            ('"$0" 1-0 --tsv f 1<> f', None),
            ('"$0" 1-0 --tsv --columns=A1_1,A1_2,V1,V2,A link >> f', None),  # a hard link
            ('"$0" 1-0 --csv=";" f >> f', None),
            ('"$0" 1-0 --tsv f > f', b""),          # the shell has emptied it already
        ]
        lines, _ = rows_10(50_000, ",")
        source = (HEADER_10 + "\n".join(lines) + "\n").encode()
        for command, after in cases:
            with self.subTest(command=command), tempfile.TemporaryDirectory() as d:
                path = os.path.join(d, "f")
                with open(path, "wb") as f:
                    f.write(source)
                os.link(path, os.path.join(d, "link"))
                # a program that reads its own output would grow the file without end
                r = subprocess.run(["bash", "-c", "ulimit -f 100000; " + command, calc()],
                                   cwd=d, capture_output=True, env=environment(), timeout=60)
                err = text(r.stderr)
                self.assertEqual(r.returncode, 2, err)
                self.assertIn("одновременно вход и вывод", err)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), source if after is None else after)

    def test_devices_and_other_files_are_no_such_case(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "f")
            with open(path, "w") as f:
                f.write(HEADER_10 + "1\t2\t10\t20\t1,5\n")
            r = subprocess.run(["bash", "-c", '"$0" 1-0 --tsv f > g && "$0" 1-0 --tsv < /dev/null > /dev/null; cat g',
                                calc()], cwd=d, capture_output=True, env=RU, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(table_of(r.stdout)[1][5], "15")


class SpreadsheetInput(unittest.TestCase):
    """Headers and encodings as spreadsheets write them."""

    def test_trailing_empty_header_cells_are_ignored(self):
        # (arguments, input, output header)
        cases = [
            (["--tsv"], "A1_1\tA1_2\tV1\tV2\tA\t\n1\t2\t10\t20\t1,5\t\n", "A1_1\tA1_2\tV1\tV2\tA"),
            (["--tsv"], "A1_1\tA1_2\tV1\tV2\tA\t\t\t\r\n1\t2\t10\t20\t1,5\n", "A1_1\tA1_2\tV1\tV2\tA"),
            (["--csv"], "A1_1;A1_2;V1;V2;A;;\r\n1;2;10;20;1,5;;\r\n", "A1_1;A1_2;V1;V2;A"),
            # not at the end: a column of its own, echoed
            (["--csv"], 'A;A1_1;"";V1;V2;A1_2;""\n1,5;1;;10;20;2\n', "A;A1_1;;V1;V2;A1_2"),
        ]
        for args, source, header in cases:
            with self.subTest(source=source):
                r = subprocess.run([calc(), "1-0", *args], input=source.encode(),
                                   capture_output=True, env=RU)
                self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
                d = header[4] if header[4] in "\t;" else header[1]
                out = text(r.stdout).split("\n")
                self.assertEqual(out[0], d.join([header] + OUTPUT_COLUMNS))
                self.assertEqual(out[1].split(d)[len(header.split(d)):], ["15", "", ""])
        r = subprocess.run([calc(), "1-0", "--tsv"], input=b"\t\t\n", capture_output=True, env=RU)
        self.assertEqual(r.returncode, 2)      # a row of empty cells is no header
        self.assertIn("нет строки заголовка", text(r.stderr))

    def test_utf16_with_a_byte_order_mark_is_read_as_it_streams(self):
        # Cells hold Cyrillic and a character beyond 16 bits (two UTF-16 units).
        lines, results = rows_10(3000, ",")
        source = HEADER_10.replace("\n", "\r\n") + "".join(
            line.replace("\t10\t", "\t 10 \t" if i % 3 else "\t10\t") + "\r\n"
            for i, line in enumerate(lines))
        source += "1\t2\t10\t20\tабв\U0001D7D9\r\n"
        code, expected, err, _ = run_bounded(["1-0", "--tsv"], [source.encode()])
        self.assertEqual((code, err), (0, b""))
        rows = table_of(expected)
        self.assertEqual(rows[-1][4:7], ["абв\U0001D7D9", "", test_cli.NOT_NUMBER])
        for codec, bom in (("utf-16-le", b"\xff\xfe"), ("utf-16-be", b"\xfe\xff")):
            data = bom + source.encode(codec)
            for piece in (1, 3, 4096):
                with self.subTest(codec=codec, piece=piece):
                    blocks = [data[i:i + piece] for i in range(0, len(data), piece)]
                    if piece == 1:
                        blocks = blocks[:20_000] + [data[20_000:]]
                    code, out, err, _ = run_bounded(["1-0", "--tsv"], blocks)
                    self.assertEqual((code, text(err)), (0, ""))
                    self.assertTrue(out == expected, "UTF-16 gives other output than UTF-8")
            with self.subTest(codec=codec, mode="the mark's first byte alone in the pipe"):
                # The blocks above can meet in the pipe; here the reader finds
                # one byte of the mark and must wait for the other.
                read_end, write_end = os.pipe()

                def feed():
                    with os.fdopen(write_end, "wb") as pipe:
                        pipe.write(data[:1])
                        pipe.flush()
                        time.sleep(0.3)
                        pipe.write(data[1:])
                feeder = threading.Thread(target=feed)
                feeder.start()
                code, out, err, _ = run_bounded(["1-0", "--tsv"], stdin=read_end)
                feeder.join()
                os.close(read_end)
                self.assertEqual((code, err), (0, b""))
                self.assertTrue(out == expected, "UTF-16 gives other output than UTF-8")
            with self.subTest(codec=codec, mode="csv"):
                r = subprocess.run([calc(), "1-0", "--csv"],
                                   input=bom + source.replace("\t", ";").encode(codec),
                                   capture_output=True, env=RU)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(r.stdout, expected.replace(b"\t", b";"))

    def test_a_broken_utf16_text_still_gives_one_row_per_line(self):
        # a lone surrogate and an odd byte at the end become U+FFFD
        data = (b"\xff\xfe" + (HEADER_10 + "1\t2\t10\t20\t").encode("utf-16-le")
                + b"\x00\xd8" + "\n1\t2\t10\t20\t1,5\n".encode("utf-16-le") + b"1")
        r = subprocess.run([calc(), "1-0", "--tsv"], input=data, capture_output=True, env=RU)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        rows = table_of(r.stdout)
        self.assertEqual([row[4:6] for row in rows[1:]],
                         [["\ufffd", ""], ["1,5", "15"], ["", ""]])

    def test_windows_1251_is_read_and_said_once_on_a_terminal(self):
        source = ("Запросы\r\nA1_1;V1;A1_2;V2;A;Примечание\r\n"
                  + "1\u00a0000;10;2\u00a0000;20;1\u00a0500;ёж №1\r\n" * 3).encode("cp1251")
        r = subprocess.run([calc(), "1-0", "--csv"], input=source, capture_output=True, env=RU)
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))      # stderr no terminal: nothing said
        lines = text(r.stdout).splitlines()
        self.assertEqual(lines[0], "A1_1;V1;A1_2;V2;A;Примечание;V;Сообщение;Операнд")
        self.assertEqual(lines[1:], ["1\u00a0000;10;2\u00a0000;20;1\u00a0500;ёж №1;15;;"] * 3)
        # stderr a terminal: said once; forced, not at all
        for args, said in ((["1-0", "--csv"], 1), (["1-0", "--csv", "--encoding=cp1251"], 0)):
            primary, secondary = os.openpty()
            try:
                r = subprocess.run([calc(), *args], input=source, stdout=subprocess.PIPE, stderr=secondary,
                                   env=RU, timeout=60)
                os.close(secondary)
                secondary = -1
                err = b""
                while True:
                    try:
                        chunk = os.read(primary, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    err += chunk
            finally:
                if secondary >= 0:
                    os.close(secondary)
                os.close(primary)
            self.assertEqual(r.returncode, 0)
            self.assertEqual(text(err).count("не UTF-8, читается как windows-1251"), said, text(err))
            self.assertEqual(r.stdout.decode().splitlines()[1:], lines[1:])

    def test_a_late_byte_that_is_not_utf8_costs_its_row_only(self):
        # UTF-8 decided on the first 64 KiB after the first non-ASCII byte; a
        # windows-1251 no-break space far later is U+FFFD: that row's message.
        row = "1\t2\t10\t20\t1,5\tё\n"
        count = 70_000 // len(row.encode()) + 1
        source = (HEADER_10.rstrip("\n") + "\tПримечание\n" + row * count).encode() + b"1\t2\t10\t20\t1\xa05\tx\n"
        source += row.encode()
        r = subprocess.run([calc(), "1-0", "--tsv"], input=source, capture_output=True, env=RU)
        self.assertEqual((r.returncode, text(r.stderr)), (0, ""))
        rows = table_of(r.stdout)
        self.assertEqual(len(rows), count + 3)
        self.assertEqual(rows[-2][4:], ["1\ufffd5", "x", "", test_cli.NOT_NUMBER, "A"])
        self.assertTrue(all(r[6] == "15" for r in rows[1:-2] + rows[-1:]))

    def test_another_delimiter_in_the_header_names_the_option_that_reads_it(self):
        # (arguments, header, the option named)
        cases = [
            (["--decimal-separator=.", "--csv"], "A1_1;A1_2;V1;V2;A", "--csv=';'"),
            (["--decimal-separator=.", "--tsv"], "A1_1;A1_2;V1;V2;A", "--csv=';'"),
            (["--decimal-separator=.", "--csv=;"], "A1_1,A1_2,V1,V2,A", "--csv=','"),
            (["--decimal-separator=,", "--csv"], "A1_1,A1_2,V1,V2,A", "--csv=',' --decimal-separator=."),
            (["--decimal-separator=,", "--csv"], "A1_1\tA1_2\tV1\tV2\tA", "--tsv"),
            (["--decimal-separator=.", "--csv"], "A1_1\tA1_2\tV1\tV2\tA\t", "--tsv"),
        ]
        for args, header, option in cases:
            with self.subTest(args=args, header=header):
                r = subprocess.run([calc(), *args[:1], "1-0", *args[1:]],
                                   input=(header + "\n1;2;10;20;1\n").encode(),
                                   capture_output=True, env=RU)
                err = text(r.stderr)
                self.assertEqual((r.returncode, r.stdout), (2, b""), err)
                self.assertTrue(err.rstrip("\n").endswith(" " + option), err)
        r = subprocess.run([calc(), "1-0", "--tsv"], input=b"A1_1\tAX\n", capture_output=True, env=RU)
        self.assertEqual(r.returncode, 2)
        self.assertNotIn("--", text(r.stderr))       # a plain misspelling gets no hint


if __name__ == "__main__":
    test_cli.main()
