/*
 * Turns files and folders of this machine into a flat list of disc entries. AddFolder walks the
 * source tree depth first, taking the files of a level before its subfolders, and lists a folder
 * ahead of its contents. Entries hold only paths, so a source can still vanish before it is
 * burned.
 */
#include "burn_layout.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {
namespace {

// "docs" and "a.pdf" give "/docs/a.pdf"; "/" gives "/a.pdf" without a doubled slash.
QString DiscChild(const QString& discFolder, const QString& name) {
    QString folder = discFolder;
    if (!folder.startsWith(QLatin1Char('/')))
        folder.prepend(QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name;
}

} // namespace

int TBurnLayout::AddFolder(const QString& discFolder, const QString& sourceFolder, const QString& pattern) {
    const QDir dir(sourceFolder);
    if (!dir.exists())
        return 0;
    // "*.*" means every file, with or without an extension, as the Windows file dialogs read it.
    const QString filter = pattern == u"*.*" || pattern.isEmpty() ? QStringLiteral("*") : pattern;
    int added = 0;
    const QFileInfoList files = dir.entryInfoList({filter}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& f : files) {
        if (AddFile(discFolder, f.absoluteFilePath()))
            ++added;
    }
    // The pattern is not applied to folder names, so a subfolder without a matching file still
    // gets its entry.
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& f : folders) {
        const QString discPath = DiscChild(discFolder, f.fileName());
        entries_.append({discPath, f.absoluteFilePath(), true});
        // The 1 counts the folder itself: a subfolder with two matching, readable files adds 3.
        added += 1 + AddFolder(discPath, f.absoluteFilePath(), pattern);
    }
    return added;
}

bool TBurnLayout::AddFile(const QString& discFolder, const QString& sourcePath) {
    const QFileInfo f(sourcePath);
    if (!f.isFile() || !f.isReadable())
        return false;
    entries_.append({DiscChild(discFolder, f.fileName()), f.absoluteFilePath(), false});
    return true;
}

int TBurnLayout::FolderCount() const {
    int n = 0;
    for (const TBurnEntry& e : entries_)
        n += e.isFolder ? 1 : 0;
    return n;
}

int TBurnLayout::FileCount() const { return static_cast<int>(entries_.size()) - FolderCount(); }

} // namespace ruvo
