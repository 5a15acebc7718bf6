#pragma once
// What kind of project file a path holds, told from its content (and, between tender and bid
// files, which share one container, from its name).

#include <QString>

namespace ruvo {

enum class FileKind {
    Missing,
    TableFile,       // a single project's tables
    ProjectXml,      // "ATemp.xml"
    ProjectPackage,  // ".RD"
    TenderFile,      // ".zbs"
    BidFile,         // ".tbs"
    SettingsArchive, // "setinfo"
    PackedTender,    // received tender in the packer container
    EdfTender,       // received tender as an EDF stream
    Unknown
};

FileKind DetectFileKind(const QString& path);
QString FileKindName(FileKind kind); // Chinese, for messages and `info`
const char* FileKindKey(FileKind kind); // for JSON

} // namespace ruvo
