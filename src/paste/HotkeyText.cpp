#include "HotkeyText.h"

#include <QKeySequence>

#include "paste/SendKeys.h"

namespace hotkeys {

namespace {

using platform::ModAlt;
using platform::ModControl;
using platform::ModShift;
using platform::ModWin;

// Modifier sets of the codes "1" to "6".
constexpr quint32 kCodeModifiers[] = {
    ModControl | ModAlt, ModShift | ModAlt, ModControl | ModShift, ModAlt, ModControl, ModShift};

int KeyIndex(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= '0' && u <= '9')
        return u - '0' + 26;
    return -1;
}

}  // namespace

const QStringList& SysKeyItems() {
    static const QStringList items = [] {
        QStringList list{QStringLiteral("CTRL-ALT"),   QStringLiteral("SHIFT-ALT"),
                         QStringLiteral("CTRL-SHIFT"), QStringLiteral("ALT"),
                         QStringLiteral("CTRL"),       QStringLiteral("SHIFT")};
        for (int n = 1; n <= 12; ++n)
            list << QStringLiteral("F%1").arg(n);
        return list;
    }();
    return items;
}

const QStringList& HotKeyItems() {
    static const QStringList items = [] {
        QStringList list;
        for (char c = 'A'; c <= 'Z'; ++c)
            list << QString(QLatin1Char(c));
        for (char c = '0'; c <= '9'; ++c)
            list << QString(QLatin1Char(c));
        return list;
    }();
    return items;
}

std::optional<THotkeyChoice> DecodeHotkeyChoice(const QString& chars) {
    if (chars.isEmpty())
        return std::nullopt;
    if (chars.size() == 1) {
        const int key = KeyIndex(chars.at(0));
        if (key < 0)
            return std::nullopt;
        return THotkeyChoice{0, key};
    }
    const int item = SysKeyItems().indexOf(chars);
    if (item >= kFirstFunctionItem)
        return THotkeyChoice{item, -1};
    const char16_t code = chars.at(0).unicode();
    if (chars.size() == 2 && code >= '1' && code <= '6') {
        const int key = KeyIndex(chars.at(1));
        if (key >= 0)
            return THotkeyChoice{code - '1', key};
    }
    return std::nullopt;
}

QString EncodeHotkeyChars(int sysKey, int key) {
    if (sysKey >= kFirstFunctionItem && sysKey < SysKeyItems().size()) {
        return SysKeyItems().at(sysKey);
    }
    if (sysKey >= 0 && sysKey < kFirstFunctionItem && key >= 0 && key < HotKeyItems().size()) {
        return QString::number(sysKey + 1) + HotKeyItems().at(key);
    }
    return {};
}

QString FormatHotkeyText(const QString& chars) {
    if (chars.isEmpty())
        return {};
    const auto choice = DecodeHotkeyChoice(chars);
    if (!choice)
        return chars;
    QString text = SysKeyItems().at(choice->sysKey) + QLatin1Char('-');
    if (choice->key >= 0)
        text += HotKeyItems().at(choice->key);
    return text;
}

std::optional<THotkeyKeys> HotkeyKeysFor(const QString& chars, platform::IKeyboard& keyboard) {
    const auto choice = DecodeHotkeyChoice(chars);
    if (!choice)
        return std::nullopt;
    if (choice->sysKey >= kFirstFunctionItem) {
        return THotkeyKeys{0, vk::F1 + quint32(choice->sysKey - kFirstFunctionItem)};
    }
    // Only the key is taken from the layout; the shift state it needs does not matter here.
    const char32_t ch = HotKeyItems().at(choice->key).at(0).unicode();
    const platform::KeyForChar key = keyboard.CharToKey(ch);
    if (!key.found || key.virtualKey == 0)
        return std::nullopt;
    return THotkeyKeys{kCodeModifiers[choice->sysKey], key.virtualKey};
}

quint32 QtKeyToVirtualKey(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint32(qtKey);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return quint32(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::F1 + quint32(qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Space:
            return vk::Space;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vk::Return;
        case Qt::Key_Tab:
            return vk::Tab;
        case Qt::Key_Backspace:
            return vk::Back;
        case Qt::Key_Escape:
            return vk::Escape;
        case Qt::Key_Insert:
            return vk::Insert;
        case Qt::Key_Delete:
            return vk::Delete;
        case Qt::Key_Home:
            return vk::Home;
        case Qt::Key_End:
            return vk::End;
        case Qt::Key_PageUp:
            return vk::Prior;
        case Qt::Key_PageDown:
            return vk::Next;
        case Qt::Key_Left:
            return vk::Left;
        case Qt::Key_Up:
            return vk::Up;
        case Qt::Key_Right:
            return vk::Right;
        case Qt::Key_Down:
            return vk::Down;
        case Qt::Key_Pause:
            return 0x13;
        case Qt::Key_Print:
            return 0x2C;
        case Qt::Key_Menu:
            return 0x5D;
        case Qt::Key_NumLock:
            return 0x90;
        case Qt::Key_ScrollLock:
            return 0x91;
        case Qt::Key_Semicolon:
            return 0xBA;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return 0xBB;
        case Qt::Key_Comma:
            return 0xBC;
        case Qt::Key_Minus:
            return 0xBD;
        case Qt::Key_Period:
            return 0xBE;
        case Qt::Key_Slash:
            return 0xBF;
        case Qt::Key_QuoteLeft:
            return 0xC0;
        case Qt::Key_BracketLeft:
            return 0xDB;
        case Qt::Key_Backslash:
            return 0xDC;
        case Qt::Key_BracketRight:
            return 0xDD;
        case Qt::Key_Apostrophe:
            return 0xDE;
        default:
            return 0;
    }
}

std::optional<THotkeyKeys> ParseShortcutText(const QString& text) {
    const QKeySequence sequence =
        QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    if (sequence.isEmpty())
        return std::nullopt;
    const QKeyCombination combination = sequence[0];
    const quint32 virtualKey = QtKeyToVirtualKey(combination.key());
    if (virtualKey == 0)
        return std::nullopt;
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    quint32 modifiers = 0;
    if (mods & Qt::ShiftModifier)
        modifiers |= ModShift;
    if (mods & Qt::ControlModifier)
        modifiers |= ModControl;
    if (mods & Qt::AltModifier)
        modifiers |= ModAlt;
    if (mods & Qt::MetaModifier)
        modifiers |= ModWin;
    return THotkeyKeys{modifiers, virtualKey};
}

QString ClipCommand(qint64 rowId, int action) {
    const char* verb = action == 2 ? "type" : (action == 1 ? "paste" : "copy");
    return QStringLiteral("hoardwell %1 %2").arg(QLatin1String(verb)).arg(rowId);
}

QString HotkeyWayText(const platform::IHotkeys& hotkeys, const QString& atomName,
                      const QString& command) {
    switch (hotkeys.Way()) {
        case platform::HotkeyWay::Program:
            return {};
        case platform::HotkeyWay::None:
            return QStringLiteral(
                       "This desktop gives programs no hotkeys: bind the command \"%1\" in its "
                       "keyboard settings.")
                .arg(command);
        case platform::HotkeyWay::Desktop:
            break;
    }
    QString text = QStringLiteral(
        "Hotkeys are bound through the desktop, which may ask you to confirm or change them.");
    if (!atomName.isEmpty()) {
        const QString trigger = hotkeys.DesktopTrigger(atomName);
        text += trigger.isEmpty() ? QStringLiteral(" The desktop has set no key for this one yet.")
                                  : QStringLiteral(" The desktop's key: %1").arg(trigger);
    }
    return text;
}

}  // namespace hotkeys
