/*
 * Reads a worksheet into a preview, lets the user tie fields to its columns by clicking, and
 * imports the mapped rows into a data list; in the other direction it writes a bound grid to a
 * workbook. A chosen file is read into the window's own workbook copy, and the table model shows
 * that copy's grid through a plain pointer, so the model is reset whenever the copy is replaced.
 * Confirming gathers the row range, column captions and check boxes into one request, which is
 * tested for a refusal before any row is imported. Reported errors end as a message, and the
 * import window stays open after one.
 */
#include "excel_windows.h"

#include "data_control.h"
#include "error.h"
#include "project_window.h"
#include "shell_dialogs.h"
#include "tables.h"
#include "user_interaction.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ruvo {

// The preview: a row-number column, then the 34 lettered columns of the worksheet's used range.
class TWorksheetModel : public QAbstractTableModel {
public:
    // The grid is not owned. The reset makes the view read everything again, which is needed even
    // for an unchanged pointer, because a new workbook is moved into the same object.
    void SetGrid(const TWorksheetGrid* grid) {
        beginResetModel();
        grid_ = grid;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !grid_ ? 0 : grid_->RowCount();
    }
    // The count does not depend on the grid, so the columns exist before a file is opened and the
    // constructor can already set the width of column 0.
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 1 + TWorksheetGrid::kMaxColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!grid_ || role != Qt::DisplayRole)
            return {};
        // Rows are shown counted from 1. Model column 1 is worksheet column 0, hence the shift by
        // one below.
        if (index.column() == 0)
            return index.row() + 1;
        return grid_->Cell(index.row(), index.column() - 1).Text();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // PreviewClicked stores captions from the same function with the same shift, so the text
        // beside a field matches the header the user clicked.
        return section == 0 ? QString() : WorkbookColumnCaption(section - 1);
    }

private:
    const TWorksheetGrid* grid_ = nullptr;
};

// The list, the binding and both interfaces are kept by reference or pointer and must outlive the
// window. A null binding is allowed: accept then skips the reload.
TImportData::TImportData(TDataList& list, TDataControl* binding, bool isTender, IUserInteraction& ui,
                         IShellDialogs& dialogs, QWidget* parent)
    : QDialog(parent), list_(list), binding_(binding), isTender_(isTender), ui_(ui), dialogs_(dialogs),
      model_(std::make_unique<TWorksheetModel>()) {
    setObjectName(QStringLiteral("ImportData"));
    setWindowTitle(QStringLiteral("导入Excel"));
    resize(818, 515);

    // The pattern also accepts an empty box, so the request can receive an empty row number.
    const auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    edtPath = new QLineEdit(this);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    edtPath->setReadOnly(true);
    btnOpen = new QPushButton(QStringLiteral("打开"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    cbbsheet = new QComboBox(this);
    cbbsheet->setObjectName(QStringLiteral("cbbsheet"));
    cbbsheet->setMinimumWidth(160);
    edtStart = new QLineEdit(QStringLiteral("2"), this);
    edtStart->setObjectName(QStringLiteral("edtStart"));
    edtStart->setValidator(digits);
    edtStart->setMaximumWidth(60);
    edtEnd = new QLineEdit(QStringLiteral("0"), this);
    edtEnd->setObjectName(QStringLiteral("edtEnd"));
    edtEnd->setValidator(digits);
    edtEnd->setMaximumWidth(60);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("文件路径："), this), 0, 0);
    top->addWidget(edtPath, 0, 1, 1, 5);
    top->addWidget(btnOpen, 0, 6);
    top->addWidget(new QLabel(QStringLiteral("工  作 表："), this), 1, 0);
    top->addWidget(cbbsheet, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("起始行："), this), 1, 2);
    top->addWidget(edtStart, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("末尾行："), this), 1, 4);
    top->addWidget(edtEnd, 1, 5);
    top->setColumnStretch(1, 1);

    CxColumn = new QTableWidget(kBoqExcelFieldCount, 2, this);
    CxColumn->setObjectName(QStringLiteral("CxColumn"));
    CxColumn->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("对应列")});
    CxColumn->verticalHeader()->hide();
    CxColumn->setSelectionBehavior(QAbstractItemView::SelectRows);
    CxColumn->setSelectionMode(QAbstractItemView::SingleSelection);
    CxColumn->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < kBoqExcelFieldCount; ++i) {
        CxColumn->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(BoqExcelFields()[static_cast<std::size_t>(i)])));
        // An item is set even for an empty mapping, because PreviewClicked writes through
        // item(field, 1) without a null test.
        CxColumn->setItem(i, 1, new QTableWidgetItem(QString()));
    }
    // With a current row from the start, the first click on the preview already maps field 0.
    CxColumn->setCurrentCell(0, 0);
    CxColumn->setColumnWidth(0, 90);
    CxColumn->horizontalHeader()->setStretchLastSection(true);
    CxColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CxColumn->verticalHeader()->setDefaultSectionSize(24);
    auto* left = new QGroupBox(QStringLiteral("字段对应设置"), this);
    auto* ll = new QVBoxLayout(left);
    ll->addWidget(CxColumn);
    left->setFixedWidth(200);

    CxSheet = new QTableView(this);
    CxSheet->setObjectName(QStringLiteral("CxSheet"));
    // The view does not take the model over. The model is declared after the workbook and so is
    // destroyed before it, which keeps its pointer from outliving the grid.
    CxSheet->setModel(model_.get());
    CxSheet->verticalHeader()->hide();
    CxSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CxSheet->horizontalHeader()->setDefaultSectionSize(70);
    CxSheet->verticalHeader()->setDefaultSectionSize(22);
    CxSheet->setWordWrap(false);
    CxSheet->setColumnWidth(0, 40);
    lblSheet = new QLabel(QStringLiteral("工作表\"Sheet\"的示例数据"), this);
    lblSheet->setObjectName(QStringLiteral("lblSheet"));
    auto* right = new QVBoxLayout;
    right->addWidget(lblSheet);
    right->addWidget(CxSheet, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(left);
    middle->addLayout(right, 1);

    chkfb = new QCheckBox(QStringLiteral("分部"), this);
    chkfb->setObjectName(QStringLiteral("chkfb"));
    chkqd = new QCheckBox(QStringLiteral("清单"), this);
    chkqd->setObjectName(QStringLiteral("chkqd"));
    auto* params = new QGroupBox(QStringLiteral("参数设置"), this);
    auto* pl = new QHBoxLayout(params);
    pl->addWidget(chkfb);
    pl->addWidget(chkqd);
    pl->addStretch();
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(params, 1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(btnOpen, &QPushButton::clicked, this, &TImportData::OpenClick);
    // This signal comes only from a choice by the user. The setCurrentIndex calls in OpenWorkbook
    // and SheetChanged therefore do not read the file a second time.
    connect(cbbsheet, &QComboBox::activated, this, &TImportData::SheetChanged);
    connect(CxSheet, &QTableView::clicked, this,
            [this](const QModelIndex& index) { PreviewClicked(index.row(), index.column()); });
    connect(btnOk, &QPushButton::clicked, this, &TImportData::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the unique_ptr needs the complete TWorksheetModel, which the header only
// declares.
TImportData::~TImportData() = default;

void TImportData::OpenClick() {
    const QString path = dialogs_.OpenFile(QStringLiteral("打开Excel"), QString(),
                                           QStringLiteral("Excel(*.xls)|*.xls|Excel(*.xlsx)|*.xlsx|"
                                                          "OpenDocument(*.ods)|*.ods"));
    if (path.isEmpty()) {
        ui_.ShowInfo(QStringLiteral("请指定文件路径"), QStringLiteral("提示"));
        return;
    }
    OpenWorkbook(path);
}

// A reading error is thrown before the assignment to the workbook, so the previous workbook, path
// and preview stay in use.
bool TImportData::OpenWorkbook(const QString& path) {
    try {
        book_ = ReadWorkbook(path, 0);
    } catch (const Error& e) {
        ui_.ShowInfo(e.Message(), QStringLiteral("提示"));
        return false;
    }
    path_ = path;
    edtPath->setText(QFileInfo(path).absoluteFilePath());
    cbbsheet->clear();
    cbbsheet->addItems(book_.sheetNames);
    // Matches the worksheet index 0 that was read above.
    cbbsheet->setCurrentIndex(0);
    ShowSheet();
    return true;
}

// Does nothing without a file, for index -1 or for the worksheet already loaded. Otherwise the
// file is read again from its path, so it must still exist.
void TImportData::SheetChanged(int index) {
    if (path_.isEmpty() || index < 0 || index == book_.sheetIndex)
        return;
    try {
        // Read into a local first, so an error leaves the shown worksheet untouched. The model is
        // then detached while the grid under it is replaced.
        TWorkbook book = ReadWorkbook(path_, index);
        model_->SetGrid(nullptr);
        book_ = std::move(book);
    } catch (const Error& e) {
        ui_.ShowInfo(e.Message(), QStringLiteral("提示"));
        // Puts the box back on the worksheet still loaded: if index 2 fails while 0 is shown, the
        // box returns to 0.
        cbbsheet->setCurrentIndex(book_.sheetIndex);
        return;
    }
    ShowSheet();
}

void TImportData::ShowSheet() {
    model_->SetGrid(&book_.grid);
    lblSheet->setText(QStringLiteral("工作表\"%1\"的示例数据").arg(book_.sheetNames.value(book_.sheetIndex)));
}

// Writes the clicked column's caption beside the selected field; a click in preview column 3
// stores the caption of worksheet column 2, counted from 0. Clicks on the row numbers are ignored,
// and a later click for the same field replaces the earlier one.
void TImportData::PreviewClicked(int row, int column) {
    const int field = CxColumn->currentRow();
    if (row < 0 || column < 1 || field < 0)
        return;
    CxColumn->item(field, 1)->setText(WorkbookColumnCaption(column - 1));
}

// An empty result means that the field is not mapped; a field outside the table gives the same.
QString TImportData::MappedColumn(int field) const {
    const QTableWidgetItem* item = CxColumn->item(field, 1);
    return item ? item->text() : QString();
}

// Closes the window only after a successful import. A refusal or an error leaves it open with its
// settings, so the user can correct them and confirm again.
void TImportData::accept() {
    TBoqExcelRequest r;
    // The name stays empty until a workbook has been read, so the refusal test can tell that none
    // was chosen.
    r.sheetName = path_.isEmpty() ? QString() : cbbsheet->currentText();
    r.startRow = edtStart->text().trimmed();
    r.endRow = edtEnd->text().trimmed();
    for (int i = 0; i < kBoqExcelFieldCount; ++i)
        r.columns[static_cast<std::size_t>(i)] = MappedColumn(i);
    r.division = chkfb->isChecked();
    r.items = chkqd->isChecked();
    r.isTender = isTender_;
    const QString refusal = BoqExcelRefusal(r);
    if (!refusal.isEmpty()) {
        ui_.ShowInfo(refusal, QStringLiteral("提示"));
        return;
    }
    try {
        ImportBoqExcel(book_.grid, r, list_);
    } catch (const Error& e) {
        ui_.ShowInfo(e.Message(), QStringLiteral("提示"));
        return;
    }
    // The import wrote to the list directly, so the grid has to load it again.
    if (binding_)
        binding_->ListToGrid();
    QDialog::accept();
}

bool ImportBoqFromExcel(TDataControl& binding, bool isTender, IUserInteraction& ui, IShellDialogs& dialogs,
                        QWidget* parent) {
    // A binding without a list has nothing to import into, so the window is not opened.
    if (!binding.List())
        return false;
    TImportData window(*binding.List(), &binding, isTender, ui, dialogs, parent);
    return window.exec() == QDialog::Accepted;
}

bool ExportGridToExcel(const TDataControl& binding, const QString& sheetName, IUserInteraction& ui,
                       IShellDialogs& dialogs, const QString& folder) {
    // The sheet name also serves as the proposed file name.
    const QString chosen = dialogs.SaveFile(QStringLiteral("保存Excel"), folder,
                                            QStringLiteral("Excel(*.xlsx;*.xls)|*.xlsx;*.xls"), sheetName);
    if (chosen.isEmpty())
        return true;
    // The target can differ from the chosen path, so the overwrite question is asked about the
    // file that will really be written.
    const QString target = ExcelExportTarget(chosen);
    if (QFileInfo::exists(target) &&
        ui.AskOkCancel(QStringLiteral("文件已存在，是否要履盖?"), QStringLiteral("提示")) != TButton::Ok)
        return true;
    std::vector<TExcelExportColumn> columns;
    const RecordType& type = binding.Type();
    // Hidden columns are passed on with their flag instead of being left out, so the columns after
    // them keep their positions.
    for (const TGridColumn& c : binding.Columns()) {
        TExcelExportColumn e;
        e.caption = c.caption;
        e.visible = c.visible;
        // Guid and lock columns take their field from the record type; columns of other roles
        // bring their own.
        e.field = c.role == TGridColumn::Role::Guid       ? &type.fields[0]
                  : c.role == TGridColumn::Role::FlagLock ? &type.FlagLockField()
                                                          : c.field;
        columns.push_back(e);
    }
    try {
        ExportRowsToExcel(target, sheetName, columns, binding.rowCount(), [&](int i) { return binding.Record(i); });
    } catch (const Error& e) {
        ui.ShowInfo(e.Message(), QStringLiteral("提示"));
        return true;
    }
    ui.ShowInfo(QStringLiteral("数据导出成功！"), QStringLiteral("Excel导出"));
    return true;
}

void TProjectWindow::ExcelButton(const QString& gridName, bool import) {
    TDataControl* binding = Binding(gridName);
    if (!binding)
        return;
    // The first 8 characters, "DataView", are cut off, which leaves the table code: "DataViewJZGC"
    // gives "JZGC". Without a matching table the grid name becomes the sheet name.
    const TableDef* table = TableByCode(gridName.mid(8)); // "DataViewJZGC"
    const QString sheet = table ? table->Name() : gridName;
    if (import) {
        // Edits of the other grids reach their tables first; the module's rows are then replaced.
        CommitEdits(false);
        // The rows changed through the list, not by typing in a cell, so the edit signal is sent
        // by hand, and only when rows were imported.
        if (ImportBoqFromExcel(*binding, session_.Context().isTender, ui_, Dialogs(), this))
            Q_EMIT binding->gridEdited();
    } else {
        ExportGridToExcel(*binding, sheet, ui_, Dialogs(), session_.ProjectsFolder());
    }
}

} // namespace ruvo
