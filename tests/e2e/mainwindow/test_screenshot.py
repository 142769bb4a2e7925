"""The real program with a few clips of each kind copied by another program, and a picture of
its main window saved for a person to look at (ARTEFACT_DIR/main-window.png)."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import hwe2e
from hwe2e import HomeTest, query, visible_windows, wait_until, xdotool

BINARY = None
ARTEFACT_DIR = os.environ.get("HOARDWELL_ARTEFACTS", os.path.join(tempfile.gettempdir(),
                                                                  "hoardwell-artefacts"))

def xwd_to_rows(data):
    """Pixels of a TrueColor xwd dump as rows of (r, g, b)."""
    (header_size, _version, _format, depth, width, height, _xoff, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
     blue_mask, _bits_rgb, _entries, ncolors) = struct.unpack(">20I", data[:80])
    if bits_per_pixel != 32 or depth < 24:
        raise ValueError(f"unexpected xwd layout: depth {depth}, {bits_per_pixel} bpp")
    offset = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"
    shifts = [(m, (m & -m).bit_length() - 1) for m in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        pixels = struct.unpack(f"{order}{width}I", line)
        rows.append([tuple((p & m) >> s for m, s in shifts) for p in pixels])
    return rows


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def png_bytes(rows):
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        write_png(f.name, rows)
        with open(f.name, "rb") as png:
            return png.read()


class MainWindowPicture(HomeTest):
    def copy(self, kind, payload):
        """Owns the clipboard with one offer until the program has stored it."""
        path = os.path.join(self.h.root, "offer")
        with open(path, "wb") as f:
            f.write(payload)
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", kind,
                                  "-i", path], env=self.h.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (owner.poll() is None and owner.kill(), owner.wait()))
        return owner

    def test_window_with_clips_of_each_kind(self):
        p = self.h.start(BINARY)
        win = wait_until(lambda: visible_windows(p.pid), timeout=30)
        self.assertTrue(win, "the main window did not appear")
        db = os.path.join(self.h.data_dir, "hoardwell.db3")
        count = lambda: query(db, "SELECT COUNT(*) FROM CLIPDATA")[0][0]
        before = count()

        # Copies are captured only while the window is not in front.
        xdotool("windowminimize", "--sync", win[0])
        doc = os.path.join(self.h.root, "notes.txt")
        with open(doc, "w") as f:
            f.write("a file\n")
        offers = [
            ("UTF8_STRING", "Meeting at 10:30 in room B.\nBring the quarterly figures.".encode()),
            ("image/png", png_bytes([[(200, 30, 30), (30, 160, 60)],
                                     [(40, 60, 200), (250, 250, 250)]])),
            ("text/uri-list", f"file://{doc}\r\n".encode()),
            ("UTF8_STRING", "https://example.org/report - the address of a report".encode()),
        ]
        for n, (kind, payload) in enumerate(offers, start=1):
            self.copy(kind, payload)
            self.assertTrue(wait_until(lambda: count() >= before + n, timeout=15),
                            f"the {kind} copy was not stored")
        types = sorted(t.strip() for (t,) in query(db, "SELECT Type FROM CLIPDATA"))
        self.assertIn("Bitmap", types)
        self.assertIn("Drop Files", types)

        # A second start brings the first one's window back.
        self.h.run(BINARY)
        shown = wait_until(lambda: visible_windows(p.pid), timeout=15)
        self.assertTrue(shown)
        xdotool("windowactivate", "--sync", shown[0])
        wait_until(lambda: False, timeout=1.0)  # let the list and viewer paint

        dump = subprocess.run(["xwd", "-silent", "-id", shown[0]], capture_output=True,
                              env=self.h.env, check=True).stdout
        rows = xwd_to_rows(dump)
        self.assertGreater(len(rows), 200)
        self.assertGreater(len(rows[0]), 300)
        colours = {px for row in rows[::8] for px in row[::8]}
        self.assertGreater(len(colours), 8, "the window looks blank")
        os.makedirs(ARTEFACT_DIR, exist_ok=True)
        out = os.path.join(ARTEFACT_DIR, "main-window.png")
        write_png(out, rows)
        print(f"main window picture: {out}")


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = sys.argv.pop(1)
    unittest.main()
