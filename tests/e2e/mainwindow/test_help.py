"""The help: F1 and Help > Contents open their pages on the Web Browser tab, from the build
tree and from an installed tree, as a user would press them."""

import os
import subprocess
import sys
import tempfile
import unittest

import hwe2e
from hwe2e import HomeTest, visible_windows, wait_until, xdotool

BINARY = None
CMAKE = None
BUILD_DIR = None


class Help(HomeTest):
    def start_shown(self, binary):
        p = self.h.start(binary)
        win = wait_until(lambda: visible_windows(p.pid), timeout=30)
        self.assertTrue(win, "the main window did not appear")
        xdotool("windowactivate", "--sync", win[0])
        self.assertTrue(wait_until(lambda: hwe2e.active_window() == win[0]))
        return p

    def history(self):
        # The browser adds every page it loaded to its address history.
        try:
            with open(os.path.join(self.h.data_dir, "_history"), encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def assert_opens(self, keys, page):
        for k in keys:
            xdotool("key", "--clearmodifiers", k)
        self.assertTrue(wait_until(lambda: page in self.history(), timeout=60),
                        f"{page} was not shown; history: {self.history()!r}")

    def test_f1_and_contents_open_their_pages(self):
        help_dir = os.path.join(os.path.dirname(BINARY), "help")
        self.start_shown(BINARY)
        self.assert_opens(["F1"], "file://" + os.path.join(help_dir, "window.html"))
        self.assert_opens(["alt+h", "c"], "file://" + os.path.join(help_dir, "index.html"))

    def test_an_installed_program_finds_its_pages(self):
        prefix = tempfile.mkdtemp(prefix="install-", dir=self.h.root)
        done = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        installed = os.path.join(prefix, "bin", "hoardwell")
        help_dir = os.path.join(prefix, "share", "hoardwell", "help")
        self.assertTrue(os.path.exists(os.path.join(help_dir, "index.html")))
        self.start_shown(installed)
        self.assert_opens(["F1"], "file://" + os.path.join(help_dir, "window.html"))


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY, CMAKE, BUILD_DIR = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
