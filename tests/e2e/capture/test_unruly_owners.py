"""Clipboard owners that never answer, answer too much or flood the list of formats cannot hold
the running program: it keeps answering (a probe over its single-instance socket is answered
by the window's thread), passes the copy over or refuses it with one message, keeps its
memory, and stores the next copy. Password managers' copies stay out of the store whatever
their hint does.

usage: test_unruly_owners.py HOARDWELL CLIP_STALLER"""

import os
import re
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest
import zlib

import hwe2e
from hwe2e import ClipboardOwners, HomeTest, query_params, wait_until

BINARY = None
STALLER = None
MB = 1024 * 1024
# The window's thread must answer the probe this quickly throughout.
ANSWER_WITHIN = 0.2


class Probe:
    """Knocks on the single-instance socket every 20 ms from a thread of its own. The program
    accepts and reads each knock on its window's thread and then closes the connection, so the
    time to that close is how long the window's thread could not run."""

    def __init__(self, path):
        self.path = path
        self.longest = 0.0
        self.knocks = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            started = time.monotonic()
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.settimeout(30)
                s.connect(self.path)
                s.sendall(b"probe\n")
                try:
                    while s.recv(64):
                        pass
                except (socket.timeout, ConnectionResetError):
                    pass
            self.longest = max(self.longest, time.monotonic() - started)
            self.knocks += 1
            self._stop.wait(0.02)

    def stop(self):
        self._stop.set()
        self._thread.join(40)
        return self.longest


def png(width, height, rgb=(20, 120, 220)):
    row = b"\x00" + bytes(rgb) * width

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    packer = zlib.compressobj(1)
    body = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", body) +
            chunk(b"IEND", b""))


def peak_memory(pid):
    """The process's peak resident memory in bytes (VmHWM)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


class UnrulyOwnerTest(HomeTest):
    def setUp(self):
        super().setUp()
        self.owners = ClipboardOwners(self.h.root)
        self.addCleanup(self.owners.close)
        self.stallers = []
        self.addCleanup(self._end_stallers)

    def _end_stallers(self):
        for p in self.stallers:
            if p.poll() is None:
                p.terminate()
            p.wait(5)
            p.stdout.close()

    def start(self, **settings):
        values = {"StartMin": "1"}
        values.update(settings)
        self.db = hwe2e.prepare_store(self.h, BINARY, values)
        self.p = hwe2e.start_in_tray(self.h, BINARY)
        self.first_new = query_params(self.db, "SELECT IFNULL(MAX(ROWID), 0) FROM CLIPDATA")[0][0]
        sockets = [os.path.join(self.h.runtime, n) for n in os.listdir(self.h.runtime)
                   if n.endswith(".sock")]
        self.assertEqual(len(sockets), 1, sockets)
        self.socket = sockets[0]

    def names(self):
        return [r[0] for r in query_params(
            self.db, "SELECT Name FROM CLIPDATA WHERE ROWID > ? ORDER BY ROWID", (self.first_new,))]

    def wait_for(self, name, timeout=15):
        self.assertTrue(wait_until(lambda: name in self.names(), timeout=timeout),
                        f"{name!r} was not captured; store holds {self.names()}")

    def log(self):
        with open(self.h.logs[-1], errors="replace") as f:
            return f.read()

    def stall(self, *args):
        """The misbehaving owner takes the clipboard."""
        p = subprocess.Popen([STALLER, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True)
        self.stallers.append(p)
        self.assertEqual(p.stdout.readline().strip(), "ready", f"{args} did not take the clipboard")
        return p

    def probed(self, action):
        """Runs `action` with the probe knocking; answers the longest wait for an answer."""
        probe = Probe(self.socket)
        try:
            action()
        finally:
            longest = probe.stop()
        self.assertGreater(probe.knocks, 0)
        return longest

    def test_owners_that_never_answer_are_passed_over_and_the_next_copy_is_stored(self):
        self.start()
        cases = [
            ("no-targets", "list of formats"),
            ("no-text", "text"),
            ("no-formats", "file list"),
            ("stall-incr", "text"),
        ]
        for number, (mode, what) in enumerate(cases):
            with self.subTest(mode=mode):
                message = f"did not send its {what} in time"
                before = self.log().count(message)

                def copy_after_a_stall():
                    self.stall(mode)
                    # The copy is given up within its budget, with one line.
                    self.assertTrue(wait_until(lambda: self.log().count(message) > before,
                                               timeout=10), self.log()[-2000:])
                    text = f"stored after {mode} {number}"
                    self.owners.copy(text.encode())
                    self.wait_for(text)

                longest = self.probed(copy_after_a_stall)
                print(f"\n  {mode}: the window's thread answered within {longest * 1000:.0f} ms",
                      file=sys.stderr)
                self.assertLess(longest, ANSWER_WITHIN)
                self.assertEqual(self.log().count(message), before + 1)
        # Nothing of the stalled copies was stored.
        self.assertEqual(self.names(), [f"stored after {m} {i}" for i, (m, _) in enumerate(cases)])

    def test_a_copy_superseded_while_its_owner_stalls_costs_nothing(self):
        self.start()

        def copy_at_once():
            self.stall("no-targets")
            self.owners.copy(b"taken at once")
            # Well within the stalled owner's budget: the new copy is read as soon as it comes.
            self.wait_for("taken at once", timeout=0.9)

        self.assertLess(self.probed(copy_at_once), ANSWER_WITHIN)
        self.assertNotIn("in time", self.log())

    def test_bogus_targets_neither_freeze_nor_flood(self):
        self.start()

        def copy():
            self.stall("bogus-targets", "200000", "text beside 200000 bogus formats")
            self.wait_for("text beside 200000 bogus formats")

        longest = self.probed(copy)
        print(f"\n  200,000 bogus targets: answered within {longest * 1000:.0f} ms",
              file=sys.stderr)
        self.assertLess(longest, ANSWER_WITHIN)
        self.assertLess(len(self.log().splitlines()), 20, self.log()[-2000:])

    def test_huge_copies_are_refused_with_the_size_and_memory_stays_bounded(self):
        self.start()
        base = peak_memory(self.p.pid)
        cases = [
            # (mode arguments, message)
            (["huge-incr", str(300 * MB)], r"its text is 300 MB, more than the 32 MB"),
            # An owner that announces little and sends much is cut off at the ceiling.
            (["huge-incr", str(100 * MB), "1000"],
             r"its text is at least 32\.\d MB, more than the 32 MB"),
        ]
        for number, (args, message) in enumerate(cases):
            with self.subTest(args=args):

                def copy():
                    self.stall(*args)
                    self.assertTrue(wait_until(lambda: re.search(message, self.log()),
                                               timeout=20), self.log()[-2000:])
                    text = f"stored after a huge copy {number}"
                    self.owners.copy(text.encode())
                    self.wait_for(text)

                longest = self.probed(copy)
                grown = peak_memory(self.p.pid) - base
                print(f"\n  {args}: answered within {longest * 1000:.0f} ms; peak memory "
                      f"{peak_memory(self.p.pid) / MB:.0f} MB ({grown / MB:+.0f} MB)",
                      file=sys.stderr)
                self.assertLess(longest, ANSWER_WITHIN)
                self.assertEqual(len(re.findall(message, self.log())), 1)
                self.assertIn("Advanced page of Tools > Options", self.log())
                self.assertLess(grown, 100 * MB)
        self.assertEqual(self.names(), ["stored after a huge copy 0", "stored after a huge copy 1"])

    def test_the_ceilings_follow_the_settings(self):
        self.start(CopyLimitMB="1", PictureLimitMP="1")
        self.stall("huge-property", str(2 * MB))
        self.assertTrue(wait_until(lambda: "its text is 2 MB, more than the 1 MB" in
                                   self.log()), self.log()[-2000:])
        self.owners.copy(b"y" * (MB // 2))
        self.wait_for("y" * 200)
        self.owners.copy(png(1200, 1000), "image/png")
        self.assertTrue(wait_until(
            lambda: "its picture has 1.2 million pixels (1200 x 1000), more than the 1 million"
            in self.log()), self.log()[-2000:])
        self.owners.copy(png(1000, 1000), "image/png")
        self.wait_for("Image 1000 x 1000")
        self.assertEqual(self.names(), ["y" * 200, "Image 1000 x 1000"])

    def test_a_7000_by_7000_picture_is_stored(self):
        self.start()
        picture = png(7000, 7000)

        def copy():
            self.owners.copy(picture, "image/png")
            self.wait_for("Image 7000 x 7000", timeout=120)

        # Storing a picture this size is work for the window's thread: measured, not bounded.
        longest = self.probed(copy)
        print(f"\n  7000 x 7000 picture: the window's thread answered within "
              f"{longest * 1000:.0f} ms; peak memory {peak_memory(self.p.pid) / MB:.0f} MB",
              file=sys.stderr)

    def test_password_managers_copies_stay_out_whatever_their_hint_does(self):
        self.start()
        cases = [
            # (owner arguments, stored)
            (["hint", "secret", "pw one"], False),
            (["hint", "Secret\n", "pw two"], False),
            (["hint", "SECRET", "pw three"], False),
            (["hint", "", "pw four"], False),
            (["hint-stall", "pw five"], False),
            (["hint-refused", "pw six"], False),
            (["hint", "public", "not a password"], True),
        ]
        expected = []
        for number, (args, stored) in enumerate(cases):
            with self.subTest(args=args):
                self.stall(*args)
                if args[0] == "hint-stall":
                    time.sleep(3)  # past its budget, so that it is given up and not replaced
                if stored:
                    self.wait_for(args[-1])
                    expected.append(args[-1])
                # The copy after it shows that it was handled.
                marker = f"after password manager copy {number}"
                self.owners.copy(marker.encode())
                self.wait_for(marker)
                expected.append(marker)
        self.assertEqual(self.names(), expected)
        blobs = b"".join(r[0] for r in query_params(self.db, "SELECT ITEM FROM BLOBS"))
        self.assertNotIn(b"pw ", blobs)


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = os.path.abspath(sys.argv.pop(1))
    STALLER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
