#include "X11Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace platform {

namespace {
const QMimeData* Current() {
    QClipboard* cb = QGuiApplication::clipboard();
    return cb ? cb->mimeData(QClipboard::Clipboard) : nullptr;
}
}  // namespace

bool X11ClipboardWatch::AddListener(std::function<void()> onChange) {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) {
        return false;
    }
    RemoveListener();
    connection_ = QObject::connect(cb, &QClipboard::dataChanged, cb, std::move(onChange));
    return true;
}

void X11ClipboardWatch::RemoveListener() {
    if (connection_) {
        QObject::disconnect(connection_);
    }
}

bool X11Clipboard::OwnedByUs() const {
    QClipboard* cb = QGuiApplication::clipboard();
    return cb && cb->ownsClipboard();
}

bool X11Clipboard::MarkedSecret() const {
    const QMimeData* md = Current();
    return md && md->data(QStringLiteral("x-kde-passwordManagerHint")).trimmed() == "secret";
}

bool X11Clipboard::HasFormat(ClipFormat format) const {
    const QMimeData* md = Current();
    if (!md) {
        return false;
    }
    switch (format) {
        case ClipFormat::Text:
            return md->hasText();
        case ClipFormat::RichText:
            return md->hasFormat(QStringLiteral("text/rtf"));
        case ClipFormat::Html:
            return md->hasHtml();
        case ClipFormat::Bitmap:
            return md->hasImage();
        case ClipFormat::Metafile:
            return md->hasFormat(QStringLiteral("image/emf"));
        case ClipFormat::DroppedFiles:
            return md->hasUrls();
    }
    return false;
}

QString X11Clipboard::ReadText() const {
    const QMimeData* md = Current();
    return md ? md->text() : QString();
}

QByteArray X11Clipboard::ReadRichText() const {
    const QMimeData* md = Current();
    return md ? md->data(QStringLiteral("text/rtf")) : QByteArray();
}

QByteArray X11Clipboard::ReadHtmlFormat() const {
    const QMimeData* md = Current();
    return md ? md->html().toUtf8() : QByteArray();
}

QImage X11Clipboard::ReadBitmap() const {
    const QMimeData* md = Current();
    return md ? qvariant_cast<QImage>(md->imageData()) : QImage();
}

QByteArray X11Clipboard::ReadMetafile() const {
    const QMimeData* md = Current();
    return md ? md->data(QStringLiteral("image/emf")) : QByteArray();
}

QStringList X11Clipboard::ReadDroppedFiles() const {
    QStringList files;
    const QMimeData* md = Current();
    if (!md) {
        return files;
    }
    for (const QUrl& url : md->urls()) {
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    return files;
}

void X11Clipboard::Write(const ClipboardWrite& content) {
    auto* md = new QMimeData;
    if (content.text) {
        md->setText(*content.text);
    }
    if (content.rtf) {
        md->setData(QStringLiteral("text/rtf"), *content.rtf);
    }
    if (content.bitmap) {
        md->setImageData(*content.bitmap);
    }
    if (content.emf) {
        md->setData(QStringLiteral("image/emf"), *content.emf);
    }
    if (content.files) {
        QList<QUrl> urls;
        for (const QString& f : *content.files) {
            urls << QUrl::fromLocalFile(f);
        }
        md->setUrls(urls);
    }
    QGuiApplication::clipboard()->setMimeData(md, QClipboard::Clipboard);
}

}  // namespace platform
