// The table import: staging rows offered through I_Exterior copied into a single project's tables in
// both roles, under the import modes, the lock rules and the switches, and undone when a run fails.

// The staging rows of these tests are tables of plain literals.
#undef QT_NO_CAST_FROM_ASCII

#include "data_item.h"
#include "interfaces/import_exception.h"
#include "guid.h"
#include "interface_library.h"
#include "rv_database.h"
#include "support.h"
#include "table_import.h"

#include <QVariantMap>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <stdexcept>

using namespace ruvo;
using ruvo::test::ScratchDir;

namespace {

// Staging tables held in memory, handed out by name like the library's staging store.
class FakeExterior : public TRefCounted<I_Exterior> {
public:
    // Keyed by the name that the getters pass to Fill. The vector keeps the order of the Add
    // calls, and rows are handed out in that order, so tests can compare row i of a project table
    // with staging row i. A table that was never filled answers with success and no rows.
    std::map<QString, std::vector<QVariantMap>> tables;
    // Compared with the table name on entry to Fill, so one name breaks one getter and the others
    // go on working. It stays in force over later runs until a test changes it.
    QString failOn; // a getter that fails, as a broken staging file would
    int failStatus = 0; // what that getter answers; 0 throws instead

    // Adds a staging row; Handle numbers the rows of the table, PHandle is 0 and UID new unless given.
    QVariantMap& Add(const QString& table, QVariantMap row) {
        auto& rows = tables[table];
        // The number comes from the count of rows already there, not from the highest Handle: the
        // first row gets 1, the third gets 3, and a fifth row gets 5 even if the fourth was given
        // 9. Tests that choose a Handle themselves must avoid the numbers that later rows will
        // draw.
        if (!row.contains(QStringLiteral("Handle")))
            row[QStringLiteral("Handle")] = static_cast<int>(rows.size()) + 1;
        if (!row.contains(QStringLiteral("PHandle")))
            row[QStringLiteral("PHandle")] = 0;
        // The check is for the key and not for its content, so a row that brings any UID keeps it.
        // Tests match a staging row to a project row by passing the project row's GUID here;
        // without one the row is new to the project.
        if (!row.contains(QStringLiteral("UID")))
            row[QStringLiteral("UID")] = GuidToString(NewGuid());
        rows.push_back(row);
        return rows.back();
    }

    bool QueryInterface(const QUuid& iid, void** out) override { return Answer(iid, IID_I_Exterior, out); }
    int GetProject(TDataSet* ds) override { return Fill("Project", 0, ds); }
    // The project argument is ignored and -1 switches off the PHandle filter in Fill, so the whole
    // table is handed out, unlike the getters below, which pass their parent on.
    int GetJBXX(int, TDataSet* ds) override { return Fill("JBXX", -1, ds); }
    int GetJZBF(int p, TDataSet* ds) override { return Fill("JZBF", p, ds); }
    // The detail tables use the same filter as the main ones. A resource added with PHandle set to
    // a norm's Handle comes out when the import asks for that Handle and stays hidden when it asks
    // for another row's.
    int GetJZBF_DEHL(int p, TDataSet* ds) override { return Fill("JZBF_DEHL", p, ds); }
    int GetJZBF_DEQF(int p, TDataSet* ds) override { return Fill("JZBF_DEQF", p, ds); }
    int GetJDBF(int p, TDataSet* ds) override { return Fill("JDBF", p, ds); }
    int GetJDBF_DEHL(int p, TDataSet* ds) override { return Fill("JDBF_DEHL", p, ds); }
    int GetJDBF_DEQF(int p, TDataSet* ds) override { return Fill("JDBF_DEQF", p, ds); }
    int GetJSBF(int p, TDataSet* ds) override { return Fill("JSBF", p, ds); }
    int GetJSBF_DEHL(int p, TDataSet* ds) override { return Fill("JSBF_DEHL", p, ds); }
    int GetJSBF_DEQF(int p, TDataSet* ds) override { return Fill("JSBF_DEQF", p, ds); }
    int GetCSXM(int p, TDataSet* ds) override { return Fill("CSXM", p, ds); }
    int GetCSXM_DEHL(int p, TDataSet* ds) override { return Fill("CSXM_DEHL", p, ds); }
    int GetCSXM_DEQF(int p, TDataSet* ds) override { return Fill("CSXM_DEQF", p, ds); }
    int GetQTXM(int p, TDataSet* ds) override { return Fill("QTXM", p, ds); }
    int GetLXXM(int p, TDataSet* ds) override { return Fill("LXXM", p, ds); }
    int GetGCHZ(int p, TDataSet* ds) override { return Fill("GCHZ", p, ds); }
    int GetZYCL(int p, TDataSet* ds) override { return Fill("ZYCL", p, ds); }
    int GetCJHZ(int p, TDataSet* ds) override { return Fill("CJHZ", p, ds); }
    int GetJGCL(int p, TDataSet* ds) override { return Fill("JGCL", p, ds); }
    int GetJGJX(int p, TDataSet* ds) override { return Fill("JGJX", p, ds); }
    int GetPHB(int p, TDataSet* ds) override { return Fill("PHB", p, ds); }
    int GetPHB_CL(int p, TDataSet* ds) override { return Fill("PHB_CL", p, ds); }
    int GetJXTB(int p, TDataSet* ds) override { return Fill("JXTB", p, ds); }
    int GetJXTB_CL(int p, TDataSet* ds) override { return Fill("JXTB_CL", p, ds); }
    int GetFDJ(int p, TDataSet* ds) override { return Fill("FDJ", p, ds); }
    int GetSDJ(int p, TDataSet* ds) override { return Fill("SDJ", p, ds); }
    int GetDDJ(int p, TDataSet* ds) override { return Fill("DDJ", p, ds); }
    int GetSSL(int p, TDataSet* ds) override { return Fill("SSL", p, ds); }
    int GetSSLGX(int p, TDataSet* ds) override { return Fill("SSLGX", p, ds); }
    int GetFLSZ(int p, TDataSet* ds) override { return Fill("FLSZ", p, ds); }
    int GetRGYS(int p, TDataSet* ds) override { return Fill("RGYS", p, ds); }

private:
    // Copies the matching staging rows into the data set and answers 0. A parent of 0 or more
    // selects the rows whose PHandle equals it; a negative parent selects all of them.
    int Fill(const char* name, int parent, TDataSet* ds) {
        const QString table = QString::fromLatin1(name);
        // Tested before the first Append, so a failing getter leaves the data set as it received
        // it. The two ways to fail differ for the caller: a status must be checked, while the
        // exception passes through the import by itself.
        if (table == failOn) {
            if (failStatus != 0)
                return failStatus;
            throw std::runtime_error("staging table unreadable");
        }
        for (const QVariantMap& row : tables[table]) {
            if (parent >= 0 && row.value(QStringLiteral("PHandle")).toInt() != parent)
                continue;
            ds->Append();
            // A key without a column in the data set is dropped silently. Tests can therefore
            // share one large map of values among tables, but a misspelt column name shows up as a
            // missing value and not as an error here.
            for (auto it = row.begin(); it != row.end(); ++it)
                if (ds->HasColumn(it.key()))
                    ds->SetValue(it.key(), it.value());
            ds->Post();
        }
        return 0;
    }
};

QString Txt(const TDataItem& r, const char* c) {
    return r.Text(c);
}
double Num(const TDataItem& r, const char* c) {
    return r.Number(c);
}

// Appends a project row with the given captions set.
TDataItem& AddRow(TDataList& list, const QVariantMap& values, int lock, const TGuid& guid = NewGuid()) {
    TDataItem& row = *list.Items(list.Add());
    for (auto it = values.begin(); it != values.end(); ++it) {
        // The caption finds the field definition, and its kind picks the setter, so the type of
        // the literal need not match the column. The same caption 数量 is given as the number 100
        // for a bill item and as the text "1" for an other item, and both are stored in the form
        // their table uses.
        const FieldDef& f = row.FieldNamed(it.key().toStdString());
        switch (f.kind) {
        case FieldKind::Number:
            row.SetNumber(f, it.value().toDouble());
            break;
        case FieldKind::Integer:
            row.SetInteger(f, it.value().toInt());
            break;
        case FieldKind::Flag:
            row.SetFlag(f, it.value().toBool());
            break;
        default:
            row.SetText(f, it.value().toString());
        }
    }
    // Set apart from the values because both steer the import: the GUID decides which staging row
    // belongs to this row, and the lock decides whether a role may write it. The lock has no
    // default, so a test has to state it.
    row.SetGuid(guid);
    row.SetFlagLock(lock);
    return row;
}

// Gives each test a new database and a new staging store. Within one test both persist, so a
// second Run starts from what the first one left; several tests use this to check repeated imports
// and a bid on top of a tender.
class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<TRVDataBase>(dir.file(QStringLiteral("sprj.dat")));
        ext = new FakeExterior;
        // The fixture keeps a reference of its own until TearDown, since tests read ext->tables
        // after a run and import from the same object again.
        ext->AddRef();
    }
    void TearDown() override { ext->Release(); }

    // Sets the role, the mode and the attributes target, then imports with a new TImport. The
    // remaining switches are whatever the test last put into ctx: one that is turned on stays on
    // for later runs until the test turns it off.
    void Run(bool isTender, const QString& mode = QStringLiteral("1")) {
        ctx.isTender = isTender;
        ctx.mode = mode;
        ctx.attrs = &attrs;
        TImport(*db, ext, ctx).Run();
    }
    // Returns the live list and not a copy. Tests take the reference once and go on reading it
    // after one or more runs, so the import and its undo have to change the list in place.
    TDataList& L(TableId id) { return *db->List(id); }

    // Declared before the database because members are destroyed in reverse order: the database
    // object goes first, and the directory holding its file goes after it.
    ScratchDir dir;
    std::unique_ptr<TRVDataBase> db;
    FakeExterior* ext = nullptr;
    TImportContext ctx;
    TPrjAttri attrs;
};

// Builds the staging row of a bill of quantities. The name also serves as the order code, and
// entries in more replace the defaults. The types used below are 1 for a root, 2 and 3 for
// sections, 7 for a provisional sum, 8 and 9 for bill items, 10 for a norm and 11 for a fee line.
QVariantMap Boq(const QString& type, const QString& name, const QVariantMap& more = {}) {
    QVariantMap m{{"Type", type}, {"Name", name}, {"OrdCode", name}};
    for (auto it = more.begin(); it != more.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

} // namespace

TEST(ImportRules, WritableByLockLevelAndRole) {
    struct Case {
        int lock;
        bool tender, bid;
    };
    // The writable locks form a set and not a range: -1 is open to both roles but -2 to neither,
    // and 20 is open to the tender but 21 to neither. A comparison such as "lock greater than 0"
    // would fail several of these rows.
    const Case cases[] = {{1, true, false},  {11, true, false}, {20, true, false}, {2, false, true},
                          {6, false, true},  {10, false, true}, {3, true, true},   {-1, true, true},
                          {0, false, false}, {4, false, false}, {5, false, false}, {21, false, false},
                          {-2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        EXPECT_EQ(ImportWritable(c.lock, true), c.tender);
        EXPECT_EQ(ImportWritable(c.lock, false), c.bid);
    }
}

TEST(ImportRules, ErrorsFromTheLibraryAreRaisedByTheirKind) {
    // A default-constructed error stands for "no error", so the function can be called after each
    // library call without a check in front of it.
    EXPECT_NO_THROW(RaiseBoundaryError(TBoundaryError{}));
    try {
        RaiseBoundaryError({true, kImportExceptionKind, QStringLiteral("请使用对应地区的文件导入！")});
        ADD_FAILURE() << "nothing raised";
    } catch (const EImportException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("请使用对应地区的文件导入！"));
    }
    // The kind string decides the exception type, not the message. The handler for the import
    // exception stands before the general one, so an error raised under the wrong kind is reported
    // instead of being accepted as a plain Error.
    try {
        RaiseBoundaryError({true, QStringLiteral("Exception"), QStringLiteral("节点丢失，无法导入！")});
        ADD_FAILURE() << "nothing raised";
    } catch (const EImportException&) {
        ADD_FAILURE() << "a general error taken for a rejection";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("节点丢失，无法导入！"));
    }
}

TEST_F(Pipeline, TenderBoqRowsFollowTheImportMode) {
    ext->Add("JZBF", Boq("1", "root"));
    ext->Add("JZBF", Boq("8", "item"));
    ext->Add("JZBF", Boq("10", "norm"));
    ext->Add("JZBF", Boq("11", "fee"));
    struct Case {
        QString mode;
        QStringList names;
    };
    // Mode "1" takes all four lines, and "0" leaves out the norm and the fee line, types 10 and
    // 11. An empty mode and "2" take no line at all, and the old row is still gone afterwards.
    const Case cases[] = {{QStringLiteral("1"), {"root", "item", "norm", "fee"}},
                          {QStringLiteral("0"), {"root", "item"}},
                          {QString(), {}},
                          {QStringLiteral("2"), {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        AddRow(L(TableId::JZGC), {{"项目名称", "old"}}, 9); // a tender import starts from nothing
        Run(true, c.mode);
        QStringList names;
        for (int i = 0; i < L(TableId::JZGC).Count(); ++i) {
            const TDataItem& r = *L(TableId::JZGC).Items(i);
            names << Txt(r, "项目名称");
            EXPECT_EQ(r.FlagLock(), 9);
            // Index i can be used on both sides because the accepted lines are a leading part of
            // the staging table: in mode "0" they are rows 0 and 1 of four. The GUID must be the
            // file's own, since a later bid finds its rows by it.
            EXPECT_EQ(GuidToString(r.Guid()), ext->tables["JZBF"][i]["UID"].toString());
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(Pipeline, TenderBoqPricesFollowTheSwitches) {
    const QVariantMap prices{{"Rate", 10},
                             {"Total", 100},
                             {"EquipmentRate", 20},
                             {"EquipmentTotal", 200},
                             {"ArchitecturePriceUpper", 11},
                             {"ArchitecturePriceLower", 9},
                             {"EquipmentPriceUpper", 21},
                             {"EquipmentPriceLower", 19},
                             {"BRate", 12},
                             {"BEquipmentRate", 22},
                             {"Labor", 3},
                             {"Machine", 4},
                             {"Material", 5},
                             {"Mainflag", true},
                             {"Quantity", 7},
                             {"Fomulas", "3+4"}};
    // Both rows carry the same figures, so a difference in the result can come from nothing but
    // their type, 8 against 7.
    ext->Add("JZBF", Boq("8", "item", prices));
    ext->Add("JZBF", Boq("7", "provisional", prices));
    struct Case {
        const char* name;
        bool qdUnitPrice, sxx, bdj;
        std::array<double, 8> item; // 建安单价 建安合价 设备费单价 设备费合价 上限 下限 设备上限 设备下限
    };
    const std::array<double, 8> all{10, 100, 20, 200, 11, 9, 21, 19};
    // The eight values stand in the order of the columns array below. With NeedZBImportBDJ, BRate
    // 12 and BEquipmentRate 22 become the two upper limits, and the lower limits stay 0. When both
    // limit switches are on, the file's own limits win: 11 and 9, not 12 and 0.
    const Case cases[] = {
        {"none", false, false, false, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"IsImportQDUnitPrice", true, false, false, all},
        {"NeedZBImportSXX", false, true, false, {0, 0, 0, 0, 11, 9, 21, 19}},
        {"NeedZBImportBDJ", false, false, true, {0, 0, 0, 0, 12, 0, 22, 0}},
        {"SXX before BDJ", false, true, true, {0, 0, 0, 0, 11, 9, 21, 19}},
    };
    const char* columns[] = {"建安单价",     "建安合价",     "设备费单价",     "设备费合价",
                             "建安单价上限", "建安单价下限", "设备费单价上限", "设备费单价下限"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx.IsImportQDUnitPrice = c.qdUnitPrice;
        ctx.NeedZBImportSXX = c.sxx;
        ctx.NeedZBImportBDJ = c.bdj;
        Run(true, QStringLiteral("1"));
        // The same staging rows are imported once per case into the same database. A count of 2 on
        // every pass shows that a tender run replaces the earlier rows instead of adding to them.
        ASSERT_EQ(L(TableId::JZGC).Count(), 2);
        const TDataItem& item = *L(TableId::JZGC).Items(0);
        const TDataItem& provisional = *L(TableId::JZGC).Items(1);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(Num(item, columns[k]), c.item[k]) << columns[k];
            EXPECT_EQ(Num(provisional, columns[k]), all[k]) << columns[k]; // provisional sums always keep theirs
        }
        // Labor and Machine arrive, Machine into 材料费; the rest of the build-up is the bidder's.
        EXPECT_EQ(Num(item, "人工费"), 3);
        EXPECT_EQ(Num(item, "材料费"), 4);
        EXPECT_EQ(Num(item, "机械费"), 0);
        EXPECT_EQ(Num(item, "数量"), 7);
        EXPECT_EQ(Txt(item, "计算公式"), QStringLiteral("3+4"));
        // The main-item mark is taken for the bill item but not for the provisional sum, although
        // both staging rows set Mainflag.
        EXPECT_TRUE(item.Flag(item.FieldNamed("主要清单")));
        EXPECT_FALSE(provisional.Flag(provisional.FieldNamed("主要清单")));
    }
}

TEST_F(Pipeline, BidBoqPricesTenderRowsAndPlacesTheBiddersNorms) {
    TDataList& boq = L(TableId::JZGC);
    // These GUIDs are put on the project rows and again in the UIDs of the staging rows. They are
    // the link by which a bid finds the tender row it prices.
    const TGuid root = NewGuid(), item = NewGuid(), provisional = NewGuid();
    AddRow(boq, {{"类别", "1"}, {"项目名称", "root"}}, 9, root);
    AddRow(boq, {{"类别", "8"}, {"项目名称", "item"}, {"数量", 100}, {"计算公式", "60+40"}, {"建安单价上限", 50}}, 9,
           item);
    // Carries the bidder's lock 13 and has no counterpart in the file: a norm left from an earlier
    // bid, which mode "0" has to remove.
    AddRow(boq, {{"类别", "10"}, {"项目名称", "stale norm"}}, 13);
    AddRow(boq, {{"类别", "7"}, {"项目名称", "provisional"}, {"建安单价", 500}, {"建安合价", 500}}, 9, provisional);

    ext->Add("JZBF", Boq("1", "root", {{"UID", GuidToString(root)}}));
    ext->Add("JZBF", Boq("8", "item",
                         {{"UID", GuidToString(item)},
                          {"Rate", 12},
                          {"Total", 1200},
                          {"Quantity", 999},
                          {"Fomulas", "9"},
                          {"Machine", 4},
                          {"Material", 5},
                          {"ArchitecturePriceUpper", 13},
                          {"DEID", 0}}));
    // Stands directly after the item in the file, which decides its place in the project: a new
    // line goes behind the last row that was placed, here between the item and the provisional
    // sum.
    const QVariantMap& norm =
        ext->Add("JZBF", Boq("10", "norm",
                             {{"Rate", 1250}, {"Total", 1200}, {"Quantity", 0.96}, {"DEID", 7}, {"RateClass", 2}}));
    ext->Add("JZBF_DEHL", {{"PHandle", norm["Handle"]}, {"Code", "R1"}, {"Name", "柴油"}, {"Quantity", 2.5}});
    ext->Add("JZBF_DEQF", {{"PHandle", norm["Handle"]}, {"Name", "直接费"}, {"Total", 900}, {"FeeID", 3}});
    ext->Add("JZBF", Boq("7", "provisional", {{"UID", GuidToString(provisional)}, {"Rate", 1}, {"Total", 1}}));

    // The second pass starts from the result of the first, so the norm is already in the project.
    // Importing the same bid again must give the same four rows, with one resource and one fee
    // under the norm and not two.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Run(false, QStringLiteral("0"));
        ASSERT_EQ(boq.Count(), 4); // the stale norm went, the file's norm is not doubled
        QStringList names;
        for (int i = 0; i < boq.Count(); ++i)
            names << Txt(*boq.Items(i), "项目名称");
        EXPECT_EQ(names, (QStringList{"root", "item", "norm", "provisional"}));

        const TDataItem& bill = *boq.Items(1);
        EXPECT_TRUE(SameGuid(bill.Guid(), item));
        // The file offers quantity 999 and formula "9" for this row. A type 8 item refuses both in
        // a bid, while its prices are taken: 12, 1200 and the upper limit 13 in place of the
        // tender's 50.
        EXPECT_EQ(Num(bill, "数量"), 100); // the tender's quantity and formula stay
        EXPECT_EQ(Txt(bill, "计算公式"), QStringLiteral("60+40"));
        EXPECT_EQ(Num(bill, "建安单价"), 12);
        EXPECT_EQ(Num(bill, "建安合价"), 1200);
        EXPECT_EQ(Num(bill, "建安单价上限"), 13);
        // The columns are shifted by name: Machine 4 is stored as 材料费 and Material 5 as 机械费. A bid
        // takes both, a tender takes just the first.
        EXPECT_EQ(Num(bill, "材料费"), 4);
        EXPECT_EQ(Num(bill, "机械费"), 5);
        EXPECT_EQ(bill.FlagLock(), 9);

        // The list hands out the base type, and the cast gives access to the nested lists for
        // resources and fees. It holds for the rows of this table, which are created as
        // TFBFXDataItem.
        const auto& added = *static_cast<const TFBFXDataItem*>(boq.Items(2));
        EXPECT_EQ(added.FlagLock(), 13);
        EXPECT_EQ(GuidToString(added.Guid()), norm["UID"].toString());
        // In contrast to the bill item above, the bidder's own line takes its quantity from the
        // file.
        EXPECT_EQ(Num(added, "数量"), 0.96);
        EXPECT_EQ(added.Integer(added.FieldNamed("定额ID")), 7);
        EXPECT_EQ(added.Integer(added.FieldNamed("取费类别")), 2);
        ASSERT_EQ(added.DEHLList().Count(), 1);
        EXPECT_EQ(Txt(*added.DEHLList().Items(0), "材料名称"), QStringLiteral("柴油"));
        EXPECT_EQ(added.DEHLList().Items(0)->FlagLock(), 13);
        ASSERT_EQ(added.DEQFList().Count(), 1);
        EXPECT_EQ(Num(*added.DEQFList().Items(0), "金额"), 900);

        const TDataItem& prov = *boq.Items(3);
        EXPECT_EQ(Num(prov, "建安单价"), 500); // provisional sums keep the tender's prices
        EXPECT_EQ(Num(prov, "建安合价"), 500);
    }

    // Any other mode leaves the norm lines in place: one the file no longer has stays.
    AddRow(boq, {{"类别", "11"}, {"项目名称", "stale fee line"}}, 13);
    // Four rows plus the stale fee line make 5, so the file's norm is again not doubled although
    // the old lines were left alone. Mode "0" then removes the stale line and brings the count
    // back to 4.
    Run(false, QString());
    EXPECT_EQ(boq.Count(), 5);
    Run(false, QStringLiteral("0"));
    EXPECT_EQ(boq.Count(), 4);
}

TEST_F(Pipeline, BidBoqRowBeforeAnyMatchGoesFirstWithoutOverwriting) {
    TDataList& boq = L(TableId::CSXM);
    const TGuid first = NewGuid();
    AddRow(boq, {{"类别", "1"}, {"项目名称", "root"}}, 9, first);
    // No project row has been matched when this line is read, so there is nothing to insert
    // behind. It goes to index 0 and pushes the root down; writing it over the row there would
    // lose the root.
    ext->Add("CSXM", Boq("10", "orphan"));
    ext->Add("CSXM", Boq("1", "root", {{"UID", GuidToString(first)}}));
    ext->Add("CSXM", Boq("10", "after root"));
    // The UID given here stops Add from making one. The import ends the table at this row, so the
    // ordinary norm after it, which would otherwise be inserted behind "after root", does not
    // arrive.
    ext->Add("CSXM", {{"Handle", 9}, {"UID", ""}, {"Name", "ends the step"}});
    ext->Add("CSXM", Boq("10", "never read", {{"Handle", 10}}));
    Run(false, QStringLiteral("0"));
    QStringList names;
    for (int i = 0; i < boq.Count(); ++i)
        names << Txt(*boq.Items(i), "项目名称");
    EXPECT_EQ(names, (QStringList{"orphan", "root", "after root"}));
}

TEST_F(Pipeline, BasicInformationByRoleLockAndVariable) {
    TDataList& jbxx = L(TableId::JBXX);
    struct Row {
        const char* variable;
        int lock;
    };
    // The spaces and small letters in " ysst_gchz_hj " are deliberate: the bid total has to be
    // recognised by its variable after trimming and without regard to case.
    const Row rows[] = {{"JBXX_GCSX_GCMC", 1}, {"JBXX_TB_ZLMB", 1}, {"JBXX_TB_TBR", 9},
                        {" ysst_gchz_hj ", 9}, {"JBXX_TB_XMJL", 0}, {"JBXX_TB_BZR", 13}};
    std::vector<TGuid> ids;
    for (const Row& r : rows) {
        ids.push_back(NewGuid());
        AddRow(jbxx, {{"引用号", r.variable}, {"内容", "old"}}, r.lock, ids.back());
        ext->Add("JBXX", {{"UID", GuidToString(ids.back())}, {"Content", QString(QStringLiteral("new-") + r.variable)}});
    }
    // These rows match no project row and are recognised by Variable; they feed the project
    // attributes instead of the table. The software code is trimmed, " SN-9 " to "SN-9", and taken
    // in both roles, while Basis and GUID come from the file in a tender alone.
    ext->Add("JBXX", {{"Variable", "YSSoftCode"}, {"Content", " SN-9 "}});
    ext->Add("JBXX", {{"Variable", "Basis"}, {"Content", "2020"}});
    ext->Add("JBXX", {{"Variable", "GUID"}, {"Content", "{11111111-2222-3333-4444-555555555555}"}});
    ext->Add("JBXX", {{"Variable", "Other"}, {"Content", "ignored"}});

    struct Case {
        bool tender, lockHang;
        QStringList contents;
        QString basis, guid;
    };
    const QString g = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
    // In a tender the rows with locks 9 and 0 end up empty, not "old": what the file may not write
    // is cleared. In a bid such rows keep their text. LockHang makes no difference in the second
    // case because the file writes the quality target, whose lock is 1.
    const Case cases[] = {
        {true, false, {"new-JBXX_GCSX_GCMC", "new-JBXX_TB_ZLMB", "", "", "", "new-JBXX_TB_BZR"}, "2020", g},
        {true, true, {"new-JBXX_GCSX_GCMC", "new-JBXX_TB_ZLMB", "", "", "", "new-JBXX_TB_BZR"}, "2020", g},
        // Bidding: the bidder and the bid total are written whatever their lock says.
        {false, false, {"old", "old", "new-JBXX_TB_TBR", "new- ysst_gchz_hj ", "old", "old"}, "2018", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tender);
        // All cases share one database and one attributes object. Without this reset, a value
        // written by the tender cases would still be there in the bidding case and pass for one
        // the bid had taken.
        attrs = TPrjAttri{};
        for (int i = 0; i < jbxx.Count(); ++i)
            jbxx.Items(i)->SetText(jbxx.Items(i)->FieldNamed("内容"), QStringLiteral("old"));
        ctx.LockHang = c.lockHang;
        Run(c.tender);
        QStringList contents;
        for (int i = 0; i < jbxx.Count(); ++i)
            contents << Txt(*jbxx.Items(i), "内容");
        EXPECT_EQ(contents, c.contents);
        EXPECT_EQ(jbxx.Count(), 6); // never rows added
        EXPECT_EQ(attrs.PricingSoftwareCode, QStringLiteral("SN-9"));
        EXPECT_EQ(attrs.Basis, c.basis);
        EXPECT_EQ(attrs.ProjectGuid, c.guid);
    }

    // With LockHang the tender's quality target survives a row the file does not write.
    jbxx.Items(1)->SetFlagLock(0);
    jbxx.Items(1)->SetText(jbxx.Items(1)->FieldNamed("内容"), QStringLiteral("kept"));
    ctx.LockHang = true;
    Run(true);
    EXPECT_EQ(Txt(*jbxx.Items(1), "内容"), QStringLiteral("kept"));
    ctx.LockHang = false;
    Run(true);
    EXPECT_EQ(Txt(*jbxx.Items(1), "内容"), QString());
}

TEST_F(Pipeline, LevelTablesInsertAfterTheLastRowPlaced) {
    TDataList& qtxm = L(TableId::QTXM);
    const TGuid known = NewGuid(), locked = NewGuid();
    AddRow(qtxm, {{"项目名称", "known"}, {"单价", 5}, {"合计", 5}, {"数量", "1"}}, 9, known);
    AddRow(qtxm, {{"项目名称", "locked"}, {"单价", 7}, {"合计", 7}}, 0, locked);
    ext->Add("QTXM", {{"UID", GuidToString(known)}, {"Name", "known"}, {"Price", 8}, {"Total", 16}, {"Quantity", "2"}});
    ext->Add("QTXM", {{"Name", "bidder"}, {"Price", 3}, {"Total", 3}, {"Quantity", "1"}, {"iLevel", 1}});
    // The project row has lock 0, so its figures are refused, yet the match still moves the
    // insertion point. That is why the reserve, new to the project, lands behind "locked" and not
    // behind "bidder".
    ext->Add("QTXM", {{"UID", GuidToString(locked)}, {"Name", "locked"}, {"Price", 1}, {"Total", 1}});
    ext->Add("QTXM", {{"Name", "reserve"}, {"Variable", "YSST_QTXM_YLJ"}, {"Price", 9}, {"Total", 9}});
    ext->Add("LXXM", {{"Name", "sporadic"}});
    AddRow(L(TableId::LXXM), {{"项目名称", "old sporadic"}}, 9);
    ext->Add("GCHZ", {{"Name", "total"}, {"Total", 42}});

    Run(false);
    ASSERT_EQ(qtxm.Count(), 4);
    QStringList names;
    for (int i = 0; i < qtxm.Count(); ++i)
        names << Txt(*qtxm.Items(i), "项目名称");
    EXPECT_EQ(names, (QStringList{"known", "bidder", "locked", "reserve"}));
    EXPECT_EQ(Num(*qtxm.Items(0), "合计"), 16);
    EXPECT_EQ(Txt(*qtxm.Items(0), "数量"), QStringLiteral("2"));
    EXPECT_EQ(Num(*qtxm.Items(1), "合计"), 3);
    EXPECT_EQ(qtxm.Items(1)->FlagLock(), 13);
    EXPECT_EQ(qtxm.Items(1)->Integer(qtxm.Items(1)->FieldNamed("Level")), 1);
    EXPECT_EQ(Num(*qtxm.Items(2), "合计"), 7); // not writable in the bidding role: neither reset nor written
    // The line itself is inserted with its name, but the file's 9 is left out. Otherwise a bidder
    // could bring in a reserve amount of his own.
    EXPECT_EQ(Num(*qtxm.Items(3), "合计"), 0); // the reserve is the tender's
    // Sporadic work is always empty afterwards: the library writes none.
    EXPECT_EQ(L(TableId::LXXM).Count(), 1);
    ASSERT_EQ(L(TableId::GCHZ).Count(), 1);
    EXPECT_EQ(Num(*L(TableId::GCHZ).Items(0), "合计"), 42);

    // The tendering role rebuilds the list; every item keeps what the tender states, and a row with
    // rows below it (here "known", Level 0, over "bidder", Level 1) carries their sum.
    Run(true);
    ASSERT_EQ(qtxm.Count(), 4);
    // The file states 16 for "known", but "bidder" lies one level below it with 3, so the sum 3
    // replaces the stated amount. Quantity is not part of the summing and stays "2".
    EXPECT_EQ(Num(*qtxm.Items(0), "合计"), 3);
    EXPECT_EQ(Txt(*qtxm.Items(0), "数量"), QStringLiteral("2"));
    // The same row kept 7 in the bid because of its lock. The tender rebuilds the list from the
    // file, so the old lock no longer protects anything and the file's 1 is taken.
    EXPECT_EQ(Num(*qtxm.Items(2), "合计"), 1);
    EXPECT_EQ(Num(*qtxm.Items(3), "合计"), 9);
    EXPECT_EQ(qtxm.Items(3)->FlagLock(), 9);
}

// A tender's other items: the reserve, provisional sums in a group and two rated lines. The tender
// keeps every amount, base and rate, and the parent rows carry the sums of their rows; the project
// summary agrees with the tables whatever the file said.
TEST_F(Pipeline, TenderOtherItemsKeepProvisionalSumsRatesAndAgreeWithTheSummary) {
    const auto item = [&](const char* name, const char* variable, int level, double total, const char* unit = "",
                          const char* quantity = "", double price = 0) {
        ext->Add("QTXM", {{"Name", name},
                          {"Variable", variable},
                          {"iLevel", level},
                          {"Total", total},
                          {"Unit", unit},
                          {"Quantity", quantity},
                          {"Price", price}});
    };
    item("其他项目", "YSST_QTXM_HH", 0, 0);
    item("暂列金额", "YSST_QTXM_YLJ", 1, 500000, "项", "1", 500000);
    item("暂估价", "", 1, 0);
    item("材料暂估价", "", 2, 180000);
    item("专业工程暂估价", "", 2, 400000);
    // A rated line holds the rate in Price, the base as an expression in Quantity and "%" as its
    // unit. The import stores these as they stand and does not work out an amount, so the total
    // stays at the file's 0.
    item("安全生产措施费", "YSST_QTXM_AQSGF", 1, 0, "%", "JZBF.HJ", 2);
    item("保险费", "YSST_QTXM_BXF", 1, 0, "%", "JZBF.HJ+JDBF.HJ", 0.45);
    ext->Add("JZBF", Boq("1", "建筑工程"));
    ext->Add("JZBF", Boq("2", "混凝土工程"));
    ext->Add("JZBF", Boq("8", "混凝土", {{"Quantity", 10}, {"Rate", 300}, {"Total", 3000}}));
    ext->Add("JZBF", Boq("7", "暂列", {{"Quantity", 1}, {"Rate", 350000}, {"Total", 350000}}));
    const auto cost = [&](const char* name, const char* variable, int level, double total) {
        ext->Add("GCHZ", {{"Name", name}, {"Variable", variable}, {"iLevel", level}, {"Total", total}});
    };
    // The totals 99, 353000 and 500000 disagree with the tables on purpose. If the import copied
    // them, the summary would contradict the bills.
    cost("工程总价", "YSST_GCHZ_HJ", 0, 99);
    cost("建筑工程", "YSST_JZBF_HJ", 1, 353000);
    cost("机电设备及安装工程", "YSST_JDBF_HJ", 1, 0);
    cost("措施项目", "YSST_LSBF_HJ", 1, 0);
    cost("其他项目", "YSST_QTXM_HJ", 1, 500000);
    cost("独立费用", "", 1, 7);

    Run(true);
    TDataList& qtxm = L(TableId::QTXM);
    ASSERT_EQ(qtxm.Count(), 7);
    // Sums run from the deepest level up: 180000 + 400000 gives 580000 for the group, and with the
    // reserve of 500000 the root becomes 1080000. The two rated lines add 0.
    const double expected[] = {1080000, 500000, 580000, 180000, 400000, 0, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Num(*qtxm.Items(i), "合计"), expected[i]) << Txt(*qtxm.Items(i), "项目名称").toStdString();
    EXPECT_EQ(Num(*qtxm.Items(5), "单价"), 2);
    EXPECT_EQ(Txt(*qtxm.Items(5), "单位"), QStringLiteral("%"));
    EXPECT_EQ(Txt(*qtxm.Items(5), "数量"), QStringLiteral("JZBF.HJ"));
    EXPECT_EQ(Num(*qtxm.Items(6), "单价"), 0.45);
    EXPECT_EQ(Txt(*qtxm.Items(6), "数量"), QStringLiteral("JZBF.HJ+JDBF.HJ"));

    // The bill item's price is the bidder's; the root and the division carry the provisional sum.
    TDataList& jzgc = L(TableId::JZGC);
    ASSERT_EQ(jzgc.Count(), 4);
    // The item's 3000 is not imported because its price switch is off, so the provisional 350000
    // is all that reaches the division and the root.
    EXPECT_EQ(Num(*jzgc.Items(0), "建安合价"), 350000);
    EXPECT_EQ(Num(*jzgc.Items(1), "建安合价"), 350000);
    EXPECT_EQ(Num(*jzgc.Items(2), "建安合价"), 0);

    TDataList& gchz = L(TableId::GCHZ);
    ASSERT_EQ(gchz.Count(), 6);
    // Lines with a known variable are replaced by the total of their table: 353000 becomes 350000
    // and 500000 becomes 1080000. The line without a variable has no table to follow and keeps its
    // 7. The grand total adds the lines below it, giving 1430007.
    const double summary[] = {350000 + 1080000 + 7, 350000, 0, 0, 1080000, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Num(*gchz.Items(i), "合计"), summary[i]) << Txt(*gchz.Items(i), "项目名称").toStdString();
}

// Sections and roots of every outline carry the sums of the amounts that the tender import kept:
// provisional sums always, bill items and fee lines with their prices only when those are imported.
TEST_F(Pipeline, TenderBoqSectionsAndRootsCarryTheSumsOfTheirRows) {
    ext->Add("JZBF", Boq("1", "建筑工程"));
    // The sections state 5, a figure that no sum in this test produces, so an amount copied from
    // the file can be told from a computed one.
    ext->Add("JZBF", Boq("2", "土方工程", {{"Total", 5}}));
    ext->Add("JZBF", Boq("3", "开挖", {{"Total", 5}}));
    ext->Add("JZBF", Boq("8", "一般土方", {{"Total", 100}, {"EquipmentTotal", 1}}));
    ext->Add("JZBF", Boq("10", "定额", {{"Total", 1000}}));
    // A second type 3 section closes the first: the provisional 20 below it counts for 回填 and the
    // division 土方工程, but not for 开挖. The outline follows from type and order, as these rows give
    // no level.
    ext->Add("JZBF", Boq("3", "回填", {{"Total", 5}}));
    ext->Add("JZBF", Boq("7", "暂列", {{"Total", 20}, {"EquipmentTotal", 2}}));
    ext->Add("JZBF", Boq("2", "混凝土工程"));
    ext->Add("JZBF", Boq("9", "清单费用", {{"Total", 40}}));
    ext->Add("CSXM", Boq("1", "措施项目"));
    ext->Add("CSXM", Boq("9", "施工导流", {{"Total", 600}}));
    ext->Add("CSXM", Boq("7", "暂列", {{"Total", 400}}));
    struct Case {
        bool itemPrices;
        std::vector<double> civil, civilPlant, measures;
    };
    // With item prices, 开挖 has 100 and 回填 has 20, so 土方工程 carries 120; the 40 of the other
    // division makes the root 160. The norm's 1000 appears nowhere. Without item prices just the
    // provisional 20 is left, and 混凝土工程 falls to 0. Equipment amounts add up in the same way, 1 +
    // 2 = 3.
    const Case cases[] = {
        {false, {20, 20, 0, 0, 0, 20, 20, 0, 0}, {2, 2, 0, 0, 0, 2, 2, 0, 0}, {400, 0, 400}},
        {true, {160, 120, 100, 100, 0, 20, 20, 40, 40}, {3, 3, 1, 1, 0, 2, 2, 0, 0}, {1000, 600, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemPrices);
        ctx.IsImportQDUnitPrice = c.itemPrices;
        Run(true);
        TDataList& jzgc = L(TableId::JZGC);
        ASSERT_EQ(jzgc.Count(), 9);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(Txt(*jzgc.Items(i), "项目名称").toStdString());
            // Norm lines are not summed; mode "1" takes them with their amount zeroed.
            EXPECT_EQ(Num(*jzgc.Items(i), "建安合价"), c.civil[static_cast<std::size_t>(i)]);
            EXPECT_EQ(Num(*jzgc.Items(i), "设备费合价"), c.civilPlant[static_cast<std::size_t>(i)]);
        }
        TDataList& csxm = L(TableId::CSXM);
        ASSERT_EQ(csxm.Count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Num(*csxm.Items(i), "建安合价"), c.measures[static_cast<std::size_t>(i)]);
    }
}

// The fee-rate settings are replaced only by a file that offers fee-rate rows: a file without any
// leaves the rows the user typed, in both roles and whatever the switch says.
TEST_F(Pipeline, FileWithoutFeeRatesLeavesTheFeeRateSettings) {
    for (const bool tender : {true, false})
        for (const bool flszZy : {true, false}) {
            SCOPED_TRACE(std::to_string(tender) + " " + std::to_string(flszZy));
            TDataList& flsz = L(TableId::FLSZ);
            flsz.Clear();
            // Lock 3 is writable in both roles, so the rows survive because the file offers none,
            // not because a lock protects them. Checking the last of the nine shows that the list
            // was not cut short.
            for (int i = 0; i < 9; ++i)
                AddRow(flsz, {{"费率名称", QStringLiteral("费率%1").arg(i)}, {"税金", 9}}, 3);
            ctx.FLSZ_ZY = flszZy;
            Run(tender);
            ASSERT_EQ(flsz.Count(), 9);
            EXPECT_EQ(Txt(*flsz.Items(8), "费率名称"), QStringLiteral("费率8"));
            EXPECT_EQ(Num(*flsz.Items(8), "税金"), 9);
        }
}

// A file without summary rows leaves the project's summary in place, in both roles, and its lines
// follow the bills: emptied, the forms would print no summary and the bid a price of 0.
TEST_F(Pipeline, FileWithoutSummaryRowsKeepsTheSummaryAndSumsItFromTheBills) {
    ext->Add("JZBF", Boq("1", "建筑工程", {{"Total", 3000}}));
    ext->Add("JZBF", Boq("8", "混凝土", {{"Quantity", 10}, {"Rate", 300}, {"Total", 3000}}));
    ext->Add("CSXM", Boq("1", "措施项目", {{"Total", 400}}));
    ext->Add("CSXM", Boq("9", "施工导流", {{"Total", 400}}));
    ext->Add("QTXM", {{"Name", "其他项目"}, {"Variable", "YSST_QTXM_HH"}, {"iLevel", 0}, {"Total", 50}});
    ext->Add("QTXM", {{"Name", "暂列金额"}, {"Variable", "YSST_QTXM_YLJ"}, {"iLevel", 1}, {"Total", 50},
                      {"Quantity", "1"}, {"Price", 50}});
    // The tender run comes first and fills the bills; the bid then finds the same UIDs and prices
    // them. The summary is rebuilt for each role, so its figures cannot be left over from the run
    // before.
    for (const bool tender : {true, false}) {
        SCOPED_TRACE(tender);
        // Without this switch the tender would drop the item amounts, and the lines for the bills
        // and the measures would sum to 0 instead of 3000 and 400.
        ctx.IsImportQDUnitPrice = true;
        TDataList& gchz = L(TableId::GCHZ);
        gchz.Clear();
        const char* rows[][2] = {{"建筑工程", "YSST_JZBF_HJ"}, {"机电设备及安装工程", "YSST_JDBF_HJ"},
                                 {"措施项目", "YSST_LSBF_HJ"}, {"其他项目", "YSST_QTXM_HJ"}};
        for (const auto& r : rows)
            AddRow(gchz, {{"项目名称", QString::fromUtf8(r[0])}, {"引用号", QString::fromUtf8(r[1])}, {"Level", 1},
                          {"合计", 9999}},
                   tender ? 0 : 9);
        // The grand total is placed last, while the other summary test has it first; its sum must
        // not depend on its position. It comes to 3000 + 0 + 400 + 50 = 3450.
        AddRow(gchz, {{"项目名称", QStringLiteral("工程总价")}, {"引用号", QStringLiteral("YSST_GCHZ_HJ")}, {"Level", 0}},
               tender ? 0 : 9);
        Run(tender);
        ASSERT_EQ(gchz.Count(), 5);
        const double expected[] = {3000, 0, 400, 50, 3450};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Num(*gchz.Items(i), "合计"), expected[i]) << Txt(*gchz.Items(i), "项目名称").toStdString();
    }
}

TEST_F(Pipeline, MaterialsByRole) {
    const TGuid cement = NewGuid(), supplied = NewGuid();
    ext->Add("ZYCL", {{"UID", GuidToString(cement)},
                      {"Name", "水泥"},
                      {"Quantity", 10},
                      {"Price", 400},
                      {"LimitedPrice", 450},
                      {"MaterialsBC", 5},
                      {"TC", "特"}});
    ext->Add("ZYCL", {{"Name", "bidder's steel"}, {"Quantity", 2}, {"Price", 4000}});
    ext->Add("JGCL", {{"UID", GuidToString(supplied)},
                      {"Name", "钢筋"},
                      {"SupplyPrice", 3900},
                      {"YSPrice", 3800},
                      {"SupplyCondition", "到场"},
                      {"Quantity", 3}});
    ext->Add("JGCL", {{"Name", "unknown supply"}});
    ext->Add("JGJX", {{"Name", "unknown machine"}});

    Run(true);
    TDataList& zycl = L(TableId::ZYCL);
    ASSERT_EQ(zycl.Count(), 2);
    // The file's price of 400 is left out in a tender, as is YSPrice for the supplied steel below.
    // SupplyPrice 3900 is the tender's own condition and is taken.
    EXPECT_EQ(Num(*zycl.Items(0), "单价"), 0);
    EXPECT_EQ(Txt(*zycl.Items(0), "特材"), QStringLiteral("特"));
    EXPECT_TRUE(zycl.Items(0)->Flag(zycl.Items(0)->FieldNamed("参与评审的材料或设备")));
    EXPECT_EQ(zycl.Items(0)->FlagLock(), 9);
    TDataList& jgcl = L(TableId::JGCL);
    ASSERT_EQ(jgcl.Count(), 2);
    EXPECT_EQ(Num(*jgcl.Items(0), "供应单价"), 3900);
    EXPECT_EQ(Txt(*jgcl.Items(0), "供应条件"), QStringLiteral("到场"));
    EXPECT_EQ(Num(*jgcl.Items(0), "预算价"), 0);
    EXPECT_EQ(L(TableId::JGJX).Count(), 1);

    // The bidding role prices the tender's rows; unknown supplied items stay out, unknown main
    // materials join with the bidder's lock.
    zycl.Delete(1);
    jgcl.Delete(1);
    L(TableId::JGJX).Clear();
    Run(false);
    ASSERT_EQ(zycl.Count(), 2);
    EXPECT_EQ(Num(*zycl.Items(0), "单价"), 400);
    EXPECT_EQ(Num(*zycl.Items(0), "限价"), 450);
    EXPECT_EQ(Num(*zycl.Items(0), "材料补差"), 5);
    EXPECT_EQ(zycl.Items(0)->FlagLock(), 9);
    EXPECT_EQ(Txt(*zycl.Items(1), "材料名称"), QStringLiteral("bidder's steel"));
    EXPECT_EQ(zycl.Items(1)->FlagLock(), 13);
    ASSERT_EQ(jgcl.Count(), 1);
    EXPECT_EQ(Num(*jgcl.Items(0), "预算价"), 3800);
    EXPECT_EQ(Num(*jgcl.Items(0), "数量"), 3);
    // A supplied item that the bid prices ends with lock 13, while the priced main material above
    // stays at 9.
    EXPECT_EQ(jgcl.Items(0)->FlagLock(), 13);
    EXPECT_EQ(L(TableId::JGJX).Count(), 0);
}

TEST_F(Pipeline, PriceTablesAreTheBiddersAndFeeRatesNeedTheirSwitch) {
    ext->Add("PHB", {{"Code", "C20"}, {"Price", 300}});
    ext->Add("PHB_CL", {{"Code", "M1"}, {"LimitedPrice", 2}});
    ext->Add("JXTB", {{"Name", "tender machine"}, {"Mark", 1}, {"Total", 10}});
    ext->Add("JXTB", {{"Name", "bidder machine"}, {"Mark", 0}, {"Total", 20}});
    ext->Add("JXTB_CL", {{"Code", "M2"}, {"LimitedPrice", 3}});
    ext->Add("FDJ", {{"Code", "1"}, {"Name", "风"}, {"Total", 0.2}});
    ext->Add("SSL", {{"Code", "1"}, {"Ratio", 1.1}});
    ext->Add("SSLGX", {{"Code", "1"}, {"Fomulas", "a+b"}});
    ext->Add("CJHZ", {{"Code", "R1"}, {"ResourceType", 3}, {"ResourceMark", true}});
    ext->Add("FLSZ", {{"Name", "建筑"}, {"MeasuresFee", 7}});
    struct Case {
        bool tender, flszZy;
        std::map<TableId, int> counts;
    };
    // Where the expected count is 0 for a seeded table, the old row must have been cleared. Fee
    // rates arrive in the last case alone, as they need both the bidding role and the switch; a
    // tender with the switch on still takes none.
    const Case cases[] = {
        {true,
         true,
         {{TableId::PHB, 0},
          {TableId::PHBCL, 0},
          {TableId::JXTB, 1},
          {TableId::JXTBCL, 0},
          {TableId::FDJ, 0},
          {TableId::SSL, 0},
          {TableId::SSLGX, 0},
          {TableId::CJHZ, 0},
          {TableId::FLSZ, 0}}},
        {false,
         false,
         {{TableId::PHB, 1},
          {TableId::PHBCL, 1},
          {TableId::JXTB, 2},
          {TableId::JXTBCL, 1},
          {TableId::FDJ, 1},
          {TableId::SSL, 1},
          {TableId::SSLGX, 1},
          {TableId::CJHZ, 1},
          {TableId::FLSZ, 0}}},
        {false, true, {{TableId::FLSZ, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tender);
        // Seeds three of the tables before each run. A table that was appended to instead of
        // replaced would come out one row too long.
        for (TableId id : {TableId::PHB, TableId::JXTB, TableId::FLSZ})
            AddRow(L(id), {}, 13); // every run replaces them
        ctx.FLSZ_ZY = c.flszZy;
        Run(c.tender);
        for (const auto& [id, n] : c.counts)
            EXPECT_EQ(L(id).Count(), n) << Table(id).code;
    }
    // The last run was in the bidding role.
    EXPECT_EQ(L(TableId::PHB).Items(0)->FlagLock(), 11);
    EXPECT_EQ(GuidToString(L(TableId::PHB).Items(0)->Guid()), ext->tables["PHB"][0]["UID"].toString());
    EXPECT_EQ(L(TableId::JXTB).Items(0)->FlagLock(), 9);
    EXPECT_EQ(L(TableId::JXTB).Items(1)->FlagLock(), 13);
    // The rows of PHB keep the file's UID, but their materials receive new GUIDs, so code must not
    // look up a PHB_CL row by its staging UID.
    EXPECT_NE(GuidToString(L(TableId::PHBCL).Items(0)->Guid()), ext->tables["PHB_CL"][0]["UID"].toString());
    EXPECT_EQ(Num(*L(TableId::PHBCL).Items(0), "限价"), 2);
    EXPECT_EQ(Txt(*L(TableId::SSLGX).Items(0), "单价组成"), QStringLiteral("a+b"));
    EXPECT_EQ(Txt(*L(TableId::CJHZ).Items(0), "人材机类别"), QStringLiteral("3"));
    EXPECT_TRUE(L(TableId::CJHZ).Items(0)->Flag(L(TableId::CJHZ).Items(0)->FieldNamed("ResourceMark")));
    // MeasuresFee goes into 管理费 here, whereas the Measures column of a bill row goes into 措施费.
    EXPECT_EQ(Num(*L(TableId::FLSZ).Items(0), "管理费"), 7);
    EXPECT_EQ(L(TableId::FLSZ).Items(0)->FlagLock(), 13);
}

TEST_F(Pipeline, LabourBudgetInTheBiddingRoleKeepsItsRows) {
    TDataList& rgys = L(TableId::RGYS);
    const TGuid kept = NewGuid(), priced = NewGuid();
    AddRow(rgys, {{"名称", "tender only"}, {"合价", 5}}, 9, kept);
    AddRow(rgys, {{"名称", "priced"}, {"合价", 5}}, 9, priced);
    ext->Add("RGYS", {{"UID", GuidToString(priced)}, {"Name", "priced"}, {"Total", 88}, {"Dq", "一类"}});
    ext->Add("RGYS", {{"Name", "bidder"}, {"Total", 9}});
    Run(false);
    ASSERT_EQ(rgys.Count(), 3);
    EXPECT_EQ(Txt(*rgys.Items(0), "名称"), QStringLiteral("tender only"));
    // The file has no row for this one. A bid may not remove a tender's row, so it stays in place
    // and loses its amount, 5 to 0. The unknown row of the file is added at the end.
    EXPECT_EQ(Num(*rgys.Items(0), "合价"), 0);
    EXPECT_EQ(Num(*rgys.Items(1), "合价"), 88);
    EXPECT_EQ(Txt(*rgys.Items(1), "地区"), QStringLiteral("一类"));
    EXPECT_EQ(rgys.Items(1)->FlagLock(), 13);
    EXPECT_EQ(Txt(*rgys.Items(2), "名称"), QStringLiteral("bidder"));
    for (int i = 0; i < rgys.Count(); ++i)
        EXPECT_FALSE(Txt(*rgys.Items(i), "名称").isEmpty());

    Run(true);
    // The tender run drops "tender only" and rebuilds the list from the two rows of the file, and
    // the rows carry lock 9 again.
    ASSERT_EQ(rgys.Count(), 2);
    EXPECT_EQ(rgys.Items(0)->FlagLock(), 9);
}

TEST_F(Pipeline, FailedRunLeavesTablesAndAttributesAsTheyWere) {
    TDataList& boq = L(TableId::JZGC);
    const TGuid item = NewGuid();
    auto& bill =
        static_cast<TFBFXDataItem&>(AddRow(boq, {{"类别", "8"}, {"项目名称", "item"}, {"建安单价", 5}}, 9, item));
    // The undo has to restore nested lists too, not just the columns of the bill row; this
    // resource is the proof.
    AddRow(bill.DEHLList(), {{"材料名称", "old resource"}}, 13);
    AddRow(L(TableId::JBXX), {{"引用号", "JBXX_TB_TBR"}, {"内容", "before"}}, 3);
    AddRow(L(TableId::RGYS), {{"名称", "labour"}, {"合价", 5}}, 9);
    attrs.Basis = QStringLiteral("2018");
    ext->Add("JBXX", {{"UID", GuidToString(L(TableId::JBXX).Items(0)->Guid())}, {"Content", "after"}});
    ext->Add("JBXX", {{"Variable", "YSSoftCode"}, {"Content", "SN"}});
    ext->Add("JZBF", Boq("8", "item", {{"UID", GuidToString(item)}, {"Rate", 99}}));
    ext->Add("JZBF", Boq("10", "norm"));
    ext->Add("PHB", {{"Code", "C20"}});
    // With failStatus left at 0 the getter throws. The steps before it have by then priced the
    // bill, added a norm and a price row and set the software code, so there is something to undo
    // in the tables as well as in the attributes.
    ext->failOn = QStringLiteral("RGYS"); // the last step breaks

    // The original exception type must come out of the run: the undo passes the error on and does
    // not wrap it.
    EXPECT_THROW(Run(false, QStringLiteral("0")), std::runtime_error);
    ASSERT_EQ(boq.Count(), 1);
    const auto& row = *static_cast<const TFBFXDataItem*>(boq.Items(0));
    EXPECT_TRUE(SameGuid(row.Guid(), item));
    EXPECT_EQ(Num(row, "建安单价"), 5);
    ASSERT_EQ(row.DEHLList().Count(), 1);
    EXPECT_EQ(Txt(*row.DEHLList().Items(0), "材料名称"), QStringLiteral("old resource"));
    EXPECT_EQ(Txt(*L(TableId::JBXX).Items(0), "内容"), QStringLiteral("before"));
    EXPECT_EQ(L(TableId::PHB).Count(), 0);
    EXPECT_EQ(Num(*L(TableId::RGYS).Items(0), "合价"), 5);
    EXPECT_TRUE(attrs.PricingSoftwareCode.isEmpty());
    EXPECT_EQ(attrs.Basis, QStringLiteral("2018"));

    // The same data without the fault goes through.
    ext->failOn.clear();
    // Shows that the failed run left no state behind that blocks the next one. The count of 2 is
    // the old item plus the file's norm.
    Run(false, QStringLiteral("0"));
    EXPECT_EQ(boq.Count(), 2);
    EXPECT_EQ(attrs.PricingSoftwareCode, QStringLiteral("SN"));
}

// The library answers a table it cannot hand over with a status instead of rows; taking that as an
// empty table would drop the project's rows, so the run stops and puts everything back.
TEST_F(Pipeline, TableTheLibraryCannotHandOverStopsTheRun) {
    // A positive and a negative status, so a check for just one sign would be caught. Zero is the
    // one value that means success.
    for (const int status : {1001, -1}) {
        SCOPED_TRACE(status);
        TDataList& boq = L(TableId::JZGC);
        boq.Clear();
        const TGuid item = NewGuid();
        AddRow(boq, {{"类别", "8"}, {"项目名称", "kept"}, {"建安单价", 5}}, 9, item);
        // The second pass adds its row under a new GUID. The row of the first pass has to go, so
        // that the staging table holds the one bill that matches the project.
        ext->tables.clear();
        ext->Add("JZBF", Boq("8", "item", {{"UID", GuidToString(item)}, {"Rate", 99}}));
        ext->failOn = QStringLiteral("JZBF");
        ext->failStatus = status;
        try {
            Run(false, QStringLiteral("0"));
            ADD_FAILURE() << "the run went through";
        } catch (const Error& e) {
            // The message has to name the table that failed, as the status alone would not tell
            // the user where to look.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("JZBF"))) << e.what();
        }
        ASSERT_EQ(boq.Count(), 1);
        EXPECT_EQ(Txt(*boq.Items(0), "项目名称"), QStringLiteral("kept"));
        EXPECT_EQ(Num(*boq.Items(0), "建安单价"), 5);
    }
}

// Every field a BOQ row takes from its staging row, on each path: a tender row, a bid row the file
// prices and a row the bidder added.
TEST_F(Pipeline, BoqRowsTakeEveryFieldOfTheirPath) {
    // The figures are distinct, so a value stored in a neighbouring column fails the test with
    // both numbers visible. Both BRate 41 and the upper limit 12 are present, to show which of
    // them reaches the limit column.
    const QVariantMap full{{"OrdCode", "1.1"},      {"Code", "500101001001"},
                           {"Attr", "土类Ⅲ"},      {"Unit", "m3"},
                           {"Ratio", 1.1},          {"Fomulas", "2*3"},
                           {"Quantity", 6},         {"Rate", 11},
                           {"ArchitecturePriceUpper", 12}, {"ArchitecturePriceLower", 13},
                           {"Total", 14},           {"EquipmentRate", 15},
                           {"EquipmentPriceUpper", 16}, {"EquipmentPriceLower", 17},
                           {"EquipmentTotal", 18},  {"RateClass", 3},
                           {"Labor", 21},           {"Machine", 22},
                           {"Material", 23},        {"Other", 24},
                           {"Measures", 25},        {"Overhead", 26},
                           {"Fees", 27},            {"Profit", 28},
                           {"LaborReserve", 29},    {"Materialreserve", 30},
                           {"Taxes", 31},           {"RatePrivilege", 32},
                           {"Remark", "说明"},       {"Variable", "Q1"},
                           {"Mainflag", true},      {"RateGroup", "组合A"},
                           {"DEID", 7},             {"TechnicalTerm", "T-1"},
                           {"BRate", 41},           {"BEquipmentRate", 42}};
    using Fields = std::vector<std::pair<const char*, QVariant>>;
    // Reads each field by the kind of its column, as AddRow does when writing, and names the
    // caption on failure. The SCOPED_TRACE of the calling block adds which path was being checked.
    const auto expectFields = [](const TDataItem& row, const Fields& fields) {
        for (const auto& [caption, v] : fields) {
            const FieldDef& f = row.FieldNamed(caption);
            switch (f.kind) {
            case FieldKind::Number:
                EXPECT_EQ(row.Number(f), v.toDouble()) << caption;
                break;
            case FieldKind::Integer:
                EXPECT_EQ(row.Integer(f), v.toInt()) << caption;
                break;
            case FieldKind::Flag:
                EXPECT_EQ(row.Flag(f), v.toBool()) << caption;
                break;
            default:
                EXPECT_EQ(row.Text(f), v.toString()) << caption;
            }
        }
    };
    const Fields listing{{"序号", "1.1"},      {"项目编码", "500101001001"}, {"项目特征", "土类Ⅲ"},
                         {"单位", "m3"},       {"备注", "说明"},             {"变量", "Q1"},
                         {"主要技术条款编码", "T-1"}, {"计算公式", "2*3"},      {"数量", 6.0}};
    const Fields prices{{"建安单价", 11.0},     {"建安单价上限", 12.0}, {"建安单价下限", 13.0},
                        {"建安合价", 14.0},     {"设备费单价", 15.0},   {"设备费单价上限", 16.0},
                        {"设备费单价下限", 17.0}, {"设备费合价", 18.0}};
    // Machine 22 is expected in 材料费 and Material 23 in 机械费. The shift is part of the mapping, so
    // aligning the columns by their names would break the import.
    const Fields costs{{"系数", 1.1},     {"人工费", 21.0},   {"材料费", 22.0}, {"机械费", 23.0}, {"其他费", 24.0},
                       {"措施费", 25.0},  {"管理费", 26.0},   {"规费", 27.0},   {"利润", 28.0},   {"人工补差", 29.0},
                       {"材料补差", 30.0}, {"税金", 31.0},    {"单价优惠", 32.0}};

    {
        SCOPED_TRACE("tender");
        QVariantMap s = full;
        s["Type"] = "8";
        s["Name"] = "item";
        ext->Add("JZBF", s);
        ctx.IsImportQDUnitPrice = true;
        Run(true, QStringLiteral("1"));
        ASSERT_EQ(L(TableId::JZGC).Count(), 1);
        const TDataItem& row = *L(TableId::JZGC).Items(0);
        expectFields(row, listing);
        expectFields(row, prices);
        // Of the build-up only labour and the Machine column; the bidder prices the rest.
        expectFields(row, {{"系数", 0.0},   {"人工费", 21.0}, {"材料费", 22.0}, {"机械费", 0.0},  {"其他费", 0.0},
                           {"措施费", 0.0}, {"管理费", 0.0},  {"规费", 0.0},    {"利润", 0.0},    {"人工补差", 0.0},
                           {"材料补差", 0.0}, {"税金", 0.0},  {"单价优惠", 0.0}, {"类别", "8"},   {"项目名称", "item"},
                           {"主要清单", true}, {"单价组合", ""}, {"定额ID", 0},   {"取费类别", 0}});
        EXPECT_EQ(row.FlagLock(), 9);
        // The second block uses the same fixture, so the staging rows and the price switch of the
        // first are taken back here, and its project rows are cleared at the start of the next.
        ext->tables.clear();
        ctx.IsImportQDUnitPrice = false;
    }
    {
        SCOPED_TRACE("bid");
        TDataList& boq = L(TableId::JZGC);
        boq.Clear();
        const TGuid priced = NewGuid();
        // Fills the columns with recognisable old values, so the check can tell three outcomes
        // apart: kept from the tender, taken from the file, or reset.
        AddRow(boq,
               {{"序号", "old"}, {"项目编码", "old"}, {"类别", "9"}, {"项目名称", "old"}, {"项目特征", "old"},
                {"单位", "old"}, {"备注", "old"}, {"主要技术条款编码", "old"}, {"数量", 100}, {"计算公式", "old"},
                {"单价组合", "old"}, {"取费类别", 5}, {"主要清单", false}},
               9, priced);
        QVariantMap s = full;
        s["Type"] = "9";
        s["Name"] = "new name";
        s["UID"] = GuidToString(priced);
        ext->Add("JZBF", s);
        s = full;
        s["Type"] = "10";
        s["Name"] = "norm";
        ext->Add("JZBF", s);
        Run(false, QStringLiteral("0"));
        ASSERT_EQ(boq.Count(), 2);

        // The priced row keeps the tender's listing; a type-9 row takes quantity and formula.
        const TDataItem& row = *boq.Items(0);
        expectFields(row, prices);
        expectFields(row, costs);
        // 取费类别 is the odd one out: neither the old 5 nor the file's 3 remains, but 0. Variable,
        // price group and norm ID are taken from the file, while the main-item mark stays false
        // although the file sets it. Quantity goes from 100 to 6, which a type 8 item would
        // refuse.
        expectFields(row, {{"序号", "old"},     {"项目编码", "old"}, {"类别", "9"},       {"项目名称", "old"},
                           {"项目特征", "old"}, {"单位", "old"},     {"备注", "old"},     {"主要技术条款编码", "old"},
                           {"变量", "Q1"},      {"计算公式", "2*3"}, {"数量", 6.0},       {"单价组合", "组合A"},
                           {"定额ID", 7},       {"取费类别", 0},     {"主要清单", false}});
        EXPECT_EQ(row.FlagLock(), 9);

        // The bidder's row takes everything.
        const TDataItem& added = *boq.Items(1);
        expectFields(added, listing);
        expectFields(added, prices);
        expectFields(added, costs);
        // Unlike the priced row, the bidder's norm takes the main-item mark and RateClass 3,
        // because there is no tender row whose values could stand against them.
        expectFields(added, {{"类别", "10"}, {"项目名称", "norm"}, {"主要清单", true}, {"单价组合", "组合A"},
                             {"定额ID", 7}, {"取费类别", 3}});
        EXPECT_EQ(added.FlagLock(), 13);
    }
}
