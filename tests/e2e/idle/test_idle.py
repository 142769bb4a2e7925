"""A program left alone in the notification area sleeps: it wakes for what happens on the
desktop (a window switch, a copy), never on a timer. The window tracker still follows every
switch of the window in front, which MagicPaste shows by pasting into the right window.

usage: test_idle.py HOARDWELL"""

import os
import re
import struct
import sys
import time
import unittest

import hwe2e
from hwe2e import HomeTest, TkEntry, active_window, visible_windows, wait_until, xdotool

BINARY = None
IDLE_SECONDS = 4


def times_scheduled(pid):
    """How often each thread of `pid` was put on a CPU (the third field of schedstat): a thread
    asleep in its event loop stays at the same count however much time passes."""
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                runs = int(f.read().split()[2])
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                counts[f"{tid} {f.read().strip()}"] = runs
        except (OSError, IndexError, ValueError):
            pass  # a thread that ended meanwhile
    return counts


def wakeups(pid, seconds):
    before = times_scheduled(pid)
    time.sleep(seconds)
    after = times_scheduled(pid)
    return {t: after[t] - before.get(t, 0) for t in after if after[t] != before.get(t, 0)}


# What only sending mail and playing sounds need: the network library with its TLS and Kerberos
# companions, Qt Multimedia and the sound server's client.
LAZY = re.compile(r"/(libcurl[\w-]*|libgnutls|libssh2|libldap[\w.-]*|librtmp|libQt6Multimedia"
                  r"|libpulse[\w.-]*)\.so[.\d]*$")


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}


def silent_wav(path):
    """A tenth of a second of silence, 8 kHz 8-bit mono."""
    samples = bytes([128]) * 800
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 1, 8000, 8000, 1, 8) + b"data" +
                struct.pack("<I", len(samples)) + samples)
    return path


class IdleTest(HomeTest):
    def start(self, **settings):
        hwe2e.prepare_store(self.h, BINARY, {"StartMin": "1", **settings})
        self.p = hwe2e.start_in_tray(self.h, BINARY)

    def test_an_idle_program_does_not_wake(self):
        self.start()
        # Start-up work that finishes late (the first look at the window in front, a store
        # checkpoint) is over well within this.
        time.sleep(2)
        woke = wakeups(self.p.pid, IDLE_SECONDS)
        # Polling at any rate of 1 Hz or more wakes the program several times here; one stray
        # wakeup (a reply to something that came just before) is tolerated.
        self.assertLessEqual(sum(woke.values()), 1,
                             f"woke over {IDLE_SECONDS} idle s: {woke}")

    def test_mail_and_sound_libraries_wait_for_their_first_use(self):
        wav = silent_wav(os.path.join(self.h.root, "captured.wav"))
        self.start(PlayWav="1", WavFile=wav)
        lazy = sorted(f for f in mapped_files(self.p.pid) if LAZY.search(f))
        self.assertEqual(lazy, [], "mapped at start")

        # The first capture plays the sound: its module comes in then, and the program lives on
        # (a machine without a sound server plays nothing).
        owners = hwe2e.ClipboardOwners(self.h.root)
        self.addCleanup(owners.close)
        owners.copy(b"a copy with a sound")
        self.assertTrue(wait_until(
            lambda: any(f.endswith("/hoardwell-sound.so") for f in mapped_files(self.p.pid)),
            timeout=15), "the sound module was not loaded for the first sound")
        time.sleep(1)
        self.assertIsNone(self.p.poll())
        self.assertFalse(any("libcurl" in f for f in mapped_files(self.p.pid)))

    def test_idle_with_a_window_in_front_and_after_switches(self):
        self.start(MagicPaste="1")
        first = TkEntry(self.h.root, "hw-idle-first")
        self.addCleanup(first.close)
        second = TkEntry(self.h.root, "hw-idle-second")
        self.addCleanup(second.close)
        for entry in (first, second, first):
            self.assertTrue(entry.activate())
        time.sleep(2)
        woke = wakeups(self.p.pid, IDLE_SECONDS)
        self.assertLessEqual(sum(woke.values()), 1,
                             f"woke over {IDLE_SECONDS} idle s: {woke}")

    def show_main_window(self):
        self.assertEqual(hwe2e.run_ok(self.h, BINARY), 0)
        self.assertTrue(wait_until(lambda: visible_windows(self.p.pid)), "window did not come")
        main = visible_windows(self.p.pid)[0]
        xdotool("windowactivate", "--sync", main)
        self.assertTrue(wait_until(lambda: active_window() == main))
        return main

    def test_magic_paste_goes_to_the_window_last_in_front(self):
        # Two clips, so that each delivery gives a text of its own.
        self.start(MagicPaste="1")
        owners = hwe2e.ClipboardOwners(self.h.root)
        self.addCleanup(owners.close)
        db = hwe2e.db_path(self.h)
        for text in ("the older clip", "the newest clip"):
            owners.copy(text.encode())
            self.assertTrue(wait_until(lambda: hwe2e.query_params(
                db, "SELECT 1 FROM CLIPDATA WHERE Name=?", (text,))), f"{text!r} not captured")
        owners.close()
        first = TkEntry(self.h.root, "hw-track-first")
        self.addCleanup(first.close)
        second = TkEntry(self.h.root, "hw-track-second")
        self.addCleanup(second.close)

        # Switched to the second entry, then back to the first: the program's window comes
        # right after, with no pause for a timer to notice.
        self.assertTrue(second.activate())
        self.assertTrue(first.activate())
        main = self.show_main_window()
        xdotool("key", "alt+Down")
        self.assertTrue(first.wait_text("the newest clip"), f"first holds {first.text()!r}")
        self.assertEqual(second.text(), "")

        self.assertTrue(second.activate())
        xdotool("windowactivate", "--sync", main)
        self.assertTrue(wait_until(lambda: active_window() == main))
        xdotool("key", "alt+Down")
        self.assertTrue(second.wait_text("the older clip"), f"second holds {second.text()!r}")


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
