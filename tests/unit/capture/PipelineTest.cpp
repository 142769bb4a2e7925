#include <QtEndian>

#include "CaptureFixture.h"
#include "platform/HtmlFormat.h"

QByteArray MinimalEmf() {
    QByteArray emf(88 + 20, '\0');
    auto put = [&emf](int at, qint32 v) { qToLittleEndian<qint32>(v, emf.data() + at); };
    put(0, 1);   // EMR_HEADER
    put(4, 88);  // its size
    put(16, 9);  // bounds right
    put(20, 4);  // bounds bottom
    put(40, 0x464D4520);
    put(48, 108);  // file size
    put(52, 2);    // records
    put(88, 14);   // EMR_EOF
    put(92, 20);
    return emf;
}

namespace {

platform::ClipboardWrite Content(std::optional<QString> text, std::optional<QByteArray> rtf = {},
                                 std::optional<QImage> bitmap = {},
                                 std::optional<QByteArray> emf = {},
                                 std::optional<QStringList> files = {}) {
    platform::ClipboardWrite c;
    c.text = std::move(text);
    c.rtf = std::move(rtf);
    c.bitmap = std::move(bitmap);
    c.emf = std::move(emf);
    c.files = std::move(files);
    return c;
}

const QByteArray kRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\b bold\\b0  world\\par}";

}  // namespace

// Which format wins, by what is offered and what can be obtained.
TEST_F(CaptureTest, OneClipOfTheRichestOfferedFormat) {
    const QStringList files{QStringLiteral("/home/u/a.txt"), QStringLiteral("/home/u/b.txt")};
    struct Case {
        const char* what;
        platform::ClipboardWrite content;
        QString type;  // empty: nothing stored
        QString name;
    };
    const std::vector<Case> cases{
        {"plain text", Content(QStringLiteral("one line\nsecond")), cliptype::kText,
         QStringLiteral("one line\r\nsecond")},
        {"rich text beside its text", Content(QStringLiteral("Hello bold world"), kRtf, Picture()),
         cliptype::kRtf, QStringLiteral("Hello bold world")},
        {"text beats a picture", Content(QStringLiteral("caption"), {}, Picture(), MinimalEmf()),
         cliptype::kText, QStringLiteral("caption")},
        {"rich text without text falls to the bitmap", Content({}, kRtf, Picture(4, 5)),
         cliptype::kBitmap, QStringLiteral("Image 4 x 5")},
        {"rich text without text or bitmap falls to the metafile",
         Content({}, QByteArray("{\\rtf1 other}"), {}, MinimalEmf()), cliptype::kMetafile,
         QStringLiteral("Image 10 x 5")},
        {"bitmap", Content({}, {}, Picture(), MinimalEmf(), files), cliptype::kBitmap,
         QStringLiteral("Image 3 x 2")},
        {"metafile", Content({}, {}, {}, MinimalEmf(), files), cliptype::kMetafile,
         QStringLiteral("Image 10 x 5")},
        {"file list", Content({}, {}, {}, {}, files), cliptype::kDropFiles,
         QStringLiteral("/home/u/a.txt  /home/u/b.txt  ")},
        // Offered but not rendered: the lower formats are not tried.
        {"rich text offered, unreadable",
         Content(QStringLiteral("x"), QByteArray()),
         QString(),
         {}},
        {"text offered, empty", Content(QString(), {}, Picture()), QString(), {}},
        {"bitmap offered, unreadable", Content({}, {}, QImage(), MinimalEmf()), QString(), {}},
        {"metafile that is no EMF",
         Content({}, {}, {}, QByteArray("not emf"), files),
         QString(),
         {}},
        {"nothing offered", Content({}), QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pipeline.ClearLastCapturedText();
        store.Execute(QStringLiteral("DELETE FROM CLIPDATA"));
        Copy(c.content);
        const auto stored = Clips();
        if (c.type.isEmpty()) {
            EXPECT_TRUE(stored.empty());
            continue;
        }
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].Type, c.type);
        EXPECT_EQ(stored[0].Name, c.name);
        EXPECT_EQ(stored[0].Window, QStringLiteral("notes.txt - Editor"));
    }
}

TEST_F(CaptureTest, RichTextKeepsItsFormattingAndIsMeasuredAsRtf) {
    Copy(Content(QStringLiteral("Hello bold world"), kRtf));
    const auto stored = Clips();
    ASSERT_EQ(stored.size(), 1u);
    const QByteArray payload = clips.ReadPayload(stored[0].Id);
    EXPECT_TRUE(payload.startsWith("{\\rtf"));
    EXPECT_TRUE(payload.contains("\\b")) << payload.constData();
    EXPECT_EQ(PayloadText(stored[0].Id).trimmed(), QStringLiteral("Hello bold world"));
    EXPECT_EQ(stored[0].Size, editCache.ToRtf().size());
    EXPECT_FALSE(editCache.PlainMode());
}

TEST_F(CaptureTest, PicturesStoreTheirFileImageAndItsSize) {
    Copy(Content({}, {}, Picture()));
    Copy(Content({}, {}, {}, MinimalEmf()));
    const auto stored = Clips();
    ASSERT_EQ(stored.size(), 2u);
    const QByteArray emf = clips.ReadPayload(stored[0].Id);
    EXPECT_EQ(emf, MinimalEmf());
    EXPECT_EQ(stored[0].Size, MinimalEmf().size());
    const QByteArray bmp = clips.ReadPayload(stored[1].Id);
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(stored[1].Size, bmp.size());
}

TEST_F(CaptureTest, FileListIsStoredOnePathALine) {
    const QStringList files{QStringLiteral("/a/one"), QStringLiteral("/b/twö"),
                            QStringLiteral("/c/three")};
    Copy(Content({}, {}, {}, {}, files));
    const auto stored = Clips();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Name, QStringLiteral("/a/one  /b/tw   /c/three  "));
    EXPECT_EQ(PayloadText(stored[0].Id).trimmed(), QStringLiteral("/a/one\r\n/b/twö\r\n/c/three"));

    settings.IgnoreHDROPS = QStringLiteral("1");
    Copy(Content({}, {}, {}, {}, QStringList{QStringLiteral("/d/other")}));
    EXPECT_EQ(Clips().size(), 1u);
}

TEST_F(CaptureTest, RepeatedTextIsStoredOncePicturesEveryTime) {
    CopyText(QStringLiteral("same"));
    CopyText(QStringLiteral("same"));
    // The same words as rich text are the same text.
    Copy(Content(QStringLiteral("same"), QByteArray("{\\rtf1 same}")));
    EXPECT_EQ(Clips().size(), 1u);
    EXPECT_EQ(pipeline.LastCapturedText(), QStringLiteral("same"));

    // Deleting clips clears the memory, so the text comes in again.
    pipeline.ClearLastCapturedText();
    CopyText(QStringLiteral("same"));
    EXPECT_EQ(Clips().size(), 2u);

    Copy(Content({}, {}, Picture()));
    Copy(Content({}, {}, Picture()));
    EXPECT_EQ(Clips().size(), 4u);

    const QStringList files{QStringLiteral("/x")};
    Copy(Content({}, {}, {}, {}, files));
    Copy(Content({}, {}, {}, {}, files));
    EXPECT_EQ(Clips().size(), 5u);
}

TEST_F(CaptureTest, SizeLimitsLetTheLimitItselfPass) {
    const QString text = QStringLiteral("a text of some length");
    TEditCache measure;
    measure.SetPlainMode(false);
    measure.SetDefaultFont(settings.DefFont, settings.DefSize);
    measure.SetPlainText(text);
    const int rtfSize = int(measure.ToRtf().size());

    settings.IgnoreText = QStringLiteral("1");
    settings.TextSize = rtfSize - 1;
    CopyText(text);
    EXPECT_TRUE(Clips().empty());
    // The rejected text is still remembered: copying it again changes nothing.
    EXPECT_EQ(pipeline.LastCapturedText(), text);
    settings.TextSize = rtfSize;
    CopyText(text);
    EXPECT_TRUE(Clips().empty());

    pipeline.ClearLastCapturedText();
    CopyText(text);
    ASSERT_EQ(Clips().size(), 1u);
    EXPECT_EQ(Clips()[0].Size, rtfSize);

    // Without the switch the limit is not applied.
    settings.IgnoreText = QStringLiteral("0");
    settings.TextSize = 1;
    CopyText(QStringLiteral("another text"));
    EXPECT_EQ(Clips().size(), 2u);

    TImageCache bmp;
    bmp.SetBitmap(Picture());
    const int bmpSize = int(bmp.ToBmp().size());
    settings.IgnoreImage = QStringLiteral("1");
    settings.ImageSize = bmpSize - 1;
    Copy(Content({}, {}, Picture()));
    EXPECT_EQ(Clips().size(), 2u);
    settings.ImageSize = bmpSize;
    Copy(Content({}, {}, Picture()));
    EXPECT_EQ(Clips().size(), 3u);
    // The text limit does not touch pictures, nor the picture limit texts.
    settings.ImageSize = 1;
    settings.TextSize = 100000;
    CopyText(QStringLiteral("third text"));
    EXPECT_EQ(Clips().size(), 4u);
}

TEST_F(CaptureTest, SecretContentIsNeverCaptured) {
    desk.clipboard.secret = true;
    CopyText(QStringLiteral("hunter2"));
    EXPECT_TRUE(Clips().empty());
    EXPECT_TRUE(pipeline.LastCapturedText().isEmpty());
    EXPECT_NE(editCache.PlainText(), QStringLiteral("hunter2"));
    EXPECT_EQ(monitor.LastEnd(), TCaptureEnd::Secret);

    desk.clipboard.secret = false;
    CopyText(QStringLiteral("hunter2"));
    EXPECT_EQ(Clips().size(), 1u);
}

// A copy the platform could not read in time or that passed the ceiling: one line, no clip,
// and the next copy is stored as usual.
TEST_F(CaptureTest, CopiesTooLargeOrTooSlowAreReportedOnceAndNotStored) {
    using P = platform::ClipboardReadProblem;
    struct Case {
        P problem;
        TCaptureEnd end;
        const char* report;
    };
    const std::vector<Case> cases{
        {{P::TooLarge, QStringLiteral("text"), 50 * 1024 * 1024, false, 32 * 1024 * 1024, {}},
         TCaptureEnd::TooLarge,
         "Hoardwell did not store the copy: its text is 50 MB, more than the 32 MB a copy may "
         "have. The limit is on the Advanced page of Tools > Options."},
        {{P::TooLarge, QStringLiteral("rich text"), 33554432 + 262144, true, 32 * 1024 * 1024, {}},
         TCaptureEnd::TooLarge,
         "Hoardwell did not store the copy: its rich text is at least 32.3 MB, more than the "
         "32 MB a copy may have. The limit is on the Advanced page of Tools > Options."},
        {{P::TooLarge, QStringLiteral("picture"), 70000000, false, 64000000, QSize(10000, 7000)},
         TCaptureEnd::TooLarge,
         "Hoardwell did not store the copy: its picture has 70.0 million pixels (10000 x 7000), "
         "more than the 64 million allowed. The limit is on the Advanced page of Tools > "
         "Options."},
        {{P::TimedOut, QStringLiteral("list of formats"), 0, false, 0, {}},
         TCaptureEnd::PassedOver,
         "Hoardwell passed over a copy: the program that holds it did not send its list of "
         "formats in time."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        host.reports.clear();
        desk.clipboard.problem = c.problem;
        CopyText(QStringLiteral("never stored %1").arg(n));
        EXPECT_EQ(monitor.LastEnd(), c.end);
        EXPECT_TRUE(Clips().empty());
        ASSERT_EQ(host.reports.size(), 1);
        EXPECT_TRUE(host.reports[0].contains(QString::fromUtf8(c.report)))
            << host.reports[0].toStdString();
        // Marked secret as well: the secret wins and nothing is said.
        host.reports.clear();
        desk.clipboard.secret = true;
        CopyText(QStringLiteral("secret %1").arg(n++));
        EXPECT_EQ(monitor.LastEnd(), TCaptureEnd::Secret);
        EXPECT_TRUE(host.reports.isEmpty());
        desk.clipboard.secret = false;
    }
    desk.clipboard.problem = {};
    CopyText(QStringLiteral("the next copy"));
    ASSERT_EQ(Clips().size(), 1u);
}

// ---- Addresses and notes ------------------------------------------------------------------

TEST(HtmlFormat, NotesAreTheHtmlPartAndTheAddressItsSourceLine) {
    const QByteArray block = platform::BuildHtmlFormat(QStringLiteral("<b>hi</b>"),
                                                       QStringLiteral("https://example.org/ä"));
    const THtmlSource source = ParseHtmlFormat(block);
    EXPECT_EQ(source.url, QStringLiteral("https://example.org/ä"));
    // A non-ASCII address makes byte and character offsets differ; the HTML stays whole.
    EXPECT_TRUE(source.notes.startsWith(QStringLiteral("<html>"))) << source.notes.toStdString();
    EXPECT_TRUE(source.notes.contains(QStringLiteral("<b>hi</b>")));
}

TEST(HtmlFormat, NotesOfAHugePageAreCapped) {
    // A page copied whole: its notes keep the start, and whole characters only.
    QString html = QStringLiteral("<p>start</p>") + QString(kMaxHtmlNotesChars, u'x');
    const qsizetype at =
        ParseHtmlFormat(platform::BuildHtmlFormat(html, {})).notes.indexOf(QStringLiteral("<p>"));
    ASSERT_GE(at, 0);
    // A character of two UTF-16 units right across the cut.
    html.insert(kMaxHtmlNotesChars - 1 - at, QString::fromUtf8("\xF0\x9F\x98\x80"));
    const THtmlSource source = ParseHtmlFormat(platform::BuildHtmlFormat(html, {}));
    EXPECT_EQ(source.notes.size(), kMaxHtmlNotesChars - 1);
    EXPECT_TRUE(source.notes.contains(QStringLiteral("<p>start</p>")));
    EXPECT_FALSE(source.notes.back().isHighSurrogate());
}

TEST(HtmlFormat, EdgeCasesOfTheHeader) {
    struct Case {
        const char* block;
        const char* url;
        const char* notes;
    };
    const std::vector<Case> cases{
        // The address line must end with a carriage return.
        {"StartHTML:0000000021\nSourceURL:http://a.b/", "", "SourceURL:http://a.b/"},
        {"SourceURL: http://a.b/x \r\n<p>", "http://a.b/x", "SourceURL: http://a.b/x \r\n<p>"},
        // No StartHTML: the first line's digits are the offset.
        {"ab12\n0123456789<p>", "", "6789<p>"},
        // -1 reads as 1.
        {"StartHTML:-1\nxyz", "", "StartHTML:-1\nxyz"},
        {"StartHTML:9999\nshort", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const THtmlSource s = ParseHtmlFormat(QByteArray(c.block));
        EXPECT_EQ(s.url, QString::fromUtf8(c.url));
        EXPECT_EQ(s.notes, QString::fromUtf8(c.notes));
    }
}

TEST(CaptureAddress, FromTextAndFromWindowInfo) {
    struct Case {
        const char* text;
        const char* url;
    };
    const std::vector<Case> fromText{
        {"http://example.org/page more words", "http://example.org/page"},
        {"https://x.y", "https://x.y"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"ftp://files.example.org/a b", "ftp://files.example.org/a"},
        {"HTTP://EXAMPLE.ORG", ""},
        {" http://x.y", ""},
        {"see http://x.y", ""},
    };
    for (const Case& c : fromText) {
        EXPECT_EQ(UrlFromText(QString::fromUtf8(c.text)), QString::fromUtf8(c.url)) << c.text;
    }
    EXPECT_EQ(UrlFromWindowInfo(QStringLiteral("\"http://a.b/\",\"Title\"")),
              QStringLiteral("http://a.b/"));
    EXPECT_EQ(UrlFromWindowInfo(QStringLiteral("http://plain/")), QStringLiteral("http://plain/"));
}

TEST_F(CaptureTest, AddressAndNotesOfACapture) {
    const QByteArray withSource =
        platform::BuildHtmlFormat(QStringLiteral("<img src=x>"), QStringLiteral("http://page/"));
    struct Case {
        const char* what;
        QString title;
        QString exe;
        QString altIE;
        QByteArray html;
        QString text;
        bool mainInFront;
        QString url;
        QString tracked = QStringLiteral("\"http://tracked/\",\"Browser\"");
    };
    const std::vector<Case> cases{
        {"html source", "Page - Firefox", "/usr/bin/firefox", "", withSource, "", false,
         "http://page/"},
        {"html beats the text's address", "Page", "", "", withSource, "http://text/", false,
         "http://page/"},
        {"address from text", "Editor", "", "", {}, "http://text/ rest", false, "http://text/"},
        {"upper-case scheme", "Editor", "", "", {}, "HTTP://TEXT/", false, ""},
        {"Netscape beats html", "Page - Netscape", "", "", withSource, "", false,
         "http://tracked/"},
        {"Opera beats html", "Page", "/usr/lib/opera/opera", "", withSource, "", false,
         "http://tracked/"},
        // Without an address from the tracker the page's own one stays.
        {"Netscape, nothing tracked", "Page - Netscape", "", "", withSource, "", false,
         "http://page/", ""},
        {"Opera, nothing tracked", "Page", "/usr/lib/opera/opera", "", withSource, "", false,
         "http://page/", ""},
        {"AltIE",
         "Page - Other Browser",
         "",
         "Other Browser",
         {},
         "words",
         false,
         "http://tracked/"},
        {"AltIE does not beat html", "Page - Other Browser", "", "Other Browser", withSource, "",
         false, "http://page/"},
        {"built-in browser", "Hoardwell", "", "", {}, "words", true, "http://builtin/"},
    };
    host.builtInUrl = QStringLiteral("http://builtin/");
    host.browserVisible = true;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.trackedUrl = c.tracked;
        desk.windows.windows[kEditor].text = c.title;
        desk.windows.windows[kEditor].exe = c.exe;
        desk.windows.foreground = c.mainInFront ? kMain : kEditor;
        host.mainInFront = c.mainInFront;
        settings.AltIE = c.altIE;
        platform::ClipboardWrite content;
        if (c.text.isEmpty()) {
            content.bitmap = Picture();
        } else {
            content.text = c.text + QString::number(n);
        }
        ++n;
        Copy(content, c.html);
        const auto stored = Clips();
        ASSERT_EQ(stored.size(), size_t(n));
        EXPECT_EQ(stored[0].URL, c.url);
        if (!c.html.isEmpty()) {
            EXPECT_TRUE(stored[0].Notes.contains(QStringLiteral("<img src=x>")));
        } else {
            EXPECT_TRUE(stored[0].Notes.isEmpty());
        }
    }
}

TEST(ClipboardSnapshot, ReadsWhatThePriorityCanReach) {
    platform::FakeClipboard clipboard;
    clipboard.content = Content(QStringLiteral("text\0after zero"), kRtf, Picture(), MinimalEmf(),
                                QStringList{QString(300, u'p')});
    clipboard.html = "Version:0.9\r\n";
    TClipboardSnapshot s;
    ReadClipboardContent(clipboard, s);
    EXPECT_TRUE(s.firstOpeningSucceeded && s.secondOpeningSucceeded);
    EXPECT_TRUE(s.html.has_value());
    EXPECT_EQ(s.richText, kRtf);
    EXPECT_EQ(s.unicodeText, QStringLiteral("text"));
    EXPECT_TRUE(s.bitmapOffered && s.metafileOffered && s.filesOffered);
    EXPECT_FALSE(s.bitmap || s.metafile || s.files);  // the text wins; pictures stay unread

    clipboard.content = Content({}, {}, {}, {}, QStringList{QString(300, u'p')});
    clipboard.html.clear();
    TClipboardSnapshot files;
    ReadClipboardContent(clipboard, files);
    EXPECT_FALSE(files.html.has_value());
    ASSERT_TRUE(files.files.has_value());
    EXPECT_EQ(files.files->at(0).size(), kMaxDroppedPathLength);

    clipboard.secret = true;
    TClipboardSnapshot secret;
    ReadClipboardContent(clipboard, secret);
    EXPECT_TRUE(secret.markedSecret);
    EXPECT_FALSE(secret.filesOffered || secret.files || secret.secondOpeningSucceeded);
}
