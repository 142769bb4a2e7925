#pragma once
// Moving the clip database (and the small data files beside it) to another data folder while
// the program runs. The old database is removed only once the new one is open and proven
// whole, so a failure at any step leaves the store working on the old file.

#include <QString>
#include <QStringList>

#include "platform/Platform.h"

class TClipStore;

inline const QString kDatabaseFileName = QStringLiteral("hoardwell.db3");

// The files of the data folder that travel with the database. Backups stay where they are.
const QStringList& MovableDataFiles();

// True when both texts name the same folder (separators, trailing slash and links ignored).
bool SameFolder(const QString& a, const QString& b);

// Why `newDir` cannot take the database; empty when it can. Creates the folder (private to
// the user) when it is missing and proves it writable; a folder that already holds a database
// is refused so that no one's clips are overwritten.
QString CheckDataTarget(const QString& newDir);

struct TDataMoveResult {
    bool moved = false;      // the store is open on newDir and DataDir names it
    QString error;           // why nothing moved (moved == false)
    QStringList leftBehind;  // files that stay in the old folder (moved == true)
};

// Closes `store`, copies the database to `newDir`, verifies the copy byte for byte, opens the
// store on it, writes DataDir, then removes the old files and moves the data files. On any
// failure before the switch the copy is removed, the store reopens on the old database and
// DataDir is left as it was.
TDataMoveResult MoveDataLocation(TClipStore& store, const QString& oldDir, const QString& newDir,
                                 platform::IRegistry& registry);
