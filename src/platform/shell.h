#pragma once
// Special folders and shell links.
//
// Special folders come from the environment, so a test or a portable set-up can move them:
//   common application data  $XDG_DATA_HOME    (default ~/.local/share)
//   application data         $XDG_CONFIG_HOME  (default ~/.config)
//   documents                the XDG documents folder (xdg-user-dirs; default ~/Documents)
//   temporary files          $TMPDIR           (default /tmp)
//   program folder           the folder of the running executable
// Every folder is given without a trailing "/" (the root stays "/"). The functions may run on any
// thread; they read the environment at each call.
//
// Shell links are freedesktop ".desktop" files.

#include <QString>

namespace platform {

// Shell folder numbers (CSIDL) the player asks for.
inline constexpr int CSIDL_PERSONAL = 0x05;       // documents
inline constexpr int CSIDL_APPDATA = 0x1A;        // per-user application data
inline constexpr int CSIDL_COMMON_APPDATA = 0x23; // application data shared by the user's programs

// The folder of a shell folder number; empty for a number this platform has no folder for.
QString SpecialFolderPath(int csidl);

QString CommonAppDataFolder();
QString AppDataFolder();
QString DocumentsFolder();
QString TempFolder();
QString ExecutableFolder();

// Reads a ".desktop" shell link. A "Type=Link" entry gives its "URL=" (a file: address as a local
// path); a "Type=Application" entry gives the program of its "Exec=" line as target and the rest
// of the line as arguments (field codes such as %f dropped, "%%" as "%", a word holding blanks or
// quotes put in double quotes). Returns false, leaving target and arguments untouched, when the
// file cannot be read or holds no such entry.
bool ReadShellLink(const QString& linkPath, QString& target, QString& arguments);

} // namespace platform
