/*
 * Turns the rows of the bill modules into report datasets: the plain bill of one module, the items
 * for the commercial evaluation and the division totals by name. Each BuildDataSet first calls
 * DefineBoqDataSets, because the column maps that later copy rows are built from the columns
 * defined there. Rows are then picked by their 类别, which holds either a numeric code or a text
 * such as 清, and written to the main dataset. Quota contents and fees go to two detail datasets,
 * tied to a main row by its ID.
 */
#include "report_boq.h"

#include "money.h"
#include "report_columns.h"
#include "rv_database.h"

#include <QHash>

namespace ruvo {

// Surrounding blanks are ignored, so " 8 " gives 8; an empty or textual kind such as 清 gives
// nothing, which callers take as the sign to compare the text itself.
std::optional<int> KindCode(const QString& kind) {
    bool ok = false;
    const int code = kind.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return code;
}

QString KindName(const QString& kind, std::initializer_list<int> converted) {
    if (const auto code = KindCode(kind))
        for (int c : converted)
            if (c == *code)
                return RowKindLabel(QString::number(c));
    return kind;
}

namespace {

// Dataset column to record field: the column 名称 is filled from the field 项目名称.
const QHash<QString, QString>& BoqRenames() {
    static const QHash<QString, QString> renames{{QStringLiteral("名称"), QStringLiteral("项目名称")}};
    return renames;
}

// Columns that are not copied from the record; AppendBoqRow sets them itself after the copy.
const QSet<QString>& BoqComputed() {
    static const QSet<QString> computed{QStringLiteral("类别"), QStringLiteral("ID"), QStringLiteral("类型")};
    return computed;
}

} // namespace

// The two pointers stay valid as further datasets are added, since the base class holds each
// dataset through its own unique_ptr.
TFBFXBaseReport::TFBFXBaseReport()
    : dehl_(&AddDataSet(QStringLiteral("frxDatasetDehl"))), deqf_(&AddDataSet(QStringLiteral("frxDatasetDeqf"))) {}

void TFBFXBaseReport::DefineBoqDataSets() {
    columns::Boq(DataSet());
    columns::QuotaContent(*dehl_);
    columns::QuotaFee(*deqf_);
    dehl_->SetMaster(&DataSet());
    deqf_->SetMaster(&DataSet());
}

TFBFXDataList* TFBFXBaseReport::Module(TableId id) const { return Tables() ? Tables()->Boq(id) : nullptr; }

void TFBFXBaseReport::AppendBoqRow(const TFBFXDataItem& row, const QString& kindName, const QVariant& id,
                                   const QVariant& kindCode) {
    // The map depends only on the fixed column set and the record type, so one serves every report.
    static const TColumnMap map(DataSet(), records::FBFX, BoqRenames(), BoqComputed());
    TReportDataSet& ds = DataSet();
    map.Append(ds, row);
    ds.SetValue(QStringLiteral("类别"), kindName);
    ds.SetValue(QStringLiteral("ID"), id);
    ds.SetValue(QStringLiteral("类型"), kindCode);
}

// `id` must equal the ID given to AppendBoqRow for the same row, otherwise the details do not join
// it. PID is left out of both maps because it comes from this argument, not from the record.
void TFBFXBaseReport::AppendDetails(const TFBFXDataItem& row, int id) {
    static const TColumnMap dehlMap(*dehl_, records::DEHL, {}, {QStringLiteral("PID")});
    static const TColumnMap deqfMap(*deqf_, records::DEQF,
                                    {{QStringLiteral("费率名称"), QStringLiteral("费用名称")},
                                     {QStringLiteral("费率值"), QStringLiteral("费率")}},
                                    {QStringLiteral("PID")});
    const TDEHLDataList& contents = row.DEHLList();
    for (int i = 0; i < contents.Count(); ++i) {
        dehlMap.Append(*dehl_, *contents.Items(i));
        dehl_->SetValue(QStringLiteral("PID"), id);
    }
    const TDEQFDataList& fees = row.DEQFList();
    for (int i = 0; i < fees.Count(); ++i) {
        deqfMap.Append(*deqf_, *fees.Items(i));
        deqf_->SetValue(QStringLiteral("PID"), id);
    }
}

void TFBFXBaseReport::AppendQuotaBlankRows() {
    TReportDataSet& ds = DataSet();
    AppendBlankRows(ds, 1, QStringLiteral("类别"), QStringLiteral("清"));
    AppendBlankRows(ds, 1, QStringLiteral("类别"), QStringLiteral("定"));
    AppendBlankRows(*dehl_, 11);
    AppendBlankRows(*deqf_, 1);
}

void TBoqModuleReport::BuildDataSet() {
    DefineBoqDataSets();
    const TFBFXDataList* list = Module(module_);
    // The blank form depends on the module having no rows at all; rows that are all filtered out
    // below do not bring it up.
    if (RowCount(list) == 0) {
        AppendBlankRows(DataSet(), blankRows_, QStringLiteral("类别"), QStringLiteral("清"));
        return;
    }
    for (int i = 0; i < list->Count(); ++i) {
        const TFBFXDataItem& row = *list->Row(i);
        const QString kind = row.Text("类别");
        const std::optional<int> code = KindCode(kind);
        if (code) {
            // With maxCode_ 9, a row of code 10 is dropped, while the measures module with 11
            // keeps it.
            if (*code < 1 || *code > maxCode_)
                continue;
            // The row's index in the module serves as its ID, so IDs are unique within the report
            // but have gaps where rows were skipped.
            AppendBoqRow(row, RowKindLabel(QString::number(*code)), i, *code);
        } else {
            static const QStringList taken{QStringLiteral("部"), QStringLiteral("清"), QStringLiteral("暂"),
                                           QStringLiteral("费")};
            if (!taken.contains(kind))
                continue;
            AppendBoqRow(row, kind, i, QVariant());
        }
    }
}

void TJOINPSQDItemsReport::BuildDataSet() {
    DefineBoqDataSets();
    struct Group {
        TableId module;
        const char* number;
        const char* name;
        const char* variable;
    };
    static const Group groups[] = {
        {TableId::JZGC, "一", "建筑工程", "JZGC"},
        {TableId::JDGC, "二", "机电设备及安装工程", "JDGC"},
        {TableId::JSGC, "三", "金属结构设备及安装工程", "JSGC"},
    };
    TReportDataSet& ds = DataSet();
    // The group row is written before the module is looked at, so a module without matching items
    // still shows its heading.
    for (const Group& g : groups) {
        ds.Append();
        ds.SetValue(QStringLiteral("序号"), QString::fromUtf8(g.number));
        ds.SetValue(QStringLiteral("名称"), QString::fromUtf8(g.name));
        ds.SetValue(QStringLiteral("变量"), QString::fromUtf8(g.variable));
        ds.SetValue(QStringLiteral("主要清单"), true);
        const TFBFXDataList* list = Module(g.module);
        for (int i = 0; i < RowCount(list); ++i) {
            const TFBFXDataItem& row = *list->Row(i);
            const QString kind = row.Text("类别");
            const QString trimmed = kind.trimmed();
            const std::optional<int> code = KindCode(kind);
            const bool item = code ? (*code == 8 || *code == 9)
                                   : (trimmed == QLatin1String("清") || trimmed == QStringLiteral("清费"));
            if (!item)
                continue;
            // No ID is given, as this report fills no detail rows that would need one to join.
            AppendBoqRow(row, KindName(kind, {8, 10}), QVariant(), QVariant());
            // The item's own number, by which the committee finds it in the bill; its position in the
            // module only where the bill gives it none.
            const QString number = row.Text("序号").trimmed();
            // Set after AppendBoqRow so that it replaces whatever the copy put there. The fallback
            // counts skipped rows too: an unnumbered item at index 4 gets "5" even if it is the
            // first one taken.
            ds.SetValue(QStringLiteral("序号"), number.isEmpty() ? QString::number(i + 1) : number);
        }
    }
}

void TGCHZ_SpecialAllReport::BuildDataSet() {
    DefineBoqDataSets();
    std::vector<TFBFXItem> items;
    // Maps a name to its index in `items`; the vector keeps the order of first appearance, which
    // the hash would not.
    QHash<QString, std::size_t> byName;
    bool anyRows = false;
    for (TableId id : {TableId::JZGC, TableId::JDGC, TableId::JSGC}) {
        const TFBFXDataList* list = Module(id);
        anyRows = anyRows || RowCount(list) > 0;
        for (int i = 0; i < RowCount(list); ++i) {
            const TFBFXDataItem& row = *list->Row(i);
            if (row.Text("类别") != QLatin1String("2"))
                continue;
            const QString name = row.Text("项目名称");
            const double total = RowNumber(row, "建安合价") + RowNumber(row, "设备费合价");
            // Divisions of the same name are summed across all three modules, keeping the code of
            // the first. With 100 + 20 in one module and 50 + 0 in another, a single row of 170
            // results.
            const auto found = byName.constFind(name);
            if (found != byName.constEnd()) {
                items[*found].total += total;
                continue;
            }
            // The size before push_back is the index the new item is about to take, so these two
            // lines must stay in this order.
            byName.insert(name, items.size());
            items.push_back({row.Text("项目编码"), name, row.Text("类别"), total});
        }
    }
    TReportDataSet& ds = DataSet();
    if (!anyRows) {
        AppendBlankRows(ds, 12);
        return;
    }
    for (const TFBFXItem& item : items) {
        ds.Append();
        ds.SetValue(QStringLiteral("项目编码"), item.code);
        ds.SetValue(QStringLiteral("类别"), item.kind);
        ds.SetValue(QStringLiteral("名称"), item.name);
        // This column carries the combined sum of 建安合价 and 设备费合价, not the construction part alone.
        ds.SetValue(QStringLiteral("建安合价"), item.total);
    }
}

} // namespace ruvo
