/*
 * Lets the user edit three settings kept in ini files: a grid's columns, the menus and toolbar,
 * and the pages with their tabs. The dialogs work alike: the constructor opens the ini file
 * buffered and fills a table or tree from the present state of the program and the stored values,
 * and accept() reads the cells back, writes them and calls UpdateFile. Cancelling skips those
 * steps. The Edit functions run a dialog modally; for grid columns and tabs they then make the
 * project window apply the new values.
 */
#include "settings_windows.h"

#include "data_control.h"
#include "ini_file.h"
#include "project_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace ruvo {

namespace {

// Column positions in DataViewClinet, in the order of its header labels. The four flag columns
// must stay adjacent and in this order, because Fill reaches them as CZbVis + f. CCount is the
// number of columns, so it stays last.
enum ColumnCol { CKey, CCaption, CZbVis, CZbLock, CTbVis, CTbLock, CType, CWidth, CAlign, CAlignVert, CField, CCount };

// Lines up the centre of the dialog with that of the free screen area. For an area of 1920×1040 at
// the origin and a dialog of 870×640 the integer centres are (959, 519) and (434, 319), so the
// dialog moves to (525, 200). Without a screen it stays where it is.
void CentreOnScreen(QWidget* w) {
    if (const QScreen* s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - w->rect().center());
}

// A spin box starts with the range 0 to 99 and would clamp a stored value outside it; the full int
// range shows the value as it was read.
QSpinBox* UnlimitedSpin(QWidget* parent, const char* name, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(INT_MIN, INT_MAX);
    s->setValue(value);
    return s;
}

// A text found in entries selects its entry. One that is not found survives in an editable box; a
// fixed box has no edit field for it and keeps the entry that addItems made current, which is then
// what Settings reads back.
QComboBox* Combo(QWidget* parent, const QStringList& entries, const QString& text, bool editable) {
    auto* c = new QComboBox(parent);
    c->setEditable(editable);
    c->addItems(entries);
    const qsizetype i = entries.indexOf(text);
    if (i >= 0)
        c->setCurrentIndex(static_cast<int>(i));
    else
        c->setEditText(text);
    return c;
}

Qt::CheckState Check(bool on) { return on ? Qt::Checked : Qt::Unchecked; }

} // namespace

// --- TfrmSetColumns -------------------------------------------------------------------------------

TfrmSetColumns::TfrmSetColumns(const QString& iniPath, const QString& gridName,
                               const std::vector<TGridColumnNow>& columns, int rowHeight, QWidget* parent)
    : QDialog(parent), ini_(std::make_unique<TIniFile>(iniPath, TIniFile::Mode::Buffered)), grid_(gridName),
      fields_(ColumnFieldEntries(gridName)) {
    setObjectName(QStringLiteral("frmSetColumns"));
    setWindowTitle(QStringLiteral("网格列设置"));
    setFont(QFont(QStringLiteral("宋体"), 12));
    resize(870, 640);
    const TGridColumnSettings s = ReadGridColumnSettings(*ini_, gridName, columns, rowHeight);

    DataViewClinet = new QTableWidget(0, CCount, this);
    DataViewClinet->setObjectName(QStringLiteral("DataViewClinet"));
    DataViewClinet->setHorizontalHeaderLabels({QString(), QStringLiteral("列标题"), QStringLiteral("招标显示"),
                                               QStringLiteral("招标锁定"), QStringLiteral("投标显示"),
                                               QStringLiteral("投标锁定"), QStringLiteral("类型"), QStringLiteral("宽度"),
                                               QStringLiteral("水平对齐"), QStringLiteral("垂直对齐"),
                                               QStringLiteral("对应字段\n")});
    DataViewClinet->setColumnHidden(CKey, true);
    // The order of the rows is itself edited, with MoveUp and MoveDown, so a sort would destroy
    // it.
    DataViewClinet->setSortingEnabled(false);
    DataViewClinet->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataViewClinet->setSelectionMode(QAbstractItemView::SingleSelection);
    DataViewClinet->verticalHeader()->hide();
    DataViewClinet->setColumnWidth(CCaption, 130);
    for (int c : {CZbVis, CZbLock, CTbVis, CTbLock})
        DataViewClinet->setColumnWidth(c, 64);
    DataViewClinet->setColumnWidth(CType, 110);
    DataViewClinet->setColumnWidth(CWidth, 64);
    DataViewClinet->setColumnWidth(CField, 140);
    Fill(s.rows);

    SEDefaultRow = UnlimitedSpin(this, "SEDefaultRow", s.defaultRows);
    SEDetailDefaultRows = UnlimitedSpin(this, "SEDetailDefaultRows", s.detailDefaultRows);
    SERowHeight = UnlimitedSpin(this, "SERowHeight", s.rowHeight);
    btnBtnPrior = new QPushButton(QStringLiteral("向上"), this);
    btnBtnPrior->setObjectName(QStringLiteral("btnBtnPrior"));
    btnBtnNext = new QPushButton(QStringLiteral("向下"), this);
    btnBtnNext->setObjectName(QStringLiteral("btnBtnNext"));
    btnBtnOK = new QPushButton(QStringLiteral("确定"), this);
    btnBtnOK->setObjectName(QStringLiteral("btnBtnOK"));
    btnBtnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnBtnCancel->setObjectName(QStringLiteral("btnBtnCancel"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("默认显示行数:"), this));
    bottom->addWidget(SEDefaultRow);
    bottom->addWidget(new QLabel(QStringLiteral("人材机默认显示行数:"), this));
    bottom->addWidget(SEDetailDefaultRows);
    bottom->addWidget(new QLabel(QStringLiteral("行高:"), this));
    bottom->addWidget(SERowHeight);
    bottom->addStretch();
    for (QPushButton* b : {btnBtnPrior, btnBtnNext, btnBtnOK, btnBtnCancel})
        bottom->addWidget(b);
    auto* l = new QVBoxLayout(this);
    l->addWidget(DataViewClinet, 1);
    l->addLayout(bottom);
    connect(btnBtnPrior, &QPushButton::clicked, this, &TfrmSetColumns::MoveUp);
    connect(btnBtnNext, &QPushButton::clicked, this, &TfrmSetColumns::MoveDown);
    connect(btnBtnOK, &QPushButton::clicked, this, &TfrmSetColumns::accept);
    connect(btnBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    CentreOnScreen(this);
}

TfrmSetColumns::~TfrmSetColumns() = default;

// Replaces the contents of the table, for the first display and after a swap. Flags are checkable
// items, while the type, width, alignments and field are widgets laid over their cells, and
// Settings depends on this split.
void TfrmSetColumns::Fill(const std::vector<TColumnSettingRow>& rows) {
    DataViewClinet->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TColumnSettingRow& r = rows[static_cast<std::size_t>(i)];
        auto* key = new QTableWidgetItem(r.key);
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        DataViewClinet->setItem(i, CKey, key);
        DataViewClinet->setItem(i, CCaption, new QTableWidgetItem(r.caption));
        const bool flags[] = {r.zbVisible, r.zbLock, r.tbVisible, r.tbLock};
        for (int f = 0; f < 4; ++f) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Check(flags[f]));
            DataViewClinet->setItem(i, CZbVis + f, item);
        }
        DataViewClinet->setCellWidget(i, CType, Combo(DataViewClinet, ColumnTypeEntries(), r.type, true));
        auto* width = new QSpinBox(DataViewClinet);
        // A stored width is clamped here: −5 shows as 0 and is saved as 0 on OK.
        width->setRange(0, 100000);
        width->setValue(r.width);
        DataViewClinet->setCellWidget(i, CWidth, width);
        DataViewClinet->setCellWidget(i, CAlign, Combo(DataViewClinet, ColumnAlignEntries(), r.alignment, false));
        DataViewClinet->setCellWidget(i, CAlignVert,
                                      Combo(DataViewClinet, ColumnVertAlignEntries(), r.alignmentVert, false));
        DataViewClinet->setCellWidget(i, CField, Combo(DataViewClinet, fields_, r.flagSave, false));
    }
}

// Reads the table back in its present row order, edits not yet saved included. It relies on Fill
// having given each row exactly these items and widget types.
TGridColumnSettings TfrmSetColumns::Settings() const {
    TGridColumnSettings s;
    for (int i = 0; i < DataViewClinet->rowCount(); ++i) {
        TColumnSettingRow r;
        r.key = DataViewClinet->item(i, CKey)->text();
        r.caption = DataViewClinet->item(i, CCaption)->text();
        r.zbVisible = DataViewClinet->item(i, CZbVis)->checkState() == Qt::Checked;
        r.zbLock = DataViewClinet->item(i, CZbLock)->checkState() == Qt::Checked;
        r.tbVisible = DataViewClinet->item(i, CTbVis)->checkState() == Qt::Checked;
        r.tbLock = DataViewClinet->item(i, CTbLock)->checkState() == Qt::Checked;
        r.type = qobject_cast<QComboBox*>(DataViewClinet->cellWidget(i, CType))->currentText();
        r.width = qobject_cast<QSpinBox*>(DataViewClinet->cellWidget(i, CWidth))->value();
        r.alignment = qobject_cast<QComboBox*>(DataViewClinet->cellWidget(i, CAlign))->currentText();
        r.alignmentVert = qobject_cast<QComboBox*>(DataViewClinet->cellWidget(i, CAlignVert))->currentText();
        r.flagSave = qobject_cast<QComboBox*>(DataViewClinet->cellWidget(i, CField))->currentText();
        s.rows.push_back(r);
    }
    s.defaultRows = SEDefaultRow->value();
    s.detailDefaultRows = SEDetailDefaultRows->value();
    s.rowHeight = SERowHeight->value();
    return s;
}

// Reads the rows out, exchanges two and fills the table anew, because the values are spread over
// items and cell widgets that would otherwise have to be moved one by one. Out-of-range rows are
// ignored: MoveUp on row 0 asks for −1, and with no current row MoveDown passes −1 and 0. The
// current cell then follows the moved row, so repeated clicks carry it further.
void TfrmSetColumns::Swap(int a, int b) {
    if (a < 0 || b < 0 || a >= DataViewClinet->rowCount() || b >= DataViewClinet->rowCount())
        return;
    std::vector<TColumnSettingRow> rows = Settings().rows;
    std::swap(rows[static_cast<std::size_t>(a)], rows[static_cast<std::size_t>(b)]);
    Fill(rows);
    DataViewClinet->setCurrentCell(b, CCaption);
}

void TfrmSetColumns::MoveUp() {
    const int r = DataViewClinet->currentRow();
    Swap(r, r - 1);
}

void TfrmSetColumns::MoveDown() {
    const int r = DataViewClinet->currentRow();
    Swap(r, r + 1);
}

void TfrmSetColumns::accept() {
    WriteGridColumnSettings(*ini_, grid_, Settings());
    ini_->UpdateFile();
    QDialog::accept();
}

// --- TfrmMenu ---------------------------------------------------------------------------------------

namespace {

// Adds a row per action and descends into submenus. Separators get a row at the top level and are
// left out below it. Actions marked ruvoGenerated are skipped together with their submenus.
void AddMenuRows(QTreeWidget* tree, QTreeWidgetItem* parent, const QList<QAction*>& actions, bool topLevel,
                 const TIniFile& ini) {
    for (QAction* a : actions) {
        if (a->property("ruvoGenerated").toBool())
            continue;
        QTreeWidgetItem* item = nullptr;
        if (!a->isSeparator() || topLevel) {
            TMenuSettingRow row;
            row.name = a->objectName();
            row.caption = a->isSeparator() ? QString() : a->text();
            ReadMenuSettingFlags(ini, row);
            item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
            item->setText(0, row.name);
            item->setText(1, row.caption);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
            // Flags 0 to 7 sit in columns 2 to 9, after name and caption; Rows reads them with the
            // same offset.
            for (int f = 0; f < 8; ++f)
                item->setCheckState(2 + f, Check(row.flags[static_cast<std::size_t>(f)]));
        }
        if (a->menu())
            AddMenuRows(tree, item ? item : parent, a->menu()->actions(), false, ini);
    }
}

} // namespace

TfrmMenu::TfrmMenu(const QString& iniPath, const QMenuBar* bar, const QToolBar* toolbar, QWidget* parent)
    : QDialog(parent), ini_(std::make_unique<TIniFile>(iniPath, TIniFile::Mode::Buffered)) {
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("菜单设置"));
    resize(738, 448);
    DataViewSetMenu = new QTreeWidget(this);
    DataViewSetMenu->setObjectName(QStringLiteral("DataViewSetMenu"));
    QStringList headers{QStringLiteral("名称"), QStringLiteral("标题")};
    // Four bands of two columns head the eight flags: flag 2, for example, is in column 4, which
    // is 可见 under 招标（新建）.
    for (const char* band : {"招标（初始化）", "招标（新建）", "投标（初始化）", "投标（新建）"}) {
        // The band over its two columns, on lines of their own so that the narrow columns show it whole.
        const QString b = QString::fromUtf8(band).replace(QStringLiteral("（"), QStringLiteral("\n（"));
        headers << b + QStringLiteral("\n可见") << b + QStringLiteral("\n可用");
    }
    DataViewSetMenu->setHeaderLabels(headers);
    DataViewSetMenu->setRootIsDecorated(false);
    DataViewSetMenu->setColumnWidth(0, 120);
    DataViewSetMenu->setColumnWidth(1, 90);
    for (int c = 2; c < 10; ++c)
        DataViewSetMenu->setColumnWidth(c, 64);
    if (bar)
        AddMenuRows(DataViewSetMenu, nullptr, bar->actions(), true, *ini_);
    if (toolbar) {
        // Separators of the toolbar are dropped, unlike top-level ones of the menu bar. Its
        // actions follow the menus as top-level rows, and menus attached to them are not entered.
        QList<QAction*> items;
        for (QAction* a : toolbar->actions())
            if (!a->isSeparator())
                items << a;
        for (QAction* a : items) {
            if (a->property("ruvoGenerated").toBool())
                continue;
            TMenuSettingRow row;
            row.name = a->objectName();
            row.caption = a->text();
            ReadMenuSettingFlags(*ini_, row);
            auto* item = new QTreeWidgetItem(DataViewSetMenu);
            item->setText(0, row.name);
            item->setText(1, row.caption);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
            for (int f = 0; f < 8; ++f)
                item->setCheckState(2 + f, Check(row.flags[static_cast<std::size_t>(f)]));
        }
    }
    DataViewSetMenu->expandAll();
    // Only the caption is edited in place; the name stays.
    connect(DataViewSetMenu, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 1)
            DataViewSetMenu->editItem(item, 1);
    });
    // The items carry ItemIsEditable because editItem needs it, but that flag covers the whole
    // row. Turning the triggers off leaves the double click handler above as the one way into an
    // editor, so the name cannot be changed.
    DataViewSetMenu->setEditTriggers(QAbstractItemView::NoEditTriggers);

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* l = new QVBoxLayout(this);
    l->addWidget(DataViewSetMenu, 1);
    l->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMenu::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    CentreOnScreen(this);
}

TfrmMenu::~TfrmMenu() = default;

// Flattens the tree in display order, a parent before its children, with the depth as the record
// of nesting: a menu has 0, its entries 1, entries of a submenu 2. The lambda is held in a
// std::function so that it can call itself.
std::vector<TMenuSettingRow> TfrmMenu::Rows() const {
    std::vector<TMenuSettingRow> rows;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        TMenuSettingRow r;
        r.name = item->text(0);
        r.caption = item->text(1);
        r.depth = depth;
        for (int f = 0; f < 8; ++f)
            r.flags[static_cast<std::size_t>(f)] = item->checkState(2 + f) == Qt::Checked;
        rows.push_back(r);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < DataViewSetMenu->topLevelItemCount(); ++i)
        walk(DataViewSetMenu->topLevelItem(i), 0);
    return rows;
}

void TfrmMenu::accept() {
    WriteMenuSettings(*ini_, Rows());
    ini_->UpdateFile();
    QDialog::accept();
}

// --- TfrmSetTabSheet ---------------------------------------------------------------------------------

TfrmSetTabSheet::TfrmSetTabSheet(const QString& iniPath, const QTabWidget* pages, QWidget* parent)
    : QDialog(parent), ini_(std::make_unique<TIniFile>(iniPath, TIniFile::Mode::Buffered)) {
    setObjectName(QStringLiteral("frmSetTabSheet"));
    setWindowTitle(QStringLiteral("插页设置"));
    resize(1007, 532);
    DataViewTabSet = new QTreeWidget(this);
    DataViewTabSet->setObjectName(QStringLiteral("DataViewTabSet"));
    // Two title columns, then fourteen flags: shown in 招标 and in 投标, then six operations for 招标
    // and six for 投标. Flag 9 is thus in column 11, 插入 under 投标.
    QStringList headers{QStringLiteral("插页属性\n插页标题"), QStringLiteral("插页属性\n插页名称"),
                        QStringLiteral("插页属性\n招标显示"), QStringLiteral("插页属性\n投标显示")};
    for (const char* band : {"招标", "投标"})
        for (const char* c : {"增加", "插入", "删除", "删除全部", "导入", "导出"})
            headers << QString::fromUtf8(band) + QStringLiteral("\n") + QString::fromUtf8(c);
    DataViewTabSet->setHeaderLabels(headers);
    DataViewTabSet->setSortingEnabled(false);
    DataViewTabSet->setColumnWidth(0, 170);
    DataViewTabSet->setColumnWidth(1, 130);
    for (int c = 2; c < 16; ++c)
        DataViewTabSet->setColumnWidth(c, c < 4 ? 64 : 46);

    // A null parent makes a top-level row. The row is not editable here; the double click handler
    // below lifts that for a moment. Column 0 holds the caption and column 1 the name, the reverse
    // of TfrmMenu.
    const auto addRow = [this](QTreeWidgetItem* parent, const QString& caption, const QString& name) {
        TTabSettingRow row;
        row.name = name;
        row.caption = caption;
        ReadTabSettingFlags(*ini_, row);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(DataViewTabSet);
        item->setText(0, row.caption);
        item->setText(1, row.name);
        item->setToolTip(0, row.caption);
        item->setToolTip(1, row.name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        for (int f = 0; f < 14; ++f)
            item->setCheckState(2 + f, Check(row.flags[static_cast<std::size_t>(f)]));
        return item;
    };
    // Stands for the page control as a whole, and is there even when pages is null; the pages hang
    // below it at depth 1.
    QTreeWidgetItem* root = addRow(nullptr, QStringLiteral("工程项目"), QStringLiteral("TcxPageControl"));
    // Goes through a tab widget and the tab widgets inside its pages. The search takes direct
    // children only: a deep search would also return those nested further down, which the
    // recursion reaches under their own page. Several tab widgets on one page put their rows under
    // the same item.
    std::function<void(const QTabWidget*, QTreeWidgetItem*)> sheets = [&](const QTabWidget* pc, QTreeWidgetItem* under) {
        for (int i = 0; i < pc->count(); ++i) {
            QWidget* s = pc->widget(i);
            QTreeWidgetItem* item = addRow(under, pc->tabText(i), s->objectName());
            for (const QTabWidget* sub : s->findChildren<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly))
                sheets(sub, item);
        }
    };
    if (pages)
        sheets(pages, root);
    DataViewTabSet->expandAll();
    connect(DataViewTabSet, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0) {
            // The editable flag applies to a whole row, so it is switched on just long enough for
            // editItem to open the caption's editor. A double click on the name or a flag column
            // still opens none.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            DataViewTabSet->editItem(item, 0);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        }
    });

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* l = new QVBoxLayout(this);
    l->addWidget(DataViewTabSet, 1);
    l->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TfrmSetTabSheet::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

TfrmSetTabSheet::~TfrmSetTabSheet() = default;

// Depth 0 is the 工程项目 row, 1 a page, 2 a page inside a page. Flags come from columns 2 to 15, the
// offsets addRow wrote them with.
std::vector<TTabSettingRow> TfrmSetTabSheet::Rows() const {
    std::vector<TTabSettingRow> rows;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        TTabSettingRow r;
        r.caption = item->text(0);
        r.name = item->text(1);
        r.depth = depth;
        for (int f = 0; f < 14; ++f)
            r.flags[static_cast<std::size_t>(f)] = item->checkState(2 + f) == Qt::Checked;
        rows.push_back(r);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < DataViewTabSet->topLevelItemCount(); ++i)
        walk(DataViewTabSet->topLevelItem(i), 0);
    return rows;
}

void TfrmSetTabSheet::accept() {
    WriteTabSettings(*ini_, Rows());
    ini_->UpdateFile();
    QDialog::accept();
}

// --- Commands -------------------------------------------------------------------------------------

QString FocusedGridName(const TProjectWindow& window) {
    // The window's own focus child holds even while a menu of the main window is open.
    for (QWidget* w = window.focusWidget() ? window.focusWidget() : QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<QTableView*>(w))
            if (window.Binding(view->objectName()))
                return view->objectName();
    // Reached when neither the focused widget nor any parent of it is a table view with a binding.
    // The walk goes upward because a cell being edited gives the focus to an editor inside the
    // grid.
    return {};
}

bool EditGridColumns(TProjectWindow& window, const QString& gridName, QWidget* parent) {
    TDataControl* binding = window.Binding(gridName);
    if (!binding)
        return false;
    // Takes an unfinished cell edit before the dialog opens, ahead of the change to the grid's
    // columns.
    window.CommitEdits(false);
    std::vector<TGridColumnNow> columns;
    QTableView* grid = binding->Grid();
    for (std::size_t i = 0; i < binding->Columns().size(); ++i) {
        const TGridColumn& c = binding->Columns()[i];
        // The width on screen comes first, so a column the user has dragged keeps its size. Qt
        // reports 0 for a hidden column; the next line then falls back to the configured width,
        // and to the built-in one if that is 0 as well: screen 0, configured 0, built-in 80 gives
        // 80.
        const int width = grid ? grid->columnWidth(static_cast<int>(i)) : (c.width > 0 ? c.width : c.builtinWidth);
        columns.push_back({c.name, c.caption, width > 0 ? width : (c.width > 0 ? c.width : c.builtinWidth)});
    }
    const int rowHeight = grid ? grid->verticalHeader()->defaultSectionSize() : 0;
    // The folder and file name are joined without a separator, so programFolder has to end with
    // one.
    TfrmSetColumns w(window.Session().Context().programFolder + QStringLiteral("GridColumns.ini"), gridName, columns,
                     rowHeight, parent);
    if (w.exec() != QDialog::Accepted)
        return false;
    // accept() has updated the file by the time exec returns, so the window needs no more than the
    // grid's name to take up the new settings.
    window.ApplyGridColumns(gridName);
    return true;
}

// Saves but applies nothing: on true, bringing the menus and toolbar up to date is left to the
// caller.
bool EditMenuSettings(const QString& iniPath, const QMenuBar* bar, const QToolBar* toolbar, QWidget* parent) {
    TfrmMenu w(iniPath, bar, toolbar, parent);
    return w.exec() == QDialog::Accepted;
}

bool EditTabSettings(TProjectWindow& window, QWidget* parent) {
    TfrmSetTabSheet w(window.Session().Context().programFolder + QStringLiteral("Config.ini"), window.Pages(), parent);
    if (w.exec() != QDialog::Accepted)
        return false;
    // The window is handed no values here, so the file must already be written; accept() has seen
    // to that.
    window.ApplyViewSettings();
    return true;
}

} // namespace ruvo
