#pragma once
// Type to filter: the clips whose text, name, window, address or comments hold a text, newest
// first, over every category. Answered from the search index when it is ready, else by reading
// the clips newest first; either way each clip is confirmed with the text search's matcher, so
// both give the same clips. The work comes in steps, so that the window stays responsive and
// shows the newest hits first.
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "tools/ClipSearch.h"

namespace searchindex {
class TCandidates;
}

namespace tools {

struct TFilterHit {
    TSearchHit hit;
    qint64 CatID = 0;
};

// A clip read for confirmation.
struct TCandidateClip {
    TSearchHit hit;
    qint64 CatID = 0;
    QString Notes;
    bool Examined = false;  // the text search reads its payload
    QByteArray Payload;     // its newest payload row; empty when not examined
};

// The clips of `ids` that still exist, in the order of `ids`.
std::vector<TCandidateClip> ReadCandidates(TClipStore& store, const std::vector<qint64>& ids);

class TClipFilter {
  public:
    // `hiddenCategory`: a category left out (the Trash), or none.
    TClipFilter(TClipStore& store, const QString& text, std::optional<qint64> hiddenCategory);
    ~TClipFilter();
    TClipFilter(const TClipFilter&) = delete;
    TClipFilter& operator=(const TClipFilter&) = delete;

    // Looks at up to `maxClips` more clips; false once every clip has been looked at.
    bool Step(int maxClips);
    // Steps until `hits` hits are in or the clips end.
    void RunUntil(size_t hits);
    bool Done() const { return done_; }
    bool UsesIndex() const { return candidates_ != nullptr; }
    const std::vector<TFilterHit>& Hits() const { return hits_; }
    int Examined() const { return examined_; }
    // True when `clip` holds the text in any of its words.
    bool Matches(const TCandidateClip& clip);

  private:
    std::vector<qint64> NextIds(int max);

    TClipStore& store_;
    QString text_;
    TCaselessMatcher matcher_;
    std::optional<qint64> hidden_;
    std::unique_ptr<searchindex::TCandidates> candidates_;
    std::optional<qint64> lastScanned_;  // the scan's position, newest first
    QString plain_;
    bool done_ = false;
    int examined_ = 0;
    std::vector<TFilterHit> hits_;
};

}  // namespace tools
