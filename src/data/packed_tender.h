#pragma once
// Received tender files in the packer container: "%RDS-4.0%", a versioned header naming three byte
// ranges of the file (the body archive and two texts), and a CRC-32 of everything before it in the
// last four bytes. The body is a zip or 7z archive that is unpacked into a folder.

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <optional>

namespace ruvo {

inline constexpr char kPackedTenderMagic[] = "%RDS-4.0%";
inline constexpr int kPackedTenderMagicSize = 9;

struct TPackedRange {
    std::int64_t offset = 0; // absolute in the file
    std::int64_t length = 0;
};

struct TPackedTenderHeader {
    std::uint16_t version = 0;
    TPackedRange body;
    TPackedRange text2;
    TPackedRange text3;
    std::uint32_t storedCrc = 0; // the last four bytes of the file
    std::int64_t fileSize = 0;
};

// Bytes of the header the reader takes for a version (from the version word on).
int PackedHeaderSize(int version);
// Offset of the first range in the header of a version.
int PackedRangesOffset(int version);

// CRC-32 as in zip and Ethernet; `crc` is the value so far, for checksumming in pieces.
std::uint32_t Crc32(QByteArrayView bytes, std::uint32_t crc = 0);

// Magic, version and ranges; nothing when the file is missing, too short or lacks the magic.
// The ranges are as stored and not yet checked against the file.
std::optional<TPackedTenderHeader> ReadPackedTenderHeader(const QString& path);

// True when the file parses as a container and its last four bytes hold the CRC-32 of the rest.
bool IsPackedTender(const QString& path);

// Replaces the container by its body archive, through a "<GUID>.tmp" file in the same folder.
// False when the file is not a container or the body range lies outside the file.
bool ExtractPackedBody(const QString& path);

struct TUnpackLimits {
    std::int64_t maxTotalBytes = std::int64_t(4) << 30;
    int maxEntries = 100000;
    // Above `ratioFreeSize` the content may be at most `maxRatio` times the archive's size.
    double maxRatio = 200;
    std::int64_t ratioFreeSize = std::int64_t(64) << 20;
};

// Unpacks a zip, 7z or other archive that libarchive reads into the destination folder (created
// when missing). Entries that would leave the folder are refused, and so is the whole archive; what
// it writes is bounded by its size, by a ratio to the archive's size and by the free disk space. A
// failed unpack removes what it wrote. Zip entry names not flagged as UTF-8 are read as GBK, as
// Chinese Windows writes them. `error` tells why it failed.
bool UnzipWithZip7(const QString& archive, const QString& destination, QString* error = nullptr);
// As above with explicit limits; `error` tells why it failed.
bool UnpackOtherArchive(const QString& archive, const QString& destination, const TUnpackLimits& limits,
                   QString* error = nullptr);

// Writes a container around the body archive: the header of the version's size, the body, the
// two texts (GBK) and the CRC. Atomic; throws ruvo::Error.
void MakePackedTender(const QString& bodyArchive, const QString& out, int version = 2, const QString& text2 = {},
                      const QString& text3 = {});

// A standard zip (deflate, UTF-8 names) of the files below `folder`, with their relative paths,
// plus `extra` entries (name → content) that replace files of the same name. Atomic; throws.
void ZipFolder(const QString& folder, const QString& out, const QList<QPair<QString, QByteArray>>& extra = {});

} // namespace ruvo
