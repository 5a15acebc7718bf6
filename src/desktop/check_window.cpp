/*
 * Runs the rules of one rule file over a project and shows what they found. ShowCheckWindow drops
 * old results and keeps one window at a time in g_window. RunCheck works on the window's own
 * thread, with Progress handling events in between so that a second click can stop it; afterwards
 * RebuildFindingList and UpdateSummary read the shared registry CheckResults(). Entry 0 of that
 * registry is the whole project and entry e the single project e - 1, an offset the tree, the rule
 * states and the jumps to a row depend on.
 */
#include "check_window.h"

#include "calculator_manager.h"
#include "check_manager.h"
#include "check_results.h"
#include "error.h"
#include "main_window.h"
#include "program_folder.h"
#include "progress_window.h"
#include "project_session.h"
#include "project_window.h"
#include "report_factory.h"
#include "report_windows.h"
#include "rule_file.h"
#include "user_interaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ruvo {
namespace {

// The window deletes itself on closing; the QPointer turns null then, so no caller is handed a
// dead window.
QPointer<TfrmCheckResult> g_window;

const QString kNotChecked = QStringLiteral("待检");
const QString kClean = QStringLiteral("未发现错误(异常)");
// Also serves as a flag: RuleDoubleClicked compares the result cell with this text to decide
// whether there is something to open.
const QString kHasFindings = QStringLiteral("点击查看错误(异常)");

// Rule list columns.
enum RuleColumn { TL_CheckType, TL_index, TL_Expression, TL_Name, TL_Description, TL_MustRepear, TL_JG, RuleColumns };
// Finding list columns.
enum FindingColumn {
    // The order must match the header labels given in BuildForm. Several columns are hidden there
    // and only carry data for the code.
    FC_TableId,
    FC_XMMC,
    FC_CheckName,
    FC_RowId,
    FC_Code,
    FC_Name,
    FC_Value,
    FC_CalValue,
    FC_MustRepear,
    // Tells the kinds of node apart: "1" is a finding, "0" a grouping node. RemoveEmptyGroups and
    // GotoFinding depend on it.
    FC_shuju,
    FC_module,
    FC_sprjid,
    FC_FindingColumns
};

// The pictures of the four rule states (0 clean, 1 findings, 2 not checked, 3 group).
QIcon StateIcon(int state) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(0x2e, 0x7d, 0x32), QColor(0xc6, 0x28, 0x28), QColor(0x9e, 0x9e, 0x9e),
                              QColor(0x15, 0x65, 0xc0)};
    // The table has one colour per state, so a number outside 0 to 3 is pulled to the nearest end
    // and cannot read past it.
    const QColor c = colours[std::clamp(state, 0, 3)];
    if (state == 3) {
        // A folder.
        g.setPen(c.darker());
        g.setBrush(QColor(0xff, 0xd5, 0x4f));
        g.drawRect(1, 5, 14, 9);
        g.drawRect(1, 3, 6, 2);
        return QIcon(p);
    }
    g.setPen(Qt::NoPen);
    g.setBrush(c);
    g.drawEllipse(1, 1, 14, 14);
    g.setPen(QPen(Qt::white, 2));
    if (state == 0) {
        g.drawLine(4, 8, 7, 11);
        g.drawLine(7, 11, 12, 5);
    } else if (state == 1) {
        g.drawLine(5, 5, 11, 11);
        g.drawLine(11, 5, 5, 11);
    } else {
        g.drawLine(8, 4, 8, 8);
        g.drawLine(8, 8, 11, 10);
    }
    return QIcon(p);
}

// The designed picture of a grade, when the program folder has none: a badge with the grade's text.
QPixmap GradeBadge(int grade, bool left) {
    // The sizes equal the fixed sizes of the two picture labels, so their scaling leaves a badge
    // undistorted.
    QPixmap p(left ? 64 : 150, 64);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {Qt::black, QColor(0x2e, 0x7d, 0x32), Qt::blue, Qt::red};
    const QColor c = colours[std::clamp(grade, 0, 3)];
    if (left) {
        g.setPen(QPen(c, 3));
        g.setBrush(c.lighter(190));
        g.drawEllipse(4, 4, 56, 56);
        g.setPen(c);
        QFont f = g.font();
        f.setPixelSize(30);
        f.setBold(true);
        g.setFont(f);
        g.drawText(QRect(4, 4, 56, 56), Qt::AlignCenter,
                   grade == 2   ? QStringLiteral("良")
                   : grade == 3 ? QStringLiteral("差")
                                : QStringLiteral("优"));
    } else {
        // Five bars for grades 0 and 1, three for grade 2, one for grade 3; the rest are drawn as
        // empty outlines.
        const int filled = grade <= 1 ? 5 : grade == 2 ? 3 : 1;
        for (int i = 0; i < 5; ++i) {
            g.setPen(c);
            g.setBrush(i < filled ? c : QColor(Qt::white));
            // Top and height change by the same 8 pixels, which keeps the feet of the bars on y =
            // 60: bar 0 runs from 44 for 16 pixels, bar 4 from 12 for 48.
            g.drawRect(6 + i * 28, 44 - i * 8, 20, 16 + i * 8);
        }
    }
    return p;
}

// Types are matched without regard to case or surrounding blanks. The rule name table follows the
// same rule by trimming and upper-casing its keys, so the two have to change together.
bool SameType(const QString& a, const QString& b) {
    return TrimBlanks(a).toString().compare(TrimBlanks(b).toString(), Qt::CaseInsensitive) == 0;
}

// Marks the one rule type whose findings are looked up in registry entry 0, the whole project, and
// not in the single projects.
bool IsBasicInfoRule(const QString& checkType) {
    return TrimBlanks(checkType).toString().toUpper() == QStringLiteral("JBXXTBZZJ");
}

// The groups of a single project's findings: title, module code (empty for a group of groups), children.
struct GroupDef {
    const char16_t* title;
    const char* module;
    std::vector<GroupDef> children;
};

// The order here is the order in the tree. A single project's finding is listed only under a leaf
// with its module code, so a new module needs an entry before its findings can be seen.
const std::vector<GroupDef>& SingleProjectGroups() {
    static const std::vector<GroupDef> groups{
        {u"费率设置", "FLSZ", {}},
        {u"工程汇总", "GCHZ", {}},
        {u"其他项目", "QTXM", {}},
        {u"零星工作项目", "LXGZ", {}},
        {u"分部分项",
         "",
         {{u"建筑工程", "JZBF", {}},
          {u"机电设备及安装工程", "JDBF", {}},
          {u"金属结构及安装工程", "JSBF", {}},
          {u"措施项目", "LSBF", {}}}},
        {u"人材机",
         "",
         {{u"主要材料", "ZYCL", {}},
          {u"人材机汇总", "RCJHZ", {}},
          {u"甲供材料", "JGCL", {}},
          {u"甲供机械", "JGJX", {}},
          {u"混凝土砂浆配合比", "HNTSJPHB", {}},
          {u"施工机械台班", "SGJXTB", {}}}},
    };
    return groups;
}

const QColor kGroupBackground(232, 255, 255);

// The "0" makes the node a candidate for removal when it stays empty, and keeps a double click on
// it from being taken as a jump.
QTreeWidgetItem* GroupNode(QTreeWidgetItem* parent, const QString& title) {
    auto* node = new QTreeWidgetItem(parent);
    node->setText(FC_XMMC, title);
    node->setText(FC_shuju, QStringLiteral("0"));
    node->setIcon(FC_XMMC, StateIcon(3));
    for (int c = 0; c < FC_FindingColumns; ++c)
        node->setBackground(c, kGroupBackground);
    return node;
}

// The name of the rule of each type, for the finding rows' first column.
using TRuleNames = QHash<QString, QString>;

// Goes through the whole list for one module code, so each leaf group picks out its own rows.
// Entries without a result are passed over.
void AddFindings(QTreeWidgetItem* group, const TCheckResultList& findings, const QString& moduleCode, int sprjIndex,
                 const QString& onlyType, const TRuleNames& ruleNames) {
    const QBrush red(Qt::red);
    for (const TModuleResult& f : findings) {
        if (f.module.compare(moduleCode, Qt::CaseInsensitive) != 0 || !f.result)
            continue;
        const TCheckResult& r = *f.result;
        // Null and empty differ here: null lets every type through, while an empty text keeps only
        // findings whose own type is blank.
        if (!onlyType.isNull() && !SameType(r.CheckType, onlyType))
            continue;
        auto* row = new QTreeWidgetItem(group);
        row->setText(FC_TableId, r.TableId);
        // What is wrong with the row: the name of the rule that found it.
        row->setText(FC_XMMC, ruleNames.value(TrimBlanks(r.CheckType).toString().toUpper(), r.CheckType));
        row->setText(FC_CheckName, r.CheckType);
        row->setText(FC_RowId, QString::number(r.RowId));
        row->setText(FC_Code, r.Code);
        row->setText(FC_Name, r.Name);
        row->setText(FC_Value, r.Value);
        row->setText(FC_CalValue, r.CalValue);
        row->setText(FC_MustRepear, r.MustRepear ? QStringLiteral("-1") : QStringLiteral("0"));
        row->setText(FC_shuju, QStringLiteral("1"));
        row->setText(FC_module, f.module);
        // Read back as a number by GotoFinding, where -1 stands for the project's own basic
        // information.
        row->setText(FC_sprjid, QString::number(sprjIndex));
        for (int c = 0; c < FC_FindingColumns; ++c)
            row->setForeground(c, red);
    }
}

void AddGroups(QTreeWidgetItem* parent, const std::vector<GroupDef>& defs, const TCheckResultList& findings,
               int sprjIndex, const QString& onlyType, const TRuleNames& ruleNames) {
    for (const GroupDef& g : defs) {
        QTreeWidgetItem* node = GroupNode(parent, QString::fromUtf16(g.title));
        // Only leaves take findings; the module code of a node with children is not looked at.
        if (g.children.empty())
            AddFindings(node, findings, QString::fromLatin1(g.module), sprjIndex, onlyType, ruleNames);
        else
            AddGroups(node, g.children, findings, sprjIndex, onlyType, ruleNames);
    }
}

// Grouping nodes left without findings go, the deepest first, so that a group emptied that way goes too.
void RemoveEmptyGroups(QTreeWidgetItem* node) {
    // Counted down because deleting a child moves the later ones up by one, and counting up would
    // skip a node after each deletion.
    for (int i = node->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = node->child(i);
        if (child->text(FC_shuju) == QStringLiteral("1"))
            continue;
        // The children are thinned out before the count is taken. If the four leaves under "分部分项"
        // are empty, they go first, its count drops to 0 and it goes as well. The node passed in
        // from outside is kept even when nothing is left below it.
        RemoveEmptyGroups(child);
        if (child->childCount() == 0)
            delete child;
    }
}

// The finding tree as text: one line per node, indented by depth, its columns separated by tabs.
void WriteTree(QTextStream& out, const QTreeWidgetItem* node, int depth) {
    QStringList cells;
    // Hidden columns are written too. Cells are joined with '|', and leading tabs show only the
    // depth.
    for (int c = 0; c < node->columnCount(); ++c)
        cells << node->text(c);
    out << QString(depth, QLatin1Char('\t')) << cells.join(QLatin1Char('|')) << '\n';
    for (int i = 0; i < node->childCount(); ++i)
        WriteTree(out, node->child(i), depth + 1);
}

} // namespace

// A window with its own frame that still belongs to the main window, which deletes it at the
// latest with itself.
TfrmCheckResult::TfrmCheckResult(TfrmMain& main, TProjectSession& session, TProjectWindow* projectWindow,
                                 IUserInteraction& ui, int kind, const QString& ruleFile)
    : QWidget(&main, Qt::Window | Qt::WindowStaysOnTopHint), main_(main), session_(session),
      projectWindow_(projectWindow), ui_(ui), kind_(kind) {
    setObjectName(QStringLiteral("frmCheckResult"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("检查"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    resize(943, 616);
    BuildForm();
    // The result may be null, so the methods that read the rules test it and treat null as a list
    // without rules.
    rules_ = TCheckRW::LoadRuleFile(ruleFile);
    FillRuleList();
    SetGradePictures(0);
    // Kind 0 is the calculation check, the one for which the correction column is shown.
    if (kind_ == 0) {
        setWindowTitle(QStringLiteral("计算性检查"));
        IndexCheckList->setColumnHidden(TL_MustRepear, false);
    } else {
        setWindowTitle(QStringLiteral("规范性检查"));
        IndexCheckList->setColumnHidden(TL_MustRepear, true);
    }
}

TfrmCheckResult::~TfrmCheckResult() = default;

void TfrmCheckResult::BuildForm() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    // A plain child widget does not paint its palette's window colour unless this is on, and the
    // white of the header would be missing.
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, Qt::white);
    top->setPalette(pal);
    auto* topLayout = new QHBoxLayout(top);
    imgLeft = new QLabel(top);
    imgLeft->setObjectName(QStringLiteral("imgLeft"));
    imgLeft->setFixedSize(64, 64);
    // Pictures loaded from disk may have other dimensions; they are fitted to the fixed size of
    // the label.
    imgLeft->setScaledContents(true);
    auto* texts = new QVBoxLayout;
    lblResult = new QLabel(top);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    QFont big = lblResult->font();
    big.setPointSize(14);
    big.setBold(true);
    lblResult->setFont(big);
    lblCheckTips = new QLabel(QStringLiteral("还未做工程检查，请点击“检查”按钮"), top);
    lblCheckTips->setObjectName(QStringLiteral("lblCheckTips"));
    Pgsbar = new QProgressBar(top);
    Pgsbar->setObjectName(QStringLiteral("Pgsbar"));
    Pgsbar->setTextVisible(false);
    Pgsbar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #2e9d3a; }"));
    Pgsbar->setValue(0);
    texts->addWidget(lblResult);
    texts->addWidget(lblCheckTips);
    texts->addWidget(Pgsbar);
    btn = new QPushButton(QStringLiteral("检查"), top);
    btn->setObjectName(QStringLiteral("btn"));
    btn->setMinimumSize(96, 36);
    imgRight = new QLabel(top);
    imgRight->setObjectName(QStringLiteral("imgRight"));
    imgRight->setFixedSize(150, 64);
    imgRight->setScaledContents(true);
    topLayout->addWidget(imgLeft);
    topLayout->addLayout(texts, 1);
    topLayout->addWidget(btn);
    topLayout->addWidget(imgRight);
    layout->addWidget(top);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    auto* checkPage = new QWidget(pages_);
    checkPage->setObjectName(QStringLiteral("cxtb_Check"));
    auto* checkLayout = new QVBoxLayout(checkPage);
    IndexCheckList = new QTreeWidget(checkPage);
    IndexCheckList->setObjectName(QStringLiteral("IndexCheckList"));
    IndexCheckList->setColumnCount(RuleColumns);
    // One label per value of RuleColumn, in the same order.
    IndexCheckList->setHeaderLabels({QStringLiteral("类型"), QString(), QStringLiteral("表达式"),
                                     QStringLiteral("名称"), QStringLiteral("描述"), QStringLiteral("修正"),
                                     QStringLiteral("结果")});
    // Column 0 is hidden, so the branches and expanders are moved to the number column; left in
    // column 0 they would be invisible.
    IndexCheckList->setTreePosition(TL_index);
    IndexCheckList->setColumnHidden(TL_CheckType, true);
    IndexCheckList->setColumnHidden(TL_Expression, true);
    IndexCheckList->header()->setSectionResizeMode(TL_Description, QHeaderView::Stretch);
    IndexCheckList->setColumnWidth(TL_index, 130);
    IndexCheckList->setColumnWidth(TL_Name, 180);
    IndexCheckList->setColumnWidth(TL_MustRepear, 60);
    IndexCheckList->setColumnWidth(TL_JG, 140);
    // The description column takes the spare width, and a stretching last section would compete
    // with it.
    IndexCheckList->header()->setStretchLastSection(false);
    checkLayout->addWidget(IndexCheckList);
    pages_->addTab(checkPage, QStringLiteral("检查类目"));

    auto* infoPage = new QWidget(pages_);
    infoPage->setObjectName(QStringLiteral("cxtb_Info"));
    auto* infoLayout = new QVBoxLayout(infoPage);
    auto* bar = new QHBoxLayout;
    cbb = new QComboBox(infoPage);
    cbb->setObjectName(QStringLiteral("cbb"));
    cbb->setMinimumWidth(240);
    auto* hint = new QLabel(QStringLiteral("双击能自动定位到错误(异常)位置"), infoPage);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setStyleSheet(QStringLiteral("color: purple;"));
    bar->addWidget(cbb);
    bar->addWidget(hint);
    bar->addStretch(1);
    infoLayout->addLayout(bar);
    CheckList = new QTreeWidget(infoPage);
    CheckList->setObjectName(QStringLiteral("CheckList"));
    CheckList->setColumnCount(FC_FindingColumns);
    CheckList->setHeaderLabels({QStringLiteral("TableId"), QStringLiteral("项目名称"), QStringLiteral("类型"),
                                QStringLiteral("行号"), QStringLiteral("编码"), QStringLiteral("名称"),
                                QStringLiteral("填报值"), QStringLiteral("计算值"), QStringLiteral("是否修正"),
                                QStringLiteral("检查项"), QStringLiteral("模块"), QStringLiteral("单项工程索引")});
    // As in the rule list, the first column is hidden and the branches have to be drawn in a
    // visible one.
    CheckList->setTreePosition(FC_XMMC);
    for (int c : {FC_TableId, FC_CheckName, FC_MustRepear, FC_shuju, FC_module, FC_sprjid})
        CheckList->setColumnHidden(c, true);
    CheckList->setColumnWidth(FC_XMMC, 260);
    CheckList->setColumnWidth(FC_RowId, 60);
    CheckList->setColumnWidth(FC_Code, 120);
    CheckList->setColumnWidth(FC_Name, 200);
    CheckList->setColumnWidth(FC_Value, 110);
    // Rows hold a single line of text, so the view can measure one and skip the others, which
    // matters with long finding lists.
    CheckList->setUniformRowHeights(true);
    infoLayout->addWidget(CheckList, 1);
    pages_->addTab(infoPage, QStringLiteral("详细"));
    layout->addWidget(pages_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 8);
    bottom->addStretch(1);
    btn1 = new QPushButton(QStringLiteral("预览"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    BtnCancel = new QPushButton(QStringLiteral("关闭"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    bottom->addWidget(btn1);
    bottom->addWidget(BtnCancel);
    layout->addLayout(bottom);

    connect(btn, &QPushButton::clicked, this, &TfrmCheckResult::RunCheck);
    connect(btn1, &QPushButton::clicked, this, &TfrmCheckResult::PreviewReport);
    // Goes through closeEvent, so a running check refuses this way of closing as well.
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
    // The list follows each change of the filter; code that fills the box blocks its signals to
    // avoid a rebuild per added row.
    connect(cbb, &QComboBox::currentIndexChanged, this, [this] { RebuildFindingList(); });
    connect(IndexCheckList, &QTreeWidget::itemDoubleClicked, this, &TfrmCheckResult::RuleDoubleClicked);
    connect(CheckList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { GotoFinding(item); });
}

void TfrmCheckResult::FillRuleList() {
    IndexCheckList->clear();
    CheckList->clear();
    problemCount_ = 0;
    {
        const QSignalBlocker quiet(cbb);
        // There is nothing to filter before a check; RunCheck enables the box when it ends.
        cbb->setEnabled(false);
        cbb->clear();
        // Row 0 is blank and stands for every rule, so the rule with index i sits in row i + 1.
        cbb->addItem(QString());
    }
    auto* root = new QTreeWidgetItem(IndexCheckList);
    root->setText(TL_index, QStringLiteral("工程项目"));
    root->setIcon(TL_index, StateIcon(3));
    const int count = rules_ ? rules_->Count() : 0;
    for (int i = 0; i < count; ++i) {
        const TCheckConfigItem& rule = *rules_->Items(i);
        auto* node = new QTreeWidgetItem(root);
        node->setText(TL_CheckType, rule.CheckType);
        node->setText(TL_index, QString::number(i + 1));
        node->setText(TL_Description, rule.Description);
        node->setText(TL_Expression, rule.Expression);
        node->setText(TL_Name, rule.Name);
        node->setText(TL_MustRepear, rule.MustRepear ? QStringLiteral("修正") : QStringLiteral("不修正"));
        node->setText(TL_JG, kNotChecked);
        node->setIcon(TL_index, StateIcon(2));
        for (int c = 0; c < RuleColumns; ++c)
            node->setForeground(c, QColor(0x80, 0x80, 0x80));
        const QSignalBlocker quiet(cbb);
        // The rule's index travels as the row's data, and readers take it from there instead of
        // computing it from the row number.
        cbb->addItem(rule.Name, i);
    }
    IndexCheckList->expandAll();
    RebuildFindingList();
}

bool TfrmCheckResult::RuleHasFindings(const QString& checkType) const {
    const TCheckResultsRegistry& registry = CheckResults();
    const bool basic = IsBasicInfoRule(checkType);
    // With three registry entries the basic information rule looks at entry 0 and the others at
    // entries 1 and 2. With an empty registry both ranges are empty and the answer is false.
    for (std::size_t e = basic ? 0 : 1; e < (basic ? std::min<std::size_t>(1, registry.size()) : registry.size()); ++e)
        for (const TModuleResult& f : registry[e].findings)
            if (f.result && SameType(f.result->CheckType, checkType))
                return true;
    return false;
}

void TfrmCheckResult::RebuildFindingList() {
    const TCheckResultsRegistry& registry = CheckResults();
    // Nothing checked yet, or the project was closed since: the list stays as it is.
    if (registry.empty() || !session_.IsOpen())
        return;
    // Painting is held back until the tree is complete, since it is built row by row.
    CheckList->setUpdatesEnabled(false);
    CheckList->clear();
    QString onlyType; // null: every rule
    // Row 0 leaves the filter null. A chosen rule whose type is null is given an empty text
    // instead, as null would switch the filter off and list everything.
    if (const int i = cbb->currentIndex(); i > 0 && rules_)
        if (const TCheckConfigItem* rule = rules_->Items(cbb->itemData(i).toInt()))
            onlyType = rule->CheckType.isNull() ? QString(QLatin1String("")) : rule->CheckType;
    TRuleNames ruleNames;
    // Keys take the form AddFindings looks up. When two rules share a type, the later one gives
    // the name.
    for (int i = 0; rules_ && i < rules_->Count(); ++i)
        ruleNames.insert(TrimBlanks(rules_->Items(i)->CheckType).toString().toUpper(), rules_->Items(i)->Name);
    // The open project window is preferred; without one the session answers for the project
    // through the same interface.
    IChildD* child = projectWindow_ ? static_cast<IChildD*>(projectWindow_.data()) : &session_;
    auto* root = new QTreeWidgetItem(CheckList);
    root->setText(FC_XMMC, child->GetProjectName());
    root->setText(FC_shuju, QStringLiteral("0"));
    root->setIcon(FC_XMMC, StateIcon(3));
    for (int c = 0; c < FC_FindingColumns; ++c)
        root->setBackground(c, kGroupBackground);
    // The whole-project run is filed under "基本信息"; its findings of the project's basic information
    // jump to the project's own basic information (-1).
    QTreeWidgetItem* basic = GroupNode(root, BasicInfoEntryTitle());
    AddFindings(basic, registry[0].findings, QStringLiteral("JBXX"), -1, onlyType, ruleNames);
    const std::size_t parts = session_.SingleProjects().size();
    // Both bounds are needed because the registry and the list of single projects can differ in
    // length: with 3 entries and 1 project, only entry 1 is listed.
    for (std::size_t e = 1; e < registry.size() && e - 1 < parts; ++e) {
        QTreeWidgetItem* sprj = GroupNode(root, session_.SingleProjects()[e - 1]->Name());
        AddGroups(sprj, SingleProjectGroups(), registry[e].findings, static_cast<int>(e - 1), onlyType, ruleNames);
    }
    // Done after everything is added, so that filtering by one rule leaves just the branches
    // holding its findings. The project's root stays.
    RemoveEmptyGroups(root);
    CheckList->expandAll();
    CheckList->setUpdatesEnabled(true);
}

void TfrmCheckResult::UpdateSummary() {
    const int n = rules_ ? rules_->Count() : 0;
    int p = 0;
    // Counts rules with findings, not findings: a rule that found fifty rows adds 1. Rows after
    // the blank first one exist only when rules were loaded, which is why rules_ is used below
    // without a test.
    for (int i = 1; i < cbb->count(); ++i) {
        if (cbb->itemText(i).isEmpty())
            continue;
        if (const TCheckConfigItem* rule = rules_->Items(cbb->itemData(i).toInt());
            rule && RuleHasFindings(rule->CheckType))
            ++p;
    }
    problemCount_ = p;
    int grade = 0;
    if (p > 0 && n > 0) {
        // The share of rules without findings, in whole percent with the fraction cut off. 12
        // rules with 3 failing give 75 and grade 2; 26 with 5 failing give 80.77, cut to 80, which
        // is not above 80, so grade 2 as well. Without a failing rule the grade stays 0.
        const int x = (n - p) * 100 / n;
        grade = x > 80 ? 1 : x > 60 ? 2 : 3;
    }
    grade_ = grade;
    // Indexed by grade. Grades 0 and 1 share the text and differ in colour and pictures.
    static const char16_t* const texts[] = {u"优", u"优", u"良", u"差"};
    static const char* const colours[] = {"black", "green", "blue", "red"};
    lblResult->setText(QStringLiteral("你的工程检查状况为:") + QString::fromUtf16(texts[grade]));
    lblResult->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colours[grade])));
    Pgsbar->setValue(Pgsbar->maximum());
    lblCheckTips->setText(QStringLiteral("检查完毕。总检查 %1 项，其中 %2 项有问题。").arg(n).arg(p));
    lblCheckTips->setStyleSheet(QStringLiteral("color: green;"));
    SetGradePictures(grade);

    // The rule rows repeat the lookup per type, so each shows its own state whatever filter is
    // chosen.
    QTreeWidgetItem* root = IndexCheckList->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* node = root->child(i);
        const bool found = RuleHasFindings(node->text(TL_CheckType));
        node->setText(TL_JG, found ? kHasFindings : kClean);
        node->setIcon(TL_index, StateIcon(found ? 1 : 0));
        for (int c = 0; c < RuleColumns; ++c)
            node->setForeground(c, palette().color(QPalette::Text));
        QFont f = font();
        // The underline makes the result look like a link, and this is the one column where a
        // double click opens the findings.
        f.setUnderline(found);
        node->setFont(TL_JG, f);
        node->setForeground(TL_JG, found ? QColor(Qt::red) : QColor(0x2e, 0x7d, 0x32));
    }
}

// The grade indexes the table directly and must be 0 to 3. Callers pass 0 before a check or the
// grade UpdateSummary worked out.
void TfrmCheckResult::SetGradePictures(int grade) {
    static const char* const files[4][2] = {{"chk_11.png", "chk_32.png"},
                                            {"chk_22.png", "chk_32.png"},
                                            {"chk_21.png", "chk_31.png"},
                                            {"chk_23.png", "chk_33.png"}};
    const QString folder = ProgramFolder() + QStringLiteral("工程资源/");
    QLabel* labels[] = {imgLeft, imgRight};
    for (int side = 0; side < 2; ++side) {
        QPixmap picture;
        const QString file = folder + QLatin1String(files[grade][side]);
        // A missing file and one that cannot be loaded end alike: the picture stays null and the
        // drawn badge takes its place.
        if (QFileInfo(folder).isDir() && QFileInfo::exists(file))
            picture.load(file);
        labels[side]->setPixmap(picture.isNull() ? GradeBadge(grade, side == 0) : picture);
    }
}

void TfrmCheckResult::Progress(int index, int count, const QString& message) {
    // Checks report every row: the window follows a few times a second, and lets the user's clicks
    // (the stop among them) in between.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Reports less than 40 ms after the last one shown return at once, which also skips the event
    // handling, so painting does not slow down a check of many rows.
    if (now - lastReport_ < 40)
        return;
    lastReport_ = now;
    SetProgressTitle(message);
    StepProgress(1);
    Pgsbar->setMaximum(std::max(count, 1));
    // With a count of 0 the range becomes 0 to 1, and an index outside the range is pulled to its
    // nearest end.
    Pgsbar->setValue(std::clamp(index, 0, std::max(count, 1)));
    lblResult->setText(message);
    // A click on the check button handled here enters RunCheck a second time while the first call
    // is still on the stack; busy_ sends it to the stop branch.
    QCoreApplication::processEvents();
}

void TfrmCheckResult::RunCheck() {
    // The main window is busy during this window's own check too, so the test applies only when no
    // check runs here; otherwise the stop click would be ignored.
    if (!busy_ && main_.Busy())
        return;
    if (!busy_ && !session_.IsOpen()) {
        ui_.ShowInfo(QStringLiteral("请首先打开工程项目，才能进行检查!"), QStringLiteral("提示"));
        return;
    }
    if (busy_) {
        // Pressed again while the check runs: it stops at its next report.
        CheckMgr().RequestStop();
        // One request is enough. The button comes back when the running call finishes.
        btn->setEnabled(false);
        lblCheckTips->setText(QStringLiteral("正在停止检查..."));
        return;
    }
    // Both flags are set before the first report can handle events, so that a click during the
    // check is already seen as a stop.
    busy_ = true;
    main_.SetBusy(true);
    btn->setText(QStringLiteral("停止检查"));
    pages_->setCurrentIndex(0);
    pages_->setEnabled(false);
    btn1->setEnabled(false);
    BtnCancel->setEnabled(false);
    // The tables are read from their files during the check: the project window takes no edits meanwhile.
    QPointer<TProjectWindow> window = projectWindow_;
    if (window)
        window->setEnabled(false);
    lblResult->setStyleSheet(QString());
    lblCheckTips->setStyleSheet(QString());
    lblCheckTips->setText(QStringLiteral("正在检查..."));
    Pgsbar->setValue(0);
    // Zero makes the first report pass the time limit in Progress.
    lastReport_ = 0;
    ShowProgress(QStringLiteral("检查开始..."), 100);

    ICheckManger& manager = CheckMgr();
    manager.SetEnvironment(CheckEnvironmentOf(session_.Context()));
    // A request left over from earlier would stop this run at its first report; the second call
    // after the check keeps this run's request from reaching a later one.
    manager.ClearStop();
    bool stopped = false;
    bool failed = false;
    QString error;
    // A stop, a failure and an error are only noted here, so that they all pass through the code
    // below that unlocks the windows. TCheckStopped has its own handler, which keeps a stop from
    // being shown as an error.
    try {
        IChildD* child = window ? static_cast<IChildD*>(window.data()) : &session_;
        const ProgressCallback progress = [this](int index, int count, const QString& message) {
            Progress(index, count, message);
        };
        failed =
            !CheckProjectParts(manager, kind_, &session_.ProjectData(), progress, child, &session_.SingleProjects());
    } catch (const TCheckStopped&) {
        stopped = true;
    } catch (const Error& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    manager.ClearStop();
    HideProgress();
    // Events were handled during the check and the project window may be gone by now; the local
    // QPointer is null in that case.
    if (window)
        window->setEnabled(true);
    btn->setEnabled(true);
    pages_->setEnabled(true);
    btn1->setEnabled(true);
    BtnCancel->setEnabled(true);
    pages_->setCurrentIndex(0);
    btn->setText(QStringLiteral("重新检查"));
    // RebuildFindingList returns early on an empty registry and would leave the rows of the
    // previous check standing.
    if (CheckResults().empty())
        CheckList->clear();
    RebuildFindingList();
    UpdateSummary();
    // Has to follow UpdateSummary, which writes its own text and colour for a complete check into
    // the same label.
    if (stopped || failed || !error.isEmpty()) {
        // What was checked before the stop or the failure is listed, and said to be incomplete.
        lblCheckTips->setText(stopped ? QStringLiteral("检查已停止，只列出停止前已检查部分的结果。")
                                      : QStringLiteral("检查未完成，只列出已检查部分的结果。"));
        lblCheckTips->setStyleSheet(QStringLiteral("color: red;"));
    }
    cbb->setEnabled(true);
    // The flags fall before the error is shown, so the message appears over a window that is idle
    // again.
    busy_ = false;
    main_.SetBusy(false);
    if (!error.isEmpty())
        ui_.ShowInfo(error, QStringLiteral("提示"));
}

void TfrmCheckResult::SelectRule(const QString& name) {
    pages_->setCurrentIndex(1);
    // An empty or unknown name selects row 0, every rule: findText gives -1 for no match, which is
    // raised to 0.
    const int i = name.isEmpty() ? 0 : cbb->findText(name);
    cbb->setCurrentIndex(std::max(i, 0));
    // Selecting the row that is already current emits no signal, so the list is rebuilt
    // explicitly.
    RebuildFindingList();
}

void TfrmCheckResult::RuleDoubleClicked(QTreeWidgetItem* item, int column) {
    // The root row has no parent and is passed over, as are clicks outside the result column and
    // rules without findings.
    if (!item || !item->parent() || column != TL_JG || item->text(TL_JG) != kHasFindings)
        return;
    SelectRule(item->text(TL_Name));
}

bool TfrmCheckResult::GotoFinding(QTreeWidgetItem* row) {
    // Grouping nodes lead nowhere, and without a project window there is nothing to jump in; false
    // tells the caller that no jump was made.
    if (!row || row->text(FC_shuju) != QStringLiteral("1"))
        return false;
    if (!projectWindow_)
        return false;
    // The target is read back from the row's texts. A finding of registry entry 2 carries "1" and
    // so goes to the second single project.
    projectWindow_->GotoRow(row->text(FC_sprjid).toInt(), row->text(FC_module), row->text(FC_RowId).toInt());
    return true;
}

void TfrmCheckResult::PreviewReport() {
    if (busy_ || !session_.IsOpen())
        return;
    // The report form is looked for in the report folder first, then directly in the program
    // folder.
    QString form = ProgramFolder() + QStringLiteral("检查报表/符合性检查报表.fr3");
    if (!QFileInfo::exists(form))
        form = ProgramFolder() + QStringLiteral("符合性检查报表.fr3");
    // The finding tree as shown, for whoever looks at the project folder while the report is open.
    const QString dat = ProgramFolder() + QStringLiteral("我的工程/符合性检查报表.dat");
    QDir().mkpath(QFileInfo(dat).absolutePath());
    {
        QSaveFile file(dat);
        // A tree file that cannot be opened is passed over, and the report is made without it.
        if (file.open(QIODevice::WriteOnly)) {
            QTextStream out(&file);
            for (int i = 0; i < CheckList->topLevelItemCount(); ++i)
                WriteTree(out, CheckList->topLevelItem(i), 0);
            // The stream keeps text in its own buffer; without the flush the commit could put an
            // incomplete file in place.
            out.flush();
            file.commit();
        }
    }
    // Deletes the tree file on every way out from here, the early returns included.
    struct RemoveAfter {
        QString path;
        ~RemoveAfter() { QFile::remove(path); }
    } removeAfter{dat};

    IChildD* child = projectWindow_ ? static_cast<IChildD*>(projectWindow_.data()) : &session_;
    // Pending edits have to be in the tables before the report reads them.
    child->CommitEdits(true);
    // The folder is made on the first preview and reused. QTemporaryDir removes it when destroyed,
    // so the PDF stays available while this object holds the folder.
    if (!reports_ || !reports_->isValid())
        reports_ = std::make_unique<QTemporaryDir>();
    const QString pdf = reports_->filePath(QStringLiteral("符合性检查报表.pdf"));
    // A PDF from an earlier preview would pass the existence test below even if this run wrote
    // none.
    QFile::remove(pdf);
    TReportRunOptions options;
    options.ui = &ui_;
    options.isTender = session_.Context().isTender;
    options.projectWindow = child;
    options.checkResults = &CheckResults();
    int pages = 0;
    try {
        pages = RenderReportPdf(form, &session_.Current().DataBase(), &session_.ProjectData(),
                                session_.Current().Name(), pdf, options);
    } catch (const Error& e) {
        ui_.ShowInfo(e.Message(), QStringLiteral("提示"));
        return;
    }
    if (pages <= 0 || !QFileInfo::exists(pdf))
        return;
    // Remembered only once a report with pages exists; a failed preview leaves the earlier path.
    reportPdf_ = pdf;
    // The viewer over this window, which stays on top of the others.
    TReportWindows(this).ShowPdf(pdf);
}

void TfrmCheckResult::closeEvent(QCloseEvent* event) {
    // Closing deletes the window, while RunCheck is still on the stack and goes on using its
    // members after each round of events.
    if (busy_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

TfrmCheckResult* ShowCheckWindow(TfrmMain& main, TProjectSession& session, TProjectWindow* projectWindow,
                                 IUserInteraction& ui, int kind) {
    ShowProgress(QStringLiteral("初始化相应配置..."), 100);
    StepProgress(1);
    // Takes the progress window away on each return below, the ones for missing rules included.
    struct Hide {
        ~Hide() { HideProgress(); }
    } hide;
    // A cell being edited is taken into its table.
    if (projectWindow)
        projectWindow->CommitEdits(false);
    // Cleared ahead of the tests below, so the old results are gone even when no window can be
    // shown.
    CheckMgr().Results().clear();
    ClearCheckResults();
    CalculatorMgr().Variables().clear();

    // The rules depend on the kind of check and on whether the project is a tender; the folder and
    // the file in it are tested separately to name the one that is missing.
    const QString folder = RuleFolder(ProgramFolder(), kind, session.Context().isTender);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        ui.ShowInfo(QStringLiteral("缺失[") + folder + QStringLiteral("]文件夹"), QStringLiteral("提示"));
        return nullptr;
    }
    const QString file = folder + QString::fromUtf16(RuleFileName);
    if (!QFileInfo(file).isFile()) {
        ui.ShowInfo(QStringLiteral("缺失[") + file + QStringLiteral("]文件"), QStringLiteral("提示"));
        return nullptr;
    }
    if (g_window && g_window->Kind() != kind) {
        // Closing only schedules the deletion, so the window is deleted right away; g_window is
        // null then and the next test creates one for the new kind.
        g_window->close();
        delete g_window.data();
    }
    if (!g_window) {
        g_window = new TfrmCheckResult(main, session, projectWindow, ui, kind, file);
        // Centred on the desktop.
        if (const QScreen* screen = main.screen())
            g_window->move(screen->availableGeometry().center() - g_window->rect().center());
    }
    // A window of the same kind is reused and may still refer to a project window from an earlier
    // call.
    g_window->SetProjectWindow(projectWindow);
    StepProgress(1);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window.data();
}

// Null when no check window is open.
TfrmCheckResult* CheckWindow() {
    return g_window.data();
}

} // namespace ruvo
