#pragma once
// The staging rows of one import step: a dataset opened with the columns of its staging table and
// filled through an I_Exterior getter, read row by row with checked column access.

#include "interfaces/exchange_interfaces.h"
#include "guid.h"

#include <QString>
#include <span>
#include <vector>

namespace ruvo {

class TDataItem;
struct TColumnPair;

// A dataset with every column of the staging table of that name, open and empty. An unknown table is
// an error of the caller.
TDataSet OpenStagingDataSet(const QString& table);

class TStagingRow {
public:
    TStagingRow(const TDataSet& ds, int row) : ds_(&ds), row_(row) {}

    // A column the dataset lacks is an error that ends the import.
    QVariant Value(const char* column) const;
    QString Text(const char* column) const { return Value(column).toString(); }
    double Number(const char* column) const { return Value(column).toDouble(); }
    int Integer(const char* column) const;
    bool Truth(const char* column) const;
    int Handle() const { return Integer("Handle"); }
    QString UidText() const { return Text("UID").trimmed(); }
    // The row's UID as a GUID; a text that is not one gives the empty GUID.
    TGuid Uid() const;

private:
    const TDataSet* ds_;
    int row_;
};

// The rows of a dataset in the order of their Handle.
std::vector<TStagingRow> RowsByHandle(const TDataSet& ds);

// Copies each column into the project field it is paired with, converted to the field's kind.
void CopyPairedColumns(TDataItem& item, const TStagingRow& row, std::span<const TColumnPair> pairs);

} // namespace ruvo
