/*
 * Gives the import steps typed access to staging data. A dataset gets its columns from the staging
 * schema, is filled elsewhere, and is then read through TStagingRow, whose conversions all go
 * through Value and its column check. CopyPairedColumns uses those conversions to move a row into
 * a project item. A row only points to its dataset, so the dataset must outlive it.
 */
#include "staging_row.h"

#include "data_item.h"
#include "error.h"
#include "interfaces/column_pairs.h"
#include "staging_schema.h"

#include <algorithm>

namespace ruvo {

TDataSet OpenStagingDataSet(const QString& table) {
    const StagingTable* t = FindStagingTable(table);
    if (!t)
        throw Error(QStringLiteral("没有暂存表 %1").arg(table));
    QStringList columns;
    for (const StagingColumn& c : t->columns)
        columns << c.name;
    TDataSet ds(columns);
    ds.Open();
    return ds;
}

QVariant TStagingRow::Value(const char* column) const {
    const int i = ds_->ColumnIndex(column);
    if (i < 0)
        throw Error(QStringLiteral("暂存数据缺少字段 %1").arg(QString::fromLatin1(column)));
    return ds_->Value(row_, i);
}

// A direct conversion is tried first, then a detour over double: the text "3.0" fails as an
// integer and gives 3, and "3.9" is cut to 3. Empty or unreadable values give 0. So does
// "3000000000", because casting a double outside the int range is undefined in C++.
int TStagingRow::Integer(const char* column) const {
    const QVariant v = Value(column);
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok)
        return i;
    // Integers that arrive as text or as whole floating values.
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && d >= -2147483648.0 && d <= 2147483647.0 ? static_cast<int>(d) : 0;
}

bool TStagingRow::Truth(const char* column) const {
    const QVariant v = Value(column);
    // Text is judged here because QVariant takes nearly all non-empty text as true. With this
    // branch "TRUE" and "-1" are true, while "0.0" and "abc" are false.
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0;
    }
    return v.toBool();
}

TGuid TStagingRow::Uid() const {
    const auto g = GuidFromString(UidText());
    return g ? *g : TGuid{};
}

std::vector<TStagingRow> RowsByHandle(const TDataSet& ds) {
    // Each row's Handle read once; the store gives its rows in that order already, which is checked
    // before anything is sorted.
    std::vector<std::pair<int, int>> order; // Handle, row
    order.reserve(std::size_t(ds.RowCount()));
    for (int i = 0; i < ds.RowCount(); ++i)
        order.emplace_back(TStagingRow(ds, i).Handle(), i);
    // The stable sort keeps rows with equal handles in dataset order: handles 3, 1, 3 in rows 0,
    // 1, 2 come out as rows 1, 0, 2.
    if (!std::is_sorted(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TStagingRow> rows;
    rows.reserve(order.size());
    for (const auto& [handle, row] : order)
        rows.emplace_back(ds, row);
    return rows;
}

// The kind of the target field, not the type of the staging value, picks the conversion. Pairs are
// handled in turn, so an unknown field or column throws with the earlier pairs already copied into
// the item.
void CopyPairedColumns(TDataItem& item, const TStagingRow& row, std::span<const TColumnPair> pairs) {
    for (const TColumnPair& p : pairs) {
        const FieldDef* f = item.Type().Field(std::string_view(p.field));
        if (!f)
            throw Error(QStringLiteral("表中没有字段 %1").arg(QString::fromUtf8(p.field)));
        switch (f->kind) {
        case FieldKind::Text:
        case FieldKind::Chars:
            item.SetText(*f, row.Text(p.column));
            break;
        case FieldKind::Number:
            item.SetNumber(*f, row.Number(p.column));
            break;
        case FieldKind::Integer:
            item.SetInteger(*f, row.Integer(p.column));
            break;
        case FieldKind::Flag:
            item.SetFlag(*f, row.Truth(p.column));
            break;
        // GUID fields keep the value they have; a pair that names one copies nothing.
        case FieldKind::Guid:
            break;
        }
    }
}

} // namespace ruvo
