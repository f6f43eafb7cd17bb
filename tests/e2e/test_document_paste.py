"""A table copied from LibreOffice Writer, pasted into the real program's
table window through the X clipboard: Writer's HTML export of its table
(what it offers as text/html) beside its plain text of the table (one cell
per line, what it offers as text/plain), held by another client on the X
clipboard; Ctrl+V typed through the X server. The grid gets the cells of the
HTML table without any preview, and the window answers as tarnela-calc
--table answers on Calc's TSV of the same table. The plain text alone goes
through the "Разделить на ячейки" preview, accepted with Enter, to the same
table. The documents are made by tests/documents/make_documents.py.

    test_document_paste.py <tarnela> <tarnela-calc> <clipboard_owner> <documents directory>

Run inside an X display and a D-Bus session (run_e2e.sh provides both).
Exit 77 (skipped) when the documents were not made.
"""
import os
import subprocess
import sys
import tempfile

from desktop import Atspi, Desktop, run, run_checks, settle, wait_until
from table_window import find, walk

TITLE = "Таблица — схема 1-1"
QUERIES = [("20", "5"), ("30", "7,5"), ("70", "35"), ("0", "0,1"), ("80", "50")]


class Session:
    def __init__(self, program, calc, owner, documents):
        self.calc, self.owner_program, self.documents = calc, owner, documents
        self.owner = None
        self.d = Desktop(program)
        self.d.click(self.d.find("push button", "Тарнела 1-1"))
        run("xdotool", "windowactivate", "--sync", self.main_id())
        settle(0.2)
        self.d.key("ctrl+t")
        if not wait_until(lambda: TITLE in self.titles(), timeout=10):
            raise RuntimeError(f"no window {TITLE!r} after Ctrl+T: {self.titles()}")
        self.window = wait_until(lambda: find(self.d.app, "dialog", TITLE) or find(self.d.app, "frame", TITLE),
                                 timeout=10)
        self.grid = find(self.window, "table", "Таблица")
        self.fields = {n.get_name(): n for n in walk(self.window) if n.get_role_name() == "text"}
        self.button = find(self.window, "push button", "Интерполировать")
        assert self.grid and self.button and {"A", "B", "V"} <= set(self.fields), "the table window is incomplete"
        with open(os.path.join(documents, "water.tsv"), encoding="utf-8") as f:
            rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
        # Calc's TSV without its caption row; Writer's table has an empty corner.
        self.sheet = rows[[r[0] for r in rows].index("t, °C"):]
        self.sheet[0][0] = ""

    def titles(self):
        return [w[1] for w in self.d.x_windows()]

    def main_id(self):
        return [w for w in self.d.x_windows() if w[1] == "Тарнела"][0][0]

    def cell(self, row, column):
        cell = self.grid.get_accessible_at(row, column) if hasattr(self.grid, "get_accessible_at") \
            else Atspi.Table.get_accessible_at(self.grid, row, column)
        return cell.get_name() if cell is not None else None

    def hold_clipboard(self, **files):
        """Another client owns the X clipboard with these types (type=path)."""
        self.release_clipboard()
        self.owner = subprocess.Popen([self.owner_program] + [f"{t}={p}" for t, p in files.items()],
                                      stdout=subprocess.PIPE, text=True, env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
        if self.owner.stdout.readline().strip() != "ready":
            raise RuntimeError("the clipboard owner did not start")
        targets = run("xclip", "-o", "-selection", "clipboard", "-t", "TARGETS").split()
        for t in files:
            assert t in targets, f"the X clipboard offers {targets}, not {t}"

    def release_clipboard(self):
        if self.owner and self.owner.poll() is None:
            self.owner.terminate()
            self.owner.wait(5)

    def clear_grid(self):
        self.d.click(self.grid)
        self.d.key("ctrl+Home", "ctrl+a", "Delete")
        if not wait_until(lambda: self.cell(1, 1) == "", timeout=10):
            raise AssertionError(f"the grid was not cleared: B2 is {self.cell(1, 1)!r}")

    def paste(self, click=True):
        # A second click on the grid soon after clear_grid's would be a
        # double click, which opens a cell's editor and pastes into it.
        if click:
            self.d.click(self.grid)
        self.d.key("ctrl+Home", "ctrl+v")

    def check_grid_and_answers(self):
        last = (len(self.sheet) - 1, len(self.sheet[0]) - 1)
        if not wait_until(lambda: self.cell(*last) not in (None, ""), timeout=10):
            raise AssertionError(f"the pasted table did not reach the grid's last cell; windows {self.titles()}")
        got = [[self.cell(r, c) for c in range(len(self.sheet[0]) + 1)] for r in range(len(self.sheet) + 1)]
        expected = [row + [""] for row in self.sheet] + [[""] * (len(self.sheet[0]) + 1)]
        assert got == expected, f"the grid holds {got}, the sheet is {expected}"
        for a, b in QUERIES:
            for name, value in (("A", a), ("B", b)):
                self.d.click(self.fields[name])
                self.d.key("End", "shift+Home", "Delete")
                self.d.type(value)
                if not wait_until(lambda: self.d.text(self.fields[name]) == value, timeout=10):
                    raise AssertionError(f"{name}: typed {value!r}, the field shows {self.d.text(self.fields[name])!r}")
            self.d.key("Return")
            expected = subprocess.run(
                [self.calc, "1-1", f"--table={os.path.join(self.documents, 'water.tsv')}", f"A={a}", f"B={b}"],
                capture_output=True, text=True, env=dict(os.environ, LC_ALL="ru_RU.UTF-8"), check=True).stdout.strip()
            assert expected, "tarnela-calc gave nothing"
            if not wait_until(lambda: self.d.text(self.fields["V"]) == expected, timeout=10):
                raise AssertionError(f"A={a} B={b}: the window shows {self.d.text(self.fields['V'])!r}, "
                                     f"tarnela-calc --table gives {expected!r}")


def writer_plain_text(s):
    """Writer's plain text of the table as the clipboard carries it: without the text export's byte order mark."""
    with open(os.path.join(s.documents, "writer.txt"), "rb") as f:
        data = f.read()
    data = data[3:] if data.startswith(b"\xef\xbb\xbf") else data
    assert b"\t" not in data and data.count(b"\n") >= 36, "Writer's plain text is not one cell per line"
    path = os.path.join(tempfile.mkdtemp(), "writer-plain.txt")
    with open(path, "wb") as f:
        f.write(data)
    return path


def check_writer_html(s):
    s.hold_clipboard(**{"text/plain": writer_plain_text(s), "text/html": os.path.join(s.documents, "writer.html")})
    s.paste()
    s.check_grid_and_answers()
    assert "Разделить на ячейки" not in s.titles(), "the HTML table went through the preview"


def check_writer_plain_text(s):
    s.clear_grid()
    s.hold_clipboard(**{"text/plain": writer_plain_text(s)})
    s.paste(click=False)
    if not wait_until(lambda: "Разделить на ячейки" in s.titles(), timeout=10):
        raise AssertionError(f"no preview for one cell per line: {s.titles()}; B2 holds {s.cell(1, 1)!r}")
    settle(0.3)
    assert s.cell(1, 1) == "", "the grid changed before the preview was accepted"
    s.d.key("Return")  # "Вставить", the preview's default button
    if not wait_until(lambda: "Разделить на ячейки" not in s.titles(), timeout=10):
        raise AssertionError("the preview did not close on Enter")
    s.check_grid_and_answers()


CHECKS = [check_writer_html, check_writer_plain_text]


def main():
    program, calc, owner, documents = sys.argv[1:5]
    if not os.path.exists(os.path.join(documents, "water.tsv")):
        print(f"SKIPPED: no documents in {documents} (make_documents.py was skipped)")
        return 77
    s = Session(program, calc, owner, documents)
    try:
        return run_checks(CHECKS, s)
    finally:
        s.release_clipboard()


if __name__ == "__main__":
    sys.exit(main())
