/*
 * Turns report tokens and template paths into configured report objects and runs them as a
 * preview, a print, a PDF or a design session. A registry maps upper-case tokens to creators; a
 * template gets its token from an .rrd file beside it or, failing that, from the title in its file
 * name. The runs below pass a new report through Configure before using it. Interactive runs
 * return a page count, or 0 when nothing was counted, while RenderReportPdf throws on failure.
 * Numbered PDF runs go through TPdfOutput, whose counter moves on only once a file has been
 * written.
 */
#include "report_factory.h"

#include "error.h"
#include "ini_file.h"
#include "report_basic.h"
#include "report_boq.h"
#include "report_check.h"
#include "report_materials.h"
#include "report_prices.h"
#include "report_revision.h"
#include "report_summary.h"
#include "user_interaction.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ruvo {

namespace {
// One value for the whole process. Configure doesn't read it: a report gets its colour from the
// run options.
QColor g_watermarkColor(128, 128, 128);
} // namespace

QColor ProgramWatermarkColor() { return g_watermarkColor; }
void SetProgramWatermarkColor(const QColor& color) { g_watermarkColor = color; }

// --- Numbered PDF files --------------------------------------------------------------------------

TPdfOutput::TPdfOutput(const QString& folder) {
    // An empty folder asks for a private temporary one. If that can't be created, folder_ stays
    // empty, and PdfToNext tests for this before it writes anything.
    if (folder.isEmpty()) {
        owned_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ruvo-pdf-XXXXXX"));
        if (owned_->isValid())
            folder_ = owned_->path() + u'/';
    } else {
        QDir().mkpath(folder);
        // cleanPath drops a trailing separator first, so "out" and "out/" both become "out/" and
        // NextPath can simply append the file name.
        folder_ = QDir::cleanPath(folder) + u'/';
    }
}

// Destroying owned_ removes the private folder together with the PDFs in it, so paths into it end
// with this object. Files in a folder named by the caller stay.
TPdfOutput::~TPdfOutput() = default;

// Doesn't advance the counter: until Produced is called, repeated calls give the same path. The
// first file is 1.pdf.
QString TPdfOutput::NextPath() const { return folder_ + QString::number(counter_ + 1) + QStringLiteral(".pdf"); }

void TPdfOutput::Produced(const QString& path) {
    files_ << path;
    ++counter_;
}

// Forgets the list and restarts the numbering at 1.pdf but leaves the files on disk, so later
// output to the same folder reuses their names.
void TPdfOutput::Reset() {
    files_.clear();
    counter_ = 0;
}

// --- Registry --------------------------------------------------------------------------------------

namespace {

// Wraps a default-constructible report type in a creator that makes a new object on each call and
// returns it as the base type.
template <typename T> TReportClass Class() {
    return [] { return std::unique_ptr<TReportBase>(std::make_unique<T>()); };
}

void RegisterAll(TReportFactory& f) {
    struct Entry {
        const char* token;
        TReportClass reportClass;
        const char* description;
    };
    // Tokens are upper case because the lookup is case-sensitive and callers convert theirs with
    // toUpper first. JBXX and JBXXEX share a class; the second differs only in the explanation
    // flag that callers derive from the token. The check and comparison reports have no token here
    // and are recognised by form name in CreateTemplateReport.
    const Entry entries[] = {
        {"PARENT", Class<TReportBase>(), "基类"},
        {"JBXX", Class<TJBXXReport>(), "工程信息数据集"},
        {"JBXXEX", Class<TJBXXReport>(), "招标说明、投标说明"},
        {"RCJ_ZYCL", Class<TZYCLReport>(), "人材机.主要材料"},
        {"RCJ_CJHZ", Class<TCJHZReport>(), "人材机.人材机汇总"},
        {"RCJ_JGCL", Class<TJGCLReport>(), "人材机.甲供材料"},
        {"RCJ_JGJX", Class<TJGJXReport>(), "人材机.甲供机械"},
        {"GCHZ", Class<TGCHZReport>(), "工程汇总"},
        {"QTXM", Class<TQTXMReport>(), "其他项目"},
        {"LXXM", Class<TLXXMReport>(), "零星项目"},
        {"FDJ", Class<TFDReport>(), "风单价"},
        {"SDJ", Class<TSDReport>(), "水单价"},
        {"DDJ", Class<TDDReport>(), "电单价"},
        {"SSL", Class<TSSLReport>(), "砂石料"},
        {"SSLGX", Class<TSSLGXReport>(), "砂石料工序"},
        {"PHB", Class<TPHBReport>(), "配合比"},
        {"JXTB", Class<TConstructReport>(), "机械台班"},
        {"JZGC", Class<TJZGCReport>(), "建筑工程"},
        {"JDGC", Class<TJDGCReport>(), "机电工程"},
        {"JSGC", Class<TJSGCReport>(), "金属工程"},
        {"CSXM", Class<TCSXMReport>(), "措施项目"},
        {"GCLQD", Class<TGCLQDReport>(), "工程量清单单价组织表"},
        {"GCLQDEX", Class<TGCLQDEXReport>(), "定额.单价计算表"},
        {"ZBCLHZ", Class<TJGCLANDJGJX>(), "自定义.招标人发出的甲供"},
        {"JOINPSQD", Class<TJOINPSQDItemsReport>(), "自定义.参与评审的清单条目"},
        {"GCHZ_SPECIAL_ALL", Class<TGCHZ_SpecialAllReport>(), "自定义.分类分项中所有工程中取工程汇总"},
        {"FL", Class<TFeeCalReport>(), "费率设置表"},
        {"RCJ_DFS", Class<TDFSReport>(), "人材机.电风水"},
        {"QDDE", Class<TQDDEReport>(), "清单定额"},
        {"GCZJFB", Class<TGCZJFBReport>(), "工程总价带分部"},
        {"RGYS", Class<TRRGYSReport>(), "人工预算"},
        {"ZJXMFJ", Class<TLumpSumBreakdownReport>(), "总价项目分解"},
    };
    for (const Entry& e : entries)
        f.RegisterReport(QString::fromLatin1(e.token), e.reportClass, QString::fromUtf8(e.description));
}

QString FormName(const QString& templatePath) {
    QString name = QFileInfo(templatePath).fileName();
    // Only an .fr3 ending is cut, in either case: "01 封面.FR3" gives "01 封面", while a name with
    // another extension keeps it.
    if (name.endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// Without a user interface the message is dropped, so the caller's return value is then the only
// sign that nothing ran.
void Show(const TReportRunOptions& o, const QString& text, const QString& caption) {
    if (o.ui)
        o.ui->ShowInfo(text, caption);
}

} // namespace

TReportFactory& TReportFactory::Instance() {
    // Built and filled on the first call, so the registry is complete before anyone can look up a
    // token, whatever the order of static initialisation.
    static TReportFactory factory = [] {
        TReportFactory f;
        RegisterAll(f);
        return f;
    }();
    return factory;
}

void TReportFactory::RegisterReport(const QString& token, TReportClass reportClass, const QString& description) {
    // Duplicates aren't rejected. Lookups scan from the front, so the first registration of a
    // token wins.
    pairs_.push_back({token, std::move(reportClass), description});
}

bool TReportFactory::Contains(const QString& token) const {
    for (const TPair& p : pairs_)
        if (p.token == token)
            return true;
    return false;
}

// Throws on an unknown token. Callers holding a token from outside test Contains first, to answer
// with a message or a null result instead.
std::unique_ptr<TReportBase> TReportFactory::CreateReport(const QString& token) const {
    for (const TPair& p : pairs_)
        if (p.token == token)
            return p.reportClass();
    throw Error(QStringLiteral("Impl [%1] not exist.").arg(token));
}

// --- Token files and built-in titles --------------------------------------------------------------

QString ReadReportToken(const QString& templatePath) {
    const QFileInfo info(templatePath);
    // completeBaseName cuts only the last extension, so "a.b.fr3" looks for "a.b.rrd" in the same
    // folder.
    const QString rrd = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".rrd");
    // An empty token means "not stated", which sends CreateTemplateReport on to the names and
    // titles.
    if (!QFileInfo::exists(rrd))
        return {};
    const TIniFile ini(rrd, TIniFile::Mode::WriteThrough);
    return ini.ReadString(QStringLiteral("DataSet"), QStringLiteral("Token"), {}).trimmed();
}

std::optional<TBuiltInReport> BuiltInReport(const QString& templatePath, TReportRole role) {
    // Auto is settled by the template's immediate parent folder: 招标报表 means tender, any other
    // folder means bid.
    if (role == TReportRole::Auto)
        role = QFileInfo(templatePath).dir().dirName() == QStringLiteral("招标报表") ? TReportRole::Tender
                                                                                      : TReportRole::Bid;
    const QString name = FormName(templatePath);
    // The title is all that follows the first space, so "01 封面.fr3" gives "封面" and the number in
    // front doesn't matter. A name without a space has no built-in report.
    const int space = name.indexOf(u' ');
    if (space < 0)
        return std::nullopt;
    const QString title = name.mid(space + 1);
    struct Entry {
        const char* title;
        const char* token;
        bool explanation;
    };
    // Every token in these two tables must also be registered in RegisterAll, since
    // RunBuiltInReport creates the report without testing Contains. The last column marks the
    // forms that need the explanation texts.
    static const Entry tender[] = {
        {"封面", "JBXX", false},
        {"填表说明", "JBXX", true},
        {"总说明", "JBXX", true},
        {"工程量清单汇总表", "GCHZ", false},
        {"建筑工程分类分项工程量清单", "JZGC", false},
        {"机电设备及安装工程分类分项工程量清单", "JDGC", false},
        {"金属结构设备及安装工程分类分项工程量清单", "JSGC", false},
        {"措施项目清单", "CSXM", false},
        {"其他项目清单", "QTXM", false},
        {"零星工作项目清单", "LXXM", false},
        {"招标人供应材料价格表", "RCJ_JGCL", false},
        {"招标人提供施工设施表", "RCJ_JGJX", false},
        {"招标人提供施工设备表", "RCJ_JGJX", false},
    };
    // Several titles may share a token, such as the three with RCJ_ZYCL: they use the same report
    // class and differ by template.
    static const Entry bid[] = {
        {"封面", "JBXX", false},
        {"投标总价", "JBXX", false},
        {"工程量清单计价汇总表", "GCHZ", false},
        {"建筑工程分类分项工程量清单计价表", "JZGC", false},
        {"机电设备及安装工程分类分项工程量清单计价表", "JDGC", false},
        {"金属结构设备及安装工程分类分项工程量清单计价表", "JSGC", false},
        {"措施项目清单计价表", "CSXM", false},
        {"其他项目清单计价表", "QTXM", false},
        {"零星工作项目计价表", "LXXM", false},
        {"工程量清单单价组合表", "GCLQD", false},
        {"电、风、水、砂石基础单价汇总表", "RCJ_DFS", false},
        {"混凝土（砂浆）配合比材料费表", "PHB", false},
        {"主要材料预算价格汇总表", "RCJ_ZYCL", false},
        {"主要材料用量", "RCJ_ZYCL", false},
        {"施工机械台班费汇总表", "JXTB", false},
        {"施工机械台时费汇总表", "JXTB", false},
        {"单价计算表", "GCLQDEX", false},
        {"电价计算表", "DDJ", false},
        {"风价计算表", "FDJ", false},
        {"水价计算表", "SDJ", false},
        {"砂石料单价计算表", "SSL", false},
        {"砂石料工序单价列表", "SSLGX", false},
        {"参与商务标评审的工程量清单项目表", "JOINPSQD", false},
        {"参与商务标评审的主要材料和设备价格表", "RCJ_ZYCL", false},
        {"招标人供应材料价格汇总表", "ZBCLHZ", false},
        {"工程单价费（税）率汇总表", "FL", false},
        {"总价项目分类分项工程分解表", "ZJXMFJ", false},
    };
    // Takes either table by reference, so the loop knows its length. The title must match exactly,
    // including any further spaces.
    auto find = [&title](const auto& table) -> std::optional<TBuiltInReport> {
        for (const Entry& e : table)
            if (title == QString::fromUtf8(e.title))
                return TBuiltInReport{QString::fromLatin1(e.token), e.explanation};
        return std::nullopt;
    };
    return role == TReportRole::Tender ? find(tender) : find(bid);
}

namespace {

// The setup shared by all ways of making a report. Options for one report class are applied
// through dynamic_cast, so they do nothing for other classes.
void Configure(TReportBase& report, const QString& templatePath, TRVDataBase* tables, TRVXmlDataBase* project,
               const QString& sectionName, const TReportRunOptions& o, bool explanation) {
    report.SetTemplatePath(templatePath);
    report.SetTables(tables);
    report.SetProject(project);
    report.SetSectionName(sectionName);
    report.SetWatermarkText(o.watermarkText);
    report.SetWatermarkColor(o.watermarkColor);
    // Each of the two texts is chosen separately: a non-empty text in the options wins, then the
    // project window's text, and with neither the text is empty.
    if (explanation)
        if (auto* jbxx = dynamic_cast<TJBXXReport*>(&report))
            jbxx->SetExplanationTexts(
                o.fillInstructions.isEmpty() && o.projectWindow
                    ? QString::fromUtf8(o.projectWindow->GetBidExplanation(true))
                    : o.fillInstructions,
                o.generalInstructions.isEmpty() && o.projectWindow
                    ? QString::fromUtf8(o.projectWindow->GetTenderExplanation(true))
                    : o.generalInstructions);
    if (auto* analyses = dynamic_cast<TGCLQDEXReport*>(&report))
        analyses->SetGrouped(o.groupUnitAnalyses);
    if (auto* check = dynamic_cast<TCheckReport*>(&report)) {
        check->SetResults(o.checkResults);
        check->SetTender(o.isTender);
    }
}

// Returns the number of pages laid out, or 0 when the template is missing, there are no windows to
// print through, or Print reports false.
int PrintMode(TReportBase& report, int listIndex, const TReportRunOptions& o) {
    if (!QFileInfo::exists(report.TemplatePath())) {
        Show(o, QStringLiteral("当前打印的报表模板") + report.TemplatePath() + QStringLiteral("不存在！"),
             QStringLiteral("提示"));
        return 0;
    }
    if (!o.windows)
        return 0;
    const TLaidOutReport laid =
        report.Prepare(QStringLiteral("当前打印的报表模板") + report.TemplatePath() + QStringLiteral("不存在！"));
    // The flag is true for index 0 and for negative ones: a list printed with indexes 0, 1, 2
    // passes true, false, false.
    if (!o.windows->Print(laid, listIndex <= 0))
        return 0;
    return int(laid.pages.size());
}

// Renders to the next numbered file of the run; the file is recorded once written.
int PdfToNext(TReportBase& report, TPdfOutput& out, QString* path) {
    if (out.Folder().isEmpty())
        throw Error(QStringLiteral("PDF生成失败"));
    *path = out.NextPath();
    // Export comes before Produced. If it throws, the file isn't recorded and its number stays
    // free: after a failure on 3.pdf the next report is written to 3.pdf again.
    const int pages = report.ExportPdf(*path);
    out.Produced(*path);
    return pages;
}

int PdfPreviewMode(TReportBase& report, const TReportRunOptions& o) {
    if (!QFileInfo::exists(report.TemplatePath())) {
        Show(o, QStringLiteral("当前预览的报表模板") + report.TemplatePath() + QStringLiteral("不存在！"),
             QStringLiteral("提示"));
        return 0;
    }
    // Without a run's output the files live in a private folder removed after viewing.
    std::unique_ptr<TPdfOutput> own;
    TPdfOutput* out = o.pdfOutput;
    if (!out) {
        own = std::make_unique<TPdfOutput>();
        out = own.get();
    }
    QString path;
    const int pages = PdfToNext(report, *out, &path);
    // A private output is destroyed when this function returns, so the path is good only for the
    // duration of this call.
    if (o.windows)
        o.windows->ShowPdf(path);
    return pages;
}

int PdfPrintMode(TReportBase& report, const TReportRunOptions& o) {
    // Needs the run's own output: a private folder would be deleted on return, taking the file
    // with it.
    if (!o.pdfOutput)
        throw Error(QStringLiteral("PDF生成失败"));
    QString path;
    return PdfToNext(report, *o.pdfOutput, &path);
}

// Only the PDF route yields a page count; the window preview returns 0 even when it was shown.
int PreviewMode(TReportBase& report, const TReportRunOptions& o) {
    if (o.previewAsPdf)
        return PdfPreviewMode(report, o);
    if (o.windows)
        o.windows->Preview(report);
    return 0;
}

} // namespace

// Tries the .rrd token first, then the two special form names, then the built-in titles. The
// result has no tables, project or section yet, so the caller must set them before producing
// output. Null means that no report class fits the template.
std::unique_ptr<TReportBase> CreateTemplateReport(const QString& templatePath, const TReportRunOptions& options) {
    QString token = ReadReportToken(templatePath).toUpper();
    bool explanation = token == QLatin1String("JBXXEX");
    if (token.isEmpty() && FormName(templatePath) == QStringLiteral("符合性检查报表"))
        return CreateCheckReport(templatePath, nullptr, nullptr, {}, options);
    if (token.isEmpty() && FormName(templatePath) == QStringLiteral("工程比较报表")) {
        // Its lines come from a comparison, which the caller sets.
        auto report = std::make_unique<TRevisionReport>();
        Configure(*report, templatePath, nullptr, nullptr, {}, options, false);
        return report;
    }
    if (token.isEmpty()) {
        const auto builtIn = BuiltInReport(templatePath, options.role);
        if (!builtIn)
            return nullptr;
        token = builtIn->token;
        explanation = builtIn->explanation;
    }
    const TReportFactory& f = TReportFactory::Instance();
    // A token from an .rrd file may be unknown; this returns null where CreateReport would throw.
    if (!f.Contains(token))
        return nullptr;
    std::unique_ptr<TReportBase> report = f.CreateReport(token);
    Configure(*report, templatePath, nullptr, nullptr, {}, options, explanation);
    return report;
}

std::unique_ptr<TReportBase> CreateCheckReport(const QString& templatePath, TRVDataBase* tables,
                                               TRVXmlDataBase* project, const QString& sectionName,
                                               const TReportRunOptions& options) {
    auto report = std::make_unique<TCheckReport>();
    Configure(*report, templatePath, tables, project, sectionName, options, false);
    return report;
}

int RunReport(IChildD* projectWindow, TRVDataBase* tables, TRVXmlDataBase* project, const QString& token,
              const QString& templatePath, int listIndex, TReportMode mode, const QString& sectionName,
              const TReportRunOptions& options) {
    (void)projectWindow;
    const QString upper = token.toUpper();
    const TReportFactory& f = TReportFactory::Instance();
    if (!f.Contains(upper)) {
        Show(options, QFileInfo(templatePath).fileName() + QStringLiteral("报表数据集不存在！"), QStringLiteral("报表"));
        return 0;
    }
    const bool explanation = upper == QLatin1String("JBXXEX");
    // Design gets this maker along with the report, so it can create further ones configured
    // alike. It captures by reference and must not be kept beyond this call.
    const TReportMaker make = [&] {
        std::unique_ptr<TReportBase> r = f.CreateReport(upper);
        Configure(*r, templatePath, tables, project, sectionName, options, explanation);
        return r;
    };
    std::unique_ptr<TReportBase> report = make();
    // Design takes precedence over the mode, which isn't looked at in this case.
    if (options.customisation) {
        if (options.windows)
            options.windows->Design(*report, make);
        return 0;
    }
    // The explanation forms have only the window preview and print. previewAsPdf is ignored for
    // them, and both PDF modes return 0.
    if (explanation) {
        switch (mode) {
        case TReportMode::Preview:
            if (options.windows)
                options.windows->Preview(*report);
            return 0;
        case TReportMode::Print:
            return PrintMode(*report, listIndex, options);
        default:
            return 0;
        }
    }
    switch (mode) {
    case TReportMode::Preview:
        return PreviewMode(*report, options);
    case TReportMode::Print:
        return PrintMode(*report, listIndex, options);
    case TReportMode::PdfPreview:
        return PdfPreviewMode(*report, options);
    case TReportMode::PdfPrint:
        return PdfPrintMode(*report, options);
    }
    return 0;
}

int RunBuiltInReport(TRVDataBase* tables, TRVXmlDataBase* project, const QString& templatePath, int listIndex,
                     TReportMode mode, const QString& sectionName, const TReportRunOptions& options) {
    // Goes by the title alone, without reading an .rrd file. An unknown title returns 0 with no
    // message, unlike an unknown token in RunReport.
    const auto builtIn = BuiltInReport(templatePath, options.role);
    if (!builtIn)
        return 0;
    const TReportMaker make = [&] {
        std::unique_ptr<TReportBase> r = TReportFactory::Instance().CreateReport(builtIn->token);
        Configure(*r, templatePath, tables, project, sectionName, options, builtIn->explanation);
        return r;
    };
    std::unique_ptr<TReportBase> report = make();
    if (options.customisation) {
        if (options.windows)
            options.windows->Design(*report, make);
        return 0;
    }
    // Preview opens the window whatever previewAsPdf says, and the PDF modes fall through to the
    // final 0.
    if (mode == TReportMode::Preview) {
        if (options.windows)
            options.windows->Preview(*report);
        return 0;
    }
    if (mode == TReportMode::Print)
        return PrintMode(*report, listIndex, options);
    return 0;
}

// Reports failures by exception instead of message boxes, and writes to exactly the given path,
// without TPdfOutput's numbering.
int RenderReportPdf(const QString& templatePath, TRVDataBase* tables, TRVXmlDataBase* project,
                    const QString& sectionName, const QString& pdfPath, const TReportRunOptions& options) {
    const QString form = FormName(templatePath);
    if (!QFileInfo::exists(templatePath))
        throw Error(QStringLiteral("报表“%1”的模板不存在：%2").arg(form, templatePath));
    std::unique_ptr<TReportBase> report = CreateTemplateReport(templatePath, options);
    if (!report)
        throw Error(QFileInfo(templatePath).fileName() + QStringLiteral("报表数据集不存在！"));
    // CreateTemplateReport configured the report with null data, so these must be set before the
    // export.
    report->SetTables(tables);
    report->SetProject(project);
    report->SetSectionName(sectionName);
    try {
        return report->ExportPdf(pdfPath);
    } catch (const std::exception& e) {
        // Adds the form name, so that a failure among many reports can be traced to its template.
        // Passing both texts to one arg call keeps a "%1" inside either of them from being
        // replaced.
        throw Error(QStringLiteral("报表“%1”生成失败：%2").arg(form, QString::fromUtf8(e.what())));
    }
}

} // namespace ruvo
