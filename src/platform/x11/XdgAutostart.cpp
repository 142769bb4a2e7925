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

// A desktop-entry string value: backslashes and control characters escaped.
static QString EscapeString(const QString& value) {
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Exec holds the program as one quoted argument, and that line is itself a string value: a
// launcher undoes the string escapes first, then the quoting. The program path may hold
// spaces or reserved characters.
static QString QuoteExec(const QString& command) {
    QString quoted;
    for (const QChar c : command) {
        if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    return EscapeString(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

bool XdgAutostart::Enable(const QString& name, const QString& command) {
    QDir().mkpath(folder_);
    QSaveFile f(EntryPath(name));
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    QString text = QStringLiteral(
                       "[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTryExec=%3\n"
                       "X-GNOME-Autostart-enabled=true\nTerminal=false\n")
                       .arg(name, QuoteExec(command), EscapeString(command));
    f.write(text.toUtf8());
    return f.commit();
}

bool XdgAutostart::Disable(const QString& name) {
    QString path = EntryPath(name);
    return !QFile::exists(path) || QFile::remove(path);
}

}  // namespace platform
