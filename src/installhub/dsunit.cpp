/*
 * Reads facts about installed components from the registry and starts external programs. Each
 * registry lookup opens a key, reads size-limited values through ReadLimited, strips the string
 * terminator with TextOf and closes every key it opened, falling back to "Unknown" where a value
 * is missing. Version queries go through GetFileVersionNumbers, which always returns false, so
 * GetFileVersionDotted always gives "Unknown". RunProgram splits one command line and passes the
 * pieces to RunProgramWithArguments, which forwards them to the platform starter.
 */
#include "installhub/dsunit.h"

#include "installhub/registryunit.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <QDir>

namespace qovrahub {

namespace {

// Values larger than these byte limits are treated as missing rather than read.
constexpr DWORD kTextValueLimit = 1024;
constexpr DWORD kFilterDataLimit = 4096;
const QByteArray kUnknown = QByteArrayLiteral("Unknown");

// A value of at most limit bytes, or none.
std::optional<platform::RegistryValue> ReadLimited(HKEY key, const QByteArray& name, DWORD limit) {
    platform::RegistryValue value;
    // A failed read and oversized data both give no value, so callers handle one fallback case.
    if (platform::RegReadValue(key, name, &value) != ERROR_SUCCESS) return std::nullopt;
    if (value.data.size() > qsizetype(limit)) return std::nullopt;
    return value;
}

// A text value without its terminating zero (when it has one).
QByteArray TextOf(const platform::RegistryValue& value) {
    QByteArray text = value.data;
    // Only one trailing zero is removed: "abc\0" gives "abc".
    if (text.endsWith('\0')) text.chop(1);
    return text;
}

} // namespace

bool RegistryKeyExists(HKEY root, const QByteArray& keyPath, const QByteArray& name) {
    HKEY key = 0;
    if (platform::RegOpenKeyEx(root, keyPath + '\\' + name, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    platform::RegCloseKey(key);
    return true;
}

bool FindFilterInstance(HKEY root, const QByteArray& instanceKey,
                        const platform::graph::GUID& clsid, DWORD& merit,
                        QByteArray& friendlyName) {
    HKEY instances = 0;
    if (platform::RegOpenKeyEx(root, instanceKey, KEY_READ, &instances) != ERROR_SUCCESS)
        return false;
    const QByteArray wanted = platform::graph::GuidToText(clsid).toUtf8();
    QList<QByteArray> names;
    platform::RegSubKeyNames(instances, &names);
    bool found = false;
    for (const QByteArray& name : names) {
        HKEY sub = 0;
        // Subkeys that do not open are skipped; they do not make the search fail.
        if (platform::RegOpenKeyEx(instances, name, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        const auto id = ReadLimited(sub, "CLSID", kTextValueLimit);
        if (id && TextOf(*id).compare(wanted, Qt::CaseInsensitive) == 0) {
            const auto friendly = ReadLimited(sub, "FriendlyName", kTextValueLimit);
            friendlyName = friendly ? TextOf(*friendly) : kUnknown;
            const auto data = ReadLimited(sub, "FilterData", kFilterDataLimit);
            // Outputs are written only on a match; the first matching subkey wins and the loop
            // stops after it.
            merit = 0;
            // The merit is the second 32-bit word; shorter data has none.
            if (data && data->data.size() >= 8) {
                // Bytes 4 to 7 are read little-endian, so 01 02 00 00 gives 0x0201, which is 513.
                const auto* bytes = reinterpret_cast<const BYTE*>(data->data.constData()) + 4;
                merit = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 |
                        DWORD(bytes[3]) << 24;
            }
            found = true;
        }
        // Each subkey is closed before the loop moves on or breaks.
        platform::RegCloseKey(sub);
        if (found) break;
    }
    platform::RegCloseKey(instances);
    return found;
}

QByteArray GetInprocServerPath(const QByteArray& clsid) {
    HKEY key = 0;
    if (platform::RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", KEY_READ,
                               &key) != ERROR_SUCCESS)
        return kUnknown;
    const auto value = ReadLimited(key, QByteArray(), kTextValueLimit);
    // The key is closed before the value is converted, whether or not the read succeeded.
    platform::RegCloseKey(key);
    return value ? TextOf(*value) : kUnknown;
}

bool GetFileVersionNumbers(const QString&, int&, int&, int&, int&) {
    // Always false, so GetFileVersionDotted never builds a dotted string.
    return false;
}

QByteArray GetFileVersionDotted(const QByteArray& path) {
    int major = 0, minor = 0, build = 0, revision = 0;
    if (!GetFileVersionNumbers(QString::fromUtf8(path), major, minor, build, revision))
        return kUnknown;
    return QByteArray::number(major) + '.' + QByteArray::number(minor) + '.' +
           QByteArray::number(build) + '.' + QByteArray::number(revision);
}

QString ReadCurrentDirectory() {
    return QDir::currentPath();
}

int RunProgramWithArguments(const QString& program, const QStringList& arguments, int showMode,
                            bool wait) {
    platform::ProgramOptions options;
    options.showState = showMode;
    options.wait = wait;
    // The platform starter's result is returned unchanged.
    return platform::StartProgram(program, arguments, options);
}

int RunProgram(const QString& commandLine, int showMode, bool wait, bool newConsole) {
    Q_UNUSED(newConsole);
    QStringList words = platform::SplitCommandLine(commandLine);
    // An empty line or an empty first word gives -1 without starting anything.
    if (words.isEmpty() || words.first().isEmpty()) return -1;
    // The first word is the program and the rest become its arguments, so "setup.exe /S" runs
    // setup.exe with ["/S"].
    const QString program = words.takeFirst();
    return RunProgramWithArguments(program, words, showMode, wait);
}

bool DeleteLocalFile(const QString& path) {
    return platform::DeleteFile(path);
}

} // namespace qovrahub
