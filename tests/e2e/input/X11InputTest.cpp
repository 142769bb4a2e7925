#include <xcb/xcb.h>

#include <QLineEdit>
#include <cstdlib>
#include <vector>

#include "X11TestUtil.h"
#include "paste/SendKeys.h"
#include "platform/x11/DesktopServices.h"
#include "platform/x11/X11Input.h"

namespace {

using platform::ModAlt;
using platform::ModControl;
using platform::ModShift;
using x11test::kWaitMs;

class X11Typing : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_X();
        ASSERT_TRUE(x11test::ShowActive(edit, windows));
        edit.setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit.hasFocus(); }, kWaitMs));
    }
    // Types `keys` into the line edit and waits until it shows `expected`.
    void Expect(const QString& keys, const QString& expected) {
        sender.SendKeyString(keys);
        (void)QTest::qWaitFor([&] { return edit.text() == expected; }, kWaitMs);
        EXPECT_EQ(edit.text(), expected) << keys.toStdString();
    }

    QLineEdit edit;
    platform::X11Windows windows;
    platform::X11Keyboard keyboard;
    platform::QtMessages messages;
    TSendKeys sender{keyboard, messages};
};

TEST_F(X11Typing, TypesTextWithCapitalsPunctuationAndUnmappedCharacters) {
    // €, ß and Ω are not on the default keymap of a bare X server. (é cannot be typed through
    // a keystroke string: its code stands for F6.)
    const QString text = QStringLiteral("Hello, World! {x_y} <a|b> ~`$%^&*()\"'?/ €ßΩ 123");
    Expect(text, text);
}

// Keycodes the server holds down now.
std::vector<int> KeysDown() {
    xcb_connection_t* c = platform::x11::Connection();
    std::vector<int> down;
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (reply == nullptr)
        return {-1};
    for (int kc = 0; kc < 256; ++kc) {
        if (reply->keys[kc / 8] & (1u << (kc % 8)))
            down.push_back(kc);
    }
    std::free(reply);
    return down;
}

TEST_F(X11Typing, TextTypesItsCharactersWithTheUsersModifiersLetGo) {
    // The user still holds Right Ctrl and Left Shift of the hotkey that started the typing.
    keyboard.InjectKey(0xA3, true);
    keyboard.InjectKey(0xA0, true);
    EXPECT_EQ(keyboard.HeldModifierKeys().size(), 2u);
    sender.ReleaseHeldModifiers();
    EXPECT_TRUE(keyboard.HeldModifierKeys().empty());
    // The letters from U+00E4 up are keystroke marks in the program's own strings only.
    const QString text = QStringLiteral("Grüße: ä é ö ñ ÿ þ € ΩxÄ");
    sender.TypeText(text);
    (void)QTest::qWaitFor([&] { return edit.text() == text; }, kWaitMs);
    EXPECT_EQ(edit.text(), text);
    EXPECT_EQ(KeysDown(), std::vector<int>());
}

TEST_F(X11Typing, CapsLockDoesNotTurnTheCaseOfTypedText) {
    keyboard.InjectKey(vk::Capital, true);
    keyboard.InjectKey(vk::Capital, false);
    ASSERT_TRUE(keyboard.CapsLockOn());
    const QString text = QStringLiteral("aB äÖ ñ");
    sender.TypeText(text);
    (void)QTest::qWaitFor([&] { return edit.text() == text; }, kWaitMs);
    EXPECT_EQ(edit.text(), text);
    EXPECT_TRUE(keyboard.CapsLockOn()) << "Caps Lock was not switched on again";
    keyboard.InjectKey(vk::Capital, true);
    keyboard.InjectKey(vk::Capital, false);
    EXPECT_FALSE(keyboard.CapsLockOn());
}

TEST_F(X11Typing, SpecialKeysAndHeldModifiers) {
    Expect(QStringLiteral("ac\u00F4b"), QStringLiteral("abc"));              // Left arrow
    Expect(QStringLiteral("\u00F0x\u00F1y"), QStringLiteral("xabcy"));       // Home, End
    Expect(QStringLiteral("\b\bz"), QStringLiteral("xabz"));                 // Backspace
    Expect(QStringLiteral("\u00FCa\u00FDnew"), QStringLiteral("new"));       // Ctrl+A selects all
    Expect(QStringLiteral("\u00FA\u00F0\u00FBold"), QStringLiteral("old"));  // Shift+Home
}

TEST_F(X11Typing, CharacterKeysOfTheCurrentKeymap) {
    const platform::KeyForChar a = keyboard.CharToKey(U'a');
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.virtualKey, quint32('A'));
    EXPECT_FALSE(a.shift);
    const platform::KeyForChar bang = keyboard.CharToKey(U'!');
    EXPECT_TRUE(bang.found);
    EXPECT_EQ(bang.virtualKey, quint32('1'));
    EXPECT_TRUE(bang.shift);
    const platform::KeyForChar colon = keyboard.CharToKey(U':');
    EXPECT_EQ(colon.virtualKey, 0xBAu);
    EXPECT_TRUE(colon.shift);
    EXPECT_FALSE(keyboard.CharToKey(U'\u20AC').found);
    EXPECT_NE(keyboard.VirtualKeyToScanCode(vk::Shift), 0u);
    EXPECT_EQ(keyboard.VirtualKeyToScanCode(0xFF), 0u);
}

TEST_F(X11Typing, UnmappedCharactersThroughTemporaryKeys) {
    ASSERT_FALSE(keyboard.CharToKey(U'é').found);
    keyboard.InjectUnmappedChar(U'é');
    keyboard.InjectUnmappedChar(U'€');
    keyboard.InjectUnmappedChar(U'é');
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.text() == QStringLiteral("é€é"); }, kWaitMs))
        << edit.text().toStdString();
    // Still bound, so the next one goes out as an ordinary key; undone on request.
    const platform::KeyForChar bound = keyboard.CharToKey(U'é');
    EXPECT_TRUE(bound.found);
    EXPECT_FALSE(bound.shift);
    keyboard.RestoreSpareKeycodes();
    EXPECT_FALSE(keyboard.CharToKey(U'é').found);
    EXPECT_FALSE(keyboard.CharToKey(U'€').found);
}

// ---- hotkeys --------------------------------------------------------------------------------

class X11HotkeyTest : public X11Typing {
  protected:
    void SetUp() override {
        X11Typing::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        hotkeys.SetHandler([this](quint16 id) { fired << id; });
    }
    platform::X11Hotkeys hotkeys;
    QList<quint16> fired;
};

TEST_F(X11HotkeyTest, GrabbedKeyGoesToTheHandlerAndTheRestToTheFocus) {
    ASSERT_TRUE(hotkeys.Register(0xC001, ModShift, 'K'));
    sender.SendKeyString(QStringLiteral("aKb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fired.isEmpty() && edit.text() == "ab"; }, kWaitMs))
        << edit.text().toStdString();
    EXPECT_EQ(fired, QList<quint16>({0xC001}));

    // While the hotkey's key is still held, what is typed in answer reaches the focus.
    keyboard.InjectKey(vk::Shift, true);
    keyboard.InjectKey('K', true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() == 2; }, kWaitMs));
    keyboard.InjectKey(vk::Shift, false);
    sender.SendKeyString(QStringLiteral("x"));
    const bool typedWhileHeld = QTest::qWaitFor([&] { return edit.text() == "abx"; }, kWaitMs);
    keyboard.InjectKey('K', false);
    EXPECT_TRUE(typedWhileHeld) << edit.text().toStdString();
    edit.clear();

    // With Caps Lock on, the combination still arrives.
    keyboard.InjectKey(0x14, true);
    keyboard.InjectKey(0x14, false);
    sender.SendKeyString(QStringLiteral("K"));
    const bool again = QTest::qWaitFor([&] { return fired.size() == 3; }, kWaitMs);
    keyboard.InjectKey(0x14, true);
    keyboard.InjectKey(0x14, false);
    EXPECT_TRUE(again);

    hotkeys.Unregister(0xC001);
    Expect(QStringLiteral("K"), QStringLiteral("K"));
    EXPECT_EQ(fired.size(), 3);
}

TEST_F(X11HotkeyTest, ModifierCombinationsAndNumLock) {
    ASSERT_TRUE(hotkeys.Register(0xC002, ModControl | ModAlt, 'J'));
    ASSERT_TRUE(hotkeys.Register(0xC003, 0, 0x77));                     // F8
    sender.SendKeyString(QStringLiteral("\u00FC\u00FEj\u00FF\u00FD"));  // Ctrl+Alt+J
    sender.SendKeyString(QStringLiteral("\u00EB"));                     // F8
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired.size() == 2; }, kWaitMs));
    EXPECT_EQ(fired, QList<quint16>({0xC002, 0xC003}));

    keyboard.InjectKey(0x90, true);  // NumLock on
    keyboard.InjectKey(0x90, false);
    sender.SendKeyString(QStringLiteral("\u00EB"));
    const bool withNumLock = QTest::qWaitFor([&] { return fired.size() == 3; }, kWaitMs);
    keyboard.InjectKey(0x90, true);
    keyboard.InjectKey(0x90, false);
    EXPECT_TRUE(withNumLock);
    EXPECT_TRUE(edit.text().isEmpty());
}

// Another X client, holding a grab of its own.
class OtherClient {
  public:
    OtherClient() : c_(xcb_connect(nullptr, nullptr)) {}
    ~OtherClient() { xcb_disconnect(c_); }
    bool Grab(quint8 keycode, quint16 modifiers) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_generic_error_t* error =
            xcb_request_check(c_, xcb_grab_key_checked(c_, 1, root, modifiers, keycode,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

  private:
    xcb_connection_t* c_;
};

TEST_F(X11HotkeyTest, CombinationHeldElsewhereIsRefused) {
    const quint8 keycode = quint8(keyboard.VirtualKeyToScanCode('L'));
    ASSERT_NE(keycode, 0);
    {
        OtherClient other;
        ASSERT_TRUE(other.Grab(keycode, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
        EXPECT_FALSE(hotkeys.Register(0xC004, ModControl | ModAlt, 'L'));
        // Other combinations of the key stay free.
        EXPECT_TRUE(hotkeys.Register(0xC005, ModControl, 'L'));
    }
    // Once the other client is gone, nothing of the refused attempt is in the way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotkeys.Register(0xC004, ModControl | ModAlt, 'L'); },
                                kWaitMs));
    // The same keys under a second id of ours are refused too.
    EXPECT_FALSE(hotkeys.Register(0xC006, ModControl | ModAlt, 'L'));
    sender.SendKeyString(QStringLiteral("\u00FC\u00FEl\u00FF\u00FD"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fired.isEmpty(); }, kWaitMs));
    EXPECT_EQ(fired, QList<quint16>({0xC004}));
}

TEST_F(X11HotkeyTest, KeyTheKeymapLacksIsRefused) {
    EXPECT_FALSE(hotkeys.Register(0xC007, ModControl, 0xFF));
}

}  // namespace
