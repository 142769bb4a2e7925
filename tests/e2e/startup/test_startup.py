"""The real program on a fresh home: the store it creates, single instance, data folder rules."""

import hashlib
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

import hwe2e
from hwe2e import (HomeTest, db_path, prepare_store, put_settings, query, setting,
                   tray_icon_shown, visible_windows, wait_until, window_geometry, xdotool)

# The search index beside the tables: its trigram table, the notes of changed clips that the
# triggers keep, and the state of its first build.
SEARCH_INDEX_SCHEMA = """\
CREATE VIRTUAL TABLE SearchWords USING fts5(Words, content='', detail=none, tokenize='trigram')
/* SearchWords(Words) */;
CREATE TABLE IF NOT EXISTS 'SearchWords_data'(id INTEGER PRIMARY KEY, block BLOB);
CREATE TABLE IF NOT EXISTS 'SearchWords_idx'(segid, term, pgno, PRIMARY KEY(segid, term)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS 'SearchWords_docsize'(id INTEGER PRIMARY KEY, sz BLOB);
CREATE TABLE IF NOT EXISTS 'SearchWords_config'(k PRIMARY KEY, v) WITHOUT ROWID;
CREATE TABLE SearchPending (ClipID INTEGER PRIMARY KEY);
CREATE TABLE SearchState (Name TEXT PRIMARY KEY, Value INTEGER);
CREATE TRIGGER SearchClipAdded AFTER INSERT ON CLIPDATA BEGIN INSERT OR IGNORE INTO SearchPending VALUES (NEW.ROWID); END;
CREATE TRIGGER SearchClipChanged AFTER UPDATE OF Name, Window, URL, Notes, Type ON CLIPDATA BEGIN INSERT OR IGNORE INTO SearchPending VALUES (NEW.ROWID); END;
CREATE TRIGGER SearchClipDeleted AFTER DELETE ON CLIPDATA BEGIN INSERT OR IGNORE INTO SearchPending VALUES (OLD.ROWID); END;
CREATE TRIGGER SearchPayloadAdded AFTER INSERT ON BLOBS WHEN typeof(NEW.ClipID) = 'integer' BEGIN INSERT OR IGNORE INTO SearchPending VALUES (NEW.ClipID); END;
CREATE TRIGGER SearchPayloadChanged AFTER UPDATE ON BLOBS BEGIN INSERT OR IGNORE INTO SearchPending SELECT NEW.ClipID WHERE typeof(NEW.ClipID) = 'integer'; INSERT OR IGNORE INTO SearchPending SELECT OLD.ClipID WHERE typeof(OLD.ClipID) = 'integer'; END;
CREATE TRIGGER SearchPayloadDeleted AFTER DELETE ON BLOBS WHEN typeof(OLD.ClipID) = 'integer' BEGIN INSERT OR IGNORE INTO SearchPending VALUES (OLD.ClipID); END;
"""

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
""" + SEARCH_INDEX_SCHEMA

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


def ended(p, timeout=20):
    try:
        p.wait(timeout)
        return True
    except subprocess.TimeoutExpired:
        return False


def screen_width():
    return int(xdotool("getdisplaygeometry")[0])


def on_screen(win):
    x, y, width, _ = window_geometry(win)
    return x + width > 0 and x < screen_width() and y >= 0


def answer_box(pid):
    box = wait_until(lambda: visible_windows(pid, kind="DIALOG"))
    if box:
        xdotool("windowactivate", "--sync", box[0])
        xdotool("key", "Return")
        wait_until(lambda: not visible_windows(pid, kind="DIALOG"))
    return bool(box)


def resize(win, width):
    xdotool("windowsize", "--sync", win, str(width), "500")
    return wait_until(lambda: window_geometry(win)[2] == width)


def backup_files(home):
    """The backups the program recorded, each with whether its copy exists."""
    listed = (setting(db_path(home), "BakFiles") or "").split()
    return [(entry, os.path.exists(os.path.join(home.data_dir,
                                                entry.replace("\\", "/").lstrip("/"),
                                                "hoardwell.db3")))
            for entry in listed]


class SessionManager:
    """The test's session manager (tests/e2e/startup/SessionManager.cpp) and the events it
    reports."""

    def __init__(self, program):
        self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        first = self.proc.stdout.readline().strip()
        if not first.startswith("SESSION_MANAGER="):
            raise RuntimeError(f"the session manager did not start: {first!r}")
        self.address = first.split("=", 1)[1]
        self.events = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.events.append(line.strip())

    def logout(self):
        self.proc.stdin.write("logout\n")
        self.proc.stdin.flush()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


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



class EndingTest(HomeTest):
    """However the program ends, it writes back, saves its layout and makes its backup."""

    def start_shown(self):
        p = self.h.start(BINARY)
        win = wait_until(lambda: visible_windows(p.pid), timeout=30)
        self.assertTrue(win, "the main window did not appear")
        return p, win[0]

    def type_into_viewer(self, win, pane, word):
        """Types `word` at the end of the shown clip's editor or of its comments, and leaves the
        focus there: nothing has written it back yet."""
        xdotool("windowactivate", "--sync", win)
        if pane == "comments":
            xdotool("key", "ctrl+t")
        xdotool("mousemove", "--window", win, "400", "380")
        xdotool("click", "1")
        xdotool("key", "ctrl+End")
        xdotool("type", "--delay", "20", " " + word)
        time.sleep(0.3)

    def assert_written_back(self, pane, word):
        db = db_path(self.h)
        if pane == "comments":
            notes = [n or "" for (n,) in query(db, "SELECT Notes FROM CLIPDATA")]
            self.assertTrue(any(word in n for n in notes), f"comments not written back: {notes}")
        else:
            payloads = [bytes(item) for (item,) in query(db, "SELECT ITEM FROM BLOBS")]
            self.assertTrue(any(word.encode() in item for item in payloads),
                            "the editor was not written back")

    def test_every_ending_writes_back_saves_the_layout_and_backs_up(self):
        prepare_store(self.h, BINARY, {"Backup": "1", "NumBaks": "9"})
        endings = [(signal.SIGTERM, "editor"), (signal.SIGHUP, "comments"),
                   (signal.SIGINT, "editor"), ("menu Exit", "editor"),
                   ("menu Exit", "comments")]
        for round, (ending, pane) in enumerate(endings):
            name = ending if isinstance(ending, str) else ending.name
            with self.subTest(ending=name, pane=pane):
                before = len(backup_files(self.h))
                p, win = self.start_shown()
                width = 700 + 10 * round
                self.assertTrue(resize(win, width), "the window did not take its new size")
                word = f"zqword{round}"
                self.type_into_viewer(win, pane, word)
                if isinstance(ending, str):
                    xdotool("key", "alt+f")
                    xdotool("key", "x")
                else:
                    p.send_signal(ending)
                self.assertTrue(ended(p), "the program did not end")
                self.assertEqual(p.returncode, 0, "ended by the signal, not by the program")
                made = backup_files(self.h)
                self.assertEqual(len(made), before + 1, made)
                self.assertTrue(made[-1][1], f"no copy in {made[-1][0]}")
                self.assertEqual(setting(db_path(self.h), "Width"), str(width))
                self.assert_written_back(pane, word)

    def test_logout_is_not_refused_by_a_window_that_hides_on_close(self):
        program = os.environ.get("HW_SESSION_MANAGER")
        if not program:
            self.skipTest("no session manager stand-in: it is built where libSM's headers are")
        prepare_store(self.h, BINARY, {"Backup": "1", "CloseButton": "1"})
        sm = SessionManager(program)
        self.addCleanup(sm.close)
        self.h.env["SESSION_MANAGER"] = sm.address
        p, win = self.start_shown()
        self.assertTrue(wait_until(lambda: "registered" in sm.events),
                        f"the program did not join the session: {sm.events}")
        self.assertTrue(resize(win, 730))
        self.type_into_viewer(win, "editor", "zqlogout")
        sm.logout()
        self.assertTrue(wait_until(lambda: "save-done 1" in sm.events),
                        f"the save was not answered: {sm.events}")
        self.assertTrue(ended(p), f"the program refused the logout: {sm.events}")
        self.assertNotIn("cancelled", sm.events)
        made = backup_files(self.h)
        self.assertEqual(len(made), 1, made)
        self.assertTrue(made[0][1])
        self.assertEqual(setting(db_path(self.h), "Width"), "730")
        self.assert_written_back("editor", "zqlogout")


class FailedStartTest(HomeTest):
    """A start-up step that fails still leaves a window the user can reach."""

    def test_a_failed_start_step_leaves_the_window_reachable(self):
        cases = {"normal start": {"Height": "tall"},
                 "start in the tray": {"Height": "tall", "StartMin": "1"},
                 "start in the tray, retention fails": {"StartMin": "1", "Purge": "fails"}}
        for name, values in cases.items():
            with self.subTest(name):
                db = db_path(self.h)
                if os.path.exists(db):
                    put_settings(db, {"Height": "480", "StartMin": "0"})
                    hwe2e.execute(db, "DROP TRIGGER IF EXISTS KeepClips")
                values = dict(values)
                if values.pop("Purge", None):
                    # a store error in a step after the settings: an old clip that cannot go
                    prepare_store(self.h, BINARY)
                    cat = hwe2e.execute(db, "INSERT INTO CATEGORIES (ParentID, CatName, "
                                            "PurgeOpts) VALUES (0, 'Old', 'D00001')")
                    hwe2e.execute(db, "INSERT INTO CLIPDATA (CatID, Name, Date, Type) VALUES "
                                      "(?, 'old', '01/02/2020 10:00:00', 'Text')", (cat,))
                    hwe2e.execute(db, "CREATE TRIGGER KeepClips BEFORE DELETE ON CLIPDATA "
                                      "BEGIN SELECT RAISE(ABORT, 'kept'); END")
                prepare_store(self.h, BINARY, values) if not os.path.exists(db) else \
                    put_settings(db, values)
                p = self.h.start(BINARY)
                try:
                    self.assertTrue(answer_box(p.pid), "the failure was not reported")
                    self.assertTrue(wait_until(lambda: tray_icon_shown(p.pid)), "no tray icon")
                    # shown, or in the tray when it was to start there
                    win = wait_until(lambda: visible_windows(p.pid), timeout=3)
                    if values.get("StartMin") != "1":
                        self.assertTrue(win, "no window")
                    if win:
                        self.assertTrue(on_screen(win[0]), window_geometry(win[0]))
                        xdotool("windowminimize", "--sync", win[0])
                        self.assertTrue(wait_until(lambda: not visible_windows(p.pid)))
                    # a second start brings it forward, on the screen
                    self.assertEqual(self.h.run(BINARY).returncode, 0)
                    win = wait_until(lambda: visible_windows(p.pid))
                    self.assertTrue(win, "the second start did not bring the window back")
                    self.assertTrue(on_screen(win[0]), window_geometry(win[0]))
                finally:
                    p.terminate()
                    self.assertTrue(ended(p))

    def test_a_termination_signal_while_start_up_waits_on_a_box_ends_the_program(self):
        # The signal comes before the message loop runs; it must not be dropped.
        prepare_store(self.h, BINARY, {"Height": "tall"})
        p = self.h.start(BINARY)
        try:
            self.assertTrue(wait_until(lambda: visible_windows(p.pid, kind="DIALOG")),
                            "the failure was not reported")
            p.send_signal(signal.SIGTERM)
            answer_box(p.pid)
            self.assertTrue(ended(p), "the program did not end")
            self.assertEqual(p.returncode, 0, "ended by the signal, not by the program")
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()

    def test_a_store_that_cannot_open_is_reported_once_and_the_window_can_be_reached(self):
        os.makedirs(self.h.data_dir)
        db = os.path.join(self.h.data_dir, "hoardwell.db3")
        with open(db, "wb") as f:
            f.write(b"SQLite format 3\x00" + os.urandom(8000))
        p = self.h.start(BINARY)
        self.assertTrue(answer_box(p.pid), "no message box")
        win = wait_until(lambda: visible_windows(p.pid))
        self.assertTrue(win, "window did not come up")
        xdotool("windowminimize", "--sync", win[0])
        self.assertTrue(wait_until(lambda: not visible_windows(p.pid)))
        self.assertEqual(self.h.run(BINARY).returncode, 0)
        win = wait_until(lambda: visible_windows(p.pid))
        self.assertTrue(win, "the second start did not bring the window back")
        # closing says nothing more about the store
        xdotool("windowactivate", "--sync", win[0])
        xdotool("key", "alt+F4")
        self.assertFalse(wait_until(lambda: visible_windows(p.pid, kind="DIALOG"), timeout=3),
                         "the store was reported again at exit")
        self.assertTrue(ended(p, 10), "the program did not end")

    def test_a_second_start_that_cannot_reach_the_first_says_so(self):
        p = self.h.start(BINARY)
        self.assertTrue(wait_until(lambda: visible_windows(p.pid), timeout=30))
        os.remove(os.path.join(self.h.runtime, "Hoardwell_Single_Instance.sock"))
        second = self.h.start(BINARY)
        self.assertTrue(answer_box(second.pid), "the second start ended without a word")
        self.assertTrue(ended(second, 10))
        self.assertEqual(second.returncode, 1)
        with open(self.h.logs[-1], errors="replace") as f:
            self.assertIn("already running, but it does not answer", f.read())
        self.assertIsNone(p.poll(), "the first copy must keep running")


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
