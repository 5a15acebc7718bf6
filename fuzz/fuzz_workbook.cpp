// Workbooks come from anyone: any bytes read as an .xlsx, .ods or .xls workbook either give a grid
// within the sheet limits or a refusal, never a crash; the import then takes rows from any grid.

#include "boq_excel.h"
#include "error.h"
#include "tables.h"
#include "workbook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // FreeXL 1.0.6 converts uninitialised stack bytes of crafted BIFF strings (its own fault, seen by
    // valgrind and ASan inside the library); a fuzz run that meets it stops there and finds nothing in
    // our code any more, so it leaves .xls inputs to the replay of the committed seeds.
    if (std::getenv("RUVO_FUZZ_SKIP_XLS") && bytes.startsWith("\xD0\xCF\x11\xE0"))
        return 0;
    for (int sheet : {0, 1}) {
        try {
            const ruvo::TWorkbook wb = ruvo::ReadWorkbookBytes(bytes, QStringLiteral("fuzz.xlsx"), sheet);
            const ruvo::TWorksheetGrid& g = wb.grid;
            if (g.RowCount() > ruvo::kWorkbookMaxRows || g.ColumnCount() > ruvo::TWorksheetGrid::kMaxColumns)
                std::abort();
            for (int r = 0; r < g.RowCount() && r < 200; ++r)
                for (int c = 0; c < g.ColumnCount(); ++c)
                    if (g.Cell(r, c).Text().size() > ruvo::kWorkbookMaxCellText)
                        std::abort();
            ruvo::TBoqExcelRequest request;
            request.sheetName = QStringLiteral("s");
            request.startRow = QStringLiteral("1");
            request.endRow = QStringLiteral("0");
            request.columns = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                               QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("A8")};
            request.division = request.items = true;
            ruvo::TFBFXDataList list;
            ruvo::ImportBoqExcel(g, request, list);
        } catch (const ruvo::Error&) {
        }
    }
    return 0;
}
