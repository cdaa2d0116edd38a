/*
 * Starts the process. PrepareStartUp first works out where settings and data live, using
 * redirection files, portable configuration files and start-up switches. A named lock then tells
 * whether another instance of the same name is already running. If one is, and neither its
 * settings nor /multinst allow a second, HandOverItems turns the command line into coded items and
 * HandOverCommandLine sends them to the running window. Otherwise the main window is created with
 * a message endpoint and runs; on exit the portable configuration is written back and filter
 * registrations are undone. The globals set by PrepareStartUp are read by every later call, so it
 * must run first.
 */
#include "app/programbody.h"

#include "app/regfilters.h"
#include "mainwindow/mainunit.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "utilities/converterror.h"
#include "utilities/pathfuncs.h"
#include "utilities/programpaths.h"
#include "utilities/registrydump.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstring>

// The settings key as it was before a portable configuration appended its "|" suffix.
QByteArray SettingsBaseKey;
// Name of the portable configuration: what RestoreRegistryDump reports, or else the configuration
// file's path with each slash and backslash turned into "_".
QByteArray ConfigName;
bool MultiInstanceSwitch = false;
bool DataPathSwitch = false;
// The stored OPLegacy value. A value of 1 also moves the data folder to the program folder, unless
// /datapath: was given.
BYTE OPLegacy = 0;

namespace {

const QByteArray kDefaultSettingsKey = QByteArrayLiteral("Software\\Larkmoor\\QovraPlayer");

// Held from CreateInstanceMutex until ReleaseInstanceMutex; resetting it gives the lock up.
std::unique_ptr<platform::InstanceLock> instanceMutex;

QString ProductName() {
    return QString::fromLatin1(kProductName);
}

bool IsFile(const QString& path) {
    return QFileInfo(path).isFile();
}

// The ANSI lines of a file; false when it cannot be read.
bool ReadAnsiLines(const QString& path, QList<QByteArray>& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray text = file.readAll();
    // CRLF, CR and LF all end a line. Only the one empty piece left by a final line end is
    // dropped, so "a\n\n" gives "a" and one empty line.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return true;
}

// A 4-byte value of the open key; nothing when missing or of another size.
std::optional<quint32> ReadDword(HKEY key, const QByteArray& name) {
    platform::RegistryValue value;
    if (platform::RegReadValue(key, name, &value) != ERROR_SUCCESS || value.data.size() != 4)
        return std::nullopt;
    // The bytes are copied in host order. A value of 2 or 8 bytes yields nothing, rather than a
    // shortened or widened number.
    quint32 number = 0;
    std::memcpy(&number, value.data.constData(), 4);
    return number;
}

// The text of the key's whole dump, as ExportRegistryKeyToFile writes it.
QByteArray DumpText(HKEY root, const QByteArray& key) {
    QList<QByteArray> lines;
    DumpRegistryKey(root, key, lines);
    QByteArray text;
    // Every line, the last included, ends in CRLF, so ExportWhole's comparison needs the file to
    // end the same way.
    for (const QByteArray& line : lines) text += line + "\r\n";
    return text;
}

// Exports the key and reads the file back: true only when the file holds the whole key.
bool ExportWhole(HKEY root, const QByteArray& key, const QString& fileName) {
    if (!ExportRegistryKeyToFile(root, key, fileName)) return false;
    QFile file(fileName);
    // A file cut short, or a key that changed between export and dump, compares unequal and makes
    // WritePortableConfiguration try again.
    return file.open(QIODevice::ReadOnly) && file.readAll() == DumpText(root, key);
}

// One row of the hand-over table: the switch in lower case, whether the argument must equal it
// (else start with it), its code and where its value starts (0-based).
struct SwitchRow {
    const char* text;
    bool exact;
    int code;
    int valueFrom;
};

// Rows are tried in order and the first match wins, so "/z:" is tested before the exact "/z" and
// "/f:" before "/f". valueFrom skips the switch text, plus one separator character where the text
// has no colon, so "/add:C:/a.avi" gives C:/a.avi. Start-up switches such as /config: are not
// listed and are never handed over.
constexpr SwitchRow kSwitches[] = {
    {"/add", false, 1000, 5},  {"/queue", false, 1001, 7},   {"/opendrive", false, 1100, 11},
    {"/func", false, 1200, 6}, {"/exfunc", false, 1201, 8},  {"/z:", false, 5000, 3},
    {"/z", true, 5000, 3},     {"/f:", false, 5001, 3},      {"/f", true, 5001, 3},
    {"/x:", false, 1300, 3},   {"/y:", false, 1301, 3},      {"/w:", false, 1302, 3},
    {"/h:", false, 1303, 3},   {"/browse:", false, 1010, 8}, {"/sp:", false, 1400, 4},
    {"/sort", false, 1500, 6}, {"/close", true, 6000, 0},
};

} // namespace

bool ReadRegistryRedirection(HKEY& root, QByteArray& key, QString& instanceName,
                             const QString& filePath) {
    QList<QByteArray> lines;
    if (!ReadAnsiLines(filePath, lines)) return false;
    bool accepted = false;
    // Only a first line that names a root, such as HKEY_..., is accepted; the test ignores case.
    if (!lines.isEmpty() && !lines.first().isEmpty() && lines.first().toUpper().contains("HKEY_")) {
        QByteArray line = lines.first();
        // "HKEY_LOCAL_MACHINE\Software\X\" gives the root named HKEY_LOCAL_MACHINE and the key
        // Software\X. With no backslash, the whole line becomes a key under HKEY_CURRENT_USER.
        if (line.endsWith('\\')) line.chop(1);
        const qsizetype slash = line.indexOf('\\');
        if (slash < 0) {
            root = HKEY_CURRENT_USER;
            key = line;
        } else {
            root = RegistryRootFromName(line.left(slash).toUpper());
            key = line.mid(slash + 1);
        }
        accepted = true;
    }
    // The second line sets the instance name even when the first line was rejected.
    if (lines.size() >= 2) instanceName = QString::fromUtf8(lines.at(1));
    return accepted;
}

void PrepareStartUp(const QStringList& arguments) {
    // Every global is reset first, so a repeated call starts from the same defaults.
    SettingsRoot = HKEY_CURRENT_USER;
    SettingsKey = kDefaultSettingsKey;
    ConfigName.clear();
    PortableMode = false;
    MultiInstanceSwitch = false;
    DataPathSwitch = false;
    OPLegacy = 0;
    FirstRunOfVersion = true;
    // There is no elevation to lack here, hence nothing to warn about.
    ProcessUnelevated = false;

    ProgramFolder = IncludeTrailingBackslash(platform::ExecutableFolder());
    const QString commonData = GetSpecialFolderPath(platform::CSIDL_COMMON_APPDATA);
    DataFolder = IncludeTrailingBackslash(commonData) + ProductName() + QLatin1Char('/');
    // Without a product folder in the shared application-data folder, data lives beside the
    // executable.
    if (commonData.isEmpty() || !QFileInfo(DataFolder).isDir()) DataFolder = ProgramFolder;
    InstanceName = ProductName();

    // The data folder's redirection file wins. The program folder's file is read only when the
    // first one is missing or rejected and the two folders differ.
    if (!ReadRegistryRedirection(SettingsRoot, SettingsKey, InstanceName,
                                 DataFolder + QStringLiteral("qovra.regpath")) &&
        ProgramFolder != DataFolder)
        ReadRegistryRedirection(SettingsRoot, SettingsKey, InstanceName,
                                ProgramFolder + QStringLiteral("qovra.regpath"));
    // Saved before the portable suffix is appended below.
    SettingsBaseKey = SettingsKey;

    PortableConfigFile.clear();
    // As with the redirection file, the data folder's qovra.local takes precedence over the
    // program folder's.
    if (IsFile(DataFolder + QStringLiteral("qovra.local")))
        PortableConfigFile = DataFolder + QStringLiteral("qovra.local");
    if (PortableConfigFile.isEmpty() && ProgramFolder != DataFolder &&
        IsFile(ProgramFolder + QStringLiteral("qovra.local")))
        PortableConfigFile = ProgramFolder + QStringLiteral("qovra.local");

    // Switches are recognised without case; their values keep the case they were typed in, as
    // file names differ by case here.
    for (const QString& argument : arguments) {
        const QString lower = argument.toLower();
        // Switches are read after the redirection and qovra.local searches, so /datapath: does not
        // change where those files are looked for. When a switch is repeated, the last one wins.
        if (lower.startsWith(QLatin1String("/config:"))) PortableConfigFile = argument.mid(8);
        if (lower.startsWith(QLatin1String("/datapath:"))) {
            DataFolder = argument.mid(10);
            DataPathSwitch = true;
        }
        if (lower == QLatin1String("/multinst")) MultiInstanceSwitch = true;
        if (lower.startsWith(QLatin1String("/winname:"))) InstanceName = argument.mid(9);
    }

    if (!PortableConfigFile.isEmpty()) {
        // A portable configuration always runs as QVMobile, overriding /winname:, so every
        // portable start uses the same lock and window caption.
        InstanceName = QStringLiteral("QVMobile");
        try {
            RestoreRegistryDump(PortableConfigFile, ConfigName);
        } catch (const EConvertError&) {
            // A damaged line ends the import; the lines before it stay written.
        }
        if (ConfigName.isEmpty()) {
            ConfigName = PortableConfigFile.toUtf8();
            ConfigName.replace('/', '_');
            ConfigName.replace('\\', '_');
        }
        // Each portable configuration gets its own key, so its settings never mix with the
        // installed ones. For example, C:/p/qovra.local with no reported name gives
        // key|C:_p_qovra.local.
        SettingsKey = SettingsKey + '|' + ConfigName;
        PortableMode = true;
    }

    const int legacy = ReadRegistryDword(SettingsRoot, SettingsKey, QByteArrayLiteral("OPLegacy"));
    // A negative result leaves OPLegacy at 0 and the data folder unchanged.
    if (legacy >= 0) {
        OPLegacy = static_cast<BYTE>(legacy);
        if (legacy == 1 && !DataPathSwitch) DataFolder = ProgramFolder;
    }

    FilterUndoList.reset();
    const QString script = DataFolder + QStringLiteral("qovra.regfilters");
    // FilterUndoList exists only when the script ran; StartUpProgram uses that to decide whether
    // to undo the registrations on exit.
    if (QFileInfo::exists(script)) {
        FilterUndoList.emplace();
        RunFilterRegistrationScript(script, *FilterUndoList);
    }
}

bool CreateInstanceMutex() {
    // The instance name is part of the lock name, so instances with different names, such as
    // portable and installed, can run side by side.
    instanceMutex = std::make_unique<platform::InstanceLock>(ProductName() + InstanceName);
    // True means another holder already has the lock, i.e. an instance of this name is running.
    return !instanceMutex->TryAcquire();
}

bool OwnsInstanceMutex() {
    return instanceMutex && instanceMutex->IsHeld();
}

void ReleaseInstanceMutex() {
    instanceMutex.reset();
}

bool ReadInstanceSettings() {
    HKEY key = 0;
    // A missing settings key means a single instance and leaves FirstRunOfVersion true.
    if (platform::RegOpenKeyEx(SettingsRoot, SettingsKey, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    const bool multiInstances =
        (ReadDword(key, QByteArrayLiteral("OPMultiInstances")).value_or(0) & 0xFF) != 0;
    // A missing QVVersion, or one that is not 4 bytes, compares unequal, so it also counts as a
    // first run.
    if (ReadDword(key, QByteArrayLiteral("QVVersion")) == 800u) FirstRunOfVersion = false;
    platform::RegCloseKey(key);
    return multiInstances;
}

QList<HandOverItem> HandOverItems(const QStringList& arguments) {
    QList<HandOverItem> items;
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        HandOverItem item;
        // Absolute paths begin with "/" here: a name that exists is a file, not a switch.
        if (!argument.startsWith(QLatin1Char('/')) || QFileInfo::exists(argument)) {
            item = {1000, argument};
        } else {
            const QString lower = argument.toLower();
            for (const SwitchRow& row : kSwitches) {
                const QLatin1String text(row.text);
                if (row.exact ? lower != text : !lower.startsWith(text)) continue;
                item.code = row.code;
                // Close needs no value, but an empty value would be dropped below, so it carries
                // X. A /z or /f with no number, such as "/z" or "/z:", carries -1.
                if (row.code == 6000)
                    item.value = QStringLiteral("X");
                else if ((row.code == 5000 || row.code == 5001) && argument.size() < 4)
                    item.value = QStringLiteral("-1");
                else
                    item.value = argument.mid(row.valueFrom);
                break;
            }
            // No row matched: the unknown switch is skipped.
            if (item.code == 0) continue;
        }
        FixFileUrl(item.value);
        // For add, queue and open-drive, a folder gets a trailing separator. Anything that is
        // neither a file nor a URL is emptied, and so dropped.
        if (item.code == 1000 || item.code == 1001 || item.code == 1100) {
            const QFileInfo info(item.value);
            if (!item.value.isEmpty() && info.isDir())
                item.value = IncludeTrailingBackslash(item.value);
            else if (!info.isFile() && !item.value.contains(QLatin1String("://")))
                item.value.clear();
        }
        if (!item.value.isEmpty()) items << item;
    }
    return items;
}

int HandOverCommandLine(const QList<HandOverItem>& items, int waitMs) {
    const QString windowClass = QString::fromLatin1(kMainWindowClass);
    // The running instance holds the lock from before its window exists: give it time to appear.
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms. If the window has not appeared after waitMs, nothing is sent and 0 is
    // returned.
    while (!platform::IpcWindowExists(windowClass, InstanceName, 1000)) {
        if (waited.elapsed() >= waitMs) return 0;
        QThread::msleep(50);
    }
    int delivered = 0;
    for (const HandOverItem& item : items) {
        platform::IpcMessage message;
        message.msg = WM_EXTERNALCOMMAND;
        // The item's code travels in lParam and its value as text, for ExternalMessage in the
        // running instance.
        message.lParam = item.code;
        message.text = item.value;
        if (platform::IpcSendMessage(windowClass, InstanceName, message)) ++delivered;
    }
    // Counts only the messages the IPC layer reports as sent.
    return delivered;
}

std::unique_ptr<platform::IpcServer> ServeMainWindowMessages(const QString& windowName,
                                                             platform::IpcServer::Handler handler,
                                                             QObject* parent) {
    auto server = std::make_unique<platform::IpcServer>(std::move(handler), parent);
    // If listening fails, the caller gets null and the window runs without an endpoint.
    if (!server->Listen(QString::fromLatin1(kMainWindowClass), windowName)) return nullptr;
    return server;
}

bool WritePortableConfiguration(bool ownsMutex) {
    // Only the instance that holds the lock writes, so a second portable start cannot overwrite
    // the file. An installed instance has nothing to write.
    if (!PortableMode || !ownsMutex) return true;
    const QString fallback = ProgramFolder + QStringLiteral("qovra.local");
    // Up to 30 tries, 100 ms apart (about 2.9 s of waiting in all), to export the whole key to the
    // configuration file. If that fails and the folders differ, qovra.local beside the executable
    // is tried instead.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (attempt > 0) QThread::msleep(100);
        if (!ExportWhole(SettingsRoot, SettingsKey, PortableConfigFile) &&
            (ProgramFolder == DataFolder || !ExportWhole(SettingsRoot, SettingsKey, fallback)))
            continue;
        // The registry copy is deleted only after a complete export, and only when the key lies
        // under Software, compared without case.
        if (SettingsKey.toLower().startsWith("software\\"))
            DeleteRegistryKeyTree(SettingsRoot, SettingsKey);
        return true;
    }
    // After 30 failures the key stays in the registry.
    return false;
}

int StartUpProgram() {
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // PrepareStartUp must come first, because the lock name uses InstanceName and
    // ReadInstanceSettings uses SettingsKey.
    PrepareStartUp(arguments);
    const bool alreadyRunning = CreateInstanceMutex();
    const bool multiInstances = ReadInstanceSettings();

    // A second instance hands its command line over and exits without ever creating a window.
    if (alreadyRunning && !multiInstances && !MultiInstanceSwitch) {
        HandOverCommandLine(HandOverItems(arguments));
    } else {
        QGuiApplication::setApplicationDisplayName(ProductName());
        MainForm = new TMainForm;
        if (!InstanceName.isEmpty()) MainForm->setWindowTitle(InstanceName);
        // The endpoint carries the caption the window has, as a window is found by its caption.
        std::unique_ptr<platform::IpcServer> server = ServeMainWindowMessages(
            MainForm->windowTitle(),
            [](const platform::IpcMessage& message) { return MainForm->ExternalMessage(message); });
        MainForm->show();
        QApplication::exec();
        // A termination signal ends the loop with the window still open: close it the normal way,
        // so that its settings are saved.
        if (MainForm->isVisible()) MainForm->close();
        // The endpoint is removed before the window is deleted, because its handler calls
        // MainForm.
        server.reset();
        delete MainForm;
        // Runs after the window has closed and saved its settings, so the export includes them.
        WritePortableConfiguration(OwnsInstanceMutex());
        if (FilterUndoList) {
            UndoFilterRegistrations(*FilterUndoList);
            FilterUndoList.reset();
        }
    }
    // Also reached by a second instance, which never acquired the lock.
    ReleaseInstanceMutex();
    return 0;
}
