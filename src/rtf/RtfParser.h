#pragma once
// The RTF tokenizer and group state machine shared by the document reader and the plain-text
// extraction. It resolves destinations, code pages, \u fallbacks and the font, colour and list
// tables, and hands body content to a sink as runs of text with their character properties.
#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

#include "RtfCodePage.h"
#include "RtfWords.h"

namespace rtf::detail {

// Limits that keep hostile input cheap. Mail converted from HTML nests groups thousands deep;
// past this depth groups are only counted, and their state is no longer restored.
inline constexpr int kMaxGroupDepth = 1 << 17;
inline constexpr int kMinHalfPoints = 2;
inline constexpr int kMaxHalfPoints = 3276;
inline constexpr int kMaxTwips = 31680;  // 22 inches
inline constexpr int kMaxListLevel = 8;
// Qt's default list indentation (40 px) in twips; list paragraphs carry it inside \li.
inline constexpr int kListIndentTwips = 600;
// A bulleted or numbered paragraph written without its own first-line indent.
inline constexpr int kListHangingTwips = -360;

enum class EUnderline : std::uint8_t { None, Single, Dot, Dash, DashDot, DashDotDot, Wave };
enum class EVAlign : std::uint8_t { Normal, Super, Sub };
enum class EAlign : std::uint8_t { Left, Right, Center, Justify };
enum class EListStyle : std::uint8_t {
    None,
    Disc,
    Circle,
    Square,
    Decimal,
    LowerAlpha,
    UpperAlpha,
    LowerRoman,
    UpperRoman
};

struct TCharProps {
    int font = -1;  // font number; -1 is the document's default font
    int halfPoints = 24;
    int fg = 0;  // colour table index; 0 is automatic
    int bg = 0;
    int link = 0;  // index + 1 into the parser's link targets
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    EUnderline underline = EUnderline::None;
    EVAlign vAlign = EVAlign::Normal;

    bool operator==(const TCharProps&) const = default;
};

inline size_t qHash(const TCharProps& p, size_t seed = 0) {
    return qHashMulti(seed, p.font, p.halfPoints, p.fg, p.bg, p.link,
                      (p.bold ? 1 : 0) | (p.italic ? 2 : 0) | (p.strike ? 4 : 0) |
                          (p.hidden ? 8 : 0) | (int(p.underline) << 4) | (int(p.vAlign) << 8));
}

struct TParaProps {
    EAlign align = EAlign::Left;
    int left = 0;  // twips
    int right = 0;
    int firstLine = 0;
    int before = 0;
    int after = 0;
    int listOverride = 0;                   // \ls; 0 when the paragraph is in no list
    int listLevel = 0;                      // \ilvl
    EListStyle pnStyle = EListStyle::None;  // old-style \pn numbering
    int pnLevel = 0;

    bool operator==(const TParaProps&) const = default;
};

// A paragraph's list membership after the list tables are applied.
struct TListRef {
    int group = 0;  // \ls number, or -1 for old-style \pn paragraphs
    int level = 0;  // 0-based
    EListStyle style = EListStyle::None;
};

enum class EBlip : std::uint8_t { None, Png, Jpeg };

struct TPicture {
    EBlip blip = EBlip::None;
    QByteArray data;
    int goalWidth = 0;  // twips, after \picscalex
    int goalHeight = 0;
};

struct TFontEntry {
    QString name;
    int codePage = 0;  // 0: the document's code page
};

class TParser;

// Receives body content in document order.
class ISink {
  public:
    virtual ~ISink() = default;
    virtual void Text(QStringView text, const TCharProps& props) = 0;
    virtual void Picture(TPicture& picture, const TCharProps& props) = 0;
    // `mark` holds the character properties in force at the paragraph mark; `marker` is the
    // list number or bullet the writer put before the paragraph, as FinishMarker leaves it.
    virtual void ParagraphEnd(const TParaProps& para, const TCharProps& mark,
                              QStringView marker) = 0;
};

class TParser {
  public:
    // `plainOnly` keeps no picture data. Everything that can change the text (destinations,
    // fonts, \uc, hidden text) is parsed the same way in both modes so that they agree.
    TParser(const QByteArray& rtf, ISink& sink, bool plainOnly);
    // Once the body holds more than `positions` (text characters, paragraph ends and
    // pictures), what was read is handed over, the rest of that paragraph is read without
    // its content, for its paragraph formatting, and reading stops. Below 0: no limit.
    void SetLimit(qsizetype positions) { limit_ = positions; }
    void Run();

    const TFontEntry* Font(int number) const;  // -1 means the default font
    QColor Colour(int index) const;            // invalid for automatic or out of range
    QString Link(int id) const;
    TListRef ListFor(const TParaProps& para) const;

  private:
    using EDest = rtf::detail::EDest;

    struct TState {
        EDest dest = EDest::Body;
        EDest uprOuter = EDest::Body;
        TCharProps chr;
        TParaProps para;
        int uc = 1;
        int fieldLink = 0;

        bool operator==(const TState&) const = default;
    };

    // Nested groups mostly repeat the state they were opened in: equal neighbours share a frame.
    struct TFrame {
        TState state;
        int repeat = 1;
    };

    struct TListLevel {
        int nfc = 0;
        QString text;
    };

    struct TListDef {
        int id = 0;
        QList<TListLevel> levels;
    };

    void OpenGroup();
    void CloseGroup();
    void ControlWord(const char* name, int len, bool hasParam, int param);
    void ControlSymbol(char c);
    void Word(EWord word, bool hasParam, int param);
    void EnterDestination(EDest dest);

    void LiteralBytes(const char* p, qsizetype n);
    void EscapedByte(char b);
    void TextByte(char b);
    void BinaryData(const char* p, qsizetype n);
    void FlushBytesIfNotText(char c);
    void Unicode(int value);
    void Special(char16_t c);  // \tab, \line, \emdash and friends
    bool SkipFallback();       // consumes one \uc fallback character when due

    int CurrentCodePage() const;
    void FlushBytes();
    void AppendText(QStringView text);
    void AppendBody(QStringView text);
    void FlushBody();
    void EndParagraph();
    void FinishBody();
    void FinishParagraph();
    bool Scan(const char* p);
    void ReadNotes();
    // What \chftn stands for: in a note its number, elsewhere the next note's.
    int NoteNumber() const {
        return readingNotes_ ? noteNumber_ : static_cast<int>(notes_.size()) + 1;
    }
    void FinishFont();
    void FinishColour();
    void FinishPicture();
    int FinishFieldInst();

    bool OverLimit() const;

    const QByteArray& rtf_;
    ISink& sink_;
    const bool plainOnly_;
    qsizetype limit_ = -1;
    qsizetype used_ = 0;  // body positions handed to the sink
    bool draining_ = false;
    bool drained_ = false;
    TDecoder decoder_;

    TState st_;
    std::vector<TFrame> stack_;
    int depth_ = 0;
    int overflow_ = 0;
    bool star_ = false;
    bool groupStart_ = false;  // nothing but line ends since the last {
    int fallback_ = 0;         // \uc characters still to skip
    int docCodePage_ = 1252;
    int defaultFont_ = 0;

    QByteArray bytes_;  // undecoded bytes of the current destination
    QString scratch_;
    QString body_;  // body text not yet handed to the sink
    TCharProps bodyProps_;
    bool paraHasContent_ = false;
    bool cellPending_ = false;
    bool bodyFinished_ = false;

    QHash<int, TFontEntry> fonts_;
    int fontNumber_ = 0;
    int fontCodePage_ = 0;
    QString fontName_;
    bool fontActive_ = false;

    QList<QColor> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourSet_ = false;

    TPicture pict_;
    int pictScaleX_ = 100, pictScaleY_ = 100;
    int pictGoalW_ = 0, pictGoalH_ = 0;
    int pictNibble_ = -1;
    qsizetype pictBytes_ = 0;

    QHash<int, TListDef> lists_;    // by \listid
    QHash<int, int> listOverride_;  // \ls -> \listid
    TListDef list_;
    TListLevel level_;
    int overrideListId_ = 0;
    int overrideLs_ = 0;
    enum class EPnKind : std::uint8_t { None, Bullet, Number };
    EPnKind pnKind_ = EPnKind::None;
    EListStyle pnNumber_ = EListStyle::Decimal;
    int pnLevel_ = 0;
    QString pnText_;

    QString fieldInst_;
    QStringList links_;

    QString marker_;            // \listtext or \pntext of the current paragraph, as decoded
    bool markerTaken_ = false;  // only a paragraph's first one counts

    struct TNote {
        qsizetype offset;  // just past its \footnote
        TState state;
    };
    std::vector<TNote> notes_;
    TState noteState_;
    bool noteStarts_ = false;
    bool readingNotes_ = false;
    int noteNumber_ = 0;
};

// Text checks shared by the reader and the writer so that both treat odd characters alike.
// Control characters other than tab are dropped, paragraph separators become line breaks,
// stray object markers and unpaired surrogates become U+FFFD.
void SanitizeText(QString& text);

// Where the \rtf of an RTF document starts, or -1 for bytes that are not RTF. A byte-order mark
// and blanks may stand before the opening brace, blanks between it and \rtf.
qsizetype RtfStart(QByteArrayView bytes);

// A paragraph's list marker holds at most this much of its decoded text, and FinishMarker
// keeps at most kMaxMarker characters of that, on one line.
inline constexpr qsizetype kMaxMarkerSource = 256;
inline constexpr qsizetype kMaxMarker = 32;
QString FinishMarker(QStringView raw);
// Adds decoded marker text to `marker`, within kMaxMarkerSource.
void AppendMarker(QString& marker, QStringView text);

}  // namespace rtf::detail
