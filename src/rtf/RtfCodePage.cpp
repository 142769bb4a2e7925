#include "RtfCodePage.h"

#include <QMutex>
#include <array>
#include <map>

namespace rtf::detail {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; undefined bytes keep their C1 value,
// as the system decoders do.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

using TTable = std::array<char16_t, 256>;

TTable Make1252() {
    TTable t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<char16_t>(i);
    }
    for (int i = 0; i < 32; ++i) {
        t[0x80 + i] = kCp1252High[i];
    }
    return t;
}

const TTable& Table1252() {
    static const TTable table = Make1252();
    return table;
}

// Bytes of the Symbol font are glyph positions; only the bullet is common in clipboard text.
TTable MakeSymbol() {
    TTable t = Make1252();
    t[0xB7] = 0x2022;
    return t;
}

bool IsSingleByte(int cp) {
    switch (cp) {
        case 437:
        case 737:
        case 775:
        case 850:
        case 852:
        case 855:
        case 857:
        case 860:
        case 861:
        case 862:
        case 863:
        case 864:
        case 865:
        case 866:
        case 869:
        case 874:
        case 10000:
        case 10006:
        case 10007:
        case 10010:
        case 10017:
        case 10029:
        case 10079:
        case 10081:
        case 10082:
        case 20866:
        case 21866:
            return true;
        default:
            return (cp >= 1250 && cp <= 1258) || (cp >= 28591 && cp <= 28605);
    }
}

QByteArray CodecName(int cp) {
    if (cp >= 1250 && cp <= 1258) {
        return "windows-" + QByteArray::number(cp);
    }
    if (cp >= 28591 && cp <= 28605) {
        return "ISO-8859-" + QByteArray::number(cp - 28590);
    }
    switch (cp) {
        case 874:
            return "windows-874";
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        // Mac Romanian, Icelandic and Croatian have no decoder here; they differ from Mac Roman
        // in a few letters only, where Windows-1252 would garble every accent.
        case 10000:
        case 10010:
        case 10079:
        case 10082:
            return "macintosh";
        // The Mac's Japanese, Chinese and Korean pages extend these with a few symbols.
        case 10001:
            return "Shift_JIS";
        case 10002:
            return "Big5";
        case 10003:
            return "EUC-KR";
        case 10008:
            return "GBK";
        case 10006:
            return "x-mac-greek";
        // Ukrainian letters are part of today's Mac Cyrillic.
        case 10007:
        case 10017:
            return "x-mac-cyrillic";
        case 10029:
            return "x-mac-centraleurroman";
        case 10081:
            return "x-mac-turkish";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        case 20932:
            return "EUC-JP";
        case 51949:
            return "EUC-KR";
        case 54936:
            return "GB18030";
        case 65001:
            return "UTF-8";
        default:
            if (cp >= 437 && cp <= 869) {
                return "IBM" + QByteArray::number(cp);
            }
            return {};
    }
}

// Builds a single-byte table through the system decoder; bytes it cannot map stay Latin-1.
std::unique_ptr<TTable> BuildTable(int cp) {
    QStringDecoder decoder(CodecName(cp).constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        return nullptr;
    }
    auto table = std::make_unique<TTable>();
    for (int i = 0; i < 256; ++i) {
        const char byte = static_cast<char>(i);
        const QString s = decoder.decode(QByteArrayView(&byte, 1));
        (*table)[i] = s.size() == 1 ? s.at(0).unicode() : static_cast<char16_t>(i);
    }
    return table;
}

}  // namespace

int CodePageForCharset(int charset) {
    switch (charset) {
        case 0:
            return 1252;
        case 2:
            return kSymbolCodePage;
        case 77:
            return 10000;
        case 78:
            return 10001;
        case 79:
            return 10003;
        case 80:
            return 10008;
        case 81:
            return 10002;
        case 83:
            return 10005;
        case 84:
            return 10004;
        case 85:
            return 10006;
        case 86:
            return 10081;
        case 87:
            return 10021;
        case 88:
            return 10029;
        case 89:
            return 10007;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        case 255:
            return 850;
        default:
            return 0;
    }
}

const char16_t* SingleByteTable(int codePage) {
    if (codePage == 1252) {
        return Table1252().data();
    }
    if (codePage == kSymbolCodePage) {
        static const TTable symbol = MakeSymbol();
        return symbol.data();
    }
    if (!IsSingleByte(codePage)) {
        return nullptr;
    }
    static QMutex mutex;
    static std::map<int, std::unique_ptr<TTable>> tables;
    QMutexLocker lock(&mutex);
    auto it = tables.find(codePage);
    if (it == tables.end()) {
        it = tables.emplace(codePage, BuildTable(codePage)).first;
    }
    return it->second ? it->second->data() : Table1252().data();
}

QStringDecoder* TDecoder::MultiByte(int codePage) {
    auto it = multi_.find(codePage);
    if (it == multi_.end()) {
        const QByteArray name = CodecName(codePage);
        std::shared_ptr<QStringDecoder> decoder;
        if (!name.isEmpty()) {
            decoder = std::make_shared<QStringDecoder>(name.constData(),
                                                       QStringConverter::Flag::Stateless);
            if (!decoder->isValid()) {
                decoder.reset();
            }
        }
        it = multi_.insert(codePage, decoder);
    }
    return it->get();
}

void TDecoder::Decode(int codePage, const char* bytes, qsizetype size, QString& out) {
    const char16_t* table = SingleByteTable(codePage);
    if (table == nullptr) {
        if (QStringDecoder* decoder = MultiByte(codePage)) {
            out += decoder->decode(QByteArrayView(bytes, size));
            return;
        }
        table = Table1252().data();
    }
    const qsizetype start = out.size();
    out.resize(start + size);
    QChar* dst = out.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        dst[i] = QChar(table[static_cast<unsigned char>(bytes[i])]);
    }
}

}  // namespace rtf::detail
