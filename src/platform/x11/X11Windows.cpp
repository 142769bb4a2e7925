#include "X11Windows.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "AtSpiCaret.h"
#include "X11Display.h"

namespace platform {

using namespace x11;

namespace {

constexpr uint32_t kIconicState = 3;  // ICCCM WM_STATE
constexpr uint32_t kSourcePager = 2;  // EWMH source indication
constexpr int kActivationWaitMs = 500;
// After the focus moved, the application needs a moment to take it in: a toolkit drops keys
// that arrive before it has handled its FocusIn (seen with Tk under load).
constexpr int kFocusSettleMs = 50;

xcb_window_t Window(WinId w) {
    return w > 0xFFFFFFFFu ? xcb_window_t(XCB_WINDOW_NONE) : xcb_window_t(w);
}

std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w, xcb_window_t* parent) {
    std::vector<xcb_window_t> children;
    if (parent != nullptr)
        *parent = XCB_WINDOW_NONE;
    xcb_generic_error_t* error = nullptr;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, w), &error);
    std::free(error);
    if (reply == nullptr)
        return children;
    const xcb_window_t* list = xcb_query_tree_children(reply);
    children.assign(list, list + xcb_query_tree_children_length(reply));
    if (parent != nullptr)
        *parent = reply->parent;
    std::free(reply);
    return children;  // bottom of the stack first
}

// The server's input focus is on `w` or on a window inside it.
bool FocusWithin(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (reply == nullptr)
        return false;
    xcb_window_t at = reply->focus;
    std::free(reply);
    const xcb_window_t root = Root(c);
    for (int depth = 0; depth < 64 && at > XCB_INPUT_FOCUS_POINTER_ROOT && at != root; ++depth) {
        if (at == w)
            return true;
        xcb_window_t parent = XCB_WINDOW_NONE;
        Children(c, at, &parent);
        at = parent;
    }
    return false;
}

bool IsManaged(xcb_connection_t* c, xcb_window_t w) {
    const auto clients = GetProperty32(c, Root(c), Atom(c, "_NET_CLIENT_LIST"));
    return std::find(clients.begin(), clients.end(), w) != clients.end();
}

bool Exists(xcb_connection_t* c, xcb_window_t w, uint8_t* mapState = nullptr) {
    if (w == XCB_WINDOW_NONE)
        return false;
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &error);
    std::free(error);
    if (reply == nullptr)
        return false;
    if (mapState != nullptr)
        *mapState = reply->map_state;
    std::free(reply);
    return true;
}

QString PropertyText(const Property& prop, xcb_connection_t* c) {
    QByteArray bytes = prop.data;
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    if (prop.type == Atom(c, "UTF8_STRING"))
        return QString::fromUtf8(bytes);
    // STRING is Latin-1; COMPOUND_TEXT is read the same way, which is exact for its Latin-1 part.
    return QString::fromLatin1(bytes);
}

bool SameHost(const QString& a, const QString& b) {
    if (a.compare(b, Qt::CaseInsensitive) == 0)
        return true;
    const QString shortA = a.section(QLatin1Char('.'), 0, 0);
    const QString shortB = b.section(QLatin1Char('.'), 0, 0);
    return shortA.compare(shortB, Qt::CaseInsensitive) == 0;
}

void SendActivation(xcb_connection_t* c, xcb_window_t w) {
    SendRootMessage(c, w, Atom(c, "_NET_ACTIVE_WINDOW"), {kSourcePager, XCB_CURRENT_TIME, 0});
}

}  // namespace

// Follows the active window from the property changes the window manager makes, instead of
// asking on a timer: an idle program should not wake. Our connection's event mask on a
// window of another client is added while that window is active and taken back after.
class X11Windows::ForegroundWatch : public QObject, public QAbstractNativeEventFilter {
  public:
    ForegroundWatch(xcb_connection_t* c, std::function<void(bool)> changed)
        : c_(c),
          root_(Root(c)),
          active_(Atom(c, "_NET_ACTIVE_WINDOW")),
          supported_(Atom(c, "_NET_SUPPORTED")),
          name_(Atom(c, "_NET_WM_NAME")),
          changed_(std::move(changed)) {
        // Qt selects property changes on the root too; the mask there is only ever widened.
        if (const uint32_t mask = EventMask(root_); !(mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
            const uint32_t wider = mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            Discard(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &wider));
        }
        Follow();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~ForegroundWatch() override {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
        // At exit Qt's connection may be gone already.
        if (Connection() == c_) {
            Unfollow();
            xcb_flush(c_);
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* pn = static_cast<const xcb_property_notify_event_t*>(message);
        const bool activeMoved =
            pn->window == root_ && (pn->atom == active_ || pn->atom == supported_);
        const bool titleChanged = pn->window == followed_ && followed_ != XCB_WINDOW_NONE &&
                                  (pn->atom == name_ || pn->atom == XCB_ATOM_WM_NAME);
        if (activeMoved || titleChanged)
            Schedule();
        return false;  // Qt has its own use for these events
    }

  private:
    uint32_t EventMask(xcb_window_t w) {
        xcb_generic_error_t* error = nullptr;
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), &error);
        std::free(error);
        if (reply == nullptr)
            return 0;
        const uint32_t mask = reply->your_event_mask;
        std::free(reply);
        return mask;
    }

    // Several changes in one burst (a switch renames windows too) are answered once, from
    // the event loop: the answer may block on the server, which a filter must not.
    void Schedule() {
        if (scheduled_)
            return;
        scheduled_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                scheduled_ = false;
                const bool watching = WmSupports(c_, "_NET_ACTIVE_WINDOW");
                if (watching)
                    Follow();
                else
                    Unfollow();
                // The answer may end this watch.
                const std::function<void(bool)> changed = changed_;
                changed(watching);
            },
            Qt::QueuedConnection);
    }

    void Follow() {
        const auto active = GetProperty32(c_, root_, active_);
        const xcb_window_t w = active.empty() ? xcb_window_t(XCB_WINDOW_NONE) : active.front();
        if (w == followed_)
            return;
        Unfollow();
        followed_ = w;
        if (w == XCB_WINDOW_NONE)
            return;
        // Title changes made before the mask took effect are read by the answer that follows.
        const uint32_t mask = EventMask(w);
        if (!(mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
            const uint32_t wider = mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            Discard(c_, xcb_change_window_attributes_checked(c_, w, XCB_CW_EVENT_MASK, &wider));
            restoreMask_ = mask;
            widened_ = true;
        }
        xcb_flush(c_);
    }

    void Unfollow() {
        // Errors for a window destroyed meanwhile are discarded.
        if (followed_ != XCB_WINDOW_NONE && widened_) {
            Discard(c_, xcb_change_window_attributes_checked(c_, followed_, XCB_CW_EVENT_MASK,
                                                             &restoreMask_));
        }
        followed_ = XCB_WINDOW_NONE;
        widened_ = false;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t active_;
    xcb_atom_t supported_;
    xcb_atom_t name_;
    std::function<void(bool)> changed_;
    xcb_window_t followed_ = XCB_WINDOW_NONE;
    uint32_t restoreMask_ = 0;
    bool widened_ = false;
    bool scheduled_ = false;
};

X11Windows::X11Windows() = default;
X11Windows::~X11Windows() = default;

bool X11Windows::WatchForeground(std::function<void(bool)> changed) {
    watch_.reset();
    xcb_connection_t* c = Connection();
    if (c == nullptr || !WmSupports(c, "_NET_ACTIVE_WINDOW"))
        return false;
    watch_ = std::make_unique<ForegroundWatch>(c, std::move(changed));
    return true;
}

void X11Windows::StopWatchingForeground() {
    watch_.reset();
}

WinId X11Windows::Foreground() {
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return 0;
    if (WmSupports(c, "_NET_ACTIVE_WINDOW")) {
        const auto active = GetProperty32(c, Root(c), Atom(c, "_NET_ACTIVE_WINDOW"));
        return active.empty() ? 0 : active.front();
    }
    return FocusWindow();
}

bool X11Windows::SetForeground(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || !Exists(c, w))
        return false;
    // A window just restored may be named active before it has the focus.
    const bool wasInFront = Foreground() == id && restored_ != id;
    restored_ = 0;
    if (WmSupports(c, "_NET_ACTIVE_WINDOW")) {
        SendActivation(c, w);
    } else {
        Discard(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME));
    }
    RaiseWithoutMove(id);
    xcb_flush(c);
    // The manager acts on its own time; keys sent before it did would go to the old window.
    QDeadlineTimer deadline(kActivationWaitMs);
    while (Foreground() != id) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    if (!wasInFront) {
        // A manager may name the active window before the server's focus has moved there.
        while (!FocusWithin(c, w) && !deadline.hasExpired())
            QThread::msleep(5);
        QThread::msleep(kFocusSettleMs);
    }
    return true;
}

void X11Windows::RaiseWithoutMove(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return;
    if (WmSupports(c, "_NET_RESTACK_WINDOW")) {
        SendRootMessage(c, w, Atom(c, "_NET_RESTACK_WINDOW"),
                        {kSourcePager, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE});
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        Discard(c, xcb_configure_window_checked(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above));
    }
    xcb_flush(c);
}

bool X11Windows::IsMinimised(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return false;
    const xcb_atom_t hidden = Atom(c, "_NET_WM_STATE_HIDDEN");
    for (uint32_t state : GetProperty32(c, w, Atom(c, "_NET_WM_STATE"))) {
        if (state == hidden)
            return true;
    }
    const auto wmState = GetProperty32(c, w, Atom(c, "WM_STATE"));
    return !wmState.empty() && wmState.front() == kIconicState;
}

void X11Windows::Restore(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return;
    restored_ = id;
    // Mapping an iconic window asks for its normal state (ICCCM); EWMH managers also
    // de-iconify on activation.
    Discard(c, xcb_map_window_checked(c, w));
    if (WmSupports(c, "_NET_ACTIVE_WINDOW"))
        SendActivation(c, w);
    xcb_flush(c);
}

void X11Windows::Show(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return;
    Discard(c, xcb_map_window_checked(c, w));
    xcb_flush(c);
}

void X11Windows::Hide(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return;
    Discard(c, xcb_unmap_window_checked(c, w));
    // ICCCM withdrawal: the synthetic UnmapNotify tells the manager even if the window was
    // already unmapped (iconic).
    xcb_unmap_notify_event_t event{};
    event.response_type = XCB_UNMAP_NOTIFY;
    event.event = Root(c);
    event.window = w;
    Discard(c, xcb_send_event_checked(
                   c, 0, Root(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event)));
    xcb_flush(c);
}

WinId X11Windows::FocusWindow() {
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return 0;
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (reply == nullptr)
        return 0;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    // None and PointerRoot name no window.
    return focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus : 0;
}

QRect X11Windows::Rect(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return {};
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), &error);
    std::free(error);
    if (geometry == nullptr)
        return {};
    const int width = geometry->width;
    const int height = geometry->height;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* origin =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, Root(c), 0, 0), &error);
    std::free(error);
    if (origin == nullptr)
        return {};
    QRect rect(origin->dst_x, origin->dst_y, width, height);
    std::free(origin);
    const auto frame = GetProperty32(c, w, Atom(c, "_NET_FRAME_EXTENTS"));  // l, r, t, b
    if (frame.size() == 4) {
        rect.adjust(-int(frame[0]), -int(frame[2]), int(frame[1]), int(frame[3]));
    }
    return rect;
}

QString X11Windows::Text(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return {};
    if (auto name = GetProperty(c, w, Atom(c, "_NET_WM_NAME")); name && name->format == 8) {
        return PropertyText(*name, c);
    }
    if (auto name = GetProperty(c, w, XCB_ATOM_WM_NAME); name && name->format == 8) {
        return PropertyText(*name, c);
    }
    return {};
}

QString X11Windows::ClassName(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return {};
    const auto prop = GetProperty(c, w, XCB_ATOM_WM_CLASS);
    if (!prop || prop->format != 8)
        return {};
    // "instance\0class\0"
    const QList<QByteArray> parts = prop->data.split('\0');
    const QByteArray& name = parts.size() > 1 && !parts[1].isEmpty() ? parts[1] : parts[0];
    return QString::fromLatin1(name);
}

WinId X11Windows::Parent(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return 0;
    const auto owner = GetProperty32(c, w, XCB_ATOM_WM_TRANSIENT_FOR);
    if (!owner.empty() && owner.front() != XCB_WINDOW_NONE && owner.front() != Root(c)) {
        return owner.front();
    }
    xcb_window_t parent = XCB_WINDOW_NONE;
    Children(c, w, &parent);
    // A managed window's parent is the manager's frame, which the program should not see.
    if (parent == XCB_WINDOW_NONE || parent == Root(c) || IsManaged(c, w))
        return 0;
    return parent;
}

bool X11Windows::IsVisible(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr)
        return false;
    uint8_t mapState = XCB_MAP_STATE_UNMAPPED;
    if (!Exists(c, w, &mapState))
        return false;
    if (mapState == XCB_MAP_STATE_VIEWABLE)
        return true;
    return IsManaged(c, w) && IsMinimised(id);
}

std::vector<WinId> X11Windows::TopLevelWindows() {
    std::vector<WinId> result;
    xcb_connection_t* c = Connection();
    if (c == nullptr)
        return result;
    const xcb_window_t root = Root(c);
    std::vector<uint32_t> windows;
    if (WmSupports(c, "_NET_CLIENT_LIST_STACKING")) {
        windows = GetProperty32(c, root, Atom(c, "_NET_CLIENT_LIST_STACKING"));
        std::reverse(windows.begin(), windows.end());
    } else if (WmSupports(c, "_NET_CLIENT_LIST")) {
        windows = GetProperty32(c, root, Atom(c, "_NET_CLIENT_LIST"));
    } else {
        const auto children = Children(c, root, nullptr);
        windows.assign(children.rbegin(), children.rend());
    }
    result.assign(windows.begin(), windows.end());
    return result;
}

std::vector<WinId> X11Windows::Descendants(WinId id) {
    std::vector<WinId> result;
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return result;
    // Depth first, each level top of the stack first.
    std::vector<xcb_window_t> pending;
    auto pushChildren = [&](xcb_window_t parent) {
        const auto children = Children(c, parent, nullptr);  // bottom first
        pending.insert(pending.end(), children.begin(), children.end());
    };
    pushChildren(w);
    while (!pending.empty()) {
        const xcb_window_t next = pending.back();
        pending.pop_back();
        result.push_back(next);
        pushChildren(next);
    }
    return result;
}

std::optional<QPoint> X11Windows::CaretPosition() {
    const qint64 pid = ProcessOf(Foreground());
    return AtSpiCaretPosition(pid > 0 ? std::optional<qint64>(pid) : std::nullopt);
}

qint64 X11Windows::ProcessOf(WinId id) {
    xcb_connection_t* c = Connection();
    const xcb_window_t w = Window(id);
    if (c == nullptr || w == XCB_WINDOW_NONE)
        return 0;
    // A process id from another machine names some unrelated local process.
    if (auto machine = GetProperty(c, w, XCB_ATOM_WM_CLIENT_MACHINE);
        machine && machine->format == 8) {
        const QString host = PropertyText(*machine, c);
        if (!host.isEmpty() && !SameHost(host, QSysInfo::machineHostName()))
            return 0;
    }
    const auto pid = GetProperty32(c, w, Atom(c, "_NET_WM_PID"));
    return pid.empty() ? 0 : qint64(pid.front());
}

QString X11Windows::ExecutablePath(WinId id) {
    const qint64 pid = ProcessOf(id);
    if (pid <= 0)
        return {};
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

}  // namespace platform
