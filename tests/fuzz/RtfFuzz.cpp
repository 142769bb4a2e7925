// Fuzzes the RTF reader, writer and plain-text extraction. Besides crashes and hangs it checks
// the two promises callers rely on: PlainText agrees with the document Read builds, and writing
// what was read from the writer gives the same bytes again.
#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "rtf/Rtf.h"

namespace {

void Check(const QByteArray& bytes) {
    QTextDocument doc;
    rtf::Read(bytes, doc);
    if (rtf::PlainText(bytes) != rtf::DocumentText(doc)) {
        std::fprintf(stderr, "PlainText differs from the document's text\n");
        std::abort();
    }
    const QByteArray once = rtf::Write(doc);
    QTextDocument again;
    rtf::Read(once, again);
    if (rtf::Write(again) != once) {
        std::fprintf(stderr, "Write is not stable:\n%s\n", once.constData());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Check(bytes);
    // Most mutations of plain bytes would never reach the RTF parser.
    if (!bytes.startsWith("{\\rtf")) {
        Check("{\\rtf1 " + bytes);
    }
    return 0;
}
