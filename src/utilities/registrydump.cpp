/*
 * Writes a registry key tree to a line-based text dump and writes such a dump back, and offers
 * small typed helpers for single values and for skin window data under the settings key.
 * DumpRegistryKey emits, depth-first per key, a "K:" line with the root's number and the subkey
 * path, one "S:", "H:" or "D:" line per string, binary or double-word value, and an "E" line.
 * RestoreRegistryDump reads the same grammar, opening or creating the key at each K and writing
 * values until E, all inside one RegistryBatch. OpenedKey keeps every handle scoped to one call.
 */
#include "utilities/registrydump.h"

#include "platform/registry.h"
#include "utilities/converterror.h"
#include "utilities/general_txt.h"
#include "utilities/programpaths.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

using namespace platform;

namespace {

// Parallel arrays: index i of kRoots and kRootNames name the same root, and both lookups below
// loop over exactly these five entries.
constexpr HKEY kRoots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                           HKEY_CURRENT_CONFIG};
constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                      "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_CONFIG"};

// A key handle closed when it goes out of scope.
class OpenedKey {
public:
    OpenedKey() = default;
    ~OpenedKey() { Close(); }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;

    // Any held handle is closed first, so one OpenedKey can move from key to key, as restore does.
    bool Open(HKEY root, const QByteArray& subKey, REGSAM access) {
        Close();
        return RegOpenKeyEx(root, subKey, access, &key_) == ERROR_SUCCESS;
    }
    bool Create(HKEY root, const QByteArray& subKey) {
        Close();
        // Creates the key when absent, with full access, so values can be written right after.
        return RegCreateKeyEx(root, subKey, KEY_ALL_ACCESS, &key_) == ERROR_SUCCESS;
    }
    void Close() {
        // key_ is zeroed after closing, so a second Close or the destructor does nothing.
        if (key_) RegCloseKey(key_);
        key_ = 0;
    }
    bool IsOpen() const { return key_ != 0; }
    HKEY Handle() const { return key_; }

private:
    HKEY key_ = 0;
};

bool ReadValue(HKEY root, const QByteArray& subKey, const QByteArray& valueName,
               RegistryValue* value) {
    OpenedKey key;
    return key.Open(root, subKey, KEY_READ) &&
           RegReadValue(key.Handle(), valueName, value) == ERROR_SUCCESS;
}

bool WriteValue(HKEY root, const QByteArray& subKey, const QByteArray& valueName, DWORD type,
                const QByteArray& data) {
    OpenedKey key;
    return key.Create(root, subKey) &&
           RegWriteValue(key.Handle(), valueName, type, data) == ERROR_SUCCESS;
}

QByteArray DwordBytes(quint32 value) {
    QByteArray bytes(4, '\0');
    // Copies the number in host byte order, the order DwordValue reads back.
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// A double word's bytes as a number; other sizes are cut or padded with zeros to 4 bytes.
qint32 DwordValue(const QByteArray& data) {
    quint32 value = 0;
    // Shorter data leaves the high bytes zero, e.g. bytes 01 02 read as 0x0201 on a little-endian
    // host; empty data gives 0.
    std::memcpy(&value, data.constData(), static_cast<size_t>(qMin<qsizetype>(data.size(), 4)));
    return static_cast<qint32>(value);
}

// Strict decimal: an optional sign and digits, nothing else, within 64 bits.
qint64 DecimalOrThrow(const QByteArray& text) {
    bool valid = !text.isEmpty();
    for (qsizetype i = 0; valid && i < text.size(); ++i) {
        const char c = text.at(i);
        // A sign is allowed only as the first of at least two characters: "-5" and "+5" pass, "-",
        // "5-" and "" fail.
        valid = (c >= '0' && c <= '9') || (i == 0 && (c == '-' || c == '+') && text.size() > 1);
    }
    bool ok = false;
    const qint64 number = valid ? text.toLongLong(&ok, 10) : 0;
    // Digits beyond the 64-bit range make toLongLong leave ok false, so they throw here too.
    if (!ok) throw EConvertError("'" + text.toStdString() + "' is not a valid integer value");
    return number;
}

// Lines as a text editor sees them: ended by CR LF, LF or CR; no empty line after a final break.
QList<QByteArray> SplitLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\r' && c != '\n') continue;
        lines << text.mid(start, i - start);
        // A CR directly followed by LF is one break; "a\r\n\nb" gives "a", "", "b".
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') ++i;
        start = i + 1;
    }
    // A text ending in a break adds no empty line, and empty text gives no lines.
    if (start < text.size()) lines << text.mid(start);
    return lines;
}

} // namespace

bool ExportRegistryKeyToFile(HKEY root, const QByteArray& subKey, const QString& fileName) {
    QList<QByteArray> lines;
    // A key that cannot be opened leaves lines empty, which returns false before the file is
    // touched.
    DumpRegistryKey(root, subKey, lines);
    if (lines.isEmpty()) return false;
    QByteArray text;
    // Each line ends in CR LF, which SplitLines accepts on restore.
    for (const QByteArray& line : lines) text += line + "\r\n";
    // Written beside the old file and swapped in, so a failed write leaves the old file whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A short write is cancelled, so the target keeps its previous content.
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void DumpRegistryKey(HKEY root, const QByteArray& subKey, QList<QByteArray>& lines) {
    QList<RegistryValue> values;
    QList<QByteArray> subKeys;
    {
        OpenedKey key;
        if (!key.Open(root, subKey, KEY_READ)) return;
        // Whole lists, so that no name or data length limits what is written.
        RegReadAllValues(key.Handle(), &values);
        RegSubKeyNames(key.Handle(), &subKeys);
    }
    // The root is written as its handle number; restore checks that number against the five known
    // roots.
    lines << "K:" + QByteArray::number(static_cast<quint32>(root)) + '|' + subKey;
    for (const RegistryValue& value : values) {
        switch (value.type) {
        case REG_SZ: {
            QByteArray text = value.data;
            // The terminating NUL is dropped here and appended again on restore.
            if (text.endsWith('\0')) text.chop(1);
            lines << "S:" + value.name + '|' + text;
            break;
        }
        case REG_BINARY:
            // Binary data becomes hex text that restore turns back with HexToBytes.
            lines << "H:" + value.name + '|' +
                         BytesToHex(value.data.constData(), static_cast<int>(value.data.size()));
            break;
        case REG_DWORD:
            // DwordValue is signed, so a value above 0x7FFFFFFF is written negative; restore
            // accepts both signed and unsigned forms.
            lines << "D:" + value.name + '|' + QByteArray::number(DwordValue(value.data));
            break;
        default:
            // REG_EXPAND_SZ, REG_MULTI_SZ and every other type have no line kind and are left out.
            break;
        }
    }
    lines << "E";
    // Subkeys follow their parent's "E", each as its own K to E block with the full path, so
    // restore needs no nesting.
    for (const QByteArray& name : subKeys) DumpRegistryKey(root, subKey + '\\' + name, lines);
}

bool RestoreRegistryDump(const QString& fileName, QByteArray& configName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = file.readAll();
    // A read error fails the restore before anything is written.
    if (file.error() != QFileDevice::NoError) return false;
    const QList<QByteArray> lines = SplitLines(text);
    if (lines.isEmpty()) return false;

    // One transaction for the whole file; what was written before a conversion error stays.
    RegistryBatch batch;
    OpenedKey key;
    try {
        for (const QByteArray& line : lines) {
            if (line.isEmpty()) continue;
            // The search starts after the two-character kind prefix: for "S:Volume|80" name is
            // "Volume" and value "80"; a line with no bar, such as "E", has an empty name and the
            // whole line as value.
            const qsizetype bar = line.indexOf('|', 2);
            const QByteArray name = bar < 0 ? QByteArray() : line.mid(2, bar - 2);
            const QByteArray value = bar < 0 ? line : line.mid(bar + 1);
            switch (line.at(0)) {
            case 'K': {
                key.Close();
                const HKEY root = static_cast<quint32>(DecimalOrThrow(name));
                // Only a root: a number from the file must never reach a handle this process holds.
                if (RegistryRootToName(root).isEmpty() || !key.Create(root, value)) break;
                // Only the first opened key sets configName, and only when the caller passed it
                // empty: the text after the first "|" in the key path, else the whole path.
                if (configName.isEmpty()) {
                    const qsizetype configBar = value.indexOf('|');
                    configName = configBar < 0 ? value : value.mid(configBar + 1);
                }
                break;
            }
            case 'S':
                // Value lines before any K, or after an E, are ignored because no key is open
                // then.
                if (key.IsOpen()) RegWriteValue(key.Handle(), name, REG_SZ, value + '\0');
                break;
            case 'H':
                if (key.IsOpen()) RegWriteValue(key.Handle(), name, REG_BINARY, HexToBytes(value));
                break;
            case 'D':
                if (key.IsOpen()) {
                    const qint64 number = DecimalOrThrow(value);
                    // The range covers both signed and unsigned 32-bit writings: "-1" and
                    // "4294967295" both store the bytes of 0xFFFFFFFF.
                    if (number < -2147483648LL || number > 4294967295LL)
                        throw EConvertError("'" + value.toStdString() +
                                            "' is not a valid integer value");
                    RegWriteValue(key.Handle(), name, REG_DWORD,
                                  DwordBytes(static_cast<quint32>(number)));
                }
                break;
            case 'E':
                key.Close();
                break;
            // Lines of unknown kind are skipped without error.
            default:
                break;
            }
        }
    } catch (const EConvertError&) {
        batch.Commit();
        // The conversion error reaches the caller only after the commit.
        throw;
    }
    key.Close();
    batch.Commit();
    return true;
}

void DeleteRegistryKeyTree(HKEY root, const QByteArray& subKey) {
    // An empty path would name the root: never empty a whole root.
    bool namesKey = false;
    // namesKey turns true on the first character that is not a backslash, so "" or a path of only
    // backslashes is refused while "a" passes.
    for (char c : subKey) namesKey = namesKey || c != '\\';
    if (!namesKey) return;
    RegDeleteTree(root, subKey);
}

HKEY RegistryRootFromName(const QByteArray& name) {
    for (int i = 0; i < 5; ++i)
        if (name.compare(kRootNames[i], Qt::CaseInsensitive) == 0) return kRoots[i];
    // Names are compared without case; an unknown name falls back to the current user's root
    // instead of failing.
    return HKEY_CURRENT_USER;
}

QByteArray RegistryRootToName(HKEY root) {
    for (int i = 0; i < 5; ++i)
        if (root == kRoots[i]) return kRootNames[i];
    // Empty for any handle that is not one of the five roots; restore uses this as its root check.
    return QByteArray();
}

bool WriteRegistryDword(HKEY root, const QByteArray& subKey, const QByteArray& valueName,
                        int value) {
    return WriteValue(root, subKey, valueName, REG_DWORD, DwordBytes(static_cast<quint32>(value)));
}

int ReadRegistryDword(HKEY root, const QByteArray& subKey, const QByteArray& valueName) {
    RegistryValue value;
    // A missing value, or one of any size but four bytes, gives -1.
    if (!ReadValue(root, subKey, valueName, &value) || value.data.size() != 4) return -1;
    return DwordValue(value.data);
}

QByteArray ReadRegistryString(HKEY root, const QByteArray& subKey, const QByteArray& valueName) {
    RegistryValue value;
    if (!ReadValue(root, subKey, valueName, &value)) return QByteArray();
    // Strings come back without their terminating NUL, like the dump's "S:" lines.
    if (value.data.endsWith('\0')) value.data.chop(1);
    return value.data;
}

bool ReadSkinWindowPos(const QByteArray& skinName, RECT& rect) {
    RegistryValue value;
    // Anything but exactly 16 bytes gives false with rect untouched.
    if (!ReadValue(SettingsRoot, SettingsKey, "sknpos_" + skinName, &value) ||
        value.data.size() != 16)
        return false;
    const char* bytes = value.data.constData();
    // Four 4-byte fields in left, top, right, bottom order, host byte order, the layout
    // WriteSkinWindowPos stores.
    std::memcpy(&rect.left, bytes, 4);
    std::memcpy(&rect.top, bytes + 4, 4);
    std::memcpy(&rect.right, bytes + 8, 4);
    std::memcpy(&rect.bottom, bytes + 12, 4);
    return true;
}

void WriteSkinWindowPos(const QByteArray& skinName, const RECT& rect) {
    QByteArray bytes(16, '\0');
    std::memcpy(bytes.data(), &rect.left, 4);
    std::memcpy(bytes.data() + 4, &rect.top, 4);
    std::memcpy(bytes.data() + 8, &rect.right, 4);
    std::memcpy(bytes.data() + 12, &rect.bottom, 4);
    WriteValue(SettingsRoot, SettingsKey, "sknpos_" + skinName, REG_BINARY, bytes);
}

bool ReadSkinGroup(const QByteArray& skinName, int& group) {
    RegistryValue value;
    // Any size other than four bytes gives false with group untouched.
    if (!ReadValue(SettingsRoot, SettingsKey, "skngrp_" + skinName, &value) ||
        value.data.size() != 4)
        return false;
    group = DwordValue(value.data);
    return true;
}

void WriteSkinGroup(const QByteArray& skinName, int group) {
    // A negative group is stored as its unsigned bit pattern and read back as the same int by
    // DwordValue.
    WriteValue(SettingsRoot, SettingsKey, "skngrp_" + skinName, REG_DWORD,
               DwordBytes(static_cast<quint32>(group)));
}
