#pragma once
// The bid price that the bid's forms print (投标函, 投标总价) and its descriptor publishes: the basic
// information's "YSST_GCHZ_HJ" row, always derived from the summaries, never typed in.

#include "sprj_data.h"

namespace ruvo {

class TDataList;
class TRVDataBase;

// The summary's lines of the bills and the other items (引用号 YSST_JZBF_HJ, YSST_JDBF_HJ, YSST_JSBF_HJ,
// YSST_LSBF_HJ, YSST_QTXM_HJ) take the totals of their tables (a bill's first row, the other items'
// heading or else their first-level rows), and the summary's total row (YSST_GCHZ_HJ) the sum of its
// other first-level lines. A summary without any such line keeps its total as it is. Returns whether
// a figure changed.
bool UpdateSummaryLines(TRVDataBase& db);

// The sum of the summary totals ("YSST_GCHZ_HJ" of 工程汇总) over all single projects; an empty number
// counts as 0.
double BidTotal(const TSPrjList& projects);

// Makes sure the basic information holds the bid-total row (appended as a bidder's row when missing)
// and gives it, and any duplicate of it, `total` as its content, rounded to the cent. Returns the
// index of the first such row.
int ApplyBidTotal(TDataList& basicInfo, double total);

} // namespace ruvo
