/*
 * Turns the findings of a compliance check into report rows. BuildDataSet loads the rule files for
 * the chosen role, walks the result entries and writes one row per finding, with a project text
 * and a rule description. The first entry supplies only the JBXX findings and the later ones only
 * the others. Descriptions come from the special rules first and, for the bidding role, from the
 * general rules second. A finding without a known module or rule is still printed, with that cell
 * blank.
 */
#include "report_check.h"

#include "check_results.h"
#include "program_folder.h"
#include "report_columns.h"
#include "rule_file.h"

#include <QHash>

namespace ruvo {

namespace {

// "Name" of the first rule element whose "CheckType" is `type`, or nothing.
std::optional<QString> RuleName(TCheckRW* rules, const QString& type) {
    // The null case lets the caller pass a fallback that was never loaded.
    if (!rules)
        return std::nullopt;
    const QByteArray wanted = type.toUtf8();
    // Only direct children of the root are looked at; nodes that aren't elements, such as
    // comments, are passed over.
    for (pugi::xml_node n = rules->Root().first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const pugi::xml_attribute a = n.attribute("CheckType");
        // Testing the attribute first keeps an element without CheckType from matching an empty
        // type. A match without "Name" returns an empty text rather than nothing, so the caller
        // does not go on to the fallback.
        if (a && wanted == a.value())
            return QString::fromUtf8(n.attribute("Name").value());
    }
    return std::nullopt;
}

// Suffixes set after the entry's title, by module code; the table is built on the first call.
const QHash<QString, QString>& ModuleTexts() {
    static const QHash<QString, QString> texts{
        {QStringLiteral("JZBF"), QStringLiteral(": 分类分项-建筑工程")},
        {QStringLiteral("JDBF"), QStringLiteral(": 分类分项-机电工程")},
        {QStringLiteral("JSBF"), QStringLiteral(": 分类分项-金属工程")},
        {QStringLiteral("LSBF"), QStringLiteral(": 措施项目")},
        {QStringLiteral("ZYCL"), QStringLiteral(": 工料分析-主要材料")},
        {QStringLiteral("FLSZ"), QStringLiteral(": 费率设置")},
        {QStringLiteral("GCHZ"), QStringLiteral(": 工程汇总")},
        {QStringLiteral("QTXM"), QStringLiteral(": 其他项目")},
        {QStringLiteral("LXGZ"), QStringLiteral(": 零星项目")},
        {QStringLiteral("RCJHZ"), QStringLiteral(": 工料分析-人材机汇总")},
        {QStringLiteral("JGCL"), QStringLiteral(": 工料分析-甲供材料")},
        {QStringLiteral("JGJX"), QStringLiteral(": 工料分析-甲供机械")},
        {QStringLiteral("HNTSJPHB"), QStringLiteral(": 工料分析-配合比")},
        {QStringLiteral("SGJXTB"), QStringLiteral(": 工料分析-施工机械台班")},
    };
    return texts;
}

// A missing or unreadable rule file counts as one without rules.
std::unique_ptr<TCheckRW> LoadRules(const QString& path) { return TCheckRW::LoadRuleFile(path); }

} // namespace

void TCheckReport::BuildDataSet() {
    TReportDataSet& ds = DataSet();
    columns::Check(ds);
    const QString folder = ProgramFolder();
    const QString role = isTender_ ? QStringLiteral("招标/") : QStringLiteral("投标/");
    // The parts are joined without a separator, so the program folder must end in one.
    const std::unique_ptr<TCheckRW> special =
        LoadRules(folder + QStringLiteral("RuleSpecial/") + role + QString::fromUtf16(RuleFileName));
    // Stays null for the tender role, where RuleName then finds nothing.
    std::unique_ptr<TCheckRW> fallback;
    if (!isTender_)
        fallback = LoadRules(folder + QStringLiteral("Rule/投标/") + QString::fromUtf16(RuleFileName));

    // A list given through SetResults is held by pointer, so it must still exist when the report
    // is built.
    const std::vector<TCheckResultsEntry>& entries = results_ ? *results_ : CheckResults();
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const TCheckResultsEntry& entry = entries[e];
        for (const TModuleResult& m : entry.findings) {
            if (!m.result)
                continue;
            const bool basic = m.module == QLatin1String("JBXX");
            QString project;
            // Entry 0 stands for the project as a whole, so its findings outside JBXX are skipped,
            // just as JBXX is skipped in the later entries.
            if (e == 0) {
                if (!basic)
                    continue;
                project = QStringLiteral("基本信息");
            } else {
                if (basic)
                    continue;
                const auto text = ModuleTexts().constFind(m.module);
                if (text != ModuleTexts().constEnd())
                    project = entry.title + *text;
            }
            const TCheckResult& r = *m.result;
            std::optional<QString> description = RuleName(special.get(), r.CheckType);
            // Reached only when the special rules have no element for this type.
            if (!description)
                description = RuleName(fallback.get(), r.CheckType);
            ds.Append();
            ds.SetValue(QStringLiteral("项目名称"), project);
            ds.SetValue(QStringLiteral("检查描述"), description.value_or(QString()));
            ds.SetValue(QStringLiteral("行号"), r.RowId);
            ds.SetValue(QStringLiteral("编码"), r.Code);
            ds.SetValue(QStringLiteral("名称"), r.Name);
            ds.SetValue(QStringLiteral("填报值"), r.Value);
            ds.SetValue(QStringLiteral("计算值"), r.CalValue);
        }
    }
}

} // namespace ruvo
