// Pages of the print commands, printed to PDF and read back with poppler.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QMap>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "PdfProbe.h"
#include "rtf/Rtf.h"
#include "support/TestSupport.h"
#include "tools/PrintPages.h"

namespace {

constexpr double kA4Width = 595.0;  // points
constexpr double kA4Height = 842.0;

class PrintPagesTest : public ::testing::Test {
  protected:
    QString Pdf(const QString& name) const { return dir_.File(name); }

    // Prints `content` as one job to a fresh A4 PDF and answers its path.
    QString Print(const TPrintContent& content, const TPageDecor& decor,
                  const QPageRanges& ranges = {}, int copies = 1, int* pageCount = nullptr) {
        const QString path = Pdf(QStringLiteral("out%1.pdf").arg(++n_));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        PreparePrintDevice(printer);
        const TPrintPages pages(content, decor, printer);
        if (pageCount) {
            *pageCount = pages.PageCount();
        }
        EXPECT_TRUE(RenderPages(printer, pages, ranges, copies));
        return path;
    }

    static QTextDocument* NumberedLines(QTextDocument& doc, int count) {
        QTextCursor c(&doc);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(12);
        QTextCharFormat cf;
        cf.setFont(f);
        for (int i = 1; i <= count; ++i) {
            if (i > 1) {
                c.insertBlock();
            }
            c.insertText(QStringLiteral("Line%1").arg(i, 3, 10, QLatin1Char('0')), cf);
        }
        return &doc;
    }

    static TPrintContent Comments(const QString& text) {
        TPrintContent c;
        c.kind = TPrintContent::TKind::Comments;
        c.commentLines = CommentLines(text);
        c.commentFont = QFont(QStringLiteral("DejaVu Sans"), 10);
        return c;
    }

    static int CountOf(const QString& text, const QString& word) {
        return text.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word)));
    }

    testsupport::TempDir dir_;
    int n_ = 0;
};

TEST_F(PrintPagesTest, CommentsStartOneInchFromTheCornerUnderHeaderWithFooterAndNumber) {
    TPageDecor decor = TPageDecor::Preview();
    decor.header = QStringLiteral("HeaderText");
    decor.footer = QStringLiteral("FooterText");
    const QString pdf =
        Print(Comments(QStringLiteral("alpha first\r\nbravo second\ncharlie third")), decor);

    ASSERT_EQ(pdfprobe::Pages(pdf), 1);
    const auto words = pdfprobe::Words(pdf);
    auto find = [&](const QString& text) {
        for (const auto& w : words) {
            if (w.text == text) {
                return w.box;
            }
        }
        ADD_FAILURE() << "missing word " << text.toStdString();
        return QRectF();
    };
    const QRectF alpha = find(QStringLiteral("alpha"));
    EXPECT_NEAR(alpha.left(), 72.0, 2.0);
    EXPECT_NEAR(alpha.top(), 72.0, 4.0);
    const QRectF bravo = find(QStringLiteral("bravo"));
    const QRectF charlie = find(QStringLiteral("charlie"));
    EXPECT_NEAR(bravo.left(), 72.0, 2.0);
    EXPECT_GT(bravo.top(), alpha.top());
    // Even steps: the same gap between every pair of lines.
    EXPECT_NEAR(charlie.top() - bravo.top(), bravo.top() - alpha.top(), 0.5);

    const QRectF header = find(QStringLiteral("HeaderText"));
    EXPECT_NEAR(header.top(), 36.0, 6.0);  // half an inch from the top
    EXPECT_NEAR(header.center().x(), kA4Width / 2, 3.0);
    const QRectF footer = find(QStringLiteral("FooterText"));
    EXPECT_NEAR(footer.center().x(), kA4Width / 2, 3.0);
    EXPECT_NEAR(footer.bottom(), kA4Height - 54.0, 5.0);  // three quarters of an inch up
    const QRectF number = find(QStringLiteral("1"));
    EXPECT_NEAR(number.right(), kA4Width - 72.0, 2.0);  // right-aligned on the margin
    EXPECT_TRUE(pdfprobe::Text(pdf).contains(QStringLiteral("Page 1")));
}

TEST_F(PrintPagesTest, LongDocumentFlowsOverNumberedPagesWithoutLosingALine) {
    QTextDocument doc;
    NumberedLines(doc, 150);
    TPrintContent content;
    content.kind = TPrintContent::TKind::Document;
    content.document = &doc;
    int count = 0;
    const QString pdf = Print(content, TPageDecor::Preview(), {}, 1, &count);

    ASSERT_GE(count, 3);
    EXPECT_EQ(pdfprobe::Pages(pdf), count);
    // Every line is on exactly one page, inside the margins. (A page's PDF may also carry
    // the next page's first line clipped away below its text area, as Qt's own document
    // printing does; only text starting inside the margins counts.)
    QMap<QString, int> seen;
    for (const auto& w : pdfprobe::Words(pdf)) {
        if (w.text.startsWith(QStringLiteral("Line")) && w.box.top() < kA4Height - 72.0 - 3.0) {
            EXPECT_GE(w.box.top(), 72.0 - 1.0);
            EXPECT_NEAR(w.box.left(), 72.0, 2.0);
            ++seen[w.text];
        }
    }
    for (int i = 1; i <= 150; ++i) {
        const QString word = QStringLiteral("Line%1").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(seen.value(word), 1) << word.toStdString();
    }
    for (int page = 1; page <= count; ++page) {
        EXPECT_TRUE(pdfprobe::Text(pdf, page).contains(QStringLiteral("Page %1").arg(page)))
            << "page " << page;
    }
    // The editor's own document is left as it was.
    EXPECT_EQ(doc.blockCount(), 150);
    EXPECT_EQ(doc.documentLayout()->paintDevice(), nullptr);
}

TEST_F(PrintPagesTest, RangesAndCopiesChooseThePagesPainted) {
    QTextDocument doc;
    NumberedLines(doc, 150);
    TPrintContent content;
    content.kind = TPrintContent::TKind::Document;
    content.document = &doc;
    int count = 0;
    QPageRanges middle;
    middle.addRange(2, 3);
    const QString pdf = Print(content, TPageDecor::Preview(), middle, 1, &count);
    ASSERT_GE(count, 3);
    ASSERT_EQ(pdfprobe::Pages(pdf), 2);
    EXPECT_TRUE(pdfprobe::Text(pdf, 1).contains(QStringLiteral("Page 2")));
    EXPECT_TRUE(pdfprobe::Text(pdf, 2).contains(QStringLiteral("Page 3")));
    EXPECT_FALSE(pdfprobe::Text(pdf).contains(QStringLiteral("Line001")));

    QPageRanges first;
    first.addPage(1);
    const QString twice = Print(content, TPageDecor::Preview(), first, 2);
    ASSERT_EQ(pdfprobe::Pages(twice), 2);
    EXPECT_EQ(pdfprobe::Text(twice, 1), pdfprobe::Text(twice, 2));
}

TEST_F(PrintPagesTest, PictureKeepsItsScreenSizeHalfAnInchFromTheCorner) {
    QImage picture(192, 96, QImage::Format_RGB32);  // 2 x 1 inches on a 96 dpi screen
    picture.fill(Qt::red);
    TPrintContent content;
    content.kind = TPrintContent::TKind::Picture;
    content.picture = picture;
    int count = 0;
    const QString pdf = Print(content, TPageDecor::Preview(), {}, 1, &count);
    EXPECT_EQ(count, 1);

    const QImage page = pdfprobe::Render(pdf, 1, 72);  // one pixel per point
    ASSERT_FALSE(page.isNull());
    auto isRed = [&](int x, int y) {
        const QColor c = page.pixelColor(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    EXPECT_TRUE(isRed(38, 38));
    EXPECT_TRUE(isRed(178, 106));
    EXPECT_FALSE(isRed(33, 70));    // left of it
    EXPECT_FALSE(isRed(100, 33));   // above it
    EXPECT_FALSE(isRed(183, 70));   // right of 0.5 + 2 inches
    EXPECT_FALSE(isRed(100, 111));  // below 0.5 + 1 inch
}

TEST_F(PrintPagesTest, PictureWiderThanThePaperIsShrunkToFit) {
    QImage picture(3000, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    TPrintContent content;
    content.kind = TPrintContent::TKind::Picture;
    content.picture = picture;
    const QString pdf = Print(content, TPageDecor::Preview());
    const QImage page = pdfprobe::Render(pdf, 1, 72);
    ASSERT_FALSE(page.isNull());
    auto isBlue = [&](int x, int y) {
        return page.pixelColor(x, y).blue() > 200 && page.pixelColor(x, y).red() < 60;
    };
    EXPECT_TRUE(isBlue(40, 40));
    EXPECT_TRUE(isBlue(int(kA4Width) - 40, 40));  // reaches the right half inch
    EXPECT_FALSE(isBlue(int(kA4Width) - 30, 40));
}

TEST_F(PrintPagesTest, PictureClipCarriesItsCommentsBelowIt) {
    QImage picture(96, 96, QImage::Format_RGB32);
    picture.fill(Qt::green);
    TPrintContent content;
    content.kind = TPrintContent::TKind::Picture;
    content.picture = picture;
    content.pictureOffset = 1.0;
    content.commentLines = QStringList{QStringLiteral("under"), QStringLiteral("picture")};
    content.commentFont = QFont(QStringLiteral("DejaVu Sans"), 10);
    const QString pdf = Print(content, TPageDecor::Plain());
    ASSERT_EQ(pdfprobe::Pages(pdf), 1);
    bool found = false;
    for (const auto& w : pdfprobe::Words(pdf)) {
        if (w.text == QStringLiteral("under")) {
            found = true;
            EXPECT_NEAR(w.box.left(), 72.0, 2.0);
            // Picture one inch down and one inch high, then 30 screen pixels.
            EXPECT_NEAR(w.box.top(), 144.0 + 30 * 72.0 / 96.0, 4.0);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(pdfprobe::Text(pdf).contains(QStringLiteral("Page")));
}

TEST_F(PrintPagesTest, ManyAndLongCommentLinesWrapAndContinueOnNextPages) {
    QStringList lines;
    for (int i = 1; i <= 120; ++i) {
        lines << QStringLiteral("Note%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    QStringList words;
    for (int i = 1; i <= 60; ++i) {
        words << QStringLiteral("w%1").arg(i);
    }
    lines << words.join(QLatin1Char(' '));
    int count = 0;
    const QString pdf =
        Print(Comments(lines.join(QLatin1Char('\n'))), TPageDecor::Preview(), {}, 1, &count);
    ASSERT_GE(count, 2);
    EXPECT_EQ(pdfprobe::Pages(pdf), count);
    const QString all = pdfprobe::Text(pdf);
    for (const QString& w : lines.mid(0, 120) + words) {
        EXPECT_EQ(CountOf(all, w), 1) << w.toStdString();
    }
    for (const auto& w : pdfprobe::Words(pdf)) {
        if (w.text.startsWith(QLatin1Char('w')) || w.text.startsWith(QStringLiteral("Note"))) {
            EXPECT_LE(w.box.right(), kA4Width - 72.0 + 1.0) << w.text.toStdString();
            EXPECT_LE(w.box.bottom(), kA4Height - 72.0 + 1.0) << w.text.toStdString();
        }
    }
}

TEST_F(PrintPagesTest, EmptyContentPaintsNothingAndOtherPagedDevicesWork) {
    TPrintContent none;
    QPdfWriter writer(Pdf(QStringLiteral("writer.pdf")));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    // The writer's own margins must not shift the pages, and are kept.
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    PreparePrintDevice(writer);
    EXPECT_EQ(writer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(20, 20, 20, 20));
    {
        const TPrintPages pages(none, TPageDecor::Preview(), writer);
        EXPECT_EQ(pages.PageCount(), 0);
    }
    const TPrintPages comments(Comments(QStringLiteral("written by the writer")),
                               TPageDecor::Preview(), writer);
    ASSERT_TRUE(RenderPages(writer, comments));
    const QString pdf = Pdf(QStringLiteral("writer.pdf"));
    EXPECT_EQ(pdfprobe::Pages(pdf), 1);
    bool found = false;
    for (const auto& w : pdfprobe::Words(pdf)) {
        if (w.text == QStringLiteral("written")) {
            found = true;
            EXPECT_NEAR(w.box.left(), 72.0, 2.0);
            EXPECT_NEAR(w.box.top(), 72.0, 4.0);
        }
    }
    EXPECT_TRUE(found);
}

TEST(ClipPrintDocument, CommentsAreAppendedPlainBlackInTheCommentFont) {
    QTextDocument source;
    QTextCursor c(&source);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(Qt::red);
    bold.setFontPointSize(20);
    c.insertText(QStringLiteral("Clip body"), bold);
    const QByteArray rtf = rtf::Write(source);
    const QString notes = QStringLiteral("first note\r\nsecond note");
    const QFont commentFont(QStringLiteral("DejaVu Serif"), 13);

    const auto doc = ClipPrintDocument(rtf, &notes, commentFont);
    QStringList blocks;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        blocks << b.text();
    }
    EXPECT_EQ(blocks, (QStringList{QStringLiteral("Clip body"), QString(), QString(),
                                   QStringLiteral("Comments:"), QString(),
                                   QStringLiteral("first note"), QStringLiteral("second note")}));
    const QTextBlock note = doc->lastBlock();
    const QTextCharFormat f = note.begin().fragment().charFormat();
    EXPECT_EQ(f.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(f.font().pointSize(), 13);
    EXPECT_FALSE(f.font().bold());
    EXPECT_EQ(f.foreground().color(), QColor(Qt::black));
    // The clip's own formatting is untouched.
    const QTextCharFormat body = doc->begin().begin().fragment().charFormat();
    EXPECT_TRUE(body.font().bold());

    const auto bare = ClipPrintDocument(rtf, nullptr, commentFont);
    EXPECT_EQ(bare->blockCount(), 1);
    EXPECT_FALSE(bare->toPlainText().contains(QStringLiteral("Comments:")));
}

TEST(PageNumberLabel, PutsTheNumberInPlaceOfTheMark) {
    EXPECT_EQ(PageNumberLabel(QStringLiteral("Page %d"), 7), QStringLiteral("Page 7"));
    EXPECT_EQ(PageNumberLabel(QStringLiteral("%d of many"), 12), QStringLiteral("12 of many"));
    EXPECT_EQ(PageNumberLabel(QStringLiteral("No number"), 3), QStringLiteral("No number"));
}

}  // namespace
