#include "WaylandSession.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "WaylandKeymap.h"
#include "platform/x11/AtSpiCaret.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

namespace platform {

namespace {

constexpr int kMaxTitle = 4096;

QString Bounded(const char* text) {
    return QString::fromUtf8(text, qsizetype(strnlen(text, kMaxTitle)));
}

void ProbeGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* p = static_cast<WaylandProtocols*>(data);
    const auto is = [interface](const wl_interface& i) {
        return std::strcmp(interface, i.name) == 0;
    };
    p->seat = p->seat || is(wl_seat_interface);
    p->dataControl = p->dataControl || is(zwlr_data_control_manager_v1_interface);
    p->foreignToplevel = p->foreignToplevel || is(zwlr_foreign_toplevel_manager_v1_interface);
    p->virtualKeyboard = p->virtualKeyboard || is(zwp_virtual_keyboard_manager_v1_interface);
}

void ProbeGlobalRemove(void*, wl_registry*, uint32_t) {}

// ---- toplevel handle events ----
using TToplevel = WaylandSession::TToplevel;

void OnTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    static_cast<TToplevel*>(data)->nextTitle = Bounded(title);
}
void OnAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    static_cast<TToplevel*>(data)->nextAppId = Bounded(appId);
}
void OnOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void OnState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* t = static_cast<TToplevel*>(data);
    t->nextActivated = t->nextMinimised = false;
    const auto* s = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
        t->nextActivated |= s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        t->nextMinimised |= s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
    }
}
void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

WaylandSession* g_session = nullptr;  // the handle listeners' way back

void OnDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
    g_session->Done(*static_cast<TToplevel*>(data));
}
void OnClosed(void* data, zwlr_foreign_toplevel_handle_v1*) {
    g_session->Closed(*static_cast<TToplevel*>(data));
}

const zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    &OnTitle, &OnAppId, &OnOutput, &OnOutput, &OnState, &OnDone, &OnClosed, &OnParent};

// One of our own windows when the program draws through Qt's Wayland plugin: Qt names its
// toplevels after the executable and adds the display name to their titles. Which of ours is
// told by the title, else by Qt's focus.
WinId QtWindowOf(const TToplevel& t) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return 0;
    }
    static const QString ourAppId = [] {
        QString id = QGuiApplication::desktopFileName();
        if (id.endsWith(QLatin1String(".desktop"))) {
            id.chop(8);
        }
        return id.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).baseName() : id;
    }();
    if (t.appId != ourAppId) {
        return 0;
    }
    QWindow* any = nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible() || !w->handle()) {
            continue;
        }
        const QString title = w->title();
        if (!title.isEmpty() &&
            (t.title == title || t.title.startsWith(title + QStringLiteral(" \u2014 ")))) {
            return w->winId();
        }
        any = any ? any : w;
    }
    QWindow* focus = QGuiApplication::focusWindow();
    return focus ? focus->winId() : any ? any->winId() : 0;
}

quint32 NowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

}  // namespace

WaylandProtocols ProbeWayland() {
    WaylandProtocols p;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        return p;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {&ProbeGlobal, &ProbeGlobalRemove};
    wl_registry_add_listener(registry, &listener, &p);
    p.connected = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return p;
}

// ---- the session ----------------------------------------------------------------------

void WaylandSession::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t version) {
    auto* self = static_cast<WaylandSession*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_) {
        self->seat_ = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        self->toplevels_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 3u)));
        static const zwlr_foreign_toplevel_manager_v1_listener listener = {&NewToplevel,
                                                                           &ManagerFinished};
        zwlr_foreign_toplevel_manager_v1_add_listener(self->toplevels_, &listener, self);
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        self->keyboards_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void WaylandSession::NewToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                 zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<WaylandSession*>(data);
    auto t = std::make_unique<TToplevel>();
    t->handle = handle;
    t->id = self->nextId_++;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, t.get());
    self->windows_[t->id] = std::move(t);
}

void WaylandSession::ManagerFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
    auto* self = static_cast<WaylandSession*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    self->toplevels_ = nullptr;
}

void WaylandSession::Done(TToplevel& t) {
    const bool wasFront = active_ == t.id;
    const bool titleChanged = t.title != t.nextTitle;
    t.title = t.nextTitle;
    t.appId = t.nextAppId;
    t.activated = t.nextActivated;
    t.minimised = t.nextMinimised;
    if (t.activated) {
        active_ = t.id;
    } else if (wasFront) {
        active_ = 0;
    }
    if (onForegroundChange && (wasFront != t.activated || (t.activated && titleChanged))) {
        onForegroundChange();
    }
}

void WaylandSession::Closed(TToplevel& t) {
    const WinId id = t.id;
    zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
    windows_.erase(id);
    if (active_ == id) {
        active_ = 0;
        if (onForegroundChange) {
            onForegroundChange();
        }
    }
}

WaylandSession::WaylandSession() {
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        return;
    }
    g_session = this;
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener listener = {&Global, &GlobalRemove};
    wl_registry_add_listener(registry_, &listener, this);
    wl_display_roundtrip(display_);
    wl_display_roundtrip(display_);  // the toplevels that exist already, with their state
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
}

WaylandSession::~WaylandSession() {
    notifier_.reset();
    if (!display_) {
        return;
    }
    for (auto& [id, t] : windows_) {
        zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
    }
    windows_.clear();
    if (toplevels_) {
        zwlr_foreign_toplevel_manager_v1_stop(toplevels_);
        zwlr_foreign_toplevel_manager_v1_destroy(toplevels_);
    }
    if (keyboards_) {
        zwp_virtual_keyboard_manager_v1_destroy(keyboards_);
    }
    if (seat_) {
        wl_seat_destroy(seat_);
    }
    wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    g_session = nullptr;
}

void WaylandSession::Dispatch() {
    if (!display_) {
        return;
    }
    if (wl_display_prepare_read(display_) == 0) {
        pollfd p = {wl_display_get_fd(display_), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
            wl_display_read_events(display_);
        } else {
            wl_display_cancel_read(display_);
        }
    }
    wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
}

void WaylandSession::Roundtrip() {
    if (display_ && wl_display_roundtrip(display_) < 0 && !reported_) {
        // The compositor ended our connection: windows and keys are gone until a restart.
        reported_ = true;
        uint32_t id = 0;
        const wl_interface* iface = nullptr;
        const uint32_t code = wl_display_get_protocol_error(display_, &iface, &id);
        fprintf(stderr, "hoardwell: the Wayland compositor closed our connection (%s error %u)\n",
                iface ? iface->name : "no protocol", code);
    }
}

void WaylandSession::Flush() {
    if (display_) {
        wl_display_flush(display_);
    }
}

const WaylandSession::TToplevel* WaylandSession::Find(WinId id) const {
    const auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<WinId> WaylandSession::Toplevels() const {
    std::vector<WinId> ids;
    if (active_) {
        ids.push_back(active_);
    }
    for (const auto& [id, t] : windows_) {
        if (id != active_) {
            ids.push_back(id);
        }
    }
    return ids;
}

// ---- windows --------------------------------------------------------------------------

const WaylandSession::TToplevel* WaylandWindows::Resolve(WinId w) const {
    if (w == 0) {
        return nullptr;
    }
    if (w >= WaylandSession::kFirstToplevelId) {
        return s_.Find(w);
    }
    for (const WinId id : s_.Toplevels()) {
        const WaylandSession::TToplevel* t = s_.Find(id);
        if (t && QtWindowOf(*t) == w) {
            return t;
        }
    }
    return nullptr;
}

WinId WaylandWindows::Public(WinId toplevel) const {
    const WaylandSession::TToplevel* t = s_.Find(toplevel);
    const WinId ours = t ? QtWindowOf(*t) : 0;
    return ours ? ours : toplevel;
}

WinId WaylandWindows::Foreground() {
    s_.Dispatch();
    return Public(s_.Active());
}

bool WaylandWindows::SetForeground(WinId w) {
    const WaylandSession::TToplevel* t = Resolve(w);
    if (!t || !s_.Seat()) {
        return false;
    }
    const WinId id = t->id;
    zwlr_foreign_toplevel_handle_v1_activate(t->handle, s_.Seat());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500) {
        s_.Roundtrip();
        if (s_.Active() == id) {
            return true;
        }
        QThread::msleep(10);
    }
    return s_.Active() == id;
}

bool WaylandWindows::IsMinimised(WinId w) {
    const WaylandSession::TToplevel* t = Resolve(w);
    return t && t->minimised;
}

void WaylandWindows::Restore(WinId w) {
    if (const WaylandSession::TToplevel* t = Resolve(w)) {
        zwlr_foreign_toplevel_handle_v1_unset_minimized(t->handle);
        s_.Flush();
    }
}

std::optional<QPoint> WaylandWindows::CaretPosition() {
    return AtSpiCaretPosition(std::nullopt);
}

QString WaylandWindows::Text(WinId w) {
    const WaylandSession::TToplevel* t = Resolve(w);
    return t ? t->title : QString();
}

QString WaylandWindows::ClassName(WinId w) {
    const WaylandSession::TToplevel* t = Resolve(w);
    return t ? t->appId : QString();
}

bool WaylandWindows::IsVisible(WinId w) {
    return Resolve(w) != nullptr;
}

std::vector<WinId> WaylandWindows::TopLevelWindows() {
    s_.Dispatch();
    std::vector<WinId> ids = s_.Toplevels();
    for (WinId& id : ids) {
        id = Public(id);
    }
    return ids;
}

bool WaylandWindows::WatchForeground(std::function<void(bool watching)> changed) {
    if (!s_.HasToplevels()) {
        return false;
    }
    changed_ = std::move(changed);
    s_.onForegroundChange = [this] {
        // From the event loop, never inside the call that read the event.
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                if (changed_) {
                    changed_(true);
                }
            },
            Qt::QueuedConnection);
    };
    return true;
}

void WaylandWindows::StopWatchingForeground() {
    s_.onForegroundChange = nullptr;
    changed_ = nullptr;
}

// ---- keyboard -------------------------------------------------------------------------

WaylandKeyboard::~WaylandKeyboard() {
    ReleaseAll();
    if (keyboard_) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
        s_.Flush();
    }
}

bool WaylandKeyboard::Ready() {
    if (keyboard_) {
        return true;
    }
    if (failed_ || !s_.KeyboardManager() || !s_.Seat()) {
        failed_ = true;
        return false;
    }
    keyboard_ =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(s_.KeyboardManager(), s_.Seat());
    // The accented letters and symbols of Latin-1 and the common typographic ones are bound
    // from the start: sway 1.7 lost keys sent after a keymap change, so text in the usual
    // European languages is typed without one. Other characters are bound when needed.
    const std::vector<quint8>& spare = wl::SpareKeycodes();
    std::vector<char32_t> common;
    for (char32_t ch = 0xA1; ch <= 0xFF; ++ch) {
        common.push_back(ch);
    }
    for (char32_t ch : {U'€', U'–', U'—', U'‘', U'’', U'‚', U'“', U'”', U'„', U'…', U'•', U'™',
                        U'Œ', U'œ', U'Š', U'š', U'Ž', U'ž', U'Ÿ'}) {
        common.push_back(ch);
    }
    for (char32_t ch : common) {
        if (bindings_.size() + kDynamicSpares >= spare.size()) {
            break;
        }
        bindings_.push_back({spare[bindings_.size()], xkb_utf32_to_keysym(quint32(ch)), 0});
    }
    Upload();
    // A seat that had no keyboard gains one now: programs ask for its keys only once told,
    // and keys sent before that are lost.
    s_.Roundtrip();
    created_.start();
    return true;
}

void WaylandKeyboard::Settle() {
    const int wait = firstSettled_ ? kResettleMs : kSettleMs;
    while (created_.isValid() && created_.elapsed() < wait) {
        s_.Roundtrip();
        QThread::msleep(10);
    }
    firstSettled_ = true;
}

void WaylandKeyboard::Upload() {
    std::vector<std::pair<quint8, quint32>> bound;
    for (const TBinding& b : bindings_) {
        bound.emplace_back(b.keycode, b.keysym);
    }
    const QByteArray text = wl::KeymapText(bound);
    const int fd = ::memfd_create("hoardwell-keymap", MFD_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const size_t size = size_t(text.size()) + 1;  // the terminating zero is part of it
    if (::write(fd, text.constData(), size) == ssize_t(size)) {
        zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       quint32(size));
        s_.Roundtrip();
    }
    ::close(fd);
}

void WaylandKeyboard::Key(quint8 keycode, bool down) {
    Settle();
    zwp_virtual_keyboard_v1_key(
        keyboard_, NowMs(), quint32(keycode) - 8,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (down) {
        down_[keycode] = true;
    } else {
        down_.erase(keycode);
    }
    // One event a round trip: sway 1.7 lost most of the keys sent in one burst.
    s_.Roundtrip();
}

void WaylandKeyboard::SendModifiers() {
    quint32 mods = 0;
    const auto held = [this](quint32 vk) { return down_.count(wl::KeycodeOfVirtualKey(vk)) > 0; };
    if (held(0x10) || held(0xA1)) {
        mods |= 1;  // Shift
    }
    if (held(0x11) || held(0xA3)) {
        mods |= 4;  // Control
    }
    if (held(0x12) || held(0xA5)) {
        mods |= 8;  // Mod1
    }
    if (held(0x5B) || held(0x5C)) {
        mods |= 64;  // Mod4
    }
    zwp_virtual_keyboard_v1_modifiers(keyboard_, mods, 0, capsLocked_ ? 2 : 0, 0);
}

KeyForChar WaylandKeyboard::CharToKey(char32_t ch) {
    KeyForChar k;
    if (const std::optional<wl::TFixedChar> fixed = wl::FixedKeyForChar(ch)) {
        k.found = true;
        k.virtualKey = fixed->virtualKey;
        k.shift = fixed->shift;
    }
    return k;
}

quint32 WaylandKeyboard::VirtualKeyToScanCode(quint32 virtualKey) {
    return wl::KeycodeOfVirtualKey(virtualKey);
}

void WaylandKeyboard::InjectKey(quint32 virtualKey, bool down) {
    const quint8 keycode = wl::KeycodeOfVirtualKey(virtualKey);
    if (keycode == 0 || !Ready()) {
        return;
    }
    if (!down && down_.count(keycode) == 0) {
        return;  // never pressed by us
    }
    Key(keycode, down);
    const quint32 generic = virtualKey == 0xA0 ? 0x10 : virtualKey;
    if (generic == 0x14 && down) {
        capsLocked_ = !capsLocked_;
    }
    switch (generic) {
        case 0x10:
        case 0xA1:
        case 0x11:
        case 0xA2:
        case 0xA3:
        case 0x12:
        case 0xA4:
        case 0xA5:
        case 0x5B:
        case 0x5C:
        case 0x14:
            SendModifiers();
            break;
        default:
            break;
    }
    s_.Flush();
}

void WaylandKeyboard::InjectUnmappedChar(char32_t ch) {
    const xkb_keysym_t keysym = xkb_utf32_to_keysym(quint32(ch));
    if (keysym == XKB_KEY_NoSymbol || !Ready()) {
        return;
    }
    ++uses_;
    auto it = std::find_if(bindings_.begin(), bindings_.end(),
                           [keysym](const TBinding& b) { return b.keysym == keysym; });
    if (it == bindings_.end()) {
        const std::vector<quint8>& spare = wl::SpareKeycodes();
        if (bindings_.size() < spare.size()) {
            bindings_.push_back({spare[bindings_.size()], keysym, uses_});
            it = bindings_.end() - 1;
        } else {
            // Every spare key is bound: the one unused longest is bound anew.
            it = std::min_element(
                bindings_.begin(), bindings_.end(),
                [](const TBinding& a, const TBinding& b) { return a.lastUse < b.lastUse; });
            it->keysym = keysym;
        }
        Upload();
    }
    it->lastUse = uses_;
    // Pressed alone: Shift or Caps Lock would not change a key with one level, but a
    // receiver may still take Ctrl or Alt for a shortcut.
    Key(it->keycode, true);
    Key(it->keycode, false);
    s_.Flush();
}

std::vector<quint32> WaylandKeyboard::HeldModifierKeys() {
    std::vector<quint32> held;
    for (const quint32 vk : {0x10u, 0xA1u, 0x11u, 0xA3u, 0x12u, 0xA5u, 0x5Bu, 0x5Cu}) {
        if (down_.count(wl::KeycodeOfVirtualKey(vk))) {
            held.push_back(vk);
        }
    }
    return held;
}

void WaylandKeyboard::ReleaseAll() {
    if (!keyboard_) {
        return;
    }
    const std::map<quint8, bool> down = down_;
    for (const auto& [keycode, _] : down) {
        Key(keycode, false);
    }
    SendModifiers();
    s_.Flush();
}

}  // namespace platform
