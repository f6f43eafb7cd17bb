"""The table window of the real program under a window manager: a whole 2-2
table pasted through the X clipboard, queries typed through the X server,
results read back over the accessibility bus and held against tarnela-calc.

    test_table.py <path of the tarnela program> <path of tarnela-calc>

Run inside an X display and a D-Bus session (run_e2e.sh provides both).
"""
import os
import random
import subprocess
import sys
import tempfile

from desktop import Desktop, Atspi, run, run_checks, settle, wait_until

SEP = ","  # the Russian locale's decimal separator
NODES = 5  # per axis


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


def bracket(nodes, q):
    """The two node indexes around q (q strictly inside the table)."""
    for i in range(len(nodes) - 1):
        lo, hi = sorted((nodes[i], nodes[i + 1]))
        if lo <= q <= hi:
            return i, i + 1
    raise ValueError(q)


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

    def open_table(self):
        run("xdotool", "windowactivate", "--sync", self.main_id())
        settle(0.2)
        self.d.key("ctrl+t")
        title = "Таблица — схема 2-2"
        if not wait_until(lambda: any(w[1] == title for w in self.d.x_windows()), timeout=5):
            raise AssertionError(f"no window {title!r} after Ctrl+T: {self.d.x_windows()}")
        self.window = wait_until(lambda: find(self.d.app, "dialog", title) or find(self.d.app, "frame", title),
                                 timeout=5)
        assert self.window is not None, "the table window is not on the accessibility bus"
        self.grid = find(self.window, "table", "Таблица")
        assert self.grid is not None, "no grid named Таблица"
        self.fields = {}
        for node in walk(self.window):
            if node.get_role_name() == "text":
                self.fields[node.get_name()] = node
        for name in ("AA", "A", "BB", "B", "V"):
            assert name in self.fields, f"no field {name} in the table window: {sorted(self.fields)}"
        self.button = find(self.window, "push button", "Интерполировать")
        self.to_panel = find(self.window, "push button", "В панель")
        assert self.button and self.to_panel, "buttons missing"
        return title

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


def check_open_centred(s):
    title = s.open_table()
    (table_id,) = [w[0] for w in s.d.x_windows() if w[1] == title]
    main = s.d.outer_rect(s.main_id())

    def offset():
        t = s.d.outer_rect(table_id)
        return (t[0] + t[2] // 2 - (main[0] + main[2] // 2), t[1] + t[3] // 2 - (main[1] + main[3] // 2))
    off = wait_until(lambda: (lambda o: o if abs(o[0]) <= 1 and abs(o[1]) <= 1 else None)(offset()), timeout=3)
    assert off is not None, f"the table window is off the main window's centre by {offset()}"


def check_whole_table(s):
    rng = random.Random(18)
    text, (aa, a, bb, b), values = make_table(rng)
    with tempfile.NamedTemporaryFile("w", suffix=".tsv", delete=False, encoding="utf-8") as f:
        f.write(text)
        path = f.name
    try:
        # The clipboard holds the table as a spreadsheet puts it there.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), check=True)
        s.d.click(s.grid)
        s.d.key("ctrl+Home", "ctrl+v")
        rows = text.count("\n")
        if not wait_until(lambda: s.cell(rows - 1, 2 + NODES * NODES - 1) not in (None, ""), timeout=5):
            raise AssertionError("the pasted table did not reach the grid's last cell")
        first_rows = text.split("\n")
        for r in (0, 1, 2, rows - 1):
            expected = first_rows[r].split("\t")
            got = [s.cell(r, c) for c in range(len(expected))]
            assert got == expected, f"row {r + 1}: {got} != {expected}"

        # Queries between nodes, each typed as a user types it.
        for trial in range(3):
            qs = []
            for nodes in (aa, a, bb, b):
                i = rng.randrange(NODES - 1)
                lo, hi = sorted((nodes[i], nodes[i + 1]))
                qs.append(round(lo + (hi - lo) * rng.uniform(0.1, 0.9), 3))
            for name, q in zip(("AA", "A", "BB", "B"), qs):
                node = s.fields[name]
                s.d.click(node)
                s.d.key("End", "shift+Home", "Delete")
                s.d.type(num(q))
                if not wait_until(lambda: s.d.text(node) == num(q), timeout=3):
                    raise AssertionError(f"{name}: typed {num(q)!r}, the field shows {s.d.text(node)!r}")
            s.d.key("Return")  # Enter in a query field presses
            expected = subprocess.run(
                [s.calc, "2-2", f"--table={path}"] + [f"{n}={num(q)}" for n, q in zip(("AA", "A", "BB", "B"), qs)],
                capture_output=True, text=True, env=dict(os.environ, LC_ALL="ru_RU.UTF-8"), check=True).stdout.strip()
            assert expected, "tarnela-calc gave nothing"
            if not wait_until(lambda: s.d.text(s.fields["V"]) == expected, timeout=3):
                raise AssertionError(f"queries {qs}: the window shows {s.d.text(s.fields['V'])!r}, "
                                     f"tarnela-calc --table gives {expected!r}; status {s.status()!r}")

        # "В панель": the panel shows exactly the numbers used, its result
        # empty, and the main window comes to the front to show it.
        s.d.click(s.to_panel)
        if not wait_until(lambda: "Тарнела" in run("xdotool", "getactivewindow", "getwindowname", check=False)
                          .strip().split("\n")[-1:], timeout=3):
            raise AssertionError("the main window did not come to the front")
        settle(0.3)
        panel = {}
        main_v = None
        for node in walk(s.d.app):
            if node.get_role_name() == "text" and node.get_parent().get_name() == "Тарнела 2-2":
                panel[node.get_name()] = s.d.text(node)
                if node.get_name() == "V":
                    main_v = node
        picks = [bracket(nodes, q) for nodes, q in zip((aa, a, bb, b), qs)]
        want = {"AA": num(qs[0]), "A": num(qs[1]), "BB": num(qs[2]), "B": num(qs[3]), "V": ""}
        for name, nodes, (lo, hi) in zip(("AA", "A", "BB", "B"), (aa, a, bb, b), picks):
            want[name + "1"], want[name + "2"] = num(nodes[lo]), num(nodes[hi])
        want["A3"], want["A4"], want["B3"], want["B4"] = want["A1"], want["A2"], want["B1"], want["B2"]
        for i, ia in enumerate(picks[0]):
            for j, ja in enumerate(picks[1]):
                for k, kb in enumerate(picks[2]):
                    for m, mb in enumerate(picks[3]):
                        # Rows: AA then A; columns: BB then B, as the panel lays them out.
                        want[f"V{2 * i + j + 1}{2 * k + m + 1}"] = num(values[(ia, ja, kb, mb)])
        wrong = {n: (panel.get(n), v) for n, v in want.items() if panel.get(n) != v}
        assert not wrong, f"the main window's panel after В панель (shown, expected): {wrong}"
        # The panel's own press gives the table window's result.
        s.d.click(s.main_button)
        result = s.d.text(s.fields["V"])
        if not wait_until(lambda: s.d.text(main_v) == result, timeout=3):
            raise AssertionError(f"the panel gives {s.d.text(main_v)!r}, the table window {result!r}")
    finally:
        os.unlink(path)


CHECKS = [check_open_centred, check_whole_table]


def main():
    program, calc = sys.argv[1], sys.argv[2]
    s = Session(program, calc)
    return run_checks(CHECKS, s)


if __name__ == "__main__":
    sys.exit(main())
