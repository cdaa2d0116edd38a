#pragma once
// Read-only questions to the registry store about installed filters and DMOs: whether one is
// registered, and what its registration says (friendly name, merit). Keys are opened with KEY_READ
// and closed again; nothing is written. Any thread (the store serialises its calls).

#include "platform/graph/guids.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QString>

// The instance key of the legacy filter category, below HKEY_CLASSES_ROOT.
inline constexpr char LegacyFilterInstanceKey[] =
    "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance";

// True when HKEY_CLASSES_ROOT "DirectShow\MediaObjects\<class id without braces>" exists. The text
// must be a braced class id ("{XXXXXXXX-...}"); anything else is false.
bool IsDmoRegistered(const QByteArray& classId);

// True when root\keyPath exists.
bool RegistryKeyExists(HKEY root, const QByteArray& keyPath);

// True when root\keyPath\subKeyName exists; an empty name is false.
bool RegistrySubKeyExists(HKEY root, const QByteArray& keyPath, const QByteArray& subKeyName);

// True when some subkey of root\instanceKeyPath has a text "CLSID" value equal to classId, letters
// compared without case.
bool IsFilterRegistered(HKEY root, const QByteArray& instanceKeyPath, const QByteArray& classId);

// Finds the subkey of root\instanceKeyPath whose "CLSID" is clsid (braced text, any case). When
// found: *friendlyName gets "FriendlyName", or message 80 ("Unknown") when it is missing or no
// text; *merit gets the 32-bit little-endian value at byte 4 of "FilterData", or 0 when that value
// is missing or shorter than 8 bytes. Either pointer may be null. False (outputs untouched) when
// no subkey matches.
bool ReadFilterRegistration(HKEY root, const QByteArray& instanceKeyPath,
                            const platform::graph::CLSID& clsid, DWORD* merit,
                            QString* friendlyName);
