// What the writer produces opens in LibreOffice with its text intact: the RTF is converted to
// text by a real `soffice` and compared line by line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include "RtfTestUtil.h"

namespace {

// A document with what clips hold: raised and lowered text at paragraph ends, formatting,
// text beyond Latin-1, breaks, a link and lists.
void Fill(QTextDocument& doc) {
    QTextCursor c(&doc);
    const QTextCharFormat plain;
    QTextCharFormat super;
    super.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    QTextCharFormat sub;
    sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref("http://example.com/a?b=1");

    c.insertText("Energy is mc", plain);
    c.insertText("2", super);
    c.insertBlock();
    c.insertText("Water is H", plain);
    c.insertText("2", sub);
    c.insertText("O", plain);
    c.insertBlock();
    c.insertText("Footnote", plain);
    c.insertText("1", super);
    c.insertBlock(QTextBlockFormat(), super);  // an empty paragraph with a raised mark
    c.insertBlock(QTextBlockFormat(), plain);
    c.insertText("Bold", bold);
    c.insertText(QString::fromUtf8(" café, Привет, 日本語, 😀\tend"), plain);
    c.insertText(QString(QChar::LineSeparator) + "after a line break", plain);
    c.insertBlock();
    c.insertText("A ", plain);
    c.insertText("link", link);
    c.insertText(" here", plain);
    c.insertBlock();
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    c.createList(numbers);
    c.insertText("First item", plain);
    c.insertBlock();
    c.insertText("Second item", plain);
    c.insertBlock(QTextBlockFormat());
    c.insertText("Braces {x} and back\\slash", plain);
}

// Lines without the blanks around them, runs of blanks as one space.
QStringList Lines(const QString& text) {
    QStringList lines;
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\n")))) {
        lines << line.replace(blanks, QStringLiteral(" ")).trimmed();
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

TEST(RtfLibreOffice, WrittenRtfOpensWithItsTextIntact) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        GTEST_SKIP() << "LibreOffice is not installed (no soffice on PATH): the check that "
                        "LibreOffice reads the written RTF is skipped";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTextDocument doc;
    Fill(doc);
    const QString input = dir.filePath("written.rtf");
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf::Write(doc));
    }
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    // A profile of its own, so that a running LibreOffice or the user's settings play no part.
    office.start(soffice, {"-env:UserInstallation=" +
                               QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                           "--headless", "--norestore", "--convert-to", "txt:Text", "--outdir",
                           dir.filePath("out"), input});
    ASSERT_TRUE(office.waitForFinished(240000)) << "soffice did not finish";
    const QString log = QString::fromLocal8Bit(office.readAll());
    QFile converted(dir.filePath("out/written.txt"));
    ASSERT_TRUE(converted.open(QIODevice::ReadOnly)) << log.toStdString();
    QString text = QString::fromUtf8(converted.readAll());
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    const QStringList expected = {
        "Energy is mc2",
        "Water is H2O",
        "Footnote1",
        "",
        QString::fromUtf8("Bold café, Привет, 日本語, 😀 end"),
        "after a line break",
        "A link here",
        "1. First item",
        "2. Second item",
        "Braces {x} and back\\slash",
    };
    EXPECT_EQ(Lines(text), expected) << "LibreOffice's text:\n" << text.toStdString();
}

}  // namespace
