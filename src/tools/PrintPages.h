#pragma once
// Page building for printing: what one pane or one clip looks like on paper, laid out for one
// device (a printer, the preview's printer or a PDF writer) and painted page by page. Nothing
// here opens a dialog, so tests print to PDF and read the pages back.

#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageRanges>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

// Every print job carries this title.
inline const QString kPrintJobTitle = QStringLiteral("Hoardwell Document");

// The decoration and margins of the pages. Lengths are inches.
struct TPageDecor {
    QMarginsF margins{1.0, 1.0, 1.0, 1.0};  // left, top, right, bottom
    QString header;
    QString footer;
    bool pageNumbers = true;
    QString pageNumberText = QStringLiteral("Page %d");
    QFont headerFont;
    QFont footerFont;
    QFont pageNumberFont;
    double headerMargin = 0.5;   // paper top to the header's top
    double footerMargin = 0.75;  // paper bottom to the footer's bottom

    // The preview's pages: header Times New Roman 18 pt bold, footer and page numbers Times
    // New Roman 10 pt italic, margins of one inch.
    static TPageDecor Preview();
    // A job sent straight to the printer: no header, footer or numbers; one inch at the left,
    // top and bottom, three quarters at the right.
    static TPageDecor Plain();
};

// "Page %d" with the number put in.
QString PageNumberLabel(const QString& format, int pageNumber);

// The gap between two comment lines: the font's height h in device pixels plus h div 3.
int CommentLineStep(const QFont& font, QPagedPaintDevice& device);

// The comment lines of a text, CR LF, CR and LF alike.
QStringList CommentLines(const QString& text);

// What is put on paper.
struct TPrintContent {
    enum class TKind { Empty, Document, Picture, Comments };
    TKind kind = TKind::Empty;

    // Document: laid out over as many pages as it needs inside the margins (not owned; only
    // read while the pages are built).
    const QTextDocument* document = nullptr;

    // Picture: printed at the size it has on a screen of `screenDpiX` x `screenDpiY`, its
    // top-left corner `pictureOffset` inches from the paper's left and top edges; shrunk to
    // the paper when larger.
    QImage picture;
    double screenDpiX = 96;
    double screenDpiY = 96;
    double pictureOffset = 0.5;

    // Comments: lines in `commentFont` from the top-left margin (or under the picture).
    QStringList commentLines;
    QFont commentFont;
    // Screen pixels between the picture's bottom and the first comment line.
    int commentGapBelowPicture = 30;
};

// The pages of one content for one device. The device's page size must be final before the
// pages are built; it is painted with its origin at the paper's top-left corner (see
// PreparePrintDevice).
class TPrintPages {
  public:
    TPrintPages(const TPrintContent& content, const TPageDecor& decor, QPagedPaintDevice& device);
    ~TPrintPages();
    TPrintPages(const TPrintPages&) = delete;
    TPrintPages& operator=(const TPrintPages&) = delete;

    int PageCount() const;
    // Paints page `index` (from 0) with its header, footer and number.
    void PaintPage(QPainter& painter, int index) const;

    // The inside of the margins, in device pixels.
    QRectF TextRect() const { return textRect_; }

  private:
    struct TItem {
        QPointF pos;  // top-left of a text line
        QString text;
        QRectF imageRect;
        bool image = false;
    };
    void LayOutLines(const QStringList& lines, double firstTop);
    void PaintDecor(QPainter& painter, int index) const;

    TPageDecor decor_;
    QPagedPaintDevice& device_;
    double dpiX_ = 96;
    double dpiY_ = 96;
    QRectF paper_;
    QRectF textRect_;
    QFont commentFont_;
    QImage picture_;
    std::unique_ptr<QTextDocument> doc_;  // laid out for the device
    int docPages_ = 0;
    std::vector<std::vector<TItem>> itemPages_;
};

// Makes the device paint from the paper's corner (full-page mode). Keeps the page size,
// orientation and margins.
void PreparePrintDevice(QPagedPaintDevice& device);

// Paints the pages on the device as one job: the pages in `ranges` (all when empty), each
// `copies` times. False when the device cannot be opened for painting. Pages past the end
// of a range are skipped; a range with no page paints nothing and answers true.
bool RenderPages(QPagedPaintDevice& device, const TPrintPages& pages,
                 const QPageRanges& ranges = {}, int copies = 1);

// A stored text clip as it is printed on its own: the RTF payload, and with `comments` the
// lines "", "", "Comments:", "" and the comment lines appended in `commentFont`, plain and
// black.
std::unique_ptr<QTextDocument> ClipPrintDocument(const QByteArray& rtfPayload,
                                                 const QString* comments, const QFont& commentFont);

// A framed sheet of `size` standing in for a metafile, which is not drawn on this platform.
QImage MetafilePrintStandIn(QSize size);
