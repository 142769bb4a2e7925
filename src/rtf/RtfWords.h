#pragma once
// The RTF control words the reader understands, shared by the general parser and the plain-text
// scanner so that both give every word the same meaning.
#include <cstdint>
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
    LastDestination = Ud,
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

// The word for a control word's name (without backslash and parameter); Unknown for any other.
EWord LookupWord(std::string_view name);
// The same for a name whose key is at hand; `key` must be PackWord(name).
EWord LookupWord(std::string_view name, const TWordKey& key);

}  // namespace rtf::detail
