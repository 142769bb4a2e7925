#!/usr/bin/python3
"""Start-up benchmark (not a test): the program started minimised to the notification area,
on an empty store and on a given store (for example the million-clip store of
hw_generate_store). Needs an X display with a tray (scripts/xsession.sh with-tray).

For each run it reports:
  - launch -> tray icon: until the program's icon window is embedded in the tray's window tree
    (not merely a window with _XEMBED_INFO, which Qt puts on every top-level window), and the
    CPU time the program used until then (which a busy machine does not inflate);
  - RSS and PSS summed over the program and every process it started, after --settle idle
    seconds;
  - CPU time (user + system) those processes used over the --idle seconds that follow.

usage: bench_startup.py BINARY [--store FILE [--link]] [--runs N] [--settle S] [--idle S]

--link uses the store itself (a hard link) instead of a copy: quicker for a store of
gigabytes, but the program writes to it (settings, indexes on its first start).
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "e2e", "lib"))
import hwe2e  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def tree(pid):
    """`pid` and all its descendants that are still running."""
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        try:
            for task in os.listdir(f"/proc/{p}/task"):
                with open(f"/proc/{p}/task/{task}/children") as f:
                    todo.extend(int(c) for c in f.read().split())
        except OSError:
            pass
    return found


def memory_kib(pids):
    """(RSS, PSS) in KiB summed over `pids`."""
    rss = pss = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss, pss


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return total


def tray_windows():
    """Every window inside the trays' window trees: one xwininfo a tray, cheap enough to poll."""
    inside = set()
    for tray in TRAYS:
        out = subprocess.run(["xwininfo", "-tree", "-id", tray], capture_output=True,
                             text=True).stdout
        inside.update(int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.M))
    return inside


TRAYS = []


def one_run(binary, store, link, settle, idle):
    home = hwe2e.Home()
    try:
        home.write_conf("[Settings]\nSplashScreen4=N\n")
        db = hwe2e.prepare_store(home, binary) if not store else None
        if store:
            os.makedirs(home.data_dir, mode=0o700)
            db = hwe2e.db_path(home)
            if link:
                os.link(store, db)
            else:
                shutil.copy2(store, db)
        hwe2e.put_settings(db, {"StartMin": "1"})
        before = tray_windows()
        started = time.monotonic()
        p = home.start(binary)
        while True:
            # Anything new in the tray is a candidate; it counts once it is ours.
            if tray_windows() - before and hwe2e.tray_icon_shown(p.pid):
                break
            if p.poll() is not None:
                raise RuntimeError("the program ended before its tray icon appeared")
            if time.monotonic() - started > 120:
                raise RuntimeError("the tray icon never appeared")
            time.sleep(0.002)
        tray_ms = (time.monotonic() - started) * 1000
        # On a busy machine the wall time mostly measures the others; the CPU time does not.
        tray_cpu_ms = cpu_ticks(tree(p.pid)) * 1000 / TICKS
        time.sleep(settle)
        pids = tree(p.pid)
        rss, pss = memory_kib(pids)
        ticks = cpu_ticks(tree(p.pid))
        time.sleep(idle)
        cpu_ms = (cpu_ticks(tree(p.pid)) - ticks) * 1000 / TICKS
        return tray_ms, rss, pss, cpu_ms, len(pids), tray_cpu_ms
    finally:
        home.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--store")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--link", action="store_true")
    ap.add_argument("--settle", type=float, default=5.0, help="idle seconds before memory")
    ap.add_argument("--idle", type=float, default=10.0, help="seconds of idle CPU measured")
    a = ap.parse_args()
    hwe2e.need_display()
    TRAYS.extend(hwe2e.xdotool("search", "--class", "trayer"))
    if not TRAYS:
        raise SystemExit("no tray (trayer) on this display: start the session with-tray")
    results = [one_run(os.path.abspath(a.binary), a.store, a.link, a.settle, a.idle)
               for _ in range(a.runs)]
    label = os.path.basename(a.store) if a.store else "empty store"
    for i, (tray, rss, pss, cpu, n, tray_cpu) in enumerate(results, 1):
        print(f"  run {i}: tray icon {tray:.0f} ms ({tray_cpu:.0f} ms CPU); {n} process(es) "
              f"RSS {rss / 1024:.1f} MiB, "
              f"PSS {pss / 1024:.1f} MiB; CPU {cpu:.0f} ms over {a.idle:.0f} idle s")
    med = lambda k: statistics.median(r[k] for r in results)  # noqa: E731
    print(f"{label}: launch -> tray icon median {med(0):.0f} ms "
          f"(min {min(r[0] for r in results):.0f}, max {max(r[0] for r in results):.0f}; "
          f"CPU {med(5):.0f} ms, load average {os.getloadavg()[0]:.1f}); "
          f"after {a.settle:.0f} s idle RSS {med(1) / 1024:.1f} MiB, PSS {med(2) / 1024:.1f} MiB "
          f"(all processes); CPU over {a.idle:.0f} idle s median {med(3):.0f} ms")


if __name__ == "__main__":
    main()
