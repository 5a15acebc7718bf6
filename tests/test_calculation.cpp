// The calculator manager and the seven calculation modules over small projects built in the test.

#include "bid_total.h"
#include "calc_modules.h"
#include "calculator_manager.h"
#include "float_text.h"
#include "null_number.h"
#include "row_recalc.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace ruvo;

namespace {

// Decodes literals as UTF-8, so that Chinese captions and names compare equal to the QString data
// of the tables.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

using Progress = std::tuple<int, int, std::string>;
using Published = std::tuple<std::string, std::string, const TDataItem*>; // name, value, row

// Flattens the variable list into plain tuples in publishing order, so one EXPECT_EQ checks names,
// values and sequence together. The row is compared by pointer: an expected row must be the very
// item in the table, not one with equal contents. Module and RowGuid are left out and are checked
// separately where they matter.
std::vector<Published> PublishedBy(TCalculatorManger& mgr) {
    std::vector<Published> out;
    for (const auto& v : mgr.Variables())
        out.emplace_back(v->Name.toStdString(), v->Value.toStdString(), v->Row);
    return out;
}

// ---- the manager ----------------------------------------------------------------------------------

struct Journal {
    std::vector<std::string> events;
    // Modules constructed minus modules destroyed; 0 after a run means that nothing the manager
    // created is still alive, even when the run ended in an exception.
    int alive = 0;
};
// The manager creates the modules itself from a registered class, so a test cannot hand them a
// journal; they reach it through this pointer. It is set only while a ManagerTest runs, and a
// Recording created at another time would dereference null.
Journal* journal = nullptr;

// Records its life and its calls; publishes one variable named after itself.
template <int N> class Recording : public TCalculator {
public:
    Recording() {
        ++journal->alive;
        journal->events.push_back("create " + std::to_string(N));
    }
    ~Recording() override {
        --journal->alive;
        journal->events.push_back("free " + std::to_string(N));
    }
    void BeforeCalculate() override { journal->events.push_back("before " + std::to_string(N)); }
    void AfterCalculate() override { journal->events.push_back("after " + std::to_string(N)); }
    // Calculate leaves no journal entry of its own. Its traces are the "own" progress report and
    // the variable V<N>, which the tests find between the manager's own messages and in the
    // variable list.
    bool Calculate() override {
        Progress(0, 1, U("own"));
        // Published before the throw below, so that a failing module leaves a variable behind and
        // the test can see whether the manager keeps it.
        Manager().AddVariable(QStringLiteral("M"), QStringLiteral("V%1").arg(N), QString::number(N), nullptr, TGuid{});
        if (N == 99)
            throw std::runtime_error("module failed");
        return false; // the manager does not look at it
    }
};

// Gives each test its own journal, manager and progress list, so that expected sequences can be
// written out in full.
class ManagerTest : public testing::Test {
protected:
    void SetUp() override { journal = &log; }
    // The journal is a member of the fixture and dies with it; resetting the pointer keeps it from
    // dangling between tests.
    void TearDown() override { journal = nullptr; }
    // The callback captures the fixture and appends to progress, so it must not be kept beyond the
    // test that asked for it.
    ProgressCallback Recorder() {
        return [this](int i, int n, const QString& m) { progress.emplace_back(i, n, m.toStdString()); };
    }
    Journal log;
    TCalculatorManger mgr;
    std::vector<Progress> progress;
};

TEST_F(ManagerTest, WithoutRegistrationsEmptiesTheVariablesAndReportsNothing) {
    // Put in by hand, so that an empty list afterwards proves that Calculate clears old variables
    // even when no module is registered.
    mgr.AddVariable(U("JZBF"), U("JZBF.JAHJ"), U("1"), nullptr, TGuid{});
    EXPECT_TRUE(mgr.Calculate(nullptr, Recorder()));
    EXPECT_TRUE(mgr.Variables().empty());
    EXPECT_TRUE(progress.empty());
}

TEST_F(ManagerTest, RunsModulesInRegistrationOrderAndTwiceWhenRegisteredTwice) {
    mgr.RegisterCalculator(U("B"), CalculatorClassOf<Recording<2>>());
    mgr.RegisterCalculator(U("A"), CalculatorClassOf<Recording<1>>());
    mgr.RegisterCalculator(U("B"), CalculatorClassOf<Recording<2>>());
    EXPECT_TRUE(mgr.Calculate(nullptr, Recorder()));
    // Each module is freed before the next one is created, so at most one is alive at a time, and
    // a name registered twice gets a new object for each run.
    EXPECT_EQ(log.events, (std::vector<std::string>{"create 2", "before 2", "after 2", "free 2",  //
                                                    "create 1", "before 1", "after 1", "free 1",  //
                                                    "create 2", "before 2", "after 2", "free 2"}));
    // The second number in the manager's own messages is the last index, not the count: three
    // registrations report 0, 1 and 2 out of 2. The "own" report of each module arrives between
    // the manager's two messages for it.
    const std::vector<Progress> expected{
        {0, 2, "计算初始化..."}, {0, 1, "own"}, {0, 2, "模块计算中..."},
        {1, 2, "计算初始化..."}, {0, 1, "own"}, {1, 2, "模块计算中..."},
        {2, 2, "计算初始化..."}, {0, 1, "own"}, {2, 2, "模块计算中..."},
    };
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(PublishedBy(mgr), (std::vector<Published>{{"V2", "2", nullptr}, {"V1", "1", nullptr}, {"V2", "2", nullptr}}));

    // A second run starts from an empty list; an empty callback is allowed.
    EXPECT_TRUE(mgr.Calculate(nullptr, {}));
    // Without the clearing at the start of a run this would be 3 + 3 = 6.
    EXPECT_EQ(mgr.Variables().size(), 3u);
}

TEST_F(ManagerTest, AModuleThatRaisesIsFreedAndItsVariablesStay) {
    mgr.RegisterCalculator(U("A"), CalculatorClassOf<Recording<1>>());
    mgr.RegisterCalculator(U("X"), CalculatorClassOf<Recording<99>>());
    mgr.RegisterCalculator(U("C"), CalculatorClassOf<Recording<3>>());
    // The exception reaches the caller unchanged. The module registered third is not created, as
    // the journal below shows.
    EXPECT_THROW(mgr.Calculate(nullptr, Recorder()), std::runtime_error);
    EXPECT_EQ(log.alive, 0);
    // "after 99" is recorded although Calculate threw: the closing step and the release both run
    // on the way out, so a module may rely on AfterCalculate for its cleanup.
    EXPECT_EQ(log.events, (std::vector<std::string>{"create 1", "before 1", "after 1", "free 1", //
                                                    "create 99", "before 99", "after 99", "free 99"}));
    EXPECT_EQ(PublishedBy(mgr), (std::vector<Published>{{"V1", "1", nullptr}, {"V99", "99", nullptr}}));
    EXPECT_EQ(progress.back(), Progress(0, 1, "own")); // no "模块计算中..." for the failed module
}

TEST_F(ManagerTest, RefusesARegistrationWithoutAClass) {
    // A default-constructed TCalculatorClass names no class to create. It is refused at
    // registration, before an entry is stored, so a later run cannot meet an entry it is unable to
    // instantiate.
    EXPECT_THROW(mgr.RegisterCalculator(U("A"), TCalculatorClass()), std::invalid_argument);
    EXPECT_TRUE(mgr.Registrations().empty());
}

TEST_F(ManagerTest, FindVariableTakesTheFirstMatchTrimmedAndCaseSensitive) {
    TGuid first{}, second{};
    first[0] = 1;
    second[0] = 2;
    // The stored name has a leading space and still matches below, so blanks are ignored on the
    // stored side as well as in the name that is looked up. The two GUIDs tell which of the
    // duplicates was found.
    mgr.AddVariable(U("JZBF"), U(" JZBF.JAHJ"), U("1"), nullptr, first);
    mgr.AddVariable(U("JZBF"), U("JZBF.JAHJ"), U("2"), nullptr, second);
    mgr.AddVariable(U("GCHZ"), U("名称\t"), U("3"), nullptr, TGuid{});
    ASSERT_EQ(mgr.Variables().size(), 2u + 1u); // duplicates are kept
    for (const char* name : {"JZBF.JAHJ", "  JZBF.JAHJ  ", "\tJZBF.JAHJ\r\n"}) {
        const TVariable* v = mgr.FindVariable(U(name));
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->RowGuid, first);
        EXPECT_EQ(v->Value, U("1"));
    }
    EXPECT_NE(mgr.FindVariable(U(" 名称 ")), nullptr);
    EXPECT_EQ(mgr.FindVariable(U("jzbf.jahj")), nullptr);
    // The whole name has to match; a prefix is not enough. An empty name finds nothing either.
    EXPECT_EQ(mgr.FindVariable(U("JZBF.JAH")), nullptr);
    EXPECT_EQ(mgr.FindVariable(QString()), nullptr);
}

TEST(CalculatorRegistration, SevenModulesInTheirOrder) {
    TCalculatorManger mgr;
    RegisterCalculationModules(mgr);
    std::vector<std::string> names;
    for (const TRegItem& r : mgr.Registrations())
        names.push_back(r.Name.toStdString());
    // The order is part of the behaviour: the bases in QTXM are evaluated over variables already
    // published, so the four BOQ modules have to run before it.
    EXPECT_EQ(names, (std::vector<std::string>{"JZBF", "JDBF", "JSBF", "LSBF", "GCHZ", "QTXM", "LXGZ"}));

    // The accessor hands out the manager through its interface type; the cast gets at
    // Registrations of the concrete class.
    auto* global = dynamic_cast<TCalculatorManger*>(&CalculatorMgr());
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->Registrations().size(), 7u);
    EXPECT_EQ(&CalculatorMgr(), global); // one instance, registered once
    EXPECT_EQ(global->Registrations().size(), 7u);
}

// ---- the modules ----------------------------------------------------------------------------------

class ModuleTest : public testing::Test {
protected:
    ModuleTest() : db(dir.file(QStringLiteral("ATemp.dat"))) {}

    static void Set(TDataItem* row, const char* caption, const QString& text) {
        row->SetText(caption, text);
    }
    static void Set(TDataItem* row, const char* caption, double value) {
        row->SetNumber(caption, value);
    }
    TDataItem* NewRow(TableId id) {
        TDataList* list = db.List(id);
        // Add returns the index of the new row. The tests keep the returned pointers while they
        // add further rows, so they depend on the list not moving its existing items.
        return list->Items(list->Add());
    }
    // A BOQ row: kind code, name, construction amount, plant amount.
    TDataItem* Boq(TableId id, const char* kind, const char* name, double amount, double plant) {
        TDataItem* row = NewRow(id);
        Set(row, "类别", U(kind));
        Set(row, "项目名称", U(name));
        Set(row, "建安合价", amount);
        Set(row, "设备费合价", plant);
        return row;
    }
    // A row of GCHZ, QTXM or LXXM.
    TDataItem* Unit(TableId id, const char* refKey, const char* name, double total, int level = 1) {
        TDataItem* row = NewRow(id);
        Set(row, "引用号", U(refKey));
        Set(row, "项目名称", U(name));
        Set(row, "合计", total);
        row->SetInteger(row->FieldNamed("Level"), level);
        return row;
    }
    // Runs a single module directly, without the manager's Calculate. Nothing is cleared
    // beforehand, so the variables of successive runs add up in mgr, and progress holds only the
    // module's own messages. Without a progress list the reports are dropped.
    template <typename Module> void Run(std::vector<Progress>* progress = nullptr) {
        Module m;
        // Must come before Execute, since the module publishes its variables through its manager.
        m.SetManager(&mgr);
        m.Execute(&db, [progress](int i, int n, const QString& msg) {
            if (progress)
                progress->emplace_back(i, n, msg.toStdString());
        });
    }

    // Declared before db, whose constructor needs a path inside this folder. Members are built in
    // this order and destroyed in reverse, so the folder also outlives the database.
    test::ScratchDir dir;
    TRVDataBase db;
    TCalculatorManger mgr;
};

// A civil-works BOQ: root, two first-level sections with sub-sections, items, fee and norm lines.
TEST_F(ModuleTest, CivilWorksRootAndFirstLevelSections) {
    // The root's stored 1000.5 deliberately differs from the sum of its sections, which shows that
    // JAHJ is read from the root row and not added up.
    TDataItem* root = Boq(TableId::JZGC, "1", "建筑工程", 1000.5, 80);
    Boq(TableId::JZGC, "2", "土方工程", 600.25, 30);
    Boq(TableId::JZGC, "3", "土方开挖", 600.25, 30);
    Boq(TableId::JZGC, "8", "一般土方开挖", 600.25, 30);
    Boq(TableId::JZGC, "9", "清单费用", 50, 0);
    Boq(TableId::JZGC, "10", "定额", 40, 0);
    Boq(TableId::JZGC, "2", "混凝土工程", 390, 50);
    Boq(TableId::JZGC, " 2", "不是分部", 7, 7);   // the kind is compared as stored
    Boq(TableId::JZGC, "2 ", "也不是", 9, 9);
    Boq(TableId::JZGC, "7", "暂列", 10, 0);
    std::vector<Progress> progress;
    Run<TFBFXJZGC>(&progress);
    // The ~ values add the rows of kind "2": 600.25 + 390 = 990.25 and 30 + 50 = 80. Deeper rows
    // are already contained in those sections, and the two kinds with a blank do not count, or 7
    // and 9 would be added. The ~EX values agree here because the sections are the root's direct
    // children.
    const std::vector<Published> expected{{"JZBF.JAHJ", "1000.5", root},
                                          {"JZBF.SBHJ", "80", root},
                                          {"JZBF.JAHJ~", "990.25", root},
                                          {"JZBF.SBHJ~", "80", root},
                                          {"JZBF.JAHJ~EX", "990.25", root},
                                          {"JZBF.SBHJ~EX", "80", root}};
    EXPECT_EQ(PublishedBy(mgr), expected);
    for (const auto& v : mgr.Variables()) {
        EXPECT_EQ(v->Module, U("JZBF"));
        EXPECT_EQ(v->RowGuid, root->Guid());
    }
    // One report for each of the ten rows, numbered 0 to 9 out of 10. Unlike the manager's
    // messages, the total here is the row count.
    ASSERT_EQ(progress.size(), 10u);
    EXPECT_EQ(progress.front(), Progress(0, 10, "建筑工程模块计算"));
    EXPECT_EQ(progress.back(), Progress(9, 10, "建筑工程模块计算"));
}

TEST_F(ModuleTest, RootRowNeverCountsAsSectionAndEmptyNumbersCountAsZero) {
    TDataItem* root = Boq(TableId::JZGC, "2", "根", 5, 1);
    TDataItem* section = Boq(TableId::JZGC, "2", "分部", 3, 0);
    // NullNumberF marks an empty number. It has to be read as 0, otherwise the marker itself would
    // enter the plant total.
    section->SetNumber(section->FieldNamed("设备费合价"), NullNumberF);
    // The field is taken from the root row but addresses the same column in the new row, as both
    // belong to one list.
    NewRow(TableId::JZGC)->SetText(root->FieldNamed("类别"), U("2")); // a new row: both amounts empty
    Run<TFBFXJZGC>();
    // The root is also of kind "2", yet its 5 stays out of the sums: 3 from the section plus
    // nothing from the empty row gives 3.
    EXPECT_EQ(PublishedBy(mgr), (std::vector<Published>{{"JZBF.JAHJ", "5", root},
                                                        {"JZBF.SBHJ", "1", root},
                                                        {"JZBF.JAHJ~", "3", root},
                                                        {"JZBF.SBHJ~", "0", root},
                                                        {"JZBF.JAHJ~EX", "3", root},
                                                        {"JZBF.SBHJ~EX", "0", root}}));
}

// Each BOQ module reads its own table and publishes in its own order.
TEST_F(ModuleTest, TheOtherBoqModulesReadTheirTables) {
    TDataItem* jd = Boq(TableId::JDGC, "1", "机电", 10, 20);
    Boq(TableId::JDGC, "2", "发电设备", 4, 8);
    TDataItem* js = Boq(TableId::JSGC, "1", "金结", 30, 40);
    Boq(TableId::JSGC, "2", "闸门", 5, 6);
    Boq(TableId::JZGC, "1", "建筑", 111, 222); // read by nobody here
    // The three runs share one manager, so their variables follow each other in the order of the
    // calls.
    Run<TFBFXJDGC>();
    Run<TFBFXJSGC>();
    std::vector<Progress> progress;
    Run<TFBFXLSGC>(&progress); // CSXM is empty
    // These modules publish in the order JAHJ, JAHJ~, SBHJ, SBHJ~, while the civil works module
    // gives both root amounts first. An empty table still yields all six names, with value 0 and
    // no row.
    const std::vector<Published> expected{
        {"JDBF.JAHJ", "10", jd},       {"JDBF.JAHJ~", "4", jd},       {"JDBF.SBHJ", "20", jd},
        {"JDBF.SBHJ~", "8", jd},       {"JDBF.JAHJ~EX", "4", jd},     {"JDBF.SBHJ~EX", "8", jd},
        {"JSBF.JAHJ", "30", js},       {"JSBF.JAHJ~", "5", js},       {"JSBF.SBHJ", "40", js},
        {"JSBF.SBHJ~", "6", js},       {"JSBF.JAHJ~EX", "5", js},     {"JSBF.SBHJ~EX", "6", js},
        {"LSBF.JAHJ", "0", nullptr},   {"LSBF.JAHJ~", "0", nullptr},  {"LSBF.SBHJ", "0", nullptr},
        {"LSBF.SBHJ~", "0", nullptr},  {"LSBF.JAHJ~EX", "0", nullptr}, {"LSBF.SBHJ~EX", "0", nullptr},
    };
    EXPECT_EQ(PublishedBy(mgr), expected);
    // Progress is reported per row, so an empty table reports nothing.
    EXPECT_TRUE(progress.empty());
}

// The root's direct children, whatever the outline: a flat list (items straight under the root), a
// list with sections and items before them, and a list whose outermost sections are not of 类别 "2".
TEST_F(ModuleTest, DirectChildrenOfTheRootInEveryOutline) {
    struct Row {
        const char* kind;
        double amount;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows; // after the root
        const char* sections;  // CODE.JAHJ~
        const char* children;  // CODE.JAHJ~EX
    };
    // The first figure adds kind "2" only, the second the root's direct children. Flat: 600 + 400
    // + 25 = 1025, without the lines of kinds 10 and 11. Sectioned: 300 + 200 = 500, as the item
    // after a section belongs to it. Items before sections: 100 + 10 + 300 + 200 = 610. Outermost
    // level 3: 50 + 70 = 120. In the last case only the exact "8" counts, which leaves 1.
    const Case cases[] = {
        {"flat", {{"9", 600}, {"8", 400}, {"10", 50}, {"11", 5}, {"7", 25}}, "0", "1025"},
        {"sectioned", {{"2", 300}, {"3", 300}, {"8", 300}, {"10", 300}, {"2", 200}, {"7", 200}}, "500", "500"},
        {"items before sections", {{"8", 100}, {"9", 10}, {"2", 300}, {"8", 300}, {"2", 200}}, "500", "610"},
        {"outermost level 3", {{"3", 50}, {"4", 50}, {"8", 50}, {"3", 70}, {"8", 70}}, "0", "120"},
        {"kinds that are no code", {{"8 ", 5}, {"部", 6}, {"12", 7}, {"", 8}, {"1", 9}, {"8", 1}}, "0", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both have to be emptied for each case. Rows left over would join the sums, and as
        // FindVariable returns the first match, an old variable would answer for the new case.
        db.List(TableId::CSXM)->Clear();
        mgr.Variables().clear();
        TDataItem* root = Boq(TableId::CSXM, "1", "措施项目", 1, 0);
        for (const Row& r : c.rows)
            Boq(TableId::CSXM, r.kind, "行", r.amount, r.amount * 2);
        Run<TFBFXLSGC>();
        ASSERT_TRUE(mgr.FindVariable(U("LSBF.JAHJ~EX")));
        EXPECT_EQ(mgr.FindVariable(U("LSBF.JAHJ~"))->Value, U(c.sections));
        EXPECT_EQ(mgr.FindVariable(U("LSBF.JAHJ~EX"))->Value, U(c.children));
        // Each row's plant amount is twice its construction amount, so the total doubles too, for
        // example 2 × 1025 = 2050. FloatText gives the text form that the module publishes.
        EXPECT_EQ(mgr.FindVariable(U("LSBF.SBHJ~EX"))->Value,
                  FloatText(2 * QString::fromUtf8(c.children).toDouble()));
        EXPECT_EQ(mgr.FindVariable(U("LSBF.JAHJ~EX"))->Row, root);
    }
}

TEST_F(ModuleTest, WithoutADatabaseBoqModulesPublishZerosAndTheSummaryNothing) {
    TFBFXJZGC boq;
    boq.SetManager(&mgr);
    // Neither a database nor a callback is required. The BOQ module still publishes its fixed set
    // of names, while the summary publishes per row found and so adds nothing.
    boq.Execute(nullptr, {});
    TGCHZ summary;
    summary.SetManager(&mgr);
    summary.Execute(nullptr, {});
    EXPECT_EQ(PublishedBy(mgr), (std::vector<Published>{{"JZBF.JAHJ", "0", nullptr},
                                                        {"JZBF.SBHJ", "0", nullptr},
                                                        {"JZBF.JAHJ~", "0", nullptr},
                                                        {"JZBF.SBHJ~", "0", nullptr},
                                                        {"JZBF.JAHJ~EX", "0", nullptr},
                                                        {"JZBF.SBHJ~EX", "0", nullptr}}));
}

TEST_F(ModuleTest, ProjectSummaryPublishesEverySummaryRowFound) {
    Unit(TableId::GCHZ, "", "工程汇总", 0);
    TDataItem* civil = Unit(TableId::GCHZ, "YSST_JZBF_HJ", "建筑工程", 1000.5);
    TDataItem* measures = Unit(TableId::GCHZ, "YSST_LSBF_HJ", "措施项目", 120);
    Unit(TableId::GCHZ, "YSST_JDBF_HJ ", "机电（键后有空格）", 5);
    Unit(TableId::GCHZ, "ysst_jsbf_hj", "金结（小写）", 6);
    TDataItem* again = Unit(TableId::GCHZ, "YSST_JZBF_HJ", "建筑工程（重复）", 999);
    TDataItem* total = Unit(TableId::GCHZ, "YSST_GCHZ_HJ", "工程总价", 1500.75);
    TDataItem* others = Unit(TableId::GCHZ, "YSST_QTXM_HJ", "其他项目", 80.25);
    Run<TGCHZ>();
    // One variable per row whose key matches exactly, in row order. The keys with a trailing blank
    // or in lower case are passed over, which is why GCHZ.JDBFHJ is not found below. The grand
    // total's key YSST_GCHZ_HJ becomes GCHZ.GCZZJ.
    EXPECT_EQ(PublishedBy(mgr), (std::vector<Published>{{"GCHZ.JZBFHJ", "1000.5", civil},
                                                        {"GCHZ.LSBFHJ", "120", measures},
                                                        {"GCHZ.JZBFHJ", "999", again},
                                                        {"GCHZ.GCZZJ", "1500.75", total},
                                                        {"GCHZ.QTXMHJ", "80.25", others}}));
    // Both rows with the repeated key are published, but a lookup by name gets the first, so
    // 1000.5 is used and not 999.
    EXPECT_EQ(mgr.FindVariable(U("GCHZ.JZBFHJ"))->Row, civil);
    EXPECT_EQ(mgr.FindVariable(U("GCHZ.JZBFHJ"))->RowGuid, civil->Guid());
    EXPECT_EQ(mgr.FindVariable(U("GCHZ.JDBFHJ")), nullptr);
}

// The summary follows its bills: each bill line takes its table's root, a division line under it the
// section of its name, the other items' line their heading, and every total row the sum of the lines
// at their level, whatever shape the summary has.
TEST_F(ModuleTest, SummaryLinesFollowTheirTablesInEveryShape) {
    struct Line {
        const char* key;
        const char* name;
        int level;
    };
    struct Case {
        const char* shape;
        std::vector<Line> lines;
        std::vector<double> expected; // 合计 of each line after the update
        bool changes;
    };
    // A bill line is construction plus plant of the table's root: 1000.5 + 200 = 1200.5; its
    // divisions give 600.5 + 100 = 700.5 and 400 + 100 = 500. In the first shape the total is
    // 1200.5 + 100 + 50 + 7 = 1357.5: level-2 lines are left out because their parent contains
    // them. In the second, both totals are 1300.5, since a total row is not itself added. A total
    // without lines keeps its value.
    const std::vector<Case> cases = {
        {"priced file: total above its lines, a line without key counts",
         {{"YSST_GCHZ_HJ", "工程总价", 0}, {"YSST_JZBF_HJ", "建筑工程", 1}, {"", "土方工程", 2}, {"", "混凝土工程", 2},
          {"YSST_LSBF_HJ", "措施项目", 1}, {"YSST_QTXM_HJ", "其他项目", 1}, {"", "独立费用", 1}},
         {1357.5, 1200.5, 700.5, 500, 100, 50, 7},
         true},
        {"template: the total after its lines, both total rows of a merged summary",
         {{"YSST_GCHZ_HJ", "工程总价", 0}, {"YSST_JZBF_HJ", "建筑工程", 1}, {"YSST_LSBF_HJ", "措施项目", 1},
          {"YSST_GCHZ_HJ", "合计", 1}},
         {1300.5, 1200.5, 100, 1300.5},
         true},
        {"no levels in the file: every row at 0",
         {{"YSST_JZBF_HJ", "建筑工程", 0}, {"YSST_QTXM_HJ", "其他项目", 0}, {"YSST_GCHZ_HJ", "合计", 0}},
         {1200.5, 50, 1250.5},
         true},
        {"only a total row: kept as it is", {{"YSST_GCHZ_HJ", "合计", 1}}, {7}, false},
    };
    Boq(TableId::JZGC, "1", "建筑工程", 1000.5, 200);
    Boq(TableId::JZGC, "2", "土方工程", 600.5, 100);
    Boq(TableId::JZGC, "3", "开挖", 600.5, 100);
    Boq(TableId::JZGC, "2", "混凝土工程", 400, 100);
    Boq(TableId::CSXM, "1", "措施项目", 100, 0);
    Unit(TableId::QTXM, "YSST_QTXM_HH", "其他项目", 50, 0);
    Unit(TableId::QTXM, "YSST_QTXM_YLJ", "暂列金额", 50, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        // Only the summary is rebuilt for each shape; the bills above stay the same for all four.
        db.List(TableId::GCHZ)->Clear();
        // Every line starts at 7, so a line that the update leaves alone can be recognised, such
        // as the one without a matching bill.
        for (const Line& l : c.lines)
            Unit(TableId::GCHZ, l.key, l.name, 7, l.level);
        // The result says whether any amount was changed; a summary with nothing but a total row
        // gives false.
        EXPECT_EQ(UpdateSummaryLines(db), c.changes);
        TDataList& summary = *db.List(TableId::GCHZ);
        ASSERT_EQ(summary.Count(), int(c.expected.size()));
        for (int i = 0; i < summary.Count(); ++i)
            EXPECT_DOUBLE_EQ(summary.Items(i)->Number("合计"), c.expected[std::size_t(i)])
                << summary.Items(i)->Text("项目名称").toStdString();
        EXPECT_FALSE(UpdateSummaryLines(db)); // a second pass finds nothing to change
    }
}

// Other items with a safety fee on the civil works and insurance on part of the works.
class OtherItemsTest : public ModuleTest {
protected:
    void SetUp() override {
        Boq(TableId::JZGC, "1", "建筑工程", 20000, 1000);
        Boq(TableId::JDGC, "1", "机电工程", 5000, 300);
        // This row stands before the header: it counts in QTXM.HJ~ but not in QTXM.HJ~EX, which
        // looks only at rows after the header.
        early = Unit(TableId::QTXM, "", "表头前的行", 7, 2);
        header = Unit(TableId::QTXM, "YSST_QTXM_HH", "其他项目", 1200, 1);
        Unit(TableId::QTXM, "", "暂列金额", 500, 2);
        safety = Unit(TableId::QTXM, "YSST_QTXM_AQSGF", "安全生产措施费", 300, 2);
        // The blanks around the percent sign and the lower-case base below check that both are
        // cleaned up before use.
        Set(safety, "单位", U(" % "));
        Set(safety, "单价", 1.5);
        Set(safety, "数量", U("[jzbf.hj]"));
        insurance = Unit(TableId::QTXM, "YSST_QTXM_BXF", "工程保险费", 150, 2);
        Set(insurance, "单位", U("元"));
        Set(insurance, "单价", 2.0);
        Set(insurance, "数量", U("JDBF.AZHJ+jzbf.jahj~"));
        Unit(TableId::QTXM, "YSST_QTXM_BXF1", "建筑工程一切险", 100, 3);
        // The insurance key sits in the middle of this key, so the sub-rows are found by
        // containment and not by a common beginning.
        Unit(TableId::QTXM, "X_YSST_QTXM_BXF_2", "第三者责任险", 50, 3);
        Unit(TableId::QTXM, "", "其他", 20, 2);
    }
    TDataItem *early = nullptr, *header = nullptr, *safety = nullptr, *insurance = nullptr;
};

TEST_F(OtherItemsTest, HeaderSumsFeeRatesAndBases) {
    // A manager of its own with all seven modules, since the bases need the BOQ variables
    // published earlier in the same run.
    TCalculatorManger run;
    RegisterCalculationModules(run);
    std::vector<Progress> progress;
    ASSERT_TRUE(run.Calculate(&db, [&](int i, int n, const QString& m) {
        progress.emplace_back(i, n, m.toStdString());
    }));
    std::vector<Published> qtxm;
    for (const auto& v : run.Variables())
        if (v->Module == U("QTXM"))
            qtxm.emplace_back(v->Name.toStdString(), v->Value.toStdString(), v->Row);
    // HJ~ is 7 + 500 + 300 + 150 + 100 + 50 + 20 = 1127, and HJ~EX is 500 + 300 + 150 + 20 = 970.
    // The safety rate is 1.5 / 100 because its unit is a percent sign; the insurance price of 2 is
    // kept as entered. The insurance base adds 5000 + 20000 = 25000.
    const std::vector<Published> expected{
        {"QTXM.HJ", "1200", header},
        {"QTXM.HJ~", "1127", header},   // every row but the header, the one before it included
        {"QTXM.HJ~EX", "970", header},  // the level-2 rows after the header
        {"QTXM.AQSGFHJ", "300", safety},
        {"QTXM.AQSGFDJ", "0.015", safety},
        {"QTXM.AQSGFSL", "21000", safety},  // [JZBF.JAHJ] + [JZBF.SBHJ]
        {"QTXM.BXFHJ", "150", insurance},
        {"QTXM.BXFHJ~", "150", insurance},  // the two rows whose key contains the insurance key
        {"QTXM.BXFDJ", "2", insurance},
        {"QTXM.BXFSL", "25000", insurance}, // [JDBF.JAHJ]+[JZBF.JAHJ]~: the tilde ends the expression
    };
    EXPECT_EQ(qtxm, expected);
    // The reports of other modules lie around it, so the message is searched for. The total of 8
    // is the number of rows in the table.
    EXPECT_NE(std::find(progress.begin(), progress.end(), Progress(0, 8, "其他项目模块计算")), progress.end());
}

// The base is evaluated over the variables that exist when the module runs: without the BOQ modules
// before it, every name counts as 0.
TEST_F(OtherItemsTest, BasesNeedTheBoqModulesFirst) {
    Run<TQTXM>();
    EXPECT_EQ(mgr.FindVariable(U("QTXM.AQSGFSL"))->Value, U("0"));
    EXPECT_EQ(mgr.FindVariable(U("QTXM.BXFSL"))->Value, U("0"));
}

TEST_F(ModuleTest, OtherItemsWithoutSpecialRowsPublishZerosWithoutRows) {
    Unit(TableId::QTXM, "", "暂列金额", 500, 2);
    // This key contains the insurance key but does not equal it, so there is no insurance row, and
    // its 40 does not reach QTXM.BXFHJ~. The header is absent too, so the three HJ values stay 0
    // although the table has amounts.
    Unit(TableId::QTXM, "YSST_QTXM_BXF9", "保险子项", 40, 3);
    Run<TQTXM>();
    std::vector<Published> expected;
    for (const char* name : {"QTXM.HJ", "QTXM.HJ~", "QTXM.HJ~EX", "QTXM.AQSGFHJ", "QTXM.AQSGFDJ", "QTXM.AQSGFSL",
                             "QTXM.BXFHJ", "QTXM.BXFHJ~", "QTXM.BXFDJ", "QTXM.BXFSL"})
        expected.emplace_back(name, "0", nullptr);
    EXPECT_EQ(PublishedBy(mgr), expected);
}

TEST_F(ModuleTest, SafetyFeeRateIsAPercentageOnlyForTheUnitPercent) {
    struct Case {
        const char* unit;
        const char* rate;
    };
    // Only a single ASCII percent sign, with or without surrounding blanks, divides the price by
    // 100. The full-width sign and a doubled one leave 1.5 as it is.
    for (const Case& c : {Case{"%", "0.015"}, Case{"  %\t", "0.015"}, Case{"元", "1.5"}, Case{"％", "1.5"},
                          Case{"%%", "1.5"}}) {
        // A fresh manager for each unit; with a shared one FindVariable would keep returning the
        // rate of the first case.
        TCalculatorManger m;
        TDataList* list = db.List(TableId::QTXM);
        list->Clear();
        TDataItem* row = Unit(TableId::QTXM, "YSST_QTXM_AQSGF", "安全生产措施费", 1);
        Set(row, "单位", U(c.unit));
        Set(row, "单价", 1.5);
        TQTXM module;
        module.SetManager(&m);
        module.Execute(&db, {});
        EXPECT_EQ(m.FindVariable(U("QTXM.AQSGFDJ"))->Value.toStdString(), c.rate) << c.unit;
    }
}

TEST(BaseExpression, Normalizes) {
    struct Case {
        const char* text;
        const char* normalized;
    };
    // For the BOQ prefixes AZHJ becomes JAHJ, HJ is expanded into construction plus plant, and the
    // name gets brackets unless it has them already. A tilde stays outside the brackets. QTXM and
    // GCHZ names are only raised to upper case, and operators and factors pass through unchanged.
    for (const Case& c : {
             Case{"[jzbf.hj]", "[JZBF.JAHJ] + [JZBF.SBHJ]"},
             Case{"JZBF.HJ+JDBF.AZHJ", "[JZBF.JAHJ] + [JZBF.SBHJ]+[JDBF.JAHJ]"},
             Case{"jsbf.azhj*0.5+lsbf.sbhj", "[JSBF.JAHJ]*0.5+[LSBF.SBHJ]"},
             Case{"jzbf.jahj~", "[JZBF.JAHJ]~"},
             Case{"QTXM.HJ+gchz.jzbfhj", "QTXM.HJ+GCHZ.JZBFHJ"},
             Case{"ｊｚｂｆ.hj", "ｊｚｂｆ.HJ"}, // only a to z change
             Case{"", ""},
         })
        EXPECT_EQ(NormalizeBaseExpression(U(c.text)).toStdString(), c.normalized) << c.text;
}

// Sporadic work: total row, then the labour, material and machine sections.
TEST_F(ModuleTest, SporadicWorkSections) {
    Unit(TableId::LXXM, "", "表头前", 1000, 2);            // before any header: counts nowhere
    TDataItem* rg = Unit(TableId::LXXM, "YSST_LXGZ_RG", "人工", 300, 1);
    Unit(TableId::LXXM, "", "普工", 100, 2);
    TDataItem* total = Unit(TableId::LXXM, "YSST_LXGZ_HJ", "零星工作合计", 900, 0); // keeps the section open
    Unit(TableId::LXXM, "", "技工", 200, 2);
    Unit(TableId::LXXM, "", "技工明细", 5, 3);              // labour, but not a direct child
    TDataItem* cl = Unit(TableId::LXXM, "YSST_LXGZ_CL", "材料", 400, 1);
    Unit(TableId::LXXM, "", "水泥", 40, 3);
    Unit(TableId::LXXM, "YSST_LXGZ_JX", "机械", 200, 1);
    Unit(TableId::LXXM, "", "挖掘机", 150, 2);
    // A header again: not added to its own section, and it takes over row and level.
    TDataItem* jx = Unit(TableId::LXXM, "YSST_LXGZ_JX", "机械（重复的表头）", 7, 4);
    Unit(TableId::LXXM, "", "汽车", 30, 2);
    Unit(TableId::LXXM, "", "吊车", 20, 5);
    Run<TLXGZ>();
    // RG~ is 100 + 200 + 5 = 305, and RG~EX only the rows one level below the header, 100 + 200 =
    // 300. CL~EX is 0 because the material row is two levels down. For the machines, 150 + 30 + 20
    // = 200 in all. The direct children are 150, one level under the first header, and 20, one
    // level under the repeated header of level 4, which makes 170; the 30 at level 2 fits neither.
    const std::vector<Published> expected{
        {"LXGZ.HJ", "900", total}, {"LXGZ.RG", "300", rg}, {"LXGZ.RG~", "305", rg}, {"LXGZ.RG~EX", "300", rg},
        {"LXGZ.CL", "400", cl},    {"LXGZ.CL~", "40", cl}, {"LXGZ.CL~EX", "0", cl},  {"LXGZ.JX", "7", jx},
        {"LXGZ.JX~", "200", jx},   {"LXGZ.JX~EX", "170", jx},
    };
    EXPECT_EQ(PublishedBy(mgr), expected);
}

TEST_F(ModuleTest, SporadicWorkWithoutRowsPublishesZeros) {
    Run<TLXGZ>();
    std::vector<Published> expected;
    // All ten names are published even for an empty table, so a lookup gets 0 rather than no
    // variable.
    for (const char* name : {"LXGZ.HJ", "LXGZ.RG", "LXGZ.RG~", "LXGZ.RG~EX", "LXGZ.CL", "LXGZ.CL~", "LXGZ.CL~EX",
                             "LXGZ.JX", "LXGZ.JX~", "LXGZ.JX~EX"})
        expected.emplace_back(name, "0", nullptr);
    EXPECT_EQ(PublishedBy(mgr), expected);
}

// The whole calculation through the process-wide manager, as a check run calls it, over a project
// saved to its table file and loaded again.
TEST_F(ModuleTest, FullRunOverALoadedProject) {
    Boq(TableId::JZGC, "1", "建筑工程", 20000, 1000);
    Boq(TableId::JZGC, "2", "土方工程", 19999.6, 1000);
    Boq(TableId::CSXM, "1", "措施项目", 800, 0);
    Unit(TableId::GCHZ, "YSST_LSBF_HJ", "措施项目", 800);
    Unit(TableId::QTXM, "YSST_QTXM_HH", "其他项目", 300, 1);
    TDataItem* safety = Unit(TableId::QTXM, "YSST_QTXM_AQSGF", "安全生产措施费", 300, 2);
    Set(safety, "单位", U("%"));
    Set(safety, "单价", 1.5);
    // Evaluates to 20000 + (800 + 0) = 20800, the quantity checked below.
    Set(safety, "数量", U("JZBF.AZHJ + LSBF.HJ"));
    Unit(TableId::LXXM, "YSST_LXGZ_HJ", "零星工作", 0);
    db.SaveAll();

    // A second database on the same file. The variables have to point at its rows, so the checks
    // below compare with copy and not with db.
    TRVDataBase copy(dir.file(QStringLiteral("ATemp.dat")));
    copy.LoadAll();
    ICalculatorManger& global = CalculatorMgr();
    std::vector<std::string> messages;
    ASSERT_TRUE(global.Calculate(&copy, [&](int, int, const QString& m) {
        // The modules report once per row; folding equal neighbours together makes the expected
        // list independent of the row counts.
        if (messages.empty() || messages.back() != m.toStdString())
            messages.push_back(m.toStdString());
    }));
    // Six variables from each of the four BOQ modules, one for the single keyed summary row, and
    // ten each from QTXM and LXGZ.
    EXPECT_EQ(global.Variables().size(), 24u + 1u + 10u + 10u);
    EXPECT_EQ(global.FindVariable(U("JZBF.JAHJ~"))->Value, U("19999.6"));
    EXPECT_EQ(global.FindVariable(U("JZBF.JAHJ"))->Row, copy.List(TableId::JZGC)->Items(0));
    EXPECT_EQ(global.FindVariable(U("QTXM.AQSGFSL"))->Value, U("20800"));
    EXPECT_EQ(global.FindVariable(U("GCHZ.LSBFHJ"))->Row, copy.List(TableId::GCHZ)->Items(0));
    // The second and third modules show no message of their own between the manager's two, because
    // their tables are empty.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "计算初始化...", "建筑工程模块计算", "模块计算中...", "计算初始化...", "模块计算中...",
                            "计算初始化...", "模块计算中...", "计算初始化...", "措施项目工程模块计算", "模块计算中...",
                            "计算初始化...", "工程汇总模块计算", "模块计算中...", "计算初始化...", "其他项目模块计算",
                            "模块计算中...", "计算初始化...", "零星工程模块计算", "模块计算中..."}));
    // The process-wide manager outlives this test, while its variables hold pointers to rows of
    // copy; they are dropped before copy is destroyed.
    global.Variables().clear();
}

} // namespace

// ---- recalculation after an edit -------------------------------------------------------------------

// Root, a division with two sub-divisions: an item priced by two norm lines (unit 100m3, norms per
// m3); a plain item and a provisional sum.
TEST_F(ModuleTest, AnEditedNormLineRepricesItsItemAndTheDivisionsAbove) {
    TDataList& list = *db.List(TableId::JZGC);
    TDataItem* root = Boq(TableId::JZGC, "1", "建筑工程", 0, 0);
    TDataItem* division = Boq(TableId::JZGC, "2", "土方工程", 0, 0);
    TDataItem* sub1 = Boq(TableId::JZGC, "3", "土方开挖", 0, 0);
    TDataItem* item = Boq(TableId::JZGC, "8", "一般土方开挖", 0, 0);
    // The leading 100 scales the norm prices, which are per single m3, up to the item's unit.
    Set(item, "单位", U("100m3"));
    Set(item, "数量", 12.5);
    TDataItem* norm1 = Boq(TableId::JZGC, "10", "挖掘机挖土", 0, 0);
    TDataItem* norm2 = Boq(TableId::JZGC, "10", "自卸汽车运土", 0, 0);
    for (auto [norm, quantity, price] : {std::tuple{norm1, 1.0, 4.2}, std::tuple{norm2, 1.0, 6.35}}) {
        Set(norm, "单位", U("m3"));
        Set(norm, "系数", 1.0);
        Set(norm, "数量", quantity);
        Set(norm, "建安单价", price);
    }
    TDataItem* sub2 = Boq(TableId::JZGC, "3", "土方回填", 0, 0);
    TDataItem* plain = Boq(TableId::JZGC, "8", "回填", 0, 0);
    Set(plain, "数量", 100.0);
    Set(plain, "建安单价", 8.5);
    Set(plain, "设备费单价", 1.25);
    TDataItem* provisional = Boq(TableId::JZGC, "7", "暂列金额", 0, 0);
    Set(provisional, "数量", 1.0);
    Set(provisional, "建安单价", 500.0);
    TListRows rows(list);
    // Fills in the amounts before the edit under test. With both coefficients at 1 the item is
    // priced (4.2 + 6.35) × 100 = 1055.
    for (int row : {4, 5, 7, 8}) // the norm lines, the plain item, the provisional sum
        RecalculateBoqRow(rows, row);

    // The second norm line's coefficient becomes 0.5: norm amounts 4.2 and 6.35, the item's price
    // (4.2 × 1 + 6.35 × 0.5) × 100 = 737.5, its amount 12.5 × 737.5.
    Set(norm2, "系数", 0.5);
    const std::vector<int> changed = RecalculateBoqRow(rows, 5);
    // A norm line's own amount is quantity times price; the coefficient takes effect only in the
    // price of the item, so 6.35 stays.
    EXPECT_DOUBLE_EQ(norm1->Number("建安合价"), 4.2);
    EXPECT_DOUBLE_EQ(norm2->Number("建安合价"), 6.35);
    EXPECT_DOUBLE_EQ(item->Number("建安单价"), 737.5);
    EXPECT_DOUBLE_EQ(item->Number("建安合价"), 9218.75);
    EXPECT_DOUBLE_EQ(sub1->Number("建安合价"), 9218.75);
    // The plain item gives 100 × 8.5 = 850, the provisional sum 500, and the plant amount is 100 ×
    // 1.25 = 125. Editing the norm line in the other sub-division must leave these as they were.
    EXPECT_DOUBLE_EQ(sub2->Number("建安合价"), 850 + 500);
    EXPECT_DOUBLE_EQ(sub2->Number("设备费合价"), 125);
    EXPECT_DOUBLE_EQ(division->Number("建安合价"), 9218.75 + 850 + 500);
    EXPECT_DOUBLE_EQ(root->Number("建安合价"), 9218.75 + 850 + 500);
    EXPECT_DOUBLE_EQ(root->Number("设备费合价"), 125);
    // The result lists the rows whose values changed, in ascending order: the item and its three
    // ancestors. Row 5 is missing although it was the one edited.
    EXPECT_EQ(changed, (std::vector<int>{0, 1, 2, 3})) << "the norm line itself kept its amount";

    // The module publishes what the recalculation left: the root equals its direct children.
    Run<TFBFXJZGC>();
    // Both names come from one run: the first is the stored root amount, the second the sum over
    // its children, 9218.75 + 1350 = 10568.75.
    EXPECT_EQ(mgr.FindVariable(u"JZBF.JAHJ")->Value, mgr.FindVariable(u"JZBF.JAHJ~EX")->Value);
    EXPECT_EQ(mgr.FindVariable(u"JZBF.JAHJ")->Value, U("10568.75"));

    // A quantity edit of the plain item: its amount and the second sub-division follow.
    Set(plain, "数量", 10.0);
    RecalculateBoqRow(rows, 7);
    EXPECT_DOUBLE_EQ(plain->Number("建安合价"), 85);
    EXPECT_DOUBLE_EQ(sub2->Number("建安合价"), 85 + 500);
    EXPECT_DOUBLE_EQ(root->Number("建安合价"), 9218.75 + 85 + 500);
    EXPECT_TRUE(RecalculateBoqRow(rows, 7).empty()) << "nothing changes a second time";
    // An index beyond the last row is accepted and changes nothing.
    EXPECT_TRUE(RecalculateBoqRow(rows, 99).empty());
}

TEST_F(ModuleTest, AnEditedDayWorkRowSumsItsSectionsByLevel) {
    TDataList& list = *db.List(TableId::LXXM);
    TDataItem* total = Unit(TableId::LXXM, "YSST_LXGZ_HJ", "零星工作项目合计", 0, 0);
    TDataItem* labour = Unit(TableId::LXXM, "YSST_LXGZ_RG", "人工", 0, 1);
    TDataItem* a = Unit(TableId::LXXM, "", "普工", 0, 2);
    TDataItem* b = Unit(TableId::LXXM, "", "技工", 0, 2);
    TDataItem* material = Unit(TableId::LXXM, "YSST_LXGZ_CL", "材料", 300, 1);
    // Rows 2 and 3 get quantity and price only; their totals are worked out by the calls below, as
    // 10 × 8.8 = 88 and 5 × 12 = 60.
    for (auto [row, quantity, price] : {std::tuple{a, 10.0, 8.8}, std::tuple{b, 5.0, 12.0}}) {
        Set(row, "数量", quantity);
        Set(row, "单价", price);
    }
    TListRows rows(list);
    RecalculateOOUnitRow(rows, 2);
    RecalculateOOUnitRow(rows, 3);
    EXPECT_DOUBLE_EQ(a->Number("合计"), 88);
    EXPECT_DOUBLE_EQ(b->Number("合计"), 60);
    // Sums climb by level: 88 + 60 = 148 for the labour header at level 1, then 148 + 300 = 448
    // for the total at level 0, which takes the material header in although that was not edited.
    EXPECT_DOUBLE_EQ(labour->Number("合计"), 148);
    EXPECT_DOUBLE_EQ(total->Number("合计"), 448);
    EXPECT_DOUBLE_EQ(material->Number("合计"), 300) << "a header without quantity and price keeps its total";
}

TEST(UnitLeadingNumber, LeadingDigitsOfTheUnit) {
    // The result is a multiplier, so cases without a usable number fall back to 1: no leading
    // digits, an empty unit, a zero, and a number too large for a 32-bit int.
    const std::pair<const char*, int> cases[] = {{"100m3", 100}, {"m3", 1}, {"10t", 10}, {"0m", 1}, {"", 1},
                                                  {"12345678901", 1}};
    for (auto [unit, n] : cases)
        EXPECT_EQ(UnitLeadingNumber(U(unit)), n) << unit;
}
