#pragma once
#include "platform/Platform.h"

namespace platform {

// Window queries through EWMH are not wired up yet: every query answers "no window".
class X11Windows : public IWindows {
public:
    WinId Foreground() override { return 0; }
    bool SetForeground(WinId) override { return false; }
    void RaiseWithoutMove(WinId) override {}
    bool IsMinimised(WinId) override { return false; }
    void Restore(WinId) override {}
    void Show(WinId) override {}
    void Hide(WinId) override {}
    quint64 ThreadOf(WinId) override { return 0; }
    bool AttachInput(quint64, quint64, bool) override { return false; }
    std::optional<QPoint> CaretPosition() override { return std::nullopt; }
    WinId FocusWindow() override { return 0; }
    QRect Rect(WinId) override { return {}; }
    QString Text(WinId) override { return {}; }
    QString ClassName(WinId) override { return {}; }
    WinId Parent(WinId) override { return 0; }
    bool IsVisible(WinId) override { return false; }
    std::vector<WinId> TopLevelWindows() override { return {}; }
    std::vector<WinId> Descendants(WinId) override { return {}; }
    qint64 ProcessOf(WinId) override { return 0; }
    QString ExecutablePath(WinId) override { return {}; }
};

}  // namespace platform
