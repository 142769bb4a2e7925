#!/usr/bin/python3
"""Capture benchmark (run by hand, not a test): copies made with xclip against the real program,
started in the notification area, and the time until each copy is a committed CLIPDATA row.

  1. 200 distinct ~1 KB texts, one after the other (each copy waits for the row of the one
     before): median latency from the xclip start to the committed row, and the total time.
  2. The same 200 copies started every 50, 20 and 10 ms without waiting: how many are
     stored, and whether the copy that holds the clipboard at the end is (it must always be;
     copies started this close together may take the clipboard out of order, and a copy
     replaced before the program could read it is passed over).
  3. A 1920 x 1080 PNG with noisy content: the time until its clip is stored.

When `copyq` is on the PATH the same copies are made against it as a comparison, with its item
limit raised to 10000 and its item count read from one long-running `copyq eval` loop.

Needs an X display (scripts/xsession.sh). The store is polled with sqlite3 at a short interval;
the polling interval bounds the resolution of every figure.

usage: bench_capture.py BINARY [--runs N] [--count N] [--poll-ms MS] [--skip-copyq]
"""

import argparse
import os
import random
import shutil
import sqlite3
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "e2e", "lib"))
import hwe2e  # noqa: E402

INTERVALS = (0.05, 0.02, 0.01)

WORDS = ("clip copy paste store text window rule category picture address notes size "
         "latency quick brown fox jumps over lazy dog alpha beta gamma delta").split()


def texts(count, run_tag):
    """Distinct texts of about 1 KB; each starts with a unique tag, which is also how its clip
    is recognised (the clip name is taken from the start of the text)."""
    rnd = random.Random(run_tag)
    out = []
    for i in range(count):
        tag = f"bench {run_tag} {i:04d}"
        body = []
        size = len(tag)
        while size < 1024:
            w = rnd.choice(WORDS)
            body.append(w)
            size += len(w) + 1
        out.append(tag + " " + " ".join(body))
    return out


def noisy_png(width, height, seed=1):
    """A gradient with random noise, so the picture does not compress to almost nothing."""
    rnd = random.Random(seed)
    gradient = bytes(((x * 255) // (width - 1)) for x in range(width) for _ in range(3))
    rows = []
    for y in range(height):
        noise = rnd.randbytes(width * 3)
        shade = (y * 255) // (height - 1)
        row = bytes(((g + shade + (n & 0x3F)) >> 1) & 0xFF for g, n in zip(gradient, noise))
        rows.append(b"\x00" + row)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


def xclip(path, target=None):
    kind = ["-t", target] if target else []
    return subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", *kind, "-i", path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def end_all(procs):
    for p in procs:
        if p.poll() is None:
            p.terminate()
    for p in procs:
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


class HoardwellTarget:
    """The real program with a private home, started minimised to the notification area."""

    name = "hoardwell"

    def __init__(self, binary, folder):
        self.home = hwe2e.Home()
        self.db = hwe2e.prepare_store(self.home, binary,
                                      {"StartMin": "1", "IgnoreImage": "0", "IgnoreText": "0"})
        # The program's output goes to a file: a pipe nobody reads could fill and stall it.
        self.log = open(os.path.join(folder, "hoardwell.log"), "w")
        self.proc = subprocess.Popen([binary], env=self.home.env, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        if not hwe2e.wait_until(lambda: hwe2e.tray_icon_shown(self.proc.pid), timeout=60):
            raise RuntimeError("the program did not reach the notification area")
        self.con = sqlite3.connect(self.db, isolation_level=None)

    def last_id(self):
        return self.con.execute("SELECT IFNULL(MAX(ROWID), 0) FROM CLIPDATA").fetchone()[0]

    def rows_after(self, rowid):
        return self.con.execute(
            "SELECT ROWID, Name, Type FROM CLIPDATA WHERE ROWID > ? ORDER BY ROWID",
            (rowid,)).fetchall()

    def names_after(self, rowid):
        return [r[1] for r in self.rows_after(rowid)]

    def close(self):
        self.con.close()
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()
        self.home.close()


class CopyqTarget:
    """The comparison program, driven through its own command line; `count` is its number of
    items. Its item limit is raised above every figure's copies (its default of 200 would stop
    the count), and one `copyq eval` loop reports the count as it changes, so that a poll costs
    no process start; should that loop report nothing, each poll runs `copyq count`."""

    name = "copyq"
    MAX_ITEMS = 10000
    # Prints the number of items whenever it changes, checking every millisecond.
    WATCH = ("var last = -1; while (true) { var n = count(); "
             "if (n != last) { print(n + '\\n'); last = n; } sleep(1); }")

    def __init__(self, folder):
        self.home = hwe2e.Home()
        self.log = open(os.path.join(folder, "copyq.log"), "w")
        self.proc = subprocess.Popen(["copyq"], env=self.home.env, stdout=self.log,
                                     stderr=subprocess.STDOUT)
        if not hwe2e.wait_until(lambda: self._cli("count") is not None, timeout=60):
            raise RuntimeError("copyq did not start")
        if self._cli("config", "maxitems", str(self.MAX_ITEMS)) is None:
            raise RuntimeError("copyq did not take the item limit")
        print(f"  copyq maxitems: {(self._cli('config', 'maxitems') or '?').strip()}", flush=True)
        self.count = None
        self.lock = threading.Lock()
        self.watch = subprocess.Popen(["copyq", "eval", self.WATCH], env=self.home.env,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                      text=True)
        threading.Thread(target=self._read_watch, daemon=True).start()
        if not hwe2e.wait_until(lambda: self.count is not None, timeout=10):
            print("  note: copyq's eval loop reports nothing; polling with one process a poll",
                  flush=True)

    def _read_watch(self):
        for line in self.watch.stdout:
            line = line.strip()
            if line.isdigit():
                with self.lock:
                    self.count = int(line)

    def _cli(self, *args):
        r = subprocess.run(["copyq", *args], env=self.home.env, capture_output=True, text=True,
                           timeout=20)
        return r.stdout if r.returncode == 0 else None

    def last_id(self):
        with self.lock:
            count = self.count
        if count is not None and self.watch.poll() is None:
            return count
        out = self._cli("count")
        return int(out.strip()) if out else 0

    def names_after(self, count):
        now = self.last_id()
        # Newest item first; the first line of each text is enough to recognise it. One
        # process reads them all.
        script = (f"for (var i = 0; i < {now - count}; ++i) "
                  "print(str(read(i)).split('\\n')[0] + '\\n');")
        out = self._cli("eval", script) or ""
        return out.split("\n")[:max(0, now - count)]

    def close(self):
        if self.watch.poll() is None:
            self.watch.terminate()
            try:
                self.watch.wait(5)
            except subprocess.TimeoutExpired:
                self.watch.kill()
                self.watch.wait()
        self._cli("exit")
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.terminate()
            self.proc.wait()
        self.log.close()
        self.home.close()


def sequential(target, items, folder, poll):
    """Each copy after the row of the one before: (latencies, owner-change times, total)."""
    latencies, owned = [], []
    procs = []
    started_all = time.perf_counter()
    last = first = target.last_id()
    for i, text in enumerate(items):
        path = os.path.join(folder, f"seq{i}")
        with open(path, "w") as f:
            f.write(text)
        previous = procs[-1] if procs else None
        started = time.perf_counter()
        procs.append(xclip(path))
        took = None
        deadline = started + 15
        while True:
            now = time.perf_counter()
            # The previous owner ends when the new one holds the clipboard.
            if took is None and (previous is None or previous.poll() is not None):
                took = now
            if target.last_id() > last:
                break
            if now > deadline:
                raise RuntimeError(f"copy {i} was not stored within 15 s")
            time.sleep(poll)
        done = time.perf_counter()
        if took is None:
            took = done
        latencies.append(done - started)
        owned.append(took - started)
        last = target.last_id()
    total = time.perf_counter() - started_all
    end_all(procs)
    names = target.names_after(first)
    if isinstance(target, HoardwellTarget):
        names.reverse()  # newest first, as copyq lists them
    tags = [" ".join(t.split(" ", 3)[:3]) for t in items]
    if len(names) != len(items) or any(not n.startswith(t) for n, t in zip(reversed(names), tags)):
        raise RuntimeError(f"the store does not hold the copies in order: {names[:5]}...")
    return latencies, owned, total


def burst(target, items, folder, interval, poll, settle=5.0):
    """Copies started every `interval` seconds without waiting: (stored, new rows, spread of
    the starts, the indexes of copies not stored, latency of each stored copy by index, start
    time of each copy, the pauses between stored rows, longest first)."""
    paths = []
    for i, text in enumerate(items):
        path = os.path.join(folder, f"burst{int(interval * 1000)}-{i}")
        with open(path, "w") as f:
            f.write(text)
        paths.append(path)
    first = seen = target.last_id()
    arrivals = {}  # ROWID -> when it was first seen

    def look():
        nonlocal seen
        now = target.last_id()
        if now != seen:
            t = time.perf_counter()
            for k in range(seen + 1, now + 1):
                arrivals[k] = t
            seen = now
            return True
        return False

    procs, starts = [], []
    t0 = time.perf_counter()
    for i, path in enumerate(paths):
        while t0 + i * interval - time.perf_counter() > poll:
            look()
            time.sleep(poll)
        starts.append(time.perf_counter())
        procs.append(xclip(path))
    spread = time.perf_counter() - t0
    # Settled once nothing new arrived for `settle` seconds (or all arrived).
    quiet_since = time.perf_counter()
    while time.perf_counter() - quiet_since < settle and seen - first < len(items):
        time.sleep(poll)
        if look():
            quiet_since = time.perf_counter()
    index = {text.split(" ", 3)[2]: i for i, text in enumerate(items)}
    latency = {}
    rows = target.rows_after(first) if isinstance(target, HoardwellTarget) else \
        [(None, n, None) for n in target.names_after(first)]
    for rowid, name, _ in rows:
        parts = name.split(" ", 3)
        if name.startswith("bench ") and len(parts) > 2 and parts[2] in index:
            i = index[parts[2]]
            latency[i] = arrivals.get(rowid, time.perf_counter()) - starts[i] if rowid else None
    # The copy that holds the clipboard at the end is the one whose xclip still runs; started
    # this close together, the copies do not always take the clipboard in the order started.
    final = [i for i, p in enumerate(procs) if p.poll() is None]
    end_all(procs)
    missed = [i for i in range(len(items)) if i not in latency]
    times = sorted(arrivals.values())
    gaps = sorted((b - a for a, b in zip(times, times[1:])), reverse=True)
    return len(latency), len(rows), spread, missed, latency, starts, gaps, final


def picture(target, png_path, poll, repeat):
    times = []
    for _ in range(repeat):
        last = target.last_id()
        started = time.perf_counter()
        p = xclip(png_path, "image/png")
        while target.last_id() <= last:
            if time.perf_counter() - started > 60:
                raise RuntimeError("the picture was not stored within 60 s")
            time.sleep(poll)
        times.append(time.perf_counter() - started)
        end_all([p])
        # A pause, as between a user's copies: the store's checkpoint after a large clip then
        # is not counted in the next picture's time.
        time.sleep(1)
        if isinstance(target, HoardwellTarget):
            rows = target.rows_after(last)
            if [r[1:] for r in rows] != [("Image 1920 x 1080", "Bitmap")]:
                raise RuntimeError(f"expected one picture clip, the store has {rows}")
    return times


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def run_once(target, run, count, poll, png_path, folder):
    print(f"[{target.name}] run {run} (load average {os.getloadavg()[0]:.2f} on "
          f"{os.cpu_count()} cores)", flush=True)
    items = texts(count, f"s{run}")
    lat, owned, total = sequential(target, items, folder, poll)
    print(f"  sequential {count} copies: median {ms(statistics.median(lat))}, "
          f"p90 {ms(statistics.quantiles(lat, n=10)[-1])}, min {ms(min(lat))}, "
          f"max {ms(max(lat))}, total {total:.2f} s", flush=True)
    print(f"    of which xclip start -> owner change: median "
          f"{ms(statistics.median(owned))}; owner change -> row: median "
          f"{ms(statistics.median([a - b for a, b in zip(lat, owned)]))}", flush=True)
    figures = {"latency": statistics.median(lat), "total": total}
    for interval in INTERVALS:
        time.sleep(1)
        stored, rows, spread, missed, latency, _, gaps, final = burst(
            target, texts(count, f"b{int(interval * 1000)}r{run}"), folder, interval, poll)
        final_stored = bool(final) and all(i in latency for i in final)
        print(f"  every {int(interval * 1000)} ms: {stored} of {count} stored "
              f"({rows} new rows; copies started over {spread:.2f} s); the copy holding the "
              f"clipboard at the end ({', '.join(f'#{i}' for i in final) or 'none'}) "
              f"{'stored' if final_stored else 'NOT stored'}", flush=True)
        known = [v for v in latency.values() if v is not None]
        if known:
            print(f"    latency of the stored copies: median {ms(statistics.median(known))}, "
                  f"max {ms(max(known))}", flush=True)
        if gaps:
            # A stall of the program shows as a long pause between stored rows.
            print("    longest pauses between stored rows: " +
                  ", ".join(ms(g) for g in gaps[:3]), flush=True)
        if missed:
            # A copy is passed over when the one after it owns the clipboard before the program
            # has read it (HOARDWELL_DEBUG_CLIPBOARD=1 shows each such refused read); the
            # copies just before a lost one show whether capture was slow there.
            around = [f"#{i} (before: " + ", ".join(
                ms(latency[j]) if latency.get(j) is not None else "-" for j in range(
                    max(0, i - 3), i)) + ")" for i in missed]
            print("    not stored: " + "; ".join(around), flush=True)
        figures[f"burst{int(interval * 1000)}"] = stored
        figures[f"final{int(interval * 1000)}"] = final_stored
    time.sleep(1)
    pic = picture(target, png_path, poll, 5)
    print("  1920 x 1080 PNG: " + ", ".join(ms(t) for t in pic) +
          f" (median {ms(statistics.median(pic))})", flush=True)
    figures["png"] = statistics.median(pic)
    return figures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--poll-ms", type=float, default=2.0)
    ap.add_argument("--skip-copyq", action="store_true")
    a = ap.parse_args()
    hwe2e.need_display()
    poll = a.poll_ms / 1000
    folder = tempfile.mkdtemp(prefix="hoardwell-bench-capture-")
    try:
        png_path = os.path.join(folder, "picture.png")
        with open(png_path, "wb") as f:
            f.write(noisy_png(1920, 1080))
        print(f"polling interval {a.poll_ms} ms (each figure is late by up to that much plus "
              f"one query); PNG {os.path.getsize(png_path)} bytes", flush=True)
        targets = [("hoardwell", lambda: HoardwellTarget(os.path.abspath(a.binary), folder))]
        if not a.skip_copyq and shutil.which("copyq"):
            targets.append(("copyq", lambda: CopyqTarget(folder)))
        else:
            print("copyq: not installed, no comparison", flush=True)
        for name, make in targets:
            results = []
            for run in range(1, a.runs + 1):
                target = make()
                try:
                    results.append(run_once(target, run, a.count, poll, png_path, folder))
                finally:
                    target.close()
            print(f"[{name}] over {len(results)} runs: latency medians "
                  + ", ".join(ms(r["latency"]) for r in results)
                  + "; totals " + ", ".join(f"{r['total']:.2f} s" for r in results)
                  + "".join(f"; stored at {int(i * 1000)} ms " +
                            ", ".join(str(r[f"burst{int(i * 1000)}"]) for r in results)
                            for i in INTERVALS)
                  + "; last owner stored in "
                  + str(sum(r[f"final{int(i * 1000)}"] for r in results for i in INTERVALS))
                  + " of " + str(len(INTERVALS) * len(results)) + " bursts"
                  + "; PNG " + ", ".join(ms(r["png"]) for r in results), flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
