#pragma once
// One value published by a calculation module, with the table row it was read from, so that a check
// can compare the value and point the user at that row.

#include "guid.h"

#include <QString>

namespace ruvo {

class TDataItem;

struct TVariable {
    QString Module;          // code of the publishing module ("JZBF", "QTXM" ...); empty: no variable
    TDataItem* Row = nullptr; // the row in the calculated database; not owned, may be absent
    TGuid RowGuid{};         // copy of the row's GUID; meaningless without a row
    QString Value;           // FloatText of the number
    QString Name;            // as published, e.g. "JZBF.JAHJ~"

    bool IsEmpty() const { return Module.isEmpty(); }
};

} // namespace ruvo
