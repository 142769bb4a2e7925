#include "ImageCache.h"

#include <QtEndian>
#include <climits>

namespace {

// EMR_HEADER: record type 1, at least 88 bytes, the signature " EMF" at offset 40.
constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmfSignature = 0x464D4520;
constexpr qint64 kEmfHeaderMinSize = 88;

quint32 U32At(const QByteArray& bytes, qint64 offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

qint32 I32At(const QByteArray& bytes, qint64 offset) {
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

}  // namespace

void TImageCache::Clear() {
    kind_ = TKind::Empty;
    bitmap_ = QImage();
    metafile_.clear();
}

void TImageCache::SetBitmap(const QImage& image) {
    Clear();
    if (!image.isNull()) {
        kind_ = TKind::Bitmap;
        bitmap_ = image;
    }
}

void TImageCache::SetMetafile(const QByteArray& emf) {
    Clear();
    if (!emf.isEmpty()) {
        kind_ = TKind::Metafile;
        metafile_ = emf;
    }
}

QSize TImageCache::PictureSize() const {
    switch (kind_) {
        case TKind::Bitmap:
            return bitmap_.size();
        case TKind::Metafile: {
            if (!IsEmf(metafile_)) {
                return {};
            }
            // rclBounds: inclusive left, top, right, bottom
            const qint64 w = qint64(I32At(metafile_, 16)) - I32At(metafile_, 8) + 1;
            const qint64 h = qint64(I32At(metafile_, 20)) - I32At(metafile_, 12) + 1;
            if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX) {
                return {};
            }
            return QSize(int(w), int(h));
        }
        case TKind::Empty:
            break;
    }
    return {};
}

QByteArray TImageCache::ToBmp() const {
    if (kind_ != TKind::Bitmap) {
        throw EImageError(QStringLiteral("There is no bitmap to save."));
    }
    return bmp::Write(bitmap_);
}

bool TImageCache::FromBmp(const QByteArray& bytes) {
    SetBitmap(bmp::Read(bytes));
    return kind_ == TKind::Bitmap;
}

QByteArray TImageCache::ToEmf() const {
    if (kind_ != TKind::Metafile) {
        throw EImageError(QStringLiteral("There is no metafile to save."));
    }
    if (!IsEmf(metafile_)) {
        throw EImageError(QStringLiteral("The metafile is not valid and cannot be saved."));
    }
    return metafile_;
}

bool TImageCache::FromEmf(const QByteArray& bytes) {
    if (!IsEmf(bytes)) {
        Clear();
        return false;
    }
    SetMetafile(bytes);
    return true;
}

bool TImageCache::IsEmf(const QByteArray& bytes) {
    return bytes.size() >= kEmfHeaderMinSize && U32At(bytes, 0) == kEmrHeader &&
           U32At(bytes, 4) >= kEmfHeaderMinSize && U32At(bytes, 40) == kEmfSignature;
}
