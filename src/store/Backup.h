#pragma once
// Copies of the database in time-stamped folders below the data directory, and the rotation
// that keeps only the newest few.

#include <QDateTime>
#include <QString>

class TClipStore;

inline const QString kBakFilesSetting = QStringLiteral("BakFiles");
inline const QString kBackupFileName = QStringLiteral("hoardwell.db3");

// Copies the open store's database into data directory + "/Backups/" + yyyyMMddHHmmss (local
// time of `now`) as "hoardwell.db3", records the folder in `BakFiles` as "\Backups\" + stamp
// (the stored form keeps "\" so a database moves between systems), then removes the oldest
// recorded backups until `numBaks` remain (none when `numBaks` is 0 or less). Returns the
// stored relative folder.
//
// The copy is taken through SQLite's online backup, so it is a consistent database even while
// the store and other connections have it open. Folders are 0700, the copy 0600.
//
// A stamp whose folder already exists or is already recorded is never reused: the next free
// second is taken instead, so two backups within one second are both kept and rotating one
// out can never delete the other.
//
// Throws EStoreError when the copy fails or `BakFiles` cannot be stored; then the new copy is
// removed, nothing is recorded and no older backup is removed. Entries of `BakFiles` that do not
// have the form above are dropped when they are rotated out, without touching the file system.
QString BackupDatabase(const QString& dataDir, TClipStore& store, int numBaks,
                       const QDateTime& now = QDateTime::currentDateTime());

// Copies the database at `source` to the new file `target` (created 0600; an existing file is
// an error) through SQLite's online backup, consistent even while other connections read it.
// Throws EStoreError when it cannot.
void CopyLiveDatabase(const QString& source, const QString& target);

// The folder of a stored relative backup folder, in native form.
QString BackupFolderPath(const QString& dataDir, const QString& relativeFolder);

// The message of the File menu's backup command, naming the full folder.
QString BackupReportText(const QString& dataDir, const QString& relativeFolder);
