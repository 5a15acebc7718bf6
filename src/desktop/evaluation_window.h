#pragma once
// The evaluation settings window "设置评审项目": per single project, the ticks of the bill items and main
// materials that take part in the commercial evaluation. It works on copies; only "确定" writes them
// into the project.

#include "evaluation_items.h"

#include <QDialog>
#include <array>
#include <memory>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ruvo {

class IChildD;
class TProjectSession;

class TfrmSetEvaluate : public QDialog {
    Q_OBJECT
public:
    // The copies of the session's single projects; `current` is the single project shown first (the
    // project node when outside the list).
    TfrmSetEvaluate(TProjectSession& session, IChildD& projectWindow, int current, QWidget* parent = nullptr);
    ~TfrmSetEvaluate() override;

    QTreeWidget* Tree() const { return VirTree; }
    QTabWidget* Pages() const { return rzMainPage1; }
    // The grids in tab order: Cxjzgc, Cxjdgc, Cxjsgc, Cxcsxm, Cxzycl.
    QTreeWidget* Grid(int index) const { return grids_.at(static_cast<std::size_t>(index)); }
    int CurrentSingleProject() const { return current_; }
    const TEvaluationItems& Items() const { return *items_; }
    // The column of the check box in grid `index`.
    static int MarkColumn(int index);

private:
    void Fill();
    void Store();
    void FocusChanged(QTreeWidgetItem* now, QTreeWidgetItem* before);
    void btnOkClick();

    TProjectSession& session_;
    IChildD& child_;
    std::unique_ptr<TEvaluationItems> items_;
    int current_ = -1;
    QTreeWidget* VirTree = nullptr;
    QTabWidget* rzMainPage1 = nullptr;
    std::array<QTreeWidget*, 5> grids_{};
};

// The main window's command: the window over the open project, the marks written back and true when the
// user confirmed.
bool EditEvaluationItems(TProjectSession& session, IChildD& projectWindow, int current, QWidget* parent);

} // namespace ruvo
