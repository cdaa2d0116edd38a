/*
 * Carries out the registry lines of the filter registration script and records which keys it
 * created, so that UndoFilterRegistrations can delete those keys at exit; the undo list is filled
 * while the script runs and only read afterwards.
 */
#include "app/regfilters.h"

#include "platform/registry.h"
#include "utilities/general_txt.h"
#include "utilities/parseunit.h"
#include "utilities/registrydump.h"

#include <QFile>

#include <cstring>

std::optional<TFilterUndoList> FilterUndoList;

namespace {

// Lines as a text editor sees them: ended by CR LF, LF or CR.
QList<QByteArray> ReadLines(const QString& path, bool& ok) {
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    QList<QByteArray> lines;
    if (!ok) return lines;
    QByteArray text = file.readAll();
    // CR LF is folded first; folding lone CR first would turn each CR LF into two line ends with
    // an empty line between them.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    lines = text.split('\n');
    // A final line end leaves one empty trailing piece, which is dropped; empty lines inside the
    // file stay.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// A plain decimal integer within 32 bits (4294967295 and -1 are the same double word).
std::optional<quint32> DecimalDword(const QByteArray& text) {
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    // Example: "-1" passes and casts to the same double word as "4294967295"; "4294967296" and any
    // text containing a blank are rejected.
    if (!ok || text.contains(' ') || number < -2147483648LL || number > 4294967295LL)
        return std::nullopt;
    return static_cast<quint32>(number);
}

void WriteRegistryLine(const QByteArray& line, TFilterUndoList& undo) {
    using namespace platform;
    const HKEY root = RegistryRootFromName(GetParamA(1, line, true));
    const QByteArray key = GetParamA(2, line, true);
    const QByteArray valueName = GetParamA(3, line, true);
    const QByteArray type = GetParamA(4, line, true);
    const QByteArray value = GetParamA(5, line, true);

    HKEY handle = 0;
    // The key is recorded for undo only when it did not exist before this line, so a later line
    // for the same key finds it and adds no second entry.
    if (RegOpenKeyEx(root, key, KEY_READ, &handle) == ERROR_SUCCESS) {
        RegCloseKey(handle);
    } else {
        undo.append({QStringLiteral("R:") + QString::fromUtf8(key), root});
    }
    if (RegCreateKeyEx(root, key, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) return;
    if (type == "dword") {
        if (const auto number = DecimalDword(value)) {
            QByteArray bytes(4, '\0');
            std::memcpy(bytes.data(), &*number, 4);
            RegWriteValue(handle, valueName, REG_DWORD, bytes);
        }
    } else if (type == "sz") {
        RegWriteValue(handle, valueName, REG_SZ, value);
    } else if (type == "binary") {
        RegWriteValue(handle, valueName, REG_BINARY, HexToBytes(value));
    }
    RegCloseKey(handle);
}

} // namespace

void RunFilterRegistrationScript(const QString& scriptPath, TFilterUndoList& undo) {
    bool ok = false;
    const QList<QByteArray> lines = ReadLines(scriptPath, ok);
    if (!ok) return;
    for (const QByteArray& line : lines) {
        // The keyword test ignores case; lines starting with anything else, "filter" lines
        // included, are passed over.
        if (line.toLower().startsWith("registry")) WriteRegistryLine(line, undo);
    }
}

void UndoFilterRegistrations(const TFilterUndoList& undo) {
    for (const TFilterUndoLine& line : undo) {
        if (line.text.startsWith(QLatin1Char('R')))
            DeleteRegistryKeyTree(line.root, line.text.mid(2).toUtf8());
    }
}
