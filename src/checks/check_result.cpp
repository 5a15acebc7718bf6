/*
 * Copies finding lists and scans them for must-fix findings, accepting entries whose finding is
 * null.
 */
#include "check_result.h"

#include <algorithm>

namespace ruvo {

TCheckResultList CopyResults(const TCheckResultList& list) {
    TCheckResultList copy;
    copy.reserve(list.size());
    // A null finding stays null, so length and order match the source.
    for (const TModuleResult& r : list)
        copy.push_back({r.module, r.result ? std::make_shared<TCheckResult>(*r.result) : nullptr});
    return copy;
}

bool AnyMustRepear(const TCheckResultList& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const TModuleResult& r) { return r.result && r.result->MustRepear; });
}

} // namespace ruvo
