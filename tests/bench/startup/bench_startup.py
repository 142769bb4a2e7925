#!/usr/bin/python3
"""Start-up benchmark (not a test): time from launch to the shown main window, and resident
memory once the program is idle, on an empty store and on a given store (for example the
million-clip store of hw_generate_store). Needs an X display (scripts/xsession.sh).

usage: bench_startup.py BINARY [--store FILE [--link]] [--runs N]

--link uses the store itself (a hard link) instead of a copy: quicker for a store of
gigabytes, but the program writes to it (settings, indexes on its first start).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "e2e", "lib"))
import hwe2e  # noqa: E402


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def one_run(binary, store, link=False):
    home = hwe2e.Home()
    try:
        home.write_conf("[Settings]\nSplashScreen4=N\n")
        if store:
            os.makedirs(home.data_dir, mode=0o700)
            if link:
                os.link(store, os.path.join(home.data_dir, "hoardwell.db3"))
            else:
                shutil.copy2(store, os.path.join(home.data_dir, "hoardwell.db3"))
        started = time.monotonic()
        p = home.start(binary)
        while True:
            found = hwe2e.xdotool("search", "--onlyvisible", "--pid", str(p.pid), "--name", "^Hoardwell$")
            if any(hwe2e.window_type(w) == "NORMAL" for w in found):
                break
            if time.monotonic() - started > 120:
                raise RuntimeError("window never appeared")
            time.sleep(0.005)
        ready_ms = (time.monotonic() - started) * 1000
        time.sleep(2)
        rss = rss_kib(p.pid)
        return ready_ms, rss
    finally:
        home.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--store")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--link", action="store_true")
    a = ap.parse_args()
    hwe2e.need_display()
    results = [one_run(os.path.abspath(a.binary), a.store, a.link) for _ in range(a.runs)]
    times = [r[0] for r in results]
    rss = [r[1] for r in results]
    label = os.path.basename(a.store) if a.store else "empty store"
    print(f"{label}: ready median {statistics.median(times):.0f} ms "
          f"(min {min(times):.0f}, max {max(times):.0f}); "
          f"resident {statistics.median(rss) / 1024:.1f} MiB after 2 s idle")


if __name__ == "__main__":
    main()
