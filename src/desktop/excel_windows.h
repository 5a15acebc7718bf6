#pragma once
// The Excel exchange of a BOQ sheet: the import window `TImportData` (worksheet, preview, field
// mapping, row range and the two filter boxes) and the export of a grid as it is shown.

#include "boq_excel.h"
#include "workbook.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace ruvo {

class IShellDialogs;
class IUserInteraction;
class TDataControl;
class TWorksheetModel;

class TImportData : public QDialog {
    Q_OBJECT
public:
    // Imports into `list` (the module's table, bound to `binding`, which is reloaded on success).
    TImportData(TDataList& list, TDataControl* binding, bool isTender, IUserInteraction& ui, IShellDialogs& dialogs,
                QWidget* parent = nullptr);
    ~TImportData() override;

    // "打开": the workbook chosen in the open dialog.
    void OpenClick();
    // Reads `path` as if chosen in the open dialog; false (message shown) when it cannot be read.
    bool OpenWorkbook(const QString& path);
    // Chooses the worksheet at `index` of cbbsheet.
    void SheetChanged(int index);
    // A click on the preview at (row, column) with column 0 the row number.
    void PreviewClicked(int row, int column);
    // The 对应列 of field row `field` (0 项目编码 … 6 备注).
    QString MappedColumn(int field) const;
    const TWorkbook& Workbook() const { return book_; }

    QLineEdit* edtPath = nullptr;
    QPushButton* btnOpen = nullptr;
    QComboBox* cbbsheet = nullptr;
    QLineEdit* edtStart = nullptr;
    QLineEdit* edtEnd = nullptr;
    QTableWidget* CxColumn = nullptr;
    QTableView* CxSheet = nullptr;
    QLabel* lblSheet = nullptr;
    QCheckBox* chkfb = nullptr;
    QCheckBox* chkqd = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public Q_SLOTS:
    void accept() override;

private:
    void ShowSheet();
    TDataList& list_;
    TDataControl* binding_;
    bool isTender_;
    IUserInteraction& ui_;
    IShellDialogs& dialogs_;
    TWorkbook book_;
    QString path_;
    std::unique_ptr<TWorksheetModel> model_;
};

// `ImportBoqFromExcel`: the import window over the module's grid binding; true when rows were imported.
bool ImportBoqFromExcel(TDataControl& binding, bool isTender, IUserInteraction& ui, IShellDialogs& dialogs,
                        QWidget* parent);

// `ExportGridToExcel`: the grid as shown (hidden columns empty, rows in grid order) into a workbook
// chosen in the save dialog, whose worksheet is named `sheetName`. Always true, as the command goes on.
bool ExportGridToExcel(const TDataControl& binding, const QString& sheetName, IUserInteraction& ui,
                       IShellDialogs& dialogs, const QString& folder);

} // namespace ruvo
