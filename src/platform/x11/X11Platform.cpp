#include "X11Platform.h"

#include "DesktopServices.h"
#include "LocalInstance.h"
#include "SettingsRegistry.h"
#include "SodiumSecrets.h"
#include "X11Clipboard.h"
#include "X11Input.h"
#include "X11Windows.h"
#include "XdgAutostart.h"
#include "platform/AtomTable.h"

namespace platform {

namespace {

class X11Platform : public IPlatform {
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
    X11Clipboard clipboard_;
    X11ClipboardWatch watch_{clipboard_};
    X11Hotkeys hotkeys_;
    X11Keyboard keyboard_;
    X11Windows windows_;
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

std::unique_ptr<IPlatform> CreateX11Platform() {
    return std::make_unique<X11Platform>();
}

}  // namespace platform
