// Tender revisions: two projects compared row by row (with what a bid must not change), and a priced
// bid carried over to a supplement of its tender. The projects are made through the session and
// ruvo-cli as the tendering and bidding sides make them.

#include "gbk_codec.h"
#include "null_number.h"
#include "program_folder.h"
#include "project_carry_over.h"
#include "project_compare.h"
#include "project_session.h"
#include "support.h"
#include "tables.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ScratchDir;

namespace {

// "pw" is the same string SetUp gives to the scripted interaction and the command line tests pass
// as --password, so a project made here can be opened again without a second password.
const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),        QStringLiteral("lock"),       QStringLiteral("lock")};

// One bill row as UTF-8 literals, which AppendLine turns into a table row. kBill and the revision
// cases use the same shape, so an added row looks like an original one.
struct Line {
    const char* kind;
    const char* number;
    const char* code;
    const char* name;
    const char* unit;
    double quantity;
    const char* variable;
    // Left out for ordinary bill items, which therefore start unpriced at 0. The provisional sum
    // is the row of kBill that gives both, because its amount is set by the tender.
    double price = 0, amount = 0;
};

// A tender's bill: a root, two divisions, bill items and a provisional sum, as a tender import leaves them.
const std::initializer_list<Line> kBill = {
    {"1", "", "", "建筑工程", "", 0, "JZBF"},
    {"2", "1", "", "土方工程", "", 0, "T1"},
    {"8", "1.1", "500101001001", "一般土方开挖", "m3", 1200, "Q1"},
    {"8", "1.2", "500101002001", "石方开挖", "m3", 300, "Q2"},
    {"8", "1.3", "500103001001", "土方回填", "m3", 500, "Q3"},
    {"7", "1.4", "", "暂列金额", "项", 1, "Q4", 5000, 5000},
    {"2", "2", "", "混凝土工程", "", 0, "T2"},
    {"8", "2.1", "500109001001", "C25混凝土", "m3", 80, "Q5"},
};

// Despite the name the row goes in at the given index. FillBill passes list.Count() to append,
// while the swap case passes an index inside the bill. The index Insert returns is used for the
// access, and the columns are then written one by one. 项目特征 gets the same text in each row, which
// gives the description case an old value to differ from.
void AppendLine(TDataList& list, int at, const Line& l) {
    TDataItem& row = *list.Items(list.Insert(at));
    row.SetText("类别", QString::fromUtf8(l.kind));
    row.SetText("序号", QString::fromUtf8(l.number));
    row.SetText("项目编码", QString::fromUtf8(l.code));
    row.SetText("项目名称", QString::fromUtf8(l.name));
    row.SetText("项目特征", QStringLiteral("详见图纸"));
    row.SetText("单位", QString::fromUtf8(l.unit));
    row.SetText("变量", QString::fromUtf8(l.variable));
    row.SetNumber("数量", l.quantity);
    row.SetNumber("建安单价", l.price);
    row.SetNumber("建安合价", l.amount);
    row.SetFlagLock(9);
}

// Rebuilds the bill from nothing, so calling it on a filled list does not double it. The rows are
// new items even where their contents equal the old ones, and the re-import test depends on that.
void FillBill(TDataList& list) {
    list.Clear();
    for (const Line& l : kBill)
        AppendLine(list, list.Count(), l);
}

// Returns the index of the first row with this name. A missing name records a failure without
// stopping the test and yields -1, so callers that index with the result need a name that is in
// the list.
int Find(const TDataList& list, const char* name) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->Text("项目名称") == QString::fromUtf8(name))
            return i;
    ADD_FAILURE() << "no row " << name;
    return -1;
}

// The name has to be present, because the index from Find goes straight into Items. The lookup
// runs anew on each call, so it stays right after rows were inserted or deleted.
TDataItem& Row(TDataList& list, const char* name) { return *list.Items(Find(list, name)); }

using Edit = std::function<void(TDataList&)>;

// Sets 合计 of the summary rows by 引用号; the number of rows set.
int SetSummary(TDataList& list, std::initializer_list<std::pair<const char*, double>> totals) {
    // Counts rows and not keys. A caller that passes two keys and gets 2 back knows that neither
    // line was missing, which would otherwise go unnoticed.
    int set = 0;
    for (int i = 0; i < list.Count(); ++i)
        for (const auto& [key, total] : totals)
            if (list.Items(i)->Text("引用号") == QString::fromUtf8(key)) {
                list.Items(i)->SetNumber("合计", total);
                ++set;
            }
    return set;
}

// The bidder's pricing: every bill item priced and built up from a norm line with one resource, the
// sections adding up.
void PriceBill(TDataList& list) {
    // Each item gets its own price, so a price that lands on the wrong row shows. For kBill the
    // four items get 10.37, 11.37, 12.37 and 13.37.
    int price = 10;
    // Count() is read again on each pass because the loop inserts rows into the list it walks.
    for (int i = 0; i < list.Count(); ++i) {
        TDataItem& row = *list.Items(i);
        // Kind 8 is the bill item. The provisional sum (kind 7) is passed over and keeps the
        // tender's 5000, since a bid must not change it.
        if (row.Text("类别") != u"8")
            continue;
        const double p = price++ + 0.37;
        row.SetNumber("建安单价", p);
        // Rounded to the cent: 1200 m3 at 10.37 give 12444.00, and 300 m3 at 11.37 give 3411.00.
        row.SetNumber("建安合价", std::round(row.Number("数量") * p * 100) / 100);
        row.SetNumber("人工费", 1.25);
        // The norm goes in directly below its item, and that position is what ties the two
        // together for the checks further down. The cast relies on the rows of this table being
        // TFBFXDataItem, which holds the resource list.
        auto& norm = static_cast<TFBFXDataItem&>(*list.Items(list.Insert(i + 1)));
        norm.SetText("类别", u"10");
        norm.SetText("项目编码", u"10001");
        norm.SetText("项目名称", u"挖掘机挖土");
        // Quantity times price gives back the item's unit price: 0.01 × 1037 = 10.37.
        norm.SetNumber("数量", 0.01);
        norm.SetNumber("建安单价", p * 100);
        norm.SetFlagLock(13);
        TDataItem& res = *norm.DEHLList().Items(norm.DEHLList().Add());
        res.SetText("材料名称", u"柴油");
        res.SetNumber("单价", 8.2);
        // Steps over the norm just inserted, so the next pass starts at the row that followed the
        // item.
        ++i;
    }
    // Sections add up their items.
    for (int s = 0; s < list.Count(); ++s) {
        // A second pass, because the sums need the amounts of the first. Each section adds up the
        // rows below it until a row of its own or a higher level begins. For kBill 土方工程 gets 12444
        // + 3411 + 6185 + 5000 = 27040, 混凝土工程 gets 1069.60 and the root 28109.60.
        TDataItem& section = *list.Items(s);
        const int kind = section.Text("类别").toInt();
        // Rows of kind 1 to 6 are treated as sections. Items, the provisional sum and norms fall
        // outside this range and keep the amounts they have.
        if (kind < 1 || kind > 6)
            continue;
        double sum = 0;
        for (int k = s + 1; k < list.Count(); ++k) {
            const int c = list.Items(k)->Text("类别").toInt();
            // A smaller or equal number means the same or a higher level, so the section ends
            // there. For 土方工程 (2) that is 混凝土工程 (2); the root (1) meets no such row and runs to
            // the end of the list.
            if (c >= 1 && c <= kind)
                break;
            // Subsections and norms are left out. A subsection's total and a norm's amount are
            // already contained in the items, so adding them would count the same money twice.
            if (c >= 7 && c <= 9)
                sum += list.Items(k)->Number("建安合价");
        }
        section.SetNumber("建安合价", sum);
    }
}

// Gives each test a scratch directory that is both the program folder and the place for its
// project files. Tender writes pairs of revisions, Compare reads two files back, and Cli runs the
// command line against the same folder, so projects made in the process and by the command line
// work on the same files.
class ProjectCompare : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash matters: tests append file names such as Setting.ini directly to
        // home.
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        // A copy, so a test may change settings or add files in the program folder without
        // touching the shipped one.
        ruvo::test::CopyShippedProgramFolder(home);
        ui.password = QStringLiteral("pw");
        ui.answer = TButton::No;
    }
    // Takes back the folder set in SetUp, so that code run after this test does not look into a
    // scratch directory that is about to go away.
    void TearDown() override { SetProgramFolderForTests(QString()); }

    // The two sides differ in isTender alone. The context holds a pointer to the fixture's ui, so
    // a session made from it must end before the fixture does.
    TSessionContext Context(bool isTender) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.ui = &ui;
        return ctx;
    }

    // The tender saved as `base`.RD, then edited and saved again as `edited`.RD.
    void Tender(const QString& base, const QString& edited, const Edit& edit) {
        // Both files come from one session, so rows that the edit leaves in place keep their GUID
        // and can be matched by it. An ASSERT that fails here leaves this helper but not the
        // calling test, which then goes on without the file.
        TProjectSession s(Context(true));
        ASSERT_TRUE(s.NewTenderProject(kAttrs));
        FillBill(*s.Current().DataBase().List(TableId::JZGC));
        ASSERT_TRUE(s.SaveAs(dir.file(base + QStringLiteral(".RD"))));
        // With an empty second name the edit is not called, so an empty function may be passed
        // along with it.
        if (!edited.isEmpty()) {
            edit(*s.Current().DataBase().List(TableId::JZGC));
            ASSERT_TRUE(s.SaveAs(dir.file(edited + QStringLiteral(".RD"))));
        }
        s.Close(false);
    }

    // The first file is the old side, the second the new one. The snapshots are kept in the
    // fixture and stay readable after the return, as the matching test needs; the next call
    // replaces both.
    TProjectDiff Compare(const QString& a, const QString& b) {
        oldSnap = TProjectSnapshot::Read(dir.file(a + QStringLiteral(".RD")), {}, &ui);
        newSnap = TProjectSnapshot::Read(dir.file(b + QStringLiteral(".RD")), {}, &ui);
        return CompareProjects({&oldSnap->Project(), &oldSnap->SingleProjects()},
                               {&newSnap->Project(), &newSnap->SingleProjects()});
    }

    // Gives the first single project's findings for the table, or null if the table has none,
    // hence the ASSERT_TRUE at the callers. The pointer leads into d, so the diff must be held in
    // a variable for as long as the result is used.
    static const TTableDiff* TableOf(const TProjectDiff& d, TableId id) {
        for (const TSPrjDiff& s : d.sprjs)
            for (const TTableDiff& t : s.tables)
                if (t.table == id)
                    return &t;
        return nullptr;
    }

    ruvo::test::CliRun Cli(const QStringList& args) { return ruvo::test::RunCli(home, args); }

    // The tender wrapped by the platform as a received file.
    QString Received(const QString& rd, const QString& name) {
        // The command is given a body directory, so an empty one is made first. It is shared by
        // the calls, and mkpath succeeds if it is already there.
        const QString body = dir.file(QStringLiteral("body"));
        QDir().mkpath(body);
        const QString out = dir.file(name);
        const auto r = Cli({QStringLiteral("make-packed-tender"), QStringLiteral("-o"), out, QStringLiteral("--body-dir"), body,
                            QStringLiteral("--project-name"), QStringLiteral("青山水库"), QStringLiteral("--id"),
                            QStringLiteral("P-1"), QStringLiteral("--rd"), dir.file(rd + QStringLiteral(".RD"))});
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return out;
    }

    // Declared first and so destroyed last, after the snapshots that were read from files in it.
    ScratchDir dir;
    QString home;
    // Shared by the sessions and snapshots of a test. Its messages are printed when a project
    // cannot be made, which gives the reason for the failure.
    TScriptedInteraction ui;
    std::unique_ptr<TProjectSnapshot> oldSnap, newSnap;
};

// One finding as a test wants it. The fields are compared as a list, so their order counts too;
// they are empty for added, removed and moved rows. conformity marks a change that a bid is not
// allowed to make.
struct Expected {
    TRowChange change;
    const char* name;
    QStringList fields;
    bool conformity;
};

// One edit and what it has to produce. Empty findings do not mean an empty diff: the test then
// wants findings, but none that counts as a departure.
struct RevisionCase {
    const char* what;
    Edit edit;
    std::vector<Expected> findings; // of JZGC, in order
};

} // namespace

// Each case writes its own pair of files, so edits do not pile up from case to case. The findings
// must match exactly in number, order and fields, and an edit that stirs up a second finding fails
// as well.
TEST_F(ProjectCompare, EachRevisionOfTheBillIsFoundWithItsFields) {
    const std::vector<RevisionCase> cases = {
        {"a quantity", [](TDataList& l) { Row(l, "一般土方开挖").SetNumber("数量", 1300); },
         {{TRowChange::Changed, "一般土方开挖", {QStringLiteral("数量")}, true}}},
        {"a description", [](TDataList& l) { Row(l, "石方开挖").SetText("项目特征", u"爆破开挖，含清渣"); },
         {{TRowChange::Changed, "石方开挖", {QStringLiteral("项目特征")}, true}}},
        {"a unit", [](TDataList& l) { Row(l, "土方回填").SetText("单位", u"m2"); },
         {{TRowChange::Changed, "土方回填", {QStringLiteral("单位")}, true}}},
        {"an item deleted", [](TDataList& l) { l.Delete(Find(l, "石方开挖")); },
         {{TRowChange::Removed, "石方开挖", {}, true}}},
        {"an item added",
         [](TDataList& l) {
             // The end of the list lies below 混凝土工程, so the new row becomes an item of that
             // division.
             AppendLine(l, l.Count(), {"8", "2.2", "500111001001", "钢筋制作与安装", "t", 12, "Q6"});
         },
         {{TRowChange::Added, "钢筋制作与安装", {}, true}}},
        {"a division renumbered", [](TDataList& l) { Row(l, "混凝土工程").SetText("序号", u"3"); },
         {{TRowChange::Changed, "混凝土工程", {QStringLiteral("序号")}, true}}},
        {"a provisional sum",
         [](TDataList& l) {
             // Price and amount change together because the quantity is 1, and both are expected
             // as fields of a single finding.
             Row(l, "暂列金额").SetNumber("建安单价", 8000);
             Row(l, "暂列金额").SetNumber("建安合价", 8000);
         },
         {{TRowChange::Changed, "暂列金额", {QStringLiteral("建安单价"), QStringLiteral("建安合价")}, true}}},
        {"two items swapped",
         [](TDataList& l) {
             // 石方开挖 is at index 3. After the deletion 一般土方开挖 is still at 2, so inserting at 3 - 1
             // = 2 puts the row in front of it, and begin() + 3 is the same row of kBill. Items
             // 1.1 and 1.2 have then changed places.
             const int at = Find(l, "石方开挖");
             l.Delete(at);
             AppendLine(l, at - 1, *(kBill.begin() + 3));
         },
         // The row put back gets a new GUID and is matched by its code; the item it passed is the one
         // out of the tender's order.
         {{TRowChange::Moved, "一般土方开挖", {}, true}}},
        {"only prices, norms and build-ups", [](TDataList& l) { PriceBill(l); }, {}},
    };
    Tender(QStringLiteral("base"), QString(), {});
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const RevisionCase& c = cases[n];
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("case%1").arg(n);
        // The file names come from the position in the table. The detailed check after the loop
        // opens case0-a and case0-b, so the quantity case has to remain the first.
        Tender(name + QStringLiteral("-a"), name + QStringLiteral("-b"), c.edit);
        const TProjectDiff d = Compare(name + QStringLiteral("-a"), name + QStringLiteral("-b"));
        ASSERT_EQ(d.sprjs.size(), 1u);
        // The edits touch the bill of the single project, so nothing may be reported for the
        // project as a whole.
        EXPECT_TRUE(d.project.empty());
        const TTableDiff* t = TableOf(d, TableId::JZGC);
        if (c.findings.empty()) {
            // Prices only: findings there are, and none of them is a departure.
            ASSERT_TRUE(t);
            EXPECT_EQ(d.Conformity(), 0);
            // Four priced items and four inserted norms make 8. The sections whose sums changed
            // may come on top, hence a lower bound.
            EXPECT_GE(t->rows.size(), 8u);
            for (const TRowDiff& r : t->rows) {
                // Row and field carry separate flags. Both are checked, so that a departure in a
                // field cannot hide in a row that is marked as allowed.
                EXPECT_FALSE(r.conformity) << r.name.toStdString();
                for (const TFieldDiff& f : r.fields) {
                    EXPECT_FALSE(f.conformity) << f.field.toStdString();
                }
            }
            continue;
        }
        ASSERT_TRUE(t);
        // Stops the test on a different count, because the loop below uses the same index in both
        // lists.
        ASSERT_EQ(t->rows.size(), c.findings.size());
        for (std::size_t k = 0; k < c.findings.size(); ++k) {
            const TRowDiff& r = t->rows[k];
            const Expected& e = c.findings[k];
            EXPECT_EQ(r.change, e.change);
            EXPECT_EQ(r.name, QString::fromUtf8(e.name));
            EXPECT_EQ(r.conformity, e.conformity);
            QStringList fields;
            for (const TFieldDiff& f : r.fields)
                fields << f.field;
            EXPECT_EQ(fields, e.fields);
        }
        // The number of departures equals the number of findings here because each finding listed
        // in the table is expected with conformity true.
        EXPECT_EQ(d.Conformity(), static_cast<int>(c.findings.size()));
    }

    // The quantity case in detail: old and new value, the row of the new project.
    const TProjectDiff d = Compare(QStringLiteral("case0-a"), QStringLiteral("case0-b"));
    // The case has exactly one finding, which the loop has already established, so front() is the
    // changed quantity.
    const TRowDiff& r = TableOf(d, TableId::JZGC)->rows.front();
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(r.fields[0].oldValue, QStringLiteral("1200"));
    EXPECT_EQ(r.fields[0].newValue, QStringLiteral("1300"));
    // Counted from 0: the root, then 土方工程, then this item.
    EXPECT_EQ(r.newIndex, 2);
    // The edit changed the row in place, so the GUID still matches and neither code nor variable
    // is needed.
    EXPECT_EQ(r.matchedBy, QStringLiteral("GUID"));
    EXPECT_EQ(r.code, QStringLiteral("500101001001"));
    EXPECT_EQ(r.kind, QStringLiteral("清"));
}

TEST_F(ProjectCompare, RowsWithNewIdentitiesAreMatchedByCodeAndVariable) {
    // A tender imported again: every row has a new GUID; only the one real change shows.
    Tender(QStringLiteral("a"), QStringLiteral("b"), [](TDataList& l) {
        // Clears and refills the bill before the quantity goes from 80 to 95, so the change has to
        // be found in a row that cannot be matched by its GUID.
        FillBill(l);
        Row(l, "C25混凝土").SetNumber("数量", 95);
    });
    const TProjectDiff d = Compare(QStringLiteral("a"), QStringLiteral("b"));
    const TTableDiff* t = TableOf(d, TableId::JZGC);
    ASSERT_TRUE(t);
    // A single finding also proves the matching of the other seven rows: a row without a partner
    // would appear as removed from one side and added on the other.
    ASSERT_EQ(t->rows.size(), 1u);
    EXPECT_EQ(t->rows[0].name, QStringLiteral("C25混凝土"));
    EXPECT_EQ(t->rows[0].matchedBy, QStringLiteral("项目编码"));
    // Rows without a code (root, divisions, the provisional sum) went by their variable.
    const TRowMatch m = MatchRows(TableId::JZGC, *oldSnap->SingleProjects()[0]->DataBase().List(TableId::JZGC),
                                  *newSnap->SingleProjects()[0]->DataBase().List(TableId::JZGC));
    // Index 0 is the root and index 5 the provisional sum. Both have an empty 项目编码 in kBill.
    EXPECT_EQ(m.matchedBy[0], QStringLiteral("变量"));
    EXPECT_EQ(m.matchedBy[5], QStringLiteral("变量"));
    // The bill was refilled in the same order, so each old row must lead to the new row at the
    // same index. A -1 or a crossed pair fails here.
    for (std::size_t i = 0; i < m.oldToNew.size(); ++i)
        EXPECT_EQ(m.oldToNew[i], static_cast<int>(i));
}

// Pins the exit codes that scripts can build on. diff returns 3 when --conformity finds departures
// and 0 when it finds none; without that option differences still give 0. Arguments that do not
// fit the command give 2, and input that cannot be found gives 1.
TEST_F(ProjectCompare, DiffOnTheCommandLine) {
    Tender(QStringLiteral("t"), QStringLiteral("quantity"), [](TDataList& l) { Row(l, "一般土方开挖").SetNumber("数量", 1300); });
    Tender(QStringLiteral("t2"), QStringLiteral("priced"), [](TDataList& l) { PriceBill(l); });
    const QString t = dir.file(QStringLiteral("t.RD"));
    auto r = Cli({QStringLiteral("diff"), t, dir.file(QStringLiteral("quantity.RD")), QStringLiteral("--conformity")});
    EXPECT_EQ(r.code, 3) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[符合性] 修改"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("数量：1200 → 1300"))) << r.out.toStdString();

    // The raw variant is used because the output is parsed as JSON and needs its bytes as written.
    const ruvo::test::ProcessRun j = ruvo::test::RunCliRaw(
        home, {QStringLiteral("diff"), dir.file(QStringLiteral("t2.RD")), dir.file(QStringLiteral("priced.RD")),
               QStringLiteral("--json"), QStringLiteral("--conformity"), QStringLiteral("--sprj"), QStringLiteral("0")});
    EXPECT_EQ(j.code, 0) << j.err.toStdString();
    // Output that is no JSON gives an empty object, in which conformity reads as 0 as well. The
    // check that findings is above 0 is what catches that.
    const QJsonObject o = QJsonDocument::fromJson(j.out).object();
    EXPECT_EQ(o.value(QStringLiteral("conformity")).toInt(), 0);
    EXPECT_GT(o.value(QStringLiteral("findings")).toInt(), 0);
    // Without --conformity the allowed changes are listed and the run succeeds.
    r = Cli({QStringLiteral("diff"), dir.file(QStringLiteral("t2.RD")), dir.file(QStringLiteral("priced.RD"))});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("新增"))) << r.out.toStdString();
    // Row numbers in the listing count from 1: root, division, item, then the norm that PriceBill
    // put below the item at index 3.
    EXPECT_TRUE(r.out.contains(QStringLiteral("新增 第4行 10001 定 挖掘机挖土"))) << r.out.toStdString();

    // The same findings as a PDF through the report engine.
    const QString pdf = dir.file(QStringLiteral("比较.pdf"));
    r = Cli({QStringLiteral("diff"), t, dir.file(QStringLiteral("quantity.RD")), QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Optional: with the variable set, the report is copied there so that it can be looked at
    // after the scratch directory is gone.
    if (const QString shots = qEnvironmentVariable("RUVO_SCREENSHOTS"); !shots.isEmpty())
        QFile::copy(pdf, shots + QStringLiteral("/ruvo-compare-report.pdf"));
    // White space is taken out because text read back from a PDF can be broken anywhere by the
    // layout. The strings below are therefore written without blanks, such as 1200→1300, where the
    // console output has 1200 → 1300.
    const QString text = ruvo::test::PageTexts(pdf).join(u'\n').remove(QRegularExpression(QStringLiteral("\\s")));
    for (const char* s : {"工程比较报表", "原工程：t.RD", "新工程：quantity.RD", "共1处差异，其中1处", "一般土方开挖",
                          "数量：1200→1300", "不得变更", "青山水库/建筑工程"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();

    // Refused runs name what is wrong and write nothing.
    EXPECT_EQ(Cli({QStringLiteral("carry-over"), t, QStringLiteral("-o"), dir.file(QStringLiteral("x.RD"))}).code, 2);
    EXPECT_EQ(Cli({QStringLiteral("carry-over"), t, QStringLiteral("--supplement"), t, QStringLiteral("-o"),
                   dir.file(QStringLiteral("x.RD")), QStringLiteral("--role"), QStringLiteral("tender")})
                  .code,
              2);
    // The arguments are complete this time, but the old bid does not exist. That gives 1 instead
    // of 2, and the message has to name the file.
    r = Cli({QStringLiteral("carry-over"), dir.file(QStringLiteral("旧标.RD")), QStringLiteral("--supplement"), t,
             QStringLiteral("-o"), dir.file(QStringLiteral("x.RD"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("旧标.RD"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x.RD"))));

    EXPECT_EQ(Cli({QStringLiteral("diff"), t}).code, 2);
    r = Cli({QStringLiteral("diff"), t, dir.file(QStringLiteral("missing.RD"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("missing.RD"))) << r.err.toStdString();
    // The tender has one single project, so 4 selects nothing. Comparing the file with itself
    // rules out real differences as the cause of the exit code.
    r = Cli({QStringLiteral("diff"), t, t, QStringLiteral("--sprj"), QStringLiteral("4")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("第 4 个单项工程"))) << r.err.toStdString();
}

TEST_F(ProjectCompare, CarriedOverBidKeepsUntouchedPricesAndListsTheTouchedRows) {
    // The tender and its supplement: a quantity changed, an item added, an item deleted, a division
    // renumbered, the provisional sum changed.
    Tender(QStringLiteral("t1"), QStringLiteral("t2"), [](TDataList& l) {
        // The edits are made in a different order from the rows of the bill. The expected list
        // further down follows the bill and not this order.
        Row(l, "石方开挖").SetNumber("数量", 350);
        l.Delete(Find(l, "土方回填"));
        Row(l, "混凝土工程").SetText("序号", u"3");
        Row(l, "暂列金额").SetNumber("建安合价", 6000);
        Row(l, "暂列金额").SetNumber("建安单价", 6000);
        // Numbered 3.2 to fit the renumbered division. C25混凝土 keeps its old 2.1 and therefore
        // counts as untouched.
        AppendLine(l, l.Count(), {"8", "3.2", "500111001001", "钢筋制作与安装", "t", 12, "Q6"});
    });
    const QString tender = Received(QStringLiteral("t1"), QStringLiteral("青山水库.招标文件"));
    const QString supplement = Received(QStringLiteral("t2"), QStringLiteral("青山水库-补遗.补充文件"));

    // The bidder prices the tender.
    {
        TProjectSession s(Context(false));
        ASSERT_TRUE(s.NewBidProject(tender)) << ui.messages.join(u'\n').toStdString();
        PriceBill(*s.Current().DataBase().List(TableId::JZGC));
        // The summary as the pricing software fills it: the civil works' line is that table's total.
        const double civil = Row(*s.Current().DataBase().List(TableId::JZGC), "建筑工程").Number("建安合价");
        // The grand total is set 1000 above the civil works' line on purpose, a sum that the lines
        // do not give. With the prices of PriceBill that is 28109.60 and 29109.60.
        ASSERT_EQ(SetSummary(*s.Current().DataBase().List(TableId::GCHZ), {{"YSST_JZBF_HJ", civil},
                                                                           {"YSST_GCHZ_HJ", civil + 1000}}),
                  2);
        // The bidder's name is entered by its reference key. It has no counterpart in the tender,
        // so finding it in the new bid shows that basic information was carried over.
        TDataList& jbxx = s.ProjectData().JBXX();
        for (int i = 0; i < jbxx.Count(); ++i)
            if (jbxx.Items(i)->Text("引用号") == u"JBXX_TB_TBR")
                jbxx.Items(i)->SetText("内容", u"江南水利水电建设有限公司");
        ASSERT_TRUE(s.SaveAs(dir.file(QStringLiteral("bid1.RD"))));
        s.Close(false);
    }

    // The new bid starts from the supplement, and the old bid is read beside it as a snapshot.
    // Prices flow from the snapshot into the session, so rows the supplement deleted never have to
    // be taken out of the new bid.
    TProjectSession s(Context(false));
    ASSERT_TRUE(s.NewBidProject(supplement)) << ui.messages.join(u'\n').toStdString();
    const auto old = TProjectSnapshot::Read(dir.file(QStringLiteral("bid1.RD")), {}, &ui);
    const TCarryOverResult r = CarryOver(s, *old);

    QStringList listed, removed;
    // Puts reason, name and fields into one string, so the whole list is compared at once. An
    // added row has no fields, which is why its expected text ends in a blank.
    for (const TCarryRow& row : r.toPrice)
        listed << row.reason + QLatin1Char(' ') + row.name + QLatin1Char(' ') + row.fields.join(u',');
    for (const TCarryRow& row : r.removed)
        removed << row.name;
    // In the order of the supplement's bill: the provisional sum comes before 混凝土工程 although it
    // was edited later. Its fields follow the table as well, with 建安单价 first although 建安合价 was set
    // first.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("修改 石方开挖 数量"), QStringLiteral("修改 暂列金额 建安单价,建安合价"),
                                   QStringLiteral("修改 混凝土工程 序号"), QStringLiteral("新增 钢筋制作与安装 ")}));
    EXPECT_EQ(removed, QStringList{QStringLiteral("土方回填")});
    EXPECT_GE(r.basicInfo, 1);

    TDataList& now = *s.Current().DataBase().List(TableId::JZGC);
    TDataList& was = *old->SingleProjects()[0]->DataBase().List(TableId::JZGC);
    // One item from each division: the first stands before the rows that changed, the other after
    // a deleted row and under a renumbered division, so a carry-over that went by position would
    // fail.
    for (const char* untouched : {"一般土方开挖", "C25混凝土"}) {
        SCOPED_TRACE(untouched);
        const int at = Find(now, untouched);
        const TDataItem& a = Row(was, untouched);
        const TDataItem& b = *now.Items(at);
        EXPECT_EQ(b.Number("建安单价"), a.Number("建安单价"));
        // Compared in whole cents, because a recalculated amount can differ from the old one in
        // the last bits of the double.
        EXPECT_EQ(std::llround(b.Number("建安合价") * 100), std::llround(a.Number("建安合价") * 100));
        EXPECT_EQ(b.Number("人工费"), 1.25);
        EXPECT_EQ(b.Guid(), a.Guid());
        // Its norm line came with it, resources included.
        ASSERT_LT(at + 1, now.Count());
        auto& norm = static_cast<TFBFXDataItem&>(*now.Items(at + 1));
        EXPECT_EQ(norm.Text("类别"), QStringLiteral("10"));
        ASSERT_EQ(norm.DEHLList().Count(), 1);
        EXPECT_EQ(norm.DEHLList().Items(0)->Number("单价"), 8.2);
    }
    // Every row the supplement left alone has the old bid's prices to the cent, and only those rows.
    QSet<QString> touched{QStringLiteral("石方开挖"), QStringLiteral("暂列金额"), QStringLiteral("混凝土工程"),
                          QStringLiteral("钢筋制作与安装"), QStringLiteral("建筑工程"), QStringLiteral("土方工程")};
    // Counts the pairs really compared. Without it the loop would pass just as well if no GUID
    // matched.
    int compared = 0;
    for (int i = 0; i < was.Count(); ++i) {
        const TDataItem& a = *was.Items(i);
        // Norm rows are left out here; those of the two untouched items are checked in the loop
        // above.
        if (touched.contains(a.Text("项目名称")) || a.Text("类别") == u"10")
            continue;
        for (int j = 0; j < now.Count(); ++j)
            if (now.Items(j)->Guid() == a.Guid()) {
                ++compared;
                for (const char* f : {"建安单价", "建安合价", "人工费"})
                    EXPECT_EQ(std::llround(now.Items(j)->Number(f) * 100), std::llround(a.Number(f) * 100))
                        << a.Text("项目名称").toStdString() << " " << f;
            }
    }
    EXPECT_EQ(compared, 2); // 一般土方开挖 and C25混凝土; 土方回填 was removed
    // Nothing of the old bid went into the changed item; it waits for its price.
    const int changed = Find(now, "石方开挖");
    EXPECT_EQ(now.Items(changed)->Number("数量"), 350);
    // The quantity is the supplement's and the price is 0: an old price must not stand for a
    // quantity it was not made for.
    EXPECT_EQ(now.Items(changed)->Number("建安单价"), 0);
    // The row below is now 暂列金额, so the old norm is gone as well. As that row follows in the bill,
    // the index is within the list.
    EXPECT_NE(now.Items(changed + 1)->Text("类别"), QStringLiteral("10"));
    // The provisional sum is the supplement's; the root adds up what is priced now.
    EXPECT_EQ(Row(now, "暂列金额").Number("建安合价"), 6000);
    const double root = Row(now, "建筑工程").Number("建安合价");
    // 12444 + 1069.60 + 6000 = 19513.60. 石方开挖 and 钢筋制作与安装 have no price yet and add nothing.
    EXPECT_NEAR(root, Row(now, "一般土方开挖").Number("建安合价") + Row(now, "C25混凝土").Number("建安合价") + 6000, 0.005);
    // The summary follows: the civil works' line is the new total, the grand total the sum of the lines.
    const TDataList& summary = *s.Current().DataBase().List(TableId::GCHZ);
    int lines = 0;
    for (int i = 0; i < summary.Count(); ++i) {
        const QString key = summary.Items(i)->Text("引用号");
        if (key == u"YSST_JZBF_HJ") {
            ++lines;
            EXPECT_NEAR(summary.Items(i)->Number("合计"), root, 0.005);
        } else if (key == u"YSST_GCHZ_HJ") {
            ++lines;
            // The total is the sum of the summary's lines (the stale 1000 of the fixture's total is not
            // kept: the project's summary always adds up).
            double others = 0;
            // Leaves out the total line itself and takes the lines of Level 1, so that lines below
            // them are not counted a second time.
            for (int j = 0; j < summary.Count(); ++j)
                if (j != i && summary.Items(j)->Integer("Level") == 1)
                    others += summary.Items(j)->Number("合计");
            EXPECT_NEAR(summary.Items(i)->Number("合计"), others, 0.005);
        }
    }
    // Both lines must have been met. If one were missing, its check inside the loop would not run
    // and nothing would fail.
    EXPECT_EQ(lines, 2);
    // The bidder's basic information is there.
    bool bidder = false;
    for (int i = 0; i < s.ProjectData().JBXX().Count(); ++i)
        bidder = bidder || s.ProjectData().JBXX().Items(i)->Text("内容") == u"江南水利水电建设有限公司";
    EXPECT_TRUE(bidder);
    EXPECT_FALSE(r.totals.empty());

    // Saved, the new bid departs from the supplement in nothing a bid must keep.
    ASSERT_TRUE(s.SaveAs(dir.file(QStringLiteral("bid2.RD"))));
    s.Close(false);
    // Compared after saving and reading back, so the check covers what is in the file and not just
    // the state of the session.
    const TProjectDiff d = Compare(QStringLiteral("t2"), QStringLiteral("bid2"));
    EXPECT_EQ(d.Conformity(), 0);
    // Against the old tender it does: the supplement's changes are departures from it.
    EXPECT_GT(Compare(QStringLiteral("t1"), QStringLiteral("bid2")).Conformity(), 0);
}

namespace {

// The header declares GB2312, so the text is encoded to match; GBK contains that character set.
// Both placeholders are filled in one arg call, which leaves a percent sign inside the inserted
// text alone.
QByteArray InterfaceFile(const QString& attributes, const QString& body) {
    return gbk::Encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project>\r\n<AttributeTable><AttributeItem %1/>"
                          "</AttributeTable>\r\n%2\r\n</Project>\r\n")
        .arg(attributes, body));
}

// Shared by both tender lists and the bidder's priced file, which marks them as belonging to the
// same tender.
const QString kTenderGuid = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

// A tender's bill as the budget software writes it; `rock` is the quantity of 石方开挖 and `refill` adds
// the item 土方回填.
QString TenderBody(int rock, bool refill) {
    // The arg calls fill the lowest placeholder that is left: first the quantity, then the
    // optional item. Here 石方开挖 has the variable Q3 and the provisional sum Q2, so in order of the
    // bill Q3 comes before Q2.
    return QStringLiteral(
               "<BasicInforTable><BasicInforItem Variable=\"JBXX_GCSX_HTBH\" Content=\"HT-9\"/></BasicInforTable>"
               "<ConstructionTable><ConstrucTable><ConstrucTitle Name=\"建筑工程\" Variable=\"JZBF\">"
               "<ConstrucTitle OrdCode=\"1\" Name=\"土方工程\" Variable=\"T1\">"
               "<ConstructList Type=\"8\" OrdCode=\"1.1\" Code=\"500101001001\" Name=\"一般土方开挖\" Unit=\"m3\" "
               "Quantity=\"1200\" Variable=\"Q1\"/>"
               "<ConstructList Type=\"8\" OrdCode=\"1.2\" Code=\"500101002001\" Name=\"石方开挖\" Unit=\"m3\" "
               "Quantity=\"%1\" Variable=\"Q3\"/>"
               "<ConstructList Type=\"7\" OrdCode=\"1.3\" Name=\"暂列金额\" Unit=\"项\" Quantity=\"1\" Rate=\"5000\" "
               "Total=\"5000\" Variable=\"Q2\"/>%2"
               "</ConstrucTitle></ConstrucTitle></ConstrucTable></ConstructionTable>"
               "<ResourceTable><PrimaryMaterialTable><PrimaryMaterialsItem Code=\"C1\" Name=\"水泥\" Unit=\"t\"/>"
               "</PrimaryMaterialTable></ResourceTable>")
        .arg(rock)
        .arg(refill ? QStringLiteral("<ConstructList Type=\"8\" OrdCode=\"1.4\" Code=\"500103001001\" Name=\"土方回填\" "
                                     "Unit=\"m3\" Quantity=\"500\" Variable=\"Q4\"/>")
                    : QString());
}

// The bidder's priced file: both items priced and built up from a norm each.
const QString kPricedBody = QStringLiteral(
    "<BasicInforTable/>"
    "<ConstructionTable><ConstrucTable><ConstrucTitle Name=\"建筑工程\" Variable=\"JZBF\" Total=\"29075\">"
    "<ConstrucTitle OrdCode=\"1\" Name=\"土方工程\" Variable=\"T1\" Total=\"29075\">"
    "<ConstructList Type=\"8\" OrdCode=\"1.1\" Name=\"一般土方开挖\" Unit=\"m3\" Quantity=\"1\" Variable=\"Q1\" "
    "Rate=\"12.5\" Total=\"15000\" Labor=\"3\"/>"
    "<ConstructNorm Type=\"10\" Code=\"10001\" Name=\"挖掘机挖土\" Unit=\"100m3\" Quantity=\"12\" Variable=\"N1\" "
    "Rate=\"1250\" Total=\"15000\" DEID=\"7\"/>"
    "<ConstructList Type=\"8\" OrdCode=\"1.2\" Name=\"石方开挖\" Unit=\"m3\" Quantity=\"1\" Variable=\"Q3\" "
    "Rate=\"30.25\" Total=\"9075\"/>"
    "<ConstructNorm Type=\"10\" Code=\"20001\" Name=\"风钻钻孔\" Unit=\"100m3\" Quantity=\"3\" Variable=\"N3\" "
    "Rate=\"3025\" Total=\"9075\" DEID=\"8\"/>"
    "<ConstructList Type=\"7\" OrdCode=\"1.3\" Name=\"暂列金额\" Quantity=\"1\" Rate=\"1\" Total=\"1\" Variable=\"Q2\"/>"
    "</ConstrucTitle></ConstrucTitle></ConstrucTable></ConstructionTable>"
    "<NormTable><Norm DEID=\"7\"><NormResourceItem Code=\"R1\" Quantity=\"2.5\"/></Norm>"
    "<Norm DEID=\"8\"><NormResourceItem Code=\"R1\" Quantity=\"4\"/></Norm></NormTable>"
    "<ResourceTable><ResourceSumTable><ResourceSumItem Code=\"R1\" Name=\"柴油\" Unit=\"kg\" Price=\"8.2\"/>"
    "</ResourceSumTable><PrimaryMaterialTable><PrimaryMaterialsItem Code=\"C1\" Name=\"水泥\" Unit=\"t\" "
    "Quantity=\"30\" Price=\"410\"/></PrimaryMaterialTable></ResourceTable>");

// Returns the first row with this variable, or an empty object if there is none. Numbers read from
// an empty object are 0, so a caller has to make sure by other means that the row exists.
QJsonObject ByVariable(const QJsonArray& rows, const QString& variable) {
    for (const QJsonValue& v : rows)
        if (v.toObject().value(QStringLiteral("变量")).toString() == variable)
            return v.toObject();
    return {};
}

} // namespace

// The whole exchange through the command line, where each step reads what an earlier one wrote. t0
// with the list becomes t1, t1 goes out as the tender, b0 made from it becomes b1 by pricing, t1
// with the new list becomes t2, and b1 with the supplement becomes b2. If a step fails the later
// ones run all the same, so the first failure reported is the one to look at.
TEST_F(ProjectCompare, TenderBidSupplementCarryOverAndGenerateOnTheCommandLine) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(RUVO_BIN_DIR "/libRUVO.so"), home + QStringLiteral("libRUVO.so")));
    // Checks the exit code and reports arguments and output if it is wrong, then returns the
    // result for closer checks. Runs that must fail pass their own code.
    const auto run = [this](const QStringList& args, int expected = 0) {
        const ruvo::test::ProcessRun r = ruvo::test::RunCliRaw(home, args);
        EXPECT_EQ(r.code, expected) << args.join(u' ').toStdString() << "\n" << r.text().toStdString();
        return r;
    };
    const auto f = [this](const char* name) { return dir.file(QString::fromUtf8(name)); };
    const QString pw = QStringLiteral("pw");

    // The tender with its bill, sent to the bidder.
    run({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"), f("t0.RD"),
         QStringLiteral("--name"), QStringLiteral("青山水库"), QStringLiteral("--unit"), QStringLiteral("青山县水利局"),
         QStringLiteral("--password"), pw});
    // Writes the plain list and encrypts it under the given name. plain.xml is overwritten by each
    // call, which does no harm because the encrypted file is what gets imported.
    const auto tenderList = [&](const char* name, int rock, bool refill) {
        ruvo::test::WriteBytes(f("plain.xml"), InterfaceFile(QStringLiteral("GUID=\"%1\" Mode=\"1\" Basis=\"2018\"").arg(kTenderGuid),
                                                             TenderBody(rock, refill)));
        run({QStringLiteral("encrypt"), f("plain.xml"), QStringLiteral("-o"), f(name)});
    };
    tenderList("v1.招标清单", 300, false);
    run({QStringLiteral("import"), f("t0.RD"), f("v1.招标清单"), QStringLiteral("-o"), f("t1.RD"), QStringLiteral("--role"),
         QStringLiteral("tender"), QStringLiteral("--password"), pw});
    ruvo::test::WriteBytes(f("项目信息.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><i MarkCode=\"Prj_ProjectName\" "
                                            "Content=\"青山水库\"/></r>");
    run({QStringLiteral("make-edf"), QStringLiteral("-o"), f("青山水库.招标文件"), QStringLiteral("--summary"), f("项目信息.xml"),
         QStringLiteral("--rd"), f("t1.RD"), QStringLiteral("--param"), QStringLiteral("DocumentIdentifier=E-1")});

    // The bidder prices it.
    run({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("bid"), QStringLiteral("-o"), f("b0.RD"),
         QStringLiteral("--tender"), f("青山水库.招标文件"), QStringLiteral("--password"), pw, QStringLiteral("--info"),
         QStringLiteral("JBXX_TB_TBR=江南水利水电建设有限公司")});
    // Carries the GUID of the tender list, so that it can be taken for the pricing of this tender.
    ruvo::test::WriteBytes(f("青山水库.组价文件"), InterfaceFile(QStringLiteral("GUID=\"%1\" Mode=\"0\"").arg(kTenderGuid), kPricedBody));
    run({QStringLiteral("import"), f("b0.RD"), f("青山水库.组价文件"), QStringLiteral("-o"), f("b1.RD"), QStringLiteral("--role"),
         QStringLiteral("bid"), QStringLiteral("--password"), pw});
    // A bid that only priced its tender conforms to it.
    run({QStringLiteral("diff"), f("t1.RD"), f("b1.RD"), QStringLiteral("--conformity")});

    // The supplement: 石方开挖 350 instead of 300, 土方回填 added.
    tenderList("v2.招标清单", 350, true);
    // Imported into t1 and not into the empty t0, so the supplement is a revision of the project
    // that the bidder received.
    run({QStringLiteral("import"), f("t1.RD"), f("v2.招标清单"), QStringLiteral("-o"), f("t2.RD"), QStringLiteral("--role"),
         QStringLiteral("tender"), QStringLiteral("--password"), pw});
    // Has the same DocumentIdentifier as the first tender file, so both packages speak of one
    // document.
    run({QStringLiteral("make-edf"), QStringLiteral("-o"), f("青山水库-补遗.补充文件"), QStringLiteral("--summary"), f("项目信息.xml"),
         QStringLiteral("--rd"), f("t2.RD"), QStringLiteral("--param"), QStringLiteral("DocumentIdentifier=E-1")});

    const ruvo::test::ProcessRun carried =
        run({QStringLiteral("carry-over"), f("b1.RD"), QStringLiteral("--supplement"), f("青山水库-补遗.补充文件"),
             QStringLiteral("-o"), f("b2.RD"), QStringLiteral("--password"), pw, QStringLiteral("--json")});
    const QJsonObject summary = QJsonDocument::fromJson(carried.out).object();
    QStringList listed;
    for (const QJsonValue& v : summary.value(QStringLiteral("toPrice")).toArray())
        listed << v.toObject().value(QStringLiteral("reason")).toString() + QLatin1Char(' ') +
                      v.toObject().value(QStringLiteral("name")).toString();
    // The division and the provisional sum are the same in both lists and must not appear here.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("修改 石方开挖"), QStringLiteral("新增 土方回填")})) << carried.out.constData();
    EXPECT_TRUE(summary.value(QStringLiteral("removed")).toArray().isEmpty());
    EXPECT_GE(summary.value(QStringLiteral("basicInfo")).toInt(), 1);
    // The new bid calculated: the civil works' total as the calculation publishes it.
    QString civil;
    // The value is published as text. If the entry is missing, civil stays empty and converts to
    // 0, which fails the comparison with 20000.
    for (const QJsonValue& v : summary.value(QStringLiteral("totals")).toArray())
        if (v.toObject().value(QStringLiteral("name")).toString() == u"JZBF.JAHJ")
            civil = v.toObject().value(QStringLiteral("value")).toString();
    EXPECT_EQ(civil.toDouble(), 20000) << carried.out.constData();

    // Reads the bill of a saved project through dump, so the checks below see what was written to
    // the file.
    const auto rows = [&](const QString& rd) {
        const ruvo::test::ProcessRun r =
            run({QStringLiteral("dump"), rd, QStringLiteral("--table"), QStringLiteral("JZGC"), QStringLiteral("--password"), pw,
                 QStringLiteral("--json")});
        return QJsonDocument::fromJson(r.out).object().value(QStringLiteral("JZGC")).toArray();
    };
    const QJsonArray before = rows(f("b1.RD")), after = rows(f("b2.RD"));
    QStringList order;
    for (const QJsonValue& v : after)
        order << v.toObject().value(QStringLiteral("变量")).toString();
    // The untouched item keeps its norm; the changed one lost the old build-up and waits for a price.
    EXPECT_EQ(order, (QStringList{QStringLiteral("JZBF"), QStringLiteral("T1"), QStringLiteral("Q1"), QStringLiteral("N1"),
                                  QStringLiteral("Q3"), QStringLiteral("Q2"), QStringLiteral("Q4")}));
    // An item, its norm and the provisional sum. Prices are compared directly and amounts in whole
    // cents.
    for (const char* v : {"Q1", "N1", "Q2"}) {
        SCOPED_TRACE(v);
        const QJsonObject a = ByVariable(before, QString::fromUtf8(v)), b = ByVariable(after, QString::fromUtf8(v));
        EXPECT_EQ(b.value(QStringLiteral("建安单价")).toDouble(), a.value(QStringLiteral("建安单价")).toDouble());
        EXPECT_EQ(std::llround(b.value(QStringLiteral("建安合价")).toDouble() * 100),
                  std::llround(a.value(QStringLiteral("建安合价")).toDouble() * 100));
    }
    // The bid's total is the old one less what the changed item had: 29075 − 9075.
    EXPECT_EQ(ByVariable(before, QStringLiteral("JZBF")).value(QStringLiteral("建安合价")).toDouble(), 29075);
    // 15000 + 5000; 石方开挖 adds nothing until it is priced again.
    EXPECT_EQ(ByVariable(after, QStringLiteral("JZBF")).value(QStringLiteral("建安合价")).toDouble(), 20000);
    EXPECT_EQ(ByVariable(after, QStringLiteral("T1")).value(QStringLiteral("建安合价")).toDouble(), 20000);
    EXPECT_EQ(ByVariable(after, QStringLiteral("Q1")).value(QStringLiteral("建安单价")).toDouble(), 12.5);
    // The norm's one resource line came along with it, so the build-up and not just the price was
    // carried over.
    EXPECT_EQ(ByVariable(after, QStringLiteral("N1")).value(QStringLiteral("DEHL")).toArray().size(), 1);
    EXPECT_EQ(ByVariable(after, QStringLiteral("Q3")).value(QStringLiteral("数量")).toDouble(), 350);
    EXPECT_EQ(ByVariable(after, QStringLiteral("Q3")).value(QStringLiteral("建安单价")).toDouble(), 0);

    // The carried-over bid conforms to the supplement, not to the tender it replaced.
    run({QStringLiteral("diff"), f("t2.RD"), f("b2.RD"), QStringLiteral("--conformity")});
    // Expects 3, the code for departures: 350 stands against 300 and 土方回填 is not in the first
    // tender.
    run({QStringLiteral("diff"), f("t1.RD"), f("b2.RD"), QStringLiteral("--conformity")}, 3);
    // The shipped check gate refuses it while the listed rows wait for their prices.
    QDir().mkpath(f("out"));
    // Contains --ignore-findings, and the first run is refused even so: the option does not get
    // past this gate. The same arguments are used again below, so that the setting is the one
    // thing that differs between the two runs.
    const QStringList generate{QStringLiteral("generate"), f("b2.RD"), QStringLiteral("-o"), f("out/青山水库.tbs"),
                               QStringLiteral("--role"), QStringLiteral("bid"), QStringLiteral("--password"), pw,
                               QStringLiteral("--ignore-findings")};
    const ruvo::test::ProcessRun refused = run(generate, 1);
    EXPECT_TRUE(refused.text().contains(QStringLiteral("请修正后再进行生成"))) << refused.text().toStdString();
    // A refusal must not leave a bid file behind. It also means that the file found at the end
    // comes from the second run.
    EXPECT_FALSE(QFileInfo::exists(f("out/青山水库.tbs")));
    // Without the gate, it is a bid that can be issued.
    const QString setting = home + QStringLiteral("Setting.ini");
    // Changes the scratch copy of the settings and nothing else. If the text MustFix=1 were not in
    // it, the file would stay as it is and the next run would be refused again, so a renamed
    // setting is noticed.
    ruvo::test::WriteBytes(setting, ruvo::test::ReadBytes(setting).replace("MustFix=1", "MustFix=0"));
    run(generate);
    EXPECT_TRUE(QFileInfo::exists(f("out/青山水库.tbs")));
}
