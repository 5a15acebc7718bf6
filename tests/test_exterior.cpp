// The Exterior export of the built libRUVO.so, loaded as the program loads it: a file converted into
// the staging file and read back through I_Exterior, errors handed back by kind and message, the
// staging file gone with the last reference, and nothing exported but the two functions.

#include "data_provider.h"
#include "gbk_codec.h"
#include "support.h"

#include <QFile>
#include <QLibrary>
#include <gtest/gtest.h>

using namespace ruvo;
using namespace Qt::StringLiterals;

namespace {

const QString kProjectGuid = u"{0D1A7C3E-9B2F-4E51-8C6D-112233445566}"_s;

const char* const kFile = R"(<?xml version="1.0" encoding="GB2312"?>
<Project>
  <AttributeTable>
    <AttributeItem SerialNumber="S-1" SNName="注册用户" Basis="2018" Guid="{0D1A7C3E-9B2F-4E51-8C6D-112233445566}" Area="420000"/>
  </AttributeTable>
  <BasicInforTable>
    <BasicInforItem OrdCode="1" Name="工程名称" Content="清水河闸" Variable="JBXX_GCSX_GCMC"/>
  </BasicInforTable>
  <ConstructionTable>
    <ConstrucTable>
      <ConstrucTitle Name="建筑工程" Variable="JZBF">
        <ConstructList Type="8" Name="混凝土浇筑" Variable="B1" Quantity="20" Rate="300" Total="6000" Labor="11" BRate="15"/>
        <ConstructNorm Type="10" Name="拌制" Variable="N1" DEID="4"/>
      </ConstrucTitle>
    </ConstrucTable>
  </ConstructionTable>
  <CostTable>
    <CostItem Name="建筑工程" Total="6000"/>
  </CostTable>
  <ResourceTable>
    <ResourceSumTable>
      <ResourceSumItem OrdCode="1" Code="R1" Name="水泥" Unit="t" Quantity="1" Price="400" LimitedPrice="420" MaterialsBC="0" ResourceType="2"/>
    </ResourceSumTable>
  </ResourceTable>
  <NormTable>
    <NormItem DEID="4">
      <NormResourceItem Code="R1" Quantity="0.3"/>
      <NormResourceItem Code="R1" Quantity="0.1"/>
      <NormRateItem Name="间接费" Rate="5" FeeID="1"/>
    </NormItem>
  </NormTable>
</Project>
)";

TDataSet Dataset(const QStringList& columns, bool open = true) {
    TDataSet ds(columns);
    if (open)
        ds.Open();
    return ds;
}

QStringList Column(const TDataSet& ds, const QString& column) {
    QStringList out;
    for (int i = 0; i < ds.RowCount(); ++i)
        out << ds.Value(i, column).toString();
    return out;
}

// The program's side of one import: a project, its push, and the library loaded from the build.
class ExteriorExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The library finds its program folder as the program does.
        qputenv("RUVO_HOME", QFile::encodeName(dir_.path()));
        WriteText(u"Config.ini"_s, "[Other]\r\nArea=420000\r\n");
        test::WriteBytes(file_, gbk::Encode(QString::fromUtf8(kFile)));
        attrs_.ProjectGuid = kProjectGuid;
        Load();
    }
    void TearDown() override {
        library_.unload();
        qunsetenv("RUVO_HOME");
    }

    void Load() {
        library_.setFileName(QStringLiteral(RUVO_BIN_DIR "/libRUVO.so"));
        ASSERT_TRUE(library_.load()) << library_.errorString().toStdString();
        exterior_ = reinterpret_cast<TExteriorFunc>(library_.resolve("Exterior"));
        ASSERT_NE(exterior_, nullptr);
    }
    void Reload() {
        ASSERT_TRUE(library_.unload());
        Load();
    }

    void WriteText(const QString& name, const char* text) {
        test::WriteBytes(dir_.file(name), gbk::Encode(QString::fromUtf8(text)));
    }
    QString Staging() const { return dir_.file(u"IOTemp.mdb"_s); }
    QStringList LogLines() const {
        if (!QFile::exists(dir_.file(u"RUVOLog.txt"_s)))
            return {};
        QStringList lines = gbk::Decode(test::ReadBytes(dir_.file(u"RUVOLog.txt"_s))).split(u"\r\n"_s, Qt::SkipEmptyParts);
        for (QString& l : lines)
            l = l.mid(21); // "yyyy-MM-dd hh:mm:ss: "
        return lines;
    }

    // Calls Exterior as the program does; the result's I_Exterior, or null with `error` filled.
    I_Exterior* Call(TBoundaryError& error, bool tendering = false) {
        auto* push = new TDataPush(project_, attrs_);
        push->AddRef();
        IRefCounted* result = nullptr;
        exterior_(&result, push, file_, u"2018"_s, attrs_.ProjectGuid, tendering, &error);
        EXPECT_EQ(push->Release(), 0u); // the library kept no reference to the push
        if (!result)
            return nullptr;
        void* exterior = nullptr;
        EXPECT_TRUE(result->QueryInterface(IID_I_Exterior, &exterior));
        result->Release();
        return static_cast<I_Exterior*>(exterior);
    }

    test::ScratchDir dir_;
    QString file_ = dir_.file(u"报价.组价文件"_s);
    TRVDataBase project_{dir_.file(u"project.dat"_s)};
    TPrjAttri attrs_;
    QLibrary library_;
    TExteriorFunc exterior_ = nullptr;
};

} // namespace

TEST_F(ExteriorExport, TheStagingTablesAreReadBackThroughI_Exterior) {
    TBoundaryError error;
    error.raised = true; // a success clears what the caller had
    I_Exterior* ex = Call(error);
    ASSERT_NE(ex, nullptr) << error.message.toStdString();
    EXPECT_FALSE(error.raised);
    EXPECT_TRUE(QFile::exists(Staging()));
    void* other = nullptr;
    EXPECT_FALSE(ex->QueryInterface(IID_IDataProvider, &other));
    EXPECT_EQ(other, nullptr);

    // Basic information: every row whatever the number.
    TDataSet jbxx = Dataset({u"Handle"_s, u"UID"_s, u"Content"_s, u"Variable"_s});
    EXPECT_EQ(ex->GetJBXX(12345, &jbxx), 0);
    EXPECT_EQ(Column(jbxx, u"Variable"_s),
              (QStringList{QString(), u"YSSoftCode"_s, u"Basis"_s, u"GUID"_s}));
    EXPECT_EQ(Column(jbxx, u"Handle"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));

    // Top-level rows with 0, in document order, typed by their columns; RECID is left alone.
    TDataSet items = Dataset({u"RECID"_s, u"Handle"_s, u"Type"_s, u"Name"_s, u"Quantity"_s, u"Labor"_s, u"Mainflag"_s});
    EXPECT_EQ(ex->GetJZBF(0, &items), 0);
    EXPECT_EQ(Column(items, u"Name"_s), (QStringList{u"建筑工程"_s, u"混凝土浇筑"_s, u"拌制"_s}));
    EXPECT_EQ(Column(items, u"Type"_s), (QStringList{u"1"_s, u"8"_s, u"10"_s}));
    EXPECT_EQ(items.Value(1, u"Quantity"_s).typeId(), QMetaType::Double);
    EXPECT_EQ(items.Value(1, u"Labor"_s).toDouble(), 11.0);
    EXPECT_EQ(items.Value(1, u"Mainflag"_s).typeId(), QMetaType::Bool);
    EXPECT_FALSE(items.Value(0, u"RECID"_s).isValid());

    // The compositions of one item by its Handle, and of no other.
    const int norm = items.Value(2, u"Handle"_s).toInt();
    TDataSet resources = Dataset({u"Code"_s, u"Name"_s, u"Quantity"_s, u"LimitedPrice"_s});
    EXPECT_EQ(ex->GetJZBF_DEHL(norm, &resources), 0);
    EXPECT_EQ(Column(resources, u"Quantity"_s), (QStringList{u"0.3"_s, u"0.1"_s}));
    EXPECT_EQ(Column(resources, u"Name"_s), (QStringList{u"水泥"_s, u"水泥"_s}));
    TDataSet fees = Dataset({u"Name"_s, u"FeeID"_s});
    EXPECT_EQ(ex->GetJZBF_DEQF(norm, &fees), 0);
    EXPECT_EQ(Column(fees, u"FeeID"_s), QStringList{u"1"_s});
    TDataSet none = Dataset({u"Code"_s});
    EXPECT_EQ(ex->GetJZBF_DEHL(items.Value(1, u"Handle"_s).toInt(), &none), 0);
    EXPECT_EQ(ex->GetJZBF_DEHL(0, &none), 0);
    EXPECT_EQ(none.RowCount(), 0);

    // Tables the run never writes.
    TDataSet project = Dataset({u"Handle"_s});
    EXPECT_EQ(ex->GetProject(&project), 0);
    TDataSet sporadic = Dataset({u"Handle"_s, u"Name"_s});
    EXPECT_EQ(ex->GetLXXM(0, &sporadic), 0);
    EXPECT_EQ(project.RowCount() + sporadic.RowCount(), 0);
    TDataSet summary = Dataset({u"Name"_s, u"Total"_s, u"iLevel"_s});
    EXPECT_EQ(ex->GetGCHZ(0, &summary), 0);
    EXPECT_EQ(Column(summary, u"Total"_s), QStringList{u"6000"_s});

    // A dataset the getter cannot fill: refused whole, with the reason in the log; no exception.
    TDataSet unknown = Dataset({u"Name"_s, u"NoSuchColumn"_s});
    EXPECT_EQ(ex->GetJZBF(0, &unknown), 1001);
    EXPECT_EQ(unknown.RowCount(), 0);
    ASSERT_EQ(LogLines().size(), 1);
    EXPECT_TRUE(LogLines()[0].startsWith(u"GetJZBF: "_s));
    EXPECT_TRUE(LogLines()[0].contains(u"NoSuchColumn"_s));
    TDataSet closed = Dataset({u"Name"_s}, false);
    EXPECT_EQ(ex->GetJZBF(0, &closed), -1);
    EXPECT_EQ(ex->GetJZBF(0, nullptr), -1);

    // The staging file lives as long as a reference does.
    ex->AddRef();
    ex->Release();
    EXPECT_TRUE(QFile::exists(Staging()));
    EXPECT_EQ(ex->Release(), 0u);
    EXPECT_FALSE(QFile::exists(Staging()));
}

TEST_F(ExteriorExport, ErrorsComeBackByKindAndMessage) {
    struct Case {
        const char* name;
        const char* config;   // Config.ini
        const char* replace;  // text of the file to replace
        const char* with;
        QString guid;         // the project's
        QString kind;
        QString message;      // the start of the message
        bool logged;          // a failure of the run, logged as "Union: "
    } cases[] = {
        {"another project", "[Other]\r\nArea=420000\r\n", "", "", u"{0D1A7C3E-9B2F-4E51-8C6D-000000000000}"_s,
         u"EImportException"_s, u"组价文件与招标清单不符，无法导入。"_s, true},
        {"another region", "[Other]\r\nArea=110000\r\n", "", "", kProjectGuid, u"EImportException"_s,
         u"请使用对应地区的文件导入！"_s, true},
        {"no attributes", "[Other]\r\nArea=420000\r\n", "<AttributeItem", "<!--", kProjectGuid, u"Exception"_s,
         u"节点丢失，无法导入！"_s, true},
        {"not XML", "[Other]\r\nArea=420000\r\n", "<Project>", "Project>", kProjectGuid, u"Exception"_s,
         u"接口文件“报价.组价文件”不是有效的 XML"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir_.file(u"RUVOLog.txt"_s));
        WriteText(u"Config.ini"_s, c.config);
        QByteArray xml = kFile;
        if (*c.replace)
            xml.replace(c.replace, c.with);
        if (QByteArray(c.with) == "<!--")
            xml.replace("/>\n  </AttributeTable>", "-->\n  </AttributeTable>");
        test::WriteBytes(file_, gbk::Encode(QString::fromUtf8(xml)));
        attrs_.ProjectGuid = c.guid;
        TBoundaryError error;
        EXPECT_EQ(Call(error), nullptr);
        EXPECT_TRUE(error.raised);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_TRUE(error.message.startsWith(c.message)) << error.message.toStdString();
        // A failed run leaves no staging file behind.
        EXPECT_FALSE(QFile::exists(Staging()));
        EXPECT_EQ(LogLines(), c.logged ? QStringList{u"Union: "_s + c.message} : QStringList{});
    }
    // A file that is not there at all.
    QFile::remove(file_);
    TBoundaryError error;
    EXPECT_EQ(Call(error), nullptr);
    EXPECT_EQ(error.kind, u"Exception"_s);
    EXPECT_TRUE(error.message.contains(file_)) << error.message.toStdString();
}

TEST_F(ExteriorExport, HasBRateOfRUVODLLIniIsTakenByTheNextImport) {
    auto labor = [&]() {
        TBoundaryError error;
        I_Exterior* ex = Call(error);
        if (!ex)
            return -1.0;
        TDataSet items = Dataset({u"Labor"_s});
        ex->GetJZBF(0, &items);
        ex->Release();
        return items.Value(1, u"Labor"_s).toDouble();
    };
    EXPECT_EQ(labor(), 11.0);
    WriteText(u"RUVODLL.ini"_s, "[Set]\r\nHasBRate=1\r\n");
    Reload(); // as the program does for every import
    EXPECT_EQ(labor(), 15.0);
    WriteText(u"RUVODLL.ini"_s, "[Set]\r\nHasBRate=0\r\n");
    Reload();
    EXPECT_EQ(labor(), 11.0);
}

TEST_F(ExteriorExport, OnlyTheTwoExportsAreVisible) {
    EXPECT_NE(library_.resolve("ExportL"), nullptr);
    // Everything else stays inside, the library's own copies of the shared code included.
    for (const char* hidden : {"_ZN4ruvo12WriteRUVOLogERK7QString", "_ZN4ruvo13TXMLUnionData5UnionEv",
                               "_ZN4ruvo13ProgramFolderEv"})
        EXPECT_EQ(library_.resolve(hidden), nullptr) << hidden;
}

// The program loads the library for each import and unloads it afterwards; nothing of the run may keep
// it mapped (thread-local objects with destructors would).
TEST_F(ExteriorExport, UnloadingAfterARunReleasesTheLibrary) {
    TBoundaryError error;
    I_Exterior* ex = Call(error);
    ASSERT_NE(ex, nullptr) << error.message.toStdString();
    ex->Release();
    // A refused run writes its Chinese log line too.
    Reload();
    attrs_.ProjectGuid = u"{0D1A7C3E-9B2F-4E51-8C6D-000000000000}"_s;
    EXPECT_EQ(Call(error), nullptr);
    EXPECT_FALSE(LogLines().isEmpty());
    ASSERT_TRUE(library_.unload());
    EXPECT_FALSE(test::ReadBytes(u"/proc/self/maps"_s).contains("libRUVO.so"));
}

TEST(DataSet, RowsAreSeenOncePostedAndARowStartedAgainIsEmpty) {
    TDataSet ds(QStringList{u"Handle"_s, u"Name"_s, u"Quantity"_s});
    ds.Open();
    ds.Reserve(2);
    ds.Append();
    ds.SetValue(0, 1);
    ds.SetValue(u"name"_s, u"土方开挖"_s);
    EXPECT_EQ(ds.RowCount(), 0); // not before it is posted
    ds.Post();
    ds.Append();
    ds.SetValue(2, 9.5);
    ds.Append(); // started again: nothing of the abandoned row stays
    ds.SetValue(0, 2);
    ds.Post();
    ds.Post(); // nothing being appended: no row
    ASSERT_EQ(ds.RowCount(), 2);
    EXPECT_EQ(ds.Value(0, u"NAME"_s).toString(), u"土方开挖"_s);
    EXPECT_EQ(ds.Value(1, 0).toInt(), 2);
    EXPECT_FALSE(ds.Value(1, 2).isValid());
    EXPECT_FALSE(ds.Value(2, 0).isValid());
    EXPECT_FALSE(ds.Value(0, 3).isValid());
    EXPECT_THROW(ds.SetValue(0, 1), std::invalid_argument); // no row being appended
    ds.Append();
    EXPECT_THROW(ds.SetValue(3, 1), std::invalid_argument);
    EXPECT_THROW(ds.SetValue(u"Unit"_s, 1), std::invalid_argument);
    ds.Clear();
    EXPECT_EQ(ds.RowCount(), 0);
    ds.Append();
    ds.SetValue(1, u"x"_s);
    ds.Post();
    EXPECT_EQ(ds.Value(0, 1).toString(), u"x"_s);
}
