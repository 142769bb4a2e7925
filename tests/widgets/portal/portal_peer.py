#!/usr/bin/python3
"""A desktop's shortcut portal for the tests: org.freedesktop.portal.GlobalShortcuts version 1
on the bus named by --address, answering through Request objects as the portal documentation
describes. What the desktop would do differently is set on the command line:

  --change ID=TEXT   the desktop gives shortcut ID the trigger TEXT instead of the preferred one
  --refuse ID        the desktop leaves shortcut ID unbound
  --cancel           the user cancels the binding dialog
  --no-shortcuts     a portal without the GlobalShortcuts interface

A control object (/org/hoardwell/PortalTest, interface org.hoardwell.PortalTest) lets the test
press a shortcut, change a trigger and read what was asked. Prints "ready" once it owns the name.
"""

import argparse
import json
import sys

from gi.repository import Gio, GLib

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
CONTROL_PATH = "/org/hoardwell/PortalTest"

SHORTCUTS_XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/>
      <arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

REQUEST_XML = """
<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response">
      <arg type="u" name="response"/>
      <arg type="a{sv}" name="results"/>
    </signal>
  </interface>
</node>
"""

SESSION_XML = """
<node>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed">
      <arg type="a{sv}" name="details"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

CONTROL_XML = """
<node>
  <interface name="org.hoardwell.PortalTest">
    <method name="Activate">
      <arg type="s" name="shortcut_id" direction="in"/>
      <arg type="b" name="sent" direction="out"/>
    </method>
    <method name="ChangeTrigger">
      <arg type="s" name="shortcut_id" direction="in"/>
      <arg type="s" name="trigger" direction="in"/>
    </method>
    <method name="Report">
      <arg type="s" name="json" direction="out"/>
    </method>
  </interface>
</node>
"""

MODIFIER_WORDS = {"CTRL": "Ctrl", "ALT": "Alt", "SHIFT": "Shift", "LOGO": "Meta", "NUM": "Num"}


def describe(trigger):
    """The preferred trigger in the words a desktop shows ("CTRL+ALT+a" -> "Ctrl+Alt+A")."""
    parts = trigger.split("+")
    words = [MODIFIER_WORDS.get(p, p) for p in parts[:-1]]
    key = parts[-1]
    words.append(key.upper() if len(key) == 1 else key)
    return "+".join(words)


class Portal:
    def __init__(self, args):
        self.args = args
        self.changes = dict(c.split("=", 1) for c in args.change)
        self.bus = None
        self.serial = 0
        self.sessions = {}  # path -> {"owner", "bound", "shortcuts", "registration"}
        self.report = {"sessions": [], "binds": [], "closed": [], "lists": 0, "refused_binds": 0}

    def start(self):
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.args.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None,
            None,
        )
        if not self.args.no_shortcuts:
            info = Gio.DBusNodeInfo.new_for_xml(SHORTCUTS_XML).interfaces[0]
            self.bus.register_object(PORTAL_PATH, info, self.on_portal_call, self.on_get, None)
        control = Gio.DBusNodeInfo.new_for_xml(CONTROL_XML).interfaces[0]
        self.bus.register_object(CONTROL_PATH, control, self.on_control_call, None, None)
        reply = self.bus.call_sync(
            "org.freedesktop.DBus",
            "/org/freedesktop/DBus",
            "org.freedesktop.DBus",
            "RequestName",
            GLib.Variant("(su)", (PORTAL_NAME, 4)),
            GLib.VariantType("(u)"),
            Gio.DBusCallFlags.NONE,
            5000,
            None,
        )
        if reply.unpack()[0] != 1:
            sys.exit("could not own the portal's name")
        print("ready", flush=True)

    # ---- the portal ----------------------------------------------------------------------
    def on_get(self, conn, sender, path, iface, prop):
        return GLib.Variant("u", 1) if prop == "version" else None

    def request_path(self, sender, options):
        self.serial += 1
        token = options.get("handle_token", "t%d" % self.serial)
        return "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"),
            token,
        )

    def answer(self, sender, path, response, results):
        """Exports the Request object, returns its path, and sends its Response afterwards."""
        info = Gio.DBusNodeInfo.new_for_xml(REQUEST_XML).interfaces[0]
        reg = self.bus.register_object(path, info, lambda *a: a[-1].return_value(None), None, None)

        def respond():
            self.bus.emit_signal(
                sender,
                path,
                "org.freedesktop.portal.Request",
                "Response",
                GLib.Variant("(ua{sv})", (response, results)),
            )
            self.bus.unregister_object(reg)
            return False

        GLib.idle_add(respond)
        return GLib.Variant("(o)", (path,))

    def bound_list(self, session):
        return GLib.Variant(
            "a(sa{sv})",
            [
                (
                    sid,
                    {
                        "description": GLib.Variant("s", s["description"]),
                        "trigger_description": GLib.Variant("s", s["trigger"]),
                    },
                )
                for sid, s in session["shortcuts"].items()
            ],
        )

    def on_portal_call(self, conn, sender, path, iface, method, params, invocation):
        args = params.unpack()
        if method == "CreateSession":
            options = args[0]
            self.serial += 1
            token = options.get("session_handle_token", "s%d" % self.serial)
            spath = "/org/freedesktop/portal/desktop/session/%s/%s" % (
                sender[1:].replace(".", "_"),
                token,
            )
            session = {"owner": sender, "bound": False, "shortcuts": {}}
            info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]
            session["registration"] = self.bus.register_object(
                spath,
                info,
                lambda *a, p=spath: self.close_session(p, a[-1]),
                lambda *a: GLib.Variant("u", 1),
                None,
            )
            self.sessions[spath] = session
            self.report["sessions"].append(spath)
            invocation.return_value(
                self.answer(sender, self.request_path(sender, options), 0,
                            {"session_handle": GLib.Variant("s", spath)})
            )
        elif method == "BindShortcuts":
            spath, shortcuts, _parent, options = args
            session = self.sessions.get(spath)
            rpath = self.request_path(sender, options)
            if session is None or session["owner"] != sender or session["bound"]:
                # A session binds once; a second try is refused.
                self.report["refused_binds"] += 1
                invocation.return_value(self.answer(sender, rpath, 2, {}))
                return
            session["bound"] = True
            self.report["binds"].append(
                {
                    "session": spath,
                    "shortcuts": [
                        {
                            "id": sid,
                            "description": props.get("description", ""),
                            "preferred_trigger": props.get("preferred_trigger", ""),
                        }
                        for sid, props in shortcuts
                    ],
                }
            )
            if self.args.cancel:
                invocation.return_value(self.answer(sender, rpath, 1, {}))
                return
            for sid, props in shortcuts:
                if sid in self.args.refuse:
                    continue
                trigger = self.changes.get(sid) or describe(props.get("preferred_trigger", ""))
                session["shortcuts"][sid] = {
                    "description": props.get("description", ""),
                    "trigger": trigger,
                }
            invocation.return_value(
                self.answer(sender, rpath, 0, {"shortcuts": self.bound_list(session)})
            )
        elif method == "ListShortcuts":
            spath, options = args
            session = self.sessions.get(spath)
            rpath = self.request_path(sender, options)
            self.report["lists"] += 1
            if session is None:
                invocation.return_value(self.answer(sender, rpath, 2, {}))
                return
            invocation.return_value(
                self.answer(sender, rpath, 0, {"shortcuts": self.bound_list(session)})
            )

    def close_session(self, spath, invocation):
        session = self.sessions.pop(spath, None)
        if session is not None:
            self.bus.unregister_object(session["registration"])
            self.report["closed"].append(spath)
        invocation.return_value(None)

    def live_session(self):
        for spath, session in self.sessions.items():
            if session["bound"]:
                return spath, session
        return None, None

    # ---- the test's controls ---------------------------------------------------------------
    def on_control_call(self, conn, sender, path, iface, method, params, invocation):
        args = params.unpack()
        if method == "Activate":
            spath, session = self.live_session()
            if session is None or args[0] not in session["shortcuts"]:
                invocation.return_value(GLib.Variant("(b)", (False,)))
                return
            for signal in ("Activated", "Deactivated"):
                self.bus.emit_signal(
                    session["owner"],
                    PORTAL_PATH,
                    "org.freedesktop.portal.GlobalShortcuts",
                    signal,
                    GLib.Variant("(osta{sv})", (spath, args[0], GLib.get_monotonic_time() // 1000, {})),
                )
            invocation.return_value(GLib.Variant("(b)", (True,)))
        elif method == "ChangeTrigger":
            spath, session = self.live_session()
            if session is not None and args[0] in session["shortcuts"]:
                session["shortcuts"][args[0]]["trigger"] = args[1]
                changed = {args[0]: session["shortcuts"][args[0]]}
                self.bus.emit_signal(
                    session["owner"],
                    PORTAL_PATH,
                    "org.freedesktop.portal.GlobalShortcuts",
                    "ShortcutsChanged",
                    GLib.Variant(
                        "(oa(sa{sv}))",
                        (
                            spath,
                            [
                                (
                                    sid,
                                    {
                                        "description": GLib.Variant("s", s["description"]),
                                        "trigger_description": GLib.Variant("s", s["trigger"]),
                                    },
                                )
                                for sid, s in changed.items()
                            ],
                        ),
                    ),
                )
            invocation.return_value(None)
        elif method == "Report":
            invocation.return_value(GLib.Variant("(s)", (json.dumps(self.report),)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--change", action="append", default=[])
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--cancel", action="store_true")
    parser.add_argument("--no-shortcuts", action="store_true")
    portal = Portal(parser.parse_args())
    portal.start()
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
