#include "store/SearchIndex.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <chrono>

#include "rtf/RtfPlain.h"
#include "store/Clips.h"

namespace searchindex {
namespace {

// detail=none keeps only which clips hold a trigram, not where: the index stays near the size
// of the text, and the confirmation every candidate gets anyway settles the rest.
const QStringList& Statements() {
    static const QStringList kStatements = {
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS SearchWords USING fts5(Words, "
                       "content='', detail=none, tokenize='trigram')"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SearchPending (ClipID INTEGER PRIMARY KEY)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SearchState (Name TEXT PRIMARY KEY, Value "
                       "INTEGER)"),
        // A payload row without a whole-number clip id belongs to no clip; the WHEN keeps such
        // a row from failing the write that makes it.
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SearchClipAdded AFTER INSERT ON CLIPDATA "
                       "BEGIN INSERT OR IGNORE INTO SearchPending VALUES (NEW.ROWID); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SearchClipChanged AFTER UPDATE OF Name, "
                       "Window, URL, Notes, Type ON CLIPDATA BEGIN INSERT OR IGNORE INTO "
                       "SearchPending VALUES (NEW.ROWID); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SearchClipDeleted AFTER DELETE ON CLIPDATA "
                       "BEGIN INSERT OR IGNORE INTO SearchPending VALUES (OLD.ROWID); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SearchPayloadAdded AFTER INSERT ON BLOBS "
                       "WHEN typeof(NEW.ClipID) = 'integer' BEGIN INSERT OR IGNORE INTO "
                       "SearchPending VALUES (NEW.ClipID); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SearchPayloadChanged AFTER UPDATE ON BLOBS "
                       "BEGIN INSERT OR IGNORE INTO SearchPending SELECT NEW.ClipID WHERE "
                       "typeof(NEW.ClipID) = 'integer'; INSERT OR IGNORE INTO SearchPending "
                       "SELECT OLD.ClipID WHERE typeof(OLD.ClipID) = 'integer'; END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS SearchPayloadDeleted AFTER DELETE ON BLOBS "
                       "WHEN typeof(OLD.ClipID) = 'integer' BEGIN INSERT OR IGNORE INTO "
                       "SearchPending VALUES (OLD.ClipID); END"),
        // The clips there are now are taken in by the first build; the triggers note every
        // later one.
        QStringLiteral("INSERT OR IGNORE INTO SearchState (Name, Value) VALUES ('BuildEnd', "
                       "(SELECT IFNULL(MAX(ROWID), 0) FROM CLIPDATA)), ('BuiltUpTo', 0)"),
    };
    return kStatements;
}

// With more clips than this waiting, a query reads faster by scanning.
constexpr qint64 kMaxPendingForQueries = 5000;
// Trigrams asked for at most: enough to narrow any text, few enough to stay quick.
constexpr int kMaxTrigrams = 12;

// As the text search decides which payloads it reads: not a picture's, nor one whose type is
// NULL.
const QString kExaminedExpr =
    QStringLiteral("(c.Type = ? OR c.Type = ? OR c.Type = ? OR c.Type = ? OR TRIM(c.Type) <> ?)");

TParams ExaminedParams() {
    return {cliptype::kText, cliptype::kRtf, cliptype::kMetafile, cliptype::kDropFiles,
            cliptype::kBitmap};
}

const QString kClipWords =
    QStringLiteral("SELECT c.ROWID, c.Name, c.Window, c.URL, c.Notes, ") + kExaminedExpr +
    QStringLiteral(
        ", (SELECT ITEM FROM BLOBS WHERE ClipID = c.ROWID ORDER BY ROWID DESC LIMIT "
        "1) FROM CLIPDATA c ");

// SQLite reads UTF-16 as pairs without checking them: a lone high surrogate would swallow
// the character after it. Such units, and NUL, go in as U+FFFD, which no query asks for.
void Clean(QString& s) {
    const qsizetype n = s.size();
    QChar* d = s.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c == 0) {
            d[i] = QChar::ReplacementCharacter;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
                ++i;
            } else {
                d[i] = QChar::ReplacementCharacter;
            }
        } else if (QChar::isLowSurrogate(c)) {
            d[i] = QChar::ReplacementCharacter;
        }
    }
}

qint64 StateValue(TClipStore& store, const char* name) {
    TQueryCursor c = store.Query(QStringLiteral("SELECT Value FROM SearchState WHERE Name = ?"),
                                 {QString::fromLatin1(name)});
    return c.Step() ? c.ColumnInt64(0) : 0;
}

// Takes the clips the cursor (kClipWords) yields into the index, until `deadline` passes;
// the ids it saw, and whether the cursor ran out.
struct TTakenIn {
    std::vector<qint64> seen;
    bool exhausted = true;
};

TTakenIn TakeIn(TClipStore& store, TQueryCursor& c, const QDeadlineTimer& deadline) {
    TTakenIn out;
    while (true) {
        if (!out.seen.empty() && deadline.hasExpired()) {
            out.exhausted = false;
            break;
        }
        if (!c.Step()) {
            break;
        }
        const qint64 id = c.ColumnInt64(0);
        out.seen.push_back(id);
        const QString words = WordsOf(c.ColumnBlobView(6), c.ColumnInt(5) != 0, c.ColumnText(1),
                                      c.ColumnText(2), c.ColumnText(3), c.ColumnText(4));
        store.Execute(QStringLiteral("INSERT INTO SearchWords (rowid, Words) VALUES (?, ?)"),
                      {id, words});
    }
    return out;
}

// The index merges its pieces in small steps of its own, each a short transaction: left to
// itself it merges while a batch commits, which now and then held the database for longer than
// the program's writes wait.
constexpr int kMergePages = 64;

void TakeOverMerging(TClipStore& store) {
    TQueryCursor c =
        store.Query(QStringLiteral("SELECT v FROM SearchWords_config WHERE k = 'automerge'"));
    if (c.Step() && c.ColumnInt64(0) == 0) {
        return;
    }
    c.Finish();
    store.Execute(
        QStringLiteral("INSERT INTO SearchWords (SearchWords, rank) VALUES ('automerge', 0)"));
}

// One step of merging; true while more work is left.
bool MergeStep(TClipStore& store) {
    store.Execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        const auto changes = [&store] {
            TQueryCursor c = store.Query(QStringLiteral("SELECT total_changes()"));
            return c.Step() ? c.ColumnInt64(0) : 0;
        };
        const qint64 before = changes();
        store.Execute(QStringLiteral("INSERT INTO SearchWords (SearchWords, rank) VALUES "
                                     "('merge', ?)"),
                      {qint64(kMergePages)});
        const qint64 after = changes();
        store.Execute(QStringLiteral("COMMIT"));
        // Fewer than two changes: nothing was left to merge.
        return after - before >= 2;
    } catch (...) {
        try {
            store.Execute(QStringLiteral("ROLLBACK"));
        } catch (const EStoreError&) {
        }
        throw;
    }
}

}  // namespace

bool Attach(TClipStore& store) {
    try {
        store.Execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const QString& s : Statements()) {
                store.Execute(s);
            }
            store.Execute(QStringLiteral("COMMIT"));
        } catch (const EStoreError&) {
            store.Execute(QStringLiteral("ROLLBACK"));
            throw;
        }
        return true;
    } catch (const EStoreError&) {
        return false;
    }
}

TState State(TClipStore& store) {
    TState s;
    try {
        TQueryCursor c = store.Query(QStringLiteral(
            "SELECT (SELECT Value FROM SearchState WHERE Name = 'BuiltUpTo'), (SELECT Value FROM "
            "SearchState WHERE Name = 'BuildEnd'), (SELECT COUNT(*) FROM SearchPending)"));
        if (!c.Step()) {
            return s;  // no such tables
        }
        s.present = !c.IsNull(0) && !c.IsNull(1);
        s.builtUpTo = c.ColumnInt64(0);
        s.buildEnd = c.ColumnInt64(1);
        s.pending = c.ColumnInt64(2);
    } catch (const EStoreError&) {
    }
    return s;
}

bool Usable(TClipStore& store) {
    const TState s = State(store);
    return s.Built() && s.pending <= kMaxPendingForQueries;
}

QString WordsOf(QByteArrayView payload, bool examined, const QString& name, const QString& window,
                const QString& url, const QString& notes) {
    QString words;
    if (examined) {
        rtf::PlainTextInto(payload, words);
    }
    for (const QString* s : {&name, &window, &url, &notes}) {
        words += QLatin1Char('\n');
        words += *s;
    }
    Clean(words);
    return words;
}

namespace {

// The distinct trigrams of `needle`, quoted as index terms; at most `max`, spread over it so
// that the first and last are among them. None when the index cannot answer (see
// MatchExpression).
QStringList Trigrams(const QString& needle, int max) {
    for (qsizetype i = 0; i < needle.size(); ++i) {
        const char16_t c = needle[i].unicode();
        if (c == 0 || QChar::isLowSurrogate(c)) {
            return {};
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= needle.size() || !QChar::isLowSurrogate(needle[i + 1].unicode())) {
                return {};
            }
            ++i;
        }
    }
    const QList<uint> points = needle.toUcs4();
    const qsizetype windows = points.size() - 2;
    if (windows < 1) {
        return {};
    }
    std::vector<qsizetype> starts;
    if (windows <= max) {
        for (qsizetype i = 0; i < windows; ++i) {
            starts.push_back(i);
        }
    } else {
        for (int k = 0; k < max; ++k) {
            starts.push_back(qsizetype(k) * (windows - 1) / (max - 1));
        }
    }
    QStringList terms;
    for (const qsizetype start : starts) {
        QString trigram =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(points.data() + start), 3);
        trigram.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const QString term = QLatin1Char('"') + trigram + QLatin1Char('"');
        if (!terms.contains(term)) {
            terms << term;
        }
    }
    return terms;
}

// Trigrams looked up to choose the narrowing ones; the newest clips holding each that are
// looked at.
constexpr int kMaxProbed = 16;
constexpr int kProbeClips = 128;
// A trigram held by more than this share of the clips narrows little, and intersecting its
// long list of clips costs more than confirming the few extra candidates it would rule out.
constexpr double kMaxShareKept = 0.25;

}  // namespace

QString MatchExpression(const QString& needle) {
    // Every clip that holds the text holds each of its trigrams: a few spread over it, the
    // first and last among them, narrow well enough.
    return Trigrams(needle, kMaxTrigrams).join(QLatin1String(" AND "));
}

QString NarrowMatch(TClipStore& store, const QString& needle) {
    const QStringList terms = Trigrams(needle, kMaxProbed);
    if (terms.size() < 2) {
        return terms.join(QString());
    }
    // How common each trigram is among the newest clips: the newest clips holding it, and the
    // span of clip ids they cover.
    struct TProbe {
        QString term;
        qint64 count = 0;
        qint64 oldest = 0;
        qint64 newest = 0;
    };
    std::vector<TProbe> probes;
    qint64 newest = 0;
    for (const QString& term : terms) {
        TQueryCursor c = store.Query(
            QStringLiteral("SELECT COUNT(*), MIN(rowid), MAX(rowid) FROM (SELECT rowid FROM "
                           "SearchWords WHERE SearchWords MATCH ? ORDER BY rowid DESC LIMIT ?)"),
            {term, qint64(kProbeClips)});
        TProbe p;
        p.term = term;
        if (c.Step()) {
            p.count = c.ColumnInt64(0);
            p.oldest = c.ColumnInt64(1);
            p.newest = c.ColumnInt64(2);
        }
        if (p.count == 0) {
            return term;  // no indexed clip holds the text
        }
        newest = std::max(newest, p.newest);
        probes.push_back(p);
    }
    // A trigram whose clips all fit in the sample is rarer than any that fills it.
    const auto share = [newest](const TProbe& p) {
        return p.count < kProbeClips
                   ? 0.0
                   : double(p.count) / double(std::max<qint64>(newest - p.oldest + 1, p.count));
    };
    std::stable_sort(probes.begin(), probes.end(), [&share](const TProbe& a, const TProbe& b) {
        if (a.count < kProbeClips || b.count < kProbeClips) {
            return a.count < b.count;
        }
        return share(a) < share(b);
    });
    QStringList kept{probes.front().term};
    for (size_t i = 1; i < probes.size() && kept.size() < kMaxTrigrams; ++i) {
        if (share(probes[i]) <= kMaxShareKept) {
            kept << probes[i].term;
        }
    }
    return kept.join(QLatin1String(" AND "));
}

int IndexBatch(TClipStore& store, int maxClips, int maxMs) {
    const QDeadlineTimer deadline(maxMs);
    store.Execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        int taken = 0;
        const qint64 builtUpTo = StateValue(store, "BuiltUpTo");
        const qint64 buildEnd = StateValue(store, "BuildEnd");
        if (builtUpTo < buildEnd) {
            TParams params = ExaminedParams();
            params.push_back(builtUpTo);
            params.push_back(buildEnd);
            params.push_back(qint64(maxClips));
            TQueryCursor c = store.Query(
                kClipWords + QStringLiteral("WHERE c.ROWID > ? AND c.ROWID <= ? ORDER BY c.ROWID "
                                            "LIMIT ?"),
                params);
            const TTakenIn took = TakeIn(store, c, deadline);
            const std::vector<qint64>& seen = took.seen;
            c.Finish();
            const bool rest = !took.exhausted || seen.size() == size_t(maxClips);
            const qint64 upTo = rest ? seen.back() : buildEnd;
            store.Execute(QStringLiteral("UPDATE SearchState SET Value = ? WHERE Name = "
                                         "'BuiltUpTo'"),
                          {upTo});
            taken = int(seen.size());
            if (taken == 0) {
                taken = 1;  // the build ended: that was work too
            }
        } else {
            std::vector<qint64> ids;
            {
                TQueryCursor p = store.Query(
                    QStringLiteral("SELECT ClipID FROM SearchPending ORDER BY ClipID LIMIT ?"),
                    {qint64(maxClips)});
                while (p.Step()) {
                    ids.push_back(p.ColumnInt64(0));
                }
            }
            if (!ids.empty()) {
                TParams params = ExaminedParams();
                for (const qint64 id : ids) {
                    params.push_back(id);
                }
                TQueryCursor c = store.Query(kClipWords + QStringLiteral("WHERE c.ROWID IN (") +
                                                 TClipStore::ParameterMarks(qsizetype(ids.size())) +
                                                 QStringLiteral(")"),
                                             params);
                // A deleted clip leaves its old trigrams behind: its candidacy ends where the
                // confirmation finds no clip. Clips not reached keep their notes; deleted
                // ones, which the cursor never yields, lose theirs only with the whole batch.
                const TTakenIn took = TakeIn(store, c, deadline);
                c.Finish();
                if (!took.exhausted) {
                    ids = took.seen;
                }
                TParams idParams(ids.begin(), ids.end());
                store.Execute(QStringLiteral("DELETE FROM SearchPending WHERE ClipID IN (") +
                                  TClipStore::ParameterMarks(qsizetype(ids.size())) +
                                  QStringLiteral(")"),
                              idParams);
            }
            taken = int(ids.size());
        }
        store.Execute(QStringLiteral("COMMIT"));
        return taken;
    } catch (...) {
        try {
            store.Execute(QStringLiteral("ROLLBACK"));
        } catch (const EStoreError&) {
        }
        throw;
    }
}

// ---- TCandidates --------------------------------------------------------------------------

TCandidates::TCandidates(TClipStore& store, const QString& match, bool newestFirst)
    : store_(store), match_(match), newestFirst_(newestFirst) {
    TQueryCursor p = store.Query(QStringLiteral("SELECT ClipID FROM SearchPending"));
    while (p.Step()) {
        pending_.push_back(p.ColumnInt64(0));
    }
    std::sort(pending_.begin(), pending_.end(),
              [this](qint64 a, qint64 b) { return Before(a, b); });
}

void TCandidates::Fetch() {
    found_.clear();
    nextFound_ = 0;
    fetch_ = fetch_ == 0 ? 256 : std::min<qint64>(fetch_ * 4, 65536);
    QString sql = QStringLiteral("SELECT rowid FROM SearchWords WHERE SearchWords MATCH ?");
    TParams params{match_};
    if (last_) {
        sql += newestFirst_ ? QStringLiteral(" AND rowid < ?") : QStringLiteral(" AND rowid > ?");
        params.push_back(*last_);
    }
    sql += newestFirst_ ? QStringLiteral(" ORDER BY rowid DESC LIMIT ?")
                        : QStringLiteral(" ORDER BY rowid ASC LIMIT ?");
    params.push_back(fetch_);
    TQueryCursor c = store_.Query(sql, params);
    while (c.Step()) {
        found_.push_back(c.ColumnInt64(0));
    }
    indexEnd_ = qint64(found_.size()) < fetch_;
}

std::vector<qint64> TCandidates::Next(int max) {
    std::vector<qint64> out;
    if (end_ || max <= 0) {
        return out;
    }
    while (int(out.size()) < max) {
        if (nextFound_ == found_.size() && !indexEnd_) {
            Fetch();
        }
        const bool haveFound = nextFound_ < found_.size();
        const bool havePending = nextPending_ < pending_.size();
        if (!haveFound && !havePending) {
            end_ = true;
            break;
        }
        qint64 id = 0;
        if (haveFound && (!havePending || !Before(pending_[nextPending_], found_[nextFound_]))) {
            id = found_[nextFound_++];
        } else {
            id = pending_[nextPending_++];
        }
        if (last_ && *last_ == id) {
            continue;
        }
        // Ids from the index and from the notes come in order; `last_` is where the index
        // reads on from.
        last_ = id;
        out.push_back(id);
    }
    return out;
}

// ---- TIndexer -----------------------------------------------------------------------------

TIndexer::TIndexer(const QString& path, QObject* parent) : QObject(parent), path_(path) {}

TIndexer::~TIndexer() {
    Stop();
}

void TIndexer::Start() {
    if (thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stop_ = false;
    }
    thread_ = std::thread([this] { Run(); });
}

void TIndexer::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    woken_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TIndexer::Wake() {
    {
        const std::lock_guard lock(mutex_);
        if (wake_) {
            return;  // called for every row written: once is enough
        }
        wake_ = true;
    }
    woken_.notify_one();
}

bool TIndexer::Stopping() {
    const std::lock_guard lock(mutex_);
    return stop_;
}

void TIndexer::Run() {
    using namespace std::chrono_literals;
    TClipStore store;
    try {
        store.OpenExisting(path_);
    } catch (const EStoreError&) {
        return;  // searches scan instead
    }
    try {
        TakeOverMerging(store);
    } catch (const EStoreError&) {
        // Merged as the index does it by itself.
    }
    bool announcedBuilt = false;
    // Short batches with a pause after each: the program's own writes wait for a batch to
    // commit, and give up after some 80 ms of retrying (see TClipStore).
    constexpr int kBatch = 200;
    constexpr int kBatchMs = 40;
    constexpr auto kPause = 20ms;
    while (!Stopping()) {
        bool idle = true;
        try {
            const TState s = State(store);
            if (!s.present) {
                return;
            }
            if (!s.Built()) {
                IndexBatch(store, kBatch, kBatchMs);
                const TState now = State(store);
                emit progress(std::min(now.builtUpTo, now.buildEnd), now.buildEnd);
                idle = false;
            } else {
                if (!announcedBuilt) {
                    announcedBuilt = true;
                    emit built();
                }
                if (s.pending > 0) {
                    IndexBatch(store, kBatch, kBatchMs);
                    idle = false;
                }
            }
            if (MergeStep(store)) {
                idle = false;
            }
        } catch (const EStoreError&) {
            // Busy with another write, or the disk is full: try again shortly, whoever wrote.
            std::this_thread::sleep_for(500ms);
            idle = false;
        }
        if (!idle) {
            std::this_thread::sleep_for(kPause);
        } else {
            std::unique_lock lock(mutex_);
            woken_.wait(lock, [this] { return wake_ || stop_; });
            wake_ = false;
            const bool stop = stop_;
            lock.unlock();
            // Woken while the program writes: its transaction ends first.
            if (!stop) {
                std::this_thread::sleep_for(100ms);
            }
        }
    }
}

}  // namespace searchindex
