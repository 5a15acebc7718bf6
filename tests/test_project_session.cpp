// The project session: a project's life from new or open to save and close, without windows.

#include "edf_file.h"
#include "ini_file.h"
#include "packages.h"
#include "packed_tender.h"
#include "program_folder.h"
#include "xml_document.h"
#include "project_session.h"
#include "support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Drives TProjectSession through its public calls: creating, editing, saving, closing, reopening,
// exporting and importing projects, and turning received tenders into bids. The Session fixture
// gives each test a program folder and a scripted interaction, whose password and answer are set
// before a call and whose messages are read after it. Packages are mostly written by one session
// and opened by another, so what the second shows has to come through the files. These attributes
// give each password twice, as the rules for a new project demand.
const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),        QStringLiteral("lock"),       QStringLiteral("lock")};

// A program folder of its own for each test, with the shipped Version.ini.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash is needed because paths are formed by plain concatenation with home.
        home = dir.path() + QLatin1Char('/');
        // Applies to the whole process, so it has to come before a session is made and be undone
        // in TearDown, or the folder would carry over to the next test.
        SetProgramFolderForTests(home);
        WriteBytes(home + QStringLiteral("Version.ini"), "[SoftVersion]\r\nVersionNo=3.5.0.1\r\n");
    }
    void TearDown() override { SetProgramFolderForTests(QString()); }

    std::unique_ptr<TProjectSession> Make(bool isTender) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        // The sessions of a test share the one scripted interaction of the fixture: messages pile
        // up across them, and password and answer stay until they are set again. Tests therefore
        // look at the last message or clear the list first. The pointer stays valid because the
        // fixture outlives the sessions local to a test body.
        ctx.ui = &ui;
        return std::make_unique<TProjectSession>(ctx);
    }

    // Adds a row straight to the project data. The last text names the role that must fill the row
    // in, 招标 for tendering and 投标 for bidding; an empty one makes the row optional.
    void AddBasicInfo(TProjectSession& s, const QString& name, const QString& content, const QString& required) {
        TDataList& jbxx = s.ProjectData().JBXX();
        TDataItem* row = jbxx.Items(jbxx.Add());
        row->SetText(row->FieldNamed("项目名称"), name);
        row->SetText(row->FieldNamed("内容"), content);
        row->SetText(row->FieldNamed("必填项"), required);
    }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
};

} // namespace

TEST_F(Session, NewTenderProject) {
    auto s = Make(true);
    // A refused input must leave no project open, or the valid call below would be turned away as
    // a second project.
    EXPECT_FALSE(s->NewTenderProject(TPrjAttrInput{}));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("请填写【工程名称】信息！")});
    EXPECT_FALSE(s->IsOpen());

    ASSERT_TRUE(s->NewTenderProject(kAttrs));
    EXPECT_EQ(s->Attributes().ProjectName, QStringLiteral("青山水库"));
    EXPECT_EQ(s->Attributes().BuildUnit, QStringLiteral("青山县水利局"));
    EXPECT_EQ(s->CurrentFileName(), QStringLiteral("青山水库"));
    ASSERT_EQ(s->SingleProjects().size(), 1u);
    EXPECT_EQ(s->Current().Name(), QStringLiteral("青山水库"));
    EXPECT_TRUE(QFileInfo::exists(s->WorkingFolder() + QStringLiteral("ATemp.xml")));
    EXPECT_TRUE(QFileInfo::exists(s->Current().FilePath()));

    ui.messages.clear();
    // One session holds one project at a time; a second is refused even with good attributes.
    EXPECT_FALSE(s->NewTenderProject(kAttrs));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("只能对一个工程进行操作！")});
}

TEST_F(Session, SingleProjects) {
    auto s = Make(true);
    ASSERT_TRUE(s->NewTenderProject(kAttrs));
    EXPECT_FALSE(s->DeleteSingleProject(0));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("必须保留一个单项工程！"));

    EXPECT_FALSE(s->NewSingleProject(QStringLiteral("  ")));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("单项工程名称不能为空！"));
    // The name loses its outer blanks, and the new single project becomes the current one.
    ASSERT_TRUE(s->NewSingleProject(QStringLiteral(" 泵站 ")));
    EXPECT_EQ(s->SingleProjects().size(), 2u);
    EXPECT_EQ(s->CurrentIndex(), 1);
    EXPECT_EQ(s->Current().Name(), QStringLiteral("泵站"));
    EXPECT_TRUE(GuidFromString(s->Current().SPrjGuid()).has_value());

    EXPECT_TRUE(s->RenameSingleProject(1, QStringLiteral("一号泵站")));
    EXPECT_EQ(s->SingleProjects()[1]->Name(), QStringLiteral("一号泵站"));
    EXPECT_FALSE(s->RenameSingleProject(1, QString()));

    ui.answer = TButton::Cancel;
    EXPECT_FALSE(s->DeleteSingleProject(0));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("您确认要删除单项工程[青山水库]吗？"));
    EXPECT_EQ(s->SingleProjects().size(), 2u);
    ui.answer = TButton::Yes;
    // With the first entry gone the rest move up: 一号泵站 goes from index 1 to 0, and both the
    // current project and its own Index() have to follow.
    EXPECT_TRUE(s->DeleteSingleProject(0));
    ASSERT_EQ(s->SingleProjects().size(), 1u);
    EXPECT_EQ(s->Current().Name(), QStringLiteral("一号泵站"));
    EXPECT_EQ(s->Current().Index(), 0);
}

TEST_F(Session, BasicInformationRules) {
    for (const bool isTender : {true, false}) {
        SCOPED_TRACE(isTender ? "tendering" : "bidding");
        ScratchDir other;
        // Each role starts in an empty folder, so no rows of the first pass turn up in the second.
        // Make reads home, so the change must come before it.
        home = other.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        auto s = Make(isTender);
        ASSERT_TRUE(s->OpenProjectWindow(QStringLiteral("p")));
        AddBasicInfo(*s, QStringLiteral("工程名称"), QStringLiteral("旧名"), QString());
        AddBasicInfo(*s, QStringLiteral("工程名称（全称）"), QStringLiteral("青山水库"), QStringLiteral("招标"));
        AddBasicInfo(*s, QStringLiteral("投标人名称"), QStringLiteral("某建设集团"), QStringLiteral("投标"));
        AddBasicInfo(*s, QStringLiteral("招标人"), QStringLiteral(" "), QStringLiteral("招标"));
        AddBasicInfo(*s, QStringLiteral("项目经理"), QString(), QStringLiteral("投标"));
        // Two rows carry a project name; the one with the longer caption, added second, supplies
        // it.
        EXPECT_EQ(s->GetProjectName(), QStringLiteral("青山水库"));
        EXPECT_EQ(s->GetBidderName(), isTender ? QStringLiteral("某建设集团") : QString());
        ui.messages.clear();
        // Both passes have one unfilled row for each role, a single blank counting as unfilled,
        // and each role is stopped only by its own.
        EXPECT_FALSE(s->CheckRequired());
        EXPECT_EQ(ui.messages, QStringList{isTender ? QStringLiteral("必须填写[招标人]！")
                                                    : QStringLiteral("必须填写[项目经理]！")});
    }
}

TEST_F(Session, CommitEditsGivesTheBasicInformationToTheSingleProjects) {
    auto s = Make(true);
    ASSERT_TRUE(s->NewTenderProject(kAttrs));
    // Makes 泵站 current, so the first single project shows what happens to one that is not.
    ASSERT_TRUE(s->NewSingleProject(QStringLiteral("泵站")));
    AddBasicInfo(*s, QStringLiteral("工程名称"), QStringLiteral("青山水库"), QString());
    // With false the basic information reaches only the current single project; with true it goes
    // to the other one as well. The first single project therefore counts 0 rows after this call
    // and 1 after the next.
    s->CommitEdits(false);
    EXPECT_EQ(s->Current().DataBase().List(TableId::JBXX)->Count(), 1);
    EXPECT_EQ(s->SingleProjects()[0]->DataBase().List(TableId::JBXX)->Count(), 0);
    s->CommitEdits(true);
    EXPECT_EQ(s->SingleProjects()[0]->DataBase().List(TableId::JBXX)->Count(), 1);
    // A separate database loaded from the file proves that the row was written to disk, not just
    // put into the list in memory.
    TRVDataBase first(s->SingleProjects()[0]->FilePath());
    first.LoadAll();
    EXPECT_EQ(first.List(TableId::JBXX)->Count(), 1);
    TRVXmlDataBase xml(s->WorkingFolder() + QStringLiteral("ATemp.xml"));
    EXPECT_TRUE(xml.LoadXml());
}

namespace {

// Looks a field up by its caption. The result is dereferenced at once, so the caption has to be
// one of FBFX.
const FieldDef& Field(const char* caption) { return *records::FBFX.Field(std::string_view(caption)); }

// A tender project with one BOQ row, saved as a package; returns its path.
QString MakeTenderPackage(TProjectSession& s, const QString& path) {
    // The session must have no project open, as a second one is refused. EXPECT is used because
    // the ASSERT macros return without a value and so do not fit a function that returns a
    // QString.
    EXPECT_TRUE(s.NewTenderProject(kAttrs));
    TDataList& boq = *s.Current().DataBase().List(TableId::JZGC);
    TDataItem* row = boq.Items(boq.Add());
    row->SetText(Field("项目名称"), QStringLiteral("土方开挖"));
    // 1250.5 has an exact binary form, so the reopened value can be compared with plain equality.
    row->SetNumber(Field("数量"), 1250.5);
    // GetProjectName reads the name from such a row, so it needs one here to have something to
    // return after reopening.
    TDataList& jbxx = s.ProjectData().JBXX();
    TDataItem* info = jbxx.Items(jbxx.Add());
    info->SetText(info->FieldNamed("项目名称"), QStringLiteral("工程名称"));
    info->SetText(info->FieldNamed("内容"), QStringLiteral("青山水库"));
    EXPECT_TRUE(s.SaveAs(path));
    return path;
}

} // namespace

TEST_F(Session, TenderProjectSavedAndReopenedWithItsPassword) {
    const QString package = home + QStringLiteral("招标文件/青山水库.RD");
    {
        auto s = Make(true);
        MakeTenderPackage(*s, package);
        EXPECT_TRUE(ui.messages.last().startsWith(QStringLiteral("工程保存成功！耗时:")));
        EXPECT_FALSE(QFileInfo::exists(s->ProjectsFolder() + QStringLiteral("ATemp.vip")));
        EXPECT_TRUE(s->Close(false));
        EXPECT_FALSE(s->IsOpen());
    }
    auto s = Make(true);
    ui.password = QStringLiteral("wrong");
    EXPECT_FALSE(s->Open(package));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("请输入正确的密码！"));
    EXPECT_FALSE(s->IsOpen());
    // Nothing of the refused project stays unpacked.
    EXPECT_EQ(QDir(s->WorkingFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    ui.password = QStringLiteral("pw");
    ASSERT_TRUE(s->Open(package));
    EXPECT_EQ(s->Attributes().ProjectName, QStringLiteral("青山水库"));
    EXPECT_TRUE(IsPasswordVerifier(s->Attributes().LockPassword));
    EXPECT_TRUE(PasswordMatches(s->Attributes().LockPassword, QStringLiteral("lock")));
    EXPECT_EQ(s->CurrentFileName(), QStringLiteral("青山水库"));
    const TDataList& boq = *s->Current().DataBase().List(TableId::JZGC);
    ASSERT_EQ(boq.Count(), 1);
    EXPECT_EQ(boq.Items(0)->Number(Field("数量")), 1250.5);
    EXPECT_EQ(s->GetProjectName(), QStringLiteral("青山水库"));
    EXPECT_FALSE(QFileInfo::exists(s->TempDir()));
}

TEST_F(Session, SavingNeedsTheRequiredBasicInformation) {
    auto s = Make(true);
    ASSERT_TRUE(s->NewTenderProject(kAttrs));
    AddBasicInfo(*s, QStringLiteral("招标人"), QString(), QStringLiteral("招标"));
    // The required rows are checked before anything is written: neither the target nor ATemp.vip
    // may exist afterwards.
    EXPECT_FALSE(s->SaveAs(dir.file(QStringLiteral("x.RD"))));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("必须填写[招标人]！"));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x.RD"))));
    EXPECT_FALSE(QFileInfo::exists(s->ProjectsFolder() + QStringLiteral("ATemp.vip")));
}

TEST_F(Session, CloseQuery) {
    auto s = Make(true);
    ASSERT_TRUE(s->NewTenderProject(kAttrs));
    ui.answer = TButton::Cancel;
    EXPECT_FALSE(s->Close());
    EXPECT_EQ(ui.messages.last(), QStringLiteral("是否保存 [青山水库] 工程？"));
    EXPECT_TRUE(s->IsOpen());
    ui.answer = TButton::Yes;
    EXPECT_TRUE(s->Close());
    EXPECT_FALSE(s->IsOpen());
    // No path was ever given, so saving on close uses the tendering folder and the project name:
    // 招标文件/青山水库.RD.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("招标文件/青山水库.RD")));
    EXPECT_TRUE(QDir(s->ProjectsFolder()).isEmpty());
}

TEST_F(Session, PackagesThatDoNotFitAreRefused) {
    const QString good = home + QStringLiteral("good.RD");
    {
        auto s = Make(true);
        MakeTenderPackage(*s, good);
        s->Close(false);
    }
    // Rebuild the package with one file changed.
    int made = 0;
    auto variant = [&](const QString& name, const QByteArray& bytes) {
        const QString work = dir.file(QStringLiteral("variant/"));
        // Starts each variant from an empty folder, so that only the one file written below
        // differs from the good package.
        QDir(work).removeRecursively();
        ExtractZipContainer(good, work);
        WriteBytes(work + name, bytes);
        QList<TZipSource> entries;
        for (const QString& f : QDir(work).entryList(QDir::Files))
            entries.push_back({work + f, f});
        // The counter gives each variant its own file, because all of them are built before the
        // first is opened.
        const QString out = dir.file(QStringLiteral("variant%1.RD").arg(++made));
        WriteZipContainer(out, entries);
        return out;
    };
    struct Case {
        QString package;
        bool opens;
        QString message;
    };
    const Case cases[] = {
        {variant(QStringLiteral("ATemp.xml"), "<?xml version=\"1.0\"?><bus prjtype=\"gl\"/>"), false,
         QStringLiteral("不能打开此文件，可能是文件版本与制作软件不匹配！")},
        {variant(QStringLiteral("Version.ini"), "[SoftVersion]\r\nVersionNo=3.6.0.1\r\n"), false,
         QStringLiteral("主程序版本与文件版本不一致，请下载相应的程序打开此文件")},
        {variant(QStringLiteral("Version.ini"), "[SoftVersion]\r\nVersionNo=3.5.0.7\r\n"), true,
         QStringLiteral("当前版本不一致,但可以兼容使用，建议更新")},
        {dir.file(QStringLiteral("x.doc")), false, QStringLiteral("不能打开此文件！")},
    };
    ui.password = QStringLiteral("pw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        auto s = Make(true);
        ui.messages.clear();
        EXPECT_EQ(s->Open(c.package), c.opens);
        EXPECT_TRUE(ui.messages.contains(c.message)) << ui.messages.join(u'|').toStdString();
        EXPECT_EQ(s->IsOpen(), c.opens);
        s->Close(false);
    }
}

TEST_F(Session, ReceivedTendersOfBothKindsBecomeBidProjects) {
    const QString tenderPackage = home + QStringLiteral("招标文件/青山水库.RD");
    {
        auto t = Make(true);
        MakeTenderPackage(*t, tenderPackage);
        t->Close(false);
    }
    // The platform's two kinds of received tender around the tender's package.
    const QString summary = dir.file(QStringLiteral("项目信息.xml"));
    WriteBytes(summary, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>"
                        "<item MarkCode=\"Prj_ProjectName\" Content=\"青山水库\"/>"
                        "<item MarkCode=\"Prj_TendereeNo\" Content=\"QS-017\"/>"
                        "<item MarkCode=\"Prj_BuildCompany\" Content=\"青山县水利局\"/></root>");
    const QString edf = dir.file(QStringLiteral("青山水库.招标文件"));
    // The package goes in as the part named BUSINESS_RD beside the summary; identifier and version
    // travel as properties of the document.
    MakeEdf(edf,
            {{QStringLiteral("DocumentIdentifier"), QStringLiteral("ID-9")},
             {QStringLiteral("DocumentVersion"), QStringLiteral("1.2")},
             {QStringLiteral("DocumentAdditionalVersion"), QStringLiteral("2")}},
            {{QStringLiteral("summary"), summary}, {QStringLiteral("BUSINESS_RD"), tenderPackage}});

    const QString bodyDir = dir.file(QStringLiteral("body/"));
    QDir().mkpath(bodyDir);
    QFile::copy(tenderPackage, bodyDir + QStringLiteral("工程.RD"));
    // Here the package is found through an attachment token, whose value names the file in the
    // container, and the identifier is the prjguid of the root.
    WriteBytes(bodyDir + QStringLiteral("Configuration.xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root version=\"1\" addversion=\"3\" prjguid=\"ID-7\">"
               "<Summarys><Summary Token=\"zb\"><Items><Item Token=\"ZB_Prj_Zbr\" Value=\"青山县水利局\"/>"
               "<Item Token=\"ZB_Prj_ProjectName\" Value=\"青山水库\"/><Item Token=\"ZB_Prj_ProjectCode\" Value=\"QS-017\"/>"
               "</Items></Summary></Summarys><Attachments><A Token=\"招标工程量清单RD\" Value=\"工程.RD\"/></Attachments></root>");
    const QString body = dir.file(QStringLiteral("body.zip"));
    WriteZipContainer(body, {{bodyDir + QStringLiteral("工程.RD"), QStringLiteral("工程.RD")},
                             {bodyDir + QStringLiteral("Configuration.xml"), QStringLiteral("Configuration.xml")}});
    // Has to follow WriteZipContainer, which writes the program's own signatures, and precede
    // MakePackedTender, which wraps the finished file.
    ConvertZipSignatures(body, TZipSignatures::Program, TZipSignatures::Standard);
    const QString packed = dir.file(QStringLiteral("青山水库(打包).招标文件"));
    MakePackedTender(body, packed);

    struct Case {
        QString file;
        QString identifier;
        QString version;
    };
    // Both kinds must lead to the same project. The version of the packed kind is put together
    // from version 1 and addversion 3 as 1.3.
    for (const Case& c : {Case{edf, QStringLiteral("ID-9"), QStringLiteral("1.2")},
                          Case{packed, QStringLiteral("ID-7"), QStringLiteral("1.3")}}) {
        SCOPED_TRACE(c.file.toStdString());
        auto s = Make(false);
        ui.password = QStringLiteral("pw"); // the tender's project password, handed over with the tender
        QStringList log;
        ASSERT_TRUE(s->NewBidProject(c.file, [&](const QString& line) { log << line; }));
        EXPECT_TRUE(log.last().endsWith(QStringLiteral(" : 招标文件解析完成"))) << log.join(u'\n').toStdString();
        EXPECT_EQ(s->Attributes().ProjectName, QStringLiteral("青山水库"));
        EXPECT_EQ(s->Attributes().TenderDocumentId, c.identifier);
        EXPECT_EQ(s->Current().DataBase().List(TableId::JZGC)->Count(), 1);
        pugi::xml_document bus;
        // Both passes use the same program folder, so the second shows that BusConf.xml and
        // Version.ini take on the identifier of the tender received last: ID-7 replaces ID-9.
        ASSERT_TRUE(LoadXmlDocument(home + QStringLiteral("BusConf.xml"), bus));
        EXPECT_EQ(QString::fromUtf8(bus.document_element().attribute("prjid").value()), c.identifier);
        EXPECT_EQ(QString::fromUtf8(bus.document_element().attribute("prjversion").value()), c.version);
        const TIniFile version(home + QStringLiteral("Version.ini"));
        EXPECT_EQ(version.ReadString(QStringLiteral("ZBFileInfo"), QStringLiteral("ProjectID"), QString()), c.identifier);

        // The bidder prices, saves and opens the bid again.
        s->Current().DataBase().List(TableId::JZGC)->Items(0)->SetNumber(Field("建安单价"), 18.36);
        const QString bid = home + QStringLiteral("投标文件/青山水库投标.RD");
        ASSERT_TRUE(s->SaveAs(bid));
        // Closed before the next session opens its project, because the sessions work in the same
        // program folder.
        ASSERT_TRUE(s->Close(false));
        auto again = Make(false);
        ASSERT_TRUE(again->Open(bid));
        // 18.36 has no exact binary form, so plain equality holds only if saving and opening give
        // back the very same number.
        EXPECT_EQ(again->Current().DataBase().List(TableId::JZGC)->Items(0)->Number(Field("建安单价")), 18.36);
        const QStringList machine = again->Attributes().MachineInfo.split(QLatin1Char(';'));
        EXPECT_EQ(machine.size(), 5);
        again->Close(false);

        // Opened directly, the received tender gives the tender's project as it stands.
        auto direct = Make(false);
        // Open accepts a received tender too, without the step into a bid project that
        // NewBidProject makes.
        ASSERT_TRUE(direct->Open(c.file));
        EXPECT_EQ(direct->Current().DataBase().List(TableId::JZGC)->Count(), 1);
        direct->Close(false);
    }
}

TEST_F(Session, TenderFileOpensItsPackage) {
    const QString package = home + QStringLiteral("招标文件/青山水库.RD");
    {
        auto s = Make(true);
        MakeTenderPackage(*s, package);
        s->Close(false);
    }
    const QString zbs = dir.file(QStringLiteral("out/青山水库.zbs"));
    // Prepares the BusConf.xml that is packed next to the package below, so it has to run first.
    UpdateBusConfForPackage({true, QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), package, QString()});
    QString why;
    ASSERT_TRUE(PackFiles({package, home + QStringLiteral("BusConf.xml")}, zbs, QStringLiteral("qz7391"), &why))
        << why.toStdString();
    // With the original gone, the package found after opening can only have come out of the zbs
    // file.
    QFile::remove(package);
    auto s = Make(true);
    ui.password = QStringLiteral("pw");
    ASSERT_TRUE(s->Open(zbs));
    EXPECT_TRUE(QFileInfo::exists(package)); // the package is kept in the tendering folder
    EXPECT_EQ(s->Current().DataBase().List(TableId::JZGC)->Count(), 1);
}

TEST_F(Session, StartupProjectOfTheBiddingRole) {
    auto s = Make(false);
    EXPECT_TRUE(s->FindStartupProject().isEmpty());
    WriteBytes(home + QStringLiteral("招标文件/旧.RD"), "old");
    WriteBytes(home + QStringLiteral("招标文件/新.RD"), "new");
    // Both files are written within moments of each other, so one is set back two days to make the
    // choice by modification time certain.
    QFile(home + QStringLiteral("招标文件/旧.RD"))
        .setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
    const QString found = s->FindStartupProject();
    // The newest tender package is copied to the bidding folder under the same file name, and the
    // path of the copy is returned.
    EXPECT_EQ(found, home + QStringLiteral("投标文件/新.RD"));
    EXPECT_EQ(ReadBytes(found), QByteArray("new"));
    // A bid copy that exists is taken as it is.
    WriteBytes(found, "priced");
    // Copying again would put the tender's content back in place of priced and lose the bidder's
    // work.
    EXPECT_EQ(ReadBytes(s->FindStartupProject()), QByteArray("priced"));
}

TEST_F(Session, ExportImportAndInterfaceData) {
    auto s = Make(false);
    ASSERT_TRUE(s->OpenProjectWindow(QStringLiteral("p")));
    s->Attributes().ProjectName = QStringLiteral("青山水库");
    s->Attributes().GeneratingFlag = QStringLiteral("True");
    const QString target = dir.file(QStringLiteral("export/青山水库.RD"));
    ASSERT_TRUE(s->Export(target));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("导出标书成功！"));
    EXPECT_TRUE(s->Attributes().GeneratingFlag.isEmpty()); // an exported package is not a generated one
    const QByteArray first = ReadBytes(target);

    ui.answer = TButton::No;
    // Answering No must leave the existing file as it was, byte for byte.
    EXPECT_FALSE(s->Export(target));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("文件已存在，要覆盖吗？"));
    EXPECT_EQ(ReadBytes(target), first);

    EXPECT_FALSE(s->Import(target));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("请关闭当前工程后，再导入标书"));

    EXPECT_FALSE(s->ExportInterfaceData(dir.path()));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("导出失败：工程中没有标准接口数据"));
    // The interface data is this file in the working folder; it is exported unchanged under the
    // name 招标清单.xml.
    WriteBytes(s->WorkingFolder() + QStringLiteral("ZB.xml"), "<ZB/>");
    EXPECT_TRUE(s->ExportInterfaceData(dir.path()));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("导出成功"));
    EXPECT_EQ(ReadBytes(dir.file(QStringLiteral("招标清单.xml"))), QByteArray("<ZB/>"));

    ASSERT_TRUE(s->Close(false));
    // The project was opened by name alone and was given no password, so an entry that is present
    // but empty opens it.
    ui.password = QString();
    ASSERT_TRUE(s->Import(target));
    EXPECT_EQ(s->Attributes().ProjectName, QStringLiteral("青山水库"));

    auto t = Make(true);
    EXPECT_FALSE(t->ExportInterfaceData(dir.path()));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("导出标准接口数据只能在投标工具中使用！"));
}

TEST_F(Session, ModifyingTheAttributes) {
    auto s = Make(true);
    ASSERT_TRUE(s->NewTenderProject(kAttrs));
    TPrjAttrInput in = AttributesForEditing(s->Attributes());
    in.name = QStringLiteral("青山水库（二期）");
    // Only the repeat is changed, so the placeholder no longer matches it. The whole change is
    // refused, and the new name is not taken either.
    in.repeatLockPassword = QStringLiteral("x");
    EXPECT_FALSE(s->ModifyAttributes(in));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("清单锁定密码两次输入不一致！"));
    EXPECT_EQ(s->Attributes().ProjectName, QStringLiteral("青山水库"));
    // Both lock entries hold the placeholder again, so the lock password is kept while the name
    // changes.
    in.repeatLockPassword = in.lockPassword;
    EXPECT_TRUE(s->ModifyAttributes(in));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("工程属性修改成功!"));
    EXPECT_EQ(s->Attributes().ProjectName, QStringLiteral("青山水库（二期）"));
}

// A tender package written by an older version holds both passwords in clear: the bidder still takes
// it in and opens it with the project password, and the bid saved from it holds verifiers only.
TEST_F(Session, OlderTenderPackagesWithClearPasswordsStillOpen) {
    const QString modern = home + QStringLiteral("招标文件/青山水库.RD");
    {
        auto t = Make(true);
        MakeTenderPackage(*t, modern);
        t->Close(false);
    }
    // The same package with "ATemp.arr" as older versions wrote it.
    const QString unpacked = dir.file(QStringLiteral("old/"));
    ASSERT_TRUE(UnpackArchive(modern, unpacked, QString()));
    auto record = DecodeProjectInfo(ruvo::test::ReadBytes(unpacked + QStringLiteral("ATemp.arr")));
    ASSERT_TRUE(record);
    ASSERT_TRUE(IsPasswordVerifier(record->ProjectPassword));
    record->ProjectPassword = QStringLiteral("Old-Pass-1");
    record->LockPassword = QStringLiteral("Old-Lock-2");
    WriteBytes(unpacked + QStringLiteral("ATemp.arr"), EncodeProjectInfo(*record));
    QList<TZipSource> entries;
    // Goes by the entry list of the modern package, so the older one gets the same names in the
    // same order.
    for (const TZipEntryInfo& e : ListZipContainer(modern))
        entries.push_back({unpacked + e.name, e.name});
    const QString older = dir.file(QStringLiteral("旧版.RD"));
    WriteZipContainer(older, entries);
    const QString edf = dir.file(QStringLiteral("旧版.招标文件"));
    const QString summary = dir.file(QStringLiteral("项目信息.xml"));
    WriteBytes(summary, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>"
                        "<item MarkCode=\"Prj_ProjectName\" Content=\"青山水库\"/></root>");
    MakeEdf(edf, {{QStringLiteral("DocumentIdentifier"), QStringLiteral("ID-1")}},
            {{QStringLiteral("summary"), summary}, {QStringLiteral("BUSINESS_RD"), older}});

    auto b = Make(false);
    ui.password = QStringLiteral("Old-Lock-2"); // the lock password does not open a project
    // A refused attempt must leave the session usable: the next one runs on the same b.
    EXPECT_FALSE(b->NewBidProject(edf));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("请输入正确的密码！"));
    ui.password = QStringLiteral("Old-Pass-1");
    ASSERT_TRUE(b->NewBidProject(edf)) << ui.messages.join(u'\n').toStdString();
    EXPECT_TRUE(PasswordMatches(b->Attributes().ProjectPassword, QStringLiteral("Old-Pass-1")));
    EXPECT_TRUE(PasswordMatches(b->Attributes().LockPassword, QStringLiteral("Old-Lock-2")));
    const QString bid = dir.file(QStringLiteral("投标.RD"));
    ASSERT_TRUE(b->SaveAs(bid));
    const QByteArray arr = ReadZipEntry(bid, QStringLiteral("ATemp.arr"));
    EXPECT_FALSE(arr.contains("Old-Pass-1")) << arr.constData();
    EXPECT_FALSE(arr.contains("Old-Lock-2")) << arr.constData();
    const auto saved = DecodeProjectInfo(arr);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(IsPasswordVerifier(saved->ProjectPassword));
    EXPECT_TRUE(IsPasswordVerifier(saved->LockPassword));
}
