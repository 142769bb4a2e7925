// The main window as host of its panes: the category tree, the clip list, the viewer, capture
// and paste delivery call back into it through these.
#include <QApplication>
#include <QCursor>
#include <QInputDialog>
#include <QScreen>
#include <algorithm>

#include "ErrorReport.h"
#include "MainWindow.h"
#include "dialogs/MessageBox.h"
#include "store/Categories.h"
#include "tools/LaunchUrl.h"

// ---- Category tree ------------------------------------------------------------------------

void TfrmMain::LoadClipList(qint64 categoryId) {
    // "HotKey Items Only" holds over category changes and refreshes while it is checked.
    lstDetails_->LoadClipList(categoryId, mnuHKs_ && mnuHKs_->isChecked());
}

int TfrmMain::ClipCount() const {
    return lstDetails_->RowCount();
}

void TfrmMain::ShowFirstClip() {
    if (lstDetails_->RowCount() > 0) {
        lstDetails_->SelectRow(0);
        viewer_->lstDetailsClick();
    }
}

void TfrmMain::ClearClipList() {
    lstDetails_->SetRows({});
}

void TfrmMain::ResetViewer() {
    viewer_->ResetViewer();
}

void TfrmMain::CommitEditor() {
    viewer_->CommitEdits();
}

void TfrmMain::CreateWelcomeClip(qint64 defaultCategoryId) {
    editCache_.SetPlainMode(true);
    editCache_.LoadRtf(WelcomeDocumentRtf());
    const QString text = editCache_.PlainText();
    TAddClipResult result = clips_.AddClip(
        QStringLiteral("Welcome to Hoardwell"), QString::number(text.size()), false, {},
        defaultCategoryId, {}, QStringLiteral("Text"), QStringLiteral("Hoardwell"));
    ShowAddedClip(result, QString::number(defaultCategoryId));
}

QList<qint64> TfrmMain::SelectedClipIds() const {
    return lstDetails_->SelectedClipIds();
}

void TfrmMain::MoveClip(qint64 categoryId, qint64 clipId) {
    clips_.MoveClip(categoryId, clipId);
}

void TfrmMain::MoveClipsToCategory(const QList<qint64>& clipIds, qint64 categoryId) {
    Guarded(this, [&] {
        for (qint64 id : clipIds) {
            clips_.MoveClip(categoryId, id);
        }
        lstDetails_->RemoveClips(clipIds);
        lstDetails_->UpdateStatusText();
        UpdateEmptyTrashCommand();
    });
}

// ---- Clip list ----------------------------------------------------------------------------

void TfrmMain::lstDetailsClick() {
    Guarded(this, [this] { viewer_->lstDetailsClick(); });
}

void TfrmMain::DeleteSelectedClips() {
    QList<int> rows = lstDetails_->SelectedRows();
    if (rows.isEmpty()) {
        return;
    }
    std::sort(rows.begin(), rows.end());
    const qint64 trash = store_.GetSetting(QStringLiteral("TrashCat40")).toLongLong();
    const bool inTrash = etCategories_->CurrentCategory() == trash;
    const int firstRow = rows.first();
    bool deletedForever = false;
    deleting_ = true;
    Guarded(this, [&] {
        // Rows below a removed one move up; walk from the bottom so each index stays valid.
        for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
            const qint64 id = lstDetails_->Model().Row(*it).Id;
            // A list of every category's clips (the filter's hits) holds clips of the Trash
            // too: those go for good, as they do from the Trash's own list.
            bool fromTrash = inTrash;
            if (!fromTrash && lstDetails_->Model().CategoryColumn()) {
                const std::optional<TClipRecord> clip = clips_.ReadClip(id);
                fromTrash = clip && clip->CatID == trash;
            }
            if (fromTrash) {
                clips_.DeleteClipForever(id);
                deletedForever = true;
            } else {
                clips_.MoveClip(trash, id);
                SetEmptyTrashEnabled(true);
            }
            lstDetails_->RemoveClipRow(*it);
            viewer_->ResetViewer();
            pipeline_.ClearLastCapturedText();
        }
    });
    deleting_ = false;
    if (deletedForever) {
        Guarded(this, [this] { RegisterClipHotkeys(); });  // clips gone for good keep no hotkey
    }
    lstDetails_->UpdateStatusText();
    if (inTrash && lstDetails_->RowCount() == 0) {
        SetEmptyTrashEnabled(false);
    }
    if (lstDetails_->RowCount() > 0) {
        lstDetails_->SelectRow(firstRow < lstDetails_->RowCount() ? firstRow : 0);
        viewer_->lstDetailsClick();
    }
}

void TfrmMain::CopySelectedClip() {
    QList<qint64> ids = lstDetails_->SelectedClipIds();
    if (!ids.isEmpty()) {
        CopyClip(ids.first());
    }
}

// ---- Viewer -------------------------------------------------------------------------------

void TfrmMain::CopyClip(qint64 clipId) {
    Guarded(this, [&] { delivery_.CopyClip(QString::number(clipId)); });
}

void TfrmMain::CopyPicture(const TImageCache& picture) {
    Guarded(this, [&] {
        platform::ClipboardWrite content;
        if (picture.Kind() == TImageCache::TKind::Metafile) {
            content.emf = picture.Metafile();
        } else {
            content.bitmap = picture.Bitmap();
        }
        monitor_.SetSkipNextCapture();
        platform_.Clipboard().Write(content);
    });
}

void TfrmMain::LaunchURL(const QString& address) {
    // Only web addresses open; a clip's address comes from outside and may name anything.
    TUrlLaunchers launchers{
        [this](const QUrl& url) {
            platform_.Shell().OpenWithDefaultHandler(url.toString(QUrl::FullyEncoded));
        },
        {}};
    if (webBrowser_) {
        launchers.builtInBrowser = [this](const QUrl& url) {
            webBrowser_->NavigateUrl(url);
            viewer_->SetActiveTab(TClipViewer::kWebTab);
            viewer_->tc1Change(false);
        };
    }
    ::LaunchURL(address, settings_, launchers);
}

void TfrmMain::OpenClipURL(const QString& address) {
    // Launch URL on Select: the browser follows the clip without taking the tab.
    TUrlLaunchers launchers{
        [this](const QUrl& url) {
            platform_.Shell().OpenWithDefaultHandler(url.toString(QUrl::FullyEncoded));
        },
        {}};
    if (webBrowser_) {
        launchers.builtInBrowser = [this](const QUrl& url) { webBrowser_->NavigateUrl(url); };
    }
    ::LaunchURL(address, settings_, launchers);
}

std::optional<QString> TfrmMain::SelectedClipURL() const {
    const int row = lstDetails_->SelectedRow();
    if (row < 0) {
        return std::nullopt;
    }
    return lstDetails_->Model().Row(row).URL;
}

void TfrmMain::SaveTreeState() {
    Guarded(this, [this] { etCategories_->SaveTreeState(); });
}

// ---- Capture ------------------------------------------------------------------------------

bool TfrmMain::MainWindowInFront() {
    // Asked of the desktop, not of Qt: Qt keeps a window active for a while after it lost the
    // focus, and a copy made in the window just activated would be taken for our own.
    return isVisible() && platform_.Windows().Foreground() == winId();
}

QString TfrmMain::DefaultCategoryId() {
    return store_.GetSetting(QStringLiteral("DefCat40"));
}

void TfrmMain::ShowAddedClip(const TAddClipResult& result, const QString& categoryId) {
    // Inserting the row may show it already; the offer holds until this call ends.
    viewer_->OfferPicture(result.ClipId, result.Picture);
    struct TWithdraw {
        TClipViewer& viewer;
        ~TWithdraw() { viewer.OfferPicture(0, QImage()); }
    } withdraw{*viewer_};
    if (result.Appended) {
        // The grown clip may be on screen, whatever the list shows: an edit of its old text
        // would later be written over the addition.
        viewer_->ReloadLoadedClip(result.ClipId);
    }
    if (etCategories_->CurrentCategory() != categoryId.toLongLong()) {
        return;
    }
    const TClipRecord& c = result.Clip;
    if (!result.Appended) {
        // Inserting the row shows it; a second showing would open its address twice.
        lstDetails_->InsertNewClipRow(c.Name, QString::number(c.Size), c.Date, c.Window, c.Type,
                                      c.URL, result.ClipId);
        return;
    }
    int row = lstDetails_->Model().RowOfClip(result.ClipId);
    if (row >= 0) {
        lstDetails_->SelectRow(row);
    }
    viewer_->lstDetailsClick();
}

void TfrmMain::ForgetShownRow() {
    lstDetails_->SetLastShownIndex(-1);
}

void TfrmMain::ResumeWindowTracker() {
    // The end of a capture: the picture it decoded can go once things are quiet.
    capturesRunning_ = std::max(0, capturesRunning_ - 1);
    memoryTimer_.start();
    if (creationComplete_ && !closing_) {
        windowTracker_.Resume();
    }
}

void TfrmMain::SendKeystrokes(const QString& keys) {
    TPickerHotkeyRelease release(clipHotkeys_);
    // The Ctrl of the copy that brought the clip in may still be down.
    sender_.ReleaseHeldModifiers();
    sender_.SendKeyString(keys);
}

void TfrmMain::ShowError(const QString& message) {
    ReportError(this, message);
}

// ---- Paste delivery -----------------------------------------------------------------------

bool TfrmMain::IsOwnWindow(platform::WinId w) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->testAttribute(Qt::WA_WState_Created) && top->winId() == w) {
            return true;
        }
    }
    return false;
}

void TfrmMain::SetEditorsReadOnly(bool on) {
    viewer_->setEnabled(!on);
}

// ---- Paste picker -------------------------------------------------------------------------

QPoint TfrmMain::MousePosition() {
    return QCursor::pos();
}

QRect TfrmMain::ScreenRect(QPoint at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->geometry() : QRect();
}

void TfrmMain::HideMainWindow() {
    if (!isVisible() || isMinimized()) {
        return;
    }
    if (platform_.NotificationArea().Available()) {
        hide();
        hiddenToTray_ = true;
    } else {
        showMinimized();  // a hidden window could not come back without a notification area
    }
}

// ---- Commands -----------------------------------------------------------------------------

void TfrmMain::NewManualEntry() {
    Guarded(this, [this] {
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("ManualEntryTitle"));
        ask.setWindowTitle(QStringLiteral("Hoardwell"));
        ask.setLabelText(QStringLiteral("Please enter a title for your new entry :"));
        ask.setInputMode(QInputDialog::TextInput);
        ask.setTextValue(QStringLiteral("Hoardwell Note"));
        if (hwui::ExecDialog(ask) != QDialog::Accepted) {
            return;
        }
        const QString title = ask.textValue();
        editCache_.SetPlainMode(false);
        editCache_.SetDefaultFont(settings_.DefFont, settings_.DefSize);
        editCache_.SetPlainText(
            QStringLiteral("Edit this item. Press the Save button above to save it."));
        lstDetails_->clearSelection();
        lstDetails_->SetLastShownIndex(-1);
        const qint64 category = CurrentOrDefaultCategory();
        // A new entry is always a clip of its own: in append mode the hint would otherwise be
        // added to the text of the category's newest clip.
        const bool append = clips_.AppendMode();
        clips_.SetAppendMode(false);
        TAddClipResult result;
        try {
            result = clips_.AddClip(title, QStringLiteral("0"), false, {}, category, {},
                                    QStringLiteral("Text"), QStringLiteral("Hoardwell"));
        } catch (...) {
            clips_.SetAppendMode(append);
            throw;
        }
        clips_.SetAppendMode(append);
        ShowAddedClip(result, QString::number(category));
        if (viewer_->LoadedClipId() == result.ClipId) {
            // Ready for typing over the hint.
            viewer_->SetActiveTab(TClipViewer::kClipTab);
            viewer_->tc1Change(false);
            viewer_->EditView->setFocus(Qt::OtherFocusReason);
            viewer_->EditView->selectAll();
        }
    });
}
