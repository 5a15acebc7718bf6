#pragma once
// The bid price that the bid's forms print (投标函, 投标总价) and its descriptor publishes: the basic
// information's "YSST_GCHZ_HJ" row, always derived from the summaries, never typed in.

#include "sprj_data.h"

namespace ruvo {

class TDataList;

// The sum of the summary totals ("YSST_GCHZ_HJ" of 工程汇总) over all single projects; an empty number
// counts as 0.
double BidTotal(const TSPrjList& projects);

// Makes sure the basic information holds the bid-total row (appended as a bidder's row when missing)
// and gives it, and any duplicate of it, `total` as its content, rounded to the cent. Returns the
// index of the first such row.
int ApplyBidTotal(TDataList& basicInfo, double total);

} // namespace ruvo
