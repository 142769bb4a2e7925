#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>

#include "platform/x11/LocalInstance.h"
#include "support/TestSupport.h"

namespace {

const QString kName = "Hoardwell_Single_Instance";

// Waits, letting events run, until `done` holds or a generous time has passed.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) {
        QTest::qWait(10);
    }
    return done();
}

TEST(LocalInstance, SecondCopyIsRefusedAndItsMessageReachesTheFirst) {
    testsupport::TempDir dir;
    platform::LocalInstance first(dir.Path());
    ASSERT_TRUE(first.Acquire(kName));
    QStringList received;
    first.SetMessageHandler([&](const QString& m) { received << m; });

    platform::LocalInstance second(dir.Path());
    EXPECT_FALSE(second.Acquire(kName));
    second.Broadcast(kName, "Hoardwell_Activate_Message");
    ASSERT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{"Hoardwell_Activate_Message"});

    // the socket is reachable by its owner only
    EXPECT_EQ(testsupport::UnixMode(dir.File(kName + ".sock")) & 077, 0);

    first.Release();
    platform::LocalInstance third(dir.Path());
    EXPECT_TRUE(third.Acquire(kName));
}

TEST(LocalInstance, OversizedOrUnterminatedInputNeverReachesTheHandler) {
    testsupport::TempDir dir;
    platform::LocalInstance first(dir.Path());
    ASSERT_TRUE(first.Acquire(kName));
    QStringList received;
    first.SetMessageHandler([&](const QString& m) { received << m; });

    {
        QLocalSocket s;
        s.connectToServer(dir.File(kName + ".sock"));
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(QByteArray(4096, 'A') + "\n");
        s.waitForBytesWritten(2000);
        QTest::qWait(200);
    }
    {
        QLocalSocket s;
        s.connectToServer(dir.File(kName + ".sock"));
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write("Hoardwell_Activate_Message");  // no end of line: never complete
        s.waitForBytesWritten(2000);
        s.disconnectFromServer();
        QTest::qWait(200);
    }
    EXPECT_TRUE(received.isEmpty());
    // the server still works afterwards
    platform::LocalInstance second(dir.Path());
    second.Broadcast(kName, "Hoardwell_Activate_Message");
    EXPECT_TRUE(WaitFor([&] { return received.size() == 1; }));
}

TEST(LocalInstance, StaleSocketOfACrashedCopyDoesNotBlockStartUp) {
    testsupport::TempDir dir;
    QFile stale(dir.File(kName + ".sock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    platform::LocalInstance first(dir.Path());
    EXPECT_TRUE(first.Acquire(kName));
    QStringList received;
    first.SetMessageHandler([&](const QString& m) { received << m; });
    platform::LocalInstance second(dir.Path());
    second.Broadcast(kName, "Hoardwell_Activate_Message");
    EXPECT_TRUE(WaitFor([&] { return received.size() == 1; }));
}

}  // namespace
