#include "RtfPlain.h"

#include <QMutex>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "RtfCodePage.h"
#include "RtfParser.h"
#include "RtfWords.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The scanner mirrors TParser token for token: the same points flush undecoded bytes, consume
// \uc fallbacks, clear \*, and open or close a paragraph. What it leaves out (formatting,
// tables, list and link bookkeeping, picture bytes) cannot change the plain text.

namespace rtf::detail {
namespace {

// Trivial on purpose: the group stack is a plain array that costs nothing to set up.
struct TState {
    EDest dest;
    EDest uprOuter;
    bool hidden;
    int font;  // -1: the document's default font
    int uc;
};

constexpr TState kInitialState{EDest::Body, EDest::Body, false, -1, 1};

// Bytes that end a run of literal text.
constexpr std::array<bool, 256> MakeSpecial() {
    std::array<bool, 256> t{};
    t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = t['\t'] = t[0] = true;
    return t;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

// Printable ASCII that is literal text in RTF.
constexpr std::array<bool, 256> MakePlainAscii() {
    std::array<bool, 256> t{};
    for (int b = 0x20; b < 0x7F; ++b) {
        t[b] = true;
    }
    t['\\'] = t['{'] = t['}'] = false;
    return t;
}
constexpr std::array<bool, 256> kPlainAscii = MakePlainAscii();

constexpr std::array<bool, 256> MakeHex() {
    std::array<bool, 256> t{};
    for (int b = '0'; b <= '9'; ++b) {
        t[b] = true;
    }
    for (int b = 'a'; b <= 'f'; ++b) {
        t[b] = t[b - 'a' + 'A'] = true;
    }
    return t;
}
constexpr std::array<bool, 256> kHex = MakeHex();

bool IsAlpha(char c) {
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}
bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}
bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// What a body character becomes in the plain text, after the parser's filter and the plain
// sink's rewriting: kDrop, kBreak (a line or paragraph separator, written CR LF) or a character.
constexpr char16_t kDrop = 0;
constexpr char16_t kBreak = 0x2028;

char16_t PlainChar(char16_t c) {
    if (c < 0x20) {
        return c == '\t' ? c : kDrop;
    }
    switch (c) {
        case 0x2028:
        case 0x2029:
            return kBreak;
        case 0xFDD0:
        case 0xFDD1:
            return kDrop;
        case 0xFFFC:
            return 0xFFFD;
        case 0x00A0:
            return u' ';
        default:
            return c;
    }
}

// A code point that PlainChar keeps as it is and that is no surrogate.
bool IsPlainBmp(int c) {
    return c >= 0x20 && c < 0xD800 && c != 0x00A0 && c != 0x2028 && c != 0x2029;
}

// A single-byte code page with PlainChar already applied.
struct TByteTable {
    std::array<char16_t, 256> map;
    bool asciiIdentity;  // printable ASCII stands for itself
    bool surrogates;     // some byte decodes to a lone surrogate
};

std::unique_ptr<TByteTable> MakeByteTable(const char16_t* decode) {
    auto t = std::make_unique<TByteTable>();
    t->asciiIdentity = true;
    t->surrogates = false;
    for (int b = 0; b < 256; ++b) {
        const char16_t c = PlainChar(decode[b]);
        t->map[b] = c;
        t->surrogates = t->surrogates || IsSurrogate(c);
        if (kPlainAscii[b] && c != char16_t(b)) {
            t->asciiIdentity = false;
        }
    }
    return t;
}

// Null for a multi-byte (or unknown) code page, whose bytes go through TDecoder.
const TByteTable* ByteTable(int codePage) {
    if (codePage == 1252) {
        static const std::unique_ptr<TByteTable> cp1252 = MakeByteTable(SingleByteTable(1252));
        return cp1252.get();
    }
    static QMutex mutex;
    static std::map<int, std::unique_ptr<TByteTable>> tables;
    QMutexLocker lock(&mutex);
    auto it = tables.find(codePage);
    if (it == tables.end()) {
        const char16_t* decode = SingleByteTable(codePage);
        it = tables.emplace(codePage, decode ? MakeByteTable(decode) : nullptr).first;
    }
    return it->second.get();
}

// The first byte at or after `p` that ends a literal run.
const char* FindSpecial(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i below = _mm_set1_epi8(0x0E);  // \t \n \r and NUL are all below 0x0E
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Control bytes below 0x0E are rare; the exact table settles them.
        const __m128i low =
            _mm_and_si128(_mm_cmplt_epi8(v, below), _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, open)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, close), low));
        int mask = _mm_movemask_epi8(hit);
        while (mask != 0) {
            const int k = __builtin_ctz(static_cast<unsigned>(mask));
            if (kSpecial[static_cast<unsigned char>(p[k])]) {
                return p + k;
            }
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    while (p < end && !kSpecial[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    return p;
}

// Copies the leading printable ASCII of [p, end) widened to `out`, which has room for 16 more
// characters than that; returns the end of the copied bytes.
const char* CopyPlainAscii(const char* p, const char* end, char16_t*& out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed compare: bytes of 0x80 and above are negative, so below 0x20 as well.
        const __m128i stop = _mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)),
            _mm_or_si128(_mm_cmpeq_epi8(v, backslash),
                         _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close))));
        const int mask = _mm_movemask_epi8(stop);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
        if (mask != 0) {
            const int k = __builtin_ctz(static_cast<unsigned>(mask));
            out += k;
            return p + k;
        }
        out += 16;
        p += 16;
    }
#endif
    while (p < end && kPlainAscii[static_cast<unsigned char>(*p)]) {
        *out++ = static_cast<unsigned char>(*p++);
    }
    return p;
}

// Font number to code page. Documents name a handful of fonts; hostile ones may name many.
class TFontPages {
  public:
    const int* Find(int number) const {
        for (int i = 0; i < count_; ++i) {
            if (small_[i].first == number) {
                return &small_[i].second;
            }
        }
        if (more_.isEmpty()) {
            return nullptr;
        }
        const auto it = more_.constFind(number);
        return it == more_.cend() ? nullptr : &it.value();
    }
    void Insert(int number, int codePage) {
        if (count_ < kSmall) {
            small_[count_++] = {number, codePage};
        } else {
            more_.insert(number, codePage);
        }
    }

  private:
    static constexpr int kSmall = 16;
    std::pair<int, int> small_[kSmall];
    int count_ = 0;
    QHash<int, int> more_;
};

// PackWord for a name inside the input, reading whole words where the input allows.
TWordKey PackName(const char* name, int len, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        if (end - name >= 16) {
            const auto mask = [](int n) {
                return n >= 8 ? ~std::uint64_t(0) : n <= 0 ? 0 : ~std::uint64_t(0) >> (64 - 8 * n);
            };
            std::uint64_t lo;
            std::uint64_t hi;
            std::memcpy(&lo, name, 8);
            std::memcpy(&hi, name + 8, 8);
            return TWordKey{lo & mask(len), hi & mask(len - 8)};
        }
    }
    return PackWord(std::string_view(name, static_cast<size_t>(len)));
}

// The words of nearly every paragraph are settled without the table.
EWord WordAt(const char* name, int len, const char* end) {
    static constexpr std::uint64_t kU = PackWord("u").lo;
    static constexpr std::uint64_t kPar = PackWord("par").lo;
    static constexpr std::uint64_t kPard = PackWord("pard").lo;
    const TWordKey key = PackName(name, len, end);
    if (len <= 4 && (key.lo == kU || key.lo == kPar || key.lo == kPard)) {
        return key.lo == kU ? EWord::U : key.lo == kPar ? EWord::Par : EWord::Pard;
    }
    return LookupWord(std::string_view(name, static_cast<size_t>(len)), key);
}

class TScanner {
  public:
    TScanner(QByteArrayView rtf, QString& out) : rtf_(rtf), text_(out) {
        // Text is rarely longer than its RTF; pictures make RTF far longer than its text.
        text_.resize(std::max(text_.capacity(), std::min<qsizetype>(rtf.size(), 1 << 16) + 64));
        base_ = reinterpret_cast<char16_t*>(text_.data());
        out_ = base_;
        limit_ = base_ + text_.size();
    }

    void Run();

    void Finish() { text_.resize(out_ - base_); }

  private:
    // ---- output ----
    void Reserve(qsizetype n) {
        if (limit_ - out_ < n) {
            Grow(n);
        }
    }
    void Grow(qsizetype n) {
        const qsizetype used = out_ - base_;
        text_.resize(std::max(text_.size() * 2, used + n + 64));
        base_ = reinterpret_cast<char16_t*>(text_.data());
        out_ = base_ + used;
        limit_ = base_ + text_.size();
    }
    // The plain sink writes CR LF before the first content of every paragraph but the first.
    void Separate() {
        if (atParagraphStart_) {
            if (ended_) {
                *out_++ = u'\r';
                *out_++ = u'\n';
            }
            paraStart_ = out_ - base_;
        }
        atParagraphStart_ = false;
    }
    // The paragraph's list marker goes before its text, as the parser's plain sink puts it.
    void InsertMarker() {
        if (marker_.isEmpty()) {
            return;
        }
        const QString marker = FinishMarker(marker_);
        marker_.resize(0);
        const qsizetype n = marker.size();
        Reserve(n);
        char16_t* at = base_ + paraStart_;
        std::memmove(at + n, at, (out_ - at) * sizeof(char16_t));
        std::memcpy(at, marker.utf16(), n * sizeof(char16_t));
        out_ += n;
    }
    void AddMarkerText(QStringView text) {
        if (!st_.hidden) {
            AppendMarker(marker_, text);
        }
    }
    // Body text comes in chunks, each ended by a paragraph end or a picture; unpaired
    // surrogates are repaired per chunk, as the parser does.
    void BeginChunk() {
        if (!chunkOpen_) {
            Separate();
            chunkOpen_ = true;
            chunkStart_ = out_ - base_;
        }
    }
    void EndChunk();
    char16_t PairSurrogate(char16_t c);
    void SettleHigh();
    // The chunk holds a surrogate at or after `at`; the repair starts there.
    void NoteSurrogate(const char16_t* at) {
        if (!chunkSurrogates_) {
            chunkSurrogates_ = true;
            firstSurrogate_ = at - base_;
        }
    }
    void ParagraphEnd() {
        EndChunk();
        Reserve(2);
        Separate();
        InsertMarker();
        ended_ = true;
        atParagraphStart_ = true;
    }
    void Picture() {
        EndChunk();
        Reserve(3);
        Separate();
        *out_++ = QChar::ObjectReplacementCharacter;
    }

    // ---- body text ----
    void BodyChar(char16_t c);
    const char* BodyRun(const char* p, const char* end);
    void TextByte(char b);
    const TByteTable* Table() {
        if (!tableValid_) {
            codePage_ = CurrentCodePage();
            table_ = ByteTable(codePage_);
            tableValid_ = true;
        }
        return table_;
    }
    int CurrentCodePage() const;
    void FlushBytes() {
        if (!bytes_.isEmpty()) {
            DecodeBytes();
        }
    }
    void DecodeBytes();
    void EndParagraph() {
        FlushBytes();
        cellPending_ = false;
        ParagraphEnd();
        paraHasContent_ = false;
        marker_.resize(0);
        markerTaken_ = false;
    }
    void FinishBody();
    void FinishParagraph();
    bool Scan(const char* p);
    void ReadNotes();
    int NoteNumber() const {
        return readingNotes_ ? noteNumber_ : static_cast<int>(notes_.size()) + 1;
    }

    // ---- tokens ----
    void OpenGroup();
    void CloseGroup();
    const char* Literal(const char* p, const char* end);
    void ControlWord(const char* name, int len, bool hasParam, int param);
    const char* UnicodeWord(const char* p, const char* end);
    void ControlSymbol(char c);
    void Word(EWord word, bool hasParam, int param);
    void Special(char16_t c) {
        FlushBytes();
        if (st_.dest == EDest::Body) {
            BodyChar(c);
        } else if (st_.dest == EDest::ListText) {
            AddMarkerText(QStringView(&c, 1));
        }
    }
    void Unicode(int value);
    void BinaryData(qsizetype n);
    bool SkipFallback() {
        if (fallback_ > 0) {
            --fallback_;
            return true;
        }
        return false;
    }
    void FinishFont();
    void FinishPicture();

    const QByteArrayView rtf_;
    QString& text_;
    char16_t* base_;
    char16_t* out_;
    char16_t* limit_;
    bool ended_ = false;
    bool atParagraphStart_ = true;
    qsizetype paraStart_ = 0;  // where the current paragraph's text starts
    QString marker_;           // \listtext of the current paragraph, as decoded
    bool markerTaken_ = false;
    bool chunkOpen_ = false;
    bool chunkSurrogates_ = false;
    qsizetype chunkStart_ = 0;
    qsizetype firstSurrogate_ = 0;  // of a chunk whose bytes decoded to surrogates
    qsizetype pendingHigh_ = -1;    // a high surrogate with nothing after it yet

    // The group stack: a plain array for the depths documents use, a vector past it.
    static constexpr int kShallow = 1024;
    TState& Frame(int depth) { return depth < kShallow ? stack_[depth] : deep_[depth - kShallow]; }
    TState st_ = kInitialState;
    TState stack_[kShallow];
    std::vector<TState> deep_;
    int depth_ = 0;
    int overflow_ = 0;
    bool star_ = false;
    bool groupStart_ = false;  // nothing but line ends since the last {
    int fallback_ = 0;
    int docCodePage_ = 1252;
    int defaultFont_ = 0;

    bool paraHasContent_ = false;
    bool cellPending_ = false;
    bool bodyFinished_ = false;

    bool tableValid_ = false;
    int codePage_ = 1252;
    const TByteTable* table_ = nullptr;
    QByteArray bytes_;  // body bytes of a multi-byte code page, not yet decoded
    TDecoder decoder_;
    QString decoded_;

    TFontPages fonts_;
    int fontNumber_ = 0;
    int fontCodePage_ = 0;
    bool fontActive_ = false;

    struct TNote {
        qsizetype offset;  // just past its \footnote
        TState state;
    };
    std::vector<TNote> notes_;
    TState noteState_ = kInitialState;
    bool noteStarts_ = false;
    bool readingNotes_ = false;
    int noteNumber_ = 0;

    bool pictBlip_ = false;
    bool pictNibble_ = false;  // half a hex byte pending
    qsizetype pictBytes_ = 0;
};

void TScanner::Run() {
    const char* p = rtf_.data();
    if (const qsizetype start = RtfStart(rtf_); start > 0) {
        OpenGroup();
        p += start;
    }
    if (!Scan(p)) {
        FinishBody();
    }
    ReadNotes();
}

bool TScanner::Scan(const char* p) {
    const char* const end = rtf_.data() + rtf_.size();
    while (p < end) {
        const char c = *p;
        if (c == '{') {
            OpenGroup();
            ++p;
            continue;
        }
        if (c == '\r' || c == '\n' || c == 0) {
            ++p;
            continue;
        }
        groupStart_ = groupStart_ && c == '\\' && p + 1 < end && p[1] == '*';
        if (c == '\\') {
            ++p;
            if (p == end) {
                break;
            }
            if (*p == 'u' && end - p >= 3 && (IsDigit(p[1]) || (p[1] == '-' && IsDigit(p[2])))) {
                p = UnicodeWord(p + 1, end);
            } else if (IsAlpha(*p)) {
                const char* name = p;
                while (p < end && IsAlpha(*p)) {
                    ++p;
                }
                const int len = static_cast<int>(p - name);
                bool negative = false;
                bool hasParam = false;
                qint64 value = 0;
                if (p + 1 < end && *p == '-' && IsDigit(p[1])) {
                    negative = true;
                    ++p;
                }
                while (p < end && IsDigit(*p)) {
                    hasParam = true;
                    if (value <= std::numeric_limits<int>::max()) {
                        value = value * 10 + (*p - '0');
                    }
                    ++p;
                }
                if (p < end && *p == ' ') {
                    ++p;
                }
                value = std::min<qint64>(value, std::numeric_limits<int>::max());
                const int param = static_cast<int>(negative ? -value : value);
                if (len == 3 && std::memcmp(name, "bin", 3) == 0) {
                    const qsizetype n =
                        hasParam && param > 0 ? std::min<qsizetype>(param, end - p) : 0;
                    BinaryData(n);
                    p += n;
                } else {
                    ControlWord(name, len, hasParam, param);
                    if (noteStarts_) {
                        noteStarts_ = false;
                        notes_.push_back(TNote{p - rtf_.data(), noteState_});
                    }
                }
            } else if (*p == '\'') {
                ++p;
                if (end - p >= 2 && HexValue(p[0]) >= 0 && HexValue(p[1]) >= 0) {
                    star_ = false;
                    if (!SkipFallback()) {
                        TextByte(static_cast<char>(HexValue(p[0]) * 16 + HexValue(p[1])));
                    }
                    p += 2;
                }
            } else {
                ControlSymbol(*p);
                ++p;
            }
        } else if (c == '}') {
            ++p;
            if (overflow_ == 0 && depth_ == 1) {
                CloseGroup();
                return true;
            }
            CloseGroup();
        } else if (c == '\t') {
            ++p;
            if (!SkipFallback()) {
                Special('\t');
            }
        } else {
            p = Literal(p, end);
        }
    }
    return false;
}

void TScanner::ReadNotes() {
    readingNotes_ = true;
    for (size_t i = 0; i < notes_.size(); ++i) {
        noteNumber_ = static_cast<int>(i + 1);
        deep_.clear();
        depth_ = overflow_ = 0;
        st_ = notes_[i].state;
        tableValid_ = false;
        OpenGroup();
        groupStart_ = false;
        paraHasContent_ = cellPending_ = markerTaken_ = false;
        marker_.resize(0);
        Scan(rtf_.data() + notes_[i].offset);
        FinishParagraph();
    }
}

// ---- groups ------------------------------------------------------------------------------

void TScanner::OpenGroup() {
    FlushBytes();
    star_ = false;
    groupStart_ = true;
    fallback_ = 0;
    if (depth_ >= kMaxGroupDepth || overflow_ > 0) {
        ++overflow_;
        return;
    }
    if (depth_ < kShallow) {
        stack_[depth_] = st_;
    } else {
        deep_.push_back(st_);
    }
    ++depth_;
    if (st_.dest == EDest::FontTable) {
        st_.dest = EDest::FontEntry;
    }
}

void TScanner::CloseGroup() {
    FlushBytes();
    star_ = false;
    fallback_ = 0;
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    if (depth_ == 0) {
        return;
    }
    if (depth_ == 1) {
        if (readingNotes_) {
            FinishParagraph();
        } else {
            FinishBody();
        }
    }
    const EDest closing = st_.dest;
    if (closing != Frame(depth_ - 1).dest) {
        if (closing == EDest::FontEntry || closing == EDest::FontTable) {
            FinishFont();
        } else if (closing == EDest::Pict) {
            FinishPicture();
        }
    }
    st_ = Frame(--depth_);
    if (depth_ >= kShallow) {
        deep_.pop_back();
    }
    tableValid_ = false;
}

// ---- tokens ------------------------------------------------------------------------------

const char* TScanner::Literal(const char* p, const char* end) {
    star_ = false;
    if (fallback_ > 0) {
        while (fallback_ > 0 && p < end && !kSpecial[static_cast<unsigned char>(*p)]) {
            --fallback_;
            ++p;
        }
        if (p == end || kSpecial[static_cast<unsigned char>(*p)]) {
            return p;
        }
    }
    switch (st_.dest) {
        case EDest::Body:
            return st_.hidden ? FindSpecial(p, end) : BodyRun(p, end);
        case EDest::ListText: {
            const char* runEnd = FindSpecial(p, end);
            Table();
            bytes_.append(p, runEnd - p);
            return runEnd;
        }
        case EDest::FontTable:
        case EDest::FontEntry: {
            const char* runEnd = FindSpecial(p, end);
            for (; p < runEnd; ++p) {
                if (*p == ';') {
                    FinishFont();
                }
            }
            return runEnd;
        }
        case EDest::Pict: {
            const char* runEnd = FindSpecial(p, end);
            if (pictBytes_ == 0) {
                // Only whether the picture has any bytes decides the text.
                for (; p < runEnd; ++p) {
                    if (kHex[static_cast<unsigned char>(*p)]) {
                        if (pictNibble_) {
                            ++pictBytes_;
                            pictNibble_ = false;
                            break;
                        }
                        pictNibble_ = true;
                    }
                }
            }
            return runEnd;
        }
        default:
            return FindSpecial(p, end);
    }
}

void TScanner::ControlWord(const char* name, int len, bool hasParam, int param) {
    FlushBytes();
    if (SkipFallback() || st_.dest == EDest::Skip) {
        star_ = false;
        return;
    }
    const EWord word = WordAt(name, len, rtf_.data() + rtf_.size());
    if (star_) {
        star_ = false;
        if (word == EWord::Unknown || word > EWord::LastDestination) {
            st_.dest = EDest::Skip;
            return;
        }
    }
    if (word != EWord::Unknown) {
        Word(word, hasParam, param);
    }
}

// \u with its number, the commonest word in text beyond Latin-1: what ControlWord and the
// literal run after it would do, without the general steps. `p` is past the "u".
const char* TScanner::UnicodeWord(const char* p, const char* end) {
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    qint64 value = 0;
    while (p < end && IsDigit(*p)) {
        if (value <= std::numeric_limits<int>::max()) {
            value = value * 10 + (*p - '0');
        }
        ++p;
    }
    if (p < end && *p == ' ') {
        ++p;
    }
    value = std::min<qint64>(value, std::numeric_limits<int>::max());
    FlushBytes();
    if (SkipFallback() || st_.dest == EDest::Skip) {
        star_ = false;
        return p;
    }
    if (star_) {
        star_ = false;
        st_.dest = EDest::Skip;  // \u names no destination
        return p;
    }
    const int number = static_cast<int>(negative ? -value : value);
    const int code = number < 0 ? number + 65536 : number;
    if (st_.dest == EDest::Body && !st_.hidden && !cellPending_ && chunkOpen_ && IsPlainBmp(code)) {
        // Inside a paragraph's text, a character that stands for itself: what Unicode and
        // BodyChar would do, in short.
        Reserve(1);
        *out_++ = static_cast<char16_t>(code);
        paraHasContent_ = true;
        fallback_ = st_.uc;
    } else {
        Unicode(number);
    }
    // The fallback characters that follow, as the literal run would skip them.
    while (fallback_ > 0 && p < end && !kSpecial[static_cast<unsigned char>(*p)]) {
        --fallback_;
        ++p;
    }
    return p;
}

void TScanner::ControlSymbol(char c) {
    if (c != '\\' && c != '{' && c != '}') {
        FlushBytes();
    }
    if (c == '*') {
        star_ = groupStart_;
        return;
    }
    star_ = false;
    if (SkipFallback() || st_.dest == EDest::Skip) {
        return;
    }
    switch (c) {
        case '\\':
        case '{':
        case '}':
            TextByte(c);
            break;
        case '~':
            Special(0x00A0);
            break;
        case '-':
            Special(0x00AD);
            break;
        case '_':
            Special(0x2011);
            break;
        case '\r':
        case '\n':
            if (st_.dest == EDest::Body) {
                EndParagraph();
            }
            break;
        default:
            break;
    }
}

void TScanner::BinaryData(qsizetype n) {
    FlushBytes();
    star_ = false;
    if (SkipFallback() || st_.dest != EDest::Pict) {
        return;
    }
    pictNibble_ = false;
    pictBytes_ += n;
}

void TScanner::Unicode(int value) {
    if (value < 0) {
        value += 65536;
    }
    FlushBytes();
    if (st_.dest == EDest::Body) {
        if (value >= 0 && value <= 0xFFFF) {
            BodyChar(static_cast<char16_t>(value));
        } else if (value > 0xFFFF && value <= 0x10FFFF) {
            BodyChar(QChar::highSurrogate(static_cast<char32_t>(value)));
            BodyChar(QChar::lowSurrogate(static_cast<char32_t>(value)));
        }
    } else if (st_.dest == EDest::ListText) {
        if (value >= 0 && value <= 0xFFFF) {
            const char16_t unit = static_cast<char16_t>(value);
            AddMarkerText(QStringView(&unit, 1));
        } else if (value > 0xFFFF && value <= 0x10FFFF) {
            const char16_t units[2] = {QChar::highSurrogate(static_cast<char32_t>(value)),
                                       QChar::lowSurrogate(static_cast<char32_t>(value))};
            AddMarkerText(QStringView(units, 2));
        }
    }
    fallback_ = st_.uc;
}

void TScanner::Word(EWord w, bool hasParam, int param) {
    const EDest dest = st_.dest;
    const bool inFontTable = dest == EDest::FontTable || dest == EDest::FontEntry;
    if (w <= EWord::LastDestination) {
        std::optional<EDest> next = NextDestination(w, dest, st_.uprOuter);
        if (next == EDest::ListText) {
            next = markerTaken_ ? EDest::Skip : EDest::ListText;
            markerTaken_ = true;
        }
        if (w == EWord::Footnote && next == EDest::Body) {
            if (!readingNotes_) {
                noteStarts_ = true;
                noteState_ = st_;
            }
            next = EDest::Skip;
        }
        if (w == EWord::Upr) {
            st_.uprOuter = dest;
        }
        if (next) {
            st_.dest = *next;
        }
        if (w == EWord::Fonttbl) {
            fontActive_ = false;
        } else if (w == EWord::Pict && next == EDest::Pict) {
            pictBlip_ = false;
            pictNibble_ = false;
            pictBytes_ = 0;
        }
        return;
    }
    if (const int codePage = DocumentCodePage(w)) {
        docCodePage_ = codePage;
        tableValid_ = false;
        return;
    }
    if (const char16_t c = SpecialCharacter(w)) {
        Special(c);
        return;
    }
    switch (w) {
        case EWord::U:
            if (hasParam) {
                Unicode(param);
            }
            return;
        case EWord::Par:
            if (dest == EDest::Body) {
                EndParagraph();
            }
            return;
        case EWord::Chftn:
            if (dest == EDest::Body) {
                FlushBytes();
                for (QChar digit : QString::number(NoteNumber())) {
                    BodyChar(digit.unicode());
                }
            }
            return;
        case EWord::Ansicpg:
            if (hasParam && param > 0) {
                docCodePage_ = param;
                tableValid_ = false;
            }
            return;
        case EWord::Deff:
            if (hasParam) {
                defaultFont_ = param;
                tableValid_ = false;
            }
            return;
        case EWord::Uc:
            st_.uc = hasParam ? std::clamp(param, 0, 16) : 1;
            return;

        case EWord::Row:
            if (dest == EDest::Body) {
                cellPending_ = false;
                EndParagraph();
            }
            return;
        case EWord::Cell:
            if (dest == EDest::Body) {
                cellPending_ = true;
            }
            return;
        case EWord::Plain:
            st_.font = -1;
            st_.hidden = false;
            tableValid_ = false;
            return;
        case EWord::F:
            if (inFontTable) {
                FinishFont();
                fontActive_ = true;
                fontNumber_ = param;
                fontCodePage_ = 0;
            } else {
                st_.font = hasParam ? param : -1;
                tableValid_ = false;
            }
            return;
        case EWord::V:
            st_.hidden = !hasParam || param != 0;
            return;
        case EWord::Fcharset:
            if (inFontTable && fontActive_) {
                fontCodePage_ = CodePageForCharset(param);
            }
            return;
        case EWord::Cpg:
            if (inFontTable && fontActive_ && param > 0) {
                fontCodePage_ = param;
            }
            return;
        case EWord::Pngblip:
        case EWord::Jpegblip:
            if (dest == EDest::Pict) {
                pictBlip_ = true;
            }
            return;
        default:
            // Formatting, tables and links: no bearing on the text.
            return;
    }
}

// ---- text --------------------------------------------------------------------------------

int TScanner::CurrentCodePage() const {
    const int number = st_.font;
    const int* page = FindFont(number, defaultFont_, [this](int n) { return fonts_.Find(n); });
    return CodePageOr(page != nullptr ? *page : 0, docCodePage_);
}

void TScanner::BodyChar(char16_t c) {
    if (st_.hidden) {
        return;
    }
    Reserve(5);
    if (cellPending_) {
        BeginChunk();
        *out_++ = u'\t';
        cellPending_ = false;
        paraHasContent_ = true;
    }
    const char16_t m = PlainChar(c);
    if (m == kDrop) {
        return;
    }
    BeginChunk();
    if (m == kBreak) {
        *out_++ = u'\r';
        *out_++ = u'\n';
    } else if (IsSurrogate(m)) {
        *out_++ = PairSurrogate(m);
    } else {
        *out_++ = m;
    }
    paraHasContent_ = true;
}

// The parser repairs surrogates per chunk, left to right: a high one stands when a low one
// follows it, a low one when a high one precedes it, anything else becomes U+FFFD. Both
// depend only on the neighbour, so they are settled here as the characters arrive.
char16_t TScanner::PairSurrogate(char16_t c) {
    SettleHigh();
    const qsizetype at = out_ - base_;
    if (QChar::isHighSurrogate(c)) {
        if (pendingHigh_ >= 0) {
            base_[pendingHigh_] = 0xFFFD;  // two high ones in a row
        }
        pendingHigh_ = at;
        return c;
    }
    // A high one still pending stands right before this one.
    if (pendingHigh_ >= 0 || (at > chunkStart_ && QChar::isHighSurrogate(base_[at - 1]))) {
        pendingHigh_ = -1;
        return c;
    }
    return 0xFFFD;
}

// Settles a high surrogate once something follows it, or when the chunk ends.
void TScanner::SettleHigh() {
    if (pendingHigh_ < 0) {
        return;
    }
    const qsizetype next = pendingHigh_ + 1;
    if (base_ + next == out_ && chunkOpen_) {
        return;  // nothing after it yet
    }
    if (base_ + next == out_ || !QChar::isLowSurrogate(base_[next])) {
        base_[pendingHigh_] = 0xFFFD;
    }
    pendingHigh_ = -1;
}

// Literal body bytes up to the first byte that ends the run; returns where it stopped. The
// caller has checked that body text is not hidden.
const char* TScanner::BodyRun(const char* p, const char* end) {
    const TByteTable* table = Table();
    if (table == nullptr) {
        const char* stop = FindSpecial(p, end);
        bytes_.append(p, stop - p);
        return stop;
    }
    Reserve(40);
    // Bytes that all drop out leave no chunk behind, and so no paragraph separator.
    const qsizetype before = out_ - base_;
    const bool wasOpen = chunkOpen_;
    const bool wasAtStart = atParagraphStart_;
    BeginChunk();
    const qsizetype start = out_ - base_;
    if (cellPending_) {
        *out_++ = u'\t';
        cellPending_ = false;
        paraHasContent_ = true;
    }
    for (;;) {
        // Room for two characters a byte, and for the wide copy to spill 16 past its end.
        const qsizetype room = (limit_ - out_ - 16) / 2;
        const char* const stop = end - p > room ? p + room : end;
        while (p < stop) {
            if (table->asciiIdentity) {
                p = CopyPlainAscii(p, stop, out_);
                if (p == stop) {
                    break;
                }
            }
            const auto b = static_cast<unsigned char>(*p);
            if (kSpecial[b]) {
                break;
            }
            ++p;
            const char16_t m = table->map[b];
            if (m == kBreak) {
                *out_++ = u'\r';
                *out_++ = u'\n';
            } else if (m != kDrop) {
                *out_++ = m;
            }
        }
        if (p == end || kSpecial[static_cast<unsigned char>(*p)]) {
            break;
        }
        Grow(std::min<qsizetype>(2 * (end - p), 1 << 16) + 32);
    }
    if (out_ - base_ == start) {
        out_ = base_ + before;
        chunkOpen_ = wasOpen;
        atParagraphStart_ = wasAtStart;
        return p;
    }
    paraHasContent_ = true;
    if (table->surrogates) {
        NoteSurrogate(base_ + start);
    }
    return p;
}

// A byte that is text wherever it stands, even one that would end a literal run.
void TScanner::TextByte(char b) {
    if (st_.dest == EDest::ListText) {
        Table();
        bytes_.append(b);
        return;
    }
    if (st_.dest != EDest::Body || st_.hidden) {
        return;
    }
    const TByteTable* table = Table();
    if (table == nullptr) {
        bytes_.append(b);
        return;
    }
    // The table's characters are already in their plain form, which PlainChar keeps.
    BodyChar(table->map[static_cast<unsigned char>(b)]);
}

void TScanner::DecodeBytes() {
    decoded_.resize(0);
    decoder_.Decode(codePage_, bytes_.constData(), bytes_.size(), decoded_);
    bytes_.resize(0);
    if (st_.dest == EDest::ListText) {
        AddMarkerText(decoded_);
        return;
    }
    for (QChar ch : std::as_const(decoded_)) {
        BodyChar(ch.unicode());
    }
}

void TScanner::EndChunk() {
    if (!chunkOpen_) {
        return;
    }
    chunkOpen_ = false;
    SettleHigh();
    if (!chunkSurrogates_) {
        return;
    }
    chunkSurrogates_ = false;
    // What precedes the first surrogate cannot pair with anything.
    char16_t* d = base_ + std::max(chunkStart_, firstSurrogate_);
    const qsizetype n = out_ - d;
    for (qsizetype i = 0; i < n; ++i) {
        if (!IsSurrogate(d[i])) {
            continue;
        }
        if (QChar::isHighSurrogate(d[i]) && i + 1 < n && QChar::isLowSurrogate(d[i + 1])) {
            ++i;
        } else {
            d[i] = 0xFFFD;
        }
    }
}

void TScanner::FinishBody() {
    if (bodyFinished_) {
        return;
    }
    bodyFinished_ = true;
    FinishParagraph();
}

void TScanner::FinishParagraph() {
    FlushBytes();
    EndChunk();
    if (paraHasContent_) {
        ParagraphEnd();
        paraHasContent_ = false;
    }
}

void TScanner::FinishFont() {
    if (!fontActive_) {
        return;
    }
    fontActive_ = false;
    if (fonts_.Find(fontNumber_) == nullptr) {
        fonts_.Insert(fontNumber_, fontCodePage_);
        tableValid_ = false;
    }
}

void TScanner::FinishPicture() {
    if (!pictBlip_ || st_.hidden || pictBytes_ == 0) {
        return;
    }
    if (cellPending_) {
        BodyChar(u'\t');
    }
    Picture();
    paraHasContent_ = true;
}

// ---- text that is not RTF ----------------------------------------------------------------

// UTF-8 when it decodes cleanly, Latin-1 otherwise; then the line ends and spaces a plain-text
// document reports.
void PlainFromBytes(QByteArrayView bytes, QString& out) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    out.resize(std::max(out.capacity(), utf8.requiredSpace(bytes.size())));
    QChar* end = utf8.appendToBuffer(out.data(), bytes);
    if (utf8.hasError()) {
        out.resize(bytes.size());
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            d[i] = static_cast<unsigned char>(bytes[i]);
        }
    } else {
        out.resize(end - out.constData());
    }
    const char16_t* s = reinterpret_cast<const char16_t*>(out.constData());
    const qsizetype n = out.size();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c == '\r' && i + 1 < n && s[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n' || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 ||
            c == 0x00A0) {
            break;
        }
    }
    if (i >= n) {
        return;
    }
    // Something to rewrite from `i` on.
    const QString text = out;
    out.resize(i);
    out.reserve(n + n / 16);
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
            case '\r':
                if (i + 1 < n && text.at(i + 1) == u'\n') {
                    ++i;
                }
                out += QLatin1String("\r\n");
                break;
            case '\n':
            case 0x2028:
            case 0x2029:
            case 0xFDD0:
            case 0xFDD1:
                out += QLatin1String("\r\n");
                break;
            case 0x00A0:
                out += QChar(' ');
                break;
            default:
                out += QChar(c);
        }
    }
}

}  // namespace
}  // namespace rtf::detail

namespace rtf {

void PlainTextInto(QByteArrayView bytes, QString& out) {
    if (detail::RtfStart(bytes) < 0) {
        detail::PlainFromBytes(bytes, out);
        return;
    }
    detail::TScanner scanner(bytes, out);
    scanner.Run();
    scanner.Finish();
}

}  // namespace rtf
