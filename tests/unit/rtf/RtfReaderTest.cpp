// Reading RTF as other programs write it, and the plain-text extraction that must agree with it.
#include <gtest/gtest.h>
#include <QTextCursor>
#include <QTextList>
#include <QUrl>

#include "RtfTestUtil.h"

using namespace rtftest;

namespace {

QByteArray Rtf(const char* body) {
    return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}") + body +
           "}";
}

struct TTextCase {
    const char* name;
    QByteArray rtf;
    QString text;  // plain text with CR LF
};

// Every case is checked twice: through the document and through PlainText.
void CheckText(const TTextCase& c) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rtf::PlainText(c.rtf), c.text);
    const auto doc = ReadDoc(c.rtf);
    EXPECT_EQ(DocText(*doc), c.text);
}

TEST(RtfReader, UnicodeAndCodePages) {
    const TTextCase cases[] = {
        {"u with default fallback", Rtf("\\u8364?x"), QString::fromUtf8("€x")},
        {"u negative", Rtf("\\u-4064?"), QString(QChar(0xF020))},
        {"surrogate pair", Rtf("\\u-10179?\\u-8704?"), QString::fromUtf8("😀")},
        {"unsigned high surrogate", Rtf("\\uc0 \\u55357\\uc1 \\u56832\\'3f."),
         QString::fromUtf8("😀.")},
        {"uc2 skips two bytes", Rtf("\\uc2\\u8364 ab x"), QString::fromUtf8("€ x")},
        {"uc0 skips nothing", Rtf("\\uc0\\u8364 x"), QString::fromUtf8("€x")},
        {"fallback as hex escape", Rtf("\\u233\\'e9t"), QString::fromUtf8("ét")},
        {"fallback of two hex escapes", Rtf("\\uc2\\u12354\\'82\\'a0!"), QString::fromUtf8("あ!")},
        {"fallback control word counts as one", Rtf("\\u8212\\emdash x"), QString::fromUtf8("—x")},
        {"fallback ends at group", Rtf("\\uc3\\u233{}xyz"), QString::fromUtf8("éxyz")},
        {"uc is scoped by groups", Rtf("{\\uc2\\u233 ab}\\u233 cd"), QString::fromUtf8("ééd")},
        {"hex in windows-1252", Rtf("\\'e9\\'80\\'93"), QString::fromUtf8("é€“")},
        {"raw 8-bit byte", Rtf("caf\xe9"), QString::fromUtf8("café")},
        {"ansicpg1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", QString::fromUtf8("При")},
        {"fcharset204 font",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 A;}{\\f1\\fcharset204 B;}}\\f1\\'cf\\f0\\'cf}",
         QString::fromUtf8("ПÏ")},
        {"fcharset161 in a group", "{\\rtf1{\\fonttbl{\\f1\\fcharset161 G;}}{\\f1\\'e1}\\'e1}",
         QString::fromUtf8("αá")},
        {"shift-jis document", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2}",
         QString::fromUtf8("あい")},
        {"shift-jis lead byte then literal", "{\\rtf1\\ansi\\ansicpg932 \\'83e}",
         QString::fromUtf8("テ")},
        {"gbk font", "{\\rtf1{\\fonttbl{\\f0\\fcharset134 S;}}\\f0\\'c4\\'e3}",
         QString::fromUtf8("你")},
        {"utf-8 code page", "{\\rtf1\\ansi\\ansicpg65001 \\'c3\\'a9}", QString::fromUtf8("é")},
        {"unknown code page falls back", "{\\rtf1\\ansi\\ansicpg77777 \\'e9}",
         QString::fromUtf8("é")},
        {"mac roman", "{\\rtf1\\mac \\'8e}", QString::fromUtf8("é")},
        {"symbol font bullet", "{\\rtf1{\\fonttbl{\\f3\\fcharset2 Symbol;}}{\\f3\\'b7} x}",
         QString::fromUtf8("• x")},
        {"unicode in font name does not leak", "{\\rtf1{\\fonttbl{\\f0 \\u26085?Font;}}x}", "x"},
    };
    for (const TTextCase& c : cases) {
        CheckText(c);
    }
}

TEST(RtfReader, EscapesSpecialsAndBreaks) {
    const TTextCase cases[] = {
        {"escaped braces and backslash", Rtf("\\{a\\}\\\\b"), "{a}\\b"},
        {"tab", Rtf("a\\tab b"), "a\tb"},
        {"literal tab", Rtf("a\tb"), "a\tb"},
        {"typographic", Rtf("\\lquote\\rquote\\ldblquote\\rdblquote\\emdash\\endash\\bullet"),
         QString::fromUtf8("‘’“”—–•")},
        {"nbsp reads as space in plain text", Rtf("a\\~b"), "a b"},
        {"line break", Rtf("a\\line b"), "a\r\nb"},
        {"source line ends are ignored", Rtf("a\r\nb\nc\rd"), "abcd"},
        {"escaped line end is a paragraph", Rtf("a\\\nb"), "a\r\nb"},
        {"one paragraph", Rtf("abc"), "abc"},
        {"final par ends the paragraph", Rtf("abc\\par"), "abc"},
        {"empty paragraph at the end", Rtf("abc\\par\\par"), "abc\r\n"},
        {"two paragraphs", Rtf("a\\par b"), "a\r\nb"},
        {"empty paragraph between", Rtf("a\\par\\par b"), "a\r\n\r\nb"},
        {"leading empty paragraph", Rtf("\\par a"), "\r\na"},
        {"only a par", Rtf("\\par"), ""},
        {"nothing", Rtf(""), ""},
        {"space after control word is a delimiter", Rtf("\\b  two"), " two"},
        {"parameter delimiter", Rtf("\\fs20x\\b0-y"), "x-y"},
        {"table cells", Rtf("\\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row c"), "a\tb\r\nc"},
        {"control characters are dropped", Rtf("\\uc0 a\\u0 b\\u13 c\\u8233 d"), "abc\r\nd"},
        {"lone surrogate", Rtf("a\\u-10179?b"), QString("a") + QChar(0xFFFD) + "b"},
    };
    for (const TTextCase& c : cases) {
        CheckText(c);
    }
}

TEST(RtfReader, DestinationsThatAreNotText) {
    const TTextCase cases[] = {
        {"unknown starred destination", Rtf("a{\\*\\unknownthing hidden {nested}}b"), "ab"},
        {"unknown plain group keeps text", Rtf("a{\\unknownword kept}b"), "akeptb"},
        {"style sheet", Rtf("{\\stylesheet{\\s0 Normal;}{\\s1 Heading 1;}}x"), "x"},
        {"info", Rtf("{\\info{\\title T}{\\author A}}x"), "x"},
        {"header and footer", Rtf("{\\header h}{\\footer f}x"), "x"},
        {"footnote goes to the end", Rtf("x{\\super\\chftn}{\\footnote\\pard note}y"),
         "x1y\r\nnote"},
        {"a paragraph's first list marker counts", Rtf("{\\pntext\\'b7\\tab}{\\listtext 1.\\tab}x"),
         QString::fromUtf8("·\tx")},
        {"hidden text", Rtf("a{\\v hidden}b"), "ab"},
        {"field shows its result", Rtf("{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt shown}}"),
         "shown"},
        {"field instruction without star", Rtf("{\\field{\\fldinst PAGE}{\\fldrslt 3}}"), "3"},
        {"binary data is skipped", Rtf("a{\\*\\blob\\bin5 }}}{{}b\\bin3 xyzc"), "abc"},
        {"binary length clamped", Rtf("a\\bin99999999 xyz"), "a"},
        {"upr takes the unicode part", Rtf("{\\upr{ansi}{\\*\\ud{uni\\u233?}}}"),
         QString::fromUtf8("unié")},
        {"only the preferred picture",
         Rtf("{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 00}}"),
         QString(QChar(0xFFFC))},
        {"unsupported picture type", Rtf("a{\\pict\\wmetafile8 0102}b"), "ab"},
        {"empty picture", Rtf("a{\\pict\\pngblip}b"), "ab"},
        {"theme data", Rtf("{\\*\\themedata 504b0304}x"), "x"},
    };
    for (const TTextCase& c : cases) {
        CheckText(c);
    }
}

TEST(RtfReader, CharacterFormatting) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss "
        "Arial{\\*\\falt Helvetica};}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "deflt {\\f0\\fs36 big} {\\b bold}{\\i it}{\\ul ul}{\\uldb dbl}{\\ulnone none}{\\strike st}"
        "{\\cf1 red}{\\highlight2 hl}{\\super sup}{\\b\\i\\plain plain}\\b heavy\\b0 light}";
    const auto doc = ReadDoc(rtf);
    const auto fmt = [&](const char* word) {
        const auto f = FindFragment(*doc, word);
        EXPECT_TRUE(f.has_value()) << word;
        return f ? f->charFormat() : QTextCharFormat();
    };
    EXPECT_EQ(fmt("deflt").fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(fmt("deflt").fontPointSize(), 12);
    EXPECT_EQ(fmt("big").fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_EQ(fmt("big").fontPointSize(), 18);
    EXPECT_EQ(fmt("bold").fontWeight(), QFont::Bold);
    EXPECT_EQ(fmt("deflt").fontWeight(), QFont::Normal);
    EXPECT_TRUE(fmt("it").fontItalic());
    EXPECT_TRUE(fmt("ul").fontUnderline());
    EXPECT_TRUE(fmt("dbl").fontUnderline());
    EXPECT_FALSE(fmt("none").fontUnderline());
    EXPECT_TRUE(fmt("st").fontStrikeOut());
    EXPECT_EQ(fmt("red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(fmt("deflt").foreground().style(), Qt::NoBrush);
    EXPECT_EQ(fmt("hl").background().color(), QColor(0, 0, 255));
    EXPECT_EQ(fmt("sup").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(fmt("plain").fontWeight(), QFont::Normal);
    EXPECT_FALSE(fmt("plain").fontItalic());
    EXPECT_EQ(fmt("heavy").fontWeight(), QFont::Bold);
    EXPECT_EQ(fmt("light").fontWeight(), QFont::Normal);
}

TEST(RtfReader, OutOfRangeValuesAreClamped) {
    const auto doc =
        ReadDoc(Rtf("{\\fs99999999999 huge}{\\fs0 zero}{\\cf999 nocolour}{\\f77 nofont}"
                    "\\li-99999999\\fi99999999 x\\par"));
    EXPECT_EQ(FindFragment(*doc, "huge")->charFormat().fontPointSize(), 1638);
    EXPECT_EQ(FindFragment(*doc, "zero")->charFormat().fontPointSize(), 12);
    EXPECT_EQ(FindFragment(*doc, "nocolour")->charFormat().foreground().style(), Qt::NoBrush);
    EXPECT_EQ(FindFragment(*doc, "nofont")->charFormat().fontFamilies().toStringList(),
              QStringList{"Arial"});
    const QTextBlockFormat b = doc->lastBlock().blockFormat();
    EXPECT_EQ(b.leftMargin(), -31680 / 15.0);
    EXPECT_EQ(b.textIndent(), 31680 / 15.0);
}

TEST(RtfReader, ParagraphFormatting) {
    const auto doc = ReadDoc(
        Rtf("\\qc centred\\par right\\qr\\par \\pard\\qj\\li1440\\ri720\\fi-360\\sb120\\sa240 "
            "just\\par\\pard plain\\par {\\qc scoped}\\par"));
    ASSERT_EQ(doc->blockCount(), 5);
    const auto block = [&](int n) { return doc->findBlockByNumber(n).blockFormat(); };
    EXPECT_EQ(block(0).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // Paragraph properties in force at \par apply to the whole paragraph.
    EXPECT_EQ(block(1).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(block(2).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(block(2).leftMargin(), 96);
    EXPECT_EQ(block(2).rightMargin(), 48);
    EXPECT_EQ(block(2).textIndent(), -24);
    EXPECT_EQ(block(2).topMargin(), 8);
    EXPECT_EQ(block(2).bottomMargin(), 16);
    EXPECT_EQ(block(3).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(block(3).leftMargin(), 0);
    // \qc inside a group ends with the group, before the \par outside it.
    EXPECT_EQ(block(4).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST(RtfReader, WordStyleLists) {
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
        "{\\*\\listtable"
        "{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 "
        "?;}{\\levelnumbers;}}"
        "{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}\\listid10}"
        "{\\list\\listtemplateid2{\\listlevel\\levelnfc255{\\leveltext\\'00;}}\\listid20}}"
        "{\\*\\listoverridetable{\\listoverride\\listid10\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid20\\listoverridecount0\\ls2}}"
        "{\\listtext\\'b7\\tab}\\pard\\ls1\\ilvl0\\li720\\fi-360 one\\par"
        "{\\listtext a.\\tab}\\pard\\ls1\\ilvl1\\li1440\\fi-360 sub\\par"
        "{\\listtext\\'b7\\tab}\\pard\\ls1\\ilvl0\\li720\\fi-360 two\\par"
        "{\\listtext a.\\tab}\\pard\\ls1\\ilvl1\\li1440\\fi-360 sub again\\par"
        "\\pard\\ls2 heading\\par"
        "\\pard\\ls9 dangling\\par"
        "\\pard after\\par}";
    const auto doc = ReadDoc(rtf);
    EXPECT_EQ(doc->toPlainText(), "one\nsub\ntwo\nsub again\nheading\ndangling\nafter");
    const auto list = [&](int n) { return doc->findBlockByNumber(n).textList(); };
    ASSERT_NE(list(0), nullptr);
    EXPECT_EQ(list(0)->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(list(0)->format().indent(), 1);
    // The list's own indent replaces the \li that made room for the marker.
    EXPECT_EQ(doc->findBlockByNumber(0).blockFormat().leftMargin(), 8);
    EXPECT_EQ(doc->findBlockByNumber(0).blockFormat().textIndent(), 0);
    ASSERT_NE(list(1), nullptr);
    EXPECT_EQ(list(1)->format().style(), QTextListFormat::ListLowerAlpha);
    EXPECT_EQ(list(1)->format().indent(), 2);
    EXPECT_EQ(list(2), list(0));
    // A new item above restarts the nested numbering.
    ASSERT_NE(list(3), nullptr);
    EXPECT_NE(list(3), list(1));
    EXPECT_EQ(list(3)->itemText(doc->findBlockByNumber(3)), "a.");
    EXPECT_EQ(list(4), nullptr);  // numbering "none"
    EXPECT_EQ(list(5), nullptr);  // no such list
    EXPECT_EQ(list(6), nullptr);
}

TEST(RtfReader, OldStyleParagraphNumbering) {
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
        "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
        "\\fi-720\\li720 One\\par{\\pntext\\f1\\'B7\\tab}Two\\par"
        "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart1{\\pntxta .}}First\\par"
        "\\pard Plain\\par"
        "{\\*\\pn\\pnlvlblt{\\pntxtb o}}Circle\\par}";
    const auto doc = ReadDoc(rtf);
    EXPECT_EQ(doc->toPlainText(), "One\nTwo\nFirst\nPlain\nCircle");
    const auto list = [&](int n) { return doc->findBlockByNumber(n).textList(); };
    ASSERT_NE(list(0), nullptr);
    EXPECT_EQ(list(0)->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(list(1), list(0));
    ASSERT_NE(list(2), nullptr);
    EXPECT_EQ(list(2)->format().style(), QTextListFormat::ListUpperRoman);
    EXPECT_EQ(list(3), nullptr);
    ASSERT_NE(list(4), nullptr);
    EXPECT_EQ(list(4)->format().style(), QTextListFormat::ListCircle);
}

TEST(RtfReader, PicturesFromHexAndBinary) {
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000010000000108020000009077"
        "53de0000000c4944415408d763f8cfc000000301010018dd8db00000000049454e44ae426082");
    const QByteArray rtf =
        "{\\rtf1 a{\\*\\shppict{\\pict\\picscalex50\\picscaley200\\picwgoal300"
        "\\pichgoal150\\pngblip\n" +
        png.toHex() + "}}b{\\pict\\jpegblip\\bin4 \xff\xd8\xff\xe0}c}";
    const auto doc = ReadDoc(rtf);
    EXPECT_EQ(DocText(*doc), rtf::PlainText(rtf));
    QList<QTextImageFormat> images;
    for (auto it = doc->begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) {
            images.append(it.fragment().charFormat().toImageFormat());
        }
    }
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].width(), 10);   // 300 twips at 50 %
    EXPECT_EQ(images[0].height(), 20);  // 150 twips at 200 %
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl(images[0].name())).toByteArray(),
              png);
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl(images[1].name())).toByteArray(),
              QByteArray("\xff\xd8\xff\xe0"));
    EXPECT_NE(images[0].name(), images[1].name());
}

TEST(RtfReader, HyperlinkFieldsBecomeAnchors) {
    const auto doc = ReadDoc(
        Rtf("see {\\field{\\*\\fldinst{HYPERLINK \"http://example.com/x\"}}{\\fldrslt{\\ul site}}} "
            "and {\\field{\\*\\fldinst HYPERLINK \\\\l \"anchor\"}{\\fldrslt here}} "
            "and {\\field{\\*\\fldinst{HYPERLINK \"C:\\\\\\\\dir\\\\\\\\f.txt\"}}{\\fldrslt file}}"
            " and {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} end"));
    EXPECT_EQ(doc->toPlainText(), "see site and here and file and 7 end");
    EXPECT_EQ(FindFragment(*doc, "site")->charFormat().anchorHref(), "http://example.com/x");
    EXPECT_TRUE(FindFragment(*doc, "site")->charFormat().fontUnderline());
    EXPECT_EQ(FindFragment(*doc, "here")->charFormat().anchorHref(), "#anchor");
    EXPECT_EQ(FindFragment(*doc, "file")->charFormat().anchorHref(), "C:\\dir\\f.txt");
    EXPECT_FALSE(FindFragment(*doc, "7")->charFormat().isAnchor());
    EXPECT_FALSE(FindFragment(*doc, " end")->charFormat().isAnchor());
}

TEST(RtfReader, BytesThatAreNotRtfAreText) {
    const TTextCase cases[] = {
        {"utf-8", QByteArray("Grüße\nzwei"), QString::fromUtf8("Grüße\r\nzwei")},
        {"latin-1 when not utf-8", QByteArray("caf\xe9"), QString::fromUtf8("café")},
        {"crlf and lone cr", QByteArray("a\r\nb\rc\n\nd"), "a\r\nb\r\nc\r\n\r\nd"},
        {"trailing newline", QByteArray("a\n"), "a\r\n"},
        {"empty", QByteArray(), ""},
        {"almost rtf", QByteArray("{\\rt not rtf}"), "{\\rt not rtf}"},
        {"text before the brace is not rtf", QByteArray("x {\\rtf1 x}"), "x {\\rtf1 x}"},
        {"a word between brace and rtf", QByteArray("{x\\rtf1 x}"), "{x\\rtf1 x}"},
        {"nbsp and separators",
         QByteArray("a\xc2\xa0"
                    "b\xe2\x80\xa8"
                    "c\xe2\x80\xa9"
                    "d"),
         "a b\r\nc\r\nd"},
        {"tab kept", QByteArray("a\tb"), "a\tb"},
    };
    for (const TTextCase& c : cases) {
        CheckText(c);
    }
}

// The editor's document is reused for every clip it shows.
TEST(RtfReader, ReadingReplacesTheWholeDocument) {
    QTextDocument doc;
    const QByteArray withPicture = Rtf("old{\\pict\\pngblip 89504e47}");
    rtf::Read(withPicture, doc);
    QString oldName;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) {
            oldName = it.fragment().charFormat().toImageFormat().name();
        }
    }
    ASSERT_FALSE(oldName.isEmpty());
    ASSERT_TRUE(doc.resource(QTextDocument::ImageResource, QUrl(oldName)).isValid());
    QTextCursor(&doc).insertText("typed");
    ASSERT_TRUE(doc.isUndoAvailable());

    for (const QByteArray& next : {Rtf("{\\b new}"), QByteArray("plain new")}) {
        rtf::Read(next, doc);
        EXPECT_TRUE(doc.toPlainText().endsWith("new"));
        EXPECT_FALSE(doc.resource(QTextDocument::ImageResource, QUrl(oldName)).isValid());
        EXPECT_FALSE(doc.isUndoAvailable());
        EXPECT_TRUE(doc.isUndoRedoEnabled());
        EXPECT_FALSE(doc.isModified());
        rtf::Read(withPicture, doc);
    }
}

// Each case must finish, and the document and PlainText must still agree.
TEST(RtfReader, MalformedInputIsHandled) {
    QByteArray deep = "{\\rtf1 a";
    deep += QByteArray(200000, '{');
    deep += "deep";
    deep += QByteArray(200000, '}');
    deep += "b}";
    QByteArray wideHex = "{\\rtf1{\\pict\\pngblip ";
    wideHex += QByteArray(100000, 'f');
    wideHex += "}}";
    const QByteArray cases[] = {
        "{\\rtf",
        "{\\rtf1",
        "{\\rtf1 abc",
        "{\\rtf1 abc\\",
        "{\\rtf1 a\\'",
        "{\\rtf1 a\\'4",
        "{\\rtf1 a\\'zzb}",
        "{\\rtf1 a}}}}b",
        "{\\rtf1 a}{\\b more}",
        "{\\rtf1 \\u",
        "{\\rtf1 \\u-",
        "{\\rtf1 \\u-99999999999 x}",
        "{\\rtf1 \\u99999999 x}",
        "{\\rtf1 \\uc99999999\\u233 abcdefghijklmnopqrstuvwxyz}",
        "{\\rtf1 \\bin",
        "{\\rtf1 \\bin-5 x}",
        "{\\rtf1{\\pict\\pngblip\\bin999 ab}",
        "{\\rtf1{\\fonttbl{\\f0",
        "{\\rtf1{\\colortbl\\red999999999;",
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext",
        "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"",
        "{\\rtf1\\ls1\\ilvl99999 x\\par}",
        "{\\rtf1\\ansicpg-5\\'e9}",
        QByteArray("{\\rtf1 a\0b\0\\par\0}", 17),
        "{\\rtf1 \\*\\*\\*x}",
        "{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz123456789012345 x}",
        deep,
        wideHex,
    };
    for (const QByteArray& rtf : cases) {
        SCOPED_TRACE(rtf.left(80).toStdString());
        const auto doc = ReadDoc(rtf);
        EXPECT_EQ(rtf::PlainText(rtf), DocText(*doc));
        EXPECT_TRUE(WriteIsStable(*doc));
    }
    EXPECT_EQ(rtf::PlainText(deep), "adeepb");
    EXPECT_EQ(rtf::PlainText("{\\rtf1 a}}}}b"), "a");
    EXPECT_EQ(rtf::PlainText("{\\rtf1 abc"), "abc");
}

// Cutting a real document anywhere must not break the reader.
TEST(RtfReader, EveryPrefixOfADocumentReads) {
    QTextDocument source;
    source.setHtml(
        QString::fromUtf8("<p><b>B</b> <i>é€</i> 😀</p><ul><li>x</li></ul><p align=center>c</p>"));
    QByteArray rtf = rtf::Write(source);
    for (qsizetype n = 0; n <= rtf.size(); ++n) {
        const QByteArray prefix = rtf.left(n);
        const auto doc = ReadDoc(prefix);
        ASSERT_EQ(rtf::PlainText(prefix), DocText(*doc)) << n;
    }
}

// The beginning of a long document, for every limit: the whole document's first positions
// with their own formatting, never half a surrogate pair or an empty last paragraph, and
// complete exactly when nothing was left out.
TEST(RtfReader, HeadIsTheBeginningOfTheWhole) {
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000010000000108020000009077"
        "53de0000000c4944415408d763f8cfc000000301010018dd8db00000000049454e44ae426082");
    const QByteArray rtf =
        Rtf("\\pard\\qc\\b Title\\b0\\par\\pard\\li720 First {\\i line}\\par"
            "\\pard\\qr{\\pict\\pngblip " +
            png.toHex() + "} right \\u-10179?\\u-8704? end\\par");
    const auto whole = ReadDoc(rtf);
    const QString text = whole->toPlainText();
    ASSERT_EQ(text.size(), 31);
    for (qsizetype limit = 0; limit <= text.size() + 1; ++limit) {
        SCOPED_TRACE(limit);
        QTextDocument head;
        const bool complete = rtf::ReadHead(rtf, head, limit);
        qsizetype n = std::min(limit, text.size());
        if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate()) {
            --n;
        }
        if (n > 0 && text.at(n - 1) == u'\n') {
            --n;
        }
        EXPECT_EQ(complete, limit >= text.size());
        ASSERT_EQ(head.toPlainText(), text.left(n));
        for (QTextBlock b = head.begin(), w = whole->begin(); b.isValid();
             b = b.next(), w = w.next()) {
            EXPECT_EQ(b.blockFormat(), w.blockFormat()) << b.text().toStdString();
        }
        for (int pos = 0; pos < head.characterCount() - 1; ++pos) {
            QTextCursor h(&head);
            h.setPosition(pos + 1);
            QTextCursor w(whole.get());
            w.setPosition(pos + 1);
            EXPECT_EQ(h.charFormat(), w.charFormat()) << pos;
        }
        if (complete) {
            EXPECT_EQ(rtf::Write(head), rtf::Write(*whole));
        }
    }
}

TEST(RtfReader, HeadOfTextThatIsNotRtf) {
    QTextDocument doc;
    EXPECT_FALSE(rtf::ReadHead(QByteArray("plain words\nsecond"), doc, 5));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("plain"));
    EXPECT_TRUE(rtf::ReadHead(QByteArray("plain"), doc, 5));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("plain"));
}

}  // namespace
