#include "capture/ProcessHelpers.h"

QString ExeNameFromWindow(platform::IWindows& windows, platform::WinId window) {
    if (window == 0) {
        return {};
    }
    return windows.ExecutablePath(window);
}

QString ExeFileNameUpper(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1).toUpper();
}

platform::WinId HandleFromTitle(platform::IWindows& windows, const QString& title) {
    if (title.isEmpty()) {
        return 0;
    }
    for (platform::WinId w : windows.TopLevelWindows()) {
        if (windows.Text(w) == title) {
            return w;
        }
    }
    return 0;
}
