// Filling the clip list from a category of 100,000 clips, and sorting it.
//   bench_listview
//   HOARDWELL_BENCH_STORE=/path/to/large.db3 HOARDWELL_BENCH_CATEGORY=5 bench_listview
//     (also times that category of an existing store; the store gets its indexes if missing)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/fake/FakePlatform.h"
#include "store/ClipStore.h"
#include "ui/ClipList.h"

namespace {

constexpr qint64 kRows = 100000;

class TQuietHost : public IClipListHost {
  public:
    void lstDetailsClick() override {}
    void DeleteSelectedClips() override {}
    void OpenClipProperties() override {}
    void CopySelectedClip() override {}
    void SetListStatus(const QString& text) override { status = text; }
    bool ListEventsSilenced() const override { return false; }
    QString status;
};

struct TBigStore {
    QTemporaryDir dir;
    TClipStore store;
    qint64 category = 0;

    TBigStore() {
        store.Open(dir.filePath(QStringLiteral("hoardwell.db3")));
        store.Execute(
            QStringLiteral("INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) "
                           "VALUES (0, 'Big', 'N00000')"));
        category = store.LastInsertRowId(TConnection::Statement);
        // Clips of another category interleaved, so the query must skip rows.
        store.Execute(
            QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL, "
                           "HotkeyChars) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < ?) "
                           "SELECT CASE WHEN i % 4 = 0 THEN ? + 1 ELSE ? END, "
                           "'Clip number ' || i || ' with a longer name', i % 7919, "
                           "printf('%02d/%02d/20%02d %02d:%02d:%02d', 1 + i % 12, 1 + i % 28, "
                           "i % 25, i % 24, i % 60, i % 59), 'Some Editor - document.txt', "
                           "CASE WHEN i % 9 = 0 THEN 'Bitmap' ELSE 'Text' END, "
                           "CASE WHEN i % 10 = 0 THEN 'http://example.com/' || i ELSE '' END, "
                           "CASE WHEN i % 100 = 0 THEN '1A' ELSE NULL END FROM n"),
            {kRows * 4 / 3, category, category});
    }
};

TBigStore& Store() {
    static TBigStore big;
    return big;
}

// The resident set of this process in MiB.
double ResidentMiB() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// A list shown on screen reads the rows it paints: the first screenful, then the last one.
void Paint(TClipList& list) {
    list.resize(900, 600);
    list.show();
    list.scrollToTop();
    list.grab();
    list.scrollToBottom();
    list.grab();
}

void TimeExistingStore(const QString& path, qint64 category) {
    TClipStore store;
    store.Open(path);
    platform::FakeShell shell;
    TQuietHost host;
    TClipList list(store, shell, host);
    const double before = ResidentMiB();
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        list.LoadClipList(category, false);
        const qint64 load = t.elapsed();
        Paint(list);
        const qint64 painted = t.elapsed();
        const double shown = ResidentMiB();
        t.restart();
        double cpu = CpuMs();
        list.SortByColumn(0);
        const qint64 byName = t.elapsed();
        const double byNameCpu = CpuMs() - cpu;
        t.restart();
        cpu = CpuMs();
        list.SortByColumn(2);
        const qint64 byDate = t.elapsed();
        const double byDateCpu = CpuMs() - cpu;
        Paint(list);
        std::printf(
            "store %s category %lld: %d rows; load %lld ms (painted at %lld ms), "
            "sort by name %lld ms (CPU %.0f ms), by date %lld ms (CPU %.0f ms); resident %.1f MiB "
            "shown, %.1f after "
            "sorting (%.1f before)\n",
            qPrintable(path), static_cast<long long>(category), list.RowCount(),
            static_cast<long long>(load), static_cast<long long>(painted),
            static_cast<long long>(byName), byNameCpu, static_cast<long long>(byDate), byDateCpu,
            shown, ResidentMiB(), before);
    }
}

void BM_LoadClipList100k(benchmark::State& state) {
    TBigStore& big = Store();
    platform::FakeShell shell;
    TQuietHost host;
    TClipList list(big.store, shell, host);
    for (auto _ : state) {
        list.LoadClipList(big.category, false);
        benchmark::DoNotOptimize(list.RowCount());
    }
    state.counters["rows"] = list.RowCount();
}
BENCHMARK(BM_LoadClipList100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SortByDate100k(benchmark::State& state) {
    TBigStore& big = Store();
    platform::FakeShell shell;
    TQuietHost host;
    TClipList list(big.store, shell, host);
    for (auto _ : state) {
        state.PauseTiming();
        list.LoadClipList(big.category, false);
        state.ResumeTiming();
        list.SortByColumn(2);  // reads every date once
    }
}
BENCHMARK(BM_SortByDate100k)->Unit(benchmark::kMillisecond);

void BM_SortByName100k(benchmark::State& state) {
    TBigStore& big = Store();
    platform::FakeShell shell;
    TQuietHost host;
    TClipList list(big.store, shell, host);
    list.LoadClipList(big.category, false);
    for (auto _ : state) {
        list.SortByColumn(0);
    }
}
BENCHMARK(BM_SortByName100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString existing = qEnvironmentVariable("HOARDWELL_BENCH_STORE");
    if (!existing.isEmpty()) {
        TimeExistingStore(existing, qEnvironmentVariableIntValue("HOARDWELL_BENCH_CATEGORY"));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
