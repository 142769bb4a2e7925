#include <gtest/gtest.h>

#include "paste/SendKeys.h"
#include "platform/fake/FakePlatform.h"

namespace {

using platform::FakeKeyboard;
using platform::FakeMessages;
using platform::KeyForChar;

struct KeysCase {
    const char* name;
    QString keys;
    QStringList events;
};

void PrintTo(const KeysCase& c, std::ostream* os) {
    *os << c.name;
}

class SendKeysTable : public ::testing::TestWithParam<KeysCase> {};

TEST_P(SendKeysTable, InjectsExactly) {
    FakeKeyboard keyboard;
    // A layout whose section sign needs Shift, Ctrl and Alt at once.
    keyboard.layout[U'§'] = KeyForChar{true, 0x33, true, true, true};
    FakeMessages messages;
    TSendKeys(keyboard, messages).SendKeyString(GetParam().keys);
    EXPECT_EQ(keyboard.events, GetParam().events);
}

QStringList Strokes(std::initializer_list<int> keys) {
    QStringList events;
    for (int k : keys)
        events << QStringLiteral("down %1").arg(k) << QStringLiteral("up %1").arg(k);
    return events;
}

INSTANTIATE_TEST_SUITE_P(
    Alphabet, SendKeysTable,
    ::testing::Values(
        KeysCase{
            "Paste", QStringLiteral("\u00FCv\u00FD"), {"down 17", "down 86", "up 86", "up 17"}},
        KeysCase{"AltUpThenPaste",
                 QStringLiteral("\u00FF\u00FCv\u00FD"),
                 {"up 18", "down 17", "down 86", "up 86", "up 17"}},
        KeysCase{"CapitalGetsShift", QStringLiteral("A"), {"down 16", "down 65", "up 65", "up 16"}},
        KeysCase{"SmallLetterAlone", QStringLiteral("a"), {"down 65", "up 65"}},
        KeysCase{"HeldShiftAddsNothing",
                 QStringLiteral("\u00FAa\u00FB"),
                 {"down 16", "down 65", "up 65", "up 16"}},
        KeysCase{"HeldCtrlSuppressesLayoutModifiers",
                 QStringLiteral("\u00FCA"),
                 {"down 17", "down 65", "up 65"}},
        KeysCase{"ModifierOrder",
                 QStringLiteral("§"),
                 {"down 16", "down 17", "down 18", "down 51", "up 51", "up 18", "up 17", "up 16"}},
        // Releasing Shift clears the hold although Ctrl stays down: A gets its Shift again.
        KeysCase{"OtherReleaseClearsHold",
                 QStringLiteral("\u00FC\u00FBA"),
                 {"down 17", "up 16", "down 16", "down 65", "up 65", "up 16"}},
        KeysCase{"CrLf", QStringLiteral("\r\n"), Strokes({13, 10})},
        KeysCase{"ControlCodes", QStringLiteral("\b\t\x1B"), Strokes({8, 9, 27})},
        KeysCase{"FunctionKeys", QStringLiteral("\u00E4\u00E9\u00EF"), Strokes({112, 117, 123})},
        KeysCase{"CursorBand", QStringLiteral("ðñòóôõö÷øù"),
                 Strokes({36, 35, 38, 40, 37, 39, 33, 34, 45, 46})},
        KeysCase{"HeldShiftAroundCursorKey",
                 QStringLiteral("\u00FA\u00F1\u00FB"),
                 {"down 16", "down 35", "up 35", "up 16"}},
        KeysCase{"Empty", QString(), {}},
        KeysCase{"UnmappedLatin1", QStringLiteral("ß"), {"char ß"}},
        KeysCase{"BeyondLatin1", QStringLiteral("x€"), {"down 88", "up 88", "char €"}},
        KeysCase{"SurrogatePairIsOneCharacter", QStringLiteral("😀"), {"char 😀"}},
        KeysCase{"LoneSurrogateSkipped",
                 QString(QChar(0xD800)) + QStringLiteral("a"),
                 {"down 65", "up 65"}},
        KeysCase{"UnprintableWithoutKeySkipped", QStringLiteral("\u0085\u007F"), {}}));

// Text from outside (a clip's): every character types itself, the keystroke marks of
// SendKeyString included; only line breaks and tabs are keys.
class TypeTextTable : public ::testing::TestWithParam<KeysCase> {};

TEST_P(TypeTextTable, TypesTheCharacters) {
    FakeKeyboard keyboard;
    keyboard.layout[U'§'] = KeyForChar{true, 0x33, true, true, true};
    keyboard.layout[U':'] = KeyForChar{true, 0xBA, true, false, false};
    FakeMessages messages;
    TSendKeys(keyboard, messages).TypeText(GetParam().keys);
    EXPECT_EQ(keyboard.events, GetParam().events);
    EXPECT_TRUE(keyboard.down.isEmpty()) << "a key was left down";
}

QStringList Shifted(int key) {
    return {"down 16", QStringLiteral("down %1").arg(key), QStringLiteral("up %1").arg(key),
            "up 16"};
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TypeTextTable,
    ::testing::Values(
        KeysCase{"AccentedLine", QStringLiteral("Grüße: ä é ö ñ ÿ þ €"),
                 Shifted(71) + Strokes({82}) + QStringList({"char ü", "char ß"}) + Strokes({69}) +
                     Shifted(0xBA) + Strokes({32}) + QStringList({"char ä"}) + Strokes({32}) +
                     QStringList({"char é"}) + Strokes({32}) + QStringList({"char ö"}) +
                     Strokes({32}) + QStringList({"char ñ"}) + Strokes({32}) +
                     QStringList({"char ÿ"}) + Strokes({32}) + QStringList({"char þ"}) +
                     Strokes({32}) + QStringList({"char €"})},
        KeysCase{"MarksAreLetters", QStringLiteral("\u00FCv\u00FD\u00FA\u00FE\u00E4\u00F0"),
                 QStringList({"char ü"}) + Strokes({86}) +
                     QStringList({"char ý", "char ú", "char þ", "char ä", "char ð"})},
        KeysCase{"LayoutModifiersAroundEachCharacter", QStringLiteral("§A"),
                 QStringList({"down 16", "down 17", "down 18", "down 51", "up 51", "up 18", "up 17",
                              "up 16"}) +
                     Shifted(65)},
        KeysCase{"EveryLineBreakIsOneEnter", QStringLiteral("a\r\nb\nc\rd\n\n"),
                 Strokes({65, 13, 66, 13, 67, 13, 68, 13, 13})},
        KeysCase{"TabIsTab", QStringLiteral("1\t2"), Strokes({49, 9, 50})},
        KeysCase{"OtherControlCharactersTypeNothing",
                 QStringLiteral("\b\x1B\x7F\u0085") + QChar(0) + QStringLiteral("x"),
                 Strokes({88})},
        KeysCase{"SurrogatePairIsOneCharacter", QStringLiteral("😀"), {"char 😀"}},
        KeysCase{"LoneSurrogateSkipped",
                 QString(QChar(0xDC00)) + QStringLiteral("a") + QChar(0xD800), Strokes({65})},
        KeysCase{"Empty", QString(), {}}));

TEST(SendKeys, CapsLockIsOffWhileTextIsTyped) {
    FakeKeyboard keyboard;
    FakeMessages messages;
    keyboard.capsLock = true;
    TSendKeys(keyboard, messages).TypeText(QStringLiteral("aB"));
    EXPECT_EQ(keyboard.events, Strokes({20, 65}) + Shifted(66) + Strokes({20}));
    EXPECT_TRUE(keyboard.capsLock) << "switched on again after";

    keyboard.events.clear();
    keyboard.capsLock = false;
    TSendKeys(keyboard, messages).TypeText(QStringLiteral("a"));
    EXPECT_EQ(keyboard.events, Strokes({65}));
    EXPECT_FALSE(keyboard.capsLock);
}

TEST(SendKeys, ReleasesTheModifiersHeldOnEitherSide) {
    FakeKeyboard keyboard;
    FakeMessages messages;
    // The user holds Right Ctrl, Left Shift and the hotkey's letter Y.
    keyboard.down = {0xA3, 0xA0, 0x59};
    TSendKeys(keyboard, messages).ReleaseHeldModifiers();
    EXPECT_EQ(keyboard.events, QStringList({"up 163", "up 160"}));
    EXPECT_EQ(keyboard.down, QList<quint32>({0x59})) << "only modifiers are let go";

    keyboard.events.clear();
    TSendKeys(keyboard, messages).ReleaseHeldModifiers();
    EXPECT_TRUE(keyboard.events.isEmpty()) << "nothing held, nothing sent";
}

TEST(SendKeys, LetsMessagesRunAfterEveryCharacter) {
    FakeKeyboard keyboard;
    FakeMessages messages;
    TSendKeys sender(keyboard, messages);
    sender.SendKeyString(QStringLiteral("\u00FCv\u00FDab"));
    EXPECT_EQ(messages.calls, 5);
    sender.SendKeyString(QString());
    EXPECT_EQ(messages.calls, 5);
    sender.TypeText(QStringLiteral("a\r\n😀"));
    EXPECT_EQ(messages.calls, 8);
}

// A handler running between two keystrokes starts another call and replaces the caller's
// string: both calls complete, interleaved, each with the text it was given.
class NestedCall : public platform::IMessages {
  public:
    void ProcessPending() override {
        if (nested_ == nullptr || done_)
            return;
        done_ = true;
        *callerText_ = QStringLiteral("zzz");
        nested_->SendKeyString(QStringLiteral("1"));
    }
    TSendKeys* nested_ = nullptr;
    QString* callerText_ = nullptr;
    bool done_ = false;
};

TEST(SendKeys, InterleavesWithACallStartedInBetween) {
    FakeKeyboard keyboard;
    NestedCall messages;
    TSendKeys sender(keyboard, messages);
    QString text = QStringLiteral("ab");
    messages.nested_ = &sender;
    messages.callerText_ = &text;
    sender.SendKeyString(text);
    EXPECT_EQ(keyboard.events,
              QStringList({"down 65", "up 65", "down 49", "up 49", "down 66", "up 66"}));
}

}  // namespace
