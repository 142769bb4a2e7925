#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "../../unit/pastedel/PasteFixture.h"
#include "paste/PastePicker.h"

using namespace pastetest;

namespace {

class FakePickerHost : public IPickerHost {
  public:
    platform::WinId MainWindowId() override { return kMain; }
    QPoint MousePosition() override { return mouse; }
    QRect ScreenRect(QPoint) override { return QRect(0, 0, 1280, 1024); }
    void HideMainWindow() override { ++hides; }
    void SetPickerForm(TfrmCTRLV* f) override {
        form = f;
        if (f)
            ++formsSet;
    }

    QPoint mouse{640, 500};
    int hides = 0;
    int formsSet = 0;
    TfrmCTRLV* form = nullptr;
};

class PastePickerTest : public PasteFixture {
  protected:
    PastePickerTest() {
        fake.shell.taskbarEdge = platform::TaskbarEdge::Bottom;
        fake.shell.taskbarRect = QRect(0, 984, 1280, 40);
        fake.windows.foreground = kEditor;
        picker.SetExec([this](TfrmCTRLV& form) {
            seenLines.clear();
            for (int i = 0; i < form.lstClips()->count(); ++i)
                seenLines << form.lstClips()->item(i)->text();
            seenPos = form.pos();
            pickerHeldWhileOpen = PickerHeld();
            formWasHostKnown = host.form == &form;
            if (chooseLine >= 0)
                form.lstClips()->setCurrentRow(chooseLine);
            return result;
        });
    }

    FakePickerHost pickerHost;
    FakePickerHost& host = pickerHost;
    TPastePicker picker{{store, settings, delivery, hotkeys, sender, fake}, pickerHost};
    int result = QDialog::Accepted;
    int chooseLine = -1;
    QStringList seenLines;
    QPoint seenPos;
    bool pickerHeldWhileOpen = true;
    bool formWasHostKnown = false;
};

TEST_F(PastePickerTest, ChosenClipIsCopiedAndPastedIntoThePreviousWindow) {
    AddText(QStringLiteral("older"));
    const qint64 second = AddText(QStringLiteral("middle"));
    AddText(QStringLiteral("newest"));
    fake.windows.caret = QPoint(300, 960);
    chooseLine = 1;

    picker.PastePicker();

    EXPECT_EQ(seenLines, QStringList({"newest", "middle", "older"}));
    EXPECT_EQ(seenPos, QPoint(300, 908)) << "just above the taskbar";
    EXPECT_FALSE(pickerHeldWhileOpen);
    EXPECT_TRUE(formWasHostKnown);
    EXPECT_EQ(host.form, nullptr);
    EXPECT_EQ(fake.clipboard.content.text.value_or(QString()), QStringLiteral("middle"));
    EXPECT_TRUE(PasteFixture::host.skip);
    EXPECT_EQ(fake.windows.foreground, kEditor);
    EXPECT_TRUE(fake.windows.log.contains(QStringLiteral("foreground 200")));
    EXPECT_EQ(keyboard.events, QStringList({"down 17", "down 86", "up 86", "up 17"}));
    EXPECT_FALSE(keyboard.pickerHeldDuringKeys) << "the pick's Ctrl+V must not reopen it";
    EXPECT_TRUE(PickerHeld());
    EXPECT_EQ(pickerHost.hides, 2);
    (void)second;
}

TEST_F(PastePickerTest, CancelPastesNothing) {
    AddText(QStringLiteral("one"));
    result = QDialog::Rejected;
    picker.PastePicker();
    EXPECT_EQ(seenLines.size(), 1);
    EXPECT_EQ(fake.clipboard.writes, 0);
    EXPECT_TRUE(keyboard.events.isEmpty());
    EXPECT_TRUE(PickerHeld());
}

TEST_F(PastePickerTest, NoClipsShowsAndPastesNothing) {
    AddText(QStringLiteral("in the trash"), kTrash);
    picker.PastePicker();
    EXPECT_EQ(pickerHost.formsSet, 0);
    EXPECT_TRUE(keyboard.events.isEmpty());
    EXPECT_EQ(fake.clipboard.writes, 0);
    EXPECT_TRUE(PickerHeld());
}

TEST_F(PastePickerTest, InsideTheMainWindowItIsAPlainPaste) {
    AddText(QStringLiteral("one"));
    fake.windows.foreground = kMain;
    picker.PastePicker();
    EXPECT_EQ(pickerHost.formsSet, 0);
    EXPECT_EQ(keyboard.events, QStringList({"down 17", "down 86", "up 86", "up 17"}));
    EXPECT_FALSE(keyboard.pickerHeldDuringKeys);
    EXPECT_TRUE(PickerHeld());
}

TEST_F(PastePickerTest, OpensAtTheMouseWithoutCaretAndLeavesMagicPasteToCopyClip) {
    AddText(QStringLiteral("one"));
    fake.windows.caret.reset();
    pickerHost.mouse = QPoint(1250, 100);
    delivery.SetMagicPaste(true);
    delivery.MagicPasteTarget = kMail;
    picker.PastePicker();
    EXPECT_EQ(seenPos, QPoint(1280 - 187, 100));
    // One paste, into the MagicPaste target.
    EXPECT_EQ(keyboard.events, QStringList({"up 18", "down 17", "down 86", "up 86", "up 17"}));
    EXPECT_EQ(fake.windows.foreground, kMail);
    EXPECT_TRUE(PickerHeld());
}

TEST_F(PastePickerTest, ClipDeletedWhileOpenIsNotPasted) {
    const qint64 id = AddText(QStringLiteral("gone soon"));
    picker.SetExec([&](TfrmCTRLV&) {
        clips.DeleteClipForever(id);
        AddText(QStringLiteral("captured meanwhile"));
        return int(QDialog::Accepted);
    });
    picker.PastePicker();
    EXPECT_EQ(fake.clipboard.writes, 0) << "the newer clip must not take the chosen line's place";
    EXPECT_TRUE(keyboard.events.isEmpty());
    EXPECT_FALSE(PasteFixture::host.skip) << "nothing written: the next real copy is stored";
}

TEST_F(PastePickerTest, ClipCapturedWhileOpenDoesNotShiftTheChoice) {
    AddText(QStringLiteral("first"));
    AddText(QStringLiteral("second"));
    picker.SetExec([&](TfrmCTRLV& form) {
        form.lstClips()->setCurrentRow(1);  // "first"
        AddText(QStringLiteral("captured meanwhile"));
        return int(QDialog::Accepted);
    });
    picker.PastePicker();
    EXPECT_EQ(fake.clipboard.content.text.value_or(QString()), QStringLiteral("first"));
}

class PickerFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"alpha", "beta", "gamma"})
            form.lstClips()->addItem(QString::fromLatin1(name));
        form.lstClips()->setCurrentRow(0);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    TfrmCTRLV form;
};

TEST_F(PickerFormTest, Layout) {
    EXPECT_EQ(form.size(), QSize(187, 76));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("PastePicker"));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(form.rect().intersects(form.btnCancel()->geometry()));
    EXPECT_EQ(form.PopupMenu1()->defaultAction(), form.mnuPasteItem());
    EXPECT_TRUE(form.mnuPasteItem()->font().bold());
    EXPECT_EQ(form.mnuItemPreview()->text(), QStringLiteral("Item &Preview"));
}

TEST_F(PickerFormTest, KeysMoveAndClose) {
    QTest::keyClick(form.lstClips(), Qt::Key_Down);
    QTest::keyClick(form.lstClips(), Qt::Key_End);
    EXPECT_EQ(form.lstClips()->currentRow(), 2);
    QTest::keyClick(form.lstClips(), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());

    form.show();
    QTest::keyClick(form.lstClips(), Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(PickerFormTest, MouseSelectsAndDoubleClickPastes) {
    const QPoint second = form.lstClips()->visualItemRect(form.lstClips()->item(1)).center();
    QTest::mouseClick(form.lstClips()->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(form.lstClips()->currentRow(), 1);
    EXPECT_TRUE(form.isVisible()) << "a single click only selects";
    QTest::mouseDClick(form.lstClips()->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(PickerFormTest, RightButtonSelectsThenMenuPastes) {
    const QPoint third = form.lstClips()->visualItemRect(form.lstClips()->item(2)).center();
    QTest::mouseRelease(form.lstClips()->viewport(), Qt::RightButton, {}, third);
    EXPECT_EQ(form.lstClips()->currentRow(), 2);
    EXPECT_TRUE(form.PopupMenu1()->isVisible());
    form.mnuItemPreview()->trigger();
    EXPECT_TRUE(form.isVisible()) << "the preview does not close the picker";
    form.mnuPasteItem()->trigger();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(PickerFormTest, LosingActivationCancels) {
    form.CancelIfVisible();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    form.CancelIfVisible();  // closed already: nothing happens
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

}  // namespace
