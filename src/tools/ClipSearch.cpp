#include "tools/ClipSearch.h"

#include "rtf/RtfPlain.h"
#include "store/ClipStore.h"
#include "store/Clips.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tools {
namespace {

const QString kColumns =
    QStringLiteral("c.Name, c.Size, c.Date, c.Window, c.Type, c.URL, c.HotkeyChars, c.ROWID");

// Payloads stream with their clip rows in one pass: BLOBS is read in its own order and each
// row finds its clip by ROWID, so no per-clip query and no index on ClipID is needed.
// Bitmaps are never hits, so their (large) payloads are not read at all. The types stored
// without blanks are settled by plain comparisons, which cost far less than TRIM on every row.
const QString kTextScan = QStringLiteral("SELECT ") + kColumns +
                          QStringLiteral(
                              ", b.ITEM FROM BLOBS b CROSS JOIN CLIPDATA c "
                              "ON c.ROWID = b.ClipID WHERE (c.Type = ? OR c.Type = ? OR "
                              "c.Type = ? OR c.Type = ? OR TRIM(c.Type) <> ?)");

// Mapping the file spares a copy of every page the scan reads; SQLite caps the size.
constexpr qint64 kScanMmapBytes = qint64(1) << 31;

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
    return TCaselessMatcher(needle).In(haystack);
}

TCaselessMatcher::TCaselessMatcher(QStringView needle) {
    needle_.reserve(size_t(needle.size()));
    for (const QChar ch : needle) {
        needle_ += UpperAscii(ch.unicode());
    }
}

bool TCaselessMatcher::MatchesAt(const char16_t* at) const {
    const size_t n = needle_.size();
    for (size_t k = 0; k < n; ++k) {
        if (UpperAscii(at[k]) != needle_[k]) {
            return false;
        }
    }
    return true;
}

#if defined(__SSE2__)
namespace {

__m128i UpperAscii8(__m128i v) {
    // Signed compares: characters from U+8000 up are negative and stay as they are.
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16('a' - 1)),
                                        _mm_cmplt_epi16(v, _mm_set1_epi16('z' + 1)));
    return _mm_sub_epi16(v, _mm_and_si128(lower, _mm_set1_epi16(0x20)));
}

}  // namespace
#endif

bool TCaselessMatcher::In(QStringView haystack) const {
    const qsizetype n = qsizetype(needle_.size());
    const qsizetype m = haystack.size();
    if (n == 0 || n > m) {
        return false;
    }
    const char16_t* h = haystack.utf16();
    const qsizetype lastStart = m - n;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight start positions at a time: only those whose first and last characters both fit are
    // compared in full.
    const __m128i first = _mm_set1_epi16(short(needle_.front()));
    const __m128i last = _mm_set1_epi16(short(needle_.back()));
    for (; i + 7 <= lastStart; i += 8) {
        const __m128i a = UpperAscii8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i)));
        const __m128i b =
            UpperAscii8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1)));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, last))));
        while (mask != 0) {
            const int k = __builtin_ctz(mask) / 2;
            if (MatchesAt(h + i + k)) {
                return true;
            }
            mask &= ~(3u << (2 * k));
        }
    }
#endif
    for (; i <= lastStart; ++i) {
        if (MatchesAt(h + i)) {
            return true;
        }
    }
    return false;
}

TClipSearch::TClipSearch(TClipStore& store, const QString& text, TSearchScope scope,
                         TCategoryScope categoryScope, qint64 categoryId)
    : store_(store),
      text_(text),
      matcher_(text),
      scope_(scope),
      categoryScope_(categoryScope),
      categoryId_(categoryId) {}

TClipSearch::~TClipSearch() {
    // The statement lets go of the mapped pages before the mapping is undone.
    cursor_.reset();
    UnmapStore();
}

void TClipSearch::MapStore() {
    try {
        TQueryCursor current = store_.Query(QStringLiteral("PRAGMA mmap_size"));
        if (!current.Step()) {
            return;
        }
        const qint64 before = current.ColumnInt64(0);
        current.Finish();
        if (before >= kScanMmapBytes) {
            return;
        }
        store_.Execute(QStringLiteral("PRAGMA mmap_size=%1").arg(kScanMmapBytes));
        mmapBefore_ = before;
    } catch (const EStoreError&) {
        // Only slower without it.
    }
}

void TClipSearch::UnmapStore() {
    if (mmapBefore_ < 0) {
        return;
    }
    try {
        store_.Execute(QStringLiteral("PRAGMA mmap_size=%1").arg(mmapBefore_));
    } catch (const EStoreError&) {
    }
    mmapBefore_ = -1;
}

void TClipSearch::Start() {
    QString sql;
    TParams params;
    if (scope_ == TSearchScope::Text) {
        sql = kTextScan;
        params = {cliptype::kText, cliptype::kRtf, cliptype::kMetafile, cliptype::kDropFiles,
                  cliptype::kBitmap};
        MapStore();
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
            UnmapStore();
            done_ = true;
            return false;
        }
        ++examined_;
        if (scope_ != TSearchScope::Text) {
            hits_.push_back(HitAt(*cursor_));
            continue;
        }
        bool match = false;
        if (!text_.isEmpty()) {
            rtf::PlainTextInto(cursor_->ColumnBlob(8), plain_);
            match = matcher_.In(plain_);
        }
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
