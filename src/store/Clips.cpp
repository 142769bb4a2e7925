#include "Clips.h"

#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

#include "rtf/Rtf.h"
#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"

namespace {

const QString kInsertClip = QStringLiteral(
    "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)");
// The clip id goes in with the bytes: SQLite rewrites a whole row on UPDATE, so setting it
// afterwards copied every payload a second time (seconds for a large picture).
const QString kInsertBlob = QStringLiteral("INSERT INTO BLOBS (ClipID, ITEM) VALUES (?, ?)");
const QString kBegin = QStringLiteral("BEGIN IMMEDIATE");
const QString kCommit = QStringLiteral("COMMIT");
const QString kRollback = QStringLiteral("ROLLBACK");
// Newest first: a clip has one payload row, and a recent clip's row is near the end.
const QString kReadPayload =
    QStringLiteral("SELECT ITEM FROM BLOBS WHERE ClipID = ? ORDER BY ROWID DESC LIMIT 1");
const QString kDeleteOtherPayloads =
    QStringLiteral("DELETE FROM BLOBS WHERE ClipID = ? AND ROWID <> ?");
const QString kDeletePayloads = QStringLiteral("DELETE FROM BLOBS WHERE ClipID = ?");
const QString kDeleteClip = QStringLiteral("DELETE FROM CLIPDATA WHERE ROWID = ?");
const QString kSetNotes = QStringLiteral("UPDATE CLIPDATA SET Notes = ? WHERE ROWID = ?");
const QString kSetSize = QStringLiteral("UPDATE CLIPDATA SET Size = ? WHERE ROWID = ?");
const QString kSetSizeType =
    QStringLiteral("UPDATE CLIPDATA SET Size = ?, Type = ? WHERE ROWID = ?");
const QString kMoveClip = QStringLiteral("UPDATE CLIPDATA SET CatID = ? WHERE ROWID = ?");
const QString kNewestTextClip = QStringLiteral(
    "SELECT ROWID FROM CLIPDATA WHERE CatID = ? AND TRIM(Type) IN (?, ?) "
    "ORDER BY ROWID DESC LIMIT 1");
const QString kClipColumns = QStringLiteral(
    "SELECT ROWID, CatID, Name, Size, Date, Window, Type, URL, BlobFile, Notes, HotkeyChars, "
    "HotkeyAction FROM CLIPDATA ");
const QString kReadClip = kClipColumns + QStringLiteral("WHERE ROWID = ?");
const QString kClipsOfCategory =
    kClipColumns + QStringLiteral("WHERE CatID = ? ORDER BY ROWID DESC");
const QString kCountClips = QStringLiteral("SELECT COUNT(*) FROM CLIPDATA WHERE CatID = ?");

TClipRecord RecordAt(const TQueryCursor& c) {
    TClipRecord r;
    r.Id = c.ColumnInt64(0);
    r.CatID = c.ColumnInt64(1);
    r.Name = c.ColumnText(2);
    r.Size = c.ColumnInt64(3);
    r.Date = c.ColumnText(4);
    r.Window = c.ColumnText(5);
    r.Type = c.ColumnText(6);
    r.URL = c.ColumnText(7);
    r.BlobFile = c.ColumnText(8);
    r.Notes = c.ColumnText(9);
    r.HotkeyChars = c.ColumnText(10);
    if (!c.IsNull(11)) {
        r.HotkeyAction = c.ColumnInt(11);
    }
    return r;
}

qint64 SizeFromText(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    return value;
}

}  // namespace

namespace cliptype {

bool Is(const QString& stored, const QString& type) {
    return stored.trimmed() == type;
}

bool HasRtfPayload(const QString& stored) {
    const QString t = stored.trimmed();
    return t == kText || t == kRtf || t == kDropFiles;
}

}  // namespace cliptype

TClips::TClips(TClipStore& store, TEditCache& editCache, TImageCache& imageCache)
    : store_(store), editCache_(editCache), imageCache_(imageCache) {}

qint64 TClips::StorePayload(const QByteArray& bytes, qint64 clipId, TPayloadWrite how) {
    if (how == TPayloadWrite::Bound) {
        store_.Execute(kInsertBlob, {clipId, bytes}, TConnection::Blob);
        return store_.LastInsertRowId(TConnection::Blob);
    }
    // Inserted and written in one transaction: neither a reader nor a crash in between finds
    // the clip with a zero-filled payload, and a failure leaves no row behind.
    const qint64 length = bytes.size();
    store_.Execute(kBegin, {}, TConnection::Blob);
    try {
        store_.Execute(kInsertBlob, {clipId, TZeroBlob{length}}, TConnection::Blob);
        const qint64 rowid = store_.LastInsertRowId(TConnection::Blob);
        if (length > 0) {
            TBlobWriter writer =
                store_.OpenBlobWriter(QStringLiteral("BLOBS"), QStringLiteral("ITEM"), rowid);
            for (qint64 offset = 0; offset < length; offset += kWriteChunk) {
                writer.Write(bytes.constData() + offset, std::min(kWriteChunk, length - offset),
                             offset);
            }
            writer.Close();
        }
        store_.Execute(kCommit, {}, TConnection::Blob);
        return rowid;
    } catch (const EStoreError&) {
        // The first error is the one to report.
        try {
            store_.Execute(kRollback, {}, TConnection::Blob);
        } catch (const EStoreError&) {
        }
        throw;
    }
}

void TClips::RemoveLeftovers() {
    std::vector<qint64> still;
    for (qint64 id : leftoverClips_) {
        try {
            store_.Execute(kDeleteClip, {id});
        } catch (const EStoreError&) {
            still.push_back(id);
        }
    }
    leftoverClips_ = std::move(still);
}

QByteArray TClips::ReadPayload(qint64 clipId) {
    TQueryCursor cursor = store_.Query(kReadPayload, {clipId}, TConnection::Blob);
    if (!cursor.Step()) {
        return {};
    }
    return cursor.ColumnBlob(0);
}

void TClips::ReplacePayloadBytes(qint64 clipId, const QByteArray& bytes) {
    const qint64 rowid = StorePayload(bytes, clipId, TPayloadWrite::Bound);
    store_.Execute(kDeleteOtherPayloads, {clipId, rowid});
}

std::optional<qint64> TClips::NewestTextClip(qint64 catId) {
    TQueryCursor cursor = store_.Query(kNewestTextClip, {catId, cliptype::kText, cliptype::kRtf});
    if (!cursor.Step()) {
        return std::nullopt;
    }
    return cursor.ColumnInt64(0);
}

TAddClipResult TClips::AddClip(const QString& name, const QString& size, bool promptForComment,
                               const QString& notes, qint64 catId, const QString& url,
                               const QString& type, const QString& window) {
    return Store(Draft(name, size, promptForComment, notes, catId, url, type, window));
}

TClipDraft TClips::Draft(const QString& name, const QString& size, bool promptForComment,
                         const QString& notes, qint64 catId, const QString& url,
                         const QString& type, const QString& window) {
    TClipDraft d;
    d.Name = name;
    d.Size = SizeFromText(size);
    d.PromptForComment = promptForComment;
    d.Notes = notes;
    d.CatID = catId;
    d.URL = url;
    d.Type = type;
    d.Window = window;
    d.Date = FormatClipDate(clock_ ? clock_() : QDateTime::currentDateTime());
    if (cliptype::HasRtfPayload(type)) {
        d.Payload = editCache_.ToRtf();
    } else if (cliptype::Is(type, cliptype::kBitmap)) {
        d.Payload = imageCache_.ToBmp();
        d.Picture = imageCache_.Bitmap();
    } else if (cliptype::Is(type, cliptype::kMetafile)) {
        d.Payload = imageCache_.ToEmf();
    } else {
        throw std::invalid_argument("AddClip: unknown clip type " + type.toStdString());
    }
    d.Append = appendMode_ && cliptype::Is(type, cliptype::kText);
    if (d.Append) {
        d.AddedText = editCache_.PlainText();
    }
    return d;
}

TAddClipResult TClips::Store(const TClipDraft& d) {
    store_.CheckFileStillThere();
    RemoveLeftovers();

    std::optional<qint64> target;
    if (d.Append) {
        target = NewestTextClip(d.CatID);
    }

    TAddClipResult result;
    if (target) {
        result.ClipId = *target;
        result.Appended = true;
        editCache_.LoadRtf(ReadPayload(*target));
        QString former = editCache_.PlainText();
        former.remove(QChar::ObjectReplacementCharacter);  // pictures have no plain text
        editCache_.SetPlainText(former + QLatin1String("\r\n") + d.AddedText);
        const QByteArray payload = editCache_.ToRtf();
        ReplacePayloadBytes(*target, payload);
        store_.Execute(kSetSize, {qint64(payload.size()), *target});
    } else {
        store_.Execute(kInsertClip, {d.CatID, d.Name, d.Size, d.Date, d.Window, d.Type, d.URL});
        result.ClipId = store_.LastInsertRowId(TConnection::Statement);
        try {
            StorePayload(d.Payload, result.ClipId, TPayloadWrite::Streaming);
        } catch (const EStoreError&) {
            // A row that shows nothing helps no one; the error tells the user what failed.
            try {
                store_.Execute(kDeleteClip, {result.ClipId});
            } catch (const EStoreError&) {
                leftoverClips_.push_back(result.ClipId);
            }
            throw;
        }
    }

    // The clip is stored from here on: a failure now costs its comments, never the clip.
    try {
        if (d.PromptForComment) {
            // The prompt runs a modal loop: a nested capture may run here and reuse the caches,
            // but this clip is stored and only its notes are still to come.
            std::optional<QString> comment = prompt_ ? prompt_() : std::nullopt;
            if (comment) {
                SetClipNotes(result.ClipId, *comment);
            }
        } else if (!d.Notes.isEmpty()) {
            SetClipNotes(result.ClipId, d.Notes);
        }
    } catch (const EStoreError& e) {
        result.NotesError = e.Message();
    }

    if (std::optional<TClipRecord> clip = ReadClip(result.ClipId)) {
        result.Clip = *clip;
    }
    result.Picture = d.Picture;
    return result;
}

void TClips::SetClipNotes(qint64 clipId, const QString& notes) {
    store_.Execute(kSetNotes, {notes, clipId});
}

QString TClips::ReplacePayload(qint64 clipId, const QString& currentType,
                               const QTextDocument& doc) {
    const QByteArray payload = rtf::Write(doc);
    ReplacePayloadBytes(clipId, payload);
    QString type = currentType;
    if (cliptype::Is(currentType, cliptype::kDropFiles) &&
        !AllLinesNameFiles(TEditCache::PlainTextOf(doc))) {
        type = cliptype::kText;
    }
    store_.Execute(kSetSizeType, {qint64(payload.size()), type, clipId});
    return type;
}

void TClips::MoveClip(qint64 catId, qint64 clipId) {
    store_.Execute(kMoveClip, {catId, clipId});
}

void TClips::DeleteClipForever(qint64 clipId) {
    store_.Execute(kDeletePayloads, {clipId});
    store_.Execute(kDeleteClip, {clipId});
}

std::optional<TClipRecord> TClips::ReadClip(qint64 clipId) {
    TQueryCursor cursor = store_.Query(kReadClip, {clipId});
    if (!cursor.Step()) {
        return std::nullopt;
    }
    return RecordAt(cursor);
}

std::vector<TClipRecord> TClips::ClipsOfCategory(qint64 catId) {
    std::vector<TClipRecord> clips;
    TQueryCursor cursor = store_.Query(kClipsOfCategory, {catId});
    while (cursor.Step()) {
        clips.push_back(RecordAt(cursor));
    }
    return clips;
}

qint64 TClips::CountClips(qint64 catId) {
    TQueryCursor cursor = store_.Query(kCountClips, {catId});
    return cursor.Step() ? cursor.ColumnInt64(0) : 0;
}

bool TClips::AllLinesNameFiles(const QString& text) {
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (const QString& line : lines) {
        if (!QFileInfo::exists(line)) {
            return false;
        }
    }
    return true;
}
