#pragma once
// Tender revisions in the desktop program: the findings of a comparison as a tree by single project
// and table, each finding jumping to its row of the open project, and the summary of a carry-over
// shown before the new bid is kept.

#include "project_carry_over.h"
#include "project_compare.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruvo {

class IShellDialogs;
class IUserInteraction;
class TProjectSession;

// Shows a row as the project window's GotoRow does: single project index of the open project (−1: the
// project file), the code of the table's grid (JZBF, LSBF, ZYCL …), 1-based row (0: the grid only).
using TGotoRow = std::function<void(int sprjIndex, const QString& tableCode, int rowNumber)>;

class TfrmCompare : public QDialog {
    Q_OBJECT
public:
    TfrmCompare(TProjectDiff diff, const QString& oldName, const QString& newName, TGotoRow gotoRow,
                QWidget* parent = nullptr);

    QLabel* lblSummary = nullptr;
    QCheckBox* chkConformity = nullptr; // only the findings a bid must not have
    QTreeWidget* tvFindings = nullptr;
    QPushButton* btnGoto = nullptr;
    QPushButton* btnReport = nullptr; // "比较报告": shown once an action is set
    QPushButton* btnClose = nullptr;

    // What "比较报告" does with the findings (and whether only departures are shown).
    void SetReportAction(std::function<void(const TProjectDiff& diff, bool onlyConformity)> action);

    // Jumps to the row of a finding's node (or the grid of a table's node); false when the node names no
    // row of the open project.
    bool GotoItem(QTreeWidgetItem* item);

private:
    void Fill();

    TProjectDiff diff_;
    TGotoRow gotoRow_;
    std::function<void(const TProjectDiff&, bool)> report_;
};

class TfrmCarryOver : public QDialog {
    Q_OBJECT
public:
    TfrmCarryOver(const TCarryOverResult& result, const QString& supplement, QWidget* parent = nullptr);

    QLabel* lblSummary = nullptr;
    QTreeWidget* tvRows = nullptr; // "需重新报价" and "补充文件删除", a node per row
    QPushButton* btnOk = nullptr;   // "保存"
    QPushButton* btnCancel = nullptr;
};

// "工程比较": the open project (its grids' edits taken) against a project, tender or bid file the user
// chooses; the window stays open beside the project. Its report is saved where the user chooses and
// shown in the PDF viewer.
void RunCompareCommand(TProjectSession& session, IUserInteraction& ui, IShellDialogs& dialogs, TGotoRow gotoRow,
                       QWidget* parent);

// "结转报价" (bidding role, no project open): the old bid and the supplement chosen, the new bid made
// from the supplement and carried over; true when the user keeps it (the project stays open, unsaved),
// false when nothing is open afterwards.
bool RunCarryOverCommand(TProjectSession& session, IUserInteraction& ui, IShellDialogs& dialogs, QWidget* parent);

} // namespace ruvo
