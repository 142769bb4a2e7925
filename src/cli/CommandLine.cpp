#include "CommandLine.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>

namespace cli {

namespace {

const QStringList kCommands = {
    QStringLiteral("add"),    QStringLiteral("list"),    QStringLiteral("read"),
    QStringLiteral("search"), QStringLiteral("copy"),    QStringLiteral("paste"),
    QStringLiteral("type"),   QStringLiteral("show"),    QStringLiteral("hide"),
    QStringLiteral("picker"), QStringLiteral("capture"), QStringLiteral("quit"),
};
const QStringList kScopes = {QStringLiteral("text"), QStringLiteral("name"),
                             QStringLiteral("window"), QStringLiteral("url"),
                             QStringLiteral("comments")};
const QStringList kImageFormats = {QStringLiteral("png"), QStringLiteral("bmp"),
                                   QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("emf")};
// The longest list a `list` can ask for; more is a typing error.
constexpr qint64 kMaxLimit = 1000000000;

// A whole positive decimal number, digits only; 0 for anything else.
qint64 PositiveNumber(const QString& text, qint64 max) {
    if (text.isEmpty() || text.size() > 18) {
        return 0;
    }
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return 0;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value <= max ? value : 0;
}

struct TOptionRule {
    QString name;
    bool takesValue;
};

// Which options each command takes.
QList<TOptionRule> OptionsOf(const QString& command) {
    QList<TOptionRule> options = {{QStringLiteral("--json"), false}};
    if (command == QLatin1String("add")) {
        options << TOptionRule{QStringLiteral("--category"), true};
    } else if (command == QLatin1String("list")) {
        options << TOptionRule{QStringLiteral("--category"), true}
                << TOptionRule{QStringLiteral("--limit"), true};
    } else if (command == QLatin1String("read")) {
        options << TOptionRule{QStringLiteral("--rtf"), false}
                << TOptionRule{QStringLiteral("--html"), false}
                << TOptionRule{QStringLiteral("--image"), true};
    } else if (command == QLatin1String("search")) {
        options << TOptionRule{QStringLiteral("--in"), true};
    }
    return options;
}

TParsedCommandLine Usage(const QString& problem, bool json) {
    TParsedCommandLine parsed;
    parsed.kind = TParsedCommandLine::Kind::Usage;
    parsed.problem = problem;
    parsed.json = json;
    return parsed;
}

// The command's own words after its name, checked.
TParsedCommandLine ParseCommand(const QString& command, const QStringList& rest, bool json,
                                bool local) {
    TCliRequest r;
    r.command = command;
    // Known before anything can go wrong, so that a usage error answers in JSON too.
    const qsizetype end = rest.indexOf(QStringLiteral("--"));
    const qsizetype jsonAt = rest.indexOf(QStringLiteral("--json"));
    r.json = json || (jsonAt >= 0 && (end < 0 || jsonAt < end));
    r.local = local;
    QStringList words;
    QSet<QString> seen;
    const QList<TOptionRule> known = OptionsOf(command);
    bool optionsEnded = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString& arg = rest[i];
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            words << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("-LOCAL")) {
            r.local = true;
            continue;
        }
        if (arg == QLatin1String("-local")) {
            continue;  // not the switch, and never was
        }
        QString name = arg;
        std::optional<QString> value;
        if (const qsizetype eq = arg.indexOf(QLatin1Char('='));
            eq > 0 && arg.startsWith(QLatin1String("--"))) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
        }
        const auto option = std::find_if(known.begin(), known.end(),
                                         [&name](const TOptionRule& s) { return s.name == name; });
        if (option == known.end()) {
            return Usage(QStringLiteral("\"%1\" takes no option \"%2\"").arg(command, name), json);
        }
        if (option->takesValue && !value) {
            if (i + 1 >= rest.size()) {
                return Usage(QStringLiteral("%1 needs a value").arg(name), json);
            }
            value = rest[++i];
        } else if (!option->takesValue && value) {
            return Usage(QStringLiteral("%1 takes no value").arg(name), json);
        }
        if (seen.contains(name)) {
            return Usage(QStringLiteral("%1 is given twice").arg(name), json);
        }
        seen.insert(name);
        if (name == QLatin1String("--json")) {
            r.json = true;
        } else if (name == QLatin1String("--category")) {
            r.category = value->trimmed();
            r.hasCategory = true;
            if (r.category.isEmpty()) {
                return Usage(QStringLiteral("--category needs a category name"), r.json);
            }
        } else if (name == QLatin1String("--limit")) {
            r.limit = PositiveNumber(*value, kMaxLimit);
            if (r.limit == 0) {
                return Usage(QStringLiteral("--limit needs a whole number from 1 to %1, not \"%2\"")
                                 .arg(kMaxLimit)
                                 .arg(*value),
                             r.json);
            }
        } else if (name == QLatin1String("--rtf")) {
            r.rtf = true;
        } else if (name == QLatin1String("--html")) {
            r.html = true;
        } else if (name == QLatin1String("--image")) {
            r.imageFile = *value;
            r.imageFormat = QFileInfo(*value).suffix().toLower();
            if (value->isEmpty() || !kImageFormats.contains(r.imageFormat)) {
                return Usage(QStringLiteral("--image needs a file name ending in .png, .bmp, .jpg "
                                            "or .emf, not \"%1\"")
                                 .arg(*value),
                             r.json);
            }
        } else if (name == QLatin1String("--in")) {
            r.in = value->split(QLatin1Char(','));
            for (QString& scope : r.in) {
                scope = scope.trimmed().toLower();
                if (!kScopes.contains(scope)) {
                    return Usage(QStringLiteral("--in takes a list of text, name, window, url and "
                                                "comments, not \"%1\"")
                                     .arg(*value),
                                 r.json);
                }
            }
            r.in.removeDuplicates();
        }
    }

    auto wantWords = [&](qsizetype n, const QString& what) -> std::optional<TParsedCommandLine> {
        if (words.size() != n) {
            return Usage(n == 0 ? QStringLiteral("\"%1\" takes no %2").arg(command, words.value(0))
                                : QStringLiteral("\"%1\" needs %2").arg(command, what),
                         r.json);
        }
        return std::nullopt;
    };
    if (command == QLatin1String("add")) {
        r.textFromStdin = words.isEmpty() || words == QStringList{QStringLiteral("-")};
        if (!r.textFromStdin) {
            r.text = words.join(QLatin1Char(' '));
        }
    } else if (command == QLatin1String("search")) {
        r.text = words.join(QLatin1Char(' '));
        if (r.text.isEmpty()) {
            return Usage(QStringLiteral("\"search\" needs the text to look for"), r.json);
        }
        if (r.in.isEmpty()) {
            r.in = {QStringLiteral("text")};
        }
    } else if (command == QLatin1String("read") || command == QLatin1String("copy") ||
               command == QLatin1String("paste") || command == QLatin1String("type")) {
        if (auto usage = wantWords(1, QStringLiteral("one clip id"))) {
            return *usage;
        }
        r.id = PositiveNumber(words[0], std::numeric_limits<qint64>::max());
        if (r.id == 0) {
            return Usage(QStringLiteral("\"%1\" is no clip id (a whole number as `list` shows)")
                             .arg(words[0]),
                         r.json);
        }
        if (int(r.rtf) + int(r.html) + int(!r.imageFile.isEmpty()) > 1) {
            return Usage(QStringLiteral("--rtf, --html and --image go one at a time"), r.json);
        }
    } else if (command == QLatin1String("capture")) {
        if (auto usage = wantWords(1, QStringLiteral("on, off or toggle"))) {
            return *usage;
        }
        r.mode = words[0];
        if (r.mode != QLatin1String("on") && r.mode != QLatin1String("off") &&
            r.mode != QLatin1String("toggle")) {
            return Usage(
                QStringLiteral("\"capture\" needs on, off or toggle, not \"%1\"").arg(r.mode),
                r.json);
        }
    } else if (auto usage = wantWords(0, QString())) {
        return *usage;
    }
    TParsedCommandLine parsed;
    parsed.kind = TParsedCommandLine::Kind::Command;
    parsed.request = r;
    parsed.json = r.json;
    return parsed;
}

}  // namespace

TParsedCommandLine ParseCommandLine(const QStringList& args) {
    bool local = false;
    bool json = false;
    qsizetype i = 0;
    for (; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("-LOCAL")) {
            local = true;
        } else if (arg == QLatin1String("-local") || arg == QLatin1String("--json")) {
            json = json || arg == QLatin1String("--json");
        } else {
            break;
        }
    }
    if (i == args.size()) {
        if (json) {
            return Usage(QStringLiteral("--json goes with a command"), json);
        }
        return {};  // start, or bring the running copy forward
    }
    const QString& first = args[i];
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        TParsedCommandLine parsed;
        parsed.kind = TParsedCommandLine::Kind::Help;
        return parsed;
    }
    if (first == QLatin1String("--version")) {
        TParsedCommandLine parsed;
        parsed.kind = TParsedCommandLine::Kind::Version;
        return parsed;
    }
    if (first.startsWith(QLatin1Char('-'))) {
        if (json) {
            return Usage(QStringLiteral("--json goes with a command"), json);
        }
        // The toolkit's and the session manager's switches (-session, -display, ...).
        return {};
    }
    if (!kCommands.contains(first)) {
        return Usage(QStringLiteral("there is no command \"%1\"").arg(first),
                     json || args.contains(QStringLiteral("--json")));
    }
    const QStringList rest = args.mid(i + 1);
    if (rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h"))) {
        TParsedCommandLine parsed;
        parsed.kind = TParsedCommandLine::Kind::Help;
        return parsed;
    }
    return ParseCommand(first, rest, json, local);
}

bool ChangesSomething(const QString& command) {
    return command != QLatin1String("list") && command != QLatin1String("read") &&
           command != QLatin1String("search");
}

QString VersionText() {
    return QStringLiteral("Hoardwell " HOARDWELL_VERSION);
}

QString HelpText() {
    return QStringLiteral(
        "Usage: hoardwell [-LOCAL] [COMMAND [OPTIONS] [ARGUMENTS]]\n"
        "\n"
        "Without a command, starts Hoardwell, or brings the running one to the front.\n"
        "With one, asks the running Hoardwell; list, read and search also work when\n"
        "it is not running (the clip database is then only read).\n"
        "\n"
        "Commands:\n"
        "  add [TEXT...] [--category NAME]   store TEXT (standard input when none or -)\n"
        "                                    as a new clip, as a copy from the window\n"
        "                                    \"Hoardwell\" would be stored\n"
        "  list [--category NAME] [--limit N]\n"
        "                                    clips, newest first: id, type, date, name\n"
        "                                    (without --category all but the Trash)\n"
        "  read ID [--rtf | --html | --image FILE]\n"
        "                                    the clip's plain text; its RTF; the HTML kept\n"
        "                                    in its comments; its picture written to FILE\n"
        "                                    (.png, .bmp, .jpg; .emf for a metafile)\n"
        "  search TEXT [--in text,name,window,url,comments]\n"
        "                                    clips that hold TEXT (letter case aside),\n"
        "                                    listed as list does; --in text is the default\n"
        "  copy ID                           put the clip on the clipboard\n"
        "  paste ID                          ... and paste it into the window in front\n"
        "  type ID                           ... and type it into the window in front\n"
        "  show                              show the main window\n"
        "  hide                              hide the main window\n"
        "  picker                            open the paste picker\n"
        "  capture on|off|toggle             switch clipboard capture\n"
        "  quit                              close Hoardwell as Exit does\n"
        "\n"
        "Options:\n"
        "  --json        answer in JSON (every command)\n"
        "  -LOCAL        keep the data in the program's folder\n"
        "  -h, --help    show this help\n"
        "  --version     show the version\n"
        "\n"
        "Exit status: 0 done, 1 failed (the reason on standard error), 2 wrong use.\n");
}

QByteArray RequestHead(const TCliRequest& r) {
    QJsonArray argv;
    argv.append(r.command);
    if (r.json) {
        argv.append(QStringLiteral("--json"));
    }
    if (r.hasCategory) {
        argv.append(QStringLiteral("--category=") + r.category);
    }
    if (r.limit > 0) {
        argv.append(QStringLiteral("--limit=") + QString::number(r.limit));
    }
    if (r.rtf) {
        argv.append(QStringLiteral("--rtf"));
    }
    if (r.html) {
        argv.append(QStringLiteral("--html"));
    }
    if (!r.imageFile.isEmpty()) {
        // The running copy only encodes the picture; the file is written here.
        argv.append(QStringLiteral("--image=picture.") + r.imageFormat);
    }
    if (r.command == QLatin1String("search")) {
        argv.append(QStringLiteral("--in=") + r.in.join(QLatin1Char(',')));
    }
    if (r.local) {
        argv.append(QStringLiteral("-LOCAL"));
    }
    argv.append(QStringLiteral("--"));
    if (r.command == QLatin1String("search")) {
        argv.append(r.text);
    } else if (r.id != 0) {
        argv.append(QString::number(r.id));
    } else if (!r.mode.isEmpty()) {
        argv.append(r.mode);
    }
    QJsonObject head;
    head.insert(QStringLiteral("argv"), argv);
    return QJsonDocument(head).toJson(QJsonDocument::Compact);
}

TParsedCommandLine RequestFromHead(const QByteArray& head) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(head, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return Usage(QStringLiteral("the request is not a JSON object"), false);
    }
    const QJsonValue argvValue = doc.object().value(QStringLiteral("argv"));
    if (!argvValue.isArray() || argvValue.toArray().isEmpty()) {
        return Usage(QStringLiteral("the request names no command"), false);
    }
    QStringList argv;
    for (const QJsonValue& v : argvValue.toArray()) {
        if (!v.isString()) {
            return Usage(QStringLiteral("the request's words are not all texts"), false);
        }
        argv << v.toString();
    }
    if (argv.front().startsWith(QLatin1Char('-'))) {
        return Usage(QStringLiteral("the request names no command"), false);
    }
    TParsedCommandLine parsed = ParseCommandLine(argv);
    if (parsed.kind == TParsedCommandLine::Kind::Help ||
        parsed.kind == TParsedCommandLine::Kind::Version ||
        parsed.kind == TParsedCommandLine::Kind::Start) {
        return Usage(QStringLiteral("the request names no command"), parsed.json);
    }
    return parsed;
}

}  // namespace cli
