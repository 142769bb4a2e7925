#include "Backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

#include "ClipStore.h"
#include "Settings.h"

namespace {

// A lock held by another connection is waited for up to about three seconds.
constexpr int kBusyAttempts = 300;
constexpr int kBusySleepMs = 10;

QString StampOf(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString RelativeFolder(const QString& stamp) {
    return QStringLiteral("\\Backups\\") + stamp;
}

// The stamp of a recorded entry, or an empty text when the entry is not a backup folder we
// made (such an entry must never lead to deleting a file).
QString EntryStamp(const QString& entry) {
    static const QRegularExpression kEntry(
        QStringLiteral("^[\\\\/]?Backups[\\\\/]([0-9]{14})[\\\\/]?$"));
    QRegularExpressionMatch match = kEntry.match(entry.trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

[[noreturn]] void Fail(int code, const QString& folder, const QString& reason) {
    throw EStoreError(code, QStringLiteral("The database could not be backed up to %1: %2")
                                .arg(QDir::toNativeSeparators(folder), reason));
}

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Creates a private folder; false when it already exists.
bool MakePrivateFolder(const QString& path, const QString& backupFolderForErrors) {
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
        return true;
    }
    int error = errno;
    if (error == EEXIST) {
        return false;
    }
    Fail(SQLITE_CANTOPEN, backupFolderForErrors, ErrnoText(error));
}

void RemoveCopy(const QString& folder) {
    QDir(folder).remove(kBackupFileName);
    QDir().rmdir(folder);
}

struct TConnectionCloser {
    sqlite3* db = nullptr;
    ~TConnectionCloser() { sqlite3_close_v2(db); }
};

QString MessageOf(sqlite3* db, int rc) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Copies page by page through SQLite, which takes a read lock for a consistent snapshot; a plain
// file copy could catch a half-written transaction of another connection.
void CopyPages(const QString& source, const QString& target, const QString& folder) {
    TConnectionCloser src;
    int rc = sqlite3_open_v2(source.toUtf8().constData(), &src.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        Fail(rc, folder, MessageOf(src.db, rc));
    }
    TConnectionCloser dst;
    rc = sqlite3_open_v2(target.toUtf8().constData(), &dst.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        Fail(rc, folder, MessageOf(dst.db, rc));
    }

    sqlite3_backup* backup = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!backup) {
        rc = sqlite3_errcode(dst.db);
        Fail(rc, folder, MessageOf(dst.db, rc));
    }
    int attempts = 0;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            sqlite3_sleep(kBusySleepMs);
            ++attempts;
        }
    } while (rc == SQLITE_OK ||
             ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && attempts < kBusyAttempts));
    int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        Fail(rc, folder, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    if (finish != SQLITE_OK) {
        Fail(finish, folder, MessageOf(dst.db, finish));
    }
}

void CopyDatabase(const QString& source, const QString& target, const QString& folder) {
    // Created here, private, so the copy never exists with wider permissions.
    int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    0600);
    if (fd < 0) {
        Fail(SQLITE_CANTOPEN, folder, ErrnoText(errno));
    }
    ::close(fd);
    try {
        CopyPages(source, target, folder);
    } catch (const EStoreError&) {
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        throw;
    }
}

void RemoveBackup(const QString& dataDir, const QString& entry) {
    QString stamp = EntryStamp(entry);
    if (stamp.isEmpty()) {
        return;
    }
    QString folder = BackupFolderPath(dataDir, RelativeFolder(stamp));
    QFile::remove(QDir(folder).filePath(kBackupFileName));  // already gone is fine
    QDir().rmdir(folder);                                   // only when it is now empty
}

}  // namespace

QString BackupFolderPath(const QString& dataDir, const QString& relativeFolder) {
    QString relative = relativeFolder;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(QDir::cleanPath(dataDir + QLatin1Char('/') + relative));
}

QString BackupReportText(const QString& dataDir, const QString& relativeFolder) {
    return QStringLiteral("Database Files Backed Up to ") +
           BackupFolderPath(dataDir, relativeFolder);
}

QString BackupDatabase(const QString& dataDir, TClipStore& store, int numBaks,
                       const QDateTime& now) {
    QString source = store.Path();
    if (source.isEmpty()) {
        source = QDir(dataDir).filePath(kBackupFileName);
    }
    QStringList entries = ReadListSetting(store, kBakFilesSetting);
    QStringList usedStamps;
    for (const QString& entry : entries) {
        usedStamps << EntryStamp(entry);
    }

    QString backups = BackupFolderPath(dataDir, QStringLiteral("\\Backups"));
    MakePrivateFolder(backups, backups);

    QDateTime when = now.isValid() ? now : QDateTime::currentDateTime();
    QString relative;
    QString folder;
    for (;;) {
        QString stamp = StampOf(when);
        relative = RelativeFolder(stamp);
        folder = BackupFolderPath(dataDir, relative);
        if (!usedStamps.contains(stamp) && MakePrivateFolder(folder, folder)) {
            break;
        }
        when = when.addSecs(1);
    }

    try {
        CopyDatabase(source, QDir(folder).filePath(kBackupFileName), folder);
    } catch (const EStoreError&) {
        RemoveCopy(folder);
        throw;
    }

    entries << relative;
    QStringList rotated;
    while (entries.size() > std::max(0, numBaks)) {
        rotated << entries.takeFirst();
    }
    // The list is stored before any old copy goes: when it cannot be stored, the new copy
    // (which nothing would ever rotate out) is removed and every older backup stays.
    try {
        WriteListSetting(store, kBakFilesSetting, entries);
    } catch (const EStoreError&) {
        RemoveCopy(folder);
        throw;
    }
    for (const QString& entry : rotated) {
        RemoveBackup(dataDir, entry);
    }
    return relative;
}

void CopyLiveDatabase(const QString& source, const QString& target) {
    CopyDatabase(source, target, target);
}
