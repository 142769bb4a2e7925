"""Copies made by another program (xclip) reach the store of the running program."""

import os
import subprocess
import sys
import unittest

import hwe2e
from hwe2e import HomeTest, query, visible_windows, wait_until, xdotool

BINARY = None


class CaptureTest(HomeTest):
    def setUp(self):
        super().setUp()
        self.owners = []
        self.addCleanup(self.stop_owners)

    def stop_owners(self):
        for p in self.owners:
            if p.poll() is None:
                p.terminate()
            p.wait(5)

    def start_in_background(self, *settings):
        p = self.h.start(BINARY)
        self.assertTrue(wait_until(lambda: visible_windows(p.pid)), "window did not appear")
        self.db = os.path.join(self.h.data_dir, "hoardwell.db3")
        # copies made while our own window is in front are not captured
        xdotool("windowminimize", "--sync", visible_windows(p.pid)[0])
        self.assertTrue(wait_until(lambda: not visible_windows(p.pid)), "window stayed in front")
        wait_until(lambda: False, timeout=1)  # let the program see it lost the activation
        return p

    def copy(self, data, target=None):
        path = os.path.join(self.h.root, f"clip{len(self.owners)}")
        with open(path, "wb") as f:
            f.write(data)
        kind = ["-t", target] if target else []
        p = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", *kind, "-i", path],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.owners.append(p)

    def clips(self):
        return query(self.db, "SELECT Name, Type FROM CLIPDATA WHERE IFNULL(Window, '') <> 'Hoardwell' ORDER BY ROWID")

    def test_text_is_captured_once(self):
        self.start_in_background()
        self.copy(b"captured by the e2e test")
        self.assertTrue(wait_until(lambda: self.clips()), "text was not captured")
        self.assertEqual(self.clips(), [("captured by the e2e test", "Text")])
        # the same text again is not a new clip; a different one is
        self.copy(b"captured by the e2e test")
        self.copy(b"a second text")
        self.assertTrue(wait_until(lambda: len(self.clips()) >= 2), "second text was not captured")
        self.assertEqual(self.clips(), [("captured by the e2e test", "Text"), ("a second text", "Text")])

    def test_nothing_is_captured_while_capture_is_off(self):
        p = self.start_in_background()
        p.terminate()
        p.wait(10)
        con = __import__("sqlite3").connect(self.db)
        con.execute("UPDATE SETTINGS SET VALUE='1' WHERE NAME='CaptureOff'")
        con.commit()
        con.close()
        self.start_in_background()
        self.copy(b"must not be captured")
        self.copy(b"nor this")
        wait_until(lambda: self.clips(), timeout=3)
        self.assertEqual(self.clips(), [])


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
