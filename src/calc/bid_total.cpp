#include "bid_total.h"

#include "data_list.h"
#include "money.h"
#include "null_number.h"
#include "rv_database.h"

namespace ruvo {

namespace {

const QString kBidTotalKey = QStringLiteral("YSST_GCHZ_HJ");

} // namespace

double BidTotal(const TSPrjList& projects) {
    double sum = 0;
    for (const auto& project : projects) {
        if (!project)
            continue;
        const TDataList* summary = project->DataBase().List(TableId::GCHZ);
        for (int i = 0; summary && i < summary->Count(); ++i) {
            const TDataItem& row = *summary->Items(i);
            if (row.Text("引用号").trimmed() != kBidTotalKey)
                continue;
            sum += AmountOf(row.Number("合计"));
            break; // the first total row of a summary, as the bid-total check takes it
        }
    }
    return sum;
}

int ApplyBidTotal(TDataList& basicInfo, double total) {
    const QString content = FormatAmount(-2, total);
    int first = -1;
    // Every row of the key: a duplicate left with an old price would be the one a form prints.
    for (int i = 0; i < basicInfo.Count(); ++i) {
        TDataItem& row = *basicInfo.Items(i);
        if (row.Text("引用号").trimmed() != kBidTotalKey)
            continue;
        row.SetText("内容", content);
        if (first < 0)
            first = i;
    }
    if (first >= 0)
        return first;
    // Projects made before the row was part of the basic information, and tenders that never had
    // it, get it on the bidder's side.
    const int at = basicInfo.Add();
    TDataItem& row = *basicInfo.Items(at);
    row.SetText("序号", QString::number(at + 1));
    row.SetText("项目名称", QStringLiteral("投标总价"));
    row.SetText("单位", QStringLiteral("元"));
    row.SetText("引用号", kBidTotalKey);
    row.SetText("内容", content);
    row.SetFlagLock(2);
    return at;
}

} // namespace ruvo
