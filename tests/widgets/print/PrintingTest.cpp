// The print commands over a real store, printing to PDF; the dialogs are played by the test.
#include <gtest/gtest.h>

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTextCursor>
#include <QTextDocument>

#include "../../unit/print/PdfProbe.h"
#include "dialogs/MessageBox.h"
#include "rtf/Rtf.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "support/TestSupport.h"
#include "tools/Printing.h"

namespace {

constexpr qint64 kCat = 2;

class FakePrintHost : public IPrintHost {
  public:
    QWidget* PrintDialogParent() override { return nullptr; }
    TPrintPane ShownPane() override { return pane; }
    const QTextDocument* EditorDocument() override { return &editor; }
    QImage ShownPicture() override { return picture; }
    QString CommentsText() override { return comments; }
    QFont CommentFont() override { return QFont(QStringLiteral("DejaVu Sans"), 10); }
    QList<qint64> SelectedClipIds() override { return selected; }

    TPrintPane pane = TPrintPane::Editor;
    QTextDocument editor;
    QImage picture;
    QString comments;
    QList<qint64> selected;
};

class PrintingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        edit.SetPlainMode(false);
        edit.SetDefaultFont(QStringLiteral("DejaVu Sans"), 10);
        printing.SetScreenDpi(96, 96);
        QPrinter& printer = printing.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Pdf(QStringLiteral("out.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printing.SetBeforeJob([this](QPrinter& p, int job) {
            p.setOutputFileName(Pdf(QStringLiteral("job%1.pdf").arg(job)));
        });
    }

    QString Pdf(const QString& name) const { return dir.File(name); }
    QString Job(int i) const { return Pdf(QStringLiteral("job%1.pdf").arg(i)); }

    qint64 AddText(const QString& text, const QString& notes) {
        edit.SetPlainText(text);
        return clips
            .AddClip(text, QString::number(edit.ToRtf().size()), false, notes, kCat, {},
                     cliptype::kText, QStringLiteral("Editor"))
            .ClipId;
    }
    qint64 AddPicture(const QImage& image, const QString& notes) {
        images.SetBitmap(image);
        return clips
            .AddClip(QStringLiteral("Picture"), QStringLiteral("1"), false, notes, kCat, {},
                     cliptype::kBitmap, QStringLiteral("Paint"))
            .ClipId;
    }
    void FillEditor(int lines) {
        QTextCursor c(&host.editor);
        for (int i = 1; i <= lines; ++i) {
            if (i > 1) {
                c.insertBlock();
            }
            c.insertText(QStringLiteral("Row%1").arg(i, 3, 10, QLatin1Char('0')));
        }
    }
    int PagesOfShownPane() {
        QPrinter probe(QPrinter::HighResolution);
        probe.setOutputFormat(QPrinter::PdfFormat);
        probe.setPageSize(QPageSize(QPageSize::A4));
        probe.setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Inch);
        return printing.BuildShownPane(probe)->PageCount();
    }

    testsupport::TempDir dir;
    TClipStore store;
    TEditCache edit;
    TImageCache images;
    TClips clips{store, edit, images};
    FakePrintHost host;
    TPrinting printing{host, clips};
};

bool HasRed(const QImage& page, QRect area) {
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() < 200 || c.green() > 60) {
                return false;
            }
        }
    }
    return true;
}

class SelectedClips : public PrintingTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SelectedClips, EachClipIsItsOwnJobInListOrder) {
    const bool withComments = GetParam();
    QImage red(96, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Stored in another order than the list shows them.
    const qint64 charlie =
        AddText(QStringLiteral("Charlie body"), QStringLiteral("note of charlie"));
    const qint64 bravo = AddPicture(red, QStringLiteral("note of bravo"));
    const qint64 alpha = AddText(QStringLiteral("Alpha body"), QStringLiteral("note of alpha"));
    host.selected = {alpha, bravo, charlie};
    const QByteArray alphaPayload = clips.ReadPayload(alpha);

    EXPECT_EQ(printing.PrintSelectedClips(printing.Printer(), withComments), 3);

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pdfprobe::Info(Job(i), QStringLiteral("Title")), kPrintJobTitle) << i;
    }
    EXPECT_FALSE(QFile::exists(Job(3)));
    const QString first = pdfprobe::Text(Job(0));
    const QString second = pdfprobe::Text(Job(1));
    const QString third = pdfprobe::Text(Job(2));
    EXPECT_TRUE(first.contains(QStringLiteral("Alpha body")));
    EXPECT_TRUE(third.contains(QStringLiteral("Charlie body")));
    EXPECT_FALSE(first.contains(QStringLiteral("Charlie")));
    EXPECT_EQ(first.contains(QStringLiteral("Comments:")), withComments);
    EXPECT_EQ(first.contains(QStringLiteral("note of alpha")), withComments);
    EXPECT_EQ(third.contains(QStringLiteral("note of charlie")), withComments);
    EXPECT_EQ(second.contains(QStringLiteral("note of bravo")), withComments);
    EXPECT_FALSE(second.contains(QStringLiteral("Comments:")));

    // The picture: one inch from the corner, one inch by half an inch.
    const QImage page = pdfprobe::Render(Job(1), 1, 72);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(HasRed(page, QRect(74, 74, 68, 32)));
    EXPECT_FALSE(HasRed(page, QRect(60, 60, 4, 4)));

    // Printing is no edit: payloads and comments stay as stored.
    EXPECT_EQ(clips.ReadPayload(alpha), alphaPayload);
    EXPECT_EQ(clips.ReadClip(alpha)->Notes, QStringLiteral("note of alpha"));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutComments, SelectedClips, ::testing::Bool());

TEST_F(PrintingTest, PictureThatCannotBeDecodedIsSkipped) {
    QImage blue(10, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const qint64 broken = AddPicture(blue, {});
    store.Execute(QStringLiteral("UPDATE BLOBS SET ITEM = ? WHERE ClipID = ?"),
                  {QByteArray("not a bitmap"), broken});
    const qint64 text = AddText(QStringLiteral("Survivor"), {});
    host.selected = {broken, text};

    EXPECT_EQ(printing.PrintSelectedClips(printing.Printer(), false), 1);
    EXPECT_TRUE(pdfprobe::Text(Job(0)).contains(QStringLiteral("Survivor")));
    EXPECT_FALSE(QFile::exists(Job(1)));
}

TEST_F(PrintingTest, SelectedClipsCommandAsksAboutCommentsOnlyAfterThePrintDialog) {
    host.selected = {AddText(QStringLiteral("Asked body"), QStringLiteral("asked note"))};
    hwui::TScriptedMessages messages;
    QStringList dialogs;
    hwui::TScriptedDialogs script([&](QDialog& d) {
        dialogs << d.metaObject()->className();
        return int(QDialog::Rejected);
    });

    printing.PrintSelectedClips1Click();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("QPrintDialog")});
    EXPECT_TRUE(messages.Shown().isEmpty());
    EXPECT_FALSE(QFile::exists(Job(0)));

    script.SetHandler([](QDialog&) { return int(QDialog::Accepted); });
    messages.QueueAnswer(hwui::Answer::No);
    printing.PrintSelectedClips1Click();
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown()[0].text, QStringLiteral("Print comments with each clip ?"));
    EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Confirmation);
    EXPECT_EQ(messages.Shown()[0].buttons, hwui::Buttons::YesNo);
    const QString printed = pdfprobe::Text(Job(0));
    EXPECT_TRUE(printed.contains(QStringLiteral("Asked body")));
    EXPECT_FALSE(printed.contains(QStringLiteral("asked note")));

    messages.QueueAnswer(hwui::Answer::Yes);
    printing.PrintSelectedClips1Click();
    EXPECT_TRUE(pdfprobe::Text(Job(1)).contains(QStringLiteral("asked note")));

    // Nothing selected: nothing to print, nothing asked.
    host.selected.clear();
    const int runs = script.Runs();
    printing.PrintSelectedClips1Click();
    EXPECT_EQ(script.Runs(), runs);
}

TEST_F(PrintingTest, PrintDialogIsPresetToAllPagesAndPrintsTheChosenRange) {
    FillEditor(150);
    const int pages = PagesOfShownPane();
    ASSERT_GE(pages, 3);
    int min = 0, max = 0;
    bool rangeOffered = false;
    hwui::TScriptedDialogs script([&](QDialog& d) {
        auto& dialog = static_cast<QPrintDialog&>(d);
        min = dialog.minPage();
        max = dialog.maxPage();
        rangeOffered = dialog.testOption(QAbstractPrintDialog::PrintPageRange);
        QPageRanges second;
        second.addPage(2);
        dialog.printer()->setPrintRange(QPrinter::PageRange);
        dialog.printer()->setPageRanges(second);
        return int(QDialog::Accepted);
    });
    printing.Print1Click();
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, pages);
    EXPECT_TRUE(rangeOffered);
    const QString job = Job(0);
    ASSERT_EQ(pdfprobe::Pages(job), 1);
    EXPECT_EQ(pdfprobe::Info(job, QStringLiteral("Title")), kPrintJobTitle);
    const QString text = pdfprobe::Text(job);
    EXPECT_TRUE(text.contains(QStringLiteral("Page 2")));
    EXPECT_FALSE(text.contains(QStringLiteral("Row001")));
}

TEST_F(PrintingTest, CancelledPrintDialogPrintsNothing) {
    FillEditor(3);
    hwui::TScriptedDialogs script([](QDialog&) { return int(QDialog::Rejected); });
    printing.Print1Click();
    EXPECT_EQ(script.Runs(), 1);
    EXPECT_FALSE(QFile::exists(Job(0)));

    host.pane = TPrintPane::None;
    printing.Print1Click();
    printing.PrintPreview1Click();
    EXPECT_EQ(script.Runs(), 1);
}

TEST_F(PrintingTest, PreviewShowsEveryPageOfTheShownPaneFittedToTheWindow) {
    FillEditor(150);
    const int pages = PagesOfShownPane();
    struct Seen {
        QString title;
        int pages = -1;
        QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
    } seen;
    hwui::TScriptedDialogs script([&](QDialog& d) {
        seen.title = d.windowTitle();
        if (auto* preview = d.findChild<QPrintPreviewWidget*>()) {
            seen.pages = preview->pageCount();
            seen.zoom = preview->zoomMode();
        }
        return int(QDialog::Rejected);
    });
    printing.PrintPreview1Click();
    EXPECT_EQ(seen.title, QStringLiteral("Print Preview"));
    EXPECT_EQ(seen.pages, pages);
    EXPECT_EQ(seen.zoom, QPrintPreviewWidget::FitInView);

    host.pane = TPrintPane::Comments;
    host.comments = QStringLiteral("one\ntwo");
    printing.PrintPreview1Click();
    EXPECT_EQ(seen.pages, 1);
}

TEST_F(PrintingTest, PageSetupIsKeptForLaterJobs) {
    QString title;
    hwui::TScriptedDialogs script([&](QDialog& d) {
        title = d.windowTitle();
        if (auto* setup = qobject_cast<QPageSetupDialog*>(&d)) {
            setup->printer()->setPageOrientation(QPageLayout::Landscape);
            setup->printer()->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Inch);
        }
        return int(QDialog::Accepted);
    });
    printing.PageSetup1Click();
    EXPECT_EQ(title, QStringLiteral("Page Setup"));

    host.pane = TPrintPane::Comments;
    host.comments = QStringLiteral("margin test");
    printing.Print1Click();
    const QString job = Job(0);
    ASSERT_EQ(pdfprobe::Pages(job), 1);
    // Landscape A4.
    EXPECT_TRUE(
        pdfprobe::Info(job, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595")))
        << pdfprobe::Info(job, QStringLiteral("Page size")).toStdString();
    bool found = false;
    for (const auto& w : pdfprobe::Words(job)) {
        if (w.text == QStringLiteral("margin")) {
            found = true;
            EXPECT_NEAR(w.box.left(), 144.0, 2.0);
            EXPECT_NEAR(w.box.top(), 144.0, 4.0);
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
