#include "DataMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

TDataMoveResult MoveDataLocation(TClipStore& store, const QString& oldDir, const QString& newDir,
                                 platform::IRegistry& registry) {
    TDataMoveResult result;
    const QString oldDb = oldDir + QLatin1Char('/') + kDatabaseFileName;
    const QString newDb = newDir + QLatin1Char('/') + kDatabaseFileName;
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

    // Reopens the old database after a failure; says so when even that fails.
    auto fail = [&](const QString& why) {
        RemoveIfThere(newDb + kPartSuffix);
        RemoveIfThere(newDb + kWalSuffix + kPartSuffix);
        result.error = why;
        try {
            store.Open(oldDb);
            result.error += keepMessage;
        } catch (const EStoreError& error) {
            result.error +=
                QStringLiteral("\n\nThe database in \"%1\" could not be opened again: %2")
                    .arg(Native(oldDir), error.Message());
        }
        return result;
    };

    store.Close();
    // A write-ahead log left beside a closed database still holds commits: it travels too.
    const bool hasWal = QFileInfo(oldDb + kWalSuffix).size() > 0;
    if (!CopyVerified(oldDb, newDb + kPartSuffix) ||
        (hasWal && !CopyVerified(oldDb + kWalSuffix, newDb + kWalSuffix + kPartSuffix))) {
        return fail(
            QStringLiteral("The database could not be copied to \"%1\".").arg(Native(newDir)));
    }
    if ((hasWal && !QFile::rename(newDb + kWalSuffix + kPartSuffix, newDb + kWalSuffix)) ||
        !QFile::rename(newDb + kPartSuffix, newDb)) {
        RemoveIfThere(newDb + kWalSuffix);
        return fail(
            QStringLiteral("The database could not be copied to \"%1\".").arg(Native(newDir)));
    }

    try {
        store.Open(newDb);
        TQueryCursor check = store.Query(QStringLiteral("PRAGMA quick_check"));
        if (!check.Step() || check.ColumnText(0) != QStringLiteral("ok")) {
            throw EStoreError(0, QStringLiteral("The copied database is damaged."));
        }
    } catch (const EStoreError& error) {
        store.Close();
        RemoveIfThere(newDb);
        RemoveIfThere(newDb + kWalSuffix);
        RemoveIfThere(newDb + kShmSuffix);
        return fail(QStringLiteral("The copy of the database in \"%1\" could not be opened: %2")
                        .arg(Native(newDir), error.Message()));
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
