#pragma once
// Clean-up of scratch folders. Symbolic links inside a folder are removed as links; what they
// point to is never touched, so a link cannot lead the clean-up out of the folder.

#include <QString>

namespace ruvo {

// Deletes everything inside the folder (write protection is lifted first) and keeps the folder.
// False when the folder is missing or anything could not be deleted; the rest is still deleted.
bool ClearFolder(const QString& path);

// Deletes the folder and everything in it except the running executable (compared ignoring letter
// case). Errors are ignored.
void RemoveFolderTree(const QString& path);

// A file name taken from outside data (a project file, a descriptor): only its last component, with
// '/', '\\' and ':' as separators, and nothing for "." or "..", so that it can never name a file
// outside the folder it is looked up in.
QString PlainFileName(const QString& name);

} // namespace ruvo
