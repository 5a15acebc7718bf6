/*
 * Empties or removes folder trees and reduces foreign paths to a bare file name. Both clean-up
 * functions share one depth-first walk that carries on after a failure and reports whether
 * everything went; a folder is removed only once its own contents are gone. The walk can be told
 * to spare one file, and sparing it counts as "not empty", which keeps the folders above it as
 * well.
 */
#include "folders.h"

#include "program_folder.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ruvo {
namespace {

constexpr QFileDevice::Permissions OwnerAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A protected folder cannot be listed or emptied: give its owner full access first.
void unprotectFolder(const QString& path) {
    const QFileInfo fi(path);
    if ((fi.permissions() & OwnerAll) != OwnerAll)
        QFile::setPermissions(path, fi.permissions() | OwnerAll);
}

struct Keep {
    QString path;      // absolute path of a file to leave alone
    QString canonical; // the same with links resolved
    bool matches(const QFileInfo& fi) const {
        if (path.isEmpty())
            return false;
        // The canonical comparison catches a file reached through a linked folder, where the
        // absolute paths differ. It is skipped when empty, as an unresolved path would otherwise
        // equal another unresolved one.
        return fi.absoluteFilePath().compare(path, Qt::CaseInsensitive) == 0 ||
               (!canonical.isEmpty() && fi.canonicalFilePath().compare(canonical, Qt::CaseInsensitive) == 0);
    }
};

// Deletes what is inside `dir` and its sub-folders; true when everything went.
bool emptyFolder(const QString& dir, const Keep& keep) {
    unprotectFolder(dir);
    bool ok = true;
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : entries) {
        const QString p = fi.absoluteFilePath();
        // Links are tested before isDir(), which follows them and would send the recursion into
        // the target.
        if (fi.isSymLink()) {
            // Never follow: the link goes, its target stays.
            ok = QFile::remove(p) && ok;
        } else if (fi.isDir()) {
            const bool emptied = emptyFolder(p, keep);
            ok = emptied && QDir().rmdir(p) && ok;
        } else if (keep.matches(fi)) {
            ok = false;
        } else {
            if (!fi.isWritable())
                QFile::setPermissions(p, fi.permissions() | QFileDevice::WriteOwner);
            // The removal stands left of && so that it still runs after an earlier entry has
            // failed.
            ok = QFile::remove(p) && ok;
        }
    }
    return ok;
}

} // namespace

bool ClearFolder(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    return emptyFolder(path, Keep{});
}

void RemoveFolderTree(const QString& path) {
    if (path.isEmpty())
        return;
    const QFileInfo root(path);
    if (root.isSymLink()) {
        QFile::remove(path);
        return;
    }
    if (!root.isDir())
        return;
    const QString exe = ExecutablePath();
    const Keep keep{exe.isEmpty() ? QString() : QFileInfo(exe).absoluteFilePath(),
                    exe.isEmpty() ? QString() : QFileInfo(exe).canonicalFilePath()};
    if (emptyFolder(path, keep))
        QDir().rmdir(path);
}

QString PlainFileName(const QString& name) {
    // lastIndexOf gives -1 for an absent separator, so a name without one is kept from position 0.
    // For "C:\a/b.txt" the cut is at 4 and "b.txt" remains; "dir/" gives an empty name.
    const qsizetype cut = std::max({name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'), name.lastIndexOf(u':')});
    const QString plain = name.mid(cut + 1).trimmed();
    if (plain == u"." || plain == u".." || plain.contains(QChar(0)))
        return {};
    return plain;
}

} // namespace ruvo
