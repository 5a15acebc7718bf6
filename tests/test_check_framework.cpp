// The check framework: the factory, the finding helpers of the check base, and expression rules over
// the variables of a calculation.

#include "calculator_manager.h"
#include "check_factory.h"
#include "expression_check.h"
#include "float_text.h"
#include "support.h"
#include "tables.h"

#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ScratchDir;

// Readable texts in failure messages.
namespace {

// Keeps findings in arrival order, so a test can read them by index. The context holds only a
// plain pointer to the sink, so the sink has to outlive the check that reports to it.
struct Sink : ICheckResultSink {
    TCheckResultList found;
    void AddResult(const QString& module, std::shared_ptr<TCheckResult> finding) override {
        found.push_back({module, std::move(finding)});
    }
};

// Two classes that differ in nothing but their type, so a dynamic_cast on the created check
// reveals which registration was used.
class CheckA : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
};
class CheckB : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
};

// A check that hands findings straight to the helpers.
class Probe : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    void Add(const QString& module, const TDataItem* row, const QString& value, const QString& calValue) {
        AddResult(module, row, value, calValue);
    }
    // Passes a GUID chosen by the caller next to the row, with both value texts empty, to show
    // which of the two GUIDs a finding records.
    void AddWithGuid(const QString& module, const TGuid& guid, const TDataItem* row) {
        AddResult(module, guid, row, QString(), QString());
    }
    // The error is returned rather than thrown, so its message can be compared directly.
    Error Wrapped(const QString& module) const { return CheckError(module); }
};

void SetText(TDataItem& row, const char* caption, const QString& text) {
    row.SetText(caption, text);
}
double NumberOf(const TDataItem& row, const char* caption) {
    return row.Number(caption);
}
void SetNumber(TDataItem& row, const char* caption, double v) {
    row.SetNumber(caption, v);
}

} // namespace

// The order of registration matters here. Expression22 is taken before RegisterExpressionChecks
// adds the numbered rules, and CheckB comes after CheckA under the same key; in both cases the
// earlier class must stay.
TEST(CheckFactory, MatchesKeysExactlyAndFirstRegistrationWins) {
    TCheckFactory f;
    f.RegisterCheck<CheckA>(QStringLiteral("QDJAF"));
    f.RegisterCheck<CheckA>(QStringLiteral("Expression22"));
    RegisterExpressionChecks(f);
    f.RegisterCheck<CheckB>(QStringLiteral("QDJAF"));

    TCheckConfigItem rule;
    // An empty context is enough to create a check; the sink and calculator matter only once it
    // runs.
    const TCheckContext context;
    EXPECT_TRUE(dynamic_cast<CheckA*>(f.CreateCheck(QStringLiteral("QDJAF"), rule, context).get()));
    // A key the catalogue registered first keeps its class; the other numbers are expression rules.
    EXPECT_TRUE(dynamic_cast<CheckA*>(f.CreateCheck(QStringLiteral("Expression22"), rule, context).get()));
    EXPECT_TRUE(dynamic_cast<TExpression*>(f.CreateCheck(QStringLiteral("Expression21"), rule, context).get()));
    EXPECT_TRUE(dynamic_cast<TExpression*>(f.CreateCheck(QStringLiteral("Expression100"), rule, context).get()));

    // Each key misses in its own way: wrong case, a leading space, empty, no number, and a number
    // just past the last rule, 100. None of them may be trimmed or folded into a match.
    for (const QString& unknown : {QStringLiteral("qdjaf"), QStringLiteral(" QDJAF"), QString(),
                                   QStringLiteral("Expression"), QStringLiteral("Expression101")}) {
        try {
            f.CreateCheck(unknown, rule, context);
            ADD_FAILURE() << "created " << unknown.toStdString();
        } catch (const Error& e) {
            // The message repeats the key exactly as asked for, so the empty key gives "CheckType
            // [] not exist."
            EXPECT_EQ(e.Message(), QStringLiteral("CheckType [%1] not exist.").arg(unknown));
        }
    }
}

TEST(CheckFactory, StandardRegistrations) {
    const TCheckFactory& f = CheckFactory();
    EXPECT_TRUE(f.Has(QStringLiteral("Expression1")));
    EXPECT_TRUE(f.Has(QStringLiteral("Expression100")));
    EXPECT_FALSE(f.Has(QStringLiteral("Expression0")));
    EXPECT_FALSE(f.Has(QStringLiteral("Expression101")));
    EXPECT_FALSE(f.Has(QStringLiteral("Expression")));
    // Repeated calls return the same object, so a registration made through one call is seen by
    // later ones.
    EXPECT_EQ(&f, &CheckFactory());
}

TEST(CheckBase, FindingsTakeCodeAndNameByTable) {
    // One row per table: the captions from which a finding must take its code and its name.
    struct Case {
        TableId table;
        const char* codeField;
        const char* nameField; // nullptr: no name shown
    };
    const Case cases[] = {
        {TableId::JBXX, "序号", "项目名称"},     {TableId::FLSZ, "序号", "费率名称"},
        {TableId::GCHZ, "序号", "项目名称"},     {TableId::QTXM, "序号", "项目名称"},
        {TableId::LXXM, "序号", "项目名称"},     {TableId::JZGC, "项目编码", "项目名称"},
        {TableId::CSXM, "项目编码", "项目名称"}, {TableId::ZYCL, "编码", "材料名称"},
        {TableId::JGJX, "编码", "材料名称"},     {TableId::PHB, "编码", nullptr},
        {TableId::JXTB, "编码", "机械名称"},
    };
    TCheckConfigItem rule;
    // The leading space is deliberate: the finding must carry the rule's type unchanged, and
    // trimming would show up in the comparison below.
    rule.CheckType = QStringLiteral(" QDJAF");
    rule.MustRepear = true;
    Sink sink;
    TCheckContext context;
    context.results = &sink;
    Probe probe(rule, context);

    for (const Case& c : cases) {
        SCOPED_TRACE(Table(c.table).code);
        // Without this, index 0 would still be the finding of the first table.
        sink.found.clear();
        auto list = CreateList(c.table);
        // The first row is only filler. It pushes the tested row to position 1, so that a
        // zero-based and a one-based RowId can be told apart.
        list->Add();
        TDataItem& row = *list->Items(list->Add()); // position 1
        SetText(row, c.codeField, QStringLiteral("编码-1"));
        if (c.nameField)
            SetText(row, c.nameField, QStringLiteral("名称 甲"));
        probe.Add(QStringLiteral("MOD"), &row, QStringLiteral("1.5"), QStringLiteral("2"));
        // An ASSERT leaves the test at once, which keeps the indexing below from reading an empty
        // list.
        ASSERT_EQ(sink.found.size(), 1u);
        const TCheckResult& r = *sink.found[0].result;
        EXPECT_EQ(sink.found[0].module, QStringLiteral("MOD"));
        EXPECT_EQ(r.CheckType, QStringLiteral(" QDJAF"));
        EXPECT_TRUE(r.MustRepear);
        EXPECT_EQ(r.Code, QStringLiteral("编码-1"));
        EXPECT_EQ(r.Name, c.nameField ? QStringLiteral("名称 甲") : QString());
        // Row numbers in findings count from one: position 1 gives 2.
        EXPECT_EQ(r.RowId, 2);
        // Despite its name, this field holds the row's GUID as text in braces, not the TableId of
        // the table.
        EXPECT_EQ(r.TableId, GuidToString(row.Guid()));
        EXPECT_TRUE(r.TableId.startsWith(u'{') && r.TableId.endsWith(u'}'));
        EXPECT_EQ(r.Value, QStringLiteral("1.5"));
        EXPECT_EQ(r.CalValue, QStringLiteral("2"));
    }
}

// Covers rows of the lists nested in a BOQ item, then the two inputs that must be dropped
// silently.
TEST(CheckBase, SubTableRowsAbsentRowsAndOtherTables) {
    TCheckConfigItem rule;
    Sink sink;
    TCheckContext context;
    context.results = &sink;
    Probe probe(rule, context);

    TFBFXDataList boq;
    // Items hands back the general row type; the cast is needed to reach the nested lists that
    // only a BOQ item has.
    auto* item = static_cast<TFBFXDataItem*>(boq.Items(boq.Add()));
    TDataItem& fee = *item->DEQFList().Items(item->DEQFList().Add());
    SetText(fee, "序号", QStringLiteral("1"));
    SetText(fee, "费用名称", QStringLiteral("税金"));
    TDataItem& content = *item->DEHLList().Items(item->DEHLList().Add());
    SetText(content, "编码", QStringLiteral("C01"));
    SetText(content, "材料名称", QStringLiteral("水泥"));
    // A fresh GUID differs from the one of the fee row, so the check on TableId can tell which was
    // used.
    const TGuid given = NewGuid();
    probe.AddWithGuid(QStringLiteral("JZBF"), given, &fee);
    probe.Add(QStringLiteral("JZBF"), &content, QString(), QString());
    ASSERT_EQ(sink.found.size(), 2u);
    EXPECT_EQ(sink.found[0].result->Name, QStringLiteral("税金"));
    EXPECT_EQ(sink.found[0].result->TableId, GuidToString(given)); // the GUID given, not the row's
    // The given GUID replaces only the identity; the row number still comes from the fee row, at
    // position 0.
    EXPECT_EQ(sink.found[0].result->RowId, 1);
    EXPECT_EQ(sink.found[1].result->Code, QStringLiteral("C01"));
    EXPECT_EQ(sink.found[1].result->Name, QStringLiteral("水泥"));

    // No row, or a row of a table findings are not kept for: nothing.
    sink.found.clear();
    probe.Add(QStringLiteral("JZBF"), nullptr, QStringLiteral("1"), QString());
    auto water = CreateList(TableId::SDJ);
    probe.Add(QStringLiteral("SDJ"), water->Items(water->Add()), QStringLiteral("1"), QString());
    EXPECT_TRUE(sink.found.empty());

    // The description is set after the probe was built and still appears in the error. The check
    // therefore reads the caller's rule object, which must stay alive as long as the check does.
    rule.Description = QStringLiteral("清单编码重复");
    EXPECT_EQ(probe.Wrapped(QStringLiteral("JDBF")).Message(), QStringLiteral("检查清单编码重复[JDBF]出错！"));
}

namespace {

// A calculated working copy: a JZGC table (root and one more row), a GCHZ, a QTXM and an LXXM row, and
// variables over them as the calculation would publish them.
class ExpressionRule : public ::testing::Test {
public:
    // Also called by hand between cases, so it has to rebuild everything a rule can change. The
    // variables are cleared first because they point at rows of the old copy, which is destroyed
    // when the new one is assigned.
    void SetUp() override {
        calc.Variables().clear();
        copy = std::make_unique<TRVDataBase>(dir.file(QStringLiteral("ATemp1.dat")));
        TDataList& jzgc = *copy->List(TableId::JZGC);
        root = jzgc.Items(jzgc.Add());
        second = jzgc.Items(jzgc.Add());
        SetNumber(*root, "建安合价", 1000);
        // The two rows hold different equipment amounts, 50 and 60, so a correction landing on the
        // wrong row would be noticed.
        SetNumber(*root, "设备费合价", 50);
        SetNumber(*second, "设备费合价", 60);
        TDataList& gchz = *copy->List(TableId::GCHZ);
        gchzRow = gchz.Items(gchz.Add());
        SetNumber(*gchzRow, "合计", 300);
        TDataList& qtxm = *copy->List(TableId::QTXM);
        insurance = qtxm.Items(qtxm.Add());
        SetNumber(*insurance, "合计", 22);
        TDataList& lxxm = *copy->List(TableId::LXXM);
        lxRow = lxxm.Items(lxxm.Add());
        SetNumber(*lxRow, "合计", 8); // the stored total differs from the variable

        Publish(QStringLiteral("JZBF"), QStringLiteral("JZBF.JAHJ"), 1000, root);
        // Lies 0.6 below the 1000 of its partner, just outside the tolerance of 0.5.
        Publish(QStringLiteral("JZBF"), QStringLiteral("JZBF.JAHJ~"), 999.4, root);
        Publish(QStringLiteral("JZBF"), QStringLiteral("JZBF.SBHJ"), 50, second);
        Publish(QStringLiteral("GCHZ"), QStringLiteral("GCHZ.JZBFHJ"), 300, gchzRow);
        Publish(QStringLiteral("QTXM"), QStringLiteral("QTXM.BXFHJ~"), 21, insurance);
        Publish(QStringLiteral("QTXM"), QStringLiteral("QTXM.BXFHJ"), 20, insurance);
        Publish(QStringLiteral("LXGZ"), QStringLiteral("LXGZ.HJ"), 7, lxRow);
        // A variable without a row, for the case where a difference has nothing to be reported
        // against.
        Publish(QStringLiteral("NOROW"), QStringLiteral("NOROW.X"), 1, nullptr);
    }

    // The record bytes of every row the rules may touch.
    QByteArray Snapshot() const {
        // Comparing raw records catches a change in any field, not just in the one a rule names.
        QByteArray bytes;
        for (const TDataItem* row : {root, second, gchzRow, insurance, lxRow})
            bytes += QByteArray(reinterpret_cast<const char*>(row->Data()), row->RecordSize());
        return bytes;
    }

    void Publish(const QString& module, const QString& name, double value, TDataItem* row) {
        // The value is handed over as text. Without a row the GUID is the value-initialised one,
        // since there is none to copy.
        calc.AddVariable(module, name, FloatText(value), row, row ? row->Guid() : TGuid{});
    }

    // Runs an expression rule; the findings go to `sink`.
    void RunRule(const QString& expression, TRVDataBase* database) {
        // The check lives only for this call, while findings pile up in the sink over several
        // calls until a test clears it.
        rule.CheckType = QStringLiteral("Expression1");
        rule.Description = QStringLiteral("合计");
        rule.Expression = expression;
        TCheckContext context;
        context.results = &sink;
        context.calculator = &calc;
        TExpression check(rule, context);
        check.Check(database, {});
    }

    // Members are destroyed in reverse order: the calculator with its row pointers goes first,
    // then the database, and last the directory its file is in.
    ScratchDir dir;
    std::unique_ptr<TRVDataBase> copy;
    // These point into the current copy and own nothing; each SetUp replaces them.
    TDataItem *root = nullptr, *second = nullptr, *gchzRow = nullptr, *insurance = nullptr, *lxRow = nullptr;
    TCalculatorManger calc;
    TCheckConfigItem rule;
    Sink sink;
};

} // namespace

TEST_F(ExpressionRule, ComparesAtTheToleranceAndCorrectsStoredAmounts) {
    struct Case {
        const char* expression;
        bool found;
        const char* module;
        const char* value;
        const char* calValue;
        // A pointer to member, not to a row: the table is built once, but the rows are recreated
        // for each case, so a stored row address would dangle.
        TDataItem* ExpressionRule::*findingRow;
        TDataItem* ExpressionRule::*writtenRow; // nullptr: nothing may change
        const char* field;
        double after;
    };
    using F = ExpressionRule;
    // The tolerance is inclusive: 1000 against 999.5 or 1000.5 differs by exactly 0.5 and passes,
    // while 1000.5000001 is reported. Variable names match in any case and blanks around the
    // equals sign are ignored. Names ending in "~" are not corrected themselves. NOROW.X is 1
    // against 5, well past the tolerance, yet gives no finding because there is no row to name.
    const Case cases[] = {
        {"[JZBF.JAHJ]=[JZBF.JAHJ~]", true, "JZBF", "1000", "999.4", &F::root, &F::root, "建安合价", 999.4},
        {"[JZBF.JAHJ]=999.5", false, "", "", "", nullptr, nullptr, "", 0},
        {"[JZBF.JAHJ]=1000.5", false, "", "", "", nullptr, nullptr, "", 0},
        {"[JZBF.JAHJ]=1000.5000001", true, "JZBF", "1000", "1000.5000001", &F::root, &F::root, "建安合价",
         1000.5000001},
        {"[JZBF.JAHJ]=999.4999999", true, "JZBF", "1000", "999.4999999", &F::root, &F::root, "建安合价", 999.4999999},
        {"[jzbf.jahj] = 1000.6", true, "JZBF", "1000", "1000.6", &F::root, &F::root, "建安合价", 1000.6},
        // The amount of a BOQ module lives on the table's first row.
        {"[JZBF.SBHJ]=40", true, "JZBF", "50", "40", &F::second, &F::root, "设备费合价", 40},
        {"[GCHZ.JZBFHJ]=301", true, "GCHZ", "300", "301", &F::gchzRow, &F::gchzRow, "合计", 301},
        // A plain number on the left: the right side's variable gives the row, which takes its own value.
        {"0=[LXGZ.HJ]", true, "LXGZ", "0", "7", &F::lxRow, &F::lxRow, "合计", 7},
        // Sums are reported but never corrected.
        {"[QTXM.BXFHJ~]=[QTXM.BXFHJ]", true, "QTXM", "21", "20", &F::insurance, nullptr, "", 0},
        {"5=[JZBF.JAHJ~]", true, "JZBF", "5", "999.4", &F::root, nullptr, "", 0},
        {"[JZBF.JAHJ]==[JZBF.JAHJ]", true, "JZBF", "1000", "0", &F::root, &F::root, "建安合价", 0},
        {"[JZBF.JAHJ]", false, "", "", "", nullptr, nullptr, "", 0},
        {"[NOROW.X]=5", false, "", "", "", nullptr, nullptr, "", 0},
        {"[MISSING]=0.6", false, "", "", "", nullptr, nullptr, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // The fixture does not override TearDown, so this does nothing by itself; SetUp does the
        // reset. Otherwise an amount corrected by one case would still be in the rows for the
        // next.
        TearDown();
        SetUp();
        // SetUp leaves the sink alone, so it is emptied separately.
        sink.found.clear();
        const QByteArray before = Snapshot();
        RunRule(QString::fromUtf8(c.expression), copy.get());
        ASSERT_EQ(sink.found.size(), c.found ? 1u : 0u);
        if (c.found) {
            const TCheckResult& r = *sink.found[0].result;
            EXPECT_EQ(sink.found[0].module, QString::fromUtf8(c.module));
            // Left and right side are compared as texts, which also fixes the number format: 1000
            // has no decimals and 1000.5000001 keeps all its digits.
            EXPECT_EQ(r.Value, QString::fromUtf8(c.value));
            EXPECT_EQ(r.CalValue, QString::fromUtf8(c.calValue));
            // Resolved against the fixture now, after SetUp, so it yields the row of the current
            // copy.
            EXPECT_EQ(r.TableId, GuidToString((this->*c.findingRow)->Guid()));
            EXPECT_EQ(r.CheckType, QStringLiteral("Expression1"));
        }
        if (c.writtenRow) {
            EXPECT_DOUBLE_EQ(NumberOf(*(this->*c.writtenRow), c.field), c.after);
        } else {
            // Covers both the rules that find nothing and those that report without correcting.
            const QByteArray now = Snapshot();
            EXPECT_EQ(now, before);
        }
    }
}

TEST_F(ExpressionRule, WritesOnlyIntoTheDatabaseBeingChecked) {
    // The variables point into `copy`; a check handed another database (or none) reports but writes nothing.
    TRVDataBase other(dir.file(QStringLiteral("other.dat")));
    // Both rules differ from the 300 of the variable by more than 0.5, so each must report; the
    // stored total must survive both.
    RunRule(QStringLiteral("[GCHZ.JZBFHJ]=301"), &other);
    RunRule(QStringLiteral("[GCHZ.JZBFHJ]=302"), nullptr);
    EXPECT_EQ(sink.found.size(), 2u);
    EXPECT_DOUBLE_EQ(NumberOf(*gchzRow, "合计"), 300);
}

// A foreign exception raised while a finding is delivered must come out of Check as an Error that
// carries the rule's description.
TEST_F(ExpressionRule, FailureNamesTheRule) {
    struct Throwing : ICheckResultSink {
        void AddResult(const QString&, std::shared_ptr<TCheckResult>) override { throw std::runtime_error("disk"); }
    } throwing;
    rule.Description = QStringLiteral("建筑工程合计");
    // 1000 against 1 is certain to give a finding, and only a finding reaches the throwing sink.
    rule.Expression = QStringLiteral("[JZBF.JAHJ]=1");
    TCheckContext context;
    context.results = &throwing;
    context.calculator = &calc;
    TExpression check(rule, context);
    try {
        check.Check(copy.get(), {});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The module between the brackets is empty for an expression rule, and the text of the
        // original exception does not appear.
        EXPECT_EQ(e.Message(), QStringLiteral("检查建筑工程合计[]出错！"));
    }
}
