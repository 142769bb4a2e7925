#pragma once
// Searching the clip store by a clip's text, name, window, address or comments. The scan runs
// in slices so that the window can show progress and stay responsive between them.
#include <QString>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TClipStore;
class TQueryCursor;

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
    TClipSearch(TClipStore& store, const QString& text, TSearchScope scope,
                TCategoryScope categoryScope, qint64 categoryId);
    ~TClipSearch();
    TClipSearch(const TClipSearch&) = delete;
    TClipSearch& operator=(const TClipSearch&) = delete;

    // Examines up to `maxRows` more rows; false once every row has been examined.
    bool Step(int maxRows);
    // Runs to the end.
    void RunAll();
    bool Done() const { return done_; }
    // Clips examined so far.
    int Examined() const { return examined_; }
    const std::vector<TSearchHit>& Hits() const { return hits_; }

  private:
    void Start();
    // The text scan reads the store through a memory map, undone when the scan ends.
    void MapStore();
    void UnmapStore();
    TSearchHit HitAt(const TQueryCursor& cursor) const;

    TClipStore& store_;
    QString text_;
    TCaselessMatcher matcher_;
    QString plain_;  // a payload's plain text; its buffer serves every payload
    TSearchScope scope_;
    TCategoryScope categoryScope_;
    qint64 categoryId_;
    std::unique_ptr<TQueryCursor> cursor_;
    qint64 mmapBefore_ = -1;  // the store's own setting while the scan maps it
    bool done_ = false;
    int examined_ = 0;
    std::vector<TSearchHit> hits_;
    // Text scope: the clips already examined, to spot a clip with a stale payload row.
    bool MarkSeen(qint64 id);
    std::vector<bool> seenBits_;
    std::set<qint64> seenOther_;
};

}  // namespace tools
