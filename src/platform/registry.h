#pragma once
// The registry store: the Windows registry as the player's code calls it, kept in one SQLite file
// that both programs and several processes share.
//
// Keys live under the five roots of wintypes.h. Key paths use "\" between names; leading, trailing
// and doubled "\" are ignored. Key and value names are compared without case (Unicode case folding
// of their UTF-8 text; bytes that are not UTF-8 fold ASCII letters only) and keep the case they
// were created with. "|" is an ordinary character in names. An empty value name is the key's
// default value. Values keep their type and their exact bytes (a REG_SZ written without a
// terminating zero is read back without one). Subkeys and values enumerate sorted by folded name,
// so an index stays stable as long as nobody adds or removes entries.
//
// Threads: every function may be called from any thread; one lock serialises them. Handles belong
// to the process and are valid on every thread. Other processes see each write once its transaction
// is committed: every write is its own transaction, except inside a RegistryBatch.
//
// Failures of the store itself (the file cannot be opened, a disk error, another process holding
// the write lock for longer than the busy timeout) give ERROR_CANTREAD to reads and ERROR_CANTWRITE
// to writes. A handle whose key was deleted (here or by another process) gives ERROR_KEY_DELETED.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Value types (Windows numbers).
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

// What RegCreateKeyEx found.
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Access rights of an opened key. A handle without KEY_QUERY_VALUE cannot read values, without
// KEY_SET_VALUE cannot write or delete values, without KEY_CREATE_SUB_KEY cannot create subkeys and
// without KEY_ENUMERATE_SUB_KEYS cannot list subkeys (ERROR_ACCESS_DENIED). Roots have every right.
using REGSAM = DWORD;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

namespace platform {

// ---- The store file ----

// "$XDG_CONFIG_HOME/qovra/registry.db" (or the desktop's configuration folder when unset).
QString DefaultRegistryFile();

// Points the store at fileName (its folder is created) and opens it now. Closes the file in use
// first, which invalidates every open handle. False while a batch is running (nothing changes), or
// when the file cannot be opened as a store (calls then fail, and each retries opening fileName).
bool OpenRegistryFile(const QString& fileName);

// Closes the file; open handles become invalid and a running batch is rolled back. The next call
// reopens the file last chosen (the default file when none was chosen).
void CloseRegistry();

// The file the store uses or will open.
QString RegistryFile();

// ---- Win32-shaped calls on ANSI (UTF-8) names ----
// key is a root or a handle from RegOpenKeyEx/RegCreateKeyEx; anything else gives
// ERROR_INVALID_HANDLE. subKey is relative to key; an empty subKey means key itself.

// Opens key\subKey; *result gets a new handle. ERROR_FILE_NOT_FOUND when the key does not exist.
LONG RegOpenKeyEx(HKEY key, const QByteArray& subKey, REGSAM access, HKEY* result);

// Opens key\subKey, creating every missing key along the path in one transaction. *disposition
// (when given) gets REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
LONG RegCreateKeyEx(HKEY key, const QByteArray& subKey, REGSAM access, HKEY* result,
                    DWORD* disposition = nullptr);

// Closes a handle. Closing a root does nothing and succeeds.
LONG RegCloseKey(HKEY key);

// Reads a value. type and data may be null. *size is the buffer size on entry and the value's size
// on return. With data null, only the size (and type) is reported. A buffer smaller than the value
// gives ERROR_MORE_DATA with the needed size in *size and nothing copied. data without size is
// ERROR_INVALID_PARAMETER. A missing value is ERROR_FILE_NOT_FOUND.
LONG RegQueryValueEx(HKEY key, const QByteArray& valueName, DWORD* type, BYTE* data, DWORD* size);

// Writes (creates or replaces) a value with exactly size bytes from data (data may be null when
// size is 0).
LONG RegSetValueEx(HKEY key, const QByteArray& valueName, DWORD type, const BYTE* data, DWORD size);

// The value at index (sorted order). *nameLength is the name buffer's size in characters including
// the terminating zero on entry, and the name's length without it on return; data and dataSize work
// as in RegQueryValueEx; type, data and dataSize may be null. When the name or the data does not
// fit, ERROR_MORE_DATA, with the needed lengths reported (name without its terminator) and only
// what fits copied. ERROR_NO_MORE_ITEMS past the last value.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* type, BYTE* data,
                  DWORD* dataSize);

// The subkey name at index (sorted order), with name and *nameLength as in RegEnumValue.
// ERROR_MORE_DATA when the name does not fit, ERROR_NO_MORE_ITEMS past the last subkey.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength);

// Deletes a value; ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegDeleteValue(HKEY key, const QByteArray& valueName);

// Deletes key\subKey with its values. ERROR_ACCESS_DENIED when it has subkeys or is a root,
// ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegDeleteKey(HKEY key, const QByteArray& subKey);

// Deletes key\subKey with everything below it, in one transaction. With an empty subKey, the values
// and subkeys of key are deleted and key itself stays.
LONG RegDeleteTree(HKEY key, const QByteArray& subKey);

// Counts and longest lengths (in bytes, without terminators) of the key's subkeys and values; every
// pointer may be null.
LONG RegQueryInfoKey(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* values,
                     DWORD* maxValueNameLength, DWORD* maxValueLength);

// Makes everything committed so far durable on disk (a store checkpoint).
LONG RegFlushKey(HKEY key);

// ---- Conveniences without buffer sizes ----

struct RegistryValue {
    QByteArray name; // as created (filled by the enumerating calls)
    DWORD type = REG_NONE;
    QByteArray data; // the exact bytes
};

// Reads a whole value (type and bytes); errors as RegQueryValueEx.
LONG RegReadValue(HKEY key, const QByteArray& valueName, RegistryValue* value);

// Writes a value of the given type with data's bytes.
LONG RegWriteValue(HKEY key, const QByteArray& valueName, DWORD type, const QByteArray& data);

// Every value of the key in sorted order, read at once.
LONG RegReadAllValues(HKEY key, QList<RegistryValue>* values);

// Every subkey name of the key in sorted order, read at once.
LONG RegSubKeyNames(HKEY key, QList<QByteArray>* names);

// ---- Batches ----

// Every write made while a RegistryBatch lives runs in one SQLite transaction: other processes see
// all of it at once or nothing. The batch commits at the end of its scope, or at Commit(); it rolls
// back at Rollback() or when its scope is left by an exception. Batches nest: an inner batch is a
// savepoint of the outer one. A batch holds the store's lock and the file's write lock while it
// lives, so other threads and processes wait for it: keep it short, and create and destroy it on
// one thread (it lives on the stack).
class RegistryBatch {
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // Ends the batch keeping its writes. False when the transaction could not be started or
    // committed (its writes are then lost, or were made one by one when it never started).
    bool Commit();

    // Ends the batch dropping its writes.
    void Rollback();

private:
    bool Finish(bool keep);
    int depth_ = 0;       // the nesting level this batch opened; 0 when it could not start
    long generation_ = 0; // the store's open generation when the batch started
    int exceptions_ = 0;  // uncaught exceptions at construction
    bool finished_ = false;
};

// ---- The registry class for callers ----

// A key of the store opened by path, as the GUI class library's registry class offers it. Names and
// paths are wide texts, stored as UTF-8. One object per thread; it closes its key when destroyed.
//
// Paths: a path beginning with "\" starts at the root; otherwise it is relative to the key that is
// open (or to the root when none is).
//
// Reading a missing value, or one of the wrong type or size, gives std::nullopt (no exception):
// ReadInteger wants a 4-byte REG_DWORD, ReadFloat an 8-byte REG_BINARY, ReadString a REG_SZ or
// REG_EXPAND_SZ, ReadBinaryData a REG_BINARY. Writes report success as a bool. Every value call
// with no key open acts on the root.
class TRegistry {
public:
    explicit TRegistry(HKEY root = HKEY_CURRENT_USER, REGSAM access = KEY_ALL_ACCESS);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return root_; }
    void SetRootKey(HKEY root); // closes the open key
    REGSAM Access() const { return access_; }
    void SetAccess(REGSAM access) { access_ = access; }

    // The open key's handle (the root when none is open) and its path below the root, without a
    // leading "\".
    HKEY CurrentKey() const { return current_ ? current_ : root_; }
    QString CurrentPath() const { return currentPath_; }

    // Opens the key (creating it when canCreate) with Access() rights and makes it current; the
    // previous key is closed on success. False when it is missing (and not created) or cannot be
    // opened; the previous key then stays current.
    bool OpenKey(const QString& path, bool canCreate);
    // Opens an existing key with KEY_READ rights.
    bool OpenKeyReadOnly(const QString& path);
    void CloseKey();

    bool KeyExists(const QString& path) const;
    bool ValueExists(const QString& name) const;
    bool HasSubKeys() const;
    QStringList GetKeyNames() const;   // subkeys of the open key, sorted
    QStringList GetValueNames() const; // values of the open key, sorted

    // Deletes the key with everything below it.
    bool DeleteKey(const QString& path);
    bool DeleteValue(const QString& name);

    // Size in bytes, or -1 when the value is missing.
    int GetDataSize(const QString& name) const;
    // REG_ type, or REG_NONE when the value is missing.
    DWORD GetDataType(const QString& name) const;

    std::optional<int> ReadInteger(const QString& name) const;
    bool WriteInteger(const QString& name, int value);
    // REG_SZ in UTF-8 with a terminating zero; reading drops one trailing zero when there is one.
    std::optional<QString> ReadString(const QString& name) const;
    bool WriteString(const QString& name, const QString& value);
    std::optional<QByteArray> ReadBinaryData(const QString& name) const;
    bool WriteBinaryData(const QString& name, const QByteArray& data);
    // An 8-byte double in a REG_BINARY value.
    std::optional<double> ReadFloat(const QString& name) const;
    bool WriteFloat(const QString& name, double value);

private:
    // The handle that path is relative to, and the path as stored.
    HKEY BaseFor(const QString& path, QByteArray* relative) const;
    std::optional<RegistryValue> Read(const QString& name) const;
    bool Write(const QString& name, DWORD type, const QByteArray& data);

    HKEY root_;
    REGSAM access_;
    HKEY current_ = 0;
    QString currentPath_;
};

} // namespace platform
