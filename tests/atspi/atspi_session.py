"""Drives the real program as a screen reader does: through the desktop's accessibility bus.

A Session starts its own X server, D-Bus session and AT-SPI bus, so a check runs the same on a
desktop, in CI and beside another check. Needs Xvfb, dbus-x11, at-spi2-core and python3-pyatspi.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import tempfile
import time

APP_NAME = "XML->XSL->Tulemus"

# How long a check waits for anything the program does: a loaded machine (the whole test suite
# beside us) takes many times longer than an idle one, and a wait ends as soon as its condition
# holds, so only a failure pays for the bound.
PATIENCE = 120.0

_BUS_LAUNCHER_PATHS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


class CheckFailed(Exception):
    pass


def wait_until(fn, timeout=PATIENCE, what="", interval=0.05):
    """Calls fn until it returns something true and returns that; CheckFailed after timeout."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = fn()
            if value:
                return value
        except Exception as error:  # the tree changes under us while the program works
            last_error = error
        if time.monotonic() >= end:
            detail = f" ({last_error})" if last_error else ""
            raise CheckFailed(f"timed out after {timeout:.0f} s waiting for {what or 'a condition'}{detail}")
        time.sleep(interval)


def _start_x_server(display):
    """Starts Xvfb and returns it with its display number, once it takes connections (-displayfd).
    Without a number, a random high one is tried until a server starts on it: checks started side
    by side, and servers of other roots that share our abstract sockets, keep to their own."""
    candidates = [display] if display is not None else random.sample(range(100, 1000), 20)
    for n in candidates:
        read_end, write_end = os.pipe()
        # -noreset: the server would otherwise reset, refusing connections a moment, each time its
        # last client leaves (dbus-launch and the bus launcher come and go before the program).
        xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                                 "-displayfd", str(write_end)],
                                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as answer:
            line = answer.readline().strip()  # written once the server takes connections
        if line == str(n):
            return xvfb, n
        xvfb.kill()  # the number is taken: the server gave up on it
        xvfb.wait()
    raise CheckFailed("the X server did not start")


class Session:
    """An X server, a D-Bus session and the AT-SPI bus of our own; pyatspi talks to them."""

    def __init__(self, display=None):
        self.display = display
        self.env = None
        self._procs = []
        self._dbus_pid = None
        self._config = None
        self.apps = []

    def __enter__(self):
        xvfb, n = _start_x_server(self.display)
        self.display = n
        self._procs.append(xvfb)
        env = dict(os.environ)
        env["DISPLAY"] = f":{n}"
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        # The program keeps its window and recent files in the configuration folder: one of the
        # session's own, never the user's.
        self._config = tempfile.mkdtemp(prefix="sulvana-config-")
        env["XDG_CONFIG_HOME"] = self._config
        out = subprocess.run(["dbus-launch", "--sh-syntax"], env=env, check=True, capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            if "=" in line and line.startswith("DBUS_SESSION_BUS_"):
                key, value = line.split("=", 1)
                value = value.rstrip(";").strip("'")
                env[key] = value
                if key == "DBUS_SESSION_BUS_PID":
                    self._dbus_pid = int(value)
        launcher = next((p for p in _BUS_LAUNCHER_PATHS if os.path.exists(p)), None)
        if launcher is None:
            raise CheckFailed("at-spi-bus-launcher not found (package at-spi2-core)")
        self._procs.append(subprocess.Popen([launcher, "--launch-immediately"], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.env = env
        # pyatspi reads the session bus from this process's environment on first use.
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        time.sleep(0.3)
        return self

    def __exit__(self, *exc):
        for app in self.apps:
            app.kill()
        for p in reversed(self._procs):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        if self._dbus_pid:
            try:
                os.kill(self._dbus_pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if self._config:
            shutil.rmtree(self._config, ignore_errors=True)
        return False

    def start_app(self, argv, cwd=None, extra_env=None, timeout=PATIENCE):
        env = dict(self.env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        env.update(extra_env or {})
        app = App(argv, cwd, env)
        self.apps.append(app)
        app.root = wait_until(lambda: app.find_root(), timeout, f"{APP_NAME} on the accessibility bus")
        return app

    def xdotool(self, *args):
        """Keys and the mouse on the session's X server."""
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def screenshot(self, path):
        subprocess.run(["import", "-display", f":{self.display}", "-window", "root", path], env=self.env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class App:
    def __init__(self, argv, cwd, env):
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.root = None

    def find_root(self):
        import pyatspi
        if self.proc.poll() is not None:
            raise CheckFailed(f"the program ended with {describe_status(self.proc.returncode)}:\n{self.output()}")
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            try:
                if child is not None and child.name == APP_NAME and child.get_process_id() == self.proc.pid:
                    return child
            except Exception:
                continue
        return None

    def alive(self):
        return self.proc.poll() is None

    def output(self):
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def close(self, timeout=15.0):
        """Ends the program (SIGTERM) and waits for it."""
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise CheckFailed("the program did not end")

    def kill(self):
        if self.alive():
            self.proc.kill()
            self.proc.wait()


def describe_status(code):
    if code is None:
        return "no status"
    if code < 0:
        return f"signal {signal.Signals(-code).name}"
    return f"exit status {code}"


def _role_name(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return "?"


def role_value(role):
    """The Atspi.Role for a role as Debian 12's at-spi names it ("push button"). Roles are compared
    by value: newer at-spi names some of them otherwise ("button")."""
    from gi.repository import Atspi
    return getattr(Atspi.Role, role.upper().replace(" ", "_"))


def has_role(acc, role):
    wanted = role_value(role)
    try:
        return acc.getRole() == wanted
    except Exception:
        return False


def _matches(acc, role, name, pred):
    if acc is None:
        return False
    if role is not None and not has_role(acc, role):
        return False
    if name is not None and acc.name != name:
        return False
    return pred is None or pred(acc)


def find_all(root, role=None, name=None, pred=None, showing_only=False):
    import pyatspi
    if role is not None:
        role_value(role)  # a misspelt role raises here, not inside the walk, which skips errors
    found = []
    stack = [root]
    while stack:
        acc = stack.pop()
        try:
            if showing_only and acc is not root and not acc.getState().contains(pyatspi.STATE_SHOWING):
                continue
            if acc is not root and _matches(acc, role, name, pred):
                found.append(acc)
            stack.extend(acc.getChildAtIndex(i) for i in reversed(range(acc.childCount)))
        except Exception:
            continue
    return [a for a in found if a is not None]


def find(root, role=None, name=None, timeout=PATIENCE, pred=None):
    def first():
        hits = find_all(root, role, name, pred)
        return hits[0] if hits else None
    try:
        return wait_until(first, timeout, f"{role or 'object'} named {name!r}")
    except CheckFailed as failure:
        raise CheckFailed(f"{failure}\n{dump(root)}") from None


def press(acc, action="Press"):
    actions = acc.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == action:
            if not actions.doAction(i):
                raise CheckFailed(f"action {action!r} of {acc.name!r} refused")
            return
    names = [actions.getName(i) for i in range(actions.nActions)]
    raise CheckFailed(f"{acc.name!r} has no action {action!r} (has {names})")


def set_text(acc, text):
    editable = acc.queryEditableText()
    if not editable.setTextContents(text):
        raise CheckFailed(f"{acc.name!r} refused its text")


def text_of(acc):
    t = acc.queryText()
    return t.getText(0, t.characterCount)


def dump(root, depth=0, limit=400):
    lines = []

    def walk(acc, d):
        if acc is None or len(lines) >= limit:
            return
        try:
            lines.append(f"{'  ' * d}{_role_name(acc)} {acc.name!r}")
            for i in range(acc.childCount):
                walk(acc.getChildAtIndex(i), d + 1)
        except Exception as error:
            lines.append(f"{'  ' * d}<gone: {error}>")

    walk(root, depth)
    return "\n".join(lines)


def require_tools():
    missing = [t for t in ("Xvfb", "dbus-launch", "import") if shutil.which(t) is None]
    if missing:
        raise CheckFailed(f"missing programs: {', '.join(missing)}")


# An accessible action is answered before its command runs; far below a screen reader's patience.
ANSWER_SECONDS = 3.0

# The dialog buttons in English and Estonian: a check holds whichever language Qt speaks.
BUTTON_NAMES = {"Open": ("Ava",), "Save": ("Salvesta",), "OK": ("Olgu", "Sobib")}


def act(acc, action="Press"):
    """Does the action and checks that the bus call came back at once."""
    started = time.monotonic()
    press(acc, action)
    took = time.monotonic() - started
    if took > ANSWER_SECONDS:
        raise CheckFailed(f"the action {action!r} of {acc.name!r} was answered only after {took:.1f} s")


def is_button(acc, name):
    """Whether acc's name is name (a BUTTON_NAMES key) in either language, mnemonic aside."""
    return acc.name.replace("&", "") in (name,) + BUTTON_NAMES.get(name, ())


# How long a person holds the button down in a click; xdotool's own click lasts a few milliseconds.
CLICK_SECONDS = 0.1


def click(session, acc, button="1"):
    """Clicks in the middle of acc as a person does: the button held down a moment."""
    e = acc.queryComponent().getExtents(0)  # desktop coordinates
    session.xdotool("mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "mousedown", button)
    time.sleep(CLICK_SECONDS)
    session.xdotool("mouseup", button)


def turn_page(app, page, choose=act):
    """Turns the window to page by choose on its tab (its accessible action, or a click)."""
    tabs = find(app.root, "page tab list")
    choose(find(tabs, "page tab", page))
    wait_until(lambda: tabs.name == page, what=f"page {page!r}")


def answer_file_dialog(app, title, path, accept, keyboard=None):
    """Gives the file dialog title the name path through its name field's editable text and
    answers it with its accept button's action, or with Return on the keyboard when keyboard
    (a Session) is given; waits for it to close."""
    import pyatspi
    dialog = find(app.root, "dialog", title)
    field = find(dialog, "text", pred=lambda a: a.name.rstrip(":") in ("File name", "Faili nimi"))
    set_text(field, path)
    if keyboard is not None:
        # The key goes where the keyboard focus is: the dialog's name field, as for the user.
        wait_until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED), what="the name field to have the focus")
        keyboard.xdotool("key", "Return")
    else:
        act(find(dialog, "push button", pred=lambda a: is_button(a, accept)))
    wait_until(lambda: not app.alive() or not find_all(app.root, "dialog", title), what=f"the dialog {title!r} to close")
    if not app.alive():
        raise CheckFailed(f"the program ended as the dialog {title!r} closed")


def wait_for_file(app, path, check, what):
    """Waits until the file at path holds bytes that check accepts."""
    def written():
        if not app.alive():
            raise CheckFailed(f"the program ended before {what} was written")
        if not os.path.exists(path):
            return False
        with open(path, "rb") as f:
            return check(f.read())
    wait_until(written, what=what)


def has_text(text):
    """A check for wait_for_file: the file's UTF-8 holds text."""
    return lambda data: text in data.decode("utf-8", "replace")


class ProgramRun:
    """One start of the program inside a session, as a context: the program runs in cwd while the
    block runs and is killed after it. A failure inside is told with label, the step the block
    was at (set run.step as it goes), the program's state and the end of its output, with a
    screenshot where shots names a folder; a box still open at the end is a failure."""

    def __init__(self, session, binary, cwd, label, shots=None):
        self.session, self.binary, self.cwd, self.label, self.shots = session, binary, cwd, label, shots
        self.app = None
        self.step = "start"

    def _shot(self, suffix=""):
        if self.shots:
            name = self.label.replace(" (", "-").replace(")", "").replace(" ", "")
            self.session.screenshot(os.path.join(self.shots, f"{name}{suffix}.png"))

    def _state(self):
        """For a failure: what the window's status bar says (long work tells its step there), the
        boxes open and the files in the program's folder."""
        lines = ""
        try:
            if self.app.alive():
                for role in ("status bar", "alert"):
                    lines += "".join(f"\n{role}:\n" + dump(acc) for acc in find_all(self.app.root, role))
        except Exception:  # the tree is gone
            pass
        try:
            lines += "\nfiles: " + ", ".join(sorted(os.listdir(self.cwd)))
        except OSError:
            pass
        return lines

    def __enter__(self):
        self.app = self.session.start_app([self.binary], cwd=self.cwd)
        return self

    def __exit__(self, kind, error, trace):
        try:
            if error is None:
                self.step = "the end"
                boxes = find_all(self.app.root, "alert")
                if boxes:
                    raise CheckFailed("a box is open at the end:\n" + "\n".join(dump(b) for b in boxes))
                if not self.app.alive():
                    raise CheckFailed("the program has ended")
                self._shot()
            elif not isinstance(error, Exception):
                return False
            else:
                raise error
        except Exception as failure:
            self._shot("-failed")
            status = describe_status(self.app.proc.poll()) if not self.app.alive() else "still running"
            raise CheckFailed(f"{self.label}, {self.step}: {failure}\nprogram: {status}{self._state()}\n"
                              f"{self.app.output()[-3000:]}") from None
        finally:
            self.app.kill()
        return False


def run_check(prefix, files, cases, one):
    """The command line of a check that repeats whole sessions: --binary PATH [--runs N]
    [--shots DIR]. Writes files (name: text) into a new work folder and, on one Session, calls
    one(session, binary, work, shots, label, case) for each case of each run, printing each
    outcome; what goes wrong there goes wrong by timing, so every session runs, whatever failed
    before. Returns the exit status."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--shots")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    binary = os.path.abspath(args.binary)
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        for name, text in files.items():
            with open(os.path.join(work, name), "w", encoding="utf-8") as f:
                f.write(text)
        sessions = failures = 0
        with Session() as session:
            for run in range(args.runs):
                for case in cases:
                    label = f"run {run}" + (f" ({case})" if case is not None else "")
                    sessions += 1
                    try:
                        one(session, binary, work, args.shots, label, case)
                        print(f"{label}: ok", flush=True)
                    except CheckFailed as failure:
                        failures += 1
                        print(f"{label}: FAILED\n{failure}", flush=True)
        print(f"{sessions - failures} of {sessions} sessions passed")
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
