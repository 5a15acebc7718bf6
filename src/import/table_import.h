#pragma once
// One table import: every staging table that the interface library offers, copied into the current
// single project's tables step by step. A run that fails part-way leaves the tables as they were.

#include "import_context.h"
#include "rv_database.h"

namespace ruvo {

class TImport {
public:
    // Holds one reference to `exterior` until it is freed.
    TImport(TRVDataBase& db, I_Exterior* exterior, TImportContext context);
    ~TImport();
    TImport(const TImport&) = delete;
    TImport& operator=(const TImport&) = delete;

    // All 23 steps in order. On an error every table and the project attributes are restored and the
    // error goes on to the caller.
    void Run();

private:
    void RunSteps();

    TRVDataBase& db_;
    I_Exterior* exterior_;
    TImportContext ctx_;
};

} // namespace ruvo
