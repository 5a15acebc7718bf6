#pragma once
// The built-in checks that do arithmetic over the BOQ tables: the amount of a row against quantity ×
// unit price, the amount of a lowest section against the sum of its rows, the unit price of an item
// against the build-up of its norm lines, the unit price of a norm line against its cost components
// and the fee components of a norm line against its fee build-up. Each writes the value it computed
// into the row of the working copy that it reports.

#include "check_catalogue.h"

#include "gbk_codec.h"

namespace ruvo {

// The largest difference between a stored amount or price and the computed one that passes.
inline constexpr double AmountTolerance = 0.500001;

// The leading run of digits and points of a unit text read as a whole number; 1 when there is none,
// when the run is not a whole number (0.5, 1.0) or when it is 0. "100m3" gives 100, "m3" gives 1.
int LeadingNumber(const QString& unit);

// The first line of the fee build-up of a BOQ row whose 费用名称 (trimmed) is exactly `feeName`: its
// 计算公式 as base text and its 费率 ÷ 100 as rate. Without one, the base text is "0" and the rate 0.
struct TFeeLine {
    QByteArrayView base = "0"; // the line's 计算公式 as stored (GBK), valid while the row lives
    double rate = 0;
};
// The base and rate of a fee line; those of no line when there is none.
TFeeLine FeeLineOf(const TDataItem* line);

// Amount of a row against 数量 × unit price, for items (暂, 清, 清费) or norm lines (定, 定费).
class TRowAmountCheck : public TBoqCheck {
public:
    TRowAmountCheck(const TCheckConfigItem& rule, const TCheckContext& context, const char* price, const char* amount,
                    bool norms)
        : TBoqCheck(rule, context), price_(price), amount_(amount), norms_(norms) {}

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
    bool Reads(const QString& kind) const override;

private:
    const char* price_;
    const char* amount_;
    bool norms_;
};

#define RUVO_ROW_AMOUNT_CHECK(Name, price, amount, norms)                                                              \
    class Name : public TRowAmountCheck {                                                                              \
    public:                                                                                                            \
        Name(const TCheckConfigItem& rule, const TCheckContext& context)                                               \
            : TRowAmountCheck(rule, context, price, amount, norms) {}                                                  \
    };
RUVO_ROW_AMOUNT_CHECK(TQDSBFHJ, "设备费单价", "设备费合价", false)
RUVO_ROW_AMOUNT_CHECK(TQDJAFHJ, "建安单价", "建安合价", false)
RUVO_ROW_AMOUNT_CHECK(TDESBFHJ, "设备费单价", "设备费合价", true)
RUVO_ROW_AMOUNT_CHECK(TDEJAFHJ, "建安单价", "建安合价", true)
#undef RUVO_ROW_AMOUNT_CHECK

// Amount of each lowest section (a 部 row followed by a row that is not 部, or standing last) against
// the sum of the amounts of the 清, 清费 and 暂 rows up to the next 部 row. Groups start afresh with
// every table.
// A section row whose amount is compared with a sum gathered over the rows of its group; the group
// closes when the walk says so or at the end of the table, and a difference is reported and corrected.
class TSectionSumCheck : public TBoqCheck {
public:
    TSectionSumCheck(const TCheckConfigItem& rule, const TCheckContext& context, const char* amount)
        : TBoqCheck(rule, context), amount_(amount) {}

protected:
    void TableDone(const QString& module) override;
    void Close(const QString& module);

    const char* amount_;
    TDataItem* section_ = nullptr; // the open group's section row
    double sum_ = 0;
};

class TLowestSectionCheck : public TSectionSumCheck {
public:
    using TSectionSumCheck::TSectionSumCheck;

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
};

class TFBSBFHJ : public TLowestSectionCheck {
public:
    TFBSBFHJ(const TCheckConfigItem& rule, const TCheckContext& context)
        : TLowestSectionCheck(rule, context, "设备费合价") {}
};
class TFBJAFHJ : public TLowestSectionCheck {
public:
    TFBJAFHJ(const TCheckConfigItem& rule, const TCheckContext& context)
        : TLowestSectionCheck(rule, context, "建安合价") {}
};

// Amount of each upper section whose children are lowest sections (a 部 row followed by another 部
// row) against the sum of its sections and of the rows one level below it. A group closes at the
// first row whose 类别 code is not deeper than the section's; a 类别 that is not a whole number met
// while a group is open stops the walk of the table.
class TUpperSectionCheck : public TSectionSumCheck {
public:
    using TSectionSumCheck::TSectionSumCheck;

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;

private:
    int level_ = 0; // the open section's 类别 code
};

class TFBFBSBFHJ : public TUpperSectionCheck {
public:
    TFBFBSBFHJ(const TCheckConfigItem& rule, const TCheckContext& context)
        : TUpperSectionCheck(rule, context, "设备费合价") {}
};
class TFBFBJAFHJ : public TUpperSectionCheck {
public:
    TFBFBJAFHJ(const TCheckConfigItem& rule, const TCheckContext& context)
        : TUpperSectionCheck(rule, context, "建安合价") {}
};

// Unit price of each item against the build-up of the norm lines that follow it: the sum of amount ×
// 系数 ÷ LeadingNumber(norm unit), times LeadingNumber(item unit). An item followed directly by
// another item, or standing last, is not checked.
class TItemBuildUpCheck : public TBoqCheck {
public:
    TItemBuildUpCheck(const TCheckConfigItem& rule, const TCheckContext& context, const char* price, const char* amount)
        : TBoqCheck(rule, context), price_(price), amount_(amount) {}

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
    void TableDone(const QString& module) override;

private:
    const char* price_;
    const char* amount_;
    TDataItem* item_ = nullptr; // the open group's item row
    int itemUnits_ = 1;
    double sum_ = 0;
};

class TQDSBF : public TItemBuildUpCheck {
public:
    TQDSBF(const TCheckConfigItem& rule, const TCheckContext& context)
        : TItemBuildUpCheck(rule, context, "设备费单价", "设备费合价") {}
};
class TQDJAF : public TItemBuildUpCheck {
public:
    TQDJAF(const TCheckConfigItem& rule, const TCheckContext& context)
        : TItemBuildUpCheck(rule, context, "建安单价", "建安合价") {}
};

// Unit price of each 定 row with a positive price against the sum of its cost components.
class TNormCostCheck : public TBoqCheck {
public:
    TNormCostCheck(const TCheckConfigItem& rule, const TCheckContext& context, const char* price)
        : TBoqCheck(rule, context), price_(price) {}

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
    bool Reads(const QString& kind) const override { return KindIs(kind, u"定"); }

private:
    const char* price_;
};

class TDESBF : public TNormCostCheck {
public:
    TDESBF(const TCheckConfigItem& rule, const TCheckContext& context) : TNormCostCheck(rule, context, "设备费单价") {}
};
class TDEJAF : public TNormCostCheck {
public:
    TDEJAF(const TCheckConfigItem& rule, const TCheckContext& context) : TNormCostCheck(rule, context, "建安单价") {}
};

// A fee component of each 定 or 定费 row against its fee line: base × rate.
class TNormFeeCheck : public TBoqCheck {
public:
    TNormFeeCheck(const TCheckConfigItem& rule, const TCheckContext& context, const char* field, const char16_t* fee);

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
    bool Reads(const QString& kind) const override;
    void FetchAhead(int row, int stage) const override;

private:
    const char* field_;
    QByteArray feeGbk_; // the fee name in GBK
    std::size_t feeHash_;
};

#define RUVO_NORM_FEE_CHECK(Name, field, fee)                                                                          \
    class Name : public TNormFeeCheck {                                                                                \
    public:                                                                                                            \
        Name(const TCheckConfigItem& rule, const TCheckContext& context) : TNormFeeCheck(rule, context, field, fee) {} \
    };
RUVO_NORM_FEE_CHECK(TDEDJYH, "单价优惠", u"综合单价优惠")
RUVO_NORM_FEE_CHECK(TDESJ, "税金", u"税金")
RUVO_NORM_FEE_CHECK(TDELR, "利润", u"利润")
RUVO_NORM_FEE_CHECK(TDEGLF, "管理费", u"管理费")
RUVO_NORM_FEE_CHECK(TDECSF, "措施费", u"措施费")
#undef RUVO_NORM_FEE_CHECK

} // namespace ruvo
