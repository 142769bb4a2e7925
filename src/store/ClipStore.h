#pragma once
#include <functional>
// The one object through which the program reads and writes its SQLite database. sqlite3.h
// stays private to this file's implementation.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;

// SQLite's result code and message for the connection that failed.
class EStoreError : public std::runtime_error {
  public:
    EStoreError(int code, const QString& message);
    int Code() const { return code_; }
    QString Message() const { return message_; }

  private:
    int code_;
    QString message_;
};

// A zero-filled blob of the given length, written later through a blob writer.
struct TZeroBlob {
    qint64 size = 0;
};

using TStoreValue = std::variant<std::nullptr_t, qint64, QString, QByteArray, TZeroBlob>;
using TParams = std::vector<TStoreValue>;

enum class TConnection { Statement, Blob };

// Rows of one prepared statement. A cursor whose statement failed to prepare has no rows.
class TQueryCursor {
  public:
    TQueryCursor() = default;
    // `busyAttempts`: how often the first step is tried while the database is busy.
    TQueryCursor(sqlite3_stmt* stmt, int busyAttempts);
    TQueryCursor(TQueryCursor&& other) noexcept;
    TQueryCursor& operator=(TQueryCursor&& other) noexcept;
    TQueryCursor(const TQueryCursor&) = delete;
    TQueryCursor& operator=(const TQueryCursor&) = delete;
    ~TQueryCursor();

    // True while a row is available; a step that yields no row ends the rows.
    bool Step();
    int ColumnCount() const;
    QString ColumnName(int index) const;
    bool IsNull(int index) const;
    QString ColumnText(int index) const;  // NULL and column -1 read as empty
    qint64 ColumnInt64(int index) const;
    int ColumnInt(int index) const;
    QByteArray ColumnBlob(int index) const;
    // The bytes of a BLOB column without a copy, valid until the next Step or Finish.
    QByteArrayView ColumnBlobView(int index) const;
    void Finish();

  private:
    bool Valid(int index) const;
    sqlite3_stmt* stmt_ = nullptr;
    int busyAttempts_ = 1;
    bool hasRow_ = false;
};

// Writes a payload into a BLOB cell piece by piece.
class TBlobWriter {
  public:
    explicit TBlobWriter(sqlite3_blob* blob, sqlite3* db);
    TBlobWriter(TBlobWriter&& other) noexcept;
    TBlobWriter(const TBlobWriter&) = delete;
    TBlobWriter& operator=(const TBlobWriter&) = delete;
    ~TBlobWriter();

    qint64 Size() const;
    void Write(const char* data, qint64 length, qint64 offset);
    void Close();

  private:
    sqlite3_blob* blob_;
    sqlite3* db_;
};

class TClipStore {
  public:
    TClipStore() = default;
    TClipStore(const TClipStore&) = delete;
    TClipStore& operator=(const TClipStore&) = delete;
    ~TClipStore();

    // Opens the statement connection on `path` and runs the schema. A new file is created
    // UTF-16 and readable by its owner only. An existing file that is not ours raises before
    // anything in it changes.
    void Open(const QString& path);
    // What captures cut off by a kill or a failed write left: payloads without their clip and
    // clips without payload (a clip the user gave comments or a hotkey is kept). Finding it
    // reads every row, seconds for a large store: FindDebris only reads, so it can run on a
    // read-only connection on another thread; RemoveDebris(found) then removes those of the
    // rows that are still debris, so a capture that stored its clip meanwhile keeps it. A
    // failure leaves them for the next start.
    struct TDebris {
        QList<qint64> payloads;
        QList<qint64> clips;
        bool Empty() const { return payloads.isEmpty() && clips.isEmpty(); }
    };
    TDebris FindDebris();
    // Answers the clips removed.
    QList<qint64> RemoveDebris(const TDebris& found);
    void RemoveDebris() { RemoveDebris(FindDebris()); }
    // Stops a statement running on another thread (it fails with SQLITE_INTERRUPT).
    void Interrupt();
    // Called on the writing thread for every row the store's connections insert, change or
    // delete, before the change is committed. Empty: nobody is told.
    void SetWriteListener(std::function<void()> listener) { writeListener_ = std::move(listener); }
    // Opens an existing store read-only, without touching its schema: an extra connection for
    // a scan on another thread. The object must then be used by one thread at a time.
    void OpenReadOnly(const QString& path);
    // Opens an existing store for writing, without touching its schema: an extra connection
    // for work on another thread. A missing file is an error, never created.
    void OpenExisting(const QString& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // Rows changed through this object since it was opened: equal counts at two moments mean
    // nothing was written in between.
    qint64 ChangeCount() const;
    QString Path() const { return path_; }

    // Runs every statement of `sql` in turn; parameters are taken in order across them.
    void Execute(const QString& sql, const TParams& params = {},
                 TConnection connection = TConnection::Statement);
    TQueryCursor Query(const QString& sql, const TParams& params = {},
                       TConnection connection = TConnection::Statement);
    // Raises when the file opened is no longer at its path (its folder was deleted or moved):
    // what is written then would go into a file no one can open again.
    void CheckFileStillThere() const;
    // Errors that may go away by themselves: another program holds the database, the disk is
    // full.
    static bool IsTemporary(const EStoreError& error);

    static int ColumnIndex(const TQueryCursor& cursor, const QString& name);
    // "?,?,...,?": the marks of an IN list of `n` values.
    static QString ParameterMarks(qsizetype n);
    qint64 LastInsertRowId(TConnection connection);
    TBlobWriter OpenBlobWriter(const QString& table, const QString& column, qint64 rowid);

    QString GetSetting(const QString& name);
    void PutSetting(const QString& name, const QString& value);

    qint64 SaveTreeState(const QByteArray& bytes);
    std::optional<QByteArray> LoadTreeState();

    static const QStringList& SchemaStatements();
    // Run after the schema at every open; an older file gets them on its first open.
    static const QStringList& IndexStatements();

  private:
    sqlite3* Connection(TConnection which);
    sqlite3* BlobConnection();

    sqlite3* db_ = nullptr;
    sqlite3* blobDb_ = nullptr;
    std::function<void()> writeListener_;
    static void RowWritten(void* self, int, const char*, const char*, long long);
    QString path_;
    std::optional<std::pair<quint64, quint64>> fileId_;  // device and inode of the open file
    // How often a statement is tried while another program holds the database: briefly, as a
    // copy is waiting on it.
    static constexpr int kBusyAttempts = 8;
    int busyAttempts_ = kBusyAttempts;
};
