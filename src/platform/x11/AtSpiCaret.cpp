#include "platform/x11/AtSpiCaret.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QMutexLocker>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

// This runs while a hotkey waits for its pop-up: a slow or hung application must not be felt.
constexpr int kCallTimeoutMs = 200;
constexpr int kBudgetMs = 300;
// Bounds for walking an application's tree (a document with huge tables must not stall us).
constexpr int kMaxNodes = 1500;
constexpr int kMaxDepth = 40;

// Bits of the AT-SPI state set.
constexpr int kStateActive = 1;
constexpr int kStateDefunct = 6;
constexpr int kStateFocused = 12;
constexpr int kStateShowing = 25;
constexpr int kStateManagesDescendants = 31;

constexpr int kCoordTypeScreen = 0;

const char kAccessible[] = "org.a11y.atspi.Accessible";
const char kText[] = "org.a11y.atspi.Text";
const char kComponent[] = "org.a11y.atspi.Component";
const char kConnectionName[] = "hoardwell-a11y";

struct TRef {
    QString Bus;
    QString Path;
};

using TStates = QList<uint>;

bool HasState(const TStates& states, int state) {
    const int word = state / 32;
    return word < states.size() && (states[word] & (1u << (state % 32))) != 0;
}

// One lookup: every call shares what is left of the budget.
class TLookup {
  public:
    // `clock` was started when the hotkey's lookup began.
    TLookup(QDBusConnection bus, const QElapsedTimer& clock) : Bus(std::move(bus)), Clock(clock) {}

    bool OutOfTime() const { return Clock.elapsed() >= kBudgetMs; }

    // The reply's arguments when it is a reply of exactly `signature`.
    std::optional<QList<QVariant>> Call(const QString& service, const QString& path,
                                        const QString& iface, const QString& method,
                                        const QList<QVariant>& args, const char* signature) {
        return CallOn(Bus, service, path, iface, method, args, signature, Clock);
    }

    static std::optional<QList<QVariant>> CallOn(QDBusConnection& bus, const QString& service,
                                                 const QString& path, const QString& iface,
                                                 const QString& method, const QList<QVariant>& args,
                                                 const char* signature,
                                                 const QElapsedTimer& clock) {
        const qint64 left = kBudgetMs - clock.elapsed();
        if (left <= 0 || !bus.isConnected()) {
            return std::nullopt;
        }
        QDBusMessage msg = QDBusMessage::createMethodCall(service, path, iface, method);
        msg.setArguments(args);
        const QDBusMessage reply =
            bus.call(msg, QDBus::Block, static_cast<int>(qMin<qint64>(kCallTimeoutMs, left)));
        if (reply.type() != QDBusMessage::ReplyMessage ||
            reply.signature() != QLatin1String(signature)) {
            return std::nullopt;
        }
        return reply.arguments();
    }

    std::optional<std::vector<TRef>> Children(const TRef& obj) {
        const auto reply = Call(obj.Bus, obj.Path, kAccessible, "GetChildren", {}, "a(so)");
        if (!reply || reply->size() != 1 || !reply->at(0).canConvert<QDBusArgument>()) {
            return std::nullopt;
        }
        const QDBusArgument arg = reply->at(0).value<QDBusArgument>();
        std::vector<TRef> out;
        arg.beginArray();
        while (!arg.atEnd()) {
            QString bus;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> bus >> path;
            arg.endStructure();
            // An empty name stands for the sender itself.
            out.push_back({bus.isEmpty() ? obj.Bus : bus, path.path()});
        }
        arg.endArray();
        return out;
    }

    // Asked first: some bridges complain loudly when asked for an interface they lack.
    bool Implements(const TRef& obj, const char* iface) {
        const auto reply = Call(obj.Bus, obj.Path, kAccessible, "GetInterfaces", {}, "as");
        return reply && reply->size() == 1 &&
               reply->at(0).toStringList().contains(QLatin1String(iface));
    }

    std::optional<TStates> States(const TRef& obj) {
        const auto reply = Call(obj.Bus, obj.Path, kAccessible, "GetState", {}, "au");
        if (!reply || reply->size() != 1) {
            return std::nullopt;
        }
        return qdbus_cast<TStates>(reply->at(0));
    }

    std::optional<qint64> ProcessOf(const QString& busName) {
        const auto reply =
            Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                 "GetConnectionUnixProcessID", {QVariant(busName)}, "u");
        if (!reply || reply->size() != 1) {
            return std::nullopt;
        }
        return static_cast<qint64>(reply->at(0).toUInt());
    }

    std::optional<int> IntProperty(const TRef& obj, const char* iface, const char* name) {
        const auto reply = Call(obj.Bus, obj.Path, "org.freedesktop.DBus.Properties", "Get",
                                {QString(iface), QString(name)}, "v");
        if (!reply || reply->size() != 1 || !reply->at(0).canConvert<QDBusVariant>()) {
            return std::nullopt;
        }
        const QVariant value = reply->at(0).value<QDBusVariant>().variant();
        if (value.metaType().id() != QMetaType::Int) {
            return std::nullopt;
        }
        return value.toInt();
    }

    std::optional<QRect> CharacterBox(const TRef& obj, int offset) {
        const auto reply = Call(obj.Bus, obj.Path, kText, "GetCharacterExtents",
                                {QVariant(offset), QVariant(uint(kCoordTypeScreen))}, "iiii");
        if (!reply || reply->size() != 4) {
            return std::nullopt;
        }
        return Usable(QRect(reply->at(0).toInt(), reply->at(1).toInt(), reply->at(2).toInt(),
                            reply->at(3).toInt()));
    }

    std::optional<QRect> ObjectBox(const TRef& obj) {
        const auto reply = Call(obj.Bus, obj.Path, kComponent, "GetExtents",
                                {QVariant(uint(kCoordTypeScreen))}, "(iiii)");
        if (!reply || reply->size() != 1 || !reply->at(0).canConvert<QDBusArgument>()) {
            return std::nullopt;
        }
        const QDBusArgument arg = reply->at(0).value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        return Usable(QRect(x, y, w, h));
    }

  private:
    // Toolkits answer "unknown" with an empty or negative box.
    static std::optional<QRect> Usable(const QRect& r) {
        if (r.height() <= 0 || r.width() < 0) {
            return std::nullopt;
        }
        return r;
    }

    QDBusConnection Bus;
    QElapsedTimer Clock;
};

// Qt's D-Bus thread may demarshal the bus's first signals before these types have ids, and
// then warns about invalid types: give them their ids before any connection exists.
void RegisterDBusTypes() {
    static const bool once = [] {
        QMetaType::fromType<QDBusArgument>().id();
        QMetaType::fromType<QDBusObjectPath>().id();
        QMetaType::fromType<QDBusSignature>().id();
        QMetaType::fromType<QDBusVariant>().id();
        QMetaType::fromType<QDBusUnixFileDescriptor>().id();
        return true;
    }();
    Q_UNUSED(once);
}

std::optional<QString> A11yBusAddress(const QElapsedTimer& clock) {
    const QString fromEnv = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (!fromEnv.isEmpty()) {
        return fromEnv;
    }
    RegisterDBusTypes();
    QDBusConnection session = QDBusConnection::sessionBus();
    const auto reply = TLookup::CallOn(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                       "GetAddress", {}, "s", clock);
    if (!reply || reply->size() != 1 || reply->at(0).toString().isEmpty()) {
        return std::nullopt;
    }
    return reply->at(0).toString();
}

// One connection for the life of the process; replaced when the bus moved (session restart).
QDBusConnection A11yBus(const QString& address) {
    static QMutex mutex;
    static QString connectedTo;
    QMutexLocker lock(&mutex);
    if (connectedTo != address) {
        QDBusConnection::disconnectFromBus(kConnectionName);
        connectedTo.clear();
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, kConnectionName);
    if (!bus.isConnected()) {
        // A dead connection under this name would be handed back forever otherwise (the bus
        // went away and came back at the same address): drop it and try once more.
        QDBusConnection::disconnectFromBus(kConnectionName);
        bus = QDBusConnection::connectToBus(address, kConnectionName);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(kConnectionName);
            connectedTo.clear();
            return bus;
        }
    }
    connectedTo = address;
    return bus;
}

// The focused object of one application, searched only below its active windows (any window
// when none says it is active and `anyWindow`).
std::optional<TRef> FocusedObject(TLookup& lookup, const TRef& app, bool anyWindow) {
    const auto windows = lookup.Children(app);
    if (!windows) {
        return std::nullopt;
    }
    std::deque<std::pair<TRef, int>> queue;
    for (const TRef& window : *windows) {
        const auto states = lookup.States(window);
        if (states && HasState(*states, kStateActive)) {
            queue.emplace_back(window, 0);
        }
    }
    if (queue.empty() && anyWindow) {
        for (const TRef& window : *windows) {
            queue.emplace_back(window, 0);
        }
    }
    int visited = 0;
    while (!queue.empty() && visited < kMaxNodes && !lookup.OutOfTime()) {
        const auto [obj, depth] = queue.front();
        queue.pop_front();
        ++visited;
        const auto states = lookup.States(obj);
        if (!states || HasState(*states, kStateDefunct)) {
            continue;
        }
        if (HasState(*states, kStateFocused)) {
            return obj;
        }
        // Hidden parts cannot hold the focus; lists that manage their own descendants can
        // have millions of rows and never hold a text caret themselves.
        const bool descend = (depth == 0 || HasState(*states, kStateShowing)) &&
                             !HasState(*states, kStateManagesDescendants) && depth < kMaxDepth;
        if (!descend) {
            continue;
        }
        if (const auto children = lookup.Children(obj)) {
            for (const TRef& child : *children) {
                queue.emplace_back(child, depth + 1);
            }
        }
    }
    return std::nullopt;
}

std::optional<QPoint> CaretOf(TLookup& lookup, const TRef& text) {
    if (!lookup.Implements(text, kText)) {
        return std::nullopt;
    }
    const auto offset = lookup.IntProperty(text, kText, "CaretOffset");
    const auto count = lookup.IntProperty(text, kText, "CharacterCount");
    if (!offset || !count || *offset < 0) {
        return std::nullopt;
    }
    if (*offset < *count) {
        if (const auto box = lookup.CharacterBox(text, *offset)) {
            return QPoint(box->x(), box->y() + box->height());
        }
    }
    if (*offset > 0) {
        if (const auto box = lookup.CharacterBox(text, *offset - 1)) {
            return QPoint(box->x() + box->width(), box->y() + box->height());
        }
    }
    if (const auto box = lookup.ObjectBox(text)) {
        return QPoint(box->x(), box->y() + box->height());
    }
    return std::nullopt;
}

}  // namespace

std::optional<QPoint> AtSpiCaretPosition(std::optional<qint64> foregroundPid) {
    const qint64 self = QCoreApplication::applicationPid();
    // Asking ourselves would block our own event loop until the call times out.
    if (foregroundPid && (*foregroundPid == self || *foregroundPid <= 0)) {
        return std::nullopt;
    }
    QElapsedTimer clock;
    clock.start();
    const auto address = A11yBusAddress(clock);
    if (!address) {
        return std::nullopt;
    }
    TLookup lookup(A11yBus(*address), clock);
    const auto apps =
        lookup.Children({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"});
    if (!apps) {
        return std::nullopt;
    }
    for (const TRef& app : *apps) {
        if (lookup.OutOfTime()) {
            break;
        }
        const auto pid = lookup.ProcessOf(app.Bus);
        if (!pid || *pid == self || (foregroundPid && *pid != *foregroundPid)) {
            continue;
        }
        const auto focused = FocusedObject(lookup, app, foregroundPid.has_value());
        if (!focused) {
            continue;
        }
        // The focus is here; when it is not on text there is no caret to report.
        return CaretOf(lookup, *focused);
    }
    return std::nullopt;
}

}  // namespace platform
