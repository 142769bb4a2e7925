// Fuzzes the hotkey texts read from the settings: the stored hotkey characters ("1A", "F7",
// "Q") and the shortcut texts the options dialog writes ("Ctrl+Shift+F5"). Besides crashes it
// checks that a decoded hotkey is a valid pair of list positions that is written and read back
// unchanged and shown with the lists' own names, and that a shortcut text reads the same as
// Qt's own writing of it, with its modifier names in any letter case.
#include <QByteArray>
#include <QGuiApplication>
#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "paste/HotkeyText.h"

namespace {

[[noreturn]] void Fail(const char* what, const QString& text) {
    std::fprintf(stderr, "%s: \"%s\"\n", what, text.toUtf8().constData());
    std::abort();
}

void CheckHotkeyChars(const QString& chars) {
    const auto choice = hotkeys::DecodeHotkeyChoice(chars);
    const QString shown = hotkeys::FormatHotkeyText(chars);
    if (!choice) {
        if (shown != chars) {
            Fail("a malformed hotkey text is not shown as stored", chars);
        }
        return;
    }
    const int sysKeys = int(hotkeys::SysKeyItems().size());
    const int keys = int(hotkeys::HotKeyItems().size());
    if (choice->sysKey < 0 || choice->sysKey >= sysKeys) {
        Fail("the modifier position is outside its list", chars);
    }
    const bool functionKey = choice->sysKey >= hotkeys::kFirstFunctionItem;
    if (functionKey ? choice->key != -1 : (choice->key < 0 || choice->key >= keys)) {
        Fail("the key position does not fit the modifier", chars);
    }
    const QString stored = hotkeys::EncodeHotkeyChars(choice->sysKey, choice->key);
    const auto again = hotkeys::DecodeHotkeyChoice(stored);
    if (!again || again->sysKey != choice->sysKey || again->key != choice->key) {
        Fail("a hotkey written and read back changes", chars);
    }
    QString expected = hotkeys::SysKeyItems().at(choice->sysKey) + u'-';
    if (!functionKey) {
        expected += hotkeys::HotKeyItems().at(choice->key);
    }
    if (shown != expected) {
        Fail("a hotkey is shown with other names than its lists'", chars);
    }
}

bool Same(const std::optional<hotkeys::THotkeyKeys>& a,
          const std::optional<hotkeys::THotkeyKeys>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

void CheckShortcutText(const QString& text) {
    const auto keys = hotkeys::ParseShortcutText(text);
    if (!keys) {
        return;
    }
    if (keys->virtualKey == 0 || keys->virtualKey > 0xFF) {
        Fail("a shortcut with no usable virtual key", text);
    }
    const quint32 allModifiers =
        platform::ModAlt | platform::ModControl | platform::ModShift | platform::ModWin;
    if ((keys->modifiers & ~allModifiers) != 0) {
        Fail("a shortcut with unknown modifier bits", text);
    }
    // What the options dialog would write for the same keys.
    const QKeySequence sequence =
        QKeySequence::fromString(text.trimmed(), QKeySequence::PortableText);
    const QString written = QKeySequence(sequence[0]).toString(QKeySequence::PortableText);
    if (!Same(hotkeys::ParseShortcutText(written), keys)) {
        Fail("a shortcut written by Qt reads differently", text);
    }
    // The modifier names lower-cased ("ctrl+shift+F5").
    static const char* const kNames[] = {"Ctrl+", "Shift+", "Alt+", "Meta+"};
    QString lowered = written;
    qsizetype at = 0;
    for (bool more = true; more;) {
        more = false;
        for (const char* name : kNames) {
            const QLatin1String n(name);
            if (QStringView(lowered).mid(at).startsWith(n) && lowered.size() > at + n.size()) {
                lowered.replace(at, n.size(), QString(n).toLower());
                at += n.size();
                more = true;
            }
        }
    }
    if (!Same(hotkeys::ParseShortcutText(lowered), keys)) {
        Fail("a shortcut reads differently with lower-case modifier names", written);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Key names may come from the platform's theme.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_hotkey_text";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckHotkeyChars(text);
    CheckShortcutText(text);
    return 0;
}
