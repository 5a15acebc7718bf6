#include "bid_document_catalogue.h"

#include <QDir>

#include <algorithm>

namespace ruvo {

int ReportNumber(const QString& name) {
    const qsizetype hyphen = name.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        return -1;
    bool ok = false;
    const int n = name.mid(hyphen + 1, 2).trimmed().toInt(&ok);
    return ok ? n : -1;
}

void SortByReportNumber(QStringList& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return ReportNumber(a) < ReportNumber(b); });
}

QStringList ReportNamesIn(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    QStringList files = dir.entryList(QDir::Files);
    std::sort(files.begin(), files.end());
    for (const QString& f : files)
        if (f.size() > 4 && f.endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive))
            names << f.left(f.size() - 4);
    SortByReportNumber(names);
    return names;
}

QStringList NodeReports(const QStringList& all, TReportNode node, bool bidList) {
    if (node == TReportNode::NoFocus && !bidList)
        return all;
    QStringList shown;
    for (const QString& name : all) {
        const int n = ReportNumber(name);
        bool take = false;
        switch (node) {
        case TReportNode::Root:
            take = bidList ? n <= 2 : n <= 1;
            break;
        case TReportNode::SingleProject:
            take = bidList ? (n >= 3 && n <= 18) : n > 1;
            break;
        case TReportNode::NoFocus:
            take = n == 19;
            break;
        }
        if (take)
            shown << name;
    }
    return shown;
}

} // namespace ruvo
