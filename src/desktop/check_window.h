#pragma once
// The check window: the rules of the role's rule file with their state, the check of the whole project
// and of every single project, the findings by single project and table, the jump to a finding's row,
// the grade of the project and the check report. At most one exists; it is not modal.

#include "check_result.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTemporaryDir;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruvo {

class IUserInteraction;
class TCheckRW;
class TfrmMain;
class TProjectSession;
class TProjectWindow;

class TfrmCheckResult : public QWidget {
    Q_OBJECT
public:
    // The rules of the kind's rule file at `ruleFile` over the session's project; `projectWindow` (may be
    // null) is where findings are shown.
    TfrmCheckResult(TfrmMain& main, TProjectSession& session, TProjectWindow* projectWindow, IUserInteraction& ui,
                    int kind, const QString& ruleFile);
    ~TfrmCheckResult() override;

    int Kind() const { return kind_; }
    bool Busy() const { return busy_; }
    // The grade of the last check: 0 … 3 as its pictures; -1 before the first.
    int Grade() const { return grade_; }
    // Takes over the project window of the open project (it may have been replaced since).
    void SetProjectWindow(TProjectWindow* projectWindow) { projectWindow_ = projectWindow; }

    // "检查": the whole project, then every single project; pressed again while it runs, it stops.
    void RunCheck();
    // Shows the findings of one rule (by its Name; empty: all) on the page "详细".
    void SelectRule(const QString& name);
    // "预览": the check report in the PDF viewer.
    void PreviewReport();
    // The check report's PDF of the last preview; empty before the first.
    const QString& ReportPdf() const { return reportPdf_; }
    // The finding row's jump to the project window; false on a grouping row.
    bool GotoFinding(QTreeWidgetItem* row);

    QTreeWidget* RuleList() const { return IndexCheckList; }
    QTreeWidget* FindingList() const { return CheckList; }
    QComboBox* RuleSelector() const { return cbb; }
    QTabWidget* Pages() const { return pages_; }
    QPushButton* CheckButton() const { return btn; }
    QProgressBar* ProgressBar() const { return Pgsbar; }
    QLabel* ResultLabel() const { return lblResult; }
    QLabel* TipsLabel() const { return lblCheckTips; }
    // The progress reports of the running check (also those of the tests).
    void Progress(int index, int count, const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildForm();
    void FillRuleList();
    void RebuildFindingList();
    void UpdateSummary();
    void SetGradePictures(int grade);
    // Whether a finding of the rule type is filed where it counts (the basic-information rule in the
    // whole-project entry, every other one in the single projects' entries).
    bool RuleHasFindings(const QString& checkType) const;
    void RuleDoubleClicked(QTreeWidgetItem* item, int column);

    TfrmMain& main_;
    TProjectSession& session_;
    QPointer<TProjectWindow> projectWindow_;
    IUserInteraction& ui_;
    int kind_;
    int problemCount_ = 0;
    int grade_ = -1;
    bool busy_ = false;
    std::unique_ptr<TCheckRW> rules_;
    qint64 lastReport_ = 0;
    std::unique_ptr<QTemporaryDir> reports_;
    QString reportPdf_;

    QLabel* imgLeft = nullptr;
    QLabel* imgRight = nullptr;
    QLabel* lblResult = nullptr;
    QLabel* lblCheckTips = nullptr;
    QPushButton* btn = nullptr;
    QProgressBar* Pgsbar = nullptr;
    QTabWidget* pages_ = nullptr;
    QTreeWidget* IndexCheckList = nullptr;
    QTreeWidget* CheckList = nullptr;
    QComboBox* cbb = nullptr;
    QPushButton* btn1 = nullptr;
    QPushButton* BtnCancel = nullptr;
};

// The main window's two check commands (kind 0 computational, 1 normative): the window of that kind,
// made anew when the other kind is open; null after "缺失[…]" when the rules are missing.
TfrmCheckResult* ShowCheckWindow(TfrmMain& main, TProjectSession& session, TProjectWindow* projectWindow,
                                 IUserInteraction& ui, int kind);
// The open check window, null when none.
TfrmCheckResult* CheckWindow();

} // namespace ruvo
