#pragma once
#include <condition_variable>
#include <mutex>
// The search index: a trigram index over the words of every clip (the plain text of its
// payload, its name, window, address and comments) that names the clips which may hold a
// text, newest or oldest first. It only narrows the search: every clip it names is confirmed
// against the clip itself, so a stale entry costs a look and never a wrong hit.
//
// Triggers on CLIPDATA and BLOBS note every clip that is added, changed or deleted, whoever
// writes (this program, an older copy of it, any SQLite tool), in SearchPending; the indexer
// takes the notes in. Clips with a note are candidates for every query until then, so the
// index never misses a clip, however far behind the indexer is.

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "store/ClipStore.h"

namespace searchindex {

// Creates the index's tables and triggers when the store has none. A store that had none
// gets its index built by Build below. False when this SQLite lacks the index's parts (then
// every search scans, as it did before).
bool Attach(TClipStore& store);

struct TState {
    bool present = false;  // the tables exist
    qint64 builtUpTo = 0;  // clips up to this ROWID have been taken in by the first build
    qint64 buildEnd = 0;   // the newest clip when the index was created
    qint64 pending = 0;    // clips noted as changed since
    bool Built() const { return present && builtUpTo >= buildEnd; }
};
TState State(TClipStore& store);

// True when a query can be answered from the index: it is built and few enough clips wait to
// be taken in.
bool Usable(TClipStore& store);

// What the index holds for a clip. `examined` is false for clips whose payload the text
// search never reads (pictures).
QString WordsOf(QByteArrayView payload, bool examined, const QString& name, const QString& window,
                const QString& url, const QString& notes);

// The index query for `needle`, or empty when the index cannot answer it (shorter than three
// characters, or characters the index does not keep).
QString MatchExpression(const QString& needle);

// As MatchExpression, keeping only the trigrams that narrow the clips of `store` well (looked
// up in its index, which must be usable): a trigram found in most clips rules out few and is
// slow to intersect. Any choice names every clip holding the text.
QString NarrowMatch(TClipStore& store, const QString& needle);

// One batch of work on `store`, opened for writing: the next clips of the first build, else the
// clips noted as changed. Stops after `maxClips` clips, or once `maxMs` milliseconds have
// passed, so that other writers are not kept waiting long. Returns the number of clips taken
// in.
int IndexBatch(TClipStore& store, int maxClips, int maxMs = 1000 * 60 * 60);

// The clip ids the index names for `match` (from MatchExpression), merged with the clips
// noted as changed, each id once, in the order asked for.
class TCandidates {
  public:
    // Reads in pieces, each a statement of its own: no read stays open on `store` between
    // them, so the program's writes on that connection never meet an old snapshot.
    TCandidates(TClipStore& store, const QString& match, bool newestFirst);
    // Up to `max` more ids; fewer only at the end.
    std::vector<qint64> Next(int max);
    bool AtEnd() const { return end_; }

  private:
    bool Before(qint64 a, qint64 b) const { return newestFirst_ ? a > b : a < b; }
    // Reads the index's next ids beyond `last_` into found_.
    void Fetch();

    TClipStore& store_;
    QString match_;
    std::vector<qint64> found_;  // read from the index, not yet handed out
    size_t nextFound_ = 0;
    bool indexEnd_ = false;
    qint64 fetch_ = 0;  // ids read per statement; grows, as each statement reads the index anew
    std::vector<qint64> pending_;
    size_t nextPending_ = 0;
    bool newestFirst_;
    bool end_ = false;
    std::optional<qint64> last_;
};

// Keeps the index in step on a thread of its own with its own connection: the first build
// of an existing store, then the clips noted as changed. It sleeps until Wake(), which the
// program calls when it writes clips (an idle program is never woken by it); writes made by
// other programs are taken in at the next wake, and searches meanwhile confirm the clips
// noted as changed the slow way.
class TIndexer : public QObject {
    Q_OBJECT

  public:
    explicit TIndexer(const QString& path, QObject* parent = nullptr);
    ~TIndexer() override;
    void Start();
    void Stop();
    void Wake();

  signals:
    // From the indexer's thread: the first build's progress, `done` of `total` clips.
    void progress(qint64 done, qint64 total);
    // The first build is complete (or was already).
    void built();

  private:
    void Run();
    bool Stopping();

    QString path_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stop_ = false;  // under mutex_
    bool wake_ = false;  // under mutex_
};

}  // namespace searchindex
