// Standard interface data through ruvo-cli: a tender's BOQ file taken into a tender, the tender handed
// to a bidder, the bidder's priced file imported, exported again and sealed.

// The interface files of these tests are written with plain literals.
#undef QT_NO_CAST_FROM_ASCII

#include "gbk_codec.h"
#include "support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Takes interface files through the chain of a tender by running the tool, and looks at the
// resulting projects only through what the tool dumps, exports, checks or unpacks. The CliImport
// fixture gives each test a scratch folder and a program folder that holds just libRUVO.so; tests
// that need rules, templates or settings copy them in first. Inside a test the steps build on each
// other: new makes the project, import fills it, make-edf wraps it, and new for the bidder starts
// from that. This GUID ties the files together: a priced file is taken when it carries the GUID of
// the tender's BOQ file.
const QString kGuid = "{11111111-2222-3333-4444-555555555555}";

// Wraps a body and its project attributes into a complete file and encodes it as a whole, to match
// the GB2312 named in the XML head. The attributes are pasted in as they are, so the caller writes
// the quotes, as in Mode="1", and nothing is escaped.
QByteArray InterfaceFile(const QString& attributes, const QString& body) {
    return ruvo::gbk::Encode(QString(
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project>\r\n<AttributeTable><AttributeItem " + attributes +
        "/></AttributeTable>\r\n" + body + "\r\n</Project>\r\n"));
}

// The tender's BOQ: a division with a bill item, a provisional sum and a norm line of the estimate.
const QString kTenderBody =
    "<BasicInforTable><BasicInforItem Variable=\"JBXX_GCSX_HTBH\" Content=\"HT-9\"/></BasicInforTable>"
    "<ConstructionTable><ConstrucTable><ConstrucTitle Name=\"建筑工程\" Variable=\"JZBF\">"
    "<ConstrucTitle OrdCode=\"1\" Name=\"土方工程\" Variable=\"T1\">"
    "<ConstructList Type=\"8\" OrdCode=\"1.1\" Code=\"500101001001\" Name=\"一般土方开挖\" Unit=\"m3\" "
    "Quantity=\"1200\" Formulas=\"1000+200\" Variable=\"Q1\" Rate=\"9\" Total=\"10800\"/>"
    "<ConstructNorm Type=\"10\" Name=\"估算定额\" Quantity=\"12\" Variable=\"E1\"/>"
    "<ConstructList Type=\"7\" OrdCode=\"1.2\" Name=\"暂列金额\" Unit=\"项\" Quantity=\"1\" Rate=\"5000\" "
    "Total=\"5000\" Variable=\"Q2\"/>"
    "</ConstrucTitle></ConstrucTitle></ConstrucTable></ConstructionTable>"
    "<ResourceTable><PrimaryMaterialTable><PrimaryMaterialsItem Code=\"C1\" Name=\"水泥\" Unit=\"t\"/>"
    "</PrimaryMaterialTable></ResourceTable>";

// The bidder's priced file for the same BOQ: the bill item priced and built up from a norm.
const QString kPricedBody =
    "<BasicInforTable/>"
    "<ConstructionTable><ConstrucTable><ConstrucTitle Name=\"建筑工程\" Variable=\"JZBF\">"
    "<ConstrucTitle OrdCode=\"1\" Name=\"土方工程\" Variable=\"T1\">"
    "<ConstructList Type=\"8\" OrdCode=\"1.1\" Name=\"一般土方开挖\" Unit=\"m3\" Quantity=\"1\" Formulas=\"1\" "
    "Variable=\"Q1\" Rate=\"12.5\" Total=\"15000\" Labor=\"3\" Machine=\"4\" Material=\"5\"/>"
    "<ConstructNorm Type=\"10\" Code=\"10001\" Name=\"挖掘机挖土\" Unit=\"100m3\" Quantity=\"12\" Variable=\"N1\" "
    "Rate=\"1250\" Total=\"15000\" DEID=\"7\"/>"
    "<ConstructList Type=\"7\" OrdCode=\"1.2\" Name=\"暂列金额\" Quantity=\"1\" Rate=\"1\" Total=\"1\" "
    "Variable=\"Q2\"/>"
    "</ConstrucTitle></ConstrucTitle></ConstrucTable></ConstructionTable>"
    "<NormTable><Norm DEID=\"7\"><NormResourceItem Code=\"R1\" Quantity=\"2.5\"/>"
    "<NormRateItem OrdCode=\"1\" Name=\"直接费\" Total=\"900\" FeeID=\"3\"/></Norm></NormTable>"
    "<ResourceTable><ResourceSumTable><ResourceSumItem Code=\"R1\" Name=\"柴油\" Unit=\"kg\" Price=\"8.2\"/>"
    "</ResourceSumTable><PrimaryMaterialTable><PrimaryMaterialsItem Code=\"C1\" Name=\"水泥\" Unit=\"t\" "
    "Quantity=\"30\" Price=\"410\"/></PrimaryMaterialTable></ResourceTable>";

struct CliResult {
    int code;
    QByteArray out;
    QString err;
};

// Gives each test its own scratch folder and program folder; gtest makes a new fixture object for
// each test, so nothing carries over from one to the next.
class CliImport : public ::testing::Test {
protected:
    // Puts the interface library into the program folder, where import looks for it. The folder
    // has to be made first, because QFile::copy creates none, and a failed copy ends the test
    // before it can give misleading refusals.
    void SetUp() override {
        QDir().mkpath(home);
        ASSERT_TRUE(QFile::copy(RUVO_BIN_DIR "/libRUVO.so", home + "/libRUVO.so"));
    }
    CliResult Cli(QStringList args) {
        const ruvo::test::ProcessRun r = ruvo::test::RunCliRaw(home, args);
        return {r.code, r.out, QString::fromUtf8(r.err)};
    }
    // Reads one table of a project through dump. The password is fixed, so projects read this way
    // must have been made with "pw". A failed dump is reported with a check that does not return,
    // since the fatal kind cannot be used in a function with a result. Each call starts a process,
    // so rows used more than once are better held in a variable.
    QJsonArray Rows(const QString& package, const QString& table) {
        const CliResult r = Cli({"dump", package, "--table", table, "--json", "--password", "pw"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object().value(table).toArray();
    }
    // Returns the first row whose 变量 field has this value. A missing row is recorded as a failure
    // and gives an empty object, whose fields read as 0 or empty text; comparisons after it may
    // still pass, but the test has already failed.
    static QJsonObject ByVariable(const QJsonArray& rows, const QString& variable) {
        for (const QJsonValue& v : rows)
            if (v.toObject().value("变量").toString() == variable)
                return v.toObject();
        ADD_FAILURE() << "no row " << variable.toStdString();
        return {};
    }
    QString File(const QString& name) { return dir.file(name); }

    // Must stay above home, whose initial value calls dir: members are initialised in the order in
    // which they are declared.
    ScratchDir dir;
    QString home = dir.file("home");
};

} // namespace

TEST_F(CliImport, TenderBoqToPricedBidProject) {
    // The tendering side: a new project takes the BOQ file as the budget software sealed it.
    const QString tender = File("青山水库.RD");
    CliResult r = Cli(
        {"new", "--role", "tender", "-o", tender, "--name", "青山水库", "--unit", "青山县水利局", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString plain = File("plain.xml");
    // Mode 1 is read back below as importMode, and the GUID is what the bidder's file will be
    // compared with.
    WriteBytes(plain, InterfaceFile("GUID=\"" + kGuid + "\" Mode=\"1\" Basis=\"2018\"", kTenderBody));
    const QString boqFile = File("青山水库.招标清单");
    r = Cli({"encrypt", plain, "-o", boqFile});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The sealed file can be told by how it begins. The import below is given this file and not
    // the plain one, so it has to open it by itself.
    EXPECT_TRUE(ReadBytes(boqFile).startsWith("RUVOENC1"));
    const QString tenderBoq = File("青山水库-清单.RD");
    r = Cli({"import", tender, boqFile, "-o", tenderBoq, "--role", "tender", "--password", "pw", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The Mode attribute of the file comes back as text, not as a number.
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("importMode").toString(), "1");
    // With --json the success message goes to standard error, which leaves standard output as a
    // single JSON document for the line above.
    EXPECT_TRUE(r.err.contains("导入成功!"));
    const QJsonArray tenderRows = Rows(tenderBoq, "JZGC");
    // Five rows for five elements of the body: JZBF, T1, Q1, E1 and Q2. The estimate norm E1 is
    // still there; it goes when the bidder's priced file is imported.
    ASSERT_EQ(tenderRows.size(), 5);
    // Held for the whole test: its GUID must still be on the bidder's row after two more imports.
    const QJsonObject tenderItem = ByVariable(tenderRows, "Q1");
    EXPECT_EQ(tenderItem.value("FlagLock").toInt(), 9);
    EXPECT_EQ(tenderItem.value("建安单价").toDouble(), 0); // a tender's bill item carries no price

    // The platform wraps it into a received tender and a bidder starts from it.
    const QString summary = File("项目信息.xml");
    WriteBytes(summary, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><i MarkCode=\"Prj_ProjectName\" "
                        "Content=\"青山水库\"/></r>");
    const QString received = File("青山水库.招标文件");
    // Wraps the tender project together with the summary. No password is passed, so the project
    // goes in as it is.
    r = Cli({"make-edf", "-o", received, "--summary", summary, "--rd", tenderBoq, "--param", "DocumentIdentifier=E-1"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString bid = File("青山水库-投标.RD");
    // The password belongs to the tender project inside the received file; without the right one
    // the bid cannot be started.
    r = Cli({"new", "--role", "bid", "-o", bid, "--tender", received, "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // A priced file of another project is refused and writes nothing.
    const QString foreign = File("其他.组价文件");
    // The body is the one that is accepted further down, and just the first group of the GUID
    // differs. So the refusal can only come from the GUID.
    WriteBytes(foreign, InterfaceFile("GUID=\"{99999999-2222-3333-4444-555555555555}\" Mode=\"0\"", kPricedBody));
    r = Cli({"import", bid, foreign, "-o", File("x.RD"), "--role", "bid", "--password", "pw"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("组价文件与招标清单不符，无法导入。")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(File("x.RD")));
    // The working file of the import must not stay behind in the program folder either.
    EXPECT_FALSE(QFileInfo::exists(home + "/IOTemp.mdb"));

    // The bidder's priced file lands on the tender's rows.
    const QString pricedFile = File("青山水库.组价文件");
    WriteBytes(pricedFile, InterfaceFile("GUID=\"" + kGuid + "\" Mode=\"0\"", kPricedBody));
    const QString priced = File("青山水库-报价.RD");
    r = Cli({"import", bid, pricedFile, "-o", priced, "--role", "bid", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray bidRows = Rows(priced, "JZGC");
    QStringList order;
    for (const QJsonValue& v : bidRows)
        order << v.toObject().value("变量").toString();
    // The tender's estimate norm went; the bidder's norm sits under its bill item.
    EXPECT_EQ(order, (QStringList{"JZBF", "T1", "Q1", "N1", "Q2"}));
    // Found by its variable Q1, which is what the tender's file and the priced file have in common
    // for this row.
    const QJsonObject item = ByVariable(bidRows, "Q1");
    // The row is still the tender's own row with prices filled in, not a new one put in its place.
    EXPECT_EQ(item.value("GUID").toString(), tenderItem.value("GUID").toString());
    // Price and total come from the bidder: 12.5 on the tender's quantity of 1200 gives the 15000
    // that the priced file states.
    EXPECT_EQ(item.value("建安单价").toDouble(), 12.5);
    EXPECT_EQ(item.value("建安合价").toDouble(), 15000);
    // The priced file says 1 for both the quantity and the formula. The tender's 1200 and 1000+200
    // must win, so a bidder cannot alter the quantities through this file.
    EXPECT_EQ(item.value("数量").toDouble(), 1200);
    EXPECT_EQ(item.value("计算公式").toString(), "1000+200");
    EXPECT_EQ(item.value("材料费").toDouble(), 4);
    EXPECT_EQ(item.value("机械费").toDouble(), 5);
    const QJsonObject norm = ByVariable(bidRows, "N1");
    // Element type 10 of the file is stored as FlagLock 13, just as type 8 became 9 for the bill
    // item above.
    EXPECT_EQ(norm.value("FlagLock").toInt(), 13);
    // The sub-row is put together from three places: N1 points with DEID 7 to the Norm element,
    // that one lists the resource R1, and R1 is found in the resource sum table with the name 柴油
    // and the price 8.2.
    ASSERT_EQ(norm.value("DEHL").toArray().size(), 1);
    EXPECT_EQ(norm.value("DEHL").toArray()[0].toObject().value("材料名称").toString(), "柴油");
    EXPECT_EQ(norm.value("DEHL").toArray()[0].toObject().value("单价").toDouble(), 8.2);
    const QJsonObject provisional = ByVariable(bidRows, "Q2");
    // The provisional sum is the tender's as well. The priced file offers 1 for it, yet the row
    // stays at 5000 under the tender's GUID.
    EXPECT_EQ(provisional.value("GUID").toString(), ByVariable(tenderRows, "Q2").value("GUID").toString());
    EXPECT_EQ(provisional.value("建安单价").toDouble(), 5000);
    const QJsonArray materials = Rows(priced, "ZYCL");
    // The bidder's line meets the tender's material with the same code C1: still one row, still
    // the tender's GUID, now with the price 410.
    ASSERT_EQ(materials.size(), 1);
    EXPECT_EQ(materials[0].toObject().value("GUID").toString(),
              Rows(tenderBoq, "ZYCL")[0].toObject().value("GUID").toString());
    EXPECT_EQ(materials[0].toObject().value("单价").toDouble(), 410);

    // The priced project written out through the library and taken in again by the unpriced one.
    const QString exported = File("导出.xml");
    r = Cli({"export-xml", priced, "-o", exported, "--role", "bid", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Decoded before searching, since the exported file is in the same encoding as the files built
    // by InterfaceFile.
    const QString text = ruvo::gbk::Decode(ReadBytes(exported));
    EXPECT_TRUE(text.contains("Variable=\"N1\""));
    EXPECT_TRUE(text.contains("Rate=\"12.5\""));
    const QString again = File("再导入.RD");
    // Goes into the unpriced bid again, not into the priced one, so the prices found afterwards
    // can only have come from the exported file.
    r = Cli({"import", bid, exported, "-o", again, "--role", "bid", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray againRows = Rows(again, "JZGC");
    // The list is used a second time; without clearing it the five names of the first pass would
    // stand in front.
    order.clear();
    for (const QJsonValue& v : againRows)
        order << v.toObject().value("变量").toString();
    // An exported file carries no import mode, so the tender's estimate norm is not removed this time.
    EXPECT_EQ(order, (QStringList{"JZBF", "T1", "Q1", "N1", "E1", "Q2"}));
    // Compares the rows that carry prices with those of the first import: export and import
    // together must not change a price, a total or a quantity.
    for (const char* variable : {"Q1", "N1", "Q2"}) {
        SCOPED_TRACE(variable);
        const QJsonObject a = ByVariable(againRows, variable), b = ByVariable(bidRows, variable);
        EXPECT_EQ(a.value("建安单价").toDouble(), b.value("建安单价").toDouble());
        EXPECT_EQ(a.value("建安合价").toDouble(), b.value("建安合价").toDouble());
        EXPECT_EQ(a.value("数量").toDouble(), b.value("数量").toDouble());
    }
    EXPECT_EQ(ByVariable(againRows, "Q1").value("GUID").toString(), tenderItem.value("GUID").toString());
}

TEST_F(CliImport, RefusedCommands) {
    const QString project = File("p.RD");
    ASSERT_EQ(Cli({"new", "--role", "tender", "-o", project, "--name", "p", "--unit", "u", "--password", "pw"}).code,
              0);
    const QString plain = File("plain.xml");
    WriteBytes(plain, InterfaceFile("Mode=\"1\"", kTenderBody));
    const QString sealed = File("sealed.xml");
    // A file that is already sealed, for the case below that tries to seal it a second time.
    ASSERT_EQ(Cli({"encrypt", plain, "-o", sealed}).code, 0);
    const QString notXml = File("bad.招标清单");
    WriteBytes(notXml, "not an interface file");
    struct Case {
        QStringList args;
        int code;
        QString message;
    };
    // Code 2 stands for a call that lacks an argument, 1 for a complete call that is refused. The
    // complete ones change one thing at a time: the interface file, the single project or the
    // password. The import cases name the same output o.RD, so the check in the loop can look for
    // one file.
    const Case cases[] = {
        {{"import", project, plain}, 2, "需要 -o"},
        {{"import", project, "-o", File("o.RD")}, 2, "需要工程文件和接口文件"},
        {{"import", project, File("none.xml"), "-o", File("o.RD")}, 1, "不存在"},
        {{"import", project, notXml, "-o", File("o.RD"), "--role", "tender", "--password", "pw"},
         1,
         "接口文件无法读取"},
        {{"import", project, plain, "-o", File("o.RD"), "--role", "tender", "--password", "pw", "--sprj", "3"},
         1,
         "没有第 3 个单项工程"},
        {{"import", project, plain, "-o", File("o.RD"), "--role", "tender", "--password", "nope"},
         1,
         "请输入正确的密码"},
        {{"export-xml", project}, 2, "需要 -o"},
        {{"encrypt", sealed, "-o", File("twice.xml")}, 1, "已经加密"},
        {{"encrypt", plain}, 2, "需要 -o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // Looked at after each case and not once at the end, so the trace names the command that
        // left a file.
        EXPECT_FALSE(QFileInfo::exists(File("o.RD")));
    }

    // Without the library nothing is imported.
    QFile::remove(home + "/libRUVO.so");
    // The call is complete and its password right, so the library taken out of the program folder
    // is the one thing wrong. This has to stay at the end, because no import can work in this
    // folder any more.
    const CliResult r = Cli({"import", project, plain, "-o", File("o.RD"), "--role", "tender", "--password", "pw"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("libRUVO.so")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(File("o.RD")));
}

namespace {

// A tender list as budget software writes it: a civil-works division whose only amount is a
// provisional sum, a flat measures list, other items with the reserve, provisional sums in a group and
// two rated lines, and a summary whose amounts the tender states.
const QString kTenderListBody =
    "<BasicInforTable/>"
    "<ConstructionTable><ConstrucTable><ConstrucTitle Name=\"建筑工程\" Variable=\"JZBF\">"
    "<ConstrucTitle OrdCode=\"1\" Name=\"混凝土工程\" Variable=\"T1\" Total=\"353000\">"
    "<ConstructList Type=\"8\" OrdCode=\"1.1\" Code=\"500109001001\" Name=\"混凝土\" Unit=\"m3\" "
    "Quantity=\"10\" Variable=\"Q1\" Rate=\"300\" Total=\"3000\"/>"
    "<ConstructList Type=\"7\" OrdCode=\"1.2\" Name=\"暂列金额\" Unit=\"项\" Quantity=\"1\" Rate=\"350000\" "
    "Total=\"350000\" Variable=\"Q2\"/>"
    "</ConstrucTitle></ConstrucTitle></ConstrucTable></ConstructionTable>"
    "<MeasureProjectTable><MeasureProjectTitle Name=\"措施项目\" Variable=\"LSBF\" Total=\"472500\">"
    "<MeasureProjectList Type=\"9\" OrdCode=\"1\" Code=\"500301001001\" Name=\"施工导流\" Unit=\"项\" "
    "Quantity=\"1\" Variable=\"M1\" Rate=\"472500\" Total=\"472500\"/>"
    "</MeasureProjectTitle></MeasureProjectTable>"
    "<OtherProjectTable>"
    "<OtherProjectsItem OrdCode=\"\" Name=\"其他项目\" Variable=\"YSST_QTXM_HH\" Level=\"0\" Total=\"0\"/>"
    "<OtherProjectsItem OrdCode=\"1\" Name=\"暂列金额\" Variable=\"YSST_QTXM_YLJ\" Level=\"1\" Unit=\"项\" "
    "Quantity=\"1\" Price=\"500000\" Total=\"500000\"/>"
    "<OtherProjectsItem OrdCode=\"2\" Name=\"暂估价\" Level=\"1\" Total=\"0\"/>"
    "<OtherProjectsItem OrdCode=\"2.1\" Name=\"材料暂估价\" Level=\"2\" Total=\"180000\"/>"
    "<OtherProjectsItem OrdCode=\"2.2\" Name=\"专业工程暂估价\" Level=\"2\" Total=\"400000\"/>"
    "<OtherProjectsItem OrdCode=\"3\" Name=\"安全生产措施费\" Variable=\"YSST_QTXM_AQSGF\" Level=\"1\" "
    "Unit=\"%\" Quantity=\"JZBF.HJ\" Price=\"2\" Total=\"0\"/>"
    "<OtherProjectsItem OrdCode=\"4\" Name=\"保险费\" Variable=\"YSST_QTXM_BXF\" Level=\"1\" Unit=\"%\" "
    "Quantity=\"JZBF.HJ\" Price=\"0.45\" Total=\"0\"/>"
    "</OtherProjectTable>"
    "<CostTable>"
    "<CostItem Name=\"工程总价\" Variable=\"YSST_GCHZ_HJ\" Level=\"0\" Total=\"1905500\"/>"
    "<CostItem OrdCode=\"1\" Name=\"建筑工程\" Variable=\"YSST_JZBF_HJ\" Level=\"1\" Total=\"353000\"/>"
    "<CostItem OrdCode=\"2\" Name=\"机电设备及安装工程\" Variable=\"YSST_JDBF_HJ\" Level=\"1\" Total=\"0\"/>"
    "<CostItem OrdCode=\"3\" Name=\"金属结构设备及安装工程\" Variable=\"YSST_JSBF_HJ\" Level=\"1\" "
    "Total=\"0\"/>"
    "<CostItem OrdCode=\"4\" Name=\"措施项目\" Variable=\"YSST_LSBF_HJ\" Level=\"1\" Total=\"472500\"/>"
    "<CostItem OrdCode=\"5\" Name=\"其他项目\" Variable=\"YSST_QTXM_HJ\" Level=\"1\" Total=\"1080000\"/>"
    "</CostTable>"
    "<ResourceTable/>";

} // namespace

// A tender list taken into a tender project keeps every other item, and the project agrees with
// itself: the shipped tendering rules find nothing to fix.
TEST_F(CliImport, TenderListKeepsOtherItemsAndPassesTheTenderingChecks) {
    // The check at the end reads its rules from the program folder, where the fixture has put
    // nothing but the library.
    ASSERT_TRUE(ruvo::test::CopyFolder(RUVO_TEST_DATA "/../../programfolder/Rule", home + "/Rule"));
    const QString tender = File("tender.RD");
    CliResult r = Cli(
        {"new", "--role", "tender", "-o", tender, "--name", "青山水库", "--unit", "青山县水利局", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString list = File("list.xml");
    WriteBytes(list, InterfaceFile("GUID=\"" + kGuid + "\" Mode=\"0\"", kTenderListBody));
    const QString imported = File("imported.RD");
    r = Cli({"import", tender, list, "-o", imported, "--role", "tender", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // Keyed by name, which works because the seven names differ; a row taken in twice would
    // collapse into one entry here.
    QMap<QString, QJsonObject> others;
    for (const QJsonValue& v : Rows(imported, "QTXM"))
        others[v.toObject().value("项目名称").toString()] = v.toObject();
    // Seven items in the file, seven in the project: the heading, the reserve, the group, its two
    // parts and the two rated lines.
    ASSERT_EQ(others.size(), 7);
    EXPECT_EQ(others["材料暂估价"].value("合计").toDouble(), 180000);
    EXPECT_EQ(others["专业工程暂估价"].value("合计").toDouble(), 400000);
    // The file gives 0 for the group. The project adds up its parts, 180000 + 400000 = 580000.
    EXPECT_EQ(others["暂估价"].value("合计").toDouble(), 580000);
    // The heading also had 0 in the file and now holds 500000 + 580000 = 1080000; the two rated
    // lines add nothing yet.
    EXPECT_EQ(others["其他项目"].value("合计").toDouble(), 1080000);
    EXPECT_EQ(others["安全生产措施费"].value("单价").toDouble(), 2);
    EXPECT_EQ(others["安全生产措施费"].value("单位").toString(), "%");
    // The quantity of a rated line is the expression JZBF.HJ and must survive as text, not be
    // turned into a number.
    EXPECT_EQ(others["安全生产措施费"].value("数量").toString(), "JZBF.HJ");
    EXPECT_EQ(others["保险费"].value("单价").toDouble(), 0.45);

    const QJsonArray civil = Rows(imported, "JZGC");
    // The file says 353000. The 3000 of the bill item Q1 go, as a tender's bill item carries no
    // price, and the provisional sum of 350000 is what remains.
    EXPECT_EQ(ByVariable(civil, "JZBF").value("建安合价").toDouble(), 350000);
    EXPECT_EQ(ByVariable(civil, "T1").value("建安合价").toDouble(), 350000);
    // The same for the measures: their one item was priced at 472500 in the file, and without that
    // price the heading is 0.
    EXPECT_EQ(ByVariable(Rows(imported, "CSXM"), "LSBF").value("建安合价").toDouble(), 0);
    // The summary rows, which must follow the recomputed tables and not the amounts stated in the
    // file.
    QMap<QString, double> summary;
    for (const QJsonValue& v : Rows(imported, "GCHZ"))
        summary[v.toObject().value("项目名称").toString()] = v.toObject().value("合计").toDouble();
    EXPECT_EQ(summary["建筑工程"], 350000);
    EXPECT_EQ(summary["措施项目"], 0);
    EXPECT_EQ(summary["其他项目"], 1080000);
    // 350000 + 0 + 1080000 = 1430000, with nothing from the two empty divisions. The file had
    // stated 1905500, which still counted the 3000 and the 472500.
    EXPECT_EQ(summary["工程总价"], 1430000);

    // With --fail-on must-fix a finding of that degree would become the exit code. The loop below
    // is stricter and wants the table of each part to be empty.
    r = Cli({"check", imported, "--role", "tender", "--password", "pw", "--kind", "computational", "--json",
             "--fail-on", "must-fix"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    for (const QJsonValue& part : QJsonDocument::fromJson(r.out).array())
        for (const QJsonValue& table : part.toObject().value("tables").toObject())
            EXPECT_TRUE(table.toArray().isEmpty()) << r.out.toStdString();
}


namespace {

// Every entry below `folder` with the hash of each file: what a run may not change.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
    // Maps the path relative to the folder to a hash, or to the word folder for a directory, so an
    // added empty folder shows as well. Times are not part of it: a file written again with the
    // same bytes counts as unchanged. QMap orders the entries, so two snapshots can be compared
    // directly.
    QMap<QString, QByteArray> entries;
    // Hidden and system entries are asked for explicitly, as the iterator would skip a leftover
    // dot file or a broken link without them.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo f(path);
        entries[path.mid(folder.size())] =
            f.isDir() ? QByteArray("folder")
                      : QCryptographicHash::hash(ReadBytes(path), QCryptographicHash::Sha256).toHex();
    }
    return entries;
}

} // namespace

// Runs on one program folder at the same time each work in a folder of their own: every import and
// every generated file is its own, what a bid's run took in never reaches a tender's file, the
// program folder is only read, and nothing of a run is left in the temporary folder.
TEST_F(CliImport, ConcurrentRunsOnOneProgramFolderNeverMeet) {
    // Generating needs the shipped settings and templates. This and the change to Setting.ini come
    // before the snapshot, so they are not taken for changes made by a run.
    ruvo::test::CopyShippedProgramFolder(home);
    // The unpriced bid of this test would be stopped by the check gate, which is not what it is about.
    const QString setting = home + "/Setting.ini";
    WriteBytes(setting, ReadBytes(setting).replace("MustFix=1", "MustFix=0"));
    // A temporary folder for this test alone, so that what is found there at the end can only come
    // from these runs.
    const QString tmp = File("tmp");
    QDir().mkpath(tmp);
    const QList<QPair<QString, QString>> env{{"TMPDIR", tmp}};
    // Like Cli of the fixture, but with TMPDIR set to that folder; the preparing runs are held to
    // leaving nothing behind too.
    auto run = [&](const QStringList& args) {
        const ruvo::test::ProcessRun p = ruvo::test::RunCliRaw(home, args, {.env = env});
        return CliResult{p.code, p.out, QString::fromUtf8(p.err)};
    };
    // The state that has to hold after all runs, those before the parallel part included.
    const QMap<QString, QByteArray> before = Snapshot(home);

    const QString tender = File("tender.RD");
    CliResult r = run({"new", "--role", "tender", "-o", tender, "--name", "青山水库", "--unit", "青山县水利局",
                       "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString list = File("list.xml");
    WriteBytes(list, InterfaceFile("GUID=\"" + kGuid + "\" Mode=\"1\"", kTenderBody));
    const QString listed = File("listed.RD");
    r = run({"import", tender, list, "-o", listed, "--role", "tender", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString summary = File("项目信息.xml");
    WriteBytes(summary, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><i MarkCode=\"Prj_ProjectName\" "
                        "Content=\"青山水库\"/></r>");
    const QString received = File("青山水库.招标文件");
    // Identifier and version travel with the received file into the bid, and are looked for in the
    // generated bid further down.
    r = run({"make-edf", "-o", received, "--summary", summary, "--rd", listed, "--param", "DocumentIdentifier=E-1",
             "--param", "DocumentVersion=3"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString bid = File("bid.RD");
    r = run({"new", "--role", "bid", "-o", bid, "--tender", received, "--password", "pw", "--info",
             "JBXX_TB_TBR=江南水利水电建设有限公司"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // Eight runs at once: four imports of lists that differ in their quantity, two tender and two bid files.
    struct Job {
        QStringList args;
        QString output;
    };
    // The order matters: the four imports come first, and the check of the quantities takes jobs 0
    // to 3 to be them.
    QList<Job> jobs;
    for (int i = 0; i < 4; ++i) {
        const QString file = File(QString("list%1.xml").arg(i));
        QString body = kTenderBody;
        // Gives the lists the quantities 1000, 1001, 1002 and 1003, so a result that took in
        // another run's list can be recognised by its number.
        body.replace("Quantity=\"1200\"", QString("Quantity=\"%1\"").arg(1000 + i));
        WriteBytes(file, InterfaceFile("GUID=\"" + kGuid + "\" Mode=\"1\"", body));
        const QString out = File(QString("imported%1.RD").arg(i));
        jobs.append({{"import", tender, file, "-o", out, "--role", "tender", "--password", "pw"}, out});
    }
    // The four outputs go to t0, b0, t1 and b1 with the same file names inside. Nothing here makes
    // these folders; generate has to do it.
    for (int i = 0; i < 2; ++i) {
        const QString zbs = File(QString("t%1/青山水库.zbs").arg(i));
        jobs.append({{"generate", listed, "-o", zbs, "--role", "tender", "--password", "pw", "--ignore-findings"}, zbs});
        const QString tbs = File(QString("b%1/青山水库.tbs").arg(i));
        jobs.append({{"generate", bid, "-o", tbs, "--role", "bid", "--password", "pw", "--ignore-findings"}, tbs});
    }
    // QProcess cannot be copied, so the vector owns the processes through pointers. When a fatal
    // check leaves the test early, their destruction ends the ones still running.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const Job& job : jobs) {
        auto p = std::make_unique<QProcess>();
        // Built by hand because the helper used elsewhere returns a finished run and so could not
        // overlap with others. Display variables are removed, as generating must work without a
        // screen.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove("QT_QPA_PLATFORM");
        e.remove("DISPLAY");
        e.remove("WAYLAND_DISPLAY");
        e.insert("TMPDIR", tmp);
        p->setProcessEnvironment(e);
        // start returns at once, so all eight are launched before the first wait below.
        p->start(RUVO_BIN_DIR "/ruvo-cli", QStringList{"--home", home} + job.args);
        processes.push_back(std::move(p));
    }
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        QProcess& p = *processes[static_cast<size_t>(i)];
        // Up to five minutes for one process. Waiting in turn costs nothing, since the others go
        // on meanwhile and one that has already ended returns immediately.
        ASSERT_TRUE(p.waitForFinished(300000)) << jobs[i].args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 0) << jobs[i].args.join(' ').toStdString() << "\n"
                                   << p.readAllStandardError().toStdString();
        EXPECT_TRUE(QFileInfo::exists(jobs[i].output)) << jobs[i].output.toStdString();
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ByVariable(Rows(jobs[i].output, "JZGC"), "Q1").value("数量").toDouble(), 1000 + i);
    // Unpacks a generated file and returns its BusConf.xml, the part that tells which project the
    // file belongs to. A failed unpack is reported here, and the caller's checks then fail on what
    // they miss.
    auto busConfOf = [&](const QString& packed, const QString& into) {
        const CliResult u = run({"unpack", packed, "-o", into, "--password", "qz7391"});
        EXPECT_EQ(u.code, 0) << u.err.toStdString();
        return QString::fromUtf8(ReadBytes(into + "/BusConf.xml"));
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString tenderConf = busConfOf(File(QString("t%1/青山水库.zbs").arg(i)), File(QString("ut%1").arg(i)));
        // The tender has no received identifier. An empty prjid beside two bids running at the
        // same time with E-1 shows that their data did not get across.
        EXPECT_TRUE(tenderConf.contains("prjid=\"\"")) << tenderConf.toStdString();
        EXPECT_TRUE(tenderConf.contains("青山水库.xml")) << tenderConf.toStdString();
        const QString bidConf = busConfOf(File(QString("b%1/青山水库.tbs").arg(i)), File(QString("ub%1").arg(i)));
        // E-1 and 3 were given to make-edf; they came through the received file and the bid
        // project to this place.
        EXPECT_TRUE(bidConf.contains("prjid=\"E-1\"")) << bidConf.toStdString();
        EXPECT_TRUE(bidConf.contains("prjversion=\"3\"")) << bidConf.toStdString();
        EXPECT_FALSE(bidConf.contains("招标标准接口数据")) << bidConf.toStdString();
    }

    // Names and contents are as before the runs, so nothing was written into the shared program
    // folder, not even a changed setting.
    EXPECT_EQ(Snapshot(home), before);
    // Looks for the tool's own folders and for hidden ones, which is where leftovers of a run
    // would be found.
    EXPECT_EQ(QDir(tmp).entryList({"ruvo*", ".*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// Every program answers --help and --version on standard output and changes nothing; every command
// of ruvo-cli has its help.
TEST_F(CliImport, HelpOfEveryProgramAndCommand) {
    // An empty working folder for the runs below, so that a help call that writes a file gives
    // itself away.
    const QString work = File("work");
    QDir().mkpath(work);
    // The list the tool is measured against. A new command has to be added here, otherwise the
    // count of lines compared further down no longer fits.
    const QStringList commands{"info", "dump", "unpack", "pack", "make-setinfo", "make-edf", "make-packed-tender",
                               "new", "check", "report", "generate", "import", "export-xml", "encrypt", "burn",
                               "disc-info", "drives", "online", "diff", "carry-over", "excel-export", "excel-import"};
    struct Case {
        QString program;
        QStringList args;
        QStringList shown; // each on standard output
    };
    QList<Case> cases{
        {"ruvo-cli", {"--help"}, commands},
        {"ruvo-cli", {"help"}, commands},
        {"ruvo-cli", {"--version"}, {"ruvo-cli 3."}},
        {"ruvo-cli", {"help", "import"}, {"用法: ruvo-cli", "-o OUT.RD", "--sprj N", "--role tender|bid", "RUVO_PROJECT_PASSWORD"}},
        {"ruvo-cli", {"new", "--help"}, {"--json", "--info 引用号=内容", "所接收招标工程的密码"}},
        {"ruvo-cli", {"check", "--help"}, {"--fail-on must-fix|any", "--role tender|bid"}},
        {"ruvo-make-sample", {"--help"}, {"用法: ruvo-make-sample"}},
        {"ruvo-make-sample", {"--version"}, {"ruvo-make-sample 3."}},
        {"ruvo-render-templates", {"--help"}, {"用法: ruvo-render-templates"}},
        {"ruvo", {"--help"}, {"用法: ruvo", "ruvo-cli --help"}},
        {"ruvo", {"--version"}, {"ruvo 3."}},
    };
    // Each command must print a usage line of its own that names it, not just the general help.
    for (const QString& c : commands)
        cases.append({"ruvo-cli", {c, "--help"}, {"用法: ruvo-cli [--home 程序目录] " + c}});
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.program + " " + c.args.join(' ')).toStdString());
        const QString program = RUVO_BIN_DIR "/" + c.program;
        // A program that is not there is passed over without a failure.
        if (!QFileInfo::exists(program))
            continue; // the desktop program is not built without the GUI
        // The display variables are removed for these runs, so the help of the desktop program too
        // must come before anything that needs a screen.
        const ruvo::test::ProcessRun r = ruvo::test::RunProcess(
            program, c.args, {.workDir = work, .unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const QString out = QString::fromUtf8(r.out);
        for (const QString& s : c.shown)
            EXPECT_TRUE(out.contains(s)) << s.toStdString() << "\n" << out.toStdString();
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"libRUVO.so"});

    // Every command of the tool has its line of purpose, and the list names no command this test lacks.
    const QString help = QString::fromUtf8(ruvo::test::RunProcess(RUVO_BIN_DIR "/ruvo-cli", {"--help"}).out);
    // Takes the text after the heading 命令 and drops empty lines. The list must therefore be the
    // last part of the help, as further text would be counted as commands.
    const QStringList lines = help.section("命令:\n", 1).split('\n', Qt::SkipEmptyParts);
    // Together with the membership check in the loop, this makes the two lists agree in both
    // directions as long as no command is printed twice.
    EXPECT_EQ(lines.size(), commands.size()) << help.toStdString();
    for (const QString& line : lines) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        // A command needs at least one word of explanation behind it; fatal, because the first
        // word is read next.
        ASSERT_GE(words.size(), 2) << line.toStdString();
        EXPECT_TRUE(commands.contains(words[0])) << line.toStdString();
    }

    // Without a display the desktop program says so instead of aborting.
    if (QFileInfo::exists(RUVO_BIN_DIR "/ruvo")) {
        // Called without arguments, the program would open its window. With no display it has to
        // end with 1 and a reason.
        const ruvo::test::ProcessRun r = ruvo::test::RunProcess(
            RUVO_BIN_DIR "/ruvo", {}, {.workDir = work, .unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains("没有图形显示")) << r.err.toStdString();
    }
}

// Passwords as a user expects them, and every refusal with its reason: a protected project needs its
// password in every command that opens it, a missing one is a usage error that says where it goes, a
// wrong one is refused; a package without project info is refused with the reason; a failed generate
// leaves nothing behind.
TEST_F(CliImport, PasswordsAndRefusalsSayWhy) {
    ruvo::test::CopyShippedProgramFolder(home);
    const QString project = File("青山水库.RD");
    ASSERT_EQ(Cli({"new", "--role", "tender", "-o", project, "--name", "青山水库", "--unit", "局", "--password", "pw"}).code, 0);
    const QString summary = File("项目信息.xml");
    WriteBytes(summary, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><i MarkCode=\"Prj_ProjectName\" Content=\"青山水库\"/></r>");
    const QString received = File("青山水库.招标文件");
    // No password here: make-edf wraps the protected project without opening it, so its password
    // is asked for when a bid is started from the result.
    ASSERT_EQ(Cli({"make-edf", "-o", received, "--summary", summary, "--rd", project}).code, 0);
    const QString bare = File("bare");
    QDir().mkpath(bare);
    // A valid project file that names a project type and nothing more. Packed, it gives a package
    // that opens but has no ATemp.arr.
    WriteBytes(bare + "/ATemp.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><bus prjtype=\"sl\"></bus>");
    const QString barePackage = File("bare.RD");
    ASSERT_EQ(Cli({"pack", bare, "-o", barePackage, "--kind", "rd"}).code, 0);
    const QString list = File("list.xml");
    WriteBytes(list, InterfaceFile("Mode=\"1\"", kTenderBody));
    // Two levels that do not exist. A refused run must create neither, and the check at the end of
    // the loop looks at the upper one.
    const QString out = File("out/deeper");

    const QString missing = "需要工程密码：--password 或 RUVO_PROJECT_PASSWORD";
    const QString wrong = "请输入正确的密码！";
    const QStringList tender{"--role", "tender"};
    // One call with its outcome. The variable comes last and defaults to empty, so a case that
    // needs no RUVO_PROJECT_PASSWORD leaves it out.
    struct Case {
        QStringList args;
        int code;
        QString message; // on stderr, or on stdout for exit 0
        QString env = {}; // RUVO_PROJECT_PASSWORD
    };
    // The commands follow one pattern: no password ends with 2 and says where to put it, a wrong
    // one ends with 1. The variable counts like the option, for the right password and for the
    // wrong one. Info is the exception: without a password it succeeds and notes that the content
    // is protected.
    const Case cases[] = {
        {{"info", project}, 0, "工程内容受密码保护"},
        {{"info", project, "--password", "nope"}, 1, wrong},
        {{"info", project, "--password", "pw"}, 0, "单项工程"},
        {{"info", project}, 0, "单项工程", "pw"},
        {{"dump", project}, 2, missing},
        {{"dump", project, "--password", "nope"}, 1, wrong},
        {{"dump", project, "--table", "JBXX"}, 0, "JBXX", "pw"},
        {QStringList{"check", project, "--kind", "computational"} + tender, 2, missing},
        {QStringList{"check", project, "--kind", "computational", "--password", "nope"} + tender, 1, wrong},
        {QStringList{"check", project, "--kind", "computational"} + tender, 1, wrong, "nope"},
        {QStringList{"report", project, "--name", "表3-1 封面", "-o", out + "/a.pdf"} + tender, 2, missing},
        {QStringList{"report", project, "--name", "表3-1 封面", "-o", out + "/a.pdf", "--password", "x"} + tender, 1, wrong},
        {QStringList{"generate", project, "-o", out + "/a.zbs"} + tender, 2, missing},
        {QStringList{"generate", project, "-o", out + "/a.zbs", "--password", "x"} + tender, 1, wrong},
        {QStringList{"export-xml", project, "-o", out + "/a.xml"} + tender, 2, missing},
        {QStringList{"import", project, list, "-o", out + "/a.RD", "--password", "x"} + tender, 1, wrong},
        {QStringList{"import", project, list, "-o", out + "/a.RD"} + tender, 2, missing},
        {QStringList{"excel-export", project, "--module", "JZ", "-o", out + "/a.xlsx"} + tender, 2, missing},
        {QStringList{"excel-export", project, "--module", "JZ", "-o", out + "/a.xlsx", "--password", "x"} + tender, 1, wrong},
        {{"new", "--role", "bid", "-o", out + "/b.RD", "--tender", received}, 2, missing + "（新建投标工程时为招标工程的密码）"},
        {{"new", "--role", "bid", "-o", out + "/b.RD", "--tender", received, "--password", "x"}, 1, wrong},
        // A package without project info: every command says why.
        {QStringList{"check", barePackage, "--kind", "computational"} + tender, 1, "没有工程信息文件“ATemp.arr”"},
        {QStringList{"report", barePackage, "--name", "表3-1 封面", "-o", out + "/a.pdf"} + tender, 1, "ATemp.arr"},
        {QStringList{"generate", barePackage, "-o", out + "/a.zbs"} + tender, 1, "ATemp.arr"},
        // A tender project without a tender list cannot be generated; the run says so.
        {QStringList{"generate", project, "-o", out + "/a.zbs", "--password", "pw"} + tender, 1, "ZB.xml"},
        {QStringList{"report", project, "--name", "无此报表", "-o", out + "/a.pdf", "--password", "pw"} + tender, 1, "无此报表"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        ruvo::test::RunOptions options;
        // Removed explicitly, since a variable set in the environment of whoever runs the tests
        // would supply a password and turn the expected 2 into something else.
        if (c.env.isEmpty())
            options.unsetEnv << "RUVO_PROJECT_PASSWORD";
        else
            options.env << qMakePair(QString("RUVO_PROJECT_PASSWORD"), c.env);
        const ruvo::test::ProcessRun r = ruvo::test::RunCliRaw(home, c.args, options);
        EXPECT_EQ(r.code, c.code) << r.text().toStdString();
        // Success speaks on standard output and a refusal on standard error; the text is looked
        // for in the stream where a caller would read it.
        const QString shown = QString::fromUtf8(c.code == 0 ? r.out : r.err);
        EXPECT_TRUE(shown.contains(c.message)) << c.message.toStdString() << "\n" << r.text().toStdString();
        if (c.code == 1) {
            EXPECT_FALSE(QString::fromUtf8(r.err).trimmed().isEmpty());
        }
        // The cases that succeed name no output, so the folder can only come from a refused run,
        // and one check serves them all.
        if (c.code != 0) {
            EXPECT_FALSE(QFileInfo::exists(File("out"))) << "a refused run left its output folder";
        }
    }
}

// The sample files of the program folder are what their generator writes, and they take the road
// scripts/run shows: the tender list into a tender project, the tender to a bidder, the priced file into
// the bid, whose total the form 投标总价 prints.
TEST_F(CliImport, TheShippedSamplesAreGeneratedAndPriceABid) {
    const QString generated = File("generated");
    // Writes the lists afresh into the scratch folder; it needs Python at this fixed path.
    const ruvo::test::ProcessRun g =
        ruvo::test::RunProcess("/usr/bin/python3", {RUVO_SOURCE_DIR "/tools/make_demo_lists.py", generated});
    ASSERT_EQ(g.code, 0) << g.text().toStdString();
    const QString shipped = RUVO_SOURCE_DIR "/programfolder/示例";
    const QStringList names{"青山水库.招标清单.xml", "青山水库.组价文件.xml", "青山水库.组价文件（修正）.xml"};
    // Compared byte for byte, so a sample edited by hand fails here until the generator writes the
    // same.
    for (const QString& name : names)
        EXPECT_EQ(ReadBytes(generated + "/" + name), ReadBytes(shipped + "/" + name)) << name.toStdString();

    ruvo::test::CopyShippedProgramFolder(home);
    const QString tender = File("青山水库.RD");
    CliResult r = Cli({"new", "--role", "tender", "-o", tender, "--name", "青山水库", "--unit", "青山县水利局",
                       "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Written back over the project it was read from; from here on the file holds the imported
    // list.
    r = Cli({"import", tender, shipped + "/" + names[0], "-o", tender, "--role", "tender", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ByVariable(Rows(tender, "JZGC"), "T1_1_1").value("数量").toDouble(), 12500);
    const QString summary = File("项目信息.xml");
    WriteBytes(summary, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><i MarkCode=\"Prj_ProjectName\" "
                        "Content=\"青山水库\"/></r>");
    const QString received = File("青山水库.招标文件");
    ASSERT_EQ(Cli({"make-edf", "-o", received, "--summary", summary, "--rd", tender}).code, 0);
    const QString bid = File("投标.RD");
    r = Cli({"new", "--role", "bid", "-o", bid, "--tender", received, "--password", "pw", "--info",
             "JBXX_TB_TBR=江南水利水电建设有限公司"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // This file has the deliberate slip in it and also goes back into the project itself, so bid
    // stays the faulty one to the end of the test.
    r = Cli({"import", bid, shipped + "/" + names[1], "-o", bid, "--role", "bid", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ByVariable(Rows(bid, "JZGC"), "T1_1_1").value("建安单价").toDouble(), 18.36);
    // The one slip of the priced file, and only it, is what the computational check finds in the bill items.
    r = Cli({"check", bid, "--role", "bid", "--kind", "computational", "--password", "pw", "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList items;
    // Goes from the parts of the result to the findings of their JZBF table and takes those of
    // type QDJAF, noted as item code and computed value.
    for (const QJsonValue& part : QJsonDocument::fromJson(r.out).array())
        for (const QJsonValue& f : part.toObject().value("tables").toObject().value("JZBF").toArray())
            if (f.toObject().value("checkType").toString() == "QDJAF")
                items << f.toObject().value("code").toString() + "=" + f.toObject().value("calValue").toString();
    // The same finding may be reported more than once; what counts is which items are named.
    items.removeDuplicates();
    EXPECT_EQ(items, QStringList{"500103001001=13.2"});
    // The shipped gate refuses the bid with its slip; the corrected file passes the check and the gate.
    const QString tbs = File("投标.tbs");
    // --ignore-findings does not get past the shipped gate: the run is still refused, and the file
    // must not exist.
    r = Cli({"generate", bid, "-o", tbs, "--role", "bid", "--password", "pw", "--ignore-findings"});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(QFileInfo::exists(tbs));
    const QString corrected = File("投标-修正.RD");
    // Imported on top of the already priced bid, whose prices it has to replace, and written to a
    // new file.
    r = Cli({"import", bid, shipped + "/" + names[2], "-o", corrected, "--role", "bid", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = Cli({"check", corrected, "--role", "bid", "--kind", "computational", "--password", "pw", "--fail-on", "must-fix"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    r = Cli({"generate", corrected, "-o", tbs, "--role", "bid", "--password", "pw"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(tbs));
    const QString pdf = File("投标总价.pdf");
    // Made from the bid with the slip, not from the corrected one, so the total below belongs to
    // the first priced file.
    r = Cli({"report", bid, "--role", "bid", "--name", "表3-2 投标总价", "-o", pdf, "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The pages are joined without a separator, so the total is found on whichever page it is
    // printed.
    const QString text = ruvo::test::PageTexts(pdf).join(QString());
    EXPECT_TRUE(text.contains("2392817.80")) << text.toStdString();
}

// A run waits for the disk only for what it hands back: the tables, settings and copies it writes into
// its private folder are not synced (nobody reads them after the run), the result is.
TEST_F(CliImport, OnlyTheResultWaitsForTheDisk) {
    // A trial run: where tracing is forbidden, as in some containers, or strace is missing, the
    // test is skipped and not failed.
    if (ruvo::test::RunProcess("strace", {"-o", "/dev/null", "true"}).code != 0)
        GTEST_SKIP() << "strace cannot trace processes here";
    const QString tender = File("青山水库.RD");
    CliResult r = Cli({"new", "--role", "tender", "-o", tender, "--name", "青山水库", "--unit", "局", "--password", "pw"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString list = File("清单.xml");
    WriteBytes(list, InterfaceFile("GUID=\"" + kGuid + "\" Mode=\"1\" Basis=\"2018\"", kTenderBody));
    const QString out = File("导入结果.RD");
    const QString trace = File("trace.txt");
    // strace follows child processes and threads with -f and writes the path behind each file
    // descriptor with -y; the filter leaves just the calls that wait for the disk. Its report goes
    // to a file, apart from the tool's own output.
    const ruvo::test::ProcessRun run = ruvo::test::RunProcess(
        "strace", {"-f", "-y", "-e", "trace=fsync,fdatasync,sync_file_range,msync", "-o", trace, RUVO_BIN_DIR "/ruvo-cli",
                   "--home", home, "import", tender, list, "-o", out, "--role", "tender", "--password", "pw"},
        // The leak checker of a sanitized build cannot run under a tracer.
        {.env = {{"ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0"}},
         .unsetEnv = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}});
    ASSERT_EQ(run.code, 0) << run.text().toStdString();
    // The paths strace shows of the files synced, its octal escapes undone.
    QStringList synced;
    // Cuts the path out of lines such as fsync(5</tmp/x>) = 0, from the first "<" to the next ">".
    // Lines without a path, such as the note that a process has ended, are passed over.
    for (const QByteArray& line : ReadBytes(trace).split('\n')) {
        const qsizetype open = line.indexOf('<'), close = line.indexOf('>', open);
        if (!line.contains("sync") || open < 0 || close < open)
            continue;
        // Collected as bytes, because a Chinese character arrives as several escapes and can be
        // decoded only when they are all there.
        QByteArray path;
        for (qsizetype i = open + 1; i < close; ++i)
            if (line[i] == '\\' && i + 3 < close) {
                // Three octal digits make one byte: \345 is 3*64 + 4*8 + 5 = 229, or 0xE5, the
                // first of the three bytes of 导.
                path += char(line.mid(i + 1, 3).toInt(nullptr, 8));
                // Passes over the three digits; the loop's own step then moves on to the character
                // after them.
                i += 3;
            } else {
                path += line[i];
            }
        synced << QString::fromUtf8(path);
    }
    // An empty list would let the loop at the end pass without having looked at anything.
    ASSERT_FALSE(synced.isEmpty()) << ReadBytes(trace).toStdString();
    // The result, through a new file beside it, and the folder it went into.
    EXPECT_TRUE(std::any_of(synced.begin(), synced.end(),
                            [&](const QString& p) { return p.startsWith(dir.path() + "/.导入结果.RD"); }))
        << synced.join('\n').toStdString();
    // Syncing the folder is what makes the new name of the file last through a power cut; syncing
    // the file alone secures just its content.
    EXPECT_TRUE(synced.contains(dir.path())) << synced.join('\n').toStdString();
    // The other half of the rule: a path that is neither the new file nor its folder means that a
    // run waited for something it throws away.
    for (const QString& p : synced)
        EXPECT_TRUE(p.startsWith(dir.path() + "/.导入结果.RD") || p == dir.path()) << p.toStdString();
}
