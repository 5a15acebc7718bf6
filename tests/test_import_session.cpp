// Importing standard interface data into an open project through the real interface library: the
// files the import leaves in the working folder, the identities it records, the messages, and the
// files it refuses without changing the project.

// The interface files of these tests are written with plain literals.
#undef QT_NO_CAST_FROM_ASCII

#include "data_item.h"
#include "gbk_codec.h"
#include "import_xml.h"
#include "interface_crypto.h"
#include "program_folder.h"
#include "project_session.h"
#include "support.h"
#include "zip_container.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// The braced text is compared exactly with what the session and ATemp.xml hold afterwards, so it
// must stay in the form the import records.
const QString kGuid = "{11111111-2222-3333-4444-555555555555}";

// A standard interface file in GBK: the attribute item, then the body sections.
QByteArray InterfaceFile(const QString& attributes, const QString& body) {
    // The declaration is exactly 39 characters long up to its closing ?>, and the UTF-16 case
    // below cuts it off by that count. Changing it here means changing the number there.
    const QString xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project>\r\n<AttributeTable><AttributeItem " +
                        attributes + "/></AttributeTable>\r\n" + body + "\r\n</Project>\r\n";
    return gbk::Encode(xml);
}

// Holds one title, one list row and one norm row. Mode 1 brings in all three and mode 0 leaves out
// the norm, so the row names alone tell which mode an import used.
const QString kTenderBody =
    "<BasicInforTable><BasicInforItem Variable=\"JBXX_GCSX_HTBH\" Content=\"HT-9\"/></BasicInforTable>"
    "<ConstructionTable><ConstrucTable><ConstrucTitle Name=\"建筑工程\" Variable=\"JZBF\">"
    "<ConstructList Type=\"8\" OrdCode=\"1\" Name=\"土方开挖\" Unit=\"m3\" Quantity=\"1200\" Variable=\"Q1\"/>"
    "<ConstructNorm Type=\"10\" Name=\"挖掘机\" Quantity=\"12\" Variable=\"N1\"/>"
    "</ConstrucTitle></ConstrucTable></ConstructionTable><ResourceTable/>";

// Gives each test its own program folder with a copy of the real library in it, a scripted user
// interface that collects the messages, and helpers to write input files and read back the result.
class ImportSession : public ::testing::Test {
protected:
    void SetUp() override {
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        // The library finds the program folder on its own, as a separate module does.
        qputenv("RUVO_HOME", QFile::encodeName(dir.path()));
        // Tests remove or overwrite this copy, never the built library. A failed copy is fatal, so
        // the test body does not run without a library.
        ASSERT_TRUE(QFile::copy(QStringLiteral(RUVO_BIN_DIR "/libRUVO.so"), home + "libRUVO.so"));
        // The mode is static and outlives a session, so a value left by an earlier test in the
        // same process would otherwise show up in the checks here.
        TImportXML::ImportMode().clear();
    }
    void TearDown() override {
        SetProgramFolderForTests(QString());
        qunsetenv("RUVO_HOME");
    }

    // The session keeps a pointer to the fixture's ui, so it must be destroyed before the fixture;
    // the tests hold it in a local variable.
    std::unique_ptr<TProjectSession> Make(bool isTender, int isImportJbxx = 0) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.ui = &ui;
        ctx.switches.IsImportJBXX = isImportJbxx;
        auto s = std::make_unique<TProjectSession>(ctx);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(s->NewTenderProject({"青山水库", "青山县水利局", "pw", "pw", "lock", "lock"}));
        // Drops whatever creating the project reported, so that a test can compare the whole
        // message list with what its import said.
        ui.messages.clear();
        return s;
    }
    // Writes the input into a subfolder of its own, apart from the staging file and library in the
    // program folder. mkpath also succeeds when the folder is already there, so repeated calls are
    // fine.
    QString File(const QString& name, const QByteArray& bytes) {
        const QString path = dir.file("in/" + name);
        QDir().mkpath(dir.file("in"));
        WriteBytes(path, bytes);
        return path;
    }
    // Returns the names in list order, so comparing them checks order and row count as well as
    // content.
    static QStringList Names(TProjectSession& s, TableId id) {
        QStringList names;
        const TDataList& list = *s.Current().DataBase().List(id);
        for (int i = 0; i < list.Count(); ++i)
            names << list.Items(i)->Text(list.Items(i)->FieldNamed("项目名称"));
        return names;
    }
    // The staging database must be gone after every import, whether it was accepted or refused.
    bool StagingLeft() const { return QFileInfo::exists(home + "IOTemp.mdb"); }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
};

} // namespace

TEST_F(ImportSession, TenderImportKeepsBothCopiesAndRecordsTheIdentity) {
    auto s = Make(true);
    const QByteArray sealed = EncryptInterfaceData(
        InterfaceFile("GUID=\" " + kGuid + " \" Mode=\"1\" Basis=\"2020\"", kTenderBody), InterfaceKey(home));
    const QString received = File("青山水库.招标清单", sealed);
    ASSERT_TRUE(s->ImportInterfaceFile(received));
    EXPECT_EQ(ui.messages, QStringList{"导入成功!"});
    EXPECT_EQ(Names(*s, TableId::JZGC), (QStringList{"建筑工程", "土方开挖", "挖掘机"}));
    const QString work = s->WorkingFolder();
    EXPECT_TRUE(ReadBytes(work + "zbjm.xml").startsWith("<?xml"));
    EXPECT_EQ(ReadBytes(work + "ZB.xml"), sealed);
    EXPECT_FALSE(StagingLeft());
    EXPECT_EQ(s->Current().QDGuid(), kGuid);
    ASSERT_TRUE(s->SaveProject()); // the list of single projects is written with the project
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(work + "ATemp.xml")).contains(kGuid));
    // The package holds the file as received and the table file as written, both deflated as they
    // were made.
    const QString package = s->ProjectsFolder() + "ATemp.vip";
    EXPECT_EQ(ReadZipEntry(package, "ZB.xml", {}, 1 << 30), sealed);
    const QString dat = QFileInfo(s->Current().FilePath()).fileName();
    EXPECT_EQ(ReadZipEntry(package, dat, {}, 1 << 30), ReadBytes(work + dat));
    EXPECT_EQ(s->Attributes().ProjectGuid, kGuid);
    EXPECT_EQ(s->Attributes().Basis, "2020");
    EXPECT_EQ(TImportXML::ImportMode(), "1");

    // A file without Mode keeps the mode of the run.
    ui.messages.clear();
    ASSERT_TRUE(s->ImportInterfaceFile(File("b.招标清单", InterfaceFile("GUID=\"" + kGuid + "\"", kTenderBody))));
    EXPECT_EQ(TImportXML::ImportMode(), "1");
    EXPECT_EQ(Names(*s, TableId::JZGC).size(), 3);
    ASSERT_TRUE(s->ImportInterfaceFile(File("c.招标清单", InterfaceFile("Mode=\"0\"", kTenderBody))));
    EXPECT_EQ(Names(*s, TableId::JZGC), (QStringList{"建筑工程", "土方开挖"}));
}

TEST_F(ImportSession, BiddingRoleRefusesAnotherProjectsFile) {
    auto s = Make(false);
    s->Attributes().ProjectGuid = kGuid;
    // This reference is read again after both imports, so it relies on the import refilling the
    // same list object instead of replacing it.
    TDataList& boq = *s->Current().DataBase().List(TableId::JZGC);
    TDataItem& item = *boq.Items(boq.Add());
    item.SetText(item.FieldNamed("项目名称"), u"土方开挖");
    item.SetText(item.FieldNamed("类别"), u"8");
    item.SetText(item.FieldNamed("变量"), u"Q1");
    item.SetNumber(item.FieldNamed("数量"), 1000);
    item.SetFlagLock(9);
    item.SetNumber(item.FieldNamed("建安单价"), 3);
    // Copied before the import, since the row itself may be replaced; the copy is what shows later
    // that the identity was carried over.
    const TGuid tenderId = item.Guid();
    // Variable Q1 matches the tender's row. Quantity is 1 against the tender's 1000, so the result
    // shows which side each value came from.
    const QString priced = "<BasicInforTable/><ConstructionTable><ConstrucTable><ConstrucTitle Name=\"建筑工程\">"
                           "<ConstructList Type=\"8\" Name=\"土方开挖\" Variable=\"Q1\" Rate=\"12.5\" Total=\"12500\" "
                           "Quantity=\"1\"/></ConstrucTitle></ConstrucTable></ConstructionTable><ResourceTable/>";

    // Only the first group of the GUID differs from the project's, and that alone must refuse the
    // file.
    EXPECT_FALSE(s->ImportInterfaceFile(
        File("x.组价文件", InterfaceFile("GUID=\"{99999999-2222-3333-4444-555555555555}\" Mode=\"0\"", priced))));
    EXPECT_EQ(ui.messages, QStringList{"组价文件与招标清单不符，无法导入。"});
    EXPECT_EQ(Names(*s, TableId::JZGC), QStringList{"土方开挖"});
    EXPECT_EQ(boq.Items(0)->Number(boq.Items(0)->FieldNamed("建安单价")), 3);
    EXPECT_FALSE(StagingLeft());
    EXPECT_FALSE(QFileInfo::exists(s->WorkingFolder() + "ZB.xml"));

    ui.messages.clear();
    ASSERT_TRUE(s->ImportInterfaceFile(File("y.组价文件", InterfaceFile("GUID=\"" + kGuid + "\" Mode=\"0\"", priced))));
    EXPECT_EQ(ui.messages, QStringList{"导入成功!"});
    ASSERT_EQ(Names(*s, TableId::JZGC), (QStringList{"建筑工程", "土方开挖"}));
    // The imported title now stands first, so the priced row has moved from index 0 to 1. It takes
    // the rate 12.5 from the file but keeps the tender's identity and its quantity of 1000.
    const TDataItem& priced1 = *boq.Items(1);
    EXPECT_TRUE(SameGuid(priced1.Guid(), tenderId));
    EXPECT_EQ(priced1.Number(priced1.FieldNamed("建安单价")), 12.5);
    EXPECT_EQ(priced1.Number(priced1.FieldNamed("数量")), 1000);
    EXPECT_FALSE(QFileInfo::exists(s->WorkingFolder() + "ZB.xml")); // the tender's copy only
    EXPECT_FALSE(StagingLeft());
}

TEST_F(ImportSession, UnreadableFilesAreRefusedAndChangeNothing) {
    auto s = Make(true);
    ASSERT_TRUE(
        s->ImportInterfaceFile(File("ok.招标清单", InterfaceFile("GUID=\"" + kGuid + "\" Mode=\"1\"", kTenderBody))));
    const QString work = s->WorkingFolder();
    const QByteArray zb = ReadBytes(work + "ZB.xml");
    const QByteArray good = InterfaceFile("GUID=\"{22222222-2222-3333-4444-555555555555}\" Mode=\"0\"", kTenderBody);
    QString utf16Text = QString::fromLatin1("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + gbk::Decode(good).mid(39);
    QByteArray utf16(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    utf16.prepend("\xff\xfe");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"not XML", "PK\x03\x04 this is a zip", "接口文件无法读取，不能导入!"},
        {"cut short", good.left(good.size() / 2), "接口文件无法读取，不能导入!"},
        {"UTF-16", utf16, "接口文件无法读取，不能导入!"},
        {"no ConstructionTable", InterfaceFile("Mode=\"1\"", "<BasicInforTable/><ResourceTable/>"),
         "接口文件缺少节点 ConstructionTable，不能导入!"},
        {"no AttributeTable",
         gbk::Encode(u"<?xml version=\"1.0\"?><Project><BasicInforTable/><ConstructionTable/>"
                     "<ResourceTable/></Project>"),
         "接口文件缺少节点 AttributeTable，不能导入!"},
        {"sealed with another key", EncryptInterfaceData(good, "another key"), "计价文件解密失败，不能导入!"},
        {"damaged box", EncryptInterfaceData(good, InterfaceKey(home)).left(60), "计价文件解密失败，不能导入!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        EXPECT_FALSE(s->ImportInterfaceFile(File("bad.招标清单", c.bytes)));
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages.front().startsWith(c.message)) << ui.messages.front().toStdString();
        // The reason names the user's file, not the working copy it was read from.
        if (c.message == u"接口文件无法读取，不能导入!") {
            EXPECT_TRUE(ui.messages.front().contains(u"“bad.招标清单”")) << ui.messages.front().toStdString();
        }
        EXPECT_FALSE(ui.messages.front().contains(u"zbjm.xml")) << ui.messages.front().toStdString();
        EXPECT_EQ(Names(*s, TableId::JZGC), (QStringList{"建筑工程", "土方开挖", "挖掘机"}));
        EXPECT_EQ(s->Current().QDGuid(), kGuid);
        EXPECT_EQ(TImportXML::ImportMode(), "1");
        EXPECT_EQ(ReadBytes(work + "ZB.xml"), zb);
        EXPECT_FALSE(StagingLeft());
    }
}

TEST_F(ImportSession, NothingHappensWithoutFileOrLibrary) {
    auto s = Make(true);
    // A file that would import normally, so the later refusals can only come from the library.
    const QString file = File("a.招标清单", InterfaceFile("Mode=\"1\"", kTenderBody));
    EXPECT_FALSE(s->ImportInterfaceFile(QString())); // the dialog was cancelled
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(s->ImportInterfaceFile(dir.file("in/none.招标清单")));
    EXPECT_EQ(ui.messages, QStringList{"文件不存在,不能导入!"});

    ui.messages.clear();
    QFile::remove(home + "libRUVO.so");
    EXPECT_FALSE(s->ImportInterfaceFile(file));
    // A missing library is refused without a message, unlike a missing file.
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(Names(*s, TableId::JZGC).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(s->WorkingFolder() + "zbjm.xml"));

    // A file that is not a library is the same as none.
    WriteBytes(home + "libRUVO.so", "not a library");
    EXPECT_FALSE(s->ImportInterfaceFile(file));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(Names(*s, TableId::JZGC).isEmpty());
}

TEST_F(ImportSession, ImportedBasicInformationBecomesTheProjectsOnlyWhenSwitchedOn) {
    // Runs the same import with the switch off and on; only the project's own table may differ
    // between the passes.
    for (int isImportJbxx : {0, 1}) {
        SCOPED_TRACE(isImportJbxx);
        auto s = Make(true, isImportJbxx);
        TDataList& jbxx = s->ProjectData().JBXX();
        TDataItem& row = *jbxx.Items(jbxx.Add());
        // The same reference as the Variable in kTenderBody, which lets the imported HT-9 find
        // this row.
        row.SetText(row.FieldNamed("引用号"), u"JBXX_GCSX_HTBH");
        row.SetText(row.FieldNamed("内容"), u"old");
        row.SetFlagLock(1);
        ASSERT_TRUE(s->ImportInterfaceFile(File("a.招标清单", InterfaceFile("Mode=\"1\"", kTenderBody))));
        // The single project's table takes the imported value in both passes, which shows that the
        // import itself worked even where the project's row stays "old".
        const TDataItem& sprjRow = *s->Current().DataBase().List(TableId::JBXX)->Items(0);
        EXPECT_EQ(sprjRow.Text(sprjRow.FieldNamed("内容")), "HT-9");
        EXPECT_EQ(jbxx.Items(0)->Text(jbxx.Items(0)->FieldNamed("内容")), isImportJbxx ? "HT-9" : "old");
        s->Close(false);
    }
}
