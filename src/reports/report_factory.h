#pragma once
// The report registry: dataset tokens ("JZGC", "GCLQD" …) mapped to report classes, the token files
// beside the templates (".rrd"), the built-in titles of templates without a token, and the runs of a
// report in its modes. Windows (preview, designer, PDF viewer) belong to the desktop program: it
// implements IReportWindows; every other mode works headless.

#include "ichildd.h"
#include "report_base.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;

namespace ruvo {

class IChildD;
class IUserInteraction;
struct TCheckResultsEntry;

// Run modes, numbered as the print window passes them.
enum class TReportMode : int { Preview = 0, Print = 1, PdfPreview = 2, PdfPrint = 3 };

// Which set of built-in titles applies to a template without a token.
enum class TReportRole { Auto, Tender, Bid };

// The watermark colour of the run's reports (the print window's swatch); grey until changed, kept for
// the rest of the run.
QColor ProgramWatermarkColor();
void SetProgramWatermarkColor(const QColor& color);

// A fresh report like the one being designed, for each render of the designer's preview.
using TReportMaker = std::function<std::unique_ptr<TReportBase>()>;

// The windows a report run may open; the desktop program implements them.
class IReportWindows {
public:
    virtual ~IReportWindows() = default;
    // The preview window on a report given its template, tables and project; the window prepares it
    // (TReportBase::Prepare) and may print from the preview.
    virtual void Preview(TReportBase& report) = 0;
    // The designer on the report's template; a missing template is created at its path when saved.
    // `remake` gives a report configured like `report` for each preview of the edited template.
    virtual void Design(TReportBase& report, const TReportMaker& remake) = 0;
    // The PDF viewer, modal, in view mode.
    virtual void ShowPdf(const QString& pdfPath) = 0;
    // Prints the prepared pages; with `askPrinter` (the first report of a run) the print dialog comes
    // first, later reports go to the printer chosen there. False when the user cancels.
    virtual bool Print(const TLaidOutReport& report, bool askPrinter) = 0;
};

// The numbered PDF files of one run ("1.pdf", "2.pdf" …) in a private scratch folder removed with the
// object, and the list of files produced so far.
class TPdfOutput {
public:
    // `folder` empty: a fresh temporary folder owned by this object.
    explicit TPdfOutput(const QString& folder = {});
    ~TPdfOutput();
    TPdfOutput(const TPdfOutput&) = delete;
    TPdfOutput& operator=(const TPdfOutput&) = delete;

    // Folder of the numbered files, ending with '/'; empty when no folder could be made.
    QString Folder() const { return folder_; }
    // The path the next file gets: the counter plus one and ".pdf".
    QString NextPath() const;
    // Records a finished file: appends it to the list and counts it.
    void Produced(const QString& path);
    int Counter() const { return counter_; }
    const QStringList& Files() const { return files_; }
    // Forgets the files and restarts the counter (the print window does so before a preview).
    void Reset();

private:
    std::unique_ptr<QTemporaryDir> owned_;
    QString folder_;
    int counter_ = 0;
    QStringList files_;
};

// Everything a run needs beyond the project: all optional, defaults run headless.
struct TReportRunOptions {
    IUserInteraction* ui = nullptr;     // messages ("…报表数据集不存在！", missing templates); none: not shown
    IReportWindows* windows = nullptr;  // preview, designer, viewer, printer; none: those runs do nothing
    TPdfOutput* pdfOutput = nullptr;    // numbered files of PDF preview and PDF print; none: a private one per run
    bool customisation = false;         // the customisation state: every run opens the designer
    bool previewAsPdf = false;          // Setting.ini [Set] BZSM: previews go through a PDF
    TReportRole role = TReportRole::Auto; // Auto: "招标报表" folder → tender, else bid
    QString watermarkText;
    QColor watermarkColor = ProgramWatermarkColor();
    // The explanation texts of "表2-2 填表说明" (the bid explanation) and "表2-3 总说明" (the tender
    // explanation): given here, or else asked of the project window.
    QString fillInstructions;
    QString generalInstructions;
    IChildD* projectWindow = nullptr;
    // The check results for the compliance-check report; none: the process-wide registry.
    const std::vector<TCheckResultsEntry>* checkResults = nullptr;
    bool isTender = false;              // role of the program (rule files of the check report)
    bool groupUnitAnalyses = false;     // Setting.ini [Set] GroupUnitAnalyses (单价计算表)
};

using TReportClass = std::function<std::unique_ptr<TReportBase>()>;

struct TPair {
    QString token;
    TReportClass reportClass;
    QString description;
};

class TReportFactory {
public:
    // The one registry of the program, with its 32 tokens registered in order.
    static TReportFactory& Instance();

    // Appends a pair; duplicates are not checked (the first one wins on lookup).
    void RegisterReport(const QString& token, TReportClass reportClass, const QString& description);
    int Count() const { return int(pairs_.size()); }
    TPair Item(int index) const { return pairs_.at(std::size_t(index)); }
    // Exact, case-sensitive token comparison.
    bool Contains(const QString& token) const;
    // Constructs the report of the first pair with that token; none: Error "Impl [token] not exist.".
    std::unique_ptr<TReportBase> CreateReport(const QString& token) const;

private:
    std::vector<TPair> pairs_;
};

// The token of a template: INI section "DataSet", key "Token" of the file beside it with the extension
// ".rrd"; empty when there is no such file or key.
QString ReadReportToken(const QString& templatePath);

// What runs a template without a token: its title (the name after the first space) looked up in the
// role's built-in table. Nothing for an unknown title.
struct TBuiltInReport {
    QString token;           // the dataset token of the class
    bool explanation = false; // the explanation-text variant of the JBXX report
};
std::optional<TBuiltInReport> BuiltInReport(const QString& templatePath, TReportRole role);

// The report of one template: token file first, else the built-in title ("符合性检查报表" is the check
// report). Nothing when neither names one. The report has its template path set; the explanation variant is prepared for its texts.
std::unique_ptr<TReportBase> CreateTemplateReport(const QString& templatePath, const TReportRunOptions& options);

// The compliance-check report on `templatePath`, its findings from `options.checkResults` (or the
// process-wide results) described from the role's rule files.
std::unique_ptr<TReportBase> CreateCheckReport(const QString& templatePath, TRVDataBase* tables,
                                               TRVXmlDataBase* project, const QString& sectionName,
                                               const TReportRunOptions& options = {});

// Runs one report as the print window does (`token` from the token file, compared after upper-casing).
// An unknown token shows "<file name>报表数据集不存在！" and runs nothing. Modes 2 and 3 write the next
// numbered file of the run's PDF output. Returns the pages produced (0 when nothing was printed or
// written). Errors of the run are thrown as Error.
int RunReport(IChildD* projectWindow, TRVDataBase* tables, TRVXmlDataBase* project, const QString& token,
              const QString& templatePath, int listIndex, TReportMode mode, const QString& sectionName,
              const TReportRunOptions& options = {});

// Runs a template without a token through the built-in titles: designer in the customisation state,
// mode 0 previews, mode 1 prints; the PDF modes run nothing. Returns pages printed.
int RunBuiltInReport(TRVDataBase* tables, TRVXmlDataBase* project, const QString& templatePath, int listIndex,
                     TReportMode mode, const QString& sectionName, const TReportRunOptions& options = {});

// Renders one report of one single project to `pdfPath`: the template's token (token file, else its
// built-in title) picks the report. Returns the number of pages. Throws Error naming the form (the
// template's file name without ".fr3") when the template is missing, names no dataset, or fails.
int RenderReportPdf(const QString& templatePath, TRVDataBase* tables, TRVXmlDataBase* project,
                    const QString& sectionName, const QString& pdfPath, const TReportRunOptions& options = {});

} // namespace ruvo
