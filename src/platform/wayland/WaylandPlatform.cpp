#include "WaylandPlatform.h"

#include <QStringList>

#include "WaylandClipboard.h"
#include "WaylandSession.h"
#include "platform/LinuxDesktop.h"
#include "platform/portal/PortalShortcuts.h"

namespace platform {

namespace {

struct WaylandOwn {
    WaylandSession session;
    WaylandClipboard clipboard;
    OfferedClipboardWatch watch{clipboard};
    // No Wayland protocol gives global hotkeys: the desktop's portal does, where it has one.
    PortalHotkeys hotkeys{QDBusConnection::sessionBus()};
    WaylandKeyboard keyboard{session};
    WaylandWindows windows{session};
};

}  // namespace

PlatformChoice ChooseDesktop(bool x11Available) {
    PlatformChoice choice;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIntValue("HOARDWELL_FORCE_X11") == 1) {
        return choice;
    }
    const WaylandProtocols p = ProbeWayland();
    if (!p.connected) {
        return choice;  // a stale variable: the X11 side as before
    }
    choice.wayland = p.dataControl && p.seat;
    QStringList missing;
    if (!p.dataControl) {
        missing << QStringLiteral("reading the clipboard without focus (wlr data-control)");
    }
    if (!p.foreignToplevel) {
        missing << QStringLiteral("the window in front and its title (wlr foreign-toplevel)");
    }
    if (!p.virtualKeyboard) {
        missing << QStringLiteral("pasting and typing into other programs (virtual keyboard)");
    }
    if (missing.isEmpty()) {
        return choice;
    }
    QString notice = QStringLiteral("This Wayland desktop does not offer:\n\u2022 ") +
                     missing.join(QStringLiteral("\n\u2022 ")) + QStringLiteral("\n\n");
    if (!choice.wayland) {
        notice += x11Available
                      ? QStringLiteral(
                            "Hoardwell uses XWayland instead, and so sees only what "
                            "X11 programs copy. ")
                      : QStringLiteral("Clips are recorded only from Hoardwell's own window. ");
    }
    notice += QStringLiteral(
        "The clip window, search, editing and the command line still work; global hotkeys "
        "go through the desktop's shortcut portal where it has one, else they are bound in "
        "its own keyboard settings (see the README).");
    choice.notice = notice;
    return choice;
}

std::unique_ptr<IPlatform> CreateWaylandPlatform() {
    return std::make_unique<LinuxDesktop<WaylandOwn>>();
}

}  // namespace platform
