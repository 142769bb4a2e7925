// The plain-text scanner against the general parser: both must give the same text for any
// bytes, RTF or not.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTextDocument>

#include "rtf/Rtf.h"
#include "rtf/RtfPlain.h"
#include "rtf/RtfWords.h"
#include "support/TestSupport.h"

namespace {

// A readable form of bytes for failure messages.
std::string Printable(const QByteArray& bytes) {
    std::string s;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            s += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", b);
            s += hex;
        }
    }
    return s;
}

::testing::AssertionResult SameText(const QByteArray& bytes) {
    const QString fast = rtf::PlainText(bytes);
    const QString reference = rtf::detail::PlainTextReference(bytes);
    if (fast == reference) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "input: " << Printable(bytes) << "\n fast: " << Printable(fast.toUtf8())
           << "\n  ref: " << Printable(reference.toUtf8());
}

QByteArray Rtf(const char* body) {
    return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}") + body +
           "}";
}

// Inputs where a shortcut in the scanner could part from the parser.
TEST(RtfPlainScanner, AgreesOnTrickyInputs) {
    const QByteArray cases[] = {
        Rtf("a\\par \\'01\\par b"),                // a dropped byte opens no paragraph
        Rtf("a\\par\\'01"),                        // nor at the very end
        Rtf("x\\cell\\'01y\\cell\\row z"),         // the cell tab still goes in
        Rtf("\\cell{\\pict\\pngblip 0011}\\par"),  // a picture after a cell: two tabs
        Rtf("{\\pict\\pngblip 0}{\\pict\\jpegblip\\bin2 ab}{\\pict\\pngblip\\bin0 00}"),
        Rtf("{\\v {\\pict\\pngblip 00}}{\\pict\\pngblip{\\v} 0 0 }"),
        Rtf("\\u-10179?\\u-8704?|\\u-10179?x\\u-8704?|\\u56832\\u55357?"),
        Rtf("\\u-10179?\\u-10179?\\u-8704?\\u-8704?|\\u-10179?\\line\\u-8704?"),
        Rtf("\\u-10179?{\\v x}\\u-8704?|\\u-10179?\\cell\\u-8704?|\\u-10179?\\'41"),
        Rtf("\\u-10179?\\u0 \\u-8704?|\\u128512?\\u128512?|x\\u-10179?"),
        Rtf("\\u-10179?\\par\\u-8704?"),  // a pair split by a paragraph end is broken
        Rtf("\\u-10179?{\\pict\\pngblip 00}\\u-8704?"),  // and by a picture
        Rtf("\\u128512? \\u1114112? \\u-70000? \\u8233?\\u8232?\\u160?\\u65532?\\u64976?"),
        Rtf("a\\~b\\-c\\_d\\line e\\tab f\\emdash\\bullet\\zwnbo"),
        Rtf("\\uc2\\u8364\\'80\\'81x\\uc0\\u8364\\'80 \\uc3\\u8364 {x}y"),
        Rtf("\\u8364\\par x\\u8364\tz\\u8364\\\\w"),
        Rtf("{\\*\\unknown text}{\\*\\fldinst x}{\\*\\par y}{\\*\\b z}w"),
        Rtf("{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} after"),
        Rtf("{\\upr{\\pntext ascii}{\\*\\ud {\\uc0 unicode}}} tail"),
        Rtf("{\\pn\\pnlvlblt{\\pntxtb x}}text{\\listtext \\'95}{\\*\\listtable{\\list{\\listlevel"
            "{\\leveltext \\'01\\u8226 ;}}}}"),
        Rtf("plain{\\v hidden\\par}\\v still\\v0 shown\\plain\\v x\\plain y"),
        Rtf("\\\r\na\\\nb\r\n\\par"),
        "{\\rtf1{\\fonttbl{\\f1\\fcharset204 Cyr;}{\\f2\\fcharset128 Jp;}{\\f3\\fcharset2 Sym;}"
        "{\\f4\\cpg65001 U;}}\\f1 \\'c0\\'e1\\f2 \\'82\\'a0x\\'82\\f3\\'b7\\f4 \\'e2\\'82\\'ac"
        "\xe2\x82\xac\\f9 \\'e9}",
        "{\\rtf1\\ansicpg932 \\'82\\'a0\\'82{\\'a0}\\'83\\\\\\'40\xe9}",
        "{\\rtf1\\mac \\'8e\\pc \\'82\\pca \\'82\\ansicpg1251 \\'c0\\ansicpg99999 \\'c0}",
        "{\\rtf1\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\'c0\\f7\\'c0}",
        "{\\rtf1{\\fonttbl\\f0\\fcharset204 A;\\f1\\fcharset0 B;}\\f0\\'c0\\f1\\'c0}",
        "{\\rtf1{\\fonttbl{\\f0\\fcharset204 A}}\\'c0{\\fonttbl{\\f0\\fcharset0 B;}}\\'c0}",
        "{\\rtf1 a}}}}b",
        "{\\rtf1 abc",
        "{\\rtf1 \\",
        "{\\rtf1 \\'",
        "{\\rtf1 \\'4",
        "{\\rtf1 x\\u",
        "{\\rtf1 x\\u6",
        "{\\rtf1 x\\u-",
        "{\\rtf1 x\\u65?",
        "{\\rtf1 {\\*\\u65 x}y\\uc2\\u65\\u66\\u67 ab\\u68\\'41\\'42c\\u-65 z\\u65{x}}",
        "{\\rtf1 x\\bin5 ab}",
        "{\\rtf1 x\\bin-5 ab}",
        "{\\rtf1 x\\u99999999999999 y\\u-99999999999 z}",
        "{\\rtf1 \x01\x02\x7f\x80\x9f\xa0\xff\t\\tab}",
        "{\\rtf1{\\colortbl;\\red1;text}{\\stylesheet{\\s1 Normal;}}x}",
        Rtf("{\\i0\\*\\cs7 a}{\\*\\cs7 b}{\r\n\\*\\x c}{{}\\*\\x d}{\\*\\*\\x e}"),
        Rtf("\\itap2 a\\nestcell{\\*\\nesttableprops b\\nestcell\\nestrow}{\\nonesttables c}"),
        "\xef\xbb\xbf\r\n{ \\rtf1 x}",
        Rtf("a{\\chftn}{\\footnote\\chftn{\\footnote\\chftn x}\\par y\\'82}b\\par{\\footnote\\cell "
            "z"),
        Rtf("x{\\listtext\\u-10179?}\\u-8704?{\\listtext y}\\par{\\pntext\\'82\\line\\'a0}z"),
        "{\\rtf1\\ansicpg932{\\listtext\\'82}\\'a0{\\footnote\\'82}\\'a0}",
        "\xef\xbb\xbf{\\rtf1 x",
        " { \\rtf",
        QByteArray("{\\rtf1 a") + QByteArray(1500, '{') + "{\\v h}{\\*\\x y}\\f1 z" +
            QByteArray(1500, '}') + "{\\v h}b",
    };
    for (const QByteArray& c : cases) {
        EXPECT_TRUE(SameText(c));
    }
}

TEST(RtfPlainScanner, AgreesOnTextThatIsNotRtf) {
    const QByteArray cases[] = {
        "",
        "plain",
        "a\r\nb\rc\nd",
        "\r",
        "\n\n",
        "\xef\xbb\xbf"
        "bom",
        "caf\xc3\xa9 \xe2\x80\xa8 \xe2\x80\xa9 \xc2\xa0 \xef\xb7\x90|",
        "caf\xe9 latin-1 \xa0",
        "{\\rt not rtf",
        QByteArray("nul\0inside", 10),
    };
    for (const QByteArray& c : cases) {
        EXPECT_TRUE(SameText(c));
    }
}

TEST(RtfPlainScanner, AgreesOnEveryFixtureAndItsPrefixes) {
    QDirIterator it(testsupport::FixturePath(QStringLiteral("rtf")), {QStringLiteral("*.rtf")},
                    QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ++files;
        EXPECT_FALSE(rtf::PlainText(bytes).isEmpty()) << file.fileName().toStdString();
        // Every prefix of the header, where the tables are; then a sample of the body.
        for (qsizetype n = 0; n <= bytes.size(); n += n < 1024 ? 1 : 13) {
            ASSERT_TRUE(SameText(bytes.left(n))) << file.fileName().toStdString() << " " << n;
        }
    }
    EXPECT_GE(files, 3);
}

// Random documents built from the pieces RTF is made of, weighted towards the ones that
// change the text: destinations, code pages, \uc, hidden text, groups, pictures.
QByteArray RandomRtf(QRandomGenerator& rng) {
    static const char* const pieces[] = {
        "{",
        "}",
        "{",
        "}",
        "\\par ",
        "\\par",
        "\\pard",
        "\\cell ",
        "\\row ",
        "\\line ",
        "\\tab ",
        "\\v ",
        "\\v0 ",
        "\\plain ",
        "\\*",
        "\\~",
        "\\-",
        "\\_",
        "\\{",
        "\\}",
        "\\\\",
        "\\\r\n",
        "\r\n",
        "\t",
        "\\uc0 ",
        "\\uc1 ",
        "\\uc2 ",
        "\\uc",
        "\\u8364?",
        "\\u-10179?",
        "\\u-8704?",
        "\\u56832 ",
        "\\u8233 ",
        "\\u160 ",
        "\\u0 ",
        "\\u65532?",
        "\\u",
        "\\'80",
        "\\'c0",
        "\\'01",
        "\\'82\\'a0",
        "\\'a0",
        "\\'",
        "\\'3",
        "\\f0 ",
        "\\f1 ",
        "\\f2 ",
        "\\f3 ",
        "\\f ",
        "\\deff1 ",
        "\\ansicpg1251 ",
        "\\ansicpg932 ",
        "\\ansi ",
        "\\mac ",
        "{\\fonttbl{\\f1\\fcharset204 C;}{\\f2\\fcharset128 J;}{\\f3\\fcharset2 S;}}",
        "{\\fonttbl\\f0\\fcharset0 A;\\f1\\cpg65001 U;}",
        "\\fcharset204 ",
        "\\cpg936 ",
        ";",
        "{\\colortbl;\\red255;}",
        "{\\*\\generator x;}",
        "{\\info{\\title t}}",
        "\\fonttbl ",
        "{\\pict\\pngblip ",
        "{\\pict\\jpegblip\\bin3 ",
        "\\pict ",
        "\\pngblip ",
        "0a1F ",
        "\\bin2 ",
        "\\bin0 ",
        "{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt ",
        "\\fldinst ",
        "\\upr ",
        "{\\*\\ud ",
        "\\ud ",
        "\\pn ",
        "\\pntxtb ",
        "\\pntxta ",
        "\\listtable ",
        "\\list ",
        "\\listlevel ",
        "\\leveltext ",
        "\\listoverridetable ",
        "\\listoverride ",
        "\\ls1 ",
        "\\listtext ",
        "\\b ",
        "\\i0 ",
        "\\fs20 ",
        "\\emdash ",
        "\\bullet ",
        "\\zwj ",
        "\\rtlmark ",
        "\\unknownword ",
        "\\x12 ",
        "abc ",
        "Needle ",
        "x",
        " ",
        "\xe9",
        "\x80",
        "\x01",
        "\x7f",
        "\xa0",
        "\\u-4064?",
        "\\lquote ",
        "\\nestcell ",
        "\\nesttableprops ",
        "\\nonesttables ",
        "\\nestrow ",
        "{\\footnote ",
        "\\footnote ",
        "\\chftn ",
        "{\\listtext 1.\\tab}",
        "{\\pntext\\f3\\'b7}",
    };
    QByteArray rtf = rng.bounded(20) == 0 ? QByteArray("{\\rtf") : QByteArray("{\\rtf1\\ansi ");
    const int n = int(rng.bounded(1, 80));
    for (int i = 0; i < n; ++i) {
        rtf += pieces[rng.bounded(int(std::size(pieces)))];
        if (rng.bounded(30) == 0) {
            rtf += char(rng.bounded(256));
        }
    }
    if (rng.bounded(4) != 0) {
        rtf += '}';
    }
    return rtf;
}

TEST(RtfPlainScanner, AgreesOnRandomDocuments) {
    QRandomGenerator rng(20261215);
    for (int i = 0; i < 20000; ++i) {
        const QByteArray rtf = RandomRtf(rng);
        ASSERT_TRUE(SameText(rtf)) << "document " << i;
    }
}

TEST(RtfWords, LookupFindsExactlyTheKnownWords) {
    using rtf::detail::EWord;
    using rtf::detail::LookupWord;
    const std::pair<const char*, EWord> cases[] = {
        {"u", EWord::U},
        {"par", EWord::Par},
        {"pard", EWord::Pard},
        {"listoverridetable", EWord::Listoverridetable},  // longer than the packed key
        {"listoverride", EWord::Listoverride},
        {"ululdbwave", EWord::Ulwave},
        {"fonttbl", EWord::Fonttbl},
        {"themedata", EWord::SkipDest},
        {"listoverridetablx", EWord::Unknown},
        {"listoverridetables", EWord::Unknown},
        {"pa", EWord::Unknown},
        {"Par", EWord::Unknown},
        {"parx", EWord::Unknown},
        {"", EWord::Unknown},
        {"abcdefghijklmnopqrstuvwxyzabcdefghij", EWord::Unknown},
    };
    for (const auto& [name, word] : cases) {
        EXPECT_EQ(LookupWord(name), word) << name;
    }
}

// Plain text from a reused buffer must not carry anything over from a longer earlier text.
TEST(RtfPlainScanner, ReusedBufferHoldsOnlyTheNewText) {
    QString buffer;
    rtf::PlainTextInto(Rtf("a long first text\\par with two paragraphs"), buffer);
    EXPECT_EQ(buffer, QStringLiteral("a long first text\r\nwith two paragraphs"));
    rtf::PlainTextInto(Rtf("short"), buffer);
    EXPECT_EQ(buffer, QStringLiteral("short"));
    rtf::PlainTextInto("plain\nbytes", buffer);
    EXPECT_EQ(buffer, QStringLiteral("plain\r\nbytes"));
    rtf::PlainTextInto(Rtf(""), buffer);
    EXPECT_TRUE(buffer.isEmpty());
}

// Long runs take the wide copy; text around every 16-byte boundary must come through intact.
TEST(RtfPlainScanner, LongRunsCrossingBlockBoundaries) {
    QByteArray body;
    QString expected;
    for (int len = 1; len < 70; ++len) {
        for (int i = 0; i < len; ++i) {
            const char c = char('a' + (i + len) % 26);
            body += c;
            expected += QChar(c);
        }
        body += len % 3 == 0 ? "\\'e9" : len % 3 == 1 ? "\xe9" : "\\{";
        expected += len % 3 == 2 ? QChar('{') : QChar(0xE9);
    }
    const QByteArray rtf = Rtf(body.constData());
    EXPECT_EQ(rtf::PlainText(rtf), expected);
    EXPECT_TRUE(SameText(rtf));
}

}  // namespace

// A surrogate pair split by a change of format is still one character, in the document as in
// plain text (the document once took the halves as two lone surrogates).
TEST(RtfPlainScanner, PairSplitByAFormatChangeStaysOneCharacter) {
    const char* const bodies[] = {
        "a \\u55357?\\plain\\u56832?.", "a \\u55357?\\b\\u56832?\\b0 .",
        "a {\\i \\u55357?}\\u56832?.",
        "a \\u55357?\\b x\\u56832?.",  // not a pair: the halves are apart
    };
    const QString expected[] = {
        QStringLiteral("a \U0001F600."),
        QStringLiteral("a \U0001F600."),
        QStringLiteral("a \U0001F600."),
        QStringLiteral("a \uFFFDx\uFFFD."),
    };
    for (size_t i = 0; i < std::size(bodies); ++i) {
        const QByteArray bytes = Rtf(bodies[i]);
        QTextDocument doc;
        rtf::Read(bytes, doc);
        EXPECT_EQ(doc.toPlainText(), expected[i]) << bodies[i];
        EXPECT_EQ(rtf::PlainText(bytes), expected[i]) << bodies[i];
    }
}
