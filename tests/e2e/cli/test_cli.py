"""The command line against the real program: each command with the program running, the
reading commands and the refusals without it, the help and version without a display, and
malformed requests on the program's socket.

usage: test_cli.py HOARDWELL"""

import json
import os
import socket
import struct
import subprocess
import sys
import unittest
import zlib

import hwe2e
from hwe2e import (ClipboardOwners, HomeTest, TkEntry, clipboard_text, query_params,
                   visible_windows, wait_until)

BINARY = None
TARGET = "hw-e2e-cli-target"
SOCKET_NAME = "Hoardwell_Single_Instance.sock"


def png_image(width, height):
    """A red picture as PNG bytes."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + b"\xff\0\0" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def frame(head, body=b""):
    return b"HWQ1 %d %d\n" % (len(head), len(body)) + head + body


class CliTest(HomeTest):
    def hw(self, *args, stdin=None, env=None, timeout=60):
        return subprocess.run([BINARY, *args], env=env or self.h.env, input=stdin,
                              capture_output=True, timeout=timeout)

    def hw_json(self, *args, **kw):
        r = self.hw(*args, "--json", **kw)
        self.assertEqual(r.returncode, 0, r.stderr)
        answer = json.loads(r.stdout)
        self.assertTrue(answer["ok"])
        return answer

    def start(self):
        """The program with a store, running in the tray; the store's path."""
        self.db = hwe2e.prepare_store(self.h, BINARY, {"StartMin": "1"})
        self.p = hwe2e.start_in_tray(self.h, BINARY)
        return self.db

    def clip(self, clip_id):
        rows = query_params(self.db, "SELECT CatID, Name, Window, Type FROM CLIPDATA WHERE ROWID=?",
                            (clip_id,))
        return rows[0] if rows else None

    def category(self, name):
        return query_params(self.db, "SELECT ROWID FROM CATEGORIES WHERE CatName=?", (name,))[0][0]


class WithoutProgram(CliTest):
    def test_help_and_version_need_no_display(self):
        env = dict(self.h.env)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        r = self.hw("--version", env=env)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"Hoardwell 4.0.0\n", b""))
        r = self.hw("--help", env=env)
        self.assertEqual(r.returncode, 0)
        for command in (b"add", b"list", b"read ID", b"search TEXT", b"copy ID", b"paste ID",
                        b"type ID", b"show", b"hide", b"picker", b"capture on|off|toggle",
                        b"quit", b"--json", b"-LOCAL"):
            self.assertIn(command, r.stdout)
        # Commands without a display: refused or read, never a display error.
        self.assertEqual(self.hw("show", env=env).returncode, 1)

    def test_wrong_use_exits_2_with_the_reason(self):
        cases = [
            (["frobnicate"], b"no command \"frobnicate\""),
            (["read"], b"needs one clip id"),
            (["read", "12x"], b"is no clip id"),
            (["read", "1", "--rtf", "--html"], b"one at a time"),
            (["read", "1", "--image", "out.gif"], b".png"),
            (["list", "--limit", "0"], b"--limit"),
            (["list", "--limit"], b"needs a value"),
            (["search"], b"needs the text"),
            (["search", "x", "--in", "text,body"], b"--in"),
            (["capture", "maybe"], b"on, off or toggle"),
            (["show", "now"], b"takes no"),
            (["list", "--rtf"], b"takes no option"),
        ]
        for args, reason in cases:
            with self.subTest(args=args):
                r = self.hw(*args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(reason, r.stderr)
                self.assertEqual(r.stdout, b"")
        r = self.hw("capture", "maybe", "--json")
        self.assertEqual(r.returncode, 2)
        self.assertEqual(json.loads(r.stdout)["ok"], False)

    def test_reading_commands_work_on_the_store_and_changing_ones_are_refused(self):
        db = hwe2e.prepare_store(self.h, BINARY)
        # Clips a first run captured: a welcome clip may be there; add ours through the
        # program, then end it.
        p = self.h.start(BINARY)
        self.assertTrue(wait_until(lambda: visible_windows(p.pid), timeout=30))
        first = self.hw("add", "alpha text")
        second = self.hw("add", "beta text")
        self.assertEqual((first.returncode, second.returncode), (0, 0), first.stderr + second.stderr)
        ids = [int(first.stdout), int(second.stdout)]
        self.assertEqual(self.hw("quit").returncode, 0)
        self.assertTrue(wait_until(lambda: p.poll() is not None, timeout=20))
        before = os.stat(db).st_mtime_ns

        listed = self.hw("list", "--limit", "2")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        lines = listed.stdout.decode().splitlines()
        self.assertEqual([int(line.split("\t")[0]) for line in lines], ids[::-1])
        self.assertEqual(lines[0].split("\t")[1], "Text")
        self.assertEqual(lines[0].split("\t")[3], "beta text")
        self.assertEqual(self.hw("read", str(ids[0])).stdout, b"alpha text")
        found = self.hw_json("search", "ALPHA")
        self.assertEqual([c["id"] for c in found["clips"]], [ids[0]])

        for args in (["add", "x"], ["copy", str(ids[0])], ["show"], ["capture", "off"],
                     ["quit"]):
            with self.subTest(args=args):
                r = self.hw(*args)
                self.assertEqual(r.returncode, 1)
                self.assertIn(b"Hoardwell is not running", r.stderr)
        # Only read: the store file is untouched and no program started.
        self.assertEqual(os.stat(db).st_mtime_ns, before)
        self.assertEqual(query_params(db, "SELECT COUNT(*) FROM CLIPDATA WHERE Name='x'"), [(0,)])

    def test_no_store_yet(self):
        r = self.hw("list")
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"not running", r.stderr)
        self.assertFalse(os.path.exists(self.h.data_dir), "reading created the data folder")


class WithProgram(CliTest):
    def test_add_stores_as_a_capture_from_our_window(self):
        self.start()
        r = self.hw("add", "hello", "from", "the", "shell")
        self.assertEqual(r.returncode, 0, r.stderr)
        clip_id = int(r.stdout)
        default = int(hwe2e.setting(self.db, "DefCat40"))
        self.assertEqual(self.clip(clip_id), (default, "hello from the shell", "Hoardwell", "Text"))
        # Standard input, with "-" and without words; lines kept.
        for args in ((), ("-",)):
            text = f"line one\nline two {len(args)}\n"
            r = self.hw("add", *args, stdin=text.encode())
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(self.hw("read", r.stdout.decode().strip()).stdout.decode(), text)
        # The same text again is a repeat, as with a copy.
        again = self.hw("add", "line one\nline two 1\n")
        self.assertEqual(again.returncode, 1)
        self.assertIn(b"same as the last clip", again.stderr)
        # Into a category by its name, letter case aside; a wrong name is refused.
        trash = self.category("Trash")
        answer = self.hw_json("add", "to the bin", "--category", "trash")
        self.assertEqual(self.clip(answer["id"])[0], trash)
        r = self.hw("add", "x", "--category", "Nowhere")
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"no category \"Nowhere\"", r.stderr)

    def test_list_read_and_search_answer_from_the_live_program(self):
        self.start()
        a = self.hw_json("add", "Needle in the text")["id"]
        b = self.hw_json("add", "plain\there")["id"]
        c = self.hw_json("add", "deleted needle", "--category", "Trash")["id"]
        listed = self.hw_json("list", "--limit", "2")["clips"]
        self.assertEqual([x["id"] for x in listed], [b, a])
        self.assertEqual(listed[0]["window"], "Hoardwell")
        # Without --category the Trash is left out; named, it is listed.
        self.assertNotIn(c, [x["id"] for x in self.hw_json("list")["clips"]])
        self.assertEqual([x["id"] for x in self.hw_json("list", "--category", "Trash")["clips"]],
                         [c])
        # One line a clip: the tab inside a name does not split it.
        line = self.hw("list", "--limit", "1").stdout.decode()
        self.assertEqual(line.count("\n"), 1)
        self.assertEqual(line.rstrip("\n").split("\t")[3], "plain here")
        self.assertEqual(self.hw_json("read", str(a))["text"], "Needle in the text")
        rtf = self.hw("read", str(a), "--rtf")
        self.assertTrue(rtf.stdout.startswith(b"{\\rtf1"), rtf.stdout[:40])
        self.assertEqual(self.hw("read", str(a), "--html").returncode, 1)
        self.assertEqual(self.hw("read", "999999").returncode, 1)
        self.assertEqual([x["id"] for x in self.hw_json("search", "needle")["clips"]], [a])
        by_window = self.hw_json("search", "hoardwell", "--in", "url,window")["clips"]
        self.assertLessEqual({a, b}, {x["id"] for x in by_window})
        self.assertEqual([x["id"] for x in self.hw_json("search", "plain", "--in", "name")["clips"]],
                         [b])
        self.assertEqual(self.hw_json("search", "plain", "--in", "url,comments")["clips"], [])

    def test_read_image_writes_the_picture(self):
        self.start()
        owners = ClipboardOwners(self.h.root)
        self.addCleanup(owners.close)
        owners.copy(png_image(7, 5), "image/png")
        clip_id = wait_until(lambda: query_params(
            self.db, "SELECT ROWID FROM CLIPDATA WHERE Type='Bitmap'"))
        self.assertTrue(clip_id, "the picture was not captured")
        clip_id = str(clip_id[0][0])
        out = os.path.join(self.h.root, "out.png")
        answer = self.hw_json("read", clip_id, "--image", out)
        self.assertEqual(answer["file"], out)
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", data[16:24]), (7, 5))
        r = self.hw("read", clip_id)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"--image", r.stderr)

    def test_copy_paste_and_type_deliver_like_the_hotkeys(self):
        self.start()
        copied = self.hw_json("add", "copied by command")["id"]
        pasted = self.hw_json("add", "pasted by command")["id"]
        typed = self.hw_json("add", "Typed: A-z 1!")["id"]
        count = query_params(self.db, "SELECT COUNT(*) FROM CLIPDATA")[0][0]
        entry = TkEntry(self.h.root, TARGET)
        self.addCleanup(entry.close)

        self.assertEqual(self.hw("copy", str(copied)).returncode, 0)
        self.assertEqual(clipboard_text(), "copied by command")
        entry.activate()
        self.assertEqual(self.hw("paste", str(pasted)).returncode, 0)
        self.assertTrue(entry.wait_text("pasted by command"), entry.text())
        entry.clear()
        entry.activate()
        self.assertEqual(self.hw("type", str(typed)).returncode, 0)
        self.assertTrue(entry.wait_text("Typed: A-z 1!"), entry.text())
        # Giving clips back is never captured again.
        self.assertEqual(query_params(self.db, "SELECT COUNT(*) FROM CLIPDATA")[0][0], count)
        r = self.hw("paste", "999999")
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"no clip 999999", r.stderr)

    def test_window_picker_and_capture_commands(self):
        self.start()
        self.assertEqual(visible_windows(self.p.pid), [])
        self.assertEqual(self.hw("show").returncode, 0)
        self.assertTrue(wait_until(lambda: visible_windows(self.p.pid)))
        self.assertEqual(self.hw("hide").returncode, 0)
        self.assertTrue(wait_until(lambda: not visible_windows(self.p.pid)))
        # The bare program still brings the running one forward.
        self.assertEqual(self.hw().returncode, 0)
        self.assertTrue(wait_until(lambda: visible_windows(self.p.pid)))
        self.hw("hide")

        # The picker opens over the window in front and pastes the clip chosen there.
        self.hw("add", "chosen in the picker")
        entry = TkEntry(self.h.root, TARGET)
        self.addCleanup(entry.close)
        self.assertEqual(self.hw("picker").returncode, 0)
        picker = wait_until(lambda: hwe2e.xdotool(
            "search", "--all", "--onlyvisible", "--pid", str(self.p.pid), "--name", "^PastePicker"))
        self.assertTrue(picker, "the picker did not open")
        self.assertTrue(wait_until(lambda: hwe2e.active_window() == picker[0]), "picker has no focus")
        hwe2e.xdotool("key", "Return")
        self.assertTrue(entry.wait_text("chosen in the picker"), entry.text())

        self.assertEqual(self.hw_json("capture", "off")["capture"], False)
        self.assertEqual(hwe2e.setting(self.db, "CaptureOff"), "1")
        owners = ClipboardOwners(self.h.root)
        self.addCleanup(owners.close)
        owners.copy(b"copied while capture is off")
        self.assertEqual(self.hw_json("capture", "toggle")["capture"], True)
        self.assertEqual(self.hw("capture", "on").stdout, b"Capture is on\n")
        owners.copy(b"copied with capture on")
        self.assertTrue(wait_until(lambda: query_params(
            self.db, "SELECT 1 FROM CLIPDATA WHERE Name='copied with capture on'")))
        self.assertEqual(query_params(
            self.db, "SELECT 1 FROM CLIPDATA WHERE Name='copied while capture is off'"), [])

    def test_quit_runs_the_closing_sequence_and_returns_once_ended(self):
        self.start()
        hwe2e.put_settings(self.db, {"Backup": "1"})
        # The setting is read at start: start anew to use it.
        self.assertEqual(self.hw("quit").returncode, 0)
        # Back once the program has let go of its name: a new start can follow at once.
        self.assertFalse(os.path.exists(os.path.join(self.h.runtime, SOCKET_NAME)))
        self.assertEqual(self.p.wait(10), 0)
        self.p = hwe2e.start_in_tray(self.h, BINARY)
        self.assertEqual(self.hw_json("quit"), {"ok": True})
        self.assertEqual(self.p.wait(10), 0)
        backups = os.path.join(self.h.data_dir, "Backups")
        self.assertTrue(os.path.isdir(backups) and os.listdir(backups), "no backup at closing")
        self.assertFalse(os.path.exists(os.path.join(self.h.runtime, SOCKET_NAME)))

    def test_the_socket_answers_malformed_requests_and_keeps_working(self):
        self.start()
        path = os.path.join(self.h.runtime, SOCKET_NAME)
        cases = [
            (b"HWQ1 x 0\n", 2, b"HWQ1 <head> <body>"),
            (b"HWQ1 5 99999999999\n", 2, b"32 MB"),
            (frame(b"notjson"), 2, b"not a JSON object"),
            (frame(b'{"argv":["rm","-rf"]}'), 2, b"no command"),
            (frame(b'{"argv":["read","abc"]}'), 2, b"is no clip id"),
            (frame(b'{"argv":["list"]}') + b"more", 2, b"more bytes than"),
        ]
        for request, status, reason in cases:
            with self.subTest(request=request):
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.settimeout(10)
                s.connect(path)
                s.sendall(request)
                answer = b""
                while True:
                    part = s.recv(65536)
                    if not part:
                        break
                    answer += part
                s.close()
                head, _, rest = answer.partition(b"\n")
                self.assertEqual(head.split()[:2], [b"HWA1", str(status).encode()], answer)
                self.assertIn(reason, rest)
        # A peer that stalls halfway does not hold the program up.
        stalled = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        stalled.connect(path)
        stalled.sendall(b"HWQ1 100 0\n{\"argv\"")
        self.addCleanup(stalled.close)
        r = self.hw("list", "--json", timeout=10)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(json.loads(r.stdout)["ok"])
        # and the old activate message still works
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(path)
        s.sendall(b"Hoardwell_Activate_Message\n")
        s.close()
        self.assertTrue(wait_until(lambda: visible_windows(self.p.pid)))


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = sys.argv.pop(1)
    unittest.main()
