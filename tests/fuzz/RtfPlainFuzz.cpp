// Differential fuzzing of the plain-text scanner: for any bytes it must give what the general
// parser gives through its plain-text sink. Cheaper per input than fuzz_rtf, which builds
// documents, so it reaches far more inputs in the same time.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "rtf/Rtf.h"
#include "rtf/RtfPlain.h"

namespace {

void Check(const QByteArray& bytes) {
    const QString fast = rtf::PlainText(bytes);
    if (fast != rtf::detail::PlainTextReference(bytes)) {
        std::fprintf(stderr, "The scanner's plain text differs from the parser's\n");
        std::abort();
    }
    // A buffer that held a longer text before must end up the same.
    static QString reused;
    rtf::PlainTextInto(bytes, reused);
    if (reused != fast) {
        std::fprintf(stderr, "A reused buffer gives a different text\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Check(bytes);
    // Most mutations of plain bytes would never reach the RTF scanner.
    if (!bytes.startsWith("{\\rtf")) {
        Check("{\\rtf1 " + bytes);
    }
    return 0;
}
