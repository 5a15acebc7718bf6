// ruvo-cli pack, unpack and make-setinfo as a tendering platform calls them.

#include "setinfo_archive.h"
#include "support.h"
#include "zip_container.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

using ruvo::test::CliRun;

// Runs the packing commands on a scratch folder that serves as program folder, given as home, and
// in the first two tests also holds the inputs and results. What was written is checked in two
// ways: through the library, with ListZipContainer and ExtractSetInfo, and by unpacking it again
// with the tool. The first test is a chain in which the packed p.RD becomes a part of the next
// archive, so a failed step ends it at once. The last test builds its archive bodies with the zip
// and 7z programs, which must be installed.
CliRun Cli(const QString& home, const QStringList& args) { return ruvo::test::RunCli(home, args); }

// Entry names in the order ListZipContainer returns them, because the tests also check positions.
// No password is passed, not even for the zbs archive that needs one to unpack.
QStringList Names(const QString& archive) {
    QStringList names;
    for (const TZipEntryInfo& e : ListZipContainer(archive))
        names << e.name;
    return names;
}

} // namespace

TEST(CliArchive, PackAndUnpackEachKind) {
    ScratchDir home;
    WriteBytes(home.file(QStringLiteral("Setting.ini")), "[Set]\r\nBZSM=1\r\n");
    const QString wf = home.file(QStringLiteral("wf/"));
    WriteBytes(wf + QStringLiteral("ATemp.zb"), "zb");
    // The two PDFs have different contents, so that taking the wrong one would show in the
    // unpacked file as well as in its name.
    WriteBytes(wf + QStringLiteral("招标说明.pdf"), "pdf1");
    WriteBytes(wf + QStringLiteral("投标说明.pdf"), "pdf2");

    CliRun r = Cli(home.path(), {QStringLiteral("pack"), wf, QStringLiteral("-o"), home.file(QStringLiteral("p.RD")),
                                 QStringLiteral("--kind"), QStringLiteral("rd"), QStringLiteral("--role"), QStringLiteral("tender")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // With the role tender, 招标说明.pdf goes in and 投标说明.pdf stays out. ATemp.xml is not in the
    // folder at all: pack adds it, after the files it found.
    EXPECT_EQ(Names(home.file(QStringLiteral("p.RD"))),
              (QStringList{QStringLiteral("ATemp.zb"), QStringLiteral("招标说明.pdf"), QStringLiteral("ATemp.xml")}));
    r = Cli(home.path(), {QStringLiteral("unpack"), home.file(QStringLiteral("p.RD")), QStringLiteral("-o"), home.file(QStringLiteral("rd"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(home.file(QStringLiteral("rd/招标说明.pdf"))), "pdf1");

    const QString parts = home.file(QStringLiteral("parts/"));
    WriteBytes(parts + QStringLiteral("BusConf.xml"), "<bus/>");
    // The package made above goes in under the project's name, next to a PDF with the same base
    // name.
    WriteBytes(parts + QStringLiteral("工程.RD"), ReadBytes(home.file(QStringLiteral("p.RD"))));
    WriteBytes(parts + QStringLiteral("工程.pdf"), "%PDF");
    r = Cli(home.path(), {QStringLiteral("pack"), parts, QStringLiteral("--kind"), QStringLiteral("zbs"), QStringLiteral("-o"),
                          home.file(QStringLiteral("工程.zbs"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // BusConf.xml must be the last entry. It was written first and a sort by name would put it
    // ahead of the Chinese names, so its place is a choice of pack and no accident.
    EXPECT_EQ(Names(home.file(QStringLiteral("工程.zbs"))).last(), QStringLiteral("BusConf.xml"));
    // The archive password by default, for packing and unpacking alike.
    r = Cli(home.path(), {QStringLiteral("unpack"), home.file(QStringLiteral("工程.zbs")), QStringLiteral("-o"), home.file(QStringLiteral("zbs"))});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(ReadBytes(home.file(QStringLiteral("zbs/工程.pdf"))), "%PDF");
    EXPECT_TRUE(r.out.contains(QStringLiteral("BusConf.xml")));

    r = Cli(home.path(), {QStringLiteral("unpack"), home.file(QStringLiteral("工程.zbs")), QStringLiteral("-o"),
                          home.file(QStringLiteral("bad")), QStringLiteral("--password"), QStringLiteral("x")});
    // A wrong password is a refusal, code 1: the command line itself was well formed.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("密码错误"))) << r.err.toStdString();
}

TEST(CliArchive, MakeSetInfoAndUsageErrors) {
    ScratchDir home;
    CliRun r = Cli(home.path(), {QStringLiteral("make-setinfo"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"),
                                 home.file(QStringLiteral("setinfo")), QStringLiteral("--title"), QStringLiteral("招标系统"),
                                 QStringLiteral("--area-code"), QStringLiteral("33")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The library is told just the folder. It has to find the file that the command wrote there as
    // setinfo, and it leaves the unpacked text in 我的工程/setinfo.ini, which is read next.
    ASSERT_TRUE(ExtractSetInfo(home.path()));
    const QByteArray ini = ReadBytes(home.file(QStringLiteral("我的工程/setinfo.ini")));
    // The role tender from the command line ends up as makside=1 in the file.
    EXPECT_TRUE(ini.contains("makside=1"));
    EXPECT_TRUE(ini.contains("AreaCode=33"));

    // In order: no output, an unknown kind, no input archive, no role, and a role that is neither
    // side. They must all end with 2, even where the folder named exists.
    const QStringList usage[] = {
        {QStringLiteral("pack"), home.path(), QStringLiteral("--kind"), QStringLiteral("rd")},
        {QStringLiteral("pack"), home.path(), QStringLiteral("-o"), QStringLiteral("x"), QStringLiteral("--kind"), QStringLiteral("7z")},
        {QStringLiteral("unpack"), QStringLiteral("-o"), QStringLiteral("x")},
        {QStringLiteral("make-setinfo"), QStringLiteral("-o"), QStringLiteral("x")},
        {QStringLiteral("make-setinfo"), QStringLiteral("--role"), QStringLiteral("both"), QStringLiteral("-o"), QStringLiteral("x")},
    };
    for (const QStringList& args : usage) {
        r = Cli(home.path(), args);
        EXPECT_EQ(r.code, 2) << args.join(QLatin1Char(' ')).toStdString() << "\n" << r.err.toStdString();
    }
    // The call is now complete and the file is there, so its content is what fails: 1 with a
    // reason instead of 2.
    WriteBytes(home.file(QStringLiteral("junk.RD")), "not an archive");
    r = Cli(home.path(), {QStringLiteral("unpack"), home.file(QStringLiteral("junk.RD")), QStringLiteral("-o"), home.file(QStringLiteral("o"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("已损坏"))) << r.err.toStdString();
}

// A received tender in the packer container unpacks to its body's files, whatever the header version
// and whether the body is a zip or a 7z archive; a container whose check sum is wrong is refused and
// leaves nothing.
TEST(CliArchive, UnpackGivesThePackedTendersBody) {
    ScratchDir home, dir;
    const QString src = dir.file(QStringLiteral("src"));
    // A sub-folder with a Chinese name, so that the unpacked tree has to keep both the nesting and
    // the names.
    QDir().mkpath(src + QStringLiteral("/附件"));
    WriteBytes(src + QStringLiteral("/青山水库.RD"), "package bytes");
    WriteBytes(src + QStringLiteral("/附件/说明.txt"), "说明");
    // One list holds for zip and 7z alike, so the printed order may not depend on the archive
    // format. It is code point order: 附 is U+9644 and comes before 青, U+9752.
    const QStringList expected{QStringLiteral("附件/说明.txt"), QStringLiteral("青山水库.RD")};
    for (const QString& format : {QStringLiteral("zip"), QStringLiteral("7z")}) {
        const QString body = dir.file(QStringLiteral("body.") + format);
        // Both programs run inside src and pack ".", which keeps the name src out of the entries.
        // With src itself as the argument the unpacked paths would have one level too many.
        const ruvo::test::Tool t =
            format == u"7z"
                ? ruvo::test::RunTool(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-bd"), body, QStringLiteral(".")},
                                      {.workDir = src})
                : ruvo::test::RunTool(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), body, QStringLiteral(".")},
                                      {.workDir = src});
        ASSERT_EQ(t.exitCode, 0) << t.out.toStdString();
        // The body is the same in each round; just the version written into the container's header
        // differs.
        for (const char* version : {"1", "2", "7"}) {
            SCOPED_TRACE(QString(format + QLatin1Char(' ') + QString::fromLatin1(version)).toStdString());
            const QString packed = dir.file(QStringLiteral("t.招标文件"));
            CliRun r = Cli(home.path(), {QStringLiteral("make-packed-tender"), QStringLiteral("-o"), packed, QStringLiteral("--body"),
                                         body, QStringLiteral("--version"), QString::fromLatin1(version)});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            // A folder for each format and version, since files left by an earlier round could
            // hide that a later one unpacked nothing.
            const QString out = dir.file(QStringLiteral("out-") + format + QString::fromLatin1(version));
            r = Cli(home.path(), {QStringLiteral("unpack"), packed, QStringLiteral("-o"), out});
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
            EXPECT_EQ(ReadBytes(out + QStringLiteral("/青山水库.RD")), "package bytes");
            EXPECT_EQ(ReadBytes(out + QStringLiteral("/附件/说明.txt")), "说明");
            // The next round writes to the same path; with the old file gone it can only unpack a
            // container it has made itself.
            QFile::remove(packed);
        }
    }
    const QString packed = dir.file(QStringLiteral("damaged.招标文件"));
    // Uses the body.zip left by the loop above, so this part depends on the zip round having run.
    ASSERT_EQ(Cli(home.path(), {QStringLiteral("make-packed-tender"), QStringLiteral("-o"), packed, QStringLiteral("--body"),
                                dir.file(QStringLiteral("body.zip"))})
                  .code,
              0);
    QByteArray bytes = ReadBytes(packed);
    // XOR with 0x55 changes the byte whatever it was, 0x00 into 0x55 for example, and leaves the
    // length alone, so the check sum is what has to notice.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    WriteBytes(packed, bytes);
    const CliRun r = Cli(home.path(), {QStringLiteral("unpack"), packed, QStringLiteral("-o"), dir.file(QStringLiteral("bad"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("校验错误"))) << r.err.toStdString();
    // The check must come before any output: not even the empty target folder may exist after the
    // refusal.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("bad"))));
}
