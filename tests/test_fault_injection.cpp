// Outputs survive a run killed at chosen moments (SIGKILL as a file appears or vanishes) and a disk
// that fills up: every output is either the old file, byte for byte, or the new one whole and
// readable, and the temporaries of a killed run are gone after the next start of the tool.
#undef QT_NO_CAST_FROM_ASCII

#include "support.h"
#include "zip_container.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace ruvo::test;

namespace {

// What an output may be after the run: the old bytes, or a new file that passes `whole`.
enum class Kind { Package, BidFile, Xml, Folder };

bool Whole(Kind kind, const QString& path, QString* why) {
    try {
        switch (kind) {
        case Kind::Package: {
            ruvo::VerifyZipContainer(path);
            QStringList names;
            for (const auto& e : ruvo::ListZipContainer(path))
                names << e.name;
            if (!names.contains("ATemp.xml") || !names.contains("ATemp.arr"))
                throw std::runtime_error("no project in the package");
            return true;
        }
        case Kind::BidFile: {
            ruvo::VerifyZipContainer(path, "qz7391");
            QStringList names;
            for (const auto& e : ruvo::ListZipContainer(path))
                names << e.name;
            if (!names.contains("BusConf.xml"))
                throw std::runtime_error("no BusConf.xml");
            return true;
        }
        case Kind::Xml: {
            const QByteArray b = ReadBytes(path);
            return b.startsWith("<?xml") && b.trimmed().endsWith("</Project>");
        }
        case Kind::Folder:
            return QFileInfo::exists(path + "/ATemp.xml") && QFileInfo::exists(path + "/ATemp.arr");
        }
    } catch (const std::exception& e) {
        if (why)
            *why = QString::fromUtf8(e.what());
    }
    return false;
}

// The content of a file or of a folder, to compare before and after.
QByteArray Snapshot(const QString& path) {
    if (!QFileInfo(path).isDir())
        return QFileInfo::exists(path) ? ReadBytes(path) : QByteArray("<missing>");
    QByteArray all;
    for (const QString& rel : TreeOf(path))
        all += rel.toUtf8() + '\n' + (QFileInfo(path + "/" + rel).isFile() ? ReadBytes(path + "/" + rel) : QByteArray());
    return all;
}

class Outputs : public ::testing::Test {
protected:
    // The shared projects are made once, by the first test: a fault there fails the tests instead of
    // having them skipped.
    void SetUp() override {
        if (!prepared) {
            prepared = true;
            Prepare();
            ready = !HasFatalFailure();
        }
        ASSERT_TRUE(ready) << "the shared projects could not be made";
    }
    static void Prepare() {
        shared = new ScratchDir;
        home = shared->file("home");
        CopyShippedProgramFolder(home);
        ASSERT_TRUE(QFile::copy(RUVO_BIN_DIR "/libRUVO.so", home + "/libRUVO.so"));
        // One bid form is enough for a document; the others only make generating slow.
        for (const QFileInfo& f : QDir(home + "/投标报表").entryInfoList(QDir::Files))
            if (!f.fileName().startsWith("表3-1 封面"))
                QFile::remove(f.absoluteFilePath());
        env = {{"XDG_CACHE_HOME", shared->file("cache")}};

        tender = shared->file("青山水库.RD");
        CliRun r = RunCli(home, {"new", "--role", "tender", "-o", tender, "--name", "青山水库", "--unit", "青山县水利局",
                                 "--password", "pw", "--lock-password", "lock"},
                          {.env = env});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        WriteBytes(shared->file("项目信息.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><item "
                                                 "MarkCode=\"Prj_ProjectName\" Content=\"青山水库\"/></root>\n");
        const QString received = shared->file("青山水库.招标文件");
        r = RunCli(home, {"make-edf", "-o", received, "--summary", shared->file("项目信息.xml"), "--rd", tender},
                   {.env = env});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        bid = shared->file("投标.RD");
        r = RunCli(home, {"new", "--role", "bid", "-o", bid, "--tender", received, "--password", "pw", "--info",
                          "JBXX_TB_TBR=江南水利水电建设有限公司"},
                   {.env = env});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // Files of some size, so that writing them takes a moment to be caught in.
        QByteArray noise(6 << 20, Qt::Uninitialized);
        QRandomGenerator rng(7);
        rng.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        packFolder = shared->file("pack");
        WriteBytes(packFolder + "/noise.bin", noise);
        WriteBytes(packFolder + "/BusConf.xml", "<bus/>");
        WriteBytes(shared->file("plain.xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project><AttributeTable><AttributeItem Mode=\"2\" "
                   "Basis=\"2018\"/></AttributeTable><BasicInforTable/><ConstructionTable/><ResourceTable/></Project>\r\n");
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    // A fresh folder for one case's outputs.
    QString Out(const QString& name) {
        const QString folder = shared->file("out-" + name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }

    // Temporaries of a killed run are taken away by the next run of a command of the tool.
    void StartAgain() {
        const CliRun r = RunCli(home, {"info", shared->file("no such file")}, {.env = env});
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
    }

    static ScratchDir* shared;
    static bool prepared, ready;
    static QString home, tender, bid, packFolder;
    static QList<QPair<QString, QString>> env;
};

ScratchDir* Outputs::shared = nullptr;
bool Outputs::prepared = false;
bool Outputs::ready = false;
QString Outputs::home, Outputs::tender, Outputs::bid, Outputs::packFolder;
QList<QPair<QString, QString>> Outputs::env;

struct Command {
    const char* name;
    // The arguments for the output folder; the outputs in it with what they must be.
    std::function<QStringList(const QString& out)> args;
    QList<QPair<QString, Kind>> outputs;
    // Makes the old outputs (a first run that is not killed), or nothing.
    std::function<void(const QString& out)> before;
};

} // namespace

TEST_F(Outputs, KilledAtEveryMomentLeavesTheOldOutputOrAWholeNewOne) {
    const auto runOk = [&](const QStringList& args) {
        const CliRun r = RunCli(home, args, {.env = env});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    };
    const QList<Command> commands = {
        {"pack",
         [&](const QString& out) { return QStringList{"pack", packFolder, "-o", out + "/x.tbs", "--kind", "tbs"}; },
         {{"x.tbs", Kind::BidFile}},
         [&](const QString& out) { runOk({"pack", packFolder, "-o", out + "/x.tbs", "--kind", "tbs"}); }},
        {"save",
         [&](const QString& out) {
             return QStringList{"new", "--role", "tender", "-o", out + "/P.RD", "--name", "新工程", "--unit", "局", "--password", "pw"};
         },
         {{"P.RD", Kind::Package}},
         [&](const QString& out) { QFile::copy(tender, out + "/P.RD"); }},
        // The package beside the target is the project being generated from.
        {"generate",
         [&](const QString& out) {
             return QStringList{"generate", out + "/P.RD", "-o", out + "/P.tbs", "--role", "bid", "--password", "pw"};
         },
         {{"P.RD", Kind::Package}, {"P.tbs", Kind::BidFile}},
         [&](const QString& out) {
             QFile::copy(bid, out + "/P.RD");
             runOk({"generate", out + "/P.RD", "-o", out + "/P.tbs", "--role", "bid", "--password", "pw"});
         }},
        {"export-xml",
         [&](const QString& out) { return QStringList{"export-xml", bid, "-o", out + "/x.xml", "--role", "bid", "--password", "pw"}; },
         {{"x.xml", Kind::Xml}},
         [&](const QString& out) { WriteBytes(out + "/x.xml", "<?xml version=\"1.0\"?><Project>old</Project>"); }},
        {"import",
         [&](const QString& out) {
             return QStringList{"import", bid, shared->file("plain.xml"), "-o", out + "/i.RD", "--role", "bid", "--password", "pw"};
         },
         {{"i.RD", Kind::Package}},
         [&](const QString& out) { QFile::copy(bid, out + "/i.RD"); }},
        {"unpack",
         [&](const QString& out) { return QStringList{"unpack", bid, "-o", out + "/dest"}; },
         {{"dest", Kind::Folder}},
         [&](const QString& out) { WriteBytes(out + "/dest/old.txt", "old"); }},
    };
    // Moments in the output folder: a temporary appears (the run has just begun writing), a file
    // appears in a temporary folder (half-way), a file is renamed away (one output is in place).
    const struct {
        const char* name;
        FileMoment::Event event;
        const char* pattern;
        bool recursive;
    } moments[] = {
        {"a temporary appears", FileMoment::Appears, ".*", false},
        {"a file appears below it", FileMoment::Appears, "[!.]*", true},
        {"a file is renamed into place", FileMoment::Vanishes, "*", true},
    };
    for (const Command& c : commands) {
        for (const auto& m : moments) {
            SCOPED_TRACE(std::string(c.name) + ": " + m.name);
            const QString out = Out(QString::fromUtf8(c.name));
            if (c.before)
                c.before(out);
            QMap<QString, QByteArray> old;
            for (const auto& [name, kind] : c.outputs)
                old[name] = Snapshot(out + "/" + name);
            const FileMoment moment{
                .folder = out, .pattern = QString::fromUtf8(m.pattern), .event = m.event, .recursive = m.recursive};
            const KilledRun k = RunCliAndKillAt(home, c.args(out), moment, {.env = env});
            // Every command writes through a temporary and renames it: each moment comes.
            EXPECT_TRUE(k.killed) << k.run.text().toStdString();
            StartAgain();
            for (const auto& [name, kind] : c.outputs) {
                const QString path = out + "/" + name;
                QString why;
                const bool same = Snapshot(path) == old[name];
                EXPECT_TRUE(same || Whole(kind, path, &why))
                    << name.toStdString() << (k.killed ? " (killed)" : " (not killed)") << ": " << why.toStdString();
            }
            // Nothing but the outputs (and what the old ones held) is left in the folder.
            for (const QString& entry : QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                EXPECT_TRUE(std::any_of(c.outputs.begin(), c.outputs.end(), [&](const auto& o) { return o.first == entry; }))
                    << "left behind: " << entry.toStdString();
            EXPECT_EQ(QDir(home).entryList({"IOTemp.mdb*"}, QDir::Files | QDir::Hidden), QStringList());
            EXPECT_EQ(QDir(shared->file("cache/ruvo/scratch")).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }
}

// An import killed while the interface library fills its staging database: the database and its
// journal go at the next start, the output is untouched.
TEST_F(Outputs, AKilledImportLeavesNoStagingDatabase) {
    const QString out = Out("staging");
    WriteBytes(out + "/i.RD", "old package");
    // The staging database lives in the run's private folder under the temporary folder.
    const QString tmp = Out("staging-tmp");
    const FileMoment moment{.folder = tmp, .pattern = "IOTemp.mdb*", .event = FileMoment::Appears, .recursive = true};
    QList<QPair<QString, QString>> runEnv = env;
    runEnv.append({"TMPDIR", tmp});
    const KilledRun k = RunCliAndKillAt(
        home, {"import", bid, shared->file("plain.xml"), "-o", out + "/i.RD", "--role", "bid", "--password", "pw"}, moment,
        {.env = runEnv});
    EXPECT_TRUE(k.killed) << k.run.text().toStdString();
    StartAgain();
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(home).entryList({"IOTemp.mdb*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(ReadBytes(out + "/i.RD"), "old package");
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"i.RD"});
}

// A disk that fills up: each command fails with a message that names its output and the reason, the
// old output stays byte for byte, nothing is left beside it.
TEST_F(Outputs, AFullDiskLeavesTheOldOutputAndSaysWhy) {
    const QString mount = shared->file("tiny");
    TinyDisk disk(mount, 16 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const struct {
        const char* name;
        const char* output;
        std::function<void()> before;
        QStringList args;
        const char* message;
    } cases[] = {
        {"pack", "x.tbs", [&] { WriteBytes(mount + "/x.tbs", "old bid file"); },
         {"pack", packFolder, "-o", mount + "/x.tbs", "--kind", "tbs"}, "磁盘空间不足"},
        {"generate over its own package", "P.RD",
         [&] {
             QFile::copy(bid, mount + "/P.RD");
             WriteBytes(mount + "/P.tbs", "old bid file");
         },
         {"generate", mount + "/P.RD", "-o", mount + "/P.tbs", "--role", "bid", "--password", "pw"}, "磁盘空间不足"},
        {"export-xml", "x.xml", [&] { WriteBytes(mount + "/x.xml", "<Project>old</Project>"); },
         {"export-xml", bid, "-o", mount + "/x.xml", "--role", "bid", "--password", "pw"}, "磁盘空间不足"},
        {"import", "i.RD", [&] { WriteBytes(mount + "/i.RD", "old package"); },
         {"import", bid, shared->file("plain.xml"), "-o", mount + "/i.RD", "--role", "bid", "--password", "pw"},
         "磁盘空间不足"},
        {"unpack: refused before writing", "dest", [&] { WriteBytes(mount + "/dest/old.txt", "old"); },
         {"unpack", bid, "-o", mount + "/dest"}, "磁盘空间不足"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& entry : QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QFileInfo(mount + "/" + entry).isDir() ? (void)QDir(mount + "/" + entry).removeRecursively()
                                                   : (void)QFile::remove(mount + "/" + entry);
        c.before();
        QMap<QString, QByteArray> old;
        const QStringList before = QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& entry : before)
            old[entry] = Snapshot(mount + "/" + entry);
        disk.FillLeaving(0);
        const CliRun r = RunCli(home, c.args, {.env = env});
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.output))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("导入成功")) << r.err.toStdString();
        QFile::remove(mount + "/filler");
        EXPECT_EQ(QDir(mount).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        for (const QString& entry : before)
            EXPECT_EQ(Snapshot(mount + "/" + entry), old[entry]) << entry.toStdString();
    }
}

// The bidder's copy of a tender file holds neither of the tender's passwords in clear, in any entry
// at any depth, and still opens with the project password.
TEST_F(Outputs, NoPasswordTravelsInClear) {
    const QString out = Out("secrets");
    const QString secret = "Qz-秘密-7781", lock = "Lk-锁定-5523";
    const QString project = out + "/T.RD";
    CliRun r = RunCli(home, {"new", "--role", "tender", "-o", project, "--name", "密码工程", "--unit", "局",
                             "--password", secret, "--lock-password", lock},
                      {.env = env});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = RunCli(home, {"unpack", project, "-o", out + "/unpacked"}, {.env = env});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QDirIterator it(out + "/unpacked", QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QByteArray bytes = ReadBytes(it.next());
        ++files;
        for (const QString& clear : {secret, lock})
            for (const QByteArray& encoded : {clear.toUtf8(), clear.toUtf8().toBase64(), QByteArray(clear.toLocal8Bit())})
                EXPECT_FALSE(bytes.contains(encoded)) << it.filePath().toStdString();
        // GBK, as the project info file stores its strings.
        EXPECT_FALSE(bytes.contains("Qz-")) << it.filePath().toStdString();
        EXPECT_FALSE(bytes.contains("Lk-")) << it.filePath().toStdString();
    }
    EXPECT_GT(files, 3);
    // The password still opens it; a wrong one does not, and leaves nothing unpacked.
    r = RunCli(home, {"export-xml", project, "-o", out + "/x.xml", "--role", "tender", "--password", "nope"}, {.env = env});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("请输入正确的密码！")) << r.err.toStdString();
    EXPECT_EQ(TreeOf(home + "/我的工程/Temp"), QStringList());
    r = RunCli(home, {"export-xml", project, "-o", out + "/x.xml", "--role", "tender", "--password", secret}, {.env = env});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}
