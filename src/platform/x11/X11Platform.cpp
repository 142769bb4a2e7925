#include "X11Platform.h"

#include "X11Clipboard.h"
#include "X11Input.h"
#include "X11Windows.h"
#include "platform/AtomTable.h"
#include "platform/LinuxDesktop.h"

namespace platform {

namespace {

struct X11Own {
    X11Clipboard clipboard;
    OfferedClipboardWatch watch{clipboard};
    X11Hotkeys hotkeys;
    X11Keyboard keyboard;
    X11Windows windows;
};

}  // namespace

std::unique_ptr<IPlatform> CreateX11Platform() {
    return std::make_unique<LinuxDesktop<X11Own>>();
}

}  // namespace platform
