#include "SendKeys.h"

namespace {

// U+00F0 to U+00F9, in code order.
constexpr quint32 kCursorKeys[] = {vk::Home,  vk::End,   vk::Up,   vk::Down,   vk::Left,
                                   vk::Right, vk::Prior, vk::Next, vk::Insert, vk::Delete};

}  // namespace

void TSendKeys::SendKeyString(const QString& keys) {
    // A copy: handlers that run between keystrokes may change the caller's string.
    const QString text = keys;
    bool hold = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= keystroke::ShiftDown && c <= keystroke::AltUp) {
            const quint32 modifier = c <= keystroke::ShiftUp  ? vk::Shift
                                     : c <= keystroke::CtrlUp ? vk::Control
                                                              : vk::Menu;
            const bool press = c % 2 == 0;
            keyboard_.InjectKey(modifier, press);
            hold = press;
        } else if (c >= 0x00F0 && c <= 0x00F9) {
            SendKey(kCursorKeys[c - 0x00F0], false, false, false, hold);
        } else if (c >= 0x00E4 && c <= 0x00EF) {
            SendKey(c - 116u, false, false, false, hold);
        } else if (c < 0x20) {
            SendKey(c, false, false, false, hold);
        } else {
            char32_t ch = c;
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                ch = QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
                ++i;
            }
            SendCharacter(ch, hold);
        }
        messages_.ProcessPending();
    }
}

void TSendKeys::TypeText(const QString& text) {
    // A copy, as in SendKeyString.
    const QString chars = text;
    if (chars.isEmpty())
        return;
    bool capsSwitchedOff = false;
    if (keyboard_.CapsLockOn()) {
        PressCapsLock();
        capsSwitchedOff = !keyboard_.CapsLockOn();
        if (!capsSwitchedOff)
            PressCapsLock();  // some other lock (Shift Lock): leave it as it was
    }
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char16_t c = chars.at(i).unicode();
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < chars.size() && chars.at(i + 1) == u'\n')
                ++i;
            SendKey(vk::Return, false, false, false, false);
        } else if (c == u'\t') {
            SendKey(vk::Tab, false, false, false, false);
        } else {
            char32_t ch = c;
            if (QChar::isHighSurrogate(c) && i + 1 < chars.size() &&
                QChar::isLowSurrogate(chars.at(i + 1).unicode())) {
                ch = QChar::surrogateToUcs4(c, chars.at(i + 1).unicode());
                ++i;
            }
            // A stray escape or backspace in a clip would act on the target, not type.
            if (QChar::category(ch) != QChar::Other_Control && !QChar::isSurrogate(ch))
                TypeCharacter(ch);
        }
        messages_.ProcessPending();
    }
    if (capsSwitchedOff)
        PressCapsLock();
}

void TSendKeys::PressCapsLock() {
    keyboard_.InjectKey(vk::Capital, true);
    keyboard_.InjectKey(vk::Capital, false);
}

void TSendKeys::ReleaseHeldModifiers() {
    for (quint32 key : keyboard_.HeldModifierKeys())
        keyboard_.InjectKey(key, false);
}

void TSendKeys::SendKey(quint32 virtualKey, bool shift, bool control, bool alt, bool hold) {
    const bool wrap = !hold;
    if (wrap && shift)
        keyboard_.InjectKey(vk::Shift, true);
    if (wrap && control)
        keyboard_.InjectKey(vk::Control, true);
    if (wrap && alt)
        keyboard_.InjectKey(vk::Menu, true);
    keyboard_.InjectKey(virtualKey, true);
    keyboard_.InjectKey(virtualKey, false);
    if (wrap && alt)
        keyboard_.InjectKey(vk::Menu, false);
    if (wrap && control)
        keyboard_.InjectKey(vk::Control, false);
    if (wrap && shift)
        keyboard_.InjectKey(vk::Shift, false);
}

void TSendKeys::SendCharacter(char32_t ch, bool hold) {
    if (QChar::isSurrogate(ch)) {
        return;  // half a pair: no character to type
    }
    const platform::KeyForChar key = keyboard_.CharToKey(ch);
    if (key.found) {
        SendKey(key.virtualKey, key.shift, key.control, key.alt, hold);
    } else if (QChar::isPrint(ch)) {
        keyboard_.InjectUnmappedChar(ch);
    }
}

void TSendKeys::TypeCharacter(char32_t ch) {
    const platform::KeyForChar key = keyboard_.CharToKey(ch);
    if (key.found)
        SendKey(key.virtualKey, key.shift, key.control, key.alt, false);
    else
        keyboard_.InjectUnmappedChar(ch);
}
