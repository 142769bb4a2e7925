#include "platform/x11/SecretServiceKey.h"

#include <QAtomicInt>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QVariant>
#include <optional>
#include <utility>

namespace platform {

// The wire form of a secret: (session, parameters, value, content type).
struct TWireSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& arg, const TWireSecret& s) {
    arg.beginStructure();
    arg << s.session << s.parameters << s.value << s.contentType;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, TWireSecret& s) {
    arg.beginStructure();
    arg >> s.session >> s.parameters >> s.value >> s.contentType;
    arg.endStructure();
    return arg;
}

}  // namespace platform

Q_DECLARE_METATYPE(platform::TWireSecret)

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceIface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionIface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemIface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kSessionIface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kNoObject = QStringLiteral("/");
const QString kLockedError = QStringLiteral("org.freedesktop.Secret.Error.IsLocked");

using TAttributes = QMap<QString, QString>;

// What finds our item again; the label is what a keyring manager shows.
TAttributes KeyAttributes() {
    return {{QStringLiteral("application"), QStringLiteral("Hoardwell")},
            {QStringLiteral("purpose"), QStringLiteral("key for saved passwords")}};
}
const QString kLabel = QStringLiteral("Hoardwell: key for saved passwords");

void RegisterTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<TWireSecret>();
        qDBusRegisterMetaType<TAttributes>();
        return true;
    }();
    (void)done;
}

template <class T>
T Take(const QVariant& v) {
    if (v.canConvert<QDBusArgument>()) {
        return qdbus_cast<T>(v.value<QDBusArgument>());
    }
    return v.value<T>();
}

// One operation against the service: its calls share one time budget, and the first failure
// is kept for the answer.
class TCalls {
  public:
    TCalls(QDBusConnection bus, int budgetMs) : bus_(std::move(bus)), budgetMs_(budgetMs) {
        clock_.start();
    }
    ~TCalls() { CloseSession(); }

    std::optional<QList<QVariant>> Call(const QString& path, const QString& iface,
                                        const QString& method, const QList<QVariant>& args) {
        const qint64 left = budgetMs_ - clock_.elapsed();
        if (left <= 0) {
            Fail(SecretServiceKey::State::Failed,
                 QStringLiteral("The desktop keyring did not answer in time."));
            return std::nullopt;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, iface, method);
        call.setArguments(args);
        QDBusMessage reply = bus_.call(call, QDBus::Block, int(left));
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return reply.arguments();
        }
        lastErrorName_ = reply.errorName();
        const QDBusError::ErrorType type = QDBusError(reply).type();
        if (type == QDBusError::ServiceUnknown) {
            Fail(SecretServiceKey::State::NoService, {});
        } else if (type == QDBusError::NoReply || type == QDBusError::Timeout ||
                   type == QDBusError::TimedOut) {
            Fail(SecretServiceKey::State::Failed,
                 QStringLiteral("The desktop keyring did not answer in time."));
        } else {
            Fail(SecretServiceKey::State::Failed,
                 QStringLiteral("The desktop keyring refused: %1").arg(reply.errorMessage()));
        }
        return std::nullopt;
    }

    bool OpenSession() {
        auto reply = Call(kServicePath, kServiceIface, QStringLiteral("OpenSession"),
                          {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (!reply || reply->size() < 2) {
            return Malformed(reply.has_value());
        }
        session_ = Take<QDBusObjectPath>(reply->at(1));
        return true;
    }

    // Unlocks `objects` when that needs no prompt; a prompt means the user must unlock the
    // keyring first.
    bool Unlock(const QList<QDBusObjectPath>& objects) {
        auto reply = Call(kServicePath, kServiceIface, QStringLiteral("Unlock"),
                          {QVariant::fromValue(objects)});
        if (!reply || reply->size() < 2) {
            return Malformed(reply.has_value());
        }
        if (Take<QDBusObjectPath>(reply->at(1)).path() != kNoObject) {
            return Fail(SecretServiceKey::State::Failed,
                        QStringLiteral("The desktop keyring is locked."));
        }
        return true;
    }

    bool Malformed(bool answered) {
        if (answered) {
            Fail(SecretServiceKey::State::Failed,
                 QStringLiteral("The desktop keyring gave an answer that cannot be used."));
        }
        return false;
    }

    bool Fail(SecretServiceKey::State state, const QString& error) {
        if (result_.state != SecretServiceKey::State::Failed &&
            result_.state != SecretServiceKey::State::NoService) {
            result_.state = state;
            result_.error = error;
        }
        return false;
    }

    SecretServiceKey::TResult Result() const { return result_; }

    const QDBusObjectPath& Session() const { return session_; }
    const QString& LastErrorName() const { return lastErrorName_; }
    void ForgetError() { result_ = {SecretServiceKey::State::Found, {}, {}}; }

  private:
    void CloseSession() {
        if (!session_.path().isEmpty() && session_.path() != kNoObject) {
            // Best effort and quick: the service drops the session with our connection anyway.
            QDBusMessage close = QDBusMessage::createMethodCall(
                kService, session_.path(), kSessionIface, QStringLiteral("Close"));
            bus_.call(close, QDBus::NoBlock);
        }
    }

    QDBusConnection bus_;
    int budgetMs_;
    QElapsedTimer clock_;
    QDBusObjectPath session_;
    QString lastErrorName_;
    SecretServiceKey::TResult result_{SecretServiceKey::State::Found, {}, {}};
};

// Runs `body` with a session open on `bus`; no bus or no session ends it before.
template <typename Body>
SecretServiceKey::TResult InSession(QDBusConnection bus, int budgetMs, Body body) {
    if (!bus.isConnected()) {
        return {};
    }
    RegisterTypes();
    TCalls calls(bus, budgetMs);
    if (!calls.OpenSession()) {
        return calls.Result();
    }
    return body(calls);
}

}  // namespace

SecretServiceKey::SecretServiceKey(QString busAddress, int budgetMs)
    : busAddress_(std::move(busAddress)), budgetMs_(budgetMs) {
    if (!busAddress_.isEmpty()) {
        static QAtomicInt counter;
        connectionName_ = QStringLiteral("hoardwell-secrets-%1").arg(counter.fetchAndAddRelaxed(1));
    }
}

SecretServiceKey::~SecretServiceKey() {
    if (!connectionName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(connectionName_);
    }
}

QDBusConnection SecretServiceKey::Bus() {
    if (busAddress_.isEmpty()) {
        return QDBusConnection::sessionBus();
    }
    return QDBusConnection::connectToBus(busAddress_, connectionName_);
}

SecretServiceKey::TResult SecretServiceKey::Read() {
    return InSession(Bus(), budgetMs_, [](TCalls& calls) -> TResult {
        auto found = calls.Call(kServicePath, kServiceIface, QStringLiteral("SearchItems"),
                                {QVariant::fromValue(KeyAttributes())});
        if (!found || found->size() < 2) {
            calls.Malformed(found.has_value());
            return calls.Result();
        }
        QList<QDBusObjectPath> unlocked = Take<QList<QDBusObjectPath>>(found->at(0));
        const QList<QDBusObjectPath> locked = Take<QList<QDBusObjectPath>>(found->at(1));
        if (unlocked.isEmpty() && !locked.isEmpty()) {
            if (!calls.Unlock(locked)) {
                return calls.Result();
            }
            unlocked = locked;
        }
        if (unlocked.isEmpty()) {
            return {State::Missing, {}, {}};
        }
        auto secret = calls.Call(unlocked.front().path(), kItemIface, QStringLiteral("GetSecret"),
                                 {QVariant::fromValue(calls.Session())});
        if (!secret || secret->isEmpty()) {
            calls.Malformed(secret.has_value());
            return calls.Result();
        }
        TWireSecret wire = Take<TWireSecret>(secret->front());
        return {State::Found, wire.value, {}};
    });
}

SecretServiceKey::TResult SecretServiceKey::Write(const QByteArray& key) {
    return InSession(Bus(), budgetMs_, [&key](TCalls& calls) -> TResult {
        auto alias = calls.Call(kServicePath, kServiceIface, QStringLiteral("ReadAlias"),
                                {QStringLiteral("default")});
        if (!alias || alias->isEmpty()) {
            calls.Malformed(alias.has_value());
            return calls.Result();
        }
        const QDBusObjectPath collection = Take<QDBusObjectPath>(alias->front());
        if (collection.path().isEmpty() || collection.path() == kNoObject) {
            return {State::NoService,
                    {},
                    QStringLiteral("The desktop keyring has no default keyring.")};
        }
        QVariantMap properties;
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"), kLabel);
        properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                          QVariant::fromValue(KeyAttributes()));
        TWireSecret wire{calls.Session(), {}, key, QStringLiteral("application/octet-stream")};
        const QList<QVariant> args = {properties, QVariant::fromValue(wire), true};
        auto created =
            calls.Call(collection.path(), kCollectionIface, QStringLiteral("CreateItem"), args);
        if (!created && calls.LastErrorName() == kLockedError) {
            calls.ForgetError();
            if (!calls.Unlock({collection})) {
                return calls.Result();
            }
            created =
                calls.Call(collection.path(), kCollectionIface, QStringLiteral("CreateItem"), args);
        }
        if (!created || created->size() < 2) {
            calls.Malformed(created.has_value());
            return calls.Result();
        }
        if (Take<QDBusObjectPath>(created->at(1)).path() != kNoObject) {
            return {State::Failed, {}, QStringLiteral("The desktop keyring is locked.")};
        }
        return {State::Found, {}, {}};
    });
}

}  // namespace platform
