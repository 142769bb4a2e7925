"""The program as its Debian packages install it, unpacked into a temporary folder and started
on the test session: it answers --version, shows its splash picture, starts the browser
program of its own package, without the browser package runs without a browser, and its
window carries the class its menu entry names."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import hwe2e
from hwe2e import HomeTest, visible_windows, wait_until, xdotool

PACKAGES = None
VERSION = None
WITH_BROWSER = False
NO_SPLASH = "no splash picture"


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def program_files(pid):
    out = []
    for c in children(pid):
        try:
            out.append(os.readlink(f"/proc/{c}/exe"))
        except OSError:
            pass
    return out


def unpack(root, names):
    for name in names:
        debs = glob.glob(os.path.join(PACKAGES, f"{name}_{VERSION}_*.deb"))
        if len(debs) != 1:
            raise RuntimeError(f"no single {name} package in {PACKAGES}: {debs}")
        subprocess.run(["dpkg-deb", "-x", debs[0], root], check=True)
    return os.path.join(root, "usr", "bin", "hoardwell")


class Installed(HomeTest):
    def setUp(self):
        super().setUp()
        self.h.env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu")
        # Outside the build tree, as on a user's machine.
        self.root = tempfile.mkdtemp(prefix="hoardwell-installed-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def start_shown(self, binary):
        p = self.h.start(binary)
        win = wait_until(lambda: visible_windows(p.pid), timeout=30)
        self.assertTrue(win, "the main window did not appear")
        self.win = win[0]
        xdotool("windowactivate", "--sync", self.win)
        self.assertTrue(wait_until(lambda: hwe2e.active_window() == self.win))
        return p

    def output(self):
        with open(self.h.logs[-1], errors="replace") as f:
            return f.read()

    def view_as_html(self):
        # Tools > View as HTML on the welcome clip: the Web Browser tab, where there is one.
        xdotool("windowactivate", "--sync", self.win)
        xdotool("key", "--clearmodifiers", "alt+t")
        wait_until(lambda: False, timeout=0.5)
        xdotool("key", "--clearmodifiers", "h")

    def test_version_without_a_display(self):
        binary = unpack(self.root, ["hoardwell"])
        env = {k: v for k, v in self.h.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        done = subprocess.run([binary, "--version"], env=env, capture_output=True, text=True,
                              timeout=20)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, f"Hoardwell {VERSION}\n", ""))

    def test_both_packages_find_the_splash_and_their_browser(self):
        if not WITH_BROWSER:
            self.skipTest("built without the browser program")
        binary = unpack(self.root, ["hoardwell", "hoardwell-browser"])
        browser = os.path.join(self.root, "usr", "lib", "hoardwell", "hoardwell-browser")
        p = self.start_shown(binary)
        self.assertNotIn(NO_SPLASH, self.output())
        self.view_as_html()
        started = wait_until(lambda: browser in program_files(p.pid), timeout=60)
        self.assertTrue(started, f"{browser} was not started; children: {program_files(p.pid)}")

    def test_without_the_browser_package_the_program_runs_without_a_browser(self):
        binary = unpack(self.root, ["hoardwell"])
        p = self.start_shown(binary)
        # Docks match the window to its menu entry by this class.
        entry = glob.glob(os.path.join(self.root, "usr/share/applications/*.desktop"))[0]
        with open(entry) as f:
            wm_class = [line.split("=", 1)[1].strip() for line in f
                        if line.startswith("StartupWMClass=")]
        shown = subprocess.run(["xprop", "-id", self.win, "WM_CLASS"], capture_output=True,
                               text=True).stdout
        self.assertEqual(wm_class, [shown.rsplit('"', 2)[-2]], shown)
        self.view_as_html()
        wait_until(lambda: False, timeout=3)
        self.assertIsNone(p.poll(), "the program ended")
        self.assertFalse([f for f in program_files(p.pid) if "hoardwell-browser" in f],
                         "a browser program was started from outside the installed tree")

    def test_a_missing_splash_picture_is_told(self):
        # The other side of the splash check above: the message does appear when it should.
        binary = unpack(self.root, ["hoardwell"])
        os.remove(os.path.join(self.root, "usr", "share", "hoardwell", "splash40.jpg"))
        self.start_shown(binary)
        self.assertIn(NO_SPLASH, self.output())


if __name__ == "__main__":
    hwe2e.need_display()
    PACKAGES, VERSION = sys.argv[1:3]
    WITH_BROWSER = sys.argv[3:4] == ["with-browser"]
    del sys.argv[1:4 if WITH_BROWSER else 3]
    unittest.main()
