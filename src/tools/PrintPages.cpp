#include "tools/PrintPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "rtf/Rtf.h"

namespace {

QFont MakeFont(const QString& family, int points, bool bold, bool italic) {
    QFont f(family);
    f.setPointSize(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}  // namespace

TPageDecor TPageDecor::Preview() {
    TPageDecor d;
    d.headerFont = MakeFont(QStringLiteral("Times New Roman"), 18, true, false);
    d.footerFont = MakeFont(QStringLiteral("Times New Roman"), 10, false, true);
    d.pageNumberFont = d.footerFont;
    return d;
}

TPageDecor TPageDecor::Plain() {
    TPageDecor d = Preview();
    d.margins = QMarginsF(1.0, 1.0, 0.75, 1.0);
    d.pageNumbers = false;
    return d;
}

QString PageNumberLabel(const QString& format, int pageNumber) {
    QString label = format;
    return label.replace(QLatin1String("%d"), QString::number(pageNumber));
}

int CommentLineStep(const QFont& font, QPagedPaintDevice& device) {
    const int h = std::abs(qRound(QFontMetricsF(font, &device).height()));
    return h + h / 3;
}

QStringList CommentLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

QImage MetafilePrintStandIn(QSize size) {
    const QSize s(std::clamp(size.width(), 16, 4000), std::clamp(size.height(), 16, 4000));
    QImage image(s, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::gray);
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Metafile"));
    return image;
}

void PreparePrintDevice(QPagedPaintDevice& device) {
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
        printer->setFullPage(true);
    } else {
        // Full-page mode keeps the margins, which the page decoration may still read.
        QPageLayout layout = device.pageLayout();
        layout.setMode(QPageLayout::FullPageMode);
        device.setPageLayout(layout);
    }
}

TPrintPages::TPrintPages(const TPrintContent& content, const TPageDecor& decor,
                         QPagedPaintDevice& device)
    : decor_(decor), device_(device) {
    dpiX_ = device.logicalDpiX();
    dpiY_ = device.logicalDpiY();
    paper_ = QRectF(0, 0, device.width(), device.height());
    const QMarginsF& m = decor_.margins;
    textRect_ = QRectF(m.left() * dpiX_, m.top() * dpiY_,
                       std::max(1.0, paper_.width() - (m.left() + m.right()) * dpiX_),
                       std::max(1.0, paper_.height() - (m.top() + m.bottom()) * dpiY_));
    commentFont_ = content.commentFont;

    using K = TPrintContent::TKind;
    switch (content.kind) {
        case K::Empty:
            break;
        case K::Document: {
            if (content.document) {
                doc_.reset(content.document->clone());
            } else {
                doc_ = std::make_unique<QTextDocument>();
            }
            doc_->documentLayout()->setPaintDevice(&device);
            doc_->setDocumentMargin(0);
            doc_->setPageSize(textRect_.size());
            docPages_ = std::max(1, doc_->pageCount());
            break;
        }
        case K::Comments:
            itemPages_.emplace_back();
            LayOutLines(content.commentLines, textRect_.top());
            break;
        case K::Picture: {
            itemPages_.emplace_back();
            picture_ = content.picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QPointF origin(content.pictureOffset * dpiX_, content.pictureOffset * dpiY_);
            QSizeF size(picture_.width() * dpiX_ / std::max(1.0, content.screenDpiX),
                        picture_.height() * dpiY_ / std::max(1.0, content.screenDpiY));
            // A picture wider or taller than the paper is shrunk rather than cut off.
            const QSizeF room(std::max(1.0, paper_.width() - 2 * origin.x()),
                              std::max(1.0, paper_.height() - 2 * origin.y()));
            if (size.width() > room.width() || size.height() > room.height()) {
                size = size.scaled(room, Qt::KeepAspectRatio);
            }
            if (!picture_.isNull()) {
                TItem item;
                item.image = true;
                item.imageRect = QRectF(origin, size);
                itemPages_.back().push_back(item);
            }
            if (!content.commentLines.isEmpty()) {
                const double gap =
                    content.commentGapBelowPicture * dpiY_ / std::max(1.0, content.screenDpiY);
                LayOutLines(content.commentLines, origin.y() + size.height() + gap);
            }
            break;
        }
    }
}

TPrintPages::~TPrintPages() = default;

void TPrintPages::LayOutLines(const QStringList& lines, double firstTop) {
    const QFont font(commentFont_, &device_);
    const double height = QFontMetricsF(font, &device_).height();
    const int step = CommentLineStep(commentFont_, device_);
    double y = firstTop;
    auto place = [&](const QString& text) {
        // A line that would cross the bottom margin starts the next page, unless nothing
        // fits at all (then it is written where it is).
        if (y + height > textRect_.bottom() && y > textRect_.top()) {
            itemPages_.emplace_back();
            y = textRect_.top();
        }
        TItem item;
        item.pos = QPointF(textRect_.left(), y);
        item.text = text;
        itemPages_.back().push_back(item);
        y += step;
    };
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            place(QString());
            continue;
        }
        // Long lines wrap inside the margins instead of running off the paper.
        QTextLayout layout(line, font, &device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(textRect_.width());
            place(line.mid(l.textStart(), l.textLength()));
        }
        layout.endLayout();
    }
}

int TPrintPages::PageCount() const {
    return doc_ ? docPages_ : int(itemPages_.size());
}

void TPrintPages::PaintPage(QPainter& painter, int index) const {
    if (index < 0 || index >= PageCount()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (doc_) {
        const double h = textRect_.height();
        painter.translate(textRect_.left(), textRect_.top() - index * h);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, index * h, textRect_.width(), h);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(ctx.clip);
        doc_->documentLayout()->draw(&painter, ctx);
    } else {
        const QFont font(commentFont_, &device_);
        const double ascent = QFontMetricsF(font, &device_).ascent();
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (const TItem& item : itemPages_[size_t(index)]) {
            if (item.image) {
                painter.drawImage(item.imageRect, picture_);
            } else if (!item.text.isEmpty()) {
                painter.drawText(QPointF(item.pos.x(), item.pos.y() + ascent), item.text);
            }
        }
    }
    painter.restore();
    PaintDecor(painter, index);
}

void TPrintPages::PaintDecor(QPainter& painter, int index) const {
    painter.save();
    painter.setPen(Qt::black);
    const double left = textRect_.left();
    const double width = textRect_.width();
    if (!decor_.header.isEmpty()) {
        const QFont font(decor_.headerFont, &device_);
        painter.setFont(font);
        const QRectF box(left, decor_.headerMargin * dpiY_, width,
                         QFontMetricsF(font, &device_).height());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, decor_.header);
    }
    const double bottom = paper_.height() - decor_.footerMargin * dpiY_;
    if (!decor_.footer.isEmpty()) {
        const QFont font(decor_.footerFont, &device_);
        painter.setFont(font);
        const double h = QFontMetricsF(font, &device_).height();
        painter.drawText(QRectF(left, bottom - h, width, h),
                         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, decor_.footer);
    }
    if (decor_.pageNumbers) {
        const QFont font(decor_.pageNumberFont, &device_);
        painter.setFont(font);
        const double h = QFontMetricsF(font, &device_).height();
        painter.drawText(QRectF(left, bottom - h, width, h),
                         Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                         PageNumberLabel(decor_.pageNumberText, index + 1));
    }
    painter.restore();
}

bool RenderPages(QPagedPaintDevice& device, const TPrintPages& pages, const QPageRanges& ranges,
                 int copies) {
    std::vector<int> chosen;
    for (int i = 0; i < pages.PageCount(); ++i) {
        if (ranges.isEmpty() || ranges.contains(i + 1)) {
            chosen.push_back(i);
        }
    }
    if (chosen.empty()) {
        return true;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    bool first = true;
    for (int copy = 0; copy < std::max(1, copies); ++copy) {
        for (int index : chosen) {
            if (!first && !device.newPage()) {
                painter.end();
                return false;
            }
            first = false;
            pages.PaintPage(painter, index);
        }
    }
    return painter.end();
}

std::unique_ptr<QTextDocument> ClipPrintDocument(const QByteArray& rtfPayload,
                                                 const QString* comments,
                                                 const QFont& commentFont) {
    auto doc = std::make_unique<QTextDocument>();
    rtf::Read(rtfPayload, *doc);
    if (comments) {
        QFont plain(commentFont);
        plain.setBold(false);
        plain.setItalic(false);
        plain.setUnderline(false);
        plain.setStrikeOut(false);
        QTextCharFormat chars;
        chars.setFont(plain);
        chars.setForeground(Qt::black);
        QTextCursor cursor(doc.get());
        cursor.movePosition(QTextCursor::End);
        QStringList lines{QString(), QString(), QStringLiteral("Comments:"), QString()};
        lines += CommentLines(*comments);
        for (const QString& line : lines) {
            cursor.insertBlock(QTextBlockFormat(), chars);
            cursor.insertText(line, chars);
        }
    }
    return doc;
}
