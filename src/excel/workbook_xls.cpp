// Legacy .xls (BIFF) through FreeXL.

#include "error.h"
#include "workbook_readers.h"

#include <freexl.h>

#include <QFile>

namespace ruvo::workbook_detail {
namespace {

// Closes the FreeXL handle however ReadXlsWorkbook is left, be it by return or by an exception
// from Check.
class Handle {
public:
    ~Handle() {
        if (h_)
            freexl_close(h_);
    }
    const void** Out() { return &h_; }
    const void* Get() const { return h_; }

private:
    const void* h_ = nullptr;
};

QString Reason(int rc) {
    switch (rc) {
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("工作簿过大，内存不足");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("文件中没有工作簿");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("文件已损坏（结构不合法）");
    default: return QStringLiteral("文件已损坏（FreeXL 错误 %1）").arg(rc);
    }
}

// Turns a FreeXL code into an exception, so the calls below can follow one another without tests
// of their own.
void Check(int rc) {
    if (rc != FREEXL_OK)
        throw TLimitBreach{Reason(rc)};
}

} // namespace

void ReadXlsWorkbook(const QString& path, const QString& name, int sheetIndex, TWorkbook& out) {
    out.sheetIndex = sheetIndex;
    Handle h;
    Check(freexl_open(QFile::encodeName(path).constData(), h.Out()));
    unsigned int info = 0;
    // A failure of this query is not itself an error; the workbook is refused when the query
    // succeeds and reports encryption.
    if (freexl_get_info(h.Get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw TLimitBreach{QStringLiteral("工作簿有密码保护")};
    unsigned int sheets = 0;
    Check(freexl_get_info(h.Get(), FREEXL_BIFF_SHEET_COUNT, &sheets));
    // The bound keeps the index within unsigned short, which FreeXL takes, so the cast loses
    // nothing.
    for (unsigned int i = 0; i < sheets && i < 65535; ++i) {
        const char* n = nullptr;
        Check(freexl_get_worksheet_name(h.Get(), static_cast<unsigned short>(i), &n));
        out.sheetNames.append(QString::fromUtf8(n ? n : ""));
    }
    // A file without sheets returns with an empty name list and no exception, as in the reader for
    // the newer formats.
    if (out.sheetNames.isEmpty())
        return;
    if (sheetIndex < 0 || sheetIndex >= out.sheetNames.size())
        throw Error(QStringLiteral("无法读取工作簿“%1”：没有第 %2 个工作表").arg(name).arg(sheetIndex + 1));
    // Must come before the size and cell calls, which work on the sheet selected here. The index
    // was checked above, so it fits the cast.
    Check(freexl_select_active_worksheet(h.Get(), static_cast<unsigned short>(sheetIndex)));
    unsigned int rows = 0;
    unsigned short columns = 0;
    Check(freexl_worksheet_dimensions(h.Get(), &rows, &columns));
    // Tested before the loop, so an oversized sheet is refused before a cell is read.
    if (rows > static_cast<unsigned int>(kWorkbookMaxRows))
        throw TLimitBreach{QStringLiteral("单元格超出工作表允许的范围（最多 %1 行）").arg(kWorkbookMaxRows)};
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            Check(freexl_get_cell_value(h.Get(), r, c, &v));
            TWorkbookCell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.kind = TWorkbookCell::Kind::Number;
                cell.number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = TWorkbookCell::Kind::Number;
                cell.number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                // fromUtf8 copies, so the cell doesn't depend on memory that FreeXL owns; a null
                // pointer reads as an empty text.
                cell.text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                if (cell.text.size() > kWorkbookMaxCellText)
                    throw TLimitBreach{QStringLiteral("单元格文字超过 %1 个字符").arg(kWorkbookMaxCellText)};
                // An empty string leaves the kind at Empty, as in the other reader's shared
                // strings.
                if (!cell.text.isEmpty())
                    cell.kind = TWorkbookCell::Kind::Text;
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                // FreeXL delivers dates and times already formatted as text, so no serial is
                // converted here and number stays 0.
                cell.kind = TWorkbookCell::Kind::Date;
                cell.text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                break;
            default: break;
            }
            // Only the first columns are kept; the rest still count into the used range.
            out.grid.Set(static_cast<int>(r), c, std::move(cell));
        }
    }
}

} // namespace ruvo::workbook_detail
