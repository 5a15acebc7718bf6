#pragma once
// The fee rates of the norm lines' fee build-ups against the project's fee-rate settings (FLSZ), for
// the fee-rate page's selections of the project window.

#include "check_catalogue.h"

#include <unordered_map>

namespace ruvo {

// The allowance between a fee line's rate and its setting.
inline constexpr double RateTolerance = 0.01;

// The first FLSZ row whose 费率ID is `rateId`; null when there is none (or no FLSZ table).
TDataItem* FindRateRow(TRVDataBase& database, std::int32_t rateId);

// For each 定 or 定费 row, each line of its fee build-up: 税金 against the tax setting of the row's fee
// class (取费类别 = 费率ID) when a tax region is chosen, 利润, 管理费 and 规费 against theirs when a
// project category is chosen, and 措施费 within the measure bounds when a project nature is chosen as
// well. A setting of −1 switches its comparison off.
class TDEQFXYFJC : public TBoqCheck {
public:
    using TBoqCheck::TBoqCheck;
    void Check(TRVDataBase* database, const ProgressCallback& progress) override;

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
    void TableDone(const QString& module) override;
    bool Reads(const QString& kind) const override { return KindIs(kind, u"定") || KindIs(kind, u"定费"); }
    bool ReadsFeeLines() const override { return true; }

private:
    struct Settings {
        double tax = 0, profit = 0, overhead = 0, statutory = 0, measureUpper = 0, measureLower = 0;
    };
    void TestLine(const QString& module, TDataItem& row, const TDataItem& line);
    // FindRateRow over the run's database, indexed on first use.
    const TDataItem* RateRow(std::int32_t rateId);

    TRVDataBase* database_ = nullptr;
    QString taxRegion_, category_, nature_;
    Settings settings_; // of the last FLSZ row found in the table being walked
    bool ratesIndexed_ = false;
    std::unordered_map<std::int32_t, const TDataItem*> firstRates_;
};

} // namespace ruvo
