// CD burning onto pseudo-drives ("stdio:" files): a generated bid file and its PDF burnt with ruvo-cli and
// read back with xorriso and blkid (Rock Ridge, Joliet, label, bytes), further sessions on an open disc,
// the faults (no drive, a disc that cannot take a session, no room, a vanished file, a write error at
// once and part-way), the acceptance of the file to burn and the check gate before burning.

#include "burn_staging.h"
#include "cd_burner.h"
#include "folders.h"
#include "program_folder.h"
#include "project_burn.h"
#include "project_session.h"
#include "report_renderer.h"
#include "support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <unistd.h>

#include <gtest/gtest.h>

#include <tuple>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

void EnsureGui() { static const auto app = EnsureReportGuiApplication(); }

// The paths on the disc image as a reader lists them: Rock Ridge names by default, Joliet names when
// asked (what Windows reads).
QStringList DiscFiles(const QString& image, bool joliet = false) {
    QStringList args;
    if (joliet)
        args << QStringLiteral("-rockridge") << QStringLiteral("off") << QStringLiteral("-joliet") << QStringLiteral("on");
    args << QStringLiteral("-indev") << image << QStringLiteral("-find") << QStringLiteral("/") << QStringLiteral("-type")
         << QStringLiteral("f");
    const ruvo::test::Tool t = ruvo::test::RunTool(QStringLiteral("xorriso"), args);
    EXPECT_EQ(t.exitCode, 0) << t.out.toStdString();
    QStringList files;
    for (const QString& line : t.out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('\'')) && line.endsWith(QLatin1Char('\'')))
            files << line.mid(1, line.size() - 2);
    }
    files.sort();
    return files;
}

// The label as Linux reads it (the Joliet volume identifier).
QString DiscLabel(const QString& image) {
    const ruvo::test::Tool t = ruvo::test::RunTool(
        QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-o"), QStringLiteral("value"), QStringLiteral("-s"),
                                  QStringLiteral("LABEL"), image});
    return t.out.trimmed();
}

int DiscSessions(const QString& image) {
    const ruvo::test::Tool t =
        ruvo::test::RunTool(QStringLiteral("xorriso"), {QStringLiteral("-indev"), image, QStringLiteral("-toc")});
    return static_cast<int>(t.out.count(QStringLiteral("ISO session  :")));
}

// The file at `path` on the disc, extracted by xorriso.
QByteArray Extract(const QString& image, const QString& path, const QString& scratch) {
    const QString out = scratch + QStringLiteral("/extracted") + QString::number(qHash(path));
    const ruvo::test::Tool t = ruvo::test::RunTool(
        QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"), image,
                                    QStringLiteral("-extract"), path, out});
    EXPECT_EQ(t.exitCode, 0) << t.out.toStdString();
    return ReadBytes(out);
}

QString Pseudo(const QString& path) { return QStringLiteral("stdio:") + path; }

const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),        QStringLiteral("lock"),       QStringLiteral("lock")};

// A program folder with the shipped forms and rules, and a bidding project whose summary total does
// not match its sections (one computational finding).
class BurnProject : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGui();
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        ruvo::test::CopyShippedProgramFolder(home);
    }
    void TearDown() override { SetProgramFolderForTests(QString()); }

    std::unique_ptr<TProjectSession> Open(bool isTender, bool finding) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.ui = &ui;
        auto s = std::make_unique<TProjectSession>(ctx);
        EXPECT_TRUE(s->NewTenderProject(kAttrs));
        // The bidder's name, which every bid must carry.
        TDataList& info = s->ProjectData().JBXX();
        for (int i = 0; i < info.Count(); ++i)
            if (info.Items(i)->Text("引用号") == u"JBXX_TB_TBR")
                info.Items(i)->SetText("内容", u"江南水利水电建设有限公司");
        TDataList& summary = *s->Current().DataBase().List(TableId::GCHZ);
        TDataItem* total = summary.Items(summary.Add());
        total->SetText(total->FieldNamed("引用号"), QStringLiteral("YSST_GCHZ_HJ"));
        total->SetInteger(total->FieldNamed("Level"), 1);
        if (finding) {
            // A bill item whose amount is not its quantity times its price.
            TDataList& bill = *s->Current().DataBase().List(TableId::JZGC);
            for (const auto& [kind, code, name, unit, quantity, price] :
                 {std::tuple{"1", "", "建筑工程", "", 0.0, 0.0}, std::tuple{"8", "500101001001", "土方开挖", "m3", 10.0, 5.0}}) {
                TDataItem& row = *bill.Items(bill.Add());
                row.SetText("类别", QString::fromUtf8(kind));
                row.SetText("项目编码", QString::fromUtf8(code));
                row.SetText("项目名称", QString::fromUtf8(name));
                row.SetText("单位", QString::fromUtf8(unit));
                row.SetNumber("数量", quantity);
                row.SetNumber("建安单价", price);
                row.SetNumber("建安合价", 999);
                row.SetNumber("设备费单价", 0);
                row.SetNumber("设备费合价", 0);
            }
        }
        return s;
    }

    // Generates the bid file `name` in the bidding folder; its PDF stays in 我的工程/.
    QString Generate(TProjectSession& s, const QString& name) {
        const QString target = s.RoleFolder() + name;
        QDir().mkpath(s.RoleFolder());
        TGenerateHooks hooks;
        hooks.chooseTarget = [target](const QString&, const QString&, const QString&) { return target; };
        EXPECT_TRUE(s.GenerateBidDocument(hooks)) << ui.messages.join(u'\n').toStdString();
        return target;
    }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
};

// Every file of a folder with its bytes, for "nothing changed".
QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        files.insert(f, ReadBytes(f));
    }
    return files;
}

} // namespace

// The generated bid file and its document PDF on a pseudo-drive's disc through ruvo-cli: both names
// read back in Chinese by Linux and Windows readers, the label, the bytes.
TEST_F(BurnProject, GeneratedBidFileAndPdfReadBackFromTheDisc) {
    auto s = Open(false, false);
    const QString tbs = Generate(*s, QStringLiteral("青山水库除险加固工程[投标文件].tbs"));
    const QString pdf = s->ProjectsFolder() + QStringLiteral("青山水库除险加固工程[投标文件].pdf");
    ASSERT_TRUE(QFileInfo(tbs).isFile());
    ASSERT_TRUE(QFileInfo(pdf).isFile());
    const QString copy = dir.file(QStringLiteral("投标文件说明.pdf"));
    ASSERT_TRUE(QFile::copy(pdf, copy));
    const QString image = dir.file(QStringLiteral("光盘.iso"));

    const ruvo::test::CliRun run = ruvo::test::RunCli(
        home, {QStringLiteral("burn"), tbs, copy, QStringLiteral("--drive"), Pseudo(image), QStringLiteral("--label"),
               QStringLiteral("青山水库投标")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList expected{QStringLiteral("开始刻录....."),          QStringLiteral("正在进行刻录基本设置....."),
                               QStringLiteral("设定写入速度为：0"),     QStringLiteral("写入光盘名称:青山水库投标"),
                               QStringLiteral("正在添加文件....."),      QStringLiteral("刻录进度>>>添加文件！")};
    EXPECT_EQ(lines.mid(0, expected.size()), expected) << run.out.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("刻录完成....."));

    const QStringList names{QStringLiteral("/投标文件说明.pdf"), QStringLiteral("/青山水库除险加固工程[投标文件].tbs")};
    EXPECT_EQ(DiscFiles(image), names);
    EXPECT_EQ(DiscFiles(image, true), names);
    EXPECT_EQ(DiscLabel(image), QStringLiteral("青山水库投标"));
    EXPECT_EQ(Extract(image, names[1], dir.path()), ReadBytes(tbs));
    EXPECT_EQ(Extract(image, names[0], dir.path()), ReadBytes(copy));

    // The disc was left open: a second session adds a file and keeps the first ones.
    const QString note = dir.file(QStringLiteral("补充说明.txt"));
    WriteBytes(note, "补充\n");
    const ruvo::test::CliRun second = ruvo::test::RunCli(
        home, {QStringLiteral("burn"), note, QStringLiteral("--drive"), Pseudo(image), QStringLiteral("--label"),
               QStringLiteral("补充")});
    ASSERT_EQ(second.code, 0) << second.err.toStdString();
    EXPECT_EQ(DiscSessions(image), 2);
    QStringList all = QStringList(names) << QStringLiteral("/补充说明.txt");
    all.sort();
    EXPECT_EQ(DiscFiles(image), all);
    EXPECT_EQ(Extract(image, names[1], dir.path()), ReadBytes(tbs));
    EXPECT_EQ(DiscLabel(image), QStringLiteral("补充"));
    EXPECT_EQ(ruvo::test::RunCli(home, {QStringLiteral("disc-info"), QStringLiteral("--drive"), Pseudo(image)}).out.trimmed(),
              QStringLiteral("可追加的光盘"));

    // A write that breaks off part-way (the file may not grow past 600 KiB) leaves the earlier sessions
    // as they were; the tool says so in Chinese and ends normally.
    const QString big = dir.file(QStringLiteral("大文件.bin"));
    QByteArray bytes(900 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((static_cast<unsigned>(i) * 7919u) >> 3);
    WriteBytes(big, bytes);
    const QByteArray before = ReadBytes(image);
    const ruvo::test::ProcessRun limited = ruvo::test::RunProcess(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 600; exec \"$0\" \"$@\""),
         QStringLiteral(RUVO_BIN_DIR "/ruvo-cli"), QStringLiteral("--home"), home, QStringLiteral("burn"), big,
         QStringLiteral("--drive"), Pseudo(image)});
    EXPECT_EQ(limited.code, 1) << limited.text().toStdString();
    EXPECT_TRUE(QString::fromUtf8(limited.err).startsWith(QStringLiteral("无法写入文件！"))) << limited.text().toStdString();
    EXPECT_EQ(ReadBytes(image).left(before.size()), before);
    EXPECT_EQ(DiscFiles(image), all);
    s->Close(false);
}

// Faults before and during the write: each ends the run with its message, writes nothing it should not,
// and the process goes on (the next run in the same process works).
TEST(Burn, FaultsEndTheRunWithAMessageAndLeaveTheDiscAlone) {
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("青山水库[招标文件].zbs"));
    WriteBytes(file, QByteArray(5000, 'z'));
    const QString foreign = dir.file(QStringLiteral("foreign.bin"));
    WriteBytes(foreign, QByteArray(40000, 'f'));
    const QString plainIso = dir.file(QStringLiteral("plain.iso"));
    // An image written from block 0 by another program: its tree lies where a further session's
    // descriptors would go.
    ASSERT_EQ(ruvo::test::RunTool(QStringLiteral("xorriso"), {QStringLiteral("-as"), QStringLiteral("mkisofs"),
                                                              QStringLiteral("-o"), plainIso, file})
                  .exitCode,
              0);
    const QString emptyFolder = dir.file(QStringLiteral("empty"));
    QDir().mkpath(emptyFolder);

    struct Case {
        const char* name;
        QString drive;
        QStringList files;
        QString folder;
        TBurnOutcome outcome;
        QString message;
    };
    const Case cases[] = {
        {"no drive chosen", QString(), {file}, {}, TBurnOutcome::NoDrive, QStringLiteral("请选择刻录机！")},
        {"no such recorder", QStringLiteral("/dev/ruvo-no-such-drive"), {file}, {}, TBurnOutcome::NoDrive,
         QStringLiteral("无法打开刻录机“/dev/ruvo-no-such-drive”")},
        {"a folder as disc", Pseudo(dir.path()), {file}, {}, TBurnOutcome::NoDrive,
         QStringLiteral("刻录机“%1”是文件夹，不能作为光盘").arg(Pseudo(dir.path()))},
        {"a missing folder", Pseudo(dir.file(QStringLiteral("none/disc.iso"))), {file}, {}, TBurnOutcome::NoDrive,
         QStringLiteral("刻录机“%1”所在的文件夹不存在").arg(Pseudo(dir.file(QStringLiteral("none/disc.iso"))))},
        {"a file that holds no disc", Pseudo(foreign), {file}, {}, TBurnOutcome::CannotAppend,
         QStringLiteral("刻录不成功：光盘不能追加文件")},
        {"a closed image", Pseudo(plainIso), {file}, {}, TBurnOutcome::CannotAppend,
         QStringLiteral("刻录不成功：光盘不能追加文件")},
        {"nothing to burn", Pseudo(dir.file(QStringLiteral("a.iso"))), {}, emptyFolder, TBurnOutcome::NoFiles,
         QStringLiteral("未发现刻录文件")},
        {"a file that is not there", Pseudo(dir.file(QStringLiteral("b.iso"))), {dir.file(QStringLiteral("gone.zbs"))},
         {}, TBurnOutcome::FileProblem,
         QStringLiteral("刻录文件“%1”不存在或无法读取，刻录未开始").arg(dir.file(QStringLiteral("gone.zbs")))},
        {"a device that takes nothing", Pseudo(QStringLiteral("/dev/full")), {file}, {}, TBurnOutcome::WriteFailed,
         QStringLiteral("无法写入文件！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.drive.mid(6);
        const bool isFile = c.drive.startsWith(QStringLiteral("stdio:")) && QFileInfo(target).isFile();
        const QByteArray before = isFile ? ReadBytes(target) : QByteArray();
        TBurnRequest request;
        request.drive = c.drive;
        request.files = c.files;
        request.sourceFolder = c.folder;
        request.label = QStringLiteral("标签");
        request.settings.readyTimeoutMs = 500;
        QStringList log;
        TBurnCallbacks cb;
        cb.log = [&log](const QString& line) { log << line; };
        const TBurnResult r = BurnDisc(request, cb);
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        EXPECT_EQ(r.message.section(QLatin1Char('\n'), 0, 0), c.message);
        if (isFile) {
            EXPECT_EQ(ReadBytes(target), before);
        } else if (c.drive.startsWith(QStringLiteral("stdio:")) && !target.startsWith(QStringLiteral("/dev/"))) {
            EXPECT_FALSE(QFileInfo::exists(target) && QFileInfo(target).isFile());
        }
        if (c.outcome == TBurnOutcome::NoFiles) {
            EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("刻录进度>>>未发现刻录文件"));
        }
        if (c.outcome == TBurnOutcome::NoDrive && c.drive.isEmpty()) {
            EXPECT_EQ(log, QStringList{QStringLiteral("刻录进度>>>>>> 请选择刻录机！")});
        }
    }

    // The same process burns afterwards.
    TBurnRequest ok;
    ok.drive = Pseudo(dir.file(QStringLiteral("ok.iso")));
    ok.files = {file};
    ok.label = QStringLiteral("ZB");
    const TBurnResult written = BurnDisc(ok);
    ASSERT_TRUE(written.Written()) << written.message.toStdString();
    EXPECT_EQ(DiscFiles(dir.file(QStringLiteral("ok.iso"))), QStringList{QStringLiteral("/青山水库[招标文件].zbs")});
}

// A file gone between listing the staging folder and writing; a cancel before the write; a name the
// open disc already holds. None of them writes anything.
TEST(Burn, RunsStoppedBeforeTheWriteLeaveNoTrace) {
    ScratchDir dir;
    const QString staging = dir.file(QStringLiteral("CDFiles"));
    QDir().mkpath(staging);
    const QString file = staging + QStringLiteral("/青山水库[招标文件].zbs");
    const QString image = dir.file(QStringLiteral("disc.iso"));
    TBurnRequest request;
    request.drive = Pseudo(image);
    request.sourceFolder = staging;
    request.label = QStringLiteral("青山水库");

    WriteBytes(file, "tender");
    TBurnCallbacks vanish;
    vanish.stage = [&](TBurnStage stage) {
        if (stage == TBurnStage::LayoutReady)
            QFile::remove(file);
    };
    TBurnResult r = BurnDisc(request, vanish);
    EXPECT_EQ(r.outcome, TBurnOutcome::FileProblem);
    EXPECT_EQ(r.message, QStringLiteral("刻录文件“%1”已不存在，刻录未开始").arg(file));
    EXPECT_FALSE(QFileInfo::exists(image));

    WriteBytes(file, "tender");
    TBurnCallbacks cancel;
    bool writing = false;
    cancel.cancelled = [] { return true; };
    cancel.stage = [&](TBurnStage stage) { writing = writing || stage == TBurnStage::Writing; };
    r = BurnDisc(request, cancel);
    EXPECT_EQ(r.outcome, TBurnOutcome::Cancelled);
    EXPECT_FALSE(writing);
    EXPECT_FALSE(QFileInfo::exists(image));

    ASSERT_TRUE(BurnDisc(request).Written());
    const QByteArray first = ReadBytes(image);
    r = BurnDisc(request);
    EXPECT_EQ(r.outcome, TBurnOutcome::FileProblem);
    EXPECT_EQ(r.message, QStringLiteral("光盘上已有同名文件“/青山水库[招标文件].zbs”，刻录未开始"));
    EXPECT_EQ(ReadBytes(image), first);
}

// A disc without room for the session is refused before anything is written (a pseudo-drive on a
// 256 KiB tmpfs; needs the right to mount).
TEST(Burn, ADiscWithoutRoomIsRefusedBeforeTheWrite) {
    ScratchDir dir;
    const QString mount = dir.file(QStringLiteral("tiny"));
    QDir().mkpath(mount);
    if (ruvo::test::RunTool(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                      QStringLiteral("size=256k"), QStringLiteral("tmpfs"), mount})
            .exitCode != 0)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    const QString file = dir.file(QStringLiteral("大文件[招标文件].zbs"));
    WriteBytes(file, QByteArray(1024 * 1024, 'x'));
    TBurnRequest request;
    request.drive = Pseudo(mount + QStringLiteral("/disc.iso"));
    request.files = {file};
    const TBurnResult r = BurnDisc(request);
    ruvo::test::RunTool(QStringLiteral("umount"), {mount});
    EXPECT_EQ(r.outcome, TBurnOutcome::NoSpace) << r.message.toStdString();
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("刻录不成功：光盘空间不足"))) << r.message.toStdString();
}

// Only a file the program generated goes into the staging folder, and only the last one.
TEST(Burn, TheStagingFolderTakesOnlyAGeneratedFile) {
    ScratchDir dir;
    const QString staging = dir.file(QStringLiteral("我的工程/CDFiles/"));
    const QString title = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    auto make = [&](const QString& name) -> QString {
        const QString path = dir.file(name);
        WriteBytes(path, name.toUtf8());
        return path;
    };
    const QString tender = make(QStringLiteral("青山水库[招标文件].zbs"));
    const QString titled = make(QStringLiteral("投标") + title + QStringLiteral(".tbs"));
    const QString generated = make(QStringLiteral("江河公司投标.tbs"));
    const QString other = make(QStringLiteral("其他文件.tbs"));
    struct Case {
        QString chosen;
        bool accepted;
    };
    for (const Case& c : {Case{tender, true}, Case{titled, true}, Case{generated, true}, Case{other, false},
                          Case{dir.file(QStringLiteral("不存在[招标文件].zbs")), false}}) {
        SCOPED_TRACE(c.chosen.toStdString());
        WriteBytes(staging + QStringLiteral("旧文件.tbs"), "old");
        const TBurnFileAddition a = AddBurnFile(staging, c.chosen, title, {generated});
        EXPECT_EQ(a.accepted, c.accepted);
        const QStringList inFolder = QDir(staging).entryList(QDir::Files);
        if (c.accepted) {
            EXPECT_EQ(a.log, QStringLiteral("添加文件:【%1】   成功....").arg(c.chosen));
            EXPECT_EQ(inFolder, QStringList{QFileInfo(c.chosen).fileName()});
            EXPECT_EQ(ReadBytes(staging + inFolder.value(0)), ReadBytes(c.chosen));
        } else {
            EXPECT_EQ(a.log, QStringLiteral("添加文件:【%1】   失败....\n请确认该文件是否为标书文件，然后重新选择....")
                                 .arg(c.chosen));
            EXPECT_TRUE(inFolder.isEmpty());
        }
    }
    // Without a title nothing but "[招标文件]" counts.
    EXPECT_FALSE(AddBurnFile(staging, titled, QString()).accepted);
}

// The gate before burning: the normative check never blocks, a computational finding does in the
// bidding role, a check that cannot run does in both; every step is logged. Nothing of the project
// changes through adding a file or a failed burn.
TEST_F(BurnProject, TheGateBlocksOnComputationalFindingsInTheBiddingRole) {
    struct Case {
        const char* name;
        bool isTender;
        bool finding;
        bool rules;
        bool passes;
        QStringList log;
    };
    const QString start = QStringLiteral("开始错误检查.....");
    const QString normativeClean = QStringLiteral("规范性检查没有发现错误.....");
    const Case cases[] = {
        {"bidding with a finding", false, true, true, false,
         {start, normativeClean, QStringLiteral("发现计算性性错误，请修正后再进行刻录.....")}},
        {"bidding clean", false, false, true, true, {start, normativeClean, QStringLiteral("计算性检查没有发现错误.....")}},
        {"tendering: only the normative check", true, true, true, true, {start, normativeClean}},
        {"no rule files", false, false, false, false, {start, QStringLiteral("检查异常，刻录终止.....")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.rules) {
            QDir(home + QStringLiteral("RuleSpecial")).removeRecursively();
            QDir(home + QStringLiteral("Rule")).removeRecursively();
        }
        auto s = Open(c.isTender, c.finding);
        QStringList log;
        EXPECT_EQ(CheckBeforeBurn(*s, [&log](const QString& line) { log << line; }), c.passes);
        EXPECT_EQ(log, c.log);
        const QMap<QString, QByteArray> project = Snapshot(s->WorkingFolder());

        // A refused file and a write that fails touch neither the project nor the disc's neighbours.
        s->Attributes().FileTitle = QStringLiteral("标题");
        const QString chosen = dir.file(QStringLiteral("标题.tbs"));
        WriteBytes(chosen, "bid");
        ASSERT_TRUE(AddBurnFile(*s, chosen, {}).accepted);
        EXPECT_EQ(BurnVolumeLabel(*s), c.isTender ? QStringLiteral("青山水库") : QStringLiteral("标题"));
        TBurnRequest request;
        request.drive = Pseudo(QStringLiteral("/dev/full"));
        request.sourceFolder = BurnStagingFolder(*s);
        request.label = BurnVolumeLabel(*s);
        EXPECT_EQ(BurnDisc(request).outcome, TBurnOutcome::WriteFailed);
        QMap<QString, QByteArray> after = Snapshot(s->WorkingFolder());
        // The checks' working copy is theirs, not the project's.
        after.remove(s->WorkingFolder() + QStringLiteral("ATemp1.dat"));
        QMap<QString, QByteArray> expected = project;
        expected.remove(s->WorkingFolder() + QStringLiteral("ATemp1.dat"));
        QStringList changed;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (after.value(it.key()) != it.value())
                changed << it.key();
        EXPECT_EQ(after.keys(), expected.keys());
        EXPECT_TRUE(changed.isEmpty()) << changed.join(u',').toStdString();
        s->Close(false);
    }
}
