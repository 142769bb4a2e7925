#!/usr/bin/python3
"""A GTK window whose toolkit publishes its widgets on the accessibility bus: a text entry and
a button below it, at a fixed place. Prints "ready <window id>" once the window is mapped with
the entry as its focus widget; activating the window is left to the caller. With OUTPUT_FILE,
the entry's text is written there whenever it changes (whole file, replaced by rename).

usage: gtk_entry.py TITLE [OUTPUT_FILE]
"""

import os
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402,F401

window = Gtk.Window(title=sys.argv[1])
window.move(100, 300)
window.set_default_size(500, 90)
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8, margin=10)
entry = Gtk.Entry()
box.pack_start(entry, False, False, 0)
box.pack_start(Gtk.Button(label="Button"), False, False, 0)
window.add(box)
window.connect("destroy", Gtk.main_quit)


def write(*_args):
    output = sys.argv[2]
    with open(output + ".tmp", "w", encoding="utf-8") as f:
        f.write(entry.get_text())
    os.replace(output + ".tmp", output)


if len(sys.argv) > 2:
    entry.connect("changed", write)
    write()
    # SIGUSR1 from the test empties the entry between cases.
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1,
                         lambda: entry.set_text("") or True)
window.show_all()
entry.grab_focus()


def announce():
    if window.get_mapped() and entry.is_focus():
        print("ready", window.get_window().get_xid(), flush=True)
        return False
    return True


GLib.timeout_add(50, announce)
Gtk.main()
