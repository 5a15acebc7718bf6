#pragma once
// Temporary files and folders made beside outputs (".P.RD.XXXXXX", ".dest.unpack-XXXXXX"), in the
// system's temporary folder ("ruvo-cli-XXXXXX") and in the program folder ("IOTemp.mdb") are listed
// while they exist in a small list of the process under the user's cache folder
// ("ruvo/scratch/<pid>-<start time>"). A process that ends normally or fails in a handled way removes
// its temporaries itself; one that is killed leaves its list behind, and the next start of the
// program or the tool removes what the lists of processes that are gone name.

#include <QString>
#include <QStringList>

namespace ruvo {

// Adds a path to the list of this process (absolute; nothing happens when the list cannot be written).
void RegisterScratch(const QString& path);
// Takes it off again, after the path was removed or renamed into place.
void ForgetScratch(const QString& path);

// Lists a path for the lifetime of the guard.
class TScratchGuard {
public:
    TScratchGuard() = default;
    explicit TScratchGuard(const QString& path) { Set(path); }
    ~TScratchGuard() { Release(); }
    TScratchGuard(const TScratchGuard&) = delete;
    TScratchGuard& operator=(const TScratchGuard&) = delete;
    void Set(const QString& path);
    void Release();

private:
    QString path_;
};

// A hidden scratch folder or file made beside an output: "<prefix>XXXXXX" with random letters. Its
// name is listed before it is made, so that a run killed at any moment leaves nothing unlisted; the
// folder (with everything in it) or the file is removed and taken off the list when the object goes,
// unless it was kept.
class TScratchEntry {
public:
    enum Kind { Folder, File };
    // `prefix` is a full path up to the random part, for example "/out/.P.RD.".
    TScratchEntry(const QString& prefix, Kind kind);
    ~TScratchEntry();
    TScratchEntry(const TScratchEntry&) = delete;
    TScratchEntry& operator=(const TScratchEntry&) = delete;
    bool isValid() const { return !path_.isEmpty(); }
    int error() const { return error_; } // errno of a failed creation
    const QString& path() const { return path_; }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    // A file made open for writing (File kind); -1 otherwise or after TakeFd.
    int fd() const { return fd_; }
    void CloseFd();
    // The entry was renamed into place (or is gone): nothing is removed any more.
    void Keep();

private:
    QString path_;
    Kind kind_;
    int fd_ = -1;
    int error_ = 0;
};

// Removes the temporaries named by the lists of processes that no longer run, and those lists.
// Returns the paths removed. Only names that the program gives its temporaries are ever removed.
QStringList SweepStaleScratch();

// The folder of the lists (for tests).
QString ScratchRegistryFolder();

} // namespace ruvo
