#include <gtest/gtest.h>
#include <signal.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "platform/x11/SecretServiceKey.h"
#include "platform/x11/SodiumSecrets.h"
#include "support/TestSupport.h"

namespace {

using platform::SecretServiceKey;
using platform::SodiumSecrets;

// The key file only, whatever bus the test runs under.
SodiumSecrets FileOnly(const QString& keyFile) {
    return SodiumSecrets(keyFile, nullptr);
}

}  // namespace

TEST(SodiumSecrets, ProtectedTextHidesThePasswordAndReadsBack) {
    testsupport::TempDir dir;
    SodiumSecrets secrets = FileOnly(dir.File("VORNEX/hoardwell.key"));
    const QString password = QString::fromUtf8("pä$$wörd;'\"");
    platform::TSecretResult stored = secrets.Protect(password);
    ASSERT_TRUE(stored.Ok()) << stored.error.toStdString();
    EXPECT_TRUE(SodiumSecrets::IsProtected(stored.text));
    EXPECT_FALSE(stored.text.contains("wörd"));
    EXPECT_NE(secrets.Protect(password).text, stored.text);  // a fresh nonce each time
    EXPECT_EQ(secrets.Unprotect(stored.text).text, password);
    EXPECT_EQ(testsupport::UnixMode(dir.File("VORNEX/hoardwell.key")), 0600);
}

TEST(SodiumSecrets, PlainValuesPassAndDamagedValuesAreReported) {
    testsupport::TempDir dir;
    SodiumSecrets secrets = FileOnly(dir.File("key"));
    EXPECT_EQ(secrets.Unprotect("plain-old-password").text, "plain-old-password");
    EXPECT_TRUE(secrets.Protect("").Ok());
    EXPECT_EQ(secrets.Protect("").text, QString());
    const QString stored = secrets.Protect("secret").text;
    // Flip one bit of the sealed bytes themselves: a changed text character may only touch
    // base64's unused padding bits and decode to the same bytes.
    const qsizetype prefix = stored.indexOf(u':') + 1;
    ASSERT_GT(prefix, 0);
    QByteArray sealed = QByteArray::fromBase64(stored.mid(prefix).toLatin1());
    ASSERT_GT(sealed.size(), 30);
    for (qsizetype at : {qsizetype(0), sealed.size() / 2, sealed.size() - 1}) {
        QByteArray damaged = sealed;
        damaged[at] = char(damaged[at] ^ 0x01);
        const QString tampered = stored.left(prefix) + QString::fromLatin1(damaged.toBase64());
        platform::TSecretResult read = secrets.Unprotect(tampered);
        EXPECT_FALSE(read.Ok()) << "byte " << at;
        EXPECT_EQ(read.text, QString()) << "byte " << at;
    }
    EXPECT_FALSE(secrets.Unprotect("hwsec1:").Ok());
}

// The key folder cannot be written (a file stands where it should be, which stops root too):
// the password is refused with the reason, and nothing, least of all the plain text, comes back.
TEST(SodiumSecrets, KeyThatCannotBeWrittenIsReportedNotReplacedByNothing) {
    testsupport::TempDir dir;
    QFile blocker(dir.File("VORNEX"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(dir.File("keydir.key"));  // the key file's name taken by a folder

    for (const QString& keyFile : {dir.File("VORNEX/hoardwell.key"), dir.File("keydir.key")}) {
        SodiumSecrets secrets = FileOnly(keyFile);
        platform::TSecretResult stored = secrets.Protect("s3cret");
        EXPECT_FALSE(stored.Ok()) << keyFile.toStdString();
        EXPECT_EQ(stored.text, QString()) << keyFile.toStdString();
        EXPECT_TRUE(stored.error.contains(QFileInfo(keyFile).fileName()))
            << stored.error.toStdString();
        EXPECT_TRUE(secrets.Protect("").Ok());  // an empty password needs no key
    }
    EXPECT_TRUE(QFileInfo(dir.File("VORNEX")).isFile());
    EXPECT_TRUE(QFileInfo(dir.File("keydir.key")).isDir());
}

// A key that went away or was replaced makes reading fail with a reason, not answer "".
TEST(SodiumSecrets, LostOrChangedKeyIsReportedWhenReading) {
    struct Case {
        const char* what;
        std::function<void(const QString& keyFile)> harm;
        const char* says;
    };
    const Case cases[] = {
        {"lost", [](const QString& f) { QFile::remove(f); }, "missing"},
        {"replaced",
         [](const QString& f) {
             QFile::remove(f);
             FileOnly(f).Protect("other");  // makes a new key
         },
         "does not open"},
        {"cut short",
         [](const QString& f) {
             QFile file(f);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.resize(10);
         },
         "damaged"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const QString keyFile = dir.File("VORNEX/hoardwell.key");
        const QString stored = FileOnly(keyFile).Protect("s3cret").text;
        ASSERT_FALSE(stored.isEmpty());
        c.harm(keyFile);
        platform::TSecretResult read = FileOnly(keyFile).Unprotect(stored);
        EXPECT_FALSE(read.Ok()) << c.what;
        EXPECT_EQ(read.text, QString()) << c.what;
        EXPECT_TRUE(read.error.contains(QLatin1String(c.says))) << read.error.toStdString();
    }
}

namespace {

// A private session bus, with or without a real Secret Service (the keyring daemon with an
// unlocked login keyring) on it. Nothing of the machine's own session is touched.
class SecretServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"dbus-daemon", "gnome-keyring-daemon"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/bootstrap installs it)";
            }
        }
        QDir().mkpath(dir.File("run"));
        QFile::setPermissions(dir.File("run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        address = bus.Start(dir.Path());
        ASSERT_FALSE(address.isEmpty());
    }

    void TearDown() override {
        StopKeyring();
        bus.Stop();
    }

    // Starts the keyring daemon and waits until it owns the service's name.
    void StartKeyring() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("HOME"), dir.Path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.File("data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.File("config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.File("run"));
        env.remove(QStringLiteral("DISPLAY"));
        keyring.setProcessEnvironment(env);
        keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                       QStringLiteral("--components=secrets")});
        ASSERT_TRUE(keyring.waitForStarted(5000));
        keyring.write("login-password");  // unlocks (or makes) the login keyring
        keyring.waitForBytesWritten(5000);
        keyring.closeWriteChannel();
        QDBusConnection probe = QDBusConnection::connectToBus(address, QStringLiteral("probe"));
        QElapsedTimer clock;
        clock.start();
        bool up = false;
        while (!up && clock.elapsed() < 10000) {
            up = probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
            if (!up) {
                QThread::msleep(50);
            }
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
        ASSERT_TRUE(up) << "the keyring daemon did not come up";
    }

    void StopKeyring() {
        if (keyring.state() != QProcess::NotRunning) {
            ::kill(pid_t(keyring.processId()), SIGCONT);
            keyring.terminate();
            keyring.waitForFinished(5000);
        }
    }

    SodiumSecrets WithService(const QString& keyFile, int budgetMs = 3000) {
        return SodiumSecrets(keyFile, std::make_unique<SecretServiceKey>(address, budgetMs));
    }

    testsupport::TempDir dir;
    testsupport::PrivateSessionBus bus;
    QProcess keyring;
    QString address;
};

}  // namespace

// With a Secret Service the key goes there, no key file is written, and a password saved
// before the service (and this program) restarted still opens.
TEST_F(SecretServiceTest, KeyLivesInTheServiceAndSurvivesARestart) {
    StartKeyring();
    const QString keyFile = dir.File("VORNEX/hoardwell.key");
    QString stored;
    {
        SodiumSecrets secrets = WithService(keyFile);
        platform::TSecretResult sealed = secrets.Protect("s3cret");
        ASSERT_TRUE(sealed.Ok()) << sealed.error.toStdString();
        stored = sealed.text;
        EXPECT_EQ(secrets.Unprotect(stored).text, "s3cret");
    }
    EXPECT_FALSE(QFileInfo::exists(keyFile));
    EXPECT_FALSE(QFileInfo::exists(dir.File("VORNEX")));

    StopKeyring();
    StartKeyring();
    SodiumSecrets again = WithService(keyFile);
    platform::TSecretResult read = again.Unprotect(stored);
    EXPECT_TRUE(read.Ok()) << read.error.toStdString();
    EXPECT_EQ(read.text, "s3cret");
    EXPECT_FALSE(QFileInfo::exists(keyFile));
}

// A key file from before the service ran keeps opening what it protected: its key moves into
// the service and the file goes.
TEST_F(SecretServiceTest, ExistingKeyFileMovesIntoTheService) {
    const QString keyFile = dir.File("VORNEX/hoardwell.key");
    const QString stored = FileOnly(keyFile).Protect("older").text;
    ASSERT_TRUE(QFileInfo::exists(keyFile));

    StartKeyring();
    platform::TSecretResult read = WithService(keyFile).Unprotect(stored);
    EXPECT_TRUE(read.Ok()) << read.error.toStdString();
    EXPECT_EQ(read.text, "older");
    EXPECT_FALSE(QFileInfo::exists(keyFile));
    // the service alone opens it now, and new passwords use the same key
    const QString newer = WithService(dir.File("elsewhere/none.key")).Protect("newer").text;
    EXPECT_EQ(WithService(keyFile).Unprotect(stored).text, "older");
    EXPECT_EQ(WithService(keyFile).Unprotect(newer).text, "newer");
    EXPECT_FALSE(QFileInfo::exists(dir.File("elsewhere/none.key")));
}

// No service on the bus: the 0600 key file serves.
TEST_F(SecretServiceTest, WithoutAServiceTheKeyFileServes) {
    const QString keyFile = dir.File("VORNEX/hoardwell.key");
    SodiumSecrets secrets = WithService(keyFile);
    platform::TSecretResult sealed = secrets.Protect("s3cret");
    ASSERT_TRUE(sealed.Ok()) << sealed.error.toStdString();
    EXPECT_EQ(testsupport::UnixMode(keyFile), 0600);
    EXPECT_EQ(WithService(keyFile).Unprotect(sealed.text).text, "s3cret");
}

// A service that holds its name but never answers costs one bounded wait, then the key file
// serves; what it protects opens once the service is back.
TEST_F(SecretServiceTest, StalledServiceFallsBackWithinItsBudget) {
    StartKeyring();
    ::kill(pid_t(keyring.processId()), SIGSTOP);
    const QString keyFile = dir.File("VORNEX/hoardwell.key");
    QElapsedTimer clock;
    clock.start();
    platform::TSecretResult sealed = WithService(keyFile, 500).Protect("s3cret");
    // far below the bus's own 25 s default: the budget was kept
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_TRUE(sealed.Ok()) << sealed.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(keyFile));
    ::kill(pid_t(keyring.processId()), SIGCONT);
    EXPECT_EQ(WithService(keyFile).Unprotect(sealed.text).text, "s3cret");
}
