#include "RtfParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace rtf::detail {

namespace {

// Bytes that end a run of literal text.
constexpr std::array<bool, 256> MakeSpecial() {
    std::array<bool, 256> t{};
    t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = t['\t'] = t[0] = true;
    return t;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecial();

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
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

int ClampTwips(int v) {
    return std::clamp(v, -kMaxTwips, kMaxTwips);
}

EListStyle BulletStyle(QStringView text) {
    for (QChar c : text) {
        switch (c.unicode()) {
            case 'o':
            case 0x25E6:
            case 0x25CB:
            case 0xF06F:
                return EListStyle::Circle;
            case 0x25AA:
            case 0x25A0:
            case 0x00A7:
            case 0xF0A7:
                return EListStyle::Square;
            default:
                if (c.unicode() > 0x20) {
                    return EListStyle::Disc;
                }
        }
    }
    return EListStyle::Disc;
}

EListStyle StyleForNfc(int nfc, QStringView levelText) {
    switch (nfc) {
        case 0:
            return EListStyle::Decimal;
        case 1:
            return EListStyle::UpperRoman;
        case 2:
            return EListStyle::LowerRoman;
        case 3:
            return EListStyle::UpperAlpha;
        case 4:
            return EListStyle::LowerAlpha;
        case 23:
            // The first character of \leveltext is its length.
            return BulletStyle(levelText.size() > 1 ? levelText.mid(1) : levelText);
        case 255:
            return EListStyle::None;
        default:
            return EListStyle::Decimal;
    }
}

bool KeepBodyChar(char16_t& c) {
    if (c < 0x20) {
        return c == '\t';
    }
    switch (c) {
        case 0x2029:
            c = 0x2028;
            return true;
        case 0xFDD0:
        case 0xFDD1:
            return false;
        case 0xFFFC:
            c = 0xFFFD;
            return true;
        default:
            return true;
    }
}

void FixSurrogates(QString& text) {
    QChar* d = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            ++i;
        } else if (d[i].isSurrogate()) {
            d[i] = QChar(0xFFFD);
        }
    }
}

}  // namespace

qsizetype RtfStart(QByteArrayView bytes) {
    const auto blanks = [&](qsizetype i) {
        while (i < bytes.size() &&
               (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) {
            ++i;
        }
        return i;
    };
    qsizetype i = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    i = blanks(i);
    if (i >= bytes.size() || bytes[i] != '{') {
        return -1;
    }
    i = blanks(i + 1);
    return bytes.sliced(i).startsWith("\\rtf") ? i : -1;
}

void AppendMarker(QString& marker, QStringView text) {
    const qsizetype room = kMaxMarkerSource - marker.size();
    if (room > 0) {
        marker += text.first(std::min(room, text.size()));
    }
}

QString FinishMarker(QStringView raw) {
    QString marker;
    for (QChar ch : raw) {
        char16_t c = ch.unicode();
        if (!KeepBodyChar(c)) {
            continue;
        }
        if (c == 0x2028 || c == 0x00A0) {
            c = u' ';
        }
        if (marker.size() == kMaxMarker) {
            break;
        }
        marker += QChar(c);
    }
    FixSurrogates(marker);
    return marker;
}

void SanitizeText(QString& text) {
    qsizetype out = 0;
    QChar* d = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = d[i].unicode();
        if (KeepBodyChar(c)) {
            d[out++] = QChar(c);
        }
    }
    text.truncate(out);
    FixSurrogates(text);
}

TParser::TParser(const QByteArray& rtf, ISink& sink, bool plainOnly)
    : rtf_(rtf), sink_(sink), plainOnly_(plainOnly) {
    stack_.reserve(64);
}

void TParser::Run() {
    const char* p = rtf_.constData();
    if (const qsizetype start = RtfStart(rtf_); start > 0) {
        OpenGroup();
        p += start;
    }
    if (!Scan(p)) {
        FinishBody();
    }
    ReadNotes();
}

// Reads tokens from `p` until the group open at depth 1 closes (true) or the input ends.
bool TParser::Scan(const char* p) {
    const char* const end = rtf_.constData() + rtf_.size();
    // With a limit, long runs of text are taken in pieces so that their text can be dropped
    // as it is read.
    const qsizetype piece = limit_ >= 0 ? 4096 : std::numeric_limits<qsizetype>::max();
    while (p < end) {
        if (limit_ >= 0 && !draining_ && OverLimit()) {
            // What was read goes to the sink; the rest of the paragraph is only read for the
            // formatting its end gives it.
            FlushBytes();
            FlushBody();
            draining_ = true;
        }
        if (draining_) {
            if (drained_) {
                break;
            }
            if (st_.dest == EDest::Body) {
                bytes_.resize(0);
                body_.resize(0);
            }
        }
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
        // \* marks a destination only where it opens its group.
        const bool starts = groupStart_ && c == '\\' && p + 1 < end && p[1] == '*';
        groupStart_ = starts;
        if (c == '}') {
            ++p;
            if (overflow_ == 0 && depth_ == 1) {
                CloseGroup();
                return true;
            }
            CloseGroup();
        } else if (c == '\\') {
            ++p;
            if (p == end) {
                break;
            }
            if (IsAlpha(*p)) {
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
                    BinaryData(p, n);
                    p += n;
                } else {
                    ControlWord(name, len, hasParam, param);
                    if (noteStarts_) {
                        noteStarts_ = false;
                        notes_.push_back(TNote{p - rtf_.constData(), noteState_});
                    }
                }
            } else if (*p == '\'') {
                ++p;
                if (end - p >= 2 && HexValue(p[0]) >= 0 && HexValue(p[1]) >= 0) {
                    EscapedByte(static_cast<char>(HexValue(p[0]) * 16 + HexValue(p[1])));
                    p += 2;
                }
            } else {
                ControlSymbol(*p);
                ++p;
            }
        } else if (c == '\t') {
            ++p;
            if (!SkipFallback()) {
                Special('\t');
            }
        } else {
            const char* start = p;
            const char* stop = end - p > piece ? p + piece : end;
            while (p < stop && !kSpecial[static_cast<unsigned char>(*p)]) {
                ++p;
            }
            LiteralBytes(start, p - start);
        }
    }
    return false;
}

// Notes are read after the body, each from where its \footnote started, in the state it
// started in, as paragraphs of their own.
void TParser::ReadNotes() {
    if (draining_) {
        return;
    }
    readingNotes_ = true;
    for (size_t i = 0; i < notes_.size() && !drained_; ++i) {
        noteNumber_ = static_cast<int>(i + 1);
        stack_.clear();
        depth_ = overflow_ = 0;
        st_ = notes_[i].state;
        OpenGroup();
        groupStart_ = false;
        paraHasContent_ = cellPending_ = markerTaken_ = false;
        marker_.clear();
        Scan(rtf_.constData() + notes_[i].offset);
        FinishParagraph();
    }
}

bool TParser::OverLimit() const {
    // Undecoded bytes count as characters: a code page of two bytes a character stops early.
    const qsizetype pending = st_.dest == EDest::Body ? bytes_.size() : 0;
    return used_ + body_.size() + pending > limit_;
}

// ---- groups ------------------------------------------------------------------------------

void TParser::OpenGroup() {
    FlushBytes();
    star_ = false;
    groupStart_ = true;
    fallback_ = 0;
    if (depth_ >= kMaxGroupDepth || overflow_ > 0) {
        ++overflow_;
        return;
    }
    if (!stack_.empty() && stack_.back().state == st_) {
        ++stack_.back().repeat;
    } else {
        stack_.push_back(TFrame{st_});
    }
    ++depth_;
    if (st_.dest == EDest::FontTable) {
        st_.dest = EDest::FontEntry;
    }
}

void TParser::CloseGroup() {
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
    const bool ends = closing != stack_.back().state.dest;
    int fieldLink = 0;
    EListStyle pnStyle = EListStyle::None;
    if (ends) {
        switch (closing) {
            case EDest::FontEntry:
            case EDest::FontTable:
                FinishFont();
                break;
            case EDest::Pict:
                FinishPicture();
                break;
            case EDest::ListLevel:
                if (list_.levels.size() <= kMaxListLevel) {
                    list_.levels.append(level_);
                }
                break;
            case EDest::List:
                lists_.insert(list_.id, list_);
                break;
            case EDest::ListOverride:
                listOverride_.insert(overrideLs_, overrideListId_);
                break;
            case EDest::FieldInst:
                fieldLink = FinishFieldInst();
                break;
            case EDest::Pn:
                pnStyle = pnKind_ == EPnKind::Bullet   ? BulletStyle(pnText_)
                          : pnKind_ == EPnKind::Number ? pnNumber_
                                                       : EListStyle::None;
                break;
            default:
                break;
        }
    }
    st_ = stack_.back().state;
    if (--stack_.back().repeat == 0) {
        stack_.pop_back();
    }
    --depth_;
    if (ends && closing == EDest::FieldInst) {
        st_.fieldLink = fieldLink;
    }
    if (ends && closing == EDest::Pn) {
        st_.para.pnStyle = pnStyle;
        st_.para.pnLevel = pnLevel_;
    }
}

void TParser::EnterDestination(EDest dest) {
    st_.dest = dest;
}

// ---- tokens ------------------------------------------------------------------------------

bool TParser::SkipFallback() {
    if (fallback_ > 0) {
        --fallback_;
        return true;
    }
    return false;
}

void TParser::ControlWord(const char* name, int len, bool hasParam, int param) {
    FlushBytes();
    if (SkipFallback() || st_.dest == EDest::Skip) {
        star_ = false;
        return;
    }
    const EWord word = LookupWord(std::string_view(name, static_cast<size_t>(len)));
    if (star_) {
        star_ = false;
        if (word == EWord::Unknown || word > EWord::LastDestination) {
            EnterDestination(EDest::Skip);
            return;
        }
    }
    if (word != EWord::Unknown) {
        Word(word, hasParam, param);
    }
}

void TParser::ControlSymbol(char c) {
    FlushBytesIfNotText(c);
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

void TParser::FlushBytesIfNotText(char c) {
    if (c != '\\' && c != '{' && c != '}') {
        FlushBytes();
    }
}

void TParser::BinaryData(const char* p, qsizetype n) {
    FlushBytes();
    star_ = false;
    if (SkipFallback() || st_.dest != EDest::Pict) {
        return;
    }
    pictNibble_ = -1;
    pictBytes_ += n;
    if (!plainOnly_) {
        pict_.data.append(p, n);
    }
}

void TParser::LiteralBytes(const char* p, qsizetype n) {
    star_ = false;
    while (fallback_ > 0 && n > 0) {
        --fallback_;
        ++p;
        --n;
    }
    if (n == 0) {
        return;
    }
    switch (st_.dest) {
        case EDest::Body:
        case EDest::ListText:
        case EDest::LevelText:
        case EDest::PnText:
        case EDest::FieldInst:
            bytes_.append(p, n);
            return;
        case EDest::FontTable:
        case EDest::FontEntry:
            for (qsizetype i = 0; i < n; ++i) {
                if (p[i] == ';') {
                    FlushBytes();
                    FinishFont();
                } else if (fontActive_) {
                    bytes_.append(p[i]);
                }
            }
            return;
        case EDest::ColorTable:
            for (qsizetype i = 0; i < n; ++i) {
                if (p[i] == ';') {
                    FinishColour();
                }
            }
            return;
        case EDest::Pict:
            for (qsizetype i = 0; i < n; ++i) {
                const int v = HexValue(p[i]);
                if (v < 0) {
                    continue;
                }
                if (pictNibble_ < 0) {
                    pictNibble_ = v;
                } else {
                    if (!plainOnly_) {
                        pict_.data.append(static_cast<char>(pictNibble_ * 16 + v));
                    }
                    ++pictBytes_;
                    pictNibble_ = -1;
                }
            }
            return;
        default:
            return;
    }
}

void TParser::EscapedByte(char b) {
    star_ = false;
    if (SkipFallback()) {
        return;
    }
    TextByte(b);
}

// A byte that is text wherever it stands: no table separator, no hex digit.
void TParser::TextByte(char b) {
    switch (st_.dest) {
        case EDest::Body:
        case EDest::ListText:
        case EDest::LevelText:
        case EDest::PnText:
        case EDest::FieldInst:
            bytes_.append(b);
            return;
        case EDest::FontTable:
        case EDest::FontEntry:
            if (fontActive_) {
                bytes_.append(b);
            }
            return;
        default:
            return;
    }
}

void TParser::Unicode(int value) {
    if (value < 0) {
        value += 65536;
    }
    char16_t units[2];
    qsizetype n = 0;
    if (value >= 0 && value <= 0xFFFF) {
        units[n++] = static_cast<char16_t>(value);
    } else if (value > 0xFFFF && value <= 0x10FFFF) {
        units[n++] = QChar::highSurrogate(static_cast<char32_t>(value));
        units[n++] = QChar::lowSurrogate(static_cast<char32_t>(value));
    }
    FlushBytes();
    if (n > 0) {
        AppendText(QStringView(units, n));
    }
    fallback_ = st_.uc;
}

void TParser::Special(char16_t c) {
    FlushBytes();
    AppendText(QStringView(&c, 1));
}

// ---- text --------------------------------------------------------------------------------

int TParser::CurrentCodePage() const {
    switch (st_.dest) {
        case EDest::FontTable:
        case EDest::FontEntry:
            return CodePageOr(fontCodePage_, docCodePage_);
        case EDest::Body:
        case EDest::ListText: {
            const TFontEntry* font = Font(st_.chr.font);
            return CodePageOr(font != nullptr ? font->codePage : 0, docCodePage_);
        }
        default:
            return docCodePage_;
    }
}

void TParser::FlushBytes() {
    if (bytes_.isEmpty()) {
        return;
    }
    scratch_.resize(0);
    decoder_.Decode(CurrentCodePage(), bytes_.constData(), bytes_.size(), scratch_);
    bytes_.resize(0);
    AppendText(scratch_);
}

void TParser::AppendText(QStringView text) {
    constexpr qsizetype kMaxSideText = 4096;
    switch (st_.dest) {
        case EDest::Body:
            AppendBody(text);
            return;
        case EDest::ListText:
            if (!st_.chr.hidden) {
                AppendMarker(marker_, text);
            }
            return;
        case EDest::FontTable:
        case EDest::FontEntry:
            if (fontActive_ && fontName_.size() < kMaxSideText) {
                fontName_ += text;
            }
            return;
        case EDest::LevelText:
            if (level_.text.size() < kMaxSideText) {
                level_.text += text;
            }
            return;
        case EDest::PnText:
            if (pnText_.size() < kMaxSideText) {
                pnText_ += text;
            }
            return;
        case EDest::FieldInst:
            if (fieldInst_.size() < kMaxSideText) {
                fieldInst_ += text;
            }
            return;
        default:
            return;
    }
}

void TParser::AppendBody(QStringView text) {
    if (st_.chr.hidden || text.isEmpty()) {
        return;
    }
    if (!plainOnly_ && !body_.isEmpty() && !(bodyProps_ == st_.chr)) {
        // A surrogate pair split by a change of format stays one character, in the new
        // format, as plain text keeps it.
        const bool pairSplit = body_.back().isHighSurrogate() && text.front().isLowSurrogate();
        const QChar high = pairSplit ? body_.back() : QChar();
        if (pairSplit) {
            body_.chop(1);
        }
        FlushBody();
        if (pairSplit) {
            body_.append(high);
            bodyProps_ = st_.chr;
        }
    }
    if (body_.isEmpty()) {
        bodyProps_ = st_.chr;
    }
    const qsizetype before = body_.size();
    body_.resize(before + text.size() + 1);
    QChar* out = body_.data() + before;
    if (cellPending_) {
        *out++ = QChar('\t');
    }
    for (QChar ch : text) {
        char16_t c = ch.unicode();
        if (KeepBodyChar(c)) {
            *out++ = QChar(c);
        }
    }
    body_.resize(out - body_.constData());
    if (body_.size() > before) {
        cellPending_ = false;
        paraHasContent_ = true;
    }
}

void TParser::FlushBody() {
    if (body_.isEmpty()) {
        return;
    }
    FixSurrogates(body_);
    used_ += body_.size();
    sink_.Text(body_, bodyProps_);
    body_.resize(0);
}

void TParser::EndParagraph() {
    FlushBytes();
    FlushBody();
    cellPending_ = false;
    ++used_;
    sink_.ParagraphEnd(st_.para, st_.chr, FinishMarker(marker_));
    marker_.clear();
    markerTaken_ = false;
    paraHasContent_ = false;
    drained_ = draining_;
}

void TParser::FinishBody() {
    if (bodyFinished_) {
        return;
    }
    bodyFinished_ = true;
    FinishParagraph();
}

void TParser::FinishParagraph() {
    FlushBytes();
    FlushBody();
    if (paraHasContent_) {
        ++used_;
        sink_.ParagraphEnd(st_.para, st_.chr, FinishMarker(marker_));
        paraHasContent_ = false;
    }
}

// ---- tables ------------------------------------------------------------------------------

void TParser::FinishFont() {
    if (!fontActive_) {
        return;
    }
    fontActive_ = false;
    if (!fonts_.contains(fontNumber_)) {
        fonts_.insert(fontNumber_, TFontEntry{fontName_.trimmed(), fontCodePage_});
    }
    fontName_.clear();
}

void TParser::FinishColour() {
    colours_.append(colourSet_ ? QColor(red_, green_, blue_) : QColor());
    red_ = green_ = blue_ = 0;
    colourSet_ = false;
}

void TParser::FinishPicture() {
    if (pict_.blip == EBlip::None || st_.chr.hidden) {
        return;
    }
    if (pictBytes_ == 0) {
        return;
    }
    const auto scale = [](int goal, int percent) {
        return static_cast<int>(std::min<qint64>(qint64(goal) * percent / 100, kMaxTwips));
    };
    pict_.goalWidth = scale(pictGoalW_, pictScaleX_);
    pict_.goalHeight = scale(pictGoalH_, pictScaleY_);
    if (cellPending_) {
        const char16_t tab = '\t';
        AppendBody(QStringView(&tab, 1));
    }
    FlushBody();
    ++used_;
    sink_.Picture(pict_, st_.chr);
    paraHasContent_ = true;
}

int TParser::FinishFieldInst() {
    const QString inst = fieldInst_.trimmed();
    fieldInst_.clear();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
        return 0;
    }
    QString target;
    QString anchor;
    bool anchorNext = false;
    qsizetype i = 9;
    while (i < inst.size()) {
        while (i < inst.size() && inst.at(i).isSpace()) {
            ++i;
        }
        if (i >= inst.size()) {
            break;
        }
        QString arg;
        if (inst.at(i) == u'"') {
            ++i;
            while (i < inst.size() && inst.at(i) != u'"') {
                if (inst.at(i) == u'\\' && i + 1 < inst.size()) {
                    ++i;
                }
                arg += inst.at(i++);
            }
            ++i;
        } else if (inst.at(i) == u'\\') {
            const QChar sw = i + 1 < inst.size() ? inst.at(i + 1) : QChar();
            i += 2;
            anchorNext = sw == u'l';
            continue;
        } else {
            while (i < inst.size() && !inst.at(i).isSpace()) {
                arg += inst.at(i++);
            }
        }
        if (anchorNext) {
            anchor = arg;
            anchorNext = false;
        } else if (target.isEmpty()) {
            target = arg;
        }
    }
    if (!anchor.isEmpty()) {
        target += u'#' + anchor;
    }
    if (target.isEmpty()) {
        return 0;
    }
    links_.append(target);
    return static_cast<int>(links_.size());
}

const TFontEntry* TParser::Font(int number) const {
    return FindFont(number, defaultFont_, [this](int n) -> const TFontEntry* {
        auto it = fonts_.constFind(n);
        return it == fonts_.cend() ? nullptr : &it.value();
    });
}

QColor TParser::Colour(int index) const {
    return index > 0 && index < colours_.size() ? colours_.at(index) : QColor();
}

QString TParser::Link(int id) const {
    return id > 0 ? links_.value(id - 1) : QString();
}

TListRef TParser::ListFor(const TParaProps& para) const {
    if (para.listOverride > 0) {
        const auto over = listOverride_.constFind(para.listOverride);
        if (over == listOverride_.cend()) {
            return {};
        }
        const auto def = lists_.constFind(over.value());
        if (def == lists_.cend() || def->levels.isEmpty()) {
            return {};
        }
        const int level = std::clamp(para.listLevel, 0, kMaxListLevel);
        const TListLevel& lv = def->levels.at(std::min<qsizetype>(level, def->levels.size() - 1));
        const EListStyle style = StyleForNfc(lv.nfc, lv.text);
        if (style == EListStyle::None) {
            return {};
        }
        return {para.listOverride, level, style};
    }
    if (para.pnStyle != EListStyle::None) {
        return {-1, para.pnLevel, para.pnStyle};
    }
    return {};
}

// ---- control words -----------------------------------------------------------------------

void TParser::Word(EWord w, bool hasParam, int param) {
    const bool on = !hasParam || param != 0;
    TCharProps& chr = st_.chr;
    TParaProps& para = st_.para;
    const EDest dest = st_.dest;
    const bool inFontTable = dest == EDest::FontTable || dest == EDest::FontEntry;
    if (w <= EWord::LastDestination) {
        std::optional<EDest> next = NextDestination(w, dest, st_.uprOuter);
        if (next == EDest::ListText) {
            next = markerTaken_ ? EDest::Skip : EDest::ListText;
            markerTaken_ = true;
        }
        if (w == EWord::Footnote && next == EDest::Body) {
            // Read at the end; notes within notes are not.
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
            EnterDestination(*next);
        }
        // What a destination starts afresh when it is entered.
        switch (w) {
            case EWord::Fonttbl:
                fontActive_ = false;
                break;
            case EWord::Colortbl:
                red_ = green_ = blue_ = 0;
                colourSet_ = false;
                break;
            case EWord::Pict:
                if (next == EDest::Pict) {
                    pict_ = TPicture{};
                    pictScaleX_ = pictScaleY_ = 100;
                    pictGoalW_ = pictGoalH_ = 0;
                    pictNibble_ = -1;
                    pictBytes_ = 0;
                }
                break;
            case EWord::List:
                if (next) {
                    list_ = TListDef{};
                }
                break;
            case EWord::Listlevel:
                if (next) {
                    level_ = TListLevel{};
                }
                break;
            case EWord::Leveltext:
                if (next == EDest::LevelText) {
                    level_.text.clear();
                }
                break;
            case EWord::Listoverride:
                if (next) {
                    overrideListId_ = overrideLs_ = 0;
                }
                break;
            case EWord::Pn:
                if (next == EDest::Pn) {
                    pnKind_ = EPnKind::None;
                    pnNumber_ = EListStyle::Decimal;
                    pnLevel_ = 0;
                    pnText_.clear();
                }
                break;
            case EWord::Field:
                st_.fieldLink = 0;
                break;
            case EWord::Fldinst:
                fieldInst_.clear();
                break;
            case EWord::Fldrslt:
                chr.link = st_.fieldLink;
                break;
            default:
                break;
        }
        return;
    }
    if (const int codePage = DocumentCodePage(w)) {
        docCodePage_ = codePage;
        return;
    }
    if (const char16_t c = SpecialCharacter(w)) {
        Special(c);
        return;
    }
    switch (w) {
        case EWord::Ansicpg:
            if (hasParam && param > 0) {
                docCodePage_ = param;
            }
            return;
        case EWord::Deff:
            if (hasParam) {
                defaultFont_ = param;
            }
            return;
        case EWord::Uc:
            st_.uc = hasParam ? std::clamp(param, 0, 16) : 1;
            return;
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
                const QString number = QString::number(NoteNumber());
                FlushBytes();
                AppendText(number);
            }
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

        case EWord::Plain: {
            const int link = chr.link;
            chr = TCharProps{};
            chr.link = link;
            return;
        }
        case EWord::F:
            if (inFontTable) {
                FinishFont();
                fontActive_ = true;
                fontNumber_ = param;
                fontCodePage_ = 0;
                fontName_.clear();
            } else {
                chr.font = hasParam ? param : -1;
            }
            return;
        case EWord::Fs:
            chr.halfPoints =
                hasParam && param > 0 ? std::clamp(param, kMinHalfPoints, kMaxHalfPoints) : 24;
            return;
        case EWord::B:
            chr.bold = on;
            return;
        case EWord::I:
            chr.italic = on;
            return;
        case EWord::Strike:
            chr.strike = on;
            return;
        case EWord::V:
            chr.hidden = on;
            return;
        case EWord::Ul:
            chr.underline = on ? EUnderline::Single : EUnderline::None;
            return;
        case EWord::Uld:
            chr.underline = on ? EUnderline::Dot : EUnderline::None;
            return;
        case EWord::Uldash:
            chr.underline = on ? EUnderline::Dash : EUnderline::None;
            return;
        case EWord::Uldashd:
            chr.underline = on ? EUnderline::DashDot : EUnderline::None;
            return;
        case EWord::Uldashdd:
            chr.underline = on ? EUnderline::DashDotDot : EUnderline::None;
            return;
        case EWord::Ulwave:
            chr.underline = on ? EUnderline::Wave : EUnderline::None;
            return;
        case EWord::Ulnone:
            chr.underline = EUnderline::None;
            return;
        case EWord::Cf:
            chr.fg = std::max(0, param);
            return;
        case EWord::Cb:
            chr.bg = std::max(0, param);
            return;
        case EWord::Super:
            chr.vAlign = EVAlign::Super;
            return;
        case EWord::Sub:
            chr.vAlign = EVAlign::Sub;
            return;
        case EWord::Nosupersub:
            chr.vAlign = EVAlign::Normal;
            return;

        case EWord::Pard:
            para = TParaProps{};
            return;
        case EWord::Ql:
            para.align = EAlign::Left;
            return;
        case EWord::Qr:
            para.align = EAlign::Right;
            return;
        case EWord::Qc:
            para.align = EAlign::Center;
            return;
        case EWord::Qj:
            para.align = EAlign::Justify;
            return;
        case EWord::Li:
            para.left = ClampTwips(param);
            return;
        case EWord::Ri:
            para.right = ClampTwips(param);
            return;
        case EWord::Fi:
            para.firstLine = ClampTwips(param);
            return;
        case EWord::Sb:
            para.before = std::clamp(param, 0, kMaxTwips);
            return;
        case EWord::Sa:
            para.after = std::clamp(param, 0, kMaxTwips);
            return;
        case EWord::Ls:
            if (dest == EDest::ListOverride) {
                overrideLs_ = param;
            } else {
                para.listOverride = std::max(0, param);
            }
            return;
        case EWord::Ilvl:
            para.listLevel = std::clamp(param, 0, kMaxListLevel);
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
        case EWord::Red:
        case EWord::Green:
        case EWord::Blue:
            if (dest == EDest::ColorTable) {
                const int v = std::clamp(param, 0, 255);
                (w == EWord::Red ? red_ : w == EWord::Green ? green_ : blue_) = v;
                colourSet_ = true;
            }
            return;
        case EWord::Pngblip:
        case EWord::Jpegblip:
            if (dest == EDest::Pict) {
                pict_.blip = w == EWord::Pngblip ? EBlip::Png : EBlip::Jpeg;
            }
            return;
        case EWord::Picwgoal:
        case EWord::Pichgoal:
            if (dest == EDest::Pict) {
                (w == EWord::Picwgoal ? pictGoalW_ : pictGoalH_) = std::clamp(param, 0, kMaxTwips);
            }
            return;
        case EWord::Picscalex:
        case EWord::Picscaley:
            if (dest == EDest::Pict) {
                (w == EWord::Picscalex ? pictScaleX_ : pictScaleY_) = std::clamp(param, 1, 1000);
            }
            return;
        case EWord::Listid:
            if (dest == EDest::List) {
                list_.id = param;
            } else if (dest == EDest::ListOverride) {
                overrideListId_ = param;
            }
            return;
        case EWord::Levelnfc:
            if (dest == EDest::ListLevel) {
                level_.nfc = param;
            }
            return;
        case EWord::Pnlvlblt:
            pnKind_ = EPnKind::Bullet;
            pnLevel_ = 0;
            return;
        case EWord::Pnlvlbody:
            pnKind_ = EPnKind::Number;
            pnLevel_ = 0;
            return;
        case EWord::Pnlvlcont:
            pnKind_ = EPnKind::None;
            return;
        case EWord::Pnlvl:
            pnKind_ = EPnKind::Number;
            pnLevel_ = std::clamp(param - 1, 0, kMaxListLevel);
            return;
        case EWord::Pndec:
            pnNumber_ = EListStyle::Decimal;
            return;
        case EWord::Pnucltr:
            pnNumber_ = EListStyle::UpperAlpha;
            return;
        case EWord::Pnlcltr:
            pnNumber_ = EListStyle::LowerAlpha;
            return;
        case EWord::Pnucrm:
            pnNumber_ = EListStyle::UpperRoman;
            return;
        case EWord::Pnlcrm:
            pnNumber_ = EListStyle::LowerRoman;
            return;
        case EWord::Unknown:
            return;
        default:
            // Destinations, document code pages and special characters: taken above.
            return;
    }
}

}  // namespace rtf::detail
