"""Shared helpers for the end-to-end tests: a private home for each run of the real program on
the test session's X display, and small waits that poll instead of sleeping blindly."""

import os
import shutil
import sqlite3
import subprocess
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
        p = subprocess.Popen([binary, *args], env=self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        self.procs.append(p)
        return p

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
            if p.stdout:
                p.stdout.close()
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
    found = xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", name)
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
