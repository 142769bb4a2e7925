#include <gtest/gtest.h>

#include "store/Settings.h"
#include "tools/LaunchUrl.h"

namespace {

TEST(LaunchWebAddress, WebAddressesOpenAndEverythingElseDoesNot) {
    struct Case {
        const char* address;
        const char* expected;  // nullptr: not opened
    };
    const Case cases[] = {
        {"http://example.org/a?b=c#d", "http://example.org/a?b=c#d"},
        {"  https://example.org/  ", "https://example.org/"},
        {"HTTPS://Example.org/x", "https://example.org/x"},
        {"ftp://files.example.org/f.txt", "ftp://files.example.org/f.txt"},
        {"www.example.org/page", "http://www.example.org/page"},
        {"example.org:8080/page", "http://example.org:8080/page"},
        {"localhost:3000", "http://localhost:3000"},
        {"https://example.org/a b", "https://example.org/a%20b"},
        {"", nullptr},
        {"   ", nullptr},
        {"file:///etc/passwd", nullptr},
        {"/home/user/run.desktop", nullptr},
        {"./run.sh", nullptr},
        {"javascript:alert(1)", nullptr},
        {"mailto:a@example.org", nullptr},
        {"C:\\Windows\\system32\\calc.exe", nullptr},
        {"some-app:do-something", nullptr},
        {"http://", nullptr},
        {"https://example.org/\nsecond line", nullptr},
    };
    for (const Case& c : cases) {
        std::optional<QUrl> url = WebAddressOf(QString::fromUtf8(c.address));
        if (c.expected == nullptr) {
            EXPECT_FALSE(url.has_value()) << c.address << " -> " << url->toString().toStdString();
        } else {
            ASSERT_TRUE(url.has_value()) << c.address;
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.expected))
                << c.address;
        }
    }
}

struct Recorder {
    QList<QUrl> external;
    QList<QUrl> builtIn;
    TUrlLaunchers Launchers() {
        return {[this](const QUrl& u) { external << u; }, [this](const QUrl& u) { builtIn << u; }};
    }
};

TEST(LaunchURL, SettingChoosesTheBrowser) {
    const QUrl page(QStringLiteral("http://example.org/p"));
    TSettings s;
    // Stored "0", or "1" without a built-in browser: URLLaunchBrowser stays false.
    s.URLLaunch = 1;
    s.URLLaunchBrowser = false;
    Recorder r;
    TLaunchDecision d = LaunchURL(QStringLiteral("http://example.org/p"), s, r.Launchers());
    EXPECT_EQ(d.target, TLaunchTarget::ExternalBrowser);
    EXPECT_EQ(r.external, QList<QUrl>{page});
    EXPECT_TRUE(r.builtIn.isEmpty());

    s.URLLaunchBrowser = true;
    Recorder b;
    d = LaunchURL(QStringLiteral("http://example.org/p"), s, b.Launchers());
    EXPECT_EQ(d.target, TLaunchTarget::BuiltInBrowser);
    EXPECT_EQ(b.builtIn, QList<QUrl>{page});
    EXPECT_TRUE(b.external.isEmpty());
}

TEST(LaunchURL, NoAddressOrNoWebAddressOpensNothing) {
    for (bool builtIn : {false, true}) {
        TSettings s;
        s.URLLaunchBrowser = builtIn;
        Recorder r;
        for (const char* address : {"", "file:///tmp/x", "javascript:void(0)"}) {
            EXPECT_EQ(LaunchURL(QString::fromUtf8(address), s, r.Launchers()).target,
                      TLaunchTarget::Nothing)
                << address;
        }
        EXPECT_TRUE(r.external.isEmpty());
        EXPECT_TRUE(r.builtIn.isEmpty());
    }
    // A way without a launcher opens nothing and does not fail.
    TSettings s;
    EXPECT_EQ(LaunchURL(QStringLiteral("http://example.org"), s, {}).target,
              TLaunchTarget::ExternalBrowser);
}

}  // namespace
