/*
 * Resolves the root folders of a run and the paths built on them. ProgramFolder tries its sources
 * in a fixed order: the test override, RUVO_HOME, the executable's own folder when ShippedFolder
 * finds no installed layout, and last the per-user data folder, which it fills first. StateFolder
 * looks at RUVO_STATE_DIR before falling back to that result, and the project folders hang below
 * it.
 */
#include "program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <mutex>
#include <QFileInfo>

namespace ruvo {
namespace {

QString& testOverride() {
    static QString folder;
    return folder;
}

// Cleaning drops a trailing slash except on the root, hence the test: "/opt/x/../ruvo/" gives
// "/opt/ruvo/", while "/" stays "/".
QString withSlash(const QString& folder) {
    QString f = QDir::cleanPath(QDir(folder).absolutePath());
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}

} // namespace

QString ExecutablePath() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Before (or without) an application object the kernel still knows the executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

namespace {

QString ExecutableFolder() {
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QFileInfo(ExecutablePath()).absolutePath());
}

// Copies the shipped files the user's folder lacks, keeping every file that is there.
void Seed(const QString& shipped, const QString& user) {
    QDirIterator it(shipped, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // Both folders end with '/', so cutting the length of `shipped` leaves the relative path:
        // "/usr/share/ruvo/a/b.ini" becomes "a/b.ini" under `user`.
        const QString to = user + from.mid(shipped.size());
        if (QFileInfo::exists(to))
            continue;
        // QFile::copy creates no folders, so the parent must exist before it runs.
        QDir().mkpath(QFileInfo(to).absolutePath());
        // A copy is written under a temporary name and renamed: a concurrent first start sees it whole.
        if (QFile::copy(from, to))
            QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    }
}

} // namespace

QString ShippedFolder() {
    if (!testOverride().isEmpty() || !qEnvironmentVariableIsEmpty("RUVO_HOME"))
        return {};
    const QString exe = ExecutableFolder();
    // A portable build has its settings beside the executable.
    if (QFileInfo::exists(exe + QStringLiteral("Setting.ini")))
        return {};
    const QString shipped = withSlash(exe + QStringLiteral("../share/ruvo"));
    return QFileInfo::exists(shipped + QStringLiteral("Setting.ini")) ? shipped : QString();
}

QString ProgramFolder() {
    if (!testOverride().isEmpty())
        return withSlash(testOverride());
    const QString home = qEnvironmentVariable("RUVO_HOME");
    if (!home.isEmpty())
        return withSlash(home);
    const QString shipped = ShippedFolder();
    if (shipped.isEmpty())
        return ExecutableFolder();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString user = withSlash(data + QStringLiteral("/ruvo"));
    // The copying runs at the first call that gets this far; later calls just return the path.
    static std::once_flag seeded;
    std::call_once(seeded, [&] { Seed(shipped, user); });
    return user;
}

QString StateFolder() {
    const QString state = qEnvironmentVariable("RUVO_STATE_DIR");
    return state.isEmpty() ? ProgramFolder() : withSlash(state);
}

// The path is made absolute before it is stored, so a later change of the current directory does
// not move it.
void SetStateFolder(const QString& folder) {
    if (folder.isEmpty())
        qunsetenv("RUVO_STATE_DIR");
    else
        qputenv("RUVO_STATE_DIR", QFile::encodeName(withSlash(folder)));
}

QString ProjectsFolder() { return StateFolder() + QStringLiteral("我的工程/"); }

QString WorkingFolder() { return ProjectsFolder() + QStringLiteral("Temp/"); }

bool PrepareFolders() {
    QDir dir;
    return dir.mkpath(ProjectsFolder()) && dir.mkpath(WorkingFolder());
}

void SetProgramFolderForTests(const QString& folder) { testOverride() = folder; }

} // namespace ruvo
