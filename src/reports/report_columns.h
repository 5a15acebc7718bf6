#pragma once
// Column sets of the report datasets and the copying of table rows into them. A dataset column takes
// the value of the source field of the same caption unless the caller renames or leaves it out.

#include "report_dataset.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <initializer_list>
#include <vector>

namespace ruvo {

class TDataItem;
class TDataList;
struct FieldDef;
struct RecordType;

struct TColumn {
    const char* name; // UTF-8
    TReportFieldType type = TReportFieldType::Text;
    int size = 255;
};

void DefineColumns(TReportDataSet& ds, std::initializer_list<TColumn> columns);

// The column sets shared by several reports.
namespace columns {
void JBXX(TReportDataSet& ds);
void Fee(TReportDataSet& ds);
void Material(TReportDataSet& ds);
void Summary(TReportDataSet& ds);
void UnitPrice(TReportDataSet& ds);
void SandGravel(TReportDataSet& ds);
void SandProcess(TReportDataSet& ds);
void LabourBudget(TReportDataSet& ds);
void Check(TReportDataSet& ds);
void Boq(TReportDataSet& ds);
void QuotaContent(TReportDataSet& ds);
void QuotaFee(TReportDataSet& ds);
void MachineShift(TReportDataSet& ds);
void MachinePrice(TReportDataSet& ds);
void MixProportion(TReportDataSet& ds);
void MixPrice(TReportDataSet& ds);
} // namespace columns

// Which source field fills each column of a dataset, worked out once per record type.
class TColumnMap {
public:
    // `renames`: dataset column → source caption; `skipped`: columns that stay empty.
    TColumnMap(const TReportDataSet& ds, const RecordType& type, const QHash<QString, QString>& renames = {},
               const QSet<QString>& skipped = {});
    // Fills the dataset's last row from `row` ("UID" is the row's GUID in registry form).
    void Copy(TReportDataSet& ds, const TDataItem& row) const;
    // Appends a row and fills it.
    void Append(TReportDataSet& ds, const TDataItem& row) const {
        ds.Append();
        Copy(ds, row);
    }

private:
    std::vector<std::pair<int, const FieldDef*>> fields_; // dataset column, source field
};

// Appends `count` empty rows; `field`, when given, gets `value` in each.
void AppendBlankRows(TReportDataSet& ds, int count, const QString& field = {}, const QVariant& value = {});

// Numbers by caption for the computed columns, where an empty number (NullNumber) reads as 0.
double RowNumber(const TDataItem& row, const char* caption);
int RowInteger(const TDataItem& row, const char* caption);

// Rows of a list, empty for a missing list.
int RowCount(const TDataList* list);

// The shortest decimal text that reads back as `v` (no exponent): 0.5, 35.5, 12.
QString ShortNumberText(double v);

} // namespace ruvo
