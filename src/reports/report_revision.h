#pragma once
// The comparison report of two projects (检查报表/工程比较报表): one line per finding, by single
// project and table, the findings a bid must not have marked.

#include "report_base.h"

#include <vector>

namespace ruvo {

struct TRevisionLine {
    QString place;      // single project and table
    QString change;     // 新增, 删除, 移动, 修改
    int row = 0;        // 1-based row of the new project (of the old one for a removed row)
    QString number, code, kind, name;
    QString difference; // "数量：1200 → 1300；…"
    bool conformity = false;
};

class TRevisionReport : public TReportBase {
public:
    void SetLines(std::vector<TRevisionLine> lines) { lines_ = std::move(lines); }
    // What the page header prints: the two projects and the count of findings.
    void SetHeading(const QString& oldProject, const QString& newProject, const QString& summary);
    void SetVariables() override;
    void BuildDataSet() override;

private:
    std::vector<TRevisionLine> lines_;
    QString old_, new_, summary_;
};

} // namespace ruvo
