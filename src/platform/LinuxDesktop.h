#pragma once
// What every Linux desktop of ours is made of: the services they share around the ones each
// desktop has of its own.

#include "platform/Platform.h"
#include "platform/x11/DesktopServices.h"
#include "platform/x11/LocalInstance.h"
#include "platform/x11/SettingsRegistry.h"
#include "platform/x11/SodiumSecrets.h"
#include "platform/x11/XdgAutostart.h"

namespace platform {

// `Own` holds the desktop's own `clipboard`, `watch`, `hotkeys`, `keyboard` and `windows`;
// everything is built in the order written here and taken down the other way.
template <typename Own>
class LinuxDesktop : public IPlatform {
  public:
    IInstance& Instance() override { return instance_; }
    IClipboardWatch& ClipboardWatch() override { return own_.watch; }
    IClipboard& Clipboard() override { return own_.clipboard; }
    IHotkeys& Hotkeys() override { return own_.hotkeys; }
    IKeyboard& Keyboard() override { return own_.keyboard; }
    IWindows& Windows() override { return own_.windows; }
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
    Own own_;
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

}  // namespace platform
