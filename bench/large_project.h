#pragma once
// A large single project made up in memory: BOQ rows with their resource content and fee build-up in
// the four BOQ tables, and a few hundred rows in every other table. Texts are varied Chinese names and
// characteristics of water-conservancy works, numbers are set. The same shape and seed always give the
// same rows, GUIDs included, so runs compare.

#include "rv_database.h"

#include <cstdint>

namespace ruvo::bench {

struct LargeProjectShape {
    int boqRows = 20000;         // spread over JZGC, JDGC, JSGC and CSXM
    int contentRowsPerBoq = 3;   // DEHL rows of each BOQ row
    int feeRowsPerBoq = 4;       // ZMQF (DEQF) rows of each BOQ row
    int otherRowsPerTable = 300; // rows of each table that is not a BOQ table
    std::uint32_t seed = 20240611;
};

// Appends the generated rows to the lists of `db`; nothing is saved.
void FillLargeProject(TRVDataBase& db, const LargeProjectShape& shape = {});

// The number of BOQ rows that the shape gives to one BOQ table (JZGC takes the largest share).
int BoqRowsOf(TableId id, const LargeProjectShape& shape);

} // namespace ruvo::bench
