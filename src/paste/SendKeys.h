#pragma once
// The keystroke sender: walks a keystroke string and injects one key stroke per character.

#include <QString>

#include "platform/Platform.h"

// Windows virtual-key numbers the sender and the hotkeys speak.
namespace vk {
constexpr quint32 Back = 0x08;
constexpr quint32 Tab = 0x09;
constexpr quint32 Return = 0x0D;
constexpr quint32 Shift = 0x10;
constexpr quint32 Control = 0x11;
constexpr quint32 Menu = 0x12;     // Alt
constexpr quint32 Capital = 0x14;  // Caps Lock
constexpr quint32 Escape = 0x1B;
constexpr quint32 Space = 0x20;
constexpr quint32 Prior = 0x21;  // Page Up
constexpr quint32 Next = 0x22;   // Page Down
constexpr quint32 End = 0x23;
constexpr quint32 Home = 0x24;
constexpr quint32 Left = 0x25;
constexpr quint32 Up = 0x26;
constexpr quint32 Right = 0x27;
constexpr quint32 Down = 0x28;
constexpr quint32 Insert = 0x2D;
constexpr quint32 Delete = 0x2E;
constexpr quint32 F1 = 0x70;
}  // namespace vk

// Code units with a meaning of their own in a keystroke string.
namespace keystroke {
constexpr char16_t ShiftDown = 0x00FA;
constexpr char16_t ShiftUp = 0x00FB;
constexpr char16_t CtrlDown = 0x00FC;
constexpr char16_t CtrlUp = 0x00FD;
constexpr char16_t AltDown = 0x00FE;
constexpr char16_t AltUp = 0x00FF;
// Ctrl down, V, Ctrl up.
inline const QString kPaste = QStringLiteral("\u00FCv\u00FD");
// Alt up, then Ctrl+V.
inline const QString kAltUpPaste = QStringLiteral("\u00FF\u00FCv\u00FD");
}  // namespace keystroke

class TSendKeys {
  public:
    TSendKeys(platform::IKeyboard& keyboard, platform::IMessages& messages)
        : keyboard_(keyboard), messages_(messages) {}

    // Injects the strokes of `keys` in order and returns when all are injected. Pending UI
    // messages run after every character, so another call may interleave with this one.
    // Only for strings the program builds itself (kPaste and the like): U+00E4 to U+00FF are
    // function keys, cursor keys and modifier marks here, never letters.
    //
    // Beyond the fixed alphabet: a character the layout has no key for, and any character
    // above U+00FF (a surrogate pair counts as one), is typed through the keyboard's
    // unmapped-character path; characters that print nothing and have no key are skipped.
    void SendKeyString(const QString& keys);

    // Types `text` (a clip's, or anything else from outside) as exactly the characters it
    // holds: each through the layout's key or, lacking one, the keyboard's unmapped-character
    // path. A line break (CR LF, CR or LF) is Enter and a tab is Tab; other control characters
    // and halves of surrogate pairs type nothing. Pending UI messages run after every
    // character, as in SendKeyString. Caps Lock is switched off meanwhile (and on again
    // after), as it would turn the case of letters and of keys bound for the occasion.
    void TypeText(const QString& text);

    // Releases every modifier key the user still holds, left and right ones alike, so that
    // what is sent next is not taken for a shortcut.
    void ReleaseHeldModifiers();

  private:
    void SendKey(quint32 virtualKey, bool shift, bool control, bool alt, bool hold);
    void SendCharacter(char32_t ch, bool hold);
    void TypeCharacter(char32_t ch);
    void PressCapsLock();

    platform::IKeyboard& keyboard_;
    platform::IMessages& messages_;
};
