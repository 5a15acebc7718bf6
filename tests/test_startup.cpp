// Start-up: the settings archive decides the role and the title.

#include "program_folder.h"
#include "setinfo_archive.h"
#include "startup.h"
#include "support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

TEST(Startup, RoleAndTitleFromTheSettingsArchive) {
    ScratchDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    SetProgramFolderForTests(home);

    // Without an archive: the bidding role and the default title.
    TStartup s = StartUp(QStringLiteral("RUVO"));
    EXPECT_FALSE(s.setInfo.IsTender);
    EXPECT_EQ(s.title, QStringLiteral("RUVO"));
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("我的工程/Temp")).isDir());
    EXPECT_EQ(s.switches.ArchivePassword, QStringLiteral("qz7391"));

    WriteBytes(home + QStringLiteral("pic.jpg"), "JPEG");
    TSetInfoContent content;
    content.isTender = true;
    content.title = QStringLiteral("水利招标工具");
    content.startImage = home + QStringLiteral("pic.jpg");
    MakeSetInfo(home + QStringLiteral("setinfo"), content, QStringLiteral("Rm8Tq2Hv6Wc3Pn"));
    s = StartUp(QStringLiteral("RUVO"));
    EXPECT_TRUE(s.setInfo.IsTender);
    EXPECT_EQ(s.title, QStringLiteral("水利招标工具"));
    EXPECT_EQ(s.startImage, QByteArray("JPEG"));
    // The unpacked settings do not stay behind.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("我的工程/setinfo.ini")));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("我的工程/start.jpg")));

    // Version.ini names the role's title with the area and version.
    WriteBytes(home + QStringLiteral("Version.ini"),
               "[SoftVersion]\r\nZBTitle=ZB\r\nTBTitle=TB\r\nAreaName=SL\r\nAreaNo=01\r\nVersionNo=3.5.0.1\r\n");
    s = StartUp(QStringLiteral("RUVO"));
    EXPECT_EQ(s.title, QStringLiteral("ZB-SL.01-3.5.0.1"));

    // An archive made with another password is unreadable: defaults again.
    MakeSetInfo(home + QStringLiteral("setinfo"), content, QStringLiteral("other"));
    s = StartUp(QStringLiteral("RUVO"));
    EXPECT_FALSE(s.setInfo.IsTender);
    SetProgramFolderForTests(QString());
}
