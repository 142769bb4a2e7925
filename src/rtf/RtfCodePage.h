#pragma once
// Byte-to-text decoding for the code pages RTF names through \ansicpg, \fcharset and \cpg.
#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <memory>

namespace rtf::detail {

// Code page used for bytes in a Symbol-charset font.
inline constexpr int kSymbolCodePage = -2;

// The Windows code page behind an \fcharset value; 0 means "the document's code page".
int CodePageForCharset(int charset);

// A table for a single-byte code page, or null when the page is multi-byte or unknown.
// Tables are built once per process and never change afterwards.
const char16_t* SingleByteTable(int codePage);

// Decodes runs of bytes in one code page at a time. Unknown code pages fall back to
// Windows-1252, so decoding never fails.
class TDecoder {
  public:
    void Decode(int codePage, const char* bytes, qsizetype size, QString& out);

  private:
    QStringDecoder* MultiByte(int codePage);

    QHash<int, std::shared_ptr<QStringDecoder>> multi_;
};

}  // namespace rtf::detail
