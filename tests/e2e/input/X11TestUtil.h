#pragma once
#include <gtest/gtest.h>
#include <QTest>
#include <QWidget>

#include "platform/x11/X11Display.h"
#include "platform/x11/X11Windows.h"

#define SKIP_WITHOUT_X()                                                       \
    do {                                                                       \
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {                          \
            GTEST_SKIP() << "needs an X display";                              \
        }                                                                      \
        ASSERT_NE(platform::x11::Connection(), nullptr) << "Qt is not on xcb"; \
    } while (false)

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace x11test {

constexpr int kWaitMs = 5000;

// Shows `w` and waits until the window manager made it the active window.
inline bool ShowActive(QWidget& w, platform::X11Windows& windows) {
    w.show();
    if (!QTest::qWaitForWindowExposed(&w, kWaitMs))
        return false;
    w.activateWindow();
    windows.SetForeground(w.winId());
    return QTest::qWaitFor([&] { return windows.Foreground() == w.winId() && w.isActiveWindow(); },
                           kWaitMs);
}

}  // namespace x11test
