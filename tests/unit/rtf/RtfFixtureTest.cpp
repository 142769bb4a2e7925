// RTF written by real programs (see tests/fixtures/rtf/README.md) and saved crash cases.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTextList>
#include <QUrl>

#include "RtfTestUtil.h"
#include "support/TestSupport.h"

using namespace rtftest;

namespace {

QByteArray Fixture(const QString& name) {
    QFile file(testsupport::FixturePath("rtf/" + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QTextCharFormat FormatOf(const QTextDocument& doc, const QString& word) {
    const auto f = FindFragment(doc, word);
    EXPECT_TRUE(f.has_value()) << word.toStdString();
    return f ? f->charFormat() : QTextCharFormat();
}

Qt::Alignment AlignmentOf(const QTextDocument& doc, const QString& text) {
    const auto b = FindBlock(doc, text);
    EXPECT_TRUE(b.has_value()) << text.toStdString();
    return b ? b->blockFormat().alignment() & Qt::AlignHorizontal_Mask : Qt::Alignment();
}

TEST(RtfFixtures, LibreOfficeFormattingSample) {
    const QByteArray rtf = Fixture("formatting.libreoffice.rtf");
    const auto doc = ReadDoc(rtf);
    const QString expected = QString::fromUtf8(
        "Plain start, bold words, italic words, underlined and struck.\n"
        "Big text at twenty points.\n"
        "Red text and highlighted.\n"
        "Centred paragraph.\n"
        "Right paragraph.\n"
        "Indented one inch.\n"
        "First bullet\nSecond bullet\nStep one\nStep two\n"
        "Accents: café, naïve, Grüße, € 5; Cyrillic: Привет; Greek: Καλημέρα; CJK: 日本語; "
        "emoji: 😀.\n"
        "A link to example here.\n"
        "Picture: \xef\xbf\xbc");
    EXPECT_EQ(doc->toPlainText(), expected);

    EXPECT_EQ(FormatOf(*doc, "Plain start").fontFamilies().toStringList().value(0), "DejaVu Sans");
    EXPECT_EQ(FormatOf(*doc, "Plain start").fontPointSize(), 12);
    EXPECT_EQ(FormatOf(*doc, "Plain start").fontWeight(), QFont::Normal);
    EXPECT_EQ(FormatOf(*doc, "bold words").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatOf(*doc, "italic words").fontItalic());
    EXPECT_TRUE(FormatOf(*doc, "underlined").fontUnderline());
    EXPECT_TRUE(FormatOf(*doc, "struck").fontStrikeOut());
    EXPECT_EQ(FormatOf(*doc, "Big text").fontPointSize(), 20);
    EXPECT_EQ(FormatOf(*doc, "Red text").foreground().color(), QColor(0xc0, 0, 0));
    EXPECT_EQ(FormatOf(*doc, "highlighted").background().color(), QColor(0xff, 0xff, 0));
    EXPECT_EQ(AlignmentOf(*doc, "Centred"), Qt::AlignHCenter);
    EXPECT_EQ(AlignmentOf(*doc, "Right paragraph"), Qt::AlignRight);
    EXPECT_EQ(FindBlock(*doc, "Indented")->blockFormat().leftMargin(), 96);

    const QTextList* bullets = FindBlock(*doc, "First bullet")->textList();
    ASSERT_NE(bullets, nullptr);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(FindBlock(*doc, "Second bullet")->textList(), bullets);
    const QTextList* steps = FindBlock(*doc, "Step two")->textList();
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(steps->itemText(*FindBlock(*doc, "Step two")), "2.");
    EXPECT_EQ(FindBlock(*doc, "Accents")->textList(), nullptr);

    EXPECT_EQ(FormatOf(*doc, "link to example").anchorHref(), "http://example.com/page");
    const QTextBlock picture = *FindBlock(*doc, "Picture");
    QTextImageFormat image;
    for (auto it = picture.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) {
            image = it.fragment().charFormat().toImageFormat();
        }
    }
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.width(), 16);
    EXPECT_EQ(image.height(), 16);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(
        doc->resource(QTextDocument::ImageResource, QUrl(image.name())).toByteArray()));
    EXPECT_EQ(decoded.size(), QSize(4, 4));
    EXPECT_EQ(decoded.pixelColor(1, 1), QColor(200, 30, 30));
}

TEST(RtfFixtures, LibreOfficeFromOdt) {
    const auto doc = ReadDoc(Fixture("notes.libreoffice.rtf"));
    EXPECT_EQ(doc->toPlainText(), QString::fromUtf8("Notes heading\n"
                                                    "Plain paragraph with bold, italic and code.\n"
                                                    "apple\nbanana\nfirst\nsecond\n"
                                                    "Accents: café, Grüße, € and emoji 😀.\n"
                                                    "A link in text."));
    EXPECT_EQ(FormatOf(*doc, "Notes heading").fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatOf(*doc, "Notes heading").fontPointSize(), 16);
    EXPECT_EQ(FormatOf(*doc, "bold").fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatOf(*doc, "Plain paragraph").fontWeight(), QFont::Normal);
    EXPECT_TRUE(FormatOf(*doc, "italic").fontItalic());
    EXPECT_EQ(FormatOf(*doc, "code").fontPointSize(), 10);
    // The heading's outline numbering is "none", so it is no list item.
    EXPECT_EQ(FindBlock(*doc, "Notes heading")->textList(), nullptr);
    ASSERT_NE(FindBlock(*doc, "apple")->textList(), nullptr);
    EXPECT_EQ(FindBlock(*doc, "apple")->textList()->format().style(), QTextListFormat::ListDisc);
    ASSERT_NE(FindBlock(*doc, "second")->textList(), nullptr);
    EXPECT_EQ(FindBlock(*doc, "second")->textList()->format().style(),
              QTextListFormat::ListDecimal);
    EXPECT_EQ(FormatOf(*doc, "link").anchorHref(), "http://example.com/");
}

TEST(RtfFixtures, Pandoc) {
    const auto doc = ReadDoc(Fixture("notes.pandoc.rtf"));
    // Pandoc writes list markers as text.
    EXPECT_EQ(doc->toPlainText(), QString::fromUtf8("Notes heading\n"
                                                    "Plain paragraph with bold, italic and code.\n"
                                                    "•\tapple\n•\tbanana\n1.\tfirst\n2.\tsecond\n"
                                                    "Accents: café, Grüße, € and emoji 😀.\n"
                                                    "A link in text."));
    EXPECT_EQ(FormatOf(*doc, "Notes heading").fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatOf(*doc, "Notes heading").fontPointSize(), 18);
    EXPECT_EQ(FormatOf(*doc, "Notes heading").fontFamilies().toStringList().value(0), "Helvetica");
    EXPECT_EQ(FormatOf(*doc, "Plain paragraph").fontWeight(), QFont::Normal);
    EXPECT_EQ(FormatOf(*doc, "Plain paragraph").fontPointSize(), 12);
    EXPECT_EQ(FormatOf(*doc, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatOf(*doc, "italic").fontItalic());
    EXPECT_EQ(FormatOf(*doc, "code").fontFamilies().toStringList().value(0), "Courier");
    EXPECT_EQ(FindBlock(*doc, "Plain paragraph")->blockFormat().bottomMargin(), 12);
    EXPECT_EQ(FormatOf(*doc, "link").anchorHref(), "http://example.com/");
    EXPECT_TRUE(FormatOf(*doc, "link").fontUnderline());
}

// Every fixture, including the inputs the fuzzer once crashed on: the document and the fast
// plain text agree, and writing what was read is stable.
TEST(RtfFixtures, AllFixturesAgreeAndWriteStably) {
    const QDir root(testsupport::FixturePath("rtf"));
    QStringList files;
    for (const QString& name : root.entryList({"*.rtf"}, QDir::Files)) {
        files << name;
    }
    for (const QString& name : QDir(root.filePath("regress")).entryList(QDir::Files)) {
        files << "regress/" + name;
    }
    ASSERT_GE(files.size(), 3);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray rtf = Fixture(name);
        const auto doc = ReadDoc(rtf);
        EXPECT_EQ(rtf::PlainText(rtf), DocText(*doc));
        QByteArray written;
        EXPECT_TRUE(WriteIsStable(*doc, &written));
        EXPECT_EQ(ReadDoc(written)->toPlainText(), doc->toPlainText());
    }
}

// The head of a document as word processors write it (tables, lists, fields, pictures) is
// the beginning of the whole, with the same paragraph formatting, at every length.
TEST(RtfFixtures, HeadsOfRealDocumentsAreTheirBeginnings) {
    for (const char* name : {"formatting.libreoffice.rtf", "notes.libreoffice.rtf",
                             "notes.pandoc.rtf", "list-numbers.rtf", "footnotes.rtf"}) {
        SCOPED_TRACE(name);
        const QByteArray rtf = Fixture(name);
        const auto whole = ReadDoc(rtf);
        const QString text = whole->toPlainText();
        for (qsizetype limit = 0; limit <= text.size(); limit += 7) {
            SCOPED_TRACE(limit);
            QTextDocument head;
            const bool complete = rtf::ReadHead(rtf, head, limit);
            const QString shown = head.toPlainText();
            ASSERT_TRUE(text.startsWith(shown));
            EXPECT_LE(shown.size(), limit);
            EXPECT_GE(shown.size(), limit - 2);  // a paragraph end or half a pair fewer
            EXPECT_FALSE(shown.endsWith(u'\n'));
            EXPECT_EQ(complete, shown.size() == text.size());
            for (QTextBlock b = head.begin(), w = whole->begin(); b.isValid();
                 b = b.next(), w = w.next()) {
                EXPECT_EQ(b.blockFormat(), w.blockFormat()) << b.blockNumber();
            }
        }
    }
}

}  // namespace
