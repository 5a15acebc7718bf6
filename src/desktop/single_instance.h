#pragma once
// One running program per user: a lock file named "ruvo" in the user's runtime folder. A second
// start finds it held and ends silently.

#include <QLockFile>
#include <QString>
#include <memory>

namespace ruvo {

class TSingleInstance {
public:
    // `folder` empty: the user's runtime folder.
    explicit TSingleInstance(const QString& folder = {});
    // True when this process now holds the lock; a lock left by a process that died is taken over.
    bool Acquire();
    QString LockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace ruvo
