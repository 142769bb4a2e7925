// Documents built through QTextCursor survive Write then Read, and writing is deterministic.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextList>
#include <QUrl>
#include <functional>

#include "RtfTestUtil.h"

using namespace rtftest;

namespace {

struct TCharCase {
    const char* name;
    std::function<void(QTextCharFormat&)> apply;
    std::function<bool(const QTextCharFormat&)> holds;
};

// Plain text, then one formatted word, then plain text again.
std::unique_ptr<QTextDocument> DocWithWord(const TCharCase& c) {
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    cursor.insertText("before ");
    QTextCharFormat fmt;
    c.apply(fmt);
    cursor.insertText("WORD", fmt);
    cursor.insertText(" after", QTextCharFormat());
    return doc;
}

const TCharCase kCharCases[] = {
    {"bold", [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); },
     [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }},
    {"italic", [](QTextCharFormat& f) { f.setFontItalic(true); },
     [](const QTextCharFormat& f) { return f.fontItalic(); }},
    {"underline", [](QTextCharFormat& f) { f.setFontUnderline(true); },
     [](const QTextCharFormat& f) {
         return f.underlineStyle() == QTextCharFormat::SingleUnderline;
     }},
    {"dotted underline", [](QTextCharFormat& f) { f.setUnderlineStyle(QTextCharFormat::DotLine); },
     [](const QTextCharFormat& f) { return f.underlineStyle() == QTextCharFormat::DotLine; }},
    {"wave underline",
     [](QTextCharFormat& f) { f.setUnderlineStyle(QTextCharFormat::WaveUnderline); },
     [](const QTextCharFormat& f) { return f.underlineStyle() == QTextCharFormat::WaveUnderline; }},
    {"strike", [](QTextCharFormat& f) { f.setFontStrikeOut(true); },
     [](const QTextCharFormat& f) { return f.fontStrikeOut(); }},
    {"family", [](QTextCharFormat& f) { f.setFontFamilies({"Hoardwell Test Serif"}); },
     [](const QTextCharFormat& f) {
         return f.fontFamilies().toStringList() == QStringList{"Hoardwell Test Serif"};
     }},
    {"size", [](QTextCharFormat& f) { f.setFontPointSize(15.5); },
     [](const QTextCharFormat& f) { return f.fontPointSize() == 15.5; }},
    {"foreground", [](QTextCharFormat& f) { f.setForeground(QColor(0x12, 0x34, 0x56)); },
     [](const QTextCharFormat& f) {
         return f.foreground().style() != Qt::NoBrush &&
                f.foreground().color() == QColor(0x12, 0x34, 0x56);
     }},
    {"background", [](QTextCharFormat& f) { f.setBackground(QColor(255, 255, 0)); },
     [](const QTextCharFormat& f) {
         return f.background().style() != Qt::NoBrush &&
                f.background().color() == QColor(255, 255, 0);
     }},
    {"superscript",
     [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); },
     [](const QTextCharFormat& f) {
         return f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
     }},
    {"subscript",
     [](QTextCharFormat& f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); },
     [](const QTextCharFormat& f) {
         return f.verticalAlignment() == QTextCharFormat::AlignSubScript;
     }},
    {"link",
     [](QTextCharFormat& f) {
         f.setAnchor(true);
         f.setAnchorHref("http://example.com/a?b=\"c\"&d={e}");
     },
     [](const QTextCharFormat& f) {
         return f.isAnchor() && f.anchorHref() == "http://example.com/a?b=%22c%22&d={e}";
     }},
};

TEST(RtfRoundTrip, EachCharacterFormatSurvivesAndStaysOnItsWord) {
    for (const TCharCase& c : kCharCases) {
        SCOPED_TRACE(c.name);
        const auto doc = DocWithWord(c);
        QByteArray rtf;
        EXPECT_TRUE(WriteIsStable(*doc, &rtf));
        const auto back = ReadDoc(rtf);
        EXPECT_EQ(back->toPlainText(), "before WORD after");
        const auto word = FindFragment(*back, "WORD");
        ASSERT_TRUE(word.has_value());
        EXPECT_EQ(word->text(), "WORD");
        EXPECT_TRUE(c.holds(word->charFormat()));
        const auto plain = FindFragment(*back, "before");
        ASSERT_TRUE(plain.has_value());
        EXPECT_FALSE(c.holds(plain->charFormat()));
        const auto tail = FindFragment(*back, "after");
        ASSERT_TRUE(tail.has_value());
        EXPECT_FALSE(c.holds(tail->charFormat()));
    }
}

TEST(RtfRoundTrip, UnsetFontTakesTheDocumentDefault) {
    QTextDocument doc;
    doc.setDefaultFont(QFont("Hoardwell Default Face", 8));
    QTextCursor(&doc).insertText("text");
    const auto back = ReadDoc(rtf::Write(doc));
    const auto f = FindFragment(*back, "text");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->charFormat().fontFamilies().toStringList().value(0), "Hoardwell Default Face");
    EXPECT_EQ(f->charFormat().fontPointSize(), 8);
}

TEST(RtfRoundTrip, PixelAndAdjustedSizesBecomePoints) {
    QTextDocument doc;
    doc.setHtml("<p><span style='font-size:20px'>px</span> <big>big</big></p>");
    const auto back = ReadDoc(rtf::Write(doc));
    EXPECT_EQ(FindFragment(*back, "px")->charFormat().fontPointSize(), 15);
    const qreal base = doc.defaultFont().pointSizeF();
    EXPECT_NEAR(FindFragment(*back, "big")->charFormat().fontPointSize(), base * 1.2, 0.5);
}

TEST(RtfRoundTrip, ParagraphFormatsSurvive) {
    struct TCase {
        const char* name;
        std::function<void(QTextBlockFormat&)> apply;
        std::function<bool(const QTextBlockFormat&)> holds;
    };
    const TCase cases[] = {
        {"right", [](QTextBlockFormat& b) { b.setAlignment(Qt::AlignRight); },
         [](const QTextBlockFormat& b) {
             return (b.alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignRight;
         }},
        {"centre", [](QTextBlockFormat& b) { b.setAlignment(Qt::AlignHCenter); },
         [](const QTextBlockFormat& b) {
             return (b.alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter;
         }},
        {"justify", [](QTextBlockFormat& b) { b.setAlignment(Qt::AlignJustify); },
         [](const QTextBlockFormat& b) {
             return (b.alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignJustify;
         }},
        {"left margin", [](QTextBlockFormat& b) { b.setLeftMargin(48); },
         [](const QTextBlockFormat& b) { return b.leftMargin() == 48; }},
        {"indent level", [](QTextBlockFormat& b) { b.setIndent(2); },
         [](const QTextBlockFormat& b) { return b.leftMargin() == 80; }},
        {"right margin", [](QTextBlockFormat& b) { b.setRightMargin(30); },
         [](const QTextBlockFormat& b) { return b.rightMargin() == 30; }},
        {"first line", [](QTextBlockFormat& b) { b.setTextIndent(-12); },
         [](const QTextBlockFormat& b) { return b.textIndent() == -12; }},
        {"space before and after",
         [](QTextBlockFormat& b) {
             b.setTopMargin(6);
             b.setBottomMargin(9);
         },
         [](const QTextBlockFormat& b) { return b.topMargin() == 6 && b.bottomMargin() == 9; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertText("plain");
        QTextBlockFormat fmt;
        c.apply(fmt);
        cursor.insertBlock(fmt);
        cursor.insertText("formatted");
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertText("plain again");
        QByteArray rtf;
        EXPECT_TRUE(WriteIsStable(doc, &rtf));
        const auto back = ReadDoc(rtf);
        ASSERT_EQ(back->blockCount(), 3);
        EXPECT_TRUE(c.holds(back->findBlockByNumber(1).blockFormat()));
        EXPECT_FALSE(c.holds(back->findBlockByNumber(0).blockFormat()));
        EXPECT_FALSE(c.holds(back->findBlockByNumber(2).blockFormat()));
    }
}

TEST(RtfRoundTrip, ListsKeepStyleLevelAndIdentity) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText("intro");
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListCircle);
    cursor.insertBlock(QTextBlockFormat());
    QTextList* outer = cursor.createList(bullets);
    cursor.insertText("b1");
    QTextListFormat nested;
    nested.setStyle(QTextListFormat::ListLowerRoman);
    nested.setIndent(2);
    cursor.insertBlock(QTextBlockFormat());
    cursor.createList(nested);
    cursor.insertText("n1");
    cursor.insertBlock();
    cursor.insertText("n2");
    cursor.insertBlock(QTextBlockFormat());
    outer->add(cursor.block());
    cursor.insertText("b2");
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText("between");
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    cursor.insertBlock(QTextBlockFormat());
    cursor.createList(numbers);
    cursor.insertText("d1");
    cursor.insertBlock();
    cursor.insertText("d2");
    // After the nested list, n2 is still in the nested list and b2 back in the outer one.
    ASSERT_EQ(doc.findBlockByNumber(3).textList(), doc.findBlockByNumber(2).textList());

    QByteArray rtf;
    EXPECT_TRUE(WriteIsStable(doc, &rtf));
    const auto back = ReadDoc(rtf);
    EXPECT_EQ(back->toPlainText(), "intro\nb1\nn1\nn2\nb2\nbetween\nd1\nd2");
    const auto list = [&](int n) { return back->findBlockByNumber(n).textList(); };
    EXPECT_EQ(list(0), nullptr);
    ASSERT_NE(list(1), nullptr);
    EXPECT_EQ(list(1)->format().style(), QTextListFormat::ListCircle);
    EXPECT_EQ(list(1)->format().indent(), 1);
    ASSERT_NE(list(2), nullptr);
    EXPECT_EQ(list(2)->format().style(), QTextListFormat::ListLowerRoman);
    EXPECT_EQ(list(2)->format().indent(), 2);
    EXPECT_EQ(list(3), list(2));
    EXPECT_EQ(list(4), list(1));
    EXPECT_EQ(list(5), nullptr);
    ASSERT_NE(list(6), nullptr);
    EXPECT_EQ(list(6)->format().style(), QTextListFormat::ListDecimal);
    ASSERT_EQ(list(7), list(6));
    EXPECT_EQ(list(7)->itemText(back->findBlockByNumber(7)), "2.");
    // Other readers see the marker too.
    EXPECT_TRUE(rtf.contains("{\\listtext 2.\\tab}"));
    EXPECT_TRUE(rtf.contains("\\levelnfc23"));
}

QByteArray PngBytes(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(RtfRoundTrip, PicturesKeepTheirBytesAndSize) {
    QTextDocument doc;
    const QByteArray png = PngBytes(QSize(3, 2), Qt::red);
    QImage jpegImage(4, 4, QImage::Format_RGB32);
    jpegImage.fill(Qt::blue);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        jpegImage.save(&buffer, "JPEG");
    }
    doc.addResource(QTextDocument::ImageResource, QUrl("mem:png"), png);
    doc.addResource(QTextDocument::ImageResource, QUrl("mem:jpeg"), jpeg);
    QImage loose(5, 5, QImage::Format_ARGB32);
    loose.fill(Qt::green);
    doc.addResource(QTextDocument::ImageResource, QUrl("mem:image"), loose);
    QTextCursor cursor(&doc);
    cursor.insertText("a ");
    QTextImageFormat f1;
    f1.setName("mem:png");
    f1.setWidth(30);
    f1.setHeight(20);
    cursor.insertImage(f1);
    QTextImageFormat f2;
    f2.setName("mem:jpeg");
    cursor.insertImage(f2);
    QTextImageFormat f3;
    f3.setName("mem:image");
    cursor.insertImage(f3);
    QTextImageFormat missing;
    missing.setName("mem:nothing");
    cursor.insertImage(missing);
    cursor.insertText(" z");

    QByteArray rtf;
    EXPECT_TRUE(WriteIsStable(doc, &rtf));
    EXPECT_TRUE(rtf.contains("\\pngblip"));
    EXPECT_TRUE(rtf.contains("\\jpegblip"));
    const auto back = ReadDoc(rtf);
    // The missing picture is dropped; the others come back as images.
    EXPECT_EQ(back->toPlainText(),
              QString("a ") + QChar(0xFFFC) + QChar(0xFFFC) + QChar(0xFFFC) + " z");
    QList<QTextImageFormat> images;
    for (auto it = back->begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) {
            for (int i = 0; i < it.fragment().length(); ++i) {
                images.append(it.fragment().charFormat().toImageFormat());
            }
        }
    }
    ASSERT_EQ(images.size(), 3);
    EXPECT_TRUE(images[0].name().startsWith("rtfpict:"));
    EXPECT_EQ(images[0].width(), 30);
    EXPECT_EQ(images[0].height(), 20);
    EXPECT_EQ(back->resource(QTextDocument::ImageResource, QUrl(images[0].name())).toByteArray(),
              png);
    EXPECT_EQ(images[1].width(), 4);
    EXPECT_EQ(back->resource(QTextDocument::ImageResource, QUrl(images[1].name())).toByteArray(),
              jpeg);
    QImage third;
    ASSERT_TRUE(third.loadFromData(
        back->resource(QTextDocument::ImageResource, QUrl(images[2].name())).toByteArray()));
    EXPECT_EQ(third.size(), QSize(5, 5));
    EXPECT_EQ(third.pixelColor(2, 2), QColor(Qt::green));
    // The same bytes always get the same name.
    const auto again = ReadDoc(rtf);
    QTextImageFormat firstAgain;
    for (auto it = again->begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat()) {
            firstAgain = it.fragment().charFormat().toImageFormat();
            break;
        }
    }
    EXPECT_EQ(firstAgain.name(), images[0].name());
}

TEST(RtfRoundTrip, TextAndParagraphStructureSurvive) {
    const QString texts[] = {
        "",
        "one line",
        "\n",
        "\nleading empty paragraph",
        "trailing empty paragraph\n",
        "a\n\n\nb",
        QString("tab\tand line") + QChar(0x2028) + "break",
        "braces {} and backslash \\ and ; semicolon",
        QString::fromUtf8("Grüße € “quotes” — 日本語 😀 \xF0\x9D\x84\x9E"),
        QString("nbsp") + QChar(0x00A0) + "here",
        "\\par not a control word {\\b}",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QTextDocument doc;
        QTextCursor(&doc).insertText(text);
        QByteArray rtf;
        EXPECT_TRUE(WriteIsStable(doc, &rtf));
        const auto back = ReadDoc(rtf);
        EXPECT_EQ(back->toPlainText(), doc.toPlainText());
        EXPECT_EQ(back->blockCount(), doc.blockCount());
        EXPECT_EQ(rtf::PlainText(rtf), DocText(doc));
    }
}

TEST(RtfRoundTrip, WriterEmitsCompactSevenBitRtf) {
    QTextDocument doc;
    QTextCursor(&doc).insertText(QString::fromUtf8("é€😀"));
    const QByteArray rtf = rtf::Write(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0"));
    EXPECT_TRUE(rtf.endsWith("}"));
    for (char c : rtf) {
        EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << int(c);
    }
    EXPECT_TRUE(rtf.contains("\\u233?\\u8364?\\u-10179?\\u-8704?")) << rtf.constData();
}

TEST(RtfRoundTrip, EmptyBlocksKeepTheirFont) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText("x");
    QTextCharFormat big;
    big.setFontPointSize(30);
    cursor.insertBlock(QTextBlockFormat(), big);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    cursor.insertText("y");
    QByteArray rtf;
    EXPECT_TRUE(WriteIsStable(doc, &rtf));
    const auto back = ReadDoc(rtf);
    ASSERT_EQ(back->blockCount(), 3);
    EXPECT_EQ(back->findBlockByNumber(1).charFormat().fontPointSize(), 30);
}

// A document imported from HTML carries tables, headings and odd formats; the writer flattens
// what RTF here does not keep, but stays deterministic and keeps the text.
TEST(RtfRoundTrip, HtmlImportedDocumentIsStable) {
    QTextDocument doc;
    doc.setHtml(
        "<h1>Title</h1><p>Para with <b>bold</b> <i>it</i> <u>u</u> <s>s</s> "
        "<span style='color:#808000;background:#00ffff'>colours</span> "
        "<a href='http://x.example/'>link</a> <sup>up</sup><sub>down</sub></p>"
        "<ul><li>one<ul><li>nested</li></ul></li><li>two</li></ul>"
        "<ol type='A'><li>alpha</li></ol>"
        "<table><tr><td>c1</td><td>c2</td></tr><tr><td>c3</td><td>c4</td></tr></table>"
        "<p align='right' style='margin-left:10px'>end</p><pre>pre\ttext</pre>");
    QByteArray rtf;
    EXPECT_TRUE(WriteIsStable(doc, &rtf));
    const auto back = ReadDoc(rtf);
    // Table cells come back as paragraphs of their own.
    EXPECT_EQ(back->toPlainText(), doc.toPlainText());
    EXPECT_EQ(FindBlock(*back, "c2")->text(), "c2");
    EXPECT_EQ(rtf::PlainText(rtf), DocText(*back));
    EXPECT_GE(FindFragment(*back, "Title")->charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(FindBlock(*back, "nested")->textList()->format().indent(), 2);
    EXPECT_EQ(FindBlock(*back, "alpha")->textList()->format().style(),
              QTextListFormat::ListUpperAlpha);
}

}  // namespace
