/*
 * Turns the INI files into plain structs and derives the window title from them. LoadSwitches
 * fills a TSwitches from Config.ini and Setting.ini, and ApplySwitches carries part of it into the
 * run's TsetInfo. ApplyStartupSettings is the other path: it reads the role and texts through
 * ReadSetInfo, deletes the unpacked files, then lets VersionTitle replace the title. The role has
 * to be known by then, because it selects the title.
 */
#include "settings.h"

#include "ini_file.h"
#include "program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

namespace ruvo {
namespace {

QString folderWithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

} // namespace

TSwitches LoadSwitches() { return LoadSwitches(ProgramFolder()); }

// `folder` may come with or without its closing slash; file names are appended directly to `base`.
TSwitches LoadSwitches(const QString& folder) {
    const QString base = folderWithSlash(folder);
    TSwitches s;
    const TIniFile config(base + QStringLiteral("Config.ini"));
    const QString other = QStringLiteral("Other");
    // Here and in most reads below, the member's initial value is passed as the default, so a
    // missing key leaves it as it was. The defaults therefore live in TSwitches alone and are
    // changed there.
    s.TemplateType = config.ReadString(QStringLiteral("MoBan"), QStringLiteral("Type"), s.TemplateType);
    s.NeedMend = config.ReadBool(other, QStringLiteral("NeedMend"), s.NeedMend);
    s.TimeOut = config.ReadInteger(other, QStringLiteral("TimeOut"), s.TimeOut);
    s.ShowReportPDF = config.ReadBool(other, QStringLiteral("ShowReportPDF"), s.ShowReportPDF);
    s.CanPrintReport = config.ReadBool(other, QStringLiteral("CanPrintReport"), s.CanPrintReport);
    s.PriceStandard = config.ReadString(other, QStringLiteral("prjjjgf"), s.PriceStandard);

    const TIniFile setting(base + QStringLiteral("Setting.ini"));
    const QString set = QStringLiteral("Set");
    s.IsImportQDUnitPrice = setting.ReadBool(set, QStringLiteral("IsImportQDUnitPrice"), s.IsImportQDUnitPrice);
    s.IsImportJBXX = setting.ReadInteger(set, QStringLiteral("IsImportJBXX"), s.IsImportJBXX);
    s.BZSM = setting.ReadBool(set, QStringLiteral("BZSM"), s.BZSM);
    s.ZJCX = setting.ReadBool(set, QStringLiteral("ZJCX"), s.ZJCX);
    s.TBHFL = setting.ReadBool(set, QStringLiteral("TBHFL"), s.TBHFL);
    s.MustFix = setting.ReadBool(set, QStringLiteral("MustFix"), s.MustFix);
    s.NeedGetByWeb = setting.ReadBool(set, QStringLiteral("NeedGetByWeb"), s.NeedGetByWeb);
    s.NeedZBImportSXX = setting.ReadBool(set, QStringLiteral("NeedZBImportSXX"), s.NeedZBImportSXX);
    s.NeedZBImportBDJ = setting.ReadBool(set, QStringLiteral("NeedZBImportBDJ"), s.NeedZBImportBDJ);
    // The shipped files spell this key with a leading blank; the blank is part of the name.
    s.FLSZ_ZY = setting.ReadBool(set, QStringLiteral(" FLSZ_ZY"), s.FLSZ_ZY);
    s.GroupUnitAnalyses = setting.ReadBool(set, QStringLiteral("GroupUnitAnalyses"), s.GroupUnitAnalyses);

    const QString security = QStringLiteral("Security");
    s.ArchivePassword = setting.ReadString(security, QStringLiteral("ArchivePassword"), s.ArchivePassword);
    s.SettingsArchivePassword =
        setting.ReadString(security, QStringLiteral("SettingsArchivePassword"), s.SettingsArchivePassword);
    s.AccessCode = setting.ReadString(security, QStringLiteral("AccessCode"), s.AccessCode);

    const QString web = QStringLiteral("WebService");
    // An empty address is no address: the built-in one serves.
    const auto address = [&](const char* key, QString& value) {
        // The empty default makes a missing key and a blank value look alike after trimming; both
        // leave `value` untouched.
        const QString read = setting.ReadString(web, QString::fromLatin1(key), QString()).trimmed();
        if (!read.isEmpty())
            value = read;
    };
    address("Address1", s.WebServiceAddress1);
    address("Address2", s.WebServiceAddress2);
    address("DataExchangeAddress", s.DataExchangeAddress);
    address("DataExchangeNamespace", s.DataExchangeNamespace);
    address("DataExchangeToken", s.DataExchangeToken);
    s.WebServiceTimeOut = setting.ReadInteger(web, QStringLiteral("TimeOut"), s.WebServiceTimeOut);
    // Zero and negative numbers are valid integers to ReadInteger, so they get past its default
    // and are replaced here: "-5" ends as 30000.
    if (s.WebServiceTimeOut <= 0)
        s.WebServiceTimeOut = 30000;
    // A relative certificate file lies in the program folder.
    s.WebServiceCaFile = setting.ReadString(web, QStringLiteral("CaFile"), QString()).trimmed();
    // The test for an empty name matters because an empty path counts as relative: without it, no
    // certificate file would turn into the folder itself. With base "/opt/ruvo/", "ca.pem" becomes
    // "/opt/ruvo/ca.pem".
    if (!s.WebServiceCaFile.isEmpty() && QFileInfo(s.WebServiceCaFile).isRelative())
        s.WebServiceCaFile = base + s.WebServiceCaFile;
    return s;
}

// Only the template type comes from the switches; ConfigFlag is reset whatever they hold.
void ApplySwitches(TsetInfo& info, const TSwitches& switches) {
    info.TemplateType = switches.TemplateType;
    info.ConfigFlag = 0;
}

// The default is worked out on request and not stored, so VersionNo stays empty and VersionTitle
// can still tell that the file gave none.
QString TVersionInfo::EffectiveVersionNo() const {
    return VersionNo.isEmpty() ? QString::fromUtf16(DefaultVersionNo) : VersionNo;
}

TVersionInfo ReadVersionInfo(const QString& iniPath) {
    const TIniFile ini(iniPath);
    const QString sv = QStringLiteral("SoftVersion");
    TVersionInfo v;
    v.ZBTitle = ini.ReadString(sv, QStringLiteral("ZBTitle"), QString());
    v.TBTitle = ini.ReadString(sv, QStringLiteral("TBTitle"), QString());
    v.AreaName = ini.ReadString(sv, QStringLiteral("AreaName"), QString());
    v.AreaNo = ini.ReadString(sv, QStringLiteral("AreaNo"), QString());
    v.VersionNo = ini.ReadString(sv, QStringLiteral("VersionNo"), QString());
    v.UpdateURL = ini.ReadString(QStringLiteral("Update"), QStringLiteral("URL"), v.UpdateURL);
    return v;
}

QString VersionTitle(const TVersionInfo& version, bool isTender, const QString& currentTitle) {
    // One missing part is enough to keep the current title, so a half-filled Version.ini never
    // yields a half-built one.
    if (version.AreaName.isEmpty() || version.AreaNo.isEmpty() || version.VersionNo.isEmpty())
        return currentTitle;
    const QString& title = isTender ? version.ZBTitle : version.TBTitle;
    // Title "T", area "A", number "01" and version "3.5" give "T-A.01-3.5".
    return title + u'-' + version.AreaName + u'.' + version.AreaNo + u'-' + version.VersionNo;
}

void ReadSetInfo(const QString& iniPath, TsetInfo& info) {
    const TIniFile ini(iniPath);
    const QString s = QStringLiteral("setting");
    // Just the exact text "1" selects the tendering role; a missing key reads as "2" and so means
    // bidding, as does a missing file.
    info.IsTender = ini.ReadString(s, QStringLiteral("makside"), QStringLiteral("2")) == u"1";
    info.AppTitle = ini.ReadString(s, QStringLiteral("Other_1"), QString());
    info.ExtraText = ini.ReadString(s, QStringLiteral("Other_2"), QString());
    info.AboutText = ini.ReadString(s, QStringLiteral("Other_3"), QString());
    info.AreaCode = ini.ReadString(s, QStringLiteral("AreaCode"), QString());
}

QString ApplyStartupSettings(TsetInfo& info, const QString& defaultTitle) {
    const QString projects = ProjectsFolder();
    const QString setinfo = projects + QStringLiteral("setinfo.ini");
    try {
        // Reading goes into a copy, so an exception halfway leaves `info` as it was instead of
        // mixing old and new fields. Starting from `info` also keeps the members ReadSetInfo does
        // not touch, such as TemplateType. A missing file is no exception: it clears the texts and
        // sets the bidding role.
        TsetInfo read = info;
        ReadSetInfo(setinfo, read);
        info = read;
    } catch (const std::exception&) {
        // Unreadable start-up settings: the run goes on with what it has.
    }
    // The unpacked settings must not stay readable in the scratch folder.
    QFile::remove(setinfo);
    QFile::remove(projects + QStringLiteral("start.jpg"));

    // This title is what remains when Version.ini is absent or incomplete; a complete one
    // overrides even Other_1.
    QString title = info.AppTitle.isEmpty() ? defaultTitle : info.AppTitle;
    const QString versionIni = ProgramFolder() + QStringLiteral("Version.ini");
    if (QFileInfo::exists(versionIni))
        title = VersionTitle(ReadVersionInfo(versionIni), info.IsTender, title);
    return title;
}

} // namespace ruvo
