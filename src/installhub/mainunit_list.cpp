// The component list: its download and verification, its grammar, and the installed-state rules.

#include "installhub/dsunit.h"
#include "installhub/mainunit.h"
#include "installhub/registryunit.h"
#include "installhub/txtunit.h"
#include "platform/files.h"
#include "platform/http.h"
#include "utilities/BigIntRSA.h"
#include "utilities/md5unit.h"
#include "utilities/msgdlgunit.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSaveFile>

#ifndef QOVRAHUB_MIRROR_BASE_1
// A build can define these macros before this point to replace the mirror bases; DefaultHubSetup
// copies whichever value results into mirrorBase1 and mirrorBase2.
#define QOVRAHUB_MIRROR_BASE_1 "http://mirror1.qovra.example/hub/"
#endif
#ifndef QOVRAHUB_MIRROR_BASE_2
#define QOVRAHUB_MIRROR_BASE_2 "http://mirror2.qovra.example/hub/"
#endif

namespace qovrahub {

namespace {

// The public half of the project's signing key (1016-bit modulus, exponent 65537), in the
// 64-character text alphabet. The private half is kept by the publisher, outside the sources.
constexpr const char* kPublicModulusText =
    "Y+uUoRr0yqde0n5gK4iJSRMY=aE9quMrodzYRJhkX149G3hSvcwlHbuuQqNI84cRGxsGY8YlEZ2thOAUeHqyr2kOkLPTe"
    "5cuRmCCMauJ8XuwS8BZBk1nod94TMUEYWCWNA+58NmqGdxWYJx6ZkMEkARdWSZuIYIL+6mV8bf5oy";
constexpr const char* kPublicExponentText = "aiaA";

// Read size of the list download; the window stays responsive between reads.
constexpr qint64 kReadChunk = 1025;

// A deciphered list line must be text: no control characters but tab. A line that is not (or an
// empty result, which is what a line not made with the key gives) refuses the whole list.
bool IsPrintableListLine(const QByteArray& line) {
    // An empty result is refused before the loop, which would otherwise accept it. For example,
    // "a\tb" passes, while "a\rb" fails because CR is below 0x20 and is not a tab. DEL (0x7F) is
    // refused too, but bytes from 0x80 up pass, so UTF-8 text is accepted.
    if (line.isEmpty()) return false;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
    }
    return true;
}

bool WriteWholeFile(const QString& path, const QByteArray& data) {
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open
    // or a short write therefore leaves any earlier cache file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Parses base 10 only. Empty text, trailing non-digits or a value out of range give nullopt, so
// callers keep their defaults.
std::optional<std::int32_t> ToInt32(const QByteArray& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

std::optional<std::int64_t> ToInt64(const QByteArray& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// Four numbers separated by "."; a part that is not a number gives kNoVersion, another number of
// parts leaves the version as it was.
void ReadVersion(const QByteArray& text, TComponentVersion& version) {
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4) return;
    TComponentVersion read{};
    for (int i = 0; i < 4; ++i) {
        const auto part = ToInt32(parts[i]);
        if (!part) {
            version = kNoVersion;
            return;
        }
        read[static_cast<std::size_t>(i)] = *part;
    }
    version = read;
}

// Only the low byte is compared, so "1" and "257" both count as set. "0", "2" and text that is not
// a number count as clear.
bool FlagOf(const QByteArray& text) {
    const auto value = ToInt32(text);
    return value && (*value & 0xFF) == 1;
}

QString TextOf(const QByteArray& ansi) {
    return QString::fromUtf8(ansi);
}

// For example, (1, 2) gives 65538. Because the arithmetic is 64-bit, high parts near the 32-bit
// limit do not wrap.
std::int64_t PairOf(std::int32_t high, std::int32_t low) {
    return static_cast<std::int64_t>(high) * 65536 + low;
}

} // namespace

// randomSeed and programFolder stay empty, which means a clock seed and the executable's folder.
THubSetup DefaultHubSetup() {
    THubSetup setup;
    setup.modulusText = kPublicModulusText;
    setup.exponentText = kPublicExponentText;
    setup.mirrorBase1 = QOVRAHUB_MIRROR_BASE_1;
    setup.mirrorBase2 = QOVRAHUB_MIRROR_BASE_2;
    return setup;
}

bool IsVersionNewer(const TComponentVersion& listed, const TComponentVersion& installed) {
    const std::int64_t listedHigh = PairOf(listed[0], listed[1]);
    const std::int64_t installedHigh = PairOf(installed[0], installed[1]);
    if (listedHigh != installedHigh) return listedHigh > installedHigh;
    return PairOf(listed[2], listed[3]) > PairOf(installed[2], installed[3]);
}

// The three fields always come from the same variant. For example, a 64-bit NT system with an
// empty file_64 gets file, size and md5.
TComponentVariant ChooseVariant(const TFilterRecord& record, bool onNTPlatform,
                                bool is64BitWindows) {
    if (!onNTPlatform && !record.file_95.isEmpty())
        return {record.file_95, record.size_95, record.md5_95};
    if (is64BitWindows && !record.file_64.isEmpty())
        return {record.file_64, record.size_64, record.md5_64};
    return {record.file, record.size, record.md5};
}

// There is no empty check here, unlike ChooseVariant. ParseFilterLine fills version_95 and
// version_64 from version when they are missing, which gives the fallback.
const TComponentVersion& RelevantVersion(const TFilterRecord& record, bool onNTPlatform,
                                         bool is64BitWindows) {
    if (!onNTPlatform) return record.version_95;
    return is64BitWindows ? record.version_64 : record.version;
}

// ---- Download and verification ----

bool TMainForm::DownloadComponentList() {
    // Both are decoded once, before the mirror loop; the lambda captures them by reference.
    const TBigInt modulus = PublicModulus();
    const TBigInt exponent = PublicExponent();

    // Deciphers and checks a whole server file; stores it when every line is sound.
    const auto verifyAndStore = [&](const QByteArray& body) {
        const QList<QByteArray> lines = SplitTextLines(body);
        if (lines.isEmpty()) return false;
        // The first line must decipher exactly to the marker with this build's key. Otherwise the
        // body is refused before any digest is made or any file is written.
        if (RsaDecrypt(Text64ToBytes(lines[0]), exponent, modulus) != kListMarker) return false;

        // The digest covers the file as received: every line still enciphered, CR LF after each.
        QByteArray received;
        // The digest is taken over the lines re-joined with CR LF, not over the raw bytes as they
        // arrived.
        for (const QByteArray& line : lines) received += line + "\r\n";
        const QByteArray digest = MD5StringHex(received);

        QByteArray list;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray plain = RsaDecrypt(Text64ToBytes(lines[i]), exponent, modulus);
            if (!IsPrintableListLine(plain)) return false;
            list += plain + "\r\n";
        }

        // Verified only once both files are in place; the list first, since the player reads
        // only the digest.
        if (!platform::ForceDirectories(CacheFolder())) return false;
        // If this write succeeds but the digest write fails, the new list file stays beside the
        // old digest file and false is returned.
        if (!WriteWholeFile(CacheFolder() + QLatin1String(kListFileName), list)) return false;
        return WriteWholeFile(CacheFolder() + QLatin1String(kDigestFileName), digest);
    };

    bool verified = false;
    // Only the setup's two fixed bases are tried here; the MirrorList entries filled from "addurl"
    // lines play no part in this download.
    for (const QByteArray& base : {setup_.mirrorBase1, setup_.mirrorBase2}) {
        const QString address =
            TextOf(base) + QString::number(kListVersion) + QLatin1String(kServerFileName);
        platform::HttpOptions options;
        options.forceReload = true;
        platform::HttpRequest request;
        QByteArray body;
        bool fetched = request.Open(address, options);
        if (fetched) {
            char buffer[kReadChunk];
            for (;;) {
                // A count of 0 ends the transfer normally; a negative count marks a broken
                // transfer. Only 0 sets fetched, so a partial body is dropped and the failure
                // message is shown for that mirror.
                const qint64 count = request.Read(buffer, kReadChunk);
                if (count <= 0) {
                    fetched = count == 0;
                    break;
                }
                body.append(buffer, count);
                // Pending events run between reads, so other handlers can run while a download is
                // still in progress.
                ProcessMessages();
            }
        }
        // Close is called on both paths, including when Open failed.
        request.Close();
        ProcessMessages();
        // A failed mirror shows the message at once and the loop moves to the next one. If both
        // fail, the message appears three times: once per mirror and once after the loop.
        if (!fetched) {
            ShowMessageForm(kListDownloadFailedText, mtError, mbOK, 0);
            continue;
        }
        // A body that was fetched but is empty or does not verify moves on to the next mirror
        // without a message of its own.
        if (!body.isEmpty() && verifyAndStore(body)) {
            verified = true;
            break;
        }
    }
    if (!verified) ShowMessageForm(kListDownloadFailedText, mtError, mbOK, 0);
    return verified;
}

// ---- Grammar ----

TFilterRecord ParseFilterLine(const QByteArray& line) {
    // Keys are matched case-insensitively and unknown keys are ignored. When a key appears twice,
    // the later value wins.
    TFilterRecord record;
    const int count = CountListParams(line);
    for (int n = 1; n <= count; ++n) {
        const QByteArray param = GetListParam(n, line, false);
        const QByteArray key = ListParamKey(param).toLower();
        const QByteArray value = ListParamValue(param, true);
        // These setters leave the field unchanged when the value is not a number, so defaults such
        // as configset 0 and exesize -1 survive.
        const auto setInt32 = [&](std::int32_t& field) {
            if (const auto v = ToInt32(value)) field = *v;
        };
        const auto setInt64 = [&](std::int64_t& field) {
            if (const auto v = ToInt64(value)) field = *v;
        };
        if (key == "name")
            record.name = TextOf(value);
        else if (key == "file")
            record.file = TextOf(value);
        else if (key == "file_95")
            record.file_95 = TextOf(value);
        else if (key == "file_64")
            record.file_64 = TextOf(value);
        else if (key == "md5")
            record.md5 = value.left(32);
        else if (key == "md5_95")
            record.md5_95 = value.left(32);
        else if (key == "md5_64")
            record.md5_64 = value.left(32);
        else if (key == "param")
            record.param = TextOf(value);
        else if (key == "desc")
            record.desc = TextOf(value);
        else if (key == "clsid")
            record.clsid = value;
        else if (key == "config")
            record.config = value;
        else if (key == "configset")
            setInt32(record.configset);
        else if (key == "uninstall")
            record.uninstall = value;
        else if (key == "uninstallexe")
            record.uninstallexe = value;
        else if (key == "exename")
            record.exename = TextOf(value);
        else if (key == "exereg")
            record.exereg = value;
        else if (key == "exetype")
            setInt32(record.exetype);
        else if (key == "exesize")
            setInt64(record.exesize);
        else if (key == "reqver")
            setInt32(record.reqver);
        else if (key == "version")
            ReadVersion(value, record.version);
        else if (key == "version_95")
            ReadVersion(value, record.version_95);
        else if (key == "version_64")
            ReadVersion(value, record.version_64);
        else if (key == "size")
            setInt64(record.size);
        else if (key == "size_95")
            setInt64(record.size_95);
        else if (key == "size_64")
            setInt64(record.size_64);
        else if (key == "license")
            setInt32(record.license);
        else if (key == "nt_only")
            record.nt_only = FlagOf(value);
        else if (key == "64_only")
            record.only_64 = FlagOf(value);
        else if (key == "95_only")
            record.only_95 = FlagOf(value);
        else if (key == "no_nt")
            record.no_nt = FlagOf(value);
        else if (key == "no_64")
            record.no_64 = FlagOf(value);
        else if (key == "no_95")
            record.no_95 = FlagOf(value);
        else if (key == "onlyupdate")
            record.onlyupdate = FlagOf(value);
    }
    if (record.version_95 == kNoVersion) record.version_95 = record.version;
    if (record.version_64 == kNoVersion) record.version_64 = record.version;
    return record;
}

// ---- Installed state ----

void TMainForm::DetectInstalledState(TFilterRecord& record) const {
    const TComponentVersion& listed = RelevantVersion(record, OnNTPlatform, Is64BitWindows);
    // All three results are reset, so a repeat call from the details pane starts from the same
    // state as the first.
    record.installed = false;
    record.update = true;
    record.installedVersionText = QStringLiteral("----");

    // A clsid takes precedence: a record with both clsid and exename is judged only as a filter,
    // and its exename is never changed.
    if (!record.clsid.isEmpty()) {
        if (!RegistryKeyExists(HKEY_CLASSES_ROOT, kFilterInstanceKey, record.clsid)) return;
        record.installed = true;
        const QString server = TextOf(GetInprocServerPath(record.clsid));
        TComponentVersion found{};
        const bool readable = GetFileVersionNumbers(server, found[0], found[1], found[2], found[3]);
        record.installedVersionText = readable ? QStringLiteral("%1.%2.%3.%4")
                                                     .arg(found[0])
                                                     .arg(found[1])
                                                     .arg(found[2])
                                                     .arg(found[3])
                                               : QStringLiteral("Unknown");
        const bool anyListedPart =
            std::any_of(listed.begin(), listed.end(), [](std::int32_t part) { return part > 0; });
        if (!anyListedPart)
            record.update = false;
        else if (readable)
            record.update = IsVersionNewer(listed, found);
        return;
    }

    // A record with neither clsid nor exename stays not installed, with update true.
    if (record.exename.isEmpty()) return;
    QList<QByteArray> pieces;
    SplitAtChar(record.exereg, '|', pieces);
    // With fewer than two pieces, the method returns before exename is touched, so it stays as
    // listed and the record is not installed.
    if (pieces.size() < 2) return;
    // For example, "HKEY_LOCAL_MACHINE\Software\X|Path" gives root name "HKEY_LOCAL_MACHINE", key
    // path "Software\X" and value "Path". Without a backslash, the root name is empty and mid(0)
    // makes the whole piece the key path.
    const qsizetype slash = pieces[0].indexOf('\\');
    const QByteArray rootName = slash < 0 ? QByteArray() : pieces[0].left(slash);
    const QByteArray keyPath = pieces[0].mid(slash + 1);
    const HKEY root = RootKeyFromName(rootName);
    const QString folder = TextOf(ReadRegistryString(root, keyPath, pieces[1]));
    const QString inFolder =
        folder.isEmpty() ? QString() : AddTrailingBackslash(folder) + record.exename;
    // The folder named by the registry is used only if the file exists there. Otherwise the name
    // is placed in ProgramFolder, and that path is what the check below tests.
    record.exename = !inFolder.isEmpty() && QFileInfo(inFolder).isFile()
                         ? inFolder
                         : ProgramFolder + record.exename;
    if (!QFileInfo(record.exename).isFile()) return;
    record.installed = true;

    // Program files carry no version here; the installer records it beside the folder value.
    TComponentVersion found = kNoVersion;
    // The version is read from the same root and key as the folder value.
    ReadVersion(ReadRegistryString(root, keyPath, QByteArrayLiteral("Version")), found);
    const bool readable = found != kNoVersion;
    record.installedVersionText =
        readable
            ? QStringLiteral("%1.%2.%3.%4").arg(found[0]).arg(found[1]).arg(found[2]).arg(found[3])
            : QStringLiteral("Unknown");
    // A given exesize takes precedence over the version: any size difference offers the update
    // whatever the versions say. With no exesize and no readable version, update stays true.
    if (record.exesize >= 0)
        record.update = GetFileSizeOf(record.exename) != record.exesize;
    else if (readable)
        record.update = IsVersionNewer(listed, found);
}

bool TMainForm::IsShownOnThisSystem(const TFilterRecord& record) const {
    const bool nt = OnNTPlatform;
    const bool x64 = Is64BitWindows;
    // For example, a 64-bit NT system hides only_95 and no_64 entries but keeps no_nt entries. A
    // 32-bit NT system hides no_nt and only_64 entries. no_95 hides an entry only on a non-NT
    // system.
    if (record.reqver > kListVersion) return false;
    if (record.nt_only && !nt) return false;
    if (record.only_95 && nt) return false;
    if (record.only_64 && !x64) return false;
    if (record.no_nt && nt && !x64) return false;
    if (record.no_64 && nt && x64) return false;
    if (record.no_95 && !nt) return false;
    // This rule reads installed and update, so it gives the intended answer only after
    // DetectInstalledState has run on the record.
    if (record.onlyupdate && record.installed && !record.update) return false;
    return true;
}

void TMainForm::LoadComponentList() {
    // Clearing comes first, so a list file that cannot be opened leaves the check list empty.
    ClearComponentList();
    QFile file(CacheFolder() + QLatin1String(kListFileName));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> lines = SplitTextLines(file.readAll());
    file.close();

    for (const QByteArray& line : lines) {
        if (!IsListCommandLine(line)) continue;
        const QByteArray lower = line.toLower();
        // The prefix test uses the lowercased line, so command names are case-insensitive; the
        // parameter routines still get the original line.
        if (StartsWith(lower, "init")) {
            const int count = CountListParams(line);
            for (int n = 1; n <= count; ++n) {
                const QByteArray param = GetListParam(n, line, false);
                if (ListParamKey(param).toLower() == "desc") {
                    // Each "desc" of an "init" line replaces the memo text, so the last one wins.
                    LabelPleaseRead->setPlainText(TextOf(ListParamValue(param, true)));
                    LabelPleaseReadChange();
                }
            }
        } else if (StartsWith(lower, "addurl")) {
            QByteArray url;
            std::int32_t priority = 0;
            const int count = CountListParams(line);
            for (int n = 1; n <= count; ++n) {
                const QByteArray param = GetListParam(n, line, false);
                const QByteArray key = ListParamKey(param).toLower();
                if (key == "url")
                    url = ListParamValue(param, true);
                else if (key == "priority")
                    priority = ToInt32(ListParamValue(param, true)).value_or(0);
            }
            // For example, priority 3 appends the url three times, weighting the random mirror
            // choice. MirrorList is not emptied here, so each reload appends the entries again.
            if (priority > 0 && !url.isEmpty())
                for (std::int32_t i = 0; i < priority; ++i) MirrorList.append(url);
        } else if (StartsWith(lower, "filter")) {
            // A record that is not shown is freed when its unique_ptr leaves scope; a shown one
            // passes to its row.
            auto record = std::make_unique<TFilterRecord>(ParseFilterLine(line));
            DetectInstalledState(*record);
            if (IsShownOnThisSystem(*record)) AddRow(std::move(record));
        }
    }
}

} // namespace qovrahub
