/*
 * Checks how two version numbers are ranked and how a version record keeps its texts in a fixed
 * block of 664 bytes. Each of the three texts given to the constructor is stored as a length byte
 * followed by GBK characters, starting at bytes 0, 51 and 307, and the accessors are expected to
 * return what fits there. A record can also come from an ini file or from raw bytes, and both
 * routes are checked through the same accessors. The comparison uses the version text and ignores
 * the other two.
 */
#include "gbk_codec.h"
#include "version_check.h"
#include "support.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using ruvo::CompareVersions;
using ruvo::VersionRecord;

TEST(VersionCheck, CompareVersions) {
    struct Case {
        QString program;
        QString file;
        int expected;
    };
    // The result is 1 when the first three parts match and the file's fourth is higher, 2 when
    // they match and it is not, and 0 when the numbers cannot be ranked. "..." splits into four
    // empty parts, whose fourth counts as 0 on both sides, giving 2, while an empty text has too
    // few parts and gives 0.
    const Case cases[] = {
        {u"3.5.0.1"_s, u"3.5.0.2"_s, 1},
        {u"3.5.0.1"_s, u"3.5.1.0"_s, 0},
        {u"3.5.0.1"_s, u"3.5"_s, 0},
        {u"3.5.0.1"_s, u"3.5.0.1"_s, 2},
        {u"3.5.0.2"_s, u"3.5.0.1"_s, 2},   // program newer
        {u"3.5.0.10"_s, u"3.5.0.9"_s, 2},  // numbers, not texts
        {u"3.5.0.9"_s, u"3.5.0.10"_s, 1},
        {u"3.5.0"_s, u"3.5.0.1"_s, 0},     // three parts are too few on either side
        {u"3.5.0.1.7"_s, u"3.5.0.2"_s, 1}, // parts beyond the fourth do not count
        {u"3.5.0.x"_s, u"3.5.0.1"_s, 1},   // a fourth part that is no number counts as 0
        {u"3.5.0.1"_s, u"3.5.0.x"_s, 2},
        {u"3.5.0.1"_s, u"3.5.00.1"_s, 0},  // the first three parts compare as text
        {u"4.5.0.1"_s, u"3.5.0.1"_s, 0},
        {u""_s, u""_s, 0},
        {u"..."_s, u"..."_s, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersions(c.program, c.file), c.expected)
            << c.program.toStdString() << " vs " << c.file.toStdString();
    EXPECT_EQ(CompareVersions(VersionRecord(u"3.5.0.1"_s, {}, {}), VersionRecord(u"3.5.0.2"_s, {}, {})), 1);
}

TEST(VersionCheck, RecordLayout) {
    const VersionRecord r(u"3.5.0.1"_s, u"广东"_s, u"http://x"_s);
    const QByteArray& b = r.Bytes();
    ASSERT_EQ(b.size(), 664);
    // Starting from zeros means the whole record is compared, so unused bytes behind the texts
    // must be zero too.
    QByteArray expected(664, '\0');
    expected[0] = 7;
    expected.replace(1, 7, "3.5.0.1");
    const QByteArray area = ruvo::gbk::Encode(u"广东"_s);
    // The length counts GBK bytes, not characters: the two characters here give 4.
    expected[51] = static_cast<char>(area.size());
    expected.replace(52, area.size(), area);
    expected[307] = 8;
    expected.replace(308, 8, "http://x");
    EXPECT_EQ(b, expected);
    EXPECT_EQ(r.VersionNo(), u"3.5.0.1"_s);
    EXPECT_EQ(r.AreaName(), u"广东"_s);
    EXPECT_EQ(r.UpdateURL(), u"http://x"_s);
    EXPECT_EQ(r.PriceStandard(), QString());
}

TEST(VersionCheck, LongTextsAreCutAtCharacterBoundaries) {
    // 200 Chinese characters are 400 GBK bytes: the area field keeps 127 whole ones (254 bytes).
    const VersionRecord r(QString(60, u'9'), QString(200, u'水'), QString(300, u'a'));
    EXPECT_EQ(r.VersionNo(), QString(50, u'9'));
    EXPECT_EQ(r.AreaName(), QString(127, u'水'));
    // Plain char may be signed, in which case 254 would read as -2 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(r.Bytes()[51]), 254);
    EXPECT_EQ(r.UpdateURL(), QString(255, u'a'));
    // The address field holds 255 bytes from 308 to 562, so byte 563 is the first one after it and
    // must stay untouched by the 300-character text.
    EXPECT_EQ(r.Bytes()[563], '\0');
    EXPECT_EQ(r.Bytes().size(), 664);
}

TEST(VersionCheck, RecordFromVersionIni) {
    ruvo::test::ScratchDir dir;
    const QString path = dir.file(u"Version.ini"_s);
    ruvo::test::WriteBytes(path, ruvo::gbk::Encode(u"[SoftVersion]\r\nVersionNo=3.6.0.2\r\nAreaName=水利厅\r\n"
                                                   u"[Update]\r\nURL=http://u.example/\r\n"_s));
    const VersionRecord r = VersionRecord::FromVersionIni(path);
    EXPECT_EQ(r.VersionNo(), u"3.6.0.2"_s);
    EXPECT_EQ(r.AreaName(), u"水利厅"_s);
    EXPECT_EQ(r.UpdateURL(), u"http://u.example/"_s);

    // A missing file is not an error: the record gets a built-in version and address, and the area
    // stays empty.
    const VersionRecord defaults = VersionRecord::FromVersionIni(dir.file(u"missing.ini"_s));
    EXPECT_EQ(defaults.VersionNo(), u"3.5.0.1"_s);
    EXPECT_EQ(defaults.AreaName(), QString());
    EXPECT_FALSE(defaults.UpdateURL().isEmpty());
}

TEST(VersionCheck, RecordFromBytes) {
    const VersionRecord r(u"3.5.0.1"_s, u"广东"_s, u"u"_s);
    EXPECT_EQ(VersionRecord::FromBytes(r.Bytes()).AreaName(), u"广东"_s);
    EXPECT_THROW(VersionRecord::FromBytes(QByteArray(663, '\0')), std::invalid_argument);
    // A length byte beyond its field must not read into the next field.
    QByteArray b(664, 'x');
    b[0] = static_cast<char>(255);
    EXPECT_EQ(VersionRecord::FromBytes(b).VersionNo(), QString(50, u'x'));
}
