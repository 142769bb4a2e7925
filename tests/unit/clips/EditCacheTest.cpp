#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>

#include "rtf/Rtf.h"
#include "store/EditCache.h"

namespace {

QTextCharFormat FormatAt(const QTextDocument& doc, int position) {
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    cursor.setPosition(position);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return cursor.charFormat();
}

}  // namespace

TEST(EditCache, LineBreaksComeBackAsCrLf) {
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("one"), QStringLiteral("one")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\nb\rc"), QStringLiteral("a\r\nb\r\nc")},
        {QStringLiteral("/x/1\r\n/x/2\r\n"), QStringLiteral("/x/1\r\n/x/2\r\n")},
        {QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n\r\n")},
        {QString(), QString()},
    };
    TEditCache cache;
    for (const Case& c : cases) {
        cache.SetPlainText(c.in);
        EXPECT_EQ(cache.PlainText(), c.out) << c.in.toStdString();
    }
}

TEST(EditCache, TextIsSetInTheDefaultClipFontInBlack) {
    TEditCache cache;
    cache.SetDefaultFont(QStringLiteral("Courier New"), 14);
    cache.SetPlainText(QStringLiteral("first line\r\nsecond"));
    for (int position : {0, 5, 12}) {
        const QTextCharFormat format = FormatAt(cache.Document(), position);
        ASSERT_FALSE(format.fontFamilies().toStringList().isEmpty());
        EXPECT_EQ(format.fontFamilies().toStringList().first(), QStringLiteral("Courier New"));
        EXPECT_DOUBLE_EQ(format.fontPointSize(), 14.0);
        EXPECT_EQ(format.foreground().color(), QColor(Qt::black));
    }
    cache.SetDefaultFont(QStringLiteral("Arial"), 0);  // no size: the former one stays
    EXPECT_EQ(cache.DefaultFont().pointSize(), 14);
}

TEST(EditCache, RtfRoundTripKeepsTheText) {
    const QString texts[] = {
        QStringLiteral("Quotes \" and ' and {braces} \\ and \u00e9\u20ac\r\nnext"),
        QStringLiteral("/home/u/a.txt\r\n/home/u/b c.txt\r\n"),  // a file list ends with CR LF
        QStringLiteral("\r\nblank first line"),
        QString(),
    };
    for (const QString& text : texts) {
        TEditCache cache;
        cache.SetPlainMode(false);
        cache.SetPlainText(text);
        const QByteArray rtfBytes = cache.ToRtf();
        EXPECT_EQ(cache.ToRtf(), rtfBytes);  // deterministic
        EXPECT_EQ(rtf::PlainText(rtfBytes), text) << rtfBytes.toStdString();

        TEditCache other;
        other.LoadRtf(rtfBytes);
        EXPECT_EQ(other.PlainText(), text) << rtfBytes.toStdString();
        other.Clear();
        EXPECT_TRUE(other.PlainText().isEmpty());
    }
}

TEST(EditCache, PlainModeDropsLoadedFormatting) {
    QTextDocument styled;
    QTextCursor cursor(&styled);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(30);
    bold.setForeground(QColor(Qt::red));
    cursor.insertText(QStringLiteral("loud"), bold);

    TEditCache cache;
    ASSERT_TRUE(cache.PlainMode());
    cache.SetDefaultFont(QStringLiteral("Arial"), 9);
    cache.LoadRtf(rtf::Write(styled));
    EXPECT_EQ(cache.PlainText(), QStringLiteral("loud"));
    const QTextCharFormat format = FormatAt(cache.Document(), 1);
    EXPECT_NE(format.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(format.fontPointSize(), 9.0);
    EXPECT_EQ(format.foreground().color(), QColor(Qt::black));
}

// Names, rules and search see a list's numbers as the program that wrote the RTF put them.
TEST(EditCache, PlainTextCarriesListNumbers) {
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}"
        "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
        "{\\listtext 1.\\tab}\\pard\\ls1 First\\par{\\listtext 2.\\tab}\\pard\\ls1 Second\\par}";
    for (const bool plain : {false, true}) {
        TEditCache cache;
        cache.SetPlainMode(plain);
        cache.LoadRtf(rtf);
        EXPECT_EQ(cache.PlainText(), QStringLiteral("1.\tFirst\r\n2.\tSecond")) << plain;
        EXPECT_EQ(rtf::PlainText(cache.ToRtf()), cache.PlainText()) << plain;
    }
}
