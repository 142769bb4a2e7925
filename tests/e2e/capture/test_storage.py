"""What a copy meets in the store: a full disk, a database another program holds, and a program
killed in the middle of copies. The program never ends over it, says what went wrong, and keeps
every copy it once stored.

usage: test_storage.py HOARDWELL"""

import os
import random
import signal
import sqlite3
import subprocess
import sys
import time
import unittest

import hwe2e
from hwe2e import ClipboardOwners, HomeTest, query_params, wait_until

BINARY = None


def text_of(label, size):
    """A text starting with `label`, `size` characters long."""
    filler = " the quick brown fox jumps over the lazy dog"
    return (label + filler * (size // len(filler) + 1))[:size]


class StorageTest(HomeTest):
    def setUp(self):
        super().setUp()
        self.owners = ClipboardOwners(self.h.root)
        self.addCleanup(self.owners.close)
        self.db = hwe2e.db_path(self.h)

    def start(self):
        self.p = hwe2e.start_in_tray(self.h, BINARY)
        return self.p

    def prepare(self):
        hwe2e.prepare_store(self.h, BINARY, {"StartMin": "1", "IgnoreText": "0"})

    def copy(self, text):
        self.owners.copy(text.encode("utf-8"))

    def names(self):
        """Names of the clips stored whole: the row and its payload."""
        return [r[0] for r in query_params(
            self.db, "SELECT c.Name FROM CLIPDATA c WHERE EXISTS "
            "(SELECT 1 FROM BLOBS b WHERE b.ClipID = c.ROWID) ORDER BY c.ROWID")]

    def stored(self, label):
        return any(name.startswith(label) for name in self.names())

    def tray_messages(self):
        """The message balloons the program shows at its tray icon."""
        return [w for w in hwe2e.xdotool("search", "--onlyvisible", "--pid", str(self.p.pid))
                if hwe2e.window_type(w) == "TOOLTIP"]

    def assert_reported(self, text):
        """Reported in the program's output and, the window being hidden, at the tray icon."""
        self.assertTrue(wait_until(lambda: text in self.output()), f"{text!r} was not reported")
        self.assertTrue(wait_until(self.tray_messages), "no message at the tray icon")

    def output(self):
        with open(self.h.logs[-1], errors="replace") as f:
            return f.read()

    def debris(self):
        return query_params(
            self.db, "SELECT ROWID FROM BLOBS WHERE ClipID IS NULL OR ClipID NOT IN "
            "(SELECT ROWID FROM CLIPDATA) UNION ALL SELECT ROWID FROM CLIPDATA WHERE ROWID NOT IN "
            "(SELECT ClipID FROM BLOBS WHERE ClipID IS NOT NULL)")

    def assert_sound_store(self):
        self.assertEqual(query_params(self.db, "PRAGMA integrity_check"), [("ok",)])
        self.assertEqual(query_params(
            self.db, "SELECT ROWID, ClipID FROM BLOBS WHERE ClipID IS NULL OR ClipID NOT IN "
            "(SELECT ROWID FROM CLIPDATA)"), [], "payloads without their clip")
        self.assertEqual(query_params(
            self.db, "SELECT ROWID, Name FROM CLIPDATA WHERE ROWID NOT IN "
            "(SELECT ClipID FROM BLOBS WHERE ClipID IS NOT NULL)"), [], "clips without payload")

    def mount_small_disk(self, size):
        """The data folder on a tmpfs of `size`; skips where mounting is not permitted."""
        os.makedirs(self.h.data_dir)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0700", "tmpfs",
                            self.h.data_dir], capture_output=True, text=True)
        if r.returncode != 0:
            self.skipTest(f"a tmpfs cannot be mounted here ({r.stderr.strip()}); "
                          "run as root to test a full disk")
        self.addCleanup(subprocess.run, ["umount", "-l", self.h.data_dir])

    def test_a_full_disk_is_reported_and_copies_are_stored_once_space_returns(self):
        self.mount_small_disk("4m")
        self.prepare()
        self.start()
        self.copy("stored before the disk filled up")
        self.assertTrue(wait_until(lambda: self.stored("stored before the disk filled up")))

        filler = os.path.join(self.h.data_dir, "filler")
        with open(filler, "wb", buffering=0) as f:
            try:
                while True:
                    f.write(b"\0" * 65536)
            except OSError:
                pass
        big = text_of("copied onto a full disk", 600_000)
        self.copy(big)
        self.assert_reported("disk that holds the data folder")
        self.assertIsNone(self.p.poll(), "the program ended")
        self.assertFalse(self.stored("copied onto a full disk"))

        os.remove(filler)
        self.copy("copied after space returned")
        self.assertTrue(wait_until(lambda: self.stored("copied after space returned")),
                        f"store holds {self.names()}")
        # The copy the full disk refused waited and is there too, in the order of copying.
        names = self.names()
        self.assertEqual([n[:24] for n in names[-3:]],
                         ["stored before the disk f", "copied onto a full disk ",
                          "copied after space retur"])
        self.assertIsNone(self.p.poll(), "the program ended")
        self.assert_sound_store()

    def test_a_copy_while_another_program_holds_the_database_is_stored_after(self):
        self.prepare()
        self.start()
        # Start-up writes too: the lock comes once the program captures.
        self.copy("stored before the lock")
        self.assertTrue(wait_until(lambda: self.stored("stored before the lock")))
        other = sqlite3.connect(self.db, isolation_level=None)
        self.addCleanup(other.close)
        other.execute("BEGIN IMMEDIATE")
        self.copy("copied while the database is locked")
        self.assert_reported("another program is using the database")
        self.assertIsNone(self.p.poll(), "the program ended")
        other.execute("ROLLBACK")
        self.assertTrue(wait_until(lambda: self.stored("copied while the database is locked")),
                        f"store holds {self.names()}")
        self.assertEqual(self.names().count("copied while the database is locked"), 1)
        self.assertIsNone(self.p.poll(), "the program ended")
        self.assert_sound_store()

    def test_kills_in_the_middle_of_copies_lose_nothing_that_was_stored(self):
        self.prepare()
        rng = random.Random(os.environ.get("HWE2E_SEED") or time.time_ns())
        seen = set()
        n = 0
        for round_ in range(5):
            self.start()
            for _ in range(rng.randint(3, 6)):
                # Large enough that storing one takes a while: kills land inside a capture.
                self.copy(text_of(f"copy {n:03d}", rng.randint(200_000, 1_500_000)))
                n += 1
                time.sleep(rng.uniform(0.0, 0.25))
            seen.update(self.names())
            os.kill(self.p.pid, signal.SIGKILL)
            self.p.wait(10)
            self.owners.close()
            self.owners = ClipboardOwners(self.h.root)
            self.start()  # the start-up after a kill cleans up what the kill cut off
            with self.subTest(round=round_):
                # The clean-up runs beside the started program, within moments.
                wait_until(lambda: not self.debris(), timeout=10)
                self.assert_sound_store()
                missing = seen - set(self.names())
                self.assertFalse(missing, f"lost after kill {round_ + 1}: {sorted(missing)}")
            self.p.terminate()
            self.p.wait(10)
        self.assertGreater(len(seen), 0, "nothing was stored at all")


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
