#pragma once
// The zip container of packages and of the settings archive: a standard zip archive (deflate, optional
// traditional PKWARE encryption) whose three record signatures are the program's own. libzip builds
// and reads standard archives; the signatures are swapped at the record positions found by walking
// the structure (end record -> central directory -> local headers), never by searching the data.
//
// Archives are written atomically and read as untrusted input: entry paths must stay inside the
// destination, symbolic links are refused, the entry count and the unpacked size are bounded, and an
// extraction that fails leaves the destination as it was.

#include "block_deflate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace ruvo {

// Local file header, central directory entry, end of central directory: "RV" in place of "PK".
inline constexpr char kZipLocalSignature[4] = {'R', 'V', 3, 4};
inline constexpr char kZipCentralSignature[4] = {'R', 'V', 1, 2};
inline constexpr char kZipEndSignature[4] = {'R', 'V', 5, 6};

enum class TZipSignatures { Standard, Program };

// Reports progress of a whole job, 0..100, each value at most once and in rising order.
using TZipProgress = std::function<void(int percent)>;

struct TZipLimits {
    std::uint64_t maxTotalSize = std::uint64_t(4) << 30; // sum of the unpacked sizes
    int maxEntries = 20000;
    // Above `ratioFreeSize` the unpacked size may be at most `maxRatio` times the archive's size:
    // deflate reaches about 1000 : 1 on crafted data, real packages stay far below 200 : 1.
    double maxRatio = 200;
    std::uint64_t ratioFreeSize = std::uint64_t(64) << 20;
};

// The refusals of an unpacked size that is out of bounds, or nothing when it may be unpacked into
// `destFolder`: the limits above, then the free space of the destination's disk.
std::optional<QString> CheckUnpackedSize(const QString& archivePath, std::uint64_t archiveSize,
                                         std::uint64_t unpackedSize, const QString& destFolder,
                                         const TZipLimits& limits);

// One file on disk and the name it takes in the archive (a relative path with '/'), with its deflated
// form when one was made as the file was written (used while the file is unchanged).
struct TZipSource {
    QString filePath;
    QString entryName;
    TDeflatedEntry deflated = {};
};

struct TZipWriteOptions {
    QString password; // empty: no encryption
    TZipProgress progress;
};

struct TZipEntryInfo {
    QString name; // as stored, decoded (UTF-8 when flagged or valid, else GBK)
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    bool isDirectory = false;
    bool encrypted = false;
};

struct TZipReadOptions {
    QString password;
    TZipLimits limits;
    // Every file goes straight into the destination under its file name alone; folder entries are
    // skipped (and counted as extracted).
    bool junkPaths = false;
    TZipProgress progress;
};

// Builds the archive with the program's signatures: a new file in a hidden folder beside `archivePath`,
// flushed to disk, renamed over it. The previous file stays whole when anything fails. Entries keep the given order.
// Throws Error: a missing source, an invalid entry name, an archive that would need ZIP64 (4 GiB).
void WriteZipContainer(const QString& archivePath, const QList<TZipSource>& entries,
                       const TZipWriteOptions& options = {});

// The entries of an archive with the program's signatures, after the same checks as extraction (names,
// links, limits). Throws Error with the reason.
QList<TZipEntryInfo> ListZipContainer(const QString& archivePath, const TZipLimits& limits = {});

// Extracts every entry into `destFolder` (created when missing), overwriting files of the same name
// and leaving other files there alone. The unpacked size is checked first against the limits and the
// free space of the disk. Everything is extracted into a hidden scratch folder beside the destination
// first, so a damaged archive, a wrong password or a refused entry leaves the destination untouched and
// the scratch folder removed. A destination that did not exist is created by one rename; an existing
// one gets its other files added to the scratch folder as hard links and changes places with it in one
// step (RENAME_EXCHANGE), so that it is all old or all new at every moment. Only where the file system
// cannot swap folders are the files renamed one by one. Returns the number of entries extracted
// (folders included). Throws Error with a message for the user.
int ExtractZipContainer(const QString& archivePath, const QString& destFolder, const TZipReadOptions& options = {});

// The unpacked bytes of one entry (for small descriptors); throws Error when it is missing, larger
// than `maxSize` or cannot be read.
QByteArray ReadZipEntry(const QString& archivePath, const QString& entryName, const QString& password = {},
                        std::uint64_t maxSize = 64u << 20);

// Reads every entry of the archive to its end, so that libzip checks each entry's CRC. Throws Error
// with the reason when an entry cannot be read whole.
void VerifyZipContainer(const QString& archivePath, const QString& password = {});

// Rewrites the record signatures of an archive in place, after walking its structure with the `from`
// signatures. Throws Error when the structure does not hold together.
void ConvertZipSignatures(const QString& archivePath, TZipSignatures from, TZipSignatures to);

// The relative path an entry name stands for ('\' taken as a separator), or an empty text when the
// name must not be extracted: empty, absolute, with a drive letter, or with a ".." component.
QString SafeEntryPath(const QString& entryName);

} // namespace ruvo
