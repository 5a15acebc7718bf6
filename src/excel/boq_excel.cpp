/*
 * Turns chosen worksheet rows into new bill rows and writes grids out as workbooks. An import
 * starts from a request of typed-in texts: BoqExcelRefusal checks them, ReadBoqExcelRows resolves
 * the column captions, filters rows with TakeBoqExcelRow and fills new items, and ImportBoqExcel
 * swaps these into the list once reading has finished. For an export, GridExportColumns builds the
 * column list from the ini settings and ExportRowsToExcel writes it, getting its values from
 * ExportCell.
 */
#include "boq_excel.h"

#include "error.h"
#include "ini_file.h"
#include "null_number.h"
#include "workbook_writer.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

// The position in this array is the field's index, so it must match the Field enum and the order
// of TBoqExcelRequest::columns. The names are UTF-8 bytes, hence the fromUtf8 calls where they go
// into messages.
const std::array<const char*, kBoqExcelFieldCount>& BoqExcelFields() {
    static const std::array<const char*, kBoqExcelFieldCount> f = {"项目编码", "类别", "项目名称", "项目特征",
                                                                   "单位",     "数量", "备注"};
    return f;
}

namespace {

enum Field { Code, Kind, Name, Feature, Unit, Quantity, Remark };

// Passes ASCII 0 to 9 only; QChar::isDigit would also let the digits of other scripts through.
bool Digits(const QString& s) {
    if (s.isEmpty())
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// 类别 as a number: an integer value, else nullopt.
std::optional<int> KindNumber(const QString& kind) {
    bool ok = false;
    const double v = kind.trimmed().toDouble(&ok);
    // The bound keeps the cast to int in range, and text such as "inf", which does parse, is
    // dropped here. "3.0" gives 3, "3.5" gives nothing.
    if (!ok || !std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 1e9)
        return std::nullopt;
    return static_cast<int>(v);
}

// Kinds 1 to 6 count like 部 in any numeric spelling: "2.0" is a division, "7" is not.
bool IsDivisionKind(const QString& kind) {
    if (kind == QStringLiteral("部"))
        return true;
    const auto n = KindNumber(kind);
    return n && *n >= 1 && *n <= 6;
}

} // namespace

bool TakeBoqExcelRow(const QString& code, const QString& kind, bool division, bool items) {
    if (division && items) {
        // With both boxes ticked the code's length decides first. A code of 9 or 12 characters can
        // only be an item, so it needs kind 清 or 8 and is left out with kind 部; a code of any
        // other length needs a division kind.
        if (code.size() == 9 || code.size() == 12) {
            const auto n = KindNumber(kind);
            return kind == QStringLiteral("清") || (n && *n == 8);
        }
        return IsDivisionKind(kind);
    }
    if (division)
        return IsDivisionKind(kind);
    // With items alone the code is not looked at, and the kind is compared as text.
    if (items)
        return kind == QStringLiteral("8") || kind == QStringLiteral("清");
    return false;
}

QString BoqExcelRefusal(const TBoqExcelRequest& r) {
    if (r.sheetName.isEmpty())
        return QStringLiteral("请指定工作表!");
    if (r.startRow.isEmpty())
        return QStringLiteral("请指定起始行");
    if (r.endRow.isEmpty())
        return QStringLiteral("请指定末尾行");
    // All seven fields are tested for emptiness before any caption is looked up, so an unset
    // column is reported ahead of a wrong one.
    for (int i = 0; i < kBoqExcelFieldCount; ++i)
        if (r.columns[static_cast<std::size_t>(i)].isEmpty())
            return QStringLiteral("请指定【%1】对应的列！").arg(QString::fromUtf8(BoqExcelFields()[static_cast<std::size_t>(i)]));
    for (int i = 0; i < kBoqExcelFieldCount; ++i)
        if (WorkbookColumnIndex(r.columns[static_cast<std::size_t>(i)]) < 0)
            return QStringLiteral("【%1】对应的列“%2”不在工作表中！")
                .arg(QString::fromUtf8(BoqExcelFields()[static_cast<std::size_t>(i)]), r.columns[static_cast<std::size_t>(i)]);
    if (!Digits(r.startRow) || !Digits(r.endRow))
        return QStringLiteral("起始行和末尾行只能是数字");
    if (!r.division && !r.items)
        return QStringLiteral("当前参数设置为空,请选择！");
    return {};
}

std::vector<std::unique_ptr<TDataItem>> ReadBoqExcelRows(const TWorksheetGrid& grid, const TBoqExcelRequest& r,
                                                         TDataList& list) {
    // Past this check each column caption resolves to an index of 0 or more and both row numbers
    // consist of digits, which the conversions below rely on.
    const QString refusal = BoqExcelRefusal(r);
    if (!refusal.isEmpty())
        throw Error(refusal);
    std::array<int, kBoqExcelFieldCount> col{};
    for (int i = 0; i < kBoqExcelFieldCount; ++i)
        col[static_cast<std::size_t>(i)] = WorkbookColumnIndex(r.columns[static_cast<std::size_t>(i)]);
    // Row numbers beyond any sheet are clamped; they take nothing or everything as they would.
    const qint64 start = std::min<qint64>(r.startRow.left(9).toLongLong(), kWorkbookMaxRows + 2LL);
    // Keeping nine digits means the conversion cannot overflow.
    const qint64 end = std::min<qint64>(r.endRow.left(9).toLongLong(), kWorkbookMaxRows + 2LL);
    const qint64 n = grid.RowCount();
    // Both bounds are zero-based, and the end row is counted back from the bottom of the grid.
    // With 100 rows, start row 3 and end row 10, `first` is 2 and `last` is 91, and both of these
    // rows are examined.
    const qint64 first = start - 1;
    const qint64 last = n - end + 1;

    const RecordType& type = list.Type();
    // These seven fields are dereferenced without a test, so the list's record type must define
    // them all. 定额ID and 取费类别 further down may be absent.
    const FieldDef& fCode = *type.Field(std::string_view("项目编码"));
    const FieldDef& fKind = *type.Field(std::string_view("类别"));
    const FieldDef& fName = *type.Field(std::string_view("项目名称"));
    const FieldDef& fFeature = *type.Field(std::string_view("项目特征"));
    const FieldDef& fUnit = *type.Field(std::string_view("单位"));
    const FieldDef& fQuantity = *type.Field(std::string_view("数量"));
    const FieldDef& fRemark = *type.Field(std::string_view("备注"));
    // Coefficient and every amount are zero; the price limits keep their new-row values.
    std::vector<const FieldDef*> zeroNumbers;
    // Quantity is excluded by address because the zeroing loop runs after it has been set and
    // would wipe it.
    for (const FieldDef& f : type.fields)
        if (f.kind == FieldKind::Number && &f != &fQuantity && !QString::fromUtf8(f.caption).endsWith(u"上限") &&
            !QString::fromUtf8(f.caption).endsWith(u"下限"))
            zeroNumbers.push_back(&f);
    const FieldDef* fQuota = type.Field(std::string_view("定额ID"));
    const FieldDef* fFeeKind = type.Field(std::string_view("取费类别"));
    const std::int32_t lock = r.isTender ? 8 : 11;

    std::vector<std::unique_ptr<TDataItem>> rows;
    // Start row 0 makes `first` -1, which is raised to the top row. The test against `n` is needed
    // besides `last`, which lies past the final row when the end row is 0 or 1.
    for (qint64 p = std::max<qint64>(first, 0); p < n && p <= last; ++p) {
        const int row = static_cast<int>(p);
        // A row shorter than the mapped column yields the grid's shared empty cell, so a missing
        // cell reads as empty text.
        const auto cell = [&](Field f) -> const TWorkbookCell& { return grid.Cell(row, col[f]); };
        const QString code = cell(Code).Text().trimmed();
        const QString kind = cell(Kind).Text().trimmed();
        // The filter sees the whole trimmed texts; cutting the code to 30 characters and the kind
        // to 20 comes afterwards.
        if (!TakeBoqExcelRow(code, kind, r.division, r.items))
            continue;
        std::unique_ptr<TDataItem> item = list.NewItem();
        item->SetText(fCode, code.left(30));
        item->SetText(fName, cell(Name).Text());
        item->SetText(fFeature, cell(Feature).Text());
        item->SetText(fUnit, cell(Unit).Text().left(20));
        const TWorkbookCell& q = cell(Quantity);
        double quantity = 0;
        // A numeric cell is taken directly, since its text carries only 15 significant digits.
        // Other cells are parsed, and text that is no number, or parses as infinite, counts as 0.
        if (q.kind == TWorkbookCell::Kind::Number) {
            quantity = q.number;
        } else {
            bool ok = false;
            quantity = q.Text().trimmed().toDouble(&ok);
            if (!ok)
                quantity = 0;
        }
        item->SetNumber(fQuantity, std::isfinite(quantity) ? quantity : 0.0);
        item->SetText(fRemark, cell(Remark).Text());
        item->SetText(fKind, kind.left(20));
        for (const FieldDef* f : zeroNumbers)
            item->SetNumber(*f, 0.0);
        if (fQuota)
            item->SetInteger(*fQuota, 0);
        if (fFeeKind)
            item->SetInteger(*fFeeKind, 0);
        item->SetFlagLock(lock);
        rows.push_back(std::move(item));
    }
    return rows;
}

int ImportBoqExcel(const TWorksheetGrid& grid, const TBoqExcelRequest& request, TDataList& list) {
    std::vector<std::unique_ptr<TDataItem>> rows = ReadBoqExcelRows(grid, request, list);
    list.Clear();
    for (auto& row : rows)
        list.Append(std::move(row));
    // Appending moved the pointers out but left the vector's elements in place, so its size is
    // still the number of rows imported.
    return static_cast<int>(rows.size());
}

std::vector<TExcelExportColumn> GridExportColumns(const TIniFile& ini, const QString& gridName, const RecordType& type,
                                                  bool isTender, bool customisation) {
    // Column component names are the keys' prefixes before "_Order".
    struct Entry {
        QString name;
        int order;
        int position;
    };
    std::vector<Entry> entries;
    const QStringList keys = ini.ReadSection(gridName);
    for (const QString& k : keys) {
        if (!k.endsWith(QStringLiteral("_Order"), Qt::CaseInsensitive))
            continue;
        // Cuts the six characters of "_Order". The fallback order is the column's place among the
        // keys found so far.
        const QString name = k.left(k.size() - 6);
        entries.push_back({name, ini.ReadInteger(gridName, k, static_cast<int>(entries.size())),
                           static_cast<int>(entries.size())});
    }
    // Stability settles equal orders: columns a, b, c with orders 2, 0, 2 come out as b, a, c.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    const QString role = isTender ? QStringLiteral("_ZB") : QStringLiteral("_TB");
    std::vector<TExcelExportColumn> columns;
    for (const Entry& e : entries) {
        TExcelExportColumn c;
        c.caption = ini.ReadString(gridName, e.name + QStringLiteral("_Caption"), e.name);
        // The role is part of the key, as in "x_ZBVisibled". Without such a key a column is
        // hidden, unless `customisation` shows them all.
        c.visible = customisation || ini.ReadBool(gridName, e.name + role + QStringLiteral("Visibled"), false);
        const QString flagSave = ini.ReadString(gridName, e.name + QStringLiteral("_FlagSave"), QString());
        c.field = flagSave.isEmpty() ? nullptr : type.Field(flagSave);
        columns.push_back(c);
    }
    return columns;
}

TWorkbookCell ExportCell(const TDataItem& row, const FieldDef& f) {
    TWorkbookCell c;
    switch (f.kind) {
    case FieldKind::Number: {
        const double v = row.Number(f);
        // A null or non-finite number leaves the cell as constructed, so it is exported empty and
        // not as 0.
        if (!IsNull(v) && std::isfinite(v)) {
            c.kind = TWorkbookCell::Kind::Number;
            c.number = v;
        }
        break;
    }
    case FieldKind::Integer: {
        const std::int32_t v = row.Integer(f);
        if (!IsNull(v)) {
            c.kind = TWorkbookCell::Kind::Number;
            c.number = v;
        }
        break;
    }
    case FieldKind::Flag:
        c.kind = TWorkbookCell::Kind::Number;
        c.number = row.Flag(f) ? 1 : 0;
        break;
    case FieldKind::Guid:
        c.kind = TWorkbookCell::Kind::Text;
        c.text = row.Value(f).toString();
        break;
    case FieldKind::Text:
    case FieldKind::Chars:
        c.text = row.Text(f);
        if (!c.text.isEmpty())
            c.kind = TWorkbookCell::Kind::Text;
        break;
    }
    return c;
}

void ExportRowsToExcel(const QString& path, const QString& sheetName, const std::vector<TExcelExportColumn>& columns,
                       int rowCount, const std::function<const TDataItem*(int)>& rowAt) {
    TWorkbookWriter writer(path, sheetName);
    std::vector<TWorkbookCell> cells(columns.size());
    for (std::size_t j = 0; j < columns.size(); ++j) {
        cells[j] = {};
        if (columns[j].visible) {
            cells[j].kind = TWorkbookCell::Kind::Text;
            cells[j].text = columns[j].caption;
        }
    }
    writer.WriteRow(cells);
    for (int i = 0; i < rowCount; ++i) {
        const TDataItem* row = rowAt(i);
        // One vector serves all rows, so each slot is assigned even when it stays empty; otherwise
        // the value from the row above would be written again.
        for (std::size_t j = 0; j < columns.size(); ++j)
            cells[j] = (row && columns[j].visible && columns[j].field) ? ExportCell(*row, *columns[j].field)
                                                                       : TWorkbookCell{};
        writer.WriteRow(cells);
    }
    writer.Finish();
}

QString ExcelExportTarget(const QString& chosen) {
    QString base = chosen;
    // "a.XLS" becomes "a.xlsx", while "a.v2" keeps its ending and becomes "a.v2.xlsx".
    if (base.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        base.chop(5);
    else if (base.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        base.chop(4);
    return base + QStringLiteral(".xlsx");
}

} // namespace ruvo
