#pragma once
#include <QString>
#include <QStringList>

// The built-in browser's start page: data directory + "/index.html", written with a welcome
// page only when missing. Answers the page's path.
QString EnsureWelcomePage(const QString& dataDir);
QString WelcomePageHtml();

// The browser's address history, data directory + "/_history", one address a line; empty
// when the file does not exist.
QStringList ReadBrowserHistory(const QString& dataDir);
