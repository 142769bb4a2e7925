"""Shared helpers for the end-to-end tests: a private home for each run of the real program on
the test session's X display, and small waits that poll instead of sleeping blindly."""

import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

SKIP = 77  # ctest's SKIP_RETURN_CODE for these tests


def need_display():
    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: end-to-end tests need the X session of scripts/test")
        raise SystemExit(SKIP)


def wait_until(predicate, timeout=15.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def xdotool(*args, check=False):
    r = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    if check and r.returncode != 0:
        raise RuntimeError(f"xdotool {args} failed: {r.stderr}")
    return r.stdout.split()


class Home:
    """A temporary HOME with its own XDG folders; the program sees nothing of the real user."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="hoardwell-e2e-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        self.env = dict(os.environ)
        self.env.update(
            HOME=self.home,
            XDG_RUNTIME_DIR=self.runtime,
            XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
            XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
            XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
        )
        self.env.pop("QT_QPA_PLATFORM", None)
        self.procs = []
        self.logs = []

    @property
    def data_dir(self):
        return os.path.join(self.home, ".local/share/Hoardwell")

    @property
    def conf(self):
        return os.path.join(self.home, ".config/VORNEX/Hoardwell.conf")

    def write_conf(self, text):
        os.makedirs(os.path.dirname(self.conf), exist_ok=True)
        with open(self.conf, "w") as f:
            f.write(text)

    def start(self, binary, *args):
        # Output goes to a file: a pipe nobody reads would stall a program that writes much.
        log = os.path.join(self.root, f"{os.path.basename(binary)}-{len(self.procs)}.log")
        with open(log, "wb") as out:
            p = subprocess.Popen([binary, *args], env=self.env, stdout=out,
                                 stderr=subprocess.STDOUT)
        self.procs.append(p)
        self.logs.append(log)
        return p

    def print_logs(self):
        for log in self.logs:
            with open(log, errors="replace") as f:
                text = f.read()
            print(f"--- output of {os.path.basename(log)} ---\n{text}--- end ---", file=sys.stderr)

    def run(self, binary, *args, timeout=20):
        return subprocess.run([binary, *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout)

    def close(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def window_type(win):
    out = subprocess.run(["xprop", "-id", win, "_NET_WM_WINDOW_TYPE"], capture_output=True,
                         text=True).stdout
    if "=" not in out:
        return ""
    first = out.split("=", 1)[1].split(",")[0].strip()
    return first.replace("_NET_WM_WINDOW_TYPE_", "") if first.startswith("_NET_WM_WINDOW_TYPE_") else first


def visible_windows(pid, name="^Hoardwell$", kind="NORMAL"):
    """Visible top-level windows of the process with that title and window type: NORMAL is the
    main window, DIALOG a message box, SPLASH the splash window."""
    # xdotool matches any one of the conditions unless told to require them all.
    found = xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", name)
    return [w for w in found if window_type(w) == kind]


def query(db, sql):
    con = sqlite3.connect(db)
    try:
        return con.execute(sql).fetchall()
    finally:
        con.close()


def schema(db):
    r = subprocess.run(["sqlite3", db, ".schema"], capture_output=True, text=True, check=True)
    return r.stdout


class HomeTest(unittest.TestCase):
    binary = None

    def setUp(self):
        self.h = Home()
        self.addCleanup(self.h.close)
        self.addCleanup(self._print_logs_on_failure)

    def _print_logs_on_failure(self):
        # What the program printed is the first thing to read when a run on CI fails;
        # HWE2E_PRINT_LOGS=1 prints it for passing tests too.
        result = getattr(getattr(self, "_outcome", None), "result", None)
        failed = getattr(result, "failures", []) + getattr(result, "errors", [])
        always = os.environ.get("HWE2E_PRINT_LOGS") == "1"
        if always or result is None or any(test is self for test, _ in failed):
            self.h.print_logs()


# ---- Stores, clipboard owners and target windows for the capture and paste tests ----------

LIB_DIR = os.path.dirname(os.path.abspath(__file__))
TK_ENTRY = os.path.join(LIB_DIR, "tk_entry.py")


def db_path(home):
    return os.path.join(home.data_dir, "hoardwell.db3")


def execute(db, sql, params=()):
    con = sqlite3.connect(db)
    try:
        cur = con.execute(sql, params)
        con.commit()
        return cur.lastrowid
    finally:
        con.close()


def put_settings(db, values):
    """Writes SETTINGS rows the way the program keeps them: one row a name."""
    con = sqlite3.connect(db)
    try:
        for name, value in values.items():
            if con.execute("UPDATE SETTINGS SET VALUE=? WHERE NAME=?", (value, name)).rowcount == 0:
                con.execute("INSERT INTO SETTINGS (NAME, VALUE) VALUES (?, ?)", (name, value))
        con.commit()
    finally:
        con.close()


def setting(db, name):
    rows = query_params(db, "SELECT VALUE FROM SETTINGS WHERE NAME=?", (name,))
    return rows[0][0] if rows else None


def query_params(db, sql, params=()):
    con = sqlite3.connect(db)
    try:
        return con.execute(sql, params).fetchall()
    finally:
        con.close()


def prepare_store(home, binary, settings=None):
    """Starts the program once so that it creates its store, ends it, then writes `settings`.
    Answers the database path."""
    p = home.start(binary)
    if not wait_until(lambda: visible_windows(p.pid), timeout=30):
        raise RuntimeError("the main window did not appear")
    db = db_path(home)
    p.terminate()
    p.wait(10)
    if settings:
        put_settings(db, settings)
    return db


def tray_icon_shown(pid):
    """The program's visible windows embedded in the notification area. Every Qt window
    carries _XEMBED_INFO, the splash and the main window too: only the tray's own window tree
    tells an icon apart."""
    inside = set()
    for tray in xdotool("search", "--class", "trayer"):
        out = subprocess.run(["xwininfo", "-tree", "-id", tray], capture_output=True,
                             text=True).stdout
        inside.update(int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.M))
    return [w for w in xdotool("search", "--onlyvisible", "--pid", str(pid))
            if int(w) in inside]


def start_in_tray(home, binary, timeout=30):
    """Starts the program with a store whose StartMin is 1 and waits until its tray icon is
    shown, which happens once the clipboard watch and the hotkeys are set up."""
    p = home.start(binary)
    if not wait_until(lambda: tray_icon_shown(p.pid), timeout=timeout):
        raise RuntimeError("the program did not reach the notification area")
    return p


def active_window():
    out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True,
                         text=True).stdout
    try:
        return str(int(out.split()[-1], 16))
    except (ValueError, IndexError):
        return ""


class ClipboardOwners:
    """One clipboard owner process a copy. Each copy is started only once the one before it
    holds the clipboard, so the order of copies is the order of ownership."""

    def __init__(self, folder, owner_program=None):
        self.folder = folder
        self.owner_program = owner_program
        self.procs = []

    def _file(self, data):
        path = os.path.join(self.folder, f"offer{len(self.procs)}-{time.monotonic_ns()}")
        with open(path, "wb") as f:
            f.write(data)
        return path

    def _started(self, p, previous):
        self.procs.append(p)
        # The previous owner leaves once this one took the clipboard.
        if previous is not None:
            try:
                previous.wait(15)
            except subprocess.TimeoutExpired:
                raise RuntimeError("the new copy did not take the clipboard")
        return p

    def copy(self, data, target=None):
        """xclip owns `data` under `target` (text when none)."""
        previous = self.procs[-1] if self.procs and self.procs[-1].poll() is None else None
        kind = ["-t", target] if target else []
        p = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", *kind, "-i",
                              self._file(data)], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        return self._started(p, previous)

    def copy_many(self, offers):
        """The owner program holds several targets at once: offers is [(type, bytes), ...]."""
        previous = self.procs[-1] if self.procs and self.procs[-1].poll() is None else None
        args = []
        for target, data in offers:
            args += [target, self._file(data)]
        p = subprocess.Popen([self.owner_program, *args], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
        if p.stdout.readline().strip() != "ready":
            raise RuntimeError("the clipboard owner did not start")
        return self._started(p, previous)

    def close(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
            p.wait(5)
            if p.stdout:
                p.stdout.close()


def clipboard_targets():
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                       capture_output=True, text=True, timeout=10)
    return r.stdout.split() if r.returncode == 0 else []


def clipboard_text():
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                       timeout=10)
    return r.stdout.decode("utf-8", "replace") if r.returncode == 0 else None


class TkEntry:
    """The Tk entry window of tk_entry.py: `text()` is what the entry holds, read from the file
    the program itself writes on every change."""

    def __init__(self, folder, title, poll_ms=20):
        self.title = title
        self.output = os.path.join(folder, f"{title}.txt")
        self.proc = subprocess.Popen(["/usr/bin/python3", TK_ENTRY, title, self.output,
                                      str(poll_ms)],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.window = None
        found = wait_until(lambda: xdotool("search", "--onlyvisible", "--name", f"^{title}$"),
                           timeout=20)
        if not found:
            raise RuntimeError(f"the Tk window did not appear: {self.proc.stderr.read()}")
        self.window = found[0]
        self.activate()
        if self.proc.stdout.readline().strip() != "ready":
            raise RuntimeError("the Tk entry did not get the focus")

    def activate(self):
        xdotool("windowactivate", "--sync", self.window)
        return wait_until(lambda: active_window() == self.window, timeout=10)

    def text(self):
        try:
            with open(self.output, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def wait_text(self, expected, timeout=15):
        return wait_until(lambda: self.text() == expected, timeout=timeout)

    def clear(self):
        self.proc.send_signal(signal.SIGUSR1)
        return wait_until(lambda: self.text() == "", timeout=10)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        if self.proc.stderr:
            self.proc.stderr.close()


GTK_ENTRY = os.path.join(os.path.dirname(LIB_DIR), "atspi", "gtk_entry.py")


class GtkEntry(TkEntry):
    """The GTK entry of gtk_entry.py, read like TkEntry: `text()` is what the entry holds, from
    the file the program writes on every change."""

    def __init__(self, folder, title):
        self.title = title
        self.output = os.path.join(folder, f"{title}.txt")
        with open(os.path.join(folder, f"{title}.log"), "wb") as log:
            self.proc = subprocess.Popen(["/usr/bin/python3", GTK_ENTRY, title, self.output],
                                         stdout=subprocess.PIPE, stderr=log, text=True)
        words = self.proc.stdout.readline().split()
        if len(words) != 2 or words[0] != "ready":
            raise RuntimeError("the GTK entry did not start")
        self.window = words[1]
        if not self.activate():
            raise RuntimeError("the GTK entry did not come to the front")


def keys_down():
    """The keycodes the X server holds down now, as its keymap query (QueryKeymap) tells."""
    import ctypes
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the display")
    keys = (ctypes.c_char * 32)()
    x11.XQueryKeymap(display, keys)
    x11.XCloseDisplay(display)
    return [i * 8 + bit for i, byte in enumerate(keys.raw) for bit in range(8) if byte >> bit & 1]


def is_minimised(win):
    out = subprocess.run(["xprop", "-id", win, "_NET_WM_STATE"], capture_output=True,
                         text=True).stdout
    return "_NET_WM_STATE_HIDDEN" in out


def run_ok(home, binary, timeout=20):
    """A second start of the program: it hands over to the running copy and ends."""
    return home.run(binary, timeout=timeout).returncode


def window_geometry(win):
    """(x, y, width, height) of a window on the screen."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", win], capture_output=True,
                         text=True).stdout
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return tuple(int(values.get(k, -1)) for k in ("X", "Y", "WIDTH", "HEIGHT"))
