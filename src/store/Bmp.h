#pragma once
// Windows BMP file images written byte for byte by our own writer, so that a stored "Bitmap"
// payload is the same on every system and every run.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <stdexcept>

// A picture that cannot be written in the asked form.
class EImageError : public std::runtime_error {
  public:
    explicit EImageError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString Message() const { return message_; }

  private:
    QString message_;
};

namespace bmp {

inline constexpr int kFileHeaderSize = 14;
inline constexpr int kInfoHeaderSize = 40;

// BITMAPFILEHEADER + BITMAPINFOHEADER, bottom-up rows padded to 4 bytes, no compression (BI_RGB),
// no colour table, resolution fields 0. 24 bits per pixel unless some pixel is not fully
// opaque; then 32 bits with the straight (not premultiplied) alpha in each pixel's fourth
// byte. Throws EImageError for a null image or one too large for the format.
QByteArray Write(const QImage& image);

// The length of what Write gives for `image`, without writing it. Throws as Write does.
qint64 FileSize(const QImage& image);

// Reads a BMP file image. The 32-bit uncompressed form above keeps its alpha (all-zero alpha
// bytes, as many writers leave them, mean opaque); every other form is read by Qt's decoder.
// A null image when the bytes are no readable BMP.
QImage Read(const QByteArray& bytes);

}  // namespace bmp
