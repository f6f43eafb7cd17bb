"""The table window of the real program as its end-to-end tests drive it: a
2-2 table made as a spreadsheet copies it, the window opened with Ctrl+T and
found on the accessibility bus, the table pasted through the X clipboard,
fields typed into through the X server, tarnela-calc asked the same.
"""
import contextlib
import os
import subprocess
import sys
import tempfile

from desktop import Desktop, Atspi, run, run_checks, settle, wait_until

SEP = ","  # the Russian locale's decimal separator
NODES = 5  # per axis
TITLE = "Таблица — схема 2-2"
QUERIES = ("AA", "A", "BB", "B")


def num(value):
    return f"{value:.6g}".replace(".", SEP)


def make_table(rng):
    """A 2-2 table of NODES nodes per axis as a spreadsheet copies it, and its
    nodes (AA, A, BB, B) and values by node indexes."""
    def axis(start, step):
        nodes = [start]
        for _ in range(NODES - 1):
            nodes.append(round(nodes[-1] + step * rng.uniform(0.5, 1.5), 2))
        return nodes if rng.random() < 0.5 else nodes[::-1]
    aa, a, bb, b = axis(1, 1), axis(0, 25), axis(10, 10), axis(0.1, 0.1)
    values = {}
    rows = [["", ""] + sum([[num(x)] + [""] * (NODES - 1) for x in bb], []),
            ["", ""] + [num(x) for x in b] * NODES]
    for i, x_aa in enumerate(aa):
        for j, x_a in enumerate(a):
            row = [num(x_aa) if j == 0 else "", num(x_a)]
            for k in range(NODES):
                for m in range(NODES):
                    v = round(rng.uniform(0.5, 2.5), 3)
                    values[(i, j, k, m)] = v
                    row.append(num(v))
            rows.append(row)
    text = "".join("\t".join(r) + "\n" for r in rows)
    return text, (aa, a, bb, b), values


@contextlib.contextmanager
def table_file(text):
    """The path of a TSV file holding text for tarnela-calc, removed after."""
    with tempfile.NamedTemporaryFile("w", suffix=".tsv", encoding="utf-8") as f:
        f.write(text)
        f.flush()
        yield f.name


def walk(root):
    """The accessibility tree under root without the cells of a grid: a grid
    of 200 x 200 cells would take minutes over the bus."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        if node.get_role_name() == "table":
            continue
        for i in range(node.get_child_count() - 1, -1, -1):
            stack.append(node.get_child_at_index(i))


def find(root, role, name):
    return next((n for n in walk(root) if n.get_role_name() == role and n.get_name() == name), None)


class Session:
    def __init__(self, program, calc):
        self.d = Desktop(program)
        self.calc = calc
        self.main_button = self.d.find("push button", "Интерполировать")

    def main_id(self):
        return [w for w in self.d.x_windows() if w[1] == "Тарнела"][0][0]

    def window_titles(self):
        return [w[1] for w in self.d.x_windows()]

    def show_table(self, title):
        """Ctrl+T in the main window; the table window found by its title,
        its grid and its fields by their names."""
        run("xdotool", "windowactivate", "--sync", self.main_id())
        settle(0.2)
        self.d.key("ctrl+t")
        if not wait_until(lambda: title in self.window_titles(), timeout=5):
            raise AssertionError(f"no window {title!r} after Ctrl+T: {self.d.x_windows()}")
        self.window = wait_until(lambda: find(self.d.app, "dialog", title) or find(self.d.app, "frame", title),
                                 timeout=5)
        assert self.window is not None, "the table window is not on the accessibility bus"
        self.grid = find(self.window, "table", "Таблица")
        self.fields = {n.get_name(): n for n in walk(self.window) if n.get_role_name() == "text"}

    def open_table(self):
        """The table window opened for the first time, with all its fields
        and buttons."""
        self.show_table(TITLE)
        assert self.grid is not None, "no grid named Таблица"
        for name in QUERIES + ("V",):
            assert name in self.fields, f"no field {name} in the table window: {sorted(self.fields)}"
        self.button = find(self.window, "push button", "Интерполировать")
        self.to_panel = find(self.window, "push button", "В панель")
        assert self.button and self.to_panel, "buttons missing"
        return TITLE

    def paste_table(self, text):
        """The table put on the clipboard as a spreadsheet puts it there and
        pasted with Ctrl+V at the grid's first cell."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), check=True)
        self.d.click(self.grid)
        self.d.key("ctrl+Home", "ctrl+v")
        rows = text.count("\n")
        if not wait_until(lambda: self.cell(rows - 1, 2 + NODES * NODES - 1) not in (None, ""), timeout=5):
            raise AssertionError("the pasted table did not reach the grid's last cell")
        return rows

    def retype(self, field, text):
        """The field's text replaced by text typed as a user types it."""
        self.d.click(field)
        self.d.key("End", "shift+Home", "Delete")
        self.d.type(text)

    def calc_answer(self, path, qs):
        """What tarnela-calc gives for the queries (AA, A, BB, B) in the table
        file at path."""
        return subprocess.run(
            [self.calc, "2-2", f"--table={path}"] + [f"{n}={num(q)}" for n, q in zip(QUERIES, qs)],
            capture_output=True, text=True, env=dict(os.environ, LC_ALL="ru_RU.UTF-8"), check=True).stdout.strip()

    def status(self):
        for node in walk(self.window):
            if node.get_role_name() == "label" and node.get_name():
                text = node.get_name()
                if text.startswith("Ячейка") or text.endswith("."):
                    return text
        return ""

    def cell(self, row, column):
        cell = self.grid.get_accessible_at(row, column) if hasattr(self.grid, "get_accessible_at") \
            else Atspi.Table.get_accessible_at(self.grid, row, column)
        return cell.get_name() if cell is not None else None


def main(checks):
    """Runs the checks on the program and tarnela-calc named on the command
    line; the exit status."""
    program, calc = sys.argv[1], sys.argv[2]
    return run_checks(checks, Session(program, calc))
