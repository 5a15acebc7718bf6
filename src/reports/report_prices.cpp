/*
 * Builds the price reports by declaring a dataset's columns and then copying a table into it row
 * by row. The plain reports print one table, or 21 blank rows when it is empty. The reports with
 * materials fill two datasets: the main one, with 11 blank rows as its fallback, and the price
 * dataset, which simply stays without rows when its table is empty.
 */
#include "report_prices.h"

#include "report_columns.h"
#include "rv_database.h"

#include <QHash>

namespace ruvo {

namespace {

TDataList* ListOf(const TReportBase& r, TableId id) { return r.Tables() ? r.Tables()->List(id) : nullptr; }

// The row count is tested first because `list` may be null, and `list->Type()` needs a real list.
void CopyAll(TReportDataSet& ds, const TDataList* list, const QHash<QString, QString>& renames = {}) {
    if (RowCount(list) == 0)
        return;
    const TColumnMap map(ds, list->Type(), renames);
    for (int i = 0; i < list->Count(); ++i)
        map.Append(ds, *list->Items(i));
}

void CopyOrBlank(TReportDataSet& ds, const TDataList* list, int blankRows) {
    if (RowCount(list) == 0)
        AppendBlankRows(ds, blankRows);
    else
        CopyAll(ds, list);
}

} // namespace

void TFSDReport::BuildDataSet() {
    columns::UnitPrice(DataSet());
    CopyOrBlank(DataSet(), ListOf(*this, table_), 21);
}

void TSSLReport::BuildDataSet() {
    columns::SandGravel(DataSet());
    CopyOrBlank(DataSet(), ListOf(*this, TableId::SSL), 21);
}

void TSSLGXReport::BuildDataSet() {
    columns::SandProcess(DataSet());
    CopyOrBlank(DataSet(), ListOf(*this, TableId::SSLGX), 21);
}

// The dataset stays with the base class and only its address is kept here, so that address must
// hold for the life of the report.
TOthersReport::TOthersReport() : price_(&AddDataSet(QStringLiteral("frxDatasetPrice"))) {}

void TConstructReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    columns::MachineShift(ds);
    columns::MachinePrice(Price());
    const TDataList* shifts = ListOf(*this, TableId::JXTB);
    if (RowCount(shifts) == 0) {
        AppendBlankRows(ds, 11);
    } else {
        const TColumnMap map(ds, shifts->Type());
        for (int i = 0; i < shifts->Count(); ++i) {
            const TDataItem& row = *shifts->Items(i);
            map.Append(ds, row);
            const QString name = row.Text("机械名称");
            // Overwrites the copied name with the part before the first '#': "A#B" prints as "A".
            // Without a '#' indexOf gives -1 and the whole name stays. SetValue works on the row
            // just appended, so it has to follow Append.
            ds.SetValue(QStringLiteral("机械名称"), name.left(name.indexOf(u'#') < 0 ? name.size() : name.indexOf(u'#')));
        }
    }
    CopyAll(Price(), ListOf(*this, TableId::JXTBCL));
}

void TPHBReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    columns::MixProportion(ds);
    columns::MixPrice(Price());
    const TDataList* mixes = ListOf(*this, TableId::PHB);
    if (RowCount(mixes) == 0)
        AppendBlankRows(ds, 11);
    else
        CopyAll(ds, mixes,
                {{QStringLiteral("粉煤灰"), QStringLiteral("掺合料")},
                 {QStringLiteral("粉煤灰费用"), QStringLiteral("掺合料费用")}});

    // Material names come from the summary; the first row of a code names it.
    QHash<QString, QString> names;
    const TDataList* summary = ListOf(*this, TableId::CJHZ);
    // Runs backwards because insert replaces an earlier entry: if rows 0 and 5 share a code, row 5
    // goes in first and row 0 then overwrites it. An absent summary starts the loop at -1, and the
    // names stay empty.
    for (int i = RowCount(summary) - 1; i >= 0; --i)
        names.insert(summary->Items(i)->Text("编码"), summary->Items(i)->Text("材料名称"));
    const TDataList* materials = ListOf(*this, TableId::PHBCL);
    if (RowCount(materials) == 0)
        return;
    TReportDataSet& price = Price();
    // 名称 is kept out of the map because the loop sets it from `names`; a code that the summary
    // lacks gets an empty name.
    const TColumnMap map(price, materials->Type(), {{QStringLiteral("补差"), QStringLiteral("材料补差")}},
                         {QStringLiteral("名称")});
    for (int i = 0; i < materials->Count(); ++i) {
        const TDataItem& row = *materials->Items(i);
        map.Append(price, row);
        price.SetValue(QStringLiteral("名称"), names.value(row.Text("编码")));
    }
}

} // namespace ruvo
