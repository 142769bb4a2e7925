#pragma once
// Clip records and their payloads: creating, reading, changing, moving and deleting clips.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QTextDocument;
class TClipStore;
class TEditCache;
class TImageCache;

namespace cliptype {
inline const QString kText = QStringLiteral("Text");
inline const QString kRtf = QStringLiteral("RTF");
inline const QString kBitmap = QStringLiteral("Bitmap");
inline const QString kMetafile = QStringLiteral("Metafile");
inline const QString kDropFiles = QStringLiteral("Drop Files");

// Stored types are compared trimmed.
bool Is(const QString& stored, const QString& type);
// "Text", "RTF" and "Drop Files": payloads that are RTF documents.
bool HasRtfPayload(const QString& stored);
}  // namespace cliptype

// One CLIPDATA row.
struct TClipRecord {
    qint64 Id = 0;  // ROWID; larger is newer
    qint64 CatID = 0;
    QString Name;
    qint64 Size = 0;
    QString Date;
    QString Window;
    QString Type;  // as stored; compare with cliptype::Is
    QString URL;
    QString BlobFile;
    QString Notes;
    QString HotkeyChars;
    std::optional<int> HotkeyAction;  // NULL after capture
};

enum class TPayloadWrite {
    Bound,      // the bytes are bound to the insert
    Streaming,  // a zero-filled blob of the final length is inserted and then written piecewise
};

// What AddClip did, for the window to show it.
struct TAddClipResult {
    qint64 ClipId = 0;
    // True when the text went into an existing clip; false when a new row was inserted.
    bool Appended = false;
    // The row as it stands after the call (notes included).
    TClipRecord Clip;
    // The clip is stored, but its comments could not be written: the store's message.
    QString NotesError;
    // A new bitmap clip's picture as it was copied, so that showing it needs no decoding.
    QImage Picture;
};

// A copy taken out of the caches, ready to be stored now or later.
struct TClipDraft {
    QString Name;
    qint64 Size = 0;
    bool PromptForComment = false;
    QString Notes;
    qint64 CatID = 0;
    QString URL;
    QString Type;
    QString Window;
    QString Date;         // the moment of the copy
    QByteArray Payload;   // the payload of a new clip
    bool Append = false;  // text for the category's newest text clip
    QString AddedText;    // the text appended
    QImage Picture;       // a bitmap clip's picture, while the copy is on its way
};

// Asks the user for comments; the text when confirmed, nothing when dismissed.
using TCommentPrompt = std::function<std::optional<QString>()>;

class TClips {
  public:
    static constexpr qint64 kWriteChunk = 64 * 1024;

    TClips(TClipStore& store, TEditCache& editCache, TImageCache& imageCache);

    // Append mode: text clips are added to the category's newest text clip. Off at start.
    void SetAppendMode(bool on) { appendMode_ = on; }
    bool AppendMode() const { return appendMode_; }

    // Used when a clip asks for comments. Without one, such a clip gets no comment.
    void SetCommentPrompt(TCommentPrompt prompt) { prompt_ = std::move(prompt); }
    // The clock behind the Date stamp (tests fix it).
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // Inserts a BLOBS row for `clipId` holding `bytes`; returns its ROWID.
    qint64 StorePayload(const QByteArray& bytes, qint64 clipId, TPayloadWrite how);
    // The clip's payload; empty when it has none.
    QByteArray ReadPayload(qint64 clipId);

    // Stores the staged content (EditCache for text types, ImageCache for pictures) as a clip
    // of `catId`. `size` is decimal text (EConvertError otherwise). In append mode a "Text"
    // clip is joined to the newest "Text" or "RTF" clip of the category; when the category
    // has none, it becomes a new clip. Throws EStoreError, EImageError; nothing is stored when
    // the payload cannot be serialised.
    TAddClipResult AddClip(const QString& name, const QString& size, bool promptForComment,
                           const QString& notes, qint64 catId, const QString& url,
                           const QString& type, const QString& window);
    // AddClip in two halves: Draft takes the content out of the caches (EConvertError,
    // EImageError), Store writes it (EStoreError). A draft whose store failed can be stored
    // again later; a failed store leaves no part of the clip behind.
    TClipDraft Draft(const QString& name, const QString& size, bool promptForComment,
                     const QString& notes, qint64 catId, const QString& url, const QString& type,
                     const QString& window);
    TAddClipResult Store(const TClipDraft& draft);

    void SetClipNotes(qint64 clipId, const QString& notes);
    // Stores `doc` as the clip's new payload and returns the type after the edit: a
    // "Drop Files" clip becomes "Text" once a line no longer names an existing file.
    QString ReplacePayload(qint64 clipId, const QString& currentType, const QTextDocument& doc);
    void MoveClip(qint64 catId, qint64 clipId);
    // Removes the payload and then the row; final.
    void DeleteClipForever(qint64 clipId);

    std::optional<TClipRecord> ReadClip(qint64 clipId);
    // The category's clips newest first, without payloads.
    std::vector<TClipRecord> ClipsOfCategory(qint64 catId);
    qint64 CountClips(qint64 catId);

    // True when every line of a file list names an existing file (a final empty line is not
    // counted).
    static bool AllLinesNameFiles(const QString& text);

  private:
    // Stores `bytes` as the clip's only payload. The old rows go only after the new one is
    // in, so a failed write leaves the former payload readable.
    void ReplacePayloadBytes(qint64 clipId, const QByteArray& bytes);
    std::optional<qint64> NewestTextClip(qint64 catId);
    // Removes what an earlier failed store could not take back at once.
    void RemoveLeftovers();

    TClipStore& store_;
    TEditCache& editCache_;
    TImageCache& imageCache_;
    bool appendMode_ = false;
    TCommentPrompt prompt_;
    std::function<QDateTime()> clock_;
    std::vector<qint64> leftoverClips_;
};
