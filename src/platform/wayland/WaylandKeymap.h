#pragma once
// The keymap our virtual keyboard uploads: a US layout for the keys the program names by
// Windows virtual key, plus keys bound on demand to any other character to be typed.

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace platform::wl {

struct TCharKey {
    quint8 keycode = 0;  // XKB keycode (evdev code + 8)
    bool shift = false;
};

// The virtual key of the fixed key typing `ch` (with Shift or not); nullopt when none does.
struct TFixedChar {
    quint32 virtualKey = 0;
    bool shift = false;
};
std::optional<TFixedChar> FixedKeyForChar(char32_t ch);

// The XKB keycode of a Windows virtual key; 0 when the keymap has no such key.
quint8 KeycodeOfVirtualKey(quint32 virtualKey);

// Keycodes no fixed key uses, for characters bound on demand.
const std::vector<quint8>& SpareKeycodes();

// The whole keymap in XKB text form: the fixed keys and `bound` (keycode, keysym) pairs.
QByteArray KeymapText(const std::vector<std::pair<quint8, quint32>>& bound);

}  // namespace platform::wl
