#pragma once
// Windows, keys and hotkeys on a Wayland desktop, over one connection that the interface
// thread dispatches: foreign-toplevel for the windows in front, a virtual keyboard with a
// keymap of our own for pasting and typing.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/Platform.h"

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace platform {

// Which of the protocols we use the compositor offers.
struct WaylandProtocols {
    bool connected = false;
    bool dataControl = false;
    bool foreignToplevel = false;
    bool virtualKeyboard = false;
    bool seat = false;
};
WaylandProtocols ProbeWayland();

class WaylandSession {
  public:
    WaylandSession();
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    struct TToplevel {
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        WinId id = 0;
        QString title, appId;
        bool activated = false, minimised = false;
        // What the next "done" makes current.
        QString nextTitle, nextAppId;
        bool nextActivated = false, nextMinimised = false;
    };

    bool Connected() const { return display_ != nullptr; }
    wl_display* Display() const { return display_; }
    wl_seat* Seat() const { return seat_; }
    zwp_virtual_keyboard_manager_v1* KeyboardManager() const { return keyboards_; }
    // Reads and handles what the compositor sent, without waiting.
    void Dispatch();
    // One round trip: everything sent so far has been handled by the compositor.
    void Roundtrip();
    void Flush();

    // Ids of other programs' windows start here, far above the small numbers Qt's Wayland and
    // offscreen plugins give our own windows, so that neither is ever taken for the other.
    static constexpr WinId kFirstToplevelId = WinId(1) << 48;

    const TToplevel* Find(WinId id) const;
    WinId Active() const { return active_; }
    std::vector<WinId> Toplevels() const;
    bool HasToplevels() const { return toplevels_ != nullptr; }
    // Called after every change of the window in front or of its title.
    std::function<void()> onForegroundChange;

    static void Global(void*, wl_registry*, uint32_t, const char*, uint32_t);
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static void NewToplevel(void*, zwlr_foreign_toplevel_manager_v1*,
                            zwlr_foreign_toplevel_handle_v1*);
    static void ManagerFinished(void*, zwlr_foreign_toplevel_manager_v1*);
    void Done(TToplevel& t);
    void Closed(TToplevel& t);

  private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevels_ = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards_ = nullptr;
    std::map<WinId, std::unique_ptr<TToplevel>> windows_;
    WinId nextId_ = kFirstToplevelId;
    WinId active_ = 0;
    bool reported_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Window ids are numbers we give each toplevel the compositor reports, except that our own
// windows (drawn through Qt's Wayland plugin) go by the id Qt gives them, as on X11.
class WaylandWindows : public IWindows {
  public:
    explicit WaylandWindows(WaylandSession& session) : s_(session) {}
    WinId Foreground() override;
    // Asks the compositor to activate the window, then waits up to half a second for it.
    bool SetForeground(WinId w) override;
    void RaiseWithoutMove(WinId w) override { SetForeground(w); }
    bool IsMinimised(WinId w) override;
    void Restore(WinId w) override;
    void Show(WinId) override {}
    void Hide(WinId) override {}
    quint64 ThreadOf(WinId) override { return 0; }
    bool AttachInput(quint64, quint64, bool) override { return true; }
    // AT-SPI of the application with a focused text, when it has a bridge.
    std::optional<QPoint> CaretPosition() override;
    WinId FocusWindow() override { return Foreground(); }
    // Wayland does not tell other programs where a window is.
    QRect Rect(WinId) override { return {}; }
    QString Text(WinId w) override;
    // The application id (often the desktop file's name).
    QString ClassName(WinId w) override;
    WinId Parent(WinId) override { return 0; }
    bool IsVisible(WinId w) override;
    std::vector<WinId> TopLevelWindows() override;
    std::vector<WinId> Descendants(WinId) override { return {}; }
    // Not told by foreign-toplevel.
    qint64 ProcessOf(WinId) override { return 0; }
    QString ExecutablePath(WinId) override { return {}; }
    bool WatchForeground(std::function<void(bool watching)> changed) override;
    void StopWatchingForeground() override;

  private:
    // The toplevel behind `w`, which is ours when `w` is the id of one of our Qt windows.
    const WaylandSession::TToplevel* Resolve(WinId w) const;
    // The id the program knows the toplevel by.
    WinId Public(WinId toplevel) const;

    WaylandSession& s_;
    std::function<void(bool)> changed_;
    QObject context_;
};

class WaylandKeyboard : public IKeyboard {
  public:
    // The virtual keyboard is made at once, so that programs know of it before it types.
    explicit WaylandKeyboard(WaylandSession& session) : s_(session) { Ready(); }
    ~WaylandKeyboard() override;
    KeyForChar CharToKey(char32_t ch) override;
    quint32 VirtualKeyToScanCode(quint32 virtualKey) override;
    void InjectKey(quint32 virtualKey, bool down) override;
    // Binds the character to a spare key of our keymap (uploading it anew), then types it.
    void InjectUnmappedChar(char32_t ch) override;
    // No pointer of ours on Wayland: nothing is clicked.
    void InjectLeftClick() override {}
    // Only our own keyboard's: other keyboards' keys do not reach what we type.
    std::vector<quint32> HeldModifierKeys() override;
    bool CapsLockOn() override { return capsLocked_; }
    // Lets go of every key still down.
    void ReleaseAll();

  private:
    static constexpr int kSettleMs = 300;
    static constexpr int kResettleMs = 60;
    // Spare keys left for characters bound while typing.
    static constexpr size_t kDynamicSpares = 24;
    bool Ready();
    void Settle();
    void Upload();
    void Key(quint8 keycode, bool down);
    void SendModifiers();

    WaylandSession& s_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    bool failed_ = false;
    struct TBinding {
        quint8 keycode;
        quint32 keysym;
        quint64 lastUse;
    };
    std::vector<TBinding> bindings_;
    quint64 uses_ = 0;
    std::map<quint8, bool> down_;
    bool capsLocked_ = false;
    QElapsedTimer created_;
    bool firstSettled_ = false;
};

}  // namespace platform
