"""The filter box of the main window: typed into on a real X session, the list shows the
clips of every category that hold the text, and the list's commands work on those hits.

usage: test_filter.py HOARDWELL"""

import os
import sys
import time
import unittest

import hwe2e
from hwe2e import HomeTest, execute, query_params, visible_windows, wait_until, xdotool

BINARY = None


class FilterBox(HomeTest):
    def add_clip(self, name, text, category):
        execute(self.db, "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, "
                "Notes, HotkeyChars) VALUES (?, ?, ?, '03/04/2025 10:00:00', 'Editor', 'Text', "
                "'', '', '')", (category, name, len(text)))
        rowid = query_params(self.db, "SELECT MAX(ROWID) FROM CLIPDATA")[0][0]
        payload = ("{\\rtf1\\ansi " + text + "}").encode("ascii")
        execute(self.db, "INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)", (rowid, payload))
        return rowid

    def start_shown(self):
        p = self.h.start(BINARY)
        win = wait_until(lambda: visible_windows(p.pid), timeout=30)
        self.assertTrue(win, "the main window did not appear")
        xdotool("windowactivate", "--sync", win[0])
        self.assertTrue(wait_until(lambda: hwe2e.active_window() == win[0]))
        return p, win[0]

    def copy_selected(self):
        """The selected clip's text, as the list's Copy command puts it on the clipboard."""
        before = hwe2e.clipboard_text()
        xdotool("key", "--clearmodifiers", "ctrl+c")
        wait_until(lambda: hwe2e.clipboard_text() not in (None, before), timeout=5)
        return (hwe2e.clipboard_text() or "").strip()

    def test_typing_lists_hits_of_every_category_and_commands_work_on_them(self):
        self.db = hwe2e.prepare_store(self.h, BINARY, {"StartMin": "0"})
        default = int(hwe2e.setting(self.db, "DefCat40"))
        trash = int(hwe2e.setting(self.db, "TrashCat40"))
        old = self.add_clip("old one", "Quarterly invoice 4711 for the garden", trash)
        for i in range(30):
            self.add_clip(f"filler {i}", f"nothing to see here {i}", default)
        newer = self.add_clip("newer one", "INVOICE draft for review", default)
        self.add_clip("newest", "The newest clip of all", default)

        p, win = self.start_shown()
        # Ctrl+F with the list in focus goes to the filter box.
        x, y, w, h = hwe2e.window_geometry(win)
        xdotool("mousemove", str(x + 300), str(y + 120), "click", "1")
        time.sleep(0.5)
        xdotool("key", "ctrl+f")
        xdotool("type", "--delay", "40", "invoice")

        # Down takes the first hit; the hits are the newest first, the Trash's clip among
        # them; Copy works on the hit chosen.
        xdotool("key", "Down")
        self.assertEqual(self.copy_selected(), "INVOICE draft for review")
        xdotool("key", "Down")
        self.assertEqual(self.copy_selected(), "Quarterly invoice 4711 for the garden")

        # Delete works on the hits as on any list: the clip already in the Trash goes for
        # good, the other one to the Trash.
        xdotool("key", "shift+Delete")
        self.assertTrue(wait_until(lambda: not query_params(
            self.db, "SELECT 1 FROM CLIPDATA WHERE ROWID = ?", (old,))), "not deleted")
        xdotool("key", "Up", "shift+Delete")
        self.assertTrue(wait_until(lambda: query_params(
            self.db, "SELECT CatID FROM CLIPDATA WHERE ROWID = ?", (newer,)) == [(trash,)]),
            "not moved to the Trash")

        # Clearing the box brings back the category's clips, the newest first.
        xdotool("key", "ctrl+f", "ctrl+a", "BackSpace", "Down")
        xdotool("key", "Home")
        self.assertEqual(self.copy_selected(), "The newest clip of all")
        p.terminate()
        p.wait(10)

if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
