#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

#include "platform/x11/SodiumSecrets.h"
#include "support/TestSupport.h"

TEST(SodiumSecrets, ProtectedTextHidesThePasswordAndReadsBack) {
    testsupport::TempDir dir;
    platform::SodiumSecrets secrets(dir.File("VORNEX/hoardwell.key"));
    const QString password = QString::fromUtf8("pä$$wörd;'\"");
    QString stored = secrets.Protect(password);
    EXPECT_TRUE(platform::SodiumSecrets::IsProtected(stored));
    EXPECT_FALSE(stored.contains("wörd"));
    EXPECT_NE(secrets.Protect(password), stored);  // a fresh nonce each time
    EXPECT_EQ(secrets.Unprotect(stored), password);
    EXPECT_EQ(testsupport::UnixMode(dir.File("VORNEX/hoardwell.key")), 0600);
}

TEST(SodiumSecrets, PlainValuesPassAndDamagedValuesNeverLeak) {
    testsupport::TempDir dir;
    platform::SodiumSecrets secrets(dir.File("key"));
    EXPECT_EQ(secrets.Unprotect("plain-old-password"), "plain-old-password");
    EXPECT_EQ(secrets.Protect(""), QString());
    QString stored = secrets.Protect("secret");
    QString tampered = stored;
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(secrets.Unprotect(tampered), QString());
    EXPECT_EQ(secrets.Unprotect("hwsec1:"), QString());
    // another key cannot open it
    platform::SodiumSecrets other(dir.File("other-key"));
    other.Protect("x");
    EXPECT_EQ(other.Unprotect(stored), QString());
}
