#!/usr/bin/python3
"""Start-up benchmark (not a test): the program started minimised to the notification area,
on an empty store and on a given store (for example the million-clip store of
hw_generate_store). Needs an X display with a tray (scripts/xsession.sh with-tray).

For each run it reports:
  - launch -> tray icon: until the program's icon window is embedded in the tray's window tree
    (not merely a window with _XEMBED_INFO, which Qt puts on every top-level window), and the
    CPU time the program used until then (which a busy machine does not inflate);
  - RSS, PSS and private dirty memory (what the program wrote itself: heap, stacks, the
    libraries' relocated data, which no desktop shares) summed over the program and every
    process it started, after --settle idle seconds;
  - CPU time (user + system) those processes used over the --idle seconds that follow.

usage: bench_startup.py BINARY [--store FILE [--link]] [--runs N] [--settle S] [--idle S]
                        [--beside PROGRAM] [--shown] [--maps N]

--link uses the store itself (a hard link) instead of a copy: quicker for a store of
gigabytes, but the program writes to it (settings, indexes on its first start).

PSS divides each shared page among the processes that map it, so it depends on what else runs:
--beside keeps another program running (say copyq) as it would on a desktop. Run the bench
with nothing else of Hoardwell running, or its pages are shared with that too.
"""

import argparse
import ctypes
import ctypes.util
import os
import shlex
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
    """(RSS, PSS, private dirty) in KiB summed over `pids`."""
    rss = pss = dirty = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
                    elif line.startswith("Private_Dirty:"):
                        dirty += int(line.split()[1])
        except OSError:
            pass
    return rss, pss, dirty


def largest_mappings(pid, count):
    """The `count` files (or anonymous kinds) of `pid` holding the most resident memory:
    (name, RSS, PSS, private dirty) in KiB."""
    sums = {}
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 5)
            if "-" in head[0] and ":" not in head[0]:
                name = head[5].strip() if len(head) > 5 else "[anonymous]"
                sums.setdefault(name, [0, 0, 0])
            elif head[0] in ("Rss:", "Pss:", "Private_Dirty:"):
                sums[name][("Rss:", "Pss:", "Private_Dirty:").index(head[0])] += int(head[1])
    return sorted(((n, *v) for n, v in sums.items()), key=lambda r: -r[1])[:count]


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


class XTree:
    """The X window tree read over one libX11 connection of our own: polling it through
    xwininfo/xdotool started three programs a poll, which on a loaded machine took longer
    than the start-up being timed and took CPU from the program."""

    class _Attributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                    ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                    ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                    ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                    ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                    ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                    ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                    ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                    ("your_event_mask", ctypes.c_long),
                    ("do_not_propagate_mask", ctypes.c_long),
                    ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]

    IS_VIEWABLE = 2

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 3 + [
            ctypes.POINTER(ctypes.c_uint)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
            ctypes.c_void_p, ctypes.c_void_p]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        # A window that goes away between two calls is no reason to end the bench.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
            lambda d, e: 0)
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XSetErrorHandler(self._handler)
        self.x = x
        self.dpy = x.XOpenDisplay(None)
        if not self.dpy:
            raise SystemExit("cannot open the X display")
        self.pid_atom = x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def descendants(self, window):
        found, todo = [], [window]
        while todo:
            w = todo.pop()
            root, parent = ctypes.c_ulong(), ctypes.c_ulong()
            children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            if not self.x.XQueryTree(self.dpy, w, ctypes.byref(root), ctypes.byref(parent),
                                     ctypes.byref(children), ctypes.byref(count)):
                continue
            kids = [children[i] for i in range(count.value)]
            if children:
                self.x.XFree(children)
            found.extend(kids)
            todo.extend(kids)
        return found

    def pid_of(self, window):
        actual, fmt = ctypes.c_ulong(), ctypes.c_int()
        n, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ulong)()
        if self.x.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, 6,  # CARDINAL
                                     ctypes.byref(actual), ctypes.byref(fmt), ctypes.byref(n),
                                     ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        pid = data[0] if data and n.value else None
        if data:
            self.x.XFree(data)
        return pid

    def viewable(self, window):
        a = self._Attributes()
        return bool(self.x.XGetWindowAttributes(self.dpy, window, ctypes.byref(a))) and \
            a.map_state == self.IS_VIEWABLE

    def icon_shown(self, trays, pid):
        """A viewable window of `pid` inside one of the trays' window trees."""
        return any(self.pid_of(w) == pid and self.viewable(w)
                   for tray in trays for w in self.descendants(tray))


TRAYS = []
XTREE = []


def one_run(binary, store, link, settle, idle, shown, maps):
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
        hwe2e.put_settings(db, {"StartMin": "0" if shown else "1"})
        xtree = XTREE[0]
        started = time.monotonic()
        p = home.start(binary)
        while True:
            if xtree.icon_shown(TRAYS, p.pid):
                break
            if p.poll() is not None:
                raise RuntimeError("the program ended before its tray icon appeared")
            if time.monotonic() - started > 120:
                raise RuntimeError("the tray icon never appeared")
            time.sleep(0.001)
        tray_ms = (time.monotonic() - started) * 1000
        # On a busy machine the wall time mostly measures the others; the CPU time does not.
        tray_cpu_ms = cpu_ticks(tree(p.pid)) * 1000 / TICKS
        time.sleep(settle)
        pids = tree(p.pid)
        rss, pss, dirty = memory_kib(pids)
        if maps:
            for name, m_rss, m_pss, m_dirty in largest_mappings(p.pid, maps):
                print(f"    {m_rss / 1024:6.2f} MiB RSS {m_pss / 1024:6.2f} PSS "
                      f"{m_dirty / 1024:6.2f} private dirty  {name}")
        ticks = cpu_ticks(tree(p.pid))
        time.sleep(idle)
        cpu_ms = (cpu_ticks(tree(p.pid)) - ticks) * 1000 / TICKS
        return tray_ms, rss, pss, cpu_ms, len(pids), tray_cpu_ms, dirty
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
    ap.add_argument("--beside", help="a program kept running during the runs (for example "
                    "copyq): PSS shares library pages with what else runs, as on a desktop")
    ap.add_argument("--shown", action="store_true",
                    help="start with the window shown (its default category listed)")
    ap.add_argument("--maps", type=int, default=0, metavar="N",
                    help="list the N mappings of the main process holding the most memory")
    a = ap.parse_args()
    hwe2e.need_display()
    TRAYS.extend(hwe2e.xdotool("search", "--class", "trayer"))
    if not TRAYS:
        raise SystemExit("no tray (trayer) on this display: start the session with-tray")
    TRAYS[:] = [int(t) for t in TRAYS]
    XTREE.append(XTree())
    others = subprocess.run(["pgrep", "-x", "hoardwell"], capture_output=True, text=True).stdout
    if others.split():
        print(f"warning: other Hoardwell processes run ({' '.join(others.split())}); they share "
              "its libraries and lower its PSS", file=sys.stderr)
    beside = None
    if a.beside:
        beside = subprocess.Popen(shlex.split(a.beside), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        time.sleep(5)
    try:
        results = [one_run(os.path.abspath(a.binary), a.store, a.link, a.settle, a.idle, a.shown,
                           a.maps)
                   for _ in range(a.runs)]
    finally:
        if beside:
            beside.terminate()
            beside.wait(10)
    label = os.path.basename(a.store) if a.store else "empty store"
    if a.beside:
        label += f" beside {a.beside}"
    if a.shown:
        label += ", window shown"
    for i, (tray, rss, pss, cpu, n, tray_cpu, dirty) in enumerate(results, 1):
        print(f"  run {i}: tray icon {tray:.0f} ms ({tray_cpu:.0f} ms CPU); {n} process(es) "
              f"RSS {rss / 1024:.1f} MiB, "
              f"PSS {pss / 1024:.1f} MiB, private dirty {dirty / 1024:.1f} MiB; "
              f"CPU {cpu:.0f} ms over {a.idle:.0f} idle s")
    med = lambda k: statistics.median(r[k] for r in results)  # noqa: E731
    print(f"{label}: launch -> tray icon median {med(0):.0f} ms "
          f"(min {min(r[0] for r in results):.0f}, max {max(r[0] for r in results):.0f}; "
          f"CPU {med(5):.0f} ms, load average {os.getloadavg()[0]:.1f}); "
          f"after {a.settle:.0f} s idle RSS {med(1) / 1024:.1f} MiB, PSS {med(2) / 1024:.1f} MiB, "
          f"private dirty {med(6) / 1024:.1f} MiB "
          f"(all processes); CPU over {a.idle:.0f} idle s median {med(3):.0f} ms")


if __name__ == "__main__":
    main()
