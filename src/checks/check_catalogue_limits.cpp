/*
 * Compares unit prices of BOQ rows with their limits, and totals with sums or shares computed from
 * other figures, reporting each mismatch through AddResult. The price checks judge one row at a
 * time in Visit; the total checks override Check, call the base Check first and then gather their
 * figures themselves. A limit or float of zero counts as not set, and a missing total row or
 * variable ends a total check without a finding.
 */
#include "check_catalogue_limits.h"

#include "calculator_manager.h"
#include "check_text.h"
#include "float_text.h"
#include "null_number.h"

#include <cmath>

namespace ruvo {

// The two limits are tested independently, so one row can give two findings, each pairing the
// price with the limit concerned.
void TPriceLimitCheck::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (!KindIs(kind, u"清") && !KindIs(kind, u"清费"))
        return;
    const double price = CheckNumber(row, price_);
    const double upper = CheckNumber(row, upper_);
    const double lower = CheckNumber(row, lower_);
    if (upper != 0 && price - upper > LimitTolerance)
        AddResult(module, &row, FloatText(price), FloatText(upper));
    // A price at its lower limit, or less than a cent above it, is reported too.
    if (lower != 0 && price - lower < LimitTolerance)
        AddResult(module, &row, FloatText(price), FloatText(lower));
}

std::vector<TBoqTable> TFBSBFControl::WalkedTables() const {
    // Picks tables by position, so this depends on the order of BoqTables().
    return {BoqTables()[1], BoqTables()[2]};
}

void TFBFXQDSXX::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (!KindIs(kind, u"清"))
        return;
    // Strict comparisons: a price equal to a limit passes.
    const auto outside = [&row](const char* price, const char* upper, const char* lower) {
        const double p = CheckNumber(row, price);
        const double u = CheckNumber(row, upper);
        const double l = CheckNumber(row, lower);
        return (l != 0 && l > p) || (u != 0 && u < p);
    };
    // One finding per row at most, even when both prices are outside; the value shown is 建安单价 also
    // when only 设备费单价 failed.
    if (outside("建安单价", "建安单价上限", "建安单价下限") ||
        outside("设备费单价", "设备费单价上限", "设备费单价下限"))
        AddResult(module, &row, FloatText(CheckNumber(row, "建安单价")), QString());
}

void TFBFXQDSXX2::Check(TRVDataBase* database, const ProgressCallback& progress) {
    // Floats are reset so that a second run does not keep those of an earlier database. They must
    // be read before the walk starts, because Test uses them for each row.
    up_ = 0;
    down_ = 0;
    if (database) {
        if (const TDataList* basic = database->GetBasicInfo()) {
            for (int i = 0; i < basic->Count(); ++i) {
                const TDataItem& row = *basic->Items(i);
                const QString key = CheckText(row, "引用号");
                const double value = DecimalNumber(CheckText(row, "内容")).value_or(0);
                // Keys match in any letter case, and a repeated key overwrites the earlier value;
                // text that is no number counts as 0.
                if (key.compare(u"JBXX_ZB_SF", Qt::CaseInsensitive) == 0)
                    up_ = value;
                else if (key.compare(u"JBXX_ZB_XF", Qt::CaseInsensitive) == 0)
                    down_ = value;
            }
        }
    }
    // Without either float no row could be reported, so the base Check runs in place of the table
    // walk.
    if (up_ == 0 && down_ == 0) {
        TCheckBase::Check(database, progress);
        return;
    }
    TBoqCheck::Check(database, progress);
}

void TFBFXQDSXX2::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (!KindIs(kind, u"清"))
        return;
    Test(module, row, "建安单价", "建安单价上限");
    Test(module, row, "设备费单价", "设备费单价上限");
}

void TFBFXQDSXX2::Test(const QString& module, TDataItem& row, const char* price, const char* upper) {
    // A zero limit means there is nothing to compare with, and returning here also keeps the
    // division below from dividing by zero.
    const double limit = CheckNumber(row, upper);
    if (limit == 0)
        return;
    const double p = CheckNumber(row, price);
    const double d = (p - limit) / limit;
    // With limit 200 and price 208, d is 0.04; an upward float of 0.03 is exceeded by 0.01, so the
    // row is reported.
    if (up_ != 0 && d - up_ > FloatTolerance)
        AddResult(module, &row, FloatText(p), QString());
    // The downward float is stored as a positive ratio: price 190 against 200 gives d = -0.05, and
    // with a float of 0.03 the result -0.02 is reported.
    if (down_ != 0 && d + down_ < -FloatTolerance)
        AddResult(module, &row, FloatText(p), QString());
}

void TPartTotalCheck::Check(TRVDataBase* database, const ProgressCallback& progress) {
    TCheckBase::Check(database, progress);
    const TDataList* list = database ? database->List(table_) : nullptr;
    if (!list)
        return;
    TDataItem* total = nullptr;
    double sum = 0;
    for (int i = 0; i < list->Count(); ++i) {
        TDataItem& row = *list->Items(i);
        // A row with the total key never enters the sum, even at level 1, or the total would be
        // counted twice.
        if (CheckText(row, "引用号") == QStringView(totalKey_))
            total = &row;
        else if (row.Integer(CheckField(row, "Level")) == 1)
            sum += CheckAmount(row, "合计");
    }
    if (!total)
        return;
    const double t = CheckAmount(*total, "合计");
    if (std::fabs(t - sum) > TotalTolerance)
        AddResult(QString::fromUtf16(module_), total, FloatText(t), FloatText(sum));
}

void TJBXXTBZZJ::Check(TRVDataBase* database, const ProgressCallback& progress) {
    TCheckBase::Check(database, progress);
    const TDataList* basic = database ? database->GetBasicInfo() : nullptr;
    const TSPrjList* projects = SingleProjects();
    if (!basic || basic->Count() == 0 || !projects || projects->empty())
        return;
    const QString key = QStringLiteral("YSST_GCHZ_HJ");
    TDataItem* stated = nullptr;
    // The first matching row is taken and ends the loop, unlike TPartTotalCheck, where the last
    // one counts.
    for (int i = 0; i < basic->Count() && !stated; ++i)
        if (CheckText(*basic->Items(i), "引用号") == key)
            stated = basic->Items(i);
    if (!stated)
        return;
    const double t = DecimalNumber(CheckText(*stated, "内容")).value_or(0);
    double sum = 0;
    for (const auto& project : *projects) {
        if (!project)
            continue;
        const TDataList* gchz = project->DataBase().List(TableId::GCHZ);
        // A project without this table or without the total row adds nothing; the break keeps a
        // repeated key from being added twice.
        for (int i = 0; gchz && i < gchz->Count(); ++i) {
            if (CheckText(*gchz->Items(i), "引用号") == key) {
                sum += CheckAmount(*gchz->Items(i), "合计");
                break;
            }
        }
    }
    if (std::fabs(t - sum) > TotalTolerance)
        AddResult(QStringLiteral("JBXX"), stated, FloatText(t), FloatText(sum));
}

void TGCHZLSGCBJ::Check(TRVDataBase* database, const ProgressCallback& progress) {
    TCheckBase::Check(database, progress);
    const TVariable* measures = Calculator().FindVariable(u"GCHZ.LSBFHJ");
    const TVariable* civil = Calculator().FindVariable(u"GCHZ.JZBFHJ");
    // Variables that exist but are empty also skip the comparison, rather than being read as 0.
    if (!measures || measures->IsEmpty() || !civil || civil->IsEmpty())
        return;
    const double l = DecimalNumber(measures->Value).value_or(0);
    const double share = 0.1 * DecimalNumber(civil->Value).value_or(0);
    // A civil total of 1000 allows 100: measures of 120 are reported, exactly 100 passes.
    if (share < l)
        AddResult(QStringLiteral("GCHZ"), measures->RowGuid, measures->Row, FloatText(l), FloatText(share));
}

} // namespace ruvo
