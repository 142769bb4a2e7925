// The browser's history file, address box rules and address handling, without a browser.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/TestSupport.h"
#include "ui/BrowserLogic.h"

using namespace browser;

namespace {

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(BrowserHistory, FirstVisitAppendsOneCrLfLineAndRepeatsAddNothing) {
    testsupport::TempDir dir;
    const QString path = HistoryPath(dir.Path());
    EXPECT_EQ(path, dir.Path() + QStringLiteral("/_history"));

    EXPECT_EQ(AppendToHistory(path, QStringLiteral("http://b.example/")), THistoryAppend::Added);
    EXPECT_EQ(testsupport::UnixMode(path), 0600);
    EXPECT_EQ(AppendToHistory(path, QStringLiteral("http://a.example/")), THistoryAppend::Added);
    EXPECT_EQ(AppendToHistory(path, QStringLiteral("http://b.example/")), THistoryAppend::Present);
    EXPECT_EQ(FileBytes(path), QByteArray("http://b.example/\r\nhttp://a.example/\r\n"));

    // What a later run reads back, in the order of first visit.
    EXPECT_EQ(ReadHistory(path), QStringList({QStringLiteral("http://b.example/"),
                                              QStringLiteral("http://a.example/")}));
    EXPECT_EQ(AppendToHistory(path, QStringLiteral("http://a.example/")), THistoryAppend::Present);
    EXPECT_EQ(FileBytes(path), QByteArray("http://b.example/\r\nhttp://a.example/\r\n"));
}

TEST(BrowserHistory, AnAddressInsideALongerLineIsStillNew) {
    testsupport::TempDir dir;
    const QString path = HistoryPath(dir.Path());
    WriteBytes(path, "https://r.example/?to=http://a.example/\r\nhttp://a.example/x\r\n");
    EXPECT_EQ(AppendToHistory(path, QStringLiteral("http://a.example/")), THistoryAppend::Added);
    EXPECT_EQ(ReadHistory(path).size(), 3);
}

TEST(BrowserHistory, HandEditedFilesAreReadAndExtendedCleanly) {
    testsupport::TempDir dir;
    const QString path = HistoryPath(dir.Path());
    // LF endings, blank lines, a repeat, and no ending on the last line.
    WriteBytes(path, "http://one/\n\n  \r\nhttp://two/\r\nhttp://one/\nhttp://three/");
    EXPECT_EQ(ReadHistory(path),
              QStringList({QStringLiteral("http://one/"), QStringLiteral("http://two/"),
                           QStringLiteral("http://three/")}));
    EXPECT_EQ(AppendToHistory(path, QStringLiteral("http://three/")), THistoryAppend::Present);
    EXPECT_EQ(AppendToHistory(path, QStringLiteral("http://four/")), THistoryAppend::Added);
    EXPECT_TRUE(FileBytes(path).endsWith("http://three/\r\nhttp://four/\r\n"));
}

TEST(BrowserHistory, NonAddressesAndUnwritableFilesAreNotWritten) {
    testsupport::TempDir dir;
    const QString path = HistoryPath(dir.Path());
    EXPECT_EQ(AppendToHistory(path, QString()), THistoryAppend::Skipped);
    EXPECT_EQ(AppendToHistory(path, QStringLiteral("   ")), THistoryAppend::Skipped);
    EXPECT_EQ(AppendToHistory(path, QStringLiteral("http://a/\r\nhttp://b/")),
              THistoryAppend::Skipped);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(ReadHistory(path).isEmpty());

    // A folder that does not exist cannot take the file.
    EXPECT_EQ(
        AppendToHistory(HistoryPath(dir.File(QStringLiteral("gone"))), QStringLiteral("http://a/")),
        THistoryAppend::Failed);
}

TEST(BrowserAddressBox, ListIsSortedWithoutRegardToCaseAndHoldsEachAddressOnce) {
    const QStringList history = {QStringLiteral("http://b/"), QStringLiteral("HTTP://A/"),
                                 QStringLiteral("http://c/"), QStringLiteral("http://b/"),
                                 QStringLiteral("about:blank")};
    EXPECT_EQ(AddressList(history),
              QStringList({QStringLiteral("about:blank"), QStringLiteral("HTTP://A/"),
                           QStringLiteral("http://b/"), QStringLiteral("http://c/")}));
}

TEST(BrowserAddressBox, OnlyExactlyWwwDotExpands) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"www.", "http://www."},
                 {"www", "www"},
                 {"WWW.", "WWW."},
                 {"www.x", "www.x"},
                 {" www.", " www."},
                 {"", ""},
                 {"http://www.", "http://www."}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandWww(QString::fromLatin1(c.typed)), QString::fromLatin1(c.shown)) << c.typed;
    }
}

TEST(BrowserAddressBox, CompletionTakesTheFirstEntryBeginningWithTheText) {
    const QStringList entries =
        AddressList({QStringLiteral("http://www.example.org/b"),
                     QStringLiteral("http://www.example.org/a"), QStringLiteral("ftp://files/")});
    const struct {
        const char* typed;
        const char* completed;
    } cases[] = {
        {"http://www.ex", "http://www.example.org/a"},
        // The typed letters stay as typed; the rest comes from the entry.
        {"HTTP://WWW.EX", "HTTP://WWW.EXample.org/a"},
        {"http://www.example.org/b", ""},  // nothing left to add
        {"gopher", ""},
        {"", ""},
        {"f", "ftp://files/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompleteAddress(entries, QString::fromLatin1(c.typed)),
                  QString::fromLatin1(c.completed))
            << c.typed;
    }
}

TEST(BrowserAddress, TypedTextBecomesAnAddress) {
    const struct {
        const char* text;
        const char* url;
    } cases[] = {
        {"example.org", "http://example.org"},
        {"  http://example.org/a b  ", "http://example.org/a%20b"},
        {"www.example.org/x", "http://www.example.org/x"},
        {"/tmp/page one.html", "file:///tmp/page%20one.html"},
        {"https://example.org/?q=1", "https://example.org/?q=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressFromText(QString::fromLatin1(c.text)).toString(QUrl::FullyEncoded),
                  QString::fromLatin1(c.url))
            << c.text;
    }
    EXPECT_FALSE(AddressFromText(QString()).isValid());
    EXPECT_FALSE(AddressFromText(QStringLiteral("   ")).isValid());
}

TEST(BrowserAddress, OnlyWebPagesCountAsWebAddresses) {
    const struct {
        const char* url;
        bool web;
    } cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org/a", true},
        {"ftp://files.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.org", false},
        {"http://", false},
        {"about:blank", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsWebAddress(QUrl(QString::fromLatin1(c.url))), c.web) << c.url;
    }
}

TEST(BrowserAddress, ShownAddressesNeverCarryAPassword) {
    EXPECT_EQ(AddressText(QUrl(QStringLiteral("http://user:secret@example.org/a"))),
              QStringLiteral("http://user@example.org/a"));
    EXPECT_EQ(AddressText(QUrl(QStringLiteral("about:blank"))), QStringLiteral("about:blank"));
    EXPECT_EQ(AddressText(QUrl()), QString());
}

TEST(BrowserAddress, StartPageIsIndexHtmlOfTheDataFolder) {
    const QUrl url = StartPageUrl(QStringLiteral("/home/u/my data"));
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QStringLiteral("/home/u/my data/index.html"));
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("file:///home/u/my%20data/index.html"));
}

TEST(BrowserViewAsHtml, CommentsMentioningHtmlWinOverTheEditor) {
    const QString editor = QStringLiteral("editor text");
    const struct {
        const char* comments;
        bool commentsChosen;
    } cases[] = {
        {"<p>my HtMl notes</p>", true},
        {"xhtml", true},
        {"<b>bold</b> but no marker", false},
        {"", false},
        {"H T M L", false},
    };
    for (const auto& c : cases) {
        const QString comments = QString::fromLatin1(c.comments);
        EXPECT_EQ(ViewAsHtmlSource(comments, editor), c.commentsChosen ? comments : editor)
            << c.comments;
    }
}
