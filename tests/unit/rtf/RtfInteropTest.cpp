// RTF in the shapes other programs write it, read with the text those programs show.
#include <gtest/gtest.h>

#include <QFile>
#include <QTextCursor>

#include "RtfTestUtil.h"
#include "rtf/RtfPlain.h"
#include "support/TestSupport.h"

using namespace rtftest;

namespace {

QByteArray Rtf(const QByteArray& body) {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}" + body + "}";
}

QByteArray Fixture(const QString& name) {
    QFile file(testsupport::FixturePath("rtf/" + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

struct TCase {
    const char* name;
    QByteArray rtf;
    QString text;  // plain text with CR LF
};

// The document, the plain text and the reference plain text all give `text`.
void CheckText(const TCase& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rtf::PlainText(c.rtf), c.text);
    EXPECT_EQ(rtf::detail::PlainTextReference(c.rtf), c.text);
    EXPECT_EQ(DocText(*ReadDoc(c.rtf)), c.text);
}

TEST(RtfInterop, StarOnlyMarksADestinationWhereItOpensTheGroup) {
    const TCase cases[] = {
        {"after formatting words", Rtf("{\\i0\\b0\\*\\cs7 shown} too"), "shown too"},
        {"after text", Rtf("{a\\*\\unknown b}c"), "abc"},
        {"after a line end it still opens", Rtf("a{\r\n\\*\\unknown b}c"), "ac"},
        {"at the start", Rtf("a{\\*\\unknown b}c"), "ac"},
        {"known destination mid-group", Rtf("{\\b\\*\\fldinst x}y"), "y"},
        {"after a closed group", Rtf("{{}\\*\\unknown b}c"), "bc"},
        {"after an inner group opens", Rtf("{x{\\*\\unknown b}c}"), "xc"},
    };
    for (const TCase& c : cases) {
        CheckText(c);
    }
}

// Past the depth where the old stack stopped keeping state, a group still ends what it started.
TEST(RtfInterop, DeepGroupsRestoreTheirStateAtEachBrace) {
    for (const int depth : {999, 1000, 1001, 5000}) {
        SCOPED_TRACE(depth);
        QByteArray body = "start ";
        body += QByteArray(depth, '{');
        body += "deep {\\v hidden}{\\*\\htmltag84 <td>}{\\b bold}{\\uc0{\\fonttbl}} after";
        body += QByteArray(depth, '}');
        body += " end\\par next";
        const QByteArray rtf = Rtf(body);
        CheckText({"deep", rtf, "start deep bold after end\r\nnext"});
        const auto doc = ReadDoc(rtf);
        const auto bold = FindFragment(*doc, "bold");
        const auto after = FindFragment(*doc, " after");
        ASSERT_TRUE(bold && after);
        EXPECT_EQ(bold->charFormat().fontWeight(), QFont::Bold);
        EXPECT_EQ(after->charFormat().fontWeight(), QFont::Normal);
    }
    // Alternating states share no frames; the text is still right.
    QByteArray body;
    for (int i = 0; i < 3000; ++i) {
        body += i % 2 ? "{\\b " : "{\\b0 ";
    }
    body += "x{\\v h}";
    body += QByteArray(3000, '}');
    body += "{\\v h}y";
    CheckText({"alternating", Rtf(body), "xy"});
}

TEST(RtfInterop, NestedTableFallbackIsSkipped) {
    const TCase cases[] = {
        {"fallback of a nested row",
         Rtf("\\intbl a\\cell\\itap2 b\\nestcell c\\nestcell{\\*\\nesttableprops\\trowd"
             "\\cellx100\\cellx200\\nestrow}{\\nonesttables b c\\par}\\itap1\\cell\\row after"),
         "a\tb\tc\r\n\r\nafter"},
        {"cell text inside the row properties",
         Rtf("\\itap2 b\\nestcell{\\*\\nesttableprops\\trowd\\cellx100 c\\nestcell\\nestrow}"
             "{\\nonesttables b c\\par}after"),
         "b\tc\r\nafter"},
        {"without star", Rtf("x{\\nonesttables y}z"), "xz"},
    };
    for (const TCase& c : cases) {
        CheckText(c);
    }
}

TEST(RtfInterop, BlanksAndByteOrderMarkBeforeTheDocument) {
    const TCase cases[] = {
        {"byte order mark", "\xef\xbb\xbf{\\rtf1\\ansi x\\par y}", "x\r\ny"},
        {"newline", "\r\n{\\rtf1 x}", "x"},
        {"blank inside the brace", "{ \\rtf1 x}", "x"},
        {"all of them", "\xef\xbb\xbf \t\n{\r\n \\rtf1 x}", "x"},
        {"two marks are text", "\xef\xbb\xbf\xef\xbb\xbf{\\rtf1 x}",
         QString::fromUtf8("\xef\xbb\xbf\xef\xbb\xbf{\\rtf1 x}")},
    };
    for (const TCase& c : cases) {
        CheckText(c);
    }
}

// The Mac's code pages, by document and by font; those without a decoder of their own read
// through the nearest one that has.
TEST(RtfInterop, MacCodePages) {
    const TCase cases[] = {
        {"mac", "{\\rtf1\\mac \\'8e\\'d2}", QString::fromUtf8("é“")},
        {"mac roman", "{\\rtf1\\ansi\\ansicpg10000 \\'8e}", QString::fromUtf8("é")},
        {"mac japanese", "{\\rtf1\\ansi\\ansicpg10001 \\'82\\'a0}", QString::fromUtf8("あ")},
        {"mac chinese traditional", "{\\rtf1\\ansicpg10002 \\'a4\\'a4}", QString::fromUtf8("中")},
        {"mac korean", "{\\rtf1\\ansicpg10003 \\'c7\\'d1}", QString::fromUtf8("한")},
        {"mac chinese simplified", "{\\rtf1\\ansicpg10008 \\'d6\\'d0}", QString::fromUtf8("中")},
        {"mac greek", "{\\rtf1\\ansicpg10006 \\'e1}", QString::fromUtf8("α")},
        {"mac cyrillic", "{\\rtf1\\ansicpg10007 \\'8f\\'e8}", QString::fromUtf8("Пи")},
        {"mac ukrainian", "{\\rtf1\\ansicpg10017 \\'8f\\'e8}", QString::fromUtf8("Пи")},
        {"mac central european", "{\\rtf1\\ansicpg10029 \\'e1}", QString::fromUtf8("Š")},
        {"mac turkish", "{\\rtf1\\ansicpg10081 \\'da\\'8e}", QString::fromUtf8("Ğé")},
        {"mac icelandic reads as mac roman", "{\\rtf1\\ansicpg10079 \\'8e}",
         QString::fromUtf8("é")},
        {"mac japanese font", "{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset78 Osaka;}}\\f1\\'82\\'a0}",
         QString::fromUtf8("あ")},
        {"mac fonts by charset",
         "{\\rtf1\\ansi{\\fonttbl{\\f1\\fcharset77 R;}{\\f2\\fcharset79 K;}{\\f3\\fcharset80 S;}"
         "{\\f4\\fcharset81 T;}{\\f5\\fcharset85 G;}{\\f6\\fcharset86 U;}{\\f7\\fcharset88 C;}"
         "{\\f8\\fcharset89 Y;}}\\f1\\'8e\\f2\\'c7\\'d1\\f3\\'d6\\'d0\\f4\\'a4\\'a4\\f5\\'e1"
         "\\f6\\'da\\f7\\'e1\\f8\\'8f}",
         QString::fromUtf8("é한中中αĞŠП")},
    };
    for (const TCase& c : cases) {
        CheckText(c);
    }
}

// List numbers and bullets as the writer put them are part of the plain text; the document
// still holds a list, which draws its own.
TEST(RtfInterop, ListMarkersAreInThePlainText) {
    const QByteArray lists =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00);}}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}";
    const TCase cases[] = {
        {"numbered", Rtf(lists + "{\\listtext 1)\\tab}\\pard\\ls1 one\\par{\\listtext 2)\\tab}two"),
         "1)\tone\r\n2)\ttwo"},
        {"old-style", Rtf("{\\pntext\\f0 A.\\tab}{\\*\\pn\\pnlvlbody\\pnucltr{\\pntxta .}}x"),
         "A.\tx"},
        {"bullet in a symbol font",
         "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}{\\listtext\\f1\\'b7\\tab}x}",
         QString::fromUtf8("•\tx")},
        {"marker after the text goes first", Rtf("x{\\listtext 1.\\tab}y\\par z"), "1.\txy\r\nz"},
        {"hidden marker", Rtf("{\\listtext\\v 1.\\tab}x"), "x"},
        {"unicode marker", Rtf("{\\listtext\\u8226?\\tab}x"), QString::fromUtf8("•\tx")},
        {"line break in a marker is a blank", Rtf("{\\listtext 1\\line 2}x"), "1 2x"},
        {"long marker is cut", Rtf("{\\listtext " + QByteArray(100, 'm') + "}x"),
         QString(32, u'm') + "x"},
        {"marker without text is dropped", Rtf("x\\par{\\listtext 1.}"), "x"},
        {"empty paragraph keeps its marker", Rtf("{\\listtext 1.}\\par x"), "1.\r\nx"},
        {"not in the body", Rtf("{\\fldinst{\\listtext 1.}}x"), "x"},
    };
    for (const TCase& c : cases) {
        CheckText(c);
    }
    const auto doc = ReadDoc(cases[0].rtf);
    EXPECT_EQ(doc->toPlainText(), "one\ntwo");
    ASSERT_NE(doc->begin().textList(), nullptr);
    EXPECT_EQ(doc->begin().textList(), doc->lastBlock().textList());
}

// The writer keeps the markers it read, so that the plain text survives a save; a list made
// in the editor is written with its own numbers, and its plain text is the same before and
// after.
TEST(RtfInterop, ListMarkersSurviveWritingAndEditing) {
    const QByteArray rtf = Fixture("list-numbers.rtf");
    const auto doc = ReadDoc(rtf);
    QByteArray written;
    EXPECT_TRUE(WriteIsStable(*doc, &written));
    EXPECT_EQ(rtf::PlainText(written), rtf::PlainText(rtf));

    // A new item typed after the first: it is numbered by the list, the first keeps its own.
    QTextCursor c(doc->findBlockByNumber(1));
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertBlock();
    c.insertText("Inserted");
    const QString text = rtf::DocumentText(*doc);
    EXPECT_TRUE(text.startsWith("Steps:\r\n1)\tFirst item\r\n2.\tInserted\r\n"))
        << text.toStdString();
    EXPECT_EQ(rtf::PlainText(rtf::Write(*doc)), text);

    QTextDocument made;
    QTextCursor m(&made);
    m.insertText("Intro");
    m.insertBlock();
    QTextListFormat roman;
    roman.setStyle(QTextListFormat::ListUpperRoman);
    m.createList(roman);
    m.insertText("one");
    m.insertBlock();
    m.insertText("two");
    EXPECT_EQ(rtf::DocumentText(made), "Intro\r\nI.\tone\r\nII.\ttwo");
    EXPECT_EQ(rtf::PlainText(rtf::Write(made)), rtf::DocumentText(made));
}

// A footnote's reference mark stays where it is; the note's text follows the body, one note
// after the other, as other readers show them.
TEST(RtfInterop, FootnotesFollowTheBody) {
    const TCase cases[] = {
        {"two notes",
         Rtf("a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} one}b{\\super\\chftn}"
             "{\\footnote\\pard{\\super\\chftn} two\\par second paragraph} c\\par end"),
         "a1b2 c\r\nend\r\n1 one\r\n2 two\r\nsecond paragraph"},
        {"custom mark", Rtf("a{\\super *}{\\footnote *note}"), "a*\r\n*note"},
        {"endnote", Rtf("a{\\chftn}{\\footnote\\ftnalt\\chftn  end note}"), "a1\r\n1 end note"},
        {"note within a note", Rtf("a{\\footnote x{\\footnote y}z}"), "a\r\nxz"},
        {"note keeps its font and hidden text",
         "{\\rtf1{\\fonttbl{\\f1\\fcharset204 C;}}a{\\f1{\\footnote\\'cf{\\v h}}}}",
         QString::fromUtf8("a\r\nП")},
        {"note in a table cell", Rtf("x\\cell{\\footnote n}y\\cell\\row"), "x\ty\r\nn"},
        {"unclosed note", Rtf("a{\\footnote n"), "a\r\nn"},
        {"only notes", Rtf("{\\footnote n}"), "n"},
        {"not in a field instruction", Rtf("{\\field{\\*\\fldinst{\\footnote n}}{\\fldrslt r}}"),
         "r"},
    };
    for (const TCase& c : cases) {
        CheckText(c);
    }
    const auto doc = ReadDoc(cases[0].rtf);
    const QTextBlock note = doc->findBlockByNumber(2);
    ASSERT_TRUE(note.isValid());
    EXPECT_EQ(note.begin().fragment().text(), "1");
    EXPECT_EQ(note.begin().fragment().charFormat().verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_TRUE(WriteIsStable(*doc));
}

// Raised and lowered text ends before the paragraph mark, where other readers otherwise lose
// it; an empty paragraph keeps its raised mark.
TEST(RtfInterop, WriterEndsRaisedTextBeforeEachParagraphMark) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat super;
    super.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTextCharFormat sub;
    sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    c.insertText("mc");
    c.insertText("2", super);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText("H", QTextCharFormat());
    c.insertText("2", sub);
    c.insertBlock(QTextBlockFormat(), super);
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText("plain", QTextCharFormat());
    QByteArray written;
    ASSERT_TRUE(WriteIsStable(doc, &written));
    const auto back = ReadDoc(written);
    ASSERT_EQ(back->blockCount(), 4);
    for (const int n : {0, 1}) {
        EXPECT_EQ(back->findBlockByNumber(n).charFormat().verticalAlignment(),
                  QTextCharFormat::AlignNormal)
            << n;
    }
    EXPECT_EQ(back->findBlockByNumber(2).charFormat().verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(FindFragment(*back, "2")->charFormat().verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(FindFragment(*back, "plain")->charFormat().verticalAlignment(),
              QTextCharFormat::AlignNormal);
    EXPECT_EQ(back->toPlainText(), "mc2\nH2\n\nplain");
}

// Each fixture of a shape other programs write, with the text LibreOffice shows for it. Where
// the text differs on purpose the fixtures' README says why.
TEST(RtfInterop, FixturesReadAsLibreOfficeShowsThem) {
    const struct {
        const char* file;
        QString text;
    } cases[] = {
        {"star-mid-group.rtf",
         "The whole letter sits in groups like this.\r\nSecond paragraph still here."},
        {"deep-nesting.rtf", "Start deep bold text after.\r\nNext paragraph."},
        {"nested-table.rtf", "Outer A\tInner 1\tInner 2\r\n\r\nAfter the table."},
        {"nested-table-malformed.rtf", "Outer A\tInner 1\tInner 2\r\n\r\nAfter the table."},
        {"leading-whitespace.rtf", "Leading bytes before the group."},
        {"mac-code-pages.rtf", QString::fromUtf8("Café, crème brûle, naïve, “quoted” •\r\n"
                                                 "こんにちは\r\nПривет\r\nκαλη\r\näŠš")},
        {"mac-japanese.rtf", QString::fromUtf8("日本語の文章。")},
        {"list-numbers.rtf", QString::fromUtf8("Steps:\r\n1)\tFirst item\r\na.\tNested item\r\n"
                                               "2)\tSecond item\r\n•\tBullet item\r\n"
                                               "3.\tOld-style numbering\r\nAfter the list.")},
        {"footnotes.rtf",
         "Clipboards keep history1. A second claim2 ends here.\r\nLast paragraph.\r\n"
         "1 The first note.\r\n2 Second note,\r\nin two paragraphs."},
    };
    for (const auto& c : cases) {
        CheckText({c.file, Fixture(c.file), c.text});
    }
}

}  // namespace
