#pragma once
// What the calculation, checks, reports and the other tools ask of the open project. The project
// window implements it over its grids; the project session implements it headless.

#include "rv_database.h"

#include <QString>

namespace ruvo {

class IChildD {
public:
    virtual ~IChildD() = default;
    // Takes pending edits into the tables; with `saveToFiles` also writes the project file and every
    // single project's table file.
    virtual void CommitEdits(bool saveToFiles, const ProgressCallback& progress = {}) = 0;
    // Shows the tables again after someone else changed them.
    virtual void RefreshGrids() = 0;
    // The bid and tender explanations: with `asText` their plain text (UTF-8), otherwise the rich
    // text as the editors save it.
    virtual QByteArray GetBidExplanation(bool asText) = 0;
    virtual QByteArray GetTenderExplanation(bool asText) = 0;
    // The fee-rate page's selections (计税施工地区, 工程类别, 工程性质); empty when nothing is chosen.
    virtual QString GetTaxRegion() = 0;
    virtual QString GetProjectCategory() = 0;
    virtual QString GetProjectNature() = 0;
    virtual QString GetBidderName() = 0;
    virtual QString GetProjectName() = 0;
    // The required basic-information rows of the role are filled; shows the first that is not.
    virtual bool CheckRequired() = 0;
};

} // namespace ruvo
