#!/usr/bin/python3
"""Picture memory benchmark (run by hand, not a test): how much resident memory the program
keeps after capturing pictures. The program runs in the notification area; 20 distinct
1920 x 1080 PNGs are copied with xclip one after the other, each waited for until its clip is
stored; then, after some idle seconds, the memory is read again. Optionally the main window is
then shown on the newest picture and minimised (which hides it to the tray), and the memory
read once more.

Reports RSS and PSS summed over the program and every process it started, idle before the
pictures and idle after them. Needs an X display with a tray (scripts/xsession.sh with-tray).

usage: bench_pictures.py BINARY [--count N] [--idle S] [--runs N] [--show]
"""

import argparse
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e", "lib"))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
import hwe2e  # noqa: E402
from bench_startup import memory_kib, tree  # noqa: E402

WIDTH, HEIGHT = 1920, 1080


def pictures(count, folder):
    """`count` PNG files of noise over a gradient, each with one row of its own so that no two
    are alike."""
    rnd = random.Random(7)
    rows = []
    for y in range(HEIGHT):
        noise = rnd.randbytes(WIDTH * 3)
        shade = (y * 255) // (HEIGHT - 1)
        rows.append(b"\x00" + bytes((shade + (n & 0x7F)) & 0xFF for n in noise))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    paths = []
    for k in range(count):
        own = list(rows)
        own[k] = b"\x00" + bytes([k * 7 & 0xFF, 255 - k, k]) * WIDTH
        path = os.path.join(folder, f"picture{k}.png")
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(b"".join(own), 1)) + chunk(b"IEND", b""))
        paths.append(path)
    return paths


def copy_and_wait(path, db, last):
    p = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png",
                          "-i", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        newest = lambda: hwe2e.query(db, "SELECT IFNULL(MAX(ROWID), 0) FROM CLIPDATA")[0][0]  # noqa: E731
        if not hwe2e.wait_until(lambda: newest() > last, timeout=60, interval=0.01):
            raise RuntimeError(f"{os.path.basename(path)} was not stored within 60 s")
        return newest()
    finally:
        p.terminate()
        p.wait(5)


def mib(kib):
    return f"{kib / 1024:.1f}"


def one_run(binary, paths, idle, show):
    home = hwe2e.Home()
    try:
        db = hwe2e.prepare_store(home, binary, {"StartMin": "1", "IgnoreImage": "0"})
        p = hwe2e.start_in_tray(home, binary)
        time.sleep(idle)
        figures = {"idle": memory_kib(tree(p.pid))}
        last = hwe2e.query(db, "SELECT IFNULL(MAX(ROWID), 0) FROM CLIPDATA")[0][0]
        for path in paths:
            last = copy_and_wait(path, db, last)
        kinds = hwe2e.query(db, "SELECT COUNT(*) FROM CLIPDATA WHERE Type LIKE '%Bitmap%'")[0][0]
        if kinds < len(paths):
            raise RuntimeError(f"only {kinds} picture clips stored of {len(paths)}")
        figures["busy"] = memory_kib(tree(p.pid))
        time.sleep(idle)
        figures["after"] = memory_kib(tree(p.pid))
        if show:
            # A second start shows the running program's window, on the newest clip.
            hwe2e.run_ok(home, binary)
            if not hwe2e.wait_until(lambda: hwe2e.visible_windows(p.pid), timeout=20):
                raise RuntimeError("the main window did not come")
            time.sleep(2)
            figures["shown"] = memory_kib(tree(p.pid))
            for w in hwe2e.visible_windows(p.pid):
                hwe2e.xdotool("windowminimize", w)
            time.sleep(idle)
            figures["hidden"] = memory_kib(tree(p.pid))
        return figures
    finally:
        home.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--count", type=int, default=20)
    ap.add_argument("--idle", type=float, default=5.0)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--show", action="store_true")
    a = ap.parse_args()
    hwe2e.need_display()
    folder = tempfile.mkdtemp(prefix="hoardwell-bench-pictures-")
    try:
        paths = pictures(a.count, folder)
        results = []
        for run in range(1, a.runs + 1):
            f = one_run(os.path.abspath(a.binary), paths, a.idle, a.show)
            results.append(f)
            print(f"  run {run}: " + "; ".join(
                f"{name} RSS {mib(v[0])} / PSS {mib(v[1])} MiB" for name, v in f.items()),
                flush=True)
        med = lambda k, i: statistics.median(r[k][i] for r in results)  # noqa: E731
        growth = statistics.median(r["after"][0] - r["idle"][0] for r in results)
        print(f"{a.count} pictures of {WIDTH} x {HEIGHT}: idle RSS {mib(med('idle', 0))} MiB "
              f"(PSS {mib(med('idle', 1))}); right after the last {mib(med('busy', 0))} MiB; "
              f"after {a.idle:.0f} idle s {mib(med('after', 0))} MiB "
              f"(PSS {mib(med('after', 1))}), {mib(growth)} MiB above idle"
              + (f"; window shown {mib(med('shown', 0))} MiB, hidden again "
                 f"{mib(med('hidden', 0))} MiB" if a.show else ""))
    finally:
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)


if __name__ == "__main__":
    main()
