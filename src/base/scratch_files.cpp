#include "scratch_files.h"

#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {
namespace {

// The start time of a process in clock ticks since boot (field 22 of /proc/<pid>/stat), which tells
// a process from a later one that got the same number; empty when it does not run.
QByteArray StartTimeOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is field 3 (the state): field 22 is fields[19]. A zombie has ended its work.
    if (fields.isEmpty() || fields[0] == "Z" || fields[0] == "X")
        return {};
    return fields.size() > 19 ? fields[19] : QByteArray();
}

QString OwnName() {
    static const QString name =
        QStringLiteral("%1-%2").arg(::getpid()).arg(QString::fromLatin1(StartTimeOf(::getpid())));
    return name;
}

// Only what the program names its temporaries: hidden files and folders beside outputs, the tool's
// and the reports' scratch folders, the staging database with its journals, the package being saved.
bool IsScratchName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    // "{GUID}.tmp": the body of a received tender being taken out of its container.
    if (name.startsWith(QLatin1Char('{')) && name.endsWith(QStringLiteral("}.tmp")) && name.size() == 42)
        return true;
    return name.startsWith(QLatin1Char('.')) || name.startsWith(QStringLiteral("ruvo-")) ||
           name.startsWith(QStringLiteral("IOTemp.mdb")) || name == u"ATemp.vip" || name == u"TempDir";
}

class Registry {
public:
    void Add(const QString& path) {
        QMutexLocker lock(&mutex_);
        if (!paths_.contains(path)) {
            paths_ << path;
            Write();
        }
    }
    void Remove(const QString& path) {
        QMutexLocker lock(&mutex_);
        if (paths_.removeOne(path))
            Write();
    }

private:
    void Write() {
        const QString folder = ScratchRegistryFolder();
        const QString file = folder + OwnName();
        if (paths_.isEmpty()) {
            QFile::remove(file);
            return;
        }
        if (!QDir().mkpath(folder))
            return;
        const QString temp = file + QStringLiteral(".new");
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(paths_.join(QLatin1Char('\n')).toUtf8() + '\n');
        f.close();
        // Not synced: a killed process leaves its page cache behind, and a lost list only means
        // that a temporary stays.
        ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData());
    }

    QMutex mutex_;
    QStringList paths_;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

QString Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

QString ScratchRegistryFolder() {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::tempPath();
    return cache + QStringLiteral("/ruvo/scratch/");
}

void RegisterScratch(const QString& path) {
    if (!path.isEmpty())
        TheRegistry().Add(Absolute(path));
}

void ForgetScratch(const QString& path) {
    if (!path.isEmpty())
        TheRegistry().Remove(Absolute(path));
}

void TScratchGuard::Set(const QString& path) {
    Release();
    path_ = path;
    RegisterScratch(path_);
}

void TScratchGuard::Release() {
    if (!path_.isEmpty())
        ForgetScratch(path_);
    path_.clear();
}

TScratchEntry::TScratchEntry(const QString& prefix, Kind kind) : kind_(kind) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = prefix;
        for (int i = 0; i < 6; ++i)
            candidate += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        RegisterScratch(candidate);
        const QByteArray native = QFile::encodeName(candidate);
        int rc = 0;
        if (kind == Folder) {
            rc = ::mkdir(native.constData(), 0700);
        } else {
            fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            rc = fd_ < 0 ? -1 : 0;
        }
        if (rc == 0) {
            path_ = candidate;
            return;
        }
        error_ = errno;
        ForgetScratch(candidate);
        if (error_ != EEXIST)
            return;
    }
}

TScratchEntry::~TScratchEntry() {
    CloseFd();
    if (path_.isEmpty())
        return;
    if (kind_ == Folder)
        RemoveFolderTree(path_);
    else
        QFile::remove(path_);
    ForgetScratch(path_);
}

void TScratchEntry::CloseFd() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TScratchEntry::Keep() {
    if (!path_.isEmpty())
        ForgetScratch(path_);
    path_.clear();
}

QStringList SweepStaleScratch() {
    QStringList removed;
    const QDir folder(ScratchRegistryFolder());
    const QString own = OwnName();
    // Without /proc nothing tells a running process from a gone one: nothing is swept.
    if (own.endsWith(QLatin1Char('-')))
        return removed;
    for (const QFileInfo& list : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = list.fileName();
        if (name.endsWith(QStringLiteral(".new"))) {
            // A list being rewritten when its process was killed; the list itself is still there.
            const QString base = name.chopped(4);
            if (base != own && StartTimeOf(base.section(QLatin1Char('-'), 0, 0).toLongLong()) !=
                                   base.section(QLatin1Char('-'), 1).toLatin1())
                QFile::remove(list.absoluteFilePath());
            continue;
        }
        if (name == own)
            continue;
        bool okPid = false;
        const qint64 pid = name.section(QLatin1Char('-'), 0, 0).toLongLong(&okPid);
        const QByteArray start = name.section(QLatin1Char('-'), 1).toLatin1();
        if (!okPid || pid <= 0)
            continue;
        const QByteArray running = StartTimeOf(pid);
        if (!running.isEmpty() && running == start)
            continue; // still at work
        QFile f(list.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        for (const QByteArray& line : lines) {
            const QString path = QString::fromUtf8(line);
            if (path.isEmpty() || !QDir::isAbsolutePath(path) || !IsScratchName(path))
                continue;
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                RemoveFolderTree(path);
            else
                QFile::remove(path);
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
                removed << path;
        }
        QFile::remove(list.absoluteFilePath());
    }
    return removed;
}

} // namespace ruvo
