// Type to find on a large store: the search index's first build, its size against the text it
// covers, the time from a keystroke to the first screen of hits (warm, and first on a store
// whose pages are out of memory), and what the index adds to a capture.
//   hw_generate_store /tmp/big.db3 100000
//   bench_filter /tmp/big.db3          (builds the index in that file; a scratch copy)
//   bench_filter /tmp/big.db3 --text 'Zürich 4711'   (only the warm keystrokes of that text)
//   bench_filter /tmp/copy.db3 --during-build 60    (a store without index: what the window
//                                                    feels while the indexer builds it)
#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchStore.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/SearchIndex.h"
#include "tools/ClipFilter.h"

namespace {

// The main window shows this many hits at once; the rest follow between events.
constexpr size_t kFirstScreen = 50;

double Ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Drops the file's pages from the operating system's cache, as after a reboot.
void Evict(const QString& path) {
    for (const QString& p : {path, path + QStringLiteral("-wal")}) {
        const int fd = ::open(QFile::encodeName(p).constData(), O_RDONLY);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

qint64 IndexBytes(TClipStore& store) {
    // Pages of the index's own tables, by dbstat when SQLite has it.
    TQueryCursor c = store.Query(
        QStringLiteral("SELECT SUM(pgsize) FROM dbstat WHERE name LIKE 'SearchWords%' OR name LIKE "
                       "'SearchPending%' OR name LIKE 'SearchState%'"));
    return c.Step() ? c.ColumnInt64(0) : -1;
}

struct TTextSize {
    qint64 clips = 0;
    qint64 utf8 = 0;
    qint64 utf16 = 0;
};

TTextSize CoveredText(TClipStore& store) {
    TTextSize s;
    TQueryCursor c = store.Query(QStringLiteral(
        "SELECT c.Name, c.Window, c.URL, c.Notes, TRIM(c.Type) <> 'Bitmap', (SELECT ITEM FROM "
        "BLOBS WHERE ClipID = c.ROWID ORDER BY ROWID DESC LIMIT 1) FROM CLIPDATA c"));
    while (c.Step()) {
        const QString words =
            searchindex::WordsOf(c.ColumnBlobView(5), c.ColumnInt(4) != 0, c.ColumnText(0),
                                 c.ColumnText(1), c.ColumnText(2), c.ColumnText(3));
        ++s.clips;
        s.utf16 += words.size() * 2;
        s.utf8 += words.toUtf8().size();
    }
    return s;
}

// A keystroke: a new filter for the text, run until the first screen is filled or the clips
// end. Answers milliseconds; `hits` and `index` say what it found and how.
double Keystroke(TClipStore& store, const QString& text, size_t* hits, bool* index) {
    QElapsedTimer t;
    t.start();
    tools::TClipFilter filter(store, text, std::nullopt);
    filter.RunUntil(kFirstScreen);
    const double ms = Ms(t);
    *hits = filter.Hits().size();
    *index = filter.UsesIndex();
    return ms;
}

double WholeResult(TClipStore& store, const QString& text, size_t* hits) {
    QElapsedTimer t;
    t.start();
    tools::TClipFilter filter(store, text, std::nullopt);
    while (filter.Step(4096)) {
    }
    *hits = filter.Hits().size();
    return Ms(t);
}

void WarmKeystrokes(TClipStore& store, const QStringList& typing) {
    for (const QString& t : typing) {
        std::vector<double> times;
        size_t hits = 0;
        bool index = false;
        for (int i = 0; i < 7; ++i) {
            times.push_back(Keystroke(store, t, &hits, &index));
        }
        size_t all = 0;
        const double whole = WholeResult(store, t, &all);
        std::printf(
            "warm, '%s': first screen median %.1f ms (%zu shown, index %d); all %zu "
            "hits %.0f ms\n",
            qPrintable(t), Median(times), hits, int(index), all, whole);
    }
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// The indexer's first build on its own thread while this thread does what the window does:
// its event loop is timed by a 10 ms timer, and a 1 KB text clip is captured every 250 ms.
int DuringBuild(const QString& path, int seconds) {
    TClipStore store;
    store.Open(path);
    if (searchindex::State(store).present) {
        std::fprintf(stderr, "the store already has a search index: give a copy without one\n");
        return 2;
    }
    searchindex::Attach(store);
    searchindex::TIndexer indexer(path);
    store.SetWriteListener([&indexer] { indexer.Wake(); });
    QObject receiver;
    qint64 done = 0;
    qint64 total = 0;
    QObject::connect(
        &indexer, &searchindex::TIndexer::progress, &receiver,
        [&](qint64 d, qint64 t) {
            done = d;
            total = t;
        },
        Qt::QueuedConnection);

    TEditCache edit;
    TImageCache images;
    bench::SetUpEditor(edit);
    TClips clips(store, edit, images);
    QRandomGenerator rng(5);
    std::vector<double> gaps;
    std::vector<double> captures;
    int failed = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back(double(now - last) / 1e6);
        last = now;
    });
    QTimer capture;
    capture.setInterval(250);
    QObject::connect(&capture, &QTimer::timeout, [&] {
        edit.SetPlainText(bench::KilobyteText(rng));
        QElapsedTimer t;
        t.start();
        try {
            clips.AddClip(QStringLiteral("during build"), QStringLiteral("1024"), false, {}, 2, {},
                          cliptype::kText, QStringLiteral("Editor"));
            captures.push_back(Ms(t));
        } catch (const EStoreError& e) {
            ++failed;
            std::fprintf(stderr, "capture failed after %.1f ms: %s (%d)\n", Ms(t),
                         qPrintable(e.Message()), e.Code());
        }
    });
    indexer.Start();
    tick.start();
    capture.start();
    last = clock.nsecsElapsed();
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    indexer.Stop();
    store.SetWriteListener({});
    std::printf(
        "during the build (%d s, %lld of %lld clips taken in): event loop, 10 ms timer gaps "
        "median %.1f ms, 99th percentile %.1f ms, longest %.1f ms; capture of a 1 KB text clip "
        "median %.1f ms, longest %.1f ms (%zu captures, %d failed)\n",
        seconds, static_cast<long long>(done), static_cast<long long>(total), Median(gaps),
        Percentile(gaps, 0.99), Percentile(gaps, 1.0), Median(captures), Percentile(captures, 1.0),
        captures.size(), failed);
    return 0;
}

void Capture(bool indexed, int count) {
    bench::TTempStore temp;
    if (indexed) {
        searchindex::Attach(temp.store);
    }
    TEditCache edit;
    TImageCache images;
    bench::SetUpEditor(edit);
    TClips clips(temp.store, edit, images);
    QRandomGenerator rng(3);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        edit.SetPlainText(bench::KilobyteText(rng));
        QElapsedTimer t;
        t.start();
        clips.AddClip(QStringLiteral("clip %1").arg(i), QStringLiteral("1024"), false, {}, 2, {},
                      cliptype::kText, QStringLiteral("Editor"));
        times.push_back(Ms(t));
    }
    std::printf("capture, 1 KB text clip, %s: median %.3f ms\n",
                indexed ? "with the index's triggers" : "without index", Median(times));
    if (indexed) {
        QElapsedTimer t;
        t.start();
        int taken = 0;
        while (const int n = searchindex::IndexBatch(temp.store, 200)) {
            taken += n;
        }
        std::printf("taking those clips into the index (the indexer's thread): %.3f ms a clip\n",
                    Ms(t) / std::max(taken, 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_filter STORE [--text TEXT | --during-build SECONDS]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QStringList typing = {QStringLiteral("inv"),       QStringLiteral("invo"),
                          QStringLiteral("invoi"),     QStringLiteral("invoice"),
                          QStringLiteral("invoice d"), QStringLiteral("Zürich 4711"),
                          QStringLiteral("page/9999"), QStringLiteral("no such words")};
    const bool warmOnly = argc >= 4 && qstrcmp(argv[2], "--text") == 0;
    if (warmOnly) {
        typing = {QString::fromLocal8Bit(argv[3])};
    }

    if (argc >= 4 && qstrcmp(argv[2], "--during-build") == 0) {
        return DuringBuild(path, std::max(1, atoi(argv[3])));
    }
    TClipStore store;
    if (warmOnly) {
        store.Open(path);
        WarmKeystrokes(store, typing);
        return 0;
    }
    Capture(false, 300);
    Capture(true, 300);

    store.Open(path);
    TQueryCursor n = store.Query(QStringLiteral("SELECT COUNT(*) FROM CLIPDATA"));
    n.Step();
    const qint64 clips = n.ColumnInt64(0);
    n.Finish();
    std::printf("store: %lld clips, %lld bytes\n", static_cast<long long>(clips),
                static_cast<long long>(QFileInfo(path).size()));

    // Before the index is built: the scan answers.
    for (const QString& text : {QStringLiteral("invoice"), QStringLiteral("no such words")}) {
        size_t hits = 0;
        bool index = false;
        const double ms = Keystroke(store, text, &hits, &index);
        std::printf("without index, '%s': first screen %.1f ms (%zu hits, index %d)\n",
                    qPrintable(text), ms, hits, int(index));
    }

    if (!searchindex::State(store).Built()) {
        QElapsedTimer t;
        t.start();
        searchindex::Attach(store);
        // As the indexer does it, in batches of 200.
        while (searchindex::IndexBatch(store, 200) > 0) {
        }
        std::printf("first build: %.1f s (%.0f clips/s)\n", Ms(t) / 1000,
                    double(clips) / (Ms(t) / 1000));
        store.Execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const qint64 indexBytes = IndexBytes(store);
    const TTextSize text = CoveredText(store);
    std::printf(
        "index: %lld bytes; text covered %lld bytes UTF-8 (%lld UTF-16) in %lld clips; "
        "index / UTF-8 text = %.2f\n",
        static_cast<long long>(indexBytes), static_cast<long long>(text.utf8),
        static_cast<long long>(text.utf16), static_cast<long long>(text.clips),
        double(indexBytes) / double(std::max<qint64>(text.utf8, 1)));
    store.Close();

    // The first query after a start with the file's pages out of memory.
    Evict(path);
    {
        TClipStore cold;
        cold.Open(path);
        size_t hits = 0;
        bool index = false;
        const double ms = Keystroke(cold, QStringLiteral("invoice"), &hits, &index);
        std::printf("cold, first query 'invoice': %.1f ms (%zu hits shown, index %d)\n", ms, hits,
                    int(index));
    }

    store.Open(path);
    WarmKeystrokes(store, typing);
    return 0;
}
