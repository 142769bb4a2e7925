#include "tools/ClipSearch.h"

#include "rtf/RtfPlain.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/SearchIndex.h"
#include "tools/ClipFilter.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

// However sparse the ROWIDs, the chunk table stays small.
constexpr quint64 kMaxChunks = 4096;
constexpr unsigned kMaxWorkers = 8;
// How long a Step waits for the workers before it hands control back.
constexpr std::chrono::milliseconds kWaitForWorkers{20};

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

namespace {

bool FoldedEqual(const char16_t* at, const char16_t* needle, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        if (UpperAscii(at[k]) != needle[k]) {
            return false;
        }
    }
    return true;
}

#if defined(__SSE2__)
__m128i UpperAscii8(__m128i v) {
    // Signed compares: characters from U+8000 up are negative and stay as they are.
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16('a' - 1)),
                                        _mm_cmplt_epi16(v, _mm_set1_epi16('z' + 1)));
    return _mm_sub_epi16(v, _mm_and_si128(lower, _mm_set1_epi16(0x20)));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define HW_MATCHER_AVX2 1
__attribute__((target("avx2"))) __m256i UpperAscii16(__m256i v) {
    const __m256i lower = _mm256_and_si256(_mm256_cmpgt_epi16(v, _mm256_set1_epi16('a' - 1)),
                                           _mm256_cmpgt_epi16(_mm256_set1_epi16('z' + 1), v));
    return _mm256_sub_epi16(v, _mm256_and_si256(lower, _mm256_set1_epi16(0x20)));
}

// The start positions from `i` on, sixteen at a time, as In does eight at a time; -1 when a
// match was found, else the first position left to look at.
__attribute__((target("avx2"))) qsizetype ScanWide(const char16_t* h, qsizetype i,
                                                   qsizetype lastStart, const char16_t* needle,
                                                   size_t n) {
    const __m256i first = _mm256_set1_epi16(short(needle[0]));
    const __m256i last = _mm256_set1_epi16(short(needle[n - 1]));
    for (; i + 15 <= lastStart; i += 16) {
        const __m256i a = UpperAscii16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i)));
        const __m256i b =
            UpperAscii16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h + i + n - 1)));
        unsigned mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi16(a, first), _mm256_cmpeq_epi16(b, last))));
        while (mask != 0) {
            const int k = __builtin_ctz(mask) / 2;
            if (FoldedEqual(h + i + k, needle, n)) {
                return -1;
            }
            mask &= ~(3u << (2 * k));
        }
    }
    return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

bool TCaselessMatcher::MatchesAt(const char16_t* at) const {
    return FoldedEqual(at, needle_.data(), needle_.size());
}

bool TCaselessMatcher::In(QStringView haystack) const {
    const qsizetype n = qsizetype(needle_.size());
    const qsizetype m = haystack.size();
    if (n == 0 || n > m) {
        return false;
    }
    const char16_t* h = haystack.utf16();
    const qsizetype lastStart = m - n;
    qsizetype i = 0;
#if defined(HW_MATCHER_AVX2)
    if (kHasAvx2) {
        i = ScanWide(h, i, lastStart, needle_.data(), needle_.size());
        if (i < 0) {
            return true;
        }
    }
#endif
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

struct TClipSearch::TChunk {
    bool ready = false;
    std::vector<std::pair<qint64, bool>> rows;  // clip id, and whether its payload matched
    std::vector<TSearchHit> hits;               // of the rows that matched, in order
};

TClipSearch::TClipSearch(TClipStore& store, const QString& text, TSearchScope scope,
                         TCategoryScope categoryScope, qint64 categoryId, int workers)
    : store_(store),
      text_(text),
      matcher_(text),
      scope_(scope),
      categoryScope_(categoryScope),
      categoryId_(categoryId),
      workersWanted_(workers) {}

TClipSearch::~TClipSearch() {
    StopWorkers();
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
    started_ = true;
    if (scope_ == TSearchScope::Text) {
        StartTextScan();
        return;
    }
    QString sql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM CLIPDATA c WHERE ") +
                  ColumnOf(scope_) + QStringLiteral(" LIKE ?");
    TParams params{QStringLiteral("%") + text_ + QStringLiteral("%")};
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

bool TClipSearch::StartFromIndex() {
    if (!useIndex_ || text_.isEmpty()) {
        return false;
    }
    const QString match = searchindex::MatchExpression(text_);
    if (match.isEmpty()) {
        return false;
    }
    try {
        if (!searchindex::Usable(store_)) {
            return false;
        }
        candidates_ = std::make_unique<searchindex::TCandidates>(
            store_, searchindex::NarrowMatch(store_, text_), false);
    } catch (const EStoreError&) {
        return false;
    }
    return true;
}

bool TClipSearch::StepIndex(int maxRows) {
    std::vector<qint64> ids;
    try {
        ids = candidates_->Next(maxRows);
        for (TCandidateClip& clip : ReadCandidates(store_, ids)) {
            ++examined_;
            if (!clip.Examined ||
                (categoryScope_ == TCategoryScope::Current && clip.CatID != categoryId_)) {
                continue;
            }
            rtf::PlainTextInto(clip.Payload, plain_);
            if (matcher_.In(plain_)) {
                hits_.push_back(std::move(clip.hit));
            }
        }
    } catch (const EStoreError&) {
        done_ = true;  // as a scan that cannot read on
        return false;
    }
    if (candidates_->AtEnd()) {
        done_ = true;
        return false;
    }
    return true;
}

void TClipSearch::StartTextScan() {
    if (StartFromIndex()) {
        return;
    }
    needle_ = !text_.isEmpty();
    scanSql_ = kTextScan;
    scanParams_ = {cliptype::kText, cliptype::kRtf, cliptype::kMetafile, cliptype::kDropFiles,
                   cliptype::kBitmap};
    if (categoryScope_ == TCategoryScope::Current) {
        scanSql_ += QStringLiteral(" AND c.CatID = ?");
        scanParams_.push_back(categoryId_);
    }
    scanSql_ += QStringLiteral(" AND b.ROWID BETWEEN ? AND ?");

    // The rows there are now; rows added while the scan runs are not part of it.
    try {
        // Two lookups: MIN and MAX in one SELECT would read the whole table.
        TQueryCursor bounds = store_.Query(QStringLiteral(
            "SELECT (SELECT MIN(ROWID) FROM BLOBS), (SELECT MAX(ROWID) FROM BLOBS)"));
        if (!bounds.Step() || bounds.IsNull(0)) {
            return;  // no payloads, no chunks
        }
        firstRowId_ = bounds.ColumnInt64(0);
        lastRowId_ = bounds.ColumnInt64(1);
    } catch (const EStoreError&) {
        return;
    }
    // Unsigned: the span of two extreme ROWIDs does not fit a signed number.
    const quint64 span = quint64(lastRowId_) - quint64(firstRowId_);
    chunkWidth_ = std::max(quint64(chunkRows_), span / kMaxChunks + 1);
    chunks_.resize(size_t(span / chunkWidth_ + 1));

    path_ = store_.Path();
    int workers = workersWanted_;
    if (workers < 0) {
        workers = int(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers));
    }
    // A store that lives only in memory cannot be opened a second time.
    if (path_.isEmpty() || path_ == QStringLiteral(":memory:") ||
        path_.startsWith(QStringLiteral("file:"))) {
        workers = 0;
    }
    workers = int(std::min<size_t>(size_t(workers), chunks_.size()));
    if (workers > 0) {
        StartWorkers(workers);
    }
    if (threads_.empty()) {
        MapStore();
    }
}

void TClipSearch::StartWorkers(int count) {
    try {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, i] { Work(size_t(i)); });
        }
    } catch (const std::system_error&) {
        // No more threads to be had: the ones there are do the work.
    }
    // Each worker takes its snapshot of the store before this thread can change it again.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return workersReady_ == int(threads_.size()); });
    const bool none = workersOpen_ == 0;
    lock.unlock();
    if (none) {
        StopWorkers();  // the scan runs on this thread instead
        stop_ = false;
    }
}

void TClipSearch::Work(size_t) {
    TClipStore reader;
    bool open = false;
    try {
        reader.OpenReadOnly(path_);
        reader.Execute(QStringLiteral("PRAGMA mmap_size=%1").arg(kScanMmapBytes));
        // One read transaction for all its chunks: the snapshot of the store at the start.
        reader.Execute(QStringLiteral("BEGIN"));
        reader.Execute(QStringLiteral("SELECT 1 FROM BLOBS LIMIT 1"));
        open = true;
    } catch (const EStoreError&) {
        // The caller's thread reads what no worker can.
    }
    {
        std::lock_guard lock(mutex_);
        ++workersReady_;
        workersOpen_ += open ? 1 : 0;
    }
    changed_.notify_all();
    if (!open) {
        return;
    }
    try {
        QString plain;
        while (!stop_.load(std::memory_order_relaxed)) {
            const size_t index = nextChunk_.fetch_add(1);
            if (index >= chunks_.size()) {
                break;
            }
            ScanChunk(reader, index, plain);
        }
    } catch (...) {
        // Out of memory and the like: handed to the caller's thread, which rethrows it.
        {
            std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
        }
        changed_.notify_all();
    }
}

void TClipSearch::ScanChunk(TClipStore& store, size_t index, QString& plain) {
    const qint64 low = qint64(quint64(firstRowId_) + quint64(index) * chunkWidth_);
    const qint64 high =
        index + 1 == chunks_.size() ? lastRowId_ : qint64(quint64(low) + chunkWidth_ - 1);
    TParams params = scanParams_;
    params.push_back(low);
    params.push_back(high);
    TChunk chunk;
    chunk.ready = true;
    try {
        TQueryCursor c = store.Query(scanSql_, params);
        while (c.Step()) {
            if (stop_.load(std::memory_order_relaxed)) {
                return;
            }
            bool match = false;
            if (needle_) {
                rtf::PlainTextInto(c.ColumnBlobView(8), plain);
                match = matcher_.In(plain);
            }
            chunk.rows.emplace_back(c.ColumnInt64(7), match);
            if (match) {
                chunk.hits.push_back(HitAt(c));
            }
        }
    } catch (const EStoreError&) {
        // Parameters that cannot be bound: no rows, like a statement that cannot be prepared.
    }
    {
        std::lock_guard lock(mutex_);
        chunks_[index] = std::move(chunk);
    }
    changed_.notify_all();
}

TClipSearch::TChunk* TClipSearch::ReadyChunk(bool wait) {
    if (threads_.empty()) {
        TChunk& chunk = chunks_[merged_];
        if (!chunk.ready) {
            ScanChunk(store_, merged_, plain_);
        }
        return &chunk;
    }
    std::unique_lock lock(mutex_);
    TChunk& chunk = chunks_[merged_];
    if (!chunk.ready && !failure_ && wait) {
        changed_.wait_for(lock, kWaitForWorkers, [&] { return chunk.ready || failure_; });
    }
    if (failure_) {
        const std::exception_ptr failure = failure_;
        lock.unlock();
        StopWorkers();
        done_ = true;
        std::rethrow_exception(failure);
    }
    return chunk.ready ? &chunk : nullptr;
}

void TClipSearch::StopWorkers() {
    stop_ = true;
    for (std::thread& t : threads_) {
        t.join();
    }
    threads_.clear();
}

TSearchHit TClipSearch::HitAt(const TQueryCursor& c) {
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
    if (!started_) {
        Start();
    }
    if (candidates_) {
        return StepIndex(maxRows);
    }
    if (scope_ == TSearchScope::Text) {
        return StepText(maxRows);
    }
    for (int n = 0; n < maxRows; ++n) {
        if (!cursor_->Step()) {
            cursor_->Finish();
            done_ = true;
            return false;
        }
        ++examined_;
        hits_.push_back(HitAt(*cursor_));
    }
    return true;
}

bool TClipSearch::StepText(int maxRows) {
    int taken = 0;
    while (taken < maxRows) {
        if (merged_ == chunks_.size()) {
            StopWorkers();
            UnmapStore();
            done_ = true;
            return false;
        }
        TChunk* chunk = ReadyChunk(taken == 0);
        if (chunk == nullptr) {
            return true;  // the workers are still on it
        }
        for (; taken < maxRows && rowInChunk_ < chunk->rows.size(); ++taken) {
            const auto [id, match] = chunk->rows[rowInChunk_++];
            TakeRow(id, match, match ? &chunk->hits[hitInChunk_++] : nullptr);
        }
        if (rowInChunk_ == chunk->rows.size()) {
            *chunk = TChunk{true, {}, {}};
            ++merged_;
            rowInChunk_ = 0;
            hitInChunk_ = 0;
        }
    }
    return true;
}

void TClipSearch::TakeRow(qint64 id, bool match, TSearchHit* hit) {
    ++examined_;
    if (!MarkSeen(id)) {
        // A clip with more than one payload row counts by its newest (the later) one.
        auto it = std::find_if(hits_.begin(), hits_.end(),
                               [id](const TSearchHit& h) { return h.Id == id; });
        if (it != hits_.end() && !match) {
            hits_.erase(it);
        } else if (it == hits_.end() && match) {
            hits_.push_back(std::move(*hit));
        }
        return;
    }
    if (match) {
        hits_.push_back(std::move(*hit));
    }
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
    while (Step(4096)) {
    }
}

}  // namespace tools
