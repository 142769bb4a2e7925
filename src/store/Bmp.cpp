#include "Bmp.h"

#include <QtEndian>
#include <cstring>
#include <limits>

namespace bmp {

namespace {

constexpr quint32 kBiRgb = 0;
constexpr qint64 kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

void PutU16(char*& out, quint16 value) {
    qToLittleEndian(value, out);
    out += 2;
}

void PutU32(char*& out, quint32 value) {
    qToLittleEndian(value, out);
    out += 4;
}

void PutI32(char*& out, qint32 value) {
    qToLittleEndian(value, out);
    out += 4;
}

bool HasTranslucentPixel(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return false;
    }
    // Premultiplying leaves alpha as it is: no copy of a large picture just to look at it.
    const bool direct = image.format() == QImage::Format_ARGB32 ||
                        image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage argb = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                return true;
            }
        }
    }
    return false;
}

quint16 U16At(const QByteArray& bytes, qint64 offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 U32At(const QByteArray& bytes, qint64 offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

qint32 I32At(const QByteArray& bytes, qint64 offset) {
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// The 32-bit BI_RGB form with a 40-byte info header, the one form whose alpha Qt's decoder
// drops.
bool Is32BitRgb(const QByteArray& bytes) {
    return bytes.size() >= kHeadersSize && U32At(bytes, kFileHeaderSize) == kInfoHeaderSize &&
           U16At(bytes, kFileHeaderSize + 12) == 1 && U16At(bytes, kFileHeaderSize + 14) == 32 &&
           U32At(bytes, kFileHeaderSize + 16) == kBiRgb;
}

// Reads the form of Is32BitRgb; a null image when its numbers do not fit the bytes.
QImage Read32(const QByteArray& bytes) {
    const qint64 width = I32At(bytes, kFileHeaderSize + 4);
    const qint32 rawHeight = I32At(bytes, kFileHeaderSize + 8);
    const bool topDown = rawHeight < 0;
    const qint64 height = topDown ? -qint64(rawHeight) : qint64(rawHeight);
    const qint64 offset = U32At(bytes, 10);
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() ||
        height > std::numeric_limits<int>::max() || offset < kHeadersSize) {
        return {};
    }
    const qint64 rowBytes = width * 4;
    if (height > (bytes.size() - offset) / rowBytes) {
        return {};  // truncated: the rows do not fit in the bytes given
    }
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull()) {
        return {};
    }
    bool anyAlpha = false;
    for (qint64 row = 0; row < height; ++row) {
        const auto* in =
            reinterpret_cast<const uchar*>(bytes.constData() + offset + row * rowBytes);
        const int y = int(topDown ? row : height - 1 - row);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (qint64 x = 0; x < width; ++x, in += 4) {
            out[x] = qRgba(in[2], in[1], in[0], in[3]);
            anyAlpha = anyAlpha || in[3] != 0;
        }
    }
    if (!anyAlpha) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    return image;
}

}  // namespace

namespace {

qint64 RowBytes(qint64 width, bool alpha) {
    return (width * (alpha ? 4 : 3) + 3) & ~qint64(3);
}

qint64 FileSizeOf(const QImage& image, bool alpha) {
    const qint64 fileSize = kHeadersSize + RowBytes(image.width(), alpha) * image.height();
    if (fileSize > std::numeric_limits<quint32>::max()) {
        throw EImageError(QStringLiteral("The picture is too large to be saved as a bitmap."));
    }
    return fileSize;
}

void CheckNotNull(const QImage& image) {
    if (image.isNull()) {
        throw EImageError(QStringLiteral("The picture is empty and cannot be saved as a bitmap."));
    }
}

}  // namespace

qint64 FileSize(const QImage& image) {
    CheckNotNull(image);
    return FileSizeOf(image, HasTranslucentPixel(image));
}

QByteArray Write(const QImage& image) {
    CheckNotNull(image);
    const bool alpha = HasTranslucentPixel(image);
    const qint64 fileSize = FileSizeOf(image, alpha);
    const QImage source =
        image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (source.isNull()) {
        throw EImageError(QStringLiteral("Out of memory while saving the picture as a bitmap."));
    }
    const qint64 width = source.width();
    const qint64 height = source.height();
    const int bytesPerPixel = alpha ? 4 : 3;
    const qint64 rowBytes = RowBytes(width, alpha);
    const qint64 imageSize = rowBytes * height;

    QByteArray out(fileSize, Qt::Uninitialized);
    char* p = out.data();
    // BITMAPFILEHEADER
    *p++ = 'B';
    *p++ = 'M';
    PutU32(p, quint32(fileSize));
    PutU16(p, 0);
    PutU16(p, 0);
    PutU32(p, quint32(kHeadersSize));
    // BITMAPINFOHEADER
    PutU32(p, kInfoHeaderSize);
    PutI32(p, qint32(width));
    PutI32(p, qint32(height));  // positive: bottom-up
    PutU16(p, 1);
    PutU16(p, quint16(bytesPerPixel * 8));
    PutU32(p, kBiRgb);
    PutU32(p, quint32(imageSize));
    PutI32(p, 0);  // resolution left unspecified: the bytes must not depend on the screen
    PutI32(p, 0);
    PutU32(p, 0);
    PutU32(p, 0);

    for (qint64 row = 0; row < height; ++row) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(int(height - 1 - row)));
        char* line = p;
        for (qint64 x = 0; x < width; ++x) {
            const QRgb c = in[x];
            *p++ = char(qBlue(c));
            *p++ = char(qGreen(c));
            *p++ = char(qRed(c));
            if (alpha) {
                *p++ = char(qAlpha(c));
            }
        }
        const qint64 padding = rowBytes - (p - line);
        std::memset(p, 0, size_t(padding));
        p += padding;
    }
    return out;
}

QImage Read(const QByteArray& bytes) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        return {};
    }
    return Is32BitRgb(bytes) ? Read32(bytes) : QImage::fromData(bytes, "BMP");
}

}  // namespace bmp
