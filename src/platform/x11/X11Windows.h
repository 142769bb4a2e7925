#pragma once
// Window queries and activation through EWMH/ICCCM properties on Qt's X connection. Window
// ids are X window ids (a Qt window's winId()); for managed windows that is the client window,
// not the window manager's frame. Without X every query answers "no window".

#include <memory>

#include "platform/Platform.h"

namespace platform {

class X11Windows : public IWindows {
  public:
    X11Windows();
    ~X11Windows() override;
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // _NET_ACTIVE_WINDOW; without an EWMH window manager, the window holding the input focus.
    WinId Foreground() override;
    // Asks the window manager to activate the window (as a pager would) and raises it, then
    // waits up to half a second until it is the active window, so that keys sent next reach
    // it. False when it did not become active in that time.
    bool SetForeground(WinId w) override;
    void RaiseWithoutMove(WinId w) override;
    bool IsMinimised(WinId w) override;
    void Restore(WinId w) override;
    void Show(WinId w) override;
    void Hide(WinId w) override;
    // X has no thread owning a window nor shared input state: 0, and attaching always works.
    quint64 ThreadOf(WinId) override { return 0; }
    bool AttachInput(quint64, quint64, bool) override { return true; }
    // The caret of the focused text of the application in front, read from the accessibility
    // bus (AT-SPI); nullopt when it exposes none, which makes callers use the mouse pointer.
    std::optional<QPoint> CaretPosition() override;
    WinId FocusWindow() override;
    // Outer rectangle in root coordinates, the frame included when the manager reports it.
    QRect Rect(WinId w) override;
    // _NET_WM_NAME, else WM_NAME.
    QString Text(WinId w) override;
    // The class part of WM_CLASS.
    QString ClassName(WinId w) override;
    // The owner (WM_TRANSIENT_FOR) of a managed window, else the parent below the root.
    WinId Parent(WinId w) override;
    // Mapped, or managed and merely minimised (as a minimised window still counts as visible).
    bool IsVisible(WinId w) override;
    // Managed windows top of the stack first; without a manager, the root's children.
    std::vector<WinId> TopLevelWindows() override;
    // Every window below `w`, depth first, upper windows first.
    std::vector<WinId> Descendants(WinId w) override;
    // _NET_WM_PID; 0 when missing or when the window belongs to another machine.
    qint64 ProcessOf(WinId w) override;
    // /proc/<pid>/exe of ProcessOf; empty when unknown.
    QString ExecutablePath(WinId w) override;
    // PropertyNotify of _NET_ACTIVE_WINDOW on the root and of _NET_WM_NAME / WM_NAME on the
    // active window; false without a manager that keeps _NET_ACTIVE_WINDOW.
    bool WatchForeground(std::function<void(bool watching)> changed) override;
    void StopWatchingForeground() override;

  private:
    class ForegroundWatch;
    std::unique_ptr<ForegroundWatch> watch_;
    // The window Restore last asked for: active already by the time SetForeground looks, it
    // still needs the wait for the focus.
    WinId restored_ = 0;
};

}  // namespace platform
