#pragma once
// The compliance-check report: one row per finding of the last check of the whole project, described
// from the rule files of the role.

#include "report_base.h"

#include <vector>

namespace ruvo {

struct TCheckResultsEntry;

class TCheckReport : public TReportBase {
public:
    // The entries to print; none: the process-wide check results.
    void SetResults(const std::vector<TCheckResultsEntry>* results) { results_ = results; }
    void SetTender(bool isTender) { isTender_ = isTender; }
    void BuildDataSet() override;

private:
    const std::vector<TCheckResultsEntry>* results_ = nullptr;
    bool isTender_ = false;
};

} // namespace ruvo
