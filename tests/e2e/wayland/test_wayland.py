"""The Wayland side on a headless sway session: copies made by other programs are stored with
the title of the window in front, an owner that never answers does not hold the program, and
typed and pasted text reaches a GTK entry exactly.

usage: test_wayland.py HOARDWELL WL_OFFER WL_TYPE"""

import glob
import json
import os
import sqlite3
import struct
import subprocess
import sys
import time
import unittest
import zlib

import hwe2e
from hwe2e import HomeTest, wait_until

BINARY = WL_OFFER = WL_TYPE = None
USER = os.environ.get("HOARDWELL_WAYLAND_USER")  # set when the session belongs to another user
SOURCE = "hw-wayland-source"


def png(width, height, rgb=(10, 200, 30)):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


class WaylandTest(HomeTest):
    def setUp(self):
        super().setUp()
        env = self.h.env
        env.pop("DISPLAY", None)
        env.update(WAYLAND_DISPLAY=os.environ["WAYLAND_DISPLAY"], LANG="C.UTF-8",
                   QT_QPA_PLATFORM="wayland", GDK_BACKEND="wayland")
        socks = glob.glob(os.path.join(os.path.dirname(env["WAYLAND_DISPLAY"]), "sway-ipc.*"))
        if socks:
            env["SWAYSOCK"] = socks[0]
        if USER:
            subprocess.run(["chown", "-R", USER + ":", self.h.root], check=True)
        self.extra = []  # clipboard owners and windows started here
        self.addCleanup(self._stop_extra)
        # The seat keeps a keyboard throughout, as on a desktop: helpers that type come and go
        # without each making the windows bind their keyboard anew.
        keyboard = self.popen(WL_TYPE, "hold", stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              env={**self.h.env, "QT_QPA_PLATFORM": "offscreen"})
        self.assertEqual(keyboard.stdout.readline().strip(), b"ready")
        keyboard.stdout.close()
        self.addCleanup(keyboard.stdin.close)

    def _stop_extra(self):
        for p in self.extra:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    def argv(self, *cmd):
        as_user = ["setpriv", f"--reuid={USER}", f"--regid={USER}", "--init-groups"] if USER else []
        return [*as_user, *cmd]

    def popen(self, *cmd, **kw):
        p = subprocess.Popen(self.argv(*cmd), **{"env": self.h.env, **kw})
        self.extra.append(p)
        return p

    def run_as(self, *cmd, timeout=30, **extra_env):
        return subprocess.run(self.argv(*cmd), env={**self.h.env, **extra_env},
                              capture_output=True, timeout=timeout)

    def file(self, name, data):
        path = os.path.join(self.h.root, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o644)
        return path

    # ---- the program and its store ----

    def start_program(self):
        log = os.path.join(self.h.root, f"hoardwell-{len(self.h.logs)}.log")
        with open(log, "wb") as out:
            # Drawn through Qt's Wayland plugin, as users run it: its own windows are toplevels
            # of the session too.
            p = subprocess.Popen(self.argv(BINARY),
                                 env={**self.h.env, "HOARDWELL_DEBUG_CLIPBOARD": "1"},
                                 stdout=out, stderr=subprocess.STDOUT)
        self.h.procs.append(p)
        self.h.logs.append(log)
        return p

    def start(self):
        self.db = hwe2e.db_path(self.h)
        self.p = self.start_program()
        self.assertTrue(wait_until(lambda: os.path.exists(self.db), timeout=30),
                        "the program made no store")
        self.first_new = 0
        self.window = self.open_entry(SOURCE)
        # Ready once a copy is seen: the watch is running.
        n = 0

        def probe():
            nonlocal n
            n += 1
            self.focus(SOURCE)
            self.wl_copy(f"ready probe {n}".encode())
            return wait_until(lambda: any(x.startswith("ready probe") for x in self.names()), 1)
        if not wait_until(probe, timeout=30):
            tree = self.tree()
            titles = [l.strip() for l in tree.splitlines() if '"name"' in l or "focused\": true" in l]
            self.fail(f"the program never stored a copy; windows: {titles}; store: {self.names()}")
        self.first_new = self.query("SELECT MAX(ROWID) FROM CLIPDATA")[0][0]

    def changes_seen(self):
        """Clipboard changes the program has handled (from its trace)."""
        with open(self.h.logs[-1], "rb") as f:
            return sum(1 for line in f if line.rstrip().endswith(b" ms: change"))

    def query(self, sql, params=()):
        # Read-only, so that no journal file of ours (root's, in CI) locks the program out.
        con = sqlite3.connect(f"file:{self.db}?mode=ro", uri=True)
        try:
            return con.execute(sql, params).fetchall()
        finally:
            con.close()

    def clips(self):
        return self.query(
            "SELECT Name, Type, IFNULL(Window, ''), Size, IFNULL(URL, ''), "
            "IFNULL(Notes, ''), ROWID FROM CLIPDATA WHERE ROWID > ? ORDER BY ROWID",
            (self.first_new,))

    def names(self):
        try:
            return [c[0] for c in self.clips()]
        except Exception:  # the store is still being made
            return []

    def wait_for(self, name, timeout=15):
        self.assertTrue(wait_until(lambda: name in self.names(), timeout=timeout),
                        f"{name!r} was not captured; store holds {self.names()}")
        return [c for c in self.clips() if c[0] == name][-1]

    # ---- other programs ----

    def open_entry(self, title):
        out = os.path.join(self.h.root, f"entry-{len(self.extra)}.txt")
        f = open(out, "wb")
        self.addCleanup(f.close)
        p = self.popen("zenity", "--entry", "--title", title, stdout=f,
                       stderr=subprocess.DEVNULL)
        p.output = out
        self.assertTrue(wait_until(lambda: self.focus(title), timeout=20),
                        f"the window {title!r} did not appear")
        return p

    def tree(self):
        return self.run_as("swaymsg", "-t", "get_tree").stdout.decode()

    def focus(self, title):
        r = self.run_as("swaymsg", f'[title="^{title}$"] focus')
        return r.returncode == 0

    def wl_copy(self, data, mime=None):
        cmd = ["wl-copy", "--foreground"] + (["--type", mime] if mime else [])
        p = self.popen(*cmd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        p.stdin.write(data)
        p.stdin.close()
        return p

    def offer(self, *args):
        p = self.popen(WL_OFFER, *args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = p.stdout.readline()
        p.stdout.close()
        self.assertEqual(line.strip(), b"ready", p.stderr.read() if p.poll() else line)
        p.stderr.close()
        return p


class CaptureTest(WaylandTest):
    def test_each_kind_of_copy_is_stored_with_the_window_in_front(self):
        self.start()
        self.focus(SOURCE)
        text = "Copied under Wayland: Grüße, 5 €"
        self.wl_copy(text.encode())
        name, kind, window, size, url, _, _ = self.wait_for(text)
        self.assertEqual((kind, window, url), ("Text", SOURCE, ""))

        html = "<meta charset=\"utf-8\"><b>Bold</b> from a page"
        self.offer("text/html", self.file("page.html", html.encode("utf-16-le")),
                   "text/x-moz-url-priv",
                   self.file("src", "https://example.org/p?a=1&b=2".encode("utf-16-le")),
                   "text/plain;charset=utf-8", self.file("text", b"Bold from a page"))
        _, kind, window, _, url, notes, _ = self.wait_for("Bold from a page")
        self.assertEqual((kind, window, url), ("Text", SOURCE, "https://example.org/p?a=1&b=2"))
        self.assertIn("<b>Bold</b> from a page", notes)

        self.wl_copy(png(7, 5), "image/png")
        _, kind, window, *_ = self.wait_for("Image 7 x 5")
        self.assertEqual((kind, window), ("Bitmap", SOURCE))

        self.wl_copy(b"file:///tmp/a%20b.txt\r\nfile:///tmp/c\r\n", "text/uri-list")
        _, kind, window, *_ = self.wait_for("/tmp/a b.txt  /tmp/c  ")
        self.assertEqual((kind, window), ("Drop Files", SOURCE))

    def test_the_window_in_front_is_told_apart_from_ours(self):
        self.start()
        # Another program's second window: its own title, not taken for one of ours.
        self.open_entry("hw-wayland-second")
        self.wl_copy(b"copied in the second window")
        _, kind, window, *_ = self.wait_for("copied in the second window")
        self.assertEqual((kind, window), ("Text", "hw-wayland-second"))
        self.focus(SOURCE)
        self.wl_copy(b"copied in the first window again")
        self.assertEqual(self.wait_for("copied in the first window again")[2], SOURCE)
        # A copy made while our own window is in front is ours, as on X11; the next one in
        # another window is stored again.
        self.assertTrue(self.focus("Hoardwell.*"), self.tree())
        seen = self.changes_seen()
        self.wl_copy(b"copied with our window in front")
        self.assertTrue(wait_until(lambda: self.changes_seen() > seen, timeout=10),
                        "the program never saw the copy")
        self.focus(SOURCE)
        self.wl_copy(b"copied after our window")
        self.wait_for("copied after our window")
        self.assertNotIn("copied with our window in front", self.names())


    def test_an_owner_that_never_answers_does_not_hold_the_program(self):
        self.start()
        self.focus(SOURCE)
        # The stalled read is given up at its time limit; the copy after it is stored.
        self.offer("--stall", "text/plain;charset=utf-8", "text/html",
                   self.file("h.html", b"<i>never read</i>"))
        time.sleep(0.5)
        started = time.monotonic()
        self.wl_copy(b"after the stalled copy")
        self.wait_for("after the stalled copy", timeout=10)
        self.assertLess(time.monotonic() - started, 6)
        # A stalled copy left alone costs its limit and no more.
        self.offer("--stall", "text/plain;charset=utf-8")
        time.sleep(4)
        self.wl_copy(b"well after the stalled copy")
        started = time.monotonic()
        self.wait_for("well after the stalled copy", timeout=10)
        self.assertLess(time.monotonic() - started, 3)
        self.assertNotIn("never read", " ".join(self.names()))
        self.assertIsNone(self.p.poll(), "the program ended")


class TypingTest(WaylandTest):
    def entry_text(self, entry):
        self.assertTrue(wait_until(lambda: entry.poll() is not None, timeout=15),
                        "the entry never got Enter")
        with open(entry.output, "rb") as f:
            return f.read().decode("utf-8").rstrip("\n")

    def test_typed_and_pasted_text_arrives_exactly(self):
        for mode, text in [("type", "Grüße aus Köln: 5 € — ½ café"),
                           ("type", "plain ASCII, symbols ~!@#$%^&*()_+{}|:\"<>?`'[]\\;,./"),
                           # Outside the keys bound from the start: bound while typing,
                           # more of them than there are spare keys.
                           ("type", "CJK and more: 漢字かな 한국어 → ✓ Ωλ"),
                           ("type", "日本語のテキストを入力します。中文输入测试，"
                                    "한국어 입력 테스트 ДобрыйДень αβγδεζηθ"),
                           ("paste", "Pasted: Ça coûte 5 € — ½ ~!@#")]:
            with self.subTest(mode=mode, text=text):
                entry = self.open_entry(f"hw-wayland-{mode}")
                # The helper draws nothing: no window of its own takes the focus.
                r = self.run_as(WL_TYPE, mode, text, QT_QPA_PLATFORM="offscreen")
                self.assertEqual(r.returncode, 0, r.stderr)
                r = self.run_as(WL_TYPE, "type", "\n", QT_QPA_PLATFORM="offscreen")
                self.assertEqual(self.entry_text(entry), text)


class CommandLineTest(WaylandTest):
    """What a compositor's key binding runs: the command line against the running program."""

    def hw(self, *args):
        r = self.run_as(BINARY, *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def enter(self):
        r = self.run_as(WL_TYPE, "type", "\n", QT_QPA_PLATFORM="offscreen")
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_paste_type_and_picker_deliver_into_the_window_in_front(self):
        self.start()
        for command, text in [("paste", "Pasted by command: Grüße, Ça coûte 5 € — ½ ~!@#"),
                              ("type", "Typed by command: Köln ½ € ~`'\"<>|")]:
            with self.subTest(command=command):
                clip = json.loads(self.hw("add", text, "--json"))["id"]
                entry = self.open_entry(f"hw-wayland-cli-{command}")
                self.hw(command, str(clip))
                self.enter()
                self.assertEqual(TypingTest.entry_text(self, entry), text)

        # The picker opens in front, takes the search typed into it, and Enter pastes the clip
        # found into the window that was in front before it.
        text = "Chosen in the picker: Straße ½ €"
        self.hw("add", text)
        entry = self.open_entry("hw-wayland-cli-picker")
        self.hw("picker")
        self.assertTrue(wait_until(lambda: not self.focused_is("hw-wayland-cli-picker"), 10),
                        "the picker did not take the focus")
        r = self.run_as(WL_TYPE, "type", "Straße", QT_QPA_PLATFORM="offscreen")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.enter()
        self.assertTrue(wait_until(lambda: self.focused_is("hw-wayland-cli-picker"), 10),
                        "the entry did not get the focus back")
        self.enter()
        self.assertEqual(TypingTest.entry_text(self, entry), text)

    def focused_is(self, title):
        tree = json.loads(self.tree())

        def focused(node):
            if node.get("focused"):
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = focused(child)
                if found:
                    return found
            return None
        node = focused(tree)
        return bool(node) and node.get("name") == title


def main():
    global BINARY, WL_OFFER, WL_TYPE
    # scripts/test names its session apart, so that no other test mistakes it for the desktop.
    if os.environ.get("HOARDWELL_TEST_WAYLAND_DISPLAY"):
        os.environ["WAYLAND_DISPLAY"] = os.environ["HOARDWELL_TEST_WAYLAND_DISPLAY"]
    if not os.environ.get("WAYLAND_DISPLAY"):
        print("no WAYLAND_DISPLAY: these tests need the sway session of scripts/test")
        raise SystemExit(hwe2e.SKIP)
    BINARY, WL_OFFER, WL_TYPE = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
