/*
 * Replaces files so that a reader of the target sees either the old content or the complete new
 * one. TAtomicFile runs Open, Write as often as needed, then Commit; the data goes to a scratch
 * file in the target's own folder, and a rename puts it in place. ReplaceFileContents and
 * ReplaceFileWithCopy wrap that sequence, while RenameOver does the last step for a file that
 * already exists. One process-wide folder setting decides whether the sync steps reach the disk.
 * Failures throw Error with a text from SystemErrorText, except that a failed folder sync passes
 * silently.
 */
#include "atomic_file.h"

#include "error.h"
#include "scratch_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace ruvo {
namespace {

QString& UnsyncedFolder() {
    static QString folder; // set once at start, before any other thread
    return folder;
}

QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

} // namespace

QString SystemErrorText(int error) {
    switch (error) {
    case ENOSPC: return QStringLiteral("磁盘空间不足");
    case EDQUOT: return QStringLiteral("超出磁盘配额");
    case EACCES:
    case EPERM: return QStringLiteral("没有权限");
    case EROFS: return QStringLiteral("磁盘只读");
    case ENOENT: return QStringLiteral("文件或文件夹不存在");
    case EISDIR: return QStringLiteral("同名的文件夹已存在");
    case ENOTDIR: return QStringLiteral("路径中有同名的文件");
    case EEXIST: return QStringLiteral("文件已存在");
    case EIO: return QStringLiteral("磁盘读写错误");
    case ENAMETOOLONG: return QStringLiteral("文件名太长");
    case EMFILE:
    case ENFILE: return QStringLiteral("打开的文件太多");
    case ENOMEM: return QStringLiteral("内存不足");
    case EXDEV: return QStringLiteral("不在同一磁盘上");
    case EFBIG: return QStringLiteral("文件太大");
    case EBUSY: return QStringLiteral("文件正被使用");
    // Reached when a call failed without leaving a code in errno.
    case 0: return QStringLiteral("未知原因");
    default: return QStringLiteral("系统错误 %1（%2）").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

void SetUnsyncedFolder(const QString& folder) {
    // The closing slash limits the prefix test to whole folder names: "/tmp/run" is kept as
    // "/tmp/run/", so "/tmp/run2/a" does not match.
    UnsyncedFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + u'/';
}

bool SyncsWrites(const QString& path) {
    const QString& folder = UnsyncedFolder();
    // Compares path text without resolving symbolic links, so a file reached through a link from
    // elsewhere is still synced.
    return folder.isEmpty() || !QFileInfo(path).absoluteFilePath().startsWith(folder);
}

bool SyncFileFor(int fd, const QString& path) { return !SyncsWrites(path) || ::fsync(fd) == 0; }

void SyncFolder(const QString& folder) {
    if (!SyncsWrites(folder + QStringLiteral("/.")))
        return;
    // The folder itself is synced because the renamed entry lives there, not in the file's data.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

TAtomicFile::TAtomicFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath()) {}

TAtomicFile::~TAtomicFile() = default; // the scratch entry removes an uncommitted file

void TAtomicFile::Open() {
    const QString folder = QFileInfo(target_).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("无法写入文件“%1”：无法创建文件夹“%2”（%3）").arg(target_, folder, SystemErrorText(errno)));
    // The scratch file must share the target's folder, since rename cannot cross file systems.
    auto file = std::make_unique<TScratchEntry>(folder + QStringLiteral("/.") + FileName(target_) + QLatin1Char('.'),
                                                TScratchEntry::File);
    if (!file->isValid())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(target_, SystemErrorText(file->error())));
    // Taken over only once valid, so after a failed first Open both Write and Commit refuse to
    // run.
    file_ = std::move(file);
}

QString TAtomicFile::TempPath() const { return file_ ? file_->path() : QString(); }

void TAtomicFile::Write(const char* data, qint64 size) {
    const int fd = file_ ? file_->fd() : -1;
    if (fd < 0)
        throw Error(QStringLiteral("无法写入文件“%1”").arg(target_));
    // One write may take only part of the data: if 4096 of 10000 bytes go through, the loop
    // continues with the remaining 5904.
    while (size > 0) {
        const ssize_t w = ::write(fd, data, std::size_t(size));
        if (w < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so it is reported as a full disk.
        if (w <= 0)
            throw Error(QStringLiteral("写入文件“%1”失败：%2").arg(target_, SystemErrorText(w < 0 ? errno : ENOSPC)));
        data += w;
        size -= w;
    }
}

// The order matters: data is synced before the rename, so the target's name never points to
// content still waiting to be written. If a step throws, file_ still owns the scratch file and the
// old target stays in place.
void TAtomicFile::Commit(bool durable) {
    if (!file_ || file_->fd() < 0)
        throw Error(QStringLiteral("无法写入文件“%1”").arg(target_));
    if (durable && !SyncFileFor(file_->fd(), target_))
        throw Error(QStringLiteral("写入文件“%1”失败：%2").arg(target_, SystemErrorText(errno)));
    // The new file is private (0600); it takes the mode of the one it replaces.
    const QFileDevice::Permissions mode =
        QFileInfo::exists(target_) ? QFile::permissions(target_)
                                   : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                         QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(file_->path(), mode);
    file_->CloseFd();
    if (::rename(QFile::encodeName(file_->path()).constData(), QFile::encodeName(target_).constData()) != 0)
        throw Error(QStringLiteral("无法保存文件“%1”：%2").arg(target_, SystemErrorText(errno)));
    // Keep must precede reset, because destroying an entry that was not kept removes its file.
    file_->Keep();
    file_.reset();
    if (durable)
        SyncFolder(QFileInfo(target_).absolutePath());
}

void ReplaceFileContents(const QString& path, const QByteArray& bytes) {
    TAtomicFile f(path);
    f.Open();
    f.Write(bytes);
    f.Commit();
}

// The source is opened first, so an unreadable one leaves no scratch file or new folder behind. A
// read error midway unwinds dst uncommitted, and the old target survives.
void ReplaceFileWithCopy(const QString& from, const QString& to) {
    QFile src(from);
    if (!src.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件“%1”：%2").arg(from, SystemErrorText(errno)));
    TAtomicFile dst(to);
    dst.Open();
    std::vector<char> chunk(std::size_t(1) << 20);
    for (;;) {
        const qint64 n = src.read(chunk.data(), qint64(chunk.size()));
        if (n < 0)
            throw Error(QStringLiteral("读取文件“%1”失败：%2").arg(from, src.errorString()));
        if (n == 0)
            break;
        dst.Write(chunk.data(), n);
    }
    dst.Commit();
}

// Syncs only the folder entry; a caller that needs the contents of the source on disk must sync
// them beforehand.
void RenameOver(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw Error(QStringLiteral("无法保存文件“%1”：%2").arg(to, SystemErrorText(errno)));
    SyncFolder(QFileInfo(to).absolutePath());
}

} // namespace ruvo
