// The rule files shipped in the program folder: each reads as a rule file, names only checks that
// exist and expressions over the calculation's real variables, suits its role and kind, and checks a
// sample project through ruvo-cli: a priced project is clean, planted faults are found.

#include "calculator_manager.h"
#include "check_factory.h"
#include "expression_check.h"
#include "expression_parser.h"
#include "ini_file.h"
#include "rule_file.h"
#include "rv_database.h"
#include "rv_xml_database.h"
#include "support.h"
#include "tables.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;

namespace {

const QString Shipped = QStringLiteral(RUVO_TEST_DATA "/../../programfolder/");

struct RuleSet {
    const char* folder;
    int kind;
    bool isTender;
};
const RuleSet Sets[] = {
    {"Rule/招标/", ComputationalCheck, true},
    {"Rule/投标/", ComputationalCheck, false},
    {"RuleSpecial/招标/", NormativeCheck, true},
    {"RuleSpecial/投标/", NormativeCheck, false},
};

QSet<QString> Keys(std::initializer_list<const char*> keys) {
    QSet<QString> set;
    for (const char* k : keys)
        set.insert(QString::fromUtf8(k));
    return set;
}

// Keys that compute or compare amounts, prices, rates and totals: computational runs only.
const QSet<QString> ComputationalKeys = Keys({
    "QDSBFHJ",   "QDJAFHJ", "DESBFHJ", "DEJAFHJ",      "FBSBFHJ",      "FBJAFHJ",      "FBFBSBFHJ",
    "FBFBJAFHJ", "QDSBF",   "QDJAF",   "DESBF",        "DEJAF",        "DEDJYH",       "DESJ",
    "DELR",      "DEGLF",   "DECSF",   "FBSBFControl", "FBJAFControl", "FBFXQDSXX",    "FBFXQDSXX2",
    "DEQFXYFJC", "GCHZHJ",  "QTXMHJ",  "LXXMHJ",       "JBXXTBZZJ",    "Expression22",
});
// Keys that need the bidder's prices, norms or fee build-ups: meaningless in the tendering role.
const QSet<QString> PricedKeys = Keys({
    "QDSBF",        "QDJAF",        "DESBF",           "DEJAF",        "DEDJYH",      "DESJ",        "DELR",
    "DEGLF",        "DECSF",        "FBSBFControl",    "FBJAFControl", "FBFXQDSXX",   "FBFXQDSXX2",  "DEQFXYFJC",
    "JBXXTBZZJ",    "Expression22", "FBFXQDJADJFZ",    "FBFXQDSBFFZ",  "FBFXDEBMKZ",  "FBFXDEMCKZ",  "FBFXDEDWKZ",
    "FBFXDEJADJFZ", "FBFXDESBFFZ",  "FBFXDEXSKZ",      "FBFXDEXSFZ",   "FBFXDEGCLKZ", "FBFXDEGCLFZ", "FBFXDEJASBDJFZ",
    "RCJZYCLDJKZ",  "RCJZYCLDJFZ",  "RCJZYCLCLDJXYXJ", "RCJZYCLSLKZ",
});
// Checks that correct an amount or a price of the bid: their findings must be fixed.
const QSet<QString> PriceChangingKeys = Keys({
    "QDSBFHJ",   "QDJAFHJ", "DESBFHJ", "DEJAFHJ", "FBSBFHJ", "FBJAFHJ", "FBFBSBFHJ",
    "FBFBJAFHJ", "QDSBF",   "QDJAF",   "DESBF",   "DEJAF",   "DEDJYH",  "DESJ",
    "DELR",      "DEGLF",   "DECSF",   "GCHZHJ",  "QTXMHJ",  "LXXMHJ",  "JBXXTBZZJ",
});

bool HasChinese(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

void SetText(TDataItem& row, const char* caption, const QString& text) {
    row.SetText(caption, text);
}
void SetNumber(TDataItem& row, const char* caption, double v) {
    row.SetNumber(caption, v);
}
TDataItem& Append(TDataList& list) {
    return *list.Items(list.Add());
}

// Every variable that the calculation publishes: the summary rows of GCHZ exist only when the table
// holds their keys.
QSet<QString> CalculationVariables(const QString& folder) {
    TRVDataBase db(folder + QStringLiteral("/vars.dat"));
    for (const char* key :
         {"YSST_GCHZ_HJ", "YSST_JZBF_HJ", "YSST_JDBF_HJ", "YSST_JSBF_HJ", "YSST_LSBF_HJ", "YSST_QTXM_HJ"})
        SetText(Append(*db.List(TableId::GCHZ)), "引用号", QString::fromUtf8(key));
    CalculatorMgr().Calculate(&db, {});
    QSet<QString> names;
    for (const auto& v : CalculatorMgr().Variables())
        names.insert(v->Name);
    CalculatorMgr().Variables().clear();
    return names;
}

} // namespace

TEST(ShippedRuleSets, ReadAsRuleFilesWithoutRepeatsAndNamedForTheUser) {
    for (const RuleSet& set : Sets) {
        SCOPED_TRACE(set.folder);
        const QString path = Shipped + QString::fromUtf8(set.folder) + QString::fromUtf16(RuleFileName);
        EXPECT_EQ(RuleFolder(QStringLiteral("/p/"), set.kind, set.isTender),
                  QStringLiteral("/p/") + QString::fromUtf8(set.folder));
        const QByteArray bytes = ReadBytes(path);
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>"));
        QString error;
        const auto rules = TCheckRW::LoadRuleFile(path, &error);
        ASSERT_TRUE(rules) << error.toStdString();
        ASSERT_GT(rules->Count(), 0);
        // A repeated key would silently merge two rules into one.
        EXPECT_EQ(rules->Count(), static_cast<int>(rules->Root().select_nodes("*").size()));
        for (int i = 0; i < rules->Count(); ++i) {
            const TCheckConfigItem& rule = *rules->Items(i);
            SCOPED_TRACE(rule.CheckType.toStdString());
            EXPECT_EQ(rule.CheckType, rules->KeyAt(i)); // no blanks around a key
            EXPECT_TRUE(HasChinese(rule.Name));
            EXPECT_TRUE(HasChinese(rule.Description));
        }
    }
}

TEST(ShippedRuleSets, EveryRuleNamesARegisteredCheckOrAnExpressionOverRealVariables) {
    ScratchDir dir;
    const QSet<QString> variables = CalculationVariables(dir.path());
    ASSERT_TRUE(variables.contains(QStringLiteral("GCHZ.JZBFHJ")));
    static const QRegularExpression reference(QStringLiteral("\\[([^\\]]*)\\]"));
    for (const RuleSet& set : Sets) {
        SCOPED_TRACE(set.folder);
        const auto rules =
            TCheckRW::LoadRuleFile(Shipped + QString::fromUtf8(set.folder) + QString::fromUtf16(RuleFileName));
        ASSERT_TRUE(rules);
        int expressions = 0;
        for (int i = 0; i < rules->Count(); ++i) {
            const TCheckConfigItem& rule = *rules->Items(i);
            SCOPED_TRACE(rule.CheckType.toStdString());
            ASSERT_TRUE(CheckFactory().Has(rule.CheckType));
            const auto check = CheckFactory().CreateCheck(rule.CheckType, rule, TCheckContext{});
            if (!dynamic_cast<TExpression*>(check.get())) {
                EXPECT_TRUE(rule.Expression.isEmpty()); // a built-in check ignores it
                continue;
            }
            ++expressions;
            const qsizetype eq = rule.Expression.indexOf(u'=');
            ASSERT_GT(eq, 0);
            const QString sides[] = {rule.Expression.left(eq), rule.Expression.mid(eq + 1)};
            for (const QString& side : sides) {
                SCOPED_TRACE(side.toStdString());
                ASSERT_FALSE(side.trimmed().isEmpty());
                ASSERT_FALSE(side.startsWith(u'=')); // "==" would compare with 0
                auto it = reference.globalMatch(side);
                ASSERT_TRUE(it.hasNext()); // each side names at least one variable
                while (it.hasNext()) {
                    const QString name = it.next().captured(1);
                    EXPECT_EQ(name, name.toUpper());
                    EXPECT_TRUE(variables.contains(name)) << name.toStdString();
                }
                TExpressionParser parser;
                EXPECT_TRUE(parser.SetExpression(side));
                // Nothing is left over after substitution but numbers and arithmetic.
                static const QRegularExpression arithmetic(QStringLiteral("^[0-9.+\\-*/() ]+$"));
                EXPECT_TRUE(arithmetic.match(QString::fromLatin1(parser.ExpressionText())).hasMatch())
                    << parser.ExpressionText().toStdString();
            }
        }
        // Expression rules run over the calculation; the normative sets need none.
        if (set.kind == ComputationalCheck)
            EXPECT_GT(expressions, 0);
        else
            EXPECT_EQ(expressions, 0);
    }
}

TEST(ShippedRuleSets, EachSetSuitsItsKindAndRole) {
    for (const RuleSet& set : Sets) {
        SCOPED_TRACE(set.folder);
        const auto rules =
            TCheckRW::LoadRuleFile(Shipped + QString::fromUtf8(set.folder) + QString::fromUtf16(RuleFileName));
        ASSERT_TRUE(rules);
        QSet<QString> keys;
        for (int i = 0; i < rules->Count(); ++i) {
            const TCheckConfigItem& rule = *rules->Items(i);
            const QString& key = rule.CheckType;
            SCOPED_TRACE(key.toStdString());
            keys.insert(key);
            const bool computational = ComputationalKeys.contains(key) || !rule.Expression.isEmpty();
            EXPECT_EQ(computational, set.kind == ComputationalCheck);
            if (set.isTender) {
                EXPECT_FALSE(PricedKeys.contains(key));
            }
            if (PriceChangingKeys.contains(key) || !rule.Expression.isEmpty()) {
                EXPECT_TRUE(rule.MustRepear);
            }
        }
        // The core of each kind is there in both roles.
        std::vector<const char*> expected;
        if (set.kind == ComputationalCheck)
            expected = {"QDJAFHJ", "FBJAFHJ", "GCHZHJ"};
        else
            expected = {"FBFXQDBMKZ", "FBFXQDBMCD", "FBFXQDBMCF", "FBFXQDJLDWISNULL", "FBFXQDGCLKZ"};
        if (set.kind == ComputationalCheck && !set.isTender)
            expected.insert(expected.end(),
                            {"QDJAF", "DEJAF", "DESJ", "FBJAFControl", "DEQFXYFJC", "JBXXTBZZJ", "Expression22"});
        for (const char* k : expected)
            EXPECT_TRUE(keys.contains(QString::fromUtf8(k))) << k;
    }
}

namespace {

struct CliResult {
    int code;
    QByteArray out;
    QString err;
};

// Faults that a test can plant in the sample project.
struct Faults {
    bool itemAmount = false; // the item's 建安合价 is not 数量 × 建安单价
    bool taxSetting = false; // the fee-rate settings' tax differs from the norm's tax line
};

// Common outlines of a sound project.
struct Shape {
    bool measureSections = true; // the measures item stands in a section, or straight under the root
    bool otherItems = true;      // other items with a safety fee and a provisional sum, or none at all
};

// A priced single project with a civil-works item built up from one norm, a measures fee item, the
// summary, other items with a safety fee, sporadic work, the fee-rate settings with the fee page's
// selections, and the bid total in the basic information: clean under every shipped rule set.
class SampleProject : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(home);
        for (const char* folder : {"Rule", "RuleSpecial"})
            ASSERT_TRUE(ruvo::test::CopyFolder(Shipped + QString::fromUtf8(folder), home + QStringLiteral("/") + QString::fromUtf8(folder)));
    }

    CliResult Cli(QStringList args) {
        const ruvo::test::ProcessRun r = ruvo::test::RunCliRaw(home, args);
        return {r.code, r.out, QString::fromUtf8(r.err)};
    }

    // Makes the package `name` with the sample project and the faults asked for.
    QString MakePackage(const QString& name, const Faults& faults, const Shape& shape = {}) {
        const QString package = dir.file(name + QStringLiteral(".RD"));
        EXPECT_EQ(Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"),
                       package, QStringLiteral("--name"), QStringLiteral("青山水库"), QStringLiteral("--unit"),
                       QStringLiteral("青山县水利局"), QStringLiteral("--password"), QStringLiteral("pw")})
                      .code,
                  0);
        const QString work = dir.file(name);
        EXPECT_EQ(Cli({QStringLiteral("unpack"), package, QStringLiteral("-o"), work}).code, 0);
        QString dat;
        for (const QString& f : QDir(work).entryList({QStringLiteral("*.dat")}, QDir::Files))
            if (f != u"ATemp.dat")
                dat = QDir(work).filePath(f);
        EXPECT_FALSE(dat.isEmpty());
        const double total = FillTables(dat, faults, shape);
        {
            TRVXmlDataBase project(work + QStringLiteral("/ATemp.xml"));
            project.LoadXml();
            TDataItem& row = Append(project.JBXX());
            SetText(row, "项目名称", QStringLiteral("投标总价"));
            SetText(row, "内容", QString::number(total, 'f', 2));
            SetText(row, "引用号", QStringLiteral("YSST_GCHZ_HJ"));
            project.SaveAll();
        }
        {
            TIniFile fees(work + QStringLiteral("/FLSZ.ini"));
            const QString section = QStringLiteral("费率设置");
            fees.WriteString(section, QStringLiteral("工程性质"), QStringLiteral("枢纽工程"));
            fees.WriteString(section, QStringLiteral("工程类别"), QStringLiteral("一类工程"));
            fees.WriteString(section, QStringLiteral("施工地区"), QStringLiteral("市区"));
        }
        EXPECT_EQ(Cli({QStringLiteral("pack"), work, QStringLiteral("-o"), package, QStringLiteral("--kind"),
                       QStringLiteral("rd"), QStringLiteral("--role"), QStringLiteral("tender")})
                      .code,
                  0);
        return package;
    }

    // Fills the single project's table file; returns the bid total.
    static double FillTables(const QString& dat, const Faults& faults, const Shape& shape) {
        TRVDataBase db(dat);
        db.LoadAll();
        const auto boq = [&](TableId table, const char* kind, const char* code, const char* name, const char* unit,
                             double quantity, double price, double amount) -> TDataItem& {
            TDataItem& row = Append(*db.List(table));
            SetText(row, "类别", QString::fromUtf8(kind));
            SetText(row, "项目编码", QString::fromUtf8(code));
            SetText(row, "项目名称", QString::fromUtf8(name));
            SetText(row, "单位", QString::fromUtf8(unit));
            SetText(row, "计算公式", QString::number(quantity));
            SetNumber(row, "数量", quantity);
            SetNumber(row, "系数", 1);
            // New rows hold empty numbers; a priced row states every figure.
            for (const char* field : {"设备费单价", "设备费合价", "人工费", "材料费", "机械费", "其他费", "措施费",
                                      "规费", "管理费", "利润", "人工补差", "材料补差", "税金", "单价优惠",
                                      "建安单价上限", "建安单价下限", "设备费单价上限", "设备费单价下限"})
                SetNumber(row, field, 0);
            SetNumber(row, "建安单价", price);
            SetNumber(row, "建安合价", amount);
            return row;
        };
        // Civil works: 1000 m³ of excavation priced from a norm per 100 m³.
        boq(TableId::JZGC, "1", "", "建筑工程", "", 0, 0, 17900);
        boq(TableId::JZGC, "2", "", "土方工程", "", 0, 0, 17900);
        TDataItem& item =
            boq(TableId::JZGC, "8", "500101001001", "土方开挖", "m3", 1000, 17.90, faults.itemAmount ? 18000 : 17900);
        SetNumber(item, "建安单价上限", 19);
        SetNumber(item, "建安单价下限", 16);
        auto& norm = static_cast<TFBFXDataItem&>(
            boq(TableId::JZGC, "10", "10365", "1m3挖掘机挖装土", "100m3", 1, 1790.39, 1790.39));
        norm.SetInteger(norm.FieldNamed("取费类别"), 1);
        struct Part {
            const char* field;
            double value;
            const char* fee; // its fee line, if any
            const char* base;
            double rate;
        };
        for (const Part& p : {Part{"人工费", 300, nullptr, nullptr, 0}, Part{"材料费", 500, nullptr, nullptr, 0},
                              Part{"机械费", 600, nullptr, nullptr, 0}, Part{"措施费", 28, "措施费", "1400", 2},
                              Part{"管理费", 107.1, "管理费", "1428", 7.5}, Part{"利润", 107.46, "利润", "1535.1", 7},
                              Part{"税金", 147.83, "税金", "1642.557", 9}}) {
            SetNumber(norm, p.field, p.value);
            if (!p.fee)
                continue;
            TDataItem& line = Append(norm.DEQFList());
            SetText(line, "费用名称", QString::fromUtf8(p.fee));
            SetText(line, "计算公式", QString::fromUtf8(p.base));
            SetNumber(line, "费率", p.rate);
        }
        // Measures: two fee items, in a section or straight under the root.
        boq(TableId::CSXM, "1", "", "措施项目", "", 0, 0, 1000);
        if (shape.measureSections)
            boq(TableId::CSXM, "2", "", "施工导流工程", "", 0, 0, 1000);
        boq(TableId::CSXM, "9", "500301001001", "施工导流", "项", 1, 600, 600);
        boq(TableId::CSXM, "9", "500301002001", "施工交通", "项", 1, 400, 400);

        TDataItem& rates = Append(*db.List(TableId::FLSZ));
        SetText(rates, "费率名称", QStringLiteral("建筑工程"));
        rates.SetInteger(rates.FieldNamed("费率ID"), 1);
        for (const auto& [field, v] :
             {std::pair{"税金", faults.taxSetting ? 10.0 : 9.0}, std::pair{"利润", 7.0}, std::pair{"管理费", 7.5},
              std::pair{"规费", -1.0}, std::pair{"措施费上限", 3.0}, std::pair{"措施费下限", 1.0}})
            SetNumber(rates, field, v);

        const auto summary = [&](TableId table, const char* name, const char* key, int level, double amount) {
            TDataItem& row = Append(*db.List(table));
            SetText(row, "项目名称", QString::fromUtf8(name));
            SetText(row, "引用号", QString::fromUtf8(key));
            row.SetInteger(row.FieldNamed("Level"), level);
            SetNumber(row, "合计", amount);
            return &row;
        };
        // Other items: the safety fee is 2 % of the civil works; a provisional sum.
        const double safety = 17900 * 0.02, others = shape.otherItems ? safety + 2000 : 0;
        if (shape.otherItems) {
            summary(TableId::QTXM, "其他项目", "YSST_QTXM_HH", 0, others);
            TDataItem* fee = summary(TableId::QTXM, "安全生产措施费", "YSST_QTXM_AQSGF", 1, safety);
            SetText(*fee, "数量", QStringLiteral("JZBF.HJ"));
            SetText(*fee, "单位", QStringLiteral("%"));
            SetNumber(*fee, "单价", 2);
            summary(TableId::QTXM, "暂列金额", "", 1, 2000);
        }
        // Sporadic work: labour only.
        summary(TableId::LXXM, "零星工作项目", "YSST_LXGZ_HJ", 0, 500);
        summary(TableId::LXXM, "人工", "YSST_LXGZ_RG", 1, 500);
        summary(TableId::LXXM, "普工", "", 2, 500);

        const double total = 17900 + 1000 + others;
        summary(TableId::GCHZ, "工程总价", "YSST_GCHZ_HJ", 0, total);
        summary(TableId::GCHZ, "建筑工程", "YSST_JZBF_HJ", 1, 17900);
        summary(TableId::GCHZ, "机电设备及安装工程", "YSST_JDBF_HJ", 1, 0);
        summary(TableId::GCHZ, "金属结构设备及安装工程", "YSST_JSBF_HJ", 1, 0);
        summary(TableId::GCHZ, "措施项目", "YSST_LSBF_HJ", 1, 1000);
        summary(TableId::GCHZ, "其他项目", "YSST_QTXM_HJ", 1, others);
        db.SaveAll();
        return total;
    }

    // The findings of a check run by part, as "part/table/type value→calValue" texts.
    QStringList Check(const QString& package, const char* role, const char* kind, int expectedCode) {
        const CliResult r =
            Cli({QStringLiteral("check"), package, QStringLiteral("--role"), QString::fromUtf8(role),
                 QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("--kind"), QString::fromUtf8(kind),
                 QStringLiteral("--json"), QStringLiteral("--fail-on"), QStringLiteral("must-fix")});
        EXPECT_EQ(r.code, expectedCode) << r.err.toStdString() << r.out.toStdString();
        QStringList found;
        const QJsonArray parts = QJsonDocument::fromJson(r.out).array();
        EXPECT_EQ(parts.size(), 2); // the whole project, then its single project
        for (const QJsonValue& part : parts) {
            const QJsonObject tables = part.toObject().value(QStringLiteral("tables")).toObject();
            for (auto t = tables.begin(); t != tables.end(); ++t)
                for (const QJsonValue& f : t.value().toArray()) {
                    const QJsonObject o = f.toObject();
                    found << QStringLiteral("%1/%2/%3 %4→%5")
                                 .arg(part.toObject().value(QStringLiteral("part")).toString(), t.key(),
                                      o.value(QStringLiteral("checkType")).toString(),
                                      o.value(QStringLiteral("value")).toString(),
                                      o.value(QStringLiteral("calValue")).toString());
                }
        }
        return found;
    }

    ScratchDir dir;
    QString home = dir.file(QStringLiteral("home"));
};

} // namespace

TEST_F(SampleProject, PricedProjectIsCleanInBothKindsAndRoles) {
    const QString package = MakePackage(QStringLiteral("clean"), {});
    for (const char* role : {"tender", "bid"})
        for (const char* kind : {"computational", "normative"}) {
            SCOPED_TRACE(std::string(role) + " " + kind);
            const QStringList found = Check(package, role, kind, 0);
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        }
}

// A sound project passes every shipped set whatever its outline: measures without sections (the
// common case) and a project without other items must not be held up by a rule that sums rows
// that only some outlines have.
TEST_F(SampleProject, SoundProjectsOfEveryCommonShapeAreClean) {
    struct Case {
        const char* name;
        Shape shape;
    };
    const Case cases[] = {
        {"flat-measures", {false, true}},
        {"no-other-items", {true, false}},
        {"flat-measures-no-other-items", {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString package = MakePackage(QString::fromUtf8(c.name), {}, c.shape);
        for (const char* role : {"tender", "bid"})
            for (const char* kind : {"computational", "normative"}) {
                SCOPED_TRACE(std::string(role) + " " + kind);
                const QStringList found = Check(package, role, kind, 0);
                EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
            }
    }
}

// The expression rules still see a root that disagrees with its rows, in both outlines.
TEST_F(SampleProject, MeasuresTotalOffItsRowsIsFoundInEveryOutline) {
    for (const bool sections : {true, false}) {
        SCOPED_TRACE(sections ? "sectioned" : "flat");
        const QString name = sections ? QStringLiteral("off-sectioned") : QStringLiteral("off-flat");
        Shape shape;
        shape.measureSections = sections;
        const QString package = MakePackage(name, {}, shape);
        // Raise the measures root above its rows in the packed project.
        const QString work = dir.file(name + QStringLiteral("-edit"));
        ASSERT_EQ(Cli({QStringLiteral("unpack"), package, QStringLiteral("-o"), work}).code, 0);
        for (const QString& f : QDir(work).entryList({QStringLiteral("*.dat")}, QDir::Files)) {
            if (f == u"ATemp.dat")
                continue;
            TRVDataBase db(QDir(work).filePath(f));
            db.LoadAll();
            SetNumber(*db.List(TableId::CSXM)->Items(0), "建安合价", 1100);
            db.SaveAll();
        }
        ASSERT_EQ(Cli({QStringLiteral("pack"), work, QStringLiteral("-o"), package, QStringLiteral("--kind"),
                       QStringLiteral("rd"), QStringLiteral("--role"), QStringLiteral("tender")})
                      .code,
                  0);
        for (const char* role : {"tender", "bid"}) {
            SCOPED_TRACE(role);
            const QStringList found = Check(package, role, "computational", 3);
            const auto isRootFinding = [](const QString& f) { return f.endsWith(u"/LSBF/Expression7 1100→1000"); };
            EXPECT_EQ(std::count_if(found.begin(), found.end(), isRootFinding), 2) // both parts
                << found.join(u'\n').toStdString();
        }
    }
}

TEST_F(SampleProject, PlantedFaultsAreFound) {
    Faults faults;
    faults.itemAmount = true;
    faults.taxSetting = true;
    const QString package = MakePackage(QStringLiteral("faulty"), faults);
    // Every role finds the wrong amount; only the bidder's rules compare the fee rates. Both parts (the
    // whole project and its single project) check the same tables.
    const QStringList tender = Check(package, "tender", "computational", 3);
    ASSERT_EQ(tender.size(), 2) << tender.join(u'\n').toStdString();
    EXPECT_TRUE(tender[0].startsWith(u"基本信息/JZBF/QDJAFHJ 18000→17900"));
    EXPECT_TRUE(tender[1].endsWith(u"/JZBF/QDJAFHJ 18000→17900"));
    const QStringList bid = Check(package, "bid", "computational", 3);
    ASSERT_EQ(bid.size(), 4) << bid.join(u'\n').toStdString();
    for (int part : {0, 2}) {
        EXPECT_TRUE(bid[part].endsWith(u"/JZBF/QDJAFHJ 18000→17900")) << bid[part].toStdString();
        EXPECT_TRUE(bid[part + 1].endsWith(u"/JZBF/DEQFXYFJC 税金9→10")) << bid[part + 1].toStdString();
    }
    // The normative rules see nothing wrong with the same project.
    EXPECT_EQ(Check(package, "bid", "normative", 0), QStringList());
}
