#include "tools/ClipFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>

#include "rtf/Rtf.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"

namespace tools {

QString BuildMergedText(TClips& clips, TEditCache& cache, const std::vector<TMergeSource>& sources,
                        const QString& defFont, int defSize) {
    cache.SetPlainMode(false);
    cache.SetDefaultFont(defFont, defSize);
    QString merged;
    for (const TMergeSource& source : sources) {
        if (cliptype::Is(source.Type, cliptype::kBitmap) ||
            cliptype::Is(source.Type, cliptype::kMetafile)) {
            continue;
        }
        cache.LoadRtf(clips.ReadPayload(source.ClipId));
        merged += QStringLiteral("\r\n") + cache.PlainText();
    }
    // SetPlainText sets the whole text in the default font, black, with no style.
    cache.SetPlainText(merged);
    return merged;
}

bool HasSuffix(const QString& fileName, const QString& upperSuffix) {
    return QFileInfo(fileName).suffix().toUpper() == upperSuffix;
}

QString WriteFileBytes(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        return file.errorString();
    }
    return {};
}

QString WriteTextOrRtf(const QString& fileName, const QTextDocument& doc,
                       const QString& plainText) {
    if (HasSuffix(fileName, QStringLiteral("RTF"))) {
        return WriteFileBytes(fileName, rtf::Write(doc));
    }
    QString text = plainText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return WriteFileBytes(fileName, (text + QStringLiteral("\r\n")).toLocal8Bit());
}

QString SavePicture(const QString& fileName, const TImageCache& picture) {
    if (picture.IsEmpty()) {
        return QStringLiteral("There is no picture to save.");
    }
    try {
        if (HasSuffix(fileName, QStringLiteral("JPG"))) {
            QImage image;
            if (picture.Kind() == TImageCache::TKind::Bitmap) {
                image = picture.Bitmap();
            } else {
                // A metafile cannot be drawn here; its JPEG is a white page of its size.
                const QSize size =
                    picture.PictureSize().isEmpty() ? QSize(1, 1) : picture.PictureSize();
                image = QImage(size, QImage::Format_RGB32);
                image.fill(Qt::white);
            }
            // JPEG has no alpha: flatten onto white so transparent parts do not turn black.
            QImage flat(image.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            {
                QPainter painter(&flat);
                painter.drawImage(0, 0, image);
            }
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(90);
            writer.setProgressiveScanWrite(false);
            if (!writer.write(flat)) {
                return writer.errorString();
            }
            return WriteFileBytes(fileName, bytes);
        }
        if (picture.Kind() == TImageCache::TKind::Metafile) {
            return WriteFileBytes(fileName, picture.ToEmf());
        }
        return WriteFileBytes(fileName, picture.ToBmp());
    } catch (const EImageError& e) {
        return e.Message();
    }
}

}  // namespace tools
