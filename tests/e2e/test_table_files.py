"""The table window's table kept between runs of the real program: a 2-2
table pasted through the X clipboard and answered, saved with Ctrl+S to a
path typed into the file dialog, the program ended through "Сервис → Выход",
started again: the table, its file and its answer are back. Then a workbook
LibreOffice wrote, opened with Ctrl+O and a typed path.

    test_table_files.py <path of the tarnela program> <path of tarnela-calc>

Run inside an X display and a D-Bus session (run_e2e.sh provides both).
"""
import os
import random
import shutil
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


def check_workbook_opened(s):
    """Ctrl+O, the path of an .xlsx LibreOffice wrote typed into the dialog,
    Enter: the sheet's table in the grid, and tarnela-calc's answer from the
    same workbook."""
    if not shutil.which("soffice"):
        print("SKIP check_workbook_opened: no soffice (LibreOffice) to write the workbook", flush=True)
        return
    rng = random.Random(26)
    text, (aa, a, bb, b), _ = make_table(rng)
    folder = tempfile.mkdtemp()
    source = os.path.join(folder, "steam-2.csv")
    with open(source, "w", encoding="utf-8") as f:
        f.write(text.replace("\t", ";"))
    # A Russian Calc's reading of the CSV: ';' between cells, UTF-8, decimal commas.
    subprocess.run(["soffice", "--headless", "--infilter=CSV:59,34,76,1,,1049", "--convert-to", "xlsx",
                    "--outdir", folder, source], env=dict(os.environ, HOME=folder, LC_ALL="ru_RU.UTF-8"),
                   capture_output=True, timeout=240, check=True)
    book = os.path.join(folder, "steam-2.xlsx")
    assert os.path.exists(book), f"LibreOffice wrote no {book}"
    open_and_answer(s, book, text, (aa, a, bb, b))


def check_cp1251_csv_opened(s):
    """Ctrl+O of a CSV as Russian spreadsheets on Windows save it: windows-1251,
    ';' between cells, decimal commas, a title row in Cyrillic above the table.
    The grid holds the table, the title names it, the answer is tarnela-calc's."""
    rng = random.Random(1251)
    text, nodes, _ = make_table(rng)
    title = "Плотность пара, кг/м3"
    path = os.path.join(tempfile.mkdtemp(), "steam-1251.csv")
    with open(path, "wb") as f:
        f.write((title + "\r\n" + text.replace("\t", ";").replace("\n", "\r\n")).encode("cp1251"))
    open_and_answer(s, path, title + "\n" + text, nodes, name_shown=title)


def open_and_answer(s, path, text, nodes, name_shown=None):
    """Ctrl+O in the table window, path typed into the dialog, Enter: the
    file's rows in the grid (text as TSV), and the answer to the middle of every
    axis the one tarnela-calc gives from the same file."""
    aa, a, bb, b = nodes
    if not hasattr(s, "window"):
        s.open_table()
    (table_id,) = [w[0] for w in s.d.x_windows() if w[1].endswith(TITLE)]
    run("xdotool", "windowactivate", "--sync", table_id)
    settle(0.2)
    s.d.click(s.grid)
    s.d.key("ctrl+o")
    if not wait_until(lambda: "Открыть таблицу" in s.window_titles(), timeout=10):
        raise AssertionError(f"no open dialog after Ctrl+O: {s.window_titles()}")
    settle(0.5)
    s.d.type(path)
    s.d.key("Return")
    opened = os.path.basename(path) + " — " + (name_shown + " — " if name_shown else "")
    if not wait_until(lambda: any(t.startswith(opened) and t.endswith(TITLE) for t in s.window_titles()), timeout=10):
        raise AssertionError(f"no window {opened!r}… after opening: {s.window_titles()}; status {s.status()!r}")
    lines = text.split("\n")
    rows = text.count("\n")
    for r in (0, 1, rows - 1):
        want = [c for c in lines[r].split("\t")]
        got = [s.cell(r, c) for c in range(len(want))]
        assert got == want, f"row {r + 1} of {os.path.basename(path)}: {got} != {want}"
    qs = [round((x[0] + x[1]) / 2, 3) for x in (aa, a, bb, b)]
    for name, q in zip(("AA", "A", "BB", "B"), qs):
        s.d.click(s.fields[name])
        s.d.key("End", "shift+Home", "Delete")
        s.d.type(num(q))
    s.d.key("Return")
    expected = subprocess.run(
        [s.calc, "2-2", f"--table={path}"] + [f"{n}={num(q)}" for n, q in zip(("AA", "A", "BB", "B"), qs)],
        capture_output=True, text=True, env=dict(os.environ, LC_ALL="ru_RU.UTF-8"), check=True).stdout.strip()
    assert expected, "tarnela-calc gave nothing"
    if not wait_until(lambda: s.d.text(s.fields["V"]) == expected, timeout=10):
        raise AssertionError(f"the window answers {s.d.text(s.fields['V'])!r} from {os.path.basename(path)}, "
                             f"tarnela-calc {expected!r}")


CHECKS = [check_saved_and_restored, check_workbook_opened, check_cp1251_csv_opened]


if __name__ == "__main__":
    sys.exit(main(CHECKS))
