#pragma once
// Bill-of-quantities reports: the four modules (JZ, JD, JS, CS) with the quota contents (Dehl) and
// quota fees (Deqf) of each row as detail datasets joined by PID = ID.

#include "report_base.h"

#include "field_catalogue.h"

#include <initializer_list>
#include <optional>

namespace ruvo {

class TFBFXDataItem;
class TFBFXDataList;

class TFBFXBaseReport : public TReportBase {
public:
    TFBFXBaseReport();

protected:
    // Columns of the three datasets, the details bound to the main dataset.
    void DefineBoqDataSets();
    TReportDataSet& Dehl() { return *dehl_; }
    TReportDataSet& Deqf() { return *deqf_; }
    // The list of a module; null when the tables are missing.
    TFBFXDataList* Module(TableId id) const;
    // Appends a main row copied from `row`; `kindName` into 类别; ID and 类型 as given (null: empty).
    void AppendBoqRow(const TFBFXDataItem& row, const QString& kindName, const QVariant& id, const QVariant& kindCode);
    // Copies the row's own quota contents and quota fees under PID `id`.
    void AppendDetails(const TFBFXDataItem& row, int id);
    // The blank rows of the quota forms when JZ is empty: main rows "清" and "定", 11 Dehl rows, one Deqf row.
    void AppendQuotaBlankRows();

private:
    TReportDataSet* dehl_;
    TReportDataSet* deqf_;
};

// The plain bill of one module: rows of kind 部, 清, 暂, 费 or kind code 1 … `maxCode`.
class TBoqModuleReport : public TFBFXBaseReport {
public:
    TBoqModuleReport(TableId module, int maxCode, int blankRows) : module_(module), maxCode_(maxCode), blankRows_(blankRows) {}
    void BuildDataSet() override;

private:
    TableId module_;
    int maxCode_;
    int blankRows_;
};

class TJZGCReport : public TBoqModuleReport {
public:
    TJZGCReport() : TBoqModuleReport(TableId::JZGC, 9, 12) {}
};
class TJDGCReport : public TBoqModuleReport {
public:
    TJDGCReport() : TBoqModuleReport(TableId::JDGC, 9, 18) {}
};
class TJSGCReport : public TBoqModuleReport {
public:
    TJSGCReport() : TBoqModuleReport(TableId::JSGC, 9, 18) {}
};
class TCSXMReport : public TBoqModuleReport {
public:
    TCSXMReport() : TBoqModuleReport(TableId::CSXM, 11, 18) {}
};

// The unit-price composition table: every row of the four modules with its details, and for bill
// items with both totals the 单价组合 text built from their quota rows.
class TGCLQDReport : public TFBFXBaseReport {
public:
    void BuildDataSet() override;
};

// The unit price calculation table: quota rows only, one per 定额ID, each naming the bill items
// it prices (清单项目) and opening its fees with the 直接费 subtotal. Grouped, one analysis also
// serves every later quota row of the same norm with the same build-up.
class TGCLQDEXReport : public TGCLQDReport {
public:
    void BuildDataSet() override;
    void SetGrouped(bool grouped) { grouped_ = grouped; }

private:
    bool grouped_ = false;
};

// Lump-sum items (unit "项") of the four modules, each followed by the quota rows it is broken
// down into.
class TLumpSumBreakdownReport : public TFBFXBaseReport {
public:
    void BuildDataSet() override;
};

// Bill items with their quota detail expanded by fee.
class TQDDEReport : public TFBFXBaseReport {
public:
    void BuildDataSet() override;
};

// Items taking part in the commercial evaluation: a group row per module, then its bill items.
class TJOINPSQDItemsReport : public TFBFXBaseReport {
public:
    void BuildDataSet() override;
};

// Division totals (kind 2) of JZ, JD and JS grouped by name.
class TGCHZ_SpecialAllReport : public TFBFXBaseReport {
public:
    void BuildDataSet() override;
};

struct TFBFXItem {
    QString code;
    QString name;
    QString kind;
    double total = 0;
};

// Kind helpers shared by the builders.
// The stored kind text as a code, or nothing when it is not a number.
std::optional<int> KindCode(const QString& kind);
// The name printed in 类别: codes in `converted` become their label, other texts stay as stored.
QString KindName(const QString& kind, std::initializer_list<int> converted);

} // namespace ruvo
