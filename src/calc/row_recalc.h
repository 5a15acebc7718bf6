#pragma once
// Recalculation after an edit: the amounts of the edited row, the bill item its norm lines price,
// and the sums of the sections above it, by the same arithmetic that the amount checks verify.
// Works on the rows an editor holds, so that a grid shows the new figures at once.

#include "data_list.h"

#include <QString>
#include <vector>

namespace ruvo {

// The rows of one table as an editor holds them, in display order.
class IEditedRows {
public:
    virtual ~IEditedRows() = default;
    virtual int RowCount() const = 0;
    // Nullptr for a row that has no record behind it.
    virtual const TDataItem* Row(int row) const = 0;
    virtual void SetNumber(int row, const FieldDef& field, double value) = 0;
};

// The rows of a data list.
class TListRows : public IEditedRows {
public:
    explicit TListRows(TDataList& list) : list_(list) {}
    int RowCount() const override;
    const TDataItem* Row(int row) const override;
    void SetNumber(int row, const FieldDef& field, double value) override;

private:
    TDataList& list_;
};

// Whether an edit of the field (by caption) of a BOQ row feeds a computed figure.
bool BoqFieldFeedsCalculation(const QString& caption);
// Whether an edit of the field of an other-items, sporadic-work or summary row feeds one.
bool OOUnitFieldFeedsCalculation(const QString& caption);

// BOQ rows (JZGC, JDGC, JSGC, CSXM) after an edit of `edited`: 建安合价 and 设备费合价 as 数量 × price
// for provisional sums, items, fee lines and norm lines; a norm line's item priced from its norm
// lines (amount × 系数 ÷ the norm unit's leading number × the item unit's); every section above
// summed from its direct children, and the root from the rows directly under it. Returns the rows
// whose figures changed.
std::vector<int> RecalculateBoqRow(IEditedRows& rows, int edited);

// Other items, sporadic work and summary rows after an edit of `edited`: 合计 = 数量 × 单价 when
// both are given, and each parent (the nearest row above of a smaller Level) summed from the rows
// one Level below it. Returns the rows whose figures changed.
std::vector<int> RecalculateOOUnitRow(IEditedRows& rows, int edited);

// The kind code of a BOQ row (1 root … 11 norm fee line), 0 for any other 类别.
int BoqKindCode(const TDataItem& row, const FieldDef& kind);

// The leading run of digits of a unit as a whole number, 1 when there is none or it is 0
// ("100m3" → 100, "m3" → 1).
int UnitLeadingNumber(const QString& unit);

} // namespace ruvo
