// Generating tender and bid files from the project session: preconditions, the gate, the package
// beside the target, the document PDF rendered from real templates, BusConf.xml with the published
// basic information, and the marks a failed run leaves. Files are read back with the real readers.

#include "bid_document.h"
#include "packages.h"
#include "program_folder.h"
#include "project_session.h"
#include "report_renderer.h"
#include "support.h"
#include "xml_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// The static local makes the call once per process, at the first fixture's SetUp, and keeps its
// result for the tests that follow.
void EnsureGui() { static const auto app = EnsureReportGuiApplication(); }

// Returns only the tool's output. A caller that passes no exitCode never learns that the tool
// failed, so it has to judge by the text alone, as the pdftotext checks below do.
QString RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    // The full qualification is needed: a plain RunTool would resolve to this function and recurse
    // without end.
    const ruvo::test::Tool t = ruvo::test::RunTool(program, args);
    if (exitCode)
        *exitCode = t.exitCode;
    return t.out;
}

// The short name 青山水库 differs on purpose-built grounds from the 工程名称 row that Open adds
// (青山水库除险加固工程): file names and the prjname attribute come out with the short one, while the
// published ProjectName and the tender's title come out with the row's. Both passwords are given
// twice, and the first pair is what reopening the package needs later.
const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),        QStringLiteral("lock"),       QStringLiteral("lock")};

// Maps the 引用号 of a basic information row to the token it is published under, one list for each
// role. JBXX_TB_XMJL is in neither list, so the 项目经理 row tests that unlisted rows stay out.
// JBXX_GCSX_GCMC is in both, yet its row has lock level 0 and a bid file must still leave it out.
const char kPrjInfoConf[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<conf><projectinfo>
  <zbinfo><i source="JBXX_GCSX_GCMC" token="ProjectName"/><i source="JBXX_ZB_ZBR" token="TendererName"/></zbinfo>
  <tbinfo><i source="JBXX_GCSX_GCMC" token="ProjectName"/><i source="JBXX_TB_TBR" token="BidderName"/></tbinfo>
</projectinfo></conf>
)";

// A program folder with the shipped cover and total forms of both roles, and a project whose basic
// information has rows of each lock level.
class Generate : public ::testing::Test {
protected:
    // Must run before Open, which hands the same folder to the session. Only three forms are
    // copied, so the pages and outline titles of the generated PDF are known in advance.
    void SetUp() override {
        EnsureGui();
        // The trailing slash is required, since paths are made throughout by appending names
        // straight to home.
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        WriteBytes(home + QStringLiteral("Version.ini"), "[SoftVersion]\r\nVersionNo=3.5.0.1\r\n");
        WriteBytes(home + QStringLiteral("PrjInfoConf.xml"), kPrjInfoConf);
        const QString shipped = QStringLiteral(RUVO_BIN_DIR) + QLatin1Char('/');
        // A form is a pair of files with one base name, .fr3 and .rrd, and both are copied.
        for (const char* form : {"投标报表/表3-1 封面", "投标报表/表3-2 投标总价", "招标报表/表2-1 封面"})
            for (const char* ext : {".fr3", ".rrd"}) {
                const QString name = QString::fromUtf8(form) + QString::fromUtf8(ext);
                // QFile::copy does not create folders, so the form's folder has to exist first.
                QDir().mkpath(QFileInfo(home + name).absolutePath());
                // A fatal failure here ends SetUp, and gtest then does not run the test body, so
                // no test works with half of the forms.
                ASSERT_TRUE(QFile::copy(shipped + name, home + name)) << name.toStdString();
            }
    }
    // The setting lives outside the fixture. Left in place, it would point later tests at this
    // test's scratch folder.
    void TearDown() override { SetProgramFolderForTests(QString()); }

    // Builds a new project for the given role and fills it through the session's own lists. The
    // switches are copied into the context here, so a test has to set them before calling Open.
    // The session is given a pointer to the fixture's ui and must not outlive it.
    std::unique_ptr<TProjectSession> Open(bool isTender) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.switches = switches;
        ctx.ui = &ui;
        auto s = std::make_unique<TProjectSession>(ctx);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(s->NewTenderProject(kAttrs));
        // Lock levels decide what is published: the tender file carries rows of level 0 and 1, the
        // bid file those of level 2. Of the four level 2 rows only 投标人 gets through, as one has no
        // 引用号 and the other two have keys that PrjInfoConf.xml does not list.
        const struct {
            const char* name;
            const char* key;
            const char* content;
            int lock;
        } rows[] = {{"工程名称", "JBXX_GCSX_GCMC", "青山水库除险加固工程", 0},
                    {"招标人", "JBXX_ZB_ZBR", "青山县水利局", 1},
                    {"投标人", "JBXX_TB_TBR", "江河水利建设有限公司", 2},
                    {"项目经理", "JBXX_TB_XMJL", "张工", 2},
                    {"备注", "", "无引用号", 2},
                    {"投标总价", "YSST_GCHZ_HJ", "99", 2}};
        // The bid price comes from the summary, whatever the basic information held before.
        TDataList& summary = *s->Current().DataBase().List(TableId::GCHZ);
        TDataItem* total = summary.Items(summary.Add());
        total->SetText(total->FieldNamed("引用号"), QStringLiteral("YSST_GCHZ_HJ"));
        // Comes back in the PDF as 1234567.80 and in capitals as 壹佰贰拾叁万肆仟伍佰陆拾柒元捌角; the 99 in the
        // basic information is the value that must lose. No section rows are added that sum to it,
        // which the check gate test relies on for its one finding.
        total->SetNumber(total->FieldNamed("合计"), 1234567.8);
        total->SetInteger(total->FieldNamed("Level"), 1);
        TDataList& jbxx = s->ProjectData().JBXX();
        for (const auto& r : rows) {
            TDataItem* row = jbxx.Items(jbxx.Add());
            row->SetText(row->FieldNamed("项目名称"), QString::fromUtf8(r.name));
            row->SetText(row->FieldNamed("引用号"), QString::fromUtf8(r.key));
            row->SetText(row->FieldNamed("内容"), QString::fromUtf8(r.content));
            row->SetFlagLock(r.lock);
        }
        return s;
    }

    // Each hook records into a fixture field that the test reads after the run. The progress hook
    // holds the session by reference, so the hooks must not be used once the session is gone.
    TGenerateHooks Hooks(TProjectSession& s, const QString& target) {
        TGenerateHooks h;
        // Keeps the three arguments and answers with the prepared target; an empty target plays
        // the cancelled dialog. As dialog is filled only here, an empty list afterwards proves
        // that the run stopped before asking.
        h.chooseTarget = [this, target](const QString& folder, const QString& filter, const QString& proposed) {
            dialog = {folder, filter, proposed};
            return target;
        };
        // The flag is empty again once the run returns, so it has to be read from within. Each
        // call overwrites the last reading.
        h.progress = [this, &s](int, int, const QString&) { flagDuringRun = s.Attributes().GeneratingFlag; };
        h.documentDone = [this] { ++documentsDone; };
        h.setStatus = [this](const QString& text) { status = text; };
        return h;
    }

    // The entries of a generated file, unpacked.
    QString Unpack(const QString& file) {
        // The folder name comes from the file's base name, so 青山水库.tbs goes to unpacked-青山水库. It
        // lies outside the target's folder and does not show up in the listings taken there.
        const QString out = dir.file(QStringLiteral("unpacked-") + QFileInfo(file).completeBaseName());
        QString why;
        // A failure is reported but the path is still returned, so the caller's own checks on the
        // entries fail as well.
        EXPECT_TRUE(UnpackArchive(file, out, QStringLiteral("qz7391"), &why)) << why.toStdString();
        return out + QLatin1Char('/');
    }

    ScratchDir dir;
    QString home;
    TSwitches switches;
    // Messages pile up over several sessions and runs of one test. Tests that compare the whole
    // list clear it first; the others look at the last entry.
    TScriptedInteraction ui;
    QStringList dialog;
    QString status, flagDuringRun;
    int documentsDone = 0;
};

// Gives "token=value" strings in document order. A missing projectinfo or list yields an empty
// result and no crash, because pugixml's null nodes have no children.
QStringList Published(const pugi::xml_node& bus, const char* list) {
    QStringList nodes;
    for (pugi::xml_node n : bus.child("projectinfo").child(list).children("node"))
        nodes << Utf8(n.attribute("token").value()) + QLatin1Char('=') + Utf8(n.attribute("value").value());
    return nodes;
}

} // namespace

TEST_F(Generate, BidFileCarriesPackagePdfAndDescriptor) {
    auto s = Open(false);
    const QString target = home + QStringLiteral("投标文件/青山水库.tbs");
    ASSERT_TRUE(s->GenerateBidDocument(Hooks(*s, target))) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("生成标书成功！"));
    // The folder follows the role, and the proposed name is the project's short name with the
    // role's extension.
    EXPECT_EQ(dialog, (QStringList{home + QStringLiteral("投标文件/"), QStringLiteral("tbs文件(*.tbs)|*.tbs"),
                                   QStringLiteral("青山水库.tbs")}));
    // One document is reported although two forms are rendered into it.
    EXPECT_EQ(documentsDone, 1);
    EXPECT_EQ(flagDuringRun, QStringLiteral("True"));
    EXPECT_TRUE(s->Attributes().GeneratingFlag.isEmpty());
    EXPECT_EQ(s->GenerationRuns(), 1);
    // The last status names the package written beside the target, not the target itself.
    EXPECT_EQ(status, home + QStringLiteral("投标文件/青山水库.RD"));
    const QString firstTitle = s->Attributes().FileTitle;
    // A bid's title is a GUID in braces: 32 hexadecimal digits and 4 hyphens make the 36
    // characters.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(firstTitle).hasMatch())
        << firstTitle.toStdString();

    const QString unpacked = Unpack(target);
    EXPECT_EQ(QDir(unpacked).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("BusConf.xml"), QStringLiteral("青山水库.RD"), QStringLiteral("青山水库.pdf")}));
    pugi::xml_document doc;
    // The document must stay alive while bus is used, since a pugixml node is only a handle into
    // it.
    ASSERT_TRUE(LoadXmlDocument(unpacked + QStringLiteral("BusConf.xml"), doc));
    const pugi::xml_node bus = doc.document_element();
    EXPECT_EQ(Utf8(bus.attribute("companyname").value()), QStringLiteral("青山县水利局"));
    // Only rows of the bidder's lock level whose 引用号 is listed are published.
    EXPECT_EQ(Published(bus, "tbinfo"), QStringList{QStringLiteral("BidderName=江河水利建设有限公司")});
    EXPECT_FALSE(bus.child("projectinfo").child("zbinfo"));
    EXPECT_EQ(Utf8(bus.last_child().name()), QStringLiteral("projectinfo"));
    EXPECT_EQ(Utf8(bus.child("files").child("file").attribute("name").value()), QStringLiteral("青山水库.RD"));
    EXPECT_EQ(Utf8(bus.child("files").child("file").next_sibling("file").attribute("name").value()),
              QStringLiteral("青山水库.pdf"));

    // The document PDF is the rendered forms: titles, names and the bid total in figures and capitals.
    const QString pdf = unpacked + QStringLiteral("青山水库.pdf");
    int rc = -1;
    // qpdf exits with 0 only if it has neither errors nor warnings, so a PDF that it merely
    // repairs fails too.
    const QString check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &rc);
    EXPECT_EQ(rc, 0) << check.toStdString();
    // The final "-" sends the text to standard output, where RunTool picks it up.
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    for (const QString& expected : {QStringLiteral("投标文件"), QStringLiteral("投标总价（小写）"),
                                    QStringLiteral("江河水利建设有限公司"), QStringLiteral("1234567.80"),
                                    QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元捌角")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // Each form becomes a bookmark titled with its file's base name, number included.
    const QString outline = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), pdf});
    EXPECT_TRUE(outline.contains(QStringLiteral("\"title\": \"表3-1 封面\""))) << outline.toStdString();
    EXPECT_TRUE(outline.contains(QStringLiteral("\"title\": \"表3-2 投标总价\"")));

    // The package carries the project as it was while generating.
    TScriptedInteraction other;
    other.password = QStringLiteral("pw");
    // A copy, so giving it another ui leaves the first session's context as it was. It is taken
    // before that session is closed.
    TSessionContext ctx = s->Context();
    ctx.ui = &other;
    TProjectSession reopened(ctx);
    // Both sessions use the same program folder, so the first is closed before the second opens
    // the package.
    s->Close(false);
    ASSERT_TRUE(reopened.OpenProjectPackage(unpacked + QStringLiteral("青山水库.RD")));
    EXPECT_EQ(reopened.Attributes().GeneratingFlag, QStringLiteral("True"));
    EXPECT_EQ(reopened.Attributes().FileTitle, firstTitle);
}

TEST_F(Generate, SecondRunKeepsOneProjectInfoAndTakesANewTitle) {
    auto s = Open(false);
    const QString target = home + QStringLiteral("投标文件/青山水库.tbs");
    ASSERT_TRUE(s->GenerateBidDocument(Hooks(*s, target)));
    const QString first = s->Attributes().FileTitle;
    ASSERT_TRUE(s->GenerateBidDocument(Hooks(*s, target)));
    EXPECT_NE(s->Attributes().FileTitle, first);
    EXPECT_EQ(s->GenerationRuns(), 2);
    pugi::xml_document doc;
    // This is the descriptor in the program folder, not the one in the package. It is still there
    // when the second run starts, which is where a second projectinfo could pile up.
    ASSERT_TRUE(LoadXmlDocument(home + QStringLiteral("BusConf.xml"), doc));
    int infos = 0;
    for (pugi::xml_node n = doc.document_element().first_child(); n; n = n.next_sibling())
        infos += QByteArray(n.name()) == "projectinfo";
    EXPECT_EQ(infos, 1);
    // Hidden entries are listed as well, so a temporary with a leading dot would be noticed.
    EXPECT_EQ(QDir(home + QStringLiteral("投标文件")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("青山水库.RD"), QStringLiteral("青山水库.tbs")}));
}

TEST_F(Generate, TenderFileCarriesTheInterfaceData) {
    auto s = Open(true);
    // Has to be in the working folder before generating; it reappears in the package byte for
    // byte, renamed after the project.
    WriteBytes(s->WorkingFolder() + QStringLiteral("ZB.xml"), "<?xml version=\"1.0\"?><JingJiBiao/>");
    const QString target = home + QStringLiteral("招标文件/青山水库.zbs");
    ASSERT_TRUE(s->GenerateBidDocument(Hooks(*s, target))) << ui.messages.join(u'\n').toStdString();
    // A tender takes the content of the 工程名称 row as its title, where a bid takes a new GUID. The
    // GUID of a tender is kept apart, in ProjectGuid.
    EXPECT_EQ(s->Attributes().FileTitle, QStringLiteral("青山水库除险加固工程"));
    EXPECT_FALSE(s->Attributes().ProjectGuid.isEmpty());
    EXPECT_EQ(dialog.value(1), QStringLiteral("zbs文件(*.zbs)|*.zbs"));

    const QString unpacked = Unpack(target);
    EXPECT_EQ(QDir(unpacked).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("BusConf.xml"), QStringLiteral("青山水库.RD"), QStringLiteral("青山水库.pdf"),
                           QStringLiteral("青山水库.xml")}));
    EXPECT_EQ(ruvo::test::ReadBytes(unpacked + QStringLiteral("青山水库.xml")),
              QByteArray("<?xml version=\"1.0\"?><JingJiBiao/>"));
    pugi::xml_document doc;
    ASSERT_TRUE(LoadXmlDocument(unpacked + QStringLiteral("BusConf.xml"), doc));
    const pugi::xml_node bus = doc.document_element();
    EXPECT_EQ(Utf8(bus.attribute("prjname").value()), QStringLiteral("青山水库"));
    // The rows of level 0 and 1, in the order of the zbinfo list.
    EXPECT_EQ(Published(bus, "zbinfo"), (QStringList{QStringLiteral("ProjectName=青山水库除险加固工程"),
                                                     QStringLiteral("TendererName=青山县水利局")}));
    // Searches the whole file list, so the entry's position does not matter, but name and
    // description must belong to the same entry.
    bool xmlEntry = false;
    for (pugi::xml_node f : bus.child("files").children("file"))
        xmlEntry |= Utf8(f.attribute("name").value()) == u"青山水库.xml" &&
                    Utf8(f.attribute("description").value()) == u"招标标准接口数据";
    EXPECT_TRUE(xmlEntry);
    const QString text = RunTool(QStringLiteral("pdftotext"),
                             {QStringLiteral("-enc"), QStringLiteral("UTF-8"), unpacked + QStringLiteral("青山水库.pdf"), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("青山水库除险加固工程"))) << text.toStdString();
}

TEST_F(Generate, PreconditionsStopBeforeTheDialog) {
    const struct {
        const char* trace;
        bool BZSM, TBHFL, MustFix;
        const char* message;
    } cases[] = {
        {"description missing", true, false, false, "请导入投标说明再生成标书！"},
        {"appendix missing", false, true, false, "请导入投标函附录再生成标书！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        // Starts from the defaults so that one case's switches do not leak into the next, and
        // comes before Open because the session gets its copy there.
        switches = TSwitches();
        switches.BZSM = c.BZSM;
        switches.TBHFL = c.TBHFL;
        switches.MustFix = c.MustFix;
        ui.messages.clear();
        dialog.clear();
        auto s = Open(false);
        // Opening may leave messages too; cleared again so that the comparison below sees only
        // those of the generating run.
        ui.messages.clear();
        EXPECT_FALSE(s->GenerateBidDocument(Hooks(*s, home + QStringLiteral("x.tbs"))));
        EXPECT_TRUE(dialog.isEmpty());
        EXPECT_EQ(s->GenerationRuns(), 0);
        EXPECT_EQ(ui.messages, QStringList{QString::fromUtf8(c.message)});
        s->Close(false);
    }
    {
        SCOPED_TRACE("the dialog cancelled");
        switches = TSwitches();
        auto s = Open(false);
        EXPECT_FALSE(s->GenerateBidDocument(Hooks(*s, QString())));
        // A run counts once a target is chosen: a cancelled dialog or a failed precondition leaves
        // 0, while the rendering failure tested further down counts as 1 although it returns false
        // too.
        EXPECT_EQ(s->GenerationRuns(), 0);
        EXPECT_TRUE(s->Attributes().FileTitle.isEmpty());
    }
}

// The session runs the real check gate itself when Setting.ini MustFix is on.
TEST_F(Generate, TheGateRunsTheChecksOfTheProgramFolder) {
    switches.MustFix = true;
    {
        SCOPED_TRACE("no rule files: the check cannot run");
        auto s = Open(false);
        ui.messages.clear();
        EXPECT_FALSE(s->GenerateBidDocument(Hooks(*s, home + QStringLiteral("x.tbs"))));
        EXPECT_TRUE(dialog.isEmpty());
        EXPECT_EQ(s->GenerationRuns(), 0);
        // The folder named is the one for the session's role, here 投标. value(0) gives an empty
        // string on an empty list, so a missing message fails the comparison without a crash.
        EXPECT_EQ(ui.messages.value(0), QStringLiteral("缺失[%1RuleSpecial/投标/]文件夹").arg(home));
        EXPECT_EQ(ui.messages.last(), QStringLiteral("检查异常，生成终止....."));
        s->Close(false);
    }
    {
        SCOPED_TRACE("the shipped rules");
        for (const char* folder : {"Rule", "RuleSpecial"})
            ASSERT_TRUE(ruvo::test::CopyFolder(QStringLiteral(RUVO_BIN_DIR "/") + QString::fromUtf8(folder),
                                               home + QString::fromUtf8(folder)));
        auto s = Open(false);
        ui.messages.clear();
        // The summary's total differs from its sections (none): a must-fix finding.
        EXPECT_FALSE(s->GenerateBidDocument(Hooks(*s, home + QStringLiteral("x.tbs"))));
        // The single finding is the total of 1234567.8 against a section sum of 0.
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("发现1个计算性性错误,请修正后再进行生成....")});
        EXPECT_TRUE(dialog.isEmpty());
        TDataList& summary = *s->Current().DataBase().List(TableId::GCHZ);
        // Finds the row by its 引用号 and sets the total to 0, which equals the sum of no sections.
        // The same session then passes, so a refusal by the gate does not spoil it for another
        // try.
        for (int i = 0; i < summary.Count(); ++i) {
            TDataItem& row = *summary.Items(i);
            if (row.Text(row.FieldNamed("引用号")) == u"YSST_GCHZ_HJ")
                row.SetNumber(row.FieldNamed("合计"), 0);
        }
        ui.messages.clear();
        EXPECT_TRUE(s->GenerateBidDocument(Hooks(*s, home + QStringLiteral("x.tbs"))));
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("生成标书成功！")});
        EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("x.tbs")));
        s->Close(false);
    }
}

TEST_F(Generate, FailuresAfterTheDialogMarkTheTitle) {
    {
        SCOPED_TRACE("a form that cannot be rendered");
        // The XML is cut off inside a tag. The two good forms are still there, so this shows that
        // one bad form fails the whole document.
        WriteBytes(home + QStringLiteral("投标报表/表3-0 投标函及附录.fr3"), "<TfrxReport><broken");
        WriteBytes(home + QStringLiteral("投标报表/表3-0 投标函及附录.rrd"), "[DataSet]\r\nToken=JBXX\r\n");
        auto s = Open(false);
        const QString target = home + QStringLiteral("投标文件/坏.tbs");
        EXPECT_FALSE(s->GenerateBidDocument(Hooks(*s, target)));
        EXPECT_TRUE(ui.messages.last().startsWith(QStringLiteral("报表【表3-0 投标函及附录】生成PDF失败")))
            << ui.messages.last().toStdString();
        // Neither half of the pair is written, nor anything else beside the target.
        EXPECT_EQ(QDir(home + QStringLiteral("投标文件")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        // The bid's mark goes in front of the GUID title; the tender's mark in the next block goes
        // behind the project name.
        EXPECT_TRUE(s->Attributes().FileTitle.startsWith(QStringLiteral("[非正式投标文件]{")));
        EXPECT_TRUE(s->Attributes().GeneratingFlag.isEmpty());
        EXPECT_EQ(s->GenerationRuns(), 1);
        s->Close(false);
        QFile::remove(home + QStringLiteral("投标报表/表3-0 投标函及附录.fr3"));
    }
    {
        SCOPED_TRACE("PrjInfoConf.xml missing");
        QFile::remove(home + QStringLiteral("PrjInfoConf.xml"));
        auto s = Open(true);
        // Supplies the interface data, so that the missing PrjInfoConf.xml is what stops the run.
        WriteBytes(s->WorkingFolder() + QStringLiteral("ZB.xml"), "<x/>");
        const QString target = home + QStringLiteral("招标文件/青山水库.zbs");
        EXPECT_FALSE(s->GenerateBidDocument(Hooks(*s, target)));
        EXPECT_TRUE(ui.messages.last().contains(QStringLiteral("PrjInfoConf.xml")));
        // No target although the PDF was printed: the failure falls between the two steps.
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("我的工程/青山水库.pdf"))); // printed before packing
        EXPECT_EQ(s->Attributes().FileTitle, QStringLiteral("青山水库除险加固工程[临时文件]"));
        EXPECT_TRUE(s->Attributes().GeneratingFlag.isEmpty());
    }
}
