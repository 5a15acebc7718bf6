#pragma once
// A worksheet read from a workbook file: its used range as a grid of cells, text and numbers kept
// apart, as the Excel import previews and maps it.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace ruvo {

struct TWorkbookCell {
    enum class Kind : std::uint8_t { Empty, Text, Number, Bool, Date };
    Kind kind = Kind::Empty;
    double number = 0;  // Number, Bool (0/1)
    QString text;       // Text; Date as "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"

    bool IsEmpty() const { return kind == Kind::Empty; }
    // The value as the preview and the import read it: numbers without exponent up to 15 digits,
    // so a numeric code 500101001001 reads as its 12 digits.
    QString Text() const;
};

// Cells of the first `kMaxColumns` columns of rows 1..RowCount (the preview shows no more); the
// used range always starts at A1 so that row numbers match the workbook's.
class TWorksheetGrid {
public:
    static constexpr int kMaxColumns = 34;

    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColumnCount() const { return columns_; }  // used columns, at most kMaxColumns
    const TWorkbookCell& Cell(int row, int column) const; // 0-based; an empty cell outside the range

    void Set(int row, int column, TWorkbookCell cell);
    // Rows and columns beyond the stored ones that held values (counted into the used range).
    void NoteUsed(int row, int column);

private:
    std::vector<std::vector<TWorkbookCell>> rows_;
    int columns_ = 0;
};

struct TWorkbook {
    QStringList sheetNames;
    int sheetIndex = 0;      // the sheet read into `grid`
    TWorksheetGrid grid;
};

// The worksheet limits of the xlsx format; a workbook beyond them is refused.
inline constexpr int kWorkbookMaxRows = 1048576;
inline constexpr int kWorkbookMaxColumns = 16384;
inline constexpr int kWorkbookMaxCellText = 32767;
inline constexpr qint64 kWorkbookMaxFileSize = 256LL * 1024 * 1024;

// Reads the sheet names and worksheet `sheetIndex` (0-based) of an .xlsx, .ods or .xls file, told
// apart by content, not by name. Throws Error naming the file and the reason (damaged, password
// protected, no worksheet, too many rows, a text too long).
TWorkbook ReadWorkbook(const QString& path, int sheetIndex = 0);
// The same from bytes; `name` only names the source in messages.
TWorkbook ReadWorkbookBytes(const QByteArray& bytes, const QString& name, int sheetIndex = 0);

// The preview's caption of column `index` (0-based): "A".."Z", then "A1".."A8".
QString WorkbookColumnCaption(int index);
// The column of a caption, -1 when none.
int WorkbookColumnIndex(const QString& caption);

} // namespace ruvo
