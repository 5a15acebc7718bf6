#pragma once
// A report run: the template, the report variables, the datasets a subclass fills, layout and output.
// Subclasses define the columns and rows in BuildDataSet; SetVariables sets "BDMC" and one variable
// per basic-information row that has a 引用号.

#include "report_dataset.h"
#include "report_expression.h"
#include "report_layout.h"
#include "report_template.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>


namespace ruvo {

class TRVDataBase;
class TRVXmlDataBase;

class TReportBase {
public:
    TReportBase();
    virtual ~TReportBase();
    TReportBase(const TReportBase&) = delete;
    TReportBase& operator=(const TReportBase&) = delete;

    void SetTemplatePath(const QString& path) { templatePath_ = path; }
    const QString& TemplatePath() const { return templatePath_; }
    // The current single project's tables and the project record set; not owned.
    void SetTables(TRVDataBase* tables) { tables_ = tables; }
    TRVDataBase* Tables() const { return tables_; }
    void SetProject(TRVXmlDataBase* project) { project_ = project; }
    TRVXmlDataBase* Project() const { return project_; }
    void SetSectionName(const QString& name) { sectionName_ = name; }
    const QString& SectionName() const { return sectionName_; }
    // Text of the background picture; empty (the default) leaves the pictures as the template has them.
    void SetWatermarkText(const QString& text) { watermarkText_ = text; }
    const QString& WatermarkText() const { return watermarkText_; }
    void SetWatermarkColor(const QColor& c) { watermarkColor_ = c; }

    // The main dataset, addressed as "Dataset" by every template.
    TReportDataSet& DataSet() { return *dataSets_.front(); }
    // A further dataset (details, prices) owned by the report.
    TReportDataSet& AddDataSet(const QString& userName);
    TReportDataSet* FindDataSet(const QString& userName);
    TReportVariables& Variables() { return variables_; }

    // "BDMC" is the section name and each basic-information row with a 引用号 gives the variable of that
    // name its 内容; values are quoted so they print as they are.
    virtual void SetVariables();
    // Defines and fills the datasets. The base has none: running it throws Error.
    virtual void BuildDataSet();
    // Called by Prepare right after the template is read, before the variables and datasets; a report
    // may fill template objects here.
    virtual void TemplateLoaded(TReportTemplate& loaded) { (void)loaded; }

    // Common preparation and layout: loads the template (throws Error when missing or unreadable, with
    // `missingMessage` as the text when given), draws the background picture, sets the variables,
    // builds the datasets and lays the pages out. Expression problems are logged, not fatal.
    TLaidOutReport Prepare(const QString& missingMessage = {});
    // PDF output: prepares and writes the file. Returns the number of pages.
    int ExportPdf(const QString& pdfPath);

    const TReportTemplate& Template() const { return template_; }
    // Messages of the last Prepare: skipped template objects and expression errors.
    const QStringList& Messages() const { return messages_; }
    // The watermark image for a page of `widthUnits` × `heightUnits`.
    QImage BackgroundPicture(double widthUnits, double heightUnits) const;

private:
    void Log(const QString& text);

    QString templatePath_;
    TRVDataBase* tables_ = nullptr;
    TRVXmlDataBase* project_ = nullptr;
    QString sectionName_;
    QString watermarkText_;
    QColor watermarkColor_ = QColor(128, 128, 128);
    std::vector<std::unique_ptr<TReportDataSet>> dataSets_;
    TReportVariables variables_;
    TReportTemplate template_;
    QStringList messages_;
};

} // namespace ruvo
