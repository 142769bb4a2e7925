#pragma once
// The text, merge, save and export commands of the main window, composed from the plain
// functions of this folder. Store and image errors propagate to the caller's error guard.
#include <QMetaObject>
#include <QString>
#include <vector>

#include "tools/ClipFiles.h"
#include "tools/ListExport.h"
#include "tools/TextTransforms.h"

class QTextEdit;
class QWidget;
class TClips;
class TEditCache;
class TImageCache;
struct TAddClipResult;
struct TSettings;

namespace tools {

// What the main window lends the clip tools.
class IToolsHost {
  public:
    virtual ~IToolsHost() = default;
    virtual QWidget* DialogParent() = 0;
    // The editor of the Clip tab (`EditView`).
    virtual QTextEdit& EditView() = 0;
    // Makes the Clip tab active, runs tc1Change as a change not from the tab control and
    // gives the editor the focus.
    virtual void ShowClipTab() = 0;
    // The save dialog `sd1` (asks before overwriting) with `filter`, its file name emptied;
    // empty when cancelled.
    virtual QString AskSaveFileName(const QString& filter) = 0;
    // The clips of the selected rows, from the first selected row to the end, in list order.
    virtual std::vector<TMergeSource> SelectedClips() = 0;
    // The category selected in the tree (the default category when none is).
    virtual qint64 CurrentCategoryId() = 0;
    // Shows a clip AddClip has just stored (or appended to) at the top of the list.
    virtual void ClipAdded(const TAddClipResult& result) = 0;
    virtual bool ImagePaneVisible() = 0;
    virtual bool EditorVisible() = 0;
    // The picture shown in the image pane.
    virtual const TImageCache& ShownPicture() = 0;
    // All rows of the list in displayed order, with its eight columns.
    virtual TExportList ListForExport() = 0;
    // The desktop's active-border colour, for the exported table's header.
    virtual QColor ActiveBorderColour() = 0;
    // The entry of the filter the user picked in the last save dialog ("CSV File (*.csv)");
    // empty when unknown.
    virtual QString ChosenFilter() { return {}; }
};

// `fileName` with the extension of `chosenFilter` ("Text File (*.txt)") added when the name
// has none; unchanged when it has one or the filter names no single extension ("*.*").
QString WithFilterExtension(const QString& fileName, const QString& chosenFilter);

inline const QString kTextFilter =
    QStringLiteral("Rich Text Files (*.rtf)|*.RTF|Text Files (*.txt)|*.TXT|All Files (*.*)");
inline const QString kPictureFilter =
    QStringLiteral("Bitmap (*.bmp)|*.BMP|JPEG (*.jpg)|*.JPG|All Files (*.*)");
inline const QString kExportFilter = QStringLiteral(
    "Text File (*.txt)|*.TXT|CSV File (*.csv)|*.CSV|HTML File (*.htm)|*.HTM|All Files (*.*)");

class TClipTools {
  public:
    // `backupFolder` (the data folder) holds the reformat backup.
    TClipTools(IToolsHost& host, TClips& clips, TEditCache& editCache, const TSettings& settings,
               const QString& backupFolder);
    ~TClipTools();
    TClipTools(const TClipTools&) = delete;
    TClipTools& operator=(const TClipTools&) = delete;

    void ChangeCase(TCaseConversion how);
    void ReformatClip();
    // Set by Reformat, cleared by the next change of the editor's text.
    bool ReformatBackupFlag() const { return backupFlag_; }
    // `Undo1`: restores the reformat backup while the flag is set; false otherwise.
    bool Undo1();
    // Deletes a backup left behind (at close).
    void RemoveBackup() { backup_.Remove(); }
    // Where the next backup goes: the data folder once it is known, or after it moved.
    void SetBackupFolder(const QString& folder) {
        backup_.Remove();
        backupFlag_ = false;
        backup_ = TReformatBackup(folder);
    }
    const TReformatBackup& Backup() const { return backup_; }

    void MergeToClip();
    void MergeToFile();
    void SaveAs();
    void ExportCategoryList();

  private:
    void WatchEditor();
    void ReportFileError(const QString& message);

    IToolsHost& host_;
    TClips& clips_;
    TEditCache& editCache_;
    const TSettings& settings_;
    TReformatBackup backup_;
    bool backupFlag_ = false;
    QMetaObject::Connection watch_;
};

}  // namespace tools
