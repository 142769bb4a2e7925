#include "WaylandKeymap.h"

#include <xkbcommon/xkbcommon.h>
#include <array>
#include <cstring>

namespace platform::wl {

namespace {

// One fixed key: its keycode, the virtual key it answers to, and its one or two keysyms
// (by name). Keycodes are those of a PC keyboard under evdev, which toolkits expect.
struct TFixedKey {
    quint8 keycode;
    quint32 virtualKey;
    const char* base;
    const char* shifted;  // nullptr: one level
};

constexpr TFixedKey kFixed[] = {
    {9, 0x1B, "Escape", nullptr},
    {10, '1', "1", "exclam"},
    {11, '2', "2", "at"},
    {12, '3', "3", "numbersign"},
    {13, '4', "4", "dollar"},
    {14, '5', "5", "percent"},
    {15, '6', "6", "asciicircum"},
    {16, '7', "7", "ampersand"},
    {17, '8', "8", "asterisk"},
    {18, '9', "9", "parenleft"},
    {19, '0', "0", "parenright"},
    {20, 0xBD, "minus", "underscore"},
    {21, 0xBB, "equal", "plus"},
    {22, 0x08, "BackSpace", nullptr},
    {23, 0x09, "Tab", nullptr},
    {24, 'Q', "q", "Q"},
    {25, 'W', "w", "W"},
    {26, 'E', "e", "E"},
    {27, 'R', "r", "R"},
    {28, 'T', "t", "T"},
    {29, 'Y', "y", "Y"},
    {30, 'U', "u", "U"},
    {31, 'I', "i", "I"},
    {32, 'O', "o", "O"},
    {33, 'P', "p", "P"},
    {34, 0xDB, "bracketleft", "braceleft"},
    {35, 0xDD, "bracketright", "braceright"},
    {36, 0x0D, "Return", nullptr},
    {37, 0x11, "Control_L", nullptr},
    {38, 'A', "a", "A"},
    {39, 'S', "s", "S"},
    {40, 'D', "d", "D"},
    {41, 'F', "f", "F"},
    {42, 'G', "g", "G"},
    {43, 'H', "h", "H"},
    {44, 'J', "j", "J"},
    {45, 'K', "k", "K"},
    {46, 'L', "l", "L"},
    {47, 0xBA, "semicolon", "colon"},
    {48, 0xDE, "apostrophe", "quotedbl"},
    {49, 0xC0, "grave", "asciitilde"},
    {50, 0x10, "Shift_L", nullptr},
    {51, 0xDC, "backslash", "bar"},
    {52, 'Z', "z", "Z"},
    {53, 'X', "x", "X"},
    {54, 'C', "c", "C"},
    {55, 'V', "v", "V"},
    {56, 'B', "b", "B"},
    {57, 'N', "n", "N"},
    {58, 'M', "m", "M"},
    {59, 0xBC, "comma", "less"},
    {60, 0xBE, "period", "greater"},
    {61, 0xBF, "slash", "question"},
    {62, 0xA1, "Shift_R", nullptr},
    {64, 0x12, "Alt_L", nullptr},
    {65, 0x20, "space", nullptr},
    {66, 0x14, "Caps_Lock", nullptr},
    {67, 0x70, "F1", nullptr},
    {68, 0x71, "F2", nullptr},
    {69, 0x72, "F3", nullptr},
    {70, 0x73, "F4", nullptr},
    {71, 0x74, "F5", nullptr},
    {72, 0x75, "F6", nullptr},
    {73, 0x76, "F7", nullptr},
    {74, 0x77, "F8", nullptr},
    {75, 0x78, "F9", nullptr},
    {76, 0x79, "F10", nullptr},
    {77, 0x90, "Num_Lock", nullptr},
    {78, 0x91, "Scroll_Lock", nullptr},
    {95, 0x7A, "F11", nullptr},
    {96, 0x7B, "F12", nullptr},
    {105, 0xA3, "Control_R", nullptr},
    {107, 0x2C, "Print", nullptr},
    {108, 0xA5, "Alt_R", nullptr},
    {110, 0x24, "Home", nullptr},
    {111, 0x26, "Up", nullptr},
    {112, 0x21, "Prior", nullptr},
    {113, 0x25, "Left", nullptr},
    {114, 0x27, "Right", nullptr},
    {115, 0x23, "End", nullptr},
    {116, 0x28, "Down", nullptr},
    {117, 0x22, "Next", nullptr},
    {118, 0x2D, "Insert", nullptr},
    {119, 0x2E, "Delete", nullptr},
    {127, 0x13, "Pause", nullptr},
    {133, 0x5B, "Super_L", nullptr},
    {134, 0x5C, "Super_R", nullptr},
    {135, 0x5D, "Menu", nullptr},
    {191, 0x7C, "F13", nullptr},
    {192, 0x7D, "F14", nullptr},
    {193, 0x7E, "F15", nullptr},
    {194, 0x7F, "F16", nullptr},
    {195, 0x80, "F17", nullptr},
    {196, 0x81, "F18", nullptr},
    {197, 0x82, "F19", nullptr},
    {198, 0x83, "F20", nullptr},
    {199, 0x84, "F21", nullptr},
    {200, 0x85, "F22", nullptr},
    {201, 0x86, "F23", nullptr},
    {202, 0x87, "F24", nullptr},
};

// Left and right modifier keys by their own virtual keys share the generic ones' keys.
quint32 Generic(quint32 virtualKey) {
    switch (virtualKey) {
        case 0xA0:
            return 0x10;
        case 0xA2:
            return 0x11;
        case 0xA4:
            return 0x12;
        default:
            return virtualKey;
    }
}

char32_t CharOf(const char* keysymName) {
    const xkb_keysym_t sym = xkb_keysym_from_name(keysymName, XKB_KEYSYM_NO_FLAGS);
    return sym == XKB_KEY_NoSymbol ? 0 : xkb_keysym_to_utf32(sym);
}

}  // namespace

std::optional<TFixedChar> FixedKeyForChar(char32_t ch) {
    if (ch < 0x20 || ch > 0x7E) {
        return std::nullopt;  // control characters are the caller's keys; the rest is bound
    }
    for (const TFixedKey& k : kFixed) {
        if (CharOf(k.base) == ch) {
            return TFixedChar{k.virtualKey, false};
        }
        if (k.shifted && CharOf(k.shifted) == ch) {
            return TFixedChar{k.virtualKey, true};
        }
    }
    return std::nullopt;
}

quint8 KeycodeOfVirtualKey(quint32 virtualKey) {
    const quint32 vk = Generic(virtualKey);
    for (const TFixedKey& k : kFixed) {
        if (k.virtualKey == vk) {
            return k.keycode;
        }
    }
    return 0;
}

const std::vector<quint8>& SpareKeycodes() {
    static const std::vector<quint8> spare = [] {
        std::array<bool, 256> used{};
        for (const TFixedKey& k : kFixed) {
            used[k.keycode] = true;
        }
        std::vector<quint8> list;
        for (int code = 9; code < 256; ++code) {
            if (!used[size_t(code)]) {
                list.push_back(quint8(code));
            }
        }
        return list;
    }();
    return spare;
}

QByteArray KeymapText(const std::vector<std::pair<quint8, quint32>>& bound) {
    QByteArray t = "xkb_keymap {\nxkb_keycodes \"hoardwell\" {\n minimum = 8;\n maximum = 255;\n";
    for (int code = 9; code < 256; ++code) {
        t += " <I" + QByteArray::number(code) + "> = " + QByteArray::number(code) + ";\n";
    }
    t += " indicator 1 = \"Caps Lock\";\n};\n";
    t += "xkb_types \"hoardwell\" {\n"
         " type \"ONE_LEVEL\" { modifiers = none; level_name[Level1] = \"Any\"; };\n"
         " type \"TWO_LEVEL\" { modifiers = Shift; map[Shift] = Level2;"
         " level_name[Level1] = \"Base\"; level_name[Level2] = \"Shift\"; };\n"
         " type \"ALPHABETIC\" { modifiers = Shift+Lock; map[Shift] = Level2; map[Lock] = Level2;"
         " level_name[Level1] = \"Base\"; level_name[Level2] = \"Caps\"; };\n};\n";
    t += "xkb_compatibility \"hoardwell\" {\n"
         " interpret Shift_L { action = SetMods(modifiers=Shift); };\n"
         " interpret Shift_R { action = SetMods(modifiers=Shift); };\n"
         " interpret Control_L { action = SetMods(modifiers=Control); };\n"
         " interpret Control_R { action = SetMods(modifiers=Control); };\n"
         " interpret Alt_L { action = SetMods(modifiers=Mod1); };\n"
         " interpret Alt_R { action = SetMods(modifiers=Mod1); };\n"
         " interpret Super_L { action = SetMods(modifiers=Mod4); };\n"
         " interpret Super_R { action = SetMods(modifiers=Mod4); };\n"
         " interpret Caps_Lock { action = LockMods(modifiers=Lock); };\n"
         " indicator \"Caps Lock\" { whichModState = locked; modifiers = Lock; };\n};\n";
    t += "xkb_symbols \"hoardwell\" {\n";
    for (const TFixedKey& k : kFixed) {
        t += " key <I" + QByteArray::number(k.keycode) + "> { ";
        if (k.shifted) {
            const bool letter = std::strlen(k.base) == 1 && k.base[0] >= 'a' && k.base[0] <= 'z';
            t += letter ? "type = \"ALPHABETIC\", " : "type = \"TWO_LEVEL\", ";
            t += "symbols[Group1] = [ " + QByteArray(k.base) + ", " + k.shifted + " ] };\n";
        } else {
            t += "symbols[Group1] = [ " + QByteArray(k.base) + " ] };\n";
        }
    }
    char name[64];
    for (const auto& [keycode, keysym] : bound) {
        if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) {
            continue;
        }
        t += " key <I" + QByteArray::number(keycode) + "> { type = \"ONE_LEVEL\", " +
             "symbols[Group1] = [ " + name + " ] };\n";
    }
    t += " modifier_map Shift { <I50>, <I62> };\n modifier_map Lock { <I66> };\n"
         " modifier_map Control { <I37>, <I105> };\n modifier_map Mod1 { <I64>, <I108> };\n"
         " modifier_map Mod4 { <I133>, <I134> };\n};\n};\n";
    return t;
}

}  // namespace platform::wl
