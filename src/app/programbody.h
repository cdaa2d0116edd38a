#pragma once
// The program body of the player: fixes the folders and the settings key, applies a portable
// configuration, keeps one running instance per instance name (a second start hands its command
// line to the first and ends), runs the main window, and at exit writes a portable configuration
// back and takes the filter registrations back.
//
// Everything here runs on the GUI thread, before the main window exists or after it has closed.
// The steps are separate functions so that tests can run them one by one; StartUpProgram runs them
// in order. The globals of src/utilities/programpaths.h are set here.

#include "platform/ipc.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The main window's class, which a second start looks for together with the instance name.
inline constexpr const char* kMainWindowClass = "TMainForm";
// The product name: default instance name, application title and prefix of the instance lock.
inline constexpr const char* kProductName = "Qovra Player";
// The message by which a second start hands a switch over (LParam the switch code, the value as
// the message's text).
inline constexpr UINT WM_EXTERNALCOMMAND = WM_APP + 0x31;

extern QByteArray
    SettingsBaseKey;          // SettingsKey after the redirection file, before any portable suffix
extern QByteArray ConfigName; // name of the portable configuration
extern bool MultiInstanceSwitch; // "/multinst"
extern bool DataPathSwitch;      // "/datapath:" was given
extern BYTE OPLegacy;            // "OPLegacy" of the settings key (0 when missing)

// Reads a registry redirection file: line 1 "HKEY_...\key path" sets root and key when it contains
// "HKEY_" (a final "\" dropped; without "\" the whole line is the key under HKEY_CURRENT_USER);
// line 2, whenever present, sets instanceName. Outputs the file does not set stay unchanged. True
// when line 1 was accepted; false, touching nothing, when the file cannot be read.
bool ReadRegistryRedirection(HKEY& root, QByteArray& key, QString& instanceName,
                             const QString& filePath);

// Start-up before the single-instance test: the program and data folders, the redirection file,
// the portable configuration (found beside the data, or named by "/config:"), the switches
// "/config:", "/datapath:", "/multinst" and "/winname:" (values keep their case), the import of the
// portable configuration into the registry, "OPLegacy", and the filter registration script.
// arguments are the command-line arguments without the program path.
void PrepareStartUp(const QStringList& arguments);

// The single-instance lock "Qovra Player" + InstanceName, held by this process from
// CreateInstanceMutex until ReleaseInstanceMutex. CreateInstanceMutex returns true when another
// running process already holds it.
bool CreateInstanceMutex();
bool OwnsInstanceMutex();
void ReleaseInstanceMutex();

// Reads "OPMultiInstances" (low byte) and "QVVersion" from the settings key: FirstRunOfVersion is
// cleared when "QVVersion" is 800. Returns whether several instances are allowed by the setting;
// false when the key does not open.
bool ReadInstanceSettings();

// One switch handed to the running instance.
struct HandOverItem {
    int code = 0;  // 1000 open, 1001 queue, 1010 browse, 1100 drive, 1200 fn, 1201 ex, 1300-1303
                   // left, top, width, height, 1400 start position, 1500 sort, 5000 maximised,
                   // 5001 full screen, 6000 close
    QString value; // never empty
};

// The switches of the command line (without the program path) as the running instance receives
// them, in argument order. An argument that does not start with "/", or names an existing file or
// folder, opens it (1000). Files and folders of 1000, 1001 and 1100 must exist (a folder gets a
// trailing "/") unless the value is an address with "://"; "file:" addresses become paths.
// Unknown switches and empty values give nothing.
QList<HandOverItem> HandOverItems(const QStringList& arguments);

// Hands the items over to the running instance of InstanceName, one request each, each handled
// before the next is sent. Waits up to waitMs for the running instance's window to appear (it may
// still be starting). Returns the number of items delivered.
int HandOverCommandLine(const QList<HandOverItem>& items, int waitMs = 5000);

// Serves the main window's endpoint (window class "TMainForm", name windowName) so that a second
// start reaches handler. Null when a running process serves it already or it cannot be made.
std::unique_ptr<platform::IpcServer> ServeMainWindowMessages(const QString& windowName,
                                                             platform::IpcServer::Handler handler,
                                                             QObject* parent = nullptr);

// Exit: in portable mode, when this process holds the instance lock, writes the settings key to
// the configuration file (else to the program folder's "qovra.local"), up to 30 attempts 100 ms
// apart; only once a file holds the whole key is a key under "software\" deleted. Returns whether
// the configuration was written (true when there was nothing to write).
bool WritePortableConfiguration(bool ownsMutex);

// The whole program: start-up, the main window's message loop, shut-down. Returns the process's
// exit code. Needs the QApplication.
int StartUpProgram();
