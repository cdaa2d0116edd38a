#pragma once
// The install centre's queries of installed filters, file versions and files, and the start of
// installers and uninstallers.
//
// Everything here runs on the GUI thread (the registry store itself may be used from any thread).
// Texts from the registry store are ANSI (UTF-8) QByteArrays; paths are QStrings used as given.

#include "platform/graph/guids.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qovrahub {

// Whether keyPath + "\" + name opens for reading under root.
bool RegistryKeyExists(HKEY root, const QByteArray& keyPath, const QByteArray& name);

// Searches the subkeys of instanceKey (under root) for one whose text value "CLSID" equals clsid
// (letter case ignored). Found: true, friendlyName = its "FriendlyName" ("Unknown" when missing)
// and merit = the second 32-bit word of its binary "FilterData" (0 when that value is missing or
// shorter than 8 bytes). Not found, or the key does not open: false, outputs untouched.
bool FindFilterInstance(HKEY root, const QByteArray& instanceKey,
                        const platform::graph::GUID& clsid, DWORD& merit, QByteArray& friendlyName);

// The default value of "CLSID\" + clsid + "\InprocServer32" under HKEY_CLASSES_ROOT, or "Unknown"
// when the key or the value is missing (or longer than 1024 bytes).
QByteArray GetInprocServerPath(const QByteArray& clsid);

// The four numbers of a file's version resource. Programs and libraries on this platform carry
// none, so this is always false: callers treat the version as unreadable ("unknown"). The outputs
// are left untouched.
bool GetFileVersionNumbers(const QString& path, int& major, int& minor, int& build, int& revision);

// The file's version as "major.minor.build.revision", or "Unknown" when it cannot be read (always
// on this platform, see GetFileVersionNumbers).
QByteArray GetFileVersionDotted(const QByteArray& path);

// The process's current folder, without a trailing "/" added.
QString ReadCurrentDirectory();

// Starts a program and optionally waits for it. Returns -1 when it cannot be started (or ends by a
// signal); otherwise the exit code when waiting, else 0. The program runs directly from its
// argument list, never through a shell; showMode (platform/process.h kShow*) is accepted and
// ignored; the environment and current folder are the install centre's. Waiting blocks the
// calling thread without a time limit.
int RunProgramWithArguments(const QString& program, const QStringList& arguments, int showMode,
                            bool wait);

// The same for one command line text (an uninstaller's registered command): split into program
// and arguments by platform::SplitCommandLine (blanks separate, double quotes group); nothing is
// expanded. An empty command line gives -1. newConsole is accepted and ignored.
int RunProgram(const QString& commandLine, int showMode, bool wait, bool newConsole);

// Deletes one file; true when it was deleted.
bool DeleteLocalFile(const QString& path);

} // namespace qovrahub
