/*
 * Keeps the isolated test root and the registry of child modes for one test program. Isolate
 * either adopts the root handed down in QOVRA_TEST_ROOT or makes a new one with mkdtemp and
 * exports it, so a child later started by RunChild shares its parent's folders, and only the maker
 * removes the root in Cleanup. RegisterChild fills the registry during static initialisation, and
 * DispatchChild runs the entry named by a leading "--child=<name>" argument in place of the tests.
 */
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QUuid>

#include <cstdlib>
#include <string>

namespace testenv {

namespace {
QString rootPath;
bool ownsRoot = false; // only the process that made the root removes it

// A function-local static is built on first use, so QOVRA_TEST_CHILD registrations that run during
// static initialisation never reach an unconstructed table.
QHash<QString, ChildFn>& Children() {
    static QHash<QString, ChildFn> children;
    return children;
}
} // namespace

QString Root() {
    return rootPath;
}

QString NewFolder(const QString& hint) {
    // The first 12 hex digits of a random UUID keep repeated calls with the same hint apart, e.g.
    // "t" gives "<root>/t-<12 hex digits>/".
    const QString path = rootPath + QLatin1Char('/') + hint + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path);
    return path + QLatin1Char('/');
}

void Isolate() {
    // An isolated root under the system temporary folder; a child inherits its parent's root.
    const char* inherited = std::getenv("QOVRA_TEST_ROOT");
    if (inherited && *inherited) {
        rootPath = QString::fromLocal8Bit(inherited);
    } else {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qovra-test-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, hence the writable buffer; without a root the
        // tests would touch real user folders, so the process stops.
        if (!::mkdtemp(tmpl.data())) std::abort();
        rootPath = QString::fromStdString(tmpl);
        ownsRoot = true;
        ::setenv("QOVRA_TEST_ROOT", tmpl.c_str(), 1);
    }
    const auto set = [](const char* var, const QString& sub) {
        const QString path = rootPath + QLatin1Char('/') + sub;
        QDir().mkpath(path);
        // Owner-only access, as the XDG rules ask of XDG_RUNTIME_DIR.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::setenv(var, QFile::encodeName(path).constData(), 1);
    };
    set("XDG_CONFIG_HOME", QStringLiteral("config"));
    set("XDG_DATA_HOME", QStringLiteral("data"));
    set("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    set("TMPDIR", QStringLiteral("tmp"));
    set("HOME", QStringLiteral("home"));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
}

void Cleanup() {
    // A child adopted its parent's root, so it must not delete folders the parent still uses.
    if (rootPath.isEmpty() || !ownsRoot) return;
    QDir(rootPath).removeRecursively();
}

bool RegisterChild(const char* name, ChildFn fn) {
    Children().insert(QString::fromLatin1(name), std::move(fn));
    return true;
}

int RunChild(const QString& name, const QStringList& args, int timeoutMs) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Read after Isolate, so the child gets QOVRA_TEST_ROOT and the same XDG variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QOVRA_TEST_CHILD_OF"),
               QString::number(QCoreApplication::applicationPid()));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child=") + name} + args);
    if (!child.waitForStarted(10000)) return -1;
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    // A crash would leave a meaningless exit code, so it is reported as -1 like a timeout.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

bool DispatchChild(int argc, char** argv, int& exitCode) {
    // rfind at position 0 is a prefix test; argv[1] + 8 then skips the eight characters of
    // "--child=".
    if (argc < 2 || std::string(argv[1]).rfind("--child=", 0) != 0) return false;
    const QString name = QString::fromLocal8Bit(argv[1] + 8);
    QStringList args;
    for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const auto it = Children().constFind(name);
    // An unknown child name gives 127 instead of running the tests.
    exitCode = it == Children().constEnd() ? 127 : (*it)(args);
    return true;
}

} // namespace testenv
