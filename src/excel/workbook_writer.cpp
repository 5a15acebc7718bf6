/*
 * Streams rows into a temporary .xlsx beside the target and moves it into place at the end. The
 * constructor opens the file, WriteRow adds rows from top to bottom, and Finish closes and renames
 * it. The two fields book and temp record how far this got: the destructor closes a book that is
 * still open and deletes a temporary file that was not renamed, so leaving early keeps the old
 * target.
 */
#include "workbook_writer.h"

#include "atomic_file.h"
#include "error.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cmath>

namespace ruvo {

struct TWorkbookWriter::Impl {
    QString target;
    QString temp;
    lxw_workbook* book = nullptr;
    // Belongs to book and is freed with it, so it must not be used after Finish.
    lxw_worksheet* sheet = nullptr;
    int row = 0;
};

QString TWorkbookWriter::SheetName(const QString& wanted) {
    QString s;
    // Forbidden characters go before the cut, so they don't use up the 31: "a/b:c" becomes "abc".
    // A name with nothing left becomes "Sheet1".
    for (QChar c : wanted)
        if (!QStringLiteral(":\\/?*[]").contains(c))
            s += c;
    s = s.left(31).trimmed();
    if (s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

TWorkbookWriter::TWorkbookWriter(const QString& path, const QString& sheetName) : d(std::make_unique<Impl>()) {
    const QFileInfo info(path);
    d->target = info.absoluteFilePath();
    if (!info.absoluteDir().exists())
        Fail(QStringLiteral("文件夹不存在"));
    // In the target's own folder, so the final rename stays on one volume; the random part keeps
    // two writers of one target apart.
    d->temp = info.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp")
                                              .arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    d->book = workbook_new_opt(QFile::encodeName(d->temp).constData(), &options);
    if (!d->book)
        Fail(QStringLiteral("无法建立工作簿"));
    d->sheet = workbook_add_worksheet(d->book, SheetName(sheetName).toUtf8().constData());
    if (!d->sheet)
        Fail(QStringLiteral("无法建立工作表"));
}

TWorkbookWriter::~TWorkbookWriter() {
    if (d->book) {
        workbook_close(d->book);
        d->book = nullptr;
    }
    if (!d->temp.isEmpty())
        QFile::remove(d->temp);
}

void TWorkbookWriter::Fail(const QString& reason) {
    throw Error(QStringLiteral("无法写入工作簿“%1”：%2").arg(QFileInfo(d->target).fileName(), reason));
}

void TWorkbookWriter::WriteRow(const std::vector<TWorkbookCell>& cells) {
    if (d->row >= kWorkbookMaxRows)
        Fail(QStringLiteral("行数超过工作表允许的 %1 行").arg(kWorkbookMaxRows));
    const auto r = static_cast<lxw_row_t>(d->row);
    for (std::size_t c = 0; c < cells.size() && c < static_cast<std::size_t>(kWorkbookMaxColumns); ++c) {
        const TWorkbookCell& cell = cells[c];
        const auto col = static_cast<lxw_col_t>(c);
        lxw_error rc = LXW_NO_ERROR;
        switch (cell.kind) {
        case TWorkbookCell::Kind::Empty: break;
        case TWorkbookCell::Kind::Number:
            // NaN and infinity have no number form in a worksheet, so the cell is left blank.
            if (std::isfinite(cell.number))
                rc = worksheet_write_number(d->sheet, r, col, cell.number, nullptr);
            break;
        case TWorkbookCell::Kind::Bool: rc = worksheet_write_boolean(d->sheet, r, col, cell.number != 0, nullptr); break;
        case TWorkbookCell::Kind::Text:
        case TWorkbookCell::Kind::Date:
            if (!cell.text.isEmpty())
                rc = worksheet_write_string(d->sheet, r, col, cell.text.left(kWorkbookMaxCellText).toUtf8().constData(),
                                            nullptr);
            break;
        }
        if (rc != LXW_NO_ERROR)
            Fail(QString::fromUtf8(lxw_strerror(rc)));
    }
    // Counts even a row with no filled cells, which leaves a blank line. Constant-memory mode
    // can't return to an earlier row.
    ++d->row;
}

void TWorkbookWriter::Finish() {
    lxw_workbook* book = d->book;
    // Cleared first because workbook_close frees the book even when it fails; the destructor would
    // otherwise close it twice. Finish may therefore be called once, with no WriteRow after it.
    d->book = nullptr;
    const lxw_error rc = workbook_close(book);
    if (rc != LXW_NO_ERROR)
        Fail(QString::fromUtf8(lxw_strerror(rc)));
    try {
        RenameOver(d->temp, d->target);
    } catch (const Error& e) {
        Fail(e.Message());
    }
    // Tells the destructor there is nothing left to delete; on the failing paths above the name
    // stays and the file is removed.
    d->temp.clear();
}

} // namespace ruvo
