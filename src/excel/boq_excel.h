#pragma once
// The Excel exchange of a bill of quantities without windows: which worksheet rows become division
// rows and bill items, how their cells fill a new row, and which grid columns an export writes.

#include "data_list.h"
#include "workbook.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace ruvo {

class TIniFile;

// The seven mapped fields in the order of the import window's rows.
inline constexpr int kBoqExcelFieldCount = 7;
const std::array<const char*, kBoqExcelFieldCount>& BoqExcelFields(); // 项目编码, 类别, 项目名称, 项目特征, 单位, 数量, 备注

// What the import window (or the command line) asks for, as entered.
struct TBoqExcelRequest {
    QString sheetName;
    QString startRow;  // 起始行
    QString endRow;    // 末尾行
    std::array<QString, kBoqExcelFieldCount> columns; // 对应列 captions ("A", …, "A8"), empty when unset
    bool division = false; // 分部
    bool items = false;    // 清单
    bool isTender = true;
};

// The first refusal of a request, in the order the window checks; empty when it may go on.
QString BoqExcelRefusal(const TBoqExcelRequest& request);

// Whether a worksheet row with this code and kind is taken under the two boxes.
bool TakeBoqExcelRow(const QString& code, const QString& kind, bool division, bool items);

// Reads the rows that the request takes from the grid into new rows of `list`'s class, without
// touching the list. Throws Error for a request that BoqExcelRefusal refuses.
std::vector<std::unique_ptr<TDataItem>> ReadBoqExcelRows(const TWorksheetGrid& grid, const TBoqExcelRequest& request,
                                                         TDataList& list);
// Replaces the list's rows by the rows read; the list is touched only when reading succeeded.
// Returns the number of rows.
int ImportBoqExcel(const TWorksheetGrid& grid, const TBoqExcelRequest& request, TDataList& list);

// One column of an exported grid: hidden columns keep their place and stay empty.
struct TExcelExportColumn {
    QString caption;
    bool visible = true;
    const FieldDef* field = nullptr; // nothing bound: an empty cell
};

// The columns of a grid as GridColumns.ini places and shows them for the role, for exporting a
// table without its window.
std::vector<TExcelExportColumn> GridExportColumns(const TIniFile& gridColumns, const QString& gridName,
                                                  const RecordType& type, bool isTender, bool customisation);

// The cell an export writes for a field of a row: numbers as numbers (an empty value left empty),
// texts as texts.
TWorkbookCell ExportCell(const TDataItem& row, const FieldDef& field);

// Writes the captions and then one row per `rowAt(i)` (nullptr: an empty row) into `path`.
void ExportRowsToExcel(const QString& path, const QString& sheetName, const std::vector<TExcelExportColumn>& columns,
                       int rowCount, const std::function<const TDataItem*(int)>& rowAt);

// The name an export writes: the chosen name with ".xlsx" (a chosen ".xls" becomes ".xlsx", the
// only format written).
QString ExcelExportTarget(const QString& chosen);

} // namespace ruvo
