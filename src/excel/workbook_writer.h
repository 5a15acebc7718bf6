#pragma once
// Writes one worksheet of an .xlsx workbook row by row (libxlsxwriter in constant-memory mode), into
// a new file beside the target that replaces it only when the workbook is complete.

#include "workbook.h"

#include <QString>
#include <memory>
#include <vector>

namespace ruvo {

class TWorkbookWriter {
public:
    // Throws Error naming the file and the reason.
    TWorkbookWriter(const QString& path, const QString& sheetName);
    ~TWorkbookWriter();
    TWorkbookWriter(const TWorkbookWriter&) = delete;
    TWorkbookWriter& operator=(const TWorkbookWriter&) = delete;

    // The next row: numbers as numbers, texts as texts (a code of digits stays text), empty cells
    // left out.
    void WriteRow(const std::vector<TWorkbookCell>& cells);
    // Closes the workbook and puts it at the target path.
    void Finish();

    // A worksheet name Excel accepts: at most 31 characters, none of : \ / ? * [ ].
    static QString SheetName(const QString& wanted);

private:
    void Fail(const QString& reason);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ruvo
