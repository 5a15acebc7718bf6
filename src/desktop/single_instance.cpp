#include "single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace ruvo {

TSingleInstance::TSingleInstance(const QString& folder) {
    QString dir = folder;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    path_ = QDir(dir).filePath(QStringLiteral("ruvo"));
    lock_ = std::make_unique<QLockFile>(path_);
    lock_->setStaleLockTime(0); // held as long as its process lives, however long that is
}

bool TSingleInstance::Acquire() { return lock_->isLocked() || lock_->tryLock(0); }

} // namespace ruvo
