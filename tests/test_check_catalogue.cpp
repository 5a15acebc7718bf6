// The built-in check catalogue: registration by key, the walk over the BOQ tables, the single-row
// checks of the BOQ tables and of ZYCL, and the repeat checks.

#include "calculator_manager.h"
#include "check_catalogue.h"
#include "check_catalogue_amounts.h"
#include "check_catalogue_limits.h"
#include "check_factory.h"
#include "check_fee_rates.h"
#include "expression_check.h"
#include "float_text.h"
#include "ichildd.h"
#include "sprj_data.h"
#include "support.h"
#include "tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <typeindex>

using namespace ruvo;
using ruvo::test::ScratchDir;

// Readable texts in failure messages.
namespace {

// Collects the findings in the order a check reports them, each with the module it was reported
// under. Tests read found by index, so the order of reporting is part of what they assert. The
// list grows across runs, so a test that runs several cases clears it between them.
struct Sink : ICheckResultSink {
    TCheckResultList found;
    // The shared pointer is moved into the list, which keeps the result readable after the check
    // that made it is gone. Run depends on this, because its check is a temporary destroyed at the
    // end of the statement.
    void AddResult(const QString& module, std::shared_ptr<TCheckResult> finding) override {
        found.push_back({module, std::move(finding)});
    }
};

void SetText(TDataItem& row, const char* caption, const QString& text) {
    row.SetText(caption, text);
}
void SetNumber(TDataItem& row, const char* caption, double v) {
    row.SetNumber(caption, v);
}

// Row kinds as stored in 类别.
const QString Section = QStringLiteral("2");
const QString Provisional = QStringLiteral("7");
const QString Item = QStringLiteral("8");
const QString ItemFee = QStringLiteral("9");
const QString Norm = QStringLiteral("10");
const QString NormFee = QStringLiteral("11");

// A single project's working copy with BOQ rows that pass every single-row check until a test
// changes them.
class Catalogue : public ::testing::Test {
public:
    // Called by the framework before each test, and again by the tests that loop over cases, which
    // then count rows from 1. Each call ends the life of the rows handed out before it, so
    // references taken earlier must not be used afterwards. It leaves sink and rule alone, so
    // callers clear sink.found themselves.
    void SetUp() override {
        // The old database goes first because the new one is opened on the same path. With the
        // assignment alone, the new object would be built while the old one still existed.
        db.reset();
        db = std::make_unique<TRVDataBase>(dir.file(QStringLiteral("ATemp1.dat")));
    }

    // Appends a row and returns a reference into the list. Tests hold such references while adding
    // more rows, so they rely on rows keeping their address as the list grows. The default code
    // and name are the same for each call, which makes two default items repeats of each other;
    // the tests of repeats therefore pass their own texts.
    TDataItem& AddBoq(TableId table, const QString& kind, const QString& code = QStringLiteral("500101001001"),
                      const QString& name = QStringLiteral("土方开挖")) {
        TDataList& list = *db->List(table);
        TDataItem& row = *list.Items(list.Add());
        SetText(row, "类别", kind);
        SetText(row, "项目编码", code);
        SetText(row, "项目名称", name);
        SetText(row, "单位", QStringLiteral("m3"));
        SetText(row, "计算公式", QStringLiteral("10"));
        SetNumber(row, "数量", 10);
        SetNumber(row, "系数", 1);
        // One positive price is enough for the checks that look at both prices, so 12.5 here lets
        // the plant price stay at 0. The amounts below are 0 and do not match 10 × 12.5 = 125, so
        // a test of the row amounts has to set them itself.
        SetNumber(row, "建安单价", 12.5);
        SetNumber(row, "设备费单价", 0);
        SetNumber(row, "建安合价", 0);
        SetNumber(row, "设备费合价", 0);
        return row;
    }

    // Quantity 1, price 5 and limit 0 make a row that passes each of the material checks. The code
    // and name are fixed because MainMaterialRows expects to read them back from the finding.
    TDataItem& AddMaterial(double quantity, double price, double limit) {
        TDataList& list = *db->List(TableId::ZYCL);
        TDataItem& row = *list.Items(list.Add());
        SetText(row, "编码", QStringLiteral("C001"));
        SetText(row, "材料名称", QStringLiteral("水泥"));
        SetNumber(row, "数量", quantity);
        SetNumber(row, "单价", price);
        SetNumber(row, "限价", limit);
        return row;
    }

    // Runs the check registered under `key` through the program's factory.
    void Run(const QString& key, bool isTender = false, const ProgressCallback& progress = {}) {
        // The rule belongs to the fixture and is filled in before the check is created from it.
        // Its description ends up in the messages: progress reads 正在 + description + [module]...,
        // and a failure reads 检查 + description + [module]出错！.
        rule.CheckType = key;
        rule.Description = QStringLiteral("检查项");
        TCheckContext context;
        context.results = &sink;
        context.isTender = isTender;
        // The context and the rule outlive the temporary check, which is destroyed at the end of
        // this statement. What remains of a run is the content of the sink and the values the
        // check wrote into the rows.
        CheckFactory().CreateCheck(key, rule, context)->Check(db.get(), progress);
    }

    // Runs the fee-rate check with the selections of `window`.
    void RunFeeRates(IChildD* window) {
        // Separate from Run because this check also needs the project window, which holds the
        // user's selections. A null window is allowed and stands for no selections. The fixture
        // does not own the window.
        rule.CheckType = QStringLiteral("DEQFXYFJC");
        rule.Description = QStringLiteral("取费费率");
        TCheckContext context;
        context.results = &sink;
        context.projectWindow = window;
        CheckFactory().CreateCheck(rule.CheckType, rule, context)->Check(db.get(), {});
    }

    // Members are destroyed in reverse order, so the database goes before the scratch directory
    // that holds its file. Declaring db ahead of dir would turn that round.
    ScratchDir dir;
    std::unique_ptr<TRVDataBase> db;
    TCheckConfigItem rule;
    Sink sink;
};

} // namespace

// Pins the keys, their order and the class behind each. A check added to the catalogue, removed
// from it or moved needs the same change in the table below.
TEST(CatalogueRegistration, KeysInOrderWithTheirClassesAheadOfExpressionRules) {
    struct Entry {
        const char* key;
        // A type_info cannot be copied, so the table keeps a type_index, which can be stored and
        // compared.
        std::type_index type;
    };
    // FBFXQDJLDWISNULL stands here twice, since the catalogue registers it twice with the same
    // class. Expression22 belongs to the catalogue in spite of its name: the program's factory has
    // to make TGCHZLSGCBJ for it, not a TExpression.
    const Entry entries[] = {
        {"JBXXTBZZJ", typeid(TJBXXTBZZJ)},
        {"FBFXFBMCCF", typeid(TFBFXFBMCCF)},
        {"FBFXFBMCKZ", typeid(TFBFXFBMCKZ)},
        {"FBFXQDBMCD", typeid(TFBFXQDBMCD)},
        {"FBFXQDBMKZ", typeid(TFBFXQDBMKZ)},
        {"FBFXQDBMCF", typeid(TFBFXQDBMCF)},
        {"FBFXQDMCKZ", typeid(TFBFXQDMCKZ)},
        {"FBFXQDGCLISNULL", typeid(TFBFXQDGCLISNULL)},
        {"FBFXQDGCLFZ", typeid(TFBFXQDGCLFZ)},
        {"FBFXQDJLDWISNULL", typeid(TFBFXQDJLDWISNULL)},
        {"FBFXDEBMKZ", typeid(TFBFXDEBMKZ)},
        {"FBFXDEMCKZ", typeid(TFBFXDEMCKZ)},
        {"FBFXDEDWKZ", typeid(TFBFXDEDWKZ)},
        {"FBFXDEJADJFZ", typeid(TFBFXDEJADJFZ)},
        {"FBFXDESBFFZ", typeid(TFBFXDESBFFZ)},
        {"FBFXDEXSKZ", typeid(TFBFXDEXSKZ)},
        {"FBFXDEXSFZ", typeid(TFBFXDEXSFZ)},
        {"FBFXDEGCLKZ", typeid(TFBFXDEGCLKZ)},
        {"FBFXDEGCLFZ", typeid(TFBFXDEGCLFZ)},
        {"FBFXQDJADJFZ", typeid(TFBFXQDJADJFZ)},
        {"FBFXQDSBFFZ", typeid(TFBFXQDSBFFZ)},
        {"RCJZYCLSLFZ", typeid(TRCJZYCLSLFZ)},
        {"RCJZYCLSLKZ", typeid(TRCJZYCLSLKZ)},
        {"RCJZYCLDJKZ", typeid(TRCJZYCLDJKZ)},
        {"RCJZYCLDJFZ", typeid(TRCJZYCLDJFZ)},
        {"RCJZYCLCLDJXYXJ", typeid(TRCJZYCLCLDJXYXJ)},
        {"RCJZYCLCLXJFZ", typeid(TRCJZYCLCLXJFZ)},
        {"FBSBFHJ", typeid(TFBSBFHJ)},
        {"FBJAFHJ", typeid(TFBJAFHJ)},
        {"FBSBFControl", typeid(TFBSBFControl)},
        {"FBJAFControl", typeid(TFBJAFControl)},
        {"FBFBSBFHJ", typeid(TFBFBSBFHJ)},
        {"FBFBJAFHJ", typeid(TFBFBJAFHJ)},
        {"GCHZHJ", typeid(TGCHZHJ)},
        {"QTXMHJ", typeid(TQTXMHJ)},
        {"LXXMHJ", typeid(TLXXMHJ)},
        {"QDSBFHJ", typeid(TQDSBFHJ)},
        {"QDJAFHJ", typeid(TQDJAFHJ)},
        {"QDSBF", typeid(TQDSBF)},
        {"QDJAF", typeid(TQDJAF)},
        {"DESBFHJ", typeid(TDESBFHJ)},
        {"DEJAFHJ", typeid(TDEJAFHJ)},
        {"DESBF", typeid(TDESBF)},
        {"DEJAF", typeid(TDEJAF)},
        {"DEDJYH", typeid(TDEDJYH)},
        {"DESJ", typeid(TDESJ)},
        {"DELR", typeid(TDELR)},
        {"DEGLF", typeid(TDEGLF)},
        {"DECSF", typeid(TDECSF)},
        {"DEQFXYFJC", typeid(TDEQFXYFJC)},
        {"Expression22", typeid(TGCHZLSGCBJ)},
        {"FBFXQDSXX", typeid(TFBFXQDSXX)},
        {"FBFXLXKZ", typeid(TFBFXLXKZ)},
        {"FBFXQDSXX2", typeid(TFBFXQDSXX2)},
        {"FBFXDEJASBDJFZ", typeid(TFBFXDEJASBDJFZ)},
        {"FBFXQDGCLKZ", typeid(TFBFXQDGCLKZ)},
        {"FBFXQDGCLKZ_QF", typeid(TFBFXQDGCLKZ_QF)},
        {"FBFXQDGCLKZ_FY", typeid(TFBFXQDGCLKZ_FY)},
        {"FBFXQDGCLKZ_ZG", typeid(TFBFXQDGCLKZ_ZG)},
        {"FBFXQDJLDWISNULL", typeid(TFBFXQDJLDWISNULL)},
        {"FBFXQDJLDWISNULL_FY", typeid(TFBFXQDJLDWISNULL_FY)},
        {"FBFXQDJLDWISNULL_QF", typeid(TFBFXQDJLDWISNULL_QF)},
        {"FBFXQDJLDWISNULL_ZG", typeid(TFBFXQDJLDWISNULL_ZG)},
    };
    // A factory of its own shows exactly what RegisterCatalogueChecks adds, free of the expression
    // rules the program's factory also holds.
    TCheckFactory own;
    RegisterCatalogueChecks(own);
    // Has to be fatal: the loop indexes Pairs() by the positions of the table, and a shorter list
    // would be read past its end.
    ASSERT_EQ(own.Pairs().size(), std::size(entries));
    TCheckConfigItem rule;
    const TCheckContext context;
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(entries[i].key);
        EXPECT_EQ(own.Pairs()[i].name, QString::fromUtf8(entries[i].key));
        const auto check = own.Pairs()[i].checkClass(rule, context);
        // Applied to a reference to a polymorphic class, typeid gives the class that was made.
        // Applied to the smart pointer it would give the pointer's type, whatever the pointer
        // holds.
        const TCheckBase& made = *check;
        EXPECT_EQ(std::type_index(typeid(made)), entries[i].type);
        // The program's factory makes the same class for the key.
        const auto standard = CheckFactory().CreateCheck(QString::fromUtf8(entries[i].key), rule, context);
        const TCheckBase& madeByKey = *standard;
        EXPECT_EQ(std::type_index(typeid(madeByKey)), entries[i].type);
    }
    // The catalogue comes before the expression rules.
    const auto& pairs = CheckFactory().Pairs();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs.front().name, QStringLiteral("JBXXTBZZJ"));
    EXPECT_TRUE(
        dynamic_cast<TExpression*>(CheckFactory().CreateCheck(QStringLiteral("Expression1"), rule, context).get()));
}

// Each single-row check of the BOQ tables: a row that passes, then the change that makes it fail,
// with the Value the finding carries.
TEST_F(Catalogue, SingleRowChecksOfTheBoqTables) {
    // An absent value and an empty one mean different things. Absent expects no finding; an empty
    // string expects one finding whose Value is empty, as for a blank name or unit.
    struct Case {
        const char* key;
        QString kind;
        std::function<void(TDataItem&)> change;
        std::optional<QString> value; // nothing: no finding
        bool isTender = false;
    };
    // The change runs long after this call returns, so the text is captured by copy. The caption
    // is kept as a bare pointer, which holds because callers pass string literals.
    const auto text = [](const char* caption, const QString& t) {
        return [caption, t](TDataItem& row) { SetText(row, caption, t); };
    };
    const auto number = [](const char* caption, double v) {
        return [caption, v](TDataItem& row) { SetNumber(row, caption, v); };
    };
    // For the cases in which the kind itself is under test and the default row needs no change.
    const auto none = [](TDataItem&) {};
    const QString empty;
    // Zero and negative are split differently between the checks. For norms, one key takes exactly
    // 0 and another takes negatives: factor −1 passes FBFXDEXSKZ and fails FBFXDEXSFZ, while
    // factor 0 does the reverse. The quantity checks of items, FBFXQDGCLKZ and its variants, take
    // whatever is not positive, so 0 and −1 both fail there. Most keys appear with a passing case
    // next to the failing one, either at the boundary or with a kind the check skips.
    const Case cases[] = {
        {"FBFXFBMCKZ", Section, text("项目名称", QStringLiteral("  ")), empty},
        {"FBFXFBMCKZ", Section, none, std::nullopt},
        {"FBFXFBMCKZ", Item, text("项目名称", empty), std::nullopt},
        {"FBFXQDBMKZ", Item, text("项目编码", QStringLiteral(" ")), empty},
        {"FBFXQDBMKZ", ItemFee, text("项目编码", empty), std::nullopt},
        {"FBFXQDMCKZ", Item, text("项目名称", empty), empty},
        {"FBFXQDMCKZ", ItemFee, text("项目名称", empty), empty},
        {"FBFXQDMCKZ", Norm, text("项目名称", empty), std::nullopt},
        {"FBFXQDGCLFZ", Item, number("数量", -0.5), QStringLiteral("-0.5")},
        {"FBFXQDGCLFZ", Item, number("数量", 0), std::nullopt},
        {"FBFXQDJLDWISNULL", Item, text("单位", QStringLiteral(" ")), empty},
        {"FBFXQDJLDWISNULL", ItemFee, text("单位", empty), std::nullopt},
        {"FBFXQDJLDWISNULL_QF", Item, text("单位", empty), empty},
        {"FBFXQDJLDWISNULL_QF", ItemFee, text("单位", empty), std::nullopt},
        {"FBFXQDJLDWISNULL_FY", ItemFee, text("单位", empty), empty},
        {"FBFXQDJLDWISNULL_FY", Item, text("单位", empty), std::nullopt},
        {"FBFXQDJLDWISNULL_ZG", Provisional, text("单位", empty), empty},
        {"FBFXQDJLDWISNULL_ZG", Item, text("单位", empty), std::nullopt},
        // Codes and units of norm fee lines count in the tendering role only.
        {"FBFXDEBMKZ", Norm, text("项目编码", empty), empty},
        {"FBFXDEBMKZ", NormFee, text("项目编码", empty), empty, true},
        {"FBFXDEBMKZ", NormFee, text("项目编码", empty), std::nullopt, false},
        {"FBFXDEDWKZ", Norm, text("单位", empty), empty, false},
        {"FBFXDEDWKZ", NormFee, text("单位", empty), empty, true},
        {"FBFXDEDWKZ", NormFee, text("单位", empty), std::nullopt, false},
        {"FBFXDEMCKZ", NormFee, text("项目名称", empty), empty},
        {"FBFXDEMCKZ", Item, text("项目名称", empty), std::nullopt},
        {"FBFXDEJADJFZ", Norm, number("建安单价", -1), QStringLiteral("-1")},
        {"FBFXDEJADJFZ", NormFee, number("建安单价", 0), std::nullopt},
        {"FBFXDESBFFZ", NormFee, number("设备费单价", -2.25), QStringLiteral("-2.25")},
        {"FBFXDESBFFZ", Item, number("设备费单价", -2.25), std::nullopt},
        {"FBFXDEXSKZ", Norm, number("系数", 0), QStringLiteral("0")},
        {"FBFXDEXSKZ", Norm, number("系数", -1), std::nullopt},
        {"FBFXDEXSFZ", Norm, number("系数", -1), QStringLiteral("-1")},
        {"FBFXDEXSFZ", Norm, number("系数", 0), std::nullopt},
        {"FBFXDEGCLKZ", NormFee, number("数量", 0), QStringLiteral("0")},
        {"FBFXDEGCLKZ", Norm, number("数量", 0.001), std::nullopt},
        {"FBFXDEGCLFZ", Norm, number("数量", -3), QStringLiteral("-3")},
        {"FBFXDEGCLFZ", Norm, number("数量", 0), std::nullopt},
        // Neither price positive.
        {"FBFXQDJADJFZ", Item, number("建安单价", 0), QStringLiteral("0")},
        {"FBFXQDJADJFZ", Provisional, number("建安单价", -4), QStringLiteral("-4")},
        {"FBFXQDJADJFZ", ItemFee,
         [](TDataItem& row) {
             // 0.01 on the plant side is enough: the check reports a row only when neither price
             // is positive.
             SetNumber(row, "建安单价", 0);
             SetNumber(row, "设备费单价", 0.01);
         },
         std::nullopt},
        {"FBFXQDJADJFZ", Norm, number("建安单价", 0), std::nullopt},
        {"FBFXDEJASBDJFZ", NormFee, number("建安单价", 0), QStringLiteral("0")},
        {"FBFXDEJASBDJFZ", Norm,
         [](TDataItem& row) {
             // The row passes although its 建安单价 is negative, because the plant price is positive.
             // FBFXDEJADJFZ, which looks at 建安单价 alone, would report the same −1.
             SetNumber(row, "建安单价", -1);
             SetNumber(row, "设备费单价", 3);
         },
         std::nullopt},
        {"FBFXDEJASBDJFZ", Item, number("建安单价", 0), std::nullopt},
        {"FBFXQDSBFFZ", ItemFee, number("设备费单价", -1), QStringLiteral("-1")},
        {"FBFXQDSBFFZ", Provisional, number("设备费单价", -1), std::nullopt},
        // Quantities that are not positive.
        {"FBFXQDGCLKZ", Item, number("数量", 0), QStringLiteral("0")},
        {"FBFXQDGCLKZ", ItemFee, number("数量", -1), QStringLiteral("-1")},
        {"FBFXQDGCLKZ", Provisional, number("数量", 0), QStringLiteral("0")},
        {"FBFXQDGCLKZ", Item, number("数量", 0.0001), std::nullopt},
        {"FBFXQDGCLKZ", Norm, number("数量", 0), std::nullopt},
        {"FBFXQDGCLKZ_QF", Item, number("数量", 0), QStringLiteral("0")},
        {"FBFXQDGCLKZ_QF", ItemFee, number("数量", 0), std::nullopt},
        {"FBFXQDGCLKZ_FY", ItemFee, number("数量", -1), QStringLiteral("-1")},
        {"FBFXQDGCLKZ_FY", Provisional, number("数量", 0), std::nullopt},
        {"FBFXQDGCLKZ_ZG", Provisional, number("数量", 0), QStringLiteral("0")},
        {"FBFXQDGCLKZ_ZG", Item, number("数量", 0), std::nullopt},
        // Kinds: every row whose 类别 names none of the eleven codes.
        {"FBFXLXKZ", QStringLiteral("12"), none, QStringLiteral("12")},
        {"FBFXLXKZ", QStringLiteral("X"), none, QStringLiteral("X")},
        {"FBFXLXKZ", empty, none, empty},
        {"FBFXLXKZ", QStringLiteral("1"), none, std::nullopt},
        {"FBFXLXKZ", NormFee, none, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " kind " + c.kind.toStdString() + (c.isTender ? " tender" : " bid"));
        SetUp();
        sink.found.clear();
        // Puts the row under test in second place. A check that reported the passing row as well
        // would give two findings, and one that mixed up the rows would give the wrong RowId.
        AddBoq(TableId::JZGC, Item); // a passing row first
        TDataItem& row = AddBoq(TableId::JZGC, c.kind);
        c.change(row);
        Run(QString::fromUtf8(c.key), c.isTender);
        if (!c.value) {
            EXPECT_TRUE(sink.found.empty());
            continue;
        }
        // Fatal, since the next lines read found[0].
        ASSERT_EQ(sink.found.size(), 1u);
        const TCheckResult& r = *sink.found[0].result;
        EXPECT_EQ(sink.found[0].module, QStringLiteral("JZBF"));
        EXPECT_EQ(r.CheckType, QString::fromUtf8(c.key));
        // RowId counts from 1 within the table, so the second row is 2.
        EXPECT_EQ(r.RowId, 2);
        // The result's TableId holds the identifier of the row, not that of a table. Together with
        // RowId it leads back to the row.
        EXPECT_EQ(r.TableId, GuidToString(row.Guid()));
        EXPECT_EQ(r.Value, *c.value);
        // CalValue is for checks that work out what a value should be. Single-row checks have
        // nothing to put there.
        EXPECT_EQ(r.CalValue, QString());
    }
}

// A code passes when it is exactly twelve digits. The failing cases are 11 digits, 13 digits,
// twelve characters with a letter or a dash among them, and an empty code, so this check also
// reports the blank codes that FBFXQDBMKZ looks for.
TEST_F(Catalogue, CodeFormatOfItems) {
    struct Case {
        QString code;
        bool passes;
    };
    const Case cases[] = {
        {QStringLiteral("500101001001"), true},  {QStringLiteral("50010100100"), false},
        {QStringLiteral("50010100100A"), false}, {QStringLiteral("5001010010011"), false},
        {QStringLiteral("5001-0100100"), false}, {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        SetUp();
        sink.found.clear();
        AddBoq(TableId::JDGC, Item, c.code);
        // The code "x" would fail the format, so a finding for this row would show up as a second
        // entry.
        AddBoq(TableId::JDGC, Norm, QStringLiteral("x")); // norms are not looked at
        Run(QStringLiteral("FBFXQDBMCD"));
        if (c.passes) {
            EXPECT_TRUE(sink.found.empty());
            continue;
        }
        ASSERT_EQ(sink.found.size(), 1u);
        EXPECT_EQ(sink.found[0].module, QStringLiteral("JDBF"));
        EXPECT_EQ(sink.found[0].result->Value, c.code);
    }
}

// The formula has to be a plain number other than zero, with blanks around it allowed, and the
// quantity must not be zero either. "2*3" fails beside a quantity of 6 although it works out to 6:
// the text is not evaluated.
TEST_F(Catalogue, QuantityFormulaOfItems) {
    struct Case {
        QString formula;
        double quantity;
        bool passes;
    };
    const Case cases[] = {
        {QStringLiteral("6"), 6, true},
        {QStringLiteral(" 2.5 "), 2.5, true},
        {QStringLiteral("2*3"), 6, false},
        {QStringLiteral("0"), 6, false},
        {QString(), 6, false},
        {QStringLiteral("6"), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        SetUp();
        sink.found.clear();
        TDataItem& row = AddBoq(TableId::CSXM, Item);
        SetText(row, "计算公式", c.formula);
        SetNumber(row, "数量", c.quantity);
        // It stands second and carries a formula that would fail, so the single finding with RowId
        // 1 shows that the item alone was read.
        TDataItem& fee = AddBoq(TableId::CSXM, ItemFee); // fee lines are not looked at
        SetText(fee, "计算公式", QStringLiteral("2*3"));
        Run(QStringLiteral("FBFXQDGCLISNULL"));
        if (c.passes) {
            EXPECT_TRUE(sink.found.empty());
            continue;
        }
        ASSERT_EQ(sink.found.size(), 1u);
        EXPECT_EQ(sink.found[0].module, QStringLiteral("LSBF"));
        EXPECT_EQ(sink.found[0].result->RowId, 1);
        EXPECT_EQ(sink.found[0].result->Value, QString());
    }
}

// The rows are added roughly from the last table to the first, so findings in the order JZBF,
// JDBF, JSBF, LSBF can only come from the order of the walk. The module names differ from the
// table names; CSXM, for example, reports as LSBF.
TEST_F(Catalogue, WalkGoesOverTheFourTablesInOrderWithProgress) {
    AddBoq(TableId::CSXM, Item, QString());
    AddBoq(TableId::JSGC, Item, QString());
    AddBoq(TableId::JSGC, Item);
    AddBoq(TableId::JDGC, Item, QString());
    AddBoq(TableId::JZGC, Item, QString());
    std::vector<std::tuple<int, int, QString>> calls;
    // Progress comes once per row, whether or not the row is reported. The first number is the
    // index of the row from 0 and the second is the last index, not the number of rows: a table
    // with one row gives (0, 0), and JSGC with two gives (0, 1) and (1, 1).
    Run(QStringLiteral("FBFXQDBMKZ"), false,
        [&](int index, int count, const QString& message) { calls.emplace_back(index, count, message); });
    ASSERT_EQ(sink.found.size(), 4u);
    const char* modules[] = {"JZBF", "JDBF", "JSBF", "LSBF"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sink.found[i].module, QString::fromUtf8(modules[i]));
    const std::vector<std::tuple<int, int, QString>> expected = {
        {0, 0, QStringLiteral("正在检查项[JZBF]...")}, {0, 0, QStringLiteral("正在检查项[JDBF]...")},
        {0, 1, QStringLiteral("正在检查项[JSBF]...")}, {1, 1, QStringLiteral("正在检查项[JSBF]...")},
        {0, 0, QStringLiteral("正在检查项[LSBF]...")},
    };
    EXPECT_EQ(calls, expected);

    // Without a database nothing happens.
    sink.found.clear();
    rule.CheckType = QStringLiteral("FBFXQDBMKZ");
    TCheckContext context;
    context.results = &sink;
    // Called directly because Run passes the fixture's database. The check has to return quietly
    // on null, without a finding or an exception.
    CheckFactory().CreateCheck(rule.CheckType, rule, context)->Check(nullptr, {});
    EXPECT_TRUE(sink.found.empty());
}

namespace {
// Fails on the second row it is shown.
class FailingWalk : public TBoqCheck {
public:
    using TBoqCheck::TBoqCheck;
    // Counts over all tables and is not reset between them. The test reads it afterwards to see
    // how far the walk came.
    int visited = 0;

protected:
    void Visit(const QString&, TDataItem&, const QString&) override {
        if (++visited == 2)
            throw std::runtime_error("broken row");
    }
};
} // namespace

// JZGC supplies the first visit and JDGC the second, which throws. The third and fourth rows would
// raise the counter if the walk went on in the same table or in the next one.
TEST_F(Catalogue, FailureInATableStopsTheWalkNamingTheModule) {
    AddBoq(TableId::JZGC, Item);
    AddBoq(TableId::JDGC, Item);
    AddBoq(TableId::JDGC, Item);
    AddBoq(TableId::JSGC, Item);
    rule.Description = QStringLiteral("清单编码");
    FailingWalk check(rule, TCheckContext{});
    try {
        // Visit throws a std::runtime_error, and what arrives here is an Error built from the
        // rule's description and the module. The text "broken row" is not part of its message.
        check.Check(db.get(), {});
        // FAIL records the failure and returns from the test, so a walk that does not throw skips
        // the assertions below.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("检查清单编码[JDBF]出错！"));
    }
    EXPECT_EQ(check.visited, 2); // JSGC never reached
}

// Each repeat gives two findings, one for the first row of that name and one for the repeat. Both
// carry the module and the untrimmed text of the repeat, so three rows of the same name give 2 + 2
// = 4 findings and the first row appears twice.
TEST_F(Catalogue, RepeatedSectionNames) {
    // Trimmed, letter case ignored, across tables; the first row is reported once for every repeat.
    TDataItem& first = AddBoq(TableId::JZGC, Section, QString(), QStringLiteral("土方工程"));
    AddBoq(TableId::JZGC, Item);
    TDataItem& second = AddBoq(TableId::JZGC, Section, QString(), QStringLiteral("土方工程 "));
    TDataItem& latin = AddBoq(TableId::JZGC, Section, QString(), QStringLiteral("Earth"));
    AddBoq(TableId::JZGC, Item, QString(), QStringLiteral("土方工程")); // items are not sections
    TDataItem& third = AddBoq(TableId::JDGC, Section, QString(), QStringLiteral(" 土方工程"));
    TDataItem& upper = AddBoq(TableId::CSXM, Section, QString(), QStringLiteral("EARTH"));
    Run(QStringLiteral("FBFXFBMCCF"));

    struct Expected {
        const char* module;
        const TDataItem* row;
        QString value;
    };
    // The trailing blank of the second row and the leading blank of the third come back in Value:
    // trimming serves the comparison only. The last pair shows the same for letter case, with
    // "EARTH" reported for the row that says "Earth".
    const Expected expected[] = {
        {"JZBF", &first, QStringLiteral("土方工程 ")}, {"JZBF", &second, QStringLiteral("土方工程 ")},
        {"JDBF", &first, QStringLiteral(" 土方工程")}, {"JDBF", &third, QStringLiteral(" 土方工程")},
        {"LSBF", &latin, QStringLiteral("EARTH")},     {"LSBF", &upper, QStringLiteral("EARTH")},
    };
    ASSERT_EQ(sink.found.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.found[i].module, QString::fromUtf8(expected[i].module));
        EXPECT_EQ(sink.found[i].result->TableId, GuidToString(expected[i].row->Guid()));
        // IndexInList counts from 0 and RowId from 1. The number belongs to the row's own table,
        // even when the finding stands under the module of a later one.
        EXPECT_EQ(sink.found[i].result->RowId, expected[i].row->IndexInList() + 1);
        EXPECT_EQ(sink.found[i].result->Value, expected[i].value);
    }
    EXPECT_EQ(sink.found[2].result->RowId, 1); // the JZGC row, reported under JDBF
}

// Codes are compared less loosely than section names. A code met first is remembered without its
// outer blanks, but a later code is looked up as it stands, so the outcome depends on which of two
// rows comes first. Letter case is ignored, and as with names each repeat reports the first row
// and itself with the text of the repeat.
TEST_F(Catalogue, RepeatedItemCodes) {
    TDataItem& first = AddBoq(TableId::JZGC, Item, QStringLiteral("500101001001"));
    // Its leading blank is dropped when it is remembered, so the plain 500101002001 further down
    // in CSXM matches it. The other way round, the padded code in JSGC does not match the plain
    // one remembered from JZGC.
    TDataItem& padded = AddBoq(TableId::JZGC, Item, QStringLiteral(" 500101002001"));
    AddBoq(TableId::JZGC, Item, QString());
    AddBoq(TableId::JZGC, ItemFee, QStringLiteral("500101001001")); // fee lines are not items
    TDataItem& again = AddBoq(TableId::JSGC, Item, QStringLiteral("500101001001"));
    AddBoq(TableId::JSGC, Item, QStringLiteral(" 500101001001")); // blanks never match
    AddBoq(TableId::JSGC, Item, QStringLiteral("  "));            // empty codes are never reported
    AddBoq(TableId::JSGC, Item, QString());
    TDataItem& trimmedMatch = AddBoq(TableId::CSXM, Item, QStringLiteral("500101002001"));
    TDataItem& letters = AddBoq(TableId::CSXM, Item, QStringLiteral("ab"));
    // "AB" matches the remembered "ab", and both findings carry "AB", the later spelling.
    TDataItem& lettersAgain = AddBoq(TableId::CSXM, Item, QStringLiteral("AB"));
    Run(QStringLiteral("FBFXQDBMCF"));

    struct Expected {
        const char* module;
        const TDataItem* row;
        QString value;
    };
    const Expected expected[] = {
        {"JSBF", &first, QStringLiteral("500101001001")},  {"JSBF", &again, QStringLiteral("500101001001")},
        {"LSBF", &padded, QStringLiteral("500101002001")}, {"LSBF", &trimmedMatch, QStringLiteral("500101002001")},
        {"LSBF", &letters, QStringLiteral("AB")},          {"LSBF", &lettersAgain, QStringLiteral("AB")},
    };
    ASSERT_EQ(sink.found.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.found[i].module, QString::fromUtf8(expected[i].module));
        EXPECT_EQ(sink.found[i].result->TableId, GuidToString(expected[i].row->Guid()));
        EXPECT_EQ(sink.found[i].result->Value, expected[i].value);
    }
}

// Zero and negative are separate keys here too: quantity −1 passes RCJZYCLSLKZ and 0 passes
// RCJZYCLSLFZ. The comparison of price and limit is strict, so 6 against 6 passes, while 5 against
// 6 gives a Value with both numbers, "5 < 6".
TEST_F(Catalogue, MainMaterialRows) {
    struct Case {
        const char* key;
        double quantity, price, limit;
        std::optional<QString> value;
    };
    const Case cases[] = {
        {"RCJZYCLSLFZ", -1, 5, 0, QStringLiteral("-1")},
        {"RCJZYCLSLFZ", 0, 5, 0, std::nullopt},
        {"RCJZYCLSLKZ", 0, 5, 0, QStringLiteral("0")},
        {"RCJZYCLSLKZ", -1, 5, 0, std::nullopt},
        {"RCJZYCLDJKZ", 1, 0, 0, QStringLiteral("0")},
        {"RCJZYCLDJKZ", 1, 0.01, 0, std::nullopt},
        {"RCJZYCLDJFZ", 1, -0.01, 0, QStringLiteral("-0.01")},
        {"RCJZYCLDJFZ", 1, 0, 0, std::nullopt},
        {"RCJZYCLCLDJXYXJ", 1, 5, 6, QStringLiteral("5 < 6")},
        {"RCJZYCLCLDJXYXJ", 1, 5, 0, std::nullopt},
        {"RCJZYCLCLDJXYXJ", 1, 6, 6, std::nullopt},
        {"RCJZYCLCLXJFZ", 1, 5, -2.5, QStringLiteral("-2.5")},
        {"RCJZYCLCLXJFZ", 1, 5, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.quantity) + " " + std::to_string(c.price) + " " +
                     std::to_string(c.limit));
        SetUp();
        sink.found.clear();
        // A passing row ahead of the one under test. Its code and name are the same as those of
        // the next row, so only the row identifier tells which of the two was reported.
        AddMaterial(1, 5, 0);
        const TDataItem& row = AddMaterial(c.quantity, c.price, c.limit);
        Run(QString::fromUtf8(c.key));
        if (!c.value) {
            EXPECT_TRUE(sink.found.empty());
            continue;
        }
        ASSERT_EQ(sink.found.size(), 1u);
        EXPECT_EQ(sink.found[0].module, QStringLiteral("ZYCL"));
        EXPECT_EQ(sink.found[0].result->Code, QStringLiteral("C001"));
        EXPECT_EQ(sink.found[0].result->Name, QStringLiteral("水泥"));
        EXPECT_EQ(sink.found[0].result->TableId, GuidToString(row.Guid()));
        EXPECT_EQ(sink.found[0].result->Value, *c.value);
    }
}

// The catalogue lists this key twice, but creating a check by key gives a single one. If both
// registrations ran for the rule, the row without a unit would be reported twice.
TEST_F(Catalogue, KeyRegisteredTwiceRunsOncePerRule) {
    AddBoq(TableId::JZGC, Item);
    SetText(*db->List(TableId::JZGC)->Items(0), "单位", QString());
    Run(QStringLiteral("FBFXQDJLDWISNULL"));
    EXPECT_EQ(sink.found.size(), 1u);
}

// Findings of the arithmetic checks: the row, the two texts, and the value written back.
namespace {
struct Found {
    const TDataItem* row;
    QString value, calValue;
};
// A failed ASSERT in here leaves only this helper, not the test that called it. Tests that index
// the findings themselves therefore check the size first. All findings passed in must belong to
// the one module, so a run over several tables is split before it is handed over.
void ExpectFindings(const TCheckResultList& found, const std::vector<Found>& expected, const QString& module) {
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].module, module);
        EXPECT_EQ(found[i].result->TableId, GuidToString(expected[i].row->Guid()));
        EXPECT_EQ(found[i].result->Value, expected[i].value);
        EXPECT_EQ(found[i].result->CalValue, expected[i].calValue);
    }
}
double NumberOf(const TDataItem& row, const char* caption) {
    return row.Number(caption);
}
} // namespace

// The result is never below 1 in these cases: no digits, a zero, a fraction and a number too large
// for int all give 1. ItemPriceFromItsNorms scales amounts by the number in front of the unit,
// where 1 changes nothing and 0 could not be a divisor.
TEST(LeadingNumber, WholeLeadingRunOrOne) {
    const std::pair<const char*, int> cases[] = {
        {"100m3", 100}, {"m3", 1}, {"10t", 10},         {"", 1}, {"0m", 1}, {"0.5m3", 1},
        {"1.5", 1},     {"7", 7},  {"99999999999m", 1}, // no whole number that fits
    };
    for (const auto& [unit, expected] : cases)
        EXPECT_EQ(LeadingNumber(QString::fromUtf8(unit)), expected) << unit;
}

// The expected amount is quantity × price. A row is reported and its amount overwritten when the
// two differ by more than 0.5: 10.5 against 1 × 10 stays as it is, while 9.4 is reported and
// becomes 10. A row that is within the allowance, or of a kind the check skips, keeps its stored
// amount.
TEST_F(Catalogue, RowAmountsAgainstQuantityTimesPrice) {
    struct Case {
        const char* key;
        QString kind;
        double quantity, price, amount;
        std::optional<std::pair<QString, QString>> finding;
        double written; // the amount afterwards
    };
    // The QD keys look at items and provisional sums, the DE keys at norms and their fee lines;
    // each key also has a kind it must skip. A negative product is taken as it comes: −1 × 3
    // writes −3.
    const Case cases[] = {
        {"QDJAFHJ", Item, 3, 33.3333, 100, std::nullopt, 100},
        {"QDJAFHJ", Item, 3, 33.3333, 100.6, std::pair{QStringLiteral("100.6"), QStringLiteral("99.9999")}, 99.9999},
        {"QDJAFHJ", ItemFee, 1, 10, 10.5, std::nullopt, 10.5},
        {"QDJAFHJ", Provisional, 1, 10, 9.4, std::pair{QStringLiteral("9.4"), QStringLiteral("10")}, 10},
        {"QDJAFHJ", Norm, 1, 10, 0, std::nullopt, 0},
        {"QDSBFHJ", Item, 2, 7, 0, std::pair{QStringLiteral("0"), QStringLiteral("14")}, 14},
        {"QDSBFHJ", NormFee, 2, 7, 0, std::nullopt, 0},
        {"DEJAFHJ", Norm, 4, 2.5, 11, std::pair{QStringLiteral("11"), QStringLiteral("10")}, 10},
        {"DEJAFHJ", NormFee, 4, 2.5, 10.5, std::nullopt, 10.5},
        {"DEJAFHJ", Item, 4, 2.5, 11, std::nullopt, 11},
        {"DESBFHJ", NormFee, -1, 3, 0, std::pair{QStringLiteral("0"), QStringLiteral("-3")}, -3},
        {"DESBFHJ", Provisional, -1, 3, 0, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // Tells the plant keys from the construction ones by their name and so picks the pair of
        // columns. A new key in the table has to follow the same naming.
        const bool plant = QByteArray(c.key).contains("SBF");
        const char* price = plant ? "设备费单价" : "建安单价";
        const char* amount = plant ? "设备费合价" : "建安合价";
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.amount));
        SetUp();
        sink.found.clear();
        TDataItem& row = AddBoq(TableId::JSGC, c.kind);
        SetNumber(row, "数量", c.quantity);
        SetNumber(row, price, c.price);
        SetNumber(row, amount, c.amount);
        // The other family's amount is not looked at.
        SetNumber(row, plant ? "建安合价" : "设备费合价", 12345);
        Run(QString::fromUtf8(c.key));
        if (c.finding)
            ExpectFindings(sink.found, {{&row, c.finding->first, c.finding->second}}, QStringLiteral("JSBF"));
        else
            EXPECT_TRUE(sink.found.empty());
        // Compared with a few units of rounding allowed, since 3 × 33.3333 need not give the same
        // double as the literal 99.9999.
        EXPECT_DOUBLE_EQ(NumberOf(row, amount), c.written);
    }
}

// A lowest section is one not followed directly by another section. Its amount is compared with
// the sum of the item rows below it, again with 0.5 allowed, and replaced when it is reported.
TEST_F(Catalogue, LowestSectionSums) {
    auto section = [&](TableId t, double amount) -> TDataItem& {
        TDataItem& row = AddBoq(t, Section);
        SetNumber(row, "设备费合价", amount);
        return row;
    };
    auto row = [&](TableId t, const QString& kind, double amount) { SetNumber(AddBoq(t, kind), "设备费合价", amount); };
    // The next row is a section as well, so this one is left alone although its 1 matches no sum.
    TDataItem& upper = section(TableId::JZGC, 1); // has sub-sections: not a lowest section
    // The items give 60 + 30 = 90 against the 100 stated. The norm's 999 between them belongs to
    // an item and is not added.
    TDataItem& first = section(TableId::JZGC, 100);
    row(TableId::JZGC, Item, 60);
    row(TableId::JZGC, Norm, 999);
    row(TableId::JZGC, Item, 30);
    // 90 + 10 = 100 against 99.6 is within the allowance. Had the norm fee line's 5 been added,
    // the sum would be 105 and the section would be reported.
    TDataItem& close = section(TableId::JZGC, 99.6); // 清费 and 暂 count, norms do not
    row(TableId::JZGC, ItemFee, 90);
    row(TableId::JZGC, NormFee, 5);
    row(TableId::JZGC, Provisional, 10);
    TDataItem& last = section(TableId::JZGC, 7); // the last group is checked after the last row
    row(TableId::JZGC, Item, 5);
    // Unlike the upper section in JZGC, this one has no section after it, so it is checked with a
    // sum of 0 and its 3 is replaced.
    TDataItem& empty = section(TableId::JDGC, 3);   // standing last, sum 0
    // 0.9 against 0.4 differs by exactly 0.5 and passes, which shows that the allowance includes
    // its bound.
    TDataItem& fresh = section(TableId::CSXM, 0.4); // groups start afresh with each table
    row(TableId::CSXM, Item, 0.9);
    Run(QStringLiteral("FBSBFHJ"));
    // Fatal, because the findings are picked out by index to hand them over one module at a time.
    ASSERT_EQ(sink.found.size(), 3u);
    ExpectFindings(
        {sink.found[0], sink.found[1]},
        {{&first, QStringLiteral("100"), QStringLiteral("90")}, {&last, QStringLiteral("7"), QStringLiteral("5")}},
        QStringLiteral("JZBF"));
    ExpectFindings({sink.found[2]}, {{&empty, QStringLiteral("3"), QStringLiteral("0")}}, QStringLiteral("JDBF"));
    EXPECT_EQ(NumberOf(first, "设备费合价"), 90);
    EXPECT_EQ(NumberOf(last, "设备费合价"), 5);
    EXPECT_EQ(NumberOf(empty, "设备费合价"), 0);
    // The sections that were not reported have to keep their amounts: the check writes only where
    // it also reports.
    EXPECT_EQ(NumberOf(upper, "设备费合价"), 1);
    EXPECT_EQ(NumberOf(close, "设备费合价"), 99.6);
    EXPECT_EQ(NumberOf(fresh, "设备费合价"), 0.4);

    // The construction family looks at 建安合价 only.
    sink.found.clear();
    Run(QStringLiteral("FBJAFHJ"));
    EXPECT_TRUE(sink.found.empty()); // every 建安合价 is 0
}

// The price of an item is the sum over its norms of amount × factor ÷ the number in the norm's
// unit, multiplied by the number in the item's own unit. Differences up to 0.5 pass, and a
// reported price is replaced by the calculated one.
TEST_F(Catalogue, ItemPriceFromItsNorms) {
    auto item = [&](const QString& unit, double price) -> TDataItem& {
        TDataItem& row = AddBoq(TableId::JZGC, Item);
        SetText(row, "单位", unit);
        SetNumber(row, "建安单价", price);
        return row;
    };
    auto norm = [&](const QString& kind, const QString& unit, double factor, double amount) {
        TDataItem& row = AddBoq(TableId::JZGC, kind);
        SetText(row, "单位", unit);
        SetNumber(row, "系数", factor);
        SetNumber(row, "建安合价", amount);
    };
    // The norms give 2 + 3 = 5 per m3, and the unit 100m3 makes that 500. The stored 500.5 is just
    // within the allowance.
    TDataItem& right = item(QStringLiteral("100m3"), 500.5);
    norm(Norm, QStringLiteral("m3"), 1, 2);
    norm(NormFee, QStringLiteral("m3"), 1, 3);
    // 30 × 2 ÷ 10 = 6 and 4 × 0.5 = 2 make 8 against the stored 10.
    TDataItem& wrong = item(QStringLiteral("m3"), 10);
    norm(Norm, QStringLiteral("10m3"), 2, 30); // 30 × 2 ÷ 10
    norm(Norm, QStringLiteral("m3"), 0.5, 4);  // 4 × 0.5
    // What follows an item without norms decides. Before a section it is compared with 0 and
    // reported; directly before another item, or as the last row of the table, it is left alone.
    TDataItem& bare = item(QStringLiteral("m3"), 8);
    AddBoq(TableId::JZGC, Section);
    TDataItem& directlyFollowed = item(QStringLiteral("m3"), 9);
    TDataItem& standingLast = item(QStringLiteral("m3"), 9);
    Run(QStringLiteral("QDJAF"));
    ExpectFindings(
        sink.found,
        {{&wrong, QStringLiteral("10"), QStringLiteral("8")}, {&bare, QStringLiteral("8"), QStringLiteral("0")}},
        QStringLiteral("JZBF"));
    EXPECT_EQ(NumberOf(right, "建安单价"), 500.5);
    EXPECT_EQ(NumberOf(wrong, "建安单价"), 8);
    EXPECT_EQ(NumberOf(bare, "建安单价"), 0);
    EXPECT_EQ(NumberOf(directlyFollowed, "建安单价"), 9);
    EXPECT_EQ(NumberOf(standingLast, "建安单价"), 9);

    // The plant family sums 设备费合价, all 0 here; only items with a price are reported.
    sink.found.clear();
    // Set only now, on a row the first run has already been over. 0.6 differs from the sum of 0 by
    // more than 0.5, so it is the smallest kind of price that is still reported.
    SetNumber(right, "设备费单价", 0.6);
    Run(QStringLiteral("QDSBF"));
    ExpectFindings(sink.found, {{&right, QStringLiteral("0.6"), QStringLiteral("0")}}, QStringLiteral("JZBF"));
}

// DESBF compares the plant price with the sum of the cost columns less 单价优惠, here 9. 9.5 is within
// the allowance and 9.6 is not. Norm fee lines are skipped, and so is a norm with price 0,
// although 0 is far from 9.
TEST_F(Catalogue, NormPriceFromItsCosts) {
    const char* parts[] = {"人工费", "材料费", "机械费",   "其他费",   "措施费", "规费",
                           "管理费", "利润",   "人工补差", "材料补差", "税金"};
    auto norm = [&](const QString& kind, double price) -> TDataItem& {
        TDataItem& row = AddBoq(TableId::JDGC, kind);
        // Each part is 1, so a column left out of the sum or counted twice would move the result
        // away from 9.
        for (const char* p : parts)
            SetNumber(row, p, 1);
        SetNumber(row, "单价优惠", 2); // cost sum 11 − 2 = 9
        SetNumber(row, "设备费单价", price);
        return row;
    };
    TDataItem& passes = norm(Norm, 9.5);
    TDataItem& fails = norm(Norm, 9.6);
    TDataItem& fee = norm(NormFee, 20);
    TDataItem& unpriced = norm(Norm, 0);
    Run(QStringLiteral("DESBF"));
    ExpectFindings(sink.found, {{&fails, QStringLiteral("9.6"), QStringLiteral("9")}}, QStringLiteral("JDBF"));
    EXPECT_EQ(NumberOf(fails, "设备费单价"), 9);
    EXPECT_EQ(NumberOf(passes, "设备费单价"), 9.5);
    EXPECT_EQ(NumberOf(fee, "设备费单价"), 20);
    EXPECT_EQ(NumberOf(unpriced, "设备费单价"), 0);
}

// A component of the norm is compared with base × rate ÷ 100 of the fee line of the matching name:
// 1000 × 9 ÷ 100 = 90, so 90.4 passes and 90.6 is reported and replaced by 90.
TEST_F(Catalogue, NormFeeComponentsAgainstTheirFeeLines) {
    struct Case {
        const char* key;
        const char* field;
        QString feeName;
        QString base;
        double rate, stored;
        std::optional<QString> expected; // CalValue of a finding
    };
    // Without a line of the name, or with a base that is no plain number such as "A*B", the
    // expected amount is 0. The stored 0.6 in those cases is just large enough to be reported. The
    // line's name is trimmed but has to match in full, so "税金2" does not count. For DEDJYH the
    // name differs from the column: the line 综合单价优惠 feeds 单价优惠.
    const Case cases[] = {
        {"DESJ", "税金", QStringLiteral("税金"), QStringLiteral("1000"), 9, 90.4, std::nullopt},
        {"DESJ", "税金", QStringLiteral("税金"), QStringLiteral("1000"), 9, 90.6, QStringLiteral("90")},
        {"DESJ", "税金", QStringLiteral(" 税金 "), QStringLiteral("1000"), 9, 90.6, QStringLiteral("90")},
        {"DESJ", "税金", QStringLiteral("税金2"), QStringLiteral("1000"), 9, 0.6, QStringLiteral("0")},
        {"DESJ", "税金", QStringLiteral("税金"), QStringLiteral("A*B"), 9, 0.6, QStringLiteral("0")},
        {"DELR", "利润", QStringLiteral("利润"), QStringLiteral("200"), 7, 0, QStringLiteral("14")},
        {"DEGLF", "管理费", QStringLiteral("管理费"), QStringLiteral("200"), 5, 10, std::nullopt},
        {"DECSF", "措施费", QStringLiteral("措施费"), QStringLiteral("300"), 2, 5, QStringLiteral("6")},
        {"DEDJYH", "单价优惠", QStringLiteral("综合单价优惠"), QStringLiteral("50"), 10, 0, QStringLiteral("5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.feeName.toStdString() + " " + std::to_string(c.stored));
        SetUp();
        sink.found.clear();
        // The fee lines hang on the BOQ row class, while AddBoq returns the base class. The cast
        // is unchecked and holds for rows of the BOQ tables only.
        auto& row = static_cast<TFBFXDataItem&>(AddBoq(TableId::JZGC, Norm));
        SetNumber(row, c.field, c.stored);
        // Stands first and would give 99999 × 50 ÷ 100 = 49999.5, so a check that took the first
        // line without looking at its name would be far off.
        TDataItem& other = *row.DEQFList().Items(row.DEQFList().Add());
        SetText(other, "费用名称", QStringLiteral("其他"));
        SetText(other, "计算公式", QStringLiteral("99999"));
        SetNumber(other, "费率", 50);
        TDataItem& line = *row.DEQFList().Items(row.DEQFList().Add());
        SetText(line, "费用名称", c.feeName);
        SetText(line, "计算公式", c.base);
        SetNumber(line, "费率", c.rate);
        Run(QString::fromUtf8(c.key));
        if (!c.expected) {
            EXPECT_TRUE(sink.found.empty());
            EXPECT_EQ(NumberOf(row, c.field), c.stored);
            continue;
        }
        ExpectFindings(sink.found, {{&row, FloatText(c.stored), *c.expected}}, QStringLiteral("JZBF"));
        // Both sides go through FloatText, so the comparison ignores differences too small to be
        // shown in the text.
        EXPECT_EQ(FloatText(NumberOf(row, c.field)), *c.expected);
    }
}

TEST_F(Catalogue, NormFeeLinesFoundPerRowAcrossTablesAndTheChecksOfARound) {
    // The checks of a round share what the round read of the lists: each row must find its own first
    // line of the name, in whichever table it stands.
    using Line = std::tuple<const char*, const char*, double>; // name, base, rate
    // 税金 and 利润 both start at 1. Each expected amount differs from that by at least 1, which is
    // above the allowance, so each row is reported once by each of the two checks.
    const auto norm = [&](TableId table, std::initializer_list<Line> lines) -> TDataItem& {
        auto& row = static_cast<TFBFXDataItem&>(AddBoq(table, Norm));
        SetNumber(row, "税金", 1);
        SetNumber(row, "利润", 1);
        for (const auto& [name, base, rate] : lines) {
            TDataItem& line = *row.DEQFList().Items(row.DEQFList().Add());
            SetText(line, "费用名称", QString::fromUtf8(name));
            SetText(line, "计算公式", QString::fromUtf8(base));
            SetNumber(line, "费率", rate);
        }
        return row;
    };
    // The first 税金 line counts: 100 × 10 ÷ 100 = 10, not the 499.5 of the second. 利润 gives 40 × 5
    // ÷ 100 = 2.
    TDataItem& a = norm(TableId::JZGC, {{"税金", "100", 10}, {"税金", "999", 50}, {"利润", "40", 5}});
    // An item between the norms makes the position of a row in the table differ from its position
    // among the norms, so an index that mixed the two would pair rows with the wrong lines.
    AddBoq(TableId::JZGC, Item);
    TDataItem& b = norm(TableId::JZGC, {{"其他", "1", 1}, {" 税金", "200", 10}});
    // Has no fee lines at all. Both components have to become 0, not take over the amounts of the
    // row before or after it.
    TDataItem& c = norm(TableId::JZGC, {});
    // Here 利润 stands ahead of 税金, and the table is another one. 300 × 10 ÷ 100 = 30 and 50 × 10 ÷
    // 100 = 5.
    TDataItem& d = norm(TableId::JDGC, {{"利润", "300", 10}, {"税金", "50", 10}});
    // Declared outside the loop so that both checks get the same index: the second runs on what
    // the first has already read. The context holds only a pointer, so the index has to outlive
    // the checks.
    TRoundIndex round;
    for (const char* key : {"DESJ", "DELR"}) {
        rule.CheckType = QString::fromLatin1(key);
        TCheckContext context;
        context.results = &sink;
        context.round = &round;
        CheckFactory().CreateCheck(rule.CheckType, rule, context)->Check(db.get(), {});
    }
    const auto written = [](const TDataItem& row, const char* field) { return FloatText(NumberOf(row, field)); };
    EXPECT_EQ(written(a, "税金"), QStringLiteral("10"));
    EXPECT_EQ(written(b, "税金"), QStringLiteral("20"));
    EXPECT_EQ(written(c, "税金"), QStringLiteral("0"));
    EXPECT_EQ(written(d, "税金"), QStringLiteral("5"));
    EXPECT_EQ(written(a, "利润"), QStringLiteral("2"));
    EXPECT_EQ(written(b, "利润"), QStringLiteral("0"));
    EXPECT_EQ(written(c, "利润"), QStringLiteral("0"));
    EXPECT_EQ(written(d, "利润"), QStringLiteral("30"));
    EXPECT_EQ(sink.found.size(), 8u); // every row held 1 where its line gives another amount
}

// A limit of 0 means that there is none: price 50 with both limits at 0 passes. Above the upper
// limit about 0.01 is allowed, so 100.009 against 100 passes and 100.02 does not. The lower limit
// has to be exceeded by more than the allowance, so 100 and 100.005 against 100 are reported and
// 100.02 passes.
TEST_F(Catalogue, PriceLimitsWithTolerance) {
    struct Case {
        const char* key;
        TableId table;
        QString kind;
        double price, upper, lower;
        std::vector<QString> calValues; // one per finding
    };
    // With 200 between an upper limit of 100 and a lower one of 300 both are broken, and two
    // findings come, the upper limit first. FBSBFControl reports in JDGC and JSGC but stays silent
    // in JZGC and CSXM with the same numbers. Norms are skipped.
    const Case cases[] = {
        {"FBJAFControl", TableId::JZGC, Item, 100.5, 100, 0, {QStringLiteral("100")}},
        {"FBJAFControl", TableId::JZGC, Item, 100.009, 100, 0, {}},
        {"FBJAFControl", TableId::JZGC, Item, 100.005, 100, 0, {}},
        {"FBJAFControl", TableId::CSXM, ItemFee, 100.02, 100, 0, {QStringLiteral("100")}},
        {"FBJAFControl", TableId::JZGC, Item, 100, 0, 100, {QStringLiteral("100")}},
        {"FBJAFControl", TableId::JZGC, Item, 100.005, 0, 100, {QStringLiteral("100")}},
        {"FBJAFControl", TableId::JZGC, Item, 100.02, 0, 100, {}},
        {"FBJAFControl", TableId::JZGC, Item, 99.995, 0, 100, {QStringLiteral("100")}},
        {"FBJAFControl", TableId::JZGC, Item, 99.98, 0, 100, {QStringLiteral("100")}},
        {"FBJAFControl", TableId::JZGC, Item, 50, 0, 0, {}},
        {"FBJAFControl", TableId::JZGC, Norm, 200, 100, 0, {}},
        {"FBJAFControl", TableId::JZGC, Item, 200, 100, 300, {QStringLiteral("100"), QStringLiteral("300")}},
        {"FBSBFControl", TableId::JDGC, Item, 200, 100, 0, {QStringLiteral("100")}},
        {"FBSBFControl", TableId::JSGC, ItemFee, 5, 0, 10, {QStringLiteral("10")}},
        {"FBSBFControl", TableId::JZGC, Item, 200, 100, 0, {}},
        {"FBSBFControl", TableId::CSXM, Item, 200, 100, 0, {}},
    };
    for (const Case& c : cases) {
        const bool plant = QByteArray(c.key) == "FBSBFControl";
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.price));
        SetUp();
        sink.found.clear();
        TDataItem& row = AddBoq(c.table, c.kind);
        SetNumber(row, plant ? "设备费单价" : "建安单价", c.price);
        SetNumber(row, plant ? "设备费单价上限" : "建安单价上限", c.upper);
        SetNumber(row, plant ? "设备费单价下限" : "建安单价下限", c.lower);
        // The other family's limits are not looked at.
        SetNumber(row, plant ? "建安单价上限" : "设备费单价上限", 0.001);
        // Prices here lie between 0.001 and 1e9, so if the check read the columns of the other
        // family it would break both limits and add findings.
        SetNumber(row, plant ? "建安单价下限" : "设备费单价下限", 1e9);
        Run(QString::fromUtf8(c.key));
        // Fatal, because the loop below reads the findings by the positions of the expected list.
        ASSERT_EQ(sink.found.size(), c.calValues.size());
        for (std::size_t i = 0; i < c.calValues.size(); ++i) {
            EXPECT_EQ(sink.found[i].result->Value, FloatText(c.price));
            EXPECT_EQ(sink.found[i].result->CalValue, c.calValues[i]);
        }
    }
}

// The comparison is strict and exact: a price equal to both limits passes, and 100.001 against 100
// does not. Again a limit of 0 is not applied, so a plant price of −4 without limits passes. Fee
// lines of items are skipped.
TEST_F(Catalogue, PriceLimitsWithoutTolerance) {
    struct Case {
        QString kind;
        double price, upper, lower, plant, plantUpper, plantLower;
        bool found;
    };
    const Case cases[] = {
        {Item, 100, 100, 100, 5, 5, 5, false},      {Item, 100.001, 100, 0, 0, 0, 0, true},
        {Item, 99.999, 0, 100, 0, 0, 0, true},      {Item, 100, 0, 0, 6, 5, 0, true},
        {Item, 100, 0, 0, 4, 0, 5, true},           {Item, 100, 0, 0, -4, 0, 0, false},
        {ItemFee, 100.001, 100, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.price) + " " + std::to_string(c.plant));
        SetUp();
        sink.found.clear();
        TDataItem& row = AddBoq(TableId::JDGC, c.kind);
        SetNumber(row, "建安单价", c.price);
        SetNumber(row, "建安单价上限", c.upper);
        SetNumber(row, "建安单价下限", c.lower);
        SetNumber(row, "设备费单价", c.plant);
        SetNumber(row, "设备费单价上限", c.plantUpper);
        SetNumber(row, "设备费单价下限", c.plantLower);
        Run(QStringLiteral("FBFXQDSXX"));
        if (!c.found) {
            EXPECT_TRUE(sink.found.empty());
            continue;
        }
        // A row gives one finding, whichever of its two prices is out of bounds. Value is the 建安单价
        // even then: plant price 6 above 5 is reported with "100". CalValue stays empty.
        ExpectFindings(sink.found, {{&row, FloatText(c.price), QString()}}, QStringLiteral("JDBF"));
    }
}

// The deviation is (price − upper limit) ÷ upper limit, compared with the upward and the downward
// float from the basic information. 105 against 100 is exactly 0.05 and passes; 105.01 is
// reported. The two prices are judged separately, so one row can give two findings.
TEST_F(Catalogue, DeviationFromTheUpperLimitAgainstTheFloats) {
    struct Case {
        QString up, down;
        double price, upper, plant, plantUpper;
        std::vector<QString> values;
    };
    // A float that is empty, no number or 0 switches its direction off, so 50 against 100 passes
    // with the upward float alone. An upper limit of 0 drops that price from the comparison: 120
    // is ignored there, while plant price 20 against 10 is reported.
    const Case cases[] = {
        {QStringLiteral("0.05"), QString(), 105, 100, 0, 0, {}},
        {QStringLiteral("0.05"), QString(), 105.01, 100, 0, 0, {QStringLiteral("105.01")}},
        {QStringLiteral("0.05"), QString(), 50, 100, 0, 0, {}}, // no downward float
        {QString(), QStringLiteral("0.05"), 95, 100, 0, 0, {}},
        {QString(), QStringLiteral("0.05"), 94.99, 100, 0, 0, {QStringLiteral("94.99")}},
        {QStringLiteral("0.05"), QStringLiteral("0.05"), 120, 0, 20, 10, {QStringLiteral("20")}},
        {QStringLiteral("0.05"), QStringLiteral("0.05"), 200, 100, 1, 10, {QStringLiteral("200"), QStringLiteral("1")}},
        {QStringLiteral("x"), QStringLiteral("0"), 200, 100, 0, 0, {}}, // no floats: nothing checked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up.toStdString() + "/" + c.down.toStdString() + " " + std::to_string(c.price));
        SetUp();
        sink.found.clear();
        TDataList& basic = *db->GetBasicInfo();
        auto info = [&](const QString& key, const QString& content) {
            TDataItem& row = *basic.Items(basic.Add());
            SetText(row, "引用号", key);
            SetText(row, "内容", content);
        };
        info(QStringLiteral("JBXX_ZB_SF"), QStringLiteral("0.9")); // the last row of a key wins
        // Same key in small letters, so the lookup has to ignore case and take the later row. With
        // the 0.9 of the row before, 105.01 would be far inside the float and the second case
        // would find nothing.
        info(QStringLiteral("jbxx_zb_sf"), c.up);
        info(QStringLiteral("JBXX_ZB_XF"), c.down);
        TDataItem& row = AddBoq(TableId::JZGC, Item);
        SetNumber(row, "建安单价", c.price);
        SetNumber(row, "建安单价上限", c.upper);
        SetNumber(row, "设备费单价", c.plant);
        SetNumber(row, "设备费单价上限", c.plantUpper);
        // The default price of 12.5 against a limit of 1 is a deviation of 11.5, well past each
        // float used here, so a finding would appear if the row were read.
        SetNumber(AddBoq(TableId::JZGC, ItemFee), "建安单价上限", 1); // fee lines are not looked at
        Run(QStringLiteral("FBFXQDSXX2"));
        ASSERT_EQ(sink.found.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(sink.found[i].result->Value, c.values[i]);
            EXPECT_EQ(sink.found[i].result->TableId, GuidToString(row.Guid()));
        }
    }
}

// The number in 类别 serves as the level. A section is compared with the sum of the sections exactly
// one level below it, with the same 0.5 allowed, and corrected when it is reported. Sections
// without such children are left to the check of the lowest sections.
TEST_F(Catalogue, UpperSectionSums) {
    auto add = [&](TableId t, const QString& kind, double amount) -> TDataItem& {
        TDataItem& row = AddBoq(t, kind);
        SetNumber(row, "建安合价", amount);
        return row;
    };
    // 40 + 50 = 90 against 100. The two items of 1000 lie between the level-3 sections and must
    // not enter the sum.
    TDataItem& upper = add(TableId::JZGC, QStringLiteral("2"), 100);
    add(TableId::JZGC, QStringLiteral("3"), 40);
    add(TableId::JZGC, Item, 1000); // not one level below
    add(TableId::JZGC, QStringLiteral("3"), 50);
    add(TableId::JZGC, Item, 1000);
    TDataItem& lowest = add(TableId::JZGC, QStringLiteral("2"), 7); // closes the group, itself lowest
    add(TableId::JZGC, Item, 7);
    // Three levels: the level-2 group is replaced by the level-3 one before it closes.
    TDataItem& top = add(TableId::JDGC, QStringLiteral("2"), 1);
    // 5 + 3.6 = 8.6 against 9.2 differs by 0.6 and is reported. Its group opens while that of top
    // is still unfinished and takes its place, which is why top keeps its 1 although its only
    // child states 9.2.
    TDataItem& middle = add(TableId::JDGC, QStringLiteral("3"), 9.2);
    add(TableId::JDGC, QStringLiteral("4"), 5);
    add(TableId::JDGC, Item, 5);
    add(TableId::JDGC, QStringLiteral("4"), 3.6);
    add(TableId::JDGC, Item, 3.6); // the group is still open after the last row
    Run(QStringLiteral("FBFBJAFHJ"));
    ASSERT_EQ(sink.found.size(), 2u);
    ExpectFindings({sink.found[0]}, {{&upper, QStringLiteral("100"), QStringLiteral("90")}}, QStringLiteral("JZBF"));
    ExpectFindings({sink.found[1]}, {{&middle, QStringLiteral("9.2"), QStringLiteral("8.6")}}, QStringLiteral("JDBF"));
    EXPECT_EQ(NumberOf(upper, "建安合价"), 90);
    EXPECT_EQ(NumberOf(middle, "建安合价"), 8.6);
    EXPECT_EQ(NumberOf(lowest, "建安合价"), 7);
    EXPECT_EQ(NumberOf(top, "建安合价"), 1);

    // A 类别 that is no whole number inside an open group stops the walk of the table.
    SetUp();
    sink.found.clear();
    add(TableId::JSGC, QStringLiteral("2"), 1);
    // Keeps the group of the level-2 row open, so the next row has to be read as a level. Its kind
    // cannot be, and the conversion fails.
    add(TableId::JSGC, QStringLiteral("3"), 1);
    add(TableId::JSGC, QStringLiteral("清"), 1);
    try {
        Run(QStringLiteral("FBFBSBFHJ"));
        FAIL() << "no error";
    } catch (const Error& e) {
        // 检查 appears twice because Run uses 检查项 as the description and the message puts its own 检查
        // in front.
        EXPECT_EQ(e.Message(), QStringLiteral("检查检查项[JSBF]出错！"));
    }
}

// The stated total is compared with the sum of the level-1 rows other than total rows: 100 + 50 =
// 150. The level-2 row of 30 is already part of a row above it and would count twice.
TEST_F(Catalogue, PartTotals) {
    struct Case {
        const char* key;
        TableId table;
        const char* totalKey;
        const char* module;
    };
    const Case cases[] = {
        {"GCHZHJ", TableId::GCHZ, "YSST_GCHZ_HJ", "GCHZ"},
        {"QTXMHJ", TableId::QTXM, "YSST_QTXM_HH", "QTXM"},
        {"LXXMHJ", TableId::LXXM, "YSST_LXGZ_HJ", "LXGZ"},
    };
    for (const Case& c : cases) {
        // One value on the mark, one within a millionth, one just outside it and a zero. A stated
        // total of 0 is compared like any other and reported.
        for (const double stated : {150.0, 150.0000009, 150.000002, 0.0}) {
            SCOPED_TRACE(std::string(c.key) + " " + std::to_string(stated));
            SetUp();
            sink.found.clear();
            TDataList& list = *db->List(c.table);
            auto add = [&](const QString& key, int level, double total) -> TDataItem& {
                TDataItem& row = *list.Items(list.Add());
                SetText(row, "引用号", key);
                row.SetInteger(row.FieldNamed("Level"), level);
                SetNumber(row, "合计", total);
                return row;
            };
            // Would show in two ways if handled wrongly: as the stated total 999, or as 999 too
            // much in the sum.
            add(QString::fromUtf8(c.totalKey), 1, 999); // replaced by the later total row
            add(QStringLiteral("A"), 1, 100);
            add(QStringLiteral("B"), 2, 30);
            add(QStringLiteral("C"), 1, 50);
            TDataItem& total = add(QString::fromUtf8(c.totalKey), 1, stated);
            Run(QString::fromUtf8(c.key));
            // Repeats the allowance of the checks, so a change to it there needs the same change
            // here.
            if (std::fabs(stated - 150) <= 0.000001) {
                EXPECT_TRUE(sink.found.empty());
                continue;
            }
            ExpectFindings(sink.found, {{&total, FloatText(stated), QStringLiteral("150")}},
                           QString::fromUtf8(c.module));
        }
    }
    // Without a total row nothing is reported.
    SetUp();
    sink.found.clear();
    // The level-1 row gives a sum of 5, but without a row holding the total's key there is nothing
    // to compare it with and no row to report.
    TDataList& gchz = *db->List(TableId::GCHZ);
    TDataItem& row = *gchz.Items(gchz.Add());
    row.SetInteger(row.FieldNamed("Level"), 1);
    SetNumber(row, "合计", 5);
    Run(QStringLiteral("GCHZHJ"));
    EXPECT_TRUE(sink.found.empty());
}

// The limit is one tenth of the civil works: with 1000, measures of 100 pass and 100.5 are
// reported with CalValue 100. Both figures come from the variables of the calculator, not from the
// table.
TEST_F(Catalogue, MeasuresShareOfTheCivilWorks) {
    TDataList& gchz = *db->List(TableId::GCHZ);
    // Stands outside the loop and is shared by the cases, so SetUp must not be called between
    // them. The variable carries this row and its identifier, and from there the finding gets its
    // place.
    TDataItem& measuresRow = *gchz.Items(gchz.Add());
    SetText(measuresRow, "序号", QStringLiteral("4"));
    struct Case {
        // Absent and zero are different cases. With civil works of 0 the limit is 0 and even 0.01
        // is reported; if either variable is absent there is no comparison.
        std::optional<double> civil, measures;
        bool found;
    };
    const Case cases[] = {
        {1000, 100, false},         {1000, 100.5, true},         {0, 0.01, true},
        {std::nullopt, 100, false}, {1000, std::nullopt, false},
    };
    for (const Case& c : cases) {
        TCalculatorManger calc;
        // Leaves the calculator with only the variables of the case, so an absent one is really
        // absent.
        calc.Variables().clear();
        if (c.civil)
            calc.AddVariable(QStringLiteral("GCHZ"), QStringLiteral("GCHZ.JZBFHJ"), FloatText(*c.civil), nullptr,
                             TGuid{});
        if (c.measures)
            calc.AddVariable(QStringLiteral("GCHZ"), QStringLiteral("GCHZ.LSBFHJ"), FloatText(*c.measures),
                             &measuresRow, measuresRow.Guid());
        sink.found.clear();
        rule.CheckType = QStringLiteral("Expression22");
        TCheckContext context;
        context.results = &sink;
        context.calculator = &calc;
        CheckFactory().CreateCheck(rule.CheckType, rule, context)->Check(db.get(), {});
        if (!c.found) {
            EXPECT_TRUE(sink.found.empty());
            continue;
        }
        ExpectFindings(sink.found, {{&measuresRow, FloatText(*c.measures), FloatText(0.1 * *c.civil)}},
                       QStringLiteral("GCHZ"));
    }
}

// The total stated in the basic information has to match the sum of the totals of the single
// projects, 100 + 50.5 = 150.5, within a millionth.
TEST_F(Catalogue, BidTotalAgainstTheSingleProjects) {
    // Two single projects with their own databases; the second holds its total after another row.
    TSPrjList projects;
    const double totals[] = {100, 50.5};
    for (int i = 0; i < 2; ++i) {
        projects.push_back(std::make_unique<TSPrjData>(nullptr, false, i, dir.file(QStringLiteral("sp%1.dat").arg(i)),
                                                       QStringLiteral("单项%1").arg(i), QString(), QString()));
        TDataList& gchz = *projects.back()->DataBase().List(TableId::GCHZ);
        if (i == 1) {
            TDataItem& other = *gchz.Items(gchz.Add());
            SetText(other, "引用号", QStringLiteral("YSST_JZBF_HJ"));
            SetNumber(other, "合计", 1000);
        }
        // The 7 in the second total row must not be used. The first row of the key counts here,
        // while in PartTotals the last one does, so a lookup shared by the two would have to keep
        // them apart.
        for (const double t : {totals[i], 7.0}) { // the first total row counts
            TDataItem& row = *gchz.Items(gchz.Add());
            SetText(row, "引用号", QStringLiteral("YSST_GCHZ_HJ"));
            SetNumber(row, "合计", t);
        }
    }
    // The working copy's own GCHZ is not part of the sum.
    TDataList& ownGchz = *db->List(TableId::GCHZ);
    SetText(*ownGchz.Items(ownGchz.Add()), "引用号", QStringLiteral("YSST_GCHZ_HJ"));

    struct Case {
        QString stated;
        bool withProjects;
        std::optional<QString> value;
    };
    // A text that is no number counts as 0 and is reported with Value "0". With an empty list of
    // projects the stated 150 is not compared at all, instead of being measured against a sum of
    // 0.
    const Case cases[] = {
        {QStringLiteral("150.5"), true, std::nullopt},
        {QStringLiteral("150.5000009"), true, std::nullopt},
        {QStringLiteral("150.500002"), true, QStringLiteral("150.500002")},
        {QStringLiteral("150"), true, QStringLiteral("150")},
        {QStringLiteral("壹佰"), true, QStringLiteral("0")},
        {QStringLiteral("150"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stated.toStdString());
        TDataList& basic = *db->GetBasicInfo();
        // Clears the rows instead of calling SetUp, which would replace the database and with it
        // the GCHZ row added above.
        basic.Clear();
        TDataItem& name = *basic.Items(basic.Add());
        SetText(name, "引用号", QStringLiteral("JBXX_GCMC"));
        TDataItem& total = *basic.Items(basic.Add());
        SetText(total, "引用号", QStringLiteral("YSST_GCHZ_HJ"));
        SetText(total, "内容", c.stated);
        // Holds the matching amount, so a check that read the later row would find nothing in the
        // cases that expect a finding.
        TDataItem& later = *basic.Items(basic.Add()); // the first total row counts
        SetText(later, "引用号", QStringLiteral("YSST_GCHZ_HJ"));
        SetText(later, "内容", QStringLiteral("150.5"));
        sink.found.clear();
        rule.CheckType = QStringLiteral("JBXXTBZZJ");
        TCheckContext context;
        context.results = &sink;
        // Declared in the loop body because the context takes only its address and the check runs
        // before the body ends.
        TSPrjList none;
        context.singleProjects = c.withProjects ? &projects : &none;
        CheckFactory().CreateCheck(rule.CheckType, rule, context)->Check(db.get(), {});
        if (!c.value) {
            EXPECT_TRUE(sink.found.empty());
            continue;
        }
        ExpectFindings(sink.found, {{&total, *c.value, QStringLiteral("150.5")}}, QStringLiteral("JBXX"));
    }
}

// The fee-rate page's selections as a project window gives them.
namespace {
// The tests set the three selections; an empty text means that nothing has been chosen. The
// remaining methods return fixed values so that the class can be instantiated.
struct FeePage : IChildD {
    QString taxRegion, category, nature;
    void CommitEdits(bool, const ProgressCallback&) override {}
    void RefreshGrids() override {}
    QByteArray GetBidExplanation(bool) override { return {}; }
    QByteArray GetTenderExplanation(bool) override { return {}; }
    QString GetTaxRegion() override { return taxRegion; }
    QString GetProjectCategory() override { return category; }
    QString GetProjectNature() override { return nature; }
    QString GetBidderName() override { return {}; }
    QString GetProjectName() override { return {}; }
    bool CheckRequired() override { return true; }
};

// The order of the members matters, since the tests fill them by position. A rate of −1 switches
// its comparison off, whereas 0 is a real setting that fee lines are compared with.
struct RateSettings {
    double tax, profit, overhead, statutory, upper, lower;
};

// The identifier is what a norm's 取费类别 refers to. It is an integer field, so it is set through the
// field and not with SetNumber.
TDataItem& AddRateRow(TRVDataBase& db, std::int32_t id, const RateSettings& s) {
    TDataList& rates = *db.List(TableId::FLSZ);
    TDataItem& row = *rates.Items(rates.Add());
    row.SetInteger(row.FieldNamed("费率ID"), id);
    SetNumber(row, "税金", s.tax);
    SetNumber(row, "利润", s.profit);
    SetNumber(row, "管理费", s.overhead);
    SetNumber(row, "规费", s.statutory);
    SetNumber(row, "措施费上限", s.upper);
    SetNumber(row, "措施费下限", s.lower);
    return row;
}

// Only name and rate are filled in, since the comparison is between rates and needs no base. The
// row has to come from a BOQ table for the cast to hold.
void AddFeeLine(TDataItem& norm, const QString& name, double rate) {
    TDEQFDataList& lines = static_cast<TFBFXDataItem&>(norm).DEQFList();
    TDataItem& line = *lines.Items(lines.Add());
    SetText(line, "费用名称", name);
    SetNumber(line, "费率", rate);
}
} // namespace

// The lookup goes by identifier and not by position, which the row with 2 in front shows. Of two
// rows with the same identifier the earlier wins, and an unknown identifier or an empty table
// gives null.
TEST(FeeRates, FindRateRowTakesTheFirstRowOfTheIdentifier) {
    ScratchDir dir;
    TRVDataBase db(dir.file(QStringLiteral("ATemp1.dat")));
    EXPECT_EQ(FindRateRow(db, 1), nullptr);
    AddRateRow(db, 2, {});
    TDataItem& first = AddRateRow(db, 1, {});
    AddRateRow(db, 1, {});
    EXPECT_EQ(FindRateRow(db, 1), &first);
    EXPECT_EQ(FindRateRow(db, 3), nullptr);
}

// One norm line of fee class 1 against the settings of the FLSZ row with 费率ID 1, by selections.
TEST_F(Catalogue, FeeRatesAgainstTheFeeRateSettings) {
    // By position: tax 9, profit 7, overhead 5, statutory 3, and measures between 1 and 3.
    const RateSettings usual{9, 7, 5, 3, 3, 1};
    struct Case {
        const char* what;
        QString tax, category, nature;
        RateSettings settings;
        QString line;
        double rate;
        std::optional<std::pair<QString, QString>> found; // Value, CalValue
    };
    const QString region = QStringLiteral("华东地区"), cat = QStringLiteral("一类工程"),
                  nat = QStringLiteral("枢纽工程");
    const QString tax = QStringLiteral("税金"), profit = QStringLiteral("利润"), measures = QStringLiteral("措施费");
    RateSettings taxAt = usual;
    // Changes the shared taxAt but returns a copy, and each case stores its own settings, so later
    // calls do not alter the cases built before.
    const auto withTax = [&](double v) {
        taxAt.tax = v;
        return taxAt;
    };
    // What is compared depends on the selections: tax needs the region; profit, overhead and
    // statutory fee need the category; measures need category and nature. Rates may differ by
    // about 0.01, so 9 against 9.005 passes and against 9.02 does not. Value joins name and rate,
    // as in "税金9"; CalValue is the setting, or for measures the range written upper first, "3-1".
    // Names must match exactly: a trailing blank takes a line out of the comparison, unlike in the
    // checks of the norm fee components.
    const Case cases[] = {
        {"tax within a cent", region, {}, {}, withTax(9.005), tax, 9, std::nullopt},
        {"tax above",
         region,
         {},
         {},
         withTax(9.02),
         tax,
         9,
         std::pair{QStringLiteral("税金9"), QStringLiteral("9.02")}},
        {"tax below",
         region,
         {},
         {},
         withTax(8.98),
         tax,
         9,
         std::pair{QStringLiteral("税金9"), QStringLiteral("8.98")}},
        {"no tax region", {}, cat, nat, withTax(20), tax, 9, std::nullopt},
        {"tax switched off", region, cat, nat, withTax(-1), tax, 9, std::nullopt},
        {"tax name with a blank", region, cat, nat, withTax(20), QStringLiteral("税金 "), 9, std::nullopt},
        {"profit", {}, cat, {}, usual, profit, 7.5, std::pair{QStringLiteral("利润7.5"), QStringLiteral("7")}},
        {"profit within a cent", {}, cat, {}, usual, profit, 7.009, std::nullopt},
        {"profit without category", region, {}, nat, usual, profit, 7.5, std::nullopt},
        {"profit name with a blank", {}, cat, {}, usual, QStringLiteral("利润 "), 7.5, std::nullopt},
        {"overhead",
         {},
         cat,
         {},
         usual,
         QStringLiteral("管理费"),
         5.02,
         std::pair{QStringLiteral("管理费5.02"), QStringLiteral("5")}},
        {"statutory",
         {},
         cat,
         {},
         usual,
         QStringLiteral("规费"),
         0,
         std::pair{QStringLiteral("规费0"), QStringLiteral("3")}},
        {"statutory switched off", {}, cat, {}, {9, 7, 5, -1, 3, 1}, QStringLiteral("规费"), 0, std::nullopt},
        {"measures inside", {}, cat, nat, usual, measures, 2, std::nullopt},
        {"measures at the bounds' allowance", {}, cat, nat, usual, measures, 3.005, std::nullopt},
        {"measures above",
         {},
         cat,
         nat,
         usual,
         measures,
         3.02,
         std::pair{QStringLiteral("措施费3.02"), QStringLiteral("3-1")}},
        {"measures below",
         {},
         cat,
         nat,
         usual,
         measures,
         0.98,
         std::pair{QStringLiteral("措施费0.98"), QStringLiteral("3-1")}},
        {"measures upper switched off", {}, cat, nat, {9, 7, 5, 3, -1, 1}, measures, 9, std::nullopt},
        {"measures lower switched off", {}, cat, nat, {9, 7, 5, 3, 3, -1}, measures, 0, std::nullopt},
        {"measures without nature", {}, cat, {}, usual, measures, 9, std::nullopt},
        {"measures without category", region, {}, nat, usual, measures, 9, std::nullopt},
        {"other fee names", region, cat, nat, usual, QStringLiteral("直接费"), 80, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs for norms and norm fee lines, which have to behave alike, and for an
        // item, which has to stay silent whatever its fee lines say.
        for (const QString& kind : {Norm, NormFee, Item}) {
            SetUp();
            sink.found.clear();
            // Stands ahead of the row that is wanted. With its zeros in force the passing cases
            // would be reported, so they depend on the lookup by class.
            AddRateRow(*db, 2, {0, 0, 0, 0, 0, 0});
            AddRateRow(*db, 1, c.settings);
            TDataItem& norm = AddBoq(TableId::JSGC, kind);
            norm.SetInteger(norm.FieldNamed("取费类别"), 1);
            // A name that has no setting, with a rate far above the others. It must neither be
            // reported nor stop the lines after it from being read.
            AddFeeLine(norm, QStringLiteral("直接费"), 100);
            AddFeeLine(norm, c.line, c.rate);
            FeePage page;
            page.taxRegion = c.tax;
            page.category = c.category;
            page.nature = c.nature;
            RunFeeRates(&page);
            if (!c.found || kind == Item) {
                EXPECT_TRUE(sink.found.empty()) << kind.toStdString();
                continue;
            }
            ExpectFindings(sink.found, {{&norm, c.found->first, c.found->second}}, QStringLiteral("JSBF"));
            EXPECT_EQ(sink.found.front().result->RowId, 1);
        }
    }
    // Without a project window nothing is chosen, so nothing is compared.
    SetUp();
    sink.found.clear();
    // Each setting is far from the 9 of the lines below, so any comparison made without a
    // selection would produce a finding.
    AddRateRow(*db, 1, {20, 20, 20, 20, 0.5, 0.1});
    TDataItem& norm = AddBoq(TableId::JZGC, Norm);
    norm.SetInteger(norm.FieldNamed("取费类别"), 1);
    for (const char* name : {"税金", "利润", "措施费"})
        AddFeeLine(norm, QString::fromUtf8(name), 9);
    RunFeeRates(nullptr);
    EXPECT_TRUE(sink.found.empty());
}

// The settings in force: zero until a norm's fee class finds its FLSZ row, then those of the last row
// found until another is found, and zero again at the start of every table.
TEST_F(Catalogue, FeeRateSettingsFollowTheLastRowFoundWithinATable) {
    AddRateRow(*db, 1, {9, 7, 5, 3, 3, 1});
    AddRateRow(*db, 2, {6, 7, 5, 3, 3, 1});
    struct NormAt {
        TableId table;
        std::int32_t feeClass;
    };
    std::vector<TDataItem*> rows;
    // In JZGC, class 99 has no settings row, so the first norm is compared with 0 and both lines
    // fail. Class 1 brings tax 9 and the line of 6 fails; the next 99 keeps the 9; class 2 brings
    // 6 and the line of 9 fails. That makes five findings. JDGC starts from 0 again, giving two
    // for class 99 and one for class 1.
    for (const auto& [table, feeClass] :
         {NormAt{TableId::JZGC, 99}, NormAt{TableId::JZGC, 1}, NormAt{TableId::JZGC, 99}, NormAt{TableId::JZGC, 2},
          NormAt{TableId::JDGC, 99}, NormAt{TableId::JDGC, 1}}) {
        TDataItem& norm = AddBoq(table, NormFee);
        norm.SetInteger(norm.FieldNamed("取费类别"), feeClass);
        AddFeeLine(norm, QStringLiteral("税金"), 9);
        AddFeeLine(norm, QStringLiteral("税金"), 6); // every line of the row is compared
        // The pointers are used after more rows have been added, so they too rely on rows keeping
        // their address.
        rows.push_back(&norm);
    }
    // A norm without fee lines looks nothing up, so the settings of class 1 stay in force past it.
    TDataItem& bare = AddBoq(TableId::JDGC, Norm);
    // Class 2 would bring tax 6 into force. The line of 6 on the last norm would then pass, and
    // the ninth finding would not come.
    bare.SetInteger(bare.FieldNamed("取费类别"), 2);
    TDataItem& last = AddBoq(TableId::JDGC, Norm);
    last.SetInteger(last.FieldNamed("取费类别"), 99);
    AddFeeLine(last, QStringLiteral("税金"), 6);
    FeePage page;
    page.taxRegion = QStringLiteral("华东地区");
    RunFeeRates(&page);
    const QString t9 = QStringLiteral("税金9"), t6 = QStringLiteral("税金6");
    // Five from JZGC, three from the first two norms of JDGC and one from its last. Fatal, because
    // the ranges below are cut at these positions.
    ASSERT_EQ(sink.found.size(), 9u);
    const std::vector<Found> jz = {{rows[0], t9, QStringLiteral("0")},
                                   {rows[0], t6, QStringLiteral("0")},
                                   {rows[1], t6, QStringLiteral("9")},
                                   {rows[2], t6, QStringLiteral("9")},
                                   {rows[3], t9, QStringLiteral("6")}};
    const std::vector<Found> jd = {
        {rows[4], t9, QStringLiteral("0")}, {rows[4], t6, QStringLiteral("0")}, {rows[5], t6, QStringLiteral("9")}};
    TCheckResultList inJz(sink.found.begin(), sink.found.begin() + 5);
    TCheckResultList inJd(sink.found.begin() + 5, sink.found.begin() + 8);
    ExpectFindings(inJz, jz, QStringLiteral("JZBF"));
    ExpectFindings(inJd, jd, QStringLiteral("JDBF"));
    // The last norm's class is unknown: the settings of class 1 are still those in force.
    EXPECT_EQ(sink.found[8].result->TableId, GuidToString(last.Guid()));
    EXPECT_EQ(sink.found[8].result->Value, t6);
    EXPECT_EQ(sink.found[8].result->CalValue, QStringLiteral("9"));
}
