#pragma once
// The report templates of a role's report folder as the report submenus list them.

#include <QStringList>

namespace ruvo {

// The ".fr3" files (ignoring case) of `folder`, as full paths. `byNumber`: ascending by the number of
// the 5th and 6th characters of the name (−1 when not a number), ties in directory order; otherwise
// directory order.
QStringList ReportTemplates(const QString& folder, bool byNumber);
// The item caption: the file name without ".fr3".
QString ReportCaption(const QString& templatePath);

} // namespace ruvo
