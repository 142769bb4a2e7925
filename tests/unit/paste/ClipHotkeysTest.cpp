#include <gtest/gtest.h>

#include "paste/ClipHotkeys.h"
#include "paste/HotkeyText.h"
#include "paste/SendKeys.h"
#include "platform/fake/FakePlatform.h"
#include "support/TestSupport.h"

namespace {

using platform::ModAlt;
using platform::ModControl;
using platform::ModShift;

class ClipHotkeysTest : public ::testing::Test {
  protected:
    void SetUp() override { store.Open(dir.File("hoardwell.db3")); }

    // A clip row; a null `chars` leaves HotkeyChars NULL, as capture does.
    qint64 AddClip(const std::optional<QString>& chars, qint64 action = 0) {
        TStoreValue text = chars ? TStoreValue(*chars) : TStoreValue(nullptr);
        store.Execute(QStringLiteral("INSERT INTO CLIPDATA (CatID, Name, Type, HotkeyChars, "
                                     "HotkeyAction) VALUES (1, 'clip', 'Text', ?, ?)"),
                      {text, action});
        return store.LastInsertRowId(TConnection::Statement);
    }
    void SetHotkey(qint64 rowid, const std::optional<QString>& chars) {
        TStoreValue text = chars ? TStoreValue(*chars) : TStoreValue(nullptr);
        store.Execute(QStringLiteral("UPDATE CLIPDATA SET HotkeyChars = ? WHERE ROWID = ?"),
                      {text, rowid});
    }
    std::optional<platform::FakeHotkeys::Key> Registered(quint16 id) const {
        auto it = fakeHotkeys.registered.find(id);
        if (it == fakeHotkeys.registered.end())
            return std::nullopt;
        return it->second;
    }
    static std::pair<quint32, quint32> Keys(const platform::FakeHotkeys::Key& k) {
        return {k.modifiers, k.virtualKey};
    }

    testsupport::TempDir dir;
    TClipStore store;
    platform::FakeHotkeys fakeHotkeys;
    platform::FakeKeyboard keyboard;
    TSettings settings;
    TClipHotkeys hotkeys{fakeHotkeys, keyboard, settings};
};

TEST_F(ClipHotkeysTest, TableHoldsClipsWithHotkeysInQueryOrder) {
    const qint64 a = AddClip("1A", 1);
    AddClip(std::nullopt, 0);
    const qint64 z = AddClip("6Z", 2);
    AddClip("", 1);
    const qint64 nine = AddClip("39", 0);
    const qint64 f12 = AddClip("F12", 1);
    const qint64 q = AddClip("Q", 7);

    hotkeys.RegisterClipHotkeys(store);

    ASSERT_EQ(hotkeys.Count(), 5);
    const std::tuple<QString, qint64, int, std::pair<quint32, quint32>> expected[] = {
        {"1A", a, 1, {ModControl | ModAlt, 'A'}},
        {"6Z", z, 2, {ModShift, 'Z'}},
        {"39", nine, 0, {ModControl | ModShift, '9'}},
        {"F12", f12, 1, {0u, 123u}},
        {"Q", q, 7, {ModControl | ModAlt, 'Q'}}};
    for (int i = 0; i < 5; ++i) {
        const auto& [text, rowid, action, keys] = expected[i];
        const MyHotKeyInfo& entry = hotkeys.Entry(i);
        EXPECT_EQ(entry.Id, fakeHotkeys.atoms.Find(text)) << i;
        EXPECT_EQ(entry.ClipRowId, QString::number(rowid)) << i;
        EXPECT_EQ(entry.Action, action) << i;
        auto reg = Registered(entry.Id);
        ASSERT_TRUE(reg) << i;
        EXPECT_EQ(Keys(*reg), keys) << i;
    }
}

TEST_F(ClipHotkeysTest, UnknownCodesGetAnEntryButNoRegistration) {
    AddClip("0A", 1);
    AddClip("7A", 1);
    AddClip("F13", 1);
    hotkeys.RegisterClipHotkeys(store);
    EXPECT_EQ(hotkeys.Count(), 3);
    EXPECT_TRUE(fakeHotkeys.registered.empty());
    EXPECT_EQ(hotkeys.Dispatch(hotkeys.Entry(1).Id).target, THotkeyTarget::Clip);
}

TEST_F(ClipHotkeysTest, OnlyTheFirst255RowsCount) {
    std::vector<qint64> rows;
    for (int i = 0; i < 300; ++i) {
        // 216 distinct modifier+key texts, then repeats.
        rows.push_back(
            AddClip(QString::number(i % 6 + 1) + ::hotkeys::HotKeyItems().at(i / 6 % 36)));
    }
    hotkeys.RegisterClipHotkeys(store);
    ASSERT_EQ(hotkeys.Count(), TClipHotkeys::kMaxEntries);
    EXPECT_EQ(hotkeys.Entry(254).ClipRowId, QString::number(rows[254]));
    EXPECT_EQ(fakeHotkeys.log.filter(QStringLiteral("reg ")).size(), 255);
    // Row 255 repeats the text of row 38 and is in; row 256 repeats row 39's and is not.
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(fakeHotkeys.atoms.Find(QStringLiteral("3G"))), 2);
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(fakeHotkeys.atoms.Find(QStringLiteral("4G"))), 1);
}

TEST_F(ClipHotkeysTest, SharedTextSharesOneIdAndTheEarlierClipWins) {
    const qint64 first = AddClip("2K", 1);
    const qint64 second = AddClip("2K", 2);
    hotkeys.RegisterClipHotkeys(store);
    ASSERT_EQ(hotkeys.Count(), 2);
    EXPECT_EQ(hotkeys.Entry(0).Id, hotkeys.Entry(1).Id);
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(hotkeys.Entry(0).Id), 2);
    const THotkeyDispatch d = hotkeys.Dispatch(hotkeys.Entry(1).Id);
    EXPECT_EQ(d.target, THotkeyTarget::Clip);
    EXPECT_EQ(d.clipRowId, QString::number(first));
    EXPECT_EQ(d.action, 1);
    EXPECT_TRUE(d.handled);
    (void)second;
}

TEST_F(ClipHotkeysTest, RebuildFollowsTheTableAndReleasesOldIds) {
    const qint64 a = AddClip("1A", 0);
    const qint64 b = AddClip("1B", 0);
    hotkeys.RegisterClipHotkeys(store);
    const quint16 idA = hotkeys.Entry(0).Id;
    const quint16 idB = hotkeys.Entry(1).Id;

    SetHotkey(a, "5A");
    SetHotkey(b, std::nullopt);
    hotkeys.RegisterClipHotkeys(store);

    ASSERT_EQ(hotkeys.Count(), 1);
    EXPECT_FALSE(Registered(idA));
    EXPECT_FALSE(Registered(idB));
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(idA), 0);
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(idB), 0);
    const quint16 id = hotkeys.Entry(0).Id;
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(id), 1);
    ASSERT_TRUE(Registered(id));
    EXPECT_EQ(Keys(*Registered(id)), std::make_pair(quint32(ModControl), quint32('A')));

    hotkeys.UnregisterClipHotkeys();
    EXPECT_EQ(hotkeys.Count(), 0);
    EXPECT_TRUE(fakeHotkeys.registered.empty());
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(id), 0);
    EXPECT_EQ(hotkeys.Dispatch(id).target, THotkeyTarget::None);
}

TEST_F(ClipHotkeysTest, RefusedRegistrationKeepsTheEntry) {
    fakeHotkeys.takenByOthers << qMakePair(quint32(ModControl | ModAlt), quint32('A'));
    const qint64 a = AddClip("1A", 1);
    AddClip("1B", 1);
    hotkeys.RegisterClipHotkeys(store);
    ASSERT_EQ(hotkeys.Count(), 2);
    EXPECT_FALSE(Registered(hotkeys.Entry(0).Id));
    EXPECT_TRUE(Registered(hotkeys.Entry(1).Id));
    EXPECT_EQ(hotkeys.Dispatch(hotkeys.Entry(0).Id).clipRowId, QString::number(a));
}

TEST_F(ClipHotkeysTest, FixedHotkeysAndTheirDispatch) {
    hotkeys.RegisterFixedHotkeys();
    EXPECT_EQ(hotkeys.PrevId(), fakeHotkeys.atoms.Find(TClipHotkeys::kPrevAtom));
    EXPECT_EQ(hotkeys.NextId(), fakeHotkeys.atoms.Find(TClipHotkeys::kNextAtom));
    EXPECT_EQ(Keys(*Registered(hotkeys.PrevId())), std::make_pair(quint32(ModAlt), 38u));
    EXPECT_EQ(Keys(*Registered(hotkeys.NextId())), std::make_pair(quint32(ModAlt), 40u));

    EXPECT_EQ(hotkeys.Dispatch(hotkeys.PrevId()).target, THotkeyTarget::PrevClip);
    EXPECT_EQ(hotkeys.Dispatch(hotkeys.NextId()).target, THotkeyTarget::NextClip);
    EXPECT_FALSE(hotkeys.Dispatch(hotkeys.PrevId()).handled);
    const THotkeyDispatch unknown = hotkeys.Dispatch(0x1234);
    EXPECT_EQ(unknown.target, THotkeyTarget::None);
    EXPECT_TRUE(unknown.handled);

    hotkeys.UnregisterAll();
    EXPECT_TRUE(fakeHotkeys.registered.empty());
    const quint16 prev = hotkeys.PrevId();
    hotkeys.DeleteFixedAtoms();
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(prev), 0);
}

TEST_F(ClipHotkeysTest, PickerFollowsTheSettings) {
    hotkeys.RegisterPickerHotkey();
    EXPECT_EQ(hotkeys.PickerId(), 0);
    EXPECT_TRUE(fakeHotkeys.registered.empty());

    settings.PastePicker = "1";
    settings.PPickerHK = "CTRL+V";
    hotkeys.RegisterPickerHotkey();
    const quint16 picker = hotkeys.PickerId();
    ASSERT_NE(picker, 0);
    EXPECT_EQ(picker, fakeHotkeys.atoms.Find(TClipHotkeys::kPickerAtom));
    EXPECT_EQ(hotkeys.PickerShortcut(), "CTRL+V");
    EXPECT_EQ(Keys(*Registered(picker)), std::make_pair(quint32(ModControl), quint32('V')));
    EXPECT_EQ(hotkeys.Dispatch(picker).target, THotkeyTarget::Picker);

    // Released: the keys are free, the id stays.
    hotkeys.ReleasePickerHotkey();
    EXPECT_FALSE(Registered(picker));
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(picker), 1);

    // A new shortcut after the options dialog; registering again keeps one atom reference.
    settings.PPickerHK = "Shift+Alt+P";
    hotkeys.RegisterPickerHotkey();
    EXPECT_EQ(hotkeys.PickerId(), picker);
    EXPECT_EQ(Keys(*Registered(picker)), std::make_pair(quint32(ModShift | ModAlt), quint32('P')));
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(picker), 1);

    // Switched off: the release stays, the id is kept.
    hotkeys.ReleasePickerHotkey();
    settings.PastePicker = "0";
    hotkeys.RegisterPickerHotkey();
    EXPECT_FALSE(Registered(picker));
    EXPECT_EQ(hotkeys.PickerId(), picker);

    hotkeys.DeleteFixedAtoms();
    EXPECT_EQ(fakeHotkeys.atoms.RefCount(picker), 0);
}

TEST_F(ClipHotkeysTest, ReleaseScopeRegistersThePickerAgain) {
    settings.PastePicker = "1";
    settings.PPickerHK = "Ctrl+V";
    hotkeys.RegisterPickerHotkey();
    {
        TPickerHotkeyRelease release(hotkeys);
        EXPECT_FALSE(Registered(hotkeys.PickerId()));
    }
    EXPECT_TRUE(Registered(hotkeys.PickerId()));
}

TEST(ListHotkeyStep, MovesTheSelection) {
    struct Case {
        THotkeyTarget target;
        int selected;
        int rows;
        bool deliver;
        int after;
    };
    const Case cases[] = {
        {THotkeyTarget::PrevClip, 3, 5, true, 2},    {THotkeyTarget::PrevClip, 0, 5, true, 0},
        {THotkeyTarget::PrevClip, -1, 5, false, -1}, {THotkeyTarget::NextClip, 3, 5, true, 4},
        {THotkeyTarget::NextClip, 4, 5, false, 4},   {THotkeyTarget::NextClip, 0, 1, false, 0},
        {THotkeyTarget::NextClip, -1, 5, false, -1}, {THotkeyTarget::PrevClip, 0, 0, false, -1},
    };
    for (const Case& c : cases) {
        const TListHotkeyStep step = ListHotkeyStep(c.target, c.selected, c.rows);
        EXPECT_EQ(step.deliver, c.deliver) << c.selected << "/" << c.rows;
        EXPECT_EQ(step.selectRow, c.after) << c.selected << "/" << c.rows;
    }
}

// ---- delivering a clip hotkey -------------------------------------------------------------

// Records what the window does, and whether the picker was registered at each key event.
class Host : public IClipHotkeyHost {
  public:
    bool MagicPaste() const override { return magicPaste; }
    void SetMagicPaste(bool on) override { magicPaste = on; }
    bool CopyClip(const QString& rowId) override {
        calls << QStringLiteral("copy %1 magic=%2").arg(rowId).arg(magicPaste);
        if (throwOnCopy)
            throw EStoreError(1, QStringLiteral("disk I/O error"));
        if (!rowExists)
            return false;
        clipboard->content.text = text;
        return true;
    }
    void ActivateMagicPasteTarget() override { calls << "activate"; }

    QStringList calls;
    bool magicPaste = true;
    bool rowExists = true;
    bool throwOnCopy = false;
    QString text = QStringLiteral("Hi");
    platform::FakeClipboard* clipboard = nullptr;
};

class SpyKeyboard : public platform::FakeKeyboard {
  public:
    void InjectKey(quint32 vk, bool down) override {
        FakeKeyboard::InjectKey(vk, down);
        if (pickerFree)
            pickerFree->append(!hotkeys->registered.count(*pickerId));
    }
    platform::FakeHotkeys* hotkeys = nullptr;
    const quint16* pickerId = nullptr;
    QList<bool>* pickerFree = nullptr;
};

class DeliverTest : public ClipHotkeysTest {
  protected:
    void SetUp() override {
        ClipHotkeysTest::SetUp();
        settings.PastePicker = "1";
        settings.PPickerHK = "CTRL+V";
        hotkeys.RegisterPickerHotkey();
        picker = hotkeys.PickerId();
        spy.hotkeys = &fakeHotkeys;
        spy.pickerId = &picker;
        spy.pickerFree = &pickerFree;
        host.clipboard = &clipboard;
        // The hotkey's modifiers, still held: Right Ctrl, Left Alt and Left Shift.
        spy.down = {0xA3, 0xA4, 0xA0};
    }
    THotkeyDispatch ClipDispatch(int action) {
        return THotkeyDispatch{THotkeyTarget::Clip, QStringLiteral("42"), action, true};
    }
    void Deliver(int action) {
        DeliverClipHotkey(ClipDispatch(action), host, hotkeys, sender, clipboard, messages);
    }

    quint16 picker = 0;
    QList<bool> pickerFree;
    SpyKeyboard spy;
    platform::FakeMessages messages;
    platform::FakeClipboard clipboard;
    TSendKeys sender{spy, messages};
    Host host;
};

const QStringList kReleases = {"up 163", "up 164", "up 160"};

TEST_F(DeliverTest, PasteReleasesModifiersAndThePickerAroundCtrlV) {
    Deliver(1);
    EXPECT_EQ(host.calls, QStringList({"copy 42 magic=0", "activate"}));
    EXPECT_TRUE(host.magicPaste);
    EXPECT_EQ(spy.events, kReleases + QStringList({"down 17", "down 86", "up 86", "up 17"}));
    // Registered while the modifiers are released, free for the whole Ctrl+V.
    EXPECT_EQ(pickerFree, QList<bool>({false, false, false, true, true, true, true}));
    ASSERT_TRUE(Registered(picker));
    EXPECT_EQ(Keys(*Registered(picker)), std::make_pair(quint32(ModControl), quint32('V')));
    EXPECT_EQ(hotkeys.Dispatch(picker).target, THotkeyTarget::Picker);
    EXPECT_TRUE(spy.down.isEmpty()) << "a key was left down";
}

TEST_F(DeliverTest, TypeSendsTheClipboardText) {
    Deliver(2);
    EXPECT_EQ(host.calls, QStringList({"copy 42 magic=0", "activate"}));
    EXPECT_EQ(spy.events, kReleases + QStringList({"down 16", "down 72", "up 72", "up 16",
                                                   "down 73", "up 73"}));
    EXPECT_FALSE(pickerFree.contains(true));
    EXPECT_TRUE(spy.down.isEmpty()) << "a key was left down";
}

TEST_F(DeliverTest, TypedTextKeepsItsAccentedLetters) {
    // ü and þ would hold Ctrl and Alt, ä and é would be F1 and F6, if the text went through
    // as a keystroke string.
    host.text = QStringLiteral("Grüße: ä é þ");
    Deliver(2);
    const QStringList typed = spy.events.mid(kReleases.size());
    EXPECT_EQ(typed.filter(QStringLiteral("char ")),
              QStringList({"char ü", "char ß", "char :", "char ä", "char é", "char þ"}));
    for (const char* key : {"down 17", "down 18", "down 112", "down 117"})
        EXPECT_FALSE(typed.contains(key)) << key;
    EXPECT_TRUE(spy.down.isEmpty()) << "a key was left down";
}

TEST_F(DeliverTest, OtherActionsOnlyCopy) {
    for (int action : {0, 3, -1}) {
        host.calls.clear();
        Deliver(action);
        EXPECT_EQ(host.calls, QStringList({"copy 42 magic=0"})) << action;
    }
    EXPECT_TRUE(spy.events.isEmpty());
    EXPECT_GE(messages.calls, 3);
}

TEST_F(DeliverTest, VanishedClipSendsNothing) {
    host.rowExists = false;
    clipboard.content.text = QStringLiteral("someone else's text");
    Deliver(1);
    Deliver(2);
    EXPECT_TRUE(spy.events.isEmpty());
    EXPECT_FALSE(host.calls.contains("activate"));
}

TEST_F(DeliverTest, MagicPasteComesBackWhenCopyingFails) {
    host.throwOnCopy = true;
    EXPECT_THROW(Deliver(1), EStoreError);
    EXPECT_TRUE(host.magicPaste);
    host.magicPaste = false;
    EXPECT_THROW(Deliver(2), EStoreError);
    EXPECT_FALSE(host.magicPaste);
    EXPECT_TRUE(spy.events.isEmpty());
}

}  // namespace
