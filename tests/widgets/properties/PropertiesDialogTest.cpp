// The clip properties dialog on a real database file: loading, the hotkey controls, the
// duplicate check and what Save stores.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "dialogs/MessageBox.h"
#include "store/ClipStore.h"
#include "support/TestSupport.h"
#include "ui/PropertiesDialog.h"

namespace {

class PropertiesTest : public ::testing::Test {
  protected:
    void SetUp() override { store_.Open(dir_.File(QStringLiteral("hoardwell.db3"))); }

    qint64 AddClip(const QString& name, const QString& type = QStringLiteral("Text"),
                   const QString& url = {}, const QString& hotkey = {}, int action = 0,
                   const QString& notes = {}) {
        store_.Execute(
            QStringLiteral("INSERT INTO CLIPDATA (CatID,Name,Size,Date,Window,Type,URL,"
                           "BlobFile,Notes,HotkeyChars,HotkeyAction) VALUES "
                           "(7,?,1234,?,?,?,?,'',?,?,?)"),
            {name, QStringLiteral(" 03/04/2025 10:11:12 "), QStringLiteral(" Editor - notes.txt "),
             type, url, notes, hotkey, qint64(action)});
        return store_.LastInsertRowId(TConnection::Statement);
    }

    struct TStored {
        QString name, window, url, notes, hotkey;
        qint64 action = -1;
    };
    TStored Stored(qint64 id) {
        TQueryCursor c = store_.Query(QStringLiteral("SELECT Name,Window,URL,Notes,HotkeyChars,"
                                                     "HotkeyAction FROM CLIPDATA WHERE ROWID = ?"),
                                      {id});
        EXPECT_TRUE(c.Step());
        return {c.ColumnText(0), c.ColumnText(1), c.ColumnText(2),
                c.ColumnText(3), c.ColumnText(4), c.ColumnInt64(5)};
    }

    testsupport::TempDir dir_;
    TClipStore store_;
};

TEST_F(PropertiesTest, ShowsTheClipsFacts) {
    const qint64 id = AddClip(QStringLiteral("  Greeting  "), QStringLiteral("RTF "),
                              QStringLiteral(" https://example.org/ "), {}, 0,
                              QStringLiteral("line one\nline two"));
    TfrmProperties dialog(store_, id, nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Properties"));
    EXPECT_TRUE(dialog.ClipFound());
    EXPECT_EQ(dialog.tc()->tabText(0), QStringLiteral("Details"));
    EXPECT_EQ(dialog.tc()->tabText(1), QStringLiteral("Comments"));
    EXPECT_EQ(dialog.tc()->currentIndex(), 0);
    EXPECT_EQ(dialog.txtName()->text(), QStringLiteral("Greeting"));
    EXPECT_EQ(dialog.txtWindow()->text(), QStringLiteral("Editor - notes.txt"));
    EXPECT_EQ(dialog.txtURL()->text(), QStringLiteral("https://example.org/"));
    EXPECT_EQ(dialog.lblType()->text(), QStringLiteral("Type : RTF"));
    EXPECT_EQ(dialog.lblSize()->text(), QStringLiteral("Size : 1234 (bytes)"));
    EXPECT_EQ(dialog.lblDate()->text(), QStringLiteral("03/04/2025 10:11:12"));
    EXPECT_EQ(dialog.TypeIcon(), TClipTypeIcon::TextWithAddress);
    EXPECT_EQ(dialog.memo()->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_FALSE(dialog.chkHotKey()->isChecked());
    EXPECT_FALSE(dialog.cboSysKeys()->isEnabled());
    EXPECT_EQ(dialog.cboSysKeys()->currentIndex(), -1);
    EXPECT_FALSE(dialog.chkPaste()->isEnabled());
    EXPECT_FALSE(dialog.chkSendkeys()->isEnabled());
}

TEST_F(PropertiesTest, TypeLabelsAndIcons) {
    struct Case {
        QString type;
        QString url;
        QString label;
        TClipTypeIcon icon;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Drop Files"),
         {},
         QStringLiteral("Type : Drop File (Converts to Text if edited)"),
         TClipTypeIcon::DropFiles},
        {QStringLiteral("Bitmap"), QStringLiteral("http://x"), QStringLiteral("Type : Bitmap"),
         TClipTypeIcon::Bitmap},
        {QStringLiteral("Metafile"),
         {},
         QStringLiteral("Type : Metafile"),
         TClipTypeIcon::Metafile},
        {QStringLiteral("Text"), {}, QStringLiteral("Type : Text"), TClipTypeIcon::Text},
    };
    for (const Case& c : cases) {
        const qint64 id = AddClip(QStringLiteral("n"), c.type, c.url);
        TfrmProperties dialog(store_, id, nullptr);
        dialog.show();
        EXPECT_EQ(dialog.lblType()->text(), c.label);
        EXPECT_EQ(dialog.TypeIcon(), c.icon) << c.type.toStdString();
        EXPECT_FALSE(dialog.imgtyp()->pixmap().isNull());
    }
}

TEST_F(PropertiesTest, StoredHotkeysLoadIntoTheControls) {
    struct Case {
        QString chars;
        int action;
        int sysKey;
        int key;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("1A"), 2, 0, 0},
        {QStringLiteral("37"), 1, 2, 33},
        {QStringLiteral("F9"), 0, 14, -1},
        {QStringLiteral("Q"), 0, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars.toStdString());
        const qint64 id =
            AddClip(QStringLiteral("n"), QStringLiteral("Text"), {}, c.chars, c.action);
        TfrmProperties dialog(store_, id, nullptr);
        dialog.show();
        EXPECT_TRUE(dialog.chkHotKey()->isChecked());
        EXPECT_EQ(dialog.cboSysKeys()->currentIndex(), c.sysKey);
        EXPECT_EQ(dialog.cboHotKey()->currentIndex(), c.key);
        EXPECT_EQ(dialog.cboHotKey()->isEnabled(), c.key >= 0);
        EXPECT_EQ(dialog.chkPaste()->isChecked(), c.action == 1);
        EXPECT_EQ(dialog.chkSendkeys()->isChecked(), c.action == 2);
        EXPECT_TRUE(dialog.chkPaste()->isEnabled());
        EXPECT_TRUE(dialog.chkSendkeys()->isEnabled());
        EXPECT_EQ(dialog.HotkeyChars(),
                  c.chars.size() == 1 ? QStringLiteral("1") + c.chars : c.chars);
    }
}

TEST_F(PropertiesTest, CtrlShift7StoresThirtySeven) {
    const qint64 id = AddClip(QStringLiteral("n"));
    hwui::TScriptedMessages messages;
    TfrmProperties dialog(store_, id, nullptr);
    dialog.show();
    dialog.chkHotKey()->setChecked(true);
    EXPECT_EQ(dialog.cboSysKeys()->currentText(), QStringLiteral("CTRL-ALT"));
    EXPECT_EQ(dialog.cboHotKey()->currentText(), QStringLiteral("A"));
    dialog.cboSysKeys()->setCurrentIndex(
        dialog.cboSysKeys()->findText(QStringLiteral("CTRL-SHIFT")));
    dialog.cboHotKey()->setCurrentIndex(dialog.cboHotKey()->findText(QStringLiteral("7")));
    dialog.chkPaste()->setChecked(true);
    dialog.btnOK()->click();

    EXPECT_TRUE(messages.Shown().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto s = Stored(id);
    EXPECT_EQ(s.hotkey, QStringLiteral("37"));
    EXPECT_EQ(s.action, 1);
    ASSERT_TRUE(dialog.Saved().has_value());
    EXPECT_EQ(dialog.Saved()->hotkeyText, QStringLiteral("CTRL-SHIFT-7"));
}

TEST_F(PropertiesTest, F9StoresTheFunctionKeyAlone) {
    const qint64 id = AddClip(QStringLiteral("n"));
    TfrmProperties dialog(store_, id, nullptr);
    dialog.show();
    dialog.chkHotKey()->setChecked(true);
    dialog.cboSysKeys()->setCurrentIndex(dialog.cboSysKeys()->findText(QStringLiteral("F9")));
    EXPECT_EQ(dialog.cboHotKey()->currentIndex(), -1);
    EXPECT_FALSE(dialog.cboHotKey()->isEnabled());
    dialog.chkSendkeys()->setChecked(true);
    dialog.btnOK()->click();
    const auto s = Stored(id);
    EXPECT_EQ(s.hotkey, QStringLiteral("F9"));
    EXPECT_EQ(s.action, 2);
    ASSERT_TRUE(dialog.Saved().has_value());
    EXPECT_EQ(dialog.Saved()->hotkeyText, QStringLiteral("F9-"));
}

TEST_F(PropertiesTest, BackFromAFunctionKeyAModifierGetsAKey) {
    const qint64 id = AddClip(QStringLiteral("n"));
    TfrmProperties dialog(store_, id, nullptr);
    dialog.show();
    dialog.chkHotKey()->setChecked(true);
    dialog.cboSysKeys()->setCurrentIndex(7);
    dialog.cboSysKeys()->setCurrentIndex(4);
    EXPECT_TRUE(dialog.cboHotKey()->isEnabled());
    EXPECT_GE(dialog.cboHotKey()->currentIndex(), 0);
    dialog.btnOK()->click();
    EXPECT_EQ(Stored(id).hotkey, QStringLiteral("5A"));
}

TEST_F(PropertiesTest, HotkeyOfAnotherClipIsRefused) {
    const qint64 other =
        AddClip(QStringLiteral("other"), QStringLiteral("Text"), {}, QStringLiteral("37"), 1);
    const qint64 id =
        AddClip(QStringLiteral("mine"), QStringLiteral("Text"), {}, QStringLiteral("2B"), 0);
    hwui::TScriptedMessages messages;
    TfrmProperties dialog(store_, id, nullptr);
    dialog.show();
    dialog.txtName()->setText(QStringLiteral("changed"));
    dialog.cboSysKeys()->setCurrentIndex(2);
    dialog.cboHotKey()->setCurrentIndex(33);
    dialog.btnOK()->click();

    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown().at(0).text,
              QStringLiteral("The HotKey you have chosen is already in use, Please re-select."));
    EXPECT_EQ(messages.Shown().at(0).kind, hwui::Kind::Information);
    EXPECT_EQ(messages.Shown().at(0).buttons, hwui::Buttons::Ok);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Saved().has_value());
    EXPECT_EQ(dialog.txtName()->text(), QStringLiteral("changed"));  // entries kept
    EXPECT_EQ(Stored(id).name, QStringLiteral("mine"));
    EXPECT_EQ(Stored(id).hotkey, QStringLiteral("2B"));
    EXPECT_EQ(Stored(other).hotkey, QStringLiteral("37"));

    // Its own hotkey is no duplicate.
    messages.Clear();
    dialog.cboSysKeys()->setCurrentIndex(1);
    dialog.cboHotKey()->setCurrentIndex(1);
    dialog.btnOK()->click();
    EXPECT_TRUE(messages.Shown().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored(id).hotkey, QStringLiteral("2B"));
    EXPECT_EQ(Stored(id).name, QStringLiteral("changed"));
}

TEST_F(PropertiesTest, TextsAreStoredAsTyped) {
    const qint64 id =
        AddClip(QStringLiteral("n"), QStringLiteral("Text"), {}, QStringLiteral("1A"), 2);
    TfrmProperties dialog(store_, id, nullptr);
    dialog.show();
    dialog.txtName()->setText(QStringLiteral("  padded name "));
    dialog.txtWindow()->setText(QStringLiteral("Mail"));
    dialog.txtURL()->setText(QStringLiteral(" https://example.com/a?b=1 "));
    dialog.memo()->setPlainText(QStringLiteral("first\nsecond"));
    dialog.chkHotKey()->setChecked(false);  // removes the hotkey
    dialog.btnOK()->click();

    const auto s = Stored(id);
    EXPECT_EQ(s.name, QStringLiteral("  padded name "));
    EXPECT_EQ(s.window, QStringLiteral("Mail"));
    EXPECT_EQ(s.url, QStringLiteral(" https://example.com/a?b=1 "));
    EXPECT_EQ(s.notes, QStringLiteral("first\nsecond"));
    EXPECT_EQ(s.hotkey, QString());
    EXPECT_EQ(s.action, 0);
    ASSERT_TRUE(dialog.Saved().has_value());
    EXPECT_EQ(dialog.Saved()->name.trimmed(), QStringLiteral("padded name"));
    EXPECT_EQ(dialog.Saved()->hotkeyText, QString());
}

TEST_F(PropertiesTest, TypingIsOfferedForTextClipsOnly) {
    for (const QString& type :
         {QStringLiteral("Text"), QStringLiteral("RTF"), QStringLiteral("Bitmap"),
          QStringLiteral("Metafile"), QStringLiteral("Drop Files")}) {
        const qint64 id = AddClip(QStringLiteral("n"), type);
        TfrmProperties dialog(store_, id, nullptr);
        dialog.show();
        dialog.chkHotKey()->setChecked(true);
        EXPECT_TRUE(dialog.chkPaste()->isEnabled());
        EXPECT_EQ(dialog.chkSendkeys()->isEnabled(), type == u"Text" || type == u"RTF")
            << type.toStdString();
        // Paste and typing exclude each other.
        dialog.chkPaste()->setChecked(true);
        dialog.chkSendkeys()->setChecked(true);
        EXPECT_FALSE(dialog.chkPaste()->isChecked());
        dialog.chkHotKey()->setChecked(false);
        EXPECT_FALSE(dialog.chkSendkeys()->isChecked());
        EXPECT_FALSE(dialog.chkPaste()->isEnabled());
        EXPECT_EQ(dialog.cboSysKeys()->currentIndex(), -1);
    }
}

TEST_F(PropertiesTest, MissingClipOpensEmptyAndSavesNothing) {
    const qint64 id = AddClip(QStringLiteral("keep"));
    TfrmProperties dialog(store_, id + 100, nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.ClipFound());
    EXPECT_EQ(dialog.txtName()->text(), QString());
    dialog.txtName()->setText(QStringLiteral("x"));
    dialog.btnOK()->click();
    EXPECT_FALSE(dialog.Saved().has_value());
    EXPECT_EQ(Stored(id).name, QStringLiteral("keep"));
}

TEST_F(PropertiesTest, CtrlTabSwitchesTabsFromAnyControl) {
    const qint64 id = AddClip(QStringLiteral("n"));
    TfrmProperties dialog(store_, id, nullptr);
    dialog.show();
    QTest::keyClick(dialog.txtName(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dialog.tc()->currentIndex(), 1);
    EXPECT_TRUE(dialog.memo()->isVisible());
    EXPECT_FALSE(dialog.txtName()->isVisible());
    QTest::keyClick(dialog.memo(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dialog.tc()->currentIndex(), 0);
    EXPECT_EQ(dialog.memo()->toPlainText(), QString());  // the key was not typed
}

TEST_F(PropertiesTest, ExecuteRunsAfterCloseEitherWay) {
    const qint64 id = AddClip(QStringLiteral("n"));
    int afterClose = 0;
    hwui::TScriptedDialogs dialogs([](QDialog& d) {
        auto& p = dynamic_cast<TfrmProperties&>(d);
        p.btnCancel()->click();
        return p.result();
    });
    EXPECT_FALSE(TfrmProperties::Execute(store_, id, nullptr, [&] { ++afterClose; }).has_value());
    EXPECT_EQ(afterClose, 1);

    dialogs.SetHandler([](QDialog& d) {
        auto& p = dynamic_cast<TfrmProperties&>(d);
        p.chkHotKey()->setChecked(true);
        p.btnOK()->click();
        return p.result();
    });
    const auto saved = TfrmProperties::Execute(store_, id, nullptr, [&] {
        ++afterClose;
        // The hotkey is in the table by the time the hotkeys are registered again.
        EXPECT_EQ(Stored(id).hotkey, QStringLiteral("1A"));
    });
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->hotkeyText, QStringLiteral("CTRL-ALT-A"));
    EXPECT_EQ(afterClose, 2);
}

}  // namespace
