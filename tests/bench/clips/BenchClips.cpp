// AddClip on a real database file: clips per second for 1 KB text clips, each a new row with
// its streamed RTF payload (four autocommitted statements and one blob write).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>

#include "BenchStore.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"

namespace {

void BM_AddTextClip(benchmark::State& state) {
    bench::TTempStore temp;
    TEditCache edit;
    bench::SetUpEditor(edit);
    TImageCache images;
    TClips clips(temp.store, edit, images);
    QRandomGenerator rng(42);
    QStringList texts;
    for (int i = 0; i < 64; ++i) {
        texts << bench::KilobyteText(rng);
    }
    qint64 n = 0;
    for (auto _ : state) {
        const QString& text = texts[int(n++ % texts.size())];
        edit.SetPlainText(text);
        TAddClipResult r = clips.AddClip(text.left(200), QStringLiteral("1100"), false, {}, 2, {},
                                         QStringLiteral("Text"), QStringLiteral("Editor"));
        benchmark::DoNotOptimize(r.ClipId);
    }
    state.counters["clips/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddTextClip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reads on a large store made by hw_generate_store, named by HOARDWELL_BENCH_STORE (a copy:
// nothing is written, but the file is opened read-write).
class LargeStore {
  public:
    static LargeStore* Get(benchmark::State& state) {
        static LargeStore* instance = [] {
            const QString path = qEnvironmentVariable("HOARDWELL_BENCH_STORE");
            return path.isEmpty() ? nullptr : new LargeStore(path);
        }();
        if (!instance) {
            state.SkipWithError("set HOARDWELL_BENCH_STORE to a store from hw_generate_store");
        }
        return instance;
    }
    TClipStore store;
    TEditCache edit;
    TImageCache images;
    TClips clips{store, edit, images};
    qint64 newest = 0;
    qint64 oldest = 0;

  private:
    explicit LargeStore(const QString& path) {
        store.Open(path);
        TQueryCursor c = store.Query(QStringLiteral("SELECT MIN(ROWID), MAX(ROWID) FROM CLIPDATA"));
        if (c.Step()) {
            oldest = c.ColumnInt64(0);
            newest = c.ColumnInt64(1);
        }
    }
};

void BM_ReadPayload(benchmark::State& state) {
    LargeStore* large = LargeStore::Get(state);
    if (!large) {
        return;
    }
    const qint64 id = state.range(0) == 0 ? large->newest : large->oldest;
    for (auto _ : state) {
        benchmark::DoNotOptimize(large->clips.ReadPayload(id));
    }
}
BENCHMARK(BM_ReadPayload)->Arg(0)->Arg(1)->ArgName("oldest")->Unit(benchmark::kMillisecond);

void BM_ClipsOfDefaultCategory(benchmark::State& state) {
    LargeStore* large = LargeStore::Get(state);
    if (!large) {
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        rows = large->clips.ClipsOfCategory(2).size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ClipsOfDefaultCategory)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
