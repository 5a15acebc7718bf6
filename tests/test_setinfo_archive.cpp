// The start-up settings archive "setinfo": made here, unpacked at start-up, read by the settings.

#include "error.h"
#include "gbk_codec.h"
#include "program_folder.h"
#include "settings.h"
#include "setinfo_archive.h"
#include "support.h"
#include "zip_container.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Has to equal the built-in SettingsArchivePassword, because the ExtractSetInfo calls that pass no
// password must open archives made with this one.
const QString kPassword = QStringLiteral("Rm8Tq2Hv6Wc3Pn");

// Points the program folder at a scratch directory for the length of one test. The empty string in
// TearDown ends the override, so the scratch path does not carry over into the next test.
struct SetInfoTest : testing::Test {
    ScratchDir home;
    QString projects() const { return home.path() + QStringLiteral("/我的工程/"); }
    void SetUp() override { SetProgramFolderForTests(home.path()); }
    void TearDown() override { SetProgramFolderForTests(QString()); }
};

} // namespace

TEST_F(SetInfoTest, MadeArchiveDrivesTheStartUpSettings) {
    WriteBytes(home.file(QStringLiteral("logo.jpg")), "\xFF\xD8\xFF\xE0 jpeg");
    TSetInfoContent c;
    c.isTender = true;
    c.title = QStringLiteral("水利工程招标文件编制系统");
    c.other2 = QStringLiteral("第二行");
    c.other3 = QStringLiteral("某软件公司$电话$地址");
    c.areaCode = QStringLiteral("3301");
    c.startImage = home.file(QStringLiteral("logo.jpg"));
    MakeSetInfo(home.file(QStringLiteral("setinfo")), c, kPassword);

    const QByteArray archive = ReadBytes(home.file(QStringLiteral("setinfo")));
    EXPECT_TRUE(archive.startsWith(QByteArray(kZipLocalSignature, 4)));
    EXPECT_FALSE(archive.contains("makside")); // encrypted

    // This older file names the opposite role. If unpacking kept it, IsTender would come out false
    // further down and Other_1 would be absent.
    WriteBytes(projects() + QStringLiteral("setinfo.ini"), "[setting]\r\nmakside=2\r\n"); // replaced
    QString why;
    ASSERT_TRUE(ExtractSetInfo(home.path(), &why)) << why.toStdString();
    const QByteArray ini = ReadBytes(projects() + QStringLiteral("setinfo.ini"));
    EXPECT_TRUE(ini.contains(gbk::Encode(QStringLiteral("Other_1=水利工程招标文件编制系统")))) << ini.toStdString();
    EXPECT_EQ(ReadBytes(projects() + QStringLiteral("start.jpg")), "\xFF\xD8\xFF\xE0 jpeg");

    TsetInfo info;
    // The fallback title differs from c.title, so the equality below proves that the title came
    // from Other_1 in the unpacked file.
    const QString title = ApplyStartupSettings(info, QStringLiteral("默认标题"));
    EXPECT_TRUE(info.IsTender);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(info.ExtraText, c.other2);
    EXPECT_EQ(info.AboutText, c.other3);
    EXPECT_EQ(info.AreaCode, c.areaCode);
    EXPECT_FALSE(QFileInfo::exists(projects() + QStringLiteral("setinfo.ini")));

    c.isTender = false;
    EXPECT_TRUE(SetInfoIniBytes(c).contains("makside=2"));
}

TEST_F(SetInfoTest, StoredFoldersAreNotRecreated) {
    WriteBytes(home.file(QStringLiteral("src/setinfo.ini")), "[setting]\r\nmakside=1\r\n");
    // The entry is stored below two folders, but only the last part of its name may count:
    // conf/区域/setinfo.ini has to land directly in projects().
    WriteZipContainer(home.file(QStringLiteral("setinfo")),
                      {{home.file(QStringLiteral("src/setinfo.ini")), QStringLiteral("conf/区域/setinfo.ini")}},
                      {kPassword, {}});
    ASSERT_TRUE(ExtractSetInfo(home.path(), kPassword));
    EXPECT_EQ(ReadBytes(projects() + QStringLiteral("setinfo.ini")), "[setting]\r\nmakside=1\r\n");
    EXPECT_FALSE(QFileInfo::exists(projects() + QStringLiteral("conf")));
}

TEST_F(SetInfoTest, UnreadableArchivesLeaveTheDefaults) {
    QString why;
    EXPECT_FALSE(ExtractSetInfo(home.path(), &why)); // missing
    MakeSetInfo(home.file(QStringLiteral("setinfo")), {}, kPassword);
    EXPECT_FALSE(ExtractSetInfo(home.path(), QStringLiteral("other"), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("密码错误"))) << why.toStdString();
    const QByteArray good = ReadBytes(home.file(QStringLiteral("setinfo")));
    // A zip closes with an end record of at least 22 bytes, so cutting 30 removes it whole while
    // the start of the archive stays as it was.
    WriteBytes(home.file(QStringLiteral("setinfo")), good.left(good.size() - 30));
    EXPECT_FALSE(ExtractSetInfo(home.path(), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("已损坏"))) << why.toStdString();
    // Covers the three failures above at once: none of them may leave an ini behind, as the next
    // start-up would apply it.
    EXPECT_FALSE(QFileInfo::exists(projects() + QStringLiteral("setinfo.ini")));

    // A password set in Setting.ini is the one used.
    WriteBytes(home.file(QStringLiteral("Setting.ini")), "[Security]\r\nSettingsArchivePassword=本地密码\r\n");
    ASSERT_EQ(LoadSwitches(home.path()).SettingsArchivePassword, QStringLiteral("本地密码"));
    // The call below passes no password, so it succeeds only if extraction takes the one from
    // Setting.ini; kPassword would not open this archive.
    MakeSetInfo(home.file(QStringLiteral("setinfo")), {}, QStringLiteral("本地密码"));
    EXPECT_TRUE(ExtractSetInfo(home.path(), &why)) << why.toStdString();
}
