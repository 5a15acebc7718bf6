/*
 * Finds rows by GUID with a linear scan, so the first duplicate wins.
 */
#include "import_match.h"

namespace ruvo {

int TRowMatch::Find(const TDataList& list, const TGuid& guid) {
    for (int i = 0; i < list.Count(); ++i)
        if (SameGuid(list.Items(i)->Guid(), guid))
            return i;
    return -1;
}

} // namespace ruvo
