// ruvo-cli report and generate over the shipped program folder, headless, read back with qpdf and
// poppler as a tendering platform would read the files.

#include "bid_document_catalogue.h"
#include "support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using ruvo::test::CopyShippedProgramFolder;
using ruvo::test::ReadBytes;
using ruvo::test::RunCli;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

using Result = ruvo::test::CliRun;

// Runs the outside tools, qpdf and pdftotext, which need no program folder. The limit is 300000
// ms, five minutes, and both streams are decoded as UTF-8.
Result Exec(const QString& program, const QStringList& args) {
    const ruvo::test::ProcessRun r = ruvo::test::RunProcess(program, args, {.timeoutMs = 300000});
    return {r.code, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

// The report number as the print window orders by it.
int Number(const QString& name) {
    // Takes up to two characters after the first dash: "表2-1 封面" gives "1 ", trimmed to 1, and a
    // two-digit number is taken whole. Where no number can be read the result is -1, which the
    // outline test below counts among the forms numbered up to 2.
    bool ok = false;
    const int n = name.mid(name.indexOf(u'-') + 1, 2).trimmed().toInt(&ok);
    return ok ? n : -1;
}

class CliReport : public ::testing::Test {
protected:
    void SetUp() override { CopyShippedProgramFolder(home); }

    Result Cli(const QStringList& args) { return RunCli(home, args); }

    // Googletest's ASSERT macros work only in functions returning void, so this helper uses
    // EXPECT. After a failure it still returns the path, and the caller goes on to fail on the
    // file.
    QString TenderProject() {
        const QString rd = dir.file(QStringLiteral("青山水库.RD"));
        const Result r = Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"), rd,
                              QStringLiteral("--name"), QStringLiteral("青山水库"), QStringLiteral("--unit"),
                              QStringLiteral("青山县水利局"), QStringLiteral("--password"), QStringLiteral("pw")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return rd;
    }

    // The tender wrapped as the platform sends it and taken in by the bidder.
    QString BidProject() {
        const QString tender = TenderProject();
        WriteBytes(dir.file(QStringLiteral("项目信息.xml")),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><item MarkCode=\"Prj_ProjectName\" "
                   "Content=\"青山水库\"/></root>\n");
        const QString received = dir.file(QStringLiteral("青山水库.招标文件"));
        Result r = Cli({QStringLiteral("make-edf"), QStringLiteral("-o"), received, QStringLiteral("--summary"),
                        dir.file(QStringLiteral("项目信息.xml")), QStringLiteral("--rd"), tender, QStringLiteral("--param"),
                        QStringLiteral("DocumentIdentifier=QS-2026-017")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const QString bid = dir.file(QStringLiteral("青山水库-投标.RD"));
        r = Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("bid"), QStringLiteral("-o"), bid,
                 QStringLiteral("--tender"), received, QStringLiteral("--password"), QStringLiteral("pw"),
                 QStringLiteral("--info"), QStringLiteral("JBXX_TB_TBR=江南水利水电建设有限公司")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return bid;
    }

    // Must stay above home, which is initialised from it.
    ScratchDir dir;
    QString home = dir.file(QStringLiteral("home"));
};

// "title@page" per outline entry, children indented.
QStringList Outline(const QString& pdf) {
    // Asking qpdf for the outlines key alone keeps the rest of the document's structure out of the
    // output.
    const Result r = Exec(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), pdf});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QStringList lines;
    // The lambda calls itself, so it needs a declared std::function type; with auto it could not
    // be named in its own body. Each level adds two spaces before the title.
    std::function<void(const QJsonArray&, const QString&)> walk = [&](const QJsonArray& items, const QString& indent) {
        for (const QJsonValue& v : items) {
            const QJsonObject o = v.toObject();
            lines << indent + o.value(QStringLiteral("title")).toString();
            // An entry without kids gives an empty array, which ends the recursion.
            walk(o.value(QStringLiteral("kids")).toArray(), indent + QStringLiteral("  "));
        }
    };
    walk(QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("outlines")).toArray(), QString());
    return lines;
}

} // namespace

TEST_F(CliReport, GeneratesABidFileFromEveryShippedForm) {
    const QString bid = BidProject();
    const QString target = dir.file(QStringLiteral("out/青山水库.tbs"));
    Result r = Cli({QStringLiteral("generate"), bid, QStringLiteral("-o"), target, QStringLiteral("--role"),
                    QStringLiteral("bid"), QStringLiteral("--password"), QStringLiteral("pw")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("生成标书成功！")));
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("out/青山水库.RD"))));

    const QString unpacked = dir.file(QStringLiteral("unpacked"));
    r = Cli({QStringLiteral("unpack"), target, QStringLiteral("-o"), unpacked, QStringLiteral("--password"), QStringLiteral("qz7391")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString pdf = unpacked + QStringLiteral("/青山水库.pdf");
    r = Exec(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();

    // Every shipped bid form is in the document: the project's under the root, the rest under the
    // single project, each in the order of the report list (by number; forms that share one in the
    // order of the built-in titles).
    const QStringList forms = ruvo::ReportNamesIn(home + QStringLiteral("/投标报表"));
    QStringList expected;
    for (const QString& f : forms)
        if (Number(f) <= 2)
            expected << f;
    expected << QStringLiteral("青山水库");
    for (const QString& f : forms)
        if (Number(f) >= 3 && Number(f) != 19)
            expected << QStringLiteral("  ") + f;
    ASSERT_GT(forms.size(), 10);
    EXPECT_EQ(Outline(pdf), expected);

    const Result text = Exec(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    for (const QString& s : {QStringLiteral("（已标价工程量清单）"), QStringLiteral("投标总价（小写）"), QStringLiteral("青山水库")})
        EXPECT_TRUE(text.out.contains(s)) << s.toStdString();
    const QByteArray busConf = ReadBytes(unpacked + QStringLiteral("/BusConf.xml"));
    EXPECT_TRUE(busConf.contains("<projectinfo>")) << busConf.constData();
    EXPECT_TRUE(busConf.contains("name=\"青山水库.RD\""));
}

// Two forms are rendered and read back as text, then the same command is run with one argument
// wrong or left out at a time.
TEST_F(CliReport, RendersOneForm) {
    const QString project = TenderProject();
    const QString cover = dir.file(QStringLiteral("封面.pdf"));
    Result r = Cli({QStringLiteral("report"), project, QStringLiteral("--name"), QStringLiteral("表2-1 封面"), QStringLiteral("-o"),
                    cover, QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("--password"), QStringLiteral("pw")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(Exec(QStringLiteral("qpdf"), {QStringLiteral("--check"), cover}).code, 0);
    Result text = Exec(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), cover, QStringLiteral("-")});
    EXPECT_TRUE(text.out.contains(QStringLiteral("招标人"))) << text.out.toStdString();

    // The tendering role's print window has the bid forms too.
    const QString total = dir.file(QStringLiteral("总价.pdf"));
    // The index counts from zero: a new project has one single project, so 0 is accepted here and
    // 4 is refused below.
    r = Cli({QStringLiteral("report"), project, QStringLiteral("--name"), QStringLiteral("表3-2 投标总价"), QStringLiteral("--sprj"),
             QStringLiteral("0"), QStringLiteral("-o"), total, QStringLiteral("--role"), QStringLiteral("tender"),
             QStringLiteral("--password"), QStringLiteral("pw")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    text = Exec(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), total, QStringLiteral("-")});
    EXPECT_TRUE(text.out.contains(QStringLiteral("投标总价（小写）"))) << text.out.toStdString();

    // Code 1 is for a request that is complete but names something that does not exist, code 2 for
    // a missing option. The output path is the cover made above, so that file already exists and
    // only the code and the message are checked.
    const struct {
        const char* trace;
        QStringList args;
        int code;
        const char* message;
    } refusals[] = {
        {"unknown form", {QStringLiteral("--name"), QStringLiteral("表9-9 没有"), QStringLiteral("-o"), cover}, 1, "没有报表“表9-9 没有”的模板"},
        {"no such single project",
         {QStringLiteral("--name"), QStringLiteral("表2-1 封面"), QStringLiteral("--sprj"), QStringLiteral("4"), QStringLiteral("-o"), cover},
         1, "工程中没有第 4 个单项工程"},
        {"no output", {QStringLiteral("--name"), QStringLiteral("表2-1 封面")}, 2, "需要输出文件 -o"},
        {"no name", {QStringLiteral("-o"), cover}, 2, "需要报表名称 --name"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.trace);
        // The common arguments are built anew for each case, so no options carry over from one
        // refusal to the next.
        QStringList args{QStringLiteral("report"), project, QStringLiteral("--role"), QStringLiteral("tender"),
                         QStringLiteral("--password"), QStringLiteral("pw")};
        r = Cli(args + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}

TEST_F(CliReport, GenerateRefusals) {
    const QString bid = BidProject();
    auto generate = [&](const QString& target) {
        return Cli({QStringLiteral("generate"), bid, QStringLiteral("-o"), target, QStringLiteral("--role"), QStringLiteral("bid"),
                    QStringLiteral("--password"), QStringLiteral("pw")});
    };
    Result r = generate(dir.file(QStringLiteral("x.pdf")));
    EXPECT_EQ(r.code, 2);
    r = generate(dir.file(QStringLiteral("x.zbs")));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("投标工具生成的是投标文件（.tbs）"))) << r.err.toStdString();

    // The shipped settings have the gate on: a check that cannot run stops the generation.
    ASSERT_TRUE(ReadBytes(home + QStringLiteral("/Setting.ini")).contains("\r\nMustFix=1\r\n"));
    for (const char* rules : {"/Rule/投标/CheckConfig.XML", "/RuleSpecial/投标/CheckConfig.XML"})
        WriteBytes(home + QString::fromUtf8(rules), "<Config><broken");
    const QString target = dir.file(QStringLiteral("gate/青山水库.tbs"));
    r = generate(target);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("检查异常，生成终止....."))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("gate/青山水库.RD"))));
}
