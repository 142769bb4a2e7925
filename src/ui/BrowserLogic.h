#pragma once
// The parts of the built-in browser that need no browser: the address history file, the
// address box's completion and "www." rule, and turning typed text into an address.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace browser {

// Data directory + "/_history".
QString HistoryPath(const QString& dataDir);

// The addresses of the history file in the order of first visit, without blank lines or
// repeats; empty when the file does not exist or cannot be read.
QStringList ReadHistory(const QString& path);

enum class THistoryAppend {
    Added,    // a new line was written
    Present,  // a line already holds exactly this address
    Skipped,  // nothing that could be a line (empty, or holding a line break)
    Failed,   // the file could not be read or written
};

// Appends the address as a new CR LF ended line unless a line already equals it. The file is
// created (owner-only) when missing.
THistoryAppend AppendToHistory(const QString& path, const QString& address);

// The address box's list: sorted without regard to letter case, each address once.
QStringList AddressList(const QStringList& history);

// The text "www." turns into "http://www."; any other text stays as it is.
QString ExpandWww(const QString& text);

// Completion of typed text: the typed text followed by the rest of the first entry that
// begins with it, letter case ignored; empty when there is no such entry or nothing to add.
QString CompleteAddress(const QStringList& entries, const QString& typed);

// The address to open for the text of the address box; invalid for blank text. "example.org"
// becomes an http address, an absolute path a file address.
QUrl AddressFromText(const QString& text);

// An address a clip brought from outside may open only as a web page: http, https or ftp.
bool IsWebAddress(const QUrl& url);

// The text the browser reports and the history keeps for an address: any password removed.
QString AddressText(const QUrl& url);

// The start page: data directory + "/index.html" as a file address.
QUrl StartPageUrl(const QString& dataDir);

// View as HTML: the comments when they mention HTML in any letter case, else the editor's text.
QString ViewAsHtmlSource(const QString& comments, const QString& editorText);

}  // namespace browser
