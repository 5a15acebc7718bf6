#pragma once
// The version comparison of a project's Version.ini against the program's.

#include <QByteArray>
#include <QString>

namespace ruvo {

// The fixed 664-byte record: version number (length byte + 50), area name (length byte + 255),
// update address (length byte + 255), price standard (length byte + 100, always empty here).
// Texts are GBK, cut to their capacity at a character boundary.
class VersionRecord {
public:
    static constexpr int Size = 664;
    static constexpr int VersionOffset = 0, VersionCapacity = 50;
    static constexpr int AreaOffset = 51, AreaCapacity = 255;
    static constexpr int UrlOffset = 307, UrlCapacity = 255;
    static constexpr int PriceStandardOffset = 563, PriceStandardCapacity = 100;

    VersionRecord(); // all texts empty
    VersionRecord(const QString& versionNo, const QString& areaName, const QString& updateUrl);
    // From a Version.ini: [SoftVersion] VersionNo (default "3.5.0.1"), AreaName, [Update] URL.
    static VersionRecord FromVersionIni(const QString& iniPath);
    // From stored bytes: a record of another size throws std::invalid_argument; a length byte
    // above its field's capacity is taken as the capacity.
    static VersionRecord FromBytes(QByteArrayView bytes);

    QString VersionNo() const;
    QString AreaName() const;
    QString UpdateURL() const;
    QString PriceStandard() const;
    const QByteArray& Bytes() const { return bytes_; }

private:
    void put(int offset, int capacity, const QString& text);
    QString get(int offset, int capacity) const;
    QByteArray bytes_;
};

// 0: incompatible; 1: compatible, the program is older; 2: same version or the program is newer.
// Versions with three parts or fewer are incompatible; otherwise the first three parts must be the
// same text, and the fourth parts are compared as integers (0 when not a number).
int CompareVersions(const QString& programVersion, const QString& fileVersion);
int CompareVersions(const VersionRecord& program, const VersionRecord& file);

} // namespace ruvo
