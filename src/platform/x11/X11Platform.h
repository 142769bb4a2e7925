#pragma once
#include <memory>

#include "platform/Platform.h"

namespace platform {

// The Linux/X11 desktop. Needs a QGuiApplication to exist.
std::unique_ptr<IPlatform> CreateX11Platform();

}  // namespace platform
