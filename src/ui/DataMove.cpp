#include "DataMove.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "store/ClipStore.h"
#include "store/DataDir.h"

namespace {

const QString kWalSuffix = QStringLiteral("-wal");
const QString kShmSuffix = QStringLiteral("-shm");
const QString kPartSuffix = QStringLiteral(".moving");

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool SameContent(const QString& a, const QString& b) {
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) {
        return false;
    }
    constexpr qint64 kChunk = 1 << 20;
    while (!fa.atEnd()) {
        if (fa.read(kChunk) != fb.read(kChunk)) {
            return false;
        }
    }
    return fb.atEnd() && fa.error() == QFile::NoError && fb.error() == QFile::NoError;
}

// Copies `from` to `to` (which must not exist) and checks the copy; removes a failed copy.
bool CopyVerified(const QString& from, const QString& to) {
    if (QFile::copy(from, to) && SameContent(from, to)) {
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }
    QFile::remove(to);
    return false;
}

void RemoveIfThere(const QString& path) {
    if (QFileInfo::exists(path)) {
        QFile::remove(path);
    }
}

}  // namespace

const QStringList& MovableDataFiles() {
    static const QStringList files = {QStringLiteral("_history"), QStringLiteral("_emails"),
                                      QStringLiteral("index.html")};
    return files;
}

bool SameFolder(const QString& a, const QString& b) {
    QFileInfo fa(a);
    QFileInfo fb(b);
    if (fa.exists() && fb.exists()) {
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    }
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) ==
           QDir::cleanPath(QDir::fromNativeSeparators(b));
}

QString CheckDataTarget(const QString& newDir) {
    if (newDir.trimmed().isEmpty()) {
        return QStringLiteral("No data folder was chosen.");
    }
    try {
        EnsurePrivateFolder(newDir);
    } catch (const EDataDirError& error) {
        return error.Message();
    }
    if (QFileInfo::exists(newDir + QLatin1Char('/') + kDatabaseFileName)) {
        return QStringLiteral(
                   "The folder \"%1\" already holds a Hoardwell database. Choose "
                   "another folder.")
            .arg(Native(newDir));
    }
    return {};
}

namespace {

// Pages copied between two looks at the cancel flag: a few megabytes.
constexpr int kPagesPerStep = 1024;
// Virtual machine steps of the check between two looks at the cancel flag.
constexpr int kCheckStepsPerLook = 10000;
// A store that takes writes all through the copy is copied again this many times at most.
constexpr int kCopyAttempts = 4;
// How long a copy step waits for a lock held by the store's own connection.
constexpr int kBusySleepMs = 10;
constexpr int kBusyAttempts = 300;

struct TSqliteCloser {
    sqlite3* db = nullptr;
    ~TSqliteCloser() { sqlite3_close_v2(db); }
};

QString SqliteMessage(sqlite3* db, int rc) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

}  // namespace

TCopyOutcome CopyAndCheckDatabase(const QString& fromDb, const QString& toDb,
                                  TCopyProgress& progress, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) {
            *error = why;
        }
        return TCopyOutcome::Failed;
    };
    // Created here, private and new, so the copy never exists with wider permissions and
    // never replaces a file that was there.
    const int fd =
        ::open(QFile::encodeName(toDb).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);

    TSqliteCloser src;
    int rc = sqlite3_open_v2(fromDb.toUtf8().constData(), &src.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        return fail(SqliteMessage(src.db, rc));
    }
    TSqliteCloser dst;
    rc = sqlite3_open_v2(toDb.toUtf8().constData(), &dst.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        return fail(SqliteMessage(dst.db, rc));
    }
    sqlite3_backup* backup = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!backup) {
        rc = sqlite3_errcode(dst.db);
        return fail(SqliteMessage(dst.db, rc));
    }
    int busy = 0;
    bool cancelled = false;
    do {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            sqlite3_sleep(kBusySleepMs);
            ++busy;
        }
        const int total = sqlite3_backup_pagecount(backup);
        if (total > 0) {
            // The copy is most of the work; the check takes the last tenth.
            progress.permille = int(900LL * (total - sqlite3_backup_remaining(backup)) / total);
        }
        cancelled = progress.cancel.load();
    } while (!cancelled && (rc == SQLITE_OK ||
                            ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && busy < kBusyAttempts)));
    const int finish = sqlite3_backup_finish(backup);
    if (cancelled) {
        return TCopyOutcome::Cancelled;
    }
    if (rc != SQLITE_DONE) {
        return fail(QString::fromUtf8(sqlite3_errstr(rc)));
    }
    if (finish != SQLITE_OK) {
        return fail(SqliteMessage(dst.db, finish));
    }

    // The check reads the whole copy; it stops when asked to.
    sqlite3_progress_handler(
        dst.db, kCheckStepsPerLook,
        [](void* p) { return static_cast<TCopyProgress*>(p)->cancel.load() ? 1 : 0; }, &progress);
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(dst.db, "PRAGMA quick_check", -1, &check, nullptr);
    bool whole = false;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(check);
        whole = rc == SQLITE_ROW &&
                qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
    }
    sqlite3_finalize(check);
    if (progress.cancel.load()) {
        return TCopyOutcome::Cancelled;
    }
    if (!whole) {
        return fail(rc == SQLITE_ROW || rc == SQLITE_DONE
                        ? QStringLiteral("The copied database is damaged.")
                        : SqliteMessage(dst.db, rc));
    }
    progress.permille = 1000;
    return TCopyOutcome::Done;
}

TDataMoveResult MoveDataLocation(TClipStore& store, const QString& oldDir, const QString& newDir,
                                 platform::IRegistry& registry, const TCopyRunner& runner) {
    TDataMoveResult result;
    const QString oldDb = oldDir + QLatin1Char('/') + kDatabaseFileName;
    const QString newDb = newDir + QLatin1Char('/') + kDatabaseFileName;
    const QString partDb = newDb + kPartSuffix;
    const QString keepMessage =
        QStringLiteral("\n\nHoardwell goes on using the database in \"%1\".").arg(Native(oldDir));

    QString problem = CheckDataTarget(newDir);
    if (problem.isEmpty() && !QFileInfo::exists(oldDb)) {
        problem = QStringLiteral("The database \"%1\" was not found.").arg(Native(oldDb));
    }
    if (!problem.isEmpty()) {
        result.error = problem + keepMessage;
        return result;
    }
    auto removeCopy = [&] {
        for (const QString& suffix : {QString(), kWalSuffix, kShmSuffix}) {
            RemoveIfThere(partDb + suffix);
        }
    };

    // The store stays open while the copy runs; writes made meanwhile (a capture, say) would
    // be missing from the copy, so the copy is made again until one ends with none.
    bool copied = false;
    for (int attempt = 0; attempt < kCopyAttempts && !copied; ++attempt) {
        const qint64 changes = store.ChangeCount();
        QString why;
        const TCopyJob job = [&](TCopyProgress& p) {
            return CopyAndCheckDatabase(oldDb, partDb, p, &why);
        };
        TCopyProgress progress;
        const TCopyOutcome outcome = runner ? runner(job, progress) : job(progress);
        if (outcome != TCopyOutcome::Done) {
            removeCopy();
            if (outcome == TCopyOutcome::Cancelled) {
                result.cancelled = true;
            } else {
                result.error = QStringLiteral("The database could not be copied to \"%1\": %2")
                                   .arg(Native(newDir), why) +
                               keepMessage;
            }
            return result;
        }
        copied = store.ChangeCount() == changes;
        if (!copied) {
            removeCopy();
        }
    }
    if (!copied) {
        result.error = QStringLiteral(
                           "Clips kept arriving while the database was copied; try the move "
                           "again in a quieter moment.") +
                       keepMessage;
        return result;
    }

    // The switch, on this thread with nothing else running in between.
    store.Close();
    RemoveIfThere(partDb + kShmSuffix);
    if (!QFile::rename(partDb, newDb)) {
        removeCopy();
        result.error =
            QStringLiteral("The database could not be copied to \"%1\".").arg(Native(newDir));
        try {
            store.Open(oldDb);
            result.error += keepMessage;
        } catch (const EStoreError& error) {
            result.error +=
                QStringLiteral("\n\nThe database in \"%1\" could not be opened again: %2")
                    .arg(Native(oldDir), error.Message());
        }
        return result;
    }
    try {
        store.Open(newDb);
    } catch (const EStoreError& error) {
        store.Close();
        RemoveIfThere(newDb);
        RemoveIfThere(newDb + kWalSuffix);
        RemoveIfThere(newDb + kShmSuffix);
        result.error = QStringLiteral("The copy of the database in \"%1\" could not be opened: %2")
                           .arg(Native(newDir), error.Message());
        try {
            store.Open(oldDb);
            result.error += keepMessage;
        } catch (const EStoreError& again) {
            result.error +=
                QStringLiteral("\n\nThe database in \"%1\" could not be opened again: %2")
                    .arg(Native(oldDir), again.Message());
        }
        return result;
    }

    StoreDataDir(registry, newDir);
    result.moved = true;

    for (const QString& suffix : {QString(), kWalSuffix, kShmSuffix}) {
        const QString old = oldDb + suffix;
        if (QFileInfo::exists(old) && !QFile::remove(old)) {
            result.leftBehind << old;
        }
    }
    for (const QString& name : MovableDataFiles()) {
        const QString from = oldDir + QLatin1Char('/') + name;
        const QString to = newDir + QLatin1Char('/') + name;
        if (!QFileInfo::exists(from)) {
            continue;
        }
        if (QFileInfo::exists(to) || !CopyVerified(from, to) || !QFile::remove(from)) {
            result.leftBehind << from;
        }
    }
    return result;
}
