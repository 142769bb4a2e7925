#pragma once
// The command line: what `hoardwell ARGS...` asks for, the help text, and the words a command
// travels in to the running copy (which checks them with the same parser).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace cli {

// A command with its checked arguments.
struct TCliRequest {
    QString command;  // "add", "list", ... as typed
    bool json = false;
    bool local = false;  // -LOCAL: the program folder holds the data
    // add, search: the words, joined by single spaces.
    QString text;
    bool textFromStdin = false;  // add without words, or with "-"
    // add, list: --category; hasCategory tells an empty name from none.
    QString category;
    bool hasCategory = false;
    qint64 limit = 0;  // list: --limit; 0 is no limit
    qint64 id = 0;     // read, copy, paste, type
    bool rtf = false;
    bool html = false;
    QString imageFile;    // read --image FILE
    QString imageFormat;  // from FILE's suffix: "png", "bmp", "jpg", ... or "emf"
    QStringList in;       // search --in: "text", "name", "window", "url", "comments"
    QString mode;         // capture: "on", "off", "toggle"
};

struct TParsedCommandLine {
    enum class Kind {
        Start,    // no command: start the program (or bring the running one forward)
        Help,     // --help
        Version,  // --version
        Command,
        Usage,  // wrong use: `problem` says why
    };
    Kind kind = Kind::Start;
    TCliRequest request;
    QString problem;
    bool json = false;  // --json was given, also for a usage error
};

// `args` without the program's name. Switches before any command that are not ours (the
// desktop session's, the toolkit's) start the program as before.
TParsedCommandLine ParseCommandLine(const QStringList& args);

QString HelpText();
QString VersionText();  // "Hoardwell 4.0.0"

// Commands that change something need the running copy; the others can read the store.
bool ChangesSomething(const QString& command);

// The words of a checked request as the running copy receives them (the head of the
// request); add's text travels as the body.
QByteArray RequestHead(const TCliRequest& request);
// The request a head describes, checked as the command line is; Usage with the reason when
// it is malformed.
TParsedCommandLine RequestFromHead(const QByteArray& head);

}  // namespace cli
