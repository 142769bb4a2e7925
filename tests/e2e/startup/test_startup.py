"""The real program on a fresh home: the store it creates, single instance, data folder rules."""

import hashlib
import os
import shutil
import subprocess
import sys
import time
import unittest

import hwe2e
from hwe2e import HomeTest, query, visible_windows, wait_until, xdotool

EXPECTED_SCHEMA = """\
CREATE TABLE CATEGORIES (ParentID INT64,CatName TEXT,PurgeOpts TEXT);
CREATE TABLE CLIPDATA (CatID INT64,Name TEXT,Size INTEGER,Date TEXT,Window TEXT,Type TEXT,URL TEXT,BlobFile TEXT,Notes TEXT,HotkeyChars TEXT,HotkeyAction INTEGER);
CREATE TABLE BLOBS (ClipID INT64,ITEM BLOB);
CREATE TABLE RULES (Name TEXT,Field1 TEXT,Op1 TEXT,Val1 TEXT,Field2 TEXT,Op2 TEXT,Val2 TEXT,Logic TEXT,FolderName TEXT,Prompt TEXT,PasteWin TEXT,RepSrc TEXT,RepNew TEXT,PRIMARY KEY (NAME));
CREATE TABLE CATS (DATA BLOB);
CREATE TABLE SETTINGS (NAME TEXT,VALUE TEXT);
CREATE INDEX ClipsByCategory ON CLIPDATA (CatID);
CREATE INDEX PayloadsByClip ON BLOBS (ClipID);
CREATE INDEX ClipsWithHotkeys ON CLIPDATA (HotkeyChars IS NULL) WHERE HotkeyChars <> '';
"""

WRITTEN_BACK = {
    "NumClips": "10", "NumBaks": "3", "DblClick": "1", "CommentSize": "10", "DefSize": "10",
    "SizeClipListFont": "8", "SizeCatFont": "8", "StartMin": "0", "WinStart": "0",
    "CloseButton": "1", "CommentFont": "Arial", "DefFont": "Arial", "ClipListFont": "Arial",
    "CatFont": "Arial", "URLLaunch": "0", "URLColor": "16711680", "MagicPaste": "0",
    "CaptureOff": "0",
}

BINARY = None


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class StartupTest(HomeTest):
    def start_and_wait(self, binary=None, *args):
        p = self.h.start(binary or BINARY, *args)
        ok = wait_until(lambda: visible_windows(p.pid))
        self.assertTrue(ok, "the main window did not appear")
        return p

    def test_first_start_creates_the_store(self):
        p = self.start_and_wait()
        db = os.path.join(self.h.data_dir, "hoardwell.db3")
        self.assertEqual(os.stat(self.h.data_dir).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(db).st_mode & 0o777, 0o600)
        self.assertEqual(hwe2e.schema(db), EXPECTED_SCHEMA)
        self.assertEqual(query(db, "PRAGMA encoding"), [("UTF-16le",)])
        settings = dict(query(db, "SELECT NAME, VALUE FROM SETTINGS"))
        for key, value in WRITTEN_BACK.items():
            self.assertEqual(settings.get(key), value, key)
        self.assertNotIn("TextSize", settings)
        self.assertNotIn("ImageSize", settings)
        with open(self.h.conf) as f:
            self.assertIn("DataDir=" + self.h.data_dir, f.read())
        p.terminate()
        p.wait(10)

    def test_second_start_brings_the_first_forward_and_ends(self):
        p = self.start_and_wait()
        win = visible_windows(p.pid)[0]
        # the close button hides the window to the notification area
        xdotool("windowactivate", "--sync", win)
        xdotool("key", "alt+F4")
        self.assertTrue(wait_until(lambda: not visible_windows(p.pid)), "window did not hide")
        started = time.monotonic()
        second = self.h.run(BINARY, timeout=20)
        elapsed = time.monotonic() - started
        print(f"second start ended after {elapsed * 1000:.0f} ms")
        self.assertEqual(second.returncode, 0)
        self.assertTrue(wait_until(lambda: visible_windows(p.pid)), "first copy did not come back")
        self.assertIsNone(p.poll(), "the first copy must keep running")

    def test_local_switch_and_a_database_beside_the_program_choose_the_program_folder(self):
        program = os.path.join(self.h.root, "program")
        os.makedirs(program)
        binary = os.path.join(program, "hoardwell")
        shutil.copy2(BINARY, binary)
        shutil.copy2(os.path.join(os.path.dirname(BINARY), "splash40.jpg"), program)

        p = self.start_and_wait(binary, "-LOCAL")
        self.assertTrue(os.path.exists(os.path.join(program, "hoardwell.db3")))
        self.assertFalse(os.path.exists(self.h.data_dir))
        self.assertFalse(os.path.exists(self.h.conf), "DataDir must not be written")
        p.terminate()
        p.wait(10)

        # the database beside the program wins without the switch, too
        p = self.start_and_wait(binary)
        self.assertFalse(os.path.exists(self.h.data_dir))
        p.terminate()
        p.wait(10)

        # "-local" is not the switch
        os.remove(os.path.join(program, "hoardwell.db3"))
        p = self.start_and_wait(binary, "-local")
        self.assertTrue(os.path.exists(os.path.join(self.h.data_dir, "hoardwell.db3")))
        p.terminate()
        p.wait(10)

    def test_data_dir_naming_a_missing_folder_falls_back_and_is_rewritten(self):
        missing = os.path.join(self.h.root, "gone")
        self.h.write_conf(f"[Settings]\nDataDir={missing}\n")
        p = self.start_and_wait()
        self.assertTrue(os.path.exists(os.path.join(self.h.data_dir, "hoardwell.db3")))
        with open(self.h.conf) as f:
            self.assertIn("DataDir=" + self.h.data_dir, f.read())
        p.terminate()
        p.wait(10)

    def test_a_damaged_store_is_reported_and_left_byte_for_byte(self):
        os.makedirs(self.h.data_dir)
        db = os.path.join(self.h.data_dir, "hoardwell.db3")
        with open(db, "wb") as f:
            f.write(b"SQLite format 3\x00" + os.urandom(8000))
        before = sha(db)
        p = self.h.start(BINARY)
        # the error box comes first; answer it, then the window comes up with what it has
        box = wait_until(lambda: visible_windows(p.pid, kind="DIALOG"))
        self.assertTrue(box, "no message box")
        xdotool("windowactivate", "--sync", box[0])
        xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: not visible_windows(p.pid, kind="DIALOG")), "box stayed")
        self.assertTrue(wait_until(lambda: visible_windows(p.pid)), "window did not come up")
        p.terminate()
        p.wait(10)
        self.assertEqual(sha(db), before)


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
