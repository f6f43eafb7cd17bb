"""The table window's table kept between runs of the real program: a 2-2
table pasted through the X clipboard and answered, saved with Ctrl+S to a
path typed into the file dialog, the program ended through "Сервис → Выход",
started again: the table, its file and its answer are back.

    test_table_files.py <path of the tarnela program> <path of tarnela-calc>

Run inside an X display and a D-Bus session (run_e2e.sh provides both).
"""
import os
import random
import subprocess
import sys
import tempfile

from desktop import run, settle, wait_until
from table_window import QUERIES, TITLE, main, make_table, num


def check_saved_and_restored(s):
    rng = random.Random(29)
    text, (aa, a, bb, b), _ = make_table(rng)
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "steam-1.tsv")
    s.open_table()
    rows = s.paste_table(text)
    if not wait_until(lambda: "*" + TITLE in s.window_titles(), timeout=3):
        raise AssertionError(f"a pasted table is not marked unsaved: {s.window_titles()}")
    qs = [round((x[1] + x[2]) / 2, 3) for x in (aa, a, bb, b)]
    for name, q in zip(QUERIES, qs):
        s.retype(s.fields[name], num(q))
    s.d.key("Return")
    if not wait_until(lambda: s.d.text(s.fields["V"]), timeout=3):
        raise AssertionError(f"no answer; status {s.status()!r}")
    answer = s.d.text(s.fields["V"])

    # Ctrl+S: the dialog's file name field has the focus; the path typed there.
    s.d.click(s.grid)
    s.d.key("ctrl+s")
    if not wait_until(lambda: "Сохранить таблицу" in s.window_titles(), timeout=5):
        raise AssertionError(f"no save dialog after Ctrl+S: {s.window_titles()}")
    settle(0.5)
    s.d.key("ctrl+a")
    s.d.type(path)
    s.d.key("Return")
    saved = "steam-1.tsv — " + TITLE
    if not wait_until(lambda: saved in s.window_titles(), timeout=5):
        raise AssertionError(f"no window {saved!r} after saving: {s.window_titles()}")
    expected = s.calc_answer(path, qs)
    assert expected == answer, f"tarnela-calc reads the saved file to {expected!r}, the window showed {answer!r}"

    # "Сервис → Выход" from the main window's menu (F10 opens its first menu).
    run("xdotool", "windowactivate", "--sync", s.main_id())
    settle(0.2)
    s.d.key("F10")
    settle(0.3)
    s.d.key("Up", "Return")
    try:
        code = s.d.program.wait(10)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"the program did not end through Сервис → Выход: {s.window_titles()}") from None
    assert code == 0, f"the program ended with status {code}"

    # The next run: the main window as ever, the table back with its answer.
    s.d.start_program()
    wait_until(lambda: any(w[1] == "Тарнела" for w in s.d.x_windows()), timeout=10)
    s.show_table(saved)
    first = text.split("\n")
    for r in (0, 1, rows - 1):
        want = first[r].split("\t")
        got = [s.cell(r, c) for c in range(len(want))]
        assert got == want, f"row {r + 1} after the restart: {got} != {want}"
    for name, q in zip(QUERIES, qs):
        assert s.d.text(s.fields[name]) == num(q), f"{name}: {s.d.text(s.fields[name])!r} after the restart"
    if not wait_until(lambda: s.d.text(s.fields["V"]) == answer, timeout=3):
        raise AssertionError(f"the answer after the restart is {s.d.text(s.fields['V'])!r}, was {answer!r}")


CHECKS = [check_saved_and_restored]


if __name__ == "__main__":
    sys.exit(main(CHECKS))
