#pragma once
// Base of every check: the rule it runs for, what the run gives it (single projects, project window,
// role, calculator, the receiver of findings) and the helpers through which it records a finding.

#include "check_result.h"
#include "null_number.h"
#include "rule_file.h"
#include "rv_database.h"
#include "sprj_data.h"

#include "error.h"
#include "guid.h"

#include <QString>
#include <vector>

namespace ruvo {

class IChildD;
class ICalculatorManger;
class TRoundIndex;

// What a run hands every check it creates. Nothing here is owned by the check.
struct TCheckContext {
    TSPrjList* singleProjects = nullptr; // the project window's single projects, read only
    IChildD* projectWindow = nullptr;
    ICheckResultSink* results = nullptr;     // receives the findings; none: findings are dropped
    ICalculatorManger* calculator = nullptr; // the variables of the run; none: the process-wide manager
    bool isTender = false;                   // the role of the program
    TRoundIndex* round = nullptr;            // what the round read of the lists; none: each check reads them
};

class TCheckBase {
public:
    TCheckBase(const TCheckConfigItem& rule, const TCheckContext& context);
    virtual ~TCheckBase();
    TCheckBase(const TCheckBase&) = delete;
    TCheckBase& operator=(const TCheckBase&) = delete;

    // Runs the check over `database` (the run's working copy). The base only keeps the progress
    // callback; every check calls it first.
    virtual void Check(TRVDataBase* database, const ProgressCallback& progress);

    const TCheckConfigItem& Rule() const { return rule_; }
    const TCheckContext& Context() const { return context_; }

protected:
    // Reports progress when the run gave a callback.
    void Progress(int index, int count, const QString& message) const;
    const ProgressCallback& ProgressReceiver() const { return progress_; }
    TSPrjList* SingleProjects() const { return context_.singleProjects; }
    IChildD* ProjectWindow() const { return context_.projectWindow; }
    bool IsTender() const { return context_.isTender; }
    ICalculatorManger& Calculator() const;

    // Records one finding on `row` under the module code: the rule's type and flag, the row's code and
    // name (taken by the row's table, see CodeAndName), its 1-based position, the GUID in registry form
    // and the two texts. Nothing is recorded without a row or for a row of a table that findings are not
    // kept for.
    void AddResult(const QString& module, const TGuid& guid, const TDataItem* row, const QString& value,
                   const QString& calValue);
    // The same with the row's own GUID.
    void AddResult(const QString& module, const TDataItem* row, const QString& value, const QString& calValue);

    // The error that stops a run when a check fails over a table: "检查" + description + "[" + module +
    // "]出错！".
    Error CheckError(const QString& module) const;

private:
    const TCheckConfigItem& rule_;
    TCheckContext context_;
    ProgressCallback progress_;
};

// The field of the row's record type with the caption, as FieldNamed gives it, remembered per record
// type and caption address: the checks look the same few fields up for every row of a run. `caption`
// must be a string literal (its address identifies it).
const FieldDef& CheckField(const TDataItem& row, const char* caption);
// A field's value through that lookup: one accessor per field kind for every check.
inline QString CheckText(const TDataItem& row, const char* caption) { return row.Text(CheckField(row, caption)); }
inline double CheckNumber(const TDataItem& row, const char* caption) { return row.Number(CheckField(row, caption)); }
// A number as the sums take it: an empty number is no amount, never a figure of a sum or an expected value.
inline double CheckAmount(const TDataItem& row, const char* caption) { return AmountOf(CheckNumber(row, caption)); }
inline void SetCheckNumber(TDataItem& row, const char* caption, double v) { row.SetNumber(CheckField(row, caption), v); }

// Asks the processor for the memory line at `p`, which a walk will read soon; never faults.
void FetchMemory(const void* p);

// The memory lines of the records that a check reads, learnt from the fields it asks CheckField for
// while it walks a table: those of the walked rows and those of their fee build-up lines.
struct TFieldLines {
    const RecordType* rowType = nullptr; // of the walked rows
    std::vector<int> row;                // start offsets of the lines of those rows
    std::vector<int> line;               // and of their fee lines

    void Note(const RecordType& type, const FieldDef& field);
};

// Learns the lines of a walk: while the scope lives, CheckField notes every field it gives out on this
// thread.
class TFieldLinesScope {
public:
    explicit TFieldLinesScope(TFieldLines& lines);
    ~TFieldLinesScope() { Stop(); }
    // Ends the learning before the scope ends: a few rows teach all there is.
    void Stop();
    TFieldLinesScope(const TFieldLinesScope&) = delete;
    TFieldLinesScope& operator=(const TFieldLinesScope&) = delete;

private:
    TFieldLines* previous_;
    bool stopped_ = false;
};

// Asks the processor for the memory that a walk over a large table reaches a few rows later: the row
// objects, the lines of their records that the check reads and, for the checks that read them, the fee
// build-up lines of BOQ rows. Reading a row otherwise waits on memory several times over (row object,
// record, list of lines, line object, line record), and a walk over 20,000 rows spends most of its
// time waiting.
class TRowPrefetch {
public:
    // `wanted` holds a flag per row: only the flagged rows are fetched. `lines` is read at every call,
    // so that what the walk learns is used at once.
    TRowPrefetch(const TDataList& list, bool feeLines, const std::vector<char>& wanted, const TFieldLines& lines);
    // Call before visiting row `index`.
    void Ahead(int index) const;

private:
    const TDataList& list_;
    bool feeLines_;
    const std::vector<char>& wanted_;
    const TFieldLines& lines_;
};

// The stored GBK bytes of a text field without the blanks and control characters around them.
QByteArrayView TrimmedBytes(const TDataItem& row, const FieldDef& field);

// The code and the name that a finding shows for a row, by the row's table: 序号/项目名称 (JBXX, GCHZ,
// QTXM, LXXM), 序号/费率名称 (FLSZ), 序号/费用名称 (fee build-up), 编码/材料名称 (resource content and
// ZYCL, CJHZ, JGCL, JGJX), 项目编码/项目名称 (the BOQ tables), 编码 without a name (PHB), 编码/机械名称
// (JXTB). False for rows of any other table.
bool CodeAndName(const TDataItem& row, QString& code, QString& name);

} // namespace ruvo
