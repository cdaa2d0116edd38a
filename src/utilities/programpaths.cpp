/*
 * Defines the start-up globals with their defaults: current-user settings root, non-portable,
 * unelevated, folders empty until set.
 */
#include "utilities/programpaths.h"

QString ProgramFolder;
QString DataFolder;
HKEY SettingsRoot = HKEY_CURRENT_USER;
QByteArray SettingsKey = QByteArrayLiteral("Software\\Larkmoor\\QovraPlayer");
QString InstanceName = QStringLiteral("Qovra Player");
bool PortableMode = false;
QString PortableConfigFile;
bool FirstRunOfVersion = false;
bool ProcessUnelevated = true;
