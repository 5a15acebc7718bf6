#pragma once
// The file layout of a disc: which files and folders go where on it. Filled from files or from a folder
// just before the write, so that it lists what is there at that moment.

#include <QList>
#include <QString>
#include <QStringList>

namespace ruvo {

struct TBurnEntry {
    QString discPath;   // "/name" or "/folder/name", '/'-separated, from the disc root
    QString sourcePath; // the file or folder on this machine
    bool isFolder = false;
};

class TBurnLayout {
public:
    void Clear() { entries_.clear(); }
    // Puts the files of `sourceFolder` whose names match `pattern` ("*.*" or "*" for all) under
    // `discFolder` ("/" for the root), with its subfolders and everything in them; returns the number of
    // entries added.
    int AddFolder(const QString& discFolder, const QString& sourceFolder, const QString& pattern = QStringLiteral("*"));
    // Puts one file under `discFolder` by its own name; false when it is no readable file.
    bool AddFile(const QString& discFolder, const QString& sourcePath);

    int FolderCount() const;
    int FileCount() const;
    bool IsEmpty() const { return entries_.isEmpty(); }
    const QList<TBurnEntry>& Entries() const { return entries_; }

private:
    QList<TBurnEntry> entries_;
};

} // namespace ruvo
