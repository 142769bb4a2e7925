#include "RtfWords.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace rtf::detail {
namespace {

const std::vector<std::pair<std::string_view, EWord>>& WordTable() {
    static const std::vector<std::pair<std::string_view, EWord>> table = [] {
        std::vector<std::pair<std::string_view, EWord>> t = {
            {"fonttbl", EWord::Fonttbl},
            {"colortbl", EWord::Colortbl},
            {"stylesheet", EWord::SkipDest},
            {"info", EWord::SkipDest},
            {"header", EWord::SkipDest},
            {"headerl", EWord::SkipDest},
            {"headerr", EWord::SkipDest},
            {"headerf", EWord::SkipDest},
            {"footer", EWord::SkipDest},
            {"footerl", EWord::SkipDest},
            {"footerr", EWord::SkipDest},
            {"footerf", EWord::SkipDest},
            {"footnote", EWord::Footnote},
            {"chftn", EWord::Chftn},
            {"ftnsep", EWord::SkipDest},
            {"ftnsepc", EWord::SkipDest},
            {"ftncn", EWord::SkipDest},
            {"aftnsep", EWord::SkipDest},
            {"aftnsepc", EWord::SkipDest},
            {"aftncn", EWord::SkipDest},
            {"annotation", EWord::SkipDest},
            {"atnid", EWord::SkipDest},
            {"atnauthor", EWord::SkipDest},
            {"pntext", EWord::Listtext},
            {"listtext", EWord::Listtext},
            {"listname", EWord::SkipDest},
            {"levelnumbers", EWord::SkipDest},
            {"nonshppict", EWord::SkipDest},
            {"xe", EWord::SkipDest},
            {"tc", EWord::SkipDest},
            {"txe", EWord::SkipDest},
            {"rxe", EWord::SkipDest},
            {"datafield", EWord::SkipDest},
            {"private", EWord::SkipDest},
            {"revtbl", EWord::SkipDest},
            {"filetbl", EWord::SkipDest},
            {"template", EWord::SkipDest},
            {"objdata", EWord::SkipDest},
            {"themedata", EWord::SkipDest},
            {"pict", EWord::Pict},
            {"shppict", EWord::Shppict},
            {"nesttableprops", EWord::Nesttableprops},
            {"nonesttables", EWord::SkipDest},
            {"listtable", EWord::Listtable},
            {"list", EWord::List},
            {"listlevel", EWord::Listlevel},
            {"leveltext", EWord::Leveltext},
            {"listoverridetable", EWord::Listoverridetable},
            {"listoverride", EWord::Listoverride},
            {"pn", EWord::Pn},
            {"pntxtb", EWord::Pntxtb},
            {"pntxta", EWord::Pntxta},
            {"field", EWord::Field},
            {"fldinst", EWord::Fldinst},
            {"fldrslt", EWord::Fldrslt},
            {"upr", EWord::Upr},
            {"ud", EWord::Ud},
            {"ansi", EWord::Ansi},
            {"mac", EWord::Mac},
            {"pc", EWord::Pc},
            {"pca", EWord::Pca},
            {"ansicpg", EWord::Ansicpg},
            {"deff", EWord::Deff},
            {"uc", EWord::Uc},
            {"u", EWord::U},
            {"par", EWord::Par},
            {"sect", EWord::Par},
            {"page", EWord::Par},
            {"row", EWord::Row},
            {"nestrow", EWord::Row},
            {"cell", EWord::Cell},
            {"nestcell", EWord::Cell},
            {"line", EWord::Line},
            {"tab", EWord::Tab},
            {"emdash", EWord::Emdash},
            {"endash", EWord::Endash},
            {"bullet", EWord::Bullet},
            {"lquote", EWord::Lquote},
            {"rquote", EWord::Rquote},
            {"ldblquote", EWord::Ldblquote},
            {"rdblquote", EWord::Rdblquote},
            {"emspace", EWord::Emspace},
            {"enspace", EWord::Enspace},
            {"qmspace", EWord::Qmspace},
            {"zwj", EWord::Zwj},
            {"zwnj", EWord::Zwnj},
            {"zwbo", EWord::Zwbo},
            {"zwnbo", EWord::Zwnbo},
            {"ltrmark", EWord::Ltrmark},
            {"rtlmark", EWord::Rtlmark},
            {"plain", EWord::Plain},
            {"f", EWord::F},
            {"fs", EWord::Fs},
            {"b", EWord::B},
            {"i", EWord::I},
            {"strike", EWord::Strike},
            {"striked", EWord::Strike},
            {"v", EWord::V},
            {"ul", EWord::Ul},
            {"uldb", EWord::Ul},
            {"ulth", EWord::Ul},
            {"ulw", EWord::Ul},
            {"uld", EWord::Uld},
            {"ulthd", EWord::Uld},
            {"uldash", EWord::Uldash},
            {"ulthdash", EWord::Uldash},
            {"ulldash", EWord::Uldash},
            {"uldashd", EWord::Uldashd},
            {"ulthdashd", EWord::Uldashd},
            {"uldashdd", EWord::Uldashdd},
            {"ulthdashdd", EWord::Uldashdd},
            {"ulwave", EWord::Ulwave},
            {"ulhwave", EWord::Ulwave},
            {"ululdbwave", EWord::Ulwave},
            {"ulnone", EWord::Ulnone},
            {"cf", EWord::Cf},
            {"cb", EWord::Cb},
            {"highlight", EWord::Cb},
            {"chcbpat", EWord::Cb},
            {"super", EWord::Super},
            {"sub", EWord::Sub},
            {"nosupersub", EWord::Nosupersub},
            {"pard", EWord::Pard},
            {"ql", EWord::Ql},
            {"qr", EWord::Qr},
            {"qc", EWord::Qc},
            {"qj", EWord::Qj},
            {"qd", EWord::Qj},
            {"li", EWord::Li},
            {"lin", EWord::Li},
            {"ri", EWord::Ri},
            {"rin", EWord::Ri},
            {"fi", EWord::Fi},
            {"sb", EWord::Sb},
            {"sa", EWord::Sa},
            {"ls", EWord::Ls},
            {"ilvl", EWord::Ilvl},
            {"fcharset", EWord::Fcharset},
            {"cpg", EWord::Cpg},
            {"red", EWord::Red},
            {"green", EWord::Green},
            {"blue", EWord::Blue},
            {"pngblip", EWord::Pngblip},
            {"jpegblip", EWord::Jpegblip},
            {"picwgoal", EWord::Picwgoal},
            {"pichgoal", EWord::Pichgoal},
            {"picscalex", EWord::Picscalex},
            {"picscaley", EWord::Picscaley},
            {"listid", EWord::Listid},
            {"levelnfc", EWord::Levelnfc},
            {"levelnfcn", EWord::Levelnfc},
            {"pnlvlblt", EWord::Pnlvlblt},
            {"pnlvlbody", EWord::Pnlvlbody},
            {"pnlvlcont", EWord::Pnlvlcont},
            {"pnlvl", EWord::Pnlvl},
            {"pndec", EWord::Pndec},
            {"pnucltr", EWord::Pnucltr},
            {"pnlcltr", EWord::Pnlcltr},
            {"pnucrm", EWord::Pnucrm},
            {"pnlcrm", EWord::Pnlcrm},
        };
        return t;
    }();
    return table;
}

// Control words are looked up for every token: a small open-addressing table of packed keys, so
// that a probe compares two integers and only a word longer than sixteen letters its tail.
constexpr int kSlotBits = 9;
constexpr size_t kWordSlots = size_t(1) << kSlotBits;

size_t Slot(const TWordKey& key, size_t length) {
    const std::uint64_t h =
        (key.lo ^ (key.hi * 0x9E3779B97F4A7C15ull) ^ length) * 0xFF51AFD7ED558CCDull;
    return static_cast<size_t>(h >> (64 - kSlotBits));
}

struct TSlot {
    TWordKey key;
    std::uint16_t entry = 0;  // index into WordTable() + 1; 0: a free slot
    std::uint8_t length = 0;
    EWord word{};
};

const std::vector<TSlot>& Slots() {
    static const std::vector<TSlot> table = [] {
        std::vector<TSlot> t(kWordSlots);
        const auto& words = WordTable();
        for (size_t e = 0; e < words.size(); ++e) {
            const std::string_view n = words[e].first;
            const TWordKey key = PackWord(n);
            size_t i = Slot(key, n.size());
            while (t[i].entry != 0) {
                i = (i + 1) % kWordSlots;
            }
            t[i] = TSlot{key, static_cast<std::uint16_t>(e + 1),
                         static_cast<std::uint8_t>(n.size()), words[e].second};
        }
        return t;
    }();
    return table;
}

}  // namespace

EWord LookupWord(std::string_view name) {
    return LookupWord(name, PackWord(name));
}

EWord LookupWord(std::string_view name, const TWordKey& key) {
    static const std::vector<TSlot>& table = Slots();
    if (name.empty() || name.size() > 32) {
        return EWord{};
    }
    for (size_t i = Slot(key, name.size());; i = (i + 1) % kWordSlots) {
        const TSlot& slot = table[i];
        if (slot.entry == 0) {
            return EWord{};
        }
        if (slot.key.lo == key.lo && slot.key.hi == key.hi && slot.length == name.size() &&
            (name.size() <= 16 ||
             WordTable()[slot.entry - 1].first.substr(16) == name.substr(16))) {
            return slot.word;
        }
    }
}

}  // namespace rtf::detail
