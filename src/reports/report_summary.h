#pragma once
// Summary reports over the OOUnit tables (project summary, other items, sporadic work) and the
// labour budget.

#include "report_base.h"

namespace ruvo {

class TOOUnitBaseReport : public TReportBase {};

// The project summary with the civil-works divisions after "YSST_JZBF_HJ".
class TGCHZReport : public TOOUnitBaseReport {
public:
    void BuildDataSet() override;
};

class TQTXMReport : public TOOUnitBaseReport {
public:
    void BuildDataSet() override;
};

// Sporadic work; empty labour or material sections get two empty rows to write in.
class TLXXMReport : public TOOUnitBaseReport {
public:
    void BuildDataSet() override;
};

// The project summary with the divisions of every module and the other items.
class TGCZJFBReport : public TOOUnitBaseReport {
public:
    void BuildDataSet() override;
};

class TRGYSBaseReport : public TReportBase {};

// The labour budget; 分组字段 numbers a heading row (地区 or 等级 given) with the rows under it.
class TRRGYSReport : public TRGYSBaseReport {
public:
    void BuildDataSet() override;
};

} // namespace ruvo
