"""The real program with its browser in a process of its own: the program never maps OpenGL
drivers or the page engine, the browser's window sits in the Web Browser tab, and the browser
process ends when left unused, when killed (to start again on next use) and with the program."""

import os
import re
import signal
import subprocess
import sys
import unittest

import hwe2e
from hwe2e import HomeTest, visible_windows, wait_until, xdotool

BINARY = None
IDLE_MS = 4000
BROWSER = "hoardwell-browser"

# What an OpenGL context or the engine brings in: the legacy libGL, the vendor libraries of
# the GL dispatchers, Mesa's drivers and compiler, the engine. (The dispatchers themselves,
# libGLX/libOpenGL/libEGL/libGLdispatch, are linked by Qt's GUI library and load no driver.)
HEAVY = re.compile(r"/(libGL\.so[.\d]*|lib(GLX|EGL)_\w+\.so[.\d]*|[\w-]+_dri\.so|"
                   r"libgallium[\w.-]*\.so[.\d]*|libLLVM[\w.-]*\.so[.\d]*|libQt6WebEngine\w*\.so[.\d]*)$")


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}


def heavy_libraries(pid):
    return sorted(p for p in mapped_files(pid) if HEAVY.search(p))


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def descendants(pid):
    out, todo = [], [pid]
    while todo:
        for c in children(todo.pop()):
            out.append(c)
            todo.append(c)
    return out


def program_of(pid):
    try:
        return os.path.basename(os.readlink(f"/proc/{pid}/exe"))
    except OSError:
        return ""


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def browser_processes(pid):
    return [c for c in children(pid) if program_of(c) == BROWSER and alive(c)]


def parent_window(win):
    out = subprocess.run(["xwininfo", "-children", "-id", win], capture_output=True,
                         text=True).stdout
    m = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
    return int(m.group(1), 16) if m else None


def map_state(win):
    out = subprocess.run(["xwininfo", "-id", win], capture_output=True, text=True).stdout
    m = re.search(r"Map State: (\w+)", out)
    return m.group(1) if m else None


class BrowserProcess(HomeTest):
    def setUp(self):
        super().setUp()
        self.h.env["HOARDWELL_BROWSER_IDLE_MS"] = str(IDLE_MS)
        self.h.env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu")

    def key(self, *keys):
        for k in keys:
            xdotool("key", "--clearmodifiers", k)

    def start_shown(self):
        p = self.h.start(BINARY)
        win = wait_until(lambda: visible_windows(p.pid), timeout=30)
        self.assertTrue(win, "the main window did not appear")
        self.win = win[0]
        self.activate()
        return p

    def activate(self):
        xdotool("windowactivate", "--sync", self.win)
        self.assertTrue(wait_until(lambda: hwe2e.active_window() == self.win))

    def open_browser(self, p):
        """View as HTML on the selected clip (the welcome clip of a new store): the Web
        Browser tab opens and shows it. Answers the browser process, its window in the tab."""
        self.activate()
        self.key("alt+t")
        wait_until(lambda: False, timeout=0.5)  # the menu opens
        self.key("h")
        child = wait_until(lambda: browser_processes(p.pid), timeout=60)
        self.assertTrue(child, "no browser process was started")
        child = child[0]

        def embedded():
            for w in xdotool("search", "--pid", str(child)):
                if parent_window(w) == int(self.win) and map_state(w) == "IsViewable":
                    return w
            return None
        self.assertTrue(wait_until(embedded, timeout=60),
                        "the browser's window was not shown inside the main window")
        return child

    def leave_browser(self):
        self.activate()
        self.key("ctrl+t")  # to the Clip tab

    def test_the_program_maps_no_gl_driver_nor_engine_before_or_after_the_browser(self):
        p = self.start_shown()
        wait_until(lambda: False, timeout=1.0)
        self.assertEqual(heavy_libraries(p.pid), [])
        self.assertEqual(browser_processes(p.pid), [], "the browser started unasked")

        child = self.open_browser(p)
        # The check looks for the right names: the browser process has them.
        self.assertTrue(any("libQt6WebEngineCore" in lib for lib in heavy_libraries(child)))
        self.assertEqual(heavy_libraries(p.pid), [])
        engine_helpers = descendants(child)

        self.leave_browser()
        wait_until(lambda: False, timeout=1.0)
        self.assertEqual(heavy_libraries(p.pid), [])
        # Left unused, the browser process and the engine's own processes end.
        self.assertTrue(wait_until(lambda: not alive(child), timeout=IDLE_MS / 1000 + 20),
                        "the browser process outlived its idle time")
        self.assertTrue(wait_until(lambda: not any(alive(c) for c in engine_helpers),
                                   timeout=20))
        self.assertEqual(heavy_libraries(p.pid), [])
        self.assertIsNone(p.poll())

        # The next use starts it again.
        self.open_browser(p)
        self.assertEqual(heavy_libraries(p.pid), [])

    def test_a_killed_browser_starts_again_on_next_use(self):
        p = self.start_shown()
        first = self.open_browser(p)
        os.kill(first, signal.SIGKILL)
        self.assertTrue(wait_until(lambda: not alive(first), timeout=10))
        wait_until(lambda: False, timeout=1.0)
        self.assertIsNone(p.poll(), "the program ended with its browser")
        self.assertEqual(browser_processes(p.pid), [], "a killed browser was restarted unasked")

        self.leave_browser()
        second = self.open_browser(p)
        self.assertNotEqual(second, first)
        self.assertIsNone(p.poll())

    def test_the_browser_ends_with_the_program(self):
        for how in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal=how.name):
                p = self.start_shown()
                child = self.open_browser(p)
                family = [child] + descendants(child)
                p.send_signal(how)
                p.wait(20)
                self.assertTrue(wait_until(lambda: not any(alive(c) for c in family),
                                           timeout=20),
                                f"left running: {[c for c in family if alive(c)]}")


if __name__ == "__main__":
    hwe2e.need_display()
    BINARY = sys.argv.pop(1)
    unittest.main()
