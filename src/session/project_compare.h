#pragma once
// Comparing two projects (tender and bid, tender and supplement, two versions of either): per single
// project and table the rows added, removed, moved and changed, with the fields that differ. What a
// bid must not change against its tender is marked as a conformity finding; what it may change
// (prices, norms, build-ups) is listed apart.

#include "field_catalogue.h"
#include "scratch_files.h"
#include "sprj_data.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace ruvo {

class IUserInteraction;

// What comparing and carrying over read of a row: whether a table is one of the four bills, the row
// kind code of a bill row (0 when it has none), and whether the tendering side fixed the row
// (lock levels 0 to 10).
bool IsBoqTable(TableId t);
int RowKindOf(const TDataItem& row);
bool IsFixedByTender(const TDataItem& row);

// A project read from a file into a private folder, for reading only; nothing of the open project
// or of the working folder is touched (received tenders go through the intake's unpack area).
class TProjectSnapshot : public ISPrjHost {
public:
    // A project package ".RD", a tender or bid file ".zbs"/".tbs" (opened with `archivePassword`) or a
    // received ".招标文件"/".补充文件". Throws Error with the file and the reason.
    static std::unique_ptr<TProjectSnapshot> Read(const QString& path, const QString& archivePassword,
                                                  IUserInteraction* ui);
    ~TProjectSnapshot() override;

    const QString& Path() const { return path_; }
    TRVXmlDataBase& Project() { return *project_; }
    TSPrjList& SingleProjects() { return sprjs_; }
    // The bid explanation the package holds ("ATemp.tb"); empty when none.
    QByteArray BidExplanation() const;

    QString ProjectDisplayName() override { return name_; }
    QString WorkingFolder() override { return work_; }

private:
    TProjectSnapshot() = default;
    QTemporaryDir dir_;
    TScratchGuard guard_;
    QString path_, work_, name_;
    std::unique_ptr<TRVXmlDataBase> project_;
    TSPrjList sprjs_;
};

// Two projects as the comparison sees them.
struct TProjectView {
    TRVXmlDataBase* project = nullptr;
    TSPrjList* sprjs = nullptr;
};

enum class TRowChange { Added, Removed, Moved, Changed };

struct TFieldDiff {
    QString field; // caption of the catalogue, or "DEHL" / "ZMQF" for a BOQ row's build-ups
    QString oldValue, newValue;
    bool conformity = false; // a field a bid must not change
};

struct TRowDiff {
    TRowChange change = TRowChange::Changed;
    bool moved = false;       // matched, but no longer in the order of the old rows
    bool conformity = false;  // a departure a bid must not make
    int oldIndex = -1, newIndex = -1;
    QString guid;             // of the new row, else of the old one
    QString number, code, kind, name; // 序号, the row's code, the row kind's label (BOQ), its name
    QString matchedBy;        // "GUID", "项目编码", "变量" or the other key; empty when unmatched
    std::vector<TFieldDiff> fields;
    // Where the row is shown: the new row, else the old one.
    int Index() const { return newIndex >= 0 ? newIndex : oldIndex; }
};

struct TTableDiff {
    TableId table = TableId::JBXX;
    std::vector<TRowDiff> rows;
    int Conformity() const;
};

struct TSPrjDiff {
    QString name;
    QString guid;
    int oldIndex = -1, newIndex = -1; // −1: only on the other side
    std::vector<TTableDiff> tables;   // tables with at least one finding, in catalogue order
    int Conformity() const;
};

struct TProjectDiff {
    std::vector<TTableDiff> project; // JBXX and QTZYXM of the project file
    std::vector<TSPrjDiff> sprjs;
    int Conformity() const;
    int Findings() const;
};

struct TCompareOptions {
    int sprj = -1; // only the old project's single project of this index; −1: all
};

// Compares the old project with the new one. Rows are matched by GUID first, then by their code (BOQ:
// 项目编码 + 类别, then 变量 + 类别; other tables: 引用号, 编码 or the name), single projects by their
// identifier, then name, then position.
TProjectDiff CompareProjects(const TProjectView& oldProject, const TProjectView& newProject,
                             const TCompareOptions& options = {});

// The fields of a table that a bid must leave as its tender has them, for a row of the given kind.
bool IsTenderField(TableId table, const FieldDef& field, const TDataItem& tenderRow);

// Captions of the fields a bid must leave as its tender has them that differ between the two rows.
QStringList TenderFieldsChanged(TableId table, const TDataItem& oldRow, const TDataItem& newRow);
// The same field of two rows of one table holds the same value.
bool SameFieldValue(const TDataItem& a, const TDataItem& b, const FieldDef& field);

// Rows of two lists matched as the comparison matches them: for each old row the index of its new
// row or −1, and how it was matched.
struct TRowMatch {
    std::vector<int> oldToNew, newToOld;
    std::vector<QString> matchedBy; // per old row
};
TRowMatch MatchRows(TableId table, const TDataList& oldRows, const TDataList& newRows);

// The single projects of the new project matched to those of the old one: for each old one the new
// index or −1.
std::vector<int> MatchSingleProjects(const TSPrjList& oldSprjs, const TSPrjList& newSprjs);

// The fields that differ as one text: "数量：1200 → 1300；…".
QString DifferenceText(const TRowDiff& row);

// "新增", "删除", "移动", "修改".
QString RowChangeText(TRowChange change);
// A field's value as the comparison shows it.
QString FieldText(const TDataItem& row, const FieldDef& field);

} // namespace ruvo
