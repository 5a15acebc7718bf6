/*
 * Recomputes money figures in the BOQ rows and compares each with the stored one. Where the two
 * differ by more than AmountTolerance, a finding is recorded with the stored and the computed
 * value, and the computed value is written into the row, so whatever reads that field afterwards
 * works with it. The row and fee checks decide within a single visit. The section and item checks
 * open a target row, gather a sum over the rows after it and compare at its end, so they depend on
 * stored row order.
 */
#include "check_catalogue_amounts.h"

#include "calculator_manager.h"
#include "check_text.h"
#include "float_text.h"

#include "error.h"
#include "gbk_codec.h"
#include "null_number.h"

#include <cmath>

namespace ruvo {

namespace {

bool IsNormKind(const QString& kind) {
    return KindIs(kind, u"定") || KindIs(kind, u"定费");
}

bool IsPricedItemKind(const QString& kind) {
    return KindIs(kind, u"清") || KindIs(kind, u"清费") || KindIs(kind, u"暂");
}

} // namespace

// Leading quantity of a unit text: "100m3" gives 100, while "m3", "0.5t" or a number too large for
// int give 1. The result is never 0, so it can be used as a divisor.
int LeadingNumber(const QString& unit) {
    qsizetype n = 0;
    while (n < unit.size() && ((unit[n] >= u'0' && unit[n] <= u'9') || unit[n] == u'.'))
        ++n;
    bool ok = false;
    const int v = unit.left(n).toInt(&ok);
    return ok && v != 0 ? v : 1;
}

// The rate is stored as a percentage, so 5 becomes 0.05. A null line gives an empty result.
TFeeLine FeeLineOf(const TDataItem* line) {
    if (!line)
        return {};
    return {TrimmedBytes(*line, CheckField(*line, "计算公式")), CheckAmount(*line, "费率") / 100};
}

bool TRowAmountCheck::Reads(const QString& kind) const {
    return norms_ ? IsNormKind(kind) : IsPricedItemKind(kind);
}

void TRowAmountCheck::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (norms_ ? !IsNormKind(kind) : !IsPricedItemKind(kind))
        return;
    const long double e = static_cast<long double>(CheckAmount(row, "数量")) * CheckAmount(row, price_);
    const double amount = CheckAmount(row, amount_);
    // Written as a negated "greater than" so that a NaN difference counts as no deviation and
    // nothing is overwritten; the other checks here compare the same way.
    if (!(std::fabs(e - amount) > AmountTolerance))
        return;
    const double computed = static_cast<double>(e);
    AddResult(module, &row, FloatText(amount), FloatText(computed));
    SetCheckNumber(row, amount_, computed);
}

void TLowestSectionCheck::Visit(const QString& module, TDataItem& row, const QString& kind) {
    const bool nextIsSection = KindIs(NextKind(), u"部");
    // Only a section with no section directly below it is opened; one followed by another section
    // is left to TUpperSectionCheck.
    if (KindIs(kind, u"部") && !nextIsSection) {
        section_ = &row;
        sum_ = 0;
        return;
    }
    if (!section_)
        return;
    if (IsPricedItemKind(kind))
        sum_ += CheckAmount(row, amount_);
    // Looking one row ahead closes the section on its last row, before the next section's visit.
    // The last section of a table has no such row and is closed by TableDone.
    if (nextIsSection)
        Close(module);
}

void TSectionSumCheck::TableDone(const QString& module) {
    if (section_)
        Close(module);
}

void TSectionSumCheck::Close(const QString& module) {
    TDataItem* section = section_;
    section_ = nullptr;
    const double amount = CheckAmount(*section, amount_);
    if (!(std::fabs(amount - sum_) > AmountTolerance))
        return;
    AddResult(module, section, FloatText(amount), FloatText(sum_));
    SetCheckNumber(*section, amount_, sum_);
}

namespace {
// The 类别 code of a row as a whole number; raises when it is none.
int KindCode(const TDataItem& row) {
    bool ok = false;
    const QString text = CheckText(row, "类别");
    const int code = text.toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return code;
}
} // namespace

// Sums the rows one level below a section that is directly followed by another section or ends the
// table. Depth comes from the numeric 类别: with level_ 1, rows of code 2 are added and a code of 1
// or less ends the section. Closing comes first because the same row may open the next section.
void TUpperSectionCheck::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (section_ && KindCode(row) <= level_)
        Close(module);
    if (KindIs(kind, u"部") && (!NextRow() || KindIs(NextKind(), u"部"))) {
        section_ = &row;
        level_ = KindCode(row);
        sum_ = 0;
        return;
    }
    if (!section_)
        return;
    if (KindIs(kind, u"部") || KindCode(row) == level_ + 1)
        sum_ += CheckAmount(row, amount_);
}

void TItemBuildUpCheck::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (KindIs(kind, u"清")) {
        item_ = &row;
        itemUnits_ = LeadingNumber(CheckText(row, "单位"));
        sum_ = 0;
        return;
    }
    if (!item_)
        return;
    if (IsNormKind(kind)) {
        // Converts the norm's amount from its own unit to the item's: 500 per "10m3" with
        // coefficient 1 adds 50 to an item in "m3".
        const long double term = static_cast<long double>(CheckAmount(row, amount_)) * CheckAmount(row, "系数") /
                                 LeadingNumber(CheckText(row, "单位")) * itemUnits_;
        sum_ = static_cast<double>(sum_ + term);
    }
    // The comparison waits for the last norm of a run; at the table's end NextKind is empty, so
    // that run is compared too.
    if (IsNormKind(NextKind()))
        return;
    TDataItem* item = item_;
    item_ = nullptr;
    const double price = CheckAmount(*item, price_);
    if (!(std::fabs(price - sum_) > AmountTolerance))
        return;
    AddResult(module, item, FloatText(price), FloatText(sum_));
    SetCheckNumber(*item, price_, sum_);
}

void TItemBuildUpCheck::TableDone(const QString&) {
    item_ = nullptr; // an item standing last is not checked
}

void TNormCostCheck::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (!KindIs(kind, u"定"))
        return;
    const double price = CheckAmount(row, price_);
    // Rows with a zero, negative or NaN price are left alone.
    if (!(price > 0))
        return;
    double cost = 0;
    for (const char* part :
         {"人工费", "材料费", "机械费", "其他费", "措施费", "规费", "管理费", "利润", "人工补差", "材料补差", "税金"})
        cost += CheckAmount(row, part);
    cost -= CheckAmount(row, "单价优惠");
    if (!(std::fabs(price - cost) > AmountTolerance))
        return;
    AddResult(module, &row, FloatText(price), FloatText(cost));
    SetCheckNumber(row, price_, cost);
}

bool TNormFeeCheck::Reads(const QString& kind) const {
    return IsNormKind(kind);
}

// feeHash_ is computed from feeGbk_, so feeGbk_ must be declared before it in the class.
TNormFeeCheck::TNormFeeCheck(const TCheckConfigItem& rule, const TCheckContext& context, const char* field,
                             const char16_t* fee)
    : TBoqCheck(rule, context), field_(field), feeGbk_(gbk::Encode(QString::fromUtf16(fee))),
      feeHash_(TFeeLineIndex::Hash(feeGbk_)) {}

// Works in two steps because the field addresses can only be had by reading the line itself: stage
// 1 requests the line, stage 0 its fields. Candidate matches by hash alone, so no name is compared
// here.
void TNormFeeCheck::FetchAhead(int row, int stage) const {
    const TDataItem* line = Round().FeeLines(WalkedList()).Candidate(row, feeHash_);
    if (!line)
        return;
    if (stage == 1) {
        FetchMemory(line);
        return;
    }
    static const int lines[] = {
        records::DEQF.Field(std::string_view("费用名称"))->offset,
        records::DEQF.Field(std::string_view("费率"))->offset,
        records::DEQF.Field(std::string_view("计算公式"))->offset,
    };
    for (int offset : lines)
        FetchMemory(line->Data() + offset);
}

void TNormFeeCheck::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (!IsNormKind(kind))
        return;
    // The first line named so, as the row lists its lines; a row that is no BOQ row has none.
    const TFeeLine line = FeeLineOf(Round().FeeLines(WalkedList()).Find(RowIndex(), feeGbk_, feeHash_));
    // A 计算公式 that is not a plain number counts as 0; base "2000" at rate 5 expects 100.
    const double expected = DecimalNumber(line.base).value_or(0) * line.rate;
    const double field = CheckAmount(row, field_);
    if (!(std::fabs(field - expected) > AmountTolerance))
        return;
    AddResult(module, &row, FloatText(field), FloatText(expected));
    SetCheckNumber(row, field_, expected);
}

} // namespace ruvo
