#pragma once
// The help: HTML pages in a "help" folder that ships with the program, one page a topic, and
// the page each help context of the program opens.

#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

struct THelpTopic {
    int context;
    QString page;    // file name inside the help folder
    QString anchor;  // an element id on that page; empty for the top of the page
};

// Every help context the program opens, with its page.
const std::vector<THelpTopic>& HelpTopics();

// The help folder of a program that lives in `programFolder`: "help" beside it (a build tree,
// or a program unpacked in one folder), else the shared data folder of an installed tree
// ("../share/hoardwell/help" from "bin"). Empty when neither holds the contents page.
QString FindHelpFolder(const QString& programFolder);

// The page for `context` in `helpFolder`, with its anchor; the contents page for a context
// that has no page of its own.
QUrl HelpPageUrl(const QString& helpFolder, int context);

struct THelpOpeners {
    // Shows a page in the built-in browser; empty when the program has none.
    std::function<void(const QUrl&)> builtInBrowser;
    // Hands a page to the desktop's browser; false when that failed.
    std::function<bool(const QString&)> desktop;
};

// Opens the page of `context`: in the built-in browser when there is one, else through the
// desktop. Returns the message for the user when the help cannot be shown, else nothing.
QString OpenHelpTopic(const QString& helpFolder, int context, const THelpOpeners& openers);
