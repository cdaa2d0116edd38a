#include "installhub/registryunit.h"

#include "installhub/txtunit.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "utilities/BigIntRSA.h"
#include "utilities/md5unit.h"
#include "utilities/pathfuncs.h"

#include <QFile>
#include <QSysInfo>

#include <variant>
#include <vector>

namespace qovrahub {

// Trailing slashes are cut until one character remains, so "/home/u//" gives "/home/u" while a
// root "/" stays as it is.
QString GetSpecialFolderPath(int csidl) {
    QString path = ::GetSpecialFolderPath(csidl);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

QByteArray ReadRegistryString(HKEY root, const QByteArray& keyPath, const QByteArray& valueName) {
    HKEY key = 0;
    if (platform::RegOpenKeyEx(root, keyPath, KEY_READ, &key) != ERROR_SUCCESS) return {};
    platform::RegistryValue value;
    const LONG status = platform::RegReadValue(key, valueName, &value);
    // The key is closed before the checks below, so each early return leaves it closed.
    platform::RegCloseKey(key);
    // Values over 1024 bytes and non-text types give the same empty result as a missing value.
    if (status != ERROR_SUCCESS || value.data.size() > 1024) return {};
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return {};
    QByteArray text = value.data;
    // Only a terminating zero is dropped: a text stored without one keeps its last character.
    if (text.endsWith('\0')) text.chop(1);
    return text;
}

HKEY RootKeyFromName(const QByteArray& name) {
    static const struct {
        const char* name;
        HKEY root;
    } roots[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    for (const auto& entry : roots)
        if (name.compare(entry.name, Qt::CaseInsensitive) == 0) return entry.root;
    return HKEY_CURRENT_USER;
}

bool IsWow64() {
    // Any architecture name containing "64", such as "x86_64" or "arm64", counts; "i386" does not.
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

qint64 GetFileSizeOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.size();
}

namespace {

// The value of one hexadecimal digit in either letter case, or -1 for any other character, which
// HexToBinary treats as failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One registry write of a configuration file, checked before any is made.
struct OpenKeyLine {
    HKEY root;
    QByteArray path;
};
// A value write under the key opened last; data holds the exact bytes to store, already encoded
// for type.
struct ValueLine {
    QByteArray name;
    DWORD type;
    QByteArray data;
};
struct CloseKeyLine {};
using ConfigLine = std::variant<OpenKeyLine, ValueLine, CloseKeyLine>;

// Takes the number as read from a K line; only the five predefined root handles are accepted.
bool IsPredefinedRoot(quint64 root) {
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE ||
           root == HKEY_USERS || root == HKEY_CURRENT_CONFIG;
}

// The registry lines (4 on) as writes; false at the first malformed line.
bool ParseRegistryLines(const QList<QByteArray>& lines, std::vector<ConfigLine>& out) {
    for (qsizetype i = 4; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (line.isEmpty()) continue;
        const char kind = line.at(0);
        // Any line whose first character is E closes the key, whatever follows it.
        if (kind == 'E') {
            out.emplace_back(CloseKeyLine{});
            continue;
        }
        if (kind != 'K' && kind != 'D' && kind != 'S' && kind != 'H') continue;
        // The search starts at 2 to skip the kind letter and its separator: "D:Count|7" gives the
        // name "Count" and the value "7".
        const qsizetype bar = line.indexOf('|', 2);
        if (bar < 0) return false;
        const QByteArray name = line.mid(2, bar - 2);
        const QByteArray value = line.mid(bar + 1);
        switch (kind) {
        case 'K': {
            bool ok = false;
            const quint64 root = name.toULongLong(&ok, 10);
            if (!ok || !IsPredefinedRoot(root)) return false;
            out.emplace_back(OpenKeyLine{HKEY(root), value});
            break;
        }
        case 'D': {
            bool ok = false;
            const qint32 number = value.toInt(&ok, 10);
            if (!ok) return false;
            // The signed number is taken as 32 bits and stored low byte first: 258 becomes 02 01
            // 00 00, and -1 becomes FF FF FF FF.
            const auto bits = quint32(number);
            QByteArray data(4, '\0');
            for (int b = 0; b < 4; ++b) data[b] = char(bits >> (8 * b) & 0xFF);
            out.emplace_back(ValueLine{name, REG_DWORD, data});
            break;
        }
        case 'S':
            // An empty text is stored as one zero byte; others without a terminator.
            out.emplace_back(
                ValueLine{name, REG_SZ, value.isEmpty() ? QByteArray(1, '\0') : value});
            break;
        default: {
            QByteArray data;
            // A bad digit makes the whole file malformed; an odd trailing character is dropped by
            // HexToBinary rather than rejected.
            if (!HexToBinary(value, data)) return false;
            out.emplace_back(ValueLine{name, REG_BINARY, data});
            break;
        }
        }
    }
    return true;
}

// Makes the writes; false at the first the store refuses.
bool WriteRegistryLines(const std::vector<ConfigLine>& writes) {
    HKEY open = 0;
    bool ok = true;
    for (const ConfigLine& line : writes) {
        if (const auto* key = std::get_if<OpenKeyLine>(&line)) {
            if (open) platform::RegCloseKey(open);
            open = 0;
            // A refused create stops all further writing and reports false.
            if (platform::RegCreateKeyEx(key->root, key->path, KEY_WRITE, &open) != ERROR_SUCCESS) {
                open = 0;
                ok = false;
                break;
            }
        } else if (const auto* value = std::get_if<ValueLine>(&line)) {
            // Values with no key open, before the first K or after an E, are skipped rather than
            // failing.
            if (!open) continue;
            if (platform::RegWriteValue(open, value->name, value->type, value->data) !=
                ERROR_SUCCESS) {
                ok = false;
                break;
            }
        } else {
            if (open) platform::RegCloseKey(open);
            open = 0;
        }
    }
    // A key left open by a last K without an E, or by a refused value write, is closed here.
    if (open) platform::RegCloseKey(open);
    return ok;
}

} // namespace

bool HexToBinary(const QByteArray& text, QByteArray& buffer) {
    buffer.clear();
    // "0aF" gives one pair and the single byte 0x0A, with the trailing F ignored; "1G" fails with
    // an empty buffer.
    const qsizetype pairs = text.size() / 2;
    buffer.reserve(pairs);
    for (qsizetype i = 0; i < pairs; ++i) {
        const int high = HexDigit(text.at(2 * i));
        const int low = HexDigit(text.at(2 * i + 1));
        if (high < 0 || low < 0) return false;
        buffer.append(char(high << 4 | low));
    }
    return true;
}

TConfigResult ApplyConfigurationFile(const QString& path, const TSignatureKey& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return TConfigResult::Corrupt;
    const QList<QByteArray> lines = SplitTextLines(file.readAll());
    file.close();
    if (lines.size() < 5) return TConfigResult::Corrupt;

    if (RsaDecrypt(Text64ToBytes(lines.at(0)), key.exponent, key.modulus) != kSignatureMarker)
        return TConfigResult::Corrupt;
    const QByteArray signedDigest =
        RsaDecrypt(Text64ToBytes(lines.at(1)), key.exponent, key.modulus);
    const QByteArray digest = MD5LinesHex(lines, 2, lines.size() - 1);
    if (signedDigest.compare(digest, Qt::CaseInsensitive) != 0) return TConfigResult::Corrupt;

    std::vector<ConfigLine> writes;
    // Every line is parsed before the batch opens, so a malformed line anywhere leaves the
    // registry untouched.
    if (!ParseRegistryLines(lines, writes)) return TConfigResult::Corrupt;

    // The batch opens before the first write so that Rollback can undo the writes made before a
    // refusal, and Commit decides the final result.
    platform::RegistryBatch batch;
    if (!WriteRegistryLines(writes)) {
        batch.Rollback();
        return TConfigResult::WriteFailed;
    }
    return batch.Commit() ? TConfigResult::Applied : TConfigResult::WriteFailed;
}

} // namespace qovrahub
