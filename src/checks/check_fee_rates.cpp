#include "check_fee_rates.h"

#include "float_text.h"
#include "gbk_codec.h"
#include "ichildd.h"

#include <cmath>

namespace ruvo {

namespace {

// −1 in a setting means "not compared".
bool Compared(double setting) {
    return setting != -1;
}

} // namespace

TDataItem* FindRateRow(TRVDataBase& database, std::int32_t rateId) {
    TDataList* rates = database.List(TableId::FLSZ);
    if (!rates)
        return nullptr;
    for (int i = 0; i < rates->Count(); ++i) {
        TDataItem* row = rates->Items(i);
        if (row->Integer(CheckField(*row, "费率ID")) == rateId)
            return row;
    }
    return nullptr;
}

void TDEQFXYFJC::Check(TRVDataBase* database, const ProgressCallback& progress) {
    database_ = database;
    ratesIndexed_ = false;
    settings_ = {};
    taxRegion_.clear();
    category_.clear();
    nature_.clear();
    if (IChildD* window = ProjectWindow()) {
        taxRegion_ = window->GetTaxRegion();
        category_ = window->GetProjectCategory();
        nature_ = window->GetProjectNature();
    }
    TBoqCheck::Check(database, progress);
}

void TDEQFXYFJC::TableDone(const QString&) {
    // Every table starts without settings: a fee line met before its FLSZ row is compared with 0.
    settings_ = {};
}

void TDEQFXYFJC::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (!KindIs(kind, u"定") && !KindIs(kind, u"定费"))
        return;
    const auto* norm = dynamic_cast<const TFBFXDataItem*>(&row);
    if (!norm || !database_)
        return;
    const TDataList& lines = norm->DEQFList();
    if (lines.Count() == 0)
        return;
    // The lookup is the same for every line of the row; a miss keeps the settings of the last row found.
    if (const TDataItem* rates = RateRow(row.Integer(CheckField(row, "取费类别")))) {
        settings_.tax = CheckNumber(*rates, "税金");
        settings_.profit = CheckNumber(*rates, "利润");
        settings_.overhead = CheckNumber(*rates, "管理费");
        settings_.statutory = CheckNumber(*rates, "规费");
        settings_.measureUpper = CheckNumber(*rates, "措施费上限");
        settings_.measureLower = CheckNumber(*rates, "措施费下限");
    }
    for (int i = 0; i < lines.Count(); ++i)
        TestLine(module, row, *lines.Items(i));
}

const TDataItem* TDEQFXYFJC::RateRow(std::int32_t rateId) {
    if (!ratesIndexed_) {
        // FLSZ is not changed by this check: its first row of each identifier is looked up once.
        ratesIndexed_ = true;
        firstRates_.clear();
        if (const TDataList* rates = database_->List(TableId::FLSZ))
            for (int i = 0; i < rates->Count(); ++i) {
                const TDataItem* row = rates->Items(i);
                firstRates_.try_emplace(row->Integer(CheckField(*row, "费率ID")), row);
            }
    }
    const auto it = firstRates_.find(rateId);
    return it == firstRates_.end() ? nullptr : it->second;
}

void TDEQFXYFJC::TestLine(const QString& module, TDataItem& row, const TDataItem& line) {
    static const QByteArray tax = gbk::Encode(u"税金"), profit = gbk::Encode(u"利润"),
                            overhead = gbk::Encode(u"管理费"), statutory = gbk::Encode(u"规费"),
                            measures = gbk::Encode(u"措施费");
    const double m = CheckNumber(line, "费率");
    // The fee name as stored: a name with a blank around it is not the fee. Names are compared in
    // their stored bytes, which match exactly when their texts do.
    const FieldDef& nameField = CheckField(line, "费用名称");
    const QByteArrayView name = line.RawTextView(nameField);
    const auto against = [&](double setting) {
        if (Compared(setting) && std::fabs(m - setting) > RateTolerance)
            AddResult(module, &row, line.Text(nameField) + FloatText(m), FloatText(setting));
    };
    if (!taxRegion_.isEmpty() && name == tax)
        against(settings_.tax);
    if (category_.isEmpty())
        return;
    if (name == profit)
        against(settings_.profit);
    else if (name == overhead)
        against(settings_.overhead);
    else if (name == statutory)
        against(settings_.statutory);
    if (!nature_.isEmpty() && name == measures && Compared(settings_.measureUpper) &&
        Compared(settings_.measureLower) &&
        (m > settings_.measureUpper + RateTolerance || m < settings_.measureLower - RateTolerance))
        AddResult(module, &row, line.Text(nameField) + FloatText(m),
                  FloatText(settings_.measureUpper) + QStringLiteral("-") + FloatText(settings_.measureLower));
}

} // namespace ruvo
