/*
 * Presents two kinds of tender revision: the differences between two projects, and the result of
 * carrying an old bid over into a supplement. RunCompareCommand compares a chosen file with the
 * open project and gives the differences to a TfrmCompare that stays open on its own. Its tree
 * nodes carry the single project, grid code and row number that GotoItem passes to the project
 * window. RunCarryOverCommand needs a session with no open project, and the answer given in
 * TfrmCarryOver decides whether the new bid stays open.
 */
#include "revision_windows.h"

#include "error.h"
#include "project_compare_report.h"
#include "project_session.h"
#include "settings.h"
#include "shell_dialogs.h"
#include "user_interaction.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruvo {
namespace {

// Kept on column 0 of the tree nodes for GotoItem. A role that was not set reads back as an empty
// string, 0 or false, so headings without a TableRole cannot be jumped to.
enum Role { SprjRole = Qt::UserRole, TableRole, RowRole, FindingRole };

const QColor kDeparture(0xc6, 0x28, 0x28);

QString ChangeText(const TRowDiff& r) {
    return r.conformity ? RowChangeText(r.change) + QStringLiteral("（符合性）") : RowChangeText(r.change);
}

// The code under which the project window shows a table's rows; empty for a table it has no grid for.
QString GotoCode(TableId t) {
    // The first cases name the grid explicitly, for example JZGC rows are shown under JZBF; the
    // second group uses the table's own code. Any other table gets an empty code, which makes
    // GotoItem refuse its nodes.
    switch (t) {
    case TableId::JZGC:
        return QStringLiteral("JZBF");
    case TableId::JDGC:
        return QStringLiteral("JDBF");
    case TableId::JSGC:
        return QStringLiteral("JSBF");
    case TableId::CSXM:
        return QStringLiteral("LSBF");
    case TableId::LXXM:
        return QStringLiteral("LXGZ");
    case TableId::CJHZ:
        return QStringLiteral("RCJHZ");
    case TableId::PHB:
        return QStringLiteral("HNTSJPHB");
    case TableId::JXTB:
        return QStringLiteral("SGJXTB");
    case TableId::JBXX:
    case TableId::FLSZ:
    case TableId::GCHZ:
    case TableId::QTXM:
    case TableId::ZYCL:
    case TableId::JGCL:
    case TableId::JGJX:
        return Table(t).Code();
    default:
        return {};
    }
}

// Callers choose how far the red reaches: the whole row for a finding, the first column for a
// table, the first two for a single project.
void Paint(QTreeWidgetItem* item, int columns) {
    for (int c = 0; c < columns; ++c)
        item->setForeground(c, kDeparture);
}

} // namespace

TfrmCompare::TfrmCompare(TProjectDiff diff, const QString& oldName, const QString& newName, TGotoRow gotoRow,
                         QWidget* parent)
    : QDialog(parent), diff_(std::move(diff)), gotoRow_(std::move(gotoRow)) {
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("工程比较"));
    resize(980, 560);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    // Both names go in with one call and fill %1 and %2. Each later arg takes the lowest marker
    // still open, so the findings must come before the departures to land in %3 and %4.
    lblSummary->setText(QStringLiteral("原工程：%1\n新工程：%2\n共 %3 处差异，其中 %4 处为投标不得变更的内容（红色）")
                            .arg(oldName, newName)
                            .arg(diff_.Findings())
                            .arg(diff_.Conformity()));
    chkConformity = new QCheckBox(QStringLiteral("只显示符合性问题"), this);
    chkConformity->setObjectName(QStringLiteral("chkConformity"));
    tvFindings = new QTreeWidget(this);
    tvFindings->setObjectName(QStringLiteral("tvFindings"));
    tvFindings->setHeaderLabels({QStringLiteral("单项工程 / 表 / 行"), QStringLiteral("变更"), QStringLiteral("序号"),
                                 QStringLiteral("编码"), QStringLiteral("类别"), QStringLiteral("名称"),
                                 QStringLiteral("差异（原 → 新）")});
    tvFindings->setAlternatingRowColors(true);
    tvFindings->header()->setStretchLastSection(true);
    btnGoto = new QPushButton(QStringLiteral("定位"), this);
    btnGoto->setObjectName(QStringLiteral("btnGoto"));
    btnReport = new QPushButton(QStringLiteral("比较报告"), this);
    btnReport->setObjectName(QStringLiteral("btnReport"));
    btnReport->setVisible(false);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkConformity);
    buttons->addStretch();
    buttons->addWidget(btnGoto);
    buttons->addWidget(btnReport);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(tvFindings, 1);
    layout->addLayout(buttons);

    connect(chkConformity, &QCheckBox::toggled, this, [this] { Fill(); });
    connect(tvFindings, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { GotoItem(item); });
    connect(btnGoto, &QPushButton::clicked, this, [this] { GotoItem(tvFindings->currentItem()); });
    connect(btnReport, &QPushButton::clicked, this, [this] {
        if (report_)
            report_(diff_, chkConformity->isChecked());
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    Fill();
}

void TfrmCompare::SetReportAction(std::function<void(const TProjectDiff&, bool)> action) {
    report_ = std::move(action);
    btnReport->setVisible(static_cast<bool>(report_));
}

// Rebuilds the whole tree from diff_, at the start and whenever the filter is toggled. clear()
// deletes the nodes, so an item pointer taken earlier must not be used afterwards.
void TfrmCompare::Fill() {
    tvFindings->clear();
    const bool only = chkConformity->isChecked();
    const int columns = tvFindings->columnCount();
    // sprj is the index the nodes pass to the jump callback: −1 for the project file, otherwise
    // the position in the open project.
    const auto addTables = [&](QTreeWidgetItem* parent, const std::vector<TTableDiff>& tables, int sprj) {
        for (const TTableDiff& t : tables) {
            if (only && t.Conformity() == 0)
                continue;
            const TableDef& def = Table(t.table);
            auto* node = new QTreeWidgetItem(parent);
            // The number in brackets counts all differences of the table, also while the filter
            // hides some: 5 differences with 2 departures still read 5.
            node->setText(0, QStringLiteral("%1 %2（%3）").arg(def.Name(), def.Code()).arg(t.rows.size()));
            node->setData(0, SprjRole, sprj);
            node->setData(0, TableRole, GotoCode(t.table));
            node->setData(0, RowRole, 0);
            if (t.Conformity() > 0)
                Paint(node, 1);
            for (const TRowDiff& r : t.rows) {
                if (only && !r.conformity)
                    continue;
                auto* row = new QTreeWidgetItem(node);
                row->setText(0, QStringLiteral("第%1行").arg(r.Index() + 1));
                row->setText(1, ChangeText(r));
                row->setText(2, r.number);
                row->setText(3, r.code);
                row->setText(4, r.kind);
                row->setText(5, r.name);
                row->setText(6, DifferenceText(r));
                row->setToolTip(6, row->text(6));
                row->setData(0, SprjRole, sprj);
                row->setData(0, TableRole, GotoCode(t.table));
                // A removed row has no row in the open project: the table is shown.
                row->setData(0, RowRole, r.newIndex >= 0 ? r.newIndex + 1 : 0);
                row->setData(0, FindingRole, true);
                if (r.conformity)
                    Paint(row, columns);
            }
        }
    };
    if (!diff_.project.empty()) {
        auto* top = new QTreeWidgetItem(tvFindings, {QStringLiteral("工程信息")});
        addTables(top, diff_.project, -1);
    }
    for (const TSPrjDiff& s : diff_.sprjs) {
        if (only && s.Conformity() == 0)
            continue;
        auto* top = new QTreeWidgetItem(tvFindings, {s.name});
        // A negative newIndex means the single project is gone from the new side, a negative
        // oldIndex that the old side lacks it.
        if (s.newIndex < 0)
            top->setText(1, QStringLiteral("删除（符合性）"));
        else if (s.oldIndex < 0)
            top->setText(1, QStringLiteral("新增（符合性）"));
        if (s.Conformity() > 0)
            Paint(top, 2);
        // The tables of a removed single project are left out: without a newIndex there is nothing
        // in the open project for their rows to point to.
        if (s.newIndex >= 0)
            addTables(top, s.tables, s.newIndex);
    }
    tvFindings->expandAll();
    for (int c = 1; c < columns - 1; ++c)
        tvFindings->resizeColumnToContents(c);
    tvFindings->setColumnWidth(0, 220);
}

// Refuses a null node, a heading, a table without a grid code and a window without a callback.
// Otherwise it jumps, and the result says whether a row was named: a table node or a removed row
// has row 0, so the grid is asked for and false returned. A changed row with newIndex 4 calls back
// with 5 and returns true.
bool TfrmCompare::GotoItem(QTreeWidgetItem* item) {
    if (!item || item->data(0, TableRole).toString().isEmpty() || !gotoRow_)
        return false;
    gotoRow_(item->data(0, SprjRole).toInt(), item->data(0, TableRole).toString(), item->data(0, RowRole).toInt());
    return item->data(0, FindingRole).toBool() && item->data(0, RowRole).toInt() > 0;
}

// Reads the result while building and keeps no reference to it. The dialog changes nothing itself;
// its accept or reject tells RunCarryOverCommand whether to keep the project.
TfrmCarryOver::TfrmCarryOver(const TCarryOverResult& r, const QString& supplement, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCarryOver"));
    setWindowTitle(QStringLiteral("结转报价"));
    resize(820, 480);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    lblSummary->setText(QStringLiteral("补充文件：%1\n%2 行沿用原报价，%3 行定额及费用行随清单结转，%4 项投标人基本信息已结转。\n"
                                       "需重新报价 %5 行，补充文件删除 %6 行。")
                            .arg(supplement)
                            .arg(r.carriedRows)
                            .arg(r.carriedLines)
                            .arg(r.basicInfo)
                            .arg(r.toPrice.size())
                            .arg(r.removed.size()));
    tvRows = new QTreeWidget(this);
    tvRows->setObjectName(QStringLiteral("tvRows"));
    tvRows->setHeaderLabels({QStringLiteral("单项工程 / 表"), QStringLiteral("行号"), QStringLiteral("序号"),
                             QStringLiteral("编码"), QStringLiteral("类别"), QStringLiteral("名称"), QStringLiteral("原因")});
    // Adds a heading with its row count and a child per row. rowInNew is false for removed rows,
    // whose number cell stays empty because the new bid has no such row.
    const auto group = [&](const QString& title, const std::vector<TCarryRow>& rows, bool rowInNew) {
        auto* top = new QTreeWidgetItem(tvRows, {QStringLiteral("%1（%2）").arg(title).arg(rows.size())});
        for (const TCarryRow& row : rows) {
            auto* item = new QTreeWidgetItem(top);
            item->setText(0, QStringLiteral("%1 %2").arg(row.sprj, Table(row.table).Name()));
            item->setText(1, rowInNew ? QString::number(row.index + 1) : QString());
            item->setText(2, row.number);
            item->setText(3, row.code);
            item->setText(4, row.kind);
            item->setText(5, row.name);
            item->setText(6, row.fields.isEmpty() ? row.reason
                                                  : QStringLiteral("%1：%2").arg(row.reason, row.fields.join(QStringLiteral("、"))));
        }
        return top;
    };
    group(QStringLiteral("需重新报价"), r.toPrice, true);
    group(QStringLiteral("补充文件删除"), r.removed, false);
    for (const QString& name : r.removedSprjs)
        new QTreeWidgetItem(tvRows, {name, QString(), QString(), QString(), QString(), QString(),
                                     QStringLiteral("补充文件删除了此单项工程")});
    for (const QString& name : r.addedSprjs)
        new QTreeWidgetItem(tvRows, {name, QString(), QString(), QString(), QString(), QString(),
                                     QStringLiteral("补充文件新增的单项工程，需全部报价")});
    tvRows->expandAll();
    for (int c = 0; c < tvRows->columnCount(); ++c)
        tvRows->resizeColumnToContents(c);

    btnOk = new QPushButton(QStringLiteral("保存"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addWidget(tvRows, 1);
    layout->addLayout(buttons);
}

void RunCompareCommand(TProjectSession& session, IUserInteraction& ui, IShellDialogs& dialogs, TGotoRow gotoRow,
                       QWidget* parent) {
    if (!session.IsOpen())
        return;
    const QString path = dialogs.OpenFile(
        QStringLiteral("选择要比较的工程"), session.RoleFolder(),
        QStringLiteral("工程文件(*.RD;*.zbs;*.tbs;*.招标文件;*.补充文件)|*.RD;*.zbs;*.tbs;*.招标文件;*.补充文件"));
    if (path.isEmpty())
        return;
    try {
        // The grids' edits count as the open project's.
        session.CommitEdits(false);
        const auto other = TProjectSnapshot::Read(path, session.Context().switches.ArchivePassword, &ui);
        // The chosen file is the old side and the open project the new one. The order matters:
        // newIndex then refers to the open project, which is where the jumps go.
        TProjectDiff diff = CompareProjects({&other->Project(), &other->SingleProjects()},
                                            {&session.ProjectData(), &session.SingleProjects()});
        const QString oldName = QFileInfo(path).fileName();
        const QString newName = QStringLiteral("当前工程“%1”").arg(session.Attributes().ProjectName);
        // Allocated on the heap because the window outlives this call; the differences and the
        // callback are moved into it for the same reason.
        auto* window = new TfrmCompare(std::move(diff), oldName, newName, std::move(gotoRow), parent);
        // Runs on a later click, so the two names are copied, while session, ui and dialogs are
        // held by reference and must outlive the window.
        window->SetReportAction([&session, &ui, &dialogs, oldName, newName](const TProjectDiff& d, bool only) {
            const QString pdf = dialogs.SaveFile(QStringLiteral("保存比较报告"), session.ProjectsFolder(),
                                                 QStringLiteral("PDF文件(*.pdf)|*.pdf"), QStringLiteral("工程比较报表.pdf"));
            if (pdf.isEmpty())
                return;
            // The outer try has long been left when the button is clicked, so an Error has to be
            // caught here.
            try {
                // The window does not block the project, which may be closed by now; null is
                // passed then instead of its data.
                WriteCompareReport(d, oldName, newName, session.IsOpen() ? &session.ProjectData() : nullptr, pdf, only);
                dialogs.ShowPdf(pdf);
            } catch (const Error& e) {
                ui.ShowInfo(e.Message(), QStringLiteral("提示"));
            }
        });
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    } catch (const Error& e) {
        ui.ShowInfo(e.Message(), QStringLiteral("提示"));
    }
}

// The result tells whether a project is open at the end, not whether the carry-over took place.
bool RunCarryOverCommand(TProjectSession& session, IUserInteraction& ui, IShellDialogs& dialogs, QWidget* parent) {
    if (session.IsOpen()) {
        ui.ShowInfo(QStringLiteral("只能对一个工程进行操作！"), QStringLiteral("提示"));
        return true;
    }
    const QString oldBid =
        dialogs.OpenFile(QStringLiteral("选择已报价的投标工程"), session.RoleFolder(), QStringLiteral("RD文件(*.RD)|*.RD"));
    if (oldBid.isEmpty())
        return false;
    const QString supplement =
        dialogs.OpenFile(QStringLiteral("选择补充文件"), session.RoleFolder(),
                         QStringLiteral("招标文件(*.招标文件;*.补充文件)|*.招标文件;*.补充文件"));
    if (supplement.isEmpty())
        return false;
    std::unique_ptr<TProjectSnapshot> old;
    try {
        // Read before the new bid is made, so an unreadable old bid ends the command with the
        // session still empty.
        old = TProjectSnapshot::Read(oldBid, session.Context().switches.ArchivePassword, &ui);
    } catch (const Error& e) {
        ui.ShowInfo(e.Message(), QStringLiteral("提示"));
        return false;
    }
    if (!session.NewBidProject(supplement))
        return false;
    // NewBidProject has made the supplement's project the open one, so the carry-over works on the
    // session itself and is shown before the user confirms it.
    const TCarryOverResult result = CarryOver(session, *old);
    TfrmCarryOver summary(result, QFileInfo(supplement).fileName(), parent);
    // Cancel and closing the window both end up here: the project just made is closed again, so
    // none is open, as at the start.
    if (summary.exec() != QDialog::Accepted) {
        session.Close(false);
        return false;
    }
    return true;
}

} // namespace ruvo
