// Tender revisions on large projects: comparing two versions of a priced project and carrying the
// priced one over to its revised version, at 10,000 and 20,000 BOQ rows. Both are to stay linear
// (twice the rows within 2.2 times the time) and under 2 s at 20,000 rows. Prints one JSON object.
//
//   compare_s     CompareProjects of the two versions (the old and the revised one)
//   carry_over_s  CarryOverProjects from the priced old version into a fresh revised one, the
//                 calculation included (making the fresh copy is not timed)
//   Each figure is the median of the repetitions, which follow one untimed round.
//
// The revision changes the quantity of every 97th bill item, deletes every 211th and adds one row
// after every 307th, so that every kind of finding occurs throughout the tables.
//
// Exit status is non-zero only when the benchmark could not run; missed targets are reported in the JSON.

#include "bench_support.h"
#include "large_project.h"
#include "project_carry_over.h"
#include "project_compare.h"
#include "rv_xml_database.h"
#include "sprj_data.h"
#include "tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace ruvo;
using namespace ruvo::bench;

namespace {

constexpr double kLinearTarget = 2.2;
constexpr double kSecondsTarget = 2.0;
constexpr int kRepetitions = 5;

class Host : public ISPrjHost {
public:
    explicit Host(QString folder) : folder_(std::move(folder)) {}
    QString ProjectDisplayName() override { return QStringLiteral("大型工程"); }
    QString WorkingFolder() override { return folder_; }

private:
    QString folder_;
};

// One version of the project in its own folder.
struct Version {
    explicit Version(const QString& folder) : host(folder) {
        QDir().mkpath(folder);
        project = std::make_unique<TRVXmlDataBase>(folder + QStringLiteral("ATemp.xml"));
        sprjs.push_back(std::make_unique<TSPrjData>(&host, false, 0, folder + QStringLiteral("s.dat"),
                                                    QStringLiteral("一期"), QString(),
                                                    QStringLiteral("{6D2B0C2E-1A55-4C3B-9B7E-0F4F1A2B3C4D}")));
    }
    TProjectView View() { return {project.get(), &sprjs}; }
    TRVDataBase& Db() { return sprjs.front()->DataBase(); }

    Host host;
    std::unique_ptr<TRVXmlDataBase> project;
    TSPrjList sprjs;
};

// Row kinds as a bill has them: a root, a division every 20 rows, items, a norm line after each item.
void Shape(TRVDataBase& db) {
    for (TableId id : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM}) {
        TDataList& list = *db.List(id);
        const FieldDef& kind = *list.Type().Field(std::string_view("类别"));
        const FieldDef& lock = list.Type().FlagLockField();
        for (int i = 0; i < list.Count(); ++i) {
            TDataItem& row = *list.Items(i);
            const bool norm = i > 1 && i % 20 != 0 && i % 2 == 0;
            row.SetText(kind, i == 0 ? u"1" : i % 20 == 0 ? u"2" : norm ? u"10" : u"8");
            row.SetInteger(lock, norm ? 13 : 9);
        }
    }
}

void Revise(TRVDataBase& db) {
    for (TableId id : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM}) {
        TDataList& list = *db.List(id);
        const FieldDef& quantity = *list.Type().Field(std::string_view("数量"));
        for (int i = list.Count() - 1; i > 0; --i) {
            if (i % 307 == 0) {
                TDataItem& added = *list.Items(list.Insert(i + 1));
                added.SetText("类别", u"8");
                added.SetText("项目名称", u"新增清单项目");
                added.SetText("项目编码", QStringLiteral("509999%1").arg(i, 6, 10, QLatin1Char('0')));
            }
            if (i % 211 == 0)
                list.Delete(i);
            else if (i % 97 == 0)
                list.Items(i)->SetNumber(quantity, list.Items(i)->Number(quantity) + 1);
        }
    }
}

struct Figures {
    double compare = 0, carry = 0;
    int findings = 0, listed = 0;
};

Figures Run(int rows, const QString& root) {
    LargeProjectShape shape;
    shape.boqRows = rows;
    Version old(root + QStringLiteral("/old%1/").arg(rows));
    FillLargeProject(old.Db(), shape);
    Shape(old.Db());
    Figures f;
    std::vector<double> compare, carry;
    for (int rep = 0; rep <= kRepetitions; ++rep) {
        Version revised(root + QStringLiteral("/new%1-%2/").arg(rows).arg(rep));
        FillLargeProject(revised.Db(), shape);
        Shape(revised.Db());
        Revise(revised.Db());
        TProjectDiff diff;
        const double c = Seconds([&] { diff = CompareProjects(old.View(), revised.View()); });
        TCarryOverResult result;
        const double k = Seconds([&] { result = CarryOverProjects(old.View(), revised.View()); });
        if (rep == 0) {
            f.findings = diff.Findings();
            f.listed = static_cast<int>(result.toPrice.size());
            if (f.findings == 0 || f.listed == 0)
                Fail("the revision produced no findings");
            continue;
        }
        compare.push_back(c);
        carry.push_back(k);
    }
    f.compare = Median(compare);
    f.carry = Median(carry);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            Fail("no temporary folder");
        const Figures half = Run(10000, dir.path());
        const Figures full = Run(20000, dir.path());
        QJsonObject o;
        o.insert(QStringLiteral("benchmark"), QStringLiteral("revisions"));
        o.insert(QStringLiteral("compare_s_10000"), half.compare);
        o.insert(QStringLiteral("compare_s_20000"), full.compare);
        o.insert(QStringLiteral("carry_over_s_10000"), half.carry);
        o.insert(QStringLiteral("carry_over_s_20000"), full.carry);
        o.insert(QStringLiteral("findings_20000"), full.findings);
        o.insert(QStringLiteral("listed_20000"), full.listed);
        const double compareRatio = full.compare / std::max(half.compare, 1e-9);
        const double carryRatio = full.carry / std::max(half.carry, 1e-9);
        o.insert(QStringLiteral("compare_ratio"), compareRatio);
        o.insert(QStringLiteral("carry_over_ratio"), carryRatio);
        o.insert(QStringLiteral("linear_target"), kLinearTarget);
        o.insert(QStringLiteral("seconds_target"), kSecondsTarget);
        o.insert(QStringLiteral("targets_met"), compareRatio <= kLinearTarget && carryRatio <= kLinearTarget &&
                                                    full.compare < kSecondsTarget && full.carry < kSecondsTarget);
        std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Indented).constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_revisions: %s\n", e.what());
        return 1;
    }
}
