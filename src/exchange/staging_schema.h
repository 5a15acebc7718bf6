#pragma once
// The 32 tables of the staging database "IOTemp.mdb": names, columns, types and widths, in the order
// in which they are created. Every table starts with Handle (the row's number in the file), PHandle
// (the owner's Handle, or 0) and UID, and has one index on PHandle named table + "_PHandle".

#include <QString>
#include <QStringView>

#include <vector>

namespace ruvo {

enum class StagingType {
    Int,     // 32-bit signed integer
    Guid,    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal
    Varchar, // text of at most `width` characters
    Text,    // long text
    Double,
    Bit,     // truth value, stored as 1 or 0
};

struct StagingColumn {
    QString name;
    StagingType type;
    int width = 0; // Varchar only
};

struct StagingTable {
    QString name;
    std::vector<StagingColumn> columns; // Handle, PHandle and UID included

    // Index of the column of that name (ignoring letter case, as the store does), or -1.
    int ColumnIndex(QStringView column) const;
};

const std::vector<StagingTable>& StagingTables();
// The table of that name, exactly as listed; nullptr when there is none.
const StagingTable* FindStagingTable(QStringView name);

// The statements that make a table and its index, as CreateTables runs them. What a column accepts
// (numbers in numeric columns, texts within their width, GUIDs) is checked as a row is written
// (TDataBaseFile::InsertValues), which costs a fraction of what the same checks cost inside SQLite.
QString CreateTableStatement(const StagingTable& table);
QString CreateIndexStatement(const StagingTable& table);
// Why a value was refused by its column, as the log says it: "列“Unit”的值超过 20 个字符".
QString StagingRefusal(const StagingColumn& column);

} // namespace ruvo
