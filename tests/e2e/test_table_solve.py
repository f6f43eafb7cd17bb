"""The table window's "Найти аргумент" in the real program under a window
manager: a whole 2-2 table pasted through the X clipboard, the argument sought
chosen from its list, V typed through the X server, the roots read back over
the accessibility bus and held against tarnela-calc --solve; the plot shown
and copied as a PNG image through the real X clipboard.

    test_table_solve.py <path of the tarnela program> <path of tarnela-calc>

Run inside an X display and a D-Bus session (run_e2e.sh provides both).
"""
import os
import random
import struct
import subprocess
import sys

from desktop import Atspi, settle, wait_until
from table_window import find, main, make_table, num, table_file, walk


def check_solve_and_plot(s):
    s.open_table()
    rng = random.Random(30)
    text, (aa, a, bb, b), values = make_table(rng)
    with table_file(text) as path:
        s.paste_table(text)

        # B sought: the last item of the list, chosen from the keyboard.
        # Over AT-SPI a combo box is named by its current item; its label,
        # "Найти аргумент:", stands to it as LABEL_FOR.
        label = find(s.window, "label", "Найти аргумент:")
        assert label is not None, "no label Найти аргумент:"
        mode = None
        for relation in label.get_relation_set():
            if relation.get_relation_type() == Atspi.RelationType.LABEL_FOR:
                mode = relation.get_target(0)
        assert mode is not None and mode.get_role_name() == "combo box", "Найти аргумент: labels no combo box"
        assert mode.get_name() == "нет", f"the mode shows {mode.get_name()!r}, not нет"
        s.d.click(mode)
        settle(0.3)
        s.d.key("End", "Return")
        target = wait_until(lambda: next((n for n in walk(s.window) if n.get_role_name() == "text"
                                          and n.get_name() == "V" and s.d.has_state(n, Atspi.StateType.SHOWING)), None),
                            timeout=3)
        assert target is not None, "no field V shown after B was chosen"
        queries = {"AA": num(aa[1] + (aa[2] - aa[1]) * 0.3), "A": num(a[2] + (a[3] - a[2]) * 0.6),
                   "BB": num(bb[0] + (bb[1] - bb[0]) * 0.5)}
        fields = {n.get_name(): n for n in walk(s.window) if n.get_role_name() == "text"}
        for name, q in queries.items():
            s.retype(fields[name], q)
        v = num(1.5)
        s.retype(target, v)
        if not wait_until(lambda: s.d.text(target) == v, timeout=3):
            raise AssertionError(f"V: typed {v!r}, the field shows {s.d.text(target)!r}")
        s.d.key("Return")  # Enter in the field solves
        calc = subprocess.run([s.calc, "2-2", "--solve=B", f"--table={path}"] +
                              [f"{n}={q}" for n, q in queries.items()] + [f"V={v}"],
                              capture_output=True, text=True, env=dict(os.environ, LC_ALL="ru_RU.UTF-8"))
        expected = calc.stdout.strip()
        assert calc.returncode == 0 and expected, f"tarnela-calc --solve: {calc.returncode} {calc.stderr!r}"
        roots = find(s.window, "text", "Корни")
        assert roots is not None, "no result field named Корни while solving"
        if not wait_until(lambda: s.d.text(roots) == expected, timeout=3):
            raise AssertionError(f"the window shows {s.d.text(roots)!r}, tarnela-calc --solve gives "
                                 f"{expected!r}; status {s.status()!r}")

        # The plot: shown, sized, and saying what it shows.
        plot = next((n for n in walk(s.window) if n.get_name() == "График"), None)
        assert plot is not None, "no plot named График"
        assert s.d.has_state(plot, Atspi.StateType.SHOWING), "the plot is not shown"
        x, y, w, h = s.d.extents(plot)
        assert w > 200 and h > 100, f"the plot is {w}x{h}"
        description = plot.get_description()
        assert description.startswith("V в зависимости от B") and expected in description, description

        # Copied as an image: the plot takes the focus, Ctrl+C.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=b"", check=True)
        s.d.click(plot)
        settle(0.2)
        s.d.key("ctrl+c")

        def png():
            out = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"],
                                 capture_output=True, timeout=5)
            return out.stdout if out.returncode == 0 and out.stdout.startswith(b"\x89PNG\r\n\x1a\n") else None
        data = wait_until(png, timeout=5)
        assert data, "no image/png on the clipboard after Ctrl+C on the plot"
        width, height = struct.unpack(">II", data[16:24])
        assert width >= w and height >= h, f"the image is {width}x{height}, the plot {w}x{h}"


CHECKS = [check_solve_and_plot]


if __name__ == "__main__":
    sys.exit(main(CHECKS))
