#pragma once
// Global hotkeys through the desktop's shortcut portal (org.freedesktop.portal.GlobalShortcuts,
// version 1), for Wayland desktops that have one. The desktop owns the keys: it may ask the user
// to confirm them, change them or refuse them, so what it reports is what counts.

#include <QDBusConnection>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "platform/AtomTable.h"
#include "platform/Platform.h"

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace platform {

// One hotkey as the portal is asked to bind it.
struct TPortalShortcut {
    QString id;  // the same every run: the desktop keeps the user's choice under it
    QString description;
    QString trigger;  // preferred, in the portal's own key format ("CTRL+ALT+a")
    bool operator==(const TPortalShortcut&) const = default;
};

// "CTRL+ALT+a" for Ctrl+Alt and the A key; empty for a key with no name there.
QString PortalTrigger(quint32 modifiers, quint32 virtualKey);
// What the portal is told of the hotkey registered under the atom `name`.
TPortalShortcut PortalShortcutFor(const QString& name, quint32 modifiers, quint32 virtualKey);

class PortalHotkeys : public QObject, public IHotkeys {
    Q_OBJECT

  public:
    // Asks `bus` for the portal at once; hotkeys registered before it answers are bound then.
    // `appId` names the program's desktop file for desktops that cannot tell it themselves.
    explicit PortalHotkeys(const QDBusConnection& bus,
                           const QString& appId = QStringLiteral("com.vornex.Hoardwell"));
    ~PortalHotkeys() override;

    // True when the key can be named to the portal and the portal is not known to be missing;
    // whether the desktop grants it shows later, in DesktopTrigger.
    bool Register(quint16 id, quint32 modifiers, quint32 virtualKey) override;
    // The desktop keeps the key (the portal cannot take one back); it just does nothing here.
    void Unregister(quint16 id) override;
    void SetHandler(std::function<void(quint16)> handler) override {
        handler_ = std::move(handler);
    }
    quint16 AddAtom(const QString& name) override;
    void DeleteAtom(quint16 atom) override;
    // Desktop while the portal is asked and once it answered; None when it is missing.
    HotkeyWay Way() const override;
    QString DesktopTrigger(const QString& name) const override;

    enum class State { Asking, Missing, Ready };
    State CurrentState() const { return state_; }
    // Called after the state, the bound keys or their triggers changed.
    void SetChangeHandler(std::function<void()> changed) { changed_ = std::move(changed); }

    // How long a non-interactive request may take, and one the user answers.
    static constexpr int kRequestMs = 25000;
    static constexpr int kUserRequestMs = 10 * 60 * 1000;

  private slots:
    void OnResponse(const QDBusMessage& message);
    void OnActivated(const QDBusMessage& message);
    void OnShortcutsChanged(const QDBusMessage& message);
    void OnSessionClosed(const QDBusMessage& message);

  private:
    using TDone = std::function<void(uint response, const QVariantMap& results)>;
    struct TPending {
        TDone done;
        quint64 serial = 0;
    };
    void Start();
    void Probe();
    // The portal's name changed hands (`owner` is empty when nobody holds it now).
    void PortalRestarted(const QString& owner);
    void ScheduleBind();
    void Bind();
    void BindInSession();
    void ListTriggers();
    void Finished();
    void CloseSession();
    // Calls a portal method whose answer comes as a Request's Response signal.
    void Request(const QString& method, QVariantList args, int optionsAt, int timeoutMs,
                 TDone done);
    void Subscribe(const QString& path);
    void Unsubscribe(const QString& path);
    void Answer(const QString& path, uint response, const QVariantMap& results);
    void ApplyTriggers(const QVariant& shortcuts, bool complete);
    QString NewToken();
    void Notify();

    QDBusConnection bus_;
    QString appId_;
    State state_ = State::Asking;
    AtomTable atoms_;
    QHash<quint16, QString> names_;
    QMap<QString, TPortalShortcut> wanted_;  // by portal id, for every atom registered
    QHash<QString, quint16> atomOf_;         // portal id -> atom
    QSet<quint16> active_;                   // registered and not released
    QString session_;
    QList<TPortalShortcut> asked_;      // what the live session was asked to bind
    QHash<QString, QString> triggers_;  // portal id -> the desktop's words for its trigger
    bool busy_ = false;
    bool again_ = false;
    bool scheduled_ = false;
    QHash<QString, TPending> pending_;  // by request path
    quint64 serial_ = 0;
    std::function<void(quint16)> handler_;
    std::function<void()> changed_;
};

}  // namespace platform
