#pragma once
// The text caret of another application, read over the accessibility bus (AT-SPI on D-Bus).
// X11 itself knows nothing about carets; only toolkits with an accessibility bridge (GTK, Qt
// with accessibility on, browsers) can tell where theirs is.

#include <QPoint>
#include <QtGlobal>
#include <optional>

namespace platform {

// The caret of the focused text object of the application whose accessibility connection
// belongs to `foregroundPid` (any application with a focused text object in an active window
// when no pid is given), in screen coordinates: the bottom-left corner of the character after
// the caret, or the bottom-right corner of the one before it when the caret is at the end.
// nullopt when there is no session or accessibility bus, no such application, no focused text,
// the pid is this process's own, or the answers take longer than about 300 ms in all.
std::optional<QPoint> AtSpiCaretPosition(std::optional<qint64> foregroundPid);

}  // namespace platform
