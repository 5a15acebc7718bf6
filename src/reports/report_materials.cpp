/*
 * Fills the main dataset of each labour-material-machine report from one source table or two.
 * Every BuildDataSet declares the material columns first and then tests the row count: an absent
 * or empty table gives a fixed number of blank rows, otherwise its rows are copied through a
 * column map that renames some fields and leaves a chosen set of columns empty. Rows land in the
 * dataset in the order of the calls.
 */
#include "report_materials.h"

#include "report_columns.h"
#include "rv_database.h"

namespace ruvo {

namespace {

const QHash<QString, QString>& MaterialRenames() {
    static const QHash<QString, QString> renames{{QStringLiteral("IsZBCL"), QStringLiteral("招标提供的材料")},
                                                 {QStringLiteral("IsPSCLORSB"), QStringLiteral("参与评审的材料或设备")}};
    return renames;
}

// Decodes the literals as UTF-8, so the compiler must store them as UTF-8 too, or the Chinese
// names would match no column.
QSet<QString> Names(std::initializer_list<const char*> names) {
    QSet<QString> s;
    for (const char* n : names)
        s.insert(QString::fromUtf8(n));
    return s;
}

const QSet<QString>& JgclEmpty() {
    static const QSet<QString> s = Names({"单价", "限价", "材料补差", "IsZBCL", "IsPSCLORSB"});
    return s;
}

const QSet<QString>& CjhzEmpty() {
    static const QSet<QString> s = Names({"供应单价", "预算价", "供应条件", "IsZBCL", "IsPSCLORSB"});
    return s;
}

} // namespace

int TRCJBaseReport::SourceRows(TableId id) const { return RowCount(Tables() ? Tables()->List(id) : nullptr); }

// A null `take` keeps every row. It is a plain function pointer, so a lambda passed here cannot
// capture anything. An absent table adds nothing, not even blank rows.
void TRCJBaseReport::AppendTable(TableId id, const QSet<QString>& empty, bool (*take)(const TDataItem&)) {
    TDataList* list = Tables() ? Tables()->List(id) : nullptr;
    if (!list)
        return;
    TReportDataSet& ds = DataSet();
    const TColumnMap map(ds, list->Type(), MaterialRenames(), empty);
    for (int i = 0; i < list->Count(); ++i)
        if (!take || take(*list->Items(i)))
            map.Append(ds, *list->Items(i));
}

void TRCJBaseReport::AppendBlank(int count, bool electric) {
    if (electric)
        AppendBlankRows(DataSet(), count, QStringLiteral("特材"), QStringLiteral("电"));
    else
        AppendBlankRows(DataSet(), count);
}

void TZYCLReport::BuildDataSet() {
    columns::Material(DataSet());
    if (SourceRows(TableId::ZYCL) == 0)
        return AppendBlank(16, false);
    AppendTable(TableId::ZYCL, Names({"供应单价", "预算价", "供应条件", "人材机类别"}));
}

void TCJHZReport::BuildDataSet() {
    columns::Material(DataSet());
    if (SourceRows(TableId::CJHZ) == 0)
        return AppendBlank(21, true);
    AppendTable(TableId::CJHZ, CjhzEmpty());
}

void TDFSReport::BuildDataSet() {
    columns::Material(DataSet());
    // Counts the whole summary, not the marked rows: blank rows appear only when the table itself
    // is empty.
    if (SourceRows(TableId::CJHZ) == 0)
        return AppendBlank(15, true);
    AppendTable(TableId::CJHZ, CjhzEmpty(),
                [](const TDataItem& row) { return row.Flag(row.FieldNamed("ResourceMark")); });
}

void TJGCLReport::BuildDataSet() {
    columns::Material(DataSet());
    if (SourceRows(TableId::JGCL) == 0)
        return AppendBlank(16, false);
    AppendTable(TableId::JGCL, JgclEmpty());
}

void TJGJXReport::BuildDataSet() {
    columns::Material(DataSet());
    if (SourceRows(TableId::JGJX) == 0)
        return AppendBlank(21, false);
    AppendTable(TableId::JGJX,
                Names({"材料补差", "特材", "供应单价", "预算价", "供应条件", "人材机类别", "IsZBCL", "IsPSCLORSB"}));
}

void TJGCLANDJGJX::BuildDataSet() {
    columns::Material(DataSet());
    // Only the materials decide about blank rows. With no materials and 3 machines the dataset
    // gets 21 blank rows and then the 3 machines.
    if (SourceRows(TableId::JGCL) == 0)
        AppendBlank(21, false);
    else
        AppendTable(TableId::JGCL, JgclEmpty());
    AppendTable(TableId::JGJX, JgclEmpty());
}

} // namespace ruvo
