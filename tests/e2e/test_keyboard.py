"""The real program under a window manager, typed into through the X server.

    test_keyboard.py <path of the tarnela program> [NAME=VALUE ...] [check ...]

NAME=VALUE goes into the program's environment (QT_SCALE_FACTOR=2, a style);
named checks run alone.

Run inside an X display and a D-Bus session (run_e2e.sh provides both).
"""
import os
import stat
import sys
import tempfile

import subprocess

from desktop import Desktop, Atspi, run, run_checks, settle, wait_until

SCHEMES = ["1-0", "1-1", "2-0", "2-1", "2-2"]
PANEL = {s: "Тарнела " + s for s in SCHEMES}
# The first field of each panel in the tab order.
FIRST_FIELD = {"1-0": "A1_1", "1-1": "A1", "2-0": "BB1", "2-1": "A1", "2-2": "AA1"}


# Stands in for the desktop's web browser: notes the address it was given.
FAKE_BROWSER = """#!/bin/sh
printf '%s\\n' "$*" >> "$(dirname "$0")/opened"
"""


class Session:
    def __init__(self, program, env=None):
        # The program looks for a browser (xdg-open) on its PATH: ours first.
        self.bin = tempfile.mkdtemp()
        self.browser = os.path.join(self.bin, "xdg-open")
        with open(self.browser, "w") as f:
            f.write(FAKE_BROWSER)
        os.chmod(self.browser, stat.S_IRWXU)
        env = dict(env or {})
        self.env = dict(env)
        env.setdefault("PATH", self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
        self.d = Desktop(program, env)
        self.fields = self.d.fields()
        self.button = self.d.find("push button", "Интерполировать")
        # Looked up once: every look-up walks the tree over the bus.
        toolbar = self.d.find("tool bar", "Панель инструментов")
        self.tools = {name: self.d.find("push button", name, toolbar)
                      for name in ["Тарнела " + s for s in SCHEMES] + ["О программе"]}
        # A panel is built when first shown: found, with its fields, then.
        self.panels = {s: self.d.find("filler", PANEL[s]) for s in SCHEMES}
        self.service = self.d.find("menu item", "Сервис")
        self.menu_items = {s: self.d.find("menu item", "Тарнела " + s) for s in SCHEMES}
        self.d.watch_focus(list(self.fields.values()) + [self.button])
        self.sep = ","  # the Russian locale's decimal separator

    def field(self, scheme, name):
        return self.fields[(PANEL[scheme], name)]

    def texts(self):
        return {key: self.d.text(node) for key, node in self.fields.items()}

    def toolbar(self, scheme):
        self.d.click(self.tools["Тарнела " + scheme])

    def menu(self, scheme):
        self.d.click(self.service)
        item = self.menu_items[scheme]
        if not wait_until(lambda: self.d.extents(item)[0] > 0 or self.d.extents(item)[1] > 0):
            raise AssertionError("the Сервис menu did not open")
        self.d.click(item)

    def switch(self, scheme, via="toolbar"):
        (self.toolbar if via == "toolbar" else self.menu)(scheme)
        if self.panels[scheme] is None:
            if not wait_until(lambda: self.d.find("filler", PANEL[scheme]) is not None):
                raise AssertionError(f"panel {scheme} not built")
            self.panels[scheme] = self.d.find("filler", PANEL[scheme])
            self.fields = self.d.fields()
            self.d.watch_focus(list(self.fields.values()) + [self.button])
        panel = self.panels[scheme]
        if not wait_until(lambda: self.d.has_state(panel, Atspi.StateType.SHOWING)):
            raise AssertionError(f"panel {scheme} not shown")
        settle(0.15)

    def fill(self, scheme, values):
        """Types each value into its field as a user does: click, select all, type."""
        for name, value in values.items():
            node = self.field(scheme, name)
            self.d.click(node)
            # Cleared first, so that what is typed is all the field holds.
            self.d.key("End", "shift+Home", "Delete")
            if value:
                self.d.type(value)
            expected = value.replace(".", self.sep)
            if not wait_until(lambda: self.d.text(node) == expected, timeout=3):
                raise AssertionError(f"{scheme} {name}: typed {value!r}, the field shows {self.d.text(node)!r}")

    def press(self):
        self.d.click(self.button)
        settle(0.3)


def leading_glyph_is_minus(gray):
    """Whether the leftmost ink of a field's text is a minus sign: a short
    horizontal stroke half-way up the digits, nothing above or below it."""
    h, w = len(gray), len(gray[0])
    ink = [[v < 110 for v in row] for row in gray]
    rows = [r for r in range(h) if any(ink[r])]
    cols = [c for c in range(w) if any(ink[r][c] for r in range(h))]
    if not rows or not cols:
        return False, "no text"
    top, bottom = rows[0], rows[-1]
    # The first glyph: the first run of inked columns, at most two wide.
    first = [c for i, c in enumerate(cols[:2]) if c == cols[0] + i]
    lead = [r for r in range(h) if any(ink[r][c] for c in first)]
    picture = "\n".join("".join("#" if v else "." for v in row) for row in ink)
    ok = bool(lead) and lead[-1] - lead[0] <= 1 and lead[0] >= top + 2 and lead[-1] <= bottom - 2
    return ok, f"leading ink rows {lead}, text rows {top}..{bottom}\n{picture}"


# --- the checks; each raises AssertionError with what it saw ---

def check_start(s):
    """At start the button has the focus: a keystroke changes no field."""
    focus = s.d.focused()
    assert focus == "Интерполировать", f"focus at start is on {focus!r}"
    before = s.texts()
    s.d.type("7")
    settle()
    changed = {k: v for k, v in s.texts().items() if v != before.get(k, "")}
    assert not changed, f"typing at start changed {changed}"


def check_main_window_centred(s):
    screen = run("xwininfo", "-root")
    sw = int(screen.split("Width:")[1].split()[0])
    sh = int(screen.split("Height:")[1].split()[0])
    (wid, _), = [w for w in s.d.x_windows() if w[1] == "Тарнела"]

    def place():
        x, y, w, h = s.d.outer_rect(wid)
        return (x, y, w, h), (sw // 2 - w // 2, sh // 2 - h // 2)
    # Given a moment, should the window manager still be placing it.
    wait_until(lambda: place()[0][:2] == place()[1], timeout=2)
    rect, want = place()
    assert rect[:2] == want, f"outer rectangle {rect}, centred it would start at {want}"


def check_delete(s):
    """Delete removes the character after the caret, or the selection."""
    for scheme, name in (("2-2", "AA1"), ("2-2", "V33"), ("2-2", "B")):
        node = s.field(scheme, name)
        s.fill(scheme, {name: "123"})
        s.d.key("End", "Left", "Left", "Delete")
        wait_until(lambda: s.d.text(node) != "123", timeout=1)
        assert s.d.text(node) == "13", f"{name}: Delete after '1' left {s.d.text(node)!r}"
        s.d.key("Home", "shift+End", "Delete")
        wait_until(lambda: s.d.text(node) == "", timeout=1)
        assert s.d.text(node) == "", f"{name}: Delete on the whole text left {s.d.text(node)!r}"
        s.d.type("45")
        s.d.key("BackSpace")
        wait_until(lambda: s.d.text(node) == "4", timeout=1)
        assert s.d.text(node) == "4", f"{name}: Backspace left {s.d.text(node)!r}"


def check_dead_keys(s):
    """Characters composed with dead keys pass the same filter as typed ones."""
    node = s.field("2-2", "V11")
    s.fill("2-2", {"V11": "5"})
    s.d.key("End", "dead_acute", "e", "dead_diaeresis", "a", "dead_grave", "a")
    settle()
    assert s.d.text(node) == "5", f"dead keys put {s.d.text(node)!r} into a numeric field"
    s.d.type("6")
    assert wait_until(lambda: s.d.text(node) == "56", timeout=2), f"typing after them gave {s.d.text(node)!r}"


def check_long_results(s):
    """A result wider than its field is shown from its sign on."""
    s.switch("1-0")
    result = s.field("1-0", "V")
    for values, text in (({"A1_2": "1", "V1": "0", "V2": "-12345678", "A": "1"}, "-1,234568E7"),
                         ({"A1_2": "2", "V1": "-1", "V2": "1", "A": "0.9999877"}, "-1,23E-005")):
        s.fill("1-0", {"A1_1": "0", **values})
        s.press()
        assert wait_until(lambda: s.d.text(result) == text, timeout=3), f"result {s.d.text(result)!r}, not {text!r}"
        assert s.d.caret(result) == 0, f"{text}: caret at {s.d.caret(result)}, so the view scrolls to the end"
        x, y, w, h = s.d.extents(result)
        ok, seen = leading_glyph_is_minus(s.d.grab_gray(x + 2, y + 3, w - 4, h - 6))
        assert ok, f"{text}: the field's left edge shows no minus sign: {seen}"


def check_reported_field_selected(s):
    """The field an input problem reports has its whole text selected, so
    that typing replaces the bad value."""
    s.switch("1-0")
    s.fill("1-0", {"A1_1": "1", "A1_2": "2", "V1": "10", "V2": "20", "A": "5"})
    s.press()
    node = s.field("1-0", "A")
    assert wait_until(lambda: s.d.focused() == "A", timeout=2), f"focus on {s.d.focused()!r}, not on A"
    assert s.d.selection(node) == (0, 1), f"selection {s.d.selection(node)} in {s.d.text(node)!r}"
    s.d.type("1.5")
    assert wait_until(lambda: s.d.text(node) == "1,5", timeout=2), f"typing over it gave {s.d.text(node)!r}"
    s.press()
    result = s.field("1-0", "V")
    assert wait_until(lambda: s.d.text(result) == "15", timeout=2), f"result {s.d.text(result)!r}"


def check_scheme_switch_keeps_values(s):
    """With the focus in a field of the panel being hidden, a switch through
    the toolbar or the menu, in every direction, and a keystroke after it
    change no field of any panel."""
    failures = []
    for via in ("toolbar", "menu"):
        for source in SCHEMES:
            for target in SCHEMES:
                if source == target:
                    continue
                s.switch(source, via)
                s.fill(source, {FIRST_FIELD[source]: "123"})
                before = s.texts()
                s.switch(target, via)
                s.d.type("9")
                settle(0.2)
                changed = {k: v for k, v in s.texts().items() if v != before.get(k, "")}
                focus = s.d.focused()
                if changed or focus is not None:
                    failures.append(f"{via} {source}->{target}: changed {changed}, focus on {focus!r}")
    assert not failures, "\n".join(failures)


def check_about_window(s):
    """The About window's caption is its own, and it is centred over the main
    window by both outer sizes on every show."""
    failures = []
    steps = [None, ("move", 150, 60), ("scheme", "1-0"), ("move", 500, 300), ("scheme", "2-1")]
    for step in steps:
        if step and step[0] == "move":
            (main_id, _), = [w for w in s.d.x_windows() if w[1] == "Тарнела"]
            run("xdotool", "windowmove", "--sync", main_id, str(step[1]), str(step[2]))
            settle()
        elif step:
            s.switch(step[1])
        s.d.click(s.tools["О программе"])
        about = wait_until(lambda: [w for w in s.d.x_windows() if w[1] != "Тарнела"], timeout=3)
        assert about, "the About window did not open"
        settle(0.3)
        (about_id, caption), = about
        if caption != "О программе":
            failures.append(f"caption {caption!r}")
        (main_id, _), = [w for w in s.d.x_windows() if w[1] == "Тарнела"]
        mx, my, mw, mh = s.d.outer_rect(main_id)
        ax, ay, aw, ah = s.d.outer_rect(about_id)
        want = (mx + mw // 2 - aw // 2, my + mh // 2 - ah // 2)
        if (ax, ay) != want:
            failures.append(f"after {step}: About at {(ax, ay, aw, ah)} over the main window at "
                            f"{(mx, my, mw, mh)}; centred it would start at {want}")
        s.d.key("Escape")
        if not wait_until(lambda: len(s.d.x_windows()) == 1, timeout=3):
            raise AssertionError("the About window did not close")
    assert not failures, "\n".join(failures)


def main_window_id(s):
    (wid, _), = [w for w in s.d.x_windows() if w[1] == "Тарнела"]
    return wid


def check_typing_over_selection(s):
    """A minus or a separator typed over a selection that holds one replaces
    it, as every other key does: Tab selects the whole text, and so does a
    double click on a number."""
    s.switch("1-0")
    s.fill("1-0", {"A1_1": "1", "A1_2": "2", "V1": "-5", "V2": "20", "A": "1.5"})
    v1 = s.field("1-0", "V1")
    s.d.click(s.field("1-0", "A1_2"))
    s.d.key("Tab")
    assert wait_until(lambda: s.d.focused() == "V1", timeout=2), f"Tab went to {s.d.focused()!r}"
    assert s.d.selection(v1) == (0, 2), f"Tab selected {s.d.selection(v1)} of {s.d.text(v1)!r}"
    s.d.type("-7")
    assert wait_until(lambda: s.d.text(v1) == "-7", timeout=2), f"typing -7 over '-5' gave {s.d.text(v1)!r}"
    s.press()
    result = s.field("1-0", "V")
    assert wait_until(lambda: s.d.text(result) == "6,5", timeout=2), f"result {s.d.text(result)!r}, not '6,5'"
    # A double click on "1,5" selects it whole; ",25" typed over it.
    a = s.field("1-0", "A")
    s.d.click(a)
    x, y, w, h = s.d.extents(a)
    run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "--repeat", "2", "--delay", "80", "1")
    assert wait_until(lambda: s.d.selection(a) == (0, 3), timeout=2), f"double click selected {s.d.selection(a)}"
    s.d.type(",25")
    assert wait_until(lambda: s.d.text(a) == "0,25", timeout=2), f"',25' over '1,5' gave {s.d.text(a)!r}"
    # Shift+Home from the end selects the minus too.
    s.d.click(v1)
    s.d.key("End", "shift+Home")
    s.d.type("-9")
    assert wait_until(lambda: s.d.text(v1) == "-9", timeout=2), f"'-9' over a selected '-7' gave {s.d.text(v1)!r}"


def check_whole_results(s):
    """A result wider than its field shows whole: two results that differ only
    in their last character look different on screen, and the sign shows."""
    s.switch("1-0")
    result = s.field("1-0", "V")
    pairs = [("-340282300000000000000000000000000000000", "-3,402823E38",
              "-34028230000000000000000000000000000000", "-3,402823E37"),
             ("-1234568000", "-1,234568E9", "-123456800", "-1,234568E8")]
    for v1, text, v1b, textb in pairs:
        pictures = []
        for value, want in ((v1, text), (v1b, textb)):
            s.fill("1-0", {"A1_1": "0", "A1_2": "1", "V1": value, "V2": "0", "A": "0"})
            s.press()
            assert wait_until(lambda: s.d.text(result) == want, timeout=3), f"result {s.d.text(result)!r}, not {want!r}"
            settle(0.2)
            x, y, w, h = s.d.extents(result)
            k = max(1, round(s.d.scale))
            gray = s.d.grab_gray(x + 2 * k, y + 3 * k, w - 4 * k, h - 6 * k)
            ok, seen = leading_glyph_is_minus(gray)
            assert ok, f"{want}: no minus sign at the field's left edge: {seen}"
            pictures.append(gray)
        assert pictures[0] != pictures[1], f"{text} and {textb} look the same: the end of the text is cut off"


def check_leaving_shows_start(s):
    """A long typed value shows its sign once the field is left."""
    node = s.field("2-2", "AA1")
    s.switch("2-2")
    s.fill("2-2", {"AA1": "-123456.789"})
    s.d.key("Tab")
    assert wait_until(lambda: s.d.focused() != "AA1", timeout=2), "Tab did not leave AA1"
    assert wait_until(lambda: s.d.caret(node) == 0, timeout=2), f"caret left at {s.d.caret(node)} in {s.d.text(node)!r}"
    settle(0.2)
    x, y, w, h = s.d.extents(node)
    k = max(1, round(s.d.scale))
    ok, seen = leading_glyph_is_minus(s.d.grab_gray(x + 2 * k, y + 3 * k, w - 4 * k, h - 6 * k))
    assert ok, f"no minus sign at AA1's left edge: {seen}"


def check_middle_click_block(s):
    """A block in the primary selection, middle-clicked into a field, spreads
    over the panel like a paste; no TAB or line break lands in a field."""
    s.switch("2-2")
    s.fill("2-2", {"V11": "", "V12": "", "V21": "", "V22": ""})
    subprocess.run(["xclip", "-selection", "primary", "-i"], input="1\t2\n3\t4\n", text=True, check=True)
    settle(0.2)
    s.d.click(s.field("2-2", "V11"), button=2)
    want = {"V11": "1", "V12": "2", "V21": "3", "V22": "4"}
    got = lambda: {n: s.d.text(s.field("2-2", n)) for n in want}
    assert wait_until(lambda: got() == want, timeout=3), f"middle click gave {got()}"
    bad = {k: v for k, v in s.texts().items() if any(c in v for c in "\t\r\n")}
    assert not bad, f"control characters in {bad}"


def check_about_minimised(s):
    """The About window is transient for the main window: minimised, it comes
    back with the main window, and the keyboard works in it again."""
    s.d.click(s.tools["О программе"])
    about = wait_until(lambda: [w for w in s.d.x_windows() if w[1] != "Тарнела"], timeout=3)
    assert about, "the About window did not open"
    (about_id, _), = about
    main_id = main_window_id(s)
    transient = run("xprop", "-id", about_id, "WM_TRANSIENT_FOR", check=False)
    failures = []
    if int(main_id) not in [int(v, 16) for v in transient.split() if v.startswith("0x")]:
        failures.append(f"About is not transient for the main window: {transient.strip()}")
    run("xdotool", "windowminimize", "--sync", about_id, check=False)
    settle(0.5)
    run("xdotool", "windowactivate", "--sync", main_id, check=False)
    if not wait_until(lambda: s.d.map_state(about_id) == "IsViewable", timeout=3):
        failures.append(f"after the main window was activated the About window is {s.d.map_state(about_id)}")
    s.d.key("Escape")
    if not wait_until(lambda: len(s.d.x_windows()) == 1, timeout=3):
        failures.append("Escape did not close the About window")
        for wid, caption in s.d.x_windows():
            if caption != "Тарнела":
                run("xdotool", "windowactivate", "--sync", wid, check=False)
                run("xdotool", "key", "--window", wid, "Escape", check=False)
        wait_until(lambda: len(s.d.x_windows()) == 1, timeout=3)
    if not s.d.activate(main_id):
        failures.append("the main window did not become the active one again")
    assert not failures, "\n".join(failures)


def check_about_link_keyboard(s):
    """Tab reaches the web link after OK; Enter and Space open it, and with no
    browser to start a message says so."""
    opened = os.path.join(s.bin, "opened")
    s.d.click(s.tools["О программе"])
    assert wait_until(lambda: len(s.d.x_windows()) == 2, timeout=3), "the About window did not open"
    settle(0.3)
    failures = []
    s.d.key("Tab", "Return")
    if not wait_until(lambda: os.path.exists(opened), timeout=3):
        failures.append("Tab, Enter opened no web page")
    else:
        with open(opened) as f:
            page = f.read().strip()
        if not page.startswith("http://"):
            failures.append(f"the browser was given {page!r}")
    if len(s.d.x_windows()) != 2:
        failures.append("the About window closed instead")
    else:
        os.rename(s.browser, s.browser + ".gone")
        s.d.key("space")
        box = wait_until(lambda: [n for n in s.d.walk() if n.get_role_name() == "label" and
                                  "Не удалось открыть" in (n.get_name() or "")], timeout=3)
        if not box:
            failures.append("no message when the browser cannot be started")
        s.d.key("Return")
        settle(0.3)
        os.rename(s.browser + ".gone", s.browser)
    for _ in range(3):
        if len(s.d.x_windows()) == 1:
            break
        s.d.key("Escape")
        settle(0.3)
    assert len(s.d.x_windows()) == 1, "the About window stayed open"
    assert not failures, "\n".join(failures)


def contrast(a, b):
    def lum(c):
        lin = [v / 255 / 12.92 if v / 255 <= 0.03928 else ((v / 255 + 0.055) / 1.055) ** 2.4 for v in c]
        return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]
    x, y = lum(a), lum(b)
    return (max(x, y) + 0.05) / (min(x, y) + 0.05)


def check_about_link_contrast(s):
    """The web link reads against the window's background, whatever the
    desktop's colours: at least 4.5:1."""
    s.d.click(s.tools["О программе"])
    assert wait_until(lambda: len(s.d.x_windows()) == 2, timeout=3), "the About window did not open"
    link = wait_until(lambda: [n for n in s.d.walk() if n.get_role_name() == "label" and
                               s.d.extents(n)[2] > 0 and "@" not in (n.get_name() or "") and
                               "." in (n.get_name() or "") and " " not in (n.get_name() or "")], timeout=3)
    try:
        assert link, "no web link in the About window"
        settle(0.3)
        x, y, w, h = s.d.extents(link[-1])
        pixels = [p for row in s.d.grab_rgb(x, y, w, h) for p in row]
        background = max(set(pixels), key=pixels.count)
        if "dark" in s.env.get("QT_STYLE_OVERRIDE", "").lower():
            assert sum(background) < 3 * 100, f"a dark style was asked for, the background is {background}"
        ink = max(pixels, key=lambda p: contrast(p, background))
        ratio = contrast(ink, background)
        assert ratio >= 4.5, f"link {ink} on {background}: contrast {ratio:.2f}"
    finally:
        s.d.key("Escape")
        wait_until(lambda: len(s.d.x_windows()) == 1, timeout=3)


def check_enter_presses(s):
    """Enter and keypad Enter in any field press Интерполировать."""
    s.switch("1-0")
    s.fill("1-0", {"A1_1": "1", "A1_2": "2", "V1": "10", "V2": "20", "A": "1.5"})
    result = s.field("1-0", "V")
    for name, key, value, want in (("A", "Return", "1.5", "15"), ("V1", "KP_Enter", "30", "25")):
        s.fill("1-0", {name: value})
        s.d.key(key)
        assert wait_until(lambda: s.d.text(result) == want, timeout=2), \
            f"{key} in {name}: result {s.d.text(result)!r}, not {want!r}"


def check_editing_chords(s):
    """Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+Z, Ctrl+Shift+Z and Ctrl+V work in fields;
    Ctrl+V spreads a block like any paste."""
    s.switch("2-2")
    s.fill("2-2", {"V33": "-12.5", "V34": ""})
    v33, v34 = s.field("2-2", "V33"), s.field("2-2", "V34")
    s.d.click(v33)
    clipboard = lambda: run("xclip", "-selection", "clipboard", "-o", check=False)
    s.d.key("ctrl+a", "ctrl+c")
    assert wait_until(lambda: clipboard() == "-12,5", timeout=2), f"Ctrl+A, Ctrl+C copied {clipboard()!r}"
    s.d.key("ctrl+x")
    assert wait_until(lambda: s.d.text(v33) == "", timeout=2), f"Ctrl+X left {s.d.text(v33)!r}"
    s.d.key("ctrl+z")
    assert wait_until(lambda: s.d.text(v33) == "-12,5", timeout=2), f"Ctrl+Z gave {s.d.text(v33)!r}"
    s.d.key("ctrl+shift+z")
    assert wait_until(lambda: s.d.text(v33) == "", timeout=2), f"Ctrl+Shift+Z gave {s.d.text(v33)!r}"
    s.d.click(v34)
    s.d.key("ctrl+v")
    assert wait_until(lambda: s.d.text(v34) == "-12,5", timeout=2), f"Ctrl+V gave {s.d.text(v34)!r}"
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input="5\t6\n7\t8\n", text=True, check=True)
    settle(0.2)
    s.d.click(s.field("2-2", "V11"))
    s.d.key("ctrl+v")
    want = {"V11": "5", "V12": "6", "V21": "7", "V22": "8"}
    got = lambda: {n: s.d.text(s.field("2-2", n)) for n in want}
    assert wait_until(lambda: got() == want, timeout=3), f"Ctrl+V of a block gave {got()}"


def check_menu_keys(s):
    """F10 opens the menu bar; Alt+С opens "Сервис"; its access key is
    underlined only while Alt is held."""
    item = s.menu_items["1-0"]
    showing = lambda: s.d.has_state(item, Atspi.StateType.SHOWING)
    s.switch("2-2")
    s.d.click(s.field("2-2", "V11"))  # from a field
    s.d.key("F10")
    failures = []
    if not wait_until(showing, timeout=6):
        failures.append("F10 did not open the menu")
    s.d.key("Escape", "Escape")
    wait_until(lambda: not showing(), timeout=2)
    x, y, w, h = s.d.extents(s.service)
    grab = lambda: s.d.grab_gray(x, y, w, h)
    plain = grab()
    run("xdotool", "keydown", "alt")
    settle(0.3)
    held = grab()
    run("xdotool", "keyup", "alt")
    settle(0.3)
    released = grab()
    if held == plain:
        failures.append("holding Alt underlines nothing in Сервис")
    if released != plain:
        failures.append("the underline stays after Alt is released")
    # A busy machine may take a while to deliver the key after the Alt taps.
    s.d.key("alt+Cyrillic_es")
    if not wait_until(showing, timeout=6):
        failures.append("Alt+С did not open Сервис")
    s.d.key("Escape", "Escape")
    wait_until(lambda: not showing(), timeout=2)
    assert not failures, "\n".join(failures)


CHECKS = [
    check_main_window_centred,
    check_start,
    check_delete,
    check_dead_keys,
    check_long_results,
    check_reported_field_selected,
    check_scheme_switch_keeps_values,
    check_about_window,
    check_typing_over_selection,
    check_whole_results,
    check_leaving_shows_start,
    check_middle_click_block,
    check_enter_presses,
    check_editing_chords,
    check_menu_keys,
    check_about_minimised,
    check_about_link_keyboard,
    check_about_link_contrast,
]


# The checks by scenario, each one ctest test on a desktop of its own
# (tests/e2e/CMakeLists.txt names them), so that they can run side by side.
# Within a scenario the checks run in the order of CHECKS.
SCENARIOS = {
    # The window as it opens: placed, and the button with the focus.
    "start": {check_main_window_centred, check_start},
    # Keys and the mouse in the fields.
    "editing": {check_delete, check_dead_keys, check_typing_over_selection, check_middle_click_block,
                check_editing_chords},
    # Interpolating: results and messages.
    "results": {check_long_results, check_reported_field_selected, check_whole_results,
                check_leaving_shows_start, check_enter_presses},
    # The longest alone: every scheme's fields filled, switched through.
    "schemes": {check_scheme_switch_keeps_values},
    "menus": {check_menu_keys},
    "about": {check_about_window, check_about_minimised, check_about_link_keyboard,
              check_about_link_contrast},
}
assert sorted(c.__name__ for group in SCENARIOS.values() for c in group) == sorted(c.__name__ for c in CHECKS), \
    "every check belongs to exactly one scenario"


def main():
    """test_keyboard.py PROGRAM [NAME=VALUE...] [--scenario=NAME | CHECK...]"""
    program = sys.argv[1]
    args = sys.argv[2:]
    env = dict(a.split("=", 1) for a in args if "=" in a and not a.startswith("--"))
    only = {a for a in args if "=" not in a}
    for a in args:
        if a.startswith("--scenario="):
            only = {c.__name__ for c in SCENARIOS[a.split("=", 1)[1]]}
    unknown = only - {c.__name__ for c in CHECKS}
    if unknown:
        sys.exit(f"no such check: {', '.join(sorted(unknown))}")
    s = Session(program, env)
    return run_checks(CHECKS, s, only)


if __name__ == "__main__":
    sys.exit(main())
