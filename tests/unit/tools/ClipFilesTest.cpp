#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "rtf/Rtf.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "support/TestSupport.h"
#include "tools/ClipFiles.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ClipFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        edit.SetPlainMode(false);
    }
    tools::TMergeSource AddText(const QString& text, const QString& type = cliptype::kText) {
        edit.SetPlainText(text);
        return {clips.AddClip(text, "1", false, {}, 2, {}, type, "w").ClipId, type};
    }

    testsupport::TempDir dir;
    TClipStore store;
    TEditCache edit;
    TImageCache images;
    TClips clips{store, edit, images};
};

TEST_F(ClipFilesTest, MergeSkipsPicturesAndStartsWithALineBreak) {
    const tools::TMergeSource a = AddText("A");
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    images.SetBitmap(image);
    const tools::TMergeSource pic{
        clips.AddClip("pic", "1", false, {}, 2, {}, cliptype::kBitmap, "w").ClipId,
        QStringLiteral("Bitmap ")};
    const tools::TMergeSource b = AddText("B\r\nsecond line", cliptype::kRtf);
    const tools::TMergeSource meta{99, cliptype::kMetafile};
    const tools::TMergeSource c = AddText("C");

    TEditCache cache;
    const QString merged = tools::BuildMergedText(clips, cache, {a, pic, b, meta, c},
                                                  QStringLiteral("Courier New"), 14);
    EXPECT_EQ(merged, QStringLiteral("\r\nA\r\nB\r\nsecond line\r\nC"));
    EXPECT_EQ(cache.PlainText(), merged);
    EXPECT_FALSE(cache.PlainMode());
    const QTextCharFormat f = QTextCursor(cache.Document().lastBlock()).charFormat();
    EXPECT_EQ(f.font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(f.font().pointSize(), 14);
    EXPECT_FALSE(f.font().bold());
}

TEST_F(ClipFilesTest, TextFileOrRtfByExtension) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("one\ntwo"));
    const QString txt = dir.File("x.txt");
    ASSERT_EQ(tools::WriteTextOrRtf(txt, doc, QStringLiteral("one\r\ntwo")), QString());
    EXPECT_EQ(ReadAll(txt), QByteArray("one\r\ntwo\r\n"));
    const QString other = dir.File("x.doc");
    ASSERT_EQ(tools::WriteTextOrRtf(other, doc, QStringLiteral("one\r\ntwo")), QString());
    EXPECT_EQ(ReadAll(other), QByteArray("one\r\ntwo\r\n"));
    const QString rtfName = dir.File("x.RtF");
    ASSERT_EQ(tools::WriteTextOrRtf(rtfName, doc, QString()), QString());
    const QByteArray bytes = ReadAll(rtfName);
    EXPECT_TRUE(bytes.startsWith("{\\rtf1"));
    EXPECT_EQ(rtf::PlainText(bytes), QStringLiteral("one\r\ntwo"));
    EXPECT_FALSE(tools::WriteTextOrRtf(dir.File("no/dir/x.txt"), doc, "a").isEmpty());
}

TEST_F(ClipFilesTest, PictureKindsByExtension) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    TImageCache bitmap;
    bitmap.SetBitmap(image);
    for (const char* name : {"pic.bmp", "pic.png", "pic"}) {
        const QString path = dir.File(name);
        ASSERT_EQ(tools::SavePicture(path, bitmap), QString()) << name;
        EXPECT_EQ(ReadAll(path), bitmap.ToBmp()) << name;
    }
    const QString jpg = dir.File("pic.JPG");
    ASSERT_EQ(tools::SavePicture(jpg, bitmap), QString());
    EXPECT_TRUE(ReadAll(jpg).startsWith("\xFF\xD8\xFF"));
    QImageReader reader(jpg, "jpeg");
    const QImage back = reader.read();
    EXPECT_EQ(back.size(), QSize(8, 6));

    TImageCache meta;
    QByteArray emf(88, '\0');
    emf[0] = 1;  // EMR_HEADER
    emf[4] = 88;
    emf[40] = ' ';
    emf[41] = 'E';
    emf[42] = 'M';
    emf[43] = 'F';
    ASSERT_TRUE(meta.FromEmf(emf));
    const QString emfPath = dir.File("m.bmp");
    ASSERT_EQ(tools::SavePicture(emfPath, meta), QString());
    EXPECT_EQ(ReadAll(emfPath), emf);
    EXPECT_EQ(tools::SavePicture(dir.File("m.jpg"), meta), QString());
    EXPECT_TRUE(ReadAll(dir.File("m.jpg")).startsWith("\xFF\xD8"));

    EXPECT_FALSE(tools::SavePicture(dir.File("none/pic.bmp"), bitmap).isEmpty());
    EXPECT_FALSE(tools::SavePicture(dir.File("empty.bmp"), TImageCache()).isEmpty());
}

}  // namespace
