#pragma once
// Basic price reports: wind, water and electricity unit prices, sand and gravel, sand processes, and
// the mix proportions and machine shifts with their material prices.

#include "report_base.h"

#include "field_catalogue.h"

namespace ruvo {

// Wind, water or electricity unit prices: one of FDJ, SDJ, DDJ.
class TFSDReport : public TReportBase {
public:
    explicit TFSDReport(TableId table) : table_(table) {}
    void BuildDataSet() override;

private:
    TableId table_;
};

class TFDReport : public TFSDReport {
public:
    TFDReport() : TFSDReport(TableId::FDJ) {}
};
class TSDReport : public TFSDReport {
public:
    TSDReport() : TFSDReport(TableId::SDJ) {}
};
class TDDReport : public TFSDReport {
public:
    TDDReport() : TFSDReport(TableId::DDJ) {}
};

class TSSLReport : public TReportBase {
public:
    void BuildDataSet() override;
};

class TSSLGXReport : public TReportBase {
public:
    void BuildDataSet() override;
};

// Reports with a price dataset "frxDatasetPrice" beside the main one.
class TOthersReport : public TReportBase {
public:
    TOthersReport();

protected:
    TReportDataSet& Price() { return *price_; }

private:
    TReportDataSet* price_;
};

// Machine shifts (JXTB) and the prices of their materials (JXTBCL).
class TConstructReport : public TOthersReport {
public:
    void BuildDataSet() override;
};

// Mix proportions (PHB) and the prices of their materials (PHBCL), named from the summary (CJHZ).
class TPHBReport : public TOthersReport {
public:
    void BuildDataSet() override;
};

} // namespace ruvo
