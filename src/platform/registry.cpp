/*
 * Emulates the Windows registry API over one SQLite file: keys form a tree in regkeys, each
 * predefined root being a row whose id is the root's own number, and values sit in regvalues under
 * their key id and folded name. One process-wide Store holds the connection, cached statements and
 * open handles. Each entry point locks its recursive mutex, opens the store on demand through
 * Enter and maps the handle to a key id and access mask. Writes run in a WriteScope, a transaction
 * of its own or a savepoint inside a RegistryBatch, which holds the mutex until it finishes.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace platform {

namespace {

// How long a call waits for another process's write transaction before giving up.
constexpr int kBusyTimeoutMs = 10000;

// Handles are numbered from here; roots lie far above.
constexpr HKEY kFirstHandle = 0x1000;

// Each root is also the id of its row in regkeys, inserted by CreateSchema, so Walk and the key
// queries treat a root like any other key id.
constexpr HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                           HKEY_CURRENT_CONFIG};

// Lets roots be used without an open handle and keeps them from being deleted.
bool IsRoot(HKEY key) {
    for (HKEY root : kRoots)
        if (key == root) return true;
    return false;
}

// The comparison form of a name: Unicode case folding of UTF-8 text, ASCII folding otherwise.
QByteArray Fold(const QByteArray& name) {
    // Pure ASCII names skip decoding.
    bool ascii = true;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (!ascii) {
        const QString text = QString::fromUtf8(name);
        // Only bytes that survive a UTF-8 round trip are folded as Unicode, so "Äpfel" and "äPFEL"
        // name the same key; other byte strings fall back to ASCII folding and keep their
        // non-ASCII bytes as they are.
        if (text.toUtf8() == name) return text.toCaseFolded().toUtf8();
    }
    return name.toLower(); // ASCII letters only
}

QList<QByteArray> SplitPath(const QByteArray& path) {
    // Empty parts are dropped, so a leading, doubled or trailing backslash adds nothing: `\A\\B\`
    // gives A and B. An empty path gives no parts, which Walk takes as the base key itself.
    QList<QByteArray> parts = path.split('\\');
    parts.removeAll(QByteArray());
    return parts;
}

// The schema: a tree of keys (roots are rows whose id is the root's number) and their values.
// Names are kept as written and folded; blobs keep arbitrary bytes and sort by memcmp.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS regkeys(
    id INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES regkeys(id) ON DELETE CASCADE,
    name BLOB NOT NULL,
    folded BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS regkeys_child ON regkeys(parent, folded);
CREATE TABLE IF NOT EXISTS regvalues(
    key INTEGER NOT NULL REFERENCES regkeys(id) ON DELETE CASCADE,
    name BLOB NOT NULL,
    folded BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, folded)) WITHOUT ROWID;
PRAGMA user_version = 1;
)";

// Roots get an empty name and their number in decimal text as folded form, which keeps them apart
// under the NULL parent; OR IGNORE makes reopening an existing file leave their rows alone.
const char* const kInsertRoot =
    "INSERT OR IGNORE INTO regkeys(id, parent, name, folded) VALUES(?1, NULL, x'', ?2)";
// Served by the unique index regkeys_child, so a folded name gives at most one child.
const char* const kFindChild = "SELECT id FROM regkeys WHERE parent = ?1 AND folded = ?2";
const char* const kKeyAlive = "SELECT 1 FROM regkeys WHERE id = ?1";
const char* const kInsertKey = "INSERT INTO regkeys(parent, name, folded) VALUES(?1, ?2, ?3)";
const char* const kHasSubKeys = "SELECT 1 FROM regkeys WHERE parent = ?1 LIMIT 1";
const char* const kDeleteKey = "DELETE FROM regkeys WHERE id = ?1";
const char* const kDeleteSubKeys = "DELETE FROM regkeys WHERE parent = ?1";
// Enumeration by index sorts by folded name, so index n names the same key across calls as long as
// no key is added or removed in between; an offset past the end gives no row.
const char* const kSubKeyAt =
    "SELECT name FROM regkeys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2";
const char* const kAllSubKeys = "SELECT name FROM regkeys WHERE parent = ?1 ORDER BY folded";
const char* const kGetValue = "SELECT type, data FROM regvalues WHERE key = ?1 AND folded = ?2";
// A value with the same folded name gets new type and data but keeps the spelling it was first
// written with.
const char* const kSetValue =
    "INSERT INTO regvalues(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data";
const char* const kDeleteValue = "DELETE FROM regvalues WHERE key = ?1 AND folded = ?2";
const char* const kDeleteValues = "DELETE FROM regvalues WHERE key = ?1";
const char* const kValueAt =
    "SELECT name, type, data FROM regvalues WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2";
const char* const kAllValues =
    "SELECT name, type, data FROM regvalues WHERE key = ?1 ORDER BY folded";
// length() of a blob counts bytes, so the longest name is measured in UTF-8 bytes; coalesce gives
// 0 for a key without children.
const char* const kKeyInfo =
    "SELECT count(*), coalesce(max(length(name)), 0) FROM regkeys WHERE parent = ?1";
const char* const kValueInfo = "SELECT count(*), coalesce(max(length(name)), 0), "
                               "coalesce(max(length(data)), 0) FROM regvalues WHERE key = ?1";

// A cached prepared statement in use; reset when it goes out of scope.
class Statement {
public:
    // Borrows a statement from the Store's cache without owning it. A null statement (store closed
    // or prepare failed) makes every Bind a no-op and Step return SQLITE_MISUSE, so callers check
    // only the step's result.
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Statement() {
        if (stmt_) {
            // Resetting ends a half-stepped query, which would otherwise keep a read transaction
            // open, and readies the cached statement for its next user.
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    Statement& Bind(int index, qint64 value) {
        if (stmt_) sqlite3_bind_int64(stmt_, index, value);
        return *this;
    }
    Statement& Bind(int index, const QByteArray& bytes) {
        if (!stmt_) return *this;
        // An empty value is bound as a zero-length blob, so it is stored as an empty blob and
        // never as NULL, which the NOT NULL columns refuse.
        if (bytes.isEmpty())
            sqlite3_bind_zeroblob(stmt_, index, 0);
        else
            sqlite3_bind_blob(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }
    qint64 Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    QByteArray Blob(int column) const {
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        // A zero-length blob yields a null pointer; it comes back as an empty, non-null array.
        return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray("");
    }

private:
    sqlite3_stmt* stmt_;
};

// What a handle stands for: the key's row id and the access mask it was opened with, which each
// call tests for its own bit.
struct OpenHandle {
    qint64 keyId;
    REGSAM access;
};

// Result of looking a key up: its id, or why there is none.
struct Lookup {
    qint64 id = 0;
    LONG error = ERROR_SUCCESS;
};

// The one connection to the registry file, opened lazily by Ensure and reset by Close; TheStore
// holds the only instance.
class Store {
public:
    ~Store() { Close(); }

    // Guards every member below and the SQLite connection; a batch holds it for its lifetime.
    std::recursive_mutex mutex;
    QString file;        // the chosen file; empty means the default file
    int batchDepth = 0;  // nesting level of running batches
    long generation = 0; // counts closings, so batches and handles of an older opening are ignored

    // Every call retries the open after a failed one or a CloseRegistry.
    bool Ensure() { return db_ || Open(); }

    bool Open() {
        // file is read here, so OpenRegistryFile sets it before calling Open.
        const QString path = file.isEmpty() ? DefaultRegistryFile() : file;
        // SQLITE_OPEN_CREATE creates the file but not its folders, so they are made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // NOMUTEX leaves SQLite's per-connection locking off; the Store's mutex serializes every
        // use instead.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // sqlite3_open_v2 can hand back a connection even when it fails; Close releases it and
            // bumps the generation.
            Close();
            return false;
        }
        // Another process's lock makes a statement wait up to kBusyTimeoutMs before it reports
        // SQLITE_BUSY.
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        EnableWal();
        // NORMAL is crash-safe in WAL mode; RegFlushKey checkpoints for durability on power loss.
        if (!Exec("PRAGMA synchronous = NORMAL") || !Exec("PRAGMA foreign_keys = ON") ||
            !CreateSchema()) {
            Close();
            return false;
        }
        return true;
    }

    void Close() {
        // Cached statements are finalized before sqlite3_close, which refuses to close a
        // connection that still has unfinalized statements.
        for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
        statements_.clear();
        if (db_) {
            // An open batch transaction is abandoned with its changes; the batch objects then see
            // a newer generation and leave any later connection alone.
            if (batchDepth > 0) Exec("ROLLBACK");
            sqlite3_close(db_);
            db_ = nullptr;
        }
        batchDepth = 0;
        // Handles name rows of this connection's file, so all of them become invalid
        // (ERROR_INVALID_HANDLE) once it closes.
        handles_.clear();
        ++generation;
    }

    // sqlite3_exec runs every statement in sql in turn, which CreateSchema relies on for kSchema;
    // false when the store is closed or any statement fails.
    bool Exec(const char* sql) {
        return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The cache is keyed by the address of the SQL constant, not its text, so a statement is
    // reused only when the same constant pointer is passed again.
    Statement Prepare(const char* sql) {
        if (!db_) return Statement(nullptr);
        auto it = statements_.find(sql);
        if (it != statements_.end()) return Statement(it->second);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(stmt);
            return Statement(nullptr);
        }
        statements_.emplace(sql, stmt);
        return Statement(stmt);
    }

    int Changes() const { return db_ ? sqlite3_changes(db_) : 0; }
    // Read right after kInsertKey, before anything else inserts on this connection.
    qint64 LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

    // ---- handles ----

    bool Resolve(HKEY key, OpenHandle* handle) const {
        // A root needs no open handle and always has full access; any other value must come from
        // AddHandle since the last Close.
        if (IsRoot(key)) {
            *handle = {static_cast<qint64>(key), KEY_ALL_ACCESS};
            return true;
        }
        const auto it = handles_.find(key);
        if (it == handles_.end()) return false;
        *handle = it->second;
        return true;
    }

    HKEY AddHandle(qint64 keyId, REGSAM access) {
        // nextHandle_ only grows and is not reset by Close, so a handle from an older opening
        // never names a new key; starting at kFirstHandle keeps handles apart from the roots.
        const HKEY key = nextHandle_++;
        handles_.emplace(key, OpenHandle{keyId, access});
        return key;
    }

    bool RemoveHandle(HKEY key) { return handles_.erase(key) > 0; }

    // ---- keys ----

    // 1 when the key exists, 0 when not, -1 on a store error.
    int KeyAlive(qint64 id) {
        // Roots are alive without a query; CreateSchema inserted their rows.
        if (IsRoot(static_cast<HKEY>(id))) return 1;
        Statement st = Prepare(kKeyAlive);
        const int rc = st.Bind(1, id).Step();
        return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
    }

    // The error for something missing below the key: the key itself may have gone.
    LONG Missing(qint64 id, LONG missing, LONG storeError) {
        // A handle stays valid after its key is deleted, so an empty result must be told apart:
        // missing in a live key, ERROR_KEY_DELETED for a vanished key, storeError when the check
        // itself fails.
        const int alive = KeyAlive(id);
        return alive == 1 ? missing : alive == 0 ? ERROR_KEY_DELETED : storeError;
    }

    // Follows the path from base. ERROR_FILE_NOT_FOUND when a key along it is missing.
    Lookup Walk(qint64 base, const QList<QByteArray>& parts, LONG storeError) {
        // Each part is looked up by folded name under the id found before. With base
        // HKEY_CURRENT_USER and Software\App, the first step finds Software's id and the second
        // App's id under it.
        Lookup result{base, ERROR_SUCCESS};
        for (const QByteArray& part : parts) {
            Statement st = Prepare(kFindChild);
            const int rc = st.Bind(1, result.id).Bind(2, Fold(part)).Step();
            if (rc == SQLITE_ROW) {
                result.id = st.Int(0);
                continue;
            }
            if (rc != SQLITE_DONE) return {0, storeError};
            // Only a miss on the first part can mean the base itself is gone; a deeper miss
            // follows a found child, which proves the base alive.
            return {0, result.id == base ? Missing(base, ERROR_FILE_NOT_FOUND, storeError)
                                         : ERROR_FILE_NOT_FOUND};
        }
        // An empty path names the base, which must still exist; with parts, finding the first
        // child already proved that.
        if (parts.isEmpty()) {
            const int alive = KeyAlive(base);
            if (alive != 1) return {0, alive == 0 ? ERROR_KEY_DELETED : storeError};
        }
        return result;
    }

private:
    void EnableWal() {
        // Switching a new file to WAL needs a moment of exclusive access; another process opening
        // it at the same time may hold it. Any other failure (not a database) is left to the schema
        // step.
        for (int attempt = 0; attempt < 200; ++attempt) {
            sqlite3_stmt* stmt = nullptr;
            int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &stmt, nullptr);
            bool wal = false;
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(stmt);
                const auto* mode = rc == SQLITE_ROW
                                       ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                       : nullptr;
                wal = mode && std::strcmp(mode, "wal") == 0;
            }
            sqlite3_finalize(stmt);
            // Retries only on SQLITE_BUSY or SQLITE_LOCKED, up to 200 times 25 ms apart (about
            // five seconds); any other answer ends the loop and the file keeps its journal mode.
            if (wal || (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }

    bool CreateSchema() {
        // BEGIN IMMEDIATE takes the write lock before any schema step, so two processes creating
        // the file at once do not interleave; IF NOT EXISTS and OR IGNORE make the step a no-op on
        // an existing file.
        if (!Exec("BEGIN IMMEDIATE")) return false;
        bool ok = Exec(kSchema);
        for (HKEY root : kRoots) {
            if (!ok) break;
            Statement st = Prepare(kInsertRoot);
            // The root's id is bound as its number and the folded form as that number in decimal
            // text.
            ok = st.Bind(1, static_cast<qint64>(root))
                     .Bind(2, QByteArray::number(quint64(root)))
                     .Step() == SQLITE_DONE;
        }
        if (ok && Exec("COMMIT")) return true;
        Exec("ROLLBACK");
        return false;
    }

    sqlite3* db_ = nullptr;
    // Keyed by the SQL constant's address; see Prepare.
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
    std::unordered_map<HKEY, OpenHandle> handles_;
    HKEY nextHandle_ = kFirstHandle;
};

// Constructed on first call, thread-safely; its destructor closes the connection at program exit.
Store& TheStore() {
    static Store store;
    return store;
}

// One write: its own transaction, or a savepoint inside a running batch. Rolled back unless
// Commit().
class WriteScope {
public:
    // Inside a batch the write becomes a savepoint, so a failed write undoes only itself and the
    // batch goes on. Outside one, BEGIN IMMEDIATE takes the write lock at once, so a competing
    // process makes this wait for the busy timeout here, not fail halfway.
    explicit WriteScope(Store& store) : store_(store), inBatch_(store.batchDepth > 0) {
        started_ = store_.Exec(inBatch_ ? "SAVEPOINT regwrite" : "BEGIN IMMEDIATE");
    }
    ~WriteScope() {
        if (!started_) return;
        if (inBatch_) {
            // ROLLBACK TO leaves the savepoint open; the RELEASE that follows removes it, so the
            // batch's savepoints are back where they were.
            store_.Exec("ROLLBACK TO regwrite");
            store_.Exec("RELEASE regwrite");
        } else {
            store_.Exec("ROLLBACK");
        }
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    bool Started() const { return started_; }
    bool Commit() {
        if (!started_) return false;
        if (store_.Exec(inBatch_ ? "RELEASE regwrite" : "COMMIT")) {
            started_ = false;
            return true;
        }
        return false; // the destructor rolls back
    }

private:
    Store& store_;
    bool inBatch_;
    bool started_ = false;
};

using Guard = std::lock_guard<std::recursive_mutex>;

// Common prologue: the store open and the handle known. Sets error when not.
bool Enter(Store& store, HKEY key, OpenHandle* handle, LONG storeError, LONG* error) {
    // storeError depends on the caller: ERROR_CANTREAD for reads, ERROR_CANTWRITE for writes.
    if (!store.Ensure()) {
        *error = storeError;
        return false;
    }
    if (!store.Resolve(key, handle)) {
        *error = ERROR_INVALID_HANDLE;
        return false;
    }
    return true;
}

// Fills only type and data; the name is left to the caller.
LONG ReadOne(Store& store, const OpenHandle& handle, const QByteArray& valueName,
             RegistryValue* value) {
    Statement st = store.Prepare(kGetValue);
    const int rc = st.Bind(1, handle.keyId).Bind(2, Fold(valueName)).Step();
    if (rc == SQLITE_ROW) {
        value->type = static_cast<DWORD>(st.Int(0));
        value->data = st.Blob(1);
        return ERROR_SUCCESS;
    }
    if (rc != SQLITE_DONE) return ERROR_CANTREAD;
    return store.Missing(handle.keyId, ERROR_FILE_NOT_FOUND, ERROR_CANTREAD);
}

// Copies name into a caller's buffer of *length characters (terminator included).
bool CopyName(const QByteArray& name, char* buffer, DWORD* length) {
    // *length counts the terminator, so a 5-byte name needs at least 6. Fitting or not, *length
    // becomes the name's length without the terminator, which tells the caller the size to
    // allocate after ERROR_MORE_DATA.
    const bool fits = static_cast<qsizetype>(*length) > name.size();
    if (fits) {
        std::memcpy(buffer, name.constData(), static_cast<size_t>(name.size()));
        buffer[name.size()] = '\0';
    }
    *length = static_cast<DWORD>(name.size());
    return fits;
}

} // namespace

QString DefaultRegistryFile() {
    // GenericConfigLocation is a folder of the current user, so each user has a file of their own.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/qovra/registry.db");
}

bool OpenRegistryFile(const QString& fileName) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    // A running batch holds the mutex, so this is reached then only from the batch's own thread;
    // switching files would discard its transaction, so the switch is refused.
    if (store.batchDepth > 0) return false;
    store.Close();
    store.file = fileName;
    // When Open fails, file stays set and later calls retry that file, not the default.
    return store.Open();
}

void CloseRegistry() {
    Store& store = TheStore();
    Guard guard(store.mutex);
    store.Close();
}

QString RegistryFile() {
    Store& store = TheStore();
    Guard guard(store.mutex);
    return store.file.isEmpty() ? DefaultRegistryFile() : store.file;
}

LONG RegOpenKeyEx(HKEY key, const QByteArray& subKey, REGSAM access, HKEY* result) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle base;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &base, ERROR_CANTREAD, &error)) return error;
    if (!result) return ERROR_INVALID_PARAMETER;
    // An empty subKey opens a new handle to the base key itself; each success adds a handle that
    // lives until RegCloseKey or a Close of the store.
    const Lookup found = store.Walk(base.keyId, SplitPath(subKey), ERROR_CANTREAD);
    if (found.error != ERROR_SUCCESS) return found.error;
    *result = store.AddHandle(found.id, access);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const QByteArray& subKey, REGSAM access, HKEY* result,
                    DWORD* disposition) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle base;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &base, ERROR_CANTWRITE, &error)) return error;
    if (!result) return ERROR_INVALID_PARAMETER;
    const QList<QByteArray> parts = SplitPath(subKey);

    // Most keys exist already: look without taking the write lock first.
    Lookup found = store.Walk(base.keyId, parts, ERROR_CANTWRITE);
    if (found.error == ERROR_SUCCESS) {
        *result = store.AddHandle(found.id, access);
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    // Only a missing key leads on to creation; a deleted base or a store error ends the call.
    if (found.error != ERROR_FILE_NOT_FOUND) return found.error;
    // Creating needs KEY_CREATE_SUB_KEY on the base; opening an existing key does not.
    if (!(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;

    WriteScope write(store);
    if (!write.Started()) return ERROR_CANTWRITE;
    // Checked again inside the transaction, since another process may have deleted the base
    // between the lookup and BEGIN IMMEDIATE.
    const int alive = store.KeyAlive(base.keyId);
    if (alive != 1) return alive == 0 ? ERROR_KEY_DELETED : ERROR_CANTWRITE;
    qint64 id = base.keyId;
    bool created = false;
    // The walk is repeated under the write lock: parts that now exist are followed, the rest
    // inserted. With only Software present, Software\App\Data finds Software, inserts App, then
    // inserts Data under App's new id.
    for (const QByteArray& part : parts) {
        const QByteArray folded = Fold(part);
        Statement find = store.Prepare(kFindChild);
        const int rc = find.Bind(1, id).Bind(2, folded).Step();
        if (rc == SQLITE_ROW) {
            id = find.Int(0);
            continue;
        }
        if (rc != SQLITE_DONE) return ERROR_CANTWRITE;
        Statement insert = store.Prepare(kInsertKey);
        if (insert.Bind(1, id).Bind(2, part).Bind(3, folded).Step() != SQLITE_DONE)
            return ERROR_CANTWRITE;
        id = store.LastInsertId();
        created = true;
    }
    // The handle is added only after the commit, so a failed write leaves no handle to rolled-back
    // rows.
    if (!write.Commit()) return ERROR_CANTWRITE;
    *result = store.AddHandle(id, access);
    // REG_OPENED_EXISTING_KEY when every part turned up in the second walk, for example because
    // another process created them in between.
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // Roots are never in the handle table, so closing one succeeds without touching the store.
    if (IsRoot(key)) return ERROR_SUCCESS;
    Store& store = TheStore();
    Guard guard(store.mutex);
    return store.RemoveHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, const QByteArray& valueName, DWORD* type, BYTE* data, DWORD* size) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTREAD, &error)) return error;
    if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // data without size leaves no buffer size to check against.
    if (data && !size) return ERROR_INVALID_PARAMETER;
    RegistryValue value;
    error = ReadOne(store, handle, valueName, &value);
    if (error != ERROR_SUCCESS) return error;
    if (type) *type = value.type;
    const auto needed = static_cast<DWORD>(value.data.size());
    if (data) {
        // Too small a buffer gets nothing copied, and *size reports the bytes needed; *type is
        // already set. With data null only type and size come back, the usual way to ask for the
        // size first.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, value.data.constData(), needed);
    }
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const QByteArray& valueName, DWORD type, const BYTE* data,
                   DWORD size) {
    // size 0 stores an empty value even when data is null.
    if (!data && size > 0) return ERROR_INVALID_PARAMETER;
    const QByteArray bytes =
        size > 0 ? QByteArray(reinterpret_cast<const char*>(data), size) : QByteArray();
    return RegWriteValue(key, valueName, type, bytes);
}

LONG RegWriteValue(HKEY key, const QByteArray& valueName, DWORD type, const QByteArray& data) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTWRITE, &error)) return error;
    if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    WriteScope write(store);
    if (!write.Started()) return ERROR_CANTWRITE;
    const int alive = store.KeyAlive(handle.keyId);
    // Checked first so a deleted key gives ERROR_KEY_DELETED; otherwise the foreign key would
    // reject the insert as a plain write failure.
    if (alive != 1) return alive == 0 ? ERROR_KEY_DELETED : ERROR_CANTWRITE;
    Statement st = store.Prepare(kSetValue);
    st.Bind(1, handle.keyId)
        .Bind(2, valueName)
        .Bind(3, Fold(valueName))
        .Bind(4, static_cast<qint64>(type))
        .Bind(5, data);
    if (st.Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    return write.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTREAD, &error)) return error;
    if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // name and nameLength are required; data needs dataSize for its buffer size.
    if (!name || !nameLength || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    Statement st = store.Prepare(kValueAt);
    const int rc = st.Bind(1, handle.keyId).Bind(2, static_cast<qint64>(index)).Step();
    if (rc == SQLITE_DONE) return store.Missing(handle.keyId, ERROR_NO_MORE_ITEMS, ERROR_CANTREAD);
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    const QByteArray valueData = st.Blob(2);
    // Name and data are checked separately: whichever fits is copied, both lengths are always
    // reported, and ERROR_MORE_DATA comes back when either was too small.
    bool fits = CopyName(st.Blob(0), name, nameLength);
    if (type) *type = static_cast<DWORD>(st.Int(1));
    const auto needed = static_cast<DWORD>(valueData.size());
    if (data) {
        if (*dataSize >= needed)
            std::memcpy(data, valueData.constData(), needed);
        else
            fits = false;
    }
    if (dataSize) *dataSize = needed;
    return fits ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTREAD, &error)) return error;
    if (!(handle.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
    Statement st = store.Prepare(kSubKeyAt);
    const int rc = st.Bind(1, handle.keyId).Bind(2, static_cast<qint64>(index)).Step();
    // An index past the end gives ERROR_NO_MORE_ITEMS while the key is alive, the signal to stop
    // enumerating.
    if (rc == SQLITE_DONE) return store.Missing(handle.keyId, ERROR_NO_MORE_ITEMS, ERROR_CANTREAD);
    if (rc != SQLITE_ROW) return ERROR_CANTREAD;
    return CopyName(st.Blob(0), name, nameLength) ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

LONG RegDeleteValue(HKEY key, const QByteArray& valueName) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTWRITE, &error)) return error;
    if (!(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    WriteScope write(store);
    if (!write.Started()) return ERROR_CANTWRITE;
    Statement st = store.Prepare(kDeleteValue);
    if (st.Bind(1, handle.keyId).Bind(2, Fold(valueName)).Step() != SQLITE_DONE)
        return ERROR_CANTWRITE;
    // A DELETE that matches nothing still succeeds as SQL; no changed row means the value was
    // absent or the key is gone.
    if (store.Changes() == 0)
        return store.Missing(handle.keyId, ERROR_FILE_NOT_FOUND, ERROR_CANTWRITE);
    return write.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteKey(HKEY key, const QByteArray& subKey) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTWRITE, &error)) return error;
    WriteScope write(store);
    if (!write.Started()) return ERROR_CANTWRITE;
    const Lookup found = store.Walk(handle.keyId, SplitPath(subKey), ERROR_CANTWRITE);
    if (found.error != ERROR_SUCCESS) return found.error;
    // An empty subKey names the handle's own key, and a root is never deleted.
    if (IsRoot(static_cast<HKEY>(found.id))) return ERROR_ACCESS_DENIED;
    Statement children = store.Prepare(kHasSubKeys);
    const int rc = children.Bind(1, found.id).Step();
    // Only a key without subkeys goes here, taking its values with it through the cascade; whole
    // branches are for RegDeleteTree.
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return ERROR_CANTWRITE;
    Statement del = store.Prepare(kDeleteKey);
    if (del.Bind(1, found.id).Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    return write.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegDeleteTree(HKEY key, const QByteArray& subKey) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTWRITE, &error)) return error;
    const QList<QByteArray> parts = SplitPath(subKey);
    // Clearing the handle's own key needs KEY_SET_VALUE; deleting a named subtree tests no access
    // bit.
    if (parts.isEmpty() && !(handle.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    WriteScope write(store);
    if (!write.Started()) return ERROR_CANTWRITE;
    const Lookup found = store.Walk(handle.keyId, parts, ERROR_CANTWRITE);
    if (found.error != ERROR_SUCCESS) return found.error;
    // With no path the key stays and only its contents go: its values, then its direct children,
    // whose subtrees follow by cascade. This also clears a root.
    if (parts.isEmpty()) {
        Statement values = store.Prepare(kDeleteValues);
        if (values.Bind(1, found.id).Step() != SQLITE_DONE) return ERROR_CANTWRITE;
        Statement keys = store.Prepare(kDeleteSubKeys);
        if (keys.Bind(1, found.id).Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    } else {
        // Values and subkeys go with the key (foreign-key cascade).
        Statement del = store.Prepare(kDeleteKey);
        if (del.Bind(1, found.id).Step() != SQLITE_DONE) return ERROR_CANTWRITE;
    }
    return write.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values,
                     DWORD* maxValueNameLength, DWORD* maxValueLength) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTREAD, &error)) return error;
    if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // Checked so that a deleted key gives ERROR_KEY_DELETED rather than zero counts.
    const int alive = store.KeyAlive(handle.keyId);
    if (alive != 1) return alive == 0 ? ERROR_KEY_DELETED : ERROR_CANTREAD;
    Statement keyInfo = store.Prepare(kKeyInfo);
    if (keyInfo.Bind(1, handle.keyId).Step() != SQLITE_ROW) return ERROR_CANTREAD;
    Statement valueInfo = store.Prepare(kValueInfo);
    if (valueInfo.Bind(1, handle.keyId).Step() != SQLITE_ROW) return ERROR_CANTREAD;
    // Name lengths are in stored bytes without the terminator, so a buffer for RegEnumKeyEx needs
    // one more.
    if (subKeys) *subKeys = static_cast<DWORD>(keyInfo.Int(0));
    if (maxSubKeyLength) *maxSubKeyLength = static_cast<DWORD>(keyInfo.Int(1));
    if (values) *values = static_cast<DWORD>(valueInfo.Int(0));
    if (maxValueNameLength) *maxValueNameLength = static_cast<DWORD>(valueInfo.Int(1));
    if (maxValueLength) *maxValueLength = static_cast<DWORD>(valueInfo.Int(2));
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTWRITE, &error)) return error;
    // Inside a batch nothing is committed yet, so a checkpoint would not save the batch's writes.
    if (store.batchDepth > 0) return ERROR_SUCCESS; // the batch's commit comes later
    // A PASSIVE checkpoint copies what it can from the WAL into the database file without waiting
    // for readers, and may leave some frames behind.
    return store.Exec("PRAGMA wal_checkpoint(PASSIVE)") ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LONG RegReadValue(HKEY key, const QByteArray& valueName, RegistryValue* value) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTREAD, &error)) return error;
    if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (!value) return ERROR_INVALID_PARAMETER;
    RegistryValue read;
    error = ReadOne(store, handle, valueName, &read);
    if (error != ERROR_SUCCESS) return error;
    // The name returned is the one asked for, as the caller spelled it, not the stored spelling.
    read.name = valueName;
    *value = std::move(read);
    return ERROR_SUCCESS;
}

LONG RegReadAllValues(HKEY key, QList<RegistryValue>* values) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTREAD, &error)) return error;
    if (!(handle.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (!values) return ERROR_INVALID_PARAMETER;
    values->clear();
    Statement st = store.Prepare(kAllValues);
    st.Bind(1, handle.keyId);
    int rc;
    // Rows come sorted by folded name, the same order as RegEnumValue's indexes.
    while ((rc = st.Step()) == SQLITE_ROW)
        values->append({st.Blob(0), static_cast<DWORD>(st.Int(1)), st.Blob(2)});
    if (rc != SQLITE_DONE) return ERROR_CANTREAD;
    // An empty list is valid for a live key; only then is liveness checked, to tell a deleted key
    // apart.
    return values->isEmpty() ? store.Missing(handle.keyId, ERROR_SUCCESS, ERROR_CANTREAD)
                             : ERROR_SUCCESS;
}

LONG RegSubKeyNames(HKEY key, QList<QByteArray>* names) {
    Store& store = TheStore();
    Guard guard(store.mutex);
    OpenHandle handle;
    LONG error = ERROR_SUCCESS;
    if (!Enter(store, key, &handle, ERROR_CANTREAD, &error)) return error;
    if (!(handle.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    if (!names) return ERROR_INVALID_PARAMETER;
    names->clear();
    Statement st = store.Prepare(kAllSubKeys);
    st.Bind(1, handle.keyId);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) names->append(st.Blob(0));
    if (rc != SQLITE_DONE) return ERROR_CANTREAD;
    return names->isEmpty() ? store.Missing(handle.keyId, ERROR_SUCCESS, ERROR_CANTREAD)
                            : ERROR_SUCCESS;
}

// ---- RegistryBatch ----

RegistryBatch::RegistryBatch() : exceptions_(std::uncaught_exceptions()) {
    Store& store = TheStore();
    // Locked here and released only in Finish: other threads wait until the batch ends, while
    // calls on this thread re-enter the recursive mutex and join the transaction.
    store.mutex.lock();
    // Set even when the store cannot be opened; depth_ then stays 0 and Finish only unlocks.
    generation_ = store.generation;
    if (!store.Ensure()) return;
    const int depth = store.batchDepth + 1;
    // The outermost batch is a transaction; a nested one is a savepoint named by its depth
    // (regbatch2 inside the first), so it can be undone alone.
    const bool started = depth == 1
                             ? store.Exec("BEGIN IMMEDIATE")
                             : store.Exec(("SAVEPOINT regbatch" + std::to_string(depth)).c_str());
    // A failed start leaves depth_ 0 and batchDepth unchanged, so writes inside run as their own
    // transactions.
    if (!started) return;
    store.batchDepth = depth;
    depth_ = depth;
    generation_ = store.generation;
}

RegistryBatch::~RegistryBatch() {
    // Commits on normal scope exit and rolls back while an exception unwinds past the batch;
    // comparing with the count at construction also works for a batch created during another
    // unwind.
    if (!finished_) Finish(std::uncaught_exceptions() <= exceptions_);
}

bool RegistryBatch::Commit() {
    // A second Commit, or one after Rollback, returns false without touching the store.
    return !finished_ && Finish(true);
}

void RegistryBatch::Rollback() {
    if (!finished_) Finish(false);
}

bool RegistryBatch::Finish(bool keep) {
    Store& store = TheStore();
    finished_ = true;
    bool kept = false;
    // Only the innermost batch of the connection it started on ends its transaction; after a Close
    // or a failed start nothing runs, but the mutex is still unlocked.
    if (depth_ > 0 && generation_ == store.generation && store.batchDepth == depth_) {
        if (depth_ == 1) {
            // A failed COMMIT is followed by ROLLBACK, so the transaction never stays open.
            kept = keep && store.Exec("COMMIT");
            if (!kept) store.Exec("ROLLBACK");
        } else {
            const std::string name = "regbatch" + std::to_string(depth_);
            kept = keep && store.Exec(("RELEASE " + name).c_str());
            if (!kept) {
                store.Exec(("ROLLBACK TO " + name).c_str());
                store.Exec(("RELEASE " + name).c_str());
            }
        }
        store.batchDepth = depth_ - 1;
    }
    // Balances the lock taken in the constructor; finished_ makes Finish run once.
    store.mutex.unlock();
    return kept;
}

// ---- TRegistry ----

namespace {

// Empty parts are dropped, so `\A\\B\` becomes `A\B`.
QString NormalPath(const QString& path) {
    return QStringList(path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)).join(QLatin1Char('\\'));
}

// Strings are stored as UTF-8 with a terminating zero byte; ReadString removes it again.
QByteArray Utf8Zero(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return bytes;
}

} // namespace

TRegistry::TRegistry(HKEY root, REGSAM access) : root_(root), access_(access) {}

TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    root_ = root;
}

// A path starting with a backslash is taken from the root, any other from CurrentKey(); the path
// is passed whole, since SplitPath ignores the leading backslash.
HKEY TRegistry::BaseFor(const QString& path, QByteArray* relative) const {
    *relative = path.toUtf8();
    if (path.startsWith(QLatin1Char('\\'))) return root_;
    return CurrentKey();
}

bool TRegistry::OpenKey(const QString& path, bool canCreate) {
    QByteArray relative;
    const HKEY base = BaseFor(path, &relative);
    HKEY opened = 0;
    const LONG result = canCreate ? RegCreateKeyEx(base, relative, access_, &opened)
                                  : RegOpenKeyEx(base, relative, access_, &opened);
    if (result != ERROR_SUCCESS) return false;
    // When the base is the root the path replaces currentPath_, otherwise it is appended: with
    // Software open, OpenKey("App") gives Software\App.
    const QString full =
        base == root_ ? NormalPath(path) : NormalPath(currentPath_ + QLatin1Char('\\') + path);
    // The new key is opened before the old one is closed, so a failed OpenKey leaves the current
    // key and path as they were.
    CloseKey();
    current_ = opened;
    currentPath_ = full;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& path) {
    const REGSAM saved = access_;
    // access_ is changed for this one call; later OpenKey calls use the saved rights again.
    access_ = KEY_READ;
    const bool opened = OpenKey(path, false);
    access_ = saved;
    return opened;
}

void TRegistry::CloseKey() {
    if (current_) RegCloseKey(current_);
    current_ = 0;
    currentPath_.clear();
}

bool TRegistry::KeyExists(const QString& path) const {
    QByteArray relative;
    const HKEY base = BaseFor(path, &relative);
    HKEY opened = 0;
    // A separate handle is opened and closed at once; the current key is left alone.
    if (RegOpenKeyEx(base, relative, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

bool TRegistry::ValueExists(const QString& name) const {
    return Read(name).has_value();
}

bool TRegistry::HasSubKeys() const {
    DWORD subKeys = 0;
    // Also false when the count cannot be read, such as for a handle without KEY_QUERY_VALUE.
    return RegQueryInfoKey(CurrentKey(), &subKeys, nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS &&
           subKeys > 0;
}

QStringList TRegistry::GetKeyNames() const {
    QList<QByteArray> names;
    QStringList result;
    // On any error the list is empty, as for a key without subkeys.
    if (RegSubKeyNames(CurrentKey(), &names) == ERROR_SUCCESS)
        for (const QByteArray& name : names) result << QString::fromUtf8(name);
    return result;
}

QStringList TRegistry::GetValueNames() const {
    QList<RegistryValue> values;
    QStringList result;
    if (RegReadAllValues(CurrentKey(), &values) == ERROR_SUCCESS)
        for (const RegistryValue& value : values) result << QString::fromUtf8(value.name);
    return result;
}

bool TRegistry::DeleteKey(const QString& path) {
    QByteArray relative;
    const HKEY base = BaseFor(path, &relative);
    if (SplitPath(relative).isEmpty()) return false; // never the open key or the root itself
    // Removes the whole branch with its values, not only a leaf.
    return RegDeleteTree(base, relative) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const QString& name) {
    return RegDeleteValue(CurrentKey(), name.toUtf8()) == ERROR_SUCCESS;
}

int TRegistry::GetDataSize(const QString& name) const {
    const auto value = Read(name);
    // -1 tells a missing value from an empty one of size 0.
    return value ? static_cast<int>(value->data.size()) : -1;
}

DWORD TRegistry::GetDataType(const QString& name) const {
    const auto value = Read(name);
    return value ? value->type : REG_NONE;
}

std::optional<RegistryValue> TRegistry::Read(const QString& name) const {
    RegistryValue value;
    // Every failure, from a missing value to a closed store, comes back as no value.
    if (RegReadValue(CurrentKey(), name.toUtf8(), &value) != ERROR_SUCCESS) return std::nullopt;
    return value;
}

bool TRegistry::Write(const QString& name, DWORD type, const QByteArray& data) {
    return RegWriteValue(CurrentKey(), name.toUtf8(), type, data) == ERROR_SUCCESS;
}

std::optional<int> TRegistry::ReadInteger(const QString& name) const {
    const auto value = Read(name);
    // Only a REG_DWORD of exactly 4 bytes is an integer; other types or sizes give no value
    // instead of a conversion.
    if (!value || value->type != REG_DWORD || value->data.size() != 4) return std::nullopt;
    qint32 number;
    // Bytes are read in host order, the order WriteInteger stores them in.
    std::memcpy(&number, value->data.constData(), 4);
    return number;
}

bool TRegistry::WriteInteger(const QString& name, int value) {
    const qint32 number = value;
    return Write(name, REG_DWORD, QByteArray(reinterpret_cast<const char*>(&number), 4));
}

std::optional<QString> TRegistry::ReadString(const QString& name) const {
    auto value = Read(name);
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
    // One terminator is removed only when present, so data written without one reads the same.
    if (value->data.endsWith('\0')) value->data.chop(1);
    return QString::fromUtf8(value->data);
}

bool TRegistry::WriteString(const QString& name, const QString& value) {
    return Write(name, REG_SZ, Utf8Zero(value));
}

std::optional<QByteArray> TRegistry::ReadBinaryData(const QString& name) const {
    const auto value = Read(name);
    if (!value || value->type != REG_BINARY) return std::nullopt;
    return value->data;
}

bool TRegistry::WriteBinaryData(const QString& name, const QByteArray& data) {
    return Write(name, REG_BINARY, data);
}

std::optional<double> TRegistry::ReadFloat(const QString& name) const {
    const auto value = Read(name);
    // A double is stored as REG_BINARY of sizeof(double) bytes in host order; binary data of any
    // other length is not a float.
    if (!value || value->type != REG_BINARY || value->data.size() != sizeof(double))
        return std::nullopt;
    double number;
    std::memcpy(&number, value->data.constData(), sizeof number);
    return number;
}

bool TRegistry::WriteFloat(const QString& name, double value) {
    return Write(name, REG_BINARY, QByteArray(reinterpret_cast<const char*>(&value), sizeof value));
}

} // namespace platform
