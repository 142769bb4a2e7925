#include "tools/ClipFilter.h"

#include <unordered_map>

#include "rtf/RtfPlain.h"
#include "store/Clips.h"
#include "store/SearchIndex.h"

namespace tools {
namespace {

// The columns of a hit, then what confirming needs. A picture's payload is not read; which
// payloads are read is decided as the text search decides it.
const QString kExamined =
    QStringLiteral("(c.Type = ? OR c.Type = ? OR c.Type = ? OR c.Type = ? OR TRIM(c.Type) <> ?)");
const QString kCandidateColumns =
    QStringLiteral(
        "SELECT c.Name, c.Size, c.Date, c.Window, c.Type, c.URL, c.HotkeyChars, "
        "c.ROWID, c.CatID, c.Notes, ") +
    kExamined + QStringLiteral(", CASE WHEN ") + kExamined +
    QStringLiteral(
        " THEN (SELECT ITEM FROM BLOBS WHERE ClipID = c.ROWID ORDER BY ROWID DESC "
        "LIMIT 1) END FROM CLIPDATA c WHERE c.ROWID IN (");

void AddTypeParams(TParams& params) {
    for (const QString& type : {cliptype::kText, cliptype::kRtf, cliptype::kMetafile,
                                cliptype::kDropFiles, cliptype::kBitmap}) {
        params.push_back(type);
    }
}

// Clips read per statement.
constexpr size_t kReadBatch = 256;

}  // namespace

std::vector<TCandidateClip> ReadCandidates(TClipStore& store, const std::vector<qint64>& ids) {
    std::unordered_map<qint64, TCandidateClip> found;
    for (size_t from = 0; from < ids.size(); from += kReadBatch) {
        const size_t n = std::min(kReadBatch, ids.size() - from);
        TParams params;
        AddTypeParams(params);
        AddTypeParams(params);
        for (size_t i = 0; i < n; ++i) {
            params.push_back(ids[from + i]);
        }
        TQueryCursor c = store.Query(
            kCandidateColumns + TClipStore::ParameterMarks(qsizetype(n)) + QStringLiteral(")"),
            params);
        while (c.Step()) {
            TCandidateClip clip;
            clip.hit.Name = c.ColumnText(0);
            clip.hit.Size = c.ColumnText(1).trimmed();
            clip.hit.Date = c.ColumnText(2).trimmed();
            clip.hit.Window = c.ColumnText(3).trimmed();
            clip.hit.Type = c.ColumnText(4).trimmed();
            clip.hit.URL = c.ColumnText(5).trimmed();
            clip.hit.HotkeyChars = c.ColumnText(6);
            clip.hit.Id = c.ColumnInt64(7);
            clip.CatID = c.ColumnInt64(8);
            clip.Notes = c.ColumnText(9);
            clip.Examined = c.ColumnInt(10) != 0;
            if (clip.Examined) {
                clip.Payload = c.ColumnBlob(11);
            }
            found.emplace(clip.hit.Id, std::move(clip));
        }
    }
    std::vector<TCandidateClip> out;
    out.reserve(found.size());
    for (const qint64 id : ids) {
        auto it = found.find(id);
        if (it != found.end()) {
            out.push_back(std::move(it->second));
            found.erase(it);
        }
    }
    return out;
}

TClipFilter::TClipFilter(TClipStore& store, const QString& text,
                         std::optional<qint64> hiddenCategory)
    : store_(store), text_(text), matcher_(text), hidden_(hiddenCategory) {
    if (text_.isEmpty()) {
        done_ = true;
        return;
    }
    const QString match = searchindex::MatchExpression(text_);
    try {
        if (!match.isEmpty() && searchindex::Usable(store_)) {
            candidates_ = std::make_unique<searchindex::TCandidates>(
                store_, searchindex::NarrowMatch(store_, text_), true);
        }
    } catch (const EStoreError&) {
        candidates_.reset();  // the scan answers
    }
}

TClipFilter::~TClipFilter() = default;

std::vector<qint64> TClipFilter::NextIds(int max) {
    if (candidates_) {
        std::vector<qint64> ids = candidates_->Next(max);
        done_ = candidates_->AtEnd();
        return ids;
    }
    // Newest first, from where the last step stopped; a statement per step.
    QString sql = QStringLiteral("SELECT ROWID FROM CLIPDATA");
    TParams params;
    if (lastScanned_) {
        sql += QStringLiteral(" WHERE ROWID < ?");
        params.push_back(*lastScanned_);
    }
    sql += QStringLiteral(" ORDER BY ROWID DESC LIMIT ?");
    params.push_back(qint64(max));
    std::vector<qint64> ids;
    TQueryCursor c = store_.Query(sql, params);
    while (c.Step()) {
        ids.push_back(c.ColumnInt64(0));
    }
    if (int(ids.size()) < max) {
        done_ = true;
    }
    if (!ids.empty()) {
        lastScanned_ = ids.back();
    }
    return ids;
}

bool TClipFilter::Matches(const TCandidateClip& clip) {
    if (matcher_.In(clip.hit.Name) || matcher_.In(clip.hit.Window) || matcher_.In(clip.hit.URL) ||
        matcher_.In(clip.Notes)) {
        return true;
    }
    if (!clip.Examined) {
        return false;
    }
    rtf::PlainTextInto(clip.Payload, plain_);
    return matcher_.In(plain_);
}

bool TClipFilter::Step(int maxClips) {
    if (done_) {
        return false;
    }
    std::vector<qint64> ids;
    try {
        ids = NextIds(maxClips);
        for (TCandidateClip& clip : ReadCandidates(store_, ids)) {
            ++examined_;
            if (hidden_ && clip.CatID == *hidden_) {
                continue;
            }
            if (Matches(clip)) {
                hits_.push_back({std::move(clip.hit), clip.CatID});
            }
        }
    } catch (const EStoreError&) {
        // A store that cannot be read has nothing more to show.
        done_ = true;
    }
    return !done_;
}

void TClipFilter::RunUntil(size_t hits) {
    // Small steps first, for a common text fills the screen from the first candidates; larger
    // ones when hits are rare, for each step costs statements of its own.
    int step = 64;
    while (hits_.size() < hits && Step(step)) {
        step = std::min(step * 2, 1024);
    }
}

}  // namespace tools
