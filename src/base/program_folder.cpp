#include "program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ruvo {
namespace {

QString& testOverride() {
    static QString folder;
    return folder;
}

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

QString ProgramFolder() {
    if (!testOverride().isEmpty())
        return withSlash(testOverride());
    const QString home = qEnvironmentVariable("RUVO_HOME");
    if (!home.isEmpty())
        return withSlash(home);
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QFileInfo(ExecutablePath()).absolutePath());
}

QString StateFolder() {
    const QString state = qEnvironmentVariable("RUVO_STATE_DIR");
    return state.isEmpty() ? ProgramFolder() : withSlash(state);
}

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
