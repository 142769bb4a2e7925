// The text search over a whole store: every payload read and its plain text scanned, on one
// worker thread per core.
//   bench_search --benchmark_min_time=1
//   HOARDWELL_BENCH_STORE=/path/to/large.db3 bench_search   (also times that store)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>

#include "BenchStore.h"
#include "rtf/Rtf.h"
#include "rtf/RtfPlain.h"
#include "store/ClipStore.h"
#include "store/EditCache.h"
#include "tools/ClipSearch.h"

namespace {

constexpr int kClips = 100000;

// 256 distinct RTF payloads of about 1 KB of text, as the editor writes them.
const std::vector<QByteArray>& Payloads() {
    static const std::vector<QByteArray> payloads = [] {
        std::vector<QByteArray> p;
        TEditCache edit;
        bench::SetUpEditor(edit);
        QRandomGenerator rng(7);
        for (int i = 0; i < 256; ++i) {
            // One in 256 holds the word the benchmark looks for.
            edit.SetPlainText(bench::KilobyteText(rng) +
                              (i == 100 ? QStringLiteral(" Needle") : QString()));
            p.push_back(edit.ToRtf());
        }
        return p;
    }();
    return payloads;
}

// 100,000 text clips of about 1 KB, in two categories, written in one transaction.
class GeneratedStore {
  public:
    static GeneratedStore& Get() {
        static GeneratedStore instance;
        return instance;
    }

  private:
    GeneratedStore() { bench::FillTextClips(store, kClips, Payloads()); }
    bench::TTempStore temp_;

  public:
    TClipStore& store = temp_.store;
};

void RunSearch(benchmark::State& state, TClipStore& store, const QString& text,
               tools::TCategoryScope scope, int workers = -1) {
    size_t hits = 0;
    int examined = 0;
    for (auto _ : state) {
        tools::TClipSearch search(store, text, tools::TSearchScope::Text, scope, 2, workers);
        search.RunAll();
        hits = search.Hits().size();
        examined = search.Examined();
    }
    state.counters["clips"] = examined;
    state.counters["hits"] = double(hits);
}

void BM_TextSearch100k(benchmark::State& state) {
    RunSearch(state, GeneratedStore::Get().store, QStringLiteral("needle"),
              tools::TCategoryScope::All);
}
// CPU time is the whole process's: the text scan runs on worker threads.
BENCHMARK(BM_TextSearch100k)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same scan on the calling thread alone.
void BM_TextSearch100kNoWorkers(benchmark::State& state) {
    RunSearch(state, GeneratedStore::Get().store, QStringLiteral("needle"),
              tools::TCategoryScope::All, 0);
}
BENCHMARK(BM_TextSearch100kNoWorkers)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_TextSearch100kCurrentCategory(benchmark::State& state) {
    RunSearch(state, GeneratedStore::Get().store, QStringLiteral("needle"),
              tools::TCategoryScope::Current);
}
BENCHMARK(BM_TextSearch100kCurrentCategory)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The share of the search spent extracting plain text: the same payloads, already in memory.
template <typename Extract>
void ExtractAll(benchmark::State& state, Extract extract) {
    const std::vector<QByteArray>& payloads = Payloads();
    qint64 bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kClips; ++i) {
            const QByteArray& p = payloads[size_t(i) % payloads.size()];
            extract(p);
            bytes += p.size();
        }
    }
    state.SetBytesProcessed(bytes);
}

void BM_PlainTextOnly100k(benchmark::State& state) {
    ExtractAll(state, [](const QByteArray& p) { benchmark::DoNotOptimize(rtf::PlainText(p)); });
}
BENCHMARK(BM_PlainTextOnly100k)->Unit(benchmark::kMillisecond);

// As the search extracts: into one buffer that keeps its capacity.
void BM_PlainTextIntoBuffer100k(benchmark::State& state) {
    QString buffer;
    ExtractAll(state, [&buffer](const QByteArray& p) {
        rtf::PlainTextInto(p, buffer);
        benchmark::DoNotOptimize(buffer.constData());
    });
}
BENCHMARK(BM_PlainTextIntoBuffer100k)->Unit(benchmark::kMillisecond);

// The general parser the scanner replaced, for comparison.
void BM_PlainTextReference100k(benchmark::State& state) {
    ExtractAll(state, [](const QByteArray& p) {
        benchmark::DoNotOptimize(rtf::detail::PlainTextReference(p));
    });
}
BENCHMARK(BM_PlainTextReference100k)->Unit(benchmark::kMillisecond);

void BM_NameSearch100k(benchmark::State& state) {
    size_t hits = 0;
    for (auto _ : state) {
        tools::TClipSearch search(GeneratedStore::Get().store, QStringLiteral("clip 99"),
                                  tools::TSearchScope::Name, tools::TCategoryScope::All, 2);
        search.RunAll();
        hits = search.Hits().size();
    }
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_NameSearch100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TextSearchGivenStore(benchmark::State& state) {
    static TClipStore* store = [] {
        auto* s = new TClipStore;
        // Read-only: the given store is only measured, never changed.
        s->OpenReadOnly(qEnvironmentVariable("HOARDWELL_BENCH_STORE"));
        return s;
    }();
    RunSearch(state, *store, QStringLiteral("no such words in here"), tools::TCategoryScope::All);
}

// Extraction alone on the given store's payloads (its first 20,000 text payloads, in memory).
void BM_PlainTextGivenStore(benchmark::State& state) {
    static const std::vector<QByteArray> payloads = [] {
        std::vector<QByteArray> p;
        TClipStore store;
        store.OpenReadOnly(qEnvironmentVariable("HOARDWELL_BENCH_STORE"));
        TQueryCursor c = store.Query(
            QStringLiteral("SELECT b.ITEM FROM BLOBS b CROSS JOIN CLIPDATA c ON c.ROWID = b.ClipID "
                           "WHERE TRIM(c.Type) <> 'Bitmap' LIMIT 20000"));
        while (c.Step()) {
            p.push_back(c.ColumnBlob(0));
        }
        return p;
    }();
    QString buffer;
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const QByteArray& p : payloads) {
            rtf::PlainTextInto(p, buffer);
            benchmark::DoNotOptimize(buffer.constData());
            bytes += p.size();
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["payloads"] = double(payloads.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty("HOARDWELL_BENCH_STORE")) {
        benchmark::RegisterBenchmark("BM_TextSearchGivenStore", BM_TextSearchGivenStore)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark("BM_PlainTextGivenStore", BM_PlainTextGivenStore)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
