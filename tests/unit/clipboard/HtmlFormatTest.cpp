#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/HtmlFormat.h"

using platform::BuildHtmlFormat;
using platform::DecodeHtmlOffer;
using platform::DecodeSourceAddress;

namespace {

QByteArray Utf16Le(const QString& s, bool mark) {
    QByteArray out;
    if (mark) {
        out += "\xFF\xFE";
    }
    for (QChar c : s) {
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}

// Reads one header number the way a consumer of the block does.
qsizetype HeaderNumber(const QByteArray& block, const char* name) {
    const QRegularExpression re(QStringLiteral("^%1:(\\d{10})\\r\\n").arg(QLatin1String(name)),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(block));
    EXPECT_TRUE(m.hasMatch()) << name;
    return m.captured(1).toLongLong();
}

struct Slices {
    QByteArray header;
    QByteArray html;
    QByteArray fragment;
};

Slices Slice(const QByteArray& block) {
    const qsizetype startHtml = HeaderNumber(block, "StartHTML");
    const qsizetype endHtml = HeaderNumber(block, "EndHTML");
    const qsizetype startFragment = HeaderNumber(block, "StartFragment");
    const qsizetype endFragment = HeaderNumber(block, "EndFragment");
    EXPECT_EQ(endHtml, block.size());
    EXPECT_LE(startHtml, startFragment);
    EXPECT_LE(startFragment, endFragment);
    EXPECT_LE(endFragment, endHtml);
    return {block.left(startHtml), block.mid(startHtml, endHtml - startHtml),
            block.mid(startFragment, endFragment - startFragment)};
}

TEST(HtmlFormatBlock, OffsetsSliceTheHtmlAndTheFragment) {
    const QString html = QString::fromUtf8("<b>Grüße – 😀</b> & more");
    const QByteArray block = BuildHtmlFormat(html, "https://example.org/page?q=1");
    EXPECT_TRUE(block.startsWith("Version:0.9\r\nStartHTML:"));
    const Slices s = Slice(block);
    EXPECT_EQ(s.fragment, html.toUtf8());
    EXPECT_TRUE(s.html.startsWith("<html>"));
    EXPECT_TRUE(s.html.endsWith("</html>"));
    EXPECT_TRUE(s.header.endsWith("SourceURL:https://example.org/page?q=1\r\n"));
    EXPECT_TRUE(block.contains("<!--StartFragment-->" + html.toUtf8() + "<!--EndFragment-->"));
}

TEST(HtmlFormatBlock, MarksTheInsideOfAnExistingBody) {
    const QString html =
        "<html><head><title>t</title></head><BODY class=\"x\">\n<p>Hi</p>\n"
        "</body></html>";
    const Slices s = Slice(BuildHtmlFormat(html, ""));
    EXPECT_EQ(s.fragment, "\n<p>Hi</p>\n");
    EXPECT_TRUE(s.html.startsWith("<html><head>"));
    EXPECT_TRUE(s.html.contains("<BODY class=\"x\"><!--StartFragment-->"));
}

TEST(HtmlFormatBlock, KeepsMarkersTheHtmlAlreadyHas) {
    const QString html = "<html><body><!--StartFragment--><i>x</i><!--EndFragment--></body></html>";
    const Slices s = Slice(BuildHtmlFormat(html, ""));
    EXPECT_EQ(s.fragment, "<i>x</i>");
    EXPECT_EQ(s.html, html.toUtf8());
}

TEST(HtmlFormatBlock, SourceLineIsAlwaysThereAndSingleLine) {
    // Without an address the line is empty, so page text cannot pose as the header.
    const QByteArray none = BuildHtmlFormat("<p>SourceURL:http://evil.example/\r\n</p>", "");
    EXPECT_EQ(none.indexOf("SourceURL:"), Slice(none).header.indexOf("SourceURL:\r\n"));
    // A multi-line address keeps only its first line; no header line can be smuggled in.
    const QByteArray block =
        BuildHtmlFormat("<p>x</p>", "https://a.example/\r\nStartHTML:0000000000\nmore");
    const Slices s = Slice(block);
    EXPECT_TRUE(s.header.endsWith("SourceURL:https://a.example/\r\n"));
    EXPECT_EQ(block.count("StartHTML:"), 1);
    EXPECT_EQ(s.fragment, "<p>x</p>");
}

TEST(HtmlFormatBlock, EmptyHtmlStillGivesAConsistentBlock) {
    const Slices s = Slice(BuildHtmlFormat("", ""));
    EXPECT_TRUE(s.fragment.isEmpty());
    EXPECT_FALSE(s.html.isEmpty());
}

struct AddressCase {
    const char* what;
    QByteArray bytes;
    QString expected;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.what;
}

class SourceAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SourceAddress, DecodesTheFirstLine) {
    EXPECT_EQ(DecodeSourceAddress(GetParam().bytes), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, SourceAddress,
    ::testing::Values(
        AddressCase{"UTF-16LE without mark", Utf16Le("https://example.org/a", false),
                    "https://example.org/a"},
        AddressCase{"UTF-16LE with mark", Utf16Le("https://example.org/b", true),
                    "https://example.org/b"},
        AddressCase{"UTF-16LE non-ASCII",
                    Utf16Le(QString::fromUtf8("https://bücher.example/ä"), false),
                    QString::fromUtf8("https://bücher.example/ä")},
        AddressCase{"UTF-16LE several lines", Utf16Le("https://x.example/\nTitle of page", false),
                    "https://x.example/"},
        AddressCase{"UTF-16LE terminating zero",
                    Utf16Le(QString("https://z.example/") + QChar(0), false), "https://z.example/"},
        AddressCase{"UTF-8", QByteArray("https://chromium.example/p"),
                    "https://chromium.example/p"},
        AddressCase{"UTF-8 non-ASCII", QString::fromUtf8("https://x.example/ü").toUtf8(),
                    QString::fromUtf8("https://x.example/ü")},
        AddressCase{"UTF-8 with CR LF lines", QByteArray(" https://y.example/ \r\nsecond\r\n"),
                    "https://y.example/"},
        AddressCase{"UTF-8 with mark", QByteArray("\xEF\xBB\xBFhttps://m.example/"),
                    "https://m.example/"},
        AddressCase{"odd-length UTF-16LE drops the stray byte",
                    Utf16Le("http://o.example/", false) + QByteArray(1, 'x'), "http://o.example/"},
        AddressCase{"empty", QByteArray(), ""}));

TEST(HtmlOffer, DecodesUtf8AndUtf16) {
    const QString html = QString::fromUtf8("<p>Ça va?</p>");
    EXPECT_EQ(DecodeHtmlOffer(html.toUtf8()), html);
    EXPECT_EQ(DecodeHtmlOffer(html.toUtf8() + QByteArray(1, '\0')), html);
    EXPECT_EQ(DecodeHtmlOffer(Utf16Le(html, true)), html);
    EXPECT_EQ(DecodeHtmlOffer(Utf16Le(html, false)), html);
}

}  // namespace
