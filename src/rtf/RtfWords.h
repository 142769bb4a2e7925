#pragma once
// The RTF control words the reader understands, shared by the general parser and the plain-text
// scanner so that both give every word the same meaning.
#include <cstdint>
#include <optional>
#include <string_view>

namespace rtf::detail {

// Where the text of a group goes; the parser and the scanner track the same destinations.
enum class EDest : std::uint8_t {
    Body,
    Skip,
    FontTable,
    FontEntry,
    ColorTable,
    Pict,
    ListTable,
    List,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride,
    Pn,
    PnText,
    FieldInst,
    Upr,
    ListText,  // the list marker the writer put before a paragraph
};

enum class EWord : std::uint8_t {
    Unknown,
    // Destinations: may follow \*.
    Fonttbl,
    Colortbl,
    SkipDest,
    Pict,
    Shppict,
    Listtable,
    List,
    Listlevel,
    Leveltext,
    Listoverridetable,
    Listoverride,
    Pn,
    Pntxtb,
    Pntxta,
    Field,
    Fldinst,
    Fldrslt,
    Upr,
    Ud,
    Listtext,
    Footnote,
    // Nested table rows: their \nestrow ends the row, and malformed files put cell text there.
    Nesttableprops,
    LastDestination = Nesttableprops,
    // Document.
    Ansi,
    Mac,
    Pc,
    Pca,
    Ansicpg,
    Deff,
    Uc,
    U,
    // Special characters and breaks.
    Par,
    Chftn,
    Row,
    Cell,
    Line,
    Tab,
    Emdash,
    Endash,
    Bullet,
    Lquote,
    Rquote,
    Ldblquote,
    Rdblquote,
    Emspace,
    Enspace,
    Qmspace,
    Zwj,
    Zwnj,
    Zwbo,
    Zwnbo,
    Ltrmark,
    Rtlmark,
    // Character formatting.
    Plain,
    F,
    Fs,
    B,
    I,
    Strike,
    V,
    Ul,
    Uld,
    Uldash,
    Uldashd,
    Uldashdd,
    Ulwave,
    Ulnone,
    Cf,
    Cb,
    Super,
    Sub,
    Nosupersub,
    // Paragraph formatting.
    Pard,
    Ql,
    Qr,
    Qc,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Ls,
    Ilvl,
    // Tables.
    Fcharset,
    Cpg,
    Red,
    Green,
    Blue,
    Pngblip,
    Jpegblip,
    Picwgoal,
    Pichgoal,
    Picscalex,
    Picscaley,
    Listid,
    Levelnfc,
    Pnlvlblt,
    Pnlvlbody,
    Pnlvlcont,
    Pnlvl,
    Pndec,
    Pnucltr,
    Pnlcltr,
    Pnucrm,
    Pnlcrm,
};

// A name's first sixteen bytes, byte i in bits 8i of the two halves, zero past its end.
struct TWordKey {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
};

constexpr TWordKey PackWord(std::string_view name) {
    TWordKey key;
    const size_t n = name.size() < 16 ? name.size() : 16;
    for (size_t i = 0; i < n; ++i) {
        const std::uint64_t byte = static_cast<unsigned char>(name[i]);
        if (i < 8) {
            key.lo |= byte << (8 * i);
        } else {
            key.hi |= byte << (8 * (i - 8));
        }
    }
    return key;
}

// The destination a destination word leads to from `dest`, or none where it leaves the group's
// destination as it is (a \list outside a list table, \shppict, \field). `uprOuter` is where
// the enclosing \upr group was entered from, for \ud.
constexpr std::optional<EDest> NextDestination(EWord w, EDest dest, EDest uprOuter) {
    switch (w) {
        case EWord::Fonttbl:
            return EDest::FontTable;
        case EWord::Colortbl:
            return EDest::ColorTable;
        case EWord::SkipDest:
            return EDest::Skip;
        case EWord::Pict:
            return dest == EDest::Body ? EDest::Pict : EDest::Skip;
        case EWord::Listtable:
            return EDest::ListTable;
        case EWord::List:
            return dest == EDest::ListTable ? std::optional(EDest::List) : std::nullopt;
        case EWord::Listlevel:
            return dest == EDest::List ? std::optional(EDest::ListLevel) : std::nullopt;
        case EWord::Leveltext:
            return dest == EDest::ListLevel ? EDest::LevelText : EDest::Skip;
        case EWord::Listoverridetable:
            return EDest::ListOverrideTable;
        case EWord::Listoverride:
            return dest == EDest::ListOverrideTable ? std::optional(EDest::ListOverride)
                                                    : std::nullopt;
        case EWord::Pn:
            return dest == EDest::Body ? EDest::Pn : EDest::Skip;
        case EWord::Pntxtb:
        case EWord::Pntxta:
            return dest == EDest::Pn ? EDest::PnText : EDest::Skip;
        case EWord::Fldinst:
            return EDest::FieldInst;
        case EWord::Upr:
            return EDest::Upr;
        case EWord::Ud:
            return dest == EDest::Upr ? std::optional(uprOuter) : std::nullopt;
        case EWord::Listtext:
            return dest == EDest::Body ? EDest::ListText : EDest::Skip;
        case EWord::Footnote:
            return dest == EDest::Body ? EDest::Body : EDest::Skip;
        default:
            return std::nullopt;
    }
}

// The code page a document word (\ansi, \mac, \pc, \pca) sets; 0 for any other word.
constexpr int DocumentCodePage(EWord w) {
    switch (w) {
        case EWord::Ansi:
            return 1252;
        case EWord::Mac:
            return 10000;
        case EWord::Pc:
            return 437;
        case EWord::Pca:
            return 850;
        default:
            return 0;
    }
}

// The character a special-character word (\line, \tab, \emdash and friends) stands for; 0 for
// any other word.
constexpr char16_t SpecialCharacter(EWord w) {
    switch (w) {
        case EWord::Line:
            return 0x2028;
        case EWord::Tab:
            return u'\t';
        case EWord::Emdash:
            return 0x2014;
        case EWord::Endash:
            return 0x2013;
        case EWord::Bullet:
            return 0x2022;
        case EWord::Lquote:
            return 0x2018;
        case EWord::Rquote:
            return 0x2019;
        case EWord::Ldblquote:
            return 0x201C;
        case EWord::Rdblquote:
            return 0x201D;
        case EWord::Emspace:
            return 0x2003;
        case EWord::Enspace:
            return 0x2002;
        case EWord::Qmspace:
            return 0x2005;
        case EWord::Zwj:
            return 0x200D;
        case EWord::Zwnj:
            return 0x200C;
        case EWord::Zwbo:
            return 0x200B;
        case EWord::Zwnbo:
            return 0xFEFF;
        case EWord::Ltrmark:
            return 0x200E;
        case EWord::Rtlmark:
            return 0x200F;
        default:
            return 0;
    }
}

// The font entry text in font `number` (-1: the document's default) is read with: that font,
// or the default font where the table has no such number. `find` gives an entry or null.
template <class Find>
auto FindFont(int number, int defaultFont, Find find) {
    auto entry = find(number < 0 ? defaultFont : number);
    if (entry == nullptr && number >= 0) {
        entry = find(defaultFont);
    }
    return entry;
}

// A font's own code page where it names one, else the document's.
constexpr int CodePageOr(int fontCodePage, int docCodePage) {
    return fontCodePage != 0 ? fontCodePage : docCodePage;
}

// The word for a control word's name (without backslash and parameter); Unknown for any other.
EWord LookupWord(std::string_view name);
// The same for a name whose key is at hand; `key` must be PackWord(name).
EWord LookupWord(std::string_view name, const TWordKey& key);

}  // namespace rtf::detail
