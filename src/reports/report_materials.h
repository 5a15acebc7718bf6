#pragma once
// Reports on the labour-material-machine tables: main materials, the summary, the owner-supplied
// materials and machines, and the electricity-wind-water rows of the summary.

#include "report_base.h"

#include "field_catalogue.h"

#include <QSet>

namespace ruvo {

class TDataItem;

class TRCJBaseReport : public TReportBase {
protected:
    // Material columns; the rows of `id` filled except the `empty` columns.
    void AppendTable(TableId id, const QSet<QString>& empty, bool (*take)(const TDataItem&) = nullptr);
    // `count` blank rows, 特材 "电" in each when `electric`.
    void AppendBlank(int count, bool electric);
    int SourceRows(TableId id) const;
};

class TZYCLReport : public TRCJBaseReport {
public:
    void BuildDataSet() override;
};

class TCJHZReport : public TRCJBaseReport {
public:
    void BuildDataSet() override;
};

// The summary rows marked as electricity, wind or water.
class TDFSReport : public TRCJBaseReport {
public:
    void BuildDataSet() override;
};

class TJGCLReport : public TRCJBaseReport {
public:
    void BuildDataSet() override;
};

class TJGJXReport : public TRCJBaseReport {
public:
    void BuildDataSet() override;
};

// Owner-supplied materials, then owner-supplied machines.
class TJGCLANDJGJX : public TRCJBaseReport {
public:
    void BuildDataSet() override;
};

} // namespace ruvo
