// The main window's commands that open dialogs or hand work to the clip tools, and the two
// adapters through which the clip tools and the search dialog see the window.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollArea>
#include <QTabBar>

#include "ErrorReport.h"
#include "MainAdapters.h"
#include "MainWindow.h"
#include "dialogs/MessageBox.h"
#include "rules/FilterClips.h"
#include "store/Backup.h"
#include "store/Retention.h"
#include "tools/ClipTools.h"
#include "tools/FindDialog.h"
#include "tools/FindInClip.h"
#include "ui/AboutDialog.h"
#include "ui/HelpPages.h"
#include "ui/PropertiesDialog.h"
#include "ui/SettingsDialog.h"
#include "ui/SpellCheck.h"

void TfrmMain::CreateCommandHelpers() {
    toolsHost_ = std::make_unique<TToolsHost>(*this);
    // The data folder is not known yet: start-up names it (SetBackupFolder).
    tools_ =
        std::make_unique<tools::TClipTools>(*toolsHost_, clips_, editCache_, settings_, QString());
    searchHost_ = std::make_unique<TSearchHost>(*this);
    printHost_ = std::make_unique<TPrintHost>(*this);
    printing_ = std::make_unique<TPrinting>(*printHost_, clips_);
    captureHost_ = std::make_unique<TCaptureHost>(*this);
    screenCapture_ = std::make_unique<TScreenCapture>(*captureHost_, &platform_.Clipboard());
    findInClip_ = std::make_unique<tools::TFindInClip>(
        *viewer_->EditView,
        [this] {
            viewer_->SetActiveTab(TClipViewer::kClipTab);
            viewer_->tc1Change(false);
        },
        this);
}

qint64 TfrmMain::CurrentOrDefaultCategory() {
    const qint64 current = etCategories_->CurrentCategory();
    return current > 0 ? current : DefaultCategoryId().toLongLong();
}

// ---- Commands -------------------------------------------------------------------------------

bool TfrmMain::URLOnSelect() const {
    return mnuURLOnSelect_ && mnuURLOnSelect_->isChecked();
}

void TfrmMain::RestoreReformatBackup() {
    Run([this] { tools_->Undo1(); });
}

void TfrmMain::OpenClipProperties() {
    mnuPropClick();
}

void TfrmMain::mnuPropClick() {
    const int row = lstDetails_->SelectedRow();
    if (row < 0) {
        return;
    }
    const qint64 id = lstDetails_->Model().Row(row).Id;
    // The dialog reads and rewrites the notes: typed comments must be in the store first.
    viewer_->CommitEdits();
    const std::optional<TClipPropertiesSaved> saved = TfrmProperties::Execute(
        store_, id, this, [this] { RegisterClipHotkeys(); }, &platform_.Hotkeys());
    if (!saved) {
        return;
    }
    const int now = lstDetails_->Model().RowOfClip(id);
    if (now >= 0) {
        lstDetails_->Model().SetTexts(now, saved->name.trimmed(), saved->window.trimmed(),
                                      saved->url.trimmed(), saved->hotkeyChars);
    }
    viewer_->NotesStored(id, saved->notes);
}

void TfrmMain::mnuHKsClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    lstDetails_->LoadClipList(etCategories_->CurrentCategory(), mnuHKs_->isChecked());
}

void TfrmMain::Refresh() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    struct TRestore {
        TfrmMain& w;
        ~TRestore() {
            w.setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{*this};
    etCategories_->SaveTreeState();
    etCategories_->LoadCategories();
    etCategories_->SelectDefaultCategory();
}

void TfrmMain::BackupDatabase1Click() {
    const QString folder = BackupDatabase(dataDir_, store_, settings_.NumBaks);
    hwui::Inform(this, BackupReportText(dataDir_, folder));
}

void TfrmMain::SetEmptyTrashEnabled(bool on) {
    mnuEmptyTrash_->setEnabled(on);
    if (QAction* button = Command(QStringLiteral("ToolbarButton979"))) {
        button->setEnabled(on);
    }
}

void TfrmMain::EmptyTrash1Click() {
    const qint64 trash = store_.GetSetting(QStringLiteral("TrashCat40")).toLongLong();
    const bool emptied = EmptyTrashConfirmed(store_, trash, [this](const QString& question) {
        return hwui::Ask(this, hwui::Kind::Confirmation, question, hwui::Buttons::YesNo,
                         hwui::Answer::Yes) == hwui::Answer::Yes;
    });
    if (!emptied) {
        return;
    }
    RegisterClipHotkeys();  // the keys of the removed clips are free again
    SetEmptyTrashEnabled(false);
    if (etCategories_->CurrentCategory() == trash) {
        lstDetails_->LoadClipList(trash, mnuHKs_->isChecked());
        viewer_->ResetViewer();
    }
}

void TfrmMain::Find1Click() {
    tools::TfrmFind dialog(store_, *searchHost_, this);
    searchHost_->SetListHandlersSilent(true);
    struct TRestore {
        TSearchHost& host;
        ~TRestore() { host.SetListHandlersSilent(false); }
    } restore{*searchHost_};
    hwui::ExecDialog(dialog);
}

void TfrmMain::FindInClip(bool replace) {
    QPointer<tools::TFindReplaceDialog>& dialog = replace ? replaceDialog_ : findDialog_;
    if (!dialog) {
        dialog = new tools::TFindReplaceDialog(replace, *findInClip_, this);
    }
    dialog->Open(replace ? viewer_->EditView->textCursor().selectedText() : QString());
}

void TfrmMain::FilterSelectedClips() {
    const QList<qint64> ids = lstDetails_->SelectedClipIds();
    if (ids.isEmpty()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<qint64> moved;
    try {
        moved = ::FilterSelectedClips({store_,
                                       rulesSwitch_,
                                       DefaultCategoryId(),
                                       QString::number(etCategories_->CurrentCategory()),
                                       {}},
                                      ids);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (!moved.isEmpty()) {
        lstDetails_->RemoveClips(moved);
        lstDetails_->UpdateStatusText();
        viewer_->ResetViewer();
    }
}

void TfrmMain::LaunchSelectedURL() {
    const int row = lstDetails_->SelectedRow();
    if (row < 0) {
        return;
    }
    const QString url = lstDetails_->Model().Row(row).URL.trimmed();
    if (!url.isEmpty()) {
        LaunchURL(url);  // the built-in browser takes the tab, unlike Launch URL on Select
    }
}

void TfrmMain::OpenHelp(int context) {
    if (helpFolder_.isEmpty()) {
        helpFolder_ = FindHelpFolder(platform_.Shell().ProgramFolder());
    }
    THelpOpeners openers;
    openers.desktop = [this](const QString& page) {
        return platform_.Shell().OpenWithDefaultHandler(page);
    };
    if (webBrowser_) {
        openers.builtInBrowser = [this](const QUrl& page) {
            webBrowser_->NavigateUrl(page);
            viewer_->SetActiveTab(TClipViewer::kWebTab);
            viewer_->tc1Change(false);
        };
    }
    const QString problem = OpenHelpTopic(helpFolder_, context, openers);
    if (!problem.isEmpty()) {
        hwui::Inform(this, problem);
    }
}

void TfrmMain::ShowAbout() {
    TAboutInfo info;
    info.version = ProgramVersion();
    info.browserVersion = webBrowser_ ? BrowserEngineVersion() : QString();
    info.copiesMade = monitor_.CopiesMade();
    info.residentBytes = ResidentMemoryBytes();
    info.dataDir = dataDir_;
    TfrmAbout about(info, this);
    aboutOpen_ = true;
    hwui::ExecDialog(about);
    aboutOpen_ = false;
}

void TfrmMain::Options2Click() {
    const qint64 defCat = DefaultCategoryId().toLongLong();
    const qint64 trash = store_.GetSetting(QStringLiteral("TrashCat40")).toLongLong();
    TPurgeOptions defRule = ReadPurgeRule(store_, defCat);
    TPurgeOptions trashRule = ReadPurgeRule(store_, trash);

    TOptionsContext context{
        .store = store_,
        .platform = platform_,
        .settings = settings_,
        .dataDir = dataDir_,
        .programPath = QApplication::applicationFilePath(),
        .browserAvailable = browserAvailable_,
        .autoExpand = autoExpand_,
        .imageScale = imageScale_,
        .clearBrowserHistory =
            [this] {
                if (webBrowser_) {
                    webBrowser_->ClearHistoryList();
                }
            },
        .unregisterPickerHotkey = [this] { clipHotkeys_.ReleasePickerHotkey(); },
        .chooseWavFile = {}};

    optionsOpen_ = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{optionsOpen_};
    QString newDir;
    // The dialog may move the data folder: no second connection may write to the old file
    // meanwhile. The indexer goes on from where it stopped afterwards.
    StopSearchIndex();
    struct TRestartIndex {
        TfrmMain& w;
        ~TRestartIndex() { w.StartSearchIndex(); }
    } restartIndex{*this};
    {
        TfrmSettings dialog(context, defRule, trashRule, this);
        hwui::ExecDialog(dialog);
        if (dialog.DataMoved()) {
            newDir = dialog.DataDir();
        }
    }
    if (!newDir.isEmpty()) {
        dataDir_ = newDir;
        tools_->SetBackupFolder(dataDir_);
    }
    WritePurgeRule(store_, defCat, defRule);
    WritePurgeRule(store_, trash, trashRule);
    LoadSettings({store_, platform_.Registry(), platform_.Secrets(), browserAvailable_}, settings_,
                 *this);
    ApplyListSettings();
    LoadSpellChecker();
}

void TfrmMain::LoadSpellChecker() {
    QString dic = store_.GetSetting(kSpellDictionarySetting);
    if (dic.isEmpty() || !QFileInfo::exists(dic)) {
        dic = kDefaultDicPath;
    }
    QString aff = dic;
    aff.replace(aff.size() - 4, 4, QStringLiteral(".aff"));
    viewer_->SetSpellChecker(nullptr);
    spellChecker_ =
        std::make_unique<TSpellChecker>(aff, dic, QDir(dataDir_).filePath(kPersonalWordsFile));
    viewer_->SetSpellChecker(spellChecker_.get());
}
