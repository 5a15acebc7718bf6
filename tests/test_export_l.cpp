// The ExportL export: a real project written as a standard interface file through the program's
// provider, by the built libRUVO.so, and read back by the interface reader; the BOQ and level trees,
// the switches of RUVO.ini, and failures handed back instead of being reported as success.

#include "data_provider.h"
#include "export_l.h"
#include "gbk_codec.h"
#include "interface_xml_reader.h"
#include "program_folder.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <gtest/gtest.h>

using namespace ruvo;
using namespace Qt::StringLiterals;

namespace {

using Fields = std::initializer_list<std::pair<const char*, QVariant>>;

// Each test gets its own scratch folder, which serves as the program folder, and its own project.
// Tests fill tables with Add, then either run the real library through Export or build the
// document in memory through Document, and look at the file, the document or the log.
class ExportLTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder is named twice, by environment variable and by call, and both point
        // to the scratch folder. The settings files and RUVOLog.txt are thus those of the current
        // test.
        qputenv("RUVO_HOME", QFile::encodeName(dir_.path()));
        SetProgramFolderForTests(dir_.path());
        // The area code set here is expected back as the Area attribute of the exported file.
        WriteText(u"Config.ini"_s, "[Other]\r\nArea=510000\r\n");
        attrs_.ProjectGuid = u"{A1B2C3D4-0000-1111-2222-333344445555}"_s;
        attrs_.Basis = u"2018"_s;
    }
    // The environment variable and the program folder belong to the whole process, so they are
    // reset here; otherwise the next test would start with a folder that is already deleted.
    void TearDown() override {
        library_.unload();
        SetProgramFolderForTests({});
        qunsetenv("RUVO_HOME");
    }

    // Test texts are written in UTF-8 in this source but stored as GBK, the encoding in which the
    // settings files are written and the log is read back.
    void WriteText(const QString& name, const char* text) {
        test::WriteBytes(dir_.file(name), gbk::Encode(QString::fromUtf8(text)));
    }

    // Adds one row and sets the named fields, choosing the setter by the kind of the field and not
    // by the type of the value. The same caption can differ between tables: 数量 takes 100 in one
    // and the text 1项 in another. Fields not named stay without a value, which several checks rely
    // on.
    void Add(TableId table, Fields fields) {
        TDataList& list = *project_.List(table);
        TDataItem* row = list.Items(list.Add());
        for (const auto& [caption, value] : fields) {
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
    }

    // ExportL of the built library, called as a host would.
    TBoundaryError Export(const QString& path) {
        // Loaded on the first export of a test and reused by its later ones; TearDown unloads it.
        if (!library_.isLoaded()) {
            library_.setFileName(QStringLiteral(RUVO_BIN_DIR "/libRUVO.so"));
            EXPECT_TRUE(library_.load()) << library_.errorString().toStdString();
        }
        auto exportL = reinterpret_cast<TExportLFunc>(library_.resolve("ExportL"));
        TBoundaryError error;
        if (!exportL)
            return error;
        // The object counts its references, so it lives on the heap and is never deleted here. The
        // reference taken now is that of the host; if the library kept one of its own after
        // returning, the Release below would not give 0.
        auto* push = new TDataPush(project_, attrs_);
        push->AddRef();
        exportL(push, path, &error);
        EXPECT_EQ(push->Release(), 0u);
        return error;
    }

    // The document as the export makes it, without the library.
    InterfaceDocument Document(const TExportOptions& options = {}) {
        // Lives on the stack and outlasts the job, so the provider stays backed until the document
        // is made.
        TDataPush push(project_, attrs_);
        IDataProvider* provider = nullptr;
        EXPECT_TRUE(push.GetProvider(&provider));
        TExport job(provider, {}, options);
        // The reference from GetProvider is given back before the document is made, so the job has
        // to get along without it.
        provider->Release();
        return job.MakeDocument();
    }

    // The lines of the log, or an empty list when no log was written.
    QStringList LogLines() const {
        if (!QFile::exists(dir_.file(u"RUVOLog.txt"_s)))
            return {};
        QStringList lines = gbk::Decode(test::ReadBytes(dir_.file(u"RUVOLog.txt"_s))).split(u"\r\n"_s, Qt::SkipEmptyParts);
        // Drops the first 21 characters of each line, so that tests compare the message alone and
        // not what the log puts before it.
        for (QString& l : lines)
            l = l.mid(21);
        return lines;
    }

    void FillProject() {
        // The ampersand and angle brackets here, and the apostrophes in the next row, must be
        // escaped in the XML and come back unchanged. The 引用号 picks out the rows that also feed
        // the Name and Code attributes.
        Add(TableId::JBXX, {{"序号", u"1"_s}, {"项目名称", u"工程名称"_s}, {"内容", u"白马水库 & <二期>"_s}, {"引用号", u"JBXX_GCSX_GCMC"_s}});
        Add(TableId::JBXX, {{"项目名称", u"合同编号"_s}, {"内容", u"HT-2024-'01'"_s}, {"引用号", u"JBXX_GCSX_HTBH"_s}, {"备注", u"r"_s}});
        Add(TableId::FLSZ, {{"序号", u"1"_s}, {"费率名称", u"建筑工程"_s}, {"管理费", 6.5}, {"规费", 1.2}, {"利润", 7}, {"税金", 9}});
        Add(TableId::JZGC, {{"类别", u"1"_s}, {"项目名称", u"建筑工程"_s}, {"变量", u"ROOT"_s}, {"建安合价", 1250}});
        Add(TableId::JZGC, {{"类别", u"2"_s}, {"序号", u"一"_s}, {"项目名称", u"土方工程"_s}, {"变量", u"T1"_s}});
        // Labour, material and machine cost have different values, 3, 4 and 5, so that a change in
        // their assignment on export is noticed. The price limits 15 and 10 serve the test of the
        // control price switch.
        Add(TableId::JZGC, {{"类别", u"8"_s}, {"序号", u"1.1"_s}, {"项目编码", u"500101001001"_s}, {"项目名称", u"土方开挖"_s},
                            {"项目特征", u"一、二类土"_s}, {"单位", u"m3"_s}, {"数量", 100}, {"建安单价", 12.5}, {"建安合价", 1250},
                            {"人工费", 3}, {"材料费", 4}, {"机械费", 5}, {"变量", u"V1"_s}, {"主要清单", true},
                            {"建安单价上限", 15}, {"建安单价下限", 10}, {"计算公式", u"10*10"_s}, {"系数", 1}});
        Add(TableId::CSXM, {{"类别", u"1"_s}, {"项目名称", u"措施项目"_s}});
        // The quantity carries its unit and is text in this table. The row that follows sets no
        // price, which shows how a number without a value is exported.
        Add(TableId::QTXM, {{"序号", u"1"_s}, {"项目名称", u"暂列金额"_s}, {"数量", u"1项"_s}, {"单价", 5}, {"合计", 5}, {"Level", 0}});
        Add(TableId::QTXM, {{"项目名称", u"其中"_s}, {"Level", 1}});
        Add(TableId::GCHZ, {{"项目名称", u"合计"_s}, {"合计", 9999.5}, {"引用号", u"YSST_GCHZ_HJ"_s}, {"Level", 0}});
        Add(TableId::LXXM, {{"项目名称", u"零星人工"_s}, {"型号规格", u"普工"_s}, {"数量", u"3"_s}, {"单价", 80}, {"Level", 0}});
        Add(TableId::ZYCL, {{"序号", u"1"_s}, {"编码", u"C001"_s}, {"材料名称", u"水泥"_s}, {"计量单位", u"t"_s}, {"数量", 3}, {"单价", 400}, {"限价", 420}});
        Add(TableId::CJHZ, {{"编码", u"C001"_s}, {"材料名称", u"水泥"_s}, {"单价", 400}, {"人材机类别", 2}, {"ResourceMark", true}});
        Add(TableId::JGCL, {{"编码", u"J1"_s}, {"材料名称", u"钢筋"_s}, {"供应单价", 4000}, {"预算价", 3900}, {"供应条件", u"送到工地"_s}});
        Add(TableId::JGJX, {{"编码", u"M1"_s}, {"机械名称", u"挖掘机"_s}, {"单价", 800}});
        Add(TableId::PHB, {{"编码", u"P1"_s}, {"混凝土强度", u"C25"_s}, {"水泥", 300}, {"单价", 250}});
        Add(TableId::JXTB, {{"编码", u"JX1"_s}, {"机械名称", u"推土机"_s}, {"合计", 600}, {"人工", 2.5}});
        Add(TableId::FDJ, {{"序号", u"1"_s}, {"名称", u"施工用风"_s}, {"计算公式", u"a+b"_s}, {"合计", 0.15}});
        Add(TableId::SSL, {{"序号", u"S1"_s}, {"名称", u"砂"_s}, {"单价", 50}, {"系数", 1.1}, {"合计", 55}});
        Add(TableId::SSLGX, {{"序号", u"G1"_s}, {"名称", u"筛分"_s}, {"单价组成", u"x*y"_s}, {"单价", 8}});
    }

    // Declared before project_, whose file lies in this folder: members are built in this order
    // and destroyed in reverse, so the folder outlasts the project.
    test::ScratchDir dir_;
    TRVDataBase project_{dir_.file(u"project.dat"_s)};
    TPrjAttri attrs_;
    QLibrary library_;
};

} // namespace

TEST_F(ExportLTest, WrittenFileReadsBackWithTheProjectsRowsAndValues) {
    FillProject();
    // The folder out does not exist yet; the export has to create it.
    const QString path = dir_.file(u"out/招标清单.xml"_s);
    const TBoundaryError error = Export(path);
    ASSERT_FALSE(error.raised) << error.message.toStdString();
    const QByteArray bytes = test::ReadBytes(path);
    // Compared as raw bytes, since the reader would hide a change in the declared encoding, the
    // line ends or the indentation.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project>\r\n  <AttributeTable>\r\n"));
    const InterfaceDocument d = ReadInterfaceXml(path);

    // ASSERT, because the lines below dereference the attributes.
    ASSERT_TRUE(d.attributes);
    EXPECT_EQ(d.attributes->Name, u"白马水库 & <二期>"_s);
    EXPECT_EQ(d.attributes->Code, u"HT-2024-'01'"_s);
    EXPECT_EQ(d.attributes->Version, u"2.0"_s);
    EXPECT_EQ(d.attributes->Basis, u"2018"_s);
    EXPECT_EQ(d.attributes->GUID, attrs_.ProjectGuid);
    EXPECT_EQ(d.attributes->Area, u"510000"_s);
    ASSERT_EQ(d.basicInfor.size(), 2u);
    EXPECT_EQ(d.basicInfor[1].Content, u"HT-2024-'01'"_s);
    EXPECT_EQ(d.basicInfor[1].Remark, u"r"_s);
    EXPECT_TRUE(d.rateSets.empty()); // RUVO.ini missing

    const auto& civil = d.Priced(PricedSectionId::Construc);
    ASSERT_EQ(civil.size(), 3u);
    EXPECT_EQ(civil[0].kind, PricedRowKind::Title);
    EXPECT_EQ(civil[0].Variable, u"JZBF"_s); // the root carries the section's fixed name
    EXPECT_EQ(civil[0].Total, u"1250"_s);
    // Depth in the priced sections counts from 1: root title 1, title below it 2, item below that
    // 3. The level sections further down count from 0.
    EXPECT_EQ(civil[1].depth, 2);
    EXPECT_EQ(civil[1].OrdCode, u"一"_s);
    const PricedRow& item = civil[2];
    EXPECT_EQ(item.kind, PricedRowKind::Item);
    EXPECT_EQ(item.depth, 3);
    EXPECT_EQ(item.Type, u"8"_s);
    // Joined with bars, so one comparison covers five fields and a value that slipped into its
    // neighbour is seen.
    EXPECT_EQ(item.Code + u'|' + item.Name + u'|' + item.Attr + u'|' + item.Unit + u'|' + item.Formulas,
              u"500101001001|土方开挖|一、二类土|m3|10*10"_s);
    EXPECT_EQ(item.Quantity + u'|' + item.Rate + u'|' + item.Total + u'|' + item.Ratio, u"100|12.5|1250|1"_s);
    // Machine carries 材料费 and Material 机械费, both ways.
    EXPECT_EQ(item.Labor + u'|' + item.Machine + u'|' + item.Material, u"3|4|5"_s);
    // This flag is written as True, whereas the flag ResourceMark in the resource list below comes
    // back as -1. The two sections write flags differently.
    EXPECT_EQ(item.Mainflag, u"True"_s);
    EXPECT_EQ(item.ArchitecturePriceUpper + u'|' + item.ArchitecturePriceLower, u"15|10"_s);
    EXPECT_EQ(item.BRate, QString()); // control rates only with the switch
    // A field without a value is written empty on list elements.
    EXPECT_EQ(item.EquipmentRate, QString());
    EXPECT_EQ(d.Priced(PricedSectionId::MeasureProject)[0].Variable, u"LSBF"_s);
    EXPECT_TRUE(d.Priced(PricedSectionId::Metal).empty());

    ASSERT_EQ(d.otherProjects.size(), 2u);
    EXPECT_EQ(d.otherProjects[0].Quantity + u'|' + d.otherProjects[0].Price, u"1项|5"_s);
    EXPECT_EQ(d.otherProjects[1].depth, 1);
    EXPECT_EQ(d.otherProjects[1].Level, u"1"_s);
    // Numbers of the other sections: "0" for a field without a value.
    EXPECT_EQ(d.otherProjects[1].Price, u"0"_s);
    ASSERT_EQ(d.sporadicWork.size(), 1u);
    // Nothing between the two bars: the text field Code has no value and stays empty, unlike
    // numbers of these sections, which become 0.
    EXPECT_EQ(d.sporadicWork[0].Spe + u'|' + d.sporadicWork[0].Code + u'|' + d.sporadicWork[0].Price, u"普工||80"_s);
    EXPECT_EQ(d.costs[0].Total, u"9999.5"_s);
    EXPECT_EQ(d.primaryMaterials[0].LimitedPrice, u"420"_s);
    EXPECT_EQ(d.resourceSums[0].ResourceType + u'|' + d.resourceSums[0].ResourceMark, u"2|-1"_s);
    EXPECT_EQ(d.biddingMaterials[0].SupplyPrice, u"4000"_s);
    EXPECT_EQ(d.biddingMaterials[0].Name, u"钢筋"_s);
    EXPECT_EQ(d.biddingMachines[0].Price, u"800"_s);
    EXPECT_EQ(d.concreteList[0].ConcreteStrength + u'|' + d.concreteList[0].Cement, u"C25|300"_s);
    EXPECT_EQ(d.machineryList[0].Labour + u'|' + d.machineryList[0].Total, u"2.5|600"_s);
    EXPECT_EQ(d.windPrices[0].Name + u'|' + d.windPrices[0].Total, u"施工用风|0.15"_s);
    EXPECT_EQ(d.ballastPrices[0].Ratio + u'|' + d.ballastPrices[0].Total, u"1.1|55"_s);
    EXPECT_EQ(d.ballastList[0].Price, u"8"_s);
    // What the format's reader takes under other names does not come back.
    EXPECT_EQ(d.windPrices[0].Formulas, QString());
    EXPECT_EQ(d.biddingMaterials[0].Price + d.biddingMaterials[0].SupplyConditions, QString());
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(ExportLTest, RuvoIniSwitchesFeeRatesAndControlPrices) {
    FillProject();
    // The switches are independent: one adds fee rate items, the other replaces the price limits
    // of the items by control rates. A missing file behaves like both switches set to 0.
    struct Case {
        const char* name;
        const char* ini; // RUVO.ini, or nullptr for none
        bool rateItems, controlRates;
    } cases[] = {
        {"no RUVO.ini", nullptr, false, false},
        {"fee rates", "[set]\r\nFLSZ_ZY=1\r\n", true, false},
        {"control prices", "[清单控制价]\r\n是否导出清单控制价文件=1\r\n", false, true},
        {"both off", "[set]\r\nFLSZ_ZY=0\r\n[清单控制价]\r\n是否导出清单控制价文件=0\r\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the settings of the previous case; without this the case that has no file would
        // depend on its place in the table.
        QFile::remove(dir_.file(u"RUVO.ini"_s));
        if (c.ini)
            WriteText(u"RUVO.ini"_s, c.ini);
        const QString path = dir_.file(u"x.xml"_s);
        ASSERT_FALSE(Export(path).raised);
        const QString text = gbk::Decode(test::ReadBytes(path));
        // The space after the name matters: it matches an item with attributes and not some longer
        // element name.
        EXPECT_EQ(text.contains(u"<RateSetBBItem "_s), c.rateItems);
        EXPECT_TRUE(text.contains(u"<RateSetBBTable"_s)); // the section is always there
        // With control prices on, 15, the upper limit of the item, appears as BRate and the two
        // limit attributes are gone. With the switch off it is the other way round, as the next
        // check shows.
        EXPECT_EQ(text.contains(u" BRate=\"15\" BEquipmentRate=\"\""_s), c.controlRates);
        EXPECT_EQ(text.contains(u" ArchitecturePriceUpper=\"15\" ArchitecturePriceLower=\"10\""_s), !c.controlRates);
        const InterfaceDocument d = ReadInterfaceXml(path);
        if (c.rateItems) {
            ASSERT_EQ(d.rateSets.size(), 1u);
            // The fee rates come back under other names: 管理费 6.5 as MeasuresFee and 规费 1.2 as
            // IndirectFee.
            EXPECT_EQ(d.rateSets[0].MeasuresFee + u'|' + d.rateSets[0].IndirectFee, u"6.5|1.2"_s);
        }
    }
}

TEST_F(ExportLTest, BoqRowsNestByTheirTypes) {
    // Type of each row, in table order, and where the export puts it ("-" for left out).
    struct Step {
        const char* type;
        const char* name;
    };
    const Step steps[] = {
        {"8", "item before any title"}, // no title yet
        {"1", "A"},
        {"3", "three without a two"}, // no title of the level above
        {"8", "item under nothing"},  // the last title was left out
        {"2", "B"},
        {"8", "item of B"},
        {"3", "C"},
        {"10", "norm of C"},
        {"2", "D"},
        {"4", "four"}, // under the latest title of level 3, which is C
        {"x", "no type"},
        {"1", "E"},
    };
    for (const Step& s : steps)
        Add(TableId::JZGC, {{"类别", QString::fromLatin1(s.type)}, {"项目名称", QString::fromUtf8(s.name)}});
    // Made in memory first, so that an error in the nesting is told apart from one in writing or
    // reading the file.
    const InterfaceDocument doc = Document();
    const auto& rows = doc.Priced(PricedSectionId::Construc);
    QStringList got;
    // T or L for title or leaf, then the depth, then the name.
    for (const PricedRow& r : rows)
        got << (r.kind == PricedRowKind::Title ? u"T"_s : u"L"_s) + QString::number(r.depth) + u':' + r.Name;
    // An item goes one level below the latest title. The 3 that follows A has no title of level 2
    // above it, so it is left out together with the item after it. The row of type 4 comes after D
    // but hangs under C, the latest title of level 3, and is therefore listed before D.
    EXPECT_EQ(got, (QStringList{u"T1:A"_s, u"T2:B"_s, u"L3:item of B"_s, u"T3:C"_s, u"L4:norm of C"_s, u"T4:four"_s,
                                u"L5:no type"_s, u"T2:D"_s, u"T1:E"_s}));
    // The written file holds the same tree.
    const QString path = dir_.file(u"boq.xml"_s);
    ASSERT_FALSE(Export(path).raised);
    EXPECT_EQ(ReadInterfaceXml(path).Priced(PricedSectionId::Construc).size(), rows.size());
}

TEST_F(ExportLTest, LevelRowsNestUnderTheNearestLowerLevel) {
    // The Level values of the rows in table order, and the depths the export has to give them.
    // Depth is the place in the tree and not the Level itself: in the last case the first row has
    // Level 1 but nothing lower before it, so its depth is 0, and both rows of Level 3 become
    // children of the 0 before them.
    struct Case {
        std::vector<int> levels;
        std::vector<int> depths;
    } cases[] = {
        {{0, 1, 1, 2, 0}, {0, 1, 1, 2, 0}},
        {{0, 2, 1}, {0, 1, 1}}, // a level no open item has: under the nearest lower one
        {{1, 0, 3, 3}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        // The project is shared by the cases of this test, so the rows of the previous case have
        // to go first.
        project_.List(TableId::GCHZ)->Clear();
        for (int level : c.levels)
            Add(TableId::GCHZ, {{"项目名称", QStringLiteral("L%1").arg(level)}, {"Level", level}});
        std::vector<int> depths;
        for (const LevelRow& r : Document().costs)
            depths.push_back(r.depth);
        EXPECT_EQ(depths, c.depths);
    }
}

TEST_F(ExportLTest, FailuresAreLoggedAndHandedBackWithoutAFile) {
    FillProject();
    // The target's folder cannot be made: a plain file stands in its way.
    WriteText(u"blocker"_s, "x");
    const QString path = dir_.file(u"blocker/out.xml"_s);
    TBoundaryError error = Export(path);
    // The failure comes back in the error object as data; no exception crosses the library
    // boundary.
    EXPECT_TRUE(error.raised);
    EXPECT_EQ(error.kind, u"Exception"_s);
    EXPECT_TRUE(error.message.contains(path)) << error.message.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // Exactly one line, so a failure is not logged again on its way out. It carries the same text
    // as the error handed back.
    ASSERT_EQ(LogLines().size(), 1);
    EXPECT_EQ(LogLines()[0], u"Build: "_s + error.message);

    // An empty path: the project is read, nothing saved, nothing logged.
    QFile::remove(dir_.file(u"RUVOLog.txt"_s));
    // The log was deleted just before, so an empty list here speaks for this run alone.
    error = Export(QString());
    EXPECT_FALSE(error.raised);
    EXPECT_TRUE(LogLines().isEmpty());

    const QString existing = dir_.file(u"old.xml"_s);
    WriteText(u"old.xml"_s, "old");
    // An existing file is replaced by a successful export.
    ASSERT_FALSE(Export(existing).raised);
    EXPECT_TRUE(test::ReadBytes(existing).startsWith("<?xml"));
    // No hidden file named after the target is left beside it once the export is done.
    EXPECT_EQ(QDir(dir_.path()).entryList({u".old.xml*"_s}, QDir::Files | QDir::Hidden), QStringList());
}
