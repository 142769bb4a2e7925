#pragma once
#include <QString>
#include <memory>

#include "platform/Platform.h"

namespace platform {

// The choice made at start: the Wayland side when the session is Wayland and its compositor
// offers data-control; else the X11 side. `notice` is set, once, when a Wayland session lacks
// something we use: what is missing and what still works.
struct PlatformChoice {
    bool wayland = false;
    QString notice;
};
// Looks at the session only; needs no application object.
PlatformChoice ChooseDesktop(bool x11Available);

// The Wayland desktop. Needs a QGuiApplication to exist.
std::unique_ptr<IPlatform> CreateWaylandPlatform();

}  // namespace platform
