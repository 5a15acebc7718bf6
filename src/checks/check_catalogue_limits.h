#pragma once
// Built-in checks of unit prices against the tender's price limits and floats, and of the totals of
// the project summary, the other items and the sporadic work.

#include "check_catalogue.h"

namespace ruvo {

// The allowance of the price-limit checks with tolerance.
inline constexpr double LimitTolerance = 0.01;
// The allowance of the deviation from the upper limit against the floats.
inline constexpr double FloatTolerance = 0.00000001;
// The allowance of the totals.
inline constexpr double TotalTolerance = 0.000001;

// A unit price of each 清 or 清费 row against its limits: a finding when it lies more than 0.01 above
// a non-zero upper limit, or more than 0.01 below a non-zero lower limit.
class TPriceLimitCheck : public TBoqCheck {
public:
    TPriceLimitCheck(const TCheckConfigItem& rule, const TCheckContext& context, const char* price, const char* upper,
                     const char* lower)
        : TBoqCheck(rule, context), price_(price), upper_(upper), lower_(lower) {}

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
    bool Reads(const QString& kind) const override { return KindIs(kind, u"清") || KindIs(kind, u"清费"); }

private:
    const char* price_;
    const char* upper_;
    const char* lower_;
};

// Plant prices: the electromechanical and metal-structure tables only.
class TFBSBFControl : public TPriceLimitCheck {
public:
    TFBSBFControl(const TCheckConfigItem& rule, const TCheckContext& context)
        : TPriceLimitCheck(rule, context, "设备费单价", "设备费单价上限", "设备费单价下限") {}

protected:
    std::vector<TBoqTable> WalkedTables() const override;
};
class TFBJAFControl : public TPriceLimitCheck {
public:
    TFBJAFControl(const TCheckConfigItem& rule, const TCheckContext& context)
        : TPriceLimitCheck(rule, context, "建安单价", "建安单价上限", "建安单价下限") {}
};

// Both unit prices of each 清 row within their non-zero limits, without tolerance; Value is 建安单价.
class TFBFXQDSXX : public TBoqCheck {
public:
    using TBoqCheck::TBoqCheck;

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
};

// Deviation of each 清 row's unit prices from their upper limits against the floats of the basic
// information ("JBXX_ZB_SF" upward, "JBXX_ZB_XF" downward, plain ratios).
class TFBFXQDSXX2 : public TBoqCheck {
public:
    using TBoqCheck::TBoqCheck;
    void Check(TRVDataBase* database, const ProgressCallback& progress) override;

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;

private:
    void Test(const QString& module, TDataItem& row, const char* price, const char* upper);

    double up_ = 0;
    double down_ = 0;
};

// The total row (引用号 = the total key, the last one wins) of a summary table against the sum of its
// level-1 rows; at most one finding.
class TPartTotalCheck : public TCheckBase {
public:
    TPartTotalCheck(const TCheckConfigItem& rule, const TCheckContext& context, TableId table, const char16_t* module,
                    const char16_t* totalKey)
        : TCheckBase(rule, context), table_(table), module_(module), totalKey_(totalKey) {}
    void Check(TRVDataBase* database, const ProgressCallback& progress) override;

private:
    TableId table_;
    const char16_t* module_;
    const char16_t* totalKey_;
};

class TGCHZHJ : public TPartTotalCheck {
public:
    TGCHZHJ(const TCheckConfigItem& rule, const TCheckContext& context)
        : TPartTotalCheck(rule, context, TableId::GCHZ, u"GCHZ", u"YSST_GCHZ_HJ") {}
};
class TQTXMHJ : public TPartTotalCheck {
public:
    TQTXMHJ(const TCheckConfigItem& rule, const TCheckContext& context)
        : TPartTotalCheck(rule, context, TableId::QTXM, u"QTXM", u"YSST_QTXM_HH") {}
};
class TLXXMHJ : public TPartTotalCheck {
public:
    TLXXMHJ(const TCheckConfigItem& rule, const TCheckContext& context)
        : TPartTotalCheck(rule, context, TableId::LXXM, u"LXGZ", u"YSST_LXGZ_HJ") {}
};

// The bid total stated in the basic information (内容 of its "YSST_GCHZ_HJ" row) against the sum of
// the project-summary totals held in the single projects' own databases; at most one finding.
class TJBXXTBZZJ : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    void Check(TRVDataBase* database, const ProgressCallback& progress) override;
};

// The measures total "GCHZ.LSBFHJ" against 10 % of the civil-works total "GCHZ.JZBFHJ" of the
// calculation. Nothing is checked unless both variables exist.
class TGCHZLSGCBJ : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    void Check(TRVDataBase* database, const ProgressCallback& progress) override;
};

} // namespace ruvo
