// The datasets the report templates print, built from small projects made with the data layer: which
// rows are taken, in what order, with which computed values, and the blank rows of empty tables.

#include "check_results.h"
#include "error.h"
#include "program_folder.h"
#include "report_boq.h"
#include "report_check.h"
#include "report_factory.h"
#include "rv_database.h"
#include "support.h"

#include <QDir>

#include <gtest/gtest.h>

#include <utility>

using namespace ruvo;
using ruvo::test::ScratchDir;

namespace {

using Values = std::initializer_list<std::pair<const char*, QVariant>>;

// Looks each field up by its caption and picks the setter from the field's declared kind, not from
// the type of the value. QVariant does the conversion, so a text such as "1.5" can be given for a
// number column, and an int such as 3 for a text one.
void Fill(TDataItem& row, Values values) {
    for (const auto& [caption, v] : values) {
        const FieldDef& f = row.FieldNamed(caption);
        switch (f.kind) {
        case FieldKind::Text:
        case FieldKind::Chars:
            row.SetText(f, v.toString());
            break;
        case FieldKind::Number:
            row.SetNumber(f, v.toDouble());
            break;
        case FieldKind::Integer:
            row.SetInteger(f, v.toInt());
            break;
        case FieldKind::Flag:
            row.SetFlag(f, v.toBool());
            break;
        // A value given for a Guid column is dropped, since rows bring their own identity. A test
        // that needs it reads Guid() from the row, as the basic information test does.
        case FieldKind::Guid:
            break;
        }
    }
}

// Appends a row, using the index that list.Add() returns, and hands back the stored row itself.
// Callers use that reference to hang child rows on it through DEHLList() and DEQFList().
TDataItem& Add(TDataList& list, Values values) {
    TDataItem& row = *list.Items(list.Add());
    Fill(row, values);
    return row;
}

// The cast is unchecked. It holds because the parameter type admits only bill lists, whose rows
// are TFBFXDataItem; a row from a plain TDataList must not be sent through here.
TFBFXDataItem& AddBoq(TFBFXDataList& list, Values values) { return static_cast<TFBFXDataItem&>(Add(list, values)); }

// Chinese captions and values must be decoded as UTF-8. Report tokens and dataset names are plain
// ASCII, which is why Build and Detail can use fromLatin1 instead.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Shared state of the dataset tests. A test fills tables through L and B, calls Build with a
// report token, then reads the result with V, Column and Detail. GoogleTest makes a new fixture
// object for each test, so rows never carry over between tests, but they do stay between several
// Build calls inside one test.
class ReportDatasets : public ::testing::Test {
protected:
    // A new database in the scratch folder means all tables start empty, which the blank row tests
    // depend on.
    void SetUp() override { db = std::make_unique<TRVDataBase>(dir.file(QStringLiteral("ATemp1.dat"))); }

    TDataList& L(TableId id) { return *db->List(id); }
    TFBFXDataList& B(TableId id) { return *db->Boq(id); }

    // Builds the datasets of a token's report over the fixture's tables.
    TReportBase& Build(const char* token) {
        // The order matters: the report needs its tables before BuildDataSet reads them. Assigning
        // here destroys the report of the previous Build, so a reference taken from Main() or
        // Detail() must be fetched again after each call.
        report = TReportFactory::Instance().CreateReport(QString::fromLatin1(token));
        report->SetTables(db.get());
        report->BuildDataSet();
        return *report;
    }
    TReportDataSet& Main() { return report->DataSet(); }
    // The lookup result is dereferenced unchecked, so the name must be one that the report built
    // last really has.
    TReportDataSet& Detail(const char* name) { return *report->FindDataSet(QString::fromLatin1(name)); }

    // One column of the main dataset as texts ("" for null).
    QStringList Column(const char* field, TReportDataSet* ds = nullptr) {
        // Since null and empty text look the same in the resulting list, tests that care about the
        // difference ask V(...).isNull() instead. Numbers and flags come out as text too, for
        // example "0" or "true".
        TReportDataSet& d = ds ? *ds : Main();
        QStringList out;
        for (int r = 0; r < d.RowCount(); ++r)
            out << d.Value(r, S(field)).toString();
        return out;
    }
    QVariant V(int row, const char* field) { return Main().Value(row, S(field)); }

    ScratchDir dir;
    std::unique_ptr<TRVDataBase> db;
    // Declared last so that it is destroyed first: members go in reverse order, so the report goes
    // before the database it points to, and the database before the folder holding its file.
    std::unique_ptr<TReportBase> report;
};

// --- Empty tables ------------------------------------------------------------------------------------

struct BlankCase {
    const char* token;
    int rows;
    const char* field; // a column every blank row carries, or nullptr
    const char* value;
};

TEST_F(ReportDatasets, EmptyTablesGiveTheBlankRowsOfTheirForm) {
    // Each form has its own number of blank rows. Where a column is named, every blank row must
    // carry the value: JZGC gives 12 rows, each with 清 in 类别.
    const BlankCase cases[] = {
        {"JBXX", 21, nullptr, nullptr},      {"FL", 21, nullptr, nullptr},       {"RCJ_ZYCL", 16, nullptr, nullptr},
        {"RCJ_CJHZ", 21, "特材", "电"},      {"RCJ_DFS", 15, "特材", "电"},      {"RCJ_JGCL", 16, nullptr, nullptr},
        {"RCJ_JGJX", 21, nullptr, nullptr},  {"ZBCLHZ", 21, nullptr, nullptr},   {"GCHZ", 21, nullptr, nullptr},
        {"GCZJFB", 21, nullptr, nullptr},    {"QTXM", 21, nullptr, nullptr},     {"LXXM", 21, nullptr, nullptr},
        {"FDJ", 21, nullptr, nullptr},       {"SDJ", 21, nullptr, nullptr},      {"DDJ", 21, nullptr, nullptr},
        {"SSL", 21, nullptr, nullptr},       {"SSLGX", 21, nullptr, nullptr},    {"RGYS", 21, nullptr, nullptr},
        {"PHB", 11, nullptr, nullptr},       {"JXTB", 11, nullptr, nullptr},     {"JZGC", 12, "类别", "清"},
        {"JDGC", 18, "类别", "清"},          {"JSGC", 18, "类别", "清"},         {"CSXM", 18, "类别", "清"},
        {"GCHZ_SPECIAL_ALL", 12, nullptr, nullptr},
    };
    for (const BlankCase& c : cases) {
        SCOPED_TRACE(c.token);
        Build(c.token);
        // An assertion rather than an expectation, because the checks below index row 0. A wrong
        // count ends the test here, and the trace names the token.
        ASSERT_EQ(Main().RowCount(), c.rows);
        // QStringList(n, text) is a list of n equal texts, so this compares all blank rows at
        // once. Forms without such a column are only checked for a null UID in their first row.
        if (c.field)
            EXPECT_EQ(Column(c.field), QStringList(c.rows, S(c.value)));
        else
            EXPECT_TRUE(V(0, "UID").isNull());
    }
}

TEST_F(ReportDatasets, EmptyCivilWorksGiveTheQuotaFormsTheirBlankRows) {
    for (const char* token : {"GCLQD", "GCLQDEX", "QDDE"}) {
        SCOPED_TRACE(token);
        Build(token);
        // The blank form is one bill row followed by one quota row, with 11 blank content rows and
        // 1 blank fee row as details.
        EXPECT_EQ(Column("类别"), (QStringList{S("清"), S("定")}));
        EXPECT_EQ(Detail("frxDatasetDehl").RowCount(), 11);
        EXPECT_EQ(Detail("frxDatasetDeqf").RowCount(), 1);
    }
    // Other modules' rows still come first.
    AddBoq(B(TableId::CSXM), {{"类别", S("10")}, {"定额ID", 7}});
    // JZGC is still empty, so the blank 清 and 定 pair is still added. It follows the one quota row
    // found in CSXM, which gives three rows in all.
    Build("GCLQDEX");
    EXPECT_EQ(Column("类别"), (QStringList{S("定"), S("清"), S("定")}));
}

// --- Copying rows -----------------------------------------------------------------------------------

TEST_F(ReportDatasets, BasicInformationAndRatesAreCopiedColumnByColumn) {
    // The reference is kept because the row's generated Guid is the only way to know which UID the
    // report must show.
    TDataItem& info = Add(L(TableId::JBXX), {{"序号", S("1")}, {"项目名称", S("工程名称")}, {"内容", S("某水库除险加固工程")},
                                             {"引用号", S("XMMC")}, {"必填项", S("是")}});
    Add(L(TableId::FLSZ), {{"费率名称", S("土方工程")}, {"管理费", 7.5}, {"费率ID", 3}, {"引用号", S("FL1")}});
    Build("JBXX");
    ASSERT_EQ(Main().RowCount(), 1);
    EXPECT_EQ(V(0, "UID").toString(), GuidToString(info.Guid()));
    // The braced form of a GUID: 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(V(0, "UID").toString().size(), 38);
    EXPECT_EQ(V(0, "内容").toString(), S("某水库除险加固工程"));
    EXPECT_EQ(V(0, "必填项").toString(), S("是"));
    Build("FL");
    EXPECT_EQ(V(0, "费率名称").toString(), S("土方工程"));
    EXPECT_DOUBLE_EQ(V(0, "管理费").toDouble(), 7.5);
    EXPECT_DOUBLE_EQ(V(0, "费率ID").toDouble(), 3);
    EXPECT_TRUE(V(0, "利润").isNull()); // never entered
}

TEST_F(ReportDatasets, MaterialFormsLeaveTheirOwnColumnsEmpty) {
    // One set of values fills all four tables, so a column that comes out null was left out by the
    // form and not by the data. The list's backing array lives as long as this variable, which
    // makes reuse in the loop valid. The two flags entered here under their Chinese captions come
    // out as IsZBCL and IsPSCLORSB.
    Values material = {{"编码", S("C001")}, {"材料名称", S("水泥")}, {"计量单位", S("t")}, {"数量", 2.0},
                       {"单价", 300.0}, {"限价", 320.0}, {"材料补差", 5.0}, {"特材", S("是")}, {"备注", S("甲")},
                       {"供应单价", 310.0}, {"预算价", 315.0}, {"供应条件", S("到场")}, {"人材机类别", S("2")},
                       {"招标提供的材料", true}, {"参与评审的材料或设备", true}};
    for (TableId id : {TableId::ZYCL, TableId::CJHZ, TableId::JGCL, TableId::JGJX})
        Add(L(id), material);
    struct Case {
        const char* token;
        std::initializer_list<const char*> empty;
    };
    // Lists just the columns each form must leave null; every other name in the array below must
    // then be filled. RCJ_JGCL, for instance, drops 单价 but shows 供应单价, while RCJ_ZYCL does the
    // reverse.
    const Case cases[] = {
        {"RCJ_ZYCL", {"供应单价", "预算价", "供应条件", "人材机类别"}},
        {"RCJ_CJHZ", {"供应单价", "预算价", "供应条件", "IsZBCL", "IsPSCLORSB"}},
        {"RCJ_JGCL", {"单价", "限价", "材料补差", "IsZBCL", "IsPSCLORSB"}},
        {"RCJ_JGJX", {"材料补差", "特材", "供应单价", "预算价", "供应条件", "人材机类别", "IsZBCL", "IsPSCLORSB"}},
    };
    const char* all[] = {"编码", "材料名称", "计量单位", "数量", "单价", "限价", "材料补差", "特材", "备注",
                         "供应单价", "预算价", "供应条件", "人材机类别", "IsZBCL", "IsPSCLORSB"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        Build(c.token);
        ASSERT_EQ(Main().RowCount(), 1);
        for (const char* field : all) {
            // The string_view makes this a comparison of characters. Comparing two const char*
            // values directly would compare addresses.
            const bool empty = std::find_if(c.empty.begin(), c.empty.end(), [&](const char* e) {
                                   return std::string_view(e) == field;
                               }) != c.empty.end();
            // Comparing isNull() with the expected flag checks both directions: a column filled
            // that should be empty fails just like one empty that should be filled.
            EXPECT_EQ(V(0, field).isNull(), empty) << field;
        }
    }
    Build("RCJ_ZYCL");
    EXPECT_EQ(V(0, "IsZBCL").toBool(), true);
    EXPECT_EQ(V(0, "IsPSCLORSB").toBool(), true);
    EXPECT_DOUBLE_EQ(V(0, "材料补差").toDouble(), 5.0);
}

TEST_F(ReportDatasets, BasicPricesAreTheMarkedSummaryRowsWithTheSplitOfTheirCalculation) {
    // Only rows with ResourceMark are taken, so 水泥 falls out and rows 1, 3, 4 and 5 of the summary
    // are renumbered 1 to 4.
    Add(L(TableId::CJHZ), {{"序号", S("1")}, {"材料名称", S("施工用电")}, {"单价", 0.83}, {"ResourceMark", true}});
    Add(L(TableId::CJHZ), {{"序号", S("2")}, {"材料名称", S("水泥")}, {"单价", 480.0}});
    Add(L(TableId::CJHZ), {{"序号", S("3")}, {"材料名称", S("施工用风")}, {"单价", 0.18}, {"ResourceMark", true}});
    Add(L(TableId::CJHZ), {{"序号", S("4")}, {"材料名称", S("中砂")}, {"ResourceMark", true}});
    Add(L(TableId::CJHZ), {{"序号", S("5")}, {"材料名称", S("碎石")}, {"ResourceMark", true}});
    // Electricity computed from its labour, material and machine lines (twice machine, summed).
    Add(L(TableId::DDJ), {{"名称", S("施工用电")}, {"合计", 0.83}});
    Add(L(TableId::DDJ), {{"名称", S("人工费")}, {"合计", 0.05}});
    Add(L(TableId::DDJ), {{"名称", S("材料费")}, {"合计", 0.10}});
    Add(L(TableId::DDJ), {{"名称", S("机械使用费（发电机）")}, {"合计", 0.48}});
    Add(L(TableId::DDJ), {{"名称", S("机械使用费（变压）")}, {"合计", 0.20}});
    // The air table holds only the priced result and a line whose name merely begins with 人工.
    // Matching labour by that prefix would wrongly put 0.18 into 人工费.
    Add(L(TableId::FDJ), {{"名称", S("施工用风")}, {"合计", 0.18}});
    Add(L(TableId::FDJ), {{"名称", S("人工砂石料场供风")}, {"合计", 0.18}}); // a name, not a labour line
    // A labour line that must not be used: 中砂 and 碎石 both draw on this table, so 9.0 belongs to
    // neither for certain.
    Add(L(TableId::SSL), {{"名称", S("人工费")}, {"合计", 9.0}});
    Build("RCJ_DFS");
    EXPECT_EQ(Column("材料名称"), (QStringList{S("施工用电"), S("施工用风"), S("中砂"), S("碎石")}));
    EXPECT_EQ(Column("序号"), (QStringList{S("1"), S("2"), S("3"), S("4")})); // its own numbers, not the summary's
    EXPECT_DOUBLE_EQ(V(0, "人工费").toDouble(), 0.05);
    EXPECT_DOUBLE_EQ(V(0, "材料费").toDouble(), 0.10);
    // The two machine lines are added, 0.48 + 0.20 = 0.68. The tolerance allows for binary
    // rounding in the sum.
    EXPECT_NEAR(V(0, "机械使用费").toDouble(), 0.68, 1e-9);
    // Air's table has no split lines; sand and gravel share one table, which cannot say whose line is whose.
    for (int r : {1, 2, 3})
        for (const char* f : {"人工费", "材料费", "机械使用费"})
            EXPECT_TRUE(V(r, f).isNull()) << r << f;
}

TEST_F(ReportDatasets, OwnerSuppliedSummaryListsMaterialsThenMachines) {
    // The machine is entered before any material to show that the materials part produces its
    // blank rows on its own account: 21 blanks plus 1 machine make the 22 rows below, with the
    // machine at index 21.
    Add(L(TableId::JGJX), {{"材料名称", S("挖掘机")}, {"单价", 900.0}});
    Build("ZBCLHZ");
    // No owner-supplied materials: the blank rows, then the machines.
    ASSERT_EQ(Main().RowCount(), 22);
    EXPECT_EQ(V(21, "材料名称").toString(), S("挖掘机"));
    EXPECT_TRUE(V(21, "单价").isNull()); // filled as the materials form
    // With real materials present the 21 blank rows vanish, leaving 2 + 1 rows. Materials come
    // first although the machine was entered earlier.
    Add(L(TableId::JGCL), {{"材料名称", S("钢筋")}});
    Add(L(TableId::JGCL), {{"材料名称", S("水泥")}});
    Build("ZBCLHZ");
    EXPECT_EQ(Column("材料名称"), (QStringList{S("钢筋"), S("水泥"), S("挖掘机")}));
}

// --- Bill of quantities -------------------------------------------------------------------------------

TEST_F(ReportDatasets, ModuleBillsTakeTheirKindsWithNamesCodesAndPositions) {
    // Each kind also serves as the name of its row, so the 名称 column shows directly which kinds a
    // form took. X and 12 are unknown kinds that must be ignored.
    const char* kinds[] = {"1", "2", "7", "8", "9", "10", "11", "部", "清", "定", "费", "X", "12"};
    for (TableId id : {TableId::JZGC, TableId::CSXM})
        for (const char* k : kinds)
            AddBoq(B(id), {{"类别", S(k)}, {"项目名称", S(k)}, {"建安合价", 10.0}, {"人工补差", 1.5}, {"主要清单", true}});
    struct Case {
        const char* token;
        QStringList names;
        QStringList kindNames;
        QStringList codes;
        QStringList ids;
    };
    // JZGC drops 10, 11, 定, X and 12, while CSXM keeps 10 and 11 and drops only the other three.
    // 类型 holds the stored code for numeric kinds and is empty for kinds stored as words. ID is the
    // row's zero-based place in the source list, counting skipped rows: 费 stands at index 10, so
    // its ID is 10 even where it is the eighth row printed.
    const Case cases[] = {
        {"JZGC", {S("1"), S("2"), S("7"), S("8"), S("9"), S("部"), S("清"), S("费")},
         {S("根"), S("部"), S("暂"), S("清"), S("清费"), S("部"), S("清"), S("费")},
         {S("1"), S("2"), S("7"), S("8"), S("9"), S(""), S(""), S("")},
         {S("0"), S("1"), S("2"), S("3"), S("4"), S("7"), S("8"), S("10")}},
        {"CSXM", {S("1"), S("2"), S("7"), S("8"), S("9"), S("10"), S("11"), S("部"), S("清"), S("费")},
         {S("根"), S("部"), S("暂"), S("清"), S("清费"), S("定"), S("定费"), S("部"), S("清"), S("费")},
         {S("1"), S("2"), S("7"), S("8"), S("9"), S("10"), S("11"), S(""), S(""), S("")},
         {S("0"), S("1"), S("2"), S("3"), S("4"), S("5"), S("6"), S("7"), S("8"), S("10")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        Build(c.token);
        EXPECT_EQ(Column("名称"), c.names);
        EXPECT_EQ(Column("类别"), c.kindNames);
        EXPECT_EQ(Column("类型"), c.codes);
        EXPECT_EQ(Column("ID"), c.ids);
        EXPECT_DOUBLE_EQ(V(0, "人工补差").toDouble(), 1.5);
        EXPECT_TRUE(V(0, "主要清单").toBool());
        EXPECT_EQ(Detail("frxDatasetDehl").RowCount(), 0);
    }
}

TEST_F(ReportDatasets, CivilWorksOfQuotaRowsOnlyPrintNothing) {
    // Kind 10 is not printed by this form, but it makes the table non-empty. The blank rows depend
    // on the table being empty, not on the result being empty, so none are added here.
    AddBoq(B(TableId::JZGC), {{"类别", S("10")}});
    Build("JZGC");
    EXPECT_EQ(Main().RowCount(), 0);
}

// An item with both totals and its quota rows, the fixture of the composition text.
void AddComposedItem(TFBFXDataList& jz) {
    // The section takes ID 0, which moves the bill item to ID 1. The detail rows are later checked
    // against that PID.
    AddBoq(jz, {{"类别", S("2")}, {"项目名称", S("土方工程")}});
    TFBFXDataItem& item = AddBoq(jz, {{"类别", S("8")}, {"项目名称", S("土方开挖")}, {"建安合价", 100.0}, {"设备费合价", 50.0}});
    Add(item.DEHLList(), {{"材料名称", S("人工")}, {"数量", 2.0}});
    Add(item.DEQFList(), {{"费用名称", S("人工费")}, {"费率", 1.0}, {"金额", 30.0}});
    // A coefficient of 1 is not written out, giving (12); the next row's 0.5 is, giving (15)*0.5.
    // A row joins the 安装费 or 设备费 line according to which totals it has, so quota 15 appears in
    // both.
    AddBoq(jz, {{"类别", S("10")}, {"定额ID", 12}, {"系数", 1.0}, {"建安合价", 20.0}});
    AddBoq(jz, {{"类别", S("10")}, {"定额ID", 15}, {"系数", 0.5}, {"建安合价", 8.0}, {"设备费合价", 4.0}});
    // Without a quota ID there is nothing to refer to, so the amount itself is written, multiplied
    // by the coefficient: 17.75 × 2 = 35.5.
    AddBoq(jz, {{"类别", S("11")}, {"定额ID", 0}, {"系数", 2.0}, {"设备费合价", 17.75}});
    // An ID of -1 adds no term at all, even though the row has an installation total.
    AddBoq(jz, {{"类别", S("10")}, {"定额ID", -1}, {"系数", 1.0}, {"建安合价", -5.0}});
    // A bill item without an installation total gets no text, though its quota rows have IDs.
    AddBoq(jz, {{"类别", S("8")}, {"项目名称", S("设备采购")}, {"设备费合价", 70.0}});
    AddBoq(jz, {{"类别", S("10")}, {"定额ID", 30}, {"系数", 1.0}, {"设备费合价", 70.0}});
}

TEST_F(ReportDatasets, CompositionTableWritesTheQuotaTermsOfItemsWithBothTotals) {
    AddComposedItem(B(TableId::JZGC));
    // Repeats quota ID 12 in another module. This table keeps such repeats, so the row count is 8
    // from JZGC plus 1 from here.
    AddBoq(B(TableId::CSXM), {{"类别", S("10")}, {"定额ID", 12}});
    Build("GCLQD");
    ASSERT_EQ(Main().RowCount(), 9);
    EXPECT_EQ(V(1, "单价组合").toString(), S("安装费：(12)+(15)*0.5\r\n设备费：(15)*0.5+35.5"));
    EXPECT_TRUE(V(6, "单价组合").toString().isEmpty());
    // Kind names: 8, 9 and 10 converted, the others as stored.
    EXPECT_EQ(Column("类别"), (QStringList{S("2"), S("清"), S("定"), S("定"), S("11"), S("定"), S("清"), S("定"), S("定")}));
    // IDs run on through the modules; details hang on them.
    EXPECT_EQ(Column("ID").last(), S("8"));
    TReportDataSet& dehl = Detail("frxDatasetDehl");
    TReportDataSet& deqf = Detail("frxDatasetDeqf");
    ASSERT_EQ(dehl.RowCount(), 1);
    // PID is the ID of the owning main row, and DetailRows gives the indexes of the detail rows
    // with that PID. The single content row hangs on item 1.
    EXPECT_EQ(dehl.Value(0, S("PID")).toInt(), 1);
    EXPECT_EQ(dehl.DetailRows(1), std::vector<int>{0});
    ASSERT_EQ(deqf.RowCount(), 1);
    // The bill's 费用名称 and 费率 come out under other column names here, 费率名称 and 费率值.
    EXPECT_EQ(deqf.Value(0, S("费率名称")).toString(), S("人工费"));
    EXPECT_DOUBLE_EQ(deqf.Value(0, S("费率值")).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(deqf.Value(0, S("金额")).toDouble(), 30.0);
}

TEST_F(ReportDatasets, CompositionStopsAtAProvisionalRowAndAtTheNextItem) {
    TFBFXDataList& jz = B(TableId::JZGC);
    AddBoq(jz, {{"类别", S("8")}, {"建安合价", 1.0}, {"设备费合价", 1.0}});
    AddBoq(jz, {{"类别", S("10")}, {"定额ID", 1}, {"系数", 1.0}, {"建安合价", 1.0}});
    // A provisional row closes the item's text. Quota 2 after it is therefore missing from the
    // text of row 0, although it has an installation total like quota 1.
    AddBoq(jz, {{"类别", S("7")}});
    AddBoq(jz, {{"类别", S("10")}, {"定额ID", 2}, {"系数", 1.0}, {"建安合价", 1.0}});
    AddBoq(jz, {{"类别", S("9")}, {"建安合价", 1.0}, {"设备费合价", 1.0}});
    // No later item follows to close this one, so its text appears only if the build also
    // completes the open item at the end of the list.
    AddBoq(jz, {{"类别", S("10")}, {"定额ID", 3}, {"系数", 1.0}, {"设备费合价", 1.0}});
    Build("GCLQD");
    // A side without terms keeps its label, so both lines are present whatever the quota rows
    // contain.
    EXPECT_EQ(V(0, "单价组合").toString(), S("安装费：(1)\r\n设备费："));
    EXPECT_EQ(V(4, "单价组合").toString(), S("安装费：\r\n设备费：(3)")); // finished after the last row
}

TEST_F(ReportDatasets, CalculationTableListsEachQuotaOnceFromTheFirstModule) {
    // The bill row takes position 0 and is not listed. Positions run on across modules and count
    // every row, listed or not: JZ定额 is 1, the fee row 40 is 2, the repeat of quota 12 is 3 and
    // CS定额2 is 4, hence the IDs 1 and 4.
    AddBoq(B(TableId::JZGC), {{"类别", S("8")}});
    TFBFXDataItem& first = AddBoq(B(TableId::JZGC), {{"类别", S("10")}, {"定额ID", 12}, {"项目名称", S("JZ定额")}});
    Add(first.DEHLList(), {{"材料名称", S("水泥")}});
    AddBoq(B(TableId::JZGC), {{"类别", S("11")}, {"定额ID", 40}});
    // Same quota ID as in JZGC but another name, so the result shows which of the two was kept:
    // the first one met.
    AddBoq(B(TableId::CSXM), {{"类别", S("10")}, {"定额ID", 12}, {"项目名称", S("CS定额")}});
    AddBoq(B(TableId::CSXM), {{"类别", S("10")}, {"定额ID", 13}, {"项目名称", S("CS定额2")}});
    Build("GCLQDEX");
    EXPECT_EQ(Column("名称"), (QStringList{S("JZ定额"), S("CS定额2")}));
    EXPECT_EQ(Column("ID"), (QStringList{S("1"), S("4")}));
    EXPECT_EQ(Column("类别"), (QStringList{S("定"), S("定")}));
    ASSERT_EQ(Detail("frxDatasetDehl").RowCount(), 1);
    EXPECT_EQ(Detail("frxDatasetDehl").Value(0, S("PID")).toInt(), 1);
}

TEST_F(ReportDatasets, EachAnalysisNamesTheItemsItPricesAndOpensItsFeesWithTheDirectCost) {
    TFBFXDataList& jz = B(TableId::JZGC);
    // Two items priced by the same norm with the same build-up, a third by another build-up of it.
    const auto item = [&](const char* code, const char* name) {
        AddBoq(jz, {{"类别", S("8")}, {"项目编码", S(code)}, {"项目名称", S(name)}});
    };
    // Code and name are the same for all calls. Only the 定额ID and the labour price vary, which
    // lets the test tell repeats by ID from repeats by content. Each norm has four fee rows and no
    // 直接费 row of its own.
    const auto norm = [&](int id, double labour) {
        TFBFXDataItem& n = AddBoq(jz, {{"类别", S("10")}, {"定额ID", id}, {"项目编码", S("10001")}, {"项目名称", S("人工挖土方")}});
        Add(n.DEHLList(), {{"编码", S("R1")}, {"材料名称", S("工长")}, {"数量", 0.1}, {"单价", labour}});
        Add(n.DEQFList(), {{"费用名称", S("[人工费]")}, {"金额", labour}});
        Add(n.DEQFList(), {{"费用名称", S("材料费")}, {"金额", 2.0}});
        Add(n.DEQFList(), {{"费用名称", S("机械费")}, {"金额", 3.0}});
        Add(n.DEQFList(), {{"费用名称", S("间接费")}, {"金额", 4.0}});
    };
    item("500101001001", "土方开挖");
    norm(1, 10.0);
    item("500101002001", "沟槽开挖");
    norm(2, 10.0);
    norm(1, 10.0); // the first analysis's 定额ID again
    item("500101003001", "基坑开挖");
    norm(3, 12.0);
    // A build-up that states its 直接费 itself gets no second one.
    item("500101004001", "回填");
    TFBFXDataItem& own = AddBoq(jz, {{"类别", S("10")}, {"定额ID", 4}, {"项目名称", S("回填")}});
    Add(own.DEQFList(), {{"费用名称", S("直接费")}, {"金额", 8.0}});
    Add(own.DEQFList(), {{"费用名称", S("人工费")}, {"金额", 8.0}});

    Build("GCLQDEX");
    // Without grouping, analyses are merged by 定额ID alone. ID 1 is used under two items and names
    // both, while ID 2 stays separate despite having the same content. Each item is written as its
    // code, a space and its name, joined by ；.
    EXPECT_EQ(Column("清单项目"), (QStringList{S("500101001001 土方开挖；500101002001 沟槽开挖"),
                                               S("500101002001 沟槽开挖"), S("500101003001 基坑开挖"),
                                               S("500101004001 回填")}));
    TReportDataSet& fees = Detail("frxDatasetDeqf");
    // Three norms with 4 fee rows plus an inserted 直接费 give 15, and the last analysis adds its own
    // 2. The 4 rows named 直接费 are thus 3 inserted and 1 entered.
    ASSERT_EQ(fees.RowCount(), 17);
    EXPECT_EQ(Column("费率名称", &fees).count(S("直接费")), 4);
    EXPECT_EQ(fees.Value(0, S("费率名称")).toString(), S("直接费"));
    EXPECT_DOUBLE_EQ(fees.Value(0, S("金额")).toDouble(), 15.0); // labour, material, machine; not 间接费
    // The brackets do not stop the row from counting as labour in the sum above, but the name is
    // printed as it was entered.
    EXPECT_EQ(fees.Value(1, S("费率名称")).toString(), S("[人工费]"));
    // Rows 0 to 4 and 5 to 9 belong to the first two analyses, so row 10 opens the third: 12 + 2 +
    // 3 = 17.
    EXPECT_DOUBLE_EQ(fees.Value(10, S("金额")).toDouble(), 17.0);

    // Grouped: the second item's identical analysis joins the first; another build-up stays apart.
    report = TReportFactory::Instance().CreateReport(QStringLiteral("GCLQDEX"));
    dynamic_cast<TGCLQDEXReport&>(*report).SetGrouped(true);
    report->SetTables(db.get());
    report->BuildDataSet();
    EXPECT_EQ(Column("清单项目"), (QStringList{S("500101001001 土方开挖；500101002001 沟槽开挖"),
                                               S("500101003001 基坑开挖"), S("500101004001 回填")}));
}

TEST_F(ReportDatasets, LumpSumItemsAreListedWithTheQuotaRowsTheyBreakInto) {
    TFBFXDataList& cs = B(TableId::CSXM);
    // The unit 项 marks a lump-sum item. The quota rows after it belong to it until the next bill
    // item or section.
    AddBoq(cs, {{"类别", S("8")}, {"项目名称", S("施工导流")}, {"单位", S("项")}});
    AddBoq(cs, {{"类别", S("10")}, {"项目名称", S("围堰填筑")}});
    // Fee rows of kind 11 are passed over without ending the item, so 基坑排水 after it is still
    // listed.
    AddBoq(cs, {{"类别", S("11")}, {"项目名称", S("定额费用")}});
    AddBoq(cs, {{"类别", S("10")}, {"项目名称", S("基坑排水")}});
    AddBoq(cs, {{"类别", S("8")}, {"项目名称", S("土方开挖")}, {"单位", S("m³")}}); // priced by quantity
    AddBoq(cs, {{"类别", S("10")}, {"项目名称", S("挖掘机挖土")}});
    AddBoq(cs, {{"类别", S("2")}, {"项目名称", S("临时工程")}});
    AddBoq(cs, {{"类别", S("10")}, {"项目名称", S("孤立定额")}}); // under a section, not an item
    // Checks three things at once: the word 清 counts like code 8, blanks around the unit are
    // ignored, and JZGC is listed before CSXM although it is filled last here. An item without
    // quota rows is listed alone.
    AddBoq(B(TableId::JZGC), {{"类别", S("清")}, {"项目名称", S("安全监测")}, {"单位", S(" 项 ")}});
    Build("ZJXMFJ");
    EXPECT_EQ(Column("名称"), (QStringList{S("安全监测"), S("施工导流"), S("围堰填筑"), S("基坑排水")}));
    EXPECT_EQ(Column("类别"), (QStringList{S("清"), S("清"), S("定"), S("定")}));
}

TEST_F(ReportDatasets, QuotaDetailIsExpandedPerFeeWithRoundedAmounts) {
    TFBFXDataList& jz = B(TableId::JZGC);
    AddBoq(jz, {{"类别", S("8")}, {"项目名称", S("无定额")}}); // no contents: not handled
    TFBFXDataItem& item = AddBoq(jz, {{"类别", S("8")}, {"项目名称", S("混凝土浇筑")}});
    // These fee rows supply the headings of the expanded detail, including number and remark. The
    // heading is printed as 人工费, without the brackets.
    Add(item.DEQFList(), {{"序号", S("1")}, {"费用名称", S("[人工费]")}, {"单位", S("元")}, {"金额", 10.0}});
    Add(item.DEQFList(), {{"序号", S("2")}, {"费用名称", S("材料费")}, {"金额", 20.0}, {"备注", S("含税")}});
    Add(item.DEQFList(), {{"序号", S("3")}, {"费用名称", S("机械费")}, {"金额", 5.0}});
    Add(item.DEQFList(), {{"序号", S("4")}, {"费用名称", S("其他直接费")}, {"金额", 3.0}});
    // 人材机类别 decides the heading a content row goes under: 1 labour, 2 material, 4 machine. Kind 10
    // is placed by its name, 其他材料费 under materials and 其他机械费 under machines. The 风 row of kind 6
    // is in none of these groups and is not printed.
    Values content[] = {
        {{"序号", S("a")}, {"材料名称", S("工长")}, {"人材机类别", S("1")}, {"数量", 1.23456789}, {"单价", 8.5}, {"限价", 0.0}, {"计量单位", S("工时")}},
        {{"序号", S("b")}, {"材料名称", S("水泥")}, {"人材机类别", S("2")}, {"数量", 0.5}, {"单价", 400.0}, {"限价", 300.0}, {"计量单位", S("t")}},
        {{"序号", S("c")}, {"材料名称", S("其他材料费")}, {"人材机类别", S("10")}, {"数量", 2.0}, {"单价", 0.0}, {"限价", 12.34567}, {"计量单位", S("%")}},
        {{"序号", S("d")}, {"材料名称", S("挖掘机")}, {"人材机类别", S("4")}, {"数量", 0.25}, {"单价", 100.0}, {"限价", 200.0}, {"计量单位", S("台时")}},
        {{"序号", S("e")}, {"材料名称", S("其他机械费")}, {"人材机类别", S("10")}, {"数量", 0.0}, {"单价", 0.0}, {"限价", 1.00005}, {"计量单位", S("元%")}},
        {{"序号", S("f")}, {"材料名称", S("风")}, {"人材机类别", S("6")}, {"数量", 1.0}, {"单价", 1.0}, {"计量单位", S("m3")}},
    };
    for (const Values& v : content)
        Add(item.DEHLList(), v);
    Build("QDDE");
    ASSERT_EQ(Main().RowCount(), 1);
    EXPECT_EQ(V(0, "名称").toString(), S("混凝土浇筑"));
    // The skipped item still uses up ID 0, so the printed one keeps its position in the bill.
    EXPECT_EQ(V(0, "ID").toInt(), 1);
    TReportDataSet& dehl = Detail("frxDatasetDehl");
    EXPECT_EQ(Column("材料名称", &dehl), (QStringList{S("直接费"), S("基本直接费"), S("人工费"), S("工长"), S("材料费"),
                                                       S("水泥"), S("其他材料费"), S("机械费"), S("挖掘机"),
                                                       S("其他机械费"), S("其他直接费")}));
    EXPECT_EQ(Column("序号", &dehl), (QStringList{S("1"), S(""), S("1"), S("a"), S("2"), S("b"), S("c"), S("3"), S("d"),
                                                   S("e"), S("4")}));
    // index is the row's place in the expanded list, which includes the headings. In this dataset
    // the 限价 column carries the amount, so amount is compared with 限价 and price with 单价.
    struct Row {
        int index;
        double quantity, price, amount;
        const char* unit;
    };
    // Quantities are rounded to 6 decimals, prices and amounts to 4. For ordinary rows the price
    // is the smaller of 单价 and a non-zero 限价: 水泥 costs min(400, 300) × 0.5 = 150 and 挖掘机 min(100,
    // 200) × 0.25 = 25. Percentage rows price from 限价, and the unit 元% is printed as %.
    const Row rows[] = {
        {3, 1.234568, 8.5, 10.4938, "工时"},  // 限价 0: own price, 1.23456789 × 8.5 = 10.493827…
        {5, 0.5, 300.0, 150.0, "t"},           // price above the limit: the limit
        {6, 2.0, 12.3457, 0.2469, "%"},        // percentage: 2 × 12.34567 ÷ 100
        {8, 0.25, 100.0, 25.0, "台时"},
        {9, 0.0, 1.0001, 1.0001, "%"},         // no quantity: both the limit, rounded (nudged up)
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        // The tolerance is far smaller than the rounding step, so an unrounded value such as
        // 10.493827 would fail against 10.4938.
        EXPECT_NEAR(dehl.Value(r.index, S("数量")).toDouble(), r.quantity, 1e-12);
        EXPECT_NEAR(dehl.Value(r.index, S("单价")).toDouble(), r.price, 1e-12);
        EXPECT_NEAR(dehl.Value(r.index, S("限价")).toDouble(), r.amount, 1e-12);
        EXPECT_EQ(dehl.Value(r.index, S("计量单位")).toString(), S(r.unit));
    }
    // Both direct cost headings show the labour, material and machine fees, 10 + 20 + 5 = 35. The
    // 3.0 of 其他直接费 stands only in its own row.
    EXPECT_DOUBLE_EQ(dehl.Value(0, S("限价")).toDouble(), 35.0);
    EXPECT_DOUBLE_EQ(dehl.Value(1, S("限价")).toDouble(), 35.0);
    EXPECT_DOUBLE_EQ(dehl.Value(10, S("限价")).toDouble(), 3.0);
    EXPECT_EQ(dehl.Value(4, S("备注")).toString(), S("含税"));
    EXPECT_EQ(Column("PID", &dehl), QStringList(11, S("1")));
    EXPECT_EQ(Detail("frxDatasetDeqf").RowCount(), 4);
}

TEST_F(ReportDatasets, EvaluationItemsAreGroupedByModuleWithTheirNumbers) {
    // Not an evaluation item, but it counts for the position: 乙 has no number of its own and is
    // the third row of the module, so it prints 3.
    AddBoq(B(TableId::JZGC), {{"类别", S("2")}});
    AddBoq(B(TableId::JZGC), {{"类别", S("8")}, {"序号", S("1.1")}, {"项目名称", S("甲")}, {"主要清单", true}});
    // The blanks are ignored when the kind is recognised, yet the kind is printed with them. Among
    // the listed items only code 8 is turned into a word; 9 stays 9.
    AddBoq(B(TableId::JZGC), {{"类别", S(" 清费 ")}, {"项目名称", S("乙")}});
    AddBoq(B(TableId::JDGC), {{"类别", S("9")}, {"项目名称", S("丙")}});
    // Items of this module are left out. The three module headings, in contrast, are printed even
    // without rows, as the last one here shows.
    AddBoq(B(TableId::CSXM), {{"类别", S("8")}, {"项目名称", S("措施")}});
    Build("JOINPSQD");
    EXPECT_EQ(Column("名称"), (QStringList{S("建筑工程"), S("甲"), S("乙"), S("机电设备及安装工程"), S("丙"),
                                            S("金属结构设备及安装工程")}));
    // The bill's own number; the position in the module where the bill gives none.
    EXPECT_EQ(Column("序号"), (QStringList{S("一"), S("1.1"), S("3"), S("二"), S("1"), S("三")}));
    // Only headings carry the module's variable, which tells them apart from items. Headings also
    // have 主要清单 set to true.
    EXPECT_EQ(Column("变量"), (QStringList{S("JZGC"), S(""), S(""), S("JDGC"), S(""), S("JSGC")}));
    EXPECT_EQ(Column("类别"), (QStringList{S(""), S("清"), S(" 清费 "), S(""), S("9"), S("")}));
    EXPECT_EQ(Column("主要清单"), (QStringList{S("true"), S("true"), S("false"), S("true"), S("false"), S("true")}));
    EXPECT_EQ(Column("ID"), QStringList(6, S("")));
}

TEST_F(ReportDatasets, DivisionsOfTheSameNameAreSummedAcrossModules) {
    // Divisions are matched by name and keep the place and code of their first appearance. The
    // total is (100 + 5) from here plus 20 from JDGC, 125. The kind 3 row below and the CSXM row
    // have the same name but stay out of the sum.
    AddBoq(B(TableId::JZGC), {{"类别", S("2")}, {"项目编码", S("500101")}, {"项目名称", S("土方工程")}, {"建安合价", 100.0}, {"设备费合价", 5.0}});
    AddBoq(B(TableId::JZGC), {{"类别", S("3")}, {"项目名称", S("土方工程")}, {"建安合价", 1000.0}});
    AddBoq(B(TableId::JDGC), {{"类别", S("2")}, {"项目编码", S("500201")}, {"项目名称", S("安装工程")}, {"建安合价", 7.0}});
    AddBoq(B(TableId::JDGC), {{"类别", S("2")}, {"项目编码", S("500299")}, {"项目名称", S("土方工程")}, {"建安合价", 20.0}});
    AddBoq(B(TableId::CSXM), {{"类别", S("2")}, {"项目名称", S("土方工程")}, {"建安合价", 999.0}});
    Build("GCHZ_SPECIAL_ALL");
    EXPECT_EQ(Column("名称"), (QStringList{S("土方工程"), S("安装工程")}));
    EXPECT_EQ(Column("项目编码"), (QStringList{S("500101"), S("500201")}));
    EXPECT_EQ(Column("类别"), (QStringList{S("2"), S("2")}));
    EXPECT_DOUBLE_EQ(V(0, "建安合价").toDouble(), 125.0);
    EXPECT_DOUBLE_EQ(V(1, "建安合价").toDouble(), 7.0);
}

// --- Summaries ------------------------------------------------------------------------------------------

TEST_F(ReportDatasets, ProjectSummaryInsertsCivilDivisionsAfterItsTotal) {
    // The reference code tells the report where the civil divisions belong; they go directly below
    // this row. Each inserted row is numbered from 1 and gets Level 2.
    Add(L(TableId::GCHZ), {{"项目名称", S("建筑工程")}, {"引用号", S("YSST_JZBF_HJ")}, {"合计", 300.0}, {"Level", 1}});
    Add(L(TableId::GCHZ), {{"项目名称", S("机电工程")}, {"引用号", S("YSST_JDBF_HJ")}, {"Level", 1}});
    AddBoq(B(TableId::JZGC), {{"类别", S("2")}, {"项目名称", S("土方")}, {"单位", S("项")}, {"备注", S("注")},
                              {"建安合价", 100.0}, {"设备费合价", 1.5}, {"变量", S("JZ_TF")}, {"项目特征", S("特征")}});
    AddBoq(B(TableId::JZGC), {{"类别", S("8")}, {"项目名称", S("清单")}});
    AddBoq(B(TableId::JZGC), {{"类别", S("2")}, {"项目名称", S("石方")}, {"建安合价", 50.0}});
    Build("GCHZ");
    EXPECT_EQ(Column("项目名称"), (QStringList{S("建筑工程"), S("土方"), S("石方"), S("机电工程")}));
    EXPECT_EQ(Column("序号"), (QStringList{S(""), S("1"), S("2"), S("")}));
    EXPECT_EQ(Column("Level"), (QStringList{S("1"), S("2"), S("2"), S("1")}));
    // The division's amount is both of its totals together, 100 + 1.5. Its 变量 and 项目特征 fill the
    // summary's 引用号 and 型号规格.
    EXPECT_DOUBLE_EQ(V(1, "合计").toDouble(), 101.5);
    EXPECT_EQ(V(1, "引用号").toString(), S("JZ_TF"));
    EXPECT_EQ(V(1, "型号规格").toString(), S("特征"));
    EXPECT_EQ(V(1, "单位").toString(), S("项"));
}

// A summary taken from priced data holds its divisions below each section: they are listed once, as
// the summary has them, and the bill's divisions are not added again.
TEST_F(ReportDatasets, SummariesThatHoldTheirDivisionsListThemOnce) {
    // A row of Level 2 directly below a section shows that the summary already holds its
    // divisions. Inserting the bill's 土方 and 石方 as well would print them twice.
    Add(L(TableId::GCHZ), {{"项目名称", S("建筑工程")}, {"引用号", S("YSST_JZBF_HJ")}, {"合计", 150.0}, {"Level", 1}});
    Add(L(TableId::GCHZ), {{"项目名称", S("土方")}, {"序号", S("1.1")}, {"合计", 100.0}, {"Level", 2}});
    Add(L(TableId::GCHZ), {{"项目名称", S("石方")}, {"序号", S("1.2")}, {"合计", 50.0}, {"Level", 2}});
    Add(L(TableId::GCHZ), {{"项目名称", S("措施项目")}, {"引用号", S("YSST_LSBF_HJ")}, {"Level", 1}});
    Add(L(TableId::GCHZ), {{"项目名称", S("其他项目")}, {"引用号", S("YSST_QTXM_HJ")}, {"Level", 1}});
    Add(L(TableId::GCHZ), {{"项目名称", S("暂列金额")}, {"Level", 2}});
    AddBoq(B(TableId::JZGC), {{"类别", S("2")}, {"项目名称", S("土方")}, {"建安合价", 100.0}});
    AddBoq(B(TableId::JZGC), {{"类别", S("2")}, {"项目名称", S("石方")}, {"建安合价", 50.0}});
    // The measures section has nothing below it in the summary. GCHZ leaves it so, while GCZJFB
    // fills it with this division.
    AddBoq(B(TableId::CSXM), {{"类别", S("2")}, {"项目名称", S("CS部")}});
    Add(L(TableId::QTXM), {{"项目名称", S("暂列金额")}, {"Level", 2}});
    Build("GCHZ");
    EXPECT_EQ(Column("项目名称"),
              (QStringList{S("建筑工程"), S("土方"), S("石方"), S("措施项目"), S("其他项目"), S("暂列金额")}));
    EXPECT_EQ(Column("序号"), (QStringList{S(""), S("1.1"), S("1.2"), S(""), S(""), S("")}));
    Build("GCZJFB");
    // Sections without rows of their own still get the bill's divisions.
    EXPECT_EQ(Column("项目名称"), (QStringList{S("建筑工程"), S("土方"), S("石方"), S("措施项目"), S("CS部"),
                                                S("其他项目"), S("暂列金额")}));
}

TEST_F(ReportDatasets, TotalWithDivisionsInsertsEachModuleAndTheOtherItems) {
    // One row for each section whose reference code the report knows, with nothing below, so that
    // each module's insertion point can be seen. The code doubles as the name.
    for (const char* ref : {"YSST_JZBF_HJ", "YSST_JDBF_HJ", "YSST_JSBF_HJ", "YSST_LSBF_HJ", "YSST_QTXM_HJ"})
        Add(L(TableId::GCHZ), {{"项目名称", S(ref)}, {"引用号", S(ref)}});
    AddBoq(B(TableId::JZGC), {{"类别", S("1")}, {"项目名称", S("JZ根")}, {"序号", S("一")}, {"建安合价", 9.0}, {"设备费合价", 1.0}});
    // The provisional row is not inserted, while 1, 3, 6 and the word 部 are.
    AddBoq(B(TableId::JZGC), {{"类别", S("7")}, {"项目名称", S("JZ暂")}});
    AddBoq(B(TableId::JZGC), {{"类别", S("部")}, {"项目名称", S("JZ部名")}});
    AddBoq(B(TableId::JSGC), {{"类别", S("6")}, {"项目名称", S("JS部")}});
    AddBoq(B(TableId::CSXM), {{"类别", S("3")}, {"项目名称", S("CS部")}});
    Add(L(TableId::QTXM), {{"项目名称", S("暂列金额")}, {"合计", 5.0}, {"Level", 3}});
    Build("GCZJFB");
    EXPECT_EQ(Column("项目名称"), (QStringList{S("YSST_JZBF_HJ"), S("JZ根"), S("JZ部名"), S("YSST_JDBF_HJ"),
                                                S("YSST_JSBF_HJ"), S("JS部"), S("YSST_LSBF_HJ"), S("CS部"),
                                                S("YSST_QTXM_HJ"), S("暂列金额")}));
    // Inserted divisions carry a code for their module, JZBFFB, JSBFFB or LSBFFB. The section for
    // JDGC stays bare because that module has no rows, and the row from QTXM keeps its own empty
    // reference and its own Level.
    EXPECT_EQ(Column("引用号"), (QStringList{S("YSST_JZBF_HJ"), S("JZBFFB"), S("JZBFFB"), S("YSST_JDBF_HJ"),
                                              S("YSST_JSBF_HJ"), S("JSBFFB"), S("YSST_LSBF_HJ"), S("LSBFFB"),
                                              S("YSST_QTXM_HJ"), S("")}));
    EXPECT_EQ(V(1, "Level").toInt(), 9);
    EXPECT_EQ(V(1, "序号").toString(), S("一"));
    EXPECT_DOUBLE_EQ(V(1, "合计").toDouble(), 9.0); // the installation total alone
    EXPECT_EQ(V(9, "Level").toInt(), 3);
}

TEST_F(ReportDatasets, SporadicWorkGetsEmptyRowsForEmptySections) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rows; // 项目名称, 引用号
        QStringList expected;
    };
    // The sections after the first are found by their reference codes, not by their names. A
    // section with no rows before the next one, or before the end of the table, gets two blank
    // rows; a filled one gets none.
    const Case cases[] = {
        {"all sections empty",
         {{"人工", ""}, {"材料", "YSST_LXGZ_CL"}, {"机械", "YSST_LXGZ_JX"}},
         {S("人工"), S(""), S(""), S("材料"), S(""), S(""), S("机械"), S(""), S("")}},
        {"all sections filled",
         {{"人工", ""}, {"工长", ""}, {"材料", "YSST_LXGZ_CL"}, {"水泥", ""}, {"机械", "YSST_LXGZ_JX"}, {"挖掘机", ""}},
         {S("人工"), S("工长"), S("材料"), S("水泥"), S("机械"), S("挖掘机")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run on the same database, so the rows of the first must go before the second
        // is entered.
        L(TableId::LXXM).Clear();
        for (const auto& [name, ref] : c.rows)
            Add(L(TableId::LXXM), {{"项目名称", S(name)}, {"引用号", S(ref)}, {"数量", S("1.5")}, {"单价", 2.0}});
        Build("LXXM");
        EXPECT_EQ(Column("项目名称"), c.expected);
    }
    // Reads the report left by the last case, the one with all sections filled, where row 0 is 人工.
    EXPECT_EQ(V(0, "数量").toString(), S("1.5"));
    EXPECT_DOUBLE_EQ(V(0, "单价").toDouble(), 2.0);
}

TEST_F(ReportDatasets, LabourBudgetGroupsHeadingsWithTheirRows) {
    // A row with an area or a grade opens a new group and belongs to it, and rows with neither
    // stay in the current group. Counting starts at 0, so the area in row 2 opens group 1 and the
    // grade in row 4 opens group 2.
    const std::pair<const char*, const char*> rows[] = {{"", ""}, {"", ""}, {"一类区", ""}, {"", ""}, {"", "高级工"}, {"", ""}};
    for (const auto& [area, grade] : rows)
        Add(L(TableId::RGYS), {{"地区", S(area)}, {"等级", S(grade)}, {"名称", S("工")}, {"合价", 1.0}});
    Build("RGYS");
    EXPECT_EQ(Column("分组字段"), (QStringList{S("0"), S("0"), S("1"), S("1"), S("2"), S("2")}));
}

// --- Basic prices, mixes and machines --------------------------------------------------------------------

TEST_F(ReportDatasets, UnitPriceFormsReadTheirOwnTable) {
    // All five tables are filled with different names, so a form that read a neighbour's table
    // would show the wrong one.
    Add(L(TableId::FDJ), {{"名称", S("风价")}, {"合计", 0.15}});
    Add(L(TableId::SDJ), {{"名称", S("水价")}, {"合计", 0.8}});
    Add(L(TableId::DDJ), {{"名称", S("电价")}, {"计算公式", S("a+b")}, {"合计", 0.9}});
    Add(L(TableId::SSL), {{"名称", S("砂")}, {"系数", 1.1}});
    Add(L(TableId::SSLGX), {{"名称", S("筛分")}, {"单价组成", QString(1000, u'组')}});
    // SSLGX must stay last: the length check after the loop reads the report built by the final
    // pass.
    const std::pair<const char*, const char*> cases[] = {
        {"FDJ", "风价"}, {"SDJ", "水价"}, {"DDJ", "电价"}, {"SSL", "砂"}, {"SSLGX", "筛分"}};
    for (const auto& [token, name] : cases) {
        SCOPED_TRACE(token);
        Build(token);
        EXPECT_EQ(Column("名称"), QStringList{S(name)});
    }
    EXPECT_EQ(V(0, "单价组成").toString().size(), 1000); // a wide column keeps a long text
}

TEST_F(ReportDatasets, MixProportionsNameTheirMaterialsFromTheSummary) {
    // 掺合料 and its cost are printed under the column names 粉煤灰 and 粉煤灰费用.
    Add(L(TableId::PHB), {{"编码", S("P1")}, {"掺合料", 12.5}, {"掺合料费用", 3.0}, {"单价", 250.0}});
    // The price rows hold only a code, and the name is looked up in CJHZ. C01 occurs there twice
    // and the first entry wins. C99 has no entry, so its row is kept with an empty name.
    Add(L(TableId::PHBCL), {{"编码", S("C01")}, {"单位", S("t")}, {"限价", 300.0}, {"材料补差", 20.0}});
    Add(L(TableId::PHBCL), {{"编码", S("C99")}, {"单位", S("m3")}, {"限价", 50.0}});
    Add(L(TableId::CJHZ), {{"编码", S("C01")}, {"材料名称", S("水泥 42.5")}});
    Add(L(TableId::CJHZ), {{"编码", S("C01")}, {"材料名称", S("水泥（重复）")}});
    Build("PHB");
    EXPECT_DOUBLE_EQ(V(0, "粉煤灰").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(V(0, "粉煤灰费用").toDouble(), 3.0);
    TReportDataSet& price = Detail("frxDatasetPrice");
    EXPECT_EQ(Column("名称", &price), (QStringList{S("水泥 42.5"), S("")}));
    EXPECT_DOUBLE_EQ(price.Value(0, S("补差")).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(price.Value(1, S("限价")).toDouble(), 50.0);
}

TEST_F(ReportDatasets, MachineNamesAreCutBeforeTheirMark) {
    // The name ends before the # sign, and a name without one is printed whole. The numeric 标记
    // column is separate and is copied unchanged.
    Add(L(TableId::JXTB), {{"机械名称", S("挖掘机#1m3")}, {"标记", 2}, {"电费用", 4.5}});
    Add(L(TableId::JXTB), {{"机械名称", S("推土机")}});
    Add(L(TableId::JXTBCL), {{"编码", S("M1")}, {"单位", S("kWh")}, {"限价", 0.9}});
    Build("JXTB");
    EXPECT_EQ(Column("机械名称"), (QStringList{S("挖掘机"), S("推土机")}));
    EXPECT_EQ(V(0, "标记").toInt(), 2);
    EXPECT_DOUBLE_EQ(V(0, "电费用").toDouble(), 4.5);
    EXPECT_EQ(Column("编码", &Detail("frxDatasetPrice")), QStringList{S("M1")});
}

// --- Check report ----------------------------------------------------------------------------------------

TEST(CheckReport, FindingsAreNamedByPartAndDescribedFromTheRuleFiles) {
    ScratchDir home;
    // The override lasts until it is set again, so the test resets it at its end; otherwise later
    // code would look for its files in this scratch folder.
    SetProgramFolderForTests(home.path() + u'/');
    QDir(home.path()).mkpath(QStringLiteral("RuleSpecial/投标"));
    QDir(home.path()).mkpath(QStringLiteral("Rule/投标"));
    // The special rules are consulted first, and within a file the first entry of a type wins. T1
    // therefore reads 专用描述, neither the second entry here nor the one in the general file.
    ruvo::test::WriteBytes(home.file(QStringLiteral("RuleSpecial/投标/CheckConfig.XML")),
                           S("<?xml version=\"1.0\" encoding=\"utf-8\"?><Config><a CheckType=\"T1\" Name=\"专用描述\"/>"
                             "<b CheckType=\"T1\" Name=\"第二条\"/></Config>").toUtf8());
    // Read only for types that the special file lacks, so T2 gets its text from here. T9 is in
    // neither file and stays without a description.
    ruvo::test::WriteBytes(home.file(QStringLiteral("Rule/投标/CheckConfig.XML")),
                           S("<?xml version=\"1.0\" encoding=\"utf-8\"?><Config><a CheckType=\"T1\" Name=\"后备\"/>"
                             "<a CheckType=\"T2\" Name=\"后备描述\"/></Config>").toUtf8());
    // RowId is different in each finding, so the row numbers in the result show which findings
    // were kept.
    auto finding = [](const char* type, int row) {
        auto r = std::make_shared<TCheckResult>();
        r->CheckType = S(type);
        r->RowId = row;
        r->Code = S("500101");
        r->Name = S("土方");
        r->Value = S("1");
        r->CalValue = S("2");
        return r;
    };
    std::vector<TCheckResultsEntry> results(2);
    results[0].title = S("基本信息");
    // Under the 基本信息 title only the JBXX finding is listed, and in a section it is the other way
    // round: JBXX is left out. That leaves rows 1, 4, 5 and 6 of the six findings.
    results[0].findings = {{S("JBXX"), finding("T1", 1)}, {S("JZBF"), finding("T1", 2)}};
    results[1].title = S("一标段");
    // Known part codes are turned into names behind the section's title. The unknown code XXXX
    // leaves the project name entirely empty, but its finding is still printed.
    results[1].findings = {{S("JBXX"), finding("T1", 3)}, {S("JZBF"), finding("T2", 4)},
                           {S("HNTSJPHB"), finding("T9", 5)}, {S("XXXX"), finding("T1", 6)}};
    TCheckReport report;
    // Passed by address, so the vector has to exist while the datasets are built. The second
    // report below reads the same one.
    report.SetResults(&results);
    report.SetTender(false);
    report.BuildDataSet();
    TReportDataSet& ds = report.DataSet();
    ASSERT_EQ(ds.RowCount(), 4);
    const QStringList expected[] = {
        {S("基本信息"), S("专用描述"), S("1")},
        {S("一标段: 分类分项-建筑工程"), S("后备描述"), S("4")},
        {S("一标段: 工料分析-配合比"), S(""), S("5")},
        {S(""), S("专用描述"), S("6")},
    };
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ((QStringList{ds.Value(r, S("项目名称")).toString(), ds.Value(r, S("检查描述")).toString(),
                               ds.Value(r, S("行号")).toString()}),
                  expected[r]);
    }
    EXPECT_EQ(ds.Value(0, S("填报值")).toString(), S("1"));
    EXPECT_EQ(ds.Value(0, S("计算值")).toString(), S("2"));
    // The tender role reads no fallback and misses files without failing.
    report.SetTender(true);
    TCheckReport tender;
    tender.SetResults(&results);
    tender.SetTender(true);
    tender.BuildDataSet();
    // Row 1 is the T2 finding, whose description came from the general rules in the first report.
    // Here it stays empty, and the row is still listed.
    EXPECT_EQ(tender.DataSet().Value(1, S("检查描述")).toString(), S(""));
    SetProgramFolderForTests({});
}

} // namespace
