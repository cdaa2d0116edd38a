#pragma once
// The install centre's folder, registry-text and platform queries, and the signed registry
// configuration files that tune installed components.
//
// GUI thread (the registry store itself may be used from any thread).

#include "platform/wintypes.h"
#include "utilities/BigInt.h"

#include <QByteArray>
#include <QString>

namespace qovrahub {

// The folder of a shell folder number (platform/shell.h CSIDL_*), without a trailing "/"; empty
// when this platform has no such folder.
QString GetSpecialFolderPath(int csidl);

// The REG_SZ (or REG_EXPAND_SZ) value of keyPath under root, without its terminating zero byte.
// Empty when the key or value is missing, the value is larger than 1024 bytes, or it is empty. A
// value written without a terminator (as configuration files write them) reads back whole.
QByteArray ReadRegistryString(HKEY root, const QByteArray& keyPath, const QByteArray& valueName);

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS" or
// "HKEY_CURRENT_CONFIG" (letter case ignored) to its root; any other text gives HKEY_CURRENT_USER.
HKEY RootKeyFromName(const QByteArray& name);

// Whether the components for a 64-bit system apply: true when the machine runs a 64-bit
// operating system.
bool IsWow64();

// The size of a file in bytes, or -1 when it cannot be opened.
qint64 GetFileSizeOf(const QString& path);

// Writes one byte per pair of hexadecimal digits of text into buffer (replacing its contents), the
// first digit the high half; an odd last character is ignored. Digits are 0-9 and A-F (a-f are
// taken too). False, with buffer holding the pairs before it, at any other character.
bool HexToBinary(const QByteArray& text, QByteArray& buffer);

// The public key that signs component lists and configuration files.
struct TSignatureKey {
    TBigInt exponent;
    TBigInt modulus;
};

// The marker text that the first line of a signed file deciphers to.
inline constexpr const char* kSignatureMarker = "QOVRAHUB100";

enum class TConfigResult {
    Applied,     // verified and every registry line written
    Corrupt,     // unreadable, too short, bad marker or signature, or a malformed registry line;
                 // nothing was written
    WriteFailed, // verified, but the registry store refused a write; nothing was written
};

// Applies a signed registry configuration file: line 0 must decipher to the marker, line 1 to the
// MD5 digest of lines 2 to the last (joined without separator, letter case ignored); line 2 is the
// configuration's name, line 3 its description, lines 4 on registry lines:
//   "K:" root "|" key path   opens or creates the key (root: the unsigned decimal number of one
//                            of the five predefined roots; any other number is malformed)
//   "D:" name "|" decimal    REG_DWORD (a 32-bit integer text, else malformed)
//   "S:" name "|" text       REG_SZ of the text's bytes, no terminator; an empty text is one zero
//   "H:" name "|" hex        REG_BINARY from HexToBinary (a non-hex digit is malformed)
//   "E"                      closes the key
// Value lines with no key open and lines of other kinds are skipped; a K, D, S or H line without
// "|" is malformed. The whole file is checked before anything is written, and all its writes are
// one transaction of the registry store: either every value lands or none does.
TConfigResult ApplyConfigurationFile(const QString& path, const TSignatureKey& key);

} // namespace qovrahub
