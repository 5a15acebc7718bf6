// A standard interface file into the staging tables: real files read into a real "IOTemp.mdb", with
// identities taken from a real project through the program's provider, the project's checks of the
// file (another project, another region, no attributes) and real-name mode.

#include "guid.h"
#include "data_base_file.h"
#include "data_provider.h"
#include "error.h"
#include "interfaces/import_exception.h"
#include "gbk_codec.h"
#include "program_folder.h"
#include "staging_schema.h"
#include "support.h"
#include "xml_union_data.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

using namespace ruvo;
using namespace Qt::StringLiterals;

namespace {

// The same text stands as GUID in the AttributeItem of kPricedFile. The project check compares the
// two as text, so letter case counts: the lower-case form of this value is rejected as another
// project.
const QString kProjectGuid = u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"_s;

// A priced file as budget software sends it for the project above.
const char* const kPricedFile = R"(<?xml version="1.0" encoding="GB2312"?>
<Project>
  <AttributeTable>
    <AttributeItem SerialNumber="LOCK-7" Version="2.0" SNName="注册用户甲" Basis="2018" GUID="{6F9619FF-8B86-D011-B42D-00C04FC964FF}" Area="330000" Mode="0"/>
  </AttributeTable>
  <BasicInforTable>
    <BasicInforItem OrdCode="1" Name="工程名称" Unit="" Content="青山水库" Remark="注" Variable="JBXX_GCSX_GCMC"/>
    <BasicInforItem OrdCode="2" Name="投标人" Content="文件里的公司" Variable="JBXX_TB_TBR"/>
    <BasicInforItem OrdCode="3" Name="工程外的行" Content="x" Variable="NOT_IN_PROJECT"/>
  </BasicInforTable>
  <RateSetBBTable>
    <RateSetBBItem Code="1" Name="建筑工程" MeasuresFee="2.5" IndirectFee="" ProfitFee="7" TaxesFee="9" Remark="r"/>
  </RateSetBBTable>
  <ConstructionTable>
    <ConstrucTable>
      <ConstrucTitle Type="9" OrdCode="一" Name="建筑工程" Variable="JZBF">
        <ConstrucTitle Type="7" Name="土方工程" Variable="T1">
          <ConstrucTitle Name="开挖" Variable="T2">
            <ConstructList Type="8" OrdCode="1.1" Code="500101001001" Name="土方开挖" Unit="m3" Variable="V1" Quantity="100" Rate="12.5" Total="1250" Labor="1" Machine="2" BRate="3" BEquipmentRate="4" Mainflag="1" RateClass="2" DEID="x"/>
            <ConstructNorm Type="10" Name="人工挖土" Variable="" DEID="7" Quantity=""/>
          </ConstrucTitle>
        </ConstrucTitle>
      </ConstrucTitle>
    </ConstrucTable>
    <ElectromechanicaTable/>
    <MetalTable>
      <MetalTitle Name="金属结构" Variable="JSBF"/>
    </MetalTable>
  </ConstructionTable>
  <MeasureProjectTable/>
  <OtherProjectTable>
    <OtherProjectsItem OrdCode="1" Name="暂列金额" Unit="项" Quantity="1项" Price="5" Total="5" Variable="YSST_QTXM_YLJ" Level="0">
      <OtherProjectsItem Name="" Total="1"/>
    </OtherProjectsItem>
  </OtherProjectTable>
  <CostTable>
    <CostItem Name="建筑工程" Total="1250" Level="3"/>
    <Whatever Name="合计" Total="9999.5" Variable="YSST_GCHZ_HJ"/>
  </CostTable>
  <ResourceTable>
    <PrimaryMaterialTable>
      <PrimaryMaterialsItem OrdCode="99" Code="C001" Name="水泥" Unit="t" Quantity="3" Price="400"/>
      <PrimaryMaterialsItem OrdCode="98" Code="" Name="无编码材料"/>
    </PrimaryMaterialTable>
    <ResourceSumTable>
      <ResourceSumItem OrdCode="R1" Code="C001" Name="水泥" Spe="P.O42.5" Unit="t" Quantity="3" Price="400" LimitedPrice="420" MaterialsBC="0" ResourceType="2" ResourceMark="True"/>
      <ResourceSumItem OrdCode="R2" Code="C002" Name="砂" Quantity="" Price="60" LimitedPrice="70" MaterialsBC="0" ResourceType="2"/>
    </ResourceSumTable>
    <BiddingMaterialTable>
      <BiddingMaterialsItem OrdCode="7" Code="J1" Name="水泥" Quantity="2" SupplyPrice="390" Price="380" SupplyConditions="送到工地"/>
      <BiddingMaterialsItem Code="J2" Name="钢筋"/>
    </BiddingMaterialTable>
    <BiddingMachineTable>
      <BiddingMachineItem Code="M1" Name="挖掘机" Price="800"/>
    </BiddingMachineTable>
    <ConcreteTable>
      <ConcreteList>
        <ConcreteListItem OrdCode="1" Code="P1" ConcreteStrength="C25" Cement="300" Sand="0.5" Pebble="0.8" ConcreteBC="1.5" Price="250"/>
        <ConcreteListItem OrdCode="2" Code="P2" Pebble=""/>
      </ConcreteList>
      <ConcreteMaterial>
        <Item Code="C001" Unit="t" LimitedPrice="420" MaterialsBC="1"/>
      </ConcreteMaterial>
    </ConcreteTable>
    <ConstructionMachineryTable>
      <ConstructionMachineryList>
        <ConstructionMachineryListItem OrdCode="1" Code="JX1" Name="推土机" Total="600" Mark="1"/>
      </ConstructionMachineryList>
      <CMMPU>
        <Item Code="D1" Unit="kg" LimitedPrice="8"/>
      </CMMPU>
    </ConstructionMachineryTable>
    <EWWBBTable>
      <WindPriceTable>
        <WindPriceItem Code="1" Name="风" Unit="m3" Formulas="a+b" Total="0.15"/>
        <WindPriceItem Code="2" Name="空" Total=""/>
        <WindPriceItem Code="3" Name="字" Total="abc"/>
      </WindPriceTable>
      <BallastPriceTable>
        <BallastPriceItem Code="S1" Name="砂" Formulas="x*y" Price="50" Ratio="1.1" Total="55"/>
      </BallastPriceTable>
    </EWWBBTable>
    <LaborTable>
      <Labor dq="一类" dj="甲" OrdCode="1" Name="工长" Total="10">
        <Labor dq="一类" dj="乙" OrdCode="1.1" Name="高级工" Total="9"/>
      </Labor>
      <Labor dq="二类" OrdCode="2" Name="普工" Total="5"/>
    </LaborTable>
  </ResourceTable>
  <NormTable>
    <NormItem DEID="7">
      <NormResourceItem Code="C001" Quantity="0.5" Remark="n"/>
      <NormResourceItem Code="ZZZ" Quantity="1"/>
      <NormRateItem OrdCode="1" Name="直接费" Unit="%" Rate="10" Total="1" Formula="A*B" FeeID="3"/>
    </NormItem>
  </NormTable>
  <ListTable>
    <ListItem Variant="V1">
      <ListResourceItem Code="C001" Quantity="2" LimitedPrice="430"/>
    </ListItem>
  </ListTable>
</Project>
)";

// One staging row by column name.
struct Row {
    // Keyed by the column name the query reports. A name that is not there reads as an invalid
    // QVariant, which turns into an empty string or 0, so a misspelt column passes an "is empty"
    // check unnoticed.
    QVariantMap values;
    QVariant operator[](const char* column) const { return values.value(QString::fromLatin1(column)); }
};

// Each test gets a scratch folder that stands in for the program folder, and an empty project
// database in it. The usual order is AddRow to plant project identities, Run to convert a file,
// then Rows to look at the staging tables. Run may be called repeatedly in one test, since it
// starts a new staging file each time, while the project rows and the log carry over.
class UnionRun : public ::testing::Test {
protected:
    // The region written here, 330000, equals the Area in kPricedFile, and the project GUID equals
    // its GUID. An unchanged file therefore passes both checks unless a test alters one side.
    void SetUp() override {
        SetProgramFolderForTests(dir_.path());
        WriteIni(u"Config.ini"_s, "[Other]\r\nArea=330000\r\n");
        attrs_.ProjectGuid = kProjectGuid;
        db_ = std::make_unique<TRVDataBase>(dir_.file(u"project.dat"_s));
    }
    // The program folder is a global setting, so it is cleared here and the next test does not
    // inherit this one's folder.
    void TearDown() override { SetProgramFolderForTests({}); }

    // The literals are UTF-8 in this source but the ini files are GBK on disk, which matters for
    // Chinese sections and keys such as those in RUVO.ini. Line ends are written as given, so
    // callers supply the \r\n themselves.
    void WriteIni(const QString& name, const char* text) { test::WriteBytes(dir_.file(name), gbk::Encode(QString::fromUtf8(text))); }

    // A project row with the given fields; returns its GUID as registry text.
    QString AddRow(TableId table, std::initializer_list<std::pair<const char*, QVariant>> fields) {
        // The row gets its GUID when it is added; the fields below only fill in what the lookups
        // search by or copy.
        TDataList& list = *db_->List(table);
        TDataItem* row = list.Items(list.Add());
        for (const auto& [caption, value] : fields) {
            // Fields are found by their Chinese caption, and the field's kind picks the setter.
            // Callers can thus pass everything as text: "8" for a field of an integer kind is
            // converted by toInt. Any kind not listed ends up in SetText.
            const FieldDef& f = row->FieldNamed(caption);
            if (f.kind == FieldKind::Number)
                row->SetNumber(f, value.toDouble());
            else if (f.kind == FieldKind::Integer)
                row->SetInteger(f, value.toInt());
            else if (f.kind == FieldKind::Flag)
                row->SetFlag(f, value.toBool());
            else
                row->SetText(f, value.toString());
        }
        // Same text form as the UID column, so tests can compare the two strings directly.
        return GuidToString(row->Guid());
    }

    // Runs the whole conversion of `xml` (UTF-8 text, written to disk as GBK) into a new staging file.
    // Returns the error that ended it, if any.
    std::optional<std::pair<bool, QString>> Run(const char* xml, bool tendering = false, TUnionOptions options = {}) {
        // The name is fixed, so a second Run in the same test overwrites the file of the first.
        const QString file = dir_.file(u"in.组价文件"_s);
        // The XML declares GB2312, so the bytes on disk have to be in that family of encodings or
        // the Chinese names would not decode.
        test::WriteBytes(file, gbk::Encode(QString::fromUtf8(xml)));
        // Without this the rows of an earlier Run would still be there and every row count and
        // Handle in the tests would be off.
        DeleteStagingFile(StagingFilePath());
        TDataBaseFile db(StagingFilePath());
        db.CreateTables();
        TDataPush push(*db_, attrs_);
        // This function owns one reference to the provider until the run object has been built.
        // After that it lets go, and the run has to live on its own hold of the provider during
        // Union. The pointer is set to null at that moment so that the handler below does not
        // release it a second time when Union throws.
        IDataProvider* provider = nullptr;
        EXPECT_TRUE(push.GetProvider(&provider));
        try {
            TXMLUnionData run(db, provider, file, u"2018"_s, attrs_.ProjectGuid, tendering, options);
            provider->Release();
            provider = nullptr;
            run.Union();
        } catch (const EImportException& e) {
            // The flag tells the two kinds of failure apart: true for EImportException, false for
            // any other Error. Tests read it as error->first and the message as error->second.
            return std::pair(true, e.Message());
        } catch (const Error& e) {
            // Still set only if the constructor threw, for instance on a file that cannot be read;
            // then the reference is still ours to give back.
            if (provider)
                provider->Release();
            return std::pair(false, e.Message());
        }
        // No value means success, which is why tests write ASSERT_FALSE(Run(...)) for a run that
        // must go through.
        return std::nullopt;
    }

    // Rows of a staging table in Handle order, read through a store of their own.
    QList<Row> Rows(const char* table, const QString& condition = {}) const {
        // Run's own store is a local that is gone by now, so what is read here is what really
        // reached the file.
        TDataBaseFile db(StagingFilePath());
        // The condition is handed on as SQL text, for example "PHandle =0"; when empty, the whole
        // table is read.
        auto q = db.OpenQuery(QString::fromLatin1(table), condition);
        QList<Row> rows;
        while (q.Next()) {
            Row r;
            for (int i = 0; i < q.FieldCount(); ++i)
                r.values.insert(q.FieldName(i), q.Value(i));
            rows << r;
        }
        return rows;
    }
    // Flattens one column to text for comparison with a list. NULL and an empty string both come
    // out as equal empty strings, so a test that has to tell them apart must look at the QVariant
    // itself.
    static QStringList Column(const QList<Row>& rows, const char* column) {
        QStringList out;
        for (const Row& r : rows)
            out << r[column].toString();
        return out;
    }

    // Returns the log without time stamps. Each line is cut after its first ": ", so "<stamp>:
    // Union: text" becomes "Union: text". Run does not clear the log; lines of several runs in one
    // test add up unless the test removes the file.
    QStringList LogLines() const {
        QStringList lines = gbk::Decode(test::ReadBytes(dir_.file(u"RUVOLog.txt"_s))).split(u"\r\n"_s, Qt::SkipEmptyParts);
        for (QString& l : lines)
            l = l.mid(l.indexOf(u": "_s) + 2); // the time stamp
        return lines;
    }

    // Declared before db_ because members are destroyed in reverse order: the database closes its
    // file before the folder object goes.
    test::ScratchDir dir_;
    TPrjAttri attrs_;
    std::unique_ptr<TRVDataBase> db_;
};

// Parsing alone is not enough here; the opening brace is required as well, so the value has to be
// in the registry form that GuidToString is expected to give.
bool IsGuid(const QVariant& v) { return GuidFromString(v.toString()).has_value() && v.toString().startsWith(u'{'); }

} // namespace

// The project has rows for two of the file's three basic items and for the bid total. This covers
// a match, a miss and the total, which comes from the cost summary and not from the basic
// information section.
TEST_F(UnionRun, BasicInformationKeepsTheProjectsIdentitiesAndAddsTheFilesAttributes) {
    const QString name = AddRow(TableId::JBXX, {{"引用号", u"JBXX_GCSX_GCMC"_s}, {"内容", u"旧名"_s}});
    const QString bidder = AddRow(TableId::JBXX, {{"引用号", u"JBXX_TB_TBR"_s}, {"项目名称", u"投标人"_s}});
    const QString total = AddRow(TableId::JBXX, {{"引用号", u"YSST_GCHZ_HJ"_s},
                                                 {"项目名称", u"投标总价"_s},
                                                 {"序号", u"9"_s},
                                                 {"单位", u"元"_s},
                                                 {"备注", u"总"_s}});
    ASSERT_FALSE(Run(kPricedFile));

    const QList<Row> rows = Rows("JBXX");
    // Three items of the file, one bid total and three attribute rows: 3 + 1 + 3 = 7, in that
    // order.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(Column(rows, "Handle"), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s}));
    EXPECT_EQ(Column(rows, "PHandle"), QStringList(7, u"0"_s));
    // Items of the file that the project has keep the project row's identity and take the file's values.
    EXPECT_EQ(rows[0]["UID"].toString(), name);
    // The project row held 旧名. Only its identity survives the match; the content is the file's.
    EXPECT_EQ(rows[0]["Content"].toString(), u"青山水库"_s);
    EXPECT_EQ(rows[0]["Remark"].toString(), u"注"_s);
    EXPECT_EQ(rows[1]["UID"].toString(), bidder);
    EXPECT_EQ(rows[1]["Content"].toString(), u"文件里的公司"_s);
    // One the project lacks becomes a row with a new identity and nothing else.
    EXPECT_TRUE(IsGuid(rows[2]["UID"]));
    EXPECT_NE(rows[2]["UID"], rows[0]["UID"]);
    // Joining the texts lets one comparison show that all of them are empty, although the file
    // gives this item a name, a content and a variable.
    EXPECT_EQ(rows[2]["Variable"].toString() + rows[2]["Content"].toString() + rows[2]["Name"].toString(), QString());
    // The bid total: the project row's texts with the summary's total.
    EXPECT_EQ(rows[3]["UID"].toString(), total);
    // 9999.5 is the Total of the Whatever element in CostTable, picked by its Variable
    // YSST_GCHZ_HJ.
    EXPECT_EQ(rows[3]["Content"].toString(), u"9999.5"_s);
    EXPECT_EQ(rows[3]["Name"].toString() + rows[3]["OrdCode"].toString() + rows[3]["Unit"].toString() +
                  rows[3]["Remark"].toString() + rows[3]["Variable"].toString(),
              u"投标总价9元总YSST_GCHZ_HJ"_s);
    // The file's attributes as three rows of their own.
    EXPECT_EQ(Column(rows.mid(4), "Name"), (QStringList{u"预算软件锁号"_s, u"工程计价依据"_s, u"工程唯一编码"_s}));
    EXPECT_EQ(Column(rows.mid(4), "Content"), (QStringList{u"LOCK-7"_s, u"2018"_s, kProjectGuid}));
    EXPECT_EQ(Column(rows.mid(4), "Variable"), (QStringList{u"YSSoftCode"_s, u"Basis"_s, u"GUID"_s}));
    // Registry form: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(rows[4]["UID"].toString().size(), 38);
    // The log may well exist, because this file contains rows the store refuses and those are
    // logged. Only a "Union" line would mean that the run itself had failed.
    EXPECT_FALSE(QFile::exists(dir_.file(u"RUVOLog.txt"_s)) && LogLines().join(u'\n').contains(u"Union"_s));
}

TEST_F(UnionRun, BidTotalNeedsBothTheProjectRowAndTheSummaryItem) {
    // The summary's total is a direct child only; nested or missing, no total row is written.
    AddRow(TableId::JBXX, {{"引用号", u"YSST_GCHZ_HJ"_s}});
    // A copy of the constant, since replace works in place. The text to replace must match the
    // file above to the letter, otherwise nothing changes.
    QByteArray nested = kPricedFile;
    nested.replace(R"(<Whatever Name="合计" Total="9999.5" Variable="YSST_GCHZ_HJ"/>)",
                   R"(<CostItem Name="子"><CostItem Total="1" Variable="YSST_GCHZ_HJ"/></CostItem>)");
    ASSERT_FALSE(Run(nested.constData()));
    // Six rows, not seven: three items, then the three attributes, with no total between them. The
    // items have empty variables because only the total's row was planted in the project.
    EXPECT_EQ(Column(Rows("JBXX"), "Variable"), (QStringList{QString(), QString(), QString(), u"YSSoftCode"_s,
                                                            u"Basis"_s, u"GUID"_s}));
    // A total that is no number leaves the content empty.
    QByteArray text = kPricedFile;
    text.replace(R"(Total="9999.5")", R"(Total="九千")");
    ASSERT_FALSE(Run(text.constData()));
    // Index 3 is the total's place right after the three items. The row is still written, since
    // both the project row and the summary item exist.
    EXPECT_EQ(Rows("JBXX")[3]["Variable"].toString(), u"YSST_GCHZ_HJ"_s);
    EXPECT_EQ(Rows("JBXX")[3]["Content"].toString(), QString());
}

TEST_F(UnionRun, PricedTreesTakeTypesByDepthAndCompositionsUnderTheirOwner) {
    const QString v1 = AddRow(TableId::JZGC, {{"变量", u"V1"_s}, {"类别", u"8"_s}});
    // A trap for the norm 人工挖土, whose Variable is empty too and whose Type is also 10. Matching
    // empty to empty would give it this identity.
    const QString unnamed = AddRow(TableId::JZGC, {{"变量", QString()}, {"类别", u"10"_s}});
    ASSERT_FALSE(Run(kPricedFile));

    // All five rows have PHandle 0 although they are nested in the XML. The tree shows in Type and
    // in the row order, while PHandle ties only compositions to their owner.
    const QList<Row> items = Rows("JZBF", u"PHandle =0"_s);
    ASSERT_EQ(items.size(), 5);
    // Titles take their depth below the section whatever their Type says; other rows keep their own.
    EXPECT_EQ(Column(items, "Type"), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"8"_s, u"10"_s}));
    EXPECT_EQ(Column(items, "Name"), (QStringList{u"建筑工程"_s, u"土方工程"_s, u"开挖"_s, u"土方开挖"_s, u"人工挖土"_s}));
    EXPECT_EQ(items[3]["UID"].toString(), v1);
    // An empty Variable identifies nothing: the norm is a row of its own.
    EXPECT_NE(items[4]["UID"].toString(), unnamed);
    EXPECT_TRUE(IsGuid(items[4]["UID"]));
    EXPECT_EQ(items[3]["Quantity"].toDouble(), 100.0);
    // Labor and Machine are the file's own 1 and 2 here, not the control rates 3 and 4, because
    // hasBRate is off by default.
    EXPECT_EQ(items[3]["Labor"].toDouble(), 1.0);
    EXPECT_EQ(items[3]["Machine"].toDouble(), 2.0);
    EXPECT_EQ(items[3]["BRate"].toDouble(), 3.0);
    EXPECT_EQ(items[3]["Mainflag"].toBool(), true);
    EXPECT_EQ(items[3]["RateClass"].toInt(), 2);
    EXPECT_EQ(items[3]["DEID"].toInt(), 0); // not an integer: 0
    EXPECT_FALSE(items[4]["Quantity"].isValid()); // empty number: NULL
    EXPECT_EQ(items[4]["DEID"].toInt(), 7);

    // The bill item's composition from ListTable, the norm's from NormTable, both under the owner's Handle.
    const int item = items[3]["Handle"].toInt(), norm = items[4]["Handle"].toInt();
    const QList<Row> listResources = Rows("JZBF_DEHL", u"PHandle =%1"_s.arg(item));
    ASSERT_EQ(listResources.size(), 1);
    // The ListResourceItem has just a code, a quantity and a limit. Name, unit, order code, type
    // and price are filled in from the ResourceSumItem with the same code, C001.
    EXPECT_EQ(listResources[0]["Name"].toString(), u"水泥"_s); // from the resource summary
    EXPECT_EQ(listResources[0]["OrdCode"].toString(), u"R1"_s);
    EXPECT_EQ(listResources[0]["ResourceType"].toString(), u"2"_s);
    EXPECT_EQ(listResources[0]["Price"].toDouble(), 400.0);
    // The summary says 420 for C001 and the item 430.
    EXPECT_EQ(listResources[0]["LimitedPrice"].toDouble(), 430.0); // its own limit wins
    EXPECT_EQ(listResources[0]["Quantity"].toDouble(), 2.0);
    // Both tables draw on one Handle sequence, and a composition is written straight after its
    // owner. Its Handle therefore lies between the owner's and that of the next item.
    EXPECT_GT(listResources[0]["Handle"].toInt(), item);
    EXPECT_LT(listResources[0]["Handle"].toInt(), norm);

    const QList<Row> normResources = Rows("JZBF_DEHL", u"PHandle =%1"_s.arg(norm));
    ASSERT_EQ(normResources.size(), 2);
    // This NormResourceItem gives no limit, so the 420 of the summary is used, unlike the bill
    // item's 430 above.
    EXPECT_EQ(normResources[0]["LimitedPrice"].toDouble(), 420.0);
    EXPECT_EQ(normResources[0]["Remark"].toString(), u"n"_s);
    // A resource the summary lacks: no names, prices 0.
    EXPECT_EQ(normResources[1]["Code"].toString(), u"ZZZ"_s);
    EXPECT_EQ(normResources[1]["Name"].toString() + normResources[1]["Unit"].toString(), QString());
    EXPECT_EQ(normResources[1]["Price"].toDouble(), 0.0);
    EXPECT_EQ(normResources[1]["LimitedPrice"].toDouble(), 0.0);
    const QList<Row> fees = Rows("JZBF_DEQF", u"PHandle =%1"_s.arg(norm));
    ASSERT_EQ(fees.size(), 1);
    EXPECT_EQ(fees[0]["Name"].toString() + fees[0]["Formula"].toString(), u"直接费A*B"_s);
    EXPECT_EQ(fees[0]["FeeID"].toInt(), 3);
    // Without a condition the count is still one: the bill item brought no fee rows.
    EXPECT_EQ(Rows("JZBF_DEQF").size(), 1);
    // Other sections go to their own tables; an empty section writes nothing.
    EXPECT_EQ(Column(Rows("JSBF"), "Type"), QStringList{u"1"_s});
    EXPECT_TRUE(Rows("JDBF").isEmpty());
    EXPECT_TRUE(Rows("CSXM").isEmpty());
}

// With the option on, Labor takes BRate (1 becomes 3) and Machine takes BEquipmentRate (2 becomes
// 4), while the control rate column keeps its value.
TEST_F(UnionRun, HasBRateTakesLaborAndMachineFromTheControlRates) {
    ASSERT_FALSE(Run(kPricedFile, false, {.hasBRate = true}));
    // Index 3 is the bill item, after the three titles.
    const Row item = Rows("JZBF")[3];
    EXPECT_EQ(item["Labor"].toDouble(), 3.0);
    EXPECT_EQ(item["Machine"].toDouble(), 4.0);
    EXPECT_EQ(item["BEquipmentRate"].toDouble(), 4.0);
}

// Other items, cost items, supplied materials and machines are matched by name, main materials by
// code. The two project rows with an empty key are there to show that an empty key matches
// nothing.
TEST_F(UnionRun, OtherTablesFindIdentitiesByTheirKeys) {
    const QString other = AddRow(TableId::QTXM, {{"项目名称", u"暂列金额"_s}});
    const QString otherUnnamed = AddRow(TableId::QTXM, {{"项目名称", QString()}});
    const QString cost = AddRow(TableId::GCHZ, {{"项目名称", u"建筑工程"_s}});
    const QString material = AddRow(TableId::ZYCL, {{"编码", u"C001"_s}});
    const QString materialUncoded = AddRow(TableId::ZYCL, {{"编码", QString()}});
    const QString supplied = AddRow(TableId::JGCL, {{"材料名称", u"水泥"_s}});
    const QString machine = AddRow(TableId::JGJX, {{"机械名称", u"挖掘机"_s}});
    ASSERT_FALSE(Run(kPricedFile));

    struct Case {
        const char* table;
        int row;
        QString project; // the identity expected, or empty for a new one
        QString notThis; // an identity the row must not take
    } cases[] = {
        {"QTXM", 0, other, {}},     {"QTXM", 1, {}, otherUnnamed}, {"GCHZ", 0, cost, {}},
        {"GCHZ", 1, {}, {}},        {"ZYCL", 0, material, {}},     {"ZYCL", 1, {}, materialUncoded},
        {"JGCL", 0, supplied, {}},  {"JGCL", 1, {}, {}},           {"JGJX", 0, machine, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " row " + std::to_string(c.row));
        const QList<Row> rows = Rows(c.table);
        // Stops the test before the index below could run past the end of a short list.
        ASSERT_GT(rows.size(), c.row);
        const QString uid = rows[c.row]["UID"].toString();
        EXPECT_TRUE(IsGuid(uid));
        if (!c.project.isEmpty()) {
            EXPECT_EQ(uid, c.project);
        } else {
            EXPECT_NE(uid, c.notThis);
        }
    }
    // Rows of tables without a key always get new identities, all different.
    QSet<QString> uids;
    for (const char* t : {"FLSZ", "CJHZ", "PHB", "PHB_CL", "JXTB", "JXTB_CL", "FDJ", "SSL", "RGYS"})
        for (const Row& r : Rows(t))
            uids.insert(r["UID"].toString());
    // One row for each of the first eight tables and three for RGYS, 11 in all. CJHZ, PHB and FDJ
    // count one each because their other items are dropped by the store.
    EXPECT_EQ(uids.size(), 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 3);
}

TEST_F(UnionRun, FlatAndLevelTablesTakeTheirColumnsAsTheFormatNamesThem) {
    ASSERT_FALSE(Run(kPricedFile));
    // Levels: the attribute when present, else the depth below the section.
    const QList<Row> other = Rows("QTXM");
    // The outer item says Level 0; the inner one says nothing and gets its depth, 1. Depth counts
    // from 0 here, whereas the Type of the priced titles starts at 1.
    EXPECT_EQ(Column(other, "iLevel"), (QStringList{u"0"_s, u"1"_s}));
    // The quantity of this table is text, so the unit written into it survives.
    EXPECT_EQ(other[0]["Quantity"].toString(), u"1项"_s);
    EXPECT_EQ(other[0]["Variable"].toString(), u"YSST_QTXM_YLJ"_s);
    // Any element under the summary is an item.
    EXPECT_EQ(Column(Rows("GCHZ"), "iLevel"), (QStringList{u"3"_s, u"0"_s}));
    EXPECT_EQ(Column(Rows("GCHZ"), "Total"), (QStringList{u"1250"_s, u"9999.5"_s}));
    // Main materials, owner-supplied materials and machines are numbered by position.
    EXPECT_EQ(Column(Rows("ZYCL"), "OrdCode"), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(Column(Rows("JGCL"), "OrdCode"), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_EQ(Column(Rows("JGJX"), "OrdCode"), QStringList{u"1"_s});
    const Row supplied = Rows("JGCL")[0];
    // Price goes to YSPrice and SupplyPrice to the column of its own name; the two are easy to
    // swap.
    EXPECT_EQ(supplied["YSPrice"].toDouble(), 380.0);
    EXPECT_EQ(supplied["SupplyPrice"].toDouble(), 390.0);
    EXPECT_EQ(supplied["SupplyCondition"].toString(), u"送到工地"_s);
    EXPECT_EQ(Rows("FLSZ")[0]["MeasuresFee"].toDouble(), 2.5);
    // An empty fee is stored as NULL and the row is kept, in contrast to the tables in the next
    // test, where an empty number costs the whole row.
    EXPECT_FALSE(Rows("FLSZ")[0]["IndirectFee"].isValid());
    const Row sum = Rows("CJHZ")[0];
    EXPECT_EQ(sum["ResourceMark"].toBool(), true);
    EXPECT_EQ(sum["ResourceType"].toInt(), 2);
    // The resource summary keeps the order code of the file, unlike the tables numbered by
    // position.
    EXPECT_EQ(sum["OrdCode"].toString(), u"R1"_s);
    // The staging column is spelled Fomulas while the file's attribute is Formulas, so the mapping
    // cannot go by equal names.
    EXPECT_EQ(Rows("FDJ")[0]["Fomulas"].toString(), u"a+b"_s);
    EXPECT_EQ(Rows("SSL")[0]["Fomulas"].toString(), u"x*y"_s);
    EXPECT_EQ(Rows("SSL")[0]["Ratio"].toDouble(), 1.1);
    EXPECT_EQ(Rows("PHB_CL")[0]["MaterialsBC"].toDouble(), 1.0);
    EXPECT_EQ(Rows("JXTB_CL")[0]["LimitedPrice"].toDouble(), 8.0);
    EXPECT_EQ(Rows("JXTB")[0]["Mark"].toInt(), 1);
    // The labour budget: every item followed by its own children.
    EXPECT_EQ(Column(Rows("RGYS"), "Name"), (QStringList{u"工长"_s, u"高级工"_s, u"普工"_s}));
    // 普工 has no dj attribute and gives an empty text; it does not take over the value of the item
    // before it.
    EXPECT_EQ(Column(Rows("RGYS"), "Dj"), (QStringList{u"甲"_s, u"乙"_s, QString()}));
    // Nothing writes the project and sporadic-work tables.
    EXPECT_TRUE(Rows("Project").isEmpty());
    EXPECT_TRUE(Rows("LXXM").isEmpty());
}

// A refused row is logged and skipped, and the run still counts as successful, so Run returns no
// error.
TEST_F(UnionRun, ValuesTheStoreCannotTakeDropTheirRowWithOneLogLine) {
    ASSERT_FALSE(Run(kPricedFile));
    // Wind prices whose total is empty or no number; a summary item without quantity; a mix whose
    // pebble share is empty. The rows around them stay.
    EXPECT_EQ(Column(Rows("FDJ"), "Code"), QStringList{u"1"_s});
    EXPECT_EQ(Column(Rows("CJHZ"), "Code"), QStringList{u"C001"_s});
    EXPECT_EQ(Column(Rows("PHB"), "Code"), QStringList{u"P1"_s});
    EXPECT_EQ(Rows("PHB")[0]["Pebble"].toDouble(), 0.8);
    EXPECT_EQ(Rows("PHB")[0]["ConcreteBC"].toDouble(), 1.5);
    const QStringList log = LogLines();
    // Two wind prices, one summary item and one mix: 2 + 1 + 1 = 4 lines, one for each lost row.
    EXPECT_EQ(log.size(), 4) << log.join(u'\n').toStdString();
    for (const QString& line : log)
        EXPECT_TRUE(line.startsWith(u"ExcuteSQL: "_s)) << line.toStdString();
}

// Tendering switches off the project check only; the region and the attribute nodes are checked in
// both modes. Regions are compared as they are, so two missing ones agree, while a file without a
// region fails against a configured 330000. Missing nodes raise a plain Error, the mismatches an
// EImportException.
TEST_F(UnionRun, FilesOfAnotherProjectOrRegionAreRejected) {
    struct Case {
        const char* name;
        bool tendering;
        QString projectGuid;
        const char* configIni;
        // Empty means the file is used unchanged. Where a tag is renamed, the pattern
        // "AttributeTable>" fits both the opening and the closing tag, so the XML stays well
        // formed.
        const char* replace; // attribute text of the file to replace
        const char* with;
        bool importException;
        QString message; // empty: accepted
    } cases[] = {
        {"same project and region", false, kProjectGuid, "[Other]\r\nArea=330000\r\n", "", "", false, {}},
        {"other project, bidding", false, u"{00000000-0000-0000-0000-000000000001}"_s, "[Other]\r\nArea=330000\r\n", "",
         "", true, u"组价文件与招标清单不符，无法导入。"_s},
        {"other project, tendering", true, u"{00000000-0000-0000-0000-000000000001}"_s,
         "[Other]\r\nArea=330000\r\n", "", "", false, {}},
        {"guid compared as text", false, kProjectGuid.toLower(), "[Other]\r\nArea=330000\r\n", "", "", true,
         u"组价文件与招标清单不符，无法导入。"_s},
        {"other region", false, kProjectGuid, "[Other]\r\nArea=110000\r\n", "", "", true,
         u"请使用对应地区的文件导入！"_s},
        {"other region, tendering too", true, kProjectGuid, "[Other]\r\nArea=110000\r\n", "", "", true,
         u"请使用对应地区的文件导入！"_s},
        {"no region anywhere", false, kProjectGuid, "", R"( Area="330000")", "", false, {}},
        {"no region in the file", false, kProjectGuid, "[Other]\r\nArea=330000\r\n", R"( Area="330000")", "", true,
         u"请使用对应地区的文件导入！"_s},
        {"no attribute item", true, kProjectGuid, "[Other]\r\nArea=330000\r\n",
         R"(<AttributeItem SerialNumber="LOCK-7" Version="2.0" SNName="注册用户甲" Basis="2018" GUID="{6F9619FF-8B86-D011-B42D-00C04FC964FF}" Area="330000" Mode="0"/>)",
         "", false, u"节点丢失，无法导入！"_s},
        {"no attribute table", true, kProjectGuid, "[Other]\r\nArea=330000\r\n", "AttributeTable>", "Attributes>",
         false, u"节点丢失，无法导入！"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows from case to case, and the check at the end of the loop expects exactly
        // one line.
        QFile::remove(dir_.file(u"RUVOLog.txt"_s));
        WriteIni(u"Config.ini"_s, c.configIni);
        // Run hands this value both to the provider and to the conversion, so it stands for the
        // project the user has open.
        attrs_.ProjectGuid = c.projectGuid;
        QByteArray xml = kPricedFile;
        if (*c.replace)
            xml.replace(c.replace, c.with);
        const auto error = Run(xml.constData(), c.tendering);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(error) << (error ? error->second.toStdString() : std::string());
            // The full set of priced rows shows that the run went past its first step.
            EXPECT_EQ(Rows("JZBF").size(), 5);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->first, c.importException);
        EXPECT_EQ(error->second, c.message);
        // The run stopped in its first step: nothing but basic information was written.
        EXPECT_EQ(Rows("JBXX").size(), 3);
        EXPECT_TRUE(Rows("JZBF").isEmpty());
        EXPECT_TRUE(Rows("FLSZ").isEmpty());
        // One line for the whole run also shows that the later tables were not tried, since the
        // items their store refuses would have added lines of their own.
        EXPECT_EQ(LogLines(), QStringList{u"Union: "_s + c.message});
    }
}

TEST_F(UnionRun, AttributeNamesInLowerCaseGiveTheSameStaging) {
    // Every staging value but the GUIDs a run makes afresh, table by table in Handle order.
    auto staging = [&] {
        QStringList all;
        for (const StagingTable& t : StagingTables())
            for (const Row& r : Rows(t.name.toLatin1().constData()))
                for (const StagingColumn& c : t.columns)
                    if (c.type != StagingType::Guid)
                        all << t.name + u'.' + c.name + u'=' + (r[c.name.toLatin1().constData()].isNull() ? u"null"_s : r[c.name.toLatin1().constData()].toString());
        return all;
    };
    // An item without a project row leaves a blank staging row. With this one planted, the first
    // item's values appear in the dump, so the Variable lookup is compared as well.
    AddRow(TableId::JBXX, {{"引用号", u"JBXX_GCSX_GCMC"_s}, {"项目名称", u"工程名称"_s}});
    // A title with an empty quantity.
    const QString file = QString::fromUtf8(kPricedFile)
                             .replace(u"<ConstrucTitle Name=\"开挖\" Variable=\"T2\">"_s,
                                      u"<ConstrucTitle Name=\"开挖\" Variable=\"T2\" Quantity=\"\">"_s);
    // Proves that the replacement found its text.
    ASSERT_NE(file, QString::fromUtf8(kPricedFile));
    ASSERT_FALSE(Run(file.toUtf8().constData()));
    const QStringList upper = staging();
    // Guards against comparing two nearly empty dumps, which would be equal without showing
    // anything.
    ASSERT_GT(upper.size(), 300);
    // It is stored empty, not as 0.
    const QList<Row> titles = Rows("JZBF", u"Type = 3"_s);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_TRUE(titles[0]["Quantity"].isNull());

    // Still the text with its mixed case; the lower-case copy is built in out.
    const QString& lower = file;
    // A space, letters and an equals sign: that fits attribute names but not element names, which
    // have to keep their case.
    static const QRegularExpression attribute(u"( [A-Za-z]+)="_s);
    QString out;
    qsizetype from = 0;
    // Text between two matches is copied as it is and only the captured name is lowered, so '
    // OrdCode="R1"' becomes ' ordcode="R1"' with its value untouched. from points just behind the
    // last name copied.
    for (auto it = attribute.globalMatch(lower); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += lower.mid(from, m.capturedStart(1) - from) + m.captured(1).toLower();
        from = m.capturedEnd(1);
    }
    // Everything after the last attribute name, including its value and the closing tags.
    out += lower.mid(from);
    ASSERT_NE(out, lower);
    ASSERT_TRUE(out.contains(u"quantity=\"\""_s));
    ASSERT_FALSE(Run(out.toUtf8().constData()));
    // The second Run replaced the staging file, so this dump holds its rows alone.
    EXPECT_EQ(staging(), upper);
}

TEST_F(UnionRun, MissingSectionsEndTheRunInTheirStep) {
    struct Case {
        // The three cases follow the order of the steps: basic information, rates, priced trees
        // and cost summary, then resources. A null table means the run stopped before anything was
        // written.
        const char* section;
        const char* table; // the last table written before the run stopped
    } cases[] = {{"BasicInforTable", nullptr}, {"ConstructionTable", "FLSZ"}, {"ResourceTable", "GCHZ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        QByteArray xml = kPricedFile;
        // Both tags are renamed to keep the XML well formed, so the run fails on the missing
        // section and not while reading the file.
        xml.replace(QByteArray(QByteArray("<") + c.section + ">"), "<Renamed>").replace(QByteArray(QByteArray("</") + c.section + ">"),
                                                                            "</Renamed>");
        const auto error = Run(xml.constData());
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->first);
        EXPECT_TRUE(error->second.contains(QString::fromLatin1(c.section))) << error->second.toStdString();
        // Basic information is written by the first step, so it is empty only when its own section
        // is the missing one.
        EXPECT_EQ(Rows("JBXX").isEmpty(), c.table == nullptr);
        if (c.table) {
            EXPECT_FALSE(Rows(c.table).isEmpty());
        }
        // The labour budget lies inside ResourceTable, so none of the three runs gets that far.
        EXPECT_TRUE(Rows("RGYS").isEmpty());
    }
    // Sub-sections and the composition sections may be missing.
    QByteArray xml = kPricedFile;
    xml.replace("NormTable>", "NoNorms>").replace("<ConstrucTable>", "<Other>").replace("</ConstrucTable>", "</Other>");
    ASSERT_FALSE(Run(xml.constData()));
    EXPECT_TRUE(Rows("JZBF").isEmpty());
    // ListTable is still in the file, but with no priced rows its composition has no owner to go
    // under.
    EXPECT_TRUE(Rows("JZBF_DEHL").isEmpty());
}

// In real-name mode the bidder is the SNName of the AttributeItem, and only when bidding; when
// tendering no bidder row is written at all.
TEST_F(UnionRun, RealNameModeTakesTheBidderFromTheBudgetSoftware) {
    const QString bidder = AddRow(TableId::JBXX, {{"引用号", u"JBXX_TB_TBR"_s}, {"项目名称", u"投标人"_s}, {"备注", u"b"_s}});
    WriteIni(u"RUVO.ini"_s, "[实名制]\r\n是否实名制=1\r\n");
    for (bool tendering : {false, true}) {
        SCOPED_TRACE(tendering ? "tendering" : "bidding");
        ASSERT_FALSE(Run(kPricedFile, tendering));
        // Picked by Variable and not by index, because the bidder's row moves when the mode is on.
        QList<Row> bidderRows;
        for (const Row& r : Rows("JBXX"))
            if (r["Variable"].toString() == u"JBXX_TB_TBR"_s)
                bidderRows << r;
        if (tendering) {
            EXPECT_TRUE(bidderRows.isEmpty());
            continue;
        }
        // The file's own bidder item is left out; the registered name takes its place.
        ASSERT_EQ(bidderRows.size(), 1);
        EXPECT_EQ(bidderRows[0]["Content"].toString(), u"注册用户甲"_s);
        EXPECT_EQ(bidderRows[0]["UID"].toString(), bidder);
        // Name and remark come from the project row; the software supplies the content alone.
        EXPECT_EQ(bidderRows[0]["Name"].toString() + bidderRows[0]["Remark"].toString(), u"投标人b"_s);
        // The row is added after the file's attributes, at the very end, and not in the second
        // place where the file lists its bidder.
        EXPECT_EQ(Rows("JBXX").constLast()["Variable"].toString(), u"JBXX_TB_TBR"_s);
    }
    // Off again: the file's bidder is taken as it stands.
    WriteIni(u"RUVO.ini"_s, "[实名制]\r\n是否实名制=0\r\n");
    ASSERT_FALSE(Run(kPricedFile));
    // Back in second place, as in the file.
    EXPECT_EQ(Rows("JBXX")[1]["UID"].toString(), bidder);
    EXPECT_EQ(Rows("JBXX")[1]["Content"].toString(), u"文件里的公司"_s);
}

// The first and the third item now carry the same Variable. Both rows are written, each with its
// own content, so a UID need not be unique within the table.
TEST_F(UnionRun, DuplicateVariablesShareTheProjectRowsIdentity) {
    const QString name = AddRow(TableId::JBXX, {{"引用号", u"JBXX_GCSX_GCMC"_s}});
    QByteArray xml = kPricedFile;
    xml.replace(R"(Variable="NOT_IN_PROJECT")", R"(Variable="JBXX_GCSX_GCMC")");
    ASSERT_FALSE(Run(xml.constData()));
    const QList<Row> rows = Rows("JBXX");
    EXPECT_EQ(rows[0]["UID"].toString(), name);
    EXPECT_EQ(rows[2]["UID"].toString(), name);
    EXPECT_EQ(rows[2]["Content"].toString(), u"x"_s);
}

TEST_F(UnionRun, UnreadableFilesAreRefusedBeforeAnythingIsWritten) {
    // AttributeTable is never closed, so this is not well-formed XML.
    const auto error = Run("<Project><AttributeTable></Project>");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->first);
    // The table can be queried because Run creates the tables before it reads the file.
    EXPECT_TRUE(Rows("JBXX").isEmpty());
    EXPECT_FALSE(QFile::exists(dir_.file(u"RUVOLog.txt"_s))); // a reading failure is not the run's
}

// The GUIDs the staging rows get: random ones of version 4, never twice, also not in a forked child
// (whose generator would otherwise go on where its parent's is).
TEST(NewGuid, RandomVersionFourAndNeverTwice) {
    std::set<QString> seen;
    for (int i = 0; i < 200000; ++i) {
        const QString text = ruvo::GuidToString(ruvo::NewGuid());
        // insert reports false in second when the text is already in the set, so the test stops at
        // the first repeat.
        ASSERT_TRUE(seen.insert(text).second) << text.toStdString();
        if (i < 100) {
            const QUuid id = QUuid::fromString(text);
            EXPECT_EQ(id.version(), QUuid::Random) << text.toStdString();
            EXPECT_EQ(id.variant(), QUuid::DCE) << text.toStdString();
        }
    }
    // Opened before the fork so that parent and child share it; the child's GUID has no other way
    // back.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child draws one GUID, sends its raw bytes and leaves through _exit. That skips the exit
    // handlers and the flushing of buffers copied from the parent, so the child adds nothing to
    // the test's output.
    if (pid == 0) {
        const ruvo::TGuid g = ruvo::NewGuid();
        (void)!::write(fds[1], g.data(), g.size());
        ::_exit(0);
    }
    // Drawn after the fork as well. If the child had merely inherited the generator's state, both
    // processes would get the same next value here.
    const ruvo::TGuid mine = ruvo::NewGuid();
    ruvo::TGuid child{};
    // Blocks until the child has written, so no other synchronisation is needed.
    ASSERT_EQ(::read(fds[0], child.data(), child.size()), ssize_t(child.size()));
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_NE(mine, child);
    // The child must not repeat any of the 200000 values drawn before the fork either.
    EXPECT_EQ(seen.count(ruvo::GuidToString(child)), 0u);
}
