#include "tools/Printing.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTextDocument>

#include "dialogs/MessageBox.h"
#include "store/Clips.h"
#include "store/ImageCache.h"

namespace {

const QString kPrintFailed = QStringLiteral("The document could not be printed.");

// The pages the print dialog asked for; empty means all.
QPageRanges ChosenPages(const QPrinter& printer) {
    return printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
}

// Copies the printer system cannot make itself are painted by us.
int CopiesToPaint(const QPrinter& printer) {
    return printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
}

}  // namespace

TPrinting::TPrinting(IPrintHost& host, TClips& clips) : host_(host), clips_(clips) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        screenDpiX_ = screen->logicalDotsPerInchX();
        screenDpiY_ = screen->logicalDotsPerInchY();
    }
}

TPrinting::~TPrinting() = default;

QPrinter& TPrinting::Printer() {
    // Made on first use: asking the print system for its printers costs time at start-up.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPageOrientation(QPageLayout::Portrait);
        printer_->setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Inch);
        printer_->setDocName(kPrintJobTitle);
    }
    return *printer_;
}

void TPrinting::SetHeaderFooter(const QString& header, const QString& footer) {
    header_ = header;
    footer_ = footer;
}

void TPrinting::SetScreenDpi(double x, double y) {
    screenDpiX_ = x;
    screenDpiY_ = y;
}

TPageDecor TPrinting::PreviewDecor(const QPagedPaintDevice& device) const {
    TPageDecor decor = TPageDecor::Preview();
    decor.margins = device.pageLayout().margins(QPageLayout::Inch);
    decor.header = header_;
    decor.footer = footer_;
    return decor;
}

std::unique_ptr<TPrintPages> TPrinting::BuildShownPane(QPagedPaintDevice& device) {
    TPrintContent content;
    switch (host_.ShownPane()) {
        case TPrintPane::None:
            break;
        case TPrintPane::Editor:
            content.kind = TPrintContent::TKind::Document;
            content.document = host_.EditorDocument();
            break;
        case TPrintPane::Picture:
            content.kind = TPrintContent::TKind::Picture;
            content.picture = host_.ShownPicture();
            content.screenDpiX = screenDpiX_;
            content.screenDpiY = screenDpiY_;
            content.pictureOffset = 0.5;
            break;
        case TPrintPane::Comments:
            content.kind = TPrintContent::TKind::Comments;
            content.commentLines = CommentLines(host_.CommentsText());
            content.commentFont = host_.CommentFont();
            break;
    }
    const TPageDecor decor = PreviewDecor(device);
    PreparePrintDevice(device);
    return std::make_unique<TPrintPages>(content, decor, device);
}

bool TPrinting::PrintJob(QPrinter& printer, const TPrintPages& pages, const QPageRanges& ranges,
                         int copies) {
    if (beforeJob_) {
        beforeJob_(printer, jobs_);
    }
    ++jobs_;
    printer.setDocName(kPrintJobTitle);
    if (!RenderPages(printer, pages, ranges, copies)) {
        hwui::Error(host_.PrintDialogParent(), kPrintFailed);
        return false;
    }
    return true;
}

void TPrinting::Print1Click() {
    if (host_.ShownPane() == TPrintPane::None) {
        return;
    }
    QPrinter& printer = Printer();
    const int pageCount = BuildShownPane(printer)->PageCount();
    if (pageCount < 1) {
        return;
    }
    QPrintDialog dialog(&printer, host_.PrintDialogParent());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, pageCount);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(1, pageCount);
    if (hwui::ExecDialog(dialog) != QDialog::Accepted) {
        return;
    }
    // The dialog may have changed the printer or the paper: lay out again for it.
    const auto pages = BuildShownPane(printer);
    PrintJob(printer, *pages, ChosenPages(printer), CopiesToPaint(printer));
}

void TPrinting::PrintPreview1Click() {
    if (host_.ShownPane() == TPrintPane::None) {
        return;
    }
    QPrinter& printer = Printer();
    printer.setDocName(kPrintJobTitle);
    // A range chosen for an earlier job must not hide pages from the preview.
    printer.setPrintRange(QPrinter::AllPages);
    QPrintPreviewDialog dialog(&printer, host_.PrintDialogParent());
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    QObject::connect(
        &dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* target) {
            const auto pages = BuildShownPane(*target);
            if (!RenderPages(*target, *pages, ChosenPages(*target), CopiesToPaint(*target))) {
                hwui::Error(host_.PrintDialogParent(), kPrintFailed);
            }
        });
    if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
        preview->setZoomMode(QPrintPreviewWidget::FitInView);
    }
    hwui::ExecDialog(dialog);
}

void TPrinting::PageSetup1Click() {
    QPrinter& printer = Printer();
    // The dialog edits the margins, which full-page painting would hide from it.
    printer.setFullPage(false);
    QPageSetupDialog dialog(&printer, host_.PrintDialogParent());
    dialog.setWindowTitle(QStringLiteral("Page Setup"));
    hwui::ExecDialog(dialog);
}

void TPrinting::PrintSelectedClips1Click() {
    // With nothing selected there is nothing to ask about.
    if (host_.SelectedClipIds().isEmpty()) {
        return;
    }
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, host_.PrintDialogParent());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    printer.setPrintRange(QPrinter::AllPages);
    if (hwui::ExecDialog(dialog) != QDialog::Accepted) {
        return;
    }
    const bool withComments =
        hwui::Ask(host_.PrintDialogParent(), hwui::Kind::Confirmation,
                  QStringLiteral("Print comments with each clip ?"), hwui::Buttons::YesNo,
                  hwui::Answer::Yes) == hwui::Answer::Yes;
    PrintSelectedClips(printer, withComments);
}

int TPrinting::PrintSelectedClips(QPrinter& printer, bool withComments) {
    const QFont commentFont = host_.CommentFont();
    int printed = 0;
    for (const qint64 id : host_.SelectedClipIds()) {
        const auto record = clips_.ReadClip(id);
        if (!record) {
            continue;  // deleted meanwhile
        }
        const QByteArray payload = clips_.ReadPayload(id);
        const QString& notes = record->Notes;
        TPrintContent content;
        std::unique_ptr<QTextDocument> doc;
        if (cliptype::Is(record->Type, cliptype::kBitmap) ||
            cliptype::Is(record->Type, cliptype::kMetafile)) {
            TImageCache picture;
            const bool metafile = cliptype::Is(record->Type, cliptype::kMetafile);
            if (!(metafile ? picture.FromEmf(payload) : picture.FromBmp(payload))) {
                continue;  // a picture that cannot be decoded is not printed
            }
            content.kind = TPrintContent::TKind::Picture;
            content.picture =
                metafile ? MetafilePrintStandIn(picture.PictureSize()) : picture.Bitmap();
            content.screenDpiX = screenDpiX_;
            content.screenDpiY = screenDpiY_;
            content.pictureOffset = 1.0;
            if (withComments) {
                content.commentLines = CommentLines(notes);
            }
        } else {
            doc = ClipPrintDocument(payload, withComments ? &notes : nullptr, commentFont);
            content.kind = TPrintContent::TKind::Document;
            content.document = doc.get();
        }
        content.commentFont = commentFont;
        PreparePrintDevice(printer);
        const TPrintPages pages(content, TPageDecor::Plain(), printer);
        if (!PrintJob(printer, pages, {}, CopiesToPaint(printer))) {
            break;
        }
        ++printed;
        QCoreApplication::processEvents();
    }
    return printed;
}
