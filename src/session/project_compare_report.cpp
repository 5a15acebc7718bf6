/*
 * Flattens a project comparison into printable lines and exports them as a PDF through a report
 * template. RevisionLines puts the project file's tables first, then the single projects in the
 * order of the comparison. WriteCompareReport passes these lines, the heading and the project to
 * the report before exporting.
 */
#include "project_compare_report.h"

#include "error.h"
#include "program_folder.h"
#include "tables.h"

#include <QFileInfo>

namespace ruvo {

std::vector<TRevisionLine> RevisionLines(const TProjectDiff& diff, bool onlyConformity) {
    std::vector<TRevisionLine> lines;
    const auto add = [&](const QString& place, const std::vector<TTableDiff>& tables) {
        for (const TTableDiff& t : tables)
            for (const TRowDiff& r : t.rows) {
                if (onlyConformity && !r.conformity)
                    continue;
                lines.push_back({place + QStringLiteral(" / ") + Table(t.table).Name(), RowChangeText(r.change),
                                 r.Index() + 1, r.number, r.code, r.kind, r.name, DifferenceText(r), r.conformity});
            }
    };
    add(QStringLiteral("工程信息"), diff.project);
    for (const TSPrjDiff& s : diff.sprjs) {
        if (s.oldIndex < 0 || s.newIndex < 0) {
            // A single project present on one side only becomes one line with row number 0. It is
            // marked as conformity and listed under either setting, in step with
            // TSPrjDiff::Conformity.
            lines.push_back({s.name, s.newIndex < 0 ? RowChangeText(TRowChange::Removed) : RowChangeText(TRowChange::Added),
                             0, {}, {}, {}, s.name, QStringLiteral("单项工程"), true});
            continue;
        }
        add(s.name, s.tables);
    }
    return lines;
}

int WriteCompareReport(const TProjectDiff& diff, const QString& oldName, const QString& newName,
                       TRVXmlDataBase* project, const QString& pdfPath, bool onlyConformity) {
    const QString form = ProgramFolder() + QStringLiteral("检查报表/工程比较报表.fr3");
    if (!QFileInfo::exists(form))
        throw Error(QStringLiteral("报表模板“%1”不存在").arg(form));
    TRevisionReport report;
    report.SetTemplatePath(form);
    report.SetProject(project);
    // The counts come from the whole comparison, so with onlyConformity set the first number can
    // exceed the lines listed.
    report.SetHeading(oldName, newName,
                      QStringLiteral("共 %1 处差异，其中 %2 处为投标不得变更的内容").arg(diff.Findings()).arg(diff.Conformity()));
    report.SetLines(RevisionLines(diff, onlyConformity));
    try {
        return report.ExportPdf(pdfPath);
    } catch (const Error& e) {
        // Puts the report's name before the reason, so the message shows which output failed.
        throw Error(QStringLiteral("工程比较报表：%1").arg(e.Message()));
    }
}

} // namespace ruvo
