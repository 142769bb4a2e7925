#include "XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

XdgAutostart::XdgAutostart(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/autostart");
    }
}

QString XdgAutostart::EntryPath(const QString& name) const {
    return folder_ + QLatin1Char('/') + name.toLower() + QStringLiteral(".desktop");
}

bool XdgAutostart::IsEnabled(const QString& name) {
    return QFile::exists(EntryPath(name));
}

static QString QuoteExec(const QString& command) {
    // Desktop-entry quoting: the program path may hold spaces or reserved characters.
    QString quoted = command;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    quoted.replace(QLatin1Char('`'), QStringLiteral("\\`"));
    quoted.replace(QLatin1Char('$'), QStringLiteral("\\$"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool XdgAutostart::Enable(const QString& name, const QString& command) {
    QDir().mkpath(folder_);
    QSaveFile f(EntryPath(name));
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    QString text = QStringLiteral(
                       "[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                       "X-GNOME-Autostart-enabled=true\nTerminal=false\n")
                       .arg(name, QuoteExec(command));
    f.write(text.toUtf8());
    return f.commit();
}

bool XdgAutostart::Disable(const QString& name) {
    QString path = EntryPath(name);
    return !QFile::exists(path) || QFile::remove(path);
}

}  // namespace platform
