#pragma once
// The report lists of the print window without the window: the templates of the tender and bid
// folders, their report numbers and order, and which of them belong to the project node and which to
// each single project.

#include <QString>
#include <QStringList>

namespace ruvo {

// The bid list's stand-in for the merged PDF of the other-specialty projects; not a template.
inline const QString kOtherSpecialtyReport = QStringLiteral("表3-19 其他专业项目组价明细");

// The number of a report name: the two characters after the hyphen, trimmed ("表3-1 封面" → 1,
// "表3-10 …" → 10); −1 when they are not a number or there is no hyphen.
int ReportNumber(const QString& name);

// Sorts ascending by report number; forms of the same number in the order of the built-in titles, then
// (titles the program does not know) by name.
void SortByReportNumber(QStringList& names);

// The report names of a template folder: every file ending in ".fr3" (any case) less that extension,
// in file-name order, then sorted by report number. Empty when the folder is missing.
QStringList ReportNamesIn(const QString& folder);

// The tree node whose reports a list shows.
enum class TReportNode { Root, SingleProject, NoFocus };

// The part of a full list that a node shows: bid list root ≤ 2, single project 3…18, no focus 19;
// tender list root ≤ 1, single project above 1, no focus the whole list.
QStringList NodeReports(const QStringList& all, TReportNode node, bool bidList);

} // namespace ruvo
