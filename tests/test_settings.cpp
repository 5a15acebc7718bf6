/*
 * Checks how the ini files of a program folder become start-up state: the role, title and texts
 * from setinfo.ini, the composed title from Version.ini, and the switches from Config.ini and
 * Setting.ini. The fixture redirects the program folder to a scratch directory, and the tests
 * write GBK files there before calling the readers, most of which find their files through that
 * redirected folder. Start-up consumes setinfo.ini, so a test that applies it repeatedly must
 * write it again. The title rule is also tested on a plain structure without files.
 */
#include "gbk_codec.h"
#include "program_folder.h"
#include "settings.h"
#include "support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace gbk = ruvo::gbk;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // The override must come first, because PrepareFolders creates its folders below whatever
        // program folder is set at that moment.
        ruvo::SetProgramFolderForTests(dir_.path());
        ASSERT_TRUE(ruvo::PrepareFolders());
    }
    void TearDown() override { ruvo::SetProgramFolderForTests({}); }

    QString home(const QString& name) const { return dir_.path() + u'/' + name; }
    // Encodes the text as GBK and writes the bytes unchanged, so the tests spell out their own
    // \r\n line ends.
    void write(const QString& name, const QString& text) const { ruvo::test::WriteBytes(home(name), gbk::Encode(text)); }

    ruvo::test::ScratchDir dir_;
};

} // namespace

TEST_F(Settings, FoldersLieUnderTheProgramFolder) {
    // QDir::absolutePath has no closing slash, while ProgramFolder is expected to end in one, so
    // that names can be appended directly.
    EXPECT_EQ(ruvo::ProgramFolder(), QDir(dir_.path()).absolutePath() + u'/');
    EXPECT_EQ(ruvo::WorkingFolder(), ruvo::ProgramFolder() + u"我的工程/Temp/"_s);
    EXPECT_TRUE(QFileInfo(home(u"我的工程/Temp"_s)).isDir());
}

TEST_F(Settings, RoleComesFromMakside) {
    struct Case {
        const char* line; // nullptr: no makside key
        bool tender;
    };
    // Only a value that is exactly 1 after trimming means tender. The case 11 rules out a
    // comparison of the first character, and an empty value or an absent key counts as the bidding
    // role.
    const Case cases[] = {{"makside=1", true}, {"makside= 1 ", true}, {"makside=2", false},
                          {"makside=0", false}, {"makside=11", false}, {"makside=", false}, {nullptr, false}};
    for (const Case& c : cases) {
        write(u"s.ini"_s, u"[setting]\r\n"_s + (c.line ? QString::fromLatin1(c.line) : QString()) + u"\r\n"_s);
        ruvo::TsetInfo info;
        // Starts from the opposite role, so ReadSetInfo must assign IsTender in each case, even
        // when the key is absent.
        info.IsTender = !c.tender;
        ruvo::ReadSetInfo(home(u"s.ini"_s), info);
        EXPECT_EQ(info.IsTender, c.tender) << (c.line ? c.line : "(none)");
    }
}

TEST_F(Settings, StartupAppliesSetinfoAndDeletesIt) {
    write(u"我的工程/setinfo.ini"_s, u"[setting]\r\nmakside=1\r\nOther_1=某某水利招标系统\r\nOther_2=附加\r\n"
                                   u"Other_3=公司$电话$地址\r\nAreaCode=44\r\n"_s);
    // The start picture is written only to see it removed together with setinfo.ini.
    ruvo::test::WriteBytes(home(u"我的工程/start.jpg"_s), "jpeg");
    ruvo::TsetInfo info;
    EXPECT_EQ(ruvo::ApplyStartupSettings(info, u"默认"_s), u"某某水利招标系统"_s);
    EXPECT_TRUE(info.IsTender);
    EXPECT_EQ(info.ExtraText, u"附加"_s);
    EXPECT_EQ(info.AboutText, u"公司$电话$地址"_s);
    EXPECT_EQ(info.AreaCode, u"44"_s);
    EXPECT_FALSE(QFileInfo::exists(home(u"我的工程/setinfo.ini"_s)));
    EXPECT_FALSE(QFileInfo::exists(home(u"我的工程/start.jpg"_s)));
}

TEST_F(Settings, StartupWithoutSettingsIsTheBiddingRoleWithTheDefaultTitle) {
    ruvo::TsetInfo info;
    EXPECT_EQ(ruvo::ApplyStartupSettings(info, u"默认"_s), u"默认"_s);
    EXPECT_FALSE(info.IsTender);
    // The default title is handed back but not stored, so an empty AppTitle still tells that no
    // title was configured.
    EXPECT_TRUE(info.AppTitle.isEmpty());
}

TEST_F(Settings, VersionIniMakesTheTitleOnlyWhenComplete) {
    struct Case {
        QString makside;
        QString areaNo;
        QString expected;
    };
    // The parts join as role title, hyphen, AreaName, dot, AreaNo, hyphen, VersionNo: makside 1
    // with AreaNo 01 gives 招标版-广东.01-3.5.0.9. One empty part drops the whole composed title, and
    // Other_1 stands.
    const Case cases[] = {
        {u"1"_s, u"01"_s, u"招标版-广东.01-3.5.0.9"_s},
        {u"2"_s, u"01"_s, u"投标版-广东.01-3.5.0.9"_s},
        {u"1"_s, u""_s, u"设置标题"_s}, // empty AreaNo: title unchanged
    };
    for (const Case& c : cases) {
        // Written anew on each pass, because ApplyStartupSettings deletes it.
        write(u"我的工程/setinfo.ini"_s, u"[setting]\r\nmakside="_s + c.makside + u"\r\nOther_1=设置标题\r\n"_s);
        write(u"Version.ini"_s, u"[SoftVersion]\r\nZBTitle=招标版\r\nTBTitle=投标版\r\nAreaName=广东\r\nAreaNo="_s +
                                    c.areaNo + u"\r\nVersionNo=3.5.0.9\r\n"_s);
        ruvo::TsetInfo info;
        EXPECT_EQ(ruvo::ApplyStartupSettings(info, u"默认"_s), c.expected);
    }
}

TEST(VersionInfo, TitleRuleAndDefaults) {
    ruvo::TVersionInfo v;
    v.ZBTitle = u"Z"_s;
    v.TBTitle = u"T"_s;
    v.AreaName = u"A"_s;
    v.AreaNo = u"1"_s;
    EXPECT_EQ(ruvo::VersionTitle(v, true, u"cur"_s), u"cur"_s); // no VersionNo: the default does not count
    EXPECT_EQ(v.EffectiveVersionNo(), u"3.5.0.1"_s);
    v.VersionNo = u"3.5.0.2"_s;
    EXPECT_EQ(ruvo::VersionTitle(v, true, u"cur"_s), u"Z-A.1-3.5.0.2"_s);
    EXPECT_EQ(ruvo::VersionTitle(v, false, u"cur"_s), u"T-A.1-3.5.0.2"_s);
    v.AreaName.clear();
    EXPECT_EQ(ruvo::VersionTitle(v, false, u"cur"_s), u"cur"_s);

    const ruvo::TVersionInfo missing = ruvo::ReadVersionInfo(u"/nonexistent/Version.ini"_s);
    EXPECT_TRUE(missing.VersionNo.isEmpty());
    EXPECT_EQ(missing.UpdateURL, QString::fromUtf16(ruvo::DefaultUpdateURL));
}

TEST_F(Settings, SwitchDefaults) {
    const ruvo::TSwitches s = ruvo::LoadSwitches();
    EXPECT_EQ(s.TemplateType, u"1"_s);
    EXPECT_FALSE(s.NeedMend);
    EXPECT_EQ(s.TimeOut, 10000);
    EXPECT_FALSE(s.ShowReportPDF);
    EXPECT_TRUE(s.CanPrintReport);
    EXPECT_TRUE(s.PriceStandard.isEmpty());
    EXPECT_FALSE(s.IsImportQDUnitPrice);
    EXPECT_EQ(s.IsImportJBXX, 0);
    EXPECT_FALSE(s.BZSM || s.ZJCX || s.TBHFL || s.MustFix || s.NeedZBImportSXX || s.NeedZBImportBDJ || s.FLSZ_ZY);
    EXPECT_TRUE(s.NeedGetByWeb);
    // These built-in values apply while Setting.ini has no [Security] section; archives made with
    // them stop opening by default if they change.
    EXPECT_EQ(s.ArchivePassword, u"qz7391"_s);
    EXPECT_EQ(s.SettingsArchivePassword, u"Rm8Tq2Hv6Wc3Pn"_s);
    EXPECT_EQ(s.AccessCode, u"hwtk5846!"_s);
}

TEST_F(Settings, PasswordsCanBeSetPerInstallation) {
    write(u"Setting.ini"_s, u"[Security]\r\nArchivePassword=a1\r\nSettingsArchivePassword=b2\r\nAccessCode=c3\r\n"_s);
    const ruvo::TSwitches s = ruvo::LoadSwitches();
    EXPECT_EQ(s.ArchivePassword, u"a1"_s);
    EXPECT_EQ(s.SettingsArchivePassword, u"b2"_s);
    EXPECT_EQ(s.AccessCode, u"c3"_s);
}

TEST_F(Settings, SwitchesFromTheFiles) {
    // Each value in both files differs from its default in SwitchDefaults, so a key that is not
    // read shows up as a failure.
    write(u"Config.ini"_s, u"[MoBan]\r\nType=2\r\n[Other]\r\nNeedMend=1\r\nTimeOut=30\r\nShowReportPDF=1\r\n"
                           u"CanPrintReport=0\r\nprjjjgf=水利工程工程量清单计价规范\r\n"_s);
    write(u"Setting.ini"_s, u"[Set]\r\nIsImportQDUnitPrice=1\r\nIsImportJBXX=2\r\nBZSM=1\r\nZJCX=1\r\nTBHFL=1\r\n"
                            u"MustFix=1\r\nNeedGetByWeb=0\r\nNeedZBImportSXX=1\r\nNeedZBImportBDJ=1\r\n FLSZ_ZY=1\r\n"_s);
    const ruvo::TSwitches s = ruvo::LoadSwitches();
    EXPECT_EQ(s.TemplateType, u"2"_s);
    EXPECT_TRUE(s.NeedMend);
    EXPECT_EQ(s.TimeOut, 30);
    EXPECT_TRUE(s.ShowReportPDF);
    EXPECT_FALSE(s.CanPrintReport);
    EXPECT_EQ(s.PriceStandard, u"水利工程工程量清单计价规范"_s);
    EXPECT_TRUE(s.IsImportQDUnitPrice);
    EXPECT_EQ(s.IsImportJBXX, 2);
    EXPECT_TRUE(s.BZSM && s.ZJCX && s.TBHFL && s.MustFix && s.NeedZBImportSXX && s.NeedZBImportBDJ && s.FLSZ_ZY);
    EXPECT_FALSE(s.NeedGetByWeb);

    ruvo::TsetInfo info;
    // A non-zero start value shows that ApplySwitches resets the flag and does not merely leave it
    // alone.
    info.ConfigFlag = 7;
    ruvo::ApplySwitches(info, s);
    EXPECT_EQ(info.TemplateType, u"2"_s);
    EXPECT_EQ(info.ConfigFlag, 0);
}

TEST_F(Settings, FeeRateKeyNeedsItsLeadingBlank) {
    write(u"Setting.ini"_s, u"[Set]\r\nFLSZ_ZY=1\r\n"_s);
    EXPECT_FALSE(ruvo::LoadSwitches().FLSZ_ZY);
    // Section and key match regardless of case, but the blank is part of the key: the second line
    // is a different key, and its 0 must not override the 1.
    write(u"Setting.ini"_s, u"[set]\r\n flsz_zy=1\r\nFLSZ_ZY=0\r\n"_s);
    EXPECT_TRUE(ruvo::LoadSwitches().FLSZ_ZY);
}
