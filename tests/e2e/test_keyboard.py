"""The real program under a window manager, typed into through the X server.

    test_keyboard.py <path of the tarnela program>

Run inside an X display and a D-Bus session (run_e2e.sh provides both).
"""
import sys
import traceback

from desktop import Desktop, Atspi, run, settle, wait_until

SCHEMES = ["1-0", "1-1", "2-0", "2-1", "2-2"]
PANEL = {s: "Тарнела " + s for s in SCHEMES}
# The first field of each panel in the tab order.
FIRST_FIELD = {"1-0": "A1_1", "1-1": "A1", "2-0": "BB1", "2-1": "A1", "2-2": "AA1"}


class Session:
    def __init__(self, program):
        self.d = Desktop(program)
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
            # Cleared first: a minus typed over a selection that holds one is
            # discarded, as the filter is meant to do.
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
    lead = [r for r in range(h) if any(ink[r][c] for c in cols[:2])]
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


CHECKS = [
    check_main_window_centred,
    check_start,
    check_delete,
    check_dead_keys,
    check_long_results,
    check_reported_field_selected,
    check_scheme_switch_keeps_values,
    check_about_window,
]


def main():
    import time
    program = sys.argv[1]
    only = set(sys.argv[2:])
    s = Session(program)
    passed = failed = 0
    try:
        for check in CHECKS:
            if only and check.__name__ not in only:
                continue
            try:
                started = time.monotonic()
                check(s)
                print(f"PASS {check.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
                passed += 1
            except Exception as error:  # noqa: BLE001 - every failure is reported, the next check goes on
                print(f"FAIL {check.__name__}: {error}", flush=True)
                if not isinstance(error, AssertionError):
                    traceback.print_exc()
                failed += 1
    finally:
        s.d.close()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
