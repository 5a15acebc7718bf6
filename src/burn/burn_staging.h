#pragma once
// The CD staging folder ("我的工程/CDFiles/"): it holds exactly what goes onto the disc, the last file
// added, and only a file that the program generated is let in.

#include <QString>
#include <QStringList>

namespace ruvo {

struct TBurnFileAddition {
    bool accepted = false;
    QString log; // the log line(s) of the addition
};

// Empties `stagingFolder` (creating it when missing) and copies `chosen` into it when the target path
// contains "[招标文件]" or `fileTitle` (when that is not empty), or when `chosen` is one of the files
// this run of the program generated (`generatedFiles`). A refused or failed copy leaves the folder empty.
TBurnFileAddition AddBurnFile(const QString& stagingFolder, const QString& chosen, const QString& fileTitle,
                              const QStringList& generatedFiles = {});

} // namespace ruvo
