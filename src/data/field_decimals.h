#pragma once
// How many decimals a number field shows in the grids: money and rates with two, as the forms
// print them; quantities, coefficients and contents with the places their trade uses.

#include "field_catalogue.h"

namespace ruvo {

int DisplayDecimals(const RecordType& type, const FieldDef& field);

} // namespace ruvo
