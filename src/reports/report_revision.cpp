/*
 * Turns the stored findings into one dataset row each, in the order they were given, and offers
 * the heading texts as report variables. The setters only store their values, so lines and heading
 * must be set before BuildDataSet and SetVariables run.
 */
#include "report_revision.h"

#include "report_columns.h"

namespace ruvo {

void TRevisionReport::SetHeading(const QString& oldProject, const QString& newProject, const QString& summary) {
    old_ = oldProject;
    new_ = newProject;
    summary_ = summary;
}

// Extends the base class's variables with the three heading texts, which are empty if SetHeading
// was not called.
void TRevisionReport::SetVariables() {
    TReportBase::SetVariables();
    Variables().SetText(QStringLiteral("BJ_YGC"), old_);
    Variables().SetText(QStringLiteral("BJ_XGC"), new_);
    Variables().SetText(QStringLiteral("BJ_TJ"), summary_);
}

void TRevisionReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    // The loop below finds columns by these names, so a renamed column must change in both places.
    DefineColumns(ds, {{"位置"},
                       {"变更"},
                       {"行号", TReportFieldType::Integer},
                       {"序号"},
                       {"编码"},
                       {"类别"},
                       {"名称", TReportFieldType::Text, 2047},
                       {"差异", TReportFieldType::Text, 2047},
                       {"符合性"}});
    for (const TRevisionLine& l : lines_) {
        ds.Append();
        ds.SetValue(QStringLiteral("位置"), l.place);
        ds.SetValue(QStringLiteral("变更"), l.change);
        ds.SetValue(QStringLiteral("行号"), l.row);
        ds.SetValue(QStringLiteral("序号"), l.number);
        ds.SetValue(QStringLiteral("编码"), l.code);
        ds.SetValue(QStringLiteral("类别"), l.kind);
        ds.SetValue(QStringLiteral("名称"), l.name);
        ds.SetValue(QStringLiteral("差异"), l.difference);
        // Only findings flagged for conformity print a text here; the others leave the cell empty.
        ds.SetValue(QStringLiteral("符合性"), l.conformity ? QStringLiteral("不得变更") : QString());
    }
}

} // namespace ruvo
