/*
 * Packs four texts into one fixed-size buffer of length-prefixed GBK fields and ranks two version
 * numbers. Both constructors start from the zero-filled buffer and FromBytes refuses any other
 * size, so put and get can index a field without a size test. The record overload of
 * CompareVersions decodes the two version fields and hands them to the text overload.
 */
#include "version_check.h"

#include "gbk_codec.h"
#include "ini_file.h"
#include "settings.h"

#include <QStringList>
#include <stdexcept>

namespace ruvo {

VersionRecord::VersionRecord() : bytes_(Size, '\0') {}

VersionRecord::VersionRecord(const QString& versionNo, const QString& areaName, const QString& updateUrl)
    : VersionRecord() {
    put(VersionOffset, VersionCapacity, versionNo);
    put(AreaOffset, AreaCapacity, areaName);
    put(UrlOffset, UrlCapacity, updateUrl);
}

VersionRecord VersionRecord::FromVersionIni(const QString& iniPath) {
    const TIniFile ini(iniPath);
    const QString sv = QStringLiteral("SoftVersion");
    return VersionRecord(ini.ReadString(sv, QStringLiteral("VersionNo"), QString::fromUtf16(DefaultVersionNo)),
                         ini.ReadString(sv, QStringLiteral("AreaName"), QString()),
                         ini.ReadString(QStringLiteral("Update"), QStringLiteral("URL"),
                                        QString::fromUtf16(DefaultUpdateURL)));
}

VersionRecord VersionRecord::FromBytes(QByteArrayView bytes) {
    if (bytes.size() != Size)
        throw std::invalid_argument("a version record has 664 bytes");
    VersionRecord r;
    r.bytes_ = bytes.toByteArray();
    return r;
}

void VersionRecord::put(int offset, int capacity, const QString& text) {
    const QByteArray b = gbk::EncodeCut(text, capacity);
    // Counts encoded bytes, not characters: two Chinese characters store 4. No capacity exceeds
    // 255, so the count fits one byte.
    bytes_[offset] = static_cast<char>(b.size());
    std::copy(b.begin(), b.end(), bytes_.begin() + offset + 1);
    // Zeroes the rest of the field, so that equal texts give equal bytes in Bytes().
    std::fill(bytes_.begin() + offset + 1 + b.size(), bytes_.begin() + offset + 1 + capacity, '\0');
}

QString VersionRecord::get(int offset, int capacity) const {
    // Without the unsigned cast, a length of 200 would read as -56 where char is signed.
    const int len = std::min<int>(static_cast<unsigned char>(bytes_[offset]), capacity);
    return gbk::Decode(QByteArrayView(bytes_).sliced(offset + 1, len));
}

QString VersionRecord::VersionNo() const { return get(VersionOffset, VersionCapacity); }
QString VersionRecord::AreaName() const { return get(AreaOffset, AreaCapacity); }
QString VersionRecord::UpdateURL() const { return get(UrlOffset, UrlCapacity); }
QString VersionRecord::PriceStandard() const { return get(PriceStandardOffset, PriceStandardCapacity); }

int CompareVersions(const QString& programVersion, const QString& fileVersion) {
    const QStringList p = programVersion.split(u'.');
    const QStringList f = fileVersion.split(u'.');
    if (p.size() <= 3 || f.size() <= 3)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (p[i] != f[i])
            return 0;
    bool ok = false;
    int pv = p[3].toInt(&ok);
    if (!ok)
        pv = 0;
    int fv = f[3].toInt(&ok);
    if (!ok)
        fv = 0;
    return pv < fv ? 1 : 2;
}

int CompareVersions(const VersionRecord& program, const VersionRecord& file) {
    return CompareVersions(program.VersionNo(), file.VersionNo());
}

} // namespace ruvo
