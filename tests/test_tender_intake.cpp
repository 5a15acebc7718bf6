// The intake of received tender files, both container kinds, with the exact log of each path; the
// files are made by ruvo-cli and the real zip tool as a tendering platform would make them.

#include "folders.h"
#include "edf_file.h"
#include "packed_tender.h"
#include "program_folder.h"
#include "support.h"
#include "tender_descriptors.h"
#include "tender_intake.h"
#include "user_interaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// The log texts are compared exactly and in order. An EDF tender has no unpacking line, and a
// failure ends the list with its own message or, for a missing configuration, with no further
// line.
const QString kVerify = QStringLiteral("正在验证招标文件...");
const QString kDecrypt = QStringLiteral("正在解密招标文件...");
const QString kUnzip = QStringLiteral("正在解压文件...");
const QString kDone = QStringLiteral("招标文件解析完成");

// The summary names its values by MarkCode: the company becomes the tenderer, the project name and
// the number become the name and code. The EDF test also expects these bytes unchanged in the
// intake folder.
const QByteArray kSummary = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<项目信息>"
                            "<Item MarkCode=\"Prj_BuildCompany\" Content=\"东湖水利局\"/>"
                            "<Item MarkCode=\"Prj_ProjectName\" Content=\"东湖水库除险加固\"/>"
                            "<Item MarkCode=\"Prj_TendereeNo\" Content=\"DH-2024-01\"/></项目信息>";

struct CliRun {
    int code;
    QString err;
};

CliRun Cli(const QStringList& args) {
    const ruvo::test::CliRun r = ruvo::test::RunCli({}, args);
    return {r.code, r.err};
}

// A program folder in a scratch folder for each test, and the intake's log without timestamps.
class Intake : public testing::Test {
protected:
    // Moves the program folder into the scratch folder, so the intake empties and fills a folder
    // of this test. The empty value in TearDown ends the redirection.
    void SetUp() override { SetProgramFolderForTests(home.file(QStringLiteral("home"))); }
    void TearDown() override { SetProgramFolderForTests({}); }

    // Imports one file and leaves the raw log in lines and the log without timestamps in texts.
    // Both are cleared first because some tests call this several times.
    TTenderIntakeResult Run(const QString& file) {
        lines.clear();
        const auto r = ImportTenderFile(file, [&](const QString& line) { lines << line; }, &ui);
        static const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d : )"));
        texts.clear();
        for (const QString& l : lines) {
            EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
            // The timestamp takes 19 characters and the separator three, so the message starts at
            // 22. A line with a wrong stamp is reported above but still added, which keeps the
            // number of lines right.
            texts << l.mid(22);
        }
        return r;
    }

    // A packed tender around a zip of `files`, made with the real zip tool.
    QString Packed(const QMap<QString, QByteArray>& files, const QString& name = QStringLiteral("东湖.招标文件")) {
        // Calls with the same name share this folder and the zip, and zip adds to an existing
        // archive, so files of an earlier call stay in. In the failure table the case without a
        // Configuration.xml must therefore come before the one that adds it.
        const QString src = home.file(QStringLiteral("src-") + name);
        for (auto it = files.begin(); it != files.end(); ++it)
            WriteBytes(src + u'/' + it.key(), it.value());
        const QString zip = home.file(name + QStringLiteral(".zip"));
        // Runs inside the source folder, so the archive holds relative names such as 附件/说明.pdf and
        // not the path of the scratch folder.
        const ruvo::test::ProcessRun p = ruvo::test::RunProcess(
            QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), zip, QStringLiteral(".")},
            {.workDir = src, .timeoutMs = 60000});
        EXPECT_TRUE(p.finished);
        EXPECT_EQ(p.code, 0);
        const QString out = home.file(name);
        MakePackedTender(zip, out);
        return out;
    }

    // The result ends with a slash, as the tests append file names to it directly. It depends on
    // the program folder chosen in SetUp.
    QString Folder() const { return TenderIntakeFolder(); }

    ScratchDir home;
    TScriptedInteraction ui;
    QStringList lines;
    QStringList texts;
};

} // namespace

TEST(IntakeLog, LineFormat) {
    EXPECT_EQ(IntakeLogLine(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), QStringLiteral("正在验证招标文件...")),
              QStringLiteral("2024-01-02 03:04:05 : 正在验证招标文件..."));
}

TEST(TenderDescriptors, PackageNamesStayPlain) {
    // Both kinds of slash and a drive prefix count as separators, and outer spaces are dropped.
    // Where no file name is left, as with .. or dir/, the result is empty.
    const QPair<const char*, const char*> cases[] = {
        {"工程.RD", "工程.RD"}, {"../../etc/passwd", "passwd"}, {"..\\..\\x.RD", "x.RD"}, {"C:x.RD", "x.RD"},
        {"/abs/y.RD", "y.RD"},  {"..", ""},                     {" a.RD ", "a.RD"},     {"dir/", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PlainFileName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST_F(Intake, PackedTenderWithConfiguration) {
    // The values are given by position: version text, identifier, tenderer, project name, project
    // code and package. Swapping two would still compile and show up just in the comparisons
    // below.
    TTenderConfiguration c{QStringLiteral("3.5"),       QStringLiteral("{0A1B}"),      QStringLiteral("东湖水利局"),
                           QStringLiteral("东湖水库"), QStringLiteral("DH-01"),       QStringLiteral("../东湖.RD")};
    const QString file = Packed({{QStringLiteral("Configuration.xml"), MakeTenderConfiguration(c)},
                                 {QStringLiteral("东湖.RD"), "package"},
                                 {QStringLiteral("附件/说明.pdf"), "%PDF"}});
    // Whatever an earlier intake left goes first.
    WriteBytes(Folder() + QStringLiteral("stale.txt"), "old");

    const auto r = Run(file);
    EXPECT_EQ(texts, (QStringList{kVerify, kDecrypt, kUnzip, kDone}));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.path, file);
    EXPECT_EQ(r.projectName, QStringLiteral("东湖水库"));
    EXPECT_EQ(r.projectCode, QStringLiteral("DH-01"));
    EXPECT_EQ(r.tenderer, QStringLiteral("东湖水利局"));
    EXPECT_EQ(r.versionText, QStringLiteral("3.5"));
    EXPECT_EQ(r.identifier, QStringLiteral("{0A1B}"));
    // The configuration names ../东湖.RD, but the result holds the bare file name, so the path
    // joined in the next line stays inside the intake folder.
    EXPECT_EQ(r.packageName, QStringLiteral("东湖.RD"));
    EXPECT_EQ(ReadBytes(Folder() + r.packageName), "package");
    // The body's subfolders are kept when it is unpacked.
    EXPECT_EQ(ReadBytes(Folder() + QStringLiteral("附件/说明.pdf")), "%PDF");
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("stale.txt")));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(Intake, PackedTenderFailures) {
    // The file is made when its case runs, not when the table is built. In the expected log, *
    // stands for any line, and a text ending in a full-width colon is a prefix that must be
    // followed by some detail.
    struct Case {
        const char* what;
        std::function<QString()> make;
        QStringList log;
    };
    const Case cases[] = {
        {"no Configuration.xml: no fields and no error line",
         [&] { return Packed({{QStringLiteral("东湖.RD"), "package"}}); }, QStringList{kVerify, kDecrypt, kUnzip}},
        {"Configuration.xml that is no XML",
         [&] { return Packed({{QStringLiteral("Configuration.xml"), "<Configuration version="}}); },
         QStringList{kVerify, kDecrypt, kUnzip, QStringLiteral("*"), QStringLiteral("招标文件解析失败")}},
        {"body that is no archive",
         [&] {
             // The wrapper itself is valid here, so verifying and decrypting succeed and the
             // failure comes from unpacking.
             WriteBytes(home.file(QStringLiteral("junk")), "no archive here");
             MakePackedTender(home.file(QStringLiteral("junk")), home.file(QStringLiteral("j.招标文件")));
             return home.file(QStringLiteral("j.招标文件"));
         },
         QStringList{kVerify, kDecrypt, kUnzip, QStringLiteral("文件解压失败：")}},
        {"body range beyond the file",
         [&] {
             const QString f = Packed({{QStringLiteral("a.txt"), "a"}});
             QByteArray b = ReadBytes(f);
             // Replaces a 64-bit header field at byte 64 with the size of the file, so that the
             // body's range reaches past the end.
             qToLittleEndian<qint64>(b.size(), b.data() + 9 + 55);
             // The last four bytes hold the CRC of everything before them. It is computed again
             // after the patch; otherwise the file would be taken for an EDF file and the range
             // check would not be reached.
             qToLittleEndian<quint32>(Crc32(QByteArrayView(b).first(b.size() - 4)), b.data() + b.size() - 4);
             WriteBytes(f, b);
             return f;
         },
         QStringList{kVerify, kDecrypt, QStringLiteral("解密招标文件失败")}},
        {"archive escaping its folder",
         [&] {
             // Python's zipfile stores the entry name as it is given, which produces an archive
             // with a path leading two folders up.
             const ruvo::test::ProcessRun p = ruvo::test::RunProcess(
                 QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: "
                                 "z.writestr('../../evil.txt', 'x')\n"),
                  home.file(QStringLiteral("evil.zip"))},
                 {.timeoutMs = 60000});
             EXPECT_TRUE(p.finished);
             MakePackedTender(home.file(QStringLiteral("evil.zip")), home.file(QStringLiteral("e.招标文件")));
             return home.file(QStringLiteral("e.招标文件"));
         },
         QStringList{kVerify, kDecrypt, kUnzip, QStringLiteral("文件解压失败：压缩包条目“../../evil.txt”的路径指向解压文件夹之外")}},
        {"a small body that unpacks to far more than it is: refused, and what it wrote removed",
         [&] {
             // Writes a small file first, so there is something to take back, then 96 MiB of
             // zeros. Zeros deflate about a thousandfold, so the body is only around 100 KB, while
             // its content exceeds the 64 MB named in the message.
             const ruvo::test::ProcessRun p = ruvo::test::RunProcess(
                 QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                 "  z.writestr('a.txt', 'a')\n"
                                 "  z.writestr('sub/zeros.bin', bytes(96 << 20))\n"),
                  home.file(QStringLiteral("bomb.zip"))},
                 {.timeoutMs = 60000});
             EXPECT_TRUE(p.finished);
             MakePackedTender(home.file(QStringLiteral("bomb.zip")), home.file(QStringLiteral("b.招标文件")));
             return home.file(QStringLiteral("b.招标文件"));
         },
         QStringList{kVerify, kDecrypt, kUnzip, QStringLiteral("文件解压失败：解压后的内容超过 64 MB（压缩包大小的 200 倍或磁盘的剩余空间），已拒绝解压")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = Run(c.make());
        // Must stop here when the counts differ, because the loop below uses the same index in
        // both lists.
        ASSERT_EQ(texts.size(), c.log.size()) << texts.join(u'\n').toStdString();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (c.log[i].endsWith(u'：')) {
                EXPECT_TRUE(texts[i].startsWith(c.log[i]) && texts[i].size() > c.log[i].size()) << texts[i].toStdString();
            } else if (c.log[i] != u"*") {
                EXPECT_EQ(texts[i], c.log[i]);
            }
        }
        EXPECT_FALSE(r.success);
        // Joins all six text fields, so a single comparison shows that a failed import hands out
        // none of them.
        EXPECT_EQ(r.projectName + r.projectCode + r.tenderer + r.packageName + r.versionText + r.identifier,
                  QString());
        // A failed unpack takes back what it wrote: only the received file (now its body) is left.
        if (c.log.size() == 4 && c.log[3].startsWith(QStringLiteral("文件解压失败"))) {
            // Hidden entries are listed too, so a leftover temporary file would also be counted.
            const QStringList left = QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_EQ(left.size(), 1) << left.join(u' ').toStdString();
        }
    }
    // Looks for the escaped entry in the scratch folder and in the program folder below it, both
    // of them above the intake folder.
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("evil.txt"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("home/evil.txt"))));
    // Failures of a packed tender are reported in the log alone, without a message to the user.
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(Intake, EdfTender) {
    WriteBytes(home.file(QStringLiteral("s.xml")), kSummary);
    WriteBytes(home.file(QStringLiteral("p.RD")), "package bytes");
    // The name contains a space and ends in a different extension. The package inside carries no
    // name of its own, so it is called after this file with .RD as its extension: 东湖 v2.RD.
    const QString file = home.file(QStringLiteral("东湖 v2.补充文件"));
    // The first list holds parameters, from which the version and identifier are read; the second
    // holds streams, each with the file that supplies its bytes.
    MakeEdf(file,
            {{QStringLiteral("DocumentVersion"), QStringLiteral("2.1")},
             {QStringLiteral("DocumentIdentifier"), QStringLiteral("{EDF1}")}},
            {{QStringLiteral("summary"), home.file(QStringLiteral("s.xml"))},
             {QStringLiteral("BUSINESS_RD"), home.file(QStringLiteral("p.RD"))}});

    const auto r = Run(file);
    EXPECT_EQ(texts, (QStringList{kVerify, kDecrypt, kDone}));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.projectName, QStringLiteral("东湖水库除险加固"));
    EXPECT_EQ(r.projectCode, QStringLiteral("DH-2024-01"));
    EXPECT_EQ(r.tenderer, QStringLiteral("东湖水利局"));
    EXPECT_EQ(r.versionText, QStringLiteral("2.1"));
    EXPECT_EQ(r.identifier, QStringLiteral("{EDF1}"));
    EXPECT_EQ(r.packageName, QStringLiteral("东湖 v2.RD"));
    EXPECT_EQ(ReadBytes(Folder() + QStringLiteral("东湖 v2.RD")), "package bytes");
    EXPECT_EQ(ReadBytes(Folder() + QStringLiteral("项目信息.xml")), kSummary);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(Intake, EdfFailures) {
    WriteBytes(home.file(QStringLiteral("p.RD")), "package bytes");
    const QString noSummary = home.file(QStringLiteral("a.招标文件"));
    // The container is valid and has a package, but without a summary stream it is refused.
    MakeEdf(noSummary, {}, {{QStringLiteral("BUSINESS_RD"), home.file(QStringLiteral("p.RD"))}});
    auto r = Run(noSummary);
    EXPECT_EQ(texts, (QStringList{kVerify, kDecrypt, QStringLiteral("无效招标文件")}));
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(ui.messages.isEmpty());

    // A packed tender whose CRC does not match is taken as an EDF file, and that fails to open.
    const QString damaged = Packed({{QStringLiteral("a.txt"), "a"}}, QStringLiteral("b.招标文件"));
    QByteArray b = ReadBytes(damaged);
    // Flips one bit within the four CRC bytes at the end, so the body is intact and the checksum
    // alone is wrong.
    b[b.size() - 2] = char(b[b.size() - 2] ^ 0x10);
    WriteBytes(damaged, b);
    r = Run(damaged);
    EXPECT_EQ(texts, (QStringList{kVerify, kDecrypt, QStringLiteral("无效招标文件")}));
    // Unlike the missing summary above, a container that cannot be opened also shows the user a
    // message.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("打开EDF文件出错！")});
    EXPECT_FALSE(r.success);

    // Nothing chosen: nothing happens.
    r = Run(home.file(QStringLiteral("none.招标文件")));
    // A path with no file behind it ends the import before the first log line.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(r.success);
}

// A tender picked from the intake folder itself survives the emptying of that folder.
TEST_F(Intake, FileChosenFromTheIntakeFolder) {
    WriteBytes(home.file(QStringLiteral("s.xml")), kSummary);
    const QString inside = Folder() + QStringLiteral("t.招标文件");
    // The folder must exist before the tender can be made in it, as no earlier import has run in
    // this test.
    QDir().mkpath(Folder());
    MakeEdf(inside, {}, {{QStringLiteral("summary"), home.file(QStringLiteral("s.xml"))}});
    const auto r = Run(inside);
    EXPECT_EQ(texts, (QStringList{kVerify, kDecrypt, kDone}));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.packageName, QString()); // no BUSINESS_RD stream
    // The import empties this folder at its start, so the chosen file has to be kept apart from
    // whatever else was left there.
    EXPECT_TRUE(QFileInfo::exists(inside));
}

// ruvo-cli makes both kinds as a tendering platform would; the intake reads them back.
TEST_F(Intake, FilesMadeByTheCommandLineTool) {
    const QString body = home.file(QStringLiteral("body"));
    WriteBytes(body + QStringLiteral("/附件.txt"), "a");
    // The package lies outside the body folder and is passed separately; the tool adds it to the
    // body under its file name, which the later read of 西湖.RD confirms.
    const QString package = home.file(QStringLiteral("pkg/西湖.RD"));
    WriteBytes(package, "rd");
    const QString packed = home.file(QStringLiteral("西湖.招标文件"));
    CliRun run = Cli({QStringLiteral("make-packed-tender"), QStringLiteral("-o"), packed, QStringLiteral("--body-dir"),
                      body, QStringLiteral("--version"), QStringLiteral("1"), QStringLiteral("--project-name"),
                      QStringLiteral("西湖引水"), QStringLiteral("--project-code"), QStringLiteral("XH-9"),
                      QStringLiteral("--tenderer"), QStringLiteral("西湖水务"), QStringLiteral("--id"),
                      QStringLiteral("{X1}"), QStringLiteral("--version-text"), QStringLiteral("4.2"),
                      QStringLiteral("--rd"), package});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The --version option sets the number in the container's header, while --version-text goes
    // into the configuration and comes back as 4.2.
    EXPECT_EQ(ReadPackedTenderHeader(packed)->version, 1);
    auto r = Run(packed);
    EXPECT_EQ(texts, (QStringList{kVerify, kDecrypt, kUnzip, kDone}));
    EXPECT_EQ(QStringList({r.projectName, r.projectCode, r.tenderer, r.identifier, r.versionText, r.packageName}),
              QStringList({QStringLiteral("西湖引水"), QStringLiteral("XH-9"), QStringLiteral("西湖水务"),
                           QStringLiteral("{X1}"), QStringLiteral("4.2"), QStringLiteral("西湖.RD")}));
    EXPECT_EQ(ReadBytes(Folder() + r.packageName), "rd");
    EXPECT_EQ(ReadBytes(Folder() + QStringLiteral("附件.txt")), "a");

    WriteBytes(home.file(QStringLiteral("s.xml")), kSummary);
    const QString edf = home.file(QStringLiteral("e.招标文件"));
    run = Cli({QStringLiteral("make-edf"), QStringLiteral("-o"), edf, QStringLiteral("--summary"),
               home.file(QStringLiteral("s.xml")), QStringLiteral("--rd"), package,
               QStringLiteral("--param"), QStringLiteral("DocumentVersion=1.0"), QStringLiteral("--param"),
               QStringLiteral("DocumentIdentifier=a=b")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    r = Run(edf);
    EXPECT_EQ(texts, (QStringList{kVerify, kDecrypt, kDone}));
    EXPECT_EQ(r.versionText, QStringLiteral("1.0"));
    // The parameter was given as DocumentIdentifier=a=b, so the tool splits at the first equals
    // sign and leaves the second in the value.
    EXPECT_EQ(r.identifier, QStringLiteral("a=b"));
    // The name comes from e.招标文件 and not from the 西湖.RD that was put in.
    EXPECT_EQ(r.packageName, QStringLiteral("e.RD"));
}

TEST(TenderCli, ExitCodes) {
    ScratchDir dir;
    const QString out = dir.file(QStringLiteral("x"));
    struct Case {
        QStringList args;
        int code;
    };
    // Code 2 stands for arguments that are missing, contradictory or out of range, such as both
    // body options at once or version 70000. Code 1 stands for well-formed arguments that name an
    // input file that does not exist.
    const Case cases[] = {
        {{QStringLiteral("make-edf")}, 2},
        {{QStringLiteral("make-edf"), QStringLiteral("-o"), out, QStringLiteral("--param"), QStringLiteral("novalue")},
         2},
        {{QStringLiteral("make-edf"), QStringLiteral("-o"), out, QStringLiteral("--summary"), dir.file(QStringLiteral("no"))},
         1},
        {{QStringLiteral("make-packed-tender"), QStringLiteral("-o"), out}, 2},
        {{QStringLiteral("make-packed-tender"), QStringLiteral("-o"), out, QStringLiteral("--body"), out,
          QStringLiteral("--body-dir"), dir.path()},
         2},
        {{QStringLiteral("make-packed-tender"), QStringLiteral("-o"), out, QStringLiteral("--body"),
          dir.file(QStringLiteral("none.zip"))},
         1},
        {{QStringLiteral("make-packed-tender"), QStringLiteral("-o"), out, QStringLiteral("--body-dir"), dir.path(),
          QStringLiteral("--version"), QStringLiteral("70000")},
         2},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    // Checked once after all cases: none of the failed runs may leave an output file behind.
    EXPECT_FALSE(QFileInfo::exists(out));
}
