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
        EXPECT_EQ(secrets.Unprotect(tampered), QString()) << "byte " << at;
    }
    EXPECT_EQ(secrets.Unprotect("hwsec1:"), QString());
    // another key cannot open it
    platform::SodiumSecrets other(dir.File("other-key"));
    other.Protect("x");
    EXPECT_EQ(other.Unprotect(stored), QString());
}
