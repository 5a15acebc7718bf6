#pragma once
// The document PDF of a tender or bid file, built headless: every form of the role for the project and
// for each single project, rendered to PDF in report-number order, merged with the description PDF, the
// bid letter appendix and the other-specialty PDFs, with a two-level outline of the forms.

#include "bid_document_catalogue.h"
#include "report_factory.h"
#include "rv_database.h"
#include "sprj_data.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

namespace ruvo {

class IChildD;
class IReportWindows;
class IUserInteraction;
class TRVXmlDataBase;

// One form of one single project to be written as PDF.
struct TReportPdfJob {
    QString name;         // the report name, "表3-1 封面"
    QString templatePath; // the ".fr3" file
    TRVDataBase* tables = nullptr;
    TRVXmlDataBase* project = nullptr;
    QString sectionName;  // the single project's name
};

// Writes a form to `pdfPath` and returns its pages; throws Error when it cannot.
using TReportPdfRenderer = std::function<int(const TReportPdfJob& job, const QString& pdfPath)>;

struct TBidDocumentContext {
    QString programFolder; // ends with '/'
    QString stateFolder;   // ends with '/'; holds 我的工程/; empty: the program folder
    bool isTender = false;
    bool BZSM = false;  // Setting.ini [Set] BZSM: the description PDF leads the document
    bool TBHFL = false; // Setting.ini [Set] TBHFL: the bid letter appendix follows the second file
    bool groupUnitAnalyses = false; // Setting.ini [Set] GroupUnitAnalyses (单价计算表)
    IChildD* projectWindow = nullptr;
    TSPrjList* singleProjects = nullptr;
    TRVXmlDataBase* project = nullptr;
    QString projectName;      // the attributes' project name: watermark of the tender's other-specialty PDFs
    QColor watermarkColor = ProgramWatermarkColor();
    IUserInteraction* ui = nullptr;        // failure messages; none: not shown
    IReportWindows* windows = nullptr;     // the PDF viewer of MergeOtherSpecialtyPdf modes 1 and 2
    ProgressCallback progress;             // (step, steps, caption)
    TReportPdfRenderer renderer;           // empty: the report factory's renderer
};

class TBidDocument {
public:
    explicit TBidDocument(TBidDocumentContext context);

    QString WorkFolder() const;   // 我的工程/
    // The full lists of the print window: tender forms and bid forms (with the other-specialty item
    // when the project has other-specialty rows), each sorted by report number.
    QStringList TenderReports() const;
    QStringList BidReports() const;

    // Builds 我的工程/OtherPrj.PDF from the other-specialty rows' files (an earlier one is removed first);
    // mode 1 or 2 then shows it, 3 only builds it. True when nothing failed, also when there are no rows.
    bool MergeOtherSpecialtyPdf(int mode);

    // Writes the whole document to `pdfPath`. False after a message when a form cannot be written
    // (the message names it), a PDF to include is missing, or merging fails; the scratch files are
    // removed in every case.
    bool AssembleBidPdf(const QString& pdfPath);

    // The last failure's text, as shown.
    const QString& LastError() const { return lastError_; }

private:
    bool Fail(const QString& text, const QString& caption = QStringLiteral("提示"));
    void Progress(int step, const QString& caption);

    TBidDocumentContext ctx_;
    int steps_ = 3;
    QString lastError_;
};

// The entry of generation: the document PDF for the package at `outputPath` is written to the work
// folder as its base name + ".pdf" (and remembered as the current bid PDF). False when `outputPath`
// is empty or the assembly fails.
bool BuildBidDocumentPdf(const TBidDocumentContext& context, const QString& outputPath);

// The PDF of the last BuildBidDocumentPdf of the run.
QString CurrentBidPdf();

} // namespace ruvo
