#pragma once
// Settings read at start-up: the role and titles from the start-up settings, the switches of
// Config.ini and Setting.ini, and Version.ini. None of them is written back by the program.

#include <QString>
#include <cstdint>

namespace ruvo {

// Run-time settings; one instance for the whole run.
struct TsetInfo {
    bool IsTender = false;             // setinfo.ini makside "1": tendering role; else bidding
    QString TemplateType = QStringLiteral("1"); // Config.ini [MoBan] Type
    QString AppTitle;                  // [setting] Other_1: the application title when not empty
    QString ExtraText;                 // [setting] Other_2
    QString AboutText;                 // [setting] Other_3: three lines separated by "$"
    std::uint8_t ConfigFlag = 0;       // set to 0 when Config.ini is read; goes into the project info file
    QString AreaCode;                  // [setting] AreaCode
};

// Built-in places of the online services; Setting.ini [WebService] overrides each of them.
inline constexpr char16_t DefaultLoginWsdl[] = u"http://ruvo-login:8009/webservice/authorization.asmx?WSDL";
inline constexpr char16_t DefaultEnterpriseWsdl[] =
    u"http://ruvo-enterprise:8002/Webservice/EnterpriseInfoService.asmx?WSDL";
inline constexpr char16_t DefaultDataExchangeAddress[] = u"http://jxzb.ruvo-soft.cn/JxWebService/services/dataExchange";
inline constexpr char16_t DefaultDataExchangeNamespace[] = u"http://webservice.jxzb.ruvo-soft.cn";
inline constexpr char16_t DefaultDataExchangeToken[] = u"3f9a1c07d2b84e65a0c9e1f4b7d26a58";

// Process-wide switches of Config.ini and Setting.ini with their defaults.
struct TSwitches {
    // Config.ini
    QString TemplateType = QStringLiteral("1"); // [MoBan] Type
    bool NeedMend = false;                      // [Other] NeedMend
    int TimeOut = 10000;                        // [Other] TimeOut
    bool ShowReportPDF = false;                 // [Other] ShowReportPDF
    bool CanPrintReport = true;                 // [Other] CanPrintReport
    QString PriceStandard;                      // [Other] prjjjgf
    // Setting.ini [Set]
    bool IsImportQDUnitPrice = false;
    int IsImportJBXX = 0;
    bool BZSM = false;
    bool ZJCX = false;
    bool TBHFL = false;
    bool MustFix = false;
    bool NeedGetByWeb = true;
    bool NeedZBImportSXX = false;
    bool NeedZBImportBDJ = false;
    bool FLSZ_ZY = false; // key " FLSZ_ZY", spelled with one leading blank
    bool GroupUnitAnalyses = false; // 单价计算表: one analysis for a norm with the same build-up
    // Setting.ini [Security]: passwords the program uses, overridable per installation.
    QString ArchivePassword = QStringLiteral("qz7391");                  // tender and bid files
    QString SettingsArchivePassword = QStringLiteral("Rm8Tq2Hv6Wc3Pn");  // the "setinfo" archive
    QString AccessCode = QStringLiteral("hwtk5846!");                    // the customisation state
    // Setting.ini [WebService]: the enterprise platform's web services. An empty Address1/Address2
    // falls back to the built-in WSDL location.
    QString WebServiceAddress1 = QString::fromUtf16(DefaultLoginWsdl);        // login service WSDL
    QString WebServiceAddress2 = QString::fromUtf16(DefaultEnterpriseWsdl);   // enterprise service WSDL
    QString DataExchangeAddress = QString::fromUtf16(DefaultDataExchangeAddress); // called without WSDL
    QString DataExchangeNamespace = QString::fromUtf16(DefaultDataExchangeNamespace);
    QString DataExchangeToken = QString::fromUtf16(DefaultDataExchangeToken);
    int WebServiceTimeOut = 30000; // ms for one whole call, WSDL included
    QString WebServiceCaFile; // [WebService] CaFile: certificates trusted for HTTPS besides the system's
};

// Reads Config.ini and Setting.ini of the program folder; missing files or keys give the defaults.
TSwitches LoadSwitches();
TSwitches LoadSwitches(const QString& folder);
// What the main window takes over from the switches into the run-time settings.
void ApplySwitches(TsetInfo& info, const TSwitches& switches);

inline constexpr char16_t DefaultVersionNo[] = u"3.5.0.1";
inline constexpr char16_t DefaultUpdateURL[] = u"https://www.ruvo-soft.cn/update";

// Version.ini: [SoftVersion] and [Update].
struct TVersionInfo {
    QString ZBTitle;   // application title in the tendering role
    QString TBTitle;   // application title in the bidding role
    QString AreaName;
    QString AreaNo;
    QString VersionNo; // as written, empty when missing; see EffectiveVersionNo
    QString UpdateURL = QString::fromUtf16(DefaultUpdateURL);

    // VersionNo, or the default "3.5.0.1" when the file has none.
    QString EffectiveVersionNo() const;
};

TVersionInfo ReadVersionInfo(const QString& iniPath);

// The application title from Version.ini: the role's title + "-" + AreaName + "." + AreaNo + "-" +
// VersionNo when all of AreaName, AreaNo and VersionNo are non-empty; else `currentTitle`.
QString VersionTitle(const TVersionInfo& version, bool isTender, const QString& currentTitle);

// Reads [setting] of a setinfo.ini into `info` (role, title, texts, area code).
void ReadSetInfo(const QString& iniPath, TsetInfo& info);

// The start-up step after the settings archive has been unpacked: reads 我的工程/setinfo.ini,
// deletes it and 我的工程/start.jpg (also when reading failed), and applies Version.ini of the program
// folder. Returns the application title, `defaultTitle` when nothing changes it.
QString ApplyStartupSettings(TsetInfo& info, const QString& defaultTitle);

} // namespace ruvo
