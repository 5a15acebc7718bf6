#pragma once
// The check gate before a tender or bid file is generated: a silent normative check and, in the
// bidding role, a silent computational check of the first single project. Generation goes on only when
// both runs succeed and no finding must be fixed; other findings are the user's to ignore.

#include "rv_database.h"
#include "sprj_data.h"

#include <QString>

namespace ruvo {

class ICheckManger;
class IChildD;

// The receiver of the gate's runs: takes their progress and shows nothing.
class TCheckResultNoView {
public:
    void Progress(int index, int count, const QString& message);
    ProgressCallback Callback();
};

// True when generation may go on. `database` is the database the project window shows (unused by the
// runs, which check part 0). Messages and the question go to the manager's environment's interaction.
// Errors of a run are thrown to the caller.
bool CheckBeforeGenerate(TRVDataBase* database, TSPrjList* singleProjects, IChildD* projectWindow,
                         ICheckManger& manager);
bool CheckBeforeGenerate(TRVDataBase* database, TSPrjList* singleProjects, IChildD* projectWindow);

} // namespace ruvo
