#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QtEndian>

#include "rtf/Rtf.h"
#include "store/Bmp.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"
#include "support/TestSupport.h"

namespace {

constexpr qint64 kCat = 2;
constexpr qint64 kOtherCat = 3;
constexpr qint64 kTrash = 1;

class ClipsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Open(dir.File(QStringLiteral("hoardwell.db3")));
        now = QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9));
        clips.SetClock([this] { return now; });
        edit.SetPlainMode(false);
        edit.SetDefaultFont(QStringLiteral("Arial"), 10);
    }

    qint64 Count(const QString& sql, const TParams& params = {}) {
        TQueryCursor c = store.Query(sql, params);
        return c.Step() ? c.ColumnInt64(0) : -1;
    }
    qint64 BlobRows(qint64 clipId) {
        return Count(QStringLiteral("SELECT COUNT(*) FROM BLOBS WHERE ClipID = ?"), {clipId});
    }
    qint64 AllBlobRows() { return Count(QStringLiteral("SELECT COUNT(*) FROM BLOBS")); }
    qint64 AllClipRows() { return Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA")); }

    TAddClipResult AddText(const QString& text, qint64 cat = kCat,
                           const QString& window = QStringLiteral("Editor")) {
        edit.SetPlainText(text);
        return clips.AddClip(text.left(200), QString::number(edit.ToRtf().size()), false, {}, cat,
                             {}, cliptype::kText, window);
    }
    QString PayloadText(qint64 clipId) { return rtf::PlainText(clips.ReadPayload(clipId)); }

    testsupport::TempDir dir;
    TClipStore store;
    TEditCache edit;
    TImageCache images;
    TClips clips{store, edit, images};
    QDateTime now;
};

TEST_F(ClipsTest, InsertStoresTheRowAndItsRtfPayload) {
    edit.SetPlainText(QStringLiteral("hello\r\nworld"));
    const QByteArray expected = edit.ToRtf();
    const QString name = QStringLiteral("  hello\r\nworld ");  // kept as given, not trimmed
    const TAddClipResult r = clips.AddClip(name, QStringLiteral("123"), false, {}, kCat,
                                           QStringLiteral("https://example.org/a?b=1"),
                                           cliptype::kText, QStringLiteral("Mail - Inbox"));
    EXPECT_FALSE(r.Appended);
    EXPECT_GT(r.ClipId, 0);
    EXPECT_EQ(r.Clip.Id, r.ClipId);

    const std::optional<TClipRecord> c = clips.ReadClip(r.ClipId);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->CatID, kCat);
    EXPECT_EQ(c->Name, name);
    EXPECT_EQ(c->Size, 123);
    EXPECT_EQ(c->Date, FormatClipDate(now));
    EXPECT_EQ(c->Window, QStringLiteral("Mail - Inbox"));
    EXPECT_EQ(c->Type, QStringLiteral("Text"));
    EXPECT_EQ(c->URL, QStringLiteral("https://example.org/a?b=1"));
    EXPECT_FALSE(c->HotkeyAction.has_value());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA WHERE Notes IS NULL AND BlobFile "
                                   "IS NULL AND HotkeyChars IS NULL AND HotkeyAction IS NULL")),
              1);

    EXPECT_EQ(clips.ReadPayload(r.ClipId), expected);
    EXPECT_EQ(BlobRows(r.ClipId), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BLOBS WHERE ClipID IS NULL")), 0);
}

TEST_F(ClipsTest, AwkwardTextsRoundTripUnchanged) {
    const QStringList values = {
        QStringLiteral("He said \"stop\""),
        QStringLiteral("O'Brien's 'quoted' text"),
        QStringLiteral("'); DROP TABLE CLIPDATA; --"),
        QStringLiteral("x\" OR 1=1 --"),
        QStringLiteral("SELECT * FROM BLOBS WHERE 1"),
        QStringLiteral("Name"),
        QStringLiteral("Notes"),
        QStringLiteral("ROWID"),
        QStringLiteral("?"),
        QStringLiteral("\u00e4\u00f6\u00fc \u4e2d\u6587 \U0001F600"),
    };
    for (const QString& v : values) {
        edit.SetPlainText(v);
        const TAddClipResult r =
            clips.AddClip(v, QStringLiteral("1"), false, v, kCat, v, cliptype::kText, v);
        const std::optional<TClipRecord> c = clips.ReadClip(r.ClipId);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->Name, v);
        EXPECT_EQ(c->Window, v);
        EXPECT_EQ(c->URL, v);
        EXPECT_EQ(c->Notes, v);
        EXPECT_EQ(PayloadText(r.ClipId), v);
    }
    EXPECT_EQ(AllClipRows(), values.size());
    EXPECT_EQ(AllBlobRows(), values.size());
}

TEST_F(ClipsTest, SameSecondSameDateButNewestFirst) {
    const qint64 first = AddText(QStringLiteral("one")).ClipId;
    const qint64 second = AddText(QStringLiteral("two")).ClipId;
    AddText(QStringLiteral("elsewhere"), kOtherCat);
    EXPECT_GT(second, first);
    const std::vector<TClipRecord> list = clips.ClipsOfCategory(kCat);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Id, second);
    EXPECT_EQ(list[1].Id, first);
    EXPECT_EQ(list[0].Date, list[1].Date);
    EXPECT_EQ(clips.CountClips(kCat), 2);
    EXPECT_EQ(clips.CountClips(kOtherCat), 1);
    EXPECT_EQ(clips.CountClips(99), 0);
}

TEST_F(ClipsTest, SizeMustBeANumberAndNothingIsStoredOtherwise) {
    edit.SetPlainText(QStringLiteral("x"));
    for (const QString& size : {QStringLiteral(""), QStringLiteral("12a"), QStringLiteral("abc")}) {
        EXPECT_THROW(clips.AddClip(QStringLiteral("x"), size, false, {}, kCat, {}, cliptype::kText,
                                   QStringLiteral("w")),
                     EConvertError);
    }
    EXPECT_EQ(AllClipRows(), 0);
    EXPECT_EQ(AllBlobRows(), 0);
}

TEST_F(ClipsTest, TrashKeepsThePayloadAndForeverRemovesExactlyTheChosen) {
    std::vector<qint64> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(AddText(QStringLiteral("clip %1").arg(i)).ClipId);
    }
    clips.MoveClip(kTrash, ids[1]);
    clips.MoveClip(kTrash, ids[3]);
    EXPECT_EQ(clips.ReadClip(ids[1])->CatID, kTrash);
    EXPECT_EQ(BlobRows(ids[1]), 1);
    EXPECT_EQ(PayloadText(ids[3]), QStringLiteral("clip 3"));
    EXPECT_EQ(clips.CountClips(kCat), 3);

    clips.DeleteClipForever(ids[1]);
    clips.DeleteClipForever(ids[3]);
    EXPECT_FALSE(clips.ReadClip(ids[1]));
    EXPECT_FALSE(clips.ReadClip(ids[3]));
    EXPECT_EQ(BlobRows(ids[1]) + BlobRows(ids[3]), 0);
    for (int i : {0, 2, 4}) {
        EXPECT_EQ(PayloadText(ids[size_t(i)]), QStringLiteral("clip %1").arg(i));
    }
    EXPECT_EQ(AllClipRows(), 3);
    EXPECT_EQ(AllBlobRows(), 3);
}

TEST_F(ClipsTest, ReadPayloadOfAClipWithoutOneIsEmpty) {
    store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Type) VALUES (?, ?, ?)"),
                  {kCat, QStringLiteral("bare"), cliptype::kText});
    const qint64 id = store.LastInsertRowId(TConnection::Statement);
    EXPECT_TRUE(clips.ReadPayload(id).isEmpty());
    EXPECT_TRUE(clips.ReadPayload(424242).isEmpty());
}

TEST_F(ClipsTest, StreamingAndBoundWritesStoreTheSameBytes) {
    QByteArray big(3 * 1024 * 1024 + 12345, Qt::Uninitialized);
    QRandomGenerator rng(7);
    for (char& b : big) {
        b = char(rng.bounded(256));
    }
    const QByteArray payloads[] = {
        big,
        big.left(int(TClips::kWriteChunk) * 2),  // an exact number of pieces
        QByteArray("x"),
        QByteArray(),
    };
    qint64 clipId = 100;
    for (const QByteArray& payload : payloads) {
        const qint64 streamed = clips.StorePayload(payload, clipId, TPayloadWrite::Streaming);
        const qint64 bound = clips.StorePayload(payload, clipId + 1, TPayloadWrite::Bound);
        EXPECT_NE(streamed, bound);
        EXPECT_EQ(clips.ReadPayload(clipId), payload) << payload.size();
        EXPECT_EQ(clips.ReadPayload(clipId + 1), payload) << payload.size();
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BLOBS WHERE ROWID = ? AND ClipID = ?"),
                        {streamed, clipId}),
                  1);
        clipId += 2;
    }
}

TEST_F(ClipsTest, AppendJoinsOldestFirstAndKeepsTheRow) {
    const TAddClipResult first =
        AddText(QStringLiteral("alpha"), kCat, QStringLiteral("First Window"));
    const TClipRecord before = *clips.ReadClip(first.ClipId);

    clips.SetAppendMode(true);
    now = now.addSecs(90);
    const TAddClipResult second = AddText(QStringLiteral("beta"), kCat, QStringLiteral("Other"));
    EXPECT_TRUE(second.Appended);
    EXPECT_EQ(second.ClipId, first.ClipId);
    EXPECT_EQ(PayloadText(first.ClipId), QStringLiteral("alpha\r\nbeta"));

    const TAddClipResult third = AddText(QStringLiteral("gamma\r\ndelta"));
    EXPECT_EQ(third.ClipId, first.ClipId);
    EXPECT_EQ(PayloadText(first.ClipId), QStringLiteral("alpha\r\nbeta\r\ngamma\r\ndelta"));

    const TClipRecord after = *clips.ReadClip(first.ClipId);
    EXPECT_EQ(after.Name, before.Name);
    EXPECT_EQ(after.Date, before.Date);
    EXPECT_EQ(after.Window, QStringLiteral("First Window"));
    EXPECT_EQ(after.Type, QStringLiteral("Text"));
    EXPECT_EQ(after.Size, clips.ReadPayload(first.ClipId).size());
    EXPECT_EQ(third.Clip.Size, after.Size);
    EXPECT_EQ(AllClipRows(), 1);
    EXPECT_EQ(BlobRows(first.ClipId), 1);
    EXPECT_EQ(AllBlobRows(), 1);
    EXPECT_EQ(edit.PlainText(), QStringLiteral("alpha\r\nbeta\r\ngamma\r\ndelta"));
}

TEST_F(ClipsTest, AppendToAnEmptyCategoryStoresANewClip) {
    AddText(QStringLiteral("other category"), kOtherCat);
    clips.SetAppendMode(true);
    const TAddClipResult r = AddText(QStringLiteral("lonely"));
    EXPECT_FALSE(r.Appended);
    EXPECT_EQ(r.Clip.CatID, kCat);
    EXPECT_EQ(PayloadText(r.ClipId), QStringLiteral("lonely"));
    EXPECT_EQ(PayloadText(clips.ClipsOfCategory(kOtherCat).at(0).Id),
              QStringLiteral("other category"));
}

// Pictures and file lists are never appended to: the text goes to the newest text clip below
// them, or becomes a new clip when there is none.
TEST_F(ClipsTest, AppendNeverTouchesPictureOrFileListClips) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));

    for (bool withTextClip : {true, false}) {
        SCOPED_TRACE(withTextClip ? "text clip below" : "no text clip");
        const qint64 cat = withTextClip ? 10 : 11;
        clips.SetAppendMode(false);
        qint64 textId = 0;
        if (withTextClip) {
            textId = AddText(QStringLiteral("older text"), cat).ClipId;
        }
        edit.SetPlainText(QStringLiteral("/tmp/a\r\n"));
        const qint64 filesId =
            clips
                .AddClip(QStringLiteral("/tmp/a  "), QStringLiteral("9"), false, {}, cat, {},
                         cliptype::kDropFiles, QStringLiteral("Files"))
                .ClipId;
        const QByteArray filesPayload = clips.ReadPayload(filesId);
        images.SetBitmap(image);
        const qint64 pictureId =
            clips
                .AddClip(QStringLiteral("Image 4 x 3"), QStringLiteral("9"), false, {}, cat, {},
                         cliptype::kBitmap, QStringLiteral("Paint"))
                .ClipId;
        const QByteArray picturePayload = clips.ReadPayload(pictureId);

        clips.SetAppendMode(true);
        const TAddClipResult r = AddText(QStringLiteral("new text"), cat);
        if (withTextClip) {
            EXPECT_TRUE(r.Appended);
            EXPECT_EQ(r.ClipId, textId);
            EXPECT_EQ(PayloadText(textId), QStringLiteral("older text\r\nnew text"));
            EXPECT_EQ(clips.CountClips(cat), 3);
        } else {
            EXPECT_FALSE(r.Appended);
            EXPECT_GT(r.ClipId, pictureId);
            EXPECT_EQ(PayloadText(r.ClipId), QStringLiteral("new text"));
            EXPECT_EQ(clips.CountClips(cat), 3);
        }
        EXPECT_EQ(clips.ReadPayload(pictureId), picturePayload);
        EXPECT_EQ(clips.ReadClip(pictureId)->Type, QStringLiteral("Bitmap"));
        EXPECT_EQ(clips.ReadPayload(filesId), filesPayload);
        EXPECT_EQ(clips.ReadClip(filesId)->Type, QStringLiteral("Drop Files"));
    }
}

TEST_F(ClipsTest, OnlyPlainTextAppends) {
    AddText(QStringLiteral("base"));
    clips.SetAppendMode(true);
    edit.SetPlainText(QStringLiteral("rich"));
    const TAddClipResult r = clips.AddClip(QStringLiteral("rich"), QStringLiteral("4"), false, {},
                                           kCat, {}, cliptype::kRtf, QStringLiteral("Word"));
    EXPECT_FALSE(r.Appended);
    EXPECT_EQ(clips.CountClips(kCat), 2);
}

TEST_F(ClipsTest, CommentsFromThePromptOrTheNotes) {
    std::optional<QString> answer;
    int asked = 0;
    clips.SetCommentPrompt([&] {
        ++asked;
        return answer;
    });
    auto add = [&](bool prompt, const QString& notes) {
        edit.SetPlainText(QStringLiteral("t"));
        return clips
            .AddClip(QStringLiteral("t"), QStringLiteral("1"), prompt, notes, kCat, {},
                     cliptype::kText, QStringLiteral("w"))
            .ClipId;
    };

    answer = QStringLiteral("typed\r\ncomment");
    EXPECT_EQ(clips.ReadClip(add(true, QStringLiteral("<html>")))->Notes,
              QStringLiteral("typed\r\ncomment"));
    answer.reset();  // dismissed: neither the comment nor the notes argument is written
    const qint64 dismissed = add(true, QStringLiteral("<html>"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA WHERE ROWID = ? AND Notes IS "
                                   "NULL"),
                    {dismissed}),
              1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(clips.ReadClip(add(false, QStringLiteral("<b>html</b>")))->Notes,
              QStringLiteral("<b>html</b>"));
    EXPECT_EQ(asked, 2);

    // In append mode the comment replaces the receiving clip's notes.
    clips.SetAppendMode(true);
    answer = QStringLiteral("after append");
    const qint64 receiving = add(true, {});
    EXPECT_EQ(clips.ReadClip(receiving)->Notes, QStringLiteral("after append"));
    EXPECT_EQ(clips.CountClips(kCat), 3);
}

TEST_F(ClipsTest, PicturesAreStoredAsBmpOrUnchangedEmf) {
    QImage image(5, 2, QImage::Format_RGB32);
    image.fill(qRgb(200, 100, 50));
    images.SetBitmap(image);
    const qint64 bitmapId = clips
                                .AddClip(QStringLiteral("Image 5 x 2"), QStringLiteral("70"), false,
                                         {}, kCat, {}, cliptype::kBitmap, QStringLiteral("P"))
                                .ClipId;
    EXPECT_EQ(clips.ReadPayload(bitmapId), bmp::Write(image));

    QByteArray emf(88, '\0');
    qToLittleEndian<quint32>(1, emf.data());
    qToLittleEndian<quint32>(88, emf.data() + 4);
    qToLittleEndian<quint32>(0x464D4520, emf.data() + 40);
    images.SetMetafile(emf);
    const qint64 emfId = clips
                             .AddClip(QStringLiteral("Image 1 x 1"), QStringLiteral("88"), false,
                                      {}, kCat, {}, cliptype::kMetafile, QStringLiteral("P"))
                             .ClipId;
    EXPECT_EQ(clips.ReadPayload(emfId), emf);
}

TEST_F(ClipsTest, APictureThatCannotBeWrittenStoresNothing) {
    images.Clear();
    EXPECT_THROW(clips.AddClip(QStringLiteral("Image 0 x 0"), QStringLiteral("0"), false, {}, kCat,
                               {}, cliptype::kBitmap, QStringLiteral("P")),
                 EImageError);
    images.SetBitmap(QImage(2, 2, QImage::Format_RGB32));
    EXPECT_THROW(clips.AddClip(QStringLiteral("Image"), QStringLiteral("0"), false, {}, kCat, {},
                               cliptype::kMetafile, QStringLiteral("P")),
                 EImageError);
    EXPECT_EQ(AllClipRows(), 0);
    EXPECT_EQ(AllBlobRows(), 0);
}

TEST_F(ClipsTest, AFailedPayloadWriteLeavesNoEmptyClip) {
    AddText(QStringLiteral("kept"));
    store.Execute(QStringLiteral("DROP TABLE BLOBS"));
    EXPECT_THROW(AddText(QStringLiteral("lost")), EStoreError);
    EXPECT_EQ(AllClipRows(), 1);
}

// A payload that cannot be written is taken back whole, and the store takes the next clip:
// the connection it was written on is not left inside its transaction.
TEST_F(ClipsTest, AStreamedPayloadThatFailsLeavesNothingBehind) {
    struct Fault {
        const char* name;
        QString make;
        QString undo;
    };
    const qint64 pages = Count(QStringLiteral("PRAGMA page_count"));
    const Fault faults[] = {
        {"database full", QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 4),
         QStringLiteral("PRAGMA max_page_count = 1073741823")},
        {"statement refused",
         QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON BLOBS BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END"),
         QStringLiteral("DROP TRIGGER refuse")},
    };
    qint64 stored = 0;
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        store.Execute(f.make, {}, TConnection::Blob);
        EXPECT_THROW(AddText(QString(200000, u'x')), EStoreError);
        store.Execute(f.undo, {}, TConnection::Blob);

        const QString text = QStringLiteral("after %1").arg(QLatin1String(f.name));
        const qint64 id = AddText(text).ClipId;
        ++stored;
        EXPECT_TRUE(clips.ReadPayload(id).contains(text.toLatin1()));
        EXPECT_EQ(AllClipRows(), stored);
        EXPECT_EQ(AllBlobRows(), stored);
    }
}

// The new payload goes in before the old one goes out: a failed write keeps the old text.
TEST_F(ClipsTest, AFailedReplacementKeepsTheFormerPayload) {
    const qint64 id = AddText(QStringLiteral("original")).ClipId;
    const QByteArray original = clips.ReadPayload(id);
    store.Execute(QStringLiteral(
        "CREATE TRIGGER no_insert BEFORE INSERT ON BLOBS BEGIN SELECT RAISE(ABORT, 'disk "
        "trouble'); END"));

    clips.SetAppendMode(true);
    EXPECT_THROW(AddText(QStringLiteral("appended")), EStoreError);
    QTextDocument edited;
    edited.setPlainText(QStringLiteral("edited"));
    EXPECT_THROW(clips.ReplacePayload(id, cliptype::kText, edited), EStoreError);

    EXPECT_EQ(clips.ReadPayload(id), original);
    EXPECT_EQ(clips.ReadClip(id)->Size, original.size());
    EXPECT_EQ(AllBlobRows(), 1);
}

TEST_F(ClipsTest, EditingAFileListKeepsItsTypeOnlyWhileEveryLineNamesAFile) {
    const QString a = dir.File(QStringLiteral("a.txt"));
    const QString b = dir.File(QStringLiteral("b folder"));
    QFile(a).open(QIODevice::WriteOnly);
    QDir().mkdir(b);
    const QString list = a + QStringLiteral("\r\n") + b + QStringLiteral("\r\n");
    edit.SetPlainText(list);
    const qint64 id = clips
                          .AddClip(QStringLiteral("files"), QStringLiteral("1"), false, {}, kCat,
                                   {}, cliptype::kDropFiles, QStringLiteral("Files"))
                          .ClipId;

    struct Case {
        QString text;
        QString type;
    };
    const Case cases[] = {
        {b + QStringLiteral("\n") + a + QStringLiteral("\n"), QStringLiteral("Drop Files")},
        {a, QStringLiteral("Drop Files")},
        {a + QStringLiteral("\n") + a + QStringLiteral("-gone\n"), QStringLiteral("Text")},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        const QString before = clips.ReadClip(id)->Type;
        const QString after = clips.ReplacePayload(id, before, doc);
        EXPECT_EQ(after, c.type) << c.text.toStdString();
        const TClipRecord row = *clips.ReadClip(id);
        EXPECT_EQ(row.Type, c.type);
        EXPECT_EQ(row.Size, rtf::Write(doc).size());
        EXPECT_EQ(clips.ReadPayload(id), rtf::Write(doc));
        EXPECT_EQ(BlobRows(id), 1);
    }
    // Once "Text", it stays "Text" even when the lines name files again.
    QTextDocument doc;
    doc.setPlainText(a);
    EXPECT_EQ(clips.ReplacePayload(id, clips.ReadClip(id)->Type, doc), QStringLiteral("Text"));
}

TEST(ClipFileList, LineRules) {
    testsupport::TempDir dir;
    const QString a = dir.File(QStringLiteral("a"));
    QFile(a).open(QIODevice::WriteOnly);
    EXPECT_TRUE(TClips::AllLinesNameFiles(a));
    EXPECT_TRUE(TClips::AllLinesNameFiles(a + QStringLiteral("\r\n")));
    EXPECT_FALSE(TClips::AllLinesNameFiles(a + QStringLiteral("\r\n\r\n")));  // one empty line
    EXPECT_FALSE(TClips::AllLinesNameFiles(QStringLiteral("\r\n") + a));
    EXPECT_FALSE(TClips::AllLinesNameFiles(a + QStringLiteral(" ")));
}

}  // namespace
