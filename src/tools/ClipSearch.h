#pragma once
// Searching the clip store by a clip's text, name, window, address or comments. The caller
// takes the results in slices, so that the window can show progress and stay responsive
// between them; the text scan itself runs on worker threads.
#include <QString>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/ClipStore.h"

namespace searchindex {
class TCandidates;
}

namespace tools {

enum class TSearchScope { Text = 0, Name = 1, Window = 2, URL = 3, Comments = 4 };
enum class TCategoryScope { Current = 0, All = 1 };

// A found clip with the list's columns, trimmed as the list shows them.
struct TSearchHit {
    QString Name;
    QString Size;
    QString Date;
    QString Window;
    QString Type;
    QString URL;
    QString HotkeyChars;  // as stored; the list formats it
    qint64 Id = 0;
};

// True when the ASCII-upper-cased `needle` occurs in the ASCII-upper-cased `haystack`. An
// empty needle occurs nowhere.
bool ContainsAsciiCaseless(QStringView haystack, QStringView needle);

// ContainsAsciiCaseless for one needle and many texts: the needle is folded once, and a text
// is compared in full only where its first and last characters fit.
class TCaselessMatcher {
  public:
    explicit TCaselessMatcher(QStringView needle);
    bool In(QStringView haystack) const;

  private:
    bool MatchesAt(const char16_t* at) const;

    std::u16string needle_;  // upper-cased
};

class TClipSearch {
  public:
    // The text scope reads the payloads on `workers` threads, each with its own read-only
    // connection; -1 takes one per core, 0 reads them on the calling thread.
    TClipSearch(TClipStore& store, const QString& text, TSearchScope scope,
                TCategoryScope categoryScope, qint64 categoryId, int workers = -1);
    ~TClipSearch();
    TClipSearch(const TClipSearch&) = delete;
    TClipSearch& operator=(const TClipSearch&) = delete;

    // Takes in up to `maxRows` more rows; false once every row has been taken in. While the
    // workers have nothing new it waits a few milliseconds at most, so that a caller looping
    // on it neither spins nor stops pumping its events for long.
    bool Step(int maxRows);
    // Runs to the end.
    void RunAll();
    bool Done() const { return done_; }
    // Clips examined so far, in store order.
    int Examined() const { return examined_; }
    const std::vector<TSearchHit>& Hits() const { return hits_; }
    // Threads reading payloads (0 once the scan has ended or when it reads on this thread).
    int Workers() const { return int(threads_.size()); }
    // The ROWID span of payload rows a worker reads at a time (tests shrink it); before the
    // first Step.
    void SetChunkRows(qint64 rows) { chunkRows_ = std::max<qint64>(rows, 1); }
    // The text scope asks the search index for its candidates when the index is ready, and
    // reads only those; off, it always scans. Before the first Step.
    void SetUseIndex(bool on) { useIndex_ = on; }
    // Whether this search is answered from the index (known after the first Step).
    bool UsesIndex() const { return candidates_ != nullptr; }

  private:
    struct TChunk;
    void Start();
    void StartTextScan();
    bool StartFromIndex();
    bool StepIndex(int maxRows);
    void StartWorkers(int count);
    void Work(size_t worker);
    void ScanChunk(TClipStore& store, size_t index, QString& plain);
    // The next chunk in order once it has been read; null when it has not (yet).
    TChunk* ReadyChunk(bool wait);
    bool StepText(int maxRows);
    void TakeRow(qint64 id, bool match, TSearchHit* hit);
    static TSearchHit HitAt(const TQueryCursor& cursor);
    void StopWorkers();
    // The caller's-thread scan reads the store through a memory map, undone when it ends.
    void MapStore();
    void UnmapStore();
    bool MarkSeen(qint64 id);

    TClipStore& store_;
    QString text_;
    TCaselessMatcher matcher_;
    QString plain_;  // a payload's plain text on the caller's thread
    TSearchScope scope_;
    TCategoryScope categoryScope_;
    qint64 categoryId_;
    int workersWanted_;
    qint64 chunkRows_ = 1024;
    std::unique_ptr<TQueryCursor> cursor_;
    bool useIndex_ = true;
    std::unique_ptr<searchindex::TCandidates> candidates_;
    qint64 mmapBefore_ = -1;  // the store's own setting while the scan maps it
    bool started_ = false;
    bool done_ = false;
    int examined_ = 0;
    std::vector<TSearchHit> hits_;

    // Text scope: the payload rows split into ROWID ranges, read in any order and taken in
    // in store order.
    QString scanSql_;
    TParams scanParams_;
    QString path_;
    bool needle_ = false;  // a search text to look for
    qint64 firstRowId_ = 0;
    qint64 lastRowId_ = 0;
    quint64 chunkWidth_ = 0;
    std::vector<TChunk> chunks_;
    size_t merged_ = 0;  // chunks fully taken in
    size_t rowInChunk_ = 0;
    size_t hitInChunk_ = 0;
    std::vector<std::thread> threads_;
    std::atomic<size_t> nextChunk_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    int workersReady_ = 0;  // workers that hold their snapshot, or gave up trying
    int workersOpen_ = 0;   // of those, the ones that hold one
    std::exception_ptr failure_;

    // The clips already taken in, to spot a clip with a stale payload row.
    std::vector<bool> seenBits_;
    std::set<qint64> seenOther_;
};

}  // namespace tools
