#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <thread>

#include "dialogs/MessageBox.h"
#include "platform/fake/FakePlatform.h"
#include "platform/x11/SodiumSecrets.h"
#include "store/ClipStore.h"
#include "store/Settings.h"
#include "support/TestSupport.h"
#include "ui/SettingsDialog.h"

namespace {

class NullView : public ISettingsView {
  public:
    void ApplyFonts(const TSettings&) override {}
    void SetURLColor(int) override {}
    void SetAutoExpand(bool) override {}
    void SetMagicPasteChecked(bool) override {}
    void SetCaptureChecked(bool) override {}
    void SetWordWrap(bool) override {}
    void SetURLsActive(bool) override {}
    void RegisterPickerHotkey(const QString&) override {}
    void SetImageScale(int) override {}
    void SetLiveSpelling(bool) override {}
};

using SettingRows = QList<QPair<QString, QString>>;

// The fake desktop, with the secret protection replaceable by a real one.
class TestPlatform : public platform::FakePlatform {
  public:
    platform::ISecrets& Secrets() override { return realSecrets ? *realSecrets : secrets; }
    platform::ISecrets* realSecrets = nullptr;
};

class SettingsDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dataDir = dir.Path();
        store.Open(dataDir + QStringLiteral("/hoardwell.db3"));
    }

    // Loads the settings as the main window does and opens the dialog on them.
    void Open() {
        TSettings settings;
        NullView view;
        LoadSettings({store, fake.registry, fake.Secrets(), false}, settings, view);
        TOptionsContext context{
            .store = store,
            .platform = fake,
            .settings = settings,
            .dataDir = dataDir,
            .programPath = QStringLiteral("/opt/hoardwell/hoardwell"),
            .clearBrowserHistory = [this] { ++browserCleared; },
            .unregisterPickerHotkey = [this] { ++pickerReleased; },
            .chooseWavFile = [this](QWidget*) { return wavAnswer; },
            .hunspellFolder = dir.File(QStringLiteral("dicts")),
        };
        dialog = std::make_unique<TfrmSettings>(context, defRule, trashRule);
        dialog->show();
    }

    template <class T>
    T* Find(const char* name) {
        T* w = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
    QString Setting(const char* name) { return store.GetSetting(QLatin1String(name)); }

    SettingRows AllSettings() {
        SettingRows rows;
        TQueryCursor c =
            store.Query(QStringLiteral("SELECT NAME, VALUE FROM SETTINGS ORDER BY ROWID"));
        while (c.Step()) {
            rows.append({c.ColumnText(0), c.ColumnText(1)});
        }
        return rows;
    }

    testsupport::TempDir dir;
    QString dataDir;
    TClipStore store;
    TestPlatform fake;
    TPurgeOptions defRule;
    TPurgeOptions trashRule;
    std::unique_ptr<TfrmSettings> dialog;
    hwui::TScriptedMessages messages;
    int browserCleared = 0;
    int pickerReleased = 0;
    QString wavAnswer;
};

TEST_F(SettingsDialogTest, KeepNewestRuleBecomesAgeRuleOnOkAndSurvivesCancel) {
    defRule = {TPurgeKind::KeepLatest, 100};
    trashRule = {TPurgeKind::OlderThan, 7};
    Open();
    EXPECT_TRUE(Find<QCheckBox>("chkDelDef")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("txtDefDays")->text(), QStringLiteral("100"));
    EXPECT_TRUE(Find<QLineEdit>("txtDefDays")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>("txtTrashDays")->text(), QStringLiteral("7"));

    Click("btnCancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(defRule, (TPurgeOptions{TPurgeKind::KeepLatest, 100}));

    Open();
    Click("btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(defRule, (TPurgeOptions{TPurgeKind::OlderThan, 100}));
    EXPECT_EQ(trashRule, (TPurgeOptions{TPurgeKind::OlderThan, 7}));
}

TEST_F(SettingsDialogTest, UncheckedRuleBecomesNever) {
    trashRule = {TPurgeKind::OlderThan, 30};
    Open();
    Click("chkDelTrash");
    EXPECT_FALSE(Find<QLineEdit>("txtTrashDays")->isEnabled());
    Click("btnOK");
    EXPECT_EQ(trashRule, TPurgeOptions{});
}

TEST_F(SettingsDialogTest, UncheckingPickerStoresOffAndNoShortcut) {
    store.PutSetting(QStringLiteral("PastePicker"), QStringLiteral("1"));
    store.PutSetting(QStringLiteral("PPickerHK"), QStringLiteral("Ctrl+Q"));
    Open();
    EXPECT_EQ(pickerReleased, 1);
    auto* hk = Find<QKeySequenceEdit>("hkPastePicker");
    EXPECT_EQ(hk->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    Click("chkPastePicker");
    EXPECT_FALSE(hk->isEnabled());
    // The picker was on when loaded: checking again proposes nothing.
    Click("chkPastePicker");
    EXPECT_TRUE(hk->keySequence().isEmpty());
    Click("chkPastePicker");
    Click("btnOK");
    EXPECT_EQ(Setting("PastePicker"), QStringLiteral("0"));
    EXPECT_EQ(Setting("PPickerHK"), QString());
}

TEST_F(SettingsDialogTest, CheckingPickerProposesCtrlVAndStoresIt) {
    Open();
    EXPECT_FALSE(Find<QKeySequenceEdit>("hkPastePicker")->isEnabled());
    Click("chkPastePicker");
    Click("btnOK");
    EXPECT_EQ(Setting("PastePicker"), QStringLiteral("1"));
    EXPECT_EQ(Setting("PPickerHK"), QStringLiteral("Ctrl+V"));
}

TEST_F(SettingsDialogTest, UncheckedAltIEStoresEmpty) {
    store.PutSetting(QStringLiteral("AltIE"), QStringLiteral("Opera"));
    Open();
    EXPECT_TRUE(Find<QCheckBox>("chkAltIE")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("txtAltIE")->text(), QStringLiteral("Opera"));
    Click("chkAltIE");
    EXPECT_FALSE(Find<QLineEdit>("txtAltIE")->isEnabled());
    Click("btnOK");
    EXPECT_EQ(Setting("AltIE"), QString());
}

TEST_F(SettingsDialogTest, ReadingCeilingsShowTheirValuesAndStoreWhatIsTyped) {
    store.PutSetting(QStringLiteral("CopyLimitMB"), QStringLiteral("100"));
    Open();
    auto* copy = Find<QLineEdit>("txtCopyLimit");
    auto* picture = Find<QLineEdit>("txtPictureLimit");
    EXPECT_EQ(copy->text(), QStringLiteral("100"));
    EXPECT_EQ(picture->text(), QStringLiteral("64"));  // the default
    picture->setText(QStringLiteral("120"));
    Click("btnOK");
    EXPECT_EQ(Setting("CopyLimitMB"), QStringLiteral("100"));
    EXPECT_EQ(Setting("PictureLimitMP"), QStringLiteral("120"));
}

TEST_F(SettingsDialogTest, InvalidNumbersWriteNothing) {
    struct Case {
        const char* box;
        QString text;
        const char* check;  // checked first when set
    };
    const QList<Case> cases = {
        {"txtSizeCatFont", QStringLiteral("99999999999"), nullptr},  // beyond an int
        {"txtImageSize", QStringLiteral("4294967296"), nullptr},
        {"txtCopyLimit", QStringLiteral("9999999999"), nullptr},
        {"txtDefDays", QString(), "chkDelDef"},  // a rule with no days
        {"txtTrashDays", QString(), "chkDelTrash"},
        {"txtDefDays", QStringLiteral("0"), "chkDelDef"},  // a rule that empties the category
        {"txtTrashDays", QStringLiteral("00"), "chkDelTrash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Open();
        const SettingRows before = AllSettings();
        const QStringList registryWrites = fake.registry.writes;
        if (c.check) {
            Click(c.check);
        }
        Find<QLineEdit>(c.box)->setText(c.text);
        messages.Clear();
        Click("btnOK");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        ASSERT_EQ(messages.Shown().size(), 1);
        EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Error);
        EXPECT_EQ(AllSettings(), before);
        EXPECT_EQ(fake.registry.writes, registryWrites);
        EXPECT_TRUE(fake.autostart.entries.isEmpty());
        EXPECT_EQ(defRule, TPurgeOptions{});
        EXPECT_EQ(Find<QTabWidget>("pageControl")->currentIndex(),
                  QString::fromLatin1(c.box).startsWith(QStringLiteral("txtSize")) ? 1 : 3);
    }
}

TEST_F(SettingsDialogTest, ZeroDaysAreRefusedWithTheReasonAndAnOldZeroRuleSurvivesCancel) {
    defRule = {TPurgeKind::KeepLatest, 0};  // as an older version stored it
    trashRule = {TPurgeKind::OlderThan, 7};
    Open();
    EXPECT_EQ(Find<QLineEdit>("txtDefDays")->text(), QStringLiteral("0"));
    Click("btnOK");
    EXPECT_EQ(messages.Texts(),
              QStringList({QStringLiteral(
                  "Deleting clips older than 0 days would delete every clip of the default "
                  "category from before today at the next start.\r\nEnter 1 or more days, or "
                  "uncheck \"Delete clips in default category\".")}));
    EXPECT_TRUE(dialog->isVisible());
    Click("btnCancel");
    EXPECT_EQ(defRule, (TPurgeOptions{TPurgeKind::KeepLatest, 0}));

    messages.Clear();
    Open();
    Find<QLineEdit>("txtDefDays")->setText(QStringLiteral("3"));
    Find<QLineEdit>("txtTrashDays")->setText(QStringLiteral("0"));
    Click("btnOK");
    EXPECT_EQ(messages.Texts(),
              QStringList({QStringLiteral(
                  "Deleting clips older than 0 days would delete every clip in the Trash from "
                  "before today at the next start.\r\nEnter 1 or more days, or uncheck "
                  "\"Delete clips from Trash folder\".")}));
    Find<QLineEdit>("txtTrashDays")->setText(QStringLiteral("1"));
    Click("btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(defRule, (TPurgeOptions{TPurgeKind::OlderThan, 3}));
    EXPECT_EQ(trashRule, (TPurgeOptions{TPurgeKind::OlderThan, 1}));
}

// The desktop here is not Windows: no caption, label, tip or tab of the dialog names it.
TEST_F(SettingsDialogTest, NoCaptionNamesWindows) {
    Open();
    QStringList texts;
    for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        texts << b->text() << b->toolTip();
    }
    for (const QLabel* l : dialog->findChildren<QLabel*>()) {
        texts << l->text();
    }
    for (const QGroupBox* g : dialog->findChildren<QGroupBox*>()) {
        texts << g->title();
    }
    for (const QTabWidget* t : dialog->findChildren<QTabWidget*>()) {
        for (int i = 0; i < t->count(); ++i) {
            texts << t->tabText(i);
        }
    }
    ASSERT_GT(texts.size(), 20);
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("Windows"), Qt::CaseInsensitive))
            << text.toStdString();
    }
}

TEST_F(SettingsDialogTest, EmptiedNumberBoxIsStoredEmpty) {
    Open();
    Find<QLineEdit>("txtTextSize")->clear();
    Click("btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Setting("TextSize"), QString());
}

TEST_F(SettingsDialogTest, StartEntryFollowsTheBox) {
    Open();
    EXPECT_EQ(Find<QCheckBox>("chkWinStart")->text(), QStringLiteral("Run at login"));
    EXPECT_FALSE(Find<QCheckBox>("chkWinStart")->isChecked());
    Click("chkWinStart");
    Click("btnOK");
    EXPECT_EQ(Setting("WinStart"), QStringLiteral("1"));
    EXPECT_EQ(fake.autostart.entries.value(QStringLiteral("Hoardwell")),
              QStringLiteral("/opt/hoardwell/hoardwell"));

    Open();
    EXPECT_TRUE(Find<QCheckBox>("chkWinStart")->isChecked());
    Click("chkWinStart");
    Click("btnOK");
    EXPECT_EQ(Setting("WinStart"), QStringLiteral("0"));
    EXPECT_FALSE(fake.autostart.entries.contains(QStringLiteral("Hoardwell")));
}

TEST_F(SettingsDialogTest, HistoriesAreDeletedAndReported) {
    for (const char* name : {"_history", "_emails"}) {
        QFile f(dir.File(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    Open();
    Click("btnDelWeb");
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("_history"))));
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("_emails"))));
    EXPECT_EQ(browserCleared, 1);
    Click("btnDelEmail");
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("_emails"))));
    // Deleting again, with nothing there, still reports success.
    Click("btnDelEmail");
    EXPECT_EQ(messages.Texts(), (QStringList{QStringLiteral("Web history deleted."),
                                             QStringLiteral("Email history deleted."),
                                             QStringLiteral("Email history deleted.")}));
    EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Information);
}

TEST_F(SettingsDialogTest, SoundBrowserPlaysChosenFileAndCancelChangesNothing) {
    store.PutSetting(QStringLiteral("PlayWav"), QStringLiteral("1"));
    store.PutSetting(QStringLiteral("WavFile"), QStringLiteral("/snd/old.wav"));
    Open();
    auto* txt = Find<QLineEdit>("txtWavFile");
    EXPECT_TRUE(txt->isEnabled());
    Click("btnWavBrowse");  // cancelled
    EXPECT_EQ(txt->text(), QStringLiteral("/snd/old.wav"));
    EXPECT_TRUE(fake.sound.played.isEmpty());

    wavAnswer = QStringLiteral("/snd/new.wav");
    Click("btnWavBrowse");
    EXPECT_EQ(txt->text(), QStringLiteral("/snd/new.wav"));
    EXPECT_EQ(fake.sound.played, QStringList{QStringLiteral("/snd/new.wav")});
    Click("btnOK");
    EXPECT_EQ(Setting("WavFile"), QStringLiteral("/snd/new.wav"));
}

TEST_F(SettingsDialogTest, PasswordIsMaskedAndStoredProtected) {
    Open();
    auto* pass = Find<QLineEdit>("txtSMTPPass");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    pass->setText(QStringLiteral("s3cret"));
    Find<QCheckBox>("chkSplash")->setChecked(false);
    Click("btnOK");
    const QString raw = Setting("smtppass");
    EXPECT_FALSE(raw.contains(QStringLiteral("s3cret")));
    EXPECT_EQ(fake.secrets.Unprotect(raw).text, QStringLiteral("s3cret"));
    EXPECT_EQ(fake.registry.values.value(kRegistrySettingsKey + QStringLiteral("|SplashScreen4")),
              QStringLiteral("N"));

    Open();  // shown again, unprotected but masked
    EXPECT_EQ(Find<QLineEdit>("txtSMTPPass")->text(), QStringLiteral("s3cret"));
}

// The key folder cannot be written: OK says so, writes nothing at all (no empty password
// reported as saved, nothing in the clear) and keeps the dialog and the typed password for
// another try; an emptied password box then saves the rest.
TEST_F(SettingsDialogTest, PasswordThatCannotBeProtectedIsReportedAndNothingIsSaved) {
    testsupport::TempDir keys;
    QFile blocker(keys.File(QStringLiteral("VORNEX")));  // a file where the key folder goes
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::SodiumSecrets sodium(keys.File(QStringLiteral("VORNEX/hoardwell.key")), nullptr);
    fake.realSecrets = &sodium;
    Open();
    auto* pass = Find<QLineEdit>("txtSMTPPass");
    pass->setText(QStringLiteral("s3cret-pw"));
    Find<QCheckBox>("chkSplash")->setChecked(false);
    const SettingRows before = AllSettings();
    Click("btnOK");

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Error);
    const QString text = messages.Shown()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("The SMTP password cannot be saved safely")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("hoardwell.key"))) << text.toStdString();
    EXPECT_EQ(AllSettings(), before);
    EXPECT_FALSE(
        fake.registry.values.contains(kRegistrySettingsKey + QStringLiteral("|SplashScreen4")));
    EXPECT_EQ(Find<QTabWidget>("pageControl")->currentIndex(), 2);
    EXPECT_EQ(pass->text(), QStringLiteral("s3cret-pw"));
    store.Close();
    for (const char* file : {"hoardwell.db3", "hoardwell.db3-wal"}) {
        QFile db(dir.File(QLatin1String(file)));
        if (db.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(db.readAll().contains("s3cret-pw")) << file;
        }
    }
    store.Open(dataDir + QStringLiteral("/hoardwell.db3"));

    messages.Clear();
    pass->clear();
    Click("btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.Shown().isEmpty());
    EXPECT_EQ(Setting("smtppass"), QString());
    EXPECT_EQ(fake.registry.values.value(kRegistrySettingsKey + QStringLiteral("|SplashScreen4")),
              QStringLiteral("N"));
}

// A saved password that cannot be read (its key is gone for now) is not overwritten by the
// empty box: it stays as saved until the user types a new one.
TEST_F(SettingsDialogTest, UnreadablePasswordIsKeptUntilANewOneIsTyped) {
    const QString saved = fake.secrets.Protect(QStringLiteral("old-pw")).text;
    store.PutSetting(QStringLiteral("smtppass"), saved);
    fake.secrets.unprotectError = QStringLiteral("Its key is missing.");
    Open();
    auto* pass = Find<QLineEdit>("txtSMTPPass");
    EXPECT_EQ(pass->text(), QString());
    EXPECT_TRUE(pass->placeholderText().contains(QStringLiteral("cannot be read")));
    Click("btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Setting("smtppass"), saved);

    Open();
    QTest::keyClicks(Find<QLineEdit>("txtSMTPPass"), QStringLiteral("new-pw"));
    Click("btnOK");
    fake.secrets.unprotectError.clear();
    EXPECT_EQ(fake.secrets.Unprotect(Setting("smtppass")).text, QStringLiteral("new-pw"));
}

TEST_F(SettingsDialogTest, DataLocationMovesDatabase) {
    store.PutSetting(QStringLiteral("Marker"), QStringLiteral("here"));
    const QString newDir = dir.File(QStringLiteral("moved"));
    Open();
    fake.shell.browseAnswer = newDir;
    Click("DataBrowseBtn");
    EXPECT_EQ(Find<QLineEdit>("txtDataLoc")->text(), newDir);
    Click("btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->DataMoved());
    EXPECT_EQ(dialog->DataDir(), newDir);
    EXPECT_EQ(store.Path(), newDir + QStringLiteral("/hoardwell.db3"));
    EXPECT_EQ(Setting("Marker"), QStringLiteral("here"));
    // Settings written at OK went with the database.
    EXPECT_EQ(Setting("NumClips"), QStringLiteral("10"));
}

// The move copies on a worker behind a progress dialog: the window's own timers keep running
// while the database is copied.
TEST_F(SettingsDialogTest, DataMoveShowsProgressWhileTheWindowKeepsRunning) {
    const QString newDir = dir.File(QStringLiteral("moved"));
    Open();
    fake.shell.browseAnswer = newDir;
    Click("DataBrowseBtn");
    int ticks = 0;
    bool progressSeen = false;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) {
                progressSeen = true;
            }
        }
    });
    tick.start();
    Click("btnOK");
    tick.stop();
    EXPECT_TRUE(progressSeen);
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(dialog->DataMoved());
    EXPECT_EQ(store.Path(), newDir + QStringLiteral("/hoardwell.db3"));
    EXPECT_TRUE(messages.Shown().isEmpty());
}

TEST_F(SettingsDialogTest, CancelInTheProgressDialogStopsTheCopy) {
    QWidget parent;
    TCopyProgress progress;
    bool ranOnAnotherThread = false;
    const auto main = std::this_thread::get_id();
    const TCopyJob job = [&](TCopyProgress& p) {
        ranOnAnotherThread = std::this_thread::get_id() != main;
        for (int i = 0; i < 2000 && !p.cancel; ++i) {
            p.permille = std::min(i, 900);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return p.cancel ? TCopyOutcome::Cancelled : TCopyOutcome::Done;
    };
    QTimer::singleShot(100, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) {
                if (auto* button = d->findChild<QPushButton*>()) {
                    button->click();  // as the user clicks Cancel
                }
            }
        }
    });
    EXPECT_EQ(RunCopyWithProgress(&parent, job, progress), TCopyOutcome::Cancelled);
    EXPECT_TRUE(ranOnAnotherThread);
    EXPECT_TRUE(progress.cancel);
}

TEST_F(SettingsDialogTest, UnusableDataLocationKeepsDialogOpenAndWritesNothing) {
    QFile plain(dir.File(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    Open();
    const SettingRows before = AllSettings();
    fake.shell.browseAnswer = dir.File(QStringLiteral("plain/data"));
    Click("DataBrowseBtn");
    Click("btnOK");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(messages.Shown().size(), 1);
    EXPECT_EQ(AllSettings(), before);
    EXPECT_EQ(store.Path(), dataDir + QStringLiteral("/hoardwell.db3"));
    EXPECT_FALSE(dialog->DataMoved());
}

TEST_F(SettingsDialogTest, SpellOptionsListInstalledDictionaries) {
    QDir().mkpath(dir.File(QStringLiteral("dicts")));
    for (const char* name : {"de_DE.dic", "de_DE.aff", "en_US.dic", "en_US.aff", "orphan.dic"}) {
        QFile f(dir.File(QStringLiteral("dicts/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(TfrmSpellOptions::InstalledDictionaries(dir.File(QStringLiteral("dicts"))),
              (QStringList{dir.File(QStringLiteral("dicts/de_DE.dic")),
                           dir.File(QStringLiteral("dicts/en_US.dic"))}));
}

}  // namespace
