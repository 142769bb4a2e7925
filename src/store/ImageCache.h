#pragma once
// The main window's hidden picture: a bitmap or an enhanced metafile on its way into or out of
// the store.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "store/Bmp.h"

class TImageCache {
  public:
    enum class TKind { Empty, Bitmap, Metafile };

    void Clear();
    TKind Kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == TKind::Empty; }

    void SetBitmap(const QImage& image);
    const QImage& Bitmap() const { return bitmap_; }
    // EMF bytes are kept exactly as given.
    void SetMetafile(const QByteArray& emf);
    const QByteArray& Metafile() const { return metafile_; }

    // Pixels of the bitmap, or the metafile's bounds in device units; empty when there is none.
    QSize PictureSize() const;

    // The bitmap as a BMP file image. Throws EImageError when the cache holds no bitmap.
    QByteArray ToBmp() const;
    // Replaces the content with the picture of a BMP file image; false (and empty) when the
    // bytes are no readable bitmap.
    bool FromBmp(const QByteArray& bytes);

    // The metafile's bytes unchanged. Throws EImageError when the cache holds no metafile.
    QByteArray ToEmf() const;
    // Replaces the content with an EMF file image; false (and empty) when the bytes do not
    // start with an EMF header record.
    bool FromEmf(const QByteArray& bytes);

    static bool IsEmf(const QByteArray& bytes);

  private:
    TKind kind_ = TKind::Empty;
    QImage bitmap_;
    QByteArray metafile_;
};
