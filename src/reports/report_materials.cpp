#include "report_materials.h"

#include "report_columns.h"
#include "null_number.h"
#include "rv_database.h"

#include <map>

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

namespace {

// The calculation table that prices a marked basic resource, told by its name: electricity, wind
// (compressed air), water, else sand and gravel.
TableId CalculationOf(const QString& name) {
    if (name.contains(u'电'))
        return TableId::DDJ;
    if (name.contains(u'风'))
        return TableId::FDJ;
    if (name.contains(u'水') && !name.contains(QStringLiteral("水泥")))
        return TableId::SDJ;
    return TableId::SSL;
}

struct CostSplit {
    double labour = 0, material = 0, machine = 0;
    bool any = false;
};

// The labour, material and machine lines of a calculation table, told by their names (人工费, 材料费,
// 机械费 or 机械使用费: a product such as 人工砂 is not a labour line).
CostSplit SplitOf(const TDataList* list) {
    CostSplit split;
    if (!list)
        return split;
    for (int i = 0; i < list->Count(); ++i) {
        const TDataItem& row = *list->Items(i);
        const QString name = row.Text("名称");
        const double amount = AmountOf(row.Number("合计"));
        double* into = name.contains(QStringLiteral("人工费"))   ? &split.labour
                       : name.contains(QStringLiteral("材料费")) ? &split.material
                       : name.contains(QStringLiteral("机械费")) || name.contains(QStringLiteral("机械使用费"))
                           ? &split.machine
                           : nullptr;
        if (into) {
            *into += amount;
            split.any = true;
        }
    }
    return split;
}

} // namespace

void TDFSReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    columns::Material(ds);
    for (const char* c : {"人工费", "材料费", "机械使用费"})
        ds.AddField(QString::fromUtf8(c), TReportFieldType::Number);
    if (SourceRows(TableId::CJHZ) == 0)
        return AppendBlank(15, true);
    const auto marked = [](const TDataItem& row) { return row.Flag("ResourceMark"); };
    AppendTable(TableId::CJHZ, CjhzEmpty(), marked);
    // The form numbers its own rows: the summary's numbers of the few marked resources (1, 6, 11 …)
    // would read as rows left out.
    const int number = ds.FieldIndex(QStringLiteral("序号"));
    for (int r = 0; r < ds.RowCount(); ++r)
        ds.SetValue(r, number, QString::number(r + 1));

    // Each basic price with the labour/material/machine lines of the table that computes it. A
    // table shared by several marked resources (two kinds of sand priced in one table) cannot say
    // which line belongs to which, so those rows leave the split empty rather than repeat it.
    std::map<TableId, int> users;
    for (int r = 0; r < ds.RowCount(); ++r)
        ++users[CalculationOf(ds.Value(r, QStringLiteral("材料名称")).toString())];
    for (int r = 0; r < ds.RowCount(); ++r) {
        const TableId calc = CalculationOf(ds.Value(r, QStringLiteral("材料名称")).toString());
        if (users[calc] != 1 || !Tables())
            continue;
        const CostSplit split = SplitOf(Tables()->List(calc));
        if (!split.any)
            continue;
        ds.SetValue(r, ds.FieldIndex(QStringLiteral("人工费")), split.labour);
        ds.SetValue(r, ds.FieldIndex(QStringLiteral("材料费")), split.material);
        ds.SetValue(r, ds.FieldIndex(QStringLiteral("机械使用费")), split.machine);
    }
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
