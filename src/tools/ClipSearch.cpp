#include "tools/ClipSearch.h"

#include "rtf/Rtf.h"
#include "store/ClipStore.h"
#include "store/Clips.h"

#include <algorithm>

namespace tools {
namespace {

const QString kColumns =
    QStringLiteral("c.Name, c.Size, c.Date, c.Window, c.Type, c.URL, c.HotkeyChars, c.ROWID");

// Payloads stream with their clip rows in one pass: BLOBS is read in its own order and each
// row finds its clip by ROWID, so no per-clip query and no index on ClipID is needed.
// Bitmaps are never hits, so their (large) payloads are not read at all.
const QString kTextScan = QStringLiteral("SELECT ") + kColumns +
                          QStringLiteral(
                              ", b.ITEM FROM BLOBS b CROSS JOIN CLIPDATA c "
                              "ON c.ROWID = b.ClipID WHERE TRIM(c.Type) <> ?");

QString ColumnOf(TSearchScope scope) {
    switch (scope) {
        case TSearchScope::Name:
            return QStringLiteral("c.Name");
        case TSearchScope::Window:
            return QStringLiteral("c.Window");
        case TSearchScope::URL:
            return QStringLiteral("c.URL");
        case TSearchScope::Comments:
            return QStringLiteral("c.Notes");
        case TSearchScope::Text:
            break;
    }
    return {};
}

inline char16_t UpperAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
}

}  // namespace

bool ContainsAsciiCaseless(QStringView haystack, QStringView needle) {
    const qsizetype n = needle.size();
    if (n == 0 || n > haystack.size()) {
        return false;
    }
    const char16_t* h = reinterpret_cast<const char16_t*>(haystack.data());
    const char16_t* p = reinterpret_cast<const char16_t*>(needle.data());
    const char16_t first = UpperAscii(p[0]);
    const qsizetype last = haystack.size() - n;
    for (qsizetype i = 0; i <= last; ++i) {
        if (UpperAscii(h[i]) != first) {
            continue;
        }
        qsizetype k = 1;
        while (k < n && UpperAscii(h[i + k]) == UpperAscii(p[k])) {
            ++k;
        }
        if (k == n) {
            return true;
        }
    }
    return false;
}

TClipSearch::TClipSearch(TClipStore& store, const QString& text, TSearchScope scope,
                         TCategoryScope categoryScope, qint64 categoryId)
    : store_(store),
      text_(text),
      scope_(scope),
      categoryScope_(categoryScope),
      categoryId_(categoryId) {
    for (const QChar ch : text) {
        needle_ += QChar(UpperAscii(ch.unicode()));
    }
}

TClipSearch::~TClipSearch() = default;

void TClipSearch::Start() {
    QString sql;
    TParams params;
    if (scope_ == TSearchScope::Text) {
        sql = kTextScan;
        params.push_back(cliptype::kBitmap);
    } else {
        sql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM CLIPDATA c WHERE ") +
              ColumnOf(scope_) + QStringLiteral(" LIKE ?");
        params.push_back(QStringLiteral("%") + text_ + QStringLiteral("%"));
    }
    if (categoryScope_ == TCategoryScope::Current) {
        sql += QStringLiteral(" AND c.CatID = ?");
        params.push_back(categoryId_);
    }
    try {
        cursor_ = std::make_unique<TQueryCursor>(store_.Query(sql, params));
    } catch (const EStoreError&) {
        // Parameters that cannot be bound: no rows, like a statement that cannot be prepared.
        cursor_ = std::make_unique<TQueryCursor>();
    }
}

TSearchHit TClipSearch::HitAt(const TQueryCursor& c) const {
    TSearchHit hit;
    hit.Name = c.ColumnText(0);
    hit.Size = c.ColumnText(1).trimmed();
    hit.Date = c.ColumnText(2).trimmed();
    hit.Window = c.ColumnText(3).trimmed();
    hit.Type = c.ColumnText(4).trimmed();
    hit.URL = c.ColumnText(5).trimmed();
    hit.HotkeyChars = c.ColumnText(6);
    hit.Id = c.ColumnInt64(7);
    return hit;
}

bool TClipSearch::Step(int maxRows) {
    if (done_) {
        return false;
    }
    if (!cursor_) {
        Start();
    }
    for (int n = 0; n < maxRows; ++n) {
        if (!cursor_->Step()) {
            cursor_->Finish();
            done_ = true;
            return false;
        }
        ++examined_;
        if (scope_ != TSearchScope::Text) {
            hits_.push_back(HitAt(*cursor_));
            continue;
        }
        const bool match = !needle_.isEmpty() &&
                           ContainsAsciiCaseless(rtf::PlainText(cursor_->ColumnBlob(8)), needle_);
        const qint64 id = cursor_->ColumnInt64(7);
        if (!MarkSeen(id)) {
            // A clip with more than one payload row counts by its newest (the later) one.
            auto it = std::find_if(hits_.begin(), hits_.end(),
                                   [id](const TSearchHit& h) { return h.Id == id; });
            if (it != hits_.end() && !match) {
                hits_.erase(it);
            } else if (it == hits_.end() && match) {
                hits_.push_back(HitAt(*cursor_));
            }
            continue;
        }
        if (match) {
            hits_.push_back(HitAt(*cursor_));
        }
    }
    return true;
}

bool TClipSearch::MarkSeen(qint64 id) {
    // ROWIDs are dense in practice: a bit per id is far smaller than a hash of them.
    constexpr qint64 kBitLimit = qint64(1) << 26;
    if (id >= 0 && id < kBitLimit) {
        if (qint64(seenBits_.size()) <= id) {
            seenBits_.resize(std::max<size_t>(size_t(id) + 1, seenBits_.size() * 2));
        }
        if (seenBits_[size_t(id)]) {
            return false;
        }
        seenBits_[size_t(id)] = true;
        return true;
    }
    return seenOther_.insert(id).second;
}

void TClipSearch::RunAll() {
    while (Step(1000)) {
    }
}

}  // namespace tools
