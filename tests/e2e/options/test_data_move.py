"""Moving the data location through the Options dialog, by keyboard as a user would, and
starting again on the moved database with every clip intact."""

import os
import sys
import unittest

import hwe2e
from hwe2e import HomeTest, db_path, query, visible_windows, wait_until, xdotool

BINARY = None


def windows_named(pid, title):
    return xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", title)


def open_files(pid):
    folder = f"/proc/{pid}/fd"
    found = set()
    for fd in os.listdir(folder):
        try:
            found.add(os.readlink(os.path.join(folder, fd)))
        except OSError:
            pass
    return found


def snapshot(db):
    return (query(db, "SELECT ROWID, CatID, Name, Size, Date, Window, Type, URL, Notes, "
                      "HotkeyChars FROM CLIPDATA ORDER BY ROWID"),
            # A clip written back gets a new payload row with the same bytes.
            query(db, "SELECT ClipID, ITEM FROM BLOBS ORDER BY ClipID, ROWID"),
            query(db, "SELECT ROWID, ParentID, CatName, PurgeOpts FROM CATEGORIES ORDER BY ROWID"))


class DataMove(HomeTest):
    def key(self, *keys):
        for k in keys:
            xdotool("key", "--clearmodifiers", k)

    def start_shown(self):
        p = self.h.start(BINARY)
        win = wait_until(lambda: visible_windows(p.pid), timeout=30)
        self.assertTrue(win, "the main window did not appear")
        xdotool("windowactivate", "--sync", win[0])
        self.assertTrue(wait_until(lambda: hwe2e.active_window() == win[0]))
        return p

    def test_move_then_restart_on_the_moved_database(self):
        old_db = hwe2e.prepare_store(self.h, BINARY)
        payloads = [b"{\\rtf1\\ansi first clip}", b"{\\rtf1\\ansi second \\'e9 clip}",
                    bytes(range(256))]
        for n, payload in enumerate(payloads):
            clip = hwe2e.execute(
                old_db, "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, "
                        "Notes, HotkeyChars) VALUES (2, ?, ?, '03/05/2026 10:0%d:00', 'Editor', "
                        "'RTF', '', 'note', '')" % n, (f"clip {n}", len(payload)))
            hwe2e.execute(old_db, "INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)",
                          (clip, payload))

        target = os.path.join(self.h.root, "moved data")
        os.makedirs(target)
        new_db = os.path.join(target, "hoardwell.db3")

        p = self.start_shown()
        self.key("alt+t", "o")
        options = wait_until(lambda: windows_named(p.pid, "^Options$"), timeout=15)
        self.assertTrue(options, "the Options dialog did not open")
        # The editor lost the focus to the dialog; an edited clip would be written back now.
        # What is in the store after that is what must arrive.
        wait_until(lambda: False, timeout=1.0)
        before = snapshot(old_db)
        self.assertEqual(len(before[0]), 4)  # the welcome clip and ours
        # The page tabs have the focus: the fourth page, then back from Cancel and OK to the
        # last control of the page, the folder browser's button.
        self.key("Right", "Right", "Right", "shift+Tab", "shift+Tab", "shift+Tab", "space")
        browser = wait_until(lambda: windows_named(p.pid, "^Data Location$"), timeout=15)
        self.assertTrue(browser, "the folder browser did not open")
        self.key("ctrl+a")
        xdotool("type", "--delay", "20", target)
        self.key("Return")
        self.assertTrue(wait_until(lambda: not windows_named(p.pid, "^Data Location$")))
        self.key("Tab", "space")  # OK
        self.assertTrue(wait_until(lambda: not windows_named(p.pid, "^Options$")),
                        "the Options dialog stayed open")

        self.assertTrue(wait_until(lambda: os.path.exists(new_db)), "the database did not move")
        # The copy is opened before the old file goes: both exist for a moment.
        self.assertTrue(wait_until(lambda: not os.path.exists(old_db)),
                        "the old database was left behind")
        self.assertTrue(wait_until(lambda: new_db in open_files(p.pid)),
                        "the program does not work on the moved database")
        with open(self.h.conf) as f:
            self.assertIn("DataDir=" + target, f.read())

        p.terminate()
        p.wait(10)
        p = self.start_shown()
        self.assertIn(new_db, open_files(p.pid))
        self.assertFalse(os.path.exists(old_db), "a new database was made in the old folder")
        after = snapshot(new_db)
        self.assertEqual(after[0], before[0])
        self.assertEqual(after[1], before[1])
        self.assertEqual(after[2], before[2])


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = sys.argv.pop(1)
    unittest.main()
