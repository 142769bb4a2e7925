#include "HelpPages.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kContentsPage = QStringLiteral("index.html");

}  // namespace

const std::vector<THelpTopic>& HelpTopics() {
    static const std::vector<THelpTopic> topics = {
        {10, kContentsPage, QString()},                  // Help > Contents, the toolbar's button
        {50, QStringLiteral("window.html"), QString()},  // F1 in the main window
    };
    return topics;
}

QString FindHelpFolder(const QString& programFolder) {
    if (programFolder.isEmpty()) {
        return {};
    }
    const QDir program(programFolder);
    for (const QString& relative :
         {QStringLiteral("help"), QStringLiteral(HOARDWELL_HELP_FROM_BIN)}) {
        const QString folder = QDir::cleanPath(program.filePath(relative));
        if (QFileInfo::exists(folder + QLatin1Char('/') + kContentsPage)) {
            return folder;
        }
    }
    return {};
}

QUrl HelpPageUrl(const QString& helpFolder, int context) {
    QString page = kContentsPage;
    QString anchor;
    for (const THelpTopic& topic : HelpTopics()) {
        if (topic.context == context) {
            page = topic.page;
            anchor = topic.anchor;
            break;
        }
    }
    QUrl url = QUrl::fromLocalFile(QDir(helpFolder).filePath(page));
    if (!anchor.isEmpty()) {
        url.setFragment(anchor);
    }
    return url;
}

QString OpenHelpTopic(const QString& helpFolder, int context, const THelpOpeners& openers) {
    const QUrl url = helpFolder.isEmpty() ? QUrl() : HelpPageUrl(helpFolder, context);
    if (!url.isValid() || !QFileInfo::exists(url.toLocalFile())) {
        return helpFolder.isEmpty()
                   ? QStringLiteral("The help pages were not found with the program.")
                   : QStringLiteral("The help page \"%1\" was not found.")
                         .arg(QDir::toNativeSeparators(url.toLocalFile()));
    }
    if (openers.builtInBrowser) {
        openers.builtInBrowser(url);
        return {};
    }
    if (!openers.desktop || !openers.desktop(url.toString(QUrl::FullyEncoded))) {
        return QStringLiteral("The help page \"%1\" could not be opened in the desktop's browser.")
            .arg(QDir::toNativeSeparators(url.toLocalFile()));
    }
    return {};
}
