#include "tools/ClipTools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextEdit>

#include "dialogs/MessageBox.h"
#include "store/Clips.h"
#include "store/EditCache.h"
#include "store/ImageCache.h"
#include "store/Settings.h"

namespace tools {

QString WithFilterExtension(const QString& fileName, const QString& chosenFilter) {
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) {
        return fileName;
    }
    static const QRegularExpression kPattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = kPattern.match(chosenFilter);
    if (!match.hasMatch()) {
        return fileName;
    }
    QString name = fileName;
    if (!name.endsWith(u'.')) {
        name += u'.';
    }
    return name + match.captured(1).toLower();
}

TClipTools::TClipTools(IToolsHost& host, TClips& clips, TEditCache& editCache,
                       const TSettings& settings, const QString& backupFolder)
    : host_(host),
      clips_(clips),
      editCache_(editCache),
      settings_(settings),
      backup_(backupFolder) {}

TClipTools::~TClipTools() {
    QObject::disconnect(watch_);
}

void TClipTools::ReportFileError(const QString& message) {
    hwui::Error(host_.DialogParent(), message);
}

void TClipTools::WatchEditor() {
    // The flag lives until the editor's text next changes, whatever changes it. The watch is
    // made after the scan, so Reformat's own edits do not count.
    QObject::disconnect(watch_);
    QTextEdit& editor = host_.EditView();
    watch_ = QObject::connect(editor.document(), &QTextDocument::contentsChanged, &editor, [this] {
        backupFlag_ = false;
        QObject::disconnect(watch_);
    });
}

void TClipTools::ChangeCase(TCaseConversion how) {
    host_.ShowClipTab();
    ApplyCaseConversion(host_.EditView(), how);
}

void TClipTools::ReformatClip() {
    QTextEdit& editor = host_.EditView();
    const QString error = backup_.Save(*editor.document());
    if (!error.isEmpty()) {
        ReportFileError(error);
        return;
    }
    host_.ShowClipTab();
    ReformatDocument(*editor.document());
    backupFlag_ = true;
    WatchEditor();
}

bool TClipTools::Undo1() {
    if (!backupFlag_) {
        return false;
    }
    QObject::disconnect(watch_);
    backupFlag_ = false;
    return backup_.Restore(*host_.EditView().document());
}

void TClipTools::MergeToClip() {
    const std::vector<TMergeSource> sources = host_.SelectedClips();
    if (sources.empty()) {
        return;
    }
    const QString merged =
        BuildMergedText(clips_, editCache_, sources, settings_.DefFont, settings_.DefSize);
    const TAddClipResult result =
        clips_.AddClip(QStringLiteral("Merged Clip"), QString::number(merged.size()), false, {},
                       host_.CurrentCategoryId(), {}, cliptype::kText, QStringLiteral("Hoardwell"));
    host_.ClipAdded(result);
    host_.ShowClipTab();
}

void TClipTools::MergeToFile() {
    const std::vector<TMergeSource> sources = host_.SelectedClips();
    if (sources.empty()) {
        return;
    }
    const QString merged =
        BuildMergedText(clips_, editCache_, sources, settings_.DefFont, settings_.DefSize);
    const QString name =
        WithFilterExtension(host_.AskSaveFileName(kTextFilter), host_.ChosenFilter());
    if (name.isEmpty()) {
        return;
    }
    const QString error = WriteTextOrRtf(name, editCache_.Document(), merged);
    if (!error.isEmpty()) {
        ReportFileError(error);
    }
}

void TClipTools::SaveAs() {
    QString error;
    if (host_.ImagePaneVisible()) {
        const QString name =
            WithFilterExtension(host_.AskSaveFileName(kPictureFilter), host_.ChosenFilter());
        if (name.isEmpty()) {
            return;
        }
        error = SavePicture(name, host_.ShownPicture());
    } else if (host_.EditorVisible()) {
        const QString name =
            WithFilterExtension(host_.AskSaveFileName(kTextFilter), host_.ChosenFilter());
        if (name.isEmpty()) {
            return;
        }
        const QTextDocument& doc = *host_.EditView().document();
        error = WriteTextOrRtf(name, doc, TEditCache::PlainTextOf(doc));
    }
    if (!error.isEmpty()) {
        ReportFileError(error);
    }
}

void TClipTools::ExportCategoryList() {
    const QString name =
        WithFilterExtension(host_.AskSaveFileName(kExportFilter), host_.ChosenFilter());
    if (name.isEmpty()) {
        return;
    }
    THtmlOptions options;
    options.HeaderColour = host_.ActiveBorderColour();
    options.DisableURLs = settings_.DisableURLs == QLatin1String("1");
    QString error;
    switch (ExportList(name, host_.ListForExport(), options, &error)) {
        case TExportResult::CannotCreate:
            ReportFileError(error);
            break;
        case TExportResult::UnknownExtension:
            ReportFileError(QStringLiteral("Nothing was exported to \"%1\": the file name must "
                                           "end in .txt, .csv, .htm or .html, which choose the "
                                           "format.")
                                .arg(QDir::toNativeSeparators(name)));
            break;
        case TExportResult::NothingToWrite:
            hwui::Inform(host_.DialogParent(),
                         QStringLiteral("The list holds no clips: nothing was exported."));
            break;
        case TExportResult::Written:
            break;
    }
}

}  // namespace tools
