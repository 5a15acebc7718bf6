// A tender's and a bid's road through ruvo-cli, as a tendering platform drives it.

#include "gbk_codec.h"
#include "rv_database.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Standard output stays as raw bytes so that JSON reaches the parser undecoded. The error stream
// is decoded as UTF-8 because the tests look for Chinese text in it.
struct CliResult {
    int code;
    QByteArray out;
    QString err;
};

// Googletest builds a new fixture object for each test, so tests share no files. Within one test
// every run gets the same home folder, and what one command writes is there for the next.
class CliProject : public ::testing::Test {
protected:
    CliResult Cli(QStringList args) {
        const ruvo::test::ProcessRun r = ruvo::test::RunCliRaw(home, args);
        return {r.code, r.out, QString::fromUtf8(r.err)};
    }
    // The exit code is checked without stopping the test. Output that is not a JSON object parses
    // to an empty one, so after a failed run the caller's look-ups give empty values and fail as
    // well, with the error text already reported.
    QJsonObject Json(const CliResult& r) {
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object();
    }
    QString File(const QString& name) { return dir.file(name); }

    ScratchDir dir;
    // Members are initialised in the order they are declared, so dir has to stay above home, whose
    // initialiser calls it.
    QString home = dir.file(QStringLiteral("home"));
};

} // namespace

TEST_F(CliProject, TenderToBidThroughBothReceivedKinds) {
    // The tendering side makes its project.
    const QString tender = File(QStringLiteral("青山水库.RD"));
    CliResult r = Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"), tender,
                       QStringLiteral("--name"), QStringLiteral("青山水库"), QStringLiteral("--unit"),
                       QStringLiteral("青山县水利局"), QStringLiteral("--password"), QStringLiteral("pw"),
                       QStringLiteral("--json")});
    EXPECT_EQ(Json(r).value(QStringLiteral("projectName")).toString(), QStringLiteral("青山水库"));
    QJsonObject info = Json(Cli({QStringLiteral("info"), tender, QStringLiteral("--json"), QStringLiteral("--password"),
                                 QStringLiteral("pw")}));
    EXPECT_EQ(info.value(QStringLiteral("kind")).toString(), QStringLiteral("project-package"));
    EXPECT_EQ(info.value(QStringLiteral("singleProjects")).toArray().size(), 1);
    const QJsonObject dump = Json(Cli({QStringLiteral("dump"), tender, QStringLiteral("--json"), QStringLiteral("--password"),
                                       QStringLiteral("pw")}));
    EXPECT_EQ(dump.size(), 24);

    // The platform wraps it in both kinds of received tender.
    const QString summary = File(QStringLiteral("项目信息.xml"));
    WriteBytes(summary, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><i MarkCode=\"Prj_ProjectName\" Content=\"青山水库\"/></r>");
    const QString edf = File(QStringLiteral("青山水库.招标文件"));
    r = Cli({QStringLiteral("make-edf"), QStringLiteral("-o"), edf, QStringLiteral("--summary"), summary, QStringLiteral("--rd"),
             tender, QStringLiteral("--param"), QStringLiteral("DocumentIdentifier=E-1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString packed = File(QStringLiteral("青山水库-补遗.补充文件"));
    QDir().mkpath(File(QStringLiteral("body")));
    r = Cli({QStringLiteral("make-packed-tender"), QStringLiteral("-o"), packed, QStringLiteral("--body-dir"),
             File(QStringLiteral("body")), QStringLiteral("--project-name"), QStringLiteral("青山水库"),
             QStringLiteral("--id"), QStringLiteral("P-1"), QStringLiteral("--rd"), tender});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(Json(Cli({QStringLiteral("info"), edf, QStringLiteral("--json")})).value(QStringLiteral("kind")).toString(),
              QStringLiteral("edf-tender"));
    info = Json(Cli({QStringLiteral("info"), packed, QStringLiteral("--json")}));
    EXPECT_EQ(info.value(QStringLiteral("kind")).toString(), QStringLiteral("packed-tender"));
    EXPECT_TRUE(info.value(QStringLiteral("crcValid")).toBool());

    // The bidding side starts a project from each and fills the basic information it is asked for.
    for (const QString& received : {edf, packed}) {
        SCOPED_TRACE(received.toStdString());
        const QString bid = File(QFileInfo(received).completeBaseName() + QStringLiteral("-投标.RD"));
        r = Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("bid"), QStringLiteral("-o"), bid,
                 QStringLiteral("--tender"), received, QStringLiteral("--password"), QStringLiteral("pw"),
                 QStringLiteral("--json")});
        EXPECT_EQ(Json(r).value(QStringLiteral("role")).toString(), QStringLiteral("bid"));
        EXPECT_TRUE(r.err.contains(QStringLiteral("招标文件解析完成")));
        info = Json(Cli({QStringLiteral("info"), bid, QStringLiteral("--json")}));
        EXPECT_EQ(info.value(QStringLiteral("kind")).toString(), QStringLiteral("project-package"));
        const QJsonArray entries = info.value(QStringLiteral("entries")).toArray();
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const QJsonValue& e) {
            return e.toObject().value(QStringLiteral("name")).toString() == u"ATemp.arr";
        }));
    }

    // A wrong tender password opens nothing.
    r = Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("bid"), QStringLiteral("-o"), File(QStringLiteral("x.RD")),
             QStringLiteral("--tender"), edf, QStringLiteral("--password"), QStringLiteral("nope")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("请输入正确的密码！")));
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("x.RD"))));
}

TEST_F(CliProject, RefusedEntries) {
    // The code tells two sorts of refusal apart: 1 where the command is understood but its values
    // are refused, 2 where the role itself is not one the program knows.
    struct Case {
        QStringList args;
        int code;
        QString message;
    };
    // Each row has one thing wrong: a slash in the name, no password, a tender file that does not
    // exist, an unknown role, an unknown --info key. When adding a row, keep the rest of its
    // arguments valid, or another refusal may come first.
    const Case cases[] = {
        {{QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"), File(QStringLiteral("a.RD")),
          QStringLiteral("--name"), QStringLiteral("a/b"), QStringLiteral("--unit"), QStringLiteral("u"), QStringLiteral("--password"),
          QStringLiteral("p")},
         1, QStringLiteral("工程名称不能包含如下特殊字符")},
        {{QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"), File(QStringLiteral("a.RD")),
          QStringLiteral("--name"), QStringLiteral("a"), QStringLiteral("--unit"), QStringLiteral("u")},
         1, QStringLiteral("请输入工程密码")},
        {{QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("bid"), QStringLiteral("-o"), File(QStringLiteral("a.RD")),
          QStringLiteral("--tender"), File(QStringLiteral("none.招标文件"))},
         1, QStringLiteral("不存在")},
        {{QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("x"), QStringLiteral("-o"), File(QStringLiteral("a.RD"))},
         2, QStringLiteral("--role")},
        {{QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"), File(QStringLiteral("a.RD")),
          QStringLiteral("--name"), QStringLiteral("a"), QStringLiteral("--unit"), QStringLiteral("u"), QStringLiteral("--password"),
          QStringLiteral("p"), QStringLiteral("--info"), QStringLiteral("NOKEY=1")},
         1, QStringLiteral("NOKEY")},
    };
    // EXPECT is used so that one failing row does not keep the later rows from running.
    for (const Case& c : cases) {
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // All rows name the same output file, so one look after the loop shows that none of them
    // created it.
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("a.RD"))));
}

TEST_F(CliProject, CheckRunsEveryPartAndReportsFindings) {
    const QString package = File(QStringLiteral("青山水库.RD"));
    ASSERT_EQ(Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"), package,
                   QStringLiteral("--name"), QStringLiteral("青山水库"), QStringLiteral("--unit"), QStringLiteral("局"),
                   QStringLiteral("--password"), QStringLiteral("pw")})
                  .code,
              0);
    // Give the civil works a total through the program's own unpack/pack, as an editor would.
    const QString work = File(QStringLiteral("work"));
    ASSERT_EQ(Cli({QStringLiteral("unpack"), package, QStringLiteral("-o"), work}).code, 0);
    QString dat;
    for (const QString& f : QDir(work).entryList({QStringLiteral("*.dat")}, QDir::Files))
        dat = QDir(work).filePath(f);
    {
        ruvo::TRVDataBase db(dat);
        db.LoadAll();
        ruvo::TDataList& boq = *db.List(ruvo::TableId::JZGC);
        ruvo::TDataItem* root = boq.Items(boq.Add());
        root->SetText(root->FieldNamed("类别"), QStringLiteral("1"));
        root->SetText(root->FieldNamed("项目名称"), QStringLiteral("建筑工程"));
        root->SetNumber(root->FieldNamed("建安合价"), 1000);
        db.SaveAll();
    }
    ASSERT_EQ(Cli({QStringLiteral("pack"), work, QStringLiteral("-o"), package, QStringLiteral("--kind"), QStringLiteral("rd"),
                   QStringLiteral("--role"), QStringLiteral("tender")})
                  .code,
              0);
    WriteBytes(home + QStringLiteral("/Rule/招标/CheckConfig.XML"),
               ruvo::gbk::Encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Config>"
                                                "<Rule CheckType=\"Expression1\" Description=\"建筑工程合计\" "
                                                "Expression=\"[JZBF.JAHJ]=5\" Name=\"建筑工程合计\" MustRepear=\"True\"/>"
                                                "</Config>\r\n")));
    const QStringList base{QStringLiteral("check"), package, QStringLiteral("--role"), QStringLiteral("tender"),
                           QStringLiteral("--password"), QStringLiteral("pw")};
    CliResult r = Cli(base + QStringList{QStringLiteral("--kind"), QStringLiteral("computational"), QStringLiteral("--json"),
                                         QStringLiteral("--fail-on"), QStringLiteral("must-fix")});
    EXPECT_EQ(r.code, 3) << r.err.toStdString();
    const QJsonArray parts = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(parts.size(), 2); // the whole project, then its single project
    EXPECT_EQ(parts[0].toObject().value(QStringLiteral("part")).toString(), QStringLiteral("基本信息"));
    int found = 0;
    for (const QJsonValue& part : parts)
        for (const QJsonValue& f : part.toObject().value(QStringLiteral("tables")).toObject().value(QStringLiteral("JZBF")).toArray()) {
            ++found;
            EXPECT_EQ(f.toObject().value(QStringLiteral("value")).toString(), QStringLiteral("1000"));
            EXPECT_EQ(f.toObject().value(QStringLiteral("calValue")).toString(), QStringLiteral("5"));
            EXPECT_TRUE(f.toObject().value(QStringLiteral("mustFix")).toBool());
        }
    EXPECT_GE(found, 1);
    // Without --fail-on a completed run is a success; the package itself is not changed by the check.
    const QByteArray before = ruvo::test::ReadBytes(package);
    EXPECT_EQ(Cli(base + QStringList{QStringLiteral("--kind"), QStringLiteral("computational")}).code, 0);
    EXPECT_EQ(ruvo::test::ReadBytes(package), before);

    r = Cli(base + QStringList{QStringLiteral("--kind"), QStringLiteral("normative")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("缺失["))) << r.err.toStdString();
    EXPECT_EQ(Cli(base + QStringList{QStringLiteral("--kind"), QStringLiteral("x")}).code, 2);

    // The compliance-check report runs its check and prints what it found.
    QDir().mkpath(home + QStringLiteral("/RuleSpecial/招标"));
    QDir().mkpath(home + QStringLiteral("/检查报表"));
    QFile::copy(home + QStringLiteral("/Rule/招标/CheckConfig.XML"), home + QStringLiteral("/RuleSpecial/招标/CheckConfig.XML"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RUVO_BIN_DIR "/检查报表/符合性检查报表.fr3"),
                            home + QStringLiteral("/检查报表/符合性检查报表.fr3")));
    const QString pdf = File(QStringLiteral("符合性检查报表.pdf"));
    r = Cli(QStringList{QStringLiteral("report"), package, QStringLiteral("--role"), QStringLiteral("tender"),
                        QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("--name"),
                        QStringLiteral("符合性检查报表"), QStringLiteral("-o"), pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString text = ruvo::test::PageTexts(pdf).join(QString());
    EXPECT_TRUE(text.contains(QStringLiteral("符合性检查报表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("建筑工程合计"))) << text.toStdString();
}

TEST_F(CliProject, ANewProjectStartsFromTheTemplatesAndTakesItsExplanations) {
    ruvo::test::CopyShippedProgramFolder(home);
    const QString rtf = File(QStringLiteral("总说明.rtf"));
    // "本工程位于青山县。" as a word processor writes it.
    WriteBytes(rtf, "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 SimSun;}}\\f0 \\u26412?\\u24037?\\u31243?\\u20301?\\u20110?"
                    "\\u38738?\\u23665?\\u21439?\\u12290?}");
    const QString tender = File(QStringLiteral("青山水库.RD"));
    const QStringList base{QStringLiteral("new"),  QStringLiteral("--role"),  QStringLiteral("tender"),
                           QStringLiteral("--name"), QStringLiteral("青山水库"), QStringLiteral("--unit"),
                           QStringLiteral("青山县水利局"), QStringLiteral("--password"), QStringLiteral("pw")};

    // Not rich text: refused before anything is made.
    const QString plain = File(QStringLiteral("说明.txt"));
    WriteBytes(plain, "本工程位于青山县。");
    CliResult r = Cli(base + QStringList{QStringLiteral("-o"), tender, QStringLiteral("--explanation"), plain});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("不是 RTF 文档"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tender));

    r = Cli(base + QStringList{QStringLiteral("-o"), tender, QStringLiteral("--explanation"), rtf, QStringLiteral("--info"),
                               QStringLiteral("JBXX_ZB_ZBR=青山县水利局")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Basic information, summary and other items come from 模板数据; the project's name is filled in.
    const QJsonObject dump = Json(Cli({QStringLiteral("dump"), tender, QStringLiteral("--password"), QStringLiteral("pw"),
                                       QStringLiteral("--json")}));
    QHash<QString, QString> info;
    for (const QJsonValue& row : dump.value(QStringLiteral("JBXX")).toArray())
        info.insert(row[QStringLiteral("引用号")].toString(), row[QStringLiteral("内容")].toString());
    EXPECT_EQ(info.value(QStringLiteral("JBXX_GCSX_GCMC")), QStringLiteral("青山水库"));
    EXPECT_EQ(info.value(QStringLiteral("JBXX_ZB_ZBR")), QStringLiteral("青山县水利局"));
    EXPECT_TRUE(info.contains(QStringLiteral("JBXX_TB_TBGQ")));
    EXPECT_GE(dump.value(QStringLiteral("GCHZ")).toArray().size(), 5);
    EXPECT_GE(dump.value(QStringLiteral("QTXM")).toArray().size(), 1);

    // The forms print what was given: the cover names the employer, 总说明 holds the explanation.
    for (const auto& [form, expected] : {std::pair{"表2-1 封面", "青山县水利局"}, std::pair{"表2-3 总说明", "本工程位于青山县。"}}) {
        const QString pdf = File(QString::fromUtf8(form) + QStringLiteral(".pdf"));
        r = Cli({QStringLiteral("report"), tender, QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("--name"),
                 QString::fromUtf8(form), QStringLiteral("-o"), pdf, QStringLiteral("--password"), QStringLiteral("pw")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(ruvo::test::PageTexts(pdf).join(u'\n').contains(QString::fromUtf8(expected))) << form;
    }
}

TEST_F(CliProject, ABidGainsTheBidderRowsItsTenderLacks) {
    // A tender made where the basic-information template holds only the project's name.
    const QString tenderHome = File(QStringLiteral("tender-home"));
    ruvo::test::CopyShippedProgramFolder(tenderHome);
    WriteBytes(tenderHome + QStringLiteral("/模板数据/基本信息.JBXX"),
               "[{\"序号\": \"1\", \"项目名称\": \"工程名称\", \"引用号\": \"JBXX_GCSX_GCMC\", \"FlagLock\": 1},"
               " {\"序号\": \"2\", \"项目名称\": \"质量目标\", \"内容\": \"合格\", \"引用号\": \"JBXX_TB_ZLMB\", \"FlagLock\": 3}]");
    const QString tender = File(QStringLiteral("青山水库.RD"));
    ASSERT_EQ(ruvo::test::RunCliRaw(tenderHome, {QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"),
                                                 QStringLiteral("-o"), tender, QStringLiteral("--name"), QStringLiteral("青山水库"),
                                                 QStringLiteral("--unit"), QStringLiteral("水利局"), QStringLiteral("--password"),
                                                 QStringLiteral("pw")})
                  .code,
              0);
    const QString summary = File(QStringLiteral("项目信息.xml"));
    WriteBytes(summary, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><i MarkCode=\"Prj_ProjectName\" Content=\"青山水库\"/></r>");
    const QString edf = File(QStringLiteral("青山水库.招标文件"));
    ASSERT_EQ(Cli({QStringLiteral("make-edf"), QStringLiteral("-o"), edf, QStringLiteral("--summary"), summary, QStringLiteral("--rd"),
                   tender})
                  .code,
              0);

    ruvo::test::CopyShippedProgramFolder(home);
    const QString bid = File(QStringLiteral("投标.RD"));
    CliResult r = Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("bid"), QStringLiteral("-o"), bid,
                       QStringLiteral("--tender"), edf, QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("--info"),
                       QStringLiteral("JBXX_TB_TBGQ=280")});
    // The bidder's name is now asked for, as the basic information requires it of every bid.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("必须填写[投标人名称]！"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(bid));
    r = Cli({QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("bid"), QStringLiteral("-o"), bid,
             QStringLiteral("--tender"), edf, QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("--info"),
             QStringLiteral("JBXX_TB_TBGQ=280"), QStringLiteral("--info"), QStringLiteral("JBXX_TB_TBR=江南水利")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject dump = Json(Cli({QStringLiteral("dump"), bid, QStringLiteral("--password"), QStringLiteral("pw"),
                                       QStringLiteral("--json")}));
    QStringList keys;
    QString period, quality;
    for (const QJsonValue& row : dump.value(QStringLiteral("JBXX")).toArray()) {
        const QString key = row[QStringLiteral("引用号")].toString();
        keys << key;
        if (key == u"JBXX_TB_TBGQ")
            period = row[QStringLiteral("内容")].toString() + row[QStringLiteral("单位")].toString();
        if (key == u"JBXX_TB_ZLMB")
            quality = row[QStringLiteral("内容")].toString();
    }
    EXPECT_EQ(period, QStringLiteral("280日历天"));
    // The tender's own rows stay as they were and are not doubled; the tender's rows are not added.
    EXPECT_EQ(quality, QStringLiteral("合格"));
    EXPECT_EQ(keys.count(QStringLiteral("JBXX_TB_ZLMB")), 1);
    EXPECT_EQ(keys.count(QStringLiteral("JBXX_GCSX_GCMC")), 1);
    EXPECT_FALSE(keys.contains(QStringLiteral("JBXX_ZB_ZBR")));
    for (const char* k : {"JBXX_TB_TBR", "JBXX_TB_TBBZJ", "JBXX_TB_XMJL", "YSST_GCHZ_HJ"})
        EXPECT_EQ(keys.count(QString::fromUtf8(k)), 1) << k;
}
