#pragma once
// Moving the clip database (and the small data files beside it) to another data folder while
// the program runs. The old database is removed only once the new one is open and proven
// whole, so a failure at any step leaves the store working on the old file.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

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
    bool cancelled = false;  // the user stopped the copy; nothing moved, no error
    QString error;           // why nothing moved (moved == false, cancelled == false)
    QStringList leftBehind;  // files that stay in the old folder (moved == true)
};

// Shared between the copy on its worker and the thread that waits for it.
struct TCopyProgress {
    std::atomic<bool> cancel{false};
    std::atomic<int> permille{0};
};

enum class TCopyOutcome { Done, Cancelled, Failed };

// The long part of a move, for a worker thread: copies the database `fromDb` through SQLite
// into `toDb` (created here, private; it must not exist) and checks the copy. The copy is a
// consistent snapshot even while the store goes on writing. Stops between steps once
// `progress.cancel` is set. `error` receives the reason of a failure.
TCopyOutcome CopyAndCheckDatabase(const QString& fromDb, const QString& toDb,
                                  TCopyProgress& progress, QString* error);

using TCopyJob = std::function<TCopyOutcome(TCopyProgress&)>;
// Runs a copy job and returns its outcome; the window's runner puts it on a worker behind a
// progress dialog. Without one the job runs on the calling thread.
using TCopyRunner = std::function<TCopyOutcome(const TCopyJob& job, TCopyProgress& progress)>;

// Copies the database to `newDir` and checks the copy (through `runner`) while the store
// stays open, then, on the calling thread, switches the store to the copy, writes DataDir,
// removes the old files and moves the data files. What was written to the store during the
// copy makes the copy start again. On a failure or a cancel before the switch the copy is
// removed and the store and DataDir stay as they were.
TDataMoveResult MoveDataLocation(TClipStore& store, const QString& oldDir, const QString& newDir,
                                 platform::IRegistry& registry, const TCopyRunner& runner = {});
