#pragma once
// Registry helpers and the registry-dump text.
//
// A registry dump is ANSI text, one item per line, lines ended by CR LF:
//   "K:" root "|" subkey   opens (creating when needed) root\subkey; root as an unsigned decimal
//   "S:" name "|" text     a string value
//   "H:" name "|" hex      a binary value, two upper-case hex digits per byte
//   "D:" name "|" number   a double word as a signed decimal (4294967295 is "-1")
//   "E"                    ends the values of the open key
// A key's dump is its "K" line, its values, "E", then the dumps of its subkeys, depth first, each
// "K" line carrying the full path below the root. Names and texts are not escaped: a value name
// holding "|" and a name or text holding a line break do not survive a round trip.
//
// Called on the GUI thread (start-up, exit, dialogs); the registry store itself is thread-safe.

#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Dumps root\subKey with everything below it and writes the lines to fileName, replacing the file.
// False when the key does not exist (the file is then left as it was), or the file cannot be
// written.
bool ExportRegistryKeyToFile(HKEY root, const QByteArray& subKey, const QString& fileName);

// Appends the dump of root\subKey and of all its subkeys to lines (without line ends). Every
// string, binary and double-word value is written whole, whatever the length of its name or data;
// values of other types are left out. Nothing is appended when the key cannot be opened.
void DumpRegistryKey(HKEY root, const QByteArray& subKey, QList<QByteArray>& lines);

// Writes a dump file into the registry. configName, when empty on entry, becomes the text after the
// first "|" of the first key line that could be opened (its whole subkey when it holds no "|").
// False when the file cannot be read or holds no line; true otherwise, whatever the single registry
// writes gave. Lines not starting with "K", "S", "H", "D" or "E" are ignored, and so are value
// lines while no key is open. A "K" line whose root is not one of the five roots opens no key.
// Throws EConvertError when a "K" line's root or, while a key is open, a "D" line's number is not
// a decimal integer (a "D" number must lie between -2147483648 and 4294967295, so "-1" and
// "4294967295" are the same value); the lines before it stay written. Callers catch it.
bool RestoreRegistryDump(const QString& fileName, QByteArray& configName);

// Deletes root\subKey with all its subkeys and values. Nothing happens when the key does not exist,
// or when subKey names no key (empty or only "\"): the root itself is never emptied.
void DeleteRegistryKeyTree(HKEY root, const QByteArray& subKey);

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS" or
// "HKEY_CURRENT_CONFIG", compared ignoring case; any other text gives HKEY_CURRENT_USER.
HKEY RegistryRootFromName(const QByteArray& name);

// The name of one of those five roots; empty for any other handle.
QByteArray RegistryRootToName(HKEY root);

// Creates or opens root\subKey and writes a REG_DWORD. True on success.
bool WriteRegistryDword(HKEY root, const QByteArray& subKey, const QByteArray& valueName,
                        int value);

// A 4-byte value of any type as a number; -1 when the key or value is missing or is not 4 bytes.
int ReadRegistryDword(HKEY root, const QByteArray& subKey, const QByteArray& valueName);

// A value of any type and length as text, without its terminating zero when it ends with one (a
// text stored without one keeps its last byte); empty when the key or value is missing.
QByteArray ReadRegistryString(HKEY root, const QByteArray& subKey, const QByteArray& valueName);

// The window rectangle "sknpos_" + skinName (16 bytes: left, top, right, bottom) under the settings
// key (SettingsRoot, SettingsKey). False, with rect unchanged, when missing or not 16 bytes.
bool ReadSkinWindowPos(const QByteArray& skinName, RECT& rect);

// Writes it, creating the settings key when missing.
void WriteSkinWindowPos(const QByteArray& skinName, const RECT& rect);

// The double word "skngrp_" + skinName under the settings key. False, with group unchanged, when
// missing or not 4 bytes.
bool ReadSkinGroup(const QByteArray& skinName, int& group);

// Writes it, creating the settings key when missing.
void WriteSkinGroup(const QByteArray& skinName, int group);
