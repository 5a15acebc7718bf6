#pragma once
// The format readers behind ReadWorkbook; each fills a TWorkbook or throws Error.

#include "workbook.h"

#include <QByteArray>
#include <QString>

namespace ruvo::workbook_detail {

// Refuses a cell outside the worksheet limits or a text too long for a cell.
struct TLimitBreach {
    QString reason;
};

void ReadOrcusWorkbook(const QByteArray& bytes, bool ods, const QString& name, int sheetIndex, TWorkbook& out);
void ReadXlsWorkbook(const QString& path, const QString& name, int sheetIndex, TWorkbook& out);

// Text of a date serial of the 1900 date system.
QString DateSerialText(double serial);
// "yyyy-mm-dd" with the time when it is not midnight.
QString DateTimeText(int year, int month, int day, int hour, int minute, double second);

} // namespace ruvo::workbook_detail
