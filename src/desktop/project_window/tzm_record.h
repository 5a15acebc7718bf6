#pragma once
// The sub-tables of one BOQ grid row while it is edited: copies that live with the grid row until
// the grid is written back, so edits survive moving the focus away and back.

#include "tables.h"

namespace ruvo {

class TZMRecord {
public:
    TDEHLDataList& DEHL() { return dehl_; }
    TDEQFDataList& DEQF() { return deqf_; }

private:
    TDEHLDataList dehl_;
    TDEQFDataList deqf_;
};

} // namespace ruvo
