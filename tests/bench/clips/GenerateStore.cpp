// hw_generate_store OUTPUT [COUNT]: writes a new hoardwell.db3 with the seeded categories and
// COUNT (default 1,000,000) text clips of about 1 KB, their payloads RTF as AddClip writes them.
// Deterministic for a given COUNT. A tool for benchmarks: it wraps the bulk insert in one
// transaction, which the program itself never does.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <cstdio>

#include "store/ClipDate.h"
#include "store/ClipStore.h"
#include "store/EditCache.h"

namespace {

constexpr qint64 kTrash = 1;
constexpr qint64 kDefault = 2;

const char* const kWords[] = {
    "the",      "clip",     "board",    "invoice",  "meeting", "address", "password", "reminder",
    "project",  "deadline", "budget",   "draft",    "review",  "release", "server",   "database",
    "customer", "order",    "shipping", "Monday",   "Friday",  "report",  "summary",  "quarter",
    "function", "return",   "value",    "error",    "warning", "config",  "install",  "update",
    "Berlin",   "Zürich",   "café",     "naïve",    "résumé",  "東京",    "данные",   "😀",
    "and",      "of",       "to",       "in",       "for",     "with",    "on",       "at",
    "please",   "send",     "check",    "attached", "thanks",  "regards", "call",     "today",
};

const char* const kWindows[] = {
    "Inbox - Mail",      "report.odt - LibreOffice Writer", "Terminal",
    "main.cpp - Editor", "Search results - Web Browser",    "Notes",
};

QString Text(QRandomGenerator& rng, int length) {
    QString text;
    text.reserve(length + 32);
    bool sentenceStart = true;
    while (text.size() < length) {
        QString word = QString::fromUtf8(kWords[rng.bounded(int(std::size(kWords)))]);
        if (sentenceStart) {
            word[0] = word[0].toUpper();
            sentenceStart = false;
        }
        text += word;
        const quint32 r = rng.bounded(40u);
        if (r == 0) {
            text += QStringLiteral(".\r\n");
            sentenceStart = true;
        } else if (r < 4) {
            text += QStringLiteral(". ");
            sentenceStart = true;
        } else if (r < 7) {
            text += QStringLiteral(" ") + QString::number(rng.bounded(100000)) + QLatin1Char(' ');
        } else {
            text += QLatin1Char(' ');
        }
    }
    text.truncate(length);
    return text;
}

qint64 CategoryOf(QRandomGenerator& rng) {
    const quint32 r = rng.bounded(100u);
    if (r < 50) {
        return kDefault;
    }
    if (r < 70) {
        return 3;
    }
    if (r < 85) {
        return 4;
    }
    if (r < 99) {
        return 5;
    }
    return kTrash;
}

int Fail(const QString& message) {
    std::fprintf(stderr, "hw_generate_store: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);  // fonts for the RTF writer
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        return Fail(QStringLiteral("usage: hw_generate_store OUTPUT [COUNT]"));
    }
    const QString path = args[1];
    qint64 count = 1000000;
    if (args.size() == 3) {
        bool ok = false;
        count = args[2].toLongLong(&ok);
        if (!ok || count < 0) {
            return Fail(QStringLiteral("COUNT must be a whole number, not '%1'").arg(args[2]));
        }
    }
    if (QFileInfo::exists(path)) {
        return Fail(QStringLiteral("%1 exists already; choose a new file").arg(path));
    }

    QElapsedTimer timer;
    timer.start();
    try {
        TClipStore store;
        store.Open(path);
        // A throw-away file: no rollback journal and no waiting for the disk.
        store.Execute(
            QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                           "PRAGMA cache_size = -65536"));

        const QString insertCategory = QStringLiteral(
            "INSERT INTO CATEGORIES (PARENTID, CATNAME, PURGEOPTS) VALUES (?, ?, ?)");
        const QString purge = QStringLiteral("N00000");
        for (const QString& name :
             {QStringLiteral("Trash"), QStringLiteral("Hoardwell"), QStringLiteral("Work"),
              QStringLiteral("Web"), QStringLiteral("Snippets")}) {
            store.Execute(insertCategory, {qint64(0), name, purge});
        }
        store.PutSetting(QStringLiteral("TrashCat40"), QString::number(kTrash));
        store.PutSetting(QStringLiteral("DefCat40"), QString::number(kDefault));

        TEditCache edit;
        edit.SetPlainMode(false);
        edit.SetDefaultFont(QStringLiteral("Arial"), 10);
        QRandomGenerator rng(20240305);
        const QDateTime start(QDate(2021, 1, 4), QTime(8, 0, 0));
        const QString insertClip = QStringLiteral(
            "INSERT INTO CLIPDATA (CatID, Name, Size, Date, Window, Type, URL) "
            "VALUES (?, ?, ?, ?, ?, ?, ?); "
            "INSERT INTO BLOBS (ClipID, ITEM) VALUES (last_insert_rowid(), ?)");
        const QString type = QStringLiteral("Text");

        store.Execute(QStringLiteral("BEGIN"));
        for (qint64 i = 0; i < count; ++i) {
            const QString text = Text(rng, 800 + int(rng.bounded(450)));
            edit.SetPlainText(text);
            const QByteArray payload = edit.ToRtf();
            const QString window =
                QString::fromUtf8(kWindows[rng.bounded(int(std::size(kWindows)))]);
            const QString url = window.contains(QLatin1String("Browser"))
                                    ? QStringLiteral("https://example.org/page/%1").arg(i)
                                    : QString(QLatin1String(""));
            const QDateTime when = start.addSecs(i * 47);
            store.Execute(insertClip, {CategoryOf(rng), text.left(200), qint64(payload.size()),
                                       FormatClipDate(when), window, type, url, payload});
            if ((i + 1) % 100000 == 0) {
                std::fprintf(stderr, "%lld clips, %.1f s\n", static_cast<long long>(i + 1),
                             double(timer.elapsed()) / 1000.0);
            }
        }
        store.Execute(QStringLiteral("COMMIT"));
        store.Close();
    } catch (const EStoreError& e) {
        return Fail(e.Message());
    }
    std::printf("%lld clips in %.1f s, %s: %lld bytes\n", static_cast<long long>(count),
                double(timer.elapsed()) / 1000.0, qPrintable(path),
                static_cast<long long>(QFileInfo(path).size()));
    return 0;
}
