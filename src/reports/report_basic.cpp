/*
 * Copies one project table row by row into the main dataset, for the basic-information and the
 * rate reports. Both go through CopyTable and differ in the table and column set they name. The
 * explanation texts take another way: TemplateLoaded, which Prepare calls before the dataset is
 * built, writes them straight into the loaded template.
 */
#include "report_basic.h"

#include "program_folder.h"
#include "report_columns.h"
#include "rv_database.h"

#include <QDir>

namespace ruvo {

namespace {

// Every row of one table into a dataset of the given columns, blank rows when the table is empty.
void CopyTable(TReportBase& report, TableId id, void (*define)(TReportDataSet&), int blankRows) {
    TReportDataSet& ds = report.DataSet();
    // The columns come first, since the blank rows and the column map both work on the dataset as
    // defined here.
    define(ds);
    TDataList* list = report.Tables() ? report.Tables()->List(id) : nullptr;
    if (RowCount(list) == 0) {
        AppendBlankRows(ds, blankRows);
        return;
    }
    const TColumnMap map(ds, list->Type());
    for (int i = 0; i < list->Count(); ++i)
        map.Append(ds, *list->Items(i));
}

// Compares the cleaned text without touching the disk, so "a//b/../c" equals "a/c".
bool SamePath(const QString& a, const QString& b) { return QDir::cleanPath(a) == QDir::cleanPath(b); }

} // namespace

void TJBXXReport::BuildDataSet() { CopyTable(*this, TableId::JBXX, columns::JBXX, 21); }

void TJBXXReport::TemplateLoaded(TReportTemplate& loaded) {
    if (!explanation_)
        return;
    const QString folder = ProgramFolder() + QStringLiteral("招标报表/");
    QString text;
    if (SamePath(TemplatePath(), folder + QStringLiteral("表2-2 填表说明.fr3")))
        text = fillInstructions_;
    else if (SamePath(TemplatePath(), folder + QStringLiteral("表2-3 总说明.fr3")))
        text = generalInstructions_;
    else
        return;
    // Changes the template in memory only; each memo of that name on any page gets the text.
    for (TReportPage& page : loaded.pages)
        for (TReportBand& band : page.bands)
            for (TReportView& view : band.views)
                if (view.kind == TViewKind::Memo && view.name == QLatin1String("Rich1")) {
                    // The user's text, brackets and all, is not a memo expression.
                    view.text = text + QStringLiteral("\r\n");
                    view.allowExpressions = false;
                }
}

void TFeeCalReport::BuildDataSet() { CopyTable(*this, TableId::FLSZ, columns::Fee, 21); }

} // namespace ruvo
