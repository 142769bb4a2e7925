#include "BrowserLogic.h"

#include <QFile>
#include <QSet>
#include <algorithm>

namespace browser {

namespace {

// Lines of the history file; CR LF is what we write, a bare LF is accepted from hand edits.
QStringList SplitLines(const QByteArray& bytes) {
    QStringList out;
    QSet<QString> seen;
    const QString text = QString::fromLocal8Bit(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        line = line.trimmed();
        if (!line.isEmpty() && !seen.contains(line)) {
            seen.insert(line);
            out << line;
        }
    }
    return out;
}

}  // namespace

QString HistoryPath(const QString& dataDir) {
    return dataDir + QStringLiteral("/_history");
}

QStringList ReadHistory(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return SplitLines(f.readAll());
}

THistoryAppend AppendToHistory(const QString& path, const QString& address) {
    const QString entry = address.trimmed();
    if (entry.isEmpty() || entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r'))) {
        return THistoryAppend::Skipped;
    }
    QFile f(path);
    const bool existed = f.exists();
    if (existed) {
        if (!f.open(QIODevice::ReadOnly)) {
            return THistoryAppend::Failed;
        }
        // Whole lines are compared: an address that only occurs inside a longer one is new.
        if (SplitLines(f.readAll()).contains(entry)) {
            return THistoryAppend::Present;
        }
        f.close();
    }
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return THistoryAppend::Failed;
    }
    if (!existed) {
        // Visited addresses are private.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QByteArray line;
    // A file whose last line lacks its ending (edited by hand) must not swallow the new entry.
    if (f.size() > 0) {
        QFile tail(path);
        if (tail.open(QIODevice::ReadOnly) && tail.seek(f.size() - 1)) {
            if (tail.read(1) != "\n") {
                line = "\r\n";
            }
        }
    }
    line += entry.toLocal8Bit() + "\r\n";
    if (f.write(line) != line.size() || !f.flush()) {
        return THistoryAppend::Failed;
    }
    return THistoryAppend::Added;
}

QStringList AddressList(const QStringList& history) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& a : history) {
        if (!a.isEmpty() && !seen.contains(a)) {
            seen.insert(a);
            out << a;
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

QString ExpandWww(const QString& text) {
    return text == QLatin1String("www.") ? QStringLiteral("http://www.") : text;
}

QString CompleteAddress(const QStringList& entries, const QString& typed) {
    if (typed.isEmpty()) {
        return {};
    }
    for (const QString& entry : entries) {
        if (entry.size() > typed.size() && entry.startsWith(typed, Qt::CaseInsensitive)) {
            return typed + entry.mid(typed.size());
        }
    }
    return {};
}

QUrl AddressFromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return {};
    }
    return QUrl::fromUserInput(t);
}

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("ftp"));
}

QString AddressText(const QUrl& url) {
    if (url.isEmpty()) {
        return {};
    }
    return url.toString(QUrl::RemovePassword);
}

QUrl StartPageUrl(const QString& dataDir) {
    return QUrl::fromLocalFile(dataDir + QStringLiteral("/index.html"));
}

QString ViewAsHtmlSource(const QString& comments, const QString& editorText) {
    if (!comments.isEmpty() && comments.contains(QLatin1String("html"), Qt::CaseInsensitive)) {
        return comments;
    }
    return editorText;
}

}  // namespace browser
