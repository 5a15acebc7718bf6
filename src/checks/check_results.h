#pragma once
// The findings of every part of the last check of the whole project: entry 0 "基本信息" holds the
// whole-project run, entries 1 … n the single projects in the project window's order. Kept for the
// check window and the check report; never saved.

#include "check_result.h"
#include "rv_database.h"
#include "sprj_data.h"

#include <QString>
#include <vector>

namespace ruvo {

class ICheckManger;
class IChildD;

struct TCheckResultsEntry {
    QString title;             // "基本信息" or the single project's name
    TCheckResultList findings; // copies, owned by the entry
};
using TCheckResultsRegistry = std::vector<TCheckResultsEntry>;

// The process-wide registry.
TCheckResultsRegistry& CheckResults();
void ClearCheckResults();

// The title of entry 0.
inline QString BasicInfoEntryTitle() {
    return QStringLiteral("基本信息");
}

// Checks every part as the check window does: clears the registry, runs the whole project (part −1) and
// files copies of its findings under "基本信息", then each single project under its name. Stops at the
// first run that fails (false); errors of a run are thrown, leaving the entries of the runs before it.
bool CheckProjectParts(ICheckManger& manager, int kind, TRVDataBase* projectData, const ProgressCallback& progress,
                       IChildD* projectWindow, TSPrjList* singleProjects);

} // namespace ruvo
