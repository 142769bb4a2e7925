#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/MessageBox.h"
#include "store/Retention.h"
#include "support/TestSupport.h"
#include "ui/CatPropsDialog.h"
#include "unit/retention/StoreRows.h"

using retentiontest::AddCategory;

namespace {

class CatPropsDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { store.Open(dir.File(QStringLiteral("hoardwell.db3"))); }

    // Opens the dialog on a category holding `rule`.
    void OpenOn(const QString& rule) {
        category = AddCategory(store, QStringLiteral("Work"), rule);
        OpenOnId(category);
    }
    void OpenOnId(qint64 id) {
        dialog = std::make_unique<TfrmCatProps>(store, id);
        dialog->show();
        chkNever = Find<QCheckBox>("chkNever");
        chkDays = Find<QCheckBox>("chkDays");
        chkLatest = Find<QCheckBox>("chkLatest");
        txtDays = Find<QLineEdit>("txtDays");
        txtLatest = Find<QLineEdit>("txtLatest");
        btnOK = Find<QPushButton>("btnOK");
        btnCancel = Find<QPushButton>("btnCancel");
    }
    template <class T>
    T* Find(const char* name) {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Stored() { return GetPurgeOptions(store, category); }
    // "N" never, "D" days, "L" latest, "" none: which box is checked.
    QString Checked() const {
        QString s;
        if (chkNever->isChecked())
            s += QLatin1Char('N');
        if (chkDays->isChecked())
            s += QLatin1Char('D');
        if (chkLatest->isChecked())
            s += QLatin1Char('L');
        return s;
    }
    void Retype(QLineEdit* box, const QString& keys) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, keys);
    }

    testsupport::TempDir dir;
    TClipStore store;
    qint64 category = 0;
    std::unique_ptr<TfrmCatProps> dialog;
    QCheckBox* chkNever = nullptr;
    QCheckBox* chkDays = nullptr;
    QCheckBox* chkLatest = nullptr;
    QLineEdit* txtDays = nullptr;
    QLineEdit* txtLatest = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

TEST_F(CatPropsDialogTest, CaptionsAreTheProgramsOwn) {
    OpenOn(QStringLiteral("N00000"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Category Properties"));
    EXPECT_EQ(dialog->findChild<QGroupBox*>()->title(), QStringLiteral("Purge Rules : "));
    EXPECT_EQ(chkNever->text(), QStringLiteral("Never purge."));
    EXPECT_EQ(chkDays->text(), QStringLiteral("Delete items older than"));
    EXPECT_EQ(chkLatest->text(), QStringLiteral("Keep the latest "));
    QStringList labels;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        labels << label->text();
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("days."), QStringLiteral("clips.")}));
    EXPECT_EQ(btnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(btnOK->isDefault());
}

TEST_F(CatPropsDialogTest, ShowsTheStoredRule) {
    struct Case {
        const char* rule;
        const char* checked;
        const char* days;
        const char* latest;
    };
    const Case cases[] = {
        {"D00045", "D", "45", ""}, {"L00007", "L", "", "7"}, {"D00000", "D", "0", ""},
        {"N00000", "N", "", ""},   {"Z12345", "N", "", ""},  {"Dxyz", "N", "", ""},
    };
    for (const Case& c : cases) {
        OpenOn(QString::fromLatin1(c.rule));
        EXPECT_EQ(Checked(), QString::fromLatin1(c.checked)) << c.rule;
        EXPECT_EQ(txtDays->text(), QString::fromLatin1(c.days)) << c.rule;
        EXPECT_EQ(txtLatest->text(), QString::fromLatin1(c.latest)) << c.rule;
        EXPECT_EQ(txtDays->isEnabled(), chkDays->isChecked()) << c.rule;
        EXPECT_EQ(txtLatest->isEnabled(), chkLatest->isChecked()) << c.rule;
    }
    OpenOnId(9999);
    EXPECT_EQ(Checked(), QStringLiteral("N"));
}

TEST_F(CatPropsDialogTest, CheckingABoxClearsTheOthersAndProposesItsCount) {
    OpenOn(QStringLiteral("N00000"));

    chkLatest->click();
    EXPECT_EQ(Checked(), QStringLiteral("L"));
    EXPECT_EQ(txtLatest->text(), QStringLiteral("100"));
    EXPECT_TRUE(txtLatest->isEnabled());
    EXPECT_FALSE(txtDays->isEnabled());

    chkDays->click();
    EXPECT_EQ(Checked(), QStringLiteral("D"));
    EXPECT_EQ(txtDays->text(), QStringLiteral("30"));
    EXPECT_TRUE(txtDays->isEnabled());
    EXPECT_EQ(txtLatest->text(), QString());
    EXPECT_FALSE(txtLatest->isEnabled());

    chkNever->click();
    EXPECT_EQ(Checked(), QStringLiteral("N"));
    EXPECT_EQ(txtDays->text(), QString());
    EXPECT_FALSE(txtDays->isEnabled());
    EXPECT_FALSE(txtLatest->isEnabled());
}

TEST_F(CatPropsDialogTest, UncheckingLeavesTheRestAndStoresNever) {
    OpenOn(QStringLiteral("D00045"));
    chkDays->click();
    EXPECT_EQ(Checked(), QString());
    EXPECT_EQ(txtDays->text(), QStringLiteral("45"));
    EXPECT_TRUE(txtDays->isEnabled());

    btnOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), QStringLiteral("N00000"));
}

TEST_F(CatPropsDialogTest, TypedCountsAreDigitsOnlyAndStoredPadded) {
    OpenOn(QStringLiteral("N00000"));
    chkDays->click();
    Retype(txtDays, QStringLiteral("123456"));
    EXPECT_EQ(txtDays->text(), QStringLiteral("12345"));
    btnOK->click();
    EXPECT_EQ(Stored(), QStringLiteral("D12345"));

    OpenOn(QStringLiteral("N00000"));
    chkLatest->click();
    Retype(txtLatest, QStringLiteral("2x5-0"));
    EXPECT_EQ(txtLatest->text(), QStringLiteral("250"));
    btnOK->click();
    EXPECT_EQ(Stored(), QStringLiteral("L00250"));
}

TEST_F(CatPropsDialogTest, CancelKeepsTheStoredRule) {
    OpenOn(QStringLiteral("L00250"));
    chkDays->click();
    Retype(txtDays, QStringLiteral("3"));
    btnCancel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(Stored(), QStringLiteral("L00250"));
}

TEST_F(CatPropsDialogTest, AnEmptyCountWaitsForANumber) {
    OpenOn(QStringLiteral("D00045"));
    Retype(txtDays, QString());
    EXPECT_FALSE(btnOK->isEnabled());
    QTest::keyClick(txtDays, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Stored(), QStringLiteral("D00045"));

    Retype(txtDays, QStringLiteral("7"));
    EXPECT_TRUE(btnOK->isEnabled());
    QTest::keyClick(txtDays, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), QStringLiteral("D00007"));
}

// A count of 0 would empty the category at the next start: OK says so and stores nothing.
TEST_F(CatPropsDialogTest, ACountOfZeroIsRefusedWithTheReason) {
    const QString zeroLatest = QStringLiteral(
        "Keeping the latest 0 clips would delete every clip of this category at the next "
        "start.\r\nEnter 1 or more clips, or choose \"Never purge.\"");
    const QString zeroDays = QStringLiteral(
        "Deleting items older than 0 days would delete every clip of this category from before "
        "today at the next start.\r\nEnter 1 or more days, or choose \"Never purge.\"");
    struct Case {
        const char* stored;
        bool latest;  // else the days box
        const char* typed;
        const char* afterwards;  // typed after the refusal, then OK
        const char* result;
    };
    const Case cases[] = {
        {"N00000", true, "0", "3", "L00003"},
        {"D00045", true, "000", "1", "L00001"},
        {"L00250", false, "0", "2", "D00002"},
        {"L00000", true, "0", "10", "L00010"},  // as an older version stored it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        hwui::TScriptedMessages messages;
        OpenOn(QString::fromLatin1(c.stored));
        QCheckBox* check = c.latest ? chkLatest : chkDays;
        QLineEdit* box = c.latest ? txtLatest : txtDays;
        if (!check->isChecked()) {
            check->click();
        }
        Retype(box, QString::fromLatin1(c.typed));
        btnOK->click();
        EXPECT_EQ(messages.Texts(), QStringList({c.latest ? zeroLatest : zeroDays}));
        EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Error);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Stored(), QString::fromLatin1(c.stored));

        Retype(box, QString::fromLatin1(c.afterwards));
        btnOK->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Stored(), QString::fromLatin1(c.result));
        EXPECT_EQ(messages.Shown().size(), 1);
    }
}

// A rule of 0 from an older version is shown as it is and survives Cancel.
TEST_F(CatPropsDialogTest, AStoredZeroRuleIsShownAndKeptOnCancel) {
    OpenOn(QStringLiteral("L00000"));
    EXPECT_EQ(Checked(), QStringLiteral("L"));
    EXPECT_EQ(txtLatest->text(), QStringLiteral("0"));
    btnCancel->click();
    EXPECT_EQ(Stored(), QStringLiteral("L00000"));
}

TEST_F(CatPropsDialogTest, EditRunsTheDialogOnTheCategoryAndReportsOK) {
    qint64 id = AddCategory(store, QStringLiteral("Work"), QStringLiteral("D00045"));
    QString shown;
    hwui::TScriptedDialogs user([&](QDialog& d) {
        shown = d.findChild<QLineEdit*>(QStringLiteral("txtDays"))->text();
        d.findChild<QCheckBox*>(QStringLiteral("chkLatest"))->click();
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return d.result();
    });

    EXPECT_TRUE(TfrmCatProps::Edit(store, id, nullptr));
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(shown, QStringLiteral("45"));
    EXPECT_EQ(GetPurgeOptions(store, id), QStringLiteral("L00100"));

    user.SetHandler([](QDialog& d) {
        d.findChild<QCheckBox*>(QStringLiteral("chkNever"))->click();
        d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        return d.result();
    });
    EXPECT_FALSE(TfrmCatProps::Edit(store, id, nullptr));
    EXPECT_EQ(GetPurgeOptions(store, id), QStringLiteral("L00100"));
}

}  // namespace
