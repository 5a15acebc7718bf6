// Project packages, tender and bid files, BusConf.xml and the packing thread.

#include "compress_job.h"
#include "error.h"
#include "packages.h"
#include "program_folder.h"
#include "support.h"
#include "xml_document.h"
#include "zip_container.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Names come back in the order the container lists its entries, so a comparison against an
// expected list checks the order as well as the content.
QStringList Names(const QString& archive) {
    QStringList names;
    for (const TZipEntryInfo& e : ListZipContainer(archive))
        names << e.name;
    return names;
}

// A working folder holding every file a package can take, plus files it must not take.
QString FullWorkingFolder(const ScratchDir& dir) {
    // The trailing slash lets names be appended directly. The same string goes into the pack
    // options as the working folder, and the tests build paths from it in the same way.
    const QString wf = dir.file(QStringLiteral("Temp")) + QLatin1Char('/');
    // Each file holds its own name as UTF-8 bytes, so no two have the same content and a later
    // byte comparison would notice two files that were swapped. Nothing in ATemp.xml refers to
    // junk.txt, so it must stay out of the package.
    for (const char16_t* name : {u"ATemp.zb", u"ATemp.tb", u"FLSZ.ini", u"ATemp.arr", u"ZB.xml", u"Version.ini",
                                 u"招标说明.pdf", u"投标说明.pdf", u"投标函附录.pdf", u"Info.ini", u"s1.dat",
                                 u"单项二.dat", u"附件.doc", u"junk.txt"})
        WriteBytes(wf + QString::fromUtf16(name), QString::fromUtf16(name).toUtf8());
    // This file lies one level above Temp, exactly where the third sprj entry below points with
    // its "../". It exists, so only the path itself can be the reason for leaving it out.
    WriteBytes(dir.file(QStringLiteral("outside.txt")), "outside");
    // The lists mix good and bad references. Two sprj files are in the folder and one leads out of
    // it. Of the qtzyxm files one is present, one is missing, one is the project file itself and
    // one repeats s1.dat. A correct package skips the bad ones and holds the repeated ones once.
    WriteBytes(wf + QStringLiteral("ATemp.xml"), R"(<?xml version="1.0" encoding="UTF-8"?>
<bus prjtype="sl">
  <sprjs>
    <sprj sprjguid="{1}" sprjname="一" sprjfilename="s1.dat"/>
    <sprj sprjguid="{2}" sprjname="二" sprjfilename="单项二.dat"/>
    <sprj sprjguid="{3}" sprjname="三" sprjfilename="../outside.txt"/>
  </sprjs>
  <qtzyxms>
    <qtzyxm sname="a" filename="附件.doc"/>
    <qtzyxm sname="b" filename="missing.doc"/>
    <qtzyxm sname="c" filename="ATemp.xml"/>
    <qtzyxm sname="d" filename="s1.dat"/>
  </qtzyxms>
</bus>)");
    return wf;
}

// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these are
// static like the object itself. It is built on the first call, and the thread making that call
// becomes the application's main thread.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_packages";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace

TEST(Packages, ProjectPackageOrderFollowsRoleAndSwitches) {
    // These six lead the package in this order, whatever the role or the switches are.
    const QStringList head = {QStringLiteral("ATemp.zb"), QStringLiteral("ATemp.tb"), QStringLiteral("FLSZ.ini"),
                              QStringLiteral("ATemp.arr"), QStringLiteral("ZB.xml"), QStringLiteral("Version.ini")};
    // The files named in ATemp.xml follow the PDFs in document order, sprj before qtzyxm, and then
    // come ATemp.xml and Info.ini. Although s1.dat and ATemp.xml are also listed as qtzyxm files,
    // each appears once.
    const QStringList tail = {QStringLiteral("s1.dat"), QStringLiteral("单项二.dat"), QStringLiteral("附件.doc"),
                              QStringLiteral("ATemp.xml"), QStringLiteral("Info.ini")};
    struct Case {
        bool isTender, BZSM, TBHFL;
        QStringList pdfs;
    };
    // BZSM adds the two description PDFs and TBHFL adds the appendix PDF. A tender takes only
    // 招标说明.pdf even with both switches on. With both on and no tender the package holds 6 + 3 + 5
    // = 14 entries, while a tender with the same switches holds 12.
    const Case cases[] = {
        {false, false, false, {}},
        {false, true, false, {QStringLiteral("招标说明.pdf"), QStringLiteral("投标说明.pdf")}},
        {false, false, true, {QStringLiteral("投标函附录.pdf")}},
        {false, true, true, {QStringLiteral("招标说明.pdf"), QStringLiteral("投标说明.pdf"), QStringLiteral("投标函附录.pdf")}},
        {true, false, false, {}},
        {true, true, true, {QStringLiteral("招标说明.pdf")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tender " << c.isTender << " BZSM " << c.BZSM << " TBHFL " << c.TBHFL);
        // A new folder for each case keeps a package or an unpacked file of the previous case from
        // satisfying the checks of this one.
        ScratchDir dir;
        const TPackOptions o{FullWorkingFolder(dir), c.isTender, c.BZSM, c.TBHFL};
        const QString package = dir.file(QStringLiteral("p.RD"));
        QString why;
        ASSERT_TRUE(PackProject(package, o, &why)) << why.toStdString();
        EXPECT_EQ(Names(package), head + c.pdfs + tail);

        // Unpacked again, every file is as it was.
        const QString out = dir.file(QStringLiteral("out"));
        ASSERT_TRUE(UnpackArchive(package, out, QString(), &why)) << why.toStdString();
        for (const QString& name : head + c.pdfs + tail)
            EXPECT_EQ(ReadBytes(out + QLatin1Char('/') + name), ReadBytes(o.workingFolder + name)) << name.toStdString();
    }
}

TEST(Packages, MissingProjectFileIsCreatedFirst) {
    ScratchDir dir;
    // Only ATemp.zb is put into the folder. The other files of the fixed list and the PDFs asked
    // for by both switches are absent, and packing must pass over them without failing.
    const QString wf = dir.file(QStringLiteral("Temp/"));
    WriteBytes(wf + QStringLiteral("ATemp.zb"), "rtf");
    const QString package = dir.file(QStringLiteral("p.RD"));
    ASSERT_TRUE(PackProject(package, {wf, false, true, true}));
    // ATemp.xml is in the package although the test never wrote it. It has to exist before the
    // entries are gathered, because the further file names are read from it.
    EXPECT_EQ(Names(package), (QStringList{QStringLiteral("ATemp.zb"), QStringLiteral("ATemp.xml")}));
    EXPECT_TRUE(ReadZipEntry(package, QStringLiteral("ATemp.xml")).contains(R"(prjtype="sl")"));
}

TEST(Packages, FailedPackLeavesThePreviousPackage) {
    ScratchDir dir;
    const QString wf = FullWorkingFolder(dir);
    const QString package = dir.file(QStringLiteral("p.RD"));
    ASSERT_TRUE(PackProject(package, {wf, false, false, false}));
    // The bytes are kept from a successful run, so the check after the failed one covers the whole
    // package and not just its presence.
    const QByteArray before = ReadBytes(package);
    // The open tags are never closed, so the project file cannot be parsed and the list of files
    // to pack cannot be read.
    WriteBytes(wf + QStringLiteral("ATemp.xml"), "<bus><unclosed>");
    QString why;
    EXPECT_FALSE(PackProject(package, {wf, false, false, false}, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("ATemp.xml"))) << why.toStdString();
    EXPECT_EQ(ReadBytes(package), before);
    // Hidden files are listed too, so a half-written temporary file beside the package would be
    // noticed under a dotted name as well. Temp is a folder and is filtered out, which leaves
    // these two names.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("outside.txt")} << QStringLiteral("p.RD"));
}

TEST(Packages, UnpackRule) {
    ScratchDir dir;
    const QString empty = dir.file(QStringLiteral("empty.RD"));
    // This is a well-formed container with no entries. Unpacking it counts as a failure with its
    // own message, not as a success that yields nothing.
    WriteZipContainer(empty, {});
    QString why;
    EXPECT_FALSE(UnpackArchive(empty, dir.file(QStringLiteral("out")), QString(), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("没有文件")));
    EXPECT_FALSE(UnpackArchive(dir.file(QStringLiteral("missing.RD")), dir.file(QStringLiteral("out")), QString(), &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(Packages, BidFileReplacesTheOldOneOnlyWhenWhole) {
    ScratchDir dir;
    const QString pkg = dir.file(QStringLiteral("src/工程.RD"));
    const QString pdf = dir.file(QStringLiteral("src/工程.pdf"));
    const QString bus = dir.file(QStringLiteral("src/BusConf.xml"));
    WriteBytes(pkg, "package");
    WriteBytes(pdf, "%PDF-1.4");
    WriteBytes(bus, "<bus/>");
    const QString target = dir.file(QStringLiteral("out/工程.tbs"));
    // An older bid file is already in place, so the test can tell whether a failed run touched it.
    WriteBytes(target, "previous bid file");

    QString why;
    // The missing file stands between two good ones, so the failure is not simply that of the
    // first or the last input. The reason has to name the file.
    EXPECT_FALSE(PackFiles({pkg, dir.file(QStringLiteral("src/gone.pdf")), bus}, target, QStringLiteral("qz7391"), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(why.contains(QStringLiteral("gone.pdf"))) << why.toStdString();
    EXPECT_EQ(ReadBytes(target), "previous bid file");
    // Lists whatever is in the output folder, hidden files and sub-folders included, so leftovers
    // of a run show up next to the target. It reads the folder anew on each call.
    const auto leftovers = [&] {
        return QDir(dir.file(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("工程.tbs")});

    // The same target is written again with complete input, which shows that an existing file is
    // replaced and does not block the packing.
    ASSERT_TRUE(PackFiles({pkg, pdf, bus}, target, QStringLiteral("qz7391"), &why)) << why.toStdString();
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("工程.tbs")});
    // Entries carry the bare file name without the src folder and keep the order of the input
    // list.
    EXPECT_EQ(Names(target), (QStringList{QStringLiteral("工程.RD"), QStringLiteral("工程.pdf"), QStringLiteral("BusConf.xml")}));
    // Encryption is checked for each entry, as it is recorded per entry and not once for the whole
    // container.
    for (const TZipEntryInfo& e : ListZipContainer(target))
        EXPECT_TRUE(e.encrypted);
    EXPECT_EQ(ReadZipEntry(target, QStringLiteral("工程.RD"), QStringLiteral("qz7391")), "package");
}

namespace {

// Points the program folder at a scratch folder for the length of one test, so that BusConf.xml,
// Config.ini and the project folders are not those of an installed program. The scratch folder is
// a member and therefore still exists when TearDown resets the path.
struct BusConfFixture : testing::Test {
    ScratchDir home;
    void SetUp() override {
        SetProgramFolderForTests(home.path());
        // The value of prjjjgf is expected back as an attribute of the bus element in the
        // generated BusConf.xml.
        WriteBytes(home.file(QStringLiteral("Config.ini")), QStringLiteral("[Other]\r\nprjjjgf=水利2017\r\n").toUtf8());
    }
    void TearDown() override { SetProgramFolderForTests(QString()); }

    // Reads BusConf.xml back from disk, so the tests see what was really saved. It uses EXPECT
    // because the ASSERT macros return without a value and do not compile in a function that
    // returns one; after a failed load the checks run on whatever the document then holds.
    pugi::xml_document Load() {
        pugi::xml_document doc;
        EXPECT_TRUE(LoadXmlDocument(home.file(QStringLiteral("BusConf.xml")), doc));
        return doc;
    }
};

// Turns each file entry into "name|location|type|description", in document order. A missing
// attribute reads as empty text in pugixml, so "a.RD||.RD|" stands for an entry with neither
// location nor description.
QStringList Files(const pugi::xml_document& doc) {
    QStringList out;
    for (pugi::xml_node f : doc.child("bus").child("files").children("file"))
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(Utf8(f.attribute("name").value()), Utf8(f.attribute("location").value()),
                        Utf8(f.attribute("type").value()), Utf8(f.attribute("description").value()));
    return out;
}

} // namespace

TEST_F(BusConfFixture, TenderingRoleNamesProjectPdfAndInterfaceXml) {
    const QString pdf = home.file(QStringLiteral("我的工程/引水工程.pdf"));
    WriteBytes(pdf, "%PDF");
    // The .RD file is never created here, while the PDF is. The entry for the package therefore
    // depends on the path alone, whereas the next test shows that a PDF that does not exist is not
    // named.
    const TBusConfPackage p{true, QStringLiteral("引水工程"), QStringLiteral("某水务局"),
                            home.file(QStringLiteral("招标文件/引水工程.RD")), pdf};
    UpdateBusConfForPackage(p);
    UpdateBusConfForPackage(p); // a second generation updates, it does not append
    const pugi::xml_document doc = Load();
    const pugi::xml_node bus = doc.child("bus");
    EXPECT_STREQ(bus.attribute("prjname").value(), "引水工程");
    EXPECT_STREQ(bus.attribute("companyname").value(), "某水务局");
    EXPECT_STREQ(bus.attribute("prjjjgf").value(), "水利2017");
    EXPECT_STREQ(bus.attribute("version").value(), "1.0.0.1");
    // The first two names are those of the files handed over. The third is built from the project
    // name, as no such path is passed in.
    EXPECT_EQ(Files(doc), (QStringList{QStringLiteral("引水工程.RD||.RD|"), QStringLiteral("引水工程.pdf||.pdf|"),
                                       QStringLiteral("引水工程.xml||.xml|招标标准接口数据")}));
    EXPECT_STREQ(bus.child("files").attribute("count").value(), "3");
}

TEST_F(BusConfFixture, BiddingRoleLeavesProjectNameAndDropsEntriesItDoesNotHold) {
    // This is the state left by an earlier tender run: another project name, three old entries and
    // a projectinfo element. The last type is written in capitals, so entries have to be matched
    // without regard to case.
    WriteBytes(home.file(QStringLiteral("BusConf.xml")),
               R"(<?xml version="1.0" encoding="UTF-8"?><bus prjname="招标方的名称" companyname="">)"
               R"(<files count="3"><file name="old.RD" type=".RD"/><file name="old.pdf" type=".pdf"/>)"
               R"(<file name="old.xml" type=".XML"/></files><projectinfo a="1"/></bus>)");
    // The role flag is false for a bid, and neither path exists on disk.
    UpdateBusConfForPackage({false, QStringLiteral("投标工程"), QStringLiteral("某建设公司"),
                             QStringLiteral("/x/投标工程.RD"), QStringLiteral("/x/missing.pdf")});
    pugi::xml_document doc = Load();
    // A bid keeps the project name given by the tendering side and replaces only the company name.
    EXPECT_STREQ(doc.child("bus").attribute("prjname").value(), "招标方的名称");
    EXPECT_STREQ(doc.child("bus").attribute("companyname").value(), "某建设公司");
    // No PDF this time: the entry names none instead of the earlier one. A bid holds no interface
    // data: the tender's entry left from an earlier run goes.
    EXPECT_EQ(Files(doc), (QStringList{QStringLiteral("投标工程.RD||.RD|"), QStringLiteral("||.pdf|")}));
    EXPECT_STREQ(doc.child("bus").child("files").attribute("count").value(), "2");
    // Elements outside the file list survive the update.
    EXPECT_TRUE(doc.child("bus").child("projectinfo"));

    // The file still has the two entries of the bid. Switching to the tender role adds the third
    // and raises the count from 2 to 3. Its name comes from the project name and not from a.RD.
    UpdateBusConfForPackage({true, QStringLiteral("招标工程"), QString(), QStringLiteral("/x/a.RD"), QString()});
    doc = Load();
    EXPECT_EQ(Files(doc).last(), QStringLiteral("招标工程.xml||.xml|招标标准接口数据"));
    EXPECT_STREQ(doc.child("bus").child("files").attribute("count").value(), "3");

    // The tender's entry of an earlier run is described again, others of no kind the package holds go.
    WriteBytes(home.file(QStringLiteral("BusConf.xml")),
               R"(<?xml version="1.0" encoding="UTF-8"?><bus><files count="4"><file name="o.RD" type=".RD"/>)"
               R"(<file name="o.pdf" type=".pdf"/><file name="extra.doc" type=".doc"/><file name="o.xml" type=".XML"/>)"
               R"(</files></bus>)");
    // Four entries go in and three come out: .RD, .pdf and .XML are rewritten in place, the .doc
    // entry is dropped, and the count is set to match.
    UpdateBusConfForPackage({true, QStringLiteral("招标工程"), QString(), QStringLiteral("/x/a.RD"), QString()});
    doc = Load();
    EXPECT_EQ(Files(doc), (QStringList{QStringLiteral("a.RD||.RD|"), QStringLiteral("||.pdf|"),
                                       QStringLiteral("招标工程.xml||.xml|招标标准接口数据")}));
    EXPECT_STREQ(doc.child("bus").child("files").attribute("count").value(), "3");
}

TEST_F(BusConfFixture, OpeningTenderAndBidFiles) {
    const QString src = home.file(QStringLiteral("src/"));
    WriteBytes(src + QStringLiteral("工程.RD"), "package");
    WriteBytes(src + QStringLiteral("工程.pdf"), "%PDF");
    // Rewrites BusConf.xml in the source folder with the given entries. PackFiles reads it from
    // there, so this has to run before each packing.
    auto busConf = [&](const QByteArray& files) {
        WriteBytes(src + QStringLiteral("BusConf.xml"), "<?xml version=\"1.0\"?><bus><files>" + files + "</files></bus>");
    };
    const QStringList list = {src + QStringLiteral("工程.RD"), src + QStringLiteral("工程.pdf"), src + QStringLiteral("BusConf.xml")};

    busConf(R"(<file name="工程.RD" type=".RD"/><file name="工程.pdf" type=".pdf"/>)");
    const QString tbs = home.file(QStringLiteral("发出/工程.tbs"));
    ASSERT_TRUE(PackFiles(list, tbs, QStringLiteral("qz7391")));
    const QString area = ProjectsFolder() + QStringLiteral("投标文件/");
    // A file from an earlier opening is planted in the unpack area; it must be gone afterwards, so
    // the area is emptied before the new files arrive.
    WriteBytes(area + QStringLiteral("stale.txt"), "stale");
    QString why;
    const auto opened = OpenTenderOrBidFile(tbs, QStringLiteral("qz7391"), &why);
    ASSERT_TRUE(opened) << why.toStdString();
    // The paths lead into the area below the projects folder, not to the sources. A .tbs file
    // lands in 投标文件, while the .zbs files below land in 招标文件.
    EXPECT_EQ(opened->packagePath, area + QStringLiteral("工程.RD"));
    EXPECT_EQ(opened->pdfPath, area + QStringLiteral("工程.pdf"));
    EXPECT_FALSE(QFileInfo::exists(area + QStringLiteral("stale.txt")));

    EXPECT_FALSE(OpenTenderOrBidFile(tbs, QStringLiteral("wrong"), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("密码错误"))) << why.toStdString();

    struct Case {
        const char* what;
        QByteArray files;
    };
    // Both archives unpack without trouble, but their BusConf.xml names no usable package. In the
    // second case the name would lead out of the unpack area, and it is refused although a file
    // 工程.RD was unpacked.
    const Case noProject[] = {
        {"no .RD entry", R"(<file name="工程.pdf" type=".pdf"/>)"},
        {"a path in the name", R"(<file name="../工程.RD" type=".RD"/>)"},
    };
    for (const Case& c : noProject) {
        SCOPED_TRACE(c.what);
        busConf(c.files);
        const QString zbs = home.file(QStringLiteral("发出/工程.zbs"));
        ASSERT_TRUE(PackFiles(list, zbs, QStringLiteral("qz7391")));
        // The marker text proves that the call clears the reason itself. A false result with an
        // empty reason means "unpacked, but no project inside", which a caller can tell apart from
        // a real error such as a wrong password.
        why = QStringLiteral("unset");
        EXPECT_FALSE(OpenTenderOrBidFile(zbs, QStringLiteral("qz7391"), &why));
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        EXPECT_TRUE(QFileInfo::exists(ProjectsFolder() + QStringLiteral("招标文件/BusConf.xml")));
    }
}

namespace {

// Collects what a job reported. The thread flag starts as true and is only ever combined with &=,
// so a single signal on another thread leaves it false for good.
struct JobOutcome {
    QList<int> percents;
    QList<int> finished;
    QStringList failures;
    bool signalsOnMainThread = true;
};

// Runs one job on its own thread and waits for it by means of a local event loop. The data comes
// by value, so a caller can change its copy and start another job.
JobOutcome RunJob(TCompressData data, int mode) {
    App();
    JobOutcome out;
    auto job = std::make_unique<TCompressJob>(std::move(data), mode);
    QEventLoop loop;
    // The receiver lives in this thread, so Qt queues signals emitted by the packing thread and
    // runs the lambdas here. That is why they can write to the outcome without a lock.
    QObject receiver;
    auto onMain = [&] { out.signalsOnMainThread &= QThread::currentThread() == App().thread(); };
    QObject::connect(job.get(), &TCompressJob::progress, &receiver, [&](int m, int p) {
        onMain();
        EXPECT_EQ(m, mode);
        out.percents << p;
    });
    QObject::connect(job.get(), &TCompressJob::finished, &receiver, [&](int m) {
        onMain();
        out.finished << m;
        loop.quit();
    });
    QObject::connect(job.get(), &TCompressJob::failed, &receiver, [&](int m, const QString& message) {
        onMain();
        EXPECT_EQ(m, mode);
        out.failures << message;
        loop.quit();
    });
    // The connections are made first because ownership of the job passes on here, and an early
    // signal would otherwise be lost. The QPointer turns null once the thread object is destroyed.
    QPointer<QThread> thread = StartCompressThread(std::move(job));
    // A job that never reports ends the wait after 60 seconds. Both result lists are then empty
    // and the checks of the caller fail, instead of the test hanging.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // The thread ends and deletes itself.
    if (thread) {
        // A deferred deletion needs a running event loop, and the first loop has already ended.
        // This one runs until the thread object is destroyed or 10 seconds have passed; the null
        // check afterwards tells which.
        QEventLoop gone;
        QObject::connect(thread, &QObject::destroyed, &gone, &QEventLoop::quit);
        QTimer::singleShot(10000, &gone, &QEventLoop::quit);
        gone.exec();
    }
    EXPECT_TRUE(thread.isNull());
    return out;
}

} // namespace

TEST(CompressJob, ReportsProgressCompletionAndFailureOnTheWindowThread) {
    ScratchDir dir;
    const QString big = dir.file(QStringLiteral("工程.RD"));
    // Builds just under 2 MB of digits: i = 1 gives 7919, and i = 13 gives 102947 % 100003 = 2944.
    // The counter is 64 bits wide because the largest product, about 3.17 billion, does not fit a
    // signed 32-bit int.
    QByteArray bytes;
    for (qint64 i = 0; i < 400000; ++i)
        bytes += QByteArray::number(i * 7919 % 100003);
    WriteBytes(big, bytes);
    const QString target = dir.file(QStringLiteral("工程.tbs"));

    TCompressData compress;
    compress.Files = {big};
    compress.ArchiveName = target;
    compress.Password = QStringLiteral("qz7391");
    JobOutcome out = RunJob(compress, kCompressMode);
    EXPECT_EQ(out.finished, QList<int>{kCompressMode});
    EXPECT_TRUE(out.failures.isEmpty()) << out.failures.value(0).toStdString();
    ASSERT_FALSE(out.percents.isEmpty());
    EXPECT_EQ(out.percents.back(), 100);
    EXPECT_TRUE(out.signalsOnMainThread);

    TCompressData unpack;
    unpack.ArchiveName = target;
    unpack.Password = QStringLiteral("qz7391");
    unpack.DestFolder = dir.file(QStringLiteral("out"));
    out = RunJob(unpack, kDecompressMode);
    EXPECT_EQ(out.finished, QList<int>{kDecompressMode});
    EXPECT_EQ(ReadBytes(dir.file(QStringLiteral("out/工程.RD"))), bytes);

    unpack.Password = QStringLiteral("wrong");
    out = RunJob(unpack, kDecompressMode);
    // This has to be an ASSERT, as the lines below index the first message.
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_TRUE(out.failures[0].startsWith(QStringLiteral("解压失败！失败原因：")));
    EXPECT_TRUE(out.failures[0].contains(QStringLiteral("密码错误")));

    // The archive from the first run is still there and the data was passed as a copy, so the one
    // change is the additional missing file.
    compress.Files << dir.file(QStringLiteral("missing.pdf"));
    out = RunJob(compress, kCompressMode);
    ASSERT_EQ(out.failures.size(), 1);
    EXPECT_TRUE(out.failures[0].startsWith(QStringLiteral("压缩失败！失败原因：")));
    // The failure text ends in a blank after the reason. It belongs to the format, as the last
    // check of the next test shows with the full text.
    EXPECT_TRUE(out.failures[0].endsWith(QLatin1Char(' ')));
    EXPECT_TRUE(out.finished.isEmpty());
}

// Uses the data object directly, without a thread or an event loop. The callbacks have run by the
// time each call returns, so plain counters captured by reference are enough.
TEST(CompressJob, DataCallbacks) {
    ScratchDir dir;
    WriteBytes(dir.file(QStringLiteral("a.txt")), "a");
    TCompressData d;
    d.Files = {dir.file(QStringLiteral("a.txt"))};
    d.ArchiveName = dir.file(QStringLiteral("a.zbs"));
    int zipped = 0, unzipped = 0;
    QStringList failures;
    d.OnZipComplete = [&] { ++zipped; };
    d.OnUnzipComplete = [&] { ++unzipped; };
    d.OnFailure = [&](const QString& m) { failures << m; };
    EXPECT_TRUE(d.Compress());
    d.DestFolder = dir.file(QStringLiteral("out"));
    EXPECT_TRUE(d.Decompress());
    // The third call fails, so it must add one failure and leave both counters at 1. The callback
    // receives the same text that stays in LastError.
    d.ArchiveName = dir.file(QStringLiteral("missing.zbs"));
    EXPECT_FALSE(d.Decompress());
    EXPECT_EQ(zipped, 1);
    EXPECT_EQ(unzipped, 1);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0], d.LastError);
    EXPECT_EQ(CompressFailureText(kCompressMode, QStringLiteral("磁盘已满")), QStringLiteral("压缩失败！失败原因：磁盘已满 "));
}
