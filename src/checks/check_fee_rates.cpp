#include "check_fee_rates.h"

#include "float_text.h"
#include "ichildd.h"

#include <cmath>

namespace ruvo {

namespace {

double NumberOf(const TDataItem& row, const char* caption) {
    return row.Number(row.FieldNamed(caption));
}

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
        if (row->Integer(row->FieldNamed("费率ID")) == rateId)
            return row;
    }
    return nullptr;
}

void TDEQFXYFJC::Check(TRVDataBase* database, const ProgressCallback& progress) {
    database_ = database;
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
    if (kind != u"定" && kind != u"定费")
        return;
    const auto* norm = dynamic_cast<const TFBFXDataItem*>(&row);
    if (!norm || !database_)
        return;
    const TDataList& lines = norm->DEQFList();
    if (lines.Count() == 0)
        return;
    // The lookup is the same for every line of the row; a miss keeps the settings of the last row found.
    if (const TDataItem* rates = FindRateRow(*database_, row.Integer(row.FieldNamed("取费类别")))) {
        settings_.tax = NumberOf(*rates, "税金");
        settings_.profit = NumberOf(*rates, "利润");
        settings_.overhead = NumberOf(*rates, "管理费");
        settings_.statutory = NumberOf(*rates, "规费");
        settings_.measureUpper = NumberOf(*rates, "措施费上限");
        settings_.measureLower = NumberOf(*rates, "措施费下限");
    }
    for (int i = 0; i < lines.Count(); ++i)
        TestLine(module, row, *lines.Items(i));
}

void TDEQFXYFJC::TestLine(const QString& module, TDataItem& row, const TDataItem& line) {
    const double m = NumberOf(line, "费率");
    // The fee name as stored: a name with a blank around it is not the fee.
    const QString name = line.Text(line.FieldNamed("费用名称"));
    const auto against = [&](double setting) {
        if (Compared(setting) && std::fabs(m - setting) > RateTolerance)
            AddResult(module, &row, name + FloatText(m), FloatText(setting));
    };
    if (!taxRegion_.isEmpty() && name == u"税金")
        against(settings_.tax);
    if (category_.isEmpty())
        return;
    if (name == u"利润")
        against(settings_.profit);
    else if (name == u"管理费")
        against(settings_.overhead);
    else if (name == u"规费")
        against(settings_.statutory);
    if (!nature_.isEmpty() && name == u"措施费" && Compared(settings_.measureUpper) &&
        Compared(settings_.measureLower) &&
        (m > settings_.measureUpper + RateTolerance || m < settings_.measureLower - RateTolerance))
        AddResult(module, &row, name + FloatText(m),
                  FloatText(settings_.measureUpper) + QStringLiteral("-") + FloatText(settings_.measureLower));
}

} // namespace ruvo
