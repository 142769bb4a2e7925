#include "PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QRandomGenerator>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// What the desktop says of a trigger is shown in dialogs: kept to a line of sane length.
constexpr int kMaxTriggerText = 120;
// A desktop answering with thousands of shortcuts is not reading ours.
constexpr int kMaxShortcuts = 1024;

// The program's own hotkeys, by the atom names they are registered under.
const QString kPrevAtom = QStringLiteral("HPPrevClip");
const QString kNextAtom = QStringLiteral("HPNextClip");
const QString kPickerAtom = QStringLiteral("HOARDWELLCTRLV");

struct TKeyName {
    quint32 vk;
    const char* keysym;  // as xkbcommon names it
    const char* label;   // as a person reads it
};
constexpr TKeyName kKeyNames[] = {
    {0x08, "BackSpace", "Backspace"},
    {0x09, "Tab", "Tab"},
    {0x0D, "Return", "Enter"},
    {0x13, "Pause", "Pause"},
    {0x1B, "Escape", "Esc"},
    {0x20, "space", "Space"},
    {0x21, "Page_Up", "PgUp"},
    {0x22, "Page_Down", "PgDown"},
    {0x23, "End", "End"},
    {0x24, "Home", "Home"},
    {0x25, "Left", "Left"},
    {0x26, "Up", "Up"},
    {0x27, "Right", "Right"},
    {0x28, "Down", "Down"},
    {0x2C, "Print", "Print"},
    {0x2D, "Insert", "Ins"},
    {0x2E, "Delete", "Del"},
    {0x5D, "Menu", "Menu"},
    {0x90, "Num_Lock", "NumLock"},
    {0x91, "Scroll_Lock", "ScrollLock"},
    {0xBA, "semicolon", ";"},
    {0xBB, "equal", "="},
    {0xBC, "comma", ","},
    {0xBD, "minus", "-"},
    {0xBE, "period", "."},
    {0xBF, "slash", "/"},
    {0xC0, "grave", "`"},
    {0xDB, "bracketleft", "["},
    {0xDC, "backslash", "\\"},
    {0xDD, "bracketright", "]"},
    {0xDE, "apostrophe", "'"},
};

// The key's keysym name and its label; empty for a key we cannot name.
std::pair<QString, QString> KeyNames(quint32 vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        const QChar c{char16_t(vk)};
        return {QString(c.toLower()), QString(c)};
    }
    if (vk >= 0x70 && vk <= 0x87) {
        const QString f = QStringLiteral("F%1").arg(vk - 0x70 + 1);
        return {f, f};
    }
    for (const TKeyName& k : kKeyNames) {
        if (k.vk == vk) {
            return {QLatin1String(k.keysym), QString::fromUtf8(k.label)};
        }
    }
    return {};
}

QString HumanKeys(quint32 modifiers, quint32 vk) {
    QString text;
    if (modifiers & platform::ModControl)
        text += QStringLiteral("Ctrl+");
    if (modifiers & platform::ModAlt)
        text += QStringLiteral("Alt+");
    if (modifiers & platform::ModShift)
        text += QStringLiteral("Shift+");
    if (modifiers & platform::ModWin)
        text += QStringLiteral("Super+");
    return text + KeyNames(vk).second;
}

// An atom name as a portal id: letters, digits, '-' and '_' kept, anything else spelled out.
QString IdPart(const QString& name) {
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            u == '-') {
            out += c;
        } else {
            out += QStringLiteral("_%1").arg(int(u), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

// One element of a(sa{sv}).
struct TShortcutArg {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& arg, const TShortcutArg& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, TShortcutArg& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

QString OneLine(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QLatin1Char(' ');
        }
    }
    text = text.simplified();
    if (text.size() > kMaxTriggerText) {
        text = text.left(kMaxTriggerText - 1) + QChar(0x2026);
    }
    return text;
}

QVariantMap AsMap(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = v.value<QDBusArgument>();
        if (arg.currentSignature() == QLatin1String("a{sv}")) {
            return qdbus_cast<QVariantMap>(arg);
        }
        return {};
    }
    return v.toMap();
}

}  // namespace

Q_DECLARE_METATYPE(TShortcutArg)

namespace platform {

QString PortalTrigger(quint32 modifiers, quint32 virtualKey) {
    const QString key = KeyNames(virtualKey).first;
    if (key.isEmpty()) {
        return {};
    }
    QString text;
    if (modifiers & ModControl)
        text += QStringLiteral("CTRL+");
    if (modifiers & ModAlt)
        text += QStringLiteral("ALT+");
    if (modifiers & ModShift)
        text += QStringLiteral("SHIFT+");
    if (modifiers & ModWin)
        text += QStringLiteral("LOGO+");
    return text + key;
}

TPortalShortcut PortalShortcutFor(const QString& name, quint32 modifiers, quint32 virtualKey) {
    TPortalShortcut s;
    s.trigger = PortalTrigger(modifiers, virtualKey);
    if (name == kPrevAtom) {
        s.id = QStringLiteral("previous-clip");
        s.description = QStringLiteral("Copy the selected clip, then select the one above it");
    } else if (name == kNextAtom) {
        s.id = QStringLiteral("next-clip");
        s.description = QStringLiteral("Copy the selected clip, then select the one below it");
    } else if (name == kPickerAtom) {
        s.id = QStringLiteral("paste-picker");
        s.description = QStringLiteral("Open the paste picker");
    } else {
        // Clip hotkeys are registered under their stored key text ("1A"), one per clip.
        s.id = QStringLiteral("clip-") + IdPart(name);
        s.description = QStringLiteral("Clip with hotkey ") + HumanKeys(modifiers, virtualKey);
    }
    return s;
}

PortalHotkeys::PortalHotkeys(const QDBusConnection& bus, const QString& appId)
    : bus_(bus), appId_(appId) {
    static const bool registered = [] {
        qDBusRegisterMetaType<TShortcutArg>();
        qDBusRegisterMetaType<QList<TShortcutArg>>();
        return true;
    }();
    (void)registered;
    QTimer::singleShot(0, this, [this] { Start(); });
}

PortalHotkeys::~PortalHotkeys() {
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        bus_.send(
            QDBusMessage::createMethodCall(kService, it.key(), kRequest, QStringLiteral("Close")));
    }
    CloseSession();
}

void PortalHotkeys::Start() {
    if (!bus_.isConnected()) {
        state_ = State::Missing;
        Notify();
        return;
    }
    bus_.connect(kService, kPath, kShortcuts, QStringLiteral("Activated"), this,
                 SLOT(OnActivated(QDBusMessage)));
    bus_.connect(kService, kPath, kShortcuts, QStringLiteral("ShortcutsChanged"), this,
                 SLOT(OnShortcutsChanged(QDBusMessage)));
    auto* watcher =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(
        watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& owner) { PortalRestarted(owner); });
    Probe();
}

void PortalHotkeys::PortalRestarted(const QString& owner) {
    // Whatever the old portal held ended with it: its requests will not be answered.
    const QStringList waiting = pending_.keys();
    for (const QString& path : waiting) {
        Answer(path, 2, {});
    }
    if (!session_.isEmpty()) {
        bus_.disconnect(kService, session_, kSession, QStringLiteral("Closed"), this,
                        SLOT(OnSessionClosed(QDBusMessage)));
    }
    session_.clear();
    asked_.clear();
    triggers_.clear();
    if (owner.isEmpty()) {
        Notify();
        return;
    }
    if (state_ == State::Missing) {
        state_ = State::Asking;  // a portal started after us
        Probe();
    } else {
        ScheduleBind();
    }
    Notify();
}

void PortalHotkeys::Probe() {
    // Desktops that cannot tell which program is asking need its desktop file's name; it must
    // come before any portal call. Refused where the portal knows it already, or is too old.
    if (!appId_.isEmpty()) {
        QDBusMessage hello = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.host.portal.Registry"),
            QStringLiteral("Register"));
        hello << appId_ << QVariantMap();
        bus_.send(hello);
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << kShortcuts << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kRequestMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        const uint version = reply.isError() ? 0 : reply.value().variant().toUInt();
        state_ = version >= 1 ? State::Ready : State::Missing;
        Notify();
        if (state_ == State::Ready) {
            ScheduleBind();
        }
    });
}

bool PortalHotkeys::Register(quint16 id, quint32 modifiers, quint32 virtualKey) {
    const auto name = names_.constFind(id);
    if (name == names_.cend()) {
        return false;
    }
    const TPortalShortcut shortcut = PortalShortcutFor(*name, modifiers, virtualKey);
    if (shortcut.trigger.isEmpty()) {
        return false;
    }
    // Kept without a portal too: one that starts later binds it.
    wanted_[shortcut.id] = shortcut;
    atomOf_[shortcut.id] = id;
    active_.insert(id);
    ScheduleBind();
    return state_ != State::Missing;
}

void PortalHotkeys::Unregister(quint16 id) {
    active_.remove(id);
}

quint16 PortalHotkeys::AddAtom(const QString& name) {
    const quint16 atom = atoms_.Add(name);
    if (atom != 0) {
        names_[atom] = name;
    }
    return atom;
}

void PortalHotkeys::DeleteAtom(quint16 atom) {
    atoms_.Delete(atom);
    if (atoms_.RefCount(atom) > 0) {
        return;
    }
    // Gone for good: the next session does not ask for it.
    names_.remove(atom);
    active_.remove(atom);
    for (auto it = atomOf_.begin(); it != atomOf_.end();) {
        if (it.value() == atom) {
            wanted_.remove(it.key());
            it = atomOf_.erase(it);
        } else {
            ++it;
        }
    }
}

HotkeyWay PortalHotkeys::Way() const {
    return state_ == State::Missing ? HotkeyWay::None : HotkeyWay::Desktop;
}

QString PortalHotkeys::DesktopTrigger(const QString& name) const {
    for (auto it = atomOf_.cbegin(); it != atomOf_.cend(); ++it) {
        if (names_.value(it.value()) == name) {
            return triggers_.value(it.key());
        }
    }
    return {};
}

void PortalHotkeys::ScheduleBind() {
    if (state_ != State::Ready) {
        return;
    }
    if (busy_) {
        again_ = true;
        return;
    }
    // The whole start-up registers one key after another: one session for all of them.
    if (!scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            scheduled_ = false;
            Bind();
        });
    }
}

void PortalHotkeys::Bind() {
    if (state_ != State::Ready || busy_) {
        return;
    }
    // A session binds once. A new one is made only for a key the live one was not asked for,
    // or asked for differently; keys dropped since stay with the desktop, unused.
    bool needed = false;
    for (const TPortalShortcut& s : std::as_const(wanted_)) {
        if (!asked_.contains(s)) {
            needed = true;
            break;
        }
    }
    if (!needed) {
        return;
    }
    busy_ = true;
    again_ = false;
    CloseSession();
    QVariantMap options;
    options[QStringLiteral("session_handle_token")] = NewToken();
    Request(QStringLiteral("CreateSession"), {options}, 0, kRequestMs,
            [this](uint response, const QVariantMap& results) {
                const QVariant handle = results.value(QStringLiteral("session_handle"));
                session_ = handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                               ? handle.value<QDBusObjectPath>().path()
                               : handle.toString();
                if (response != 0 || session_.isEmpty()) {
                    session_.clear();
                    Finished();
                    return;
                }
                bus_.connect(kService, session_, kSession, QStringLiteral("Closed"), this,
                             SLOT(OnSessionClosed(QDBusMessage)));
                BindInSession();
            });
}

void PortalHotkeys::BindInSession() {
    QList<TShortcutArg> list;
    asked_ = wanted_.values();
    for (const TPortalShortcut& s : std::as_const(asked_)) {
        list.append({s.id,
                     {{QStringLiteral("description"), s.description},
                      {QStringLiteral("preferred_trigger"), s.trigger}}});
    }
    const QString session = session_;
    Request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(list), QString(),
             QVariantMap()},
            3, kUserRequestMs, [this, session](uint response, const QVariantMap& results) {
                if (session != session_) {
                    Finished();
                    return;
                }
                // Refused or cancelled: nothing is bound; the dialogs show no trigger.
                triggers_.clear();
                if (response == 0) {
                    ApplyTriggers(results.value(QStringLiteral("shortcuts")), true);
                    ListTriggers();
                    return;
                }
                Notify();
                Finished();
            });
}

void PortalHotkeys::ListTriggers() {
    const QString session = session_;
    Request(QStringLiteral("ListShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session)), QVariantMap()}, 1, kRequestMs,
            [this, session](uint response, const QVariantMap& results) {
                if (response == 0 && session == session_) {
                    ApplyTriggers(results.value(QStringLiteral("shortcuts")), true);
                }
                Finished();
            });
}

void PortalHotkeys::Finished() {
    busy_ = false;
    Notify();
    if (again_) {
        again_ = false;
        ScheduleBind();
    }
}

void PortalHotkeys::CloseSession() {
    if (session_.isEmpty()) {
        return;
    }
    bus_.disconnect(kService, session_, kSession, QStringLiteral("Closed"), this,
                    SLOT(OnSessionClosed(QDBusMessage)));
    bus_.send(
        QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close")));
    session_.clear();
    asked_.clear();
    triggers_.clear();
}

QString PortalHotkeys::NewToken() {
    return QStringLiteral("hoardwell%1_%2")
        .arg(++serial_)
        .arg(QRandomGenerator::global()->generate());
}

void PortalHotkeys::Request(const QString& method, QVariantList args, int optionsAt, int timeoutMs,
                            TDone done) {
    // The request's path is known before the call, so its answer cannot slip past us.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString token = NewToken();
    const QString path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    QVariantMap options = args[optionsAt].toMap();
    options[QStringLiteral("handle_token")] = token;
    args[optionsAt] = options;
    const quint64 serial = ++serial_;
    pending_[path] = {std::move(done), serial};
    Subscribe(path);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kShortcuts, method);
    call.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kRequestMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isError()) {
                    Answer(path, 2, {});
                    return;
                }
                // Portals before 0.9 chose the path themselves.
                const QString given = reply.value().path();
                if (given != path && pending_.contains(path)) {
                    TPending p = pending_.take(path);
                    Unsubscribe(path);
                    pending_[given] = std::move(p);
                    Subscribe(given);
                }
            });
    QTimer::singleShot(timeoutMs, this, [this, path, serial] {
        const auto it = pending_.constFind(path);
        if (it != pending_.cend() && it->serial == serial) {
            bus_.send(
                QDBusMessage::createMethodCall(kService, path, kRequest, QStringLiteral("Close")));
            Answer(path, 2, {});
        }
    });
}

void PortalHotkeys::Subscribe(const QString& path) {
    bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                 SLOT(OnResponse(QDBusMessage)));
}

void PortalHotkeys::Unsubscribe(const QString& path) {
    bus_.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                    SLOT(OnResponse(QDBusMessage)));
}

void PortalHotkeys::Answer(const QString& path, uint response, const QVariantMap& results) {
    const auto it = pending_.find(path);
    if (it == pending_.end()) {
        return;
    }
    TDone done = std::move(it->done);
    pending_.erase(it);
    Unsubscribe(path);
    done(response, results);
}

void PortalHotkeys::OnResponse(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2) {
        return;
    }
    Answer(message.path(), args[0].toUInt(), AsMap(args[1]));
}

void PortalHotkeys::ApplyTriggers(const QVariant& shortcuts, bool complete) {
    if (shortcuts.metaType() != QMetaType::fromType<QDBusArgument>()) {
        return;
    }
    const auto arg = shortcuts.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("a(sa{sv})")) {
        return;
    }
    QHash<QString, QString> reported;
    int count = 0;
    arg.beginArray();
    while (!arg.atEnd() && count++ < kMaxShortcuts) {
        TShortcutArg s;
        arg >> s;
        if (wanted_.contains(s.id) || atomOf_.contains(s.id)) {
            reported[s.id] =
                OneLine(s.properties.value(QStringLiteral("trigger_description")).toString());
        }
    }
    if (complete) {
        triggers_ = reported;
    } else {
        for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
            triggers_[it.key()] = it.value();
        }
    }
}

void PortalHotkeys::OnActivated(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || session_.isEmpty() ||
        args[0].value<QDBusObjectPath>().path() != session_) {
        return;
    }
    const auto atom = atomOf_.constFind(args[1].toString());
    if (atom == atomOf_.cend()) {
        return;
    }
    // From the event loop, as the X11 side does: the handler may open windows and wait. A key
    // let go meanwhile (around a paste of our own) does nothing.
    const quint16 id = *atom;
    QTimer::singleShot(0, this, [this, id] {
        if (handler_ && active_.contains(id)) {
            handler_(id);
        }
    });
}

void PortalHotkeys::OnShortcutsChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2 || session_.isEmpty() ||
        args[0].value<QDBusObjectPath>().path() != session_) {
        return;
    }
    ApplyTriggers(args[1], false);
    Notify();
}

void PortalHotkeys::OnSessionClosed(const QDBusMessage& message) {
    if (message.path() != session_) {
        return;
    }
    // The desktop ended it: nothing of it holds now. A later new key asks again.
    bus_.disconnect(kService, session_, kSession, QStringLiteral("Closed"), this,
                    SLOT(OnSessionClosed(QDBusMessage)));
    session_.clear();
    asked_.clear();
    triggers_.clear();
    Notify();
}

void PortalHotkeys::Notify() {
    if (changed_) {
        changed_();
    }
}

}  // namespace platform
