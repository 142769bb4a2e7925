#pragma once
// Stored hotkey texts (HotkeyChars): "1A" is a modifier code and a key, "F7" a function key
// alone, a single key character means Ctrl+Alt with it. Display texts and the keys that a
// text or the picker's shortcut text registers.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Platform.h"

namespace hotkeys {

// The modifier list shown to the user (cboSysKeys): six modifier sets, then "F1" to "F12".
const QStringList& SysKeyItems();
// The key list (cboHotKey): "A" to "Z", then "0" to "9".
const QStringList& HotKeyItems();

constexpr int kFirstFunctionItem = 6;

// A stored text as list positions. `key` is -1 for a function-key item.
struct THotkeyChoice {
    int sysKey = -1;
    int key = -1;
};

// Decodes a stored text. Empty and malformed texts (an "F" number outside 1 to 12, a code
// outside "1" to "6", a key outside "A" to "Z" and "0" to "9") give nullopt.
std::optional<THotkeyChoice> DecodeHotkeyChoice(const QString& chars);
// The stored text for list positions; empty when they name no hotkey.
QString EncodeHotkeyChars(int sysKey, int key);

// "CTRL-ALT-A" for "1A", "F7-" for "F7", "" for no hotkey. A malformed text is shown as it is
// stored, so the user can see and replace it.
QString FormatHotkeyText(const QString& chars);

// Windows modifier bits (platform::HotkeyModifier) and a virtual key.
struct THotkeyKeys {
    quint32 modifiers = 0;
    quint32 virtualKey = 0;
    bool operator==(const THotkeyKeys&) const = default;
};

// What a stored text registers, the key character resolved on the current layout. nullopt
// when it registers nothing (malformed, or the layout has no key for the character).
std::optional<THotkeyKeys> HotkeyKeysFor(const QString& chars, platform::IKeyboard& keyboard);

// A shortcut text as the options dialog writes it ("CTRL+V", "Shift+Alt+F5"; modifier names in
// any letter case). nullopt for an empty text or a key with no virtual-key number.
std::optional<THotkeyKeys> ParseShortcutText(const QString& text);

// A Qt::Key as a Windows virtual key (punctuation on its US-layout key); 0 when none.
quint32 QtKeyToVirtualKey(int qtKey);

// The command line that does what a clip's hotkey does with `action` (HotkeyAction): paste
// for 1, type for 2, else copy. "hoardwell paste 42".
QString ClipCommand(qint64 rowId, int action);

// What a dialog says of how a hotkey works in this session; empty where the program registers
// it itself. `atomName` is the atom the hotkey is registered under (empty: none chosen yet),
// `command` the command line that does the same.
QString HotkeyWayText(const platform::IHotkeys& hotkeys, const QString& atomName,
                      const QString& command);

}  // namespace hotkeys
