"""The worked calculation in the real program under a window manager: the
result field's tooltip, "Копировать расчёт" in "Сервис", by Ctrl+Shift+C and
in the result field's menu, each copying through the X clipboard exactly what
tarnela-calc --explain prints for the same field texts.

    test_worked.py <path of the tarnela program> <path of tarnela-calc>

Run inside an X display and a D-Bus session (run_e2e.sh provides both).
"""
import os
import subprocess
import sys

from desktop import Desktop, Atspi, run, run_checks, settle, wait_until

PANEL = "Тарнела 2-2"  # the scheme on show at start
TEXTS = {
    "AA1": "63,94", "AA2": "78,61", "A1": "2,5", "A2": "41,94", "BB1": "22,32", "BB2": "50,39",
    "B1": "73,65", "B2": "101,71",
    "V11": "-471,252", "V12": "301,848", "V13": "-38,811", "V14": "2,134",
    "V21": "187,223", "V22": "-79,902", "V23": "447,591", "V24": "-0,431",
    "V31": "95,003", "V32": "-312,766", "V33": "6,82", "V34": "240,118",
    "V41": "-155,37", "V42": "0,0004", "V43": "-7,005", "V44": "-0,0002",
    "AA": "70,12", "A": "30,55", "BB": "40,01", "B": "88,88",
}


def clipboard():
    return subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True).stdout.decode()


def set_clipboard(text):
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), check=True)


class Session:
    def __init__(self, program, calc):
        self.d = Desktop(program)
        self.calc = calc
        self.fields = {name: node for (panel, name), node in self.d.fields().items() if panel == PANEL}
        self.button = self.d.find("push button", "Интерполировать")
        self.service = self.d.find("menu item", "Сервис")
        self.copy_item = self.d.find("menu item", "Копировать расчёт")
        assert self.copy_item is not None, "no menu item Копировать расчёт"

    def fill(self, texts):
        for name, text in texts.items():
            node = self.fields[name]
            self.d.click(node)
            self.d.key("ctrl+a", "BackSpace")
            self.d.type(text)
            if not wait_until(lambda: self.d.text(node) == text, timeout=3):
                raise AssertionError(f"{name}: typed {text!r}, the field shows {self.d.text(node)!r}")

    def press(self):
        self.d.key("Return")
        settle(0.3)

    def explain(self, texts):
        args = [f"{name}={text}" for name, text in texts.items()]
        return subprocess.run([self.calc, "--explain", "2-2"] + args, capture_output=True, text=True,
                              env=dict(os.environ, LC_ALL="ru_RU.UTF-8")).stdout

    def copy_enabled(self):
        # As the menu shows it: opened, read, closed.
        self.d.click(self.service)
        if not wait_until(lambda: self.d.extents(self.copy_item)[2] > 0, timeout=3):
            raise AssertionError("the Сервис menu did not open")
        enabled = self.d.has_state(self.copy_item, Atspi.StateType.ENABLED)
        self.d.key("Escape")
        settle(0.2)
        return enabled


def assert_shortcut_copies_nothing(s, field, when):
    """Ctrl+Shift+C in the field leaves the clipboard as it was."""
    set_clipboard("прежнее")
    s.d.click(s.fields[field])
    s.d.key("ctrl+shift+c")
    settle(0.3)
    assert clipboard() == "прежнее", f"Ctrl+Shift+C copied {when}"


def check_disabled_before_a_result(s):
    assert s.d.text(s.fields["V"]) == ""
    assert not s.copy_enabled(), "Копировать расчёт is enabled with an empty result field"
    assert_shortcut_copies_nothing(s, "AA1", "with no result")


def check_copy_from_service_and_shortcut(s):
    s.fill(TEXTS)
    s.press()
    expected = s.explain(TEXTS)
    last = expected.rstrip("\n").split("\n")[-1]
    assert last.startswith("V = "), expected
    if not wait_until(lambda: s.d.text(s.fields["V"]) == last[4:], timeout=3):
        raise AssertionError(f"the result field shows {s.d.text(s.fields['V'])!r}, expected {last!r}")
    assert s.copy_enabled(), "Копировать расчёт is disabled after a result"

    set_clipboard("прежнее")
    s.d.click(s.service)
    wait_until(lambda: s.d.extents(s.copy_item)[2] > 0, timeout=3)
    s.d.click(s.copy_item)
    if not wait_until(lambda: clipboard() == expected, timeout=3):
        raise AssertionError(f"Сервис → Копировать расчёт copied {clipboard()!r}, tarnela-calc --explain "
                             f"prints {expected!r}")

    set_clipboard("прежнее")
    s.d.click(s.fields["B"])  # the shortcut works from an entry field
    s.d.key("ctrl+shift+c")
    if not wait_until(lambda: clipboard() == expected, timeout=3):
        raise AssertionError(f"Ctrl+Shift+C copied {clipboard()!r}")


def check_result_field_menu_and_tooltip(s):
    expected = s.explain(TEXTS)
    # The tooltip: the pointer rests on the result field.
    x, y, w, h = s.d.extents(s.fields["V"])
    run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    run("xdotool", "mousemove_relative", "1", "0")

    def tooltip():
        for window in s.d.windows():
            for node in s.d.walk(window):
                if node.get_role_name() in ("tool tip", "label") and node.get_name().startswith("Схема 2-2"):
                    return node.get_name()
        return None
    shown = wait_until(tooltip, timeout=5)
    assert shown == expected.rstrip("\n"), f"the tooltip shows {shown!r}"

    set_clipboard("прежнее")
    s.d.key("Escape")  # the tooltip goes
    s.d.click(s.fields["V"], button=3)
    # A field's popup menu is not on the accessibility bus: its last item,
    # after the edit commands, is reached from the keyboard as a user would.
    settle(0.5)
    s.d.key("Up", "Return")
    if not wait_until(lambda: clipboard() == expected, timeout=3):
        raise AssertionError(f"the result field's menu copied {clipboard()!r}")


def check_gone_with_the_result(s):
    # A problem empties the result field: the command goes with it.
    s.fill({"AA": ""})
    s.press()
    if not wait_until(lambda: s.d.text(s.fields["V"]) == "", timeout=3):
        raise AssertionError("the result field kept its text after a problem")
    assert not s.copy_enabled(), "Копировать расчёт is enabled after a problem"
    assert_shortcut_copies_nothing(s, "A", "after a problem")


CHECKS = [check_disabled_before_a_result, check_copy_from_service_and_shortcut,
          check_result_field_menu_and_tooltip, check_gone_with_the_result]

if __name__ == "__main__":
    sys.exit(run_checks(CHECKS, Session(sys.argv[1], sys.argv[2]), sys.argv[3:]))
