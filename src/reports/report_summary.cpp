/*
 * Builds the summary reports and the labour budget by copying their main table in order, or adding
 * 21 blank rows when it is empty. The project summaries also add division rows from other tables
 * right behind the row they belong to, recognised by its 引用号. Rows are added at the end of the
 * dataset, so such extras must be written while the loop still stands on their heading. The
 * sporadic work report instead settles its row order in a list of pointers before it writes
 * anything.
 */
#include "report_summary.h"

#include "report_boq.h"
#include "report_columns.h"
#include "rv_database.h"

namespace ruvo {

namespace {

TDataList* ListOf(const TReportBase& r, TableId id) { return r.Tables() ? r.Tables()->List(id) : nullptr; }

// A division row of a BOQ module as a summary row.
void AppendDivision(TReportDataSet& ds, const TDataItem& row, const QVariant& number, const QVariant& total,
                    const QString& ref, int level) {
    // Starts the row that the SetValue calls below fill. Number, total, reference and level come
    // from the caller because the two project summaries choose them differently.
    ds.Append();
    ds.SetValue(QStringLiteral("序号"), number);
    ds.SetValue(QStringLiteral("项目名称"), row.Text("项目名称"));
    ds.SetValue(QStringLiteral("单位"), row.Text("单位"));
    ds.SetValue(QStringLiteral("备注"), row.Text("备注"));
    ds.SetValue(QStringLiteral("合计"), total);
    ds.SetValue(QStringLiteral("引用号"), ref);
    ds.SetValue(QStringLiteral("型号规格"), row.Text("项目特征"));
    ds.SetValue(QStringLiteral("Level"), level);
}

// Kind below 7: the codes 1 … 6, and the names 根 and 部 that stand for them.
bool AboveItems(const QString& kind) {
    // A kind with a numeric code is decided by that code alone: "3" is accepted and "7" refused.
    // Only a kind without a code is compared by name.
    if (const auto code = KindCode(kind))
        return *code < 7;
    const QString k = kind.trimmed();
    return k == QStringLiteral("根") || k == QStringLiteral("部");
}

// Whether the summary row at `i` has rows of its own below it (the next row sits a level deeper): a
// summary taken from priced data carries its divisions itself, and adding them again would list each
// division twice and double the section on paper.
bool HoldsItsChildren(const TDataList& summary, int i) {
    if (i + 1 >= summary.Count())
        return false;
    const TDataItem& row = *summary.Items(i);
    const TDataItem& next = *summary.Items(i + 1);
    const FieldDef& level = row.FieldNamed("Level");
    // Looks only at the row directly below: levels 1, 2 mean that the row has children, levels 1,
    // 1 that it has none.
    return next.Integer(level) > row.Integer(level);
}

} // namespace

void TGCHZReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    columns::Summary(ds);
    const TDataList* list = ListOf(*this, TableId::GCHZ);
    if (RowCount(list) == 0)
        return AppendBlankRows(ds, 21);
    const TColumnMap map(ds, list->Type());
    const TDataList* civil = ListOf(*this, TableId::JZGC);
    for (int i = 0; i < list->Count(); ++i) {
        const TDataItem& row = *list->Items(i);
        map.Append(ds, row);
        // Skips the divisions both for other rows and for a heading whose divisions are already in
        // the list.
        if (row.Text("引用号") != QLatin1String("YSST_JZBF_HJ") || HoldsItsChildren(*list, i))
            continue;
        int number = 0;
        for (int j = 0; j < RowCount(civil); ++j) {
            const TDataItem& division = *civil->Items(j);
            if (division.Text("类别") != QLatin1String("2"))
                continue;
            // Numbers only the divisions it prints, so kinds 2, 7, 7, 2 give 1 and 2. The total
            // joins both amounts: 1000 in 建安合价 and 200 in 设备费合价 give 1200.
            AppendDivision(ds, division, QString::number(++number),
                           RowNumber(division, "建安合价") + RowNumber(division, "设备费合价"),
                           division.Text("变量"), 2);
        }
    }
}

void TQTXMReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    columns::Summary(ds);
    const TDataList* list = ListOf(*this, TableId::QTXM);
    if (RowCount(list) == 0)
        return AppendBlankRows(ds, 21);
    const TColumnMap map(ds, list->Type());
    for (int i = 0; i < list->Count(); ++i)
        map.Append(ds, *list->Items(i));
}

void TLXXMReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    columns::Summary(ds);
    const TDataList* list = ListOf(*this, TableId::LXXM);
    if (RowCount(list) == 0)
        return AppendBlankRows(ds, 21);
    // Rows first as a plan (null: an empty row), since the empty rows go between table rows.
    std::vector<const TDataItem*> plan;
    // The plan borrows the rows; they stay owned by the table.
    for (int i = 0; i < list->Count(); ++i)
        plan.push_back(list->Items(i));
    // Gives the first match in the plan as it stands now, passing over empty rows. Each insertion
    // shifts the rows behind it, so a position must be looked up again and not kept.
    auto find = [&plan](const QString& name) -> int {
        for (std::size_t i = 0; i < plan.size(); ++i)
            if (plan[i] && plan[i]->Text("项目名称") == name)
                return int(i);
        return -1;
    };
    // A section is empty when its heading is followed at once by the next section's heading. With
    // 人工 at 0 and 材料 at 1, the two empty rows take 1 and 2 and 材料 moves to 3. A heading that is
    // absent or last changes nothing.
    auto emptySection = [&](const QString& heading, const QString& nextRef) {
        const int at = find(heading);
        if (at < 0 || at + 1 >= int(plan.size()) || !plan[std::size_t(at) + 1])
            return;
        if (plan[std::size_t(at) + 1]->Text("引用号") == nextRef)
            plan.insert(plan.begin() + at + 1, 2, nullptr);
    };
    emptySection(QStringLiteral("人工"), QStringLiteral("YSST_LXGZ_CL"));
    emptySection(QStringLiteral("材料"), QStringLiteral("YSST_LXGZ_JX"));
    // No section follows 机械, so here empty means that the heading is the last row. An absent
    // heading gives -1, which cannot match because the plan holds at least one row.
    if (find(QStringLiteral("机械")) == int(plan.size()) - 1)
        plan.insert(plan.end(), 2, nullptr);

    const TColumnMap map(ds, list->Type());
    for (const TDataItem* row : plan) {
        if (row)
            map.Append(ds, *row);
        else
            ds.Append();
    }
}

void TGCZJFBReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    columns::Summary(ds);
    const TDataList* list = ListOf(*this, TableId::GCHZ);
    if (RowCount(list) == 0)
        return AppendBlankRows(ds, 21);
    struct Section {
        const char* ref;
        TableId module;
        const char* mark;
    };
    // Links the 引用号 of a summary row to the table with its divisions and to the mark those
    // division rows get as their own 引用号.
    static const Section sections[] = {
        {"YSST_JZBF_HJ", TableId::JZGC, "JZBFFB"},
        {"YSST_JDBF_HJ", TableId::JDGC, "JDBFFB"},
        {"YSST_JSBF_HJ", TableId::JSGC, "JSBFFB"},
        {"YSST_LSBF_HJ", TableId::CSXM, "LSBFFB"},
    };
    const TColumnMap map(ds, list->Type());
    const TDataList* others = ListOf(*this, TableId::QTXM);
    for (int i = 0; i < list->Count(); ++i) {
        const TDataItem& row = *list->Items(i);
        map.Append(ds, row);
        const QString ref = row.Text("引用号");
        // This also skips the other items below, so a summary that carries them itself does not
        // list them twice.
        if (HoldsItsChildren(*list, i))
            continue;
        for (const Section& s : sections) {
            if (ref != QLatin1String(s.ref))
                continue;
            const TDataList* module = ListOf(*this, s.module);
            for (int j = 0; j < RowCount(module); ++j) {
                const TDataItem& division = *module->Items(j);
                // Takes all upper kinds, not just "2", and keeps each division's own 序号 instead of
                // counting.
                if (AboveItems(division.Text("类别")))
                    AppendDivision(ds, division, division.Text("序号"),
                                   division.Value(division.FieldNamed("建安合价")), QString::fromLatin1(s.mark), 9);
            }
        }
        if (ref == QLatin1String("YSST_QTXM_HJ") && RowCount(others) > 0) {
            // The other items have their own row type, so the map built for the summary cannot
            // serve them.
            const TColumnMap otherMap(ds, others->Type());
            for (int j = 0; j < others->Count(); ++j)
                otherMap.Append(ds, *others->Items(j));
        }
    }
}

void TRRGYSReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    columns::LabourBudget(ds);
    const TDataList* list = ListOf(*this, TableId::RGYS);
    if (RowCount(list) == 0)
        return AppendBlankRows(ds, 21);
    // 分组字段 is left out of the map because the loop sets it.
    const TColumnMap map(ds, list->Type(), {}, {QStringLiteral("分组字段")});
    int group = 0;
    for (int i = 0; i < list->Count(); ++i) {
        const TDataItem& row = *list->Items(i);
        // Counts up before the row is written, so a heading belongs to its own group: heading,
        // row, row, heading, row give 1, 1, 1, 2, 2. Rows ahead of the first heading get 0.
        if (!row.Text("地区").trimmed().isEmpty() || !row.Text("等级").trimmed().isEmpty())
            ++group;
        map.Append(ds, row);
        ds.SetValue(QStringLiteral("分组字段"), group);
    }
}

} // namespace ruvo
