/*
 * Defines the columns of the report datasets and fills them from table rows. A report first calls
 * a column set, which adds the fields in listed order, and then builds a TColumnMap that pairs
 * each column index with a source field of the same or a renamed caption. Copying a row is then a
 * plain walk over those pairs. The captions are thus the link between tables and reports: a
 * changed caption with no matching field leaves its column unfilled. The helpers at the end turn
 * empty numbers and missing lists into zero for the builders.
 */
#include "report_columns.h"

#include "data_list.h"
#include "null_number.h"

#include <charconv>
#include <cmath>

namespace ruvo {

namespace {
// Short names keep the tables below readable. Text of size 255 is the default of TColumn, so T
// appears only where a size follows.
constexpr auto T = TReportFieldType::Text;
constexpr auto N = TReportFieldType::Number;
constexpr auto I = TReportFieldType::Integer;
constexpr auto B = TReportFieldType::Boolean;
} // namespace

// The order of the list becomes the column index that TColumnMap stores, so the columns must be
// defined before a map is built.
void DefineColumns(TReportDataSet& ds, std::initializer_list<TColumn> columns) {
    for (const TColumn& c : columns)
        ds.AddField(QString::fromUtf8(c.name), c.type, c.size);
}

namespace columns {

void JBXX(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号"}, {"项目名称"}, {"单位"}, {"内容", T, 2048}, {"备注"},
                       {"引用号"}, {"必填项"}});
}

void Fee(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号"}, {"费率名称"}, {"措施费上限", N}, {"措施费下限", N},
                       {"管理费", N}, {"规费", N}, {"利润", N}, {"税金", N}, {"单价优惠", N}, {"费率ID", N},
                       {"备注"}, {"引用号"}});
}

void Material(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号"}, {"编码"}, {"材料名称"}, {"型号规格"}, {"计量单位"},
                       {"数量", N}, {"单价", N}, {"限价", N}, {"材料补差", N}, {"特材"}, {"备注"},
                       {"供应单价", N}, {"预算价", N}, {"供应条件"}, {"人材机类别"}, {"IsZBCL", B},
                       {"IsPSCLORSB", B}});
}

// 数量 is a text column here, while the bill and material sets hold it as a number.
void Summary(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号"}, {"项目名称"}, {"单位"}, {"备注"}, {"合计", N},
                       {"引用号"}, {"数量"}, {"单价", N}, {"型号规格"}, {"Level", I}});
}

void UnitPrice(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号"}, {"名称"}, {"单位"}, {"计算公式"}, {"合计", N}, {"备注"}});
}

void SandGravel(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号"}, {"名称"}, {"单位"}, {"计算公式"}, {"单价", N},
                       {"系数", N}, {"合计", N}, {"备注"}});
}

void SandProcess(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号"}, {"名称"}, {"单价组成", T, 2048}, {"单价", N}});
}

void LabourBudget(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号", T, 30}, {"地区", T, 30}, {"等级", T, 30}, {"名称"},
                       {"计算公式"}, {"合价", N}, {"分组字段", I}});
}

// Has no UID or FlagLock, because its rows come from check findings and are set by column name.
void Check(TReportDataSet& ds) {
    DefineColumns(ds, {{"项目名称"}, {"检查描述"}, {"行号", I}, {"编码"}, {"名称"}, {"填报值"}, {"计算值"}});
}

// 类别 holds the printed kind and 类型 its numeric code. ID is the key that the PID of the quota
// contents and fees points to.
void Boq(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"},        {"FlagLock", I},   {"序号"},         {"项目编码"},     {"类别"},
                       {"名称", T, 2047}, {"项目特征", T, 2047}, {"单位"}, {"计算公式"},     {"系数", N},
                       {"数量", N},    {"建安单价", N},   {"建安合价", N},  {"设备费单价", N}, {"设备费合价", N},
                       {"人工费", N},  {"材料费", N},     {"机械费", N},    {"其他费", N},    {"措施费", N},
                       {"管理费", N},  {"规费", N},       {"利润", N},      {"材料补差", N},  {"人工补差", N},
                       {"税金", N},    {"单价优惠", N},   {"备注"},         {"变量"},         {"主要清单", B},
                       {"单价组合"},   {"定额ID", I},     {"取费类别", I},  {"主要技术条款编码"}, {"ID", I},
                       {"类型", I}});
}

void QuotaContent(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号"}, {"编码"}, {"材料名称"}, {"型号规格"}, {"计量单位"},
                       {"数量", N}, {"单价", N}, {"限价", N}, {"备注"}, {"人材机类别"}, {"PID", I}});
}

// 费率名称 and 费率值 may need renaming when the source calls them 费用名称 and 费率, as the QDDE report does.
void QuotaFee(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"序号"}, {"费率名称"}, {"单位"}, {"费率值", N}, {"金额", N},
                       {"备注"}, {"PID", I}});
}

void MachineShift(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"},       {"FlagLock", I}, {"序号"},       {"编码"},       {"机械名称"},
                       {"型号规格"},  {"一类费用", N}, {"人工", N},    {"汽油", N},    {"柴油", N},
                       {"电", N},     {"风", N},       {"水", N},      {"煤", N},      {"木柴", N},
                       {"二类费用", N}, {"合计", N},   {"补差", N},    {"折旧费", N},  {"维修费", N},
                       {"安拆费", N}, {"标记", I},     {"备注"},       {"人工费用", N}, {"汽油费用", N},
                       {"柴油费用", N}, {"电费用", N}, {"风费用", N},  {"水费用", N},  {"煤费用", N},
                       {"木柴费用", N}});
}

void MachinePrice(TReportDataSet& ds) { DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"编码"}, {"单位"}, {"限价", N}}); }

void MixProportion(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"},       {"FlagLock", I}, {"序号"},       {"编码"},       {"混凝土强度"},
                       {"水泥强度"},  {"级配"},        {"水灰比"},     {"水泥", N},    {"砂", N},
                       {"石", N},     {"水", N},       {"粉煤灰", N},  {"外加剂", N},  {"单价", N},
                       {"补差", N},   {"备注"},        {"水泥费用", N}, {"砂费用", N}, {"石费用", N},
                       {"水费用", N}, {"粉煤灰费用", N}, {"外加剂费用", N}});
}

void MixPrice(TReportDataSet& ds) {
    DefineColumns(ds, {{"UID"}, {"FlagLock", I}, {"编码"}, {"单位"}, {"名称"}, {"限价", N}, {"补差", N}});
}

} // namespace columns

// The map stores column positions and pointers to field definitions. Those definitions must
// outlive it, and the dataset given to Copy must have the same column layout as `ds`.
TColumnMap::TColumnMap(const TReportDataSet& ds, const RecordType& type, const QHash<QString, QString>& renames,
                       const QSet<QString>& skipped) {
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const QString name = ds.Field(i).name;
        // Compared with the dataset's caption, before any renaming.
        if (skipped.contains(name))
            continue;
        const FieldDef* f = nullptr;
        // UID and FlagLock are not looked up by caption: UID takes the record's first field, and
        // only if the type has a GUID, while FlagLock has its own accessor.
        if (name == QLatin1String("UID"))
            f = type.HasGuid() ? &type.fields[0] : nullptr;
        else if (name == QLatin1String("FlagLock"))
            f = &type.FlagLockField();
        else
            f = type.Field(renames.value(name, name));
        // Columns with no source field, or with a reserved one, are left out, so Copy doesn't
        // touch them.
        if (f && !f->reserved)
            fields_.emplace_back(i, f);
    }
}

// Needs at least one row in the dataset, since it writes to the last. Values set earlier in
// unmapped columns are kept.
void TColumnMap::Copy(TReportDataSet& ds, const TDataItem& row) const {
    const int last = ds.RowCount() - 1;
    for (const auto& [column, field] : fields_)
        ds.SetValue(last, column, row.Value(*field));
}

// A count of 0 or less adds nothing, and `value` is ignored when no field is named.
void AppendBlankRows(TReportDataSet& ds, int count, const QString& field, const QVariant& value) {
    for (int i = 0; i < count; ++i) {
        ds.Append();
        if (!field.isEmpty())
            ds.SetValue(field, value);
    }
}

// Infinity and NaN also become 0, so one bad cell can't spoil a sum.
double RowNumber(const TDataItem& row, const char* caption) {
    const double v = row.Number(caption);
    return IsNull(v) || !std::isfinite(v) ? 0.0 : v;
}

// An empty integer and a stored 0 look the same to the caller.
int RowInteger(const TDataItem& row, const char* caption) {
    const std::int32_t v = row.Integer(caption);
    return IsNull(v) ? 0 : v;
}

// Lets the builders loop over a missing module without a null test, as the loop body is never
// entered.
int RowCount(const TDataList* list) { return list ? list->Count() : 0; }

QString ShortNumberText(double v) {
    char buf[64];
    // Without a precision, to_chars gives the shortest exact form, and it uses a point whatever
    // the locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    // A value too long for the buffer, such as 1e300, falls back to Qt's text, which may use an
    // exponent.
    if (r.ec != std::errc())
        return QString::number(v);
    // to_chars writes no terminating zero, so the length comes from the end pointer.
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

} // namespace ruvo
