#include "WaylandPlatform.h"

#include <QStringList>

#include "WaylandClipboard.h"
#include "WaylandSession.h"
#include "platform/portal/PortalShortcuts.h"
#include "platform/x11/DesktopServices.h"
#include "platform/x11/LocalInstance.h"
#include "platform/x11/SettingsRegistry.h"
#include "platform/x11/SodiumSecrets.h"
#include "platform/x11/XdgAutostart.h"

namespace platform {

namespace {

class WaylandPlatform : public IPlatform {
  public:
    IInstance& Instance() override { return instance_; }
    IClipboardWatch& ClipboardWatch() override { return watch_; }
    IClipboard& Clipboard() override { return clipboard_; }
    IHotkeys& Hotkeys() override { return hotkeys_; }
    IKeyboard& Keyboard() override { return keyboard_; }
    IWindows& Windows() override { return windows_; }
    IBrowserAddress& BrowserAddress() override { return browser_; }
    IShell& Shell() override { return shell_; }
    INotificationArea& NotificationArea() override { return tray_; }
    IRegistry& Registry() override { return registry_; }
    ISecrets& Secrets() override { return secrets_; }
    ISound& Sound() override { return sound_; }
    IPrinting& Printing() override { return printing_; }
    IMessages& Messages() override { return messages_; }
    IAutostart& Autostart() override { return autostart_; }

  private:
    LocalInstance instance_;
    WaylandSession session_;
    WaylandClipboard clipboard_;
    WaylandClipboardWatch watch_{clipboard_};
    // No Wayland protocol gives global hotkeys: the desktop's portal does, where it has one.
    PortalHotkeys hotkeys_{QDBusConnection::sessionBus()};
    WaylandKeyboard keyboard_{session_};
    WaylandWindows windows_{session_};
    NoBrowserAddress browser_;
    QtShell shell_;
    QtNotificationArea tray_;
    SettingsRegistry registry_;
    SodiumSecrets secrets_;
    QtSound sound_;
    QtPrinting printing_;
    QtMessages messages_;
    XdgAutostart autostart_;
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
    return std::make_unique<WaylandPlatform>();
}

}  // namespace platform
