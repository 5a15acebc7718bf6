#include "bid_document_catalogue.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace ruvo {

int ReportNumber(const QString& name) {
    const qsizetype hyphen = name.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        return -1;
    bool ok = false;
    // mid gives what is left when fewer than two characters follow, and toInt rejects an empty
    // piece, so "表3-" ends as −1.
    const int n = name.mid(hyphen + 1, 2).trimmed().toInt(&ok);
    return ok ? n : -1;
}

namespace {

// The titles of the print window's built-in table, tender forms then bid forms. Forms that share a
// number (电价/风价/水价计算表 under 3-13, the three 3-18 forms …) print in this order, the order of
// the forms they stand beside (表3-12 "电、风、水、砂石"); the file names would sort them otherwise.
const char* const kTitleOrder[] = {
    "封面", "填表说明", "总说明", "工程量清单汇总表", "建筑工程分类分项工程量清单", "机电设备及安装工程分类分项工程量清单",
    "金属结构设备及安装工程分类分项工程量清单", "措施项目清单", "其他项目清单", "零星工作项目清单", "招标人供应材料价格表",
    "招标人提供施工设施表", "投标总价", "工程量清单计价汇总表", "建筑工程分类分项工程量清单计价表",
    "机电设备及安装工程分类分项工程量清单计价表", "金属结构设备及安装工程分类分项工程量清单计价表", "措施项目清单计价表",
    "其他项目清单计价表", "零星工作项目计价表", "工程量清单单价组合表", "电、风、水、砂石基础单价汇总表",
    "混凝土（砂浆）配合比材料费表", "主要材料预算价格汇总表", "主要材料用量", "施工机械台班费汇总表", "施工机械台时费汇总表", "单价计算表",
    "电价计算表", "风价计算表", "水价计算表", "砂石料单价计算表", "砂石料工序单价列表", "参与商务标评审的工程量清单项目表",
    "参与商务标评审的主要材料和设备价格表", "招标人供应材料价格汇总表",
    // Standard forms beyond the built-in table, after it.
    "招标人提供施工设备表", "工程单价费（税）率汇总表", "总价项目分类分项工程分解表",
};

// Position of a report's title in the built-in order; titles the program does not know come after.
int TitleRank(const QString& name) {
    static const QHash<QString, int> ranks = [] {
        QHash<QString, int> h;
        // The size before each insertion is the next rank: 封面 gets 0, 填表说明 1. A repeated title
        // would not grow the table, and the next one would share its rank.
        for (const char* t : kTitleOrder)
            h.insert(QString::fromUtf8(t), int(h.size()));
        return h;
    }();
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    // A name without a space has no title part and ranks like an unknown title, one past the last
    // known rank.
    return ranks.value(space < 0 ? QString() : name.mid(space + 1), int(ranks.size()));
}

} // namespace

void SortByReportNumber(QStringList& names) {
    struct Key {
        int number;
        int rank;
        QString name;
    };
    std::vector<std::pair<Key, QString>> keyed;
    keyed.reserve(std::size_t(names.size()));
    for (const QString& n : names)
        keyed.push_back({{ReportNumber(n), TitleRank(n), n}, n});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.number != b.first.number)
            return a.first.number < b.first.number;
        if (a.first.rank != b.first.rank)
            return a.first.rank < b.first.rank;
        return a.first.name < b.first.name;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        names[qsizetype(i)] = keyed[i].second;
}

QStringList ReportNamesIn(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    QStringList files = dir.entryList(QDir::Files);
    std::sort(files.begin(), files.end());
    // The length test drops a file whose whole name is the extension, which would leave an empty
    // report name.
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
            // 19 is the other-specialty item; the standard forms numbered after it belong to each
            // single project as 3 to 18 do.
            take = bidList ? (n >= 3 && n != 19) : n > 1;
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
