// Under a platform plugin other than xcb the X services have no connection: every query
// answers its default and nothing is injected, instead of crashing.
#include <gtest/gtest.h>

#include "paste/SendKeys.h"
#include "platform/fake/FakePlatform.h"
#include "platform/x11/X11Display.h"
#include "platform/x11/X11Input.h"
#include "platform/x11/X11Windows.h"

namespace {

TEST(X11WithoutDisplay, ServicesAnswerDefaults) {
    ASSERT_EQ(platform::x11::Connection(), nullptr);

    platform::X11Hotkeys hotkeys;
    EXPECT_FALSE(hotkeys.Register(1, platform::ModControl, 'V'));
    hotkeys.Unregister(1);
    EXPECT_NE(hotkeys.AddAtom(QStringLiteral("HPPrevClip")), 0);

    platform::X11Keyboard keyboard;
    EXPECT_FALSE(keyboard.CharToKey(U'a').found);
    EXPECT_EQ(keyboard.VirtualKeyToScanCode('A'), 0u);
    platform::FakeMessages messages;
    TSendKeys(keyboard, messages).SendKeyString(QStringLiteral("\u00FCv\u00FD é"));
    EXPECT_TRUE(keyboard.HeldModifierKeys().empty());
    EXPECT_FALSE(keyboard.CapsLockOn());
    TSendKeys(keyboard, messages).ReleaseHeldModifiers();
    TSendKeys(keyboard, messages).TypeText(QStringLiteral("Grüße\n"));
    keyboard.InjectLeftClick();

    platform::X11Windows windows;
    EXPECT_EQ(windows.Foreground(), 0u);
    EXPECT_FALSE(windows.SetForeground(42));
    EXPECT_EQ(windows.FocusWindow(), 0u);
    EXPECT_TRUE(windows.TopLevelWindows().empty());
    EXPECT_TRUE(windows.Text(42).isEmpty());
    EXPECT_EQ(windows.ProcessOf(42), 0);
    EXPECT_FALSE(windows.CaretPosition().has_value());
}

}  // namespace
