#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>

#include "store/Bmp.h"
#include "store/ImageCache.h"

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        out.append(char(v));
    }
    return out;
}

QImage Image3x2(QImage::Format format) {
    QImage image(3, 2, format);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 255, 0));
    image.setPixel(2, 0, qRgb(0, 0, 255));
    image.setPixel(0, 1, qRgb(255, 255, 255));
    image.setPixel(1, 1, qRgb(0, 0, 0));
    image.setPixel(2, 1, qRgb(0x12, 0x34, 0x56));
    return image;
}

void ExpectSamePixels(const QImage& expected, const QImage& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            EXPECT_EQ(expected.pixel(x, y), actual.pixel(x, y)) << "at " << x << "," << y;
        }
    }
}

}  // namespace

// Every byte of a small opaque picture: headers, bottom-up rows, 3-byte row padding.
TEST(Bmp, OpaqueThreeByTwoIsExactly24BitBottomUp) {
    const QByteArray expected = Bytes({
        // BITMAPFILEHEADER: "BM", file size 78, reserved, pixel offset 54
        0x42,
        0x4D,
        0x4E,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0x36,
        0,
        0,
        0,
        // BITMAPINFOHEADER: 40, width 3, height 2, 1 plane, 24 bpp, BI_RGB, 24 image bytes,
        // resolution 0 x 0, no colour table
        0x28,
        0,
        0,
        0,
        3,
        0,
        0,
        0,
        2,
        0,
        0,
        0,
        1,
        0,
        0x18,
        0,
        0,
        0,
        0,
        0,
        0x18,
        0,
        0,
        0,  //
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        // bottom row first: white, black, #123456 (stored B G R), 3 bytes padding
        0xFF,
        0xFF,
        0xFF,
        0,
        0,
        0,
        0x56,
        0x34,
        0x12,
        0,
        0,
        0,
        // top row: red, green, blue
        0,
        0,
        0xFF,
        0,
        0xFF,
        0,
        0xFF,
        0,
        0,
        0,
        0,
        0,
    });
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
                                  QImage::Format_RGB888, QImage::Format_ARGB32_Premultiplied}) {
        EXPECT_EQ(bmp::Write(Image3x2(format)), expected) << "format " << int(format);
    }
}

TEST(Bmp, TranslucentPictureIs32BitWithStraightAlpha) {
    QImage image = Image3x2(QImage::Format_ARGB32);
    image.setPixel(2, 0, qRgba(0x20, 0x40, 0x60, 0x80));
    const QByteArray bytes = bmp::Write(image);
    ASSERT_EQ(bytes.size(), 54 + 3 * 4 * 2);
    EXPECT_EQ(bytes.mid(2, 4), Bytes({78, 0, 0, 0}));
    EXPECT_EQ(bytes.mid(28, 2), Bytes({32, 0}));                            // bits per pixel
    EXPECT_EQ(bytes.mid(30, 4), Bytes({0, 0, 0, 0}));                       // BI_RGB
    EXPECT_EQ(bytes.mid(34, 4), Bytes({24, 0, 0, 0}));                      // image bytes
    EXPECT_EQ(bytes.mid(54 + 12 + 8, 4), Bytes({0x60, 0x40, 0x20, 0x80}));  // top row, x = 2
    EXPECT_EQ(bytes.mid(54, 4), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));           // bottom row, x = 0

    ExpectSamePixels(image, bmp::Read(bytes));
    EXPECT_TRUE(bmp::Read(bytes).hasAlphaChannel());
}

TEST(Bmp, RoundTripsEveryRowPadding) {
    for (int width = 1; width <= 5; ++width) {
        for (bool translucent : {false, true}) {
            QImage image(width, 3, QImage::Format_ARGB32);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    image.setPixel(
                        x, y,
                        qRgba(x * 40, y * 70, (x + y) * 20, translucent && x == 0 ? 10 * y : 255));
                }
            }
            const QByteArray bytes = bmp::Write(image);
            const int bpp = translucent ? 4 : 3;
            EXPECT_EQ(bytes.size(), 54 + ((width * bpp + 3) & ~3) * 3) << width;
            SCOPED_TRACE(testing::Message() << "width " << width << " alpha " << translucent);
            ExpectSamePixels(image, bmp::Read(bytes));
        }
    }
}

// Many writers leave the fourth byte 0 in 32-bit BI_RGB; such a picture reads as opaque, not
// as invisible.
TEST(Bmp, AllZeroAlphaBytesReadAsOpaque) {
    QImage invisible(2, 2, QImage::Format_ARGB32);
    invisible.fill(qRgba(1, 2, 3, 0));
    const QByteArray bytes = bmp::Write(invisible);
    ASSERT_EQ(bytes.mid(28, 2), Bytes({32, 0}));
    const QImage read = bmp::Read(bytes);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.pixel(1, 1), qRgb(1, 2, 3));
}

TEST(Bmp, RejectsWhatItCannotWriteOrRead) {
    EXPECT_THROW(bmp::Write(QImage()), EImageError);
    EXPECT_TRUE(bmp::Read(QByteArray()).isNull());
    EXPECT_TRUE(bmp::Read(QByteArray("BM not a bitmap at all")).isNull());
    QImage translucent(4, 4, QImage::Format_ARGB32);
    translucent.fill(qRgba(9, 9, 9, 9));
    const QByteArray whole = bmp::Write(translucent);
    EXPECT_TRUE(bmp::Read(whole.left(whole.size() - 1)).isNull());  // a row cut short
}

TEST(ImageCache, HoldsOnePictureAndSerialisesIt) {
    TImageCache cache;
    EXPECT_THROW(cache.ToBmp(), EImageError);
    EXPECT_THROW(cache.ToEmf(), EImageError);

    const QImage image = Image3x2(QImage::Format_RGB32);
    cache.SetBitmap(image);
    EXPECT_EQ(cache.PictureSize(), QSize(3, 2));
    const QByteArray bytes = cache.ToBmp();
    EXPECT_EQ(bytes, bmp::Write(image));
    EXPECT_THROW(cache.ToEmf(), EImageError);

    TImageCache back;
    ASSERT_TRUE(back.FromBmp(bytes));
    ExpectSamePixels(image, back.Bitmap());
    EXPECT_FALSE(back.FromBmp(QByteArray("nonsense")));
    EXPECT_TRUE(back.IsEmpty());
}

TEST(ImageCache, MetafileBytesPassUnchanged) {
    // An EMR_HEADER of 108 bytes with bounds (10, 20) - (649, 499) and the " EMF" signature,
    // followed by a few record bytes that must survive untouched.
    QByteArray emf(108, '\0');
    auto put = [&](int offset, quint32 v) { qToLittleEndian(v, emf.data() + offset); };
    put(0, 1);
    put(4, 108);
    put(8, 10);
    put(12, 20);
    put(16, 649);
    put(20, 499);
    put(40, 0x464D4520);
    put(48, 116);
    emf.append(QByteArray("\x0e\0\0\0\x08\0\0\0", 8));

    TImageCache cache;
    ASSERT_TRUE(cache.FromEmf(emf));
    EXPECT_EQ(cache.Kind(), TImageCache::TKind::Metafile);
    EXPECT_EQ(cache.ToEmf(), emf);
    EXPECT_EQ(cache.PictureSize(), QSize(640, 480));
    EXPECT_THROW(cache.ToBmp(), EImageError);

    EXPECT_FALSE(cache.FromEmf(emf.mid(1)));
    EXPECT_TRUE(cache.IsEmpty());
    cache.SetMetafile(QByteArray("not an EMF"));
    EXPECT_THROW(cache.ToEmf(), EImageError);
}
