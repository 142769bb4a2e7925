#include "ClipStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Start-up waits longer: no copy is waiting on it, and a lock that outlasts the brief wait
// (seen just after another copy of the program ended) must not leave debris or refuse the file.
constexpr int kStartBusyAttempts = 300;
constexpr int kBusySleepMs = 10;

QString ErrorText(sqlite3* db, int code) {
    if (db) {
        return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
    }
    return QString::fromUtf8(sqlite3_errstr(code));
}

[[noreturn]] void Raise(sqlite3* db, int code) {
    int extended = db ? sqlite3_extended_errcode(db) : code;
    throw EStoreError(extended, ErrorText(db, code));
}

int Bind(sqlite3_stmt* stmt, int index, const TStoreValue& value) {
    return std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return sqlite3_bind_null(stmt, index);
            } else if constexpr (std::is_same_v<T, qint64>) {
                return sqlite3_bind_int64(stmt, index, v);
            } else if constexpr (std::is_same_v<T, QString>) {
                // An empty QString has no buffer; bind it as empty text, never as NULL.
                static const char16_t kEmpty[] = u"";
                const void* text = v.isNull() ? kEmpty : static_cast<const void*>(v.utf16());
                return sqlite3_bind_text16(stmt, index, text, int(v.size() * 2), SQLITE_TRANSIENT);
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                static const char kNone = 0;
                const char* data = v.isNull() ? &kNone : v.constData();
                return sqlite3_bind_blob64(stmt, index, data, sqlite3_uint64(v.size()),
                                           SQLITE_TRANSIENT);
            } else {
                return sqlite3_bind_zeroblob64(stmt, index, sqlite3_uint64(v.size));
            }
        },
        value);
}

// Raises the store's patience with a busy database for the length of a start-up step.
class TStartPatience {
  public:
    explicit TStartPatience(int& attempts)
        : attempts_(attempts), saved_(std::exchange(attempts, kStartBusyAttempts)) {}
    ~TStartPatience() { attempts_ = saved_; }
    TStartPatience(const TStartPatience&) = delete;
    TStartPatience& operator=(const TStartPatience&) = delete;

  private:
    int& attempts_;
    int saved_;
};

// Prepares through `prepare`; reading the schema takes a read lock, which a database that is
// busy elsewhere may refuse for a moment, so it is waited for like a step.
template <typename Prepare>
int PrepareWithRetry(int attempts, Prepare prepare) {
    int rc = prepare();
    for (int attempt = 1; attempt < attempts && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
         ++attempt) {
        QThread::msleep(kBusySleepMs);
        rc = prepare();
    }
    return rc;
}

// Steps once; a database another program holds busy or locked is waited for a few times.
int StepWithRetry(sqlite3_stmt* stmt, int attempts) {
    int rc = sqlite3_step(stmt);
    for (int attempt = 1; attempt < attempts && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
         ++attempt) {
        sqlite3_reset(stmt);
        QThread::msleep(kBusySleepMs);
        rc = sqlite3_step(stmt);
    }
    return rc;
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Our tables with their columns, in table order.
const std::vector<std::pair<QString, QStringList>>& OurTables() {
    static const std::vector<std::pair<QString, QStringList>> kTables = {
        {QStringLiteral("CATEGORIES"), {"ParentID", "CatName", "PurgeOpts"}},
        {QStringLiteral("CLIPDATA"),
         {"CatID", "Name", "Size", "Date", "Window", "Type", "URL", "BlobFile", "Notes",
          "HotkeyChars", "HotkeyAction"}},
        {QStringLiteral("BLOBS"), {"ClipID", "ITEM"}},
        {QStringLiteral("RULES"),
         {"Name", "Field1", "Op1", "Val1", "Field2", "Op2", "Val2", "Logic", "FolderName", "Prompt",
          "PasteWin", "RepSrc", "RepNew"}},
        {QStringLiteral("CATS"), {"DATA"}},
        {QStringLiteral("SETTINGS"), {"NAME", "VALUE"}},
    };
    return kTables;
}

const QStringList* OurColumns(const QString& table) {
    for (const auto& [name, columns] : OurTables()) {
        if (name.compare(table, Qt::CaseInsensitive) == 0) {
            return &columns;
        }
    }
    return nullptr;
}

QStringList Texts(sqlite3* db, const char* sql, const QString& param = {}) {
    QStringList out;
    sqlite3_stmt* stmt = nullptr;
    int rc = PrepareWithRetry(kStartBusyAttempts,
                              [&] { return sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); });
    if (rc == SQLITE_OK && !param.isNull()) {
        rc = sqlite3_bind_text16(stmt, 1, param.utf16(), int(param.size() * 2), SQLITE_TRANSIENT);
    }
    while (rc == SQLITE_OK && (rc = StepWithRetry(stmt, kStartBusyAttempts)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        out << QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        Raise(db, rc);
    }
    return out;
}

// Why the existing database file at `path` is not ours, or empty when it is ours or holds no
// tables at all. Reads through a read-only connection, so the file stays as it is.
QString ForeignReason(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    int rc = sqlite3_open_v2(utf8.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    struct TCloser {
        sqlite3* db;
        ~TCloser() { sqlite3_close_v2(db); }
    } closer{db};
    if (rc != SQLITE_OK) {
        Raise(db, rc);
    }
    const QStringList objects =
        Texts(db,
              "SELECT type || ' ' || name FROM sqlite_master WHERE type IN ('table', 'view') "
              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid");
    QStringList foreign;
    bool hasClips = false;
    bool hasCategories = false;
    for (const QString& object : objects) {
        const QString type = object.section(u' ', 0, 0);
        const QString name = object.section(u' ', 1);
        const QStringList* columns = OurColumns(name);
        if (!columns) {
            foreign << name;
            continue;
        }
        if (type != QLatin1String("table")) {
            return QStringLiteral("\"%1\" in it is not a table").arg(name);
        }
        const QStringList found =
            Texts(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid", name);
        bool same = found.size() == columns->size();
        for (qsizetype i = 0; same && i < found.size(); ++i) {
            same = found[i].compare((*columns)[i], Qt::CaseInsensitive) == 0;
        }
        if (!same) {
            return QStringLiteral("its table %1 has the columns %2 instead of Hoardwell's")
                .arg(name, found.join(QStringLiteral(", ")));
        }
        hasClips = hasClips || name.compare(QLatin1String("CLIPDATA"), Qt::CaseInsensitive) == 0;
        hasCategories =
            hasCategories || name.compare(QLatin1String("CATEGORIES"), Qt::CaseInsensitive) == 0;
    }
    // A store of ours may have gained a table of the user's; a file of another program has
    // none of ours, or only some that happen to share a name.
    if (!foreign.isEmpty() && !(hasClips && hasCategories)) {
        return QStringLiteral("it holds tables of another program (%1)")
            .arg(foreign.mid(0, 5).join(QStringLiteral(", ")) +
                 (foreign.size() > 5 ? QStringLiteral(", ...") : QString()));
    }
    return {};
}

// What the user can do about a file that is not ours.
// A connection to `path`; what SQLite opened on failure is closed, and its error thrown.
sqlite3* OpenConnection(const QString& path, int flags) {
    sqlite3* db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = ErrorText(db, rc);
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw EStoreError(code, message);
    }
    return db;
}

QString NotOursMessage(const QString& path, const QString& why) {
    return QStringLiteral(
               "The file \"%1\" is not a Hoardwell database: %2.\n\nHoardwell has not "
               "changed it. Move or rename that file, then start Hoardwell again; it then "
               "creates a new database in its place.")
        .arg(Native(path), why);
}

}  // namespace

EStoreError::EStoreError(int code, const QString& message)
    : std::runtime_error(message.toStdString()), code_(code), message_(message) {}

// ---- TQueryCursor -----------------------------------------------------------------------

TQueryCursor::TQueryCursor(sqlite3_stmt* stmt, int busyAttempts)
    : stmt_(stmt), busyAttempts_(busyAttempts) {}

TQueryCursor::TQueryCursor(TQueryCursor&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      busyAttempts_(other.busyAttempts_),
      hasRow_(std::exchange(other.hasRow_, false)) {}

TQueryCursor& TQueryCursor::operator=(TQueryCursor&& other) noexcept {
    if (this != &other) {
        Finish();
        stmt_ = std::exchange(other.stmt_, nullptr);
        busyAttempts_ = other.busyAttempts_;
        hasRow_ = std::exchange(other.hasRow_, false);
    }
    return *this;
}

TQueryCursor::~TQueryCursor() {
    Finish();
}

bool TQueryCursor::Step() {
    if (!stmt_) {
        return false;
    }
    hasRow_ = StepWithRetry(stmt_, busyAttempts_) == SQLITE_ROW;
    // A retry restarts the statement: past its first row it would repeat rows.
    busyAttempts_ = 1;
    return hasRow_;
}

int TQueryCursor::ColumnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

QString TQueryCursor::ColumnName(int index) const {
    if (!stmt_ || index < 0 || index >= ColumnCount()) {
        return {};
    }
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_name16(stmt_, index)));
}

bool TQueryCursor::Valid(int index) const {
    return stmt_ && hasRow_ && index >= 0 && index < sqlite3_column_count(stmt_);
}

bool TQueryCursor::IsNull(int index) const {
    return !Valid(index) || sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

QString TQueryCursor::ColumnText(int index) const {
    if (!Valid(index)) {
        return {};
    }
    const void* text = sqlite3_column_text16(stmt_, index);
    if (!text) {
        return QString(QLatin1String(""));
    }
    int bytes = sqlite3_column_bytes16(stmt_, index);
    return QString::fromUtf16(static_cast<const char16_t*>(text), bytes / 2);
}

qint64 TQueryCursor::ColumnInt64(int index) const {
    return Valid(index) ? sqlite3_column_int64(stmt_, index) : 0;
}

int TQueryCursor::ColumnInt(int index) const {
    return Valid(index) ? sqlite3_column_int(stmt_, index) : 0;
}

QByteArray TQueryCursor::ColumnBlob(int index) const {
    if (!Valid(index)) {
        return {};
    }
    const void* data = sqlite3_column_blob(stmt_, index);
    int bytes = sqlite3_column_bytes(stmt_, index);
    return data ? QByteArray(static_cast<const char*>(data), bytes) : QByteArray();
}

QByteArrayView TQueryCursor::ColumnBlobView(int index) const {
    if (!Valid(index)) {
        return {};
    }
    const void* data = sqlite3_column_blob(stmt_, index);
    const int bytes = sqlite3_column_bytes(stmt_, index);
    return data ? QByteArrayView(static_cast<const char*>(data), bytes) : QByteArrayView();
}

void TQueryCursor::Finish() {
    if (stmt_) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    hasRow_ = false;
}

// ---- TBlobWriter ------------------------------------------------------------------------

TBlobWriter::TBlobWriter(sqlite3_blob* blob, sqlite3* db) : blob_(blob), db_(db) {}

TBlobWriter::TBlobWriter(TBlobWriter&& other) noexcept
    : blob_(std::exchange(other.blob_, nullptr)), db_(other.db_) {}

TBlobWriter::~TBlobWriter() {
    Close();
}

qint64 TBlobWriter::Size() const {
    return blob_ ? sqlite3_blob_bytes(blob_) : 0;
}

void TBlobWriter::Write(const char* data, qint64 length, qint64 offset) {
    if (!blob_) {
        throw EStoreError(SQLITE_MISUSE, QStringLiteral("The blob writer is closed"));
    }
    int rc = sqlite3_blob_write(blob_, data, int(length), int(offset));
    if (rc != SQLITE_OK) {
        Raise(db_, rc);
    }
}

void TBlobWriter::Close() {
    if (blob_) {
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
    }
}

// ---- TClipStore -------------------------------------------------------------------------

const QStringList& TClipStore::SchemaStatements() {
    static const QStringList kSchema = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS CATEGORIES (ParentID INT64,CatName "
                       "TEXT,PurgeOpts TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CLIPDATA (CatID INT64,Name TEXT,Size "
                       "INTEGER,Date TEXT,Window TEXT,Type TEXT,URL TEXT,BlobFile TEXT,Notes "
                       "TEXT,HotkeyChars TEXT,HotkeyAction INTEGER);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS BLOBS (ClipID INT64,ITEM BLOB);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS RULES (Name TEXT,Field1 TEXT,Op1 TEXT,Val1 "
                       "TEXT,Field2 TEXT,Op2 TEXT,Val2 TEXT,Logic TEXT,FolderName TEXT,Prompt "
                       "TEXT,PasteWin TEXT,RepSrc TEXT,RepNew TEXT,PRIMARY KEY (NAME));"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CATS (DATA BLOB);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS SETTINGS (NAME TEXT,VALUE TEXT);"),
    };
    return kSchema;
}

const QStringList& TClipStore::IndexStatements() {
    // Without them a category's list reads every clip row, showing one clip reads every
    // payload of the store, and registering the clip hotkeys at start reads every clip row.
    // Indexes change nothing in what the tables hold.
    static const QStringList kIndexes = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS ClipsByCategory ON CLIPDATA (CatID);"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PayloadsByClip ON BLOBS (ClipID);"),
        // The key is the same for every clip it holds, so its entries, and the hotkey query
        // answered from it, keep the table's order: that order decides which 255 clips count.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ClipsWithHotkeys ON CLIPDATA (HotkeyChars IS "
                       "NULL) WHERE HotkeyChars <> '';"),
    };
    return kIndexes;
}

TClipStore::~TClipStore() {
    Close();
}

void TClipStore::Open(const QString& path) {
    Close();
    path_ = path;
    const TStartPatience patience(busyAttempts_);
    // Clipboard history holds secrets: a new file is created private before SQLite sees it.
    QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (QFileInfo::exists(path)) {
        // Nothing is changed in a file that is not ours, not even its journal mode.
        QString why;
        try {
            why = ForeignReason(path);
        } catch (const EStoreError& e) {
            throw EStoreError(
                e.Code(),
                NotOursMessage(path,
                               QStringLiteral("it cannot be read as one (%1)").arg(e.Message())));
        }
        if (!why.isEmpty()) {
            throw EStoreError(SQLITE_NOTADB, NotOursMessage(path, why));
        }
    }
    sqlite3* db = nullptr;
    sqlite3_open16(path.utf16(), &db);  // an open that failed reports at the first statement
    db_ = db;
    if (db) {
        sqlite3_update_hook(db, &TClipStore::RowWritten, this);
    }
    // Write-ahead logging keeps the file consistent while each statement commits on its own
    // without three disk flushes per commit; a crash loses at most the latest commits.
    Execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    Execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    for (const QString& statement : SchemaStatements()) {
        Execute(statement);
    }
    for (const QString& statement : IndexStatements()) {
        Execute(statement);
    }
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        fileId_ = std::make_pair(quint64(st.st_dev), quint64(st.st_ino));
    }
}

namespace {

// The rows of debris (see FindDebris): a table and what makes its rows debris.
struct TDebrisRows {
    const char* table;
    const char* condition;
};
constexpr TDebrisRows kOrphanPayloads{
    "BLOBS",
    "(ClipID IS NULL OR NOT EXISTS (SELECT 1 FROM CLIPDATA WHERE CLIPDATA.ROWID = BLOBS.ClipID))"};
constexpr TDebrisRows kEmptyClips{
    "CLIPDATA",
    "(NOT EXISTS (SELECT 1 FROM BLOBS WHERE BLOBS.ClipID = CLIPDATA.ROWID) "
    "AND IFNULL(Notes, '') = '' AND IFNULL(HotkeyChars, '') = '')"};
// More than this is left for the next start.
constexpr int kMaxDebrisRows = 100000;

}  // namespace

TClipStore::TDebris TClipStore::FindDebris() {
    TDebris found;
    const TStartPatience patience(busyAttempts_);
    try {
        for (auto [rows, ids] : {std::pair{&kOrphanPayloads, &found.payloads},
                                 std::pair{&kEmptyClips, &found.clips}}) {
            TQueryCursor c =
                Query(QStringLiteral("SELECT ROWID FROM %1 WHERE %2")
                          .arg(QLatin1String(rows->table), QLatin1String(rows->condition)));
            while (ids->size() < kMaxDebrisRows && c.Step()) {
                ids->append(c.ColumnInt64(0));
            }
        }
    } catch (const EStoreError&) {
        // Left for the next start: the debris harms nothing but space.
    }
    return found;
}

QList<qint64> TClipStore::RemoveDebris(const TDebris& found) {
    QList<qint64> removed;
    if (found.Empty()) {
        return removed;  // only a file that holds debris is written to
    }
    const TStartPatience patience(busyAttempts_);
    try {
        Execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (auto [rows, ids] : {std::pair{&kOrphanPayloads, &found.payloads},
                                     std::pair{&kEmptyClips, &found.clips}}) {
                // Each row is asked again: it may have stopped being debris meanwhile.
                const QString remove =
                    QStringLiteral("DELETE FROM %1 WHERE ROWID = ? AND %2")
                        .arg(QLatin1String(rows->table), QLatin1String(rows->condition));
                for (qint64 id : *ids) {
                    const qint64 before = ChangeCount();
                    Execute(remove, {id});
                    if (ids == &found.clips && ChangeCount() > before) {
                        removed << id;
                    }
                }
            }
            Execute(QStringLiteral("COMMIT"));
        } catch (const EStoreError&) {
            Execute(QStringLiteral("ROLLBACK"));
            throw;
        }
    } catch (const EStoreError&) {
        removed.clear();  // left for the next start
    }
    return removed;
}

void TClipStore::RowWritten(void* self, int, const char*, const char*, long long) {
    const auto* store = static_cast<TClipStore*>(self);
    if (store->writeListener_) {
        store->writeListener_();
    }
}

void TClipStore::Interrupt() {
    if (db_) {
        sqlite3_interrupt(db_);
    }
}

void TClipStore::CheckFileStillThere() const {
    if (!db_ || !fileId_) {
        return;
    }
    struct stat st {};
    const QByteArray native = QFile::encodeName(path_);
    if (::stat(native.constData(), &st) == 0 && quint64(st.st_dev) == fileId_->first &&
        quint64(st.st_ino) == fileId_->second) {
        return;
    }
    throw EStoreError(
        SQLITE_NOTFOUND,
        QStringLiteral("the database \"%1\" was deleted or moved while Hoardwell was running, "
                       "so nothing more can be stored in it. Put the data folder back, or "
                       "restart Hoardwell to create a new database")
            .arg(Native(path_)));
}

bool TClipStore::IsTemporary(const EStoreError& error) {
    const int primary = error.Code() & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL;
}

void TClipStore::OpenReadOnly(const QString& path) {
    Close();
    path_.clear();  // stays empty when the open fails
    // One thread at a time uses it, so it does without SQLite's per-connection lock.
    db_ = OpenConnection(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    path_ = path;
}

void TClipStore::OpenExisting(const QString& path) {
    Close();
    path_.clear();  // stays empty when the open fails
    db_ = OpenConnection(path, SQLITE_OPEN_READWRITE);
    path_ = path;
    sqlite3_update_hook(db_, &TClipStore::RowWritten, this);
    Execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

void TClipStore::Close() {
    fileId_.reset();
    if (blobDb_) {
        sqlite3_close_v2(blobDb_);
        blobDb_ = nullptr;
    }
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

sqlite3* TClipStore::BlobConnection() {
    if (!blobDb_) {
        sqlite3* db = OpenConnection(path_, SQLITE_OPEN_READWRITE);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        blobDb_ = db;
        sqlite3_update_hook(db, &TClipStore::RowWritten, this);
    }
    return blobDb_;
}

qint64 TClipStore::ChangeCount() const {
    qint64 count = db_ ? sqlite3_total_changes64(db_) : 0;
    if (blobDb_) {
        count += sqlite3_total_changes64(blobDb_);
    }
    return count;
}

sqlite3* TClipStore::Connection(TConnection which) {
    return which == TConnection::Blob ? BlobConnection() : db_;
}

void TClipStore::Execute(const QString& sql, const TParams& params, TConnection connection) {
    if (!db_) {
        return;
    }
    sqlite3* db = Connection(connection);
    const char16_t* text = reinterpret_cast<const char16_t*>(sql.utf16());
    const char16_t* end = text + sql.size();
    size_t nextParam = 0;
    while (text < end) {
        sqlite3_stmt* stmt = nullptr;
        const void* tail = nullptr;
        int rc = PrepareWithRetry(busyAttempts_, [&] {
            return sqlite3_prepare16_v2(db, text, int((end - text) * 2), &stmt, &tail);
        });
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            Raise(db, rc);
        }
        text = tail ? static_cast<const char16_t*>(tail) : end;
        if (!stmt) {
            continue;  // white space or a comment
        }
        int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count && nextParam < params.size(); ++i, ++nextParam) {
            rc = Bind(stmt, i, params[nextParam]);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                Raise(db, rc);
            }
        }
        do {
            rc = StepWithRetry(stmt, busyAttempts_);
        } while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE) {
            sqlite3_finalize(stmt);
            Raise(db, rc);
        }
        sqlite3_finalize(stmt);
    }
}

TQueryCursor TClipStore::Query(const QString& sql, const TParams& params, TConnection connection) {
    if (!db_) {
        return {};
    }
    sqlite3* db = Connection(connection);
    sqlite3_stmt* stmt = nullptr;
    const int rc = PrepareWithRetry(busyAttempts_, [&] {
        return sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &stmt, nullptr);
    });
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return {};  // callers treat a statement that cannot be prepared as no rows
    }
    int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count && size_t(i) <= params.size(); ++i) {
        int rc = Bind(stmt, i, params[size_t(i - 1)]);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            Raise(db, rc);
        }
    }
    return TQueryCursor(stmt, busyAttempts_);
}

int TClipStore::ColumnIndex(const TQueryCursor& cursor, const QString& name) {
    for (int i = 0; i < cursor.ColumnCount(); ++i) {
        if (cursor.ColumnName(i).compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString TClipStore::ParameterMarks(qsizetype n) {
    QString marks;
    marks.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i) {
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    }
    return marks;
}

qint64 TClipStore::LastInsertRowId(TConnection connection) {
    if (!db_) {
        return 0;
    }
    return sqlite3_last_insert_rowid(Connection(connection));
}

TBlobWriter TClipStore::OpenBlobWriter(const QString& table, const QString& column, qint64 rowid) {
    sqlite3* db = BlobConnection();
    sqlite3_blob* blob = nullptr;
    QByteArray t = table.toUtf8();
    QByteArray c = column.toUtf8();
    int rc = sqlite3_blob_open(db, "main", t.constData(), c.constData(), rowid, 1, &blob);
    for (int attempt = 1; attempt < kBusyAttempts && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
         ++attempt) {
        QThread::msleep(kBusySleepMs);
        rc = sqlite3_blob_open(db, "main", t.constData(), c.constData(), rowid, 1, &blob);
    }
    if (rc != SQLITE_OK) {
        sqlite3_blob_close(blob);
        Raise(db, rc);
    }
    return TBlobWriter(blob, db);
}

QString TClipStore::GetSetting(const QString& name) {
    TQueryCursor cursor =
        Query(QStringLiteral("SELECT VALUE FROM SETTINGS WHERE NAME = ?"), {name});
    if (cursor.Step()) {
        return cursor.ColumnText(0);
    }
    return {};
}

void TClipStore::PutSetting(const QString& name, const QString& value) {
    bool exists = false;
    {
        TQueryCursor cursor =
            Query(QStringLiteral("SELECT VALUE FROM SETTINGS WHERE NAME = ?"), {name});
        exists = cursor.Step();
    }
    QString stored = value.isNull() ? QString(QLatin1String("")) : value;
    if (exists) {
        Execute(QStringLiteral("UPDATE SETTINGS SET VALUE = ? WHERE NAME = ?"), {stored, name});
    } else {
        Execute(QStringLiteral("INSERT INTO SETTINGS (NAME, VALUE) VALUES (?, ?)"), {name, stored});
    }
}

qint64 TClipStore::SaveTreeState(const QByteArray& bytes) {
    Execute(QStringLiteral("DELETE FROM CATS"));
    Execute(QStringLiteral("INSERT INTO CATS (data) VALUES (?)"), {bytes}, TConnection::Blob);
    return LastInsertRowId(TConnection::Blob);
}

std::optional<QByteArray> TClipStore::LoadTreeState() {
    TQueryCursor cursor =
        Query(QStringLiteral("SELECT DATA FROM CATS LIMIT 1"), {}, TConnection::Blob);
    if (!cursor.Step()) {
        return std::nullopt;
    }
    return cursor.ColumnBlob(0);
}
