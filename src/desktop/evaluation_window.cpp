/*
 * A modal dialog for ticking which bill and material lines of a project's single projects are
 * evaluation items. A tree picks the single project and five grids show its tables. The ticks live
 * in two places: the grids hold the visible ones, and the working copies in items_ hold those of
 * the single projects visited. Fill moves a copy into the grids and Store moves ticks back, so
 * Store has to run before current_ changes or the grids are refilled. EditEvaluationItems passes
 * the copies to the session's single projects only after the dialog is accepted.
 */
#include "evaluation_window.h"

#include "float_text.h"
#include "ichildd.h"
#include "project_session.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruvo {
namespace {

constexpr int kSprjIndexRole = Qt::UserRole; // the single project of a tree node; -1 the project
// Both UID columns must stay the last ones of their header lists: the constructor hides column
// headers.size() - 1, which is 6 for the seven headers of the first four grids and 8 for the nine
// of the materials grid.
constexpr int kUidColumnBoq = 6;
constexpr int kUidColumnMaterials = 8;

// A zero amount gives an empty cell instead of a 0.
QString Amount(double v) {
    return v == 0 ? QString() : FloatText(v);
}

} // namespace

// Column of the check box for a table index. The materials table, index 4, has two more columns
// (price and limit) before it, hence 7 instead of 5. Fill and Store both ask here, so they cannot
// disagree about the column.
int TfrmSetEvaluate::MarkColumn(int index) {
    return index == 4 ? 7 : 5;
}

TfrmSetEvaluate::TfrmSetEvaluate(TProjectSession& session, IChildD& projectWindow, int current, QWidget* parent)
    : QDialog(parent), session_(session), child_(projectWindow),
      items_(std::make_unique<TEvaluationItems>(session.SingleProjects())) {
    setObjectName(QStringLiteral("frmSetEvaluate"));
    setWindowTitle(QStringLiteral("设置评审项目"));
    resize(836, 508);

    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(this);
    split->setObjectName(QStringLiteral("Splitter"));
    VirTree = new QTreeWidget(split);
    VirTree->setObjectName(QStringLiteral("VirTree"));
    VirTree->setHeaderHidden(true);
    VirTree->setStyleSheet(QStringLiteral("QTreeWidget::item { height: 26px; }"));
    rzMainPage1 = new QTabWidget(split);
    rzMainPage1->setObjectName(QStringLiteral("rzMainPage1"));
    split->addWidget(VirTree);
    split->addWidget(rzMainPage1);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 640});
    layout->addWidget(split, 1);

    struct Tab {
        const char* tab;
        const char16_t* caption;
        const char* grid;
    };
    // The order is the table index used everywhere else: entry i becomes grids_[i] and shows
    // copy.tables[i]. Moving an entry would show a table under the wrong caption, and index 4 has
    // to stay the materials, since the headers, MarkColumn, Fill and Store branch on it.
    const Tab tabs[] = {{"rzjzgc", u"建筑工程", "Cxjzgc"},
                        {"rzjdgc", u"机电设备及安装工程", "Cxjdgc"},
                        {"rzjsgc", u"金属结构设备及安装工程", "Cxjsgc"},
                        {"rzcsxm", u"措施项目", "Cxcsxm"},
                        {"rzzycl", u"主要材料", "Cxzycl"}};
    for (int i = 0; i < 5; ++i) {
        auto* page = new QWidget(rzMainPage1);
        page->setObjectName(QString::fromLatin1(tabs[i].tab));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        auto* grid = new QTreeWidget(page);
        grid->setObjectName(QString::fromLatin1(tabs[i].grid));
        grid->setRootIsDecorated(false);
        // Rows stay in the order of the copy's lines, so the running number in column 0 reads 1,
        // 2, 3 from the top.
        grid->setSortingEnabled(false);
        grid->setUniformRowHeights(true);
        grid->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px "
                                           "solid #d0d0d0; }"));
        QStringList headers;
        if (i < 4)
            headers = {QStringLiteral("序号"),
                       QStringLiteral("编号"),
                       i == 1 ? QStringLiteral("名称 ") : QStringLiteral("名称"),
                       QStringLiteral("项目特征"),
                       QStringLiteral("工程量"),
                       QStringLiteral("是否设置为评审项目"),
                       QStringLiteral("UID")};
        else
            headers = {QStringLiteral("序号"), QStringLiteral("编号"),
                       QStringLiteral("名称"), QStringLiteral("型号规格"),
                       QStringLiteral("数量"), QStringLiteral("单价"),
                       QStringLiteral("限价"), QStringLiteral("是否设置为评审项目"),
                       QStringLiteral("UID")};
        grid->setHeaderLabels(headers);
        grid->setColumnHidden(headers.size() - 1, true);
        // The columns share the width: names and characteristics take what the others leave.
        QHeaderView* header = grid->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(2, QHeaderView::Stretch);
        header->setSectionResizeMode(3, QHeaderView::Stretch);
        pageLayout->addWidget(grid);
        grids_[static_cast<std::size_t>(i)] = grid;
        rzMainPage1->addTab(page, QString::fromUtf16(tabs[i].caption));
    }

    auto* pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    auto* buttons = new QHBoxLayout(pnl1);
    buttons->addStretch(1);
    auto* btnOk = new QPushButton(QStringLiteral("确定"), pnl1);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    auto* btnCancel = new QPushButton(QStringLiteral("取消"), pnl1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addWidget(pnl1);
    // Accepting goes through btnOkClick, because the ticks on screen still have to be stored;
    // cancelling discards them along with the copies.
    connect(btnOk, &QPushButton::clicked, this, &TfrmSetEvaluate::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The project and its single projects.
    auto* root = new QTreeWidgetItem(VirTree);
    root->setText(0, child_.GetProjectName());
    root->setData(0, kSprjIndexRole, -1);
    for (std::size_t s = 0; s < items_->Copies().size(); ++s) {
        auto* node = new QTreeWidgetItem(root);
        node->setText(0, items_->Copies()[s].name);
        node->setData(0, kSprjIndexRole, static_cast<int>(s));
    }
    VirTree->expandAll();
    const int count = static_cast<int>(items_->Copies().size());
    // An index out of range falls back to the first single project while the tree selects the
    // project node. With three single projects, 5 gives current_ 0 and the root selected; with
    // none, current_ is -1 and the grids stay empty.
    current_ = current >= 0 && current < count ? current : (count > 0 ? 0 : -1);
    VirTree->setCurrentItem(current >= 0 && current < count ? root->child(current) : root);
    Fill();
    // Connected only after the first selection and Fill, so building the form triggers neither
    // handler.
    connect(VirTree, &QTreeWidget::currentItemChanged, this, &TfrmSetEvaluate::FocusChanged);
    connect(rzMainPage1, &QTabWidget::currentChanged, this, [this] {
        Store();
        Fill();
    });
}

TfrmSetEvaluate::~TfrmSetEvaluate() = default;

// Rebuilds all five grids from the copy at current_, not just the visible one. Clearing deletes
// the rows, so ticks not yet stored are lost here. Without a valid current_ the grids are left
// empty.
void TfrmSetEvaluate::Fill() {
    for (QTreeWidget* grid : grids_)
        grid->clear();
    if (current_ < 0 || current_ >= static_cast<int>(items_->Copies().size()))
        return;
    const TEvaluationCopy& copy = items_->Copies()[static_cast<std::size_t>(current_)];
    // Relies on a copy having no more tables than there are grids.
    for (std::size_t t = 0; t < copy.tables.size(); ++t) {
        QTreeWidget* grid = grids_[t];
        const int mark = MarkColumn(static_cast<int>(t));
        QList<QTreeWidgetItem*> rows;
        int number = 0;
        for (const TEvaluationLine& line : copy.tables[t]) {
            // Created without a parent; the grid takes ownership when the whole batch is added
            // below.
            auto* row = new QTreeWidgetItem;
            row->setText(0, QString::number(++number));
            row->setText(1, line.code);
            row->setText(2, line.name);
            row->setText(3, line.detail);
            row->setText(4, Amount(line.quantity));
            row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
            if (t == 4) {
                row->setText(5, Amount(line.price));
                row->setText(6, Amount(line.limit));
                row->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
                row->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
                row->setText(kUidColumnMaterials, line.uid);
            } else {
                row->setText(kUidColumnBoq, line.uid);
            }
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            // The flag applies to the whole row, but a box is drawn only in the column that is
            // given a check state.
            row->setCheckState(mark, line.marked ? Qt::Checked : Qt::Unchecked);
            rows << row;
        }
        grid->addTopLevelItems(rows);
    }
}

// Writes the ticks of all five grids into the copy at current_, which must still be the one the
// grids were filled from. Rows are matched to lines by the hidden UID, not by position. Only the
// mark is taken over; the other cells are never read back.
void TfrmSetEvaluate::Store() {
    if (current_ < 0 || current_ >= static_cast<int>(items_->Copies().size()))
        return;
    TEvaluationCopy& copy = items_->Copies()[static_cast<std::size_t>(current_)];
    for (std::size_t t = 0; t < copy.tables.size(); ++t) {
        QTreeWidget* grid = grids_[t];
        const int mark = MarkColumn(static_cast<int>(t));
        const int uidColumn = t == 4 ? kUidColumnMaterials : kUidColumnBoq;
        std::vector<TEvaluationLine>& lines = copy.tables[t];
        for (int r = 0; r < grid->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* row = grid->topLevelItem(r);
            const QString uid = row->text(uidColumn);
            // The first line of that UID takes the tick; a line without one changes nothing.
            for (TEvaluationLine& line : lines)
                if (line.uid == uid) {
                    line.marked = row->checkState(mark) == Qt::Checked;
                    break;
                }
        }
    }
}

void TfrmSetEvaluate::FocusChanged(QTreeWidgetItem* now, QTreeWidgetItem* before) {
    Q_UNUSED(before);
    // The grids keep showing the last single project while the project node has the focus: their ticks
    // go to that copy whatever node had the focus before.
    if (!now || now->data(0, kSprjIndexRole).toInt() < 0)
        return;
    // The order matters: going from single project 0 to 2, the ticks are stored while current_ is
    // still 0, then current_ becomes 2 and the grids are refilled. Setting current_ first would
    // write the ticks of 0 into copy 2.
    Store();
    current_ = now->data(0, kSprjIndexRole).toInt();
    Fill();
}

void TfrmSetEvaluate::btnOkClick() {
    Store();
    accept();
}

// Returns true only when the dialog was accepted and the marks were written back; on cancel the
// write-back is skipped.
bool EditEvaluationItems(TProjectSession& session, IChildD& projectWindow, int current, QWidget* parent) {
    TfrmSetEvaluate window(session, projectWindow, current, parent);
    if (window.exec() != QDialog::Accepted)
        return false;
    // The dialog object outlives exec, so its copies can still be read here.
    window.Items().WriteBack(session.SingleProjects());
    return true;
}

} // namespace ruvo
