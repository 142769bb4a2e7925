"""Clips given back to another program, a Tk entry: by a clip's own hotkey (paste or type), by
the list hotkeys with MagicPaste, and through the paste picker.

usage: test_paste.py HOARDWELL"""

import os
import sys
import time
import unittest

import hwe2e
from hwe2e import (ClipboardOwners, GtkEntry, HomeTest, TkEntry, active_window, execute,
                   keys_down, query_params, visible_windows, wait_until, xdotool)

BINARY = None
TARGET = "hw-e2e-target"

PASTED = "Pasted by its hotkey"
TYPED = "Typed: Hello, World! (A-Z) 100% <ok> & \"quoted\"; x=y+1 ~/path_2 #3 @home"
NEWEST = "The newest clip"
# Letters whose codes are function keys, cursor keys and modifier marks in the program's own
# keystroke strings, and characters no key of the test server's keymap types.
ACCENTED = "Grüße: ä é ö ñ ÿ þ €"


class PasteTest(HomeTest):
    def setUp(self):
        super().setUp()
        self.owners = ClipboardOwners(self.h.root)
        self.addCleanup(self.owners.close)

    def prepare(self, texts, hotkeys=(), entry=TkEntry, paste_rules=(), **settings):
        """A store whose clips are `texts` (captured by a first run, oldest first), with
        hotkeys [(text, HotkeyChars, HotkeyAction)] and rules [(text the copy contains, title
        of the window to paste into)], then the program running in the tray and the target
        `entry` in front."""
        values = {"StartMin": "1"}
        self.db = hwe2e.prepare_store(self.h, BINARY, values)
        p = hwe2e.start_in_tray(self.h, BINARY)
        for text in texts:
            self.owners.copy(text.encode("utf-8"))
            if not wait_until(lambda: self.rowid(text)):
                # Only preparation: capture itself is checked by the capture tests. A first
                # copy right after start was once missed in CI; that miss is being looked into.
                print(f"note: {text!r} was not captured at the first copy; copied again")
                self.owners.copy(text.encode("utf-8"))
            self.assertTrue(wait_until(lambda: self.rowid(text)), f"{text!r} not captured")
        p.terminate()
        p.wait(10)
        self.owners.close()
        for text, chars, action in hotkeys:
            execute(self.db, "UPDATE CLIPDATA SET HotKeyChars=?, HotKeyAction=? WHERE ROWID=?",
                    (chars, action, self.rowid(text)))
        default = hwe2e.setting(self.db, "DefCat40")
        for i, (contains, window) in enumerate(paste_rules):
            execute(self.db, "INSERT INTO RULES (Name, Field1, Op1, Val1, Field2, Op2, Val2, "
                    "Logic, FolderName, Prompt, PasteWin, RepSrc, RepNew) "
                    "VALUES (?, '0', '0', ?, '-', '-', '', '0', ?, '0', ?, '', '')",
                    (f"paste {i}", contains, default, window))
        if paste_rules:
            settings["RuleSeq"] = "\r\n".join(f"paste {i}" for i in range(len(paste_rules)))
        hwe2e.put_settings(self.db, settings)
        self.clip_count = self.count()
        self.p = hwe2e.start_in_tray(self.h, BINARY)
        self.entry = entry(self.h.root, TARGET)
        self.addCleanup(self.entry.close)

    def rowid(self, name):
        rows = query_params(self.db, "SELECT ROWID FROM CLIPDATA WHERE Name=?", (name,))
        return rows[-1][0] if rows else None

    def count(self):
        return query_params(self.db, "SELECT COUNT(*) FROM CLIPDATA")[0][0]

    def assert_entry(self, expected):
        self.assertTrue(self.entry.wait_text(expected),
                        f"entry holds {self.entry.text()!r}, expected {expected!r}")

    def assert_nothing_captured_but(self, text):
        """A copy made by another program after a delivery is stored, and is the only new clip:
        the program's own clipboard writes were not captured."""
        self.entry.activate()
        self.owners.copy(text.encode("utf-8"))
        self.assertTrue(wait_until(lambda: self.rowid(text)), f"{text!r} not captured")
        self.assertEqual(self.count(), self.clip_count + 1)

    def test_clip_hotkeys_paste_and_type_into_the_application_in_front(self):
        self.prepare([PASTED, TYPED], [(PASTED, "1P", 1), (TYPED, "3Y", 2)])
        # Ctrl+Alt+P: the clip goes to the clipboard and Ctrl+V pastes it.
        xdotool("key", "ctrl+alt+p")
        self.assert_entry(PASTED)
        self.assertEqual(hwe2e.clipboard_text(), PASTED)

        # Ctrl+Shift+Y: typed key by key, capitals and punctuation included. The user still
        # holds Y while the typing starts, and the text's second letter is a y.
        self.assertTrue(self.entry.clear())
        xdotool("keydown", "ctrl+shift+y")
        xdotool("keyup", "ctrl+shift")
        time.sleep(0.3)  # a human's key press lasts about this long
        xdotool("keyup", "y")
        self.assert_entry(TYPED)
        # The user's modifiers were let go: a plain key typed now is a plain letter.
        xdotool("type", "q")
        self.assert_entry(TYPED + "q")

        self.assert_nothing_captured_but("copied by the user after the deliveries")

    def test_typing_gives_exactly_the_clips_characters_in_a_gtk_entry(self):
        self.prepare([ACCENTED], [(ACCENTED, "3Y", 2)], entry=GtkEntry)
        # Ctrl+Shift+Y with the right Ctrl and the left Shift; the user lets go of Y but
        # still holds both modifiers while the text is typed.
        self.addCleanup(xdotool, "keyup", "Control_R", "Shift_L")
        xdotool("keydown", "Control_R", "Shift_L", "y")
        time.sleep(0.3)
        xdotool("keyup", "y")
        self.assert_entry(ACCENTED)
        # Nothing is left down: not the user's modifiers, not a key of ours.
        self.assertTrue(wait_until(lambda: keys_down() == [], timeout=3),
                        f"keys still down: {keys_down()}")
        # So a plain key typed now is a plain letter.
        xdotool("type", "q")
        self.assert_entry(ACCENTED + "q")

    def test_a_hotkey_whose_clip_is_gone_does_not_swallow_the_next_copy(self):
        self.prepare([PASTED, NEWEST], [(PASTED, "1P", 1)])
        # The clip goes while the program runs and its key stays registered, as after a
        # delete by another process sharing the data folder.
        gone = self.rowid(PASTED)
        execute(self.db, "DELETE FROM BLOBS WHERE ClipID=?", (gone,))
        execute(self.db, "DELETE FROM CLIPDATA WHERE ROWID=?", (gone,))
        self.clip_count = self.count()
        self.assertTrue(self.entry.activate())
        xdotool("key", "ctrl+alt+p")
        time.sleep(1.0)  # the press is handled by now: nothing to paste
        self.assertEqual(self.entry.text(), "")
        self.assert_nothing_captured_but("copied by the user after a dead hotkey")

    def show_list_with_magic_paste(self):
        """The program with MagicPaste on, its target the entry, its window in front."""
        self.prepare([PASTED, NEWEST], MagicPaste="1")
        # The tracker remembers the window in front outside the program.
        self.assertTrue(self.entry.activate())
        time.sleep(1.2)
        self.assertEqual(hwe2e.run_ok(self.h, BINARY), 0)
        self.assertTrue(wait_until(lambda: visible_windows(self.p.pid)), "window did not come")
        main = visible_windows(self.p.pid)[0]
        xdotool("windowactivate", "--sync", main)
        self.assertTrue(wait_until(lambda: active_window() == main))
        return main

    def test_magic_paste_with_alt_down(self):
        self.show_list_with_magic_paste()
        # The list opens on the default category with its newest clip selected. Alt+Down
        # delivers the selected clip into the entry, then selects the next row.
        xdotool("key", "alt+Down")
        self.assert_entry(NEWEST)
        self.assertEqual(hwe2e.clipboard_text(), NEWEST)
        self.assert_nothing_captured_but("copied by the user after MagicPaste")

    def test_magic_paste_with_alt_up_after_alt_down(self):
        main = self.show_list_with_magic_paste()
        xdotool("key", "alt+Down")
        self.assert_entry(NEWEST)
        # Back in the program, Alt+Up delivers the row now selected, the older clip.
        self.assertTrue(self.entry.clear())
        xdotool("windowactivate", "--sync", main)
        self.assertTrue(wait_until(lambda: active_window() == main))
        xdotool("key", "alt+Up")
        self.assert_entry(PASTED)
        self.assertEqual(hwe2e.clipboard_text(), PASTED)

    def test_magic_paste_restores_a_minimised_target(self):
        main = self.show_list_with_magic_paste()
        xdotool("windowminimize", "--sync", self.entry.window)
        self.assertTrue(wait_until(lambda: hwe2e.is_minimised(self.entry.window)))
        xdotool("windowactivate", "--sync", main)
        self.assertTrue(wait_until(lambda: active_window() == main))
        xdotool("key", "alt+Down")
        self.assert_entry(NEWEST)
        self.assertFalse(hwe2e.is_minimised(self.entry.window))
        self.assertEqual(active_window(), self.entry.window)

    def test_rule_pastes_into_its_window_when_minimised(self):
        self.prepare([NEWEST], paste_rules=[("paste me", TARGET)])
        xdotool("windowminimize", "--sync", self.entry.window)
        self.assertTrue(wait_until(lambda: hwe2e.is_minimised(self.entry.window)))
        self.owners.copy("please paste me".encode("utf-8"))
        self.assert_entry("please paste me")
        self.assertFalse(hwe2e.is_minimised(self.entry.window))

    def picker(self):
        found = xdotool("search", "--all", "--onlyvisible", "--pid", str(self.p.pid), "--name",
                        "^PastePicker")
        return found[0] if found else None

    def test_paste_picker_pastes_the_chosen_clip_and_ctrl_v_does_not_reopen_it(self):
        self.prepare([PASTED, TYPED, NEWEST], [(NEWEST, "1P", 1)], PastePicker="1",
                     PPickerHK="CTRL+V")
        xdotool("mousemove", "300", "400")
        xdotool("key", "ctrl+v")
        win = wait_until(self.picker)
        self.assertTrue(win, "the picker did not open")
        geometry = hwe2e.window_geometry(win)
        self.assertLess(abs(geometry[0] - 300) + abs(geometry[1] - 400), 60, geometry)

        # Lines are the newest first: Down, Down chooses the oldest of the three.
        self.assertTrue(wait_until(lambda: active_window() == win), "picker has no focus")
        xdotool("key", "Down", "Down", "Return")
        self.assert_entry(PASTED)
        self.assertTrue(wait_until(lambda: self.picker() is None), "picker stayed open")
        # The Ctrl+V the pick sent went to the entry, not to the picker hotkey: one paste only.
        self.assertEqual(self.entry.text(), PASTED)
        self.assertIsNone(self.picker())

        # The hotkey works again at once; Escape closes the picker and pastes nothing.
        self.assertTrue(self.entry.activate())
        xdotool("key", "ctrl+v")
        win = wait_until(self.picker)
        self.assertTrue(win, "the picker did not open a second time")
        self.assertTrue(wait_until(lambda: active_window() == win), "picker has no focus")
        xdotool("key", "Escape")
        self.assertTrue(wait_until(lambda: self.picker() is None), "Escape left it open")
        self.assertTrue(self.entry.activate())
        xdotool("type", "!")
        self.assert_entry(PASTED + "!")

        # A clip hotkey's Ctrl+V is no picker hotkey either.
        self.assertTrue(self.entry.clear())
        xdotool("key", "ctrl+alt+p")
        self.assert_entry(NEWEST)
        self.assertIsNone(self.picker())

        self.assert_nothing_captured_but("copied by the user after the picker")

    def open_picker(self):
        self.assertTrue(self.entry.activate())
        xdotool("key", "ctrl+v")
        win = wait_until(self.picker)
        self.assertTrue(win, "the picker did not open")
        self.assertTrue(wait_until(lambda: active_window() == win), "picker has no focus")
        return win

    def test_typing_in_the_picker_finds_clips_beyond_the_newest_ten(self):
        old = "Quarterly invoice 4711"
        newer = "Invoice draft two"
        fillers = [f"filler line {i}" for i in range(11)]
        self.prepare([old] + fillers + [newer, NEWEST], PastePicker="1", PPickerHK="CTRL+V")

        # Two clips hold the text, newest first: Down chooses the old one, which is not among
        # the ten the picker shows without typing.
        self.open_picker()
        xdotool("type", "--delay", "30", "INVOICE")
        xdotool("key", "Down", "Return")
        self.assert_entry(old)
        self.assertTrue(wait_until(lambda: self.picker() is None), "picker stayed open")

        # Backspace takes back what matched nothing; Enter with nothing listed pastes nothing.
        self.assertTrue(self.entry.clear())
        win = self.open_picker()
        xdotool("type", "--delay", "30", "4711x")
        xdotool("key", "Return")
        time.sleep(0.5)
        self.assertEqual(self.picker(), win, "Enter on an empty list closed the picker")
        self.assertEqual(self.entry.text(), "")
        xdotool("key", "BackSpace", "Return")
        self.assert_entry(old)

        # Escape first undoes the typing, the list is the newest clips again; a second Escape
        # closes the picker without pasting.
        self.assertTrue(self.entry.clear())
        win = self.open_picker()
        xdotool("type", "--delay", "30", "filler")
        xdotool("key", "Escape")
        time.sleep(0.5)
        self.assertEqual(self.picker(), win, "the first Escape closed the picker")
        xdotool("key", "Return")
        self.assert_entry(NEWEST)
        self.assertTrue(self.entry.clear())
        self.open_picker()
        xdotool("type", "--delay", "30", "line 3")
        xdotool("key", "Escape", "Escape")
        self.assertTrue(wait_until(lambda: self.picker() is None), "Escape left it open")
        time.sleep(0.5)
        self.assertEqual(self.entry.text(), "")


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
