#pragma once
// Replacing a file without ever losing it: the new content goes into a hidden file beside the target
// (".NAME.XXXXXX", listed as a temporary of the process), is flushed to disk and renamed over the
// target. Until the rename the old file stays as it was; a failure removes the new one at once.

#include <QByteArray>
#include <QString>
#include <memory>

namespace ruvo {

// The reason of a failed system call, in the user's language ("磁盘空间不足" for ENOSPC …).
QString SystemErrorText(int error);

class TAtomicFile {
public:
    explicit TAtomicFile(const QString& target);
    ~TAtomicFile(); // removes the new file unless committed
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Creates the new file beside the target (and the target's folder). Throws Error.
    void Open();
    // Appends; throws Error naming the target and the reason.
    void Write(const char* data, qint64 size);
    void Write(const QByteArray& bytes) { Write(bytes.constData(), bytes.size()); }
    // Flushes, syncs and renames over the target; throws Error. The file keeps the target's mode, or
    // the usual one of a new document. A file that is not `durable` (a scratch file nobody needs after
    // a crash) is renamed without being synced, as is every file of the unsynced folder.
    void Commit(bool durable = true);
    // The path of the new file while it is written (empty before Open and after Commit).
    QString TempPath() const;
    const QString& Target() const { return target_; }

private:
    QString target_;
    std::unique_ptr<class TScratchEntry> file_;
};

// Files below `folder` are replaced without being synced to disk first: a folder that nobody reads
// once the process ends (the private state folder of a command-line run) gains nothing from it but the
// wait. An empty folder (the default) syncs everything.
void SetUnsyncedFolder(const QString& folder);
// Whether a file written at `path` is synced (with its folder) before it replaces its target.
bool SyncsWrites(const QString& path);
// Flushes the file open as `fd`, written for `path`, to disk unless SyncsWrites says it need not be;
// false (errno set) when the system refused.
bool SyncFileFor(int fd, const QString& path);
// The same for a folder's entries (after a rename into it); a failure is not reported.
void SyncFolder(const QString& folder);

// Writes bytes over `path` as above; throws Error.
void ReplaceFileContents(const QString& path, const QByteArray& bytes);
// Copies `from` over `to` as above; throws Error naming the file and the reason.
void ReplaceFileWithCopy(const QString& from, const QString& to);
// Renames `from` over `to` within one file system and syncs the folder; throws Error.
void RenameOver(const QString& from, const QString& to);

} // namespace ruvo
