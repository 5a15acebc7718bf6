#pragma once
// The three package kinds over the zip container: the project package ".RD" built from the working
// folder, and the tender ".zbs" and bid ".tbs" files that wrap it with the document PDF, the interface
// XML and the descriptor "BusConf.xml".

#include "zip_container.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace ruvo {

struct TPackOptions {
    QString workingFolder; // the open project's files
    bool isTender = false; // role: tendering or bidding
    bool BZSM = false;     // Setting.ini [Set] BZSM: pack the explanation PDFs
    bool TBHFL = false;    // Setting.ini [Set] TBHFL: pack the bid letter appendix (bidding role)
    // Deflated forms made as files of the working folder were written, by file name.
    QHash<QString, TDeflatedEntry> deflated = {};
};

// The working-folder files a project package holds, in package order, existing regular files only.
// "ATemp.xml" is created first when missing. File names read from it are reduced to plain file
// names inside the working folder, as the project itself reads them. Throws Error when "ATemp.xml"
// cannot be created or read.
QStringList ProjectPackageEntries(const TPackOptions& o);

// Builds the project package (no password, names relative to the working folder) and puts it in
// place of an existing file atomically. False with the reason in `error` on any failure; the
// previous package is then left as it was.
bool PackProject(const QString& packagePath, const TPackOptions& o, QString* error = nullptr);

// Extracts every entry of a package into `destFolder`. True only when all entries came out and
// there was at least one; on failure the destination is left as it was.
bool UnpackArchive(const QString& archive, const QString& destFolder, const QString& password,
                   QString* error = nullptr, const TZipProgress& progress = {});

// Packs a tender or bid file: each listed file under its file name alone, in list order, encrypted
// with `password`. The file is built beside the target and renamed over it when whole; a failure
// leaves an existing target as it was.
bool PackFiles(const QStringList& files, const QString& target, const QString& password,
               QString* error = nullptr, const TZipProgress& progress = {});

// What "BusConf.xml" of the program folder records about a tender or bid file being built.
struct TBusConfPackage {
    bool isTender = false;
    QString projectName; // prjname (tendering role) and the interface XML's name
    QString companyName; // companyname: the first field of the project attributes
    QString packagePath; // the project package; its file name is recorded
    QString pdfPath;     // the document PDF; recorded when it exists
};

// Fills "BusConf.xml" of the program folder (created from its template when missing): prjname in the
// tendering role, companyname, prjjjgf from Config.ini, the package and PDF `file` entries, and in
// the tendering role the interface XML entry (an existing ".xml" entry is updated); `count` is set to
// the number of `file` entries. Throws Error when the file cannot be read or written.
void UpdateBusConfForPackage(const TBusConfPackage& p);

// A tender or bid file opened into its unpack area.
struct TOpenedTenderFile {
    QString folder;      // 我的工程/招标文件/ or 我的工程/投标文件/
    QString packagePath; // the project package named by BusConf.xml
    QString pdfPath;     // the document PDF named by BusConf.xml; empty when none is there
};

// Unpacks a ".zbs" into 我的工程/招标文件/ or a ".tbs" into 我的工程/投标文件/ (emptied first) with
// the password and reads BusConf.xml there. Nothing with an empty `error` when BusConf.xml names no
// project package; nothing with the reason when the file cannot be opened.
std::optional<TOpenedTenderFile> OpenTenderOrBidFile(const QString& path, const QString& password,
                                                     QString* error = nullptr);

} // namespace ruvo
