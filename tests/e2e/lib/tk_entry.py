#!/usr/bin/python3
"""A target window no one here wrote the text handling of: a Tk entry, which pastes the
CLIPBOARD on Ctrl+V. Its content is written to a file whenever it changes (whole file,
replaced by rename, so a reader never sees half of it); "ready" goes to stdout once the
window is mapped and the entry has the keyboard focus.

usage: tk_entry.py TITLE OUTPUT_FILE [POLL_MS]
"""

import os
import signal
import sys
import tkinter

title, output = sys.argv[1], sys.argv[2]
poll_ms = int(sys.argv[3]) if len(sys.argv) > 3 else 20
root = tkinter.Tk()
root.title(title)
root.geometry("640x80+100+300")
entry = tkinter.Entry(root, width=80)
entry.pack(fill="x", padx=10, pady=20)
last = None
announced = False


def write(text):
    tmp = output + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, output)


def poll():
    global last, announced
    text = entry.get()
    if text != last:
        write(text)
        last = text
    if not announced and root.focus_get() is entry:
        announced = True
        print("ready", flush=True)
    root.after(poll_ms, poll)


def clear(_event=None):
    entry.delete(0, "end")


# SIGUSR1 from the test empties the entry between cases.
signal.signal(signal.SIGUSR1, lambda *_: root.after(0, clear))
root.protocol("WM_DELETE_WINDOW", lambda: (write(entry.get()), root.destroy()))
entry.focus_set()
root.after(poll_ms, poll)
root.mainloop()
