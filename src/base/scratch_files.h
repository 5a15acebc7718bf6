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

// Removes the temporaries named by the lists of processes that no longer run, and those lists.
// Returns the paths removed. Only names that the program gives its temporaries are ever removed.
QStringList SweepStaleScratch();

// The folder of the lists (for tests).
QString ScratchRegistryFolder();

} // namespace ruvo
