// Hotkeys through the desktop's shortcut portal: a private session bus with a portal written
// for the test (portal_peer.py), the program's hotkeys registered as the main window does, and
// what the Options dialog and the clip properties say of them.
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "paste/ClipHotkeys.h"
#include "paste/HotkeyText.h"
#include "platform/fake/FakePlatform.h"
#include "platform/portal/PortalShortcuts.h"
#include "store/ClipStore.h"
#include "store/Settings.h"
#include "support/TestSupport.h"
#include "ui/PropertiesDialog.h"
#include "ui/SettingsDialog.h"

namespace {

using platform::HotkeyWay;
using platform::PortalHotkeys;

TEST(PortalTrigger, KeysAreNamedInThePortalsKeyFormat) {
    using platform::ModAlt;
    using platform::ModControl;
    using platform::ModShift;
    using platform::ModWin;
    const struct {
        quint32 modifiers, vk;
        const char* trigger;
    } cases[] = {
        {ModControl | ModAlt, 'A', "CTRL+ALT+a"},
        {ModShift | ModAlt, '7', "ALT+SHIFT+7"},
        {ModAlt, 0x26, "ALT+Up"},
        {ModAlt, 0x28, "ALT+Down"},
        {0, 0x76, "F7"},
        {ModControl | ModShift | ModWin, 0x22, "CTRL+SHIFT+LOGO+Page_Down"},
        {ModControl, 0xBA, "CTRL+semicolon"},
        {ModControl, 0x5B, ""},  // the Super key itself: no trigger to ask for
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PortalTrigger(c.modifiers, c.vk), QLatin1String(c.trigger))
            << c.trigger;
    }
}

// The fake desktop with the hotkeys of the test.
class PortalPlatform : public platform::FakePlatform {
  public:
    platform::IHotkeys& Hotkeys() override { return *portal; }
    platform::IHotkeys* portal = nullptr;
};

class PortalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/bootstrap installs it)";
        }
        // Nothing is started on demand: "no portal" means none.
        address = bus.Start(dir.Path());
        ASSERT_FALSE(address.isEmpty());
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("portal-test")));
        ASSERT_TRUE(connection->isConnected());

        store.Open(dir.File("hoardwell.db3"));
        settings.PastePicker = QStringLiteral("1");
        settings.PPickerHK = QStringLiteral("Ctrl+Shift+V");
    }

    void TearDown() override {
        hotkeys.reset();
        portal.reset();
        connection.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-test"));
        if (peer.state() != QProcess::NotRunning) {
            peer.terminate();
            peer.waitForFinished(5000);
        }
        bus.Stop();
    }

    // Debian's python3-gi lives with the system's interpreter, not with one found first on PATH.
    static QString Python() {
        return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                   ? QStringLiteral("/usr/bin/python3")
                   : QStandardPaths::findExecutable(QStringLiteral("python3"));
    }

    void StartPeer(const QStringList& behaviour = {}) {
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(Python(), QStringList{QStringLiteral(HOARDWELL_PORTAL_PEER),
                                         QStringLiteral("--address"), address} +
                                 behaviour);
        ASSERT_TRUE(peer.waitForStarted(5000));
        ASSERT_TRUE(peer.waitForReadyRead(10000)) << "the test portal did not come up";
        ASSERT_EQ(peer.readLine().trimmed(), QByteArray("ready"));
    }

    qint64 AddClip(const QString& name, const QString& hotkey, int action,
                   const QString& type = QStringLiteral("Text")) {
        store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID,Name,Size,Date,Window,Type,URL,"
                                     "BlobFile,Notes,HotkeyChars,HotkeyAction) VALUES "
                                     "(1,?,5,'01/01/2026 10:00:00','',?,'','','',?,?)"),
                      {name, type, hotkey, qint64(action)});
        return store.LastInsertRowId(TConnection::Statement);
    }

    // The program's side, as the main window starts it.
    void StartProgram() {
        portal = std::make_unique<PortalHotkeys>(*connection, QString());
        portal->SetHandler([this](quint16 id) { pressed.append(id); });
        platformFake.portal = portal.get();
        hotkeys = std::make_unique<TClipHotkeys>(*portal, keyboard, settings);
        hotkeys->RegisterClipHotkeys(store);
        hotkeys->RegisterFixedHotkeys();
        hotkeys->RegisterPickerHotkey();
    }

    QJsonObject Report() {
        QDBusInterface control(QStringLiteral("org.freedesktop.portal.Desktop"),
                               QStringLiteral("/org/hoardwell/PortalTest"),
                               QStringLiteral("org.hoardwell.PortalTest"), *connection);
        const QDBusReply<QString> reply = control.call(QStringLiteral("Report"));
        EXPECT_TRUE(reply.isValid()) << reply.error().message().toStdString();
        return QJsonDocument::fromJson(reply.value().toUtf8()).object();
    }

    bool Control(const QString& method, const QVariantList& args) {
        QDBusInterface control(QStringLiteral("org.freedesktop.portal.Desktop"),
                               QStringLiteral("/org/hoardwell/PortalTest"),
                               QStringLiteral("org.hoardwell.PortalTest"), *connection);
        const QDBusMessage reply = control.callWithArgumentList(QDBus::Block, method, args);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).toBool();
    }

    // The program has bound its keys and read back what the desktop made of them.
    bool WaitForBinding(int binds = 1) {
        return QTest::qWaitFor(
            [&] {
                const QJsonObject r = Report();
                return r[QStringLiteral("binds")].toArray().size() >= binds &&
                       r[QStringLiteral("lists")].toInt() >= binds;
            },
            10000);
    }

    // What the last binding asked for: id -> (description, preferred trigger).
    QMap<QString, QPair<QString, QString>> LastBind() {
        QMap<QString, QPair<QString, QString>> asked;
        const QJsonArray binds = Report()[QStringLiteral("binds")].toArray();
        if (binds.isEmpty()) {
            return asked;
        }
        for (const QJsonValue v : binds.last()[QStringLiteral("shortcuts")].toArray()) {
            const QJsonObject s = v.toObject();
            asked[s[QStringLiteral("id")].toString()] = {
                s[QStringLiteral("description")].toString(),
                s[QStringLiteral("preferred_trigger")].toString()};
        }
        return asked;
    }

    QString PropertiesSay(qint64 clip) {
        TfrmProperties dialog(store, clip, nullptr, portal.get());
        dialog.show();
        return dialog.lblHotkeyWay()->isVisible() ? dialog.lblHotkeyWay()->text() : QString();
    }

    QString OptionsSay() {
        TPurgeOptions defRule, trashRule;
        TfrmSettings dialog(TOptionsContext{.store = store,
                                            .platform = platformFake,
                                            .settings = settings,
                                            .dataDir = dir.Path(),
                                            .programPath = {},
                                            .clearBrowserHistory = {},
                                            .unregisterPickerHotkey = {},
                                            .chooseWavFile = {}},
                            defRule, trashRule);
        dialog.show();
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblHotkeyWay"));
        EXPECT_NE(label, nullptr);
        return label && label->isVisible() ? label->text() : QString();
    }

    testsupport::TempDir dir;
    testsupport::PrivateSessionBus bus;
    QProcess peer;
    QString address;
    std::unique_ptr<QDBusConnection> connection;
    TClipStore store;
    TSettings settings;
    platform::FakeKeyboard keyboard;
    PortalPlatform platformFake;
    std::unique_ptr<PortalHotkeys> portal;
    std::unique_ptr<TClipHotkeys> hotkeys;
    QList<quint16> pressed;
};

// Every hotkey the X11 side registers is bound, once, under an id of its own, with a
// description and the preferred trigger; the trigger the desktop reports is what counts.
TEST_F(PortalTest, ProgramsHotkeysAreBoundWithTheirIdsAndDescriptions) {
    StartPeer();
    AddClip(QStringLiteral("Address"), QStringLiteral("1A"), 1);
    AddClip(QStringLiteral("Greeting"), QStringLiteral("F7"), 2);
    AddClip(QStringLiteral("Broken"), QStringLiteral("9?"), 1);  // registers nothing
    StartProgram();
    ASSERT_TRUE(WaitForBinding());

    const QMap<QString, QPair<QString, QString>> expected = {
        {"clip-1A", {"Clip with hotkey Ctrl+Alt+A", "CTRL+ALT+a"}},
        {"clip-F7", {"Clip with hotkey F7", "F7"}},
        {"previous-clip", {"Copy the selected clip, then select the one above it", "ALT+Up"}},
        {"next-clip", {"Copy the selected clip, then select the one below it", "ALT+Down"}},
        {"paste-picker", {"Open the paste picker", "CTRL+SHIFT+v"}},
    };
    EXPECT_EQ(LastBind(), expected);
    const QJsonObject report = Report();
    EXPECT_EQ(report[QStringLiteral("sessions")].toArray().size(), 1);
    EXPECT_EQ(report[QStringLiteral("binds")].toArray().size(), 1);
    EXPECT_EQ(portal->Way(), HotkeyWay::Desktop);
    EXPECT_EQ(portal->DesktopTrigger(QStringLiteral("1A")), QStringLiteral("Ctrl+Alt+A"));
    EXPECT_EQ(portal->DesktopTrigger(TClipHotkeys::kPickerAtom), QStringLiteral("Ctrl+Shift+V"));

    // Registering the same keys again (after every paste, every properties dialog) asks the
    // desktop nothing new; a new clip hotkey needs a new session, as a session binds once.
    hotkeys->RegisterClipHotkeys(store);
    hotkeys->ReleasePickerHotkey();
    hotkeys->RegisterPickerHotkey();
    QTest::qWait(200);
    EXPECT_EQ(Report()[QStringLiteral("binds")].toArray().size(), 1);

    AddClip(QStringLiteral("Sign-off"), QStringLiteral("3Z"), 0);
    hotkeys->RegisterClipHotkeys(store);
    ASSERT_TRUE(WaitForBinding(2));
    const QJsonObject after = Report();
    EXPECT_EQ(after[QStringLiteral("refused_binds")].toInt(), 0);
    EXPECT_EQ(after[QStringLiteral("closed")].toArray().size(), 1);  // the first session
    EXPECT_EQ(
        LastBind().value("clip-3Z"),
        qMakePair(QStringLiteral("Clip with hotkey Ctrl+Shift+Z"), QStringLiteral("CTRL+SHIFT+z")));
    EXPECT_EQ(LastBind().size(), 6);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return portal->DesktopTrigger(QStringLiteral("3Z")) == "Ctrl+Shift+Z"; }, 5000));

    // A new picker key chosen in the Options is asked for under the same id.
    settings.PPickerHK = QStringLiteral("Ctrl+Alt+F9");
    hotkeys->RegisterPickerHotkey();
    ASSERT_TRUE(WaitForBinding(3));
    EXPECT_EQ(LastBind().value("paste-picker").second, QStringLiteral("CTRL+ALT+F9"));
    EXPECT_EQ(LastBind().size(), 6);
}

// Activated runs what the same key does on X11: the dispatch the main window acts on.
TEST_F(PortalTest, ActivatedRunsTheHotkeysAction) {
    StartPeer();
    const qint64 address = AddClip(QStringLiteral("Address"), QStringLiteral("1A"), 1);
    const qint64 greeting = AddClip(QStringLiteral("Greeting"), QStringLiteral("F7"), 2);
    StartProgram();
    ASSERT_TRUE(WaitForBinding());

    const struct {
        const char* id;
        THotkeyTarget target;
        qint64 clip;
        int action;
    } cases[] = {
        {"clip-1A", THotkeyTarget::Clip, address, 1},
        {"clip-F7", THotkeyTarget::Clip, greeting, 2},
        {"paste-picker", THotkeyTarget::Picker, 0, 0},
        {"previous-clip", THotkeyTarget::PrevClip, 0, 0},
        {"next-clip", THotkeyTarget::NextClip, 0, 0},
    };
    for (const auto& c : cases) {
        pressed.clear();
        ASSERT_TRUE(Control(QStringLiteral("Activate"), {QString::fromLatin1(c.id)})) << c.id;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 5000)) << c.id;
        QTest::qWait(50);
        ASSERT_EQ(pressed.size(), 1) << c.id;  // Deactivated runs nothing
        const THotkeyDispatch d = hotkeys->Dispatch(pressed.first());
        EXPECT_EQ(d.target, c.target) << c.id;
        if (c.target == THotkeyTarget::Clip) {
            EXPECT_EQ(d.clipRowId, QString::number(c.clip)) << c.id;
            EXPECT_EQ(d.action, c.action) << c.id;
            EXPECT_TRUE(hotkeys->StillAssigned(store, d)) << c.id;
        }
    }

    // While the picker's key is let go (around a paste of our own) its activation does nothing.
    pressed.clear();
    hotkeys->ReleasePickerHotkey();
    ASSERT_TRUE(Control(QStringLiteral("Activate"), {QStringLiteral("paste-picker")}));
    ASSERT_TRUE(Control(QStringLiteral("Activate"), {QStringLiteral("clip-1A")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(hotkeys->Dispatch(pressed.first()).target, THotkeyTarget::Clip);
}

// A portal that starts after the program, or starts again, gets the keys without the program
// registering anything anew.
TEST_F(PortalTest, PortalStartedLaterOrAgainIsAskedAgain) {
    const qint64 clip = AddClip(QStringLiteral("Address"), QStringLiteral("1A"), 1);
    StartProgram();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return portal->CurrentState() == PortalHotkeys::State::Missing; }, 10000));
    EXPECT_EQ(portal->Way(), HotkeyWay::None);
    // Keys registered while there is no portal are bound once one comes.
    AddClip(QStringLiteral("Later"), QStringLiteral("5L"), 1);
    hotkeys->RegisterClipHotkeys(store);

    for (const char* round : {"started later", "started again"}) {
        SCOPED_TRACE(round);
        if (peer.state() != QProcess::NotRunning) {
            peer.terminate();
            ASSERT_TRUE(peer.waitForFinished(5000));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return portal->DesktopTrigger(QStringLiteral("1A")).isEmpty(); }, 5000));
        }
        StartPeer();
        ASSERT_TRUE(WaitForBinding());
        EXPECT_EQ(LastBind().size(), 5);  // two clips, Alt+Up, Alt+Down, the picker
        EXPECT_TRUE(LastBind().contains("clip-5L"));
        EXPECT_EQ(portal->Way(), HotkeyWay::Desktop);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return portal->DesktopTrigger(QStringLiteral("1A")) == "Ctrl+Alt+A"; }, 5000));
        pressed.clear();
        ASSERT_TRUE(Control(QStringLiteral("Activate"), {QStringLiteral("clip-1A")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 5000));
        EXPECT_EQ(hotkeys->Dispatch(pressed.first()).clipRowId, QString::number(clip));
    }
}

// The desktop changed one trigger and refused another: the dialogs show what it reports, and
// follow a later change made in the desktop's own settings.
TEST_F(PortalTest, DialogsShowTheTriggerTheDesktopReports) {
    StartPeer({QStringLiteral("--change"), QStringLiteral("clip-1A=Ctrl+Alt+Q"),
               QStringLiteral("--refuse"), QStringLiteral("paste-picker")});
    const qint64 clip = AddClip(QStringLiteral("Address"), QStringLiteral("1A"), 1);
    const qint64 plain = AddClip(QStringLiteral("Plain"), QString(), 0);
    StartProgram();
    ASSERT_TRUE(WaitForBinding());

    EXPECT_EQ(PropertiesSay(clip),
              "Hotkeys are bound through the desktop, which may ask you to confirm or change "
              "them. The desktop's key: Ctrl+Alt+Q");
    EXPECT_EQ(OptionsSay(),
              "Hotkeys are bound through the desktop, which may ask you to confirm or change "
              "them. The desktop has set no key for this one yet.");
    EXPECT_EQ(PropertiesSay(plain),
              "Hotkeys are bound through the desktop, which may ask you to confirm or change "
              "them.");

    Control(QStringLiteral("ChangeTrigger"), {QStringLiteral("clip-1A"), QStringLiteral("Meta+1")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return portal->DesktopTrigger(QStringLiteral("1A")) == "Meta+1"; }, 5000));
    EXPECT_TRUE(PropertiesSay(clip).endsWith("The desktop's key: Meta+1"));

    // The desktop's words are outside input: one line of bounded length, never markup.
    Control(QStringLiteral("ChangeTrigger"),
            {QStringLiteral("clip-1A"), QStringLiteral("<b>Meta</b>+2\n") + QString(300, 'x')});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return portal->DesktopTrigger(QStringLiteral("1A")).startsWith("<b>Meta</b>+2 x"); },
        5000));
    EXPECT_LE(portal->DesktopTrigger(QStringLiteral("1A")).size(), 120);
    {
        TfrmProperties dialog(store, clip, nullptr, portal.get());
        dialog.show();
        EXPECT_EQ(dialog.lblHotkeyWay()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(dialog.lblHotkeyWay()->text().contains("<b>Meta</b>+2 xxx"));
    }
    // A refused key is never delivered.
    EXPECT_FALSE(Control(QStringLiteral("Activate"), {QStringLiteral("paste-picker")}));
}

// The user cancels the desktop's dialog: nothing is bound, nothing is asked again unasked.
TEST_F(PortalTest, CancelledBindingLeavesTheKeysWithoutTriggers) {
    StartPeer({QStringLiteral("--cancel")});
    const qint64 clip = AddClip(QStringLiteral("Address"), QStringLiteral("1A"), 1);
    StartProgram();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Report()[QStringLiteral("binds")].toArray().size() == 1; }, 10000));
    hotkeys->RegisterClipHotkeys(store);
    QTest::qWait(200);
    EXPECT_EQ(Report()[QStringLiteral("binds")].toArray().size(), 1);
    EXPECT_EQ(portal->Way(), HotkeyWay::Desktop);
    EXPECT_EQ(portal->DesktopTrigger(QStringLiteral("1A")), QString());
    EXPECT_TRUE(PropertiesSay(clip).endsWith("The desktop has set no key for this one yet."));
}

// No portal on the bus, or one without GlobalShortcuts: nothing is bound and both dialogs
// name the command to bind in the desktop instead.
TEST_F(PortalTest, WithoutThePortalNothingIsBoundAndTheDialogsSaySo) {
    for (const bool portalRuns : {false, true}) {
        SCOPED_TRACE(portalRuns ? "portal without GlobalShortcuts" : "no portal");
        if (portalRuns) {
            StartPeer({QStringLiteral("--no-shortcuts")});
        }
        store.Execute(QStringLiteral("DELETE FROM CLIPDATA"));
        const qint64 pasted = AddClip(QStringLiteral("Address"), QStringLiteral("1A"), 1);
        const qint64 typed = AddClip(QStringLiteral("Greeting"), QStringLiteral("F7"), 2);
        const qint64 copied = AddClip(QStringLiteral("Sign-off"), QStringLiteral("3Z"), 0);
        const qint64 none = AddClip(QStringLiteral("Plain"), QString(), 0);
        StartProgram();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return portal->CurrentState() == PortalHotkeys::State::Missing; }, 10000));
        EXPECT_EQ(portal->Way(), HotkeyWay::None);
        EXPECT_FALSE(
            portal->Register(portal->AddAtom(QStringLiteral("2B")), platform::ModAlt, 'B'));
        if (portalRuns) {
            EXPECT_TRUE(Report()[QStringLiteral("sessions")].toArray().isEmpty());
        }
        const QString prefix =
            QStringLiteral("This desktop gives programs no hotkeys: bind the command \"hoardwell ");
        const QString suffix = QStringLiteral("\" in its keyboard settings.");
        EXPECT_EQ(OptionsSay(), prefix + "picker" + suffix);
        EXPECT_EQ(PropertiesSay(pasted), prefix + QStringLiteral("paste %1").arg(pasted) + suffix);
        EXPECT_EQ(PropertiesSay(typed), prefix + QStringLiteral("type %1").arg(typed) + suffix);
        EXPECT_EQ(PropertiesSay(copied), prefix + QStringLiteral("copy %1").arg(copied) + suffix);
        EXPECT_EQ(PropertiesSay(none), prefix + QStringLiteral("paste %1").arg(none) + suffix);
    }
}

// On X11 the program registers the keys itself: the dialogs add nothing.
TEST_F(PortalTest, X11DialogsStayAsTheyWere) {
    platform::FakeHotkeys x11;
    platformFake.portal = &x11;
    const qint64 clip = AddClip(QStringLiteral("Address"), QStringLiteral("1A"), 1);
    TfrmProperties dialog(store, clip, nullptr, &x11);
    dialog.show();
    EXPECT_FALSE(dialog.lblHotkeyWay()->isVisible());
    EXPECT_EQ(OptionsSay(), QString());
}

}  // namespace
