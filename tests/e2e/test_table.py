"""The table window of the real program under a window manager: a whole 2-2
table pasted through the X clipboard, queries typed through the X server,
results read back over the accessibility bus and held against tarnela-calc.

    test_table.py <path of the tarnela program> <path of tarnela-calc>

Run inside an X display and a D-Bus session (run_e2e.sh provides both).
"""
import random
import sys

from desktop import run, settle, wait_until
from table_window import NODES, QUERIES, main, make_table, num, table_file, walk


def bracket(nodes, q):
    """The two node indexes around q (q strictly inside the table)."""
    for i in range(len(nodes) - 1):
        lo, hi = sorted((nodes[i], nodes[i + 1]))
        if lo <= q <= hi:
            return i, i + 1
    raise ValueError(q)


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
    with table_file(text) as path:
        rows = s.paste_table(text)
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
            for name, q in zip(QUERIES, qs):
                node = s.fields[name]
                s.retype(node, num(q))
                if not wait_until(lambda: s.d.text(node) == num(q), timeout=3):
                    raise AssertionError(f"{name}: typed {num(q)!r}, the field shows {s.d.text(node)!r}")
            s.d.key("Return")  # Enter in a query field presses
            expected = s.calc_answer(path, qs)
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


CHECKS = [check_open_centred, check_whole_table]


if __name__ == "__main__":
    sys.exit(main(CHECKS))
