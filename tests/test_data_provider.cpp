// The provider through which the interface library reads the open project's rows.

#include "data_provider.h"
#include "interfaces/column_pairs.h"
#include "staging_schema.h"
#include "support.h"

#include <gtest/gtest.h>
#include <set>

using namespace ruvo;
using ruvo::test::ScratchDir;

namespace {

// A dataset with the columns of a staging table, as the library makes it: PHandle left out, Level
// in place of iLevel.
TDataSet DatasetFor(const QString& table) {
    // Columns keep the order of the staging table. The table must be a known one, as the result of
    // the look-up is used without a test for null.
    QStringList columns;
    for (const StagingColumn& c : FindStagingTable(table)->columns) {
        if (c.name.compare(QStringLiteral("PHandle"), Qt::CaseInsensitive) == 0)
            continue;
        columns << (c.name.compare(QStringLiteral("iLevel"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Level") : c.name);
    }
    TDataSet ds(columns);
    // The dataset has to be opened before it is handed over: the provider answers a closed one
    // with -1.
    ds.Open();
    return ds;
}

// The span only refers to the pair table and does not copy it, which is fine for the static tables
// used here.
struct Operation {
    const char* table;
    std::span<const TColumnPair> pairs;
};

// Several staging tables share one pairing: four use BOQ and three use FSD, so a change to either
// affects all of them.
const Operation kOperations[] = {
    {"JBXX", column_pairs::JBXX}, {"JZBF", column_pairs::BOQ},   {"JDBF", column_pairs::BOQ},
    {"JSBF", column_pairs::BOQ},  {"CSXM", column_pairs::BOQ},   {"QTXM", column_pairs::QTXM},
    {"LXXM", column_pairs::LXXM}, {"GCHZ", column_pairs::GCHZ},  {"ZYCL", column_pairs::ZYCL},
    {"CJHZ", column_pairs::CJHZ}, {"JGCL", column_pairs::JGCL},  {"JGJX", column_pairs::JGJX},
    {"PHB", column_pairs::PHB},   {"JXTB", column_pairs::JXTB},  {"FDJ", column_pairs::FSD},
    {"SDJ", column_pairs::FSD},   {"DDJ", column_pairs::FSD},    {"SSL", column_pairs::SSL},
    {"SSLGX", column_pairs::SSLGX}, {"FLSZ", column_pairs::FLSZ}, {"RGYS", column_pairs::RGYS},
};

} // namespace

// The pairing is the one contract between staging columns and project fields: every column of a
// provider table is paired with a field that exists, and every staging column is filled.
TEST(DataProvider, EveryStagingColumnIsPairedWithAField) {
    for (const Operation& op : kOperations) {
        SCOPED_TRACE(op.table);
        const TDataSet ds = DatasetFor(QString::fromLatin1(op.table));
        // Handle and UID are left out because the provider fills them itself, from the row number
        // and the row's GUID. Names are lowered on both sides, so a difference in case alone is no
        // mismatch.
        std::set<QString> expected;
        for (const QString& c : ds.Columns())
            if (c != u"Handle" && c != u"UID")
                expected.insert(c.toLower());
        std::set<QString> paired;
        for (const TColumnPair& p : op.pairs) {
            paired.insert(QString::fromLatin1(p.column).toLower());
            EXPECT_TRUE(ds.HasColumn(QString::fromLatin1(p.column))) << p.column;
        }
        // Comparing whole sets catches both errors: a column that nothing fills and a pair that
        // leads to no column.
        EXPECT_EQ(paired, expected);
    }
    for (const TableDef& t : Tables()) {
        // Bill tables are matched through isBoq and the address of the BOQ pairs, not by code,
        // because project tables such as JZGC go by other codes than the staging tables.
        for (const Operation& op : kOperations)
            for (const TColumnPair& p : op.pairs)
                if (QByteArray(op.table) == t.code || (t.isBoq() && op.pairs.data() == column_pairs::BOQ)) {
                    EXPECT_NE(t.type->Field(std::string_view(p.field)), nullptr) << t.code << " " << p.field;
                }
    }
}

TEST(DataProvider, RowsOfTheOpenProject) {
    ScratchDir dir;
    TRVDataBase db(dir.file(QStringLiteral("p.dat")));
    TDataList& boq = *db.List(TableId::JZGC);
    // The figures differ by row and by column, so a mix-up shows: row 2 gets 12 and 22. Only row 1
    // carries the flag.
    for (int i = 0; i < 3; ++i) {
        TDataItem* row = boq.Items(boq.Add());
        row->SetText(row->FieldNamed("项目名称"), QStringLiteral("项目%1").arg(i));
        row->SetNumber(row->FieldNamed("材料费"), 10 + i);
        row->SetNumber(row->FieldNamed("机械费"), 20 + i);
        row->SetFlag(row->FieldNamed("主要清单"), i == 1);
    }
    TDataList& jbxx = *db.List(TableId::JBXX);
    for (const char* key : {"GCMC", "JBXX_GCSX_HTBH"}) {
        TDataItem* row = jbxx.Items(jbxx.Add());
        row->SetText(row->FieldNamed("引用号"), QString::fromLatin1(key));
        row->SetText(row->FieldNamed("内容"), QString(QStringLiteral("内容-") + QString::fromLatin1(key)));
    }
    TPrjAttri attrs;
    attrs.ProjectName = QStringLiteral("青山水库");
    attrs.ProjectGuid = QStringLiteral("{G}");

    // The object is counted by reference and must not be deleted; the AddRef here is matched by
    // the last Release of the test.
    auto* push = new TDataPush(db, attrs);
    push->AddRef();
    IDataProvider* provider = nullptr;
    ASSERT_TRUE(push->GetProvider(&provider));
    // Making a provider saved the tables.
    TRVDataBase saved(dir.file(QStringLiteral("p.dat")));
    saved.LoadAll();
    EXPECT_EQ(saved.List(TableId::JZGC)->Count(), 3);

    TDataSet ds = DatasetFor(QStringLiteral("JZBF"));
    EXPECT_EQ(provider->GetJZBF(0, &ds), 0);
    ASSERT_EQ(ds.RowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Handles count from 1 in row order: row 0 has 1, row 2 has 3.
        EXPECT_EQ(ds.Value(i, QStringLiteral("Handle")).toInt(), i + 1);
        EXPECT_EQ(ds.Value(i, QStringLiteral("UID")).toString(), GuidToString(boq.Items(i)->Guid()));
    }
    // The names cross over: Machine takes 材料费, 10 + 2 = 12, and Material takes 机械费, 20 + 2 = 22.
    // Pairing them by meaning would break this.
    EXPECT_EQ(ds.Value(2, QStringLiteral("Machine")).toDouble(), 12.0); // Machine carries 材料费
    EXPECT_EQ(ds.Value(2, QStringLiteral("Material")).toDouble(), 22.0);
    EXPECT_TRUE(ds.Value(1, QStringLiteral("Mainflag")).toBool());
    EXPECT_EQ(ds.Value(0, QStringLiteral("Name")).toString(), QStringLiteral("项目0"));

    TDataSet none = DatasetFor(QStringLiteral("JZBF_DEHL"));
    // Having no rows to give is a success, not an error.
    EXPECT_EQ(provider->GetJZBF_DEHL(0, &none), 0);
    EXPECT_EQ(none.RowCount(), 0);
    TDataSet closed = DatasetFor(QStringLiteral("JZBF"));
    closed.Close();
    // A closed or null dataset is refused with -1, and nothing is written to it.
    EXPECT_EQ(provider->GetJZBF(0, &closed), -1);
    EXPECT_EQ(closed.RowCount(), 0);
    EXPECT_EQ(provider->GetJZBF(0, nullptr), -1);

    // A dataset short of a column: that row's other columns stay empty, every row is still written.
    TDataSet narrow(QStringList{QStringLiteral("Handle"), QStringLiteral("UID"), QStringLiteral("Name")});
    narrow.Open();
    // The missing columns are reported through the code 1001, yet all three rows are there, so a
    // caller cannot take a nonzero code to mean an empty dataset.
    EXPECT_EQ(provider->GetJZBF(0, &narrow), 1001);
    EXPECT_EQ(narrow.RowCount(), 3);

    TDataSet attributes(QStringList{QStringLiteral("Handle"), QStringLiteral("Content"), QStringLiteral("Variable")});
    attributes.Open();
    EXPECT_EQ(provider->GetAttributes(&attributes), 0);
    ASSERT_EQ(attributes.RowCount(), 4);
    // The last two rows both carry Handle 3, so a handle does not identify a single row here.
    EXPECT_EQ(attributes.Value(2, QStringLiteral("Handle")).toInt(), 3);
    EXPECT_EQ(attributes.Value(3, QStringLiteral("Handle")).toInt(), 3);
    EXPECT_EQ(attributes.Value(2, QStringLiteral("Content")).toString(), QStringLiteral("2018"));
    EXPECT_EQ(attributes.Value(3, QStringLiteral("Variable")).toString(), QStringLiteral("Guid"));
    EXPECT_EQ(attributes.Value(3, QStringLiteral("Content")).toString(), QStringLiteral("{G}"));

    TProjInfo a, b;
    provider->GetProjInfo(a);
    provider->GetProjInfo(b);
    EXPECT_EQ(a.Name, QStringLiteral("青山水库"));
    // The contract number comes from the JBXX row whose key is JBXX_GCSX_HTBH, not from the
    // attributes.
    EXPECT_EQ(a.ContractNo, QStringLiteral("内容-JBXX_GCSX_HTBH"));
    EXPECT_NE(a.Guid, b.Guid); // a new GUID on every call

    void* asPush = nullptr;
    // A provider does not answer for the push interface, and the refused query adds no reference.
    EXPECT_FALSE(provider->QueryInterface(IID_IDataPush, &asPush));
    void* asProvider = nullptr;
    EXPECT_TRUE(provider->QueryInterface(IID_IDataProvider, &asProvider));
    // GetProvider and the successful query each gave one reference, so the first Release leaves 1
    // and the second 0. The push object keeps a separate count and reaches 0 by its own Release.
    EXPECT_EQ(provider->Release(), 1u);
    EXPECT_EQ(static_cast<IDataProvider*>(asProvider)->Release(), 0u);
    EXPECT_EQ(push->Release(), 0u);
}
