/*
 * Loads a workbook into memory and provides the cell grid with its text conversions. ReadWorkbook
 * checks and reads the file, then ReadWorkbookBytes picks a reader by the leading bytes, not by
 * the file extension, and the reader fills the TWorkbook. Failures detected here leave as Error
 * with the workbook's name, including any TLimitBreach thrown by the readers. The column caption
 * functions at the end translate between zero-based indexes and the names used to pick columns.
 */
#include "workbook.h"

#include "error.h"
#include "workbook_readers.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

namespace ruvo {

using workbook_detail::TLimitBreach;

QString TWorkbookCell::Text() const {
    switch (kind) {
    case Kind::Empty: return {};
    case Kind::Text:
    case Kind::Date: return text;
    case Kind::Bool: return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Number: {
        if (!std::isfinite(number))
            return {};
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads "0.3". Very large
        // values come out in exponent form.
        QString s = QString::number(number, 'g', 15);
        return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
    }
    }
    return {};
}

// Rows differ in length, so the column is checked against the row itself. Anything outside gives
// one shared empty cell; a reference to a stored cell is valid only until the grid grows.
const TWorkbookCell& TWorksheetGrid::Cell(int row, int column) const {
    static const TWorkbookCell empty;
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0)
        return empty;
    const auto& r = rows_[static_cast<std::size_t>(row)];
    return column < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(column)] : empty;
}

void TWorksheetGrid::NoteUsed(int row, int column) {
    if (row < 0 || column < 0)
        return;
    if (row >= static_cast<int>(rows_.size()))
        rows_.resize(static_cast<std::size_t>(row) + 1);
    // A column past the limit still makes its row count, but does not widen the grid.
    if (column < kMaxColumns && column >= columns_)
        columns_ = column + 1;
}

void TWorksheetGrid::Set(int row, int column, TWorkbookCell cell) {
    // An empty cell neither extends the grid nor clears a value stored earlier.
    if (cell.IsEmpty() || row < 0 || column < 0)
        return;
    // Comes before the column limit is tested, so a row whose only content lies beyond it is still
    // counted.
    NoteUsed(row, column);
    if (column >= kMaxColumns)
        return;
    auto& r = rows_[static_cast<std::size_t>(row)];
    if (column >= static_cast<int>(r.size()))
        r.resize(static_cast<std::size_t>(column) + 1);
    r[static_cast<std::size_t>(column)] = std::move(cell);
}

namespace workbook_detail {

QString DateTimeText(int year, int month, int day, int hour, int minute, double second) {
    QString s = QStringLiteral("%1-%2-%3")
                    .arg(year, 4, 10, QLatin1Char('0'))
                    .arg(month, 2, 10, QLatin1Char('0'))
                    .arg(day, 2, 10, QLatin1Char('0'));
    const int sec = static_cast<int>(std::lround(second));
    // Midnight is shown as a bare date: "2024-03-01", but "2024-03-01 09:05:00" five minutes past
    // nine.
    if (hour || minute || sec)
        s += QStringLiteral(" %1:%2:%3")
                 .arg(hour, 2, 10, QLatin1Char('0'))
                 .arg(minute, 2, 10, QLatin1Char('0'))
                 .arg(sec, 2, 10, QLatin1Char('0'));
    return s;
}

QString DateSerialText(double serial) {
    // Also keeps NaN and huge values away from the integer casts below; they are returned as plain
    // numbers.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.0) // up to 9999-12-31
        return QString::number(serial, 'g', 15);
    const double days = std::floor(serial);
    long secs = std::lround((serial - days) * 86400.0);
    long whole = static_cast<long>(days);
    // Rounding can reach a full day: 45351.999999 gives 86400 seconds, which become midnight of
    // day 45352, 2024-03-01.
    if (secs >= 86400) {
        secs -= 86400;
        ++whole;
    }
    // Counting from 1899-12-30 matches Excel's serials from 1 March 1900 on, which is number 61.
    const QDate d = QDate(1899, 12, 30).addDays(whole);
    return DateTimeText(d.year(), d.month(), d.day(), static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                        static_cast<double>(secs % 60));
}

} // namespace workbook_detail

namespace {

bool StartsWith(const QByteArray& b, const char* magic, int n) { return b.size() >= n && std::memcmp(b.constData(), magic, static_cast<std::size_t>(n)) == 0; }

// An OLE compound file holding an encrypted OOXML package carries this stream name in UTF-16.
bool IsEncryptedPackage(const QByteArray& b) {
    static const QByteArray name = [] {
        QByteArray n;
        for (char c : QByteArray("EncryptionInfo")) {
            n.append(c);
            n.append('\0');
        }
        return n;
    }();
    return b.contains(name);
}

QString Refusal(const QString& name, const QString& reason) {
    return QStringLiteral("无法读取工作簿“%1”：%2").arg(name, reason);
}

} // namespace

TWorkbook ReadWorkbookBytes(const QByteArray& bytes, const QString& name, int sheetIndex) {
    TWorkbook wb;
    try {
        if (bytes.isEmpty())
            throw Error(Refusal(name, QStringLiteral("文件是空的")));
        if (StartsWith(bytes, "PK\x03\x04", 4)) {
            // Both formats are zip archives; an OpenDocument file is told apart by its media type,
            // which it stores as readable text.
            const bool ods = bytes.contains("application/vnd.oasis.opendocument.spreadsheet");
            workbook_detail::ReadOrcusWorkbook(bytes, ods, name, sheetIndex, wb);
        } else if (StartsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
            if (IsEncryptedPackage(bytes))
                throw Error(Refusal(name, QStringLiteral("工作簿有密码保护")));
            // FreeXL reads from a path only.
            QTemporaryDir dir;
            if (!dir.isValid())
                throw Error(Refusal(name, QStringLiteral("无法建立临时文件夹")));
            const QString tmp = dir.filePath(QStringLiteral("book.xls"));
            QFile f(tmp);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                throw Error(Refusal(name, QStringLiteral("无法写临时文件")));
            // Closing flushes the data, so the reader opens a complete file. The folder is deleted
            // when `dir` goes out of scope, after the reading.
            f.close();
            workbook_detail::ReadXlsWorkbook(tmp, name, sheetIndex, wb);
        } else {
            throw Error(Refusal(name, QStringLiteral("不是 Excel 或 OpenDocument 工作簿，或文件已损坏")));
        }
    } catch (const TLimitBreach& e) {
        throw Error(Refusal(name, e.reason));
    }
    if (wb.sheetNames.isEmpty())
        throw Error(Refusal(name, QStringLiteral("工作簿中没有工作表")));
    return wb;
}

TWorkbook ReadWorkbook(const QString& path, int sheetIndex) {
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(Refusal(name, f.errorString()));
    // The size is checked before readAll, so an oversized file is never loaded.
    if (f.size() > kWorkbookMaxFileSize)
        throw Error(Refusal(name, QStringLiteral("文件过大（超过 %1 MB）").arg(kWorkbookMaxFileSize / (1024 * 1024))));
    const QByteArray bytes = f.readAll();
    // readAll returns what it got even when reading breaks off, so the error state has to be asked
    // for separately.
    if (f.error() != QFileDevice::NoError)
        throw Error(Refusal(name, f.errorString()));
    return ReadWorkbookBytes(bytes, name, sheetIndex);
}

QString WorkbookColumnCaption(int index) {
    if (index < 0 || index >= TWorksheetGrid::kMaxColumns)
        return {};
    if (index < 26)
        return QString(QChar(u'A' + index));
    // The letters are followed by A1, A2 and so on: 25 is "Z", 26 is "A1" and 33 is "A8".
    return QStringLiteral("A%1").arg(index - 25);
}

// Searching the generated captions keeps this the exact inverse of WorkbookColumnCaption. Case
// counts, so "a" gives -1, as do "AA" and an empty caption.
int WorkbookColumnIndex(const QString& caption) {
    for (int i = 0; i < TWorksheetGrid::kMaxColumns; ++i)
        if (WorkbookColumnCaption(i) == caption)
            return i;
    return -1;
}

} // namespace ruvo
