#pragma once
// What the calculation modules share: field lookups made once, stored texts compared as the bytes
// they are, and publishing a variable for a row that may be missing.

#include "calculator_manager.h"
#include "null_number.h"
#include "rv_database.h"

#include <QByteArrayView>
#include <string_view>

namespace ruvo::calc {

// A field of the catalogue; a caption the record type lacks is a build fault and throws.
const FieldDef& FieldOf(const RecordType& type, const char* caption);

// The stored GBK bytes of a text field, without copying them.
QByteArrayView RawText(const TDataItem& row, const FieldDef& field);

inline bool RawTextIs(const TDataItem& row, const FieldDef& field, std::string_view bytes) {
    return RawText(row, field) == QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A stored amount as the sums take it: an empty number (NullNumber) is no amount, so 0.
inline double Amount(const TDataItem& row, const FieldDef& field) { return AmountOf(row.Number(field)); }

// The list of a table, or null when there is no database or it does not hold the table.
TDataList* ListOf(TRVDataBase* dataBase, TableId id);

// Publishes FloatText(value) on the row; without a row the variable is published with 0.
void Publish(ICalculatorManger& manager, const QString& module, const QString& name, double value, TDataItem* row);

// The fields of the project summary, other-items and sporadic-work rows.
struct OOUnitFields {
    const FieldDef& refKey = FieldOf(records::OOUnit, "引用号");
    const FieldDef& total = FieldOf(records::OOUnit, "合计");
    const FieldDef& quantity = FieldOf(records::OOUnit, "数量");
    const FieldDef& unitPrice = FieldOf(records::OOUnit, "单价");
    const FieldDef& unit = FieldOf(records::OOUnit, "单位");
    const FieldDef& level = FieldOf(records::OOUnit, "Level");
};
const OOUnitFields& OOUnit();

} // namespace ruvo::calc
