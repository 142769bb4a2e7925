// Filling the clip list from a category of 100,000 clips, and sorting it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
