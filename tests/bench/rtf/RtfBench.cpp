// Throughput of rtf::Write, rtf::Read and rtf::PlainText on a ~100 KB formatted document and
// on RTF written by LibreOffice.
#include <benchmark/benchmark.h>
#include <QFile>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "rtf/Rtf.h"

namespace {

// Paragraphs of mixed formatting, lists and non-ASCII text until the RTF reaches `target`.
std::unique_ptr<QTextDocument> MakeDocument(qsizetype target) {
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor cursor(doc.get());
    const QString words[] = {"clipboard", "record",   "Grüße", "naïve",  "€",       "日本語",
                             "paste",     "category", "rule",  "hotkey", "history", "παράδειγμα"};
    int n = 0;
    while (rtf::Write(*doc).size() < target) {
        for (int p = 0; p < 20; ++p, ++n) {
            QTextBlockFormat block;
            block.setAlignment(n % 7 == 0 ? Qt::AlignHCenter : Qt::AlignLeft);
            block.setLeftMargin(n % 5 == 0 ? 24 : 0);
            cursor.insertBlock(block);
            if (n % 9 == 0) {
                QTextListFormat list;
                list.setStyle(n % 2 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
                cursor.createList(list);
            }
            for (int w = 0; w < 24; ++w) {
                QTextCharFormat f;
                f.setFontWeight((n + w) % 6 == 0 ? QFont::Bold : QFont::Normal);
                f.setFontItalic((n + w) % 8 == 0);
                f.setFontPointSize(10 + (n + w) % 3 * 2);
                if ((n + w) % 11 == 0) {
                    f.setForeground(QColor(200, 20, (n * 7) % 256));
                }
                cursor.insertText(words[(n * 3 + w) % 12] + u' ', f);
            }
        }
    }
    return doc;
}

const QTextDocument& Document() {
    static const auto doc = MakeDocument(100 * 1024);
    return *doc;
}

const QByteArray& DocumentRtf() {
    static const QByteArray rtf = rtf::Write(Document());
    return rtf;
}

const QByteArray& LibreOfficeRtf() {
    static const QByteArray rtf = [] {
        QFile file(QStringLiteral(HOARDWELL_FIXTURES "/rtf/formatting.libreoffice.rtf"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    return rtf;
}

void BM_Write(benchmark::State& state) {
    const QTextDocument& doc = Document();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray rtf = rtf::Write(doc);
        size = rtf.size();
        benchmark::DoNotOptimize(rtf.constData());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["rtf_bytes"] = double(size);
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

void BM_Read(benchmark::State& state) {
    const QByteArray& rtf = DocumentRtf();
    for (auto _ : state) {
        QTextDocument doc;
        rtf::Read(rtf, doc);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

void BM_PlainText(benchmark::State& state) {
    const QByteArray& rtf = DocumentRtf();
    for (auto _ : state) {
        const QString text = rtf::PlainText(rtf);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_PlainText)->Unit(benchmark::kMicrosecond);

void BM_ReadLibreOffice(benchmark::State& state) {
    const QByteArray& rtf = LibreOfficeRtf();
    for (auto _ : state) {
        QTextDocument doc;
        rtf::Read(rtf, doc);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadLibreOffice)->Unit(benchmark::kMicrosecond);

void BM_PlainTextLibreOffice(benchmark::State& state) {
    const QByteArray& rtf = LibreOfficeRtf();
    for (auto _ : state) {
        const QString text = rtf::PlainText(rtf);
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_PlainTextLibreOffice)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
