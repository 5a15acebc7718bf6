/*
 * Generates a synthetic priced-project document of a chosen size and writes it as interface XML.
 * One seeded generator supplies all random values, so the order of the draws is part of the
 * result. Resources are built first because the composition rows pick their codes from them. The
 * priced rows then hand out running numbers for bill items and norms, and the compositions are
 * keyed by those same numbers. Building and saving happen in a forked child process, which leaves
 * the parent only the exit status and the finished file to look at.
 */
#include "large_interface.h"

#include "interface_xml_writer.h"

#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace ruvo::bench {
namespace {

// Entries are picked by a random index, so adding, removing or reordering them changes the
// document that a given seed yields.
const QStringList kWorks = {
    QStringLiteral("土方开挖"),     QStringLiteral("石方明挖"),     QStringLiteral("混凝土浇筑"),
    QStringLiteral("钢筋制作安装"), QStringLiteral("帷幕灌浆"),     QStringLiteral("固结灌浆"),
    QStringLiteral("浆砌石护坡"),   QStringLiteral("闸门安装"),     QStringLiteral("启闭机安装"),
    QStringLiteral("水轮发电机组"), QStringLiteral("土工膜铺设"),   QStringLiteral("围堰填筑"),
};
const QStringList kUnits = {QStringLiteral("m3"), QStringLiteral("m2"), QStringLiteral("t"), QStringLiteral("台"),
                            QStringLiteral("m"), QStringLiteral("项")};
const QStringList kResources = {QStringLiteral("人工"), QStringLiteral("水泥"), QStringLiteral("钢筋"),
                                QStringLiteral("柴油"), QStringLiteral("砂"),   QStringLiteral("碎石"),
                                QStringLiteral("挖掘机"), QStringLiteral("自卸汽车")};

// Repeatable for a given seed and standard library; the distributions may give other values under
// another library. An extra draw anywhere shifts all later ones.
class Gen {
public:
    explicit Gen(std::uint32_t seed) : rng_(seed) {}
    // Both ends are included, and lo must not exceed hi.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // Rounds to two decimals before formatting: 12.3456 becomes 1234.56, then 1235, then 12.35.
    QString Money(double lo, double hi) {
        return InterfaceNumberText(std::round(std::uniform_real_distribution<double>(lo, hi)(rng_) * 100) / 100);
    }
    // The list must not be empty, as the upper bound would then be -1. The result refers into the
    // list and lives no longer than it does.
    const QString& Pick(const QStringList& l) { return l[Int(0, int(l.size()) - 1)]; }

private:
    std::mt19937 rng_;
};

} // namespace

// Only these three counts grow; the seed and the remaining settings carry over from the given
// shape.
LargeInterfaceShape Scaled(const LargeInterfaceShape& shape, int factor) {
    LargeInterfaceShape s = shape;
    s.pricedItems *= factor;
    s.compositionRows *= factor;
    s.resourceRows *= factor;
    return s;
}

InterfaceDocument MakeLargeInterface(const LargeInterfaceShape& shape) {
    Gen g(shape.seed);
    InterfaceDocument d;
    d.hasAttributeTable = d.hasBasicInforTable = d.hasConstructionTable = d.hasResourceTable = true;
    AttributeItem& a = d.attributes.emplace();
    a.Version = QStringLiteral("2.0");
    a.GUID = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    a.Area = QStringLiteral("32");
    a.SerialNumber = QStringLiteral("YS-000123");
    a.Mode = QStringLiteral("1"); // a list that budget software made: the import takes every row
    for (int i = 0; i < 40; ++i)
        d.basicInfor.push_back({QString::number(i + 1), QStringLiteral("基本信息%1").arg(i), {},
                                QStringLiteral("内容%1").arg(i), {}, QStringLiteral("JBXX_%1").arg(i)});

    // Resources: the summary is the price source of the compositions.
    const int sums = std::max(1, shape.resourceRows * 2 / 3);
    // Two thirds of the resource rows go to the summary and the rest to the primary materials: 300
    // rows give 200 and 100. There is at least one summary row, because later steps take an index
    // modulo this count or draw from it.
    for (int i = 0; i < sums; ++i) {
        ResourceSumItem r;
        r.OrdCode = QString::number(i + 1);
        r.Code = QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0'));
        r.Name = g.Pick(kResources) + QString::number(i);
        r.Spe = QStringLiteral("规格%1").arg(i % 17);
        r.Unit = g.Pick(kUnits);
        r.Quantity = g.Money(1, 5000);
        r.Price = g.Money(1, 900);
        r.LimitedPrice = g.Money(1, 900);
        r.MaterialsBC = QStringLiteral("0");
        r.ResourceType = QString::number(i % 3 + 1);
        r.ResourceMark = i % 5 ? QStringLiteral("0") : QStringLiteral("-1");
        d.resourceSums.push_back(r);
    }
    // Code and name are taken from a summary row, so each material refers to an existing resource;
    // its unit, quantity and price are drawn afresh.
    for (int i = 0; i < shape.resourceRows - sums; ++i) {
        PrimaryMaterialsItem m;
        m.Code = d.resourceSums[std::size_t(i % sums)].Code;
        m.Name = d.resourceSums[std::size_t(i % sums)].Name;
        m.Unit = g.Pick(kUnits);
        m.Quantity = g.Money(1, 100);
        m.Price = g.Money(1, 900);
        d.primaryMaterials.push_back(m);
    }

    // Priced items: half bill items, half norms under them; the shares of the four sections as a
    // project usually has them.
    const int shares[kPricedSectionCount] = {50, 20, 15, 15};
    const int norms = shape.pricedItems / 2;
    // Norms get four fifths of the composition rows and bill items the remainder. With 1,000
    // priced items and 10,000 composition rows, 500 norms get 8000 / 500 = 16 rows each and 500
    // bill items get 2000 / 500 = 4. The lower limits of 1 prevent a division by zero and empty
    // compositions.
    const int perNorm = std::max(1, (shape.compositionRows * 4 / 5) / std::max(1, norms));
    const int perList = std::max(1, (shape.compositionRows - perNorm * norms) / std::max(1, shape.pricedItems - norms));
    // These run on across the sections, unlike the order numbers and codes below, which start
    // again in each one, so the keys made from them stay unique.
    int deid = 0, bill = 0;
    for (int s = 0; s < kPricedSectionCount; ++s) {
        auto& rows = d.priced[s];
        PricedRow root;
        root.kind = PricedRowKind::Title;
        root.depth = 1;
        root.Name = QStringLiteral("第%1部分").arg(s + 1);
        rows.push_back(root);
        const int count = shape.pricedItems * shares[s] / 100;
        // Each step adds a bill item and its norm, hence 2. A share of 500 gives 250 pairs; title
        // and division rows come on top of that.
        for (int i = 0; i < count; i += 2) {
            // True at 0 as well, so the first item already has a division above it; after that one
            // follows every 30 pairs.
            if (i % 60 == 0) {
                PricedRow div = root;
                div.depth = 2;
                div.OrdCode = QString::number(i / 60 + 1);
                div.Name = g.Pick(kWorks) + QStringLiteral("工程");
                rows.push_back(div);
            }
            PricedRow item;
            item.depth = 3;
            item.Type = QStringLiteral("7");
            item.OrdCode = QString::number(i / 2 + 1);
            item.Code = QStringLiteral("5001%1").arg(i, 8, 10, QLatin1Char('0'));
            item.Name = g.Pick(kWorks);
            item.Attr = QStringLiteral("1.部位：坝体；2.强度等级：C25；3.运距：%1km").arg(g.Int(1, 30));
            item.Unit = g.Pick(kUnits);
            item.Quantity = g.Money(1, 100000);
            item.Rate = g.Money(1, 900);
            item.Total = g.Money(1000, 1e7);
            item.Labor = g.Money(1, 100);
            item.Machine = g.Money(1, 100);
            item.Material = g.Money(1, 500);
            item.Mainflag = QStringLiteral("0");
            item.Variable = QStringLiteral("Q%1").arg(bill++);
            rows.push_back(item);
            // The norm starts as a copy and keeps the item's name, unit, quantity and prices; only
            // the fields set below differ.
            PricedRow norm = item;
            norm.kind = PricedRowKind::Norm;
            norm.depth = 4;
            norm.Type = QStringLiteral("8");
            norm.Code = QStringLiteral("10%1").arg(deid, 4, 10, QLatin1Char('0'));
            norm.Variable = QStringLiteral("D%1").arg(deid);
            // Incremented only here, after its use in the code and variable: the first norm has
            // variable D0 but DEID 1.
            norm.DEID = QString::number(++deid);
            rows.push_back(norm);
        }
    }
    // Every fourth row is a rate row, the others name a resource by code. For 16 rows, k = 3, 7,
    // 11 and 15 are rates, and the limited price is set at 0 and 14, since 7 is already a rate.
    auto composition = [&](CompositionEntry& e, int n) {
        for (int k = 0; k < n; ++k) {
            CompositionRow r;
            r.rate = k % 4 == 3;
            if (r.rate) {
                r.OrdCode = QString::number(k + 1);
                r.Name = QStringLiteral("其他直接费");
                r.Unit = QStringLiteral("%");
                r.Rate = g.Money(0, 10);
                r.Total = g.Money(0, 1000);
                r.Formula = QStringLiteral("直接费*费率");
                r.FeeID = QString::number(k);
            } else {
                r.Code = d.resourceSums[std::size_t(g.Int(0, sums - 1))].Code;
                r.Quantity = g.Money(0, 50);
                if (k % 7 == 0)
                    r.LimitedPrice = g.Money(1, 900);
            }
            e.rows.push_back(r);
        }
    };
    for (int i = 0; i < deid; ++i) {
        CompositionEntry& e = d.norms.emplace_back();
        // Has to equal the DEID given to the norm above, which counts from 1; the bill keys below
        // count from 0, like their variables.
        e.key = QString::number(i + 1);
        composition(e, perNorm);
    }
    for (int i = 0; i < bill; ++i) {
        CompositionEntry& e = d.lists.emplace_back();
        e.key = QStringLiteral("Q%1").arg(i);
        composition(e, perList);
    }
    return d;
}

// The document's memory belongs to the child and goes with it, so it does not add to the caller's
// own memory figures.
qint64 WriteLargeInterfaceFile(const LargeInterfaceShape& shape, const QString& file) {
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        try {
            SaveInterfaceXml(MakeLargeInterface(shape), file, {.readerParts = true});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
        // Leaves without the exit handlers and stream buffers inherited from the parent, which
        // would otherwise run or be flushed twice.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Covers a child ended by a signal as well as one that reported an error. The size is read
    // only after the wait, when the file is complete.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("generating the file failed");
    return QFileInfo(file).size();
}

} // namespace ruvo::bench
