#!/usr/bin/python3
"""Paste benchmark (not a test): the time from a clip hotkey press (xdotool key) to the clip's
text arriving in a Tk entry, as the median of N presses, for a hotkey that pastes with Ctrl+V
(action 1); and the typing speed of a hotkey that types its clip (action 2), in characters per
second, for a text of about 200 characters. Needs an X display (scripts/xsession.sh).

usage: bench_paste.py BINARY [--runs N]
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "e2e", "lib"))
import hwe2e  # noqa: E402

PASTED = "Pasted by the benchmark"
TYPED = ("The quick brown fox jumps over the lazy dog; THE QUICK BROWN FOX JUMPS OVER THE "
         "LAZY DOG! 0123456789 (a+b)*c = d/e - f. Pack my box with five dozen liquor jugs? "
         "Sphinx of black quartz, judge my vow: 42%.")


def prepare(home, binary, owners):
    db = hwe2e.prepare_store(home, binary, {"StartMin": "1"})
    p = hwe2e.start_in_tray(home, binary)
    rowids = {}
    for text in (PASTED, TYPED):
        owners.copy(text.encode("utf-8"))

        def stored(text=text):
            # a clip's name is its first 200 characters
            rows = hwe2e.query_params(db, "SELECT ROWID FROM CLIPDATA WHERE Name=?",
                                      (text[:200],))
            return rows[0][0] if rows else None

        rowids[text] = hwe2e.wait_until(stored)
        if not rowids[text]:
            raise RuntimeError(f"{text!r} was not captured")
    p.terminate()
    p.wait(10)
    owners.close()
    hwe2e.execute(db, "UPDATE CLIPDATA SET HotKeyChars='1P', HotKeyAction=1 WHERE ROWID=?",
                  (rowids[PASTED],))
    hwe2e.execute(db, "UPDATE CLIPDATA SET HotKeyChars='1J', HotKeyAction=2 WHERE ROWID=?",
                  (rowids[TYPED],))


def timed(entry, key, expected, first_char_too=False):
    """Seconds from the key press to the entry holding `expected` (and to its first character,
    when asked)."""
    if not entry.clear():
        raise RuntimeError("the entry could not be emptied")
    started = time.monotonic()
    hwe2e.xdotool("key", key)
    first = None
    deadline = started + 30
    while time.monotonic() < deadline:
        text = entry.text()
        if first is None and text:
            first = time.monotonic() - started
        if text == expected:
            return time.monotonic() - started, first
        time.sleep(0.001)
    raise RuntimeError(f"entry holds {entry.text()!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    hwe2e.need_display()

    home = hwe2e.Home()
    owners = hwe2e.ClipboardOwners(home.root)
    entry = None
    try:
        prepare(home, os.path.abspath(args.binary), owners)
        hwe2e.start_in_tray(home, os.path.abspath(args.binary))
        entry = hwe2e.TkEntry(home.root, "hw-bench-target", poll_ms=2)
        paste = [timed(entry, "ctrl+alt+p", PASTED)[0] for _ in range(args.runs)]
        typing = [timed(entry, "ctrl+alt+j", TYPED, True) for _ in range(max(3, args.runs // 3))]
        print(f"hotkey to pasted text (action 1), {len(paste)} presses: median "
              f"{statistics.median(paste) * 1000:.0f} ms, min {min(paste) * 1000:.0f} ms, "
              f"max {max(paste) * 1000:.0f} ms")
        spans = [total - first for total, first in typing]
        cps = [(len(TYPED) - 1) / span for span in spans if span > 0]
        print(f"typing (action 2), {len(TYPED)} characters, {len(typing)} runs: first character "
              f"after {statistics.median([f for _, f in typing]) * 1000:.0f} ms, whole text after "
              f"{statistics.median([t for t, _ in typing]) * 1000:.0f} ms, median "
              f"{statistics.median(cps):.0f} characters per second")
    finally:
        if entry:
            entry.close()
        owners.close()
        home.close()


if __name__ == "__main__":
    main()
