"""A desktop session for driving the real program: Xvfb (started around us by
xvfb-run), the openbox window manager, the accessibility bus, and the program.

Input goes through the X server with xdotool, as a user's keyboard and mouse
would send it. State is read back the way a user or an assistive technology
sees it: field texts, caret, selection and focus through the accessibility
interface, window places through the X server, pixels through screenshots.
"""
import os
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def run(*args, check=True):
    return subprocess.run(args, check=check, capture_output=True, text=True).stdout


def wait_until(predicate, timeout=5.0, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def settle(seconds=0.3):
    """Gives the program time to handle what was sent, when what is checked
    next is that nothing changed."""
    time.sleep(seconds)


class Desktop:
    def __init__(self, program, env=None):
        self.children = []
        self._start(["openbox", "--sm-disable"])
        if not wait_until(lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)):
            raise RuntimeError("openbox did not start")
        self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        time.sleep(0.5)
        program_env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8")
        program_env.update(env or {})
        # Qt's scale factor: the accessibility bus gives places and sizes in
        # the program's own (unscaled) pixels, the X server in the screen's.
        self.scale = float(program_env.get("QT_SCALE_FACTOR", "1"))
        self.program_argv, self.program_env = [program], program_env
        self.start_program()

    def start_program(self):
        """Starts the program (again, once the last run has ended) and waits
        for it on the accessibility bus."""
        self.program = self._start(self.program_argv, env=self.program_env)
        self.app = wait_until(self._find_app, timeout=15)
        if not self.app:
            raise RuntimeError("the program did not show up on the accessibility bus")

    def _start(self, argv, env=None):
        child = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.children.append(child)
        return child

    def close(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()

    def _find_app(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == "tarnela" and app.get_child_count() > 0:
                return app
        return None

    # --- the accessibility tree ---

    def walk(self, root=None):
        stack = [root or self.app]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            yield node
            for i in range(node.get_child_count() - 1, -1, -1):
                stack.append(node.get_child_at_index(i))

    def find(self, role, name, root=None):
        for node in self.walk(root):
            if node.get_role_name() == role and node.get_name() == name:
                return node
        return None

    def windows(self):
        return [self.app.get_child_at_index(i) for i in range(self.app.get_child_count())]

    def fields(self):
        """(panel name, field name) -> the field, every panel."""
        found = {}
        for node in self.walk():
            if node.get_role_name() == "text":
                panel = node.get_parent()
                found[(panel.get_name(), node.get_name())] = node
        return found

    @staticmethod
    def text(node):
        return node.get_text_iface().get_text(0, -1)

    @staticmethod
    def caret(node):
        return node.get_text_iface().get_caret_offset()

    @staticmethod
    def selection(node):
        text = node.get_text_iface()
        if text.get_n_selections() == 0:
            return None
        r = text.get_selection(0)
        return (r.start_offset, r.end_offset)

    @staticmethod
    def has_state(node, state):
        node.clear_cache()
        return node.get_state_set().contains(state)

    def watch_focus(self, nodes):
        """The controls focused() looks at."""
        self.focusable = nodes

    def focused(self):
        """The name of the control that has the keyboard focus, or None."""
        for node in self.focusable:
            if self.has_state(node, Atspi.StateType.FOCUSED):
                return node.get_name()
        return None

    def extents(self, node):
        """A control's rectangle on the screen, in the screen's pixels."""
        r = node.get_extents(Atspi.CoordType.SCREEN)
        k = self.scale
        return (round(r.x * k), round(r.y * k), round(r.width * k), round(r.height * k))

    # --- input through the X server ---

    def click(self, node, button=1):
        x, y, w, h = self.extents(node)
        run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "sleep", "0.05", "click", str(button))

    @staticmethod
    def key(*keys):
        run("xdotool", "key", "--delay", "25", *keys)

    @staticmethod
    def type(text):
        run("xdotool", "type", "--delay", "25", "--", text)

    # --- what the X server shows ---

    @staticmethod
    def activate(wid):
        """Brings a window to the front and waits until the window manager
        has settled on it: just after a window it manages goes away, the
        manager may still move the focus, and a click then is lost."""
        def settled():
            for _ in range(4):
                if run("xdotool", "getactivewindow", check=False).strip() != str(int(wid)):
                    return False
                time.sleep(0.05)
            return True
        for _ in range(3):
            run("xdotool", "windowactivate", "--sync", wid, check=False)
            if wait_until(settled, timeout=1):
                return True
        return False

    @staticmethod
    def x_windows():
        """Visible top-level windows of the program: (id, caption)."""
        ids = run("xdotool", "search", "--onlyvisible", "--class", "tarnela", check=False).split()
        result = []
        for wid in ids:
            name = run("xprop", "-id", wid, "_NET_WM_NAME", check=False)
            if "=" in name:
                result.append((wid, name.split("=", 1)[1].strip().strip('"')))
        return result

    @staticmethod
    def outer_rect(wid):
        """The window's rectangle with the window manager's frame."""
        info = run("xwininfo", "-id", wid)
        values = {}
        for line in info.splitlines():
            if ":" in line:
                k, v = line.strip().split(":", 1)
                values[k] = v.strip()
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        w, h = int(values["Width"]), int(values["Height"])
        extents = run("xprop", "-id", wid, "_NET_FRAME_EXTENTS").split("=", 1)[1]
        left, right, top, bottom = (int(v) for v in extents.split(","))
        return (x - left, y - top, w + left + right, h + top + bottom)

    @staticmethod
    def grab_rgb(x, y, w, h):
        """Rows of (r, g, b) of a screen rectangle."""
        raw = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "rgb:-"],
                             check=True, capture_output=True).stdout
        return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]

    @staticmethod
    def map_state(wid):
        """"IsViewable", "IsUnMapped" or "IsUnviewable"."""
        for line in run("xwininfo", "-id", wid, check=False).splitlines():
            if "Map State:" in line:
                return line.split(":", 1)[1].strip()
        return None

    @staticmethod
    def grab_gray(x, y, w, h):
        """Rows of grey levels (0 black .. 255 white) of a screen rectangle."""
        raw = subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "gray:-"],
                             check=True, capture_output=True).stdout
        return [list(raw[r * w:(r + 1) * w]) for r in range(h)]


def run_checks(checks, session, only=()):
    """Runs each check (a function of the session) in turn, on through
    failures, then closes the session's desktop (session.d). Returns the exit
    status."""
    import sys
    import traceback
    passed = failed = 0
    try:
        for check in checks:
            if only and check.__name__ not in only:
                continue
            try:
                started = time.monotonic()
                check(session)
                print(f"PASS {check.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
                passed += 1
            except Exception as error:  # noqa: BLE001 - every failure is reported, the next check goes on
                print(f"FAIL {check.__name__}: {error}", flush=True)
                if not isinstance(error, AssertionError):
                    traceback.print_exc(file=sys.stdout)
                failed += 1
    finally:
        session.d.close()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0
