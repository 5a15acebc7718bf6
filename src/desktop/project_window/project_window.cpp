#include "project_window.h"

#include "data_control.h"
#include "explanation_pages.h"
#include "fbfx_data_control.h"
#include "fee_settings.h"
#include "grid_templates.h"
#include "ini_file.h"
#include "online_platform.h"
#include "other_specialty_page.h"
#include "project_rules.h"
#include "shell_dialogs.h"
#include "single_project_name_window.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <optional>

namespace ruvo {
namespace {

// NodeOther has to stay zero: an item without type data yields 0 from toInt(), and a missing item
// is mapped to the same value.
enum NodeType { NodeOther, NodeTender, NodeBid, NodeBasic, NodeProject, NodeSPrj, NodeSheet };
constexpr int KindRole = Qt::UserRole;       // "ROOT" for the top-level nodes
constexpr int TypeRole = Qt::UserRole + 1;   // NodeType
constexpr int SheetRole = Qt::UserRole + 2;  // component name of a sheet node's sheet

// Both pointers are borrowed from Qt parents. An empty `table` marks a grid that
// SwitchSingleProject leaves alone: the project-wide grids and the detail grids below a BOQ.
struct GridEntry {
    QTableView* view = nullptr;
    TDataControl* binding = nullptr;
    std::optional<TableId> table; // the current single project's table it shows
};

// The main sheet and, for sheets inside one, the sub-sheet that shows a table code of GotoRow.
struct GotoTarget {
    const char* sheet;
    const char* subSheet;
    const char* grid;
};

// Upper and lower case are treated alike, so "jzbf" gives the sheet CxTSfbfx, the sub-sheet
// CxTSfbfxjzgc and the grid DataViewJZGC. A null subSheet means the grid sits directly on the main
// sheet.
GotoTarget GotoTargetOf(const QString& code, bool bzsm) {
    static const std::map<QString, GotoTarget> targets{
        {QStringLiteral("JZBF"), {"CxTSfbfx", "CxTSfbfxjzgc", "DataViewJZGC"}},
        {QStringLiteral("JDBF"), {"CxTSfbfx", "CxTSfbfxjdgc", "DataViewJDGC"}},
        {QStringLiteral("JSBF"), {"CxTSfbfx", "CxTSfbfxjsgc", "DataViewJSGC"}},
        {QStringLiteral("LSBF"), {"CxTCSXM", nullptr, "DataViewCSXM"}},
        {QStringLiteral("JBXX"), {"CxTSjbxx", nullptr, "DataViewjbxx"}},
        {QStringLiteral("FLSZ"), {"CxTSflsz", nullptr, "DataViewflsz"}},
        {QStringLiteral("GCHZ"), {"CxTSgchz", nullptr, "DataViewgchz"}},
        {QStringLiteral("QTXM"), {"CxTSqtxm", nullptr, "DataViewqtxm"}},
        {QStringLiteral("LXGZ"), {"CxTSlxxm", nullptr, "DataViewlxxm"}},
        {QStringLiteral("ZYCL"), {"CxTSrcj", "CxTSrcjzycl", "DataViewRcjzycl"}},
        {QStringLiteral("RCJHZ"), {"CxTSrcj", "CxTSrcjcjhz", "DataViewRcjhz"}},
        {QStringLiteral("JGCL"), {"CxTSrcj", "CxTSrcjjgcl", "DataViewRcjjgcl"}},
        {QStringLiteral("JGJX"), {"CxTSrcj", "CxTSrcjjgjx", "DataViewRcjjgjx"}},
        {QStringLiteral("HNTSJPHB"), {"CxTSrcj", "CxTSrcjphb", "DataViewRcjphb"}},
        {QStringLiteral("SGJXTB"), {"CxTSrcj", "CxTSrcjjxtb", "DataViewRcjjxtb"}},
    };
    auto it = targets.find(code.toUpper());
    // An unknown code falls back to the JSBF target. The target is taken by value, so the
    // sub-sheet set below for JBXX does not alter the static table.
    GotoTarget t = it == targets.end() ? targets.at(QStringLiteral("JSBF")) : it->second;
    if (code.toUpper() == QStringLiteral("JBXX") && bzsm)
        t.subSheet = "CxTSPrjInfo";
    return t;
}

// The template extension of a grid's export and import buttons.
struct TemplateButtonDef {
    const char* exportText;
    const char* importText;
    const char* grid;
    const char* ext;
};
// TemplateButton finds its extension by grid name and exact caption, so a caption changed here
// must be changed in the button definitions of that grid too, or the click does nothing.
constexpr TemplateButtonDef kTemplateButtons[] = {
    {"导出取费表", "导入取费表", "DataViewjbxx", "JBXX"}, {"导出费率", "导入费率", "DataViewflsz", "FL"},
    {"导出其他", "导入其他", "DataViewqtxm", "QTXM"},     {"导出零星", "导入零星", "DataViewlxxm", "LXXM"},
    {"导出汇总", "导入汇总", "DataViewgchz", "GCHZ"},     {"导出模板", "导入模板", "DataViewFDJ", "FDJ"},
};

// The basic-information grid's editor: an edited value passes the row's rule before it reaches the
// cell, so a text over the field's width is judged whole, not after the cell cut it.
class TBasicInfoDelegate : public QStyledItemDelegate {
public:
    using Rule = std::function<std::optional<QString>(int row, int column, const QString& text)>;
    // The rule returns the text to store in place of the typed one, or nothing to let the ordinary
    // commit go ahead.
    TBasicInfoDelegate(Rule rule, QObject* parent) : QStyledItemDelegate(parent), rule_(std::move(rule)) {}
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // Editors that are not line edits have no text to judge and go straight to the standard
        // commit.
        if (!line) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        if (const std::optional<QString> replaced = rule_(index.row(), index.column(), line->text())) {
            // The editor is changed along with the model so that both hold the replacement, and
            // the early return keeps the typed text from being written over it.
            line->setText(*replaced);
            model->setData(index, *replaced, Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    Rule rule_;
};

// A sheet of a tab widget, named for the settings and the tests.
QWidget* AddSheet(QTabWidget* pc, const char* name, const char* caption) {
    // The object name is the key of the sheet in Config.ini, in the tree's sheet nodes and in
    // GotoRow, so renaming a sheet breaks all three. addTab moves the widget into the tab widget's
    // inner stack, which is why SheetControlOf climbs two levels.
    auto* w = new QWidget(pc);
    w->setObjectName(QString::fromLatin1(name));
    pc->addTab(w, QString::fromUtf8(caption));
    return w;
}

// The tab widget of the sub-sheets of a sheet, tabs below.
QTabWidget* AddSubControl(QWidget* sheet, const char* name) {
    auto* l = new QVBoxLayout(sheet);
    l->setContentsMargins(0, 0, 0, 0);
    auto* pc = new QTabWidget(sheet);
    pc->setObjectName(QString::fromLatin1(name));
    pc->setTabPosition(QTabWidget::South);
    l->addWidget(pc);
    return pc;
}

// The panel comes with a QHBoxLayout, which AddButtons casts to and uses without a test; a panel
// passed there must keep this layout type.
QWidget* AddButtonPanel(QWidget* parentWidget) {
    auto* p = new QWidget(parentWidget);
    auto* l = new QHBoxLayout(p);
    l->setContentsMargins(4, 2, 4, 2);
    p->setProperty("buttonPanel", true);
    return p;
}

// Gives null for a null sheet and for a widget that is not a tab page. ApplyViewSettings relies on
// this to climb from a button to the sheet that holds it.
QTabWidget* SheetControlOf(QWidget* sheet) {
    // The tab widget a sheet is a page of: page -> stacked widget -> tab widget.
    QWidget* p = sheet ? sheet->parentWidget() : nullptr;
    return p ? qobject_cast<QTabWidget*>(p->parentWidget()) : nullptr;
}

} // namespace

// A button above a grid: its caption and the tag Config.ini and the role states know it by.
struct TProjectWindow::ButtonDef {
    const char* text;
    int tag;
};

// The captions drive the click handler in AddButtons, while the tags choose the Config.ini section
// in ApplyViewSettings. Both have to stay in step with those two places.
std::vector<TProjectWindow::ButtonDef> TProjectWindow::RowButtons() {
    return {{"增加", 101}, {"插入", 102}, {"删除", 103}, {"删除全部", 104}};
}

std::vector<TProjectWindow::ButtonDef> TProjectWindow::WithTemplateButtons(const char* exportText,
                                                                           const char* importText) {
    std::vector<ButtonDef> defs = RowButtons();
    // Tags 301 and 302 share the export and import sections with 201 and 202, the EXCEL buttons of
    // the BOQ sheets.
    defs.push_back({exportText, 301});
    defs.push_back({importText, 302});
    return defs;
}

struct TProjectWindow::Impl {
    TGridEnvironment env;
    QWidget* navPanel = nullptr;
    QTreeWidget* tree = nullptr;
    QTabWidget* pages = nullptr;
    TExplanationPages* explanations = nullptr;
    QComboBox* nature = nullptr;
    QComboBox* category = nullptr;
    QComboBox* region = nullptr;
    QWidget* feePanel = nullptr;
    std::unique_ptr<TOnlinePlatform> online; // keeps the platform login for the window's life
    std::map<QString, GridEntry> grids;
    std::vector<QPushButton*> buttons;         // every button governed by Config.ini or the role
    std::vector<QWidget*> detailPanels;        // lower panels of the BOQ sheets
    std::vector<QWidget*> subButtonPanels;     // button panels of the sub-grids
    TDataControl* jbxx = nullptr;              // the project's basic information
    TDataControl* qtzyxm = nullptr;            // the project's other-specialty items
    TFeeSettings* fees = nullptr;
    TOtherSpecialtyPage* otherSpecialty = nullptr;
    IShellDialogs* dialogs = nullptr;
    std::unique_ptr<TWindowDialogs> ownDialogs;
    bool offeringOtherImport = false;          // the main window's other-specialty import is enabled
    bool closed = false;
    bool inTreeChange = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true); // read by the session's edits hook
};

TProjectWindow::~TProjectWindow() {
    // The session may already be gone (the main window frees it before its child windows): the hook
    // it holds learns of the end through the shared flag, never through the session.
    *d->alive = false;
}

QByteArray TProjectWindow::GetBidExplanation(bool asText) { return session_.GetBidExplanation(asText); }
QByteArray TProjectWindow::GetTenderExplanation(bool asText) { return session_.GetTenderExplanation(asText); }

// The column file is checked before a window is made, because ApplyViewSettings takes the columns
// of each grid from it. The user is told when it is missing. The folder string must end with a
// separator.
bool TProjectWindow::CanOpen(const TProjectSession& session, IUserInteraction& ui) {
    if (QFile::exists(session.Context().programFolder + QStringLiteral("GridColumns.ini")))
        return true;
    ui.ShowInfo(QStringLiteral("列配置文件不存在,无法打开...."), QStringLiteral("提示"));
    return false;
}

// The state is a static of TDataControl, so it is shared by all project windows and not kept per
// window.
bool TProjectWindow::Customisation() { return TDataControl::Customisation(); }

// The order matters: the sheets and grids exist before the view settings walk them, the settings
// build the tree, and the first switch then gives the table grids their lists. Tabs appear in the
// order in which the sheets are added.
TProjectWindow::TProjectWindow(TProjectSession& session, IUserInteraction& ui, bool newProject, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>()), session_(session), ui_(ui) {
    setObjectName(QStringLiteral("frmChild"));
    // Filled in before the sheets are built, since each binding receives the address of this
    // environment when it is created.
    d->env.isTender = session.Context().isTender;
    d->env.ui = &ui;

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split);
    BuildNavigation(split);

    // 招标说明 / 投标说明: the explanation editors (built by the explanation pages).
    AddSheet(d->pages, "CxTSzbsm", "招标说明");
    AddSheet(d->pages, "CxTStbsm", "投标说明");
    BuildBasicInformation();
    BuildFeeSettings();
    BuildBoqSheets();
    BuildTableSheets();
    BuildOtherSpecialty();
    d->explanations = new TExplanationPages(*this, session, ui);
    d->explanations->SetDialogs([this]() -> IShellDialogs& { return Dialogs(); });
    d->explanations->Install();
    // The lambda holds its own share of the flag, so the flag survives the window, and `this` is
    // touched only while the flag is still true.
    session.SetPendingEdits([this, alive = d->alive] {
        if (*alive)
            TakeEdits();
    });
    ConnectTreeAndMenus();

    setWindowTitle(session.Attributes().ProjectName);
    ApplyViewSettings();
    ApplyReadOnlyState();
    // Binds the table grids to the first single project. RefreshGrids then adds the project-wide
    // grids, which the switch does not touch.
    SwitchSingleProject(0);
    RefreshGrids();
    // Announced once the main window had the chance to connect.
    QTimer::singleShot(0, this, [this] { Q_EMIT createdMessage(1); });

    // A new project is filled from the templates. An existing one restores its fee settings from
    // the ini file instead, unless FLSZ_ZY is set.
    if (newProject)
        StartNewProject();
    else if (!session.Context().switches.FLSZ_ZY)
        LoadFeeSettings(session.Context().programFolder + QStringLiteral("费率设置.ini"), true);
}

// --- Building the window -----------------------------------------------------------------------------

// The navigation panel (tree with a close button that hides the panel) and the sheets beside it.
void TProjectWindow::BuildNavigation(QSplitter* split) {
    d->navPanel = new QWidget(split);
    d->navPanel->setObjectName(QStringLiteral("pnlNavigation"));
    auto* navLayout = new QVBoxLayout(d->navPanel);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    auto* navHead = new QWidget(d->navPanel);
    auto* navHeadLayout = new QHBoxLayout(navHead);
    navHeadLayout->setContentsMargins(6, 2, 2, 2);
    navHeadLayout->addWidget(new QLabel(QStringLiteral("项目导航栏"), navHead));
    navHeadLayout->addStretch();
    auto* navClose = new QToolButton(navHead);
    navClose->setObjectName(QStringLiteral("btnCloseNavigation"));
    navClose->setText(QStringLiteral("×"));
    navClose->setAutoRaise(true);
    navHeadLayout->addWidget(navClose);
    connect(navClose, &QToolButton::clicked, this, [this] { SetNavigationVisible(false); });
    navLayout->addWidget(navHead);
    d->tree = new QTreeWidget(d->navPanel);
    d->tree->setObjectName(QStringLiteral("VirTree"));
    d->tree->setHeaderHidden(true);
    d->tree->setUniformRowHeights(true);
    d->tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 26px; }"));
    // The focused node is drawn larger and bold: the column grows with the widest name instead of
    // cutting it to "…", and the tree scrolls sideways when the panel is narrower.
    d->tree->setTextElideMode(Qt::ElideNone);
    d->tree->header()->setStretchLastSection(false);
    d->tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    d->tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    d->tree->setContextMenuPolicy(Qt::CustomContextMenu);
    navLayout->addWidget(d->tree);

    d->pages = new QTabWidget(split);
    d->pages->setObjectName(QStringLiteral("cxPageControl"));
    split->addWidget(d->navPanel);
    split->addWidget(d->pages);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 1000});
}

void TProjectWindow::AddButtons(QWidget* panel, const QString& gridName, const std::vector<ButtonDef>& defs,
                                bool governed) {
    auto* l = qobject_cast<QHBoxLayout*>(panel->layout());
    for (const ButtonDef& b : defs) {
        auto* btn = new QPushButton(QString::fromUtf8(b.text), panel);
        btn->setObjectName(gridName + QStringLiteral("_btn") + QString::number(l->count()));
        btn->setProperty("tag", b.tag);
        btn->setProperty("governed", governed);
        l->addWidget(btn);
        d->buttons.push_back(btn);
        const QString text = QString::fromUtf8(b.text);
        const int tag = b.tag;
        connect(btn, &QPushButton::clicked, this, [this, gridName, text, tag] {
            if (tag == 201 || tag == 202) {
                ExcelButton(gridName, tag == 202);
                return;
            }
            TDataControl* binding = Binding(gridName);
            if (!binding)
                return;
            const bool rowCommand = text == QStringLiteral("增加") || text == QStringLiteral("插入") ||
                                    text == QStringLiteral("删除") || text == QStringLiteral("删除全部");
            if (rowCommand && binding->ReadOnly() && !Customisation()) {
                ui_.ShowInfo(QStringLiteral("当前表格为只读，不能%1！").arg(text), QStringLiteral("提示"));
                return;
            }
            if (text == QStringLiteral("增加"))
                binding->AddRow();
            else if (text == QStringLiteral("插入"))
                binding->InsertRow();
            else if (text == QStringLiteral("删除"))
                binding->DeleteSelected();
            else if (text == QStringLiteral("删除全部"))
                binding->DeleteAll();
            else if (text == QStringLiteral("导出EXCEL") || text == QStringLiteral("导入EXCEL"))
                ExcelButton(gridName, text == QStringLiteral("导入EXCEL"));
            else
                TemplateButton(gridName, text);
        });
    }
}

QTableView* TProjectWindow::AddGrid(QWidget* parentWidget, const QString& name, TBindingKind kind,
                                    std::optional<TableId> table, TDataControl* binding) {
    auto* view = new QTableView(parentWidget);
    if (!binding)
        binding = new TDataControl(kind, name, &d->env, this);
    binding->Attach(view);
    d->grids[name] = GridEntry{view, binding, table};
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, name](const QPoint& pos) { GridMenu(name, pos); });
    return view;
}

std::vector<QPushButton*> TProjectWindow::GridCommands(const QString& gridName) const {
    // The buttons of the grid's own panel that the role and Config.ini show.
    std::vector<QPushButton*> shown;
    const QString prefix = gridName + QStringLiteral("_btn");
    for (QPushButton* b : d->buttons)
        if (b->objectName().startsWith(prefix) && !b->isHidden() && b->parentWidget() && !b->parentWidget()->isHidden())
            shown.push_back(b);
    return shown;
}

void TProjectWindow::GridMenu(const QString& gridName, const QPoint& pos) {
    QTableView* view = Grid(gridName);
    if (!view)
        return;
    // The row under the mouse is the one the commands act on, unless it is part of the selection.
    const QModelIndex at = view->indexAt(pos);
    if (at.isValid() && !view->selectionModel()->isRowSelected(at.row(), QModelIndex()))
        view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const std::vector<QPushButton*> commands = GridCommands(gridName);
    if (commands.empty())
        return;
    QMenu* menu = GridMenuFor(gridName);
    menu->exec(view->viewport()->mapToGlobal(pos));
    delete menu;
}

QMenu* TProjectWindow::GridMenuFor(const QString& gridName) {
    auto* menu = new QMenu(this);
    menu->setObjectName(gridName + QStringLiteral("Menu"));
    int lastTag = 0;
    for (QPushButton* b : GridCommands(gridName)) {
        const int tag = b->property("tag").toInt();
        if (lastTag != 0 && tag / 100 != lastTag / 100)
            menu->addSeparator();
        lastTag = tag;
        QAction* a = menu->addAction(b->text());
        connect(a, &QAction::triggered, b, &QPushButton::click);
    }
    return menu;
}

// A sheet holding one grid with its buttons above it.
void TProjectWindow::BuildGridSheet(QWidget* sheet, const char* gridName, TBindingKind kind, std::optional<TableId> table,
                                    const std::vector<ButtonDef>& defs) {
    // BuildFeeSettings later casts this layout to a QVBoxLayout and inserts its panel at the top,
    // so the layout type has to stay.
    auto* l = new QVBoxLayout(sheet);
    l->setContentsMargins(2, 2, 2, 2);
    const QString name = QString::fromLatin1(gridName);
    // With no definitions there is no panel at all, as for the sheets whose rows get no buttons.
    if (!defs.empty()) {
        auto* panel = AddButtonPanel(sheet);
        AddButtons(panel, name, defs, true);
        qobject_cast<QHBoxLayout*>(panel->layout())->addStretch();
        l->addWidget(panel);
    }
    l->addWidget(AddGrid(sheet, name, kind, table));
}

// 基本信息: the basic-information grid with its input rule, and the explanation PDFs of the project.
void TProjectWindow::BuildBasicInformation() {
    QTabWidget* pc = AddSubControl(AddSheet(d->pages, "CxTSjbxx", "基本信息"), "cxPCJBXX");
    QWidget* info = AddSheet(pc, "CxTSPrjInfo", "基本信息");
    auto* l = new QVBoxLayout(info);
    l->setContentsMargins(2, 2, 2, 2);
    auto* panel = AddButtonPanel(info);
    AddButtons(panel, QStringLiteral("DataViewjbxx"), WithTemplateButtons("导出取费表", "导入取费表"), true);
    qobject_cast<QHBoxLayout*>(panel->layout())->addStretch();
    l->addWidget(panel);
    auto* panel2 = AddButtonPanel(info);
    panel2->setObjectName(QStringLiteral("Panel2"));
    AddButtons(panel2, QStringLiteral("Panel2"), {{"获取项目经理", 999}, {"获取企业资质", 999}}, true);
    // The platform's project managers and aptitudes, fetched from the online services.
    d->online = std::make_unique<TOnlinePlatform>(session_.Context().switches, ui_, this);
    for (QPushButton* b : panel2->findChildren<QPushButton*>())
        connect(b, &QPushButton::clicked, this, [this, manager = b->text() == QStringLiteral("获取项目经理")] {
            if (manager)
                d->online->FetchProjectManager(*d->jbxx);
            else
                d->online->FetchEnterpriseAptitude(*d->jbxx);
        });
    qobject_cast<QHBoxLayout*>(panel2->layout())->addStretch();
    l->addWidget(panel2);
    d->jbxx = new TDataControl(TBindingKind::JBXX, QStringLiteral("DataViewjbxx"), &d->env, this);
    l->addWidget(AddGrid(info, QStringLiteral("DataViewjbxx"), TBindingKind::JBXX, std::nullopt, d->jbxx));
    d->jbxx->SetList(&session_.ProjectData().JBXX());
    Grid(QStringLiteral("DataViewjbxx"))
        ->setItemDelegate(new TBasicInfoDelegate(
            [this](int row, int column, const QString& text) -> std::optional<QString> {
                const TDataItem* rec = d->jbxx->Record(row);
                if (!rec || column != d->jbxx->Slot(rec->FieldNamed("内容")))
                    return std::nullopt;
                const std::optional<TBasicInfoVerdict> verdict = CheckBasicInfoContent(rec->Text("引用号"), text);
                if (!verdict)
                    return std::nullopt;
                if (!verdict->message.isEmpty())
                    ui_.ShowInfo(verdict->message, QStringLiteral("提示"));
                return verdict->replacement;
            },
            this));
    connect(d->jbxx, &QAbstractItemModel::dataChanged, this, [this] { FollowProjectName(); });
    connect(d->jbxx, &TDataControl::gridEdited, this, [this] { FollowProjectName(); });
    for (auto [name, caption] : {std::pair{"CxTSZBDirections", "招标说明"}, std::pair{"CxTSTBStatment", "投标说明"},
                                 std::pair{"CXTSTBHFL", "投标函附录"}}) {
        QWidget* s = AddSheet(pc, name, caption);
        auto* sl = new QVBoxLayout(s);
        auto* bp = AddButtonPanel(s);
        AddButtons(bp, QString::fromLatin1(name), {{"导入", 999}, {"清除", 999}}, true);
        qobject_cast<QHBoxLayout*>(bp->layout())->addStretch();
        sl->addWidget(bp);
        auto* viewerPanel = new QWidget(s);
        viewerPanel->setObjectName(QString::fromLatin1(name) + QStringLiteral("PdfPanel"));
        sl->addWidget(viewerPanel, 1);
    }
}

// 费率设置: the fee-rate grid under the three selectors of the fee settings.
void TProjectWindow::BuildFeeSettings() {
    QWidget* s = AddSheet(d->pages, "CxTSflsz", "费率设置");
    // The grid sheet comes first because it creates both the layout that receives the selector
    // panel and the DataViewflsz binding that TFeeSettings is given below.
    BuildGridSheet(s, "DataViewflsz", TBindingKind::FLSZ, TableId::FLSZ,
                   {{"删除全部", 104}, {"删除", 103}, {"插入", 102}, {"增加", 101}, {"导出费率", 301}, {"导入费率", 302}});
    d->feePanel = new QWidget(s);
    d->feePanel->setObjectName(QStringLiteral("pnlflszt"));
    auto* fl = new QHBoxLayout(d->feePanel);
    // Each tuple carries the address of a member of Impl, so the loop body stores the new box
    // directly in d->nature, d->category or d->region.
    for (auto [label, name, box] : {std::tuple{"工程性质：", "cbbgcxz", &d->nature},
                                    std::tuple{"工程类别：", "cbbgclb", &d->category},
                                    std::tuple{"计税施工地区：", "cbbgcdq", &d->region}}) {
        fl->addWidget(new QLabel(QString::fromUtf8(label), d->feePanel));
        *box = new QComboBox(d->feePanel);
        (*box)->setObjectName(QString::fromLatin1(name));
        (*box)->setMinimumWidth(140);
        fl->addWidget(*box);
    }
    fl->addStretch();
    qobject_cast<QVBoxLayout*>(s->layout())->insertWidget(0, d->feePanel);
    // The first item added to an empty combo box becomes its current one, so the selectors show
    // the project's saved values before TFeeSettings receives them. An empty value adds no item.
    for (auto [box, value] : {std::pair{d->nature, session_.projectNature}, std::pair{d->category, session_.projectCategory},
                              std::pair{d->region, session_.taxRegion}})
        if (!value.isEmpty())
            box->addItem(value);
    d->fees = new TFeeSettings(d->nature, d->category, d->region, Binding(QStringLiteral("DataViewflsz")), session_,
                               session_.Context().programFolder + QStringLiteral("费率设置.ini"), this);
}

// A BOQ sheet: grid above, resource content and fee build-up of the focused row below.
void TProjectWindow::BuildBoqSheet(QWidget* sheet, const char* gridName, const char* prefix, TableId table) {
    auto* l = new QVBoxLayout(sheet);
    l->setContentsMargins(2, 2, 2, 2);
    const QString name = QString::fromLatin1(gridName);
    auto* panel = AddButtonPanel(sheet);
    std::vector<ButtonDef> defs = RowButtons();
    defs.push_back({"导出EXCEL", 201});
    defs.push_back({"导入EXCEL", 202});
    AddButtons(panel, name, defs, true);
    qobject_cast<QHBoxLayout*>(panel->layout())->addStretch();
    l->addWidget(panel);
    auto* vsplit = new QSplitter(Qt::Vertical, sheet);
    l->addWidget(vsplit, 1);
    // The prefix keeps the detail grids of the four BOQ sheets apart: "JZ" gives DataViewJZ_DEHL
    // and DataViewJZ_DEQF.
    const QString dehlName = QStringLiteral("DataView%1_DEHL").arg(QString::fromLatin1(prefix));
    const QString deqfName = QStringLiteral("DataView%1_DEQF").arg(QString::fromLatin1(prefix));
    // The two detail bindings are made before the BOQ binding because its constructor takes them.
    auto* dehl = new TDataControl(TBindingKind::DEHL, dehlName, &d->env, this);
    auto* deqf = new TDataControl(TBindingKind::DEQF, deqfName, &d->env, this);
    auto* boq = new TFBFXDataControl(name, &d->env, dehl, deqf, this);
    vsplit->addWidget(AddGrid(vsplit, name, TBindingKind::BOQ, table, boq));
    auto* detail = new QTabWidget(vsplit);
    detail->setObjectName(QString::fromLatin1(sheet->objectName().toLatin1()) + QStringLiteral("Detail"));
    detail->setTabPosition(QTabWidget::South);
    for (auto [subName, caption, binding] :
         {std::tuple{dehlName, "定额含量", dehl}, std::tuple{deqfName, "定额取费", deqf}}) {
        auto* page = new QWidget(detail);
        auto* pl = new QVBoxLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        auto* bp = AddButtonPanel(page);
        // These buttons are not governed one by one; ApplyViewSettings shows or hides the whole
        // panel through subButtonPanels, and only customisation shows it.
        AddButtons(bp, subName, RowButtons(), false);
        qobject_cast<QHBoxLayout*>(bp->layout())->addStretch();
        d->subButtonPanels.push_back(bp);
        pl->addWidget(bp);
        // No table is given, so a change of single project rebinds the BOQ grid above but not
        // these detail grids directly.
        pl->addWidget(AddGrid(page, subName, binding->Kind(), std::nullopt, binding));
        detail->addTab(page, QString::fromUtf8(caption));
    }
    vsplit->addWidget(detail);
    vsplit->setSizes({400, 200});
    // Registered so that ApplyViewSettings can hide the lower part from the tender role outside
    // customisation.
    d->detailPanels.push_back(detail);
}

// 分类分项 with its three BOQ tables, and 措施项目.
void TProjectWindow::BuildBoqSheets() {
    // Three BOQ sheets sit inside one sub-control, while 措施项目 is a main sheet of its own.
    // GotoTargetOf mirrors this: LSBF has no sub-sheet, the other BOQ codes do.
    QTabWidget* pc = AddSubControl(AddSheet(d->pages, "CxTSfbfx", "分类分项"), "CxPCfbfx");
    BuildBoqSheet(AddSheet(pc, "CxTSfbfxjzgc", "建筑工程"), "DataViewJZGC", "JZ", TableId::JZGC);
    BuildBoqSheet(AddSheet(pc, "CxTSfbfxjdgc", "机电设备及安装工程"), "DataViewJDGC", "JD", TableId::JDGC);
    BuildBoqSheet(AddSheet(pc, "CxTSfbfxjsgc", "金属结构及安装工程"), "DataViewJSGC", "JS", TableId::JSGC);
    BuildBoqSheet(AddSheet(d->pages, "CxTCSXM", "措施项目"), "DataViewCSXM", "CS", TableId::CSXM);
}

// The sheets of one grid each: other items, day work, summary, resource analysis, base unit prices.
void TProjectWindow::BuildTableSheets() {
    BuildGridSheet(AddSheet(d->pages, "CxTSqtxm", "其他项目"), "DataViewqtxm", TBindingKind::QTXM, TableId::QTXM,
                   WithTemplateButtons("导出其他", "导入其他"));
    BuildGridSheet(AddSheet(d->pages, "CxTSlxxm", "零星工作"), "DataViewlxxm", TBindingKind::LXXM, TableId::LXXM,
                   WithTemplateButtons("导出零星", "导入零星"));
    BuildGridSheet(AddSheet(d->pages, "CxTSgchz", "工程汇总"), "DataViewgchz", TBindingKind::GCHZ, TableId::GCHZ,
                   WithTemplateButtons("导出汇总", "导入汇总"));
    {
        // The sheet and grid names in this block are repeated in GotoTargetOf. GotoRow looks the
        // grid up with at(), which throws when a name no longer matches.
        QTabWidget* pc = AddSubControl(AddSheet(d->pages, "CxTSrcj", "工料分析"), "CxPCrcj");
        BuildGridSheet(AddSheet(pc, "CxTSrcjzycl", "主要材料"), "DataViewRcjzycl", TBindingKind::ZYCL, TableId::ZYCL,
                       RowButtons());
        BuildGridSheet(AddSheet(pc, "CxTSrcjcjhz", "人材机汇总"), "DataViewRcjhz", TBindingKind::CJHZ, TableId::CJHZ,
                       RowButtons());
        BuildGridSheet(AddSheet(pc, "CxTSrcjjgcl", "甲供材料"), "DataViewRcjjgcl", TBindingKind::JGCL, TableId::JGCL,
                       RowButtons());
        BuildGridSheet(AddSheet(pc, "CxTSrcjjgjx", "甲供机械"), "DataViewRcjjgjx", TBindingKind::JGJX, TableId::JGJX,
                       RowButtons());
        BuildGridSheet(AddSheet(pc, "CxTSrcjphb", "混凝土砂浆配合比"), "DataViewRcjphb", TBindingKind::PHB, TableId::PHB,
                       RowButtons());
        BuildGridSheet(AddSheet(pc, "CxTSrcjjxtb", "施工机械台班"), "DataViewRcjjxtb", TBindingKind::JXTB, TableId::JXTB,
                       RowButtons());
        BuildGridSheet(AddSheet(pc, "CxTSrgys", "人工预算"), "DataViewRgys", TBindingKind::RGYS, TableId::RGYS, {});
    }
    {
        QTabWidget* pc = AddSubControl(AddSheet(d->pages, "CxTSFB", "风水电"), "CxPCXZ");
        // The buttons of 风单价 carry no tag.
        BuildGridSheet(AddSheet(pc, "CxTFDJ", "风单价"), "DataViewFDJ", TBindingKind::FSD, TableId::FDJ,
                       {{"增加", 0}, {"插入", 0}, {"删除", 0}, {"删除全部", 0}, {"导出模板", 0}, {"导入模板", 0}});
        BuildGridSheet(AddSheet(pc, "CxTSDJ", "水单价"), "DataViewSDJ", TBindingKind::FSD, TableId::SDJ, {});
        BuildGridSheet(AddSheet(pc, "CxTDDJ", "电单价"), "DataViewDDJ", TBindingKind::FSD, TableId::DDJ, {});
        BuildGridSheet(AddSheet(pc, "CxTSSL", "砂石料"), "DataViewSSL", TBindingKind::SSL, TableId::SSL, {});
        BuildGridSheet(AddSheet(pc, "CxSSLGX", "砂石料工序"), "DataViewSSLGX", TBindingKind::SSLGX, TableId::SSLGX, {});
    }
}

// 其他专业项目: the project's other-specialty items with their PDFs.
void TProjectWindow::BuildOtherSpecialty() {
    QWidget* s = AddSheet(d->pages, "CxTSqtzyxm", "其他专业项目");
    auto* l = new QVBoxLayout(s);
    l->setContentsMargins(2, 2, 2, 2);
    // Like the basic information, this grid belongs to the whole project: without a table it keeps
    // its list through every switch, so TakeEdits and RefreshGrids handle it separately.
    d->qtzyxm = new TDataControl(TBindingKind::QTZYXM, QStringLiteral("DataViewqtzyxm"), &d->env, this);
    l->addWidget(AddGrid(s, QStringLiteral("DataViewqtzyxm"), TBindingKind::QTZYXM, std::nullopt, d->qtzyxm));
    d->qtzyxm->SetList(&session_.ProjectData().QTZYXM());
    d->otherSpecialty = new TOtherSpecialtyPage(
        *d->qtzyxm, session_, ui_, [this]() -> IShellDialogs& { return Dialogs(); }, this);
    QTableView* view = Grid(QStringLiteral("DataViewqtzyxm"));
    view->setItemDelegate(new TOtherSpecialtyDelegate(*d->otherSpecialty, view));
    // The main window's other-specialty import is offered while this page is shown (bidding role).
    connect(d->pages, &QTabWidget::currentChanged, this, [this, s](int) {
        const bool offer = !d->env.isTender && d->pages->currentWidget() == s;
        // The signal goes out only when the offer changes, so moving between two other sheets
        // sends nothing from here.
        if (offer != d->offeringOtherImport) {
            d->offeringOtherImport = offer;
            Q_EMIT importButtonsMessage(offer ? 1 : 0);
        }
    });
}

// The tree's focus changes and pop-up menu, and the hot key of the customisation state.
void TProjectWindow::ConnectTreeAndMenus() {
    connect(d->tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* cur, QTreeWidgetItem* prev) { TreeFocusChanged(cur, prev); });
    connect(d->tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) { TreeMenu(pos); });
    auto* hotKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    // The key works only while the focus is in this window or one of its children, so another open
    // project window does not react to it.
    hotKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(hotKey, &QShortcut::activated, this, [this] { AskToggleCustomisation(); });
}

// Handles a change of focus in three steps: commit what is left behind, switch to the single
// project of the new node, and show the tab with the node's caption. The flag set at the start
// keeps changes made meanwhile, and rebuilds of the tree, from entering again.
void TProjectWindow::TreeFocusChanged(QTreeWidgetItem* cur, QTreeWidgetItem* prev) {
    if (d->inTreeChange)
        return;
    d->inTreeChange = true;
    const auto type = [](QTreeWidgetItem* i) { return i ? i->data(0, TypeRole).toInt() : NodeOther; };
    const int oldType = type(prev);
    // Only nodes with editable grids behind them need a commit when they are left; the edits go to
    // the session without being saved to files.
    if (oldType == NodeSPrj || oldType == NodeSheet || oldType == NodeBasic)
        CommitEdits(false);
    const int newType = type(cur);
    if (newType == NodeSPrj || newType == NodeSheet) {
        // A sheet node hangs directly below its single project, so its parent is the node whose
        // position gives the index. The order of these nodes must match the session's list of
        // single projects.
        QTreeWidgetItem* sprj = newType == NodeSPrj ? cur : cur->parent();
        SwitchSingleProject(sprj->parent()->indexOfChild(sprj));
    }
    PaintNodes();
    if (cur) {
        // Tabs are matched by caption, which works because the sheet nodes took their text from
        // the same tabs. A single project's own node normally matches none, and the current sheet
        // then stays.
        for (int i = 0; i < d->pages->count(); ++i)
            if (d->pages->isTabVisible(i) && d->pages->tabText(i) == cur->text(0))
                d->pages->setCurrentIndex(i);
        Q_EMIT importButtonsMessage(newType == NodeSPrj ? 2 : 0);
    }
    d->inTreeChange = false;
}

void TProjectWindow::TreeMenu(const QPoint& pos) {
    QTreeWidgetItem* item = d->tree->itemAt(pos);
    if (item)
        d->tree->setCurrentItem(item);
    const int type = item ? item->data(0, TypeRole).toInt() : NodeOther;
    const bool tenderRole = d->env.isTender;
    QMenu menu(this);
    QAction* aNew = menu.addAction(QStringLiteral("新建单项工程"));
    QAction* aDelete = menu.addAction(QStringLiteral("删除单项工程"));
    QAction* aRename = menu.addAction(QStringLiteral("重命名"));
    QAction* aImport = menu.addAction(QStringLiteral("导入标准接口数据"));
    QAction* aExport = menu.addAction(QStringLiteral("导出标准接口数据"));
    QAction* aAttr = menu.addAction(QStringLiteral("项目属性"));
    aNew->setVisible(tenderRole);
    aDelete->setVisible(tenderRole);
    aRename->setVisible(tenderRole);
    aAttr->setVisible(tenderRole);
    aNew->setEnabled(type == NodeProject);
    aDelete->setEnabled(type == NodeSPrj);
    aRename->setEnabled(type == NodeSPrj);
    aImport->setEnabled(type == NodeSPrj);
    aAttr->setEnabled(item && d->tree->indexOfTopLevelItem(item) == 0);
    QAction* chosen = menu.exec(d->tree->viewport()->mapToGlobal(pos));
    const int index = type == NodeSPrj ? item->parent()->indexOfChild(item) : -1;
    if (chosen == aNew) {
        QString name = session_.Attributes().ProjectName;
        if (AskSinglePrjName(name, ui_, this))
            NewSingleProject(name);
    } else if (chosen == aDelete) {
        DeleteSingleProject(index);
    } else if (chosen == aRename) {
        QString name = session_.SingleProjects().at(static_cast<std::size_t>(index))->Name();
        if (AskSinglePrjName(name, ui_, this))
            RenameSingleProject(index, name);
    } else if (chosen == aImport) {
        const QString file = Dialogs().OpenFile(QStringLiteral("导入标准接口数据"), session_.RoleFolder(),
                                                session_.ImportFileFilter());
        if (!file.isEmpty()) {
            CommitEdits(true);
            session_.ImportInterfaceFile(file);
            RefreshGrids();
        }
    } else if (chosen == aExport) {
        if (d->env.isTender) {
            ui_.ShowInfo(QStringLiteral("导出标准接口数据只能在投标工具中使用！"));
        } else {
            const QString dir = Dialogs().ChooseFolder(QStringLiteral("请选择要导出的目录"), session_.RoleFolder());
            if (!dir.isEmpty())
                session_.ExportInterfaceData(dir);
        }
    } else if (chosen == aAttr) {
        Q_EMIT attributesRequested();
    }
}

// The start of a new project: its templates, the project name into the basic information, focus on
// 基本信息.
void TProjectWindow::StartNewProject() {
    ApplyFeeTemplate();
    CommitEdits(false);
    for (int i = 0; i < d->tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = d->tree->topLevelItem(i);
        if (item->data(0, TypeRole).toInt() == NodeProject)
            item->setExpanded(true);
        if (item->data(0, TypeRole).toInt() == NodeBasic)
            d->tree->setCurrentItem(item);
    }
}

// --- Tree -------------------------------------------------------------------------------------------

void TProjectWindow::BuildTree() {
    // Blocks TreeFocusChanged while the nodes are destroyed and made again; otherwise clearing the
    // tree would cause commits and switches halfway through.
    d->inTreeChange = true;
    // The focused node is found again by its path after the rebuild, without a new focus change.
    QStringList focusedPath;
    // Collects the captions from the root down, for example project, single project, sheet. Nodes
    // cannot be kept as pointers because clear() deletes them.
    for (QTreeWidgetItem* i = d->tree->currentItem(); i; i = i->parent())
        focusedPath.prepend(i->text(0));
    d->tree->clear();
    auto node = [this](QTreeWidgetItem* parentItem, const QString& caption, int type, bool root) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(d->tree);
        item->setText(0, caption);
        item->setData(0, TypeRole, type);
        if (root)
            item->setData(0, KindRole, QStringLiteral("ROOT"));
        QFont f = item->font(0);
        f.setPointSize(11);
        f.setBold(root);
        item->setFont(0, f);
        item->setIcon(0, style()->standardIcon(type == NodeSheet ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
        return item;
    };
    // A name that is not a main sheet counts as not shown, like a sheet whose tab is hidden.
    auto shown = [this](const char* name) {
        QWidget* s = d->pages->findChild<QWidget*>(QString::fromLatin1(name));
        const int i = s ? d->pages->indexOf(s) : -1;
        return i >= 0 && d->pages->isTabVisible(i);
    };
    if (shown("CxTSzbsm"))
        node(nullptr, QStringLiteral("招标说明"), NodeTender, true);
    if (shown("CxTStbsm"))
        node(nullptr, QStringLiteral("投标说明"), NodeBid, true);
    node(nullptr, QStringLiteral("基本信息"), NodeBasic, true);
    QTreeWidgetItem* project = node(nullptr, session_.Attributes().ProjectName, NodeProject, true);
    for (const auto& sprj : session_.SingleProjects())
        AddSPrjNode(project, sprj->Name());
    project->setExpanded(true);
    QTreeWidgetItem* focused = nullptr;
    for (const QString& part : focusedPath) {
        QTreeWidgetItem* next = nullptr;
        const int n = focused ? focused->childCount() : d->tree->topLevelItemCount();
        // Stops at the first child with the caption, so among equal names the topmost node gets
        // the focus.
        for (int i = 0; i < n && !next; ++i) {
            QTreeWidgetItem* c = focused ? focused->child(i) : d->tree->topLevelItem(i);
            if (c->text(0) == part)
                next = c;
        }
        if (!next)
            break;
        focused = next;
    }
    // The walk may stop early when a node is gone. If the path was P, S1, 工程汇总 and S1 no longer
    // exists, the walk ends at P, the captions differ, and no node is focused.
    if (focused && focused->text(0) == focusedPath.value(focusedPath.size() - 1))
        d->tree->setCurrentItem(focused);
    PaintNodes();
    d->inTreeChange = false;
}

void TProjectWindow::PaintNodes() {
    // The focused node blue, bold and larger; every other black, bold only at the top level.
    QTreeWidgetItem* cur = d->tree->currentItem();
    for (QTreeWidgetItemIterator it(d->tree); *it; ++it) {
        QFont f = (*it)->font(0);
        const bool focused = *it == cur;
        f.setBold(focused || (*it)->data(0, KindRole).toString() == QStringLiteral("ROOT"));
        f.setPointSize(focused ? 13 : 11);
        (*it)->setFont(0, f);
        (*it)->setToolTip(0, (*it)->text(0));
        (*it)->setForeground(0, focused ? QBrush(Qt::blue) : QBrush(Qt::black));
    }
}

// Adds a node for a single project with one child per visible main sheet, leaving out the sheets
// that belong to the whole project. It reads the tabs as they are now, so captions and visibility
// must be set first.
QTreeWidgetItem* TProjectWindow::AddSPrjNode(QTreeWidgetItem* project, const QString& name) {
    auto* item = new QTreeWidgetItem(project);
    item->setText(0, name);
    item->setData(0, TypeRole, NodeSPrj);
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    static const QStringList skipped{QStringLiteral("CxTSjbxx"), QStringLiteral("CxTSqtzyxm"), QStringLiteral("CxTSzbsm"),
                                     QStringLiteral("CxTStbsm")};
    for (int i = 0; i < d->pages->count(); ++i) {
        QWidget* s = d->pages->widget(i);
        if (!d->pages->isTabVisible(i) || skipped.contains(s->objectName()))
            continue;
        auto* child = new QTreeWidgetItem(item);
        child->setText(0, d->pages->tabText(i));
        child->setData(0, TypeRole, NodeSheet);
        // GotoRow identifies the node by this object name, since the caption can be changed
        // through Config.ini.
        child->setData(0, SheetRole, s->objectName());
        child->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    }
    QFont f = item->font(0);
    f.setPointSize(11);
    item->setFont(0, f);
    item->setExpanded(true);
    return item;
}

// Null when the tree holds no project node, which callers have to test before using the result.
QTreeWidgetItem* TProjectWindow::ProjectNode() const {
    for (int i = 0; i < d->tree->topLevelItemCount(); ++i)
        if (d->tree->topLevelItem(i)->data(0, TypeRole).toInt() == NodeProject)
            return d->tree->topLevelItem(i);
    return nullptr;
}

// --- Single projects --------------------------------------------------------------------------------

void TProjectWindow::SwitchSingleProject(int index) {
    // Edits of the single project being left go into its tables first, however the switch came.
    for (auto& [name, entry] : d->grids)
        if (entry.table && entry.binding->List())
            entry.binding->GridToList();
    // Comes after the write-back above and before the new lists are fetched: Current() has to name
    // the new single project when its database is read.
    session_.SwitchSingleProject(index);
    TRVDataBase& db = session_.Current().DataBase();
    // Only entries with a table are rebound. All grids get their new list first and are filled in
    // a second pass.
    for (auto& [name, entry] : d->grids)
        if (entry.table)
            entry.binding->SetList(db.List(*entry.table));
    // The grids show the new single project at once, so no later commit can write one single
    // project's rows into another's tables.
    for (auto& [name, entry] : d->grids)
        if (entry.table)
            entry.binding->ListToGrid();
}

bool TProjectWindow::NewSingleProject(const QString& name) {
    CommitEdits(false);
    if (!session_.NewSingleProject(name))
        return false;
    SwitchSingleProject(session_.CurrentIndex());
    ApplyViewSettings(); // the rebuilt tree holds the new node
    if (QTreeWidgetItem* project = ProjectNode()) {
        project->setExpanded(true);
        if (QTreeWidgetItem* item = project->child(session_.CurrentIndex())) {
            item->setExpanded(true);
            d->tree->setCurrentItem(item);
        }
    }
    ApplyFeeTemplate();
    CommitEdits(false);
    return true;
}

bool TProjectWindow::DeleteSingleProject(int index) {
    CommitEdits(false);
    // The grids let go of the tables before a single project can be freed.
    for (auto& [name, entry] : d->grids)
        if (entry.table)
            entry.binding->SetList(nullptr);
    if (!session_.DeleteSingleProject(index)) {
        // On refusal the grids are bound again to the single project that is still current. With
        // no lists attached, the write-back at the start of the switch has nothing to do.
        SwitchSingleProject(session_.CurrentIndex());
        return false;
    }
    // Removing the focused node would move the focus and start a commit and a switch on indexes
    // that are just changing, so the handler is held off.
    d->inTreeChange = true;
    if (QTreeWidgetItem* project = ProjectNode())
        delete project->takeChild(index);
    d->inTreeChange = false;
    // The first single project becomes current whichever one was deleted.
    SwitchSingleProject(0);
    RefreshGrids();
    return true;
}

bool TProjectWindow::RenameSingleProject(int index, const QString& name) {
    if (!session_.RenameSingleProject(index, name))
        return false;
    // The node takes the name the session now holds and not the argument, so the tree shows what
    // was really stored.
    if (QTreeWidgetItem* project = ProjectNode())
        if (QTreeWidgetItem* item = project->child(index))
            item->setText(0, session_.SingleProjects()[static_cast<std::size_t>(index)]->Name());
    return true;
}

// --- IChildD ----------------------------------------------------------------------------------------

void TProjectWindow::CommitOpenEditors() {
    // A cell being typed into holds its text in the editor until it loses the focus, and a toolbar
    // command takes no focus: the text is written into its cell here, through the grid's delegate.
    for (auto& [name, entry] : d->grids) {
        QTableView* view = entry.view;
        const QModelIndex current = view->currentIndex();
        QWidget* editor = current.isValid() ? view->indexWidget(current) : nullptr;
        if (!editor)
            continue;
        if (QAbstractItemDelegate* delegate = view->itemDelegateForIndex(current)) {
            Q_EMIT delegate->commitData(editor);
            Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

void TProjectWindow::TakeEdits() {
    CommitOpenEditors();
    d->jbxx->GridToList();
    d->jbxx->GridToList(*session_.Current().DataBase().List(TableId::JBXX));
    d->qtzyxm->GridToList();
    for (auto& [name, entry] : d->grids)
        if (entry.table)
            entry.binding->GridToList();
    d->explanations->CommitTo(session_);
    SaveFeeSettings();
}

// The session calls back into TakeEdits, so callers need not collect edits themselves. With
// saveToFiles false the project file's list of single projects is not rewritten.
void TProjectWindow::CommitEdits(bool saveToFiles, const ProgressCallback& progress) {
    session_.CommitEdits(saveToFiles, progress); // takes this window's edits first

    // The project file lists the single projects too, so one added or removed since the last save
    // is not lost with the files that were just written.
    if (saveToFiles)
        WriteSingleProjects(session_.ProjectData().XmlFile().FileName(), session_.SingleProjects());
}

// Shows the lists again in all grids that have one of their own. Rows not yet taken over by
// GridToList are replaced, so callers commit first or have just bound the lists.
void TProjectWindow::RefreshGrids() {
    d->jbxx->ListToGrid();
    d->qtzyxm->ListToGrid();
    for (auto& [name, entry] : d->grids)
        if (entry.table)
            entry.binding->ListToGrid();
}

QString TProjectWindow::GetTaxRegion() { return d->region->currentText(); }
QString TProjectWindow::GetProjectCategory() { return d->category->currentText(); }
QString TProjectWindow::GetProjectNature() { return d->nature->currentText(); }

// The session answers from the list and not from the grid, so the rows on screen are written there
// first. GetProjectName and CheckRequired do the same.
QString TProjectWindow::GetBidderName() {
    d->jbxx->GridToList();
    return session_.GetBidderName();
}

QString TProjectWindow::GetProjectName() {
    d->jbxx->GridToList();
    return session_.GetProjectName();
}

bool TProjectWindow::CheckRequired() {
    // The session takes this window's edits, an editor still open included, before it judges.
    return session_.CheckRequired();
}

// Focuses a tree node, then the sheet, the sub-sheet and the row of a table code. Index -1
// together with JBXX means the project's own basic information; other codes need the position of a
// single project. The result is 0 on every path.
int TProjectWindow::GotoRow(int sprjIndex, const QString& tableCode, int rowNumber) {
    if (tableCode.isEmpty())
        return 0;
    const GotoTarget target = GotoTargetOf(tableCode, session_.Context().switches.BZSM);
    const bool basic = tableCode.toUpper() == QStringLiteral("JBXX");
    QTreeWidgetItem* node = nullptr;
    if (sprjIndex == -1 && basic) {
        for (int i = 0; i < d->tree->topLevelItemCount(); ++i)
            if (d->tree->topLevelItem(i)->data(0, TypeRole).toInt() == NodeBasic)
                node = d->tree->topLevelItem(i);
    } else if (QTreeWidgetItem* project = ProjectNode(); project && sprjIndex >= 0 && sprjIndex < project->childCount()) {
        QTreeWidgetItem* sprj = project->child(sprjIndex);
        // The single project's own node is the fallback when the target sheet has no node, for
        // instance because its tab is hidden.
        node = sprj;
        for (int i = 0; i < sprj->childCount(); ++i)
            if (sprj->child(i)->data(0, SheetRole).toString() == QString::fromLatin1(target.sheet))
                node = sprj->child(i);
    }
    if (node) {
        // This runs TreeFocusChanged, so the single project is switched and its rows are in the
        // grids before a row is focused below.
        d->tree->setCurrentItem(node);
        node->setSelected(true);
    }
    // Set explicitly as well, since the tree picks tabs by caption and may have found no node for
    // this sheet.
    if (QWidget* s = d->pages->findChild<QWidget*>(QString::fromLatin1(target.sheet)))
        d->pages->setCurrentWidget(s);
    if (target.subSheet)
        if (QWidget* sub = d->pages->findChild<QWidget*>(QString::fromLatin1(target.subSheet)))
            if (QTabWidget* pc = SheetControlOf(sub))
                pc->setCurrentWidget(sub);
    const GridEntry& entry = d->grids.at(QString::fromLatin1(target.grid));
    entry.view->setFocus();
    // Row numbers count from 1 and grid rows from 0, so 3 focuses row 2. A number outside 1 to
    // rowCount clears the selection and the current cell.
    if (rowNumber >= 1 && rowNumber <= entry.binding->rowCount())
        entry.binding->FocusRow(rowNumber - 1);
    else if (entry.view->selectionModel())
        entry.view->selectionModel()->clear();
    return 0;
}

namespace {
// The first row whose UID is the GUID (and, for a BOQ, whose 类别 is 8 or 9) gets the flag.
void MarkRow(TDataControl* binding, const QString& guid, const QString& flagColumn, bool checkKind, bool value) {
    if (!binding)
        return;
    const int uid = binding->ColumnOf(QStringLiteral("UID"));
    const int flag = binding->ColumnOf(flagColumn);
    const int kind = binding->ColumnOf(QStringLiteral("类别"));
    // The kind column is required only when kinds are checked, so grids without it can still be
    // marked.
    if (uid < 0 || flag < 0 || (checkKind && kind < 0))
        return;
    // Values are compared as parsed GUIDs and not as text. An argument that cannot be parsed
    // matches no row.
    const auto want = GuidFromString(guid);
    for (int r = 0; r < binding->rowCount(); ++r) {
        const auto g = GuidFromString(binding->CellText(r, uid));
        if (!want || g != want)
            continue;
        const QString k = checkKind ? binding->CellText(r, kind).trimmed() : QString();
        // A row with the right GUID but another kind does not end the search; a later row may
        // still match.
        if (checkKind && k != QStringLiteral("8") && k != QStringLiteral("9"))
            continue;
        binding->SetCellValue(r, flag, value ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    }
}
} // namespace

// Only the four BOQ tables are known, in upper or lower case. Another table name is ignored
// without a message.
void TProjectWindow::MarkMainItem(const QString& table, const QString& rowGuid, bool value) {
    static const std::map<QString, QString> grids{{QStringLiteral("JZGC"), QStringLiteral("DataViewJZGC")},
                                                  {QStringLiteral("JDGC"), QStringLiteral("DataViewJDGC")},
                                                  {QStringLiteral("JSGC"), QStringLiteral("DataViewJSGC")},
                                                  {QStringLiteral("CSXM"), QStringLiteral("DataViewCSXM")}};
    auto it = grids.find(table.toUpper());
    if (it != grids.end())
        MarkRow(Binding(it->second), rowGuid, QStringLiteral("主要清单"), true, value);
}

void TProjectWindow::MarkReviewedMaterial(const QString& rowGuid, bool value) {
    MarkRow(Binding(QStringLiteral("DataViewRcjzycl")), rowGuid, QStringLiteral("参与评审的材料或设备"), false, value);
}

// --- States -----------------------------------------------------------------------------------------

bool TProjectWindow::AskToggleCustomisation() {
    const std::optional<QString> entry = ui_.AskPassword();
    // A cancelled prompt and a text that does not match both leave the state as it was and return
    // false. Blanks around the entry are ignored.
    if (!entry || entry->trimmed() != session_.Context().switches.AccessCode)
        return false;
    SetCustomisation(!Customisation());
    return true;
}

// The shared state is set first because both Apply functions read it. The view settings come last
// and rebuild the tree, since customisation changes which buttons and panels are shown.
void TProjectWindow::SetCustomisation(bool on) {
    TDataControl::SetCustomisation(on);
    ApplyReadOnlyState();
    if (on)
        Q_EMIT stateMessage(0, 2);
    else
        Q_EMIT stateMessage(1, d->env.isTender ? 0 : 1);
    ApplyViewSettings();
}

// Reads the column file afresh for one grid, so a changed file takes effect without touching
// sheets, buttons or the tree. An unknown grid name does nothing.
void TProjectWindow::ApplyGridColumns(const QString& gridName) {
    const TIniFile ini(session_.Context().programFolder + QStringLiteral("GridColumns.ini"));
    if (TDataControl* b = Binding(gridName))
        b->ApplyColumns(ini);
}

// May be run repeatedly: each run sets the visibility anew from the role, the customisation state
// and the ini files. It goes from columns to sheets, panels and buttons and finally to the tree.
void TProjectWindow::ApplyViewSettings() {
    const bool custom = Customisation();
    const bool tender = d->env.isTender;
    const QString folder = session_.Context().programFolder;
    const TIniFile columns(folder + QStringLiteral("GridColumns.ini"));
    for (auto& [name, entry] : d->grids)
        entry.binding->ApplyColumns(columns);

    // Sheets: captions and visibility from Config.ini, the main page control and the page controls on
    // its sheets.
    const TIniFile config(folder + QStringLiteral("Config.ini"));
    // The section names are spelled as the ini file must spell them; correcting the spelling here
    // would make every lookup fall back to visible.
    const QString visSection = tender ? QStringLiteral("ZbVisibel") : QStringLiteral("TbVisibel");
    // A std::function because the lambda calls itself; depth 0 is the main tab widget and depth 1
    // a sub-control, where the recursion ends.
    std::function<void(QTabWidget*, int)> applySheets = [&](QTabWidget* pc, int depth) {
        for (int i = 0; i < pc->count(); ++i) {
            QWidget* s = pc->widget(i);
            const QString key = s->objectName();
            // The present caption is the default, so a sheet without an entry keeps its text, and
            // a sheet without a visibility entry is shown.
            pc->setTabText(i, config.ReadString(QStringLiteral("TabCaption"), key, pc->tabText(i)));
            pc->setTabVisible(i, config.ReadBool(visSection, key, true));
            // Only tab widgets that are direct children of the sheet count. The detail tabs of a
            // BOQ sheet sit inside a splitter and are therefore not governed by Config.ini.
            if (depth == 0)
                for (QTabWidget* sub : s->findChildren<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly))
                    applySheets(sub, 1);
        }
    };
    applySheets(d->pages, 0);

    for (QWidget* p : d->detailPanels)
        p->setVisible(custom || !tender);
    // Outside customisation the three fee selectors can be changed by the tender role only.
    for (QComboBox* box : {d->nature, d->category, d->region})
        box->setEnabled(custom || tender);
    for (QWidget* p : d->subButtonPanels)
        p->setVisible(custom);
    if (session_.Context().switches.FLSZ_ZY)
        d->feePanel->hide();

    // Buttons by their tag and the innermost sheet that holds them.
    auto sectionOf = [tender](int tag) -> std::optional<std::pair<QString, bool>> {
        const char* zb = nullptr;
        const char* tb = nullptr;
        bool def = false;
        switch (tag) {
        case 101: zb = "ZbAdd", tb = "TbAdd"; break;
        case 102: zb = "ZbInsert", tb = "TbInsert"; break;
        case 103: zb = "ZbDel", tb = "TbDel"; break;
        case 104: zb = "ZbDelAll", tb = "TbDelAll"; break;
        case 201:
        case 301: zb = "ZbExport", tb = "TbExport"; break;
        case 202:
        case 302: zb = "ZbImport", tb = "TbImport"; break;
        // The only tag whose default is shown; the buttons of the other tags stay hidden unless
        // Config.ini turns them on.
        case 999: zb = "ZBPDF", tb = "TBPDF", def = true; break;
        // A tag without a section, such as the 0 of the 风单价 buttons, leaves the button visible in
        // customisation only.
        default: return std::nullopt;
        }
        // Tag 103 in the tender role gives the section ZbDel. For a button on CxTSqtxm the key
        // read there is CxTSqtxm, with false as the default.
        return std::pair{QString::fromLatin1(tender ? zb : tb), def};
    };
    std::map<QWidget*, bool> panelShown;
    for (QPushButton* b : d->buttons) {
        if (!b->property("governed").toBool())
            continue;
        QWidget* holder = b->parentWidget();
        QWidget* s = holder;
        // Climbs from the panel to the nearest tab page, so a button on a sub-sheet is looked up
        // under the sub-sheet's name and not under the main sheet's.
        while (s && !SheetControlOf(s))
            s = s->parentWidget();
        bool visible = custom;
        if (!custom)
            if (auto sec = sectionOf(b->property("tag").toInt()); sec && s)
                visible = config.ReadBool(sec->first, s->objectName(), sec->second);
        b->setVisible(visible);
        // A new map entry starts as false, so a panel counts as shown as soon as one of its
        // buttons is, and a panel without visible buttons takes no space.
        panelShown[holder] = panelShown[holder] || visible;
    }
    for (auto [panel, shown] : panelShown)
        panel->setVisible(shown);
    // Has to come last: the tree's nodes copy the captions and the visibility of the tabs set
    // above.
    BuildTree();
}

void TProjectWindow::ApplyReadOnlyState() {
    const bool custom = Customisation();
    const bool generating = !session_.Attributes().GeneratingFlag.trimmed().isEmpty();
    // The tendering side lists the other items and the day work itself; the summary is computed,
    // and the bidder prices within what the tender laid down.
    const QStringList alwaysSwitched = d->env.isTender
                                           ? QStringList{QStringLiteral("DataViewgchz")}
                                           : QStringList{QStringLiteral("DataViewqtxm"), QStringLiteral("DataViewlxxm"),
                                                         QStringLiteral("DataViewgchz")};
    for (auto& [name, entry] : d->grids) {
        bool readOnly = false;
        if (generating)
            readOnly = name != QStringLiteral("DataViewjbxx") && name != QStringLiteral("DataViewqtzyxm");
        else
            readOnly = alwaysSwitched.contains(name);
        entry.binding->SetReadOnly(readOnly && !custom);
    }
    d->explanations->SetReadOnly(generating && !custom);
}

// --- Closing ----------------------------------------------------------------------------------------

bool TProjectWindow::CloseQuery() {
    // After a successful close a second close event must not commit to the closed session or ask
    // again.
    if (d->closed)
        return true;
    // The edits have to be in the session before it is closed, so that what is still in the grids
    // is taken into account.
    CommitEdits(false);
    // A refusal keeps the window open with `closed` still false, so the next attempt goes through
    // the whole sequence again.
    if (!session_.Close(true))
        return false;
    d->closed = true;
    Q_EMIT stateMessage(0, d->env.isTender ? 0 : 1);
    return true;
}

void TProjectWindow::closeEvent(QCloseEvent* event) {
    if (CloseQuery())
        event->accept();
    else
        event->ignore();
}

// --- Access -----------------------------------------------------------------------------------------

QTableView* TProjectWindow::Grid(const QString& name) const {
    auto it = d->grids.find(name);
    return it == d->grids.end() ? nullptr : it->second.view;
}

// Null for an unknown name; the button handlers and template functions test for it and do nothing
// then.
TDataControl* TProjectWindow::Binding(const QString& gridName) const {
    auto it = d->grids.find(gridName);
    return it == d->grids.end() ? nullptr : it->second.binding;
}

QTreeWidget* TProjectWindow::Tree() const { return d->tree; }

// --- Pages ------------------------------------------------------------------------------------------

void TProjectWindow::SetDialogs(IShellDialogs* dialogs) { d->dialogs = dialogs; }

// The object returned can change after SetDialogs, so the pages are given a function that calls
// this at each use and not a fixed reference.
IShellDialogs& TProjectWindow::Dialogs() {
    if (d->dialogs)
        return *d->dialogs;
    if (!d->ownDialogs)
        d->ownDialogs = std::make_unique<TWindowDialogs>(this, ui_, QString(), QString());
    return *d->ownDialogs;
}

void TProjectWindow::ApplyFeeTemplate() {
    // The session filled the tables from the templates; the fee panel's selectors come from here.
    LoadFeeSettings(session_.Context().programFolder + QStringLiteral("费率设置.ini"), false);
    if (session_.Context().switches.FLSZ_ZY)
        d->feePanel->hide();
}

void TProjectWindow::LoadFeeSettings(const QString& iniPath, bool restore) { d->fees->LoadFeeSettings(iniPath, restore); }

void TProjectWindow::SaveFeeSettings() { d->fees->SaveFeeSettings(); }

bool TProjectWindow::ExportTemplate(const QString& gridName, const QString& ext) {
    TDataControl* grid = Binding(gridName);
    if (!grid)
        return false;
    return TGridTemplates::Export(*grid, session_.Context().programFolder + QStringLiteral("模板数据/"), ext, Dialogs(),
                                  ui_);
}

bool TProjectWindow::ImportTemplate(const QString& gridName, const QString& folderOrPath, const QString& ext) {
    TDataControl* grid = Binding(gridName);
    if (!grid)
        return false;
    // An empty `ext` means that folderOrPath is the file itself, which is loaded without asking.
    // Otherwise it is the folder in which the user picks a file of that extension.
    if (ext.isEmpty())
        return QFileInfo(folderOrPath).isFile() && TGridTemplates::LoadRows(*grid, folderOrPath);
    return TGridTemplates::Import(*grid, folderOrPath, ext, Dialogs(), ui_);
}

// Reached from the click handler for captions that are not row commands. Grid and caption must
// both match an entry, so a button without one has no effect here.
void TProjectWindow::TemplateButton(const QString& gridName, const QString& text) {
    for (const TemplateButtonDef& b : kTemplateButtons) {
        if (gridName != QLatin1String(b.grid))
            continue;
        const QString ext = QString::fromLatin1(b.ext);
        if (text == QString::fromUtf8(b.exportText))
            ExportTemplate(gridName, ext);
        else if (text == QString::fromUtf8(b.importText))
            ImportTemplate(gridName, session_.Context().programFolder + QStringLiteral("模板数据/"), ext);
    }
}

bool TProjectWindow::ImportOtherSpecialtyPdf() { return d->otherSpecialty->ImportOtherSpecialtyPdf(); }
void TProjectWindow::ShowOtherSpecialtyPdf(int row) { d->otherSpecialty->ShowPdf(row); }
bool TProjectWindow::DeleteOtherSpecialty(int row) { return d->otherSpecialty->DeleteItem(row); }

void TProjectWindow::FollowProjectName() {
    // The project takes the name of the last basic-information row about the project name; with no
    // such row, or an empty one, the project keeps its name.
    QString name;
    // Reads the grid's records and not the list, so the name follows an edit before it is
    // committed. The loop runs to the end, which lets the last matching row win.
    for (int r = 0; r < d->jbxx->rowCount(); ++r)
        if (const TDataItem* rec = d->jbxx->Record(r))
            if (rec->Text("项目名称").contains(QStringLiteral("工程名称")))
                name = rec->Text("内容");
    // Besides skipping needless work, the comparison stops repeated signals for one edit from
    // touching the tree again.
    if (name.trimmed().isEmpty() || name == session_.Attributes().ProjectName)
        return;
    session_.Attributes().ProjectName = name;
    if (QTreeWidgetItem* project = ProjectNode())
        project->setText(0, name);
}
QTabWidget* TProjectWindow::Pages() const { return d->pages; }
QTextEdit* TProjectWindow::TenderExplanationEditor() const { return d->explanations->TenderEditor(); }
QTextEdit* TProjectWindow::BidExplanationEditor() const { return d->explanations->BidEditor(); }
void TProjectWindow::SetNavigationVisible(bool visible) { d->navPanel->setVisible(visible); }
// isHidden() tells whether the panel itself was hidden. isVisible() would also be false while the
// window as a whole is not on screen.
bool TProjectWindow::NavigationVisible() const { return !d->navPanel->isHidden(); }

} // namespace ruvo
