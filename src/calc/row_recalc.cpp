#include "row_recalc.h"

#include "calc_support.h"

#include <cmath>
#include <set>

namespace ruvo {
namespace {

// Money as the forms print it.
double Round2(double v) { return std::round(v * 100.0) / 100.0; }

// The row kind as a number when the stored text is one of the codes 1 to 11 (blanks around it
// allowed), else 0. Read from the stored bytes: a large table is walked on every edit.
int KindOf(const TDataItem* row, const FieldDef& kind) {
    if (!row)
        return 0;
    return BoqKindCode(*row, kind);
}

bool IsSection(int kind) { return kind >= 2 && kind <= 6; }
bool IsPriced(int kind) { return kind >= 7 && kind <= 9; } // 暂, 清, 清费
bool IsNorm(int kind) { return kind == 10 || kind == 11; }

struct BoqFields {
    const FieldDef& kind = calc::FieldOf(records::FBFX, "类别");
    const FieldDef& unit = calc::FieldOf(records::FBFX, "单位");
    const FieldDef& ratio = calc::FieldOf(records::FBFX, "系数");
    const FieldDef& quantity = calc::FieldOf(records::FBFX, "数量");
    const FieldDef& price = calc::FieldOf(records::FBFX, "建安单价");
    const FieldDef& amount = calc::FieldOf(records::FBFX, "建安合价");
    const FieldDef& plantPrice = calc::FieldOf(records::FBFX, "设备费单价");
    const FieldDef& plantAmount = calc::FieldOf(records::FBFX, "设备费合价");
};

const BoqFields& Boq() {
    static const BoqFields f;
    return f;
}

class Writer {
public:
    explicit Writer(IEditedRows& rows) : rows_(rows) {}
    double Get(int row, const FieldDef& f) const {
        const TDataItem* r = rows_.Row(row);
        return r ? AmountOf(r->Number(f)) : 0.0;
    }
    void Set(int row, const FieldDef& f, double v) {
        const TDataItem* r = rows_.Row(row);
        // An unchanged figure stays as stored, so the row is not marked as edited.
        if (!r || r->Number(f) == v || (IsNull(r->Number(f)) && v == 0.0))
            return;
        rows_.SetNumber(row, f, v);
        changed_.insert(row);
    }
    std::vector<int> Changed() const { return {changed_.begin(), changed_.end()}; }

private:
    IEditedRows& rows_;
    std::set<int> changed_;
};

void BoqAmounts(Writer& w, int row) {
    const BoqFields& f = Boq();
    const double quantity = w.Get(row, f.quantity);
    w.Set(row, f.amount, Round2(quantity * w.Get(row, f.price)));
    w.Set(row, f.plantAmount, Round2(quantity * w.Get(row, f.plantPrice)));
}

// The sum of a section's (or, for -1, the root's) direct children: the sections one step deeper and
// the priced rows standing under it before any sub-section.
void SumChildren(IEditedRows& rows, Writer& w, int parent) {
    const BoqFields& f = Boq();
    const int parentKind = parent >= 0 ? KindOf(rows.Row(parent), f.kind) : 1;
    double amount = 0, plant = 0;
    int childSection = 0; // kind code of the sub-section that holds the rows now read
    for (int i = parent + 1; i < rows.RowCount(); ++i) {
        if (parent < 0 && i == 0)
            continue;
        const int k = KindOf(rows.Row(i), f.kind);
        if (IsSection(k)) {
            if (parent >= 0 && k <= parentKind)
                break; // the section's span ends at one of its own level or above
            if (childSection == 0 || k <= childSection) {
                childSection = k;
                amount += w.Get(i, f.amount);
                plant += w.Get(i, f.plantAmount);
            }
        } else if (IsPriced(k) && childSection == 0) {
            amount += w.Get(i, f.amount);
            plant += w.Get(i, f.plantAmount);
        }
    }
    const int target = parent >= 0 ? parent : 0;
    w.Set(target, f.amount, Round2(amount));
    w.Set(target, f.plantAmount, Round2(plant));
}

// The nearest section above `row` that holds it.
int ParentSection(IEditedRows& rows, int row) {
    const BoqFields& f = Boq();
    const int k = KindOf(rows.Row(row), f.kind);
    for (int i = row - 1; i >= 1; --i) {
        const int pk = KindOf(rows.Row(i), f.kind);
        if (IsSection(pk) && (!IsSection(k) || pk < k))
            return i;
    }
    return -1;
}

} // namespace

int BoqKindCode(const TDataItem& row, const FieldDef& kind) {
    QByteArrayView text = calc::RawText(row, kind);
    while (!text.isEmpty() && text.front() == ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    if (text.isEmpty() || text.size() > 2)
        return 0;
    int code = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    return code >= 1 && code <= 11 ? code : 0;
}

int TListRows::RowCount() const { return list_.Count(); }
const TDataItem* TListRows::Row(int row) const { return row >= 0 && row < list_.Count() ? list_[row] : nullptr; }
void TListRows::SetNumber(int row, const FieldDef& field, double value) { list_[row]->SetNumber(field, value); }

bool BoqFieldFeedsCalculation(const QString& caption) {
    // The amounts themselves are results: an item's amount is its quantity times its price.
    static const QStringList fields{QStringLiteral("系数"),     QStringLiteral("数量"), QStringLiteral("建安单价"),
                                    QStringLiteral("设备费单价"), QStringLiteral("类别"), QStringLiteral("单位")};
    return fields.contains(caption);
}

bool OOUnitFieldFeedsCalculation(const QString& caption) {
    static const QStringList fields{QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("Level")};
    return fields.contains(caption);
}

int UnitLeadingNumber(const QString& unit) {
    int n = 0;
    int digits = 0;
    for (const QChar c : unit) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        if (++digits > 9)
            return 1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n > 0 ? n : 1;
}

std::vector<int> RecalculateBoqRow(IEditedRows& rows, int edited) {
    Writer w(rows);
    if (edited < 0 || edited >= rows.RowCount())
        return {};
    const BoqFields& f = Boq();
    const int kind = KindOf(rows.Row(edited), f.kind);
    int priced = edited; // the row whose amount reaches the sections
    if (IsPriced(kind) || IsNorm(kind))
        BoqAmounts(w, edited);
    if (IsNorm(kind)) {
        // The item the norm lines price: the 清 row right above the run of norm lines.
        int item = edited;
        while (item > 0 && IsNorm(KindOf(rows.Row(item), f.kind)))
            --item;
        if (KindOf(rows.Row(item), f.kind) == 8) {
            const int itemUnit = UnitLeadingNumber(rows.Row(item)->Text(f.unit));
            double price = 0, plantPrice = 0;
            for (int i = item + 1; i < rows.RowCount() && IsNorm(KindOf(rows.Row(i), f.kind)); ++i) {
                const double share = w.Get(i, f.ratio) / UnitLeadingNumber(rows.Row(i)->Text(f.unit)) * itemUnit;
                price += w.Get(i, f.amount) * share;
                plantPrice += w.Get(i, f.plantAmount) * share;
            }
            w.Set(item, f.price, Round2(price));
            w.Set(item, f.plantPrice, Round2(plantPrice));
            BoqAmounts(w, item);
            priced = item;
        }
    }
    for (int section = ParentSection(rows, priced); section >= 0; section = ParentSection(rows, section))
        SumChildren(rows, w, section);
    if (KindOf(rows.Row(0), f.kind) == 1 && edited != 0)
        SumChildren(rows, w, -1);
    return w.Changed();
}

std::vector<int> RecalculateOOUnitRow(IEditedRows& rows, int edited) {
    Writer w(rows);
    if (edited < 0 || edited >= rows.RowCount())
        return {};
    const calc::OOUnitFields& f = calc::OOUnit();
    const TDataItem* row = rows.Row(edited);
    if (!row)
        return {};
    if (!IsNull(row->Number(f.quantity)) && !IsNull(row->Number(f.unitPrice)) &&
        (row->Number(f.quantity) != 0 || row->Number(f.unitPrice) != 0))
        w.Set(edited, f.total, Round2(row->Number(f.quantity) * row->Number(f.unitPrice)));
    const auto level = [&](int i) {
        const TDataItem* r = rows.Row(i);
        return r ? r->Integer(f.level) : -1;
    };
    // Up the levels: each parent is the sum of the rows one level below it, down to its next sibling.
    for (int child = edited; level(child) > 0;) {
        int parent = child - 1;
        while (parent >= 0 && level(parent) >= level(child))
            --parent;
        if (parent < 0 || level(parent) < 0)
            break;
        double sum = 0;
        for (int i = parent + 1; i < rows.RowCount() && level(i) > level(parent); ++i)
            if (level(i) == level(parent) + 1)
                sum += w.Get(i, f.total);
        w.Set(parent, f.total, Round2(sum));
        child = parent;
    }
    return w.Changed();
}

} // namespace ruvo
