// Showing a clip of a few words followed by one line of 1 MB or 3 MB, stored as captured
// text is: the time from the click in the list until the editor is laid out and painted, with
// live spelling on as the program starts by default; and the time "Show All" takes.
//   bench_viewer [--benchmark_filter=ShowLongLine]
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QTextBlock>
#include <memory>

#include "platform/fake/FakePlatform.h"
#include "rtf/Rtf.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "ui/ClipList.h"
#include "ui/ClipViewer.h"
#include "ui/SpellCheck.h"

namespace {

class TQuietHost : public IClipListHost, public IClipViewerHost {
  public:
    void lstDetailsClick() override {}
    void DeleteSelectedClips() override {}
    void OpenClipProperties() override {}
    void CopySelectedClip() override {}
    void SetListStatus(const QString&) override {}
    bool ListEventsSilenced() const override { return false; }
    void CopyClip(qint64) override {}
    void CopyPicture(const TImageCache&) override {}
    void LaunchURL(const QString&) override {}
    bool URLOnSelect() const override { return false; }
    void OpenClipURL(const QString&) override {}
    void FullPane() override {}
    bool FirstActivationOver() const override { return true; }
    void SaveTreeState() override {}
    void RestoreReformatBackup() override {}
};

enum TLineKind { kWords = 0, kNoBlanks = 1 };

// Words, numbers and a few misspellings separated by blanks, as in a log or minified data; or
// letters without a blank, as in encoded data.
QString LongLine(qsizetype chars, TLineKind kind) {
    static const char* const words[] = {"record", "value", "recieve", "12345", "clipboard",
                                        "teh",    "data",  "x9",      "paste", "category"};
    QString line;
    line.reserve(chars + 16);
    quint32 seed = 7;
    while (line.size() < chars) {
        seed = seed * 1103515245u + 12345u;
        if (kind == kNoBlanks) {
            line += QChar(u'a' + (seed >> 16) % 26);
        } else {
            line += QLatin1String(words[(seed >> 16) % 10]);
            line += u' ';
        }
    }
    line.truncate(chars);
    return line;
}

struct TViewerStore {
    QTemporaryDir dir;
    TClipStore store;
    TEditCache editCache;
    TImageCache imageCache;
    TClips clips{store, editCache, imageCache};
    platform::FakePlatform platform;
    TQuietHost host;
    std::unique_ptr<TSpellChecker> checker;
    std::unique_ptr<TClipList> list;
    std::unique_ptr<TClipViewer> viewer;
    qint64 category = 0;
    QHash<QPair<qint64, int>, qint64> clipOf;  // (MB, kind) -> clip id
    qint64 small = 0;

    TViewerStore() {
        store.Open(dir.filePath(QStringLiteral("hoardwell.db3")));
        store.Execute(
            QStringLiteral("INSERT INTO CATEGORIES (ParentID, CatName, PurgeOpts) "
                           "VALUES (0, 'Big', 'N00000')"));
        category = store.LastInsertRowId(TConnection::Statement);
        for (int kind : {kWords, kNoBlanks}) {
            for (qint64 mb : {1, 3}) {
                const QString text =
                    QStringLiteral("A few words first\r\n") + LongLine(mb << 20, TLineKind(kind));
                editCache.SetPlainText(text);
                clipOf[{mb, kind}] =
                    clips
                        .AddClip(QStringLiteral("long line"), QString::number(text.size()), false,
                                 {}, category, {}, cliptype::kText, QStringLiteral("editor"))
                        .ClipId;
            }
        }
        editCache.SetPlainText(QStringLiteral("small"));
        small = clips
                    .AddClip(QStringLiteral("small"), QStringLiteral("5"), false, {}, category, {},
                             cliptype::kText, QStringLiteral("editor"))
                    .ClipId;
        list = std::make_unique<TClipList>(store, platform.shell, host);
        list->LoadClipList(category, false);
        viewer = std::make_unique<TClipViewer>(clips, *list, host);
        checker = std::make_unique<TSpellChecker>(kDefaultAffPath, kDefaultDicPath,
                                                  dir.filePath(kPersonalWordsFile));
        viewer->SetSpellChecker(checker.get());
        viewer->SetLiveSpelling(true);
        viewer->SetWordWrap(true);
        viewer->resize(700, 500);
        viewer->show();
    }

    void Show(qint64 clipId) {
        list->SelectRow(list->Model().RowOfClip(clipId));
        list->SetLastShownIndex(-1);
        viewer->lstDetailsClick();
    }

    // What the window does before it can answer again: pending events (the spelling pass),
    // the layout of the whole text and one paint.
    void Settle() {
        QApplication::processEvents();
        const QTextDocument* doc = viewer->EditView->document();
        doc->documentLayout()->blockBoundingRect(doc->lastBlock());
        viewer->grab();
    }
};

std::unique_ptr<TViewerStore> store;

// Arguments: the line's size in MB, and its kind.
void BM_ShowLongLine(benchmark::State& state) {
    const qint64 clip = store->clipOf.value({state.range(0), int(state.range(1))});
    for (auto _ : state) {
        state.PauseTiming();
        store->Show(store->small);
        store->Settle();
        state.ResumeTiming();
        store->Show(clip);
        store->Settle();
    }
    state.counters["shown_chars"] = double(store->viewer->EditView->document()->characterCount());
}
BENCHMARK(BM_ShowLongLine)
    ->ArgsProduct({{1, 3}, {kWords, kNoBlanks}})
    ->ArgNames({"MB", "noblanks"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// "Show All" on the clip shown in part.
void BM_ShowAllOfLongLine(benchmark::State& state) {
    const qint64 clip = store->clipOf.value({state.range(0), int(state.range(1))});
    for (auto _ : state) {
        state.PauseTiming();
        store->Show(clip);
        store->Settle();
        state.ResumeTiming();
        store->viewer->ShowWholeClip();
        store->Settle();
    }
    state.counters["shown_chars"] = double(store->viewer->EditView->document()->characterCount());
}
BENCHMARK(BM_ShowAllOfLongLine)
    ->ArgsProduct({{1, 3}, {kWords, kNoBlanks}})
    ->ArgNames({"MB", "noblanks"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reader alone, on the whole payload.
void BM_ReadLongLine(benchmark::State& state) {
    const QByteArray payload =
        store->clips.ReadPayload(store->clipOf.value({state.range(0), int(state.range(1))}));
    for (auto _ : state) {
        QTextDocument doc;
        rtf::Read(payload, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * payload.size());
}
BENCHMARK(BM_ReadLongLine)
    ->ArgsProduct({{1, 3}, {kWords, kNoBlanks}})
    ->ArgNames({"MB", "noblanks"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    store = std::make_unique<TViewerStore>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    store.reset();
    return 0;
}
