#include <QTextCursor>
#include <QTextDocument>

#include "PasteFixture.h"
#include "rtf/Rtf.h"

using namespace pastetest;

namespace {

const QStringList kAltUpCtrlV = {"up 18", "down 17", "down 86", "up 86", "up 17"};
const QStringList kCtrlV = {"down 17", "down 86", "up 86", "up 17"};

class CopyClipTest : public PasteFixture {};

TEST_F(CopyClipTest, TextGoesOutAsPlainAndRichText) {
    const qint64 id = AddText(QStringLiteral("first line\r\nsecond line"));
    EXPECT_TRUE(delivery.CopyClip(QString::number(id)));

    const auto& out = fake.clipboard.content;
    EXPECT_TRUE(host.skip);
    EXPECT_EQ(fake.clipboard.writes, 1);
    EXPECT_EQ(out.text.value_or(QString()), QStringLiteral("first line\r\nsecond line"));
    ASSERT_TRUE(out.rtf.has_value());
    EXPECT_TRUE(out.rtf->startsWith("{\\rtf1"));
    EXPECT_EQ(rtf::PlainText(*out.rtf).trimmed(), QStringLiteral("first line\r\nsecond line"));
    EXPECT_FALSE(out.bitmap || out.emf || out.files);
    EXPECT_TRUE(edit.PlainMode()) << "the hidden editor goes back to plain mode";
}

TEST_F(CopyClipTest, RichTextKeepsItsFormatting) {
    const QByteArray bold =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 plain \\b bold\\b0 \\par}";
    const qint64 id = AddRow(QStringLiteral(" RTF "), QStringLiteral("rich"), bold);
    EXPECT_TRUE(delivery.CopyClip(QString::number(id)));

    const auto& out = fake.clipboard.content;
    EXPECT_EQ(out.text.value_or(QString()).trimmed(), QStringLiteral("plain bold"));
    ASSERT_TRUE(out.rtf.has_value());
    QTextDocument doc;
    rtf::Read(*out.rtf, doc);
    QTextCursor cursor(&doc);
    cursor.setPosition(doc.toPlainText().indexOf(QStringLiteral("bold")) + 1);
    EXPECT_TRUE(cursor.charFormat().font().bold());
    cursor.setPosition(2);
    EXPECT_FALSE(cursor.charFormat().font().bold());
}

TEST_F(CopyClipTest, PicturesGoOutAsBitmapAndMetafile) {
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    TImageCache staging;
    staging.SetBitmap(image);
    const qint64 bitmap = AddRow(cliptype::kBitmap, QStringLiteral("pic"), staging.ToBmp());
    const qint64 emf = AddRow(cliptype::kMetafile, QStringLiteral("emf"), SmallEmf());

    ASSERT_TRUE(delivery.CopyClip(QString::number(bitmap)));
    ASSERT_TRUE(fake.clipboard.content.bitmap.has_value());
    EXPECT_EQ(fake.clipboard.content.bitmap->size(), QSize(7, 5));
    EXPECT_EQ(fake.clipboard.content.bitmap->pixelColor(3, 2), QColor(10, 200, 30));
    EXPECT_FALSE(fake.clipboard.content.text.has_value());

    ASSERT_TRUE(delivery.CopyClip(QString::number(emf)));
    EXPECT_EQ(fake.clipboard.content.emf.value_or(QByteArray()), SmallEmf());
    EXPECT_FALSE(fake.clipboard.content.bitmap.has_value());
    EXPECT_EQ(fake.clipboard.writes, 2);
}

TEST_F(CopyClipTest, DropFilesListOnePathPerLine) {
    TEditCache staging;
    staging.SetPlainText(QStringLiteral("/tmp/a.txt\r\n/home/u/b c.pdf\r\n/srv/ü.png\r\n"));
    const qint64 id = AddRow(cliptype::kDropFiles, QStringLiteral("files"), staging.ToRtf());
    ASSERT_TRUE(delivery.CopyClip(QString::number(id)));
    EXPECT_EQ(fake.clipboard.content.files.value_or(QStringList()),
              QStringList({"/tmp/a.txt", "/home/u/b c.pdf", "/srv/ü.png"}));
    EXPECT_FALSE(fake.clipboard.content.text.has_value());
    EXPECT_TRUE(edit.PlainMode());
}

TEST_F(CopyClipTest, NothingToWriteLeavesClipboardAndSkipFlagAlone) {
    TEditCache empty;
    const qint64 emptyFiles = AddRow(cliptype::kDropFiles, QStringLiteral("none"), empty.ToRtf());
    const qint64 unknown = AddRow(QStringLiteral("Sound"), QStringLiteral("odd"), "bytes");
    const qint64 badBitmap = AddRow(cliptype::kBitmap, QStringLiteral("bad"), "not a bmp");
    for (const QString& id :
         {QString::number(emptyFiles), QString::number(unknown), QString::number(badBitmap),
          QStringLiteral("999"), QStringLiteral("x1"), QString()}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(delivery.CopyClip(id));
    }
    EXPECT_EQ(fake.clipboard.writes, 0);
    EXPECT_FALSE(host.skip) << "a skipped notification would swallow the user's next copy";
}

TEST_F(CopyClipTest, SkipFlagIsSetBeforeTheWrite) {
    const qint64 id = AddText(QStringLiteral("x"));
    ASSERT_TRUE(delivery.CopyClip(QString::number(id)));
    EXPECT_EQ(host.writesAtSkip, 0);
    EXPECT_EQ(fake.clipboard.writes, 1);
}

// A hotkey whose clip was deleted since the table was built: nothing goes out, and the skip
// flag stays clear so that the user's next real copy is stored.
TEST_F(CopyClipTest, HotkeyOfADeletedClipLeavesTheSkipFlagClear) {
    const qint64 kept = AddText(QStringLiteral("kept"));
    const qint64 gone = AddText(QStringLiteral("gone"));
    clips.DeleteClipForever(gone);
    for (int action : {0, 1, 2}) {
        SCOPED_TRACE(action);
        host.skip = false;
        DeliverClipHotkey({THotkeyTarget::Clip, QString::number(gone), action, true}, delivery,
                          hotkeys, sender, fake.clipboard, fake.messages);
        EXPECT_FALSE(host.skip);
        EXPECT_EQ(fake.clipboard.writes, 0);
    }
    EXPECT_TRUE(keyboard.events.isEmpty());

    DeliverClipHotkey({THotkeyTarget::Clip, QString::number(kept), 0, true}, delivery, hotkeys,
                      sender, fake.clipboard, fake.messages);
    EXPECT_TRUE(host.skip);
    EXPECT_EQ(host.writesAtSkip, 0);
    EXPECT_EQ(fake.clipboard.writes, 1);
}

class MagicPasteTest : public PasteFixture {
  protected:
    void SetUp() override {
        clip = AddText(QStringLiteral("hello"));
        delivery.SetMagicPaste(true);
        fake.windows.foreground = kMain;
    }
    qint64 clip = 0;
};

TEST_F(MagicPasteTest, ActivatesTargetThenSendsAltUpCtrlV) {
    delivery.MagicPasteTarget = kMail;
    ASSERT_TRUE(delivery.CopyClip(QString::number(clip)));

    EXPECT_EQ(fake.windows.log, QStringList({"raise 300", "foreground 300"}));
    EXPECT_EQ(fake.windows.foreground, kMail);
    EXPECT_EQ(keyboard.events, kAltUpCtrlV);
    EXPECT_FALSE(keyboard.pickerHeldDuringKeys) << "our own Ctrl+V must not open the picker";
    EXPECT_TRUE(PickerHeld());
    EXPECT_EQ(host.log, QStringList({"skip", "readonly", "writable"}));
}

// Notes which window is in front whenever a key goes out.
class FrontAwareKeyboard : public PickerAwareKeyboard {
  public:
    FrontAwareKeyboard(platform::FakeHotkeys& hotkeys, platform::FakeWindows& windows)
        : PickerAwareKeyboard(hotkeys), windows_(windows) {}
    void InjectKey(quint32 vk, bool down) override {
        PickerAwareKeyboard::InjectKey(vk, down);
        fronts << windows_.foreground;
    }
    QList<platform::WinId> fronts;

  private:
    platform::FakeWindows& windows_;
};

TEST_F(MagicPasteTest, MinimisedTargetIsRestoredAndInFrontBeforeTheKeys) {
    FrontAwareKeyboard spy(fake.hotkeys, fake.windows);
    TSendKeys spySender(spy, fake.messages);
    TPasteDelivery magic({store, clips, edit, images, fake, hotkeys, spySender, settings}, host);
    magic.SetMagicPaste(true);
    magic.MagicPasteTarget = kMail;
    fake.windows.windows[kMail].minimised = true;
    // The user still holds Right Alt and Left Ctrl of the shortcut that chose the clip.
    spy.down = {0xA5, 0xA2};

    ASSERT_TRUE(magic.CopyClip(QString::number(clip)));
    EXPECT_EQ(fake.windows.log, QStringList({"restore 300", "raise 300", "foreground 300"}));
    EXPECT_FALSE(fake.windows.windows[kMail].minimised);
    EXPECT_EQ(spy.events, QStringList({"up 165", "up 162"}) + kAltUpCtrlV);
    EXPECT_EQ(spy.fronts, QList<platform::WinId>(spy.events.size(), kMail));
    EXPECT_TRUE(spy.down.isEmpty()) << "a key was left down";
}

TEST_F(MagicPasteTest, NeverPastesIntoItself) {
    struct Case {
        const char* name;
        platform::WinId target;
        platform::WinId front;
        bool keys;
    };
    const Case cases[] = {
        {"null target, main in front", 0, kMain, false},
        {"null target, editor in front", 0, kEditor, true},
        {"target is the main window", kMain, kEditor, false},
        {"target is our dialog", kOwnDialog, kEditor, false},
        {"target vanished, main in front", 999, kMain, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard.events.clear();
        fake.windows.foreground = c.front;
        delivery.MagicPasteTarget = c.target;
        ASSERT_TRUE(delivery.CopyClip(QString::number(clip)));
        EXPECT_EQ(keyboard.events, c.keys ? kAltUpCtrlV : QStringList());
        EXPECT_TRUE(PickerHeld());
    }
}

TEST_F(MagicPasteTest, OffOnlyFillsTheClipboard) {
    delivery.SetMagicPaste(false);
    delivery.MagicPasteTarget = kMail;
    ASSERT_TRUE(delivery.CopyClip(QString::number(clip)));
    EXPECT_TRUE(keyboard.events.isEmpty());
    EXPECT_TRUE(fake.windows.log.isEmpty());
    EXPECT_EQ(fake.clipboard.writes, 1);
}

TEST_F(MagicPasteTest, SwitchStoresSettingAndKeepsStatusInStep) {
    host.panels[1] = QStringLiteral("MagicPaste On");
    delivery.mnuMagicPasteClick();
    EXPECT_FALSE(delivery.MagicPaste());
    EXPECT_FALSE(host.checked);
    EXPECT_EQ(store.GetSetting(QStringLiteral("MagicPaste")), QStringLiteral("0"));
    EXPECT_EQ(host.panels[1], QStringLiteral("MagicPaste Off"));

    delivery.mnuMagicPasteClick();
    EXPECT_TRUE(delivery.MagicPaste());
    EXPECT_TRUE(host.checked);
    EXPECT_EQ(store.GetSetting(QStringLiteral("MagicPaste")), QStringLiteral("1"));
    EXPECT_EQ(host.panels[1], QStringLiteral("MagicPaste On"));

    // Another message in the panel stays when switching off.
    host.panels[1] = QStringLiteral("Copied 3 clips");
    delivery.mnuMagicPasteClick();
    EXPECT_EQ(host.panels[1], QStringLiteral("Copied 3 clips"));
}

class WindowsTest : public PasteFixture {};

TEST_F(WindowsTest, MakeWindowActivePaths) {
    QPoint caret(-1, -1);
    fake.windows.caret = QPoint(412, 318);

    // A minimised window is restored and then brought to the front like any other.
    fake.windows.windows[kMail].minimised = true;
    fake.windows.foreground = kEditor;
    delivery.MakeWindowActive(kMail, &caret);
    EXPECT_EQ(fake.windows.log, QStringList({"restore 300", "raise 300", "foreground 300"}));
    EXPECT_EQ(fake.windows.foreground, kMail);
    EXPECT_EQ(caret, QPoint(412, 318));

    caret = QPoint(-1, -1);
    fake.windows.log.clear();
    fake.windows.foreground = kMain;  // our own thread is in front: the short path
    delivery.MakeWindowActive(kMail, &caret);
    EXPECT_EQ(fake.windows.log, QStringList({"raise 300", "foreground 300"}));
    EXPECT_EQ(caret, QPoint(-1, -1));

    fake.windows.log.clear();
    fake.windows.foreground = kEditor;
    delivery.MakeWindowActive(kMail, &caret);
    EXPECT_EQ(fake.windows.log, QStringList({"raise 300", "foreground 300"}));
    EXPECT_EQ(caret, QPoint(412, 318));

    fake.windows.log.clear();
    delivery.MakeWindowActive(0, &caret);
    EXPECT_TRUE(fake.windows.log.isEmpty());
}

TEST_F(WindowsTest, HandleFromTitleCases) {
    auto& w = fake.windows.windows;
    w[400] = Win(QStringLiteral("Target"));                  // visible top-level, later
    w[150] = Win(QStringLiteral("Frame"));                   // earlier top-level
    w[151] = Win(QStringLiteral("Target"), QString(), 150);  // its child: comes first
    w[120] = Win(QStringLiteral("Hidden"), QString(), 0, false);
    w[130] = Win(QStringLiteral("target lower"));
    w[131] = Win(QStringLiteral("Deep"), QString(), 130);
    w[132] = Win(QStringLiteral("Grandchild"), QString(), 131);

    EXPECT_EQ(delivery.HandleFromTitle(QStringLiteral("Target")), 151u);
    EXPECT_EQ(delivery.HandleFromTitle(QStringLiteral("Hidden")), 0u);
    EXPECT_EQ(delivery.HandleFromTitle(QStringLiteral("TARGET LOWER")), 0u);
    EXPECT_EQ(delivery.HandleFromTitle(QStringLiteral("target lower")), 130u);
    EXPECT_EQ(delivery.HandleFromTitle(QStringLiteral("Grandchild")), 132u);
    EXPECT_EQ(delivery.HandleFromTitle(QString()), 0u) << "untitled windows never match";
    EXPECT_EQ(delivery.HandleFromTitle(QStringLiteral("Nowhere")), 0u);
}

TEST_F(WindowsTest, PasteIntoWindowReturnsToTheWindowInFront) {
    fake.windows.foreground = kEditor;
    fake.windows.windows[kMail].minimised = true;
    keyboard.down = {0x11};  // the Ctrl of the copy
    EXPECT_TRUE(delivery.PasteIntoWindow(QStringLiteral("Inbox - Mail")));
    EXPECT_EQ(fake.windows.log, QStringList({"restore 300", "raise 300", "foreground 300",
                                             "raise 200", "foreground 200"}));
    EXPECT_EQ(keyboard.events, QStringList({"up 17"}) + kCtrlV);
    EXPECT_FALSE(keyboard.pickerHeldDuringKeys);
    EXPECT_TRUE(PickerHeld());

    keyboard.events.clear();
    EXPECT_FALSE(delivery.PasteIntoWindow(QStringLiteral("Missing")));
    EXPECT_TRUE(keyboard.events.isEmpty());
}

TEST_F(WindowsTest, TrackerRemembersLastOutsideWindowOnly) {
    auto& w = fake.windows.windows;
    w[500] = Win(QStringLiteral("Panel"), QStringLiteral(" Shell_TrayWnd "));
    w[510] = Win(QStringLiteral("Child of options"), QString(), kOwnDialog);
    delivery.SetMagicPaste(true);

    struct Step {
        platform::WinId front;
        platform::WinId target;
    };
    const Step steps[] = {
        {kEditor, kEditor}, {kMain, kEditor}, {kOwnDialog, kEditor}, {510, kEditor},
        {500, kEditor},     {0, kEditor},     {kMail, kMail},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.front);
        fake.windows.foreground = s.front;
        delivery.Timer1Timer();
        EXPECT_EQ(delivery.MagicPasteTarget, s.target);
    }
    EXPECT_EQ(host.panels[1], QStringLiteral("MagicPaste : Inbox - Mail"));

    // Off: the target stays as it was.
    delivery.SetMagicPaste(false);
    fake.windows.foreground = kEditor;
    delivery.Timer1Timer();
    EXPECT_EQ(delivery.MagicPasteTarget, kMail);
}

TEST_F(WindowsTest, TrackerAsksKnownBrowsersForTheirAddress) {
    auto& w = fake.windows.windows;
    w[600] = Win(QStringLiteral("Page - Netscape"));
    w[601] = Win(QStringLiteral("Page - Op"));
    w[601].exe = QStringLiteral("/opt/opera/opera.exe");
    w[602] = Win(QStringLiteral("Page - System Browser"));
    fake.browser.replies[QStringLiteral("Netscape")] = QStringLiteral("\"http://n/\",\"N\"");
    fake.browser.replies[QStringLiteral("Opera")] = QStringLiteral("\"http://o/\",\"O\"");
    fake.browser.replies[QStringLiteral("Iexplore")] = QStringLiteral("\"http://i/\",\"I\"");
    delivery.SetIeTitleMarker(QStringLiteral("System Browser"));

    const std::pair<platform::WinId, QString> cases[] = {
        {600, QStringLiteral("\"http://n/\",\"N\"")},
        {kEditor, QStringLiteral("\"http://n/\",\"N\"")},  // not a browser: kept
        {601, QStringLiteral("\"http://o/\",\"O\"")},
        {602, QStringLiteral("\"http://i/\",\"I\"")},
    };
    for (const auto& [front, url] : cases) {
        fake.windows.foreground = front;
        delivery.Timer1Timer();
        EXPECT_EQ(delivery.CurrentBrowserURL, url) << front;
    }
    // No answer (as on X11) keeps the last address.
    fake.browser.replies.clear();
    fake.windows.foreground = 600;
    delivery.Timer1Timer();
    EXPECT_EQ(delivery.CurrentBrowserURL, QStringLiteral("\"http://i/\",\"I\""));
}

TEST_F(WindowsTest, AddressBarScanOfTheAlternativeBrowser) {
    settings.AltIE = QStringLiteral("Alt Browser");
    auto& w = fake.windows.windows;
    w[700] = Win(QStringLiteral("News - Alt Browser"));
    w[701] = Win(QStringLiteral("toolbar"), QString(), 700);
    w[702] = Win(QStringLiteral("Go to ftp://files.example/pub.."), QString(), 700);
    w[703] = Win(QStringLiteral("https://later.example/"), QString(), 700);
    fake.windows.foreground = 700;
    delivery.Timer1Timer();
    EXPECT_EQ(delivery.CurrentBrowserURL, QStringLiteral("ftp://files.example/pub"));
    EXPECT_GT(fake.messages.calls, 0);

    // MyIE2 goes on scanning: the last address found wins.
    w[700].text = QStringLiteral("News - Alt Browser MyIE2");
    delivery.Timer1Timer();
    EXPECT_EQ(delivery.CurrentBrowserURL, QStringLiteral("https://later.example/"));

    // A short result keeps its dots.
    w.remove(702);
    w.remove(703);
    delivery.CurrentBrowserURL = QStringLiteral("..");
    delivery.Timer1Timer();
    EXPECT_EQ(delivery.CurrentBrowserURL, QStringLiteral(".."));
}

}  // namespace
