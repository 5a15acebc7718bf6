/*
 * Runs the manager once for the whole project and once per single project, filing each run's
 * findings in a process-wide registry.
 */
#include "check_results.h"

#include "check_manager.h"

namespace ruvo {

TCheckResultsRegistry& CheckResults() {
    static TCheckResultsRegistry registry;
    return registry;
}

void ClearCheckResults() {
    CheckResults().clear();
}

bool CheckProjectParts(ICheckManger& manager, int kind, TRVDataBase* projectData, const ProgressCallback& progress,
                       IChildD* projectWindow, TSPrjList* singleProjects) {
    ClearCheckResults();
    if (!manager.Run(kind, projectData, progress, projectWindow, -1, singleProjects))
        return false;
    // The next run clears the manager's list, so the entry needs its own copies.
    CheckResults().push_back({BasicInfoEntryTitle(), CopyResults(manager.Results())});
    const int parts = singleProjects ? static_cast<int>(singleProjects->size()) : 0;
    for (int i = 0; i < parts; ++i) {
        // With three single projects and the second one failing, entries 0 and 1 remain.
        if (!manager.Run(kind, projectData, progress, projectWindow, i, singleProjects))
            return false;
        CheckResults().push_back(
            {(*singleProjects)[static_cast<std::size_t>(i)]->Name(), CopyResults(manager.Results())});
    }
    return true;
}

} // namespace ruvo
