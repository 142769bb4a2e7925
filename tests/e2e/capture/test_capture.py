"""Copies made by other programs reach the store of the running program: each kind of content
once, with its source window, size and address; nothing while capture is off.

usage: test_capture.py HOARDWELL CLIP_OWNER"""

import os
import struct
import subprocess
import sys
import unittest
import zlib

import hwe2e
from hwe2e import (ClipboardOwners, HomeTest, TkEntry, active_window, query_params, setting,
                   visible_windows, wait_until, xdotool)

BINARY = None
CLIP_OWNER = None
SOURCE = "hw-e2e-source"


def png(width, height, rgb=(200, 10, 30)):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def utf16le(text):
    return text.encode("utf-16-le")


class CaptureTest(HomeTest):
    def setUp(self):
        super().setUp()
        self.owners = ClipboardOwners(self.h.root, CLIP_OWNER)
        self.addCleanup(self.owners.close)

    def start(self, with_source=True, **settings):
        values = {"StartMin": "1"}
        values.update(settings)
        self.db = hwe2e.prepare_store(self.h, BINARY, values)
        self.p = hwe2e.start_in_tray(self.h, BINARY)
        self.first_new = query_params(self.db, "SELECT IFNULL(MAX(ROWID), 0) FROM CLIPDATA")[0][0]
        if with_source:
            self.source = TkEntry(self.h.root, SOURCE)
            self.addCleanup(self.source.close)

    def clips(self):
        """The clips captured since the start: (Name, Type, Window, CatID, Size, URL, Notes)."""
        return query_params(
            self.db, "SELECT Name, Type, IFNULL(Window, ''), CatID, Size, IFNULL(URL, ''), "
            "IFNULL(Notes, ''), ROWID FROM CLIPDATA WHERE ROWID > ? ORDER BY ROWID",
            (self.first_new,))

    def names(self):
        return [c[0] for c in self.clips()]

    def wait_for(self, name, timeout=15):
        self.assertTrue(wait_until(lambda: name in self.names(), timeout=timeout),
                        f"{name!r} was not captured; store holds {self.names()}")
        return [c for c in self.clips() if c[0] == name][-1]

    def payload(self, rowid):
        return query_params(self.db, "SELECT ITEM FROM BLOBS WHERE ClipID = ?", (rowid,))

    def copy_text(self, text):
        self.source.activate()
        self.owners.copy(text.encode("utf-8"))

    def test_text_is_stored_once_with_its_window_size_and_category(self):
        self.start()
        text = "Captured from another program, 100% by xclip."
        self.copy_text(text)
        name, kind, window, cat, size, url, _, rowid = self.wait_for(text)
        self.assertEqual(kind, "Text")
        self.assertEqual(window, SOURCE)
        self.assertEqual(str(cat), setting(self.db, "DefCat40"))
        self.assertEqual(url, "")
        blobs = self.payload(rowid)
        self.assertEqual(len(blobs), 1)
        self.assertTrue(blobs[0][0].startswith(b"{\\rtf"), blobs[0][0][:40])
        self.assertEqual(size, len(blobs[0][0]), "Size is the byte length of the RTF payload")

        # The same text again is no new clip, and a different text right after it is one.
        self.copy_text(text)
        self.copy_text("a second text")
        self.wait_for("a second text")
        self.assertEqual(self.names(), [text, "a second text"])

        # A text starting with an address keeps the address alone as its URL.
        self.copy_text("https://example.org/a?b=1 was the page")
        clip = self.wait_for("https://example.org/a?b=1 was the page")
        self.assertEqual(clip[5], "https://example.org/a?b=1")

    def test_a_copy_right_after_a_repeated_one_is_stored(self):
        # The repeat is not captured and leaves nothing to wait for; the next copy starts as
        # soon as the repeat holds the clipboard, as a user's quick copies do.
        self.start()
        texts = [f"copied quickly {i}" for i in range(6)]
        self.copy_text(texts[0])
        self.wait_for(texts[0])
        for before, text in zip(texts, texts[1:]):
            self.copy_text(before)
            self.copy_text(text)
            self.wait_for(text)
        self.assertEqual(self.names(), texts)

    def test_the_first_copy_after_start_and_the_last_of_quick_copies_are_stored(self):
        self.start(with_source=False)
        first = "copied as soon as the program is in the tray"
        self.owners.copy(first.encode("utf-8"))
        self.wait_for(first)
        # Each copy takes the clipboard as soon as the one before holds it, faster than a
        # capture can read: copies in between may be passed over, but the last one is always
        # stored, and nothing is stored twice or out of order.
        for burst in range(6):
            texts = [f"quick copy {burst}.{i}" for i in range(8)]
            for text in texts:
                self.owners.copy(text.encode("utf-8"))
            self.wait_for(texts[-1])
            stored = [n for n in self.names() if n.startswith(f"quick copy {burst}.")]
            self.assertEqual(stored, [t for t in texts if t in stored])
        self.assertEqual(self.names()[0], first)

    def test_picture_is_one_bitmap_clip(self):
        self.start()
        self.source.activate()
        self.owners.copy(png(7, 5), "image/png")
        name, kind, window, _, size, _, _, rowid = self.wait_for("Image 7 x 5")
        self.assertEqual(kind, "Bitmap")
        self.assertEqual(window, SOURCE)
        bmp = self.payload(rowid)[0][0]
        self.assertTrue(bmp.startswith(b"BM"))
        self.assertEqual(size, len(bmp))
        # A text copied after it shows that the picture's copy was handled completely: it left
        # one clip, not a text clip of the picture's bytes as well.
        self.copy_text("after the picture")
        self.wait_for("after the picture")
        self.assertEqual([c[:2] for c in self.clips()],
                         [("Image 7 x 5", "Bitmap"), ("after the picture", "Text")])
        # Pictures have no duplicate check: the same picture again is a second clip.
        self.owners.copy(png(7, 5), "image/png")
        self.assertTrue(wait_until(lambda: self.names().count("Image 7 x 5") == 2),
                        self.names())

    def test_file_list_is_a_drop_files_clip(self):
        self.start()
        self.source.activate()
        self.owners.copy(b"file:///tmp/a%20b.txt\r\nfile:///tmp/c\r\n", "text/uri-list")
        name, kind, window, _, size, _, _, rowid = self.wait_for("/tmp/a b.txt  /tmp/c  ")
        self.assertEqual(kind, "Drop Files")
        self.assertEqual(window, SOURCE)
        self.assertEqual(size, len(self.payload(rowid)[0][0]))

    def test_file_lists_are_not_stored_when_ignored(self):
        self.start(IgnoreHDROPS="1")
        self.source.activate()
        self.owners.copy(b"file:///tmp/ignored\r\n", "text/uri-list")
        self.copy_text("after the file list")
        self.wait_for("after the file list")
        self.assertEqual(self.names(), ["after the file list"])

    def test_html_copy_keeps_the_page_address_and_its_html(self):
        self.start()
        self.source.activate()
        html = "<meta charset=\"utf-8\"><b>Bold</b> words from a page"
        self.owners.copy_many([
            ("text/html", utf16le(html)),
            ("text/x-moz-url-priv", utf16le("https://example.org/page?a=1&b=2")),
            ("text/plain", "Bold words from a page".encode("utf-8")),
        ])
        name, kind, window, _, _, url, notes, _ = self.wait_for("Bold words from a page")
        self.assertEqual(kind, "Text")
        self.assertEqual(url, "https://example.org/page?a=1&b=2")
        self.assertIn("<b>Bold</b> words from a page", notes)
        self.assertEqual(window, SOURCE)

    def test_rich_text_with_its_text_is_one_rtf_clip_named_after_the_text(self):
        self.start()
        self.source.activate()
        rtf = rb"{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Rich \b bold\b0  words\par}"
        self.owners.copy_many([("text/rtf", rtf), ("text/plain", b"Rich bold words")])
        name, kind, window, cat, size, _, _, rowid = self.wait_for("Rich bold words")
        self.assertEqual(kind, "RTF")
        self.assertEqual(window, SOURCE)
        self.assertEqual(str(cat), setting(self.db, "DefCat40"))
        payload = self.payload(rowid)[0][0]
        self.assertTrue(payload.startswith(b"{\\rtf"), payload[:40])
        # The rich text itself is kept, not only its plain text.
        self.assertIn(b"\\b", payload)
        self.assertIn(b"bold", payload)
        self.assertEqual(size, len(payload))
        self.copy_text("after the rich text")
        self.wait_for("after the rich text")
        self.assertEqual([c[:2] for c in self.clips()],
                         [("Rich bold words", "RTF"), ("after the rich text", "Text")])

    def add_rules(self, rules, prompt="0"):
        """RULES rows written before the start, listed in RuleSeq in the given order. Each rule
        is (name, text it looks for, target category id or "" to ignore, patterns, replacements);
        its one condition is "the plain text contains"."""
        for name, value, target, patterns, replacements in rules:
            hwe2e.execute(
                self.db, "INSERT INTO RULES (Name, Field1, Op1, Val1, Field2, Op2, Val2, Logic, "
                "FolderName, Prompt, PasteWin, RepSrc, RepNew) "
                "VALUES (?, '0', '0', ?, '-', '-', '', '0', ?, ?, '', ?, ?)",
                (name, value, target, prompt, patterns, replacements))
        hwe2e.put_settings(self.db, {"RuleSeq": "\r\n".join(r[0] for r in rules)})

    def test_rules_route_ignore_and_rewrite_captured_text(self):
        self.db = hwe2e.prepare_store(self.h, BINARY, {"StartMin": "1"})
        default = setting(self.db, "DefCat40")
        routed = hwe2e.execute(
            self.db, "INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) VALUES (?, ?, ?)",
            (int(default), "Routed", "N00000"))
        self.add_rules([
            ("to routed", "route me", str(routed), "", ""),
            ("ignore", "  IGNORE me ", "", "", ""),
            ("hide codes", "secret", default, "secret-\\d+\r", "[hidden]\r"),
        ])
        self.p = hwe2e.start_in_tray(self.h, BINARY)
        self.first_new = query_params(self.db, "SELECT IFNULL(MAX(ROWID), 0) FROM CLIPDATA")[0][0]
        self.source = TkEntry(self.h.root, SOURCE)
        self.addCleanup(self.source.close)

        cases = [
            # (copied text, stored name or None when ignored, category)
            ("please Route Me now", "please Route Me now", str(routed)),
            ("please ignore me", None, None),
            ("code secret-123 and Secret-9 end", "code [hidden] and [hidden] end", default),
            # Both the first and the second rule match: the first one listed acts.
            ("ignore me, route me", "ignore me, route me", str(routed)),
            ("no rule for this one", "no rule for this one", default),
        ]
        expected = []
        for text, name, cat in cases:
            with self.subTest(text=text):
                self.copy_text(text)
                if name is None:
                    # Nothing to wait for: the next copy shows this one was handled.
                    marker = f"the copy after number {len(expected) + 1}"
                    self.copy_text(marker)
                    name, cat = marker, default
                clip = self.wait_for(name)
                expected.append(name)
                self.assertEqual(str(clip[3]), cat, f"{name!r} stored in the wrong category")
                payload = self.payload(clip[7])[0][0]
                self.assertIn(name.encode(), payload)
        self.assertEqual(self.names(), expected)
        payload = self.payload(self.clips()[2][7])[0][0]
        self.assertNotIn(b"secret", payload.lower())

    def test_a_rule_that_asks_for_comments_stores_the_answer_in_the_notes(self):
        self.db = hwe2e.prepare_store(self.h, BINARY, {"StartMin": "1"})
        self.add_rules([("ask", "comment me", setting(self.db, "DefCat40"), "", "")], prompt="1")
        self.p = hwe2e.start_in_tray(self.h, BINARY)
        self.first_new = query_params(self.db, "SELECT IFNULL(MAX(ROWID), 0) FROM CLIPDATA")[0][0]
        self.source = TkEntry(self.h.root, SOURCE)
        self.addCleanup(self.source.close)

        self.copy_text("please comment me")

        def prompts():
            return xdotool("search", "--all", "--onlyvisible", "--pid", str(self.p.pid),
                           "--name", "^Hoardwell Comments$")

        self.assertTrue(wait_until(prompts), "the comment prompt did not appear")
        # The clip is stored before the question; its notes come with the answer.
        clip = self.wait_for("please comment me")
        self.assertEqual(clip[6], "")
        # The prompt comes to the front by itself, or at the latest when the user turns to it.
        if not wait_until(lambda: active_window() in prompts(), timeout=3):
            xdotool("windowactivate", prompts()[0])
        self.assertTrue(wait_until(lambda: active_window() in prompts()),
                        "the comment prompt could not be brought to the front")
        xdotool("type", "--delay", "20", "Seen twice")
        xdotool("key", "Return")
        xdotool("type", "--delay", "20", "then kept")
        # Tab leaves the memo for OK, which Space presses.
        xdotool("key", "Tab", "space")
        self.assertTrue(
            wait_until(lambda: self.wait_for("please comment me")[6] == "Seen twice\r\nthen kept"),
            f"notes are {self.wait_for('please comment me')[6]!r}")
        self.assertFalse(prompts(), "the prompt stayed open")
        # A copy that matches no rule asks nothing.
        self.copy_text("nothing to say about this one")
        self.assertEqual(self.wait_for("nothing to say about this one")[6], "")
        self.assertFalse(prompts())

    def show_main_window(self):
        """A second start brings the running program's window forward."""
        self.assertEqual(self.h.run(BINARY, timeout=20).returncode, 0)
        self.assertTrue(wait_until(lambda: visible_windows(self.p.pid)), "window did not come")
        main = visible_windows(self.p.pid)[0]
        xdotool("windowactivate", "--sync", main)
        self.assertTrue(wait_until(lambda: active_window() == main), "window not in front")
        return main

    def toggle_capture(self, expect_off):
        main = self.show_main_window()
        xdotool("key", "--window", main, "alt+t")
        xdotool("key", "n")
        self.assertTrue(
            wait_until(lambda: setting(self.db, "CaptureOff") == ("1" if expect_off else "0")),
            "Capture On did not change")
        xdotool("windowminimize", "--sync", main)
        self.assertTrue(wait_until(lambda: not visible_windows(self.p.pid)), "window stayed")

    def test_nothing_is_stored_while_capture_is_off(self):
        self.start(CaptureOff="1")
        self.copy_text("copied while capture is off")
        # Turned on, the next copy is stored; the one before it, handled first, was not.
        self.toggle_capture(expect_off=False)
        self.copy_text("copied once capture is on")
        self.wait_for("copied once capture is on")
        self.assertEqual(self.names(), ["copied once capture is on"])

        self.toggle_capture(expect_off=True)
        self.copy_text("copied after turning it off")
        self.toggle_capture(expect_off=False)
        self.copy_text("copied after turning it on again")
        self.wait_for("copied after turning it on again")
        self.assertEqual(self.names(),
                         ["copied once capture is on", "copied after turning it on again"])


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = os.path.abspath(sys.argv.pop(1))
    CLIP_OWNER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
