// GUID text, hashing, factory CLSIDs and GStreamer start-up.

#include "platform/graph/guids.h"

#include <QUuid>

#include <gst/gst.h>

#include <mutex>

namespace platform::graph {

namespace {

// Namespace of the version-5 CLSIDs given to element factories; fixed forever, since stored merits
// and saved graphs refer to these CLSIDs.
const QUuid kFactoryNamespace(QStringLiteral("{5C1B7E2A-93D4-4F0B-8A61-2E7D0C4F9B35}"));

// Returns the value of a hex digit in either case, and -1 for any other character, which
// GuidFromText treats as a parse failure.
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

} // namespace

std::size_t qHash(const GUID& guid, std::size_t seed) noexcept {
    // Mixes the seed in by XOR over the std::hash value, so equal GUIDs hash equally for any given
    // seed.
    return std::hash<GUID>()(guid) ^ seed;
}

QString GuidToText(const GUID& guid) {
    // Each field is zero-padded to its full width: 8, 4 and 4 digits, then 2 per Data4 byte.
    QString text = QStringLiteral("{%1-%2-%3-")
                       .arg(guid.Data1, 8, 16, QLatin1Char('0'))
                       .arg(guid.Data2, 4, 16, QLatin1Char('0'))
                       .arg(guid.Data3, 4, 16, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i) {
        // The dash after the second Data4 byte gives the 4-12 split. For example, 80 00 00 AA 00
        // 38 9B 71 becomes 8000-00AA00389B71.
        if (i == 2) text += QLatin1Char('-');
        text += QStringLiteral("%1").arg(guid.Data4[i], 2, 16, QLatin1Char('0'));
    }
    text += QLatin1Char('}');
    return text.toUpper();
}

bool GuidFromText(const QString& text, GUID* guid) {
    // {8-4-4-4-12}: 38 characters, dashes at 9, 14, 19 and 24.
    if (text.size() != 38 || text.front() != QLatin1Char('{') || text.back() != QLatin1Char('}'))
        return false;
    BYTE bytes[16];
    int n = 0;
    // Walks positions 1 to 36 and skips the four fixed dashes. Each hex group has an even length,
    // so no digit pair straddles a dash, and exactly 16 bytes are read.
    for (int i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != QLatin1Char('-')) return false;
            ++i;
            continue;
        }
        const int hi = HexValue(text[i]);
        const int lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[n++] = BYTE(hi << 4 | lo);
        i += 2;
    }
    // A null guid only validates the text.
    if (!guid) return true;
    // Bytes are taken in text order, most significant first, into Data1, Data2 and Data3.
    guid->Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    guid->Data2 = WORD(bytes[4] << 8 | bytes[5]);
    guid->Data3 = WORD(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    return true;
}

CLSID FactoryClsid(const QString& factoryName) {
    // A version-5 UUID is a hash of the namespace and the UTF-8 name, so the same factory name
    // always yields the same CLSID.
    const QUuid uuid = QUuid::createUuidV5(kFactoryNamespace, factoryName.toUtf8());
    CLSID clsid;
    clsid.Data1 = uuid.data1;
    clsid.Data2 = uuid.data2;
    clsid.Data3 = uuid.data3;
    for (int i = 0; i < 8; ++i) clsid.Data4[i] = uuid.data4[i];
    return clsid;
}

bool EnsureGStreamer() {
    static std::once_flag once;
    static bool ok = false;
    // Concurrent first callers block until the one initialisation finishes. A failure is cached
    // and never retried, and the error's message is discarded.
    std::call_once(once, [] {
        GError* error = nullptr;
        ok = gst_init_check(nullptr, nullptr, &error);
        if (error) g_error_free(error);
    });
    return ok;
}

} // namespace platform::graph
