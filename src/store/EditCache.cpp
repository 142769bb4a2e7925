#include "EditCache.h"

#include <QTextCharFormat>
#include <QTextCursor>

#include "rtf/Rtf.h"

namespace {

constexpr int kFallbackPointSize = 10;

QTextCharFormat ClipFormat(const QFont& font) {
    QTextCharFormat format;
    format.setFontFamilies(QStringList{font.family()});
    format.setFontPointSize(font.pointSizeF());
    format.setForeground(QColor(Qt::black));
    return format;
}

}  // namespace

TEditCache::TEditCache() {
    font_.setPointSize(kFallbackPointSize);
    doc_.setDefaultFont(font_);
    doc_.setUndoRedoEnabled(false);
}

void TEditCache::SetPlainMode(bool on) {
    plainMode_ = on;
}

void TEditCache::SetDefaultFont(const QString& family, int pointSize) {
    QFont font(family);
    font.setPointSize(pointSize > 0 ? pointSize : font_.pointSize());
    font_ = font;
    doc_.setDefaultFont(font_);
}

void TEditCache::SetPlainText(const QString& text) {
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc_.clear();
    doc_.setDefaultFont(font_);
    QTextCursor cursor(&doc_);
    const QTextCharFormat format = ClipFormat(font_);
    cursor.setBlockCharFormat(format);
    cursor.insertText(normalised, format);
}

void TEditCache::LoadRtf(const QByteArray& bytes) {
    doc_.clear();
    rtf::Read(bytes, doc_);
    if (plainMode_) {
        SetPlainText(PlainTextOf(doc_));
    }
}

QByteArray TEditCache::ToRtf() const {
    return rtf::Write(doc_);
}

QString TEditCache::PlainText() const {
    return PlainTextOf(doc_);
}

void TEditCache::Clear() {
    doc_.clear();
    doc_.setDefaultFont(font_);
}

QString TEditCache::PlainTextOf(const QTextDocument& doc) {
    // As the stored RTF's plain text reads: list numbers included.
    return rtf::DocumentText(doc);
}
