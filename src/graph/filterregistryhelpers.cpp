#include "graph/filterregistryhelpers.h"

#include "platform/registry.h"
#include "utilities/general_msg.h"

using namespace platform;

namespace {

constexpr int kMessageUnknown = 80;
constexpr DWORD kSubKeyNameChars = 261;
constexpr DWORD kClsidBufferBytes = 1024;

// Closes a key handle when the scope ends.
class KeyCloser {
public:
    explicit KeyCloser(HKEY key) : key_(key) {}
    ~KeyCloser() { RegCloseKey(key_); }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;

private:
    HKEY key_;
};

bool KeyOpens(HKEY root, const QByteArray& path) {
    HKEY key = 0;
    if (RegOpenKeyEx(root, path, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A text value up to its first zero; empty when it is missing, no text, or (with a limit) larger
// than limit bytes.
QByteArray ReadText(HKEY key, const QByteArray& valueName, bool* found, DWORD limit = 0) {
    *found = false;
    RegistryValue value;
    if (RegReadValue(key, valueName, &value) != ERROR_SUCCESS) return {};
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return {};
    if (limit != 0 && DWORD(value.data.size()) > limit) return {};
    *found = true;
    const qsizetype zero = value.data.indexOf('\0');
    return zero < 0 ? value.data : value.data.left(zero);
}

// The subkey of root\path whose "CLSID" text equals classId without case, opened for reading;
// 0 when none does. The caller closes the handle.
HKEY FindInstance(HKEY root, const QByteArray& path, const QByteArray& classId) {
    HKEY parent = 0;
    if (RegOpenKeyEx(root, path, KEY_READ, &parent) != ERROR_SUCCESS) return 0;
    KeyCloser closeParent(parent);
    for (DWORD index = 0;; ++index) {
        char name[kSubKeyNameChars];
        DWORD length = kSubKeyNameChars;
        const LONG result = RegEnumKeyEx(parent, index, name, &length);
        if (result == ERROR_MORE_DATA) continue; // a name too long to be an instance
        // Any other failure (a deleted key, a store error) fails at every index: stop there.
        if (result != ERROR_SUCCESS) return 0;
        const QByteArray subKey(name, qsizetype(qstrnlen(name, length)));
        if (subKey.isEmpty()) continue;
        HKEY instance = 0;
        if (RegOpenKeyEx(parent, subKey, KEY_READ, &instance) != ERROR_SUCCESS) continue;
        bool found = false;
        const QByteArray clsid = ReadText(instance, "CLSID", &found, kClsidBufferBytes);
        if (found && clsid.compare(classId, Qt::CaseInsensitive) == 0) return instance;
        RegCloseKey(instance);
    }
}

} // namespace

bool IsDmoRegistered(const QByteArray& classId) {
    platform::graph::GUID guid;
    if (!platform::graph::GuidFromText(QString::fromUtf8(classId), &guid)) return false;
    return KeyOpens(HKEY_CLASSES_ROOT,
                    "DirectShow\\MediaObjects\\" + classId.mid(1, classId.size() - 2));
}

bool RegistryKeyExists(HKEY root, const QByteArray& keyPath) {
    return KeyOpens(root, keyPath);
}

bool RegistrySubKeyExists(HKEY root, const QByteArray& keyPath, const QByteArray& subKeyName) {
    // The store ignores a trailing "\", so an empty name would name the key itself.
    if (subKeyName.isEmpty()) return false;
    return KeyOpens(root, keyPath + '\\' + subKeyName);
}

bool IsFilterRegistered(HKEY root, const QByteArray& instanceKeyPath, const QByteArray& classId) {
    const HKEY instance = FindInstance(root, instanceKeyPath, classId);
    if (!instance) return false;
    RegCloseKey(instance);
    return true;
}

bool ReadFilterRegistration(HKEY root, const QByteArray& instanceKeyPath,
                            const platform::graph::CLSID& clsid, DWORD* merit,
                            QString* friendlyName) {
    const HKEY instance =
        FindInstance(root, instanceKeyPath, platform::graph::GuidToText(clsid).toUtf8());
    if (!instance) return false;
    KeyCloser closeInstance(instance);

    if (friendlyName) {
        bool found = false;
        const QByteArray name = ReadText(instance, "FriendlyName", &found);
        *friendlyName = found ? QString::fromUtf8(name) : GetMessageText(kMessageUnknown);
    }
    if (merit) {
        // The whole blob is read: pin data can make it any size, the merit is always at byte 4.
        RegistryValue data;
        *merit = 0;
        if (RegReadValue(instance, "FilterData", &data) == ERROR_SUCCESS && data.data.size() >= 8) {
            const auto* bytes = reinterpret_cast<const BYTE*>(data.data.constData()) + 4;
            *merit = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 |
                     DWORD(bytes[3]) << 24;
        }
    }
    return true;
}
