#pragma once
// What a window tells about the program behind it.

#include <QString>

#include "platform/Platform.h"

// The executable path of the process that owns `window`; empty when the window is gone or its
// process cannot be queried.
QString ExeNameFromWindow(platform::IWindows& windows, platform::WinId window);

// The upper-cased file-name part of an executable path ("/usr/lib/opera/opera" → "OPERA").
QString ExeFileNameUpper(const QString& path);

// The first top-level window whose whole title is exactly `title`; 0 when none.
platform::WinId HandleFromTitle(platform::IWindows& windows, const QString& title);
