#pragma once
// Carrying a priced bid over to a supplement: the new bid project made from the supplement takes,
// row by row, what the bidder had priced on the rows the supplement left as they were. Rows the
// supplement added or changed are listed for pricing and keep nothing of the old bid; rows it removed
// are reported.

#include "field_catalogue.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace ruvo {

class TProjectSession;
class TProjectSnapshot;
struct TProjectView;

struct TCarryRow {
    QString sprj;             // name of the single project; empty for the project file's tables
    TableId table = TableId::JZGC;
    int index = -1;           // row in the new project (listed rows), in the old bid (removed rows)
    QString number, code, kind, name;
    QString reason;           // "新增" or "修改" (listed), "删除" (removed)
    QStringList fields;       // the fields the supplement changed
};

struct TCarryTotal {
    QString sprj;
    QString name;  // published variable, e.g. "JZBF.JAHJ"
    QString value;
};

struct TCarryOverResult {
    int carriedRows = 0;  // rows of the supplement that took the old bid's prices
    int carriedLines = 0; // the old bid's own lines (norm lines and their fee lines) put under their items
    int basicInfo = 0;    // basic-information rows of the bidder taken over
    std::vector<TCarryRow> toPrice;
    std::vector<TCarryRow> removed;
    QStringList addedSprjs, removedSprjs;
    std::vector<TCarryTotal> totals; // the calculation's table totals of every single project
};

// The carrying itself on two projects in memory: the new one's tables change and are calculated.
TCarryOverResult CarryOverProjects(const TProjectView& oldBid, const TProjectView& newBid);

// `session` holds the new bid project just made from the supplement; `oldBid` the priced bid. The
// session's tables are changed in memory and calculated; saving is the caller's.
TCarryOverResult CarryOver(TProjectSession& session, TProjectSnapshot& oldBid);

} // namespace ruvo
