#pragma once
// Global state fixed by the program body at start-up and read everywhere afterwards (GUI thread).
// Folders keep their trailing "/".

#include "platform/wintypes.h"

#include <QByteArray>
#include <QString>

extern QString ProgramFolder;      // the executable's folder
extern QString DataFolder;         // where the player keeps its data files
extern HKEY SettingsRoot;          // root of the settings key (HKEY_CURRENT_USER by default)
extern QByteArray SettingsKey;     // "Software\Larkmoor\QovraPlayer", with "|" + name when portable
extern QString InstanceName;       // the instance name; the product name by default
extern bool PortableMode;          // settings come from a portable configuration file
extern QString PortableConfigFile; // that file
extern bool FirstRunOfVersion;     // this version runs for the first time
extern bool ProcessUnelevated;     // the process runs without elevated rights
