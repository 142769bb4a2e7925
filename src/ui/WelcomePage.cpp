#include "WelcomePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

QString WelcomePageHtml() {
    return QStringLiteral(
        "<!DOCTYPE html>\n"
        "<html>\n<head><meta charset=\"utf-8\"><title>Welcome to Hoardwell</title></head>\n"
        "<body>\n"
        "<h1 style=\"color: navy; font-family: Arial, sans-serif\">Welcome to Hoardwell</h1>\n"
        "<p>Thank you for choosing Hoardwell to keep everything you copy.</p>\n"
        "<ul>\n"
        "<li><a href=\"https://hoardwell.example.org/\">The Hoardwell web site</a></li>\n"
        "<li><a href=\"https://vornex.example.org/\">VORNEX, the makers of Hoardwell</a></li>\n"
        "<li><a href=\"https://hoardwell.example.org/support\">Hoardwell support</a></li>\n"
        "</ul>\n"
        "</body>\n</html>\n");
}

QString EnsureWelcomePage(const QString& dataDir) {
    const QString path = dataDir + QStringLiteral("/index.html");
    if (QFileInfo::exists(path)) {
        return path;  // the user's own start page is never replaced
    }
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(WelcomePageHtml().toUtf8());
        f.commit();
    }
    return path;
}

QStringList ReadBrowserHistory(const QString& dataDir) {
    QStringList lines;
    QFile f(dataDir + QStringLiteral("/_history"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return lines;
    }
    QTextStream in(&f);
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        if (!line.isEmpty()) {
            lines << line;
        }
    }
    return lines;
}
