#pragma once
// The comparison of two projects as a PDF through the report engine (检查报表/工程比较报表).

#include "project_compare.h"
#include "report_revision.h"

#include <vector>

namespace ruvo {

// One report line per finding, by single project and table; with `onlyConformity` only the findings a
// bid must not have.
std::vector<TRevisionLine> RevisionLines(const TProjectDiff& diff, bool onlyConformity);

// Writes the report of the program folder's form to `pdfPath` (replaced whole); returns the number of
// pages. `project` gives the form the basic information (may be null). Throws Error naming the form.
int WriteCompareReport(const TProjectDiff& diff, const QString& oldName, const QString& newName,
                       TRVXmlDataBase* project, const QString& pdfPath, bool onlyConformity = false);

} // namespace ruvo
