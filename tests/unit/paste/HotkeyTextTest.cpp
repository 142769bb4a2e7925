#include <gtest/gtest.h>

#include "paste/HotkeyText.h"
#include "platform/fake/FakePlatform.h"

namespace hotkeys {
void PrintTo(const THotkeyKeys& k, std::ostream* os) {
    *os << "{mods " << k.modifiers << ", vk " << k.virtualKey << "}";
}
}  // namespace hotkeys

namespace {

using hotkeys::THotkeyKeys;
using platform::ModAlt;
using platform::ModControl;
using platform::ModShift;
using platform::ModWin;

TEST(HotkeyText, DisplayTexts) {
    const std::pair<QString, QString> cases[] = {
        {"", ""},
        {"1A", "CTRL-ALT-A"},
        {"2B", "SHIFT-ALT-B"},
        {"39", "CTRL-SHIFT-9"},
        {"4Z", "ALT-Z"},
        {"5M", "CTRL-M"},
        {"60", "SHIFT-0"},
        {"Q", "CTRL-ALT-Q"},
        {"F", "CTRL-ALT-F"},  // one character is always a key, "F" too
        {"F3", "F3-"},
        {"F12", "F12-"},
        // Malformed texts show as stored.
        {"F13", "F13"},
        {"F0", "F0"},
        {"7A", "7A"},
        {"0A", "0A"},
        {"1a", "1a"},
        {"1AB", "1AB"},
        {"!", "!"},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(hotkeys::FormatHotkeyText(stored), shown) << stored.toStdString();
    }
}

TEST(HotkeyText, EveryListChoiceSurvivesStoring) {
    const int sysCount = int(hotkeys::SysKeyItems().size());
    const int keyCount = int(hotkeys::HotKeyItems().size());
    ASSERT_EQ(sysCount, 18);
    ASSERT_EQ(keyCount, 36);
    for (int sys = 0; sys < sysCount; ++sys) {
        for (int key = 0; key < keyCount; ++key) {
            const QString stored = hotkeys::EncodeHotkeyChars(sys, key);
            const auto back = hotkeys::DecodeHotkeyChoice(stored);
            ASSERT_TRUE(back.has_value()) << stored.toStdString();
            EXPECT_EQ(back->sysKey, sys);
            EXPECT_EQ(back->key, sys < hotkeys::kFirstFunctionItem ? key : -1);
        }
    }
    EXPECT_EQ(hotkeys::EncodeHotkeyChars(0, 26), "10");
    EXPECT_EQ(hotkeys::EncodeHotkeyChars(17, -1), "F12");
    EXPECT_EQ(hotkeys::EncodeHotkeyChars(-1, 0), "");
    EXPECT_EQ(hotkeys::EncodeHotkeyChars(2, 36), "");
}

TEST(HotkeyText, KeysRegisteredForStoredTexts) {
    platform::FakeKeyboard keyboard;
    const std::pair<QString, std::optional<THotkeyKeys>> cases[] = {
        {"1A", THotkeyKeys{ModControl | ModAlt, 'A'}},
        {"6Z", THotkeyKeys{ModShift, 'Z'}},
        {"39", THotkeyKeys{ModControl | ModShift, '9'}},
        {"2B", THotkeyKeys{ModShift | ModAlt, 'B'}},
        {"4C", THotkeyKeys{ModAlt, 'C'}},
        {"50", THotkeyKeys{ModControl, '0'}},
        {"F12", THotkeyKeys{0, 123}},
        {"F1", THotkeyKeys{0, 112}},
        {"Q", THotkeyKeys{ModControl | ModAlt, 'Q'}},
        {"0A", std::nullopt},
        {"7A", std::nullopt},
        {"F13", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [stored, keys] : cases) {
        EXPECT_EQ(hotkeys::HotkeyKeysFor(stored, keyboard), keys) << stored.toStdString();
    }
}

TEST(HotkeyText, KeyComesFromTheLayout) {
    platform::FakeKeyboard keyboard;
    keyboard.layout[U'Y'] = platform::KeyForChar{true, 'Z', true, false, false};  // German
    keyboard.layout[U'5'] = platform::KeyForChar{};                               // no such key
    EXPECT_EQ(hotkeys::HotkeyKeysFor("1Y", keyboard), (THotkeyKeys{ModControl | ModAlt, 'Z'}));
    EXPECT_EQ(hotkeys::HotkeyKeysFor("15", keyboard), std::nullopt);
}

TEST(HotkeyText, PickerShortcutTexts) {
    const std::pair<QString, std::optional<THotkeyKeys>> cases[] = {
        {"CTRL+V", THotkeyKeys{ModControl, 'V'}},
        {"Ctrl+V", THotkeyKeys{ModControl, 'V'}},
        {"ctrl+shift+v", THotkeyKeys{ModControl | ModShift, 'V'}},
        {"Shift+Ctrl+Alt+F5", THotkeyKeys{ModShift | ModControl | ModAlt, 116}},
        {"Alt+Up", THotkeyKeys{ModAlt, 38}},
        {"Meta+Space", THotkeyKeys{ModWin, 32}},
        {"Ctrl+;", THotkeyKeys{ModControl, 0xBA}},
        {" Ctrl+Ins ", THotkeyKeys{ModControl, 45}},
        {"F9", THotkeyKeys{0, 120}},
        {"", std::nullopt},
        {"Ctrl+", std::nullopt},
        {"Ctrl+\u00C4", std::nullopt},
    };
    for (const auto& [text, keys] : cases) {
        EXPECT_EQ(hotkeys::ParseShortcutText(text), keys) << text.toStdString();
    }
}

}  // namespace
