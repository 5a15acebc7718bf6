// Check runs over a small project: the working copy "ATemp1.dat", the two rounds with the calculation
// between them, the rule folders, refused runs, the registry of all parts and the gate before generation.

#include "calc_modules.h"
#include "calculator_manager.h"
#include "check_gate.h"
#include "check_manager.h"
#include "check_results.h"
#include "expression_check.h"
#include "gbk_codec.h"
#include "program_folder.h"
#include "project_session.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

// Readable texts in failure messages.
namespace {

// Passed to NewTenderProject in SetUp for each fixture. SetUp asserts that call, so values it
// refused would fail each test before its body runs.
const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),       QStringLiteral("lock"),         QStringLiteral("lock")};

// What the test checks and the test calculation module did, in order.
QStringList gLog;

double NumberOf(const TDataItem& row, const char* caption) {
    return row.Number(caption);
}
void SetNumber(TDataItem& row, const char* caption, double v) {
    row.SetNumber(caption, v);
}
QString TextOf(const TDataItem& row, const char* caption) {
    return row.Text(caption);
}
void SetText(TDataItem& row, const char* caption, const QString& v) {
    row.SetText(caption, v);
}

// "FIND": the rule's Expression (a count, 1 when empty) findings on the first JZGC row, Value = Description.
class FindCheck : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    // The Expression doubles as a counter: empty gives 1, "2" gives 2 and "0" gives none, which is
    // how a test gets a rule that runs but finds nothing. Text that is no number also counts as 0,
    // because toInt returns 0 on failure.
    void Check(TRVDataBase* db, const ProgressCallback& progress) override {
        TCheckBase::Check(db, progress);
        TDataList* jzgc = db->List(TableId::JZGC);
        const int n = Rule().Expression.isEmpty() ? 1 : Rule().Expression.toInt();
        // The row count is tested in the loop condition so that Items(0) is not asked for on an
        // empty list; such a database simply yields no findings.
        for (int i = 0; i < n && jzgc->Count() > 0; ++i)
            AddResult(QStringLiteral("JZBF"), jzgc->Items(0), Rule().Description, QString());
    }
};

// "SETSECTION": writes the Expression into 建安合价 of the second JZGC row, as the section checks do.
class SetSectionCheck : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    // Needs at least two JZGC rows, since Items(1) is taken without a test; the fixture puts four
    // there.
    void Check(TRVDataBase* db, const ProgressCallback& progress) override {
        TCheckBase::Check(db, progress);
        TDataItem& row = *db->List(TableId::JZGC)->Items(1);
        const double now = Rule().Expression.toDouble();
        // The finding has to be made before SetNumber, because its Value is read from the row.
        // With the fixture's 600 and an Expression of 590 it carries Value 600 and CalValue 590;
        // the other way round both would be 590.
        AddResult(QStringLiteral("JZBF"), &row, QString::number(NumberOf(row, "建安合价")), QString::number(now));
        SetNumber(row, "建安合价", now);
    }
};

// "LISTJBXX": one finding per JBXX row of the checked database, Value = 项目名称.
class ListBasicInfo : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    // Turns the checked database's rows into findings in row order, so a test can read from the
    // results which rows reached the working copy and in what sequence.
    void Check(TRVDataBase* db, const ProgressCallback& progress) override {
        TCheckBase::Check(db, progress);
        TDataList& jbxx = *db->List(TableId::JBXX);
        for (int i = 0; i < jbxx.Count(); ++i)
            AddResult(QStringLiteral("JBXX"), jbxx.Items(i), TextOf(*jbxx.Items(i), "项目名称"), QString());
    }
};

// "LOG" and "LogExpression": note their creation and their run.
class LogCheck : public TCheckBase {
public:
    // Creation and run are logged apart because the manager creates the rules anew in each round
    // but runs each of them in only one; the log then shows the round a rule was merely created
    // in.
    LogCheck(const TCheckConfigItem& rule, const TCheckContext& context) : TCheckBase(rule, context) {
        gLog << QStringLiteral("create ") + rule.Name;
    }
    void Check(TRVDataBase* db, const ProgressCallback& progress) override {
        TCheckBase::Check(db, progress);
        gLog << QStringLiteral("run ") + Rule().Name;
    }
};

// Leaves a mark in the same log as LogCheck, so the place of the calculation between the two
// rounds can be compared as one list.
class LogCalculation : public TCalculator {
public:
    bool Calculate() override {
        gLog << QStringLiteral("calc");
        return true;
    }
};

// Builds one rule line for WriteRules. The values go into the attributes unescaped, so they must
// not hold quotes, ampersands or angle brackets. The parameter order differs from the attribute
// order, but the numbered places sort that out.
QString RuleElement(const QString& type, const QString& name, const QString& expression = QString(),
                    const QString& description = QString(), bool must = false) {
    // One arg call with all the texts replaces the places in a single pass, so a percent sign
    // inside an expression or description is not taken for a further place.
    return QStringLiteral("<Rule CheckType=\"%1\" Description=\"%2\" Expression=\"%3\" Name=\"%4\" MustRepear=\"%5\"/>")
        .arg(type, description, expression, name, must ? QStringLiteral("True") : QStringLiteral("False"));
}

// Gives each test its own scratch program folder, a new tender project, a factory with the test's
// check types and a manager over them. The program folder setting, the results registry and gLog
// are global, so SetUp and TearDown reset them between tests.
class CheckRun : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        ClearCheckResults();
        home = dir.path() + QLatin1Char('/');
        // The folder is set before the session is made, and ctx.programFolder gets the same path,
        // so the global setting and the session agree on where the program lives.
        SetProgramFolderForTests(home);
        WriteBytes(home + QStringLiteral("Version.ini"), "[SoftVersion]\r\nVersionNo=3.5.0.1\r\n");
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = true;
        ctx.ui = &ui;
        session = std::make_unique<TProjectSession>(ctx);
        // An ASSERT in SetUp ends it and skips the test body, so no test goes on with a session
        // that has no project.
        ASSERT_TRUE(session->NewTenderProject(kAttrs));

        // The real expression checks are registered next to the test types, so "Expression1" in a
        // rule runs production code while the names below run the small classes above.
        RegisterExpressionChecks(factory);
        factory.RegisterCheck<FindCheck>(QStringLiteral("FIND"));
        // A second name for the same class, so one rule file can hold two finding rules of
        // different types; the gate test uses this to mix a must-fix finding with an ordinary one.
        factory.RegisterCheck<FindCheck>(QStringLiteral("FINDB"));
        factory.RegisterCheck<SetSectionCheck>(QStringLiteral("SETSECTION"));
        factory.RegisterCheck<ListBasicInfo>(QStringLiteral("LISTJBXX"));
        factory.RegisterCheck<LogCheck>(QStringLiteral("LOG"));
        // The same class as "LOG", but a type name with "Expression" in it is put off to the
        // second round, so the two names show the rounds apart.
        factory.RegisterCheck<LogCheck>(QStringLiteral("LogExpression"));
        RegisterCalculationModules(calc);
        // "LOG" here is a name in the calculator manager and has nothing to do with the check type
        // "LOG" in the factory. The calculation runs between the rounds without a rule asking for
        // it.
        calc.RegisterCalculator(QStringLiteral("LOG"), CalculatorClassOf<LogCalculation>());

        env = CheckEnvironmentOf(session->Context());
        // The manager is given the addresses of factory and calc, so both must outlive it. Types
        // registered later by a test are still found, as the rounds test relies on.
        manager = std::make_unique<TCheckManger>(env, &factory, &calc);

        // JZGC: root 1000, two first-level sections 600 and 400 with an item between them.
        TDataList& jzgc = *session->Current().DataBase().List(TableId::JZGC);
        // The stored amounts agree at the start: the two rows of kind 2 give 600 + 400 = 1000, the
        // root's amount. The row of kind 8 lies inside the first section and does not count again.
        // Tests that change one section rely on these numbers.
        const struct {
            const char* kind;
            double amount;
        } rows[] = {{"1", 1000}, {"2", 600}, {"8", 600}, {"2", 400}};
        // The rows get their ids in this order, starting from 1, so Items(0) is RowId 1 and
        // Items(1) is RowId 2 in the findings.
        for (const auto& r : rows) {
            TDataItem& row = *jzgc.Items(jzgc.Add());
            SetText(row, "类别", QString::fromLatin1(r.kind));
            SetNumber(row, "建安合价", r.amount);
        }
    }
    // Undoes the global state for the tests that follow. The members, the session among them, are
    // destroyed only after this has run.
    void TearDown() override {
        ClearCheckResults();
        SetProgramFolderForTests(QString());
    }

    QString Work() const { return home + QStringLiteral("我的工程/Temp/"); }
    // The manager's working copy. Tests look at this path to tell a completed run, which leaves
    // the file, from one that broke off, which leaves none.
    QString CopyPath() const { return Work() + QStringLiteral("ATemp1.dat"); }

    // Replaces the whole rule file for one kind and role. The text is encoded as GBK to match the
    // gb2312 named in the XML header; other bytes would garble the Chinese names. An empty
    // elements string gives a valid file without rules.
    void WriteRules(int kind, bool isTender, const QString& elements) {
        WriteBytes(RuleFolder(home, kind, isTender) + QStringLiteral("CheckConfig.XML"),
                   gbk::Encode(QString(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Config>") + elements +
                               QStringLiteral("</Config>\r\n"))));
    }
    // Changes the role only in the check environment; the session itself stays the tender project
    // made in SetUp. The changed environment has to be handed to the manager before the next run.
    void SetRole(bool isTender, bool needSxx = false) {
        env.isTender = isTender;
        env.needZBImportSXX = needSxx;
        manager->SetEnvironment(env);
    }
    // Runs one part of the session's project; part 0 is its first single project. Tests that need
    // another list, or no session, call the manager directly.
    bool Run(int kind, int part = 0, const ProgressCallback& progress = {}) {
        return manager->Run(kind, &session->ProjectData(), progress, session.get(), part, &session->SingleProjects());
    }
    // The findings' Value texts in the order they are held, so one comparison covers their number,
    // their content and their sequence.
    QStringList Values() const {
        QStringList v;
        for (const TModuleResult& r : manager->Results())
            v << r.result->Value;
        return v;
    }

    // The declaration order matters: members are destroyed from the last to the first. The manager
    // goes before calc and factory, which it points to, the session before ui, which its context
    // points to, and the scratch folder last.
    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
    std::unique_ptr<TProjectSession> session;
    TCheckFactory factory;
    TCalculatorManger calc;
    TCheckEnvironment env;
    std::unique_ptr<TCheckManger> manager;
};

} // namespace

TEST_F(CheckRun, WrittenBackValuesReachTheCalculationButNeverTheProject) {
    // The expression rule comes first in the file but runs after the section check and the calculation.
    WriteRules(ComputationalCheck, true,
               RuleElement(QStringLiteral("Expression1"), QStringLiteral("建筑合计"),
                           QStringLiteral("[JZBF.JAHJ]=[JZBF.JAHJ~]")) +
                   RuleElement(QStringLiteral("SETSECTION"), QStringLiteral("分部"), QStringLiteral("590")));
    const QString sprjFile = session->Current().FilePath();
    QList<std::tuple<int, int, QString>> progress;
    ASSERT_TRUE(Run(ComputationalCheck, 0, [&](int i, int n, const QString& m) { progress.append({i, n, m}); }));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();

    const TCheckResultList& found = manager->Results();
    ASSERT_EQ(found.size(), 2u);
    // The section finding comes first although its rule is second in the file, because findings
    // are held in the order the rounds make them.
    EXPECT_EQ(found[0].result->CheckType, QStringLiteral("SETSECTION"));
    EXPECT_EQ(found[0].result->RowId, 2);
    EXPECT_EQ(found[1].module, QStringLiteral("JZBF"));
    EXPECT_EQ(found[1].result->CheckType, QStringLiteral("Expression1"));
    EXPECT_EQ(found[1].result->Value, QStringLiteral("1000"));
    // 990 and not 1000 proves that the calculation read the section after its correction. Had it
    // run before the section check, both sides would be equal.
    EXPECT_EQ(found[1].result->CalValue, QStringLiteral("990"));
    EXPECT_EQ(found[1].result->RowId, 1);
    // The number reported is the rule's place in the file, not its turn: the section rule runs
    // first but reports 2 of 2, the expression rule runs last and reports 1 of 2.
    EXPECT_TRUE(progress.contains({2, 2, QStringLiteral("分部")}));
    EXPECT_TRUE(progress.contains({1, 2, QStringLiteral("建筑合计")}));

    // The working copy in memory and on disk holds both corrections.
    ASSERT_TRUE(manager->CheckCopy());
    // The expression check writes its calculated value back as well, so the root of the copy has
    // gone from 1000 to 990.
    EXPECT_EQ(NumberOf(*manager->CheckCopy()->List(TableId::JZGC)->Items(0), "建安合价"), 990);
    // A new database object reads the file again, so the values below come from disk and not from
    // the manager's memory.
    TRVDataBase saved(CopyPath());
    saved.LoadAll();
    ASSERT_EQ(saved.List(TableId::JZGC)->Count(), 4);
    EXPECT_EQ(NumberOf(*saved.List(TableId::JZGC)->Items(0), "建安合价"), 990);
    EXPECT_EQ(NumberOf(*saved.List(TableId::JZGC)->Items(1), "建安合价"), 590);

    // The project: in memory and in its file (saved by the run before copying) as it was.
    TDataList& own = *session->Current().DataBase().List(TableId::JZGC);
    EXPECT_EQ(NumberOf(*own.Items(0), "建安合价"), 1000);
    EXPECT_EQ(NumberOf(*own.Items(1), "建安合价"), 600);
    TRVDataBase file(sprjFile);
    file.LoadAll();
    ASSERT_EQ(file.List(TableId::JZGC)->Count(), 4);
    EXPECT_EQ(NumberOf(*file.List(TableId::JZGC)->Items(0), "建安合价"), 1000);
    EXPECT_EQ(NumberOf(*file.List(TableId::JZGC)->Items(1), "建安合价"), 600);

    // A second run starts again from the project, not from the corrected copy.
    ASSERT_TRUE(Run(ComputationalCheck));
    // The first value tells where the run started: 600 comes from the project, whereas a run over
    // the corrected copy would have reported 590.
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("600"), QStringLiteral("1000")}));

    // A run that frees the copy takes the variables calculated over it along; others stay.
    ASSERT_TRUE(calc.FindVariable(u"JZBF.JAHJ"));
    // This variable is tied to a row of the project, not of the copy, so freeing the copy must
    // leave it alone.
    calc.AddVariable(QStringLiteral("JZBF"), QStringLiteral("OWN"), QStringLiteral("1"), own.Items(0), {});
    // Without its rule file the next run is refused, and the copy of the run before is freed with
    // nothing calculated in its place.
    QFile::remove(home + QStringLiteral("Rule/招标/CheckConfig.XML"));
    EXPECT_FALSE(Run(ComputationalCheck));
    EXPECT_FALSE(calc.FindVariable(u"JZBF.JAHJ"));
    EXPECT_TRUE(calc.FindVariable(u"OWN"));
}

TEST_F(CheckRun, RoundsCreateEveryRuleAndRunEachInItsRound) {
    WriteRules(NormativeCheck, true,
               RuleElement(QStringLiteral("LogExpression"), QStringLiteral("A")) +
                   RuleElement(QStringLiteral("LOG"), QStringLiteral("B")));
    ASSERT_TRUE(Run(NormativeCheck));
    // The first round creates A and B but runs only B; after the calculation the second round
    // creates both again and runs only A. File order is kept within each round.
    EXPECT_EQ(gLog, (QStringList{QStringLiteral("create A"), QStringLiteral("create B"), QStringLiteral("run B"),
                                 QStringLiteral("calc"), QStringLiteral("create A"), QStringLiteral("run A"),
                                 QStringLiteral("create B")}));

    // Only second-round rules: the first round creates them without running them.
    gLog.clear();
    WriteRules(NormativeCheck, true,
               RuleElement(QStringLiteral("LogExpression"), QStringLiteral("A")) +
                   RuleElement(QStringLiteral(" logexpression2"), QStringLiteral("C")));
    // Registered with the leading space, in the same spelling as the rule file uses.
    factory.RegisterCheck<LogCheck>(QStringLiteral(" logexpression2"));
    ASSERT_TRUE(Run(NormativeCheck));
    EXPECT_EQ(gLog, (QStringList{QStringLiteral("create A"), QStringLiteral("create C"), QStringLiteral("calc"),
                                 QStringLiteral("create A"), QStringLiteral("run A"), QStringLiteral("create C"),
                                 QStringLiteral("run C")}));
}

TEST_F(CheckRun, RuleFileByKindAndRole) {
    // All four files are written before the first run, so reading the wrong folder shows up as a
    // wrong tag and not just as a missing file. Each rule's single finding carries its
    // description, for example "0-招标" for kind 0 in the tender role.
    for (int kind : {ComputationalCheck, NormativeCheck})
        for (bool tender : {true, false})
            WriteRules(kind, tender,
                       RuleElement(QStringLiteral("FIND"), QString(), QString(),
                                   QStringLiteral("%1-%2").arg(kind).arg(tender ? u"招标" : u"投标")));
    const struct {
        int kind;
        bool tender;
        const char16_t* tag;
    } cases[] = {{0, true, u"0-招标"}, {0, false, u"0-投标"}, {1, true, u"1-招标"}, {1, false, u"1-投标"}};
    for (const auto& c : cases) {
        SetRole(c.tender);
        ASSERT_TRUE(Run(c.kind));
        EXPECT_EQ(Values(), QStringList{QString::fromUtf16(c.tag)});
        EXPECT_EQ(manager->RuleFolderInUse(), RuleFolder(home, c.kind, c.tender));
    }
}

TEST_F(CheckRun, MissingOrBrokenRulesFailTheRun) {
    WriteRules(NormativeCheck, false, RuleElement(QStringLiteral("FIND"), QString(), QString(), QStringLiteral("x")));
    // The rules were written for the bidding role, so the environment must be switched to it
    // before the run can find them.
    SetRole(false);
    // This good run leaves one finding, which the refused runs below must not touch.
    ASSERT_TRUE(Run(NormativeCheck));
    ASSERT_EQ(manager->Results().size(), 1u);

    const QString folder = home + QStringLiteral("RuleSpecial/投标/");
    const QString file = folder + QStringLiteral("CheckConfig.XML");
    // Only the file goes and the folder stays, which gives the message about the file; removing
    // the folder further down gives the one about the folder.
    QFile::remove(file);
    EXPECT_FALSE(Run(NormativeCheck));
    // takeLast also removes the message, so the check for an empty list at the end of the test
    // covers the whole sequence and would show any message beyond the expected ones.
    EXPECT_EQ(ui.messages.takeLast(), QStringLiteral("缺失[") + file + QStringLiteral("]文件"));
    EXPECT_EQ(manager->Results().size(), 1u); // the previous run's findings stay

    QDir(folder).removeRecursively();
    EXPECT_FALSE(Run(NormativeCheck));
    EXPECT_EQ(ui.messages.takeLast(), QStringLiteral("缺失[") + folder + QStringLiteral("]文件夹"));

    // A file that is no rule file must not pass for a clean project.
    WriteBytes(file, "<?xml version=\"1.0\"?><Config><Rule CheckType=\"FIND\"");
    EXPECT_FALSE(Run(NormativeCheck));
    EXPECT_TRUE(ui.messages.takeLast().startsWith(QStringLiteral("规则文件[") + file + QStringLiteral("]无法读取")));

    // A rule file without rules is a clean run.
    WriteRules(NormativeCheck, false, QString());
    EXPECT_TRUE(Run(NormativeCheck));
    // A run that succeeds does replace the results: the finding kept through all the refusals is
    // gone now.
    EXPECT_TRUE(manager->Results().empty());
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(CheckRun, UnknownTypeStopsTheRunWithoutSavingTheCopy) {
    WriteRules(ComputationalCheck, true, RuleElement(QStringLiteral("SETSECTION"), QStringLiteral("分部"), QStringLiteral("1")));
    // A complete run first, so that a working copy lies on disk; its absence at the end then shows
    // that the failed run removed the older file too.
    ASSERT_TRUE(Run(ComputationalCheck));
    ASSERT_TRUE(QFileInfo::exists(CopyPath()));
    gLog.clear();
    // The order of the three rules decides the outcome: SETSECTION runs and leaves one finding,
    // LogExpression is only created, and NOPE then throws while the first round is still creating
    // rules.
    WriteRules(ComputationalCheck, true,
               RuleElement(QStringLiteral("SETSECTION"), QStringLiteral("分部"), QStringLiteral("1")) +
                   RuleElement(QStringLiteral("LogExpression"), QStringLiteral("A")) +
                   RuleElement(QStringLiteral("NOPE"), QStringLiteral("B")));
    // The message text is to be compared too, hence a try block. The failure after Run reports a
    // run that ended without throwing.
    try {
        Run(ComputationalCheck);
        ADD_FAILURE() << "the run went on";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("CheckType [NOPE] not exist."));
    }
    // Findings before the error stay; no calculation, no second round, and no working copy on disk:
    // neither this run's nor the one of the run before.
    EXPECT_EQ(manager->Results().size(), 1u);
    EXPECT_EQ(gLog, QStringList{QStringLiteral("create A")});
    EXPECT_FALSE(QFileInfo::exists(CopyPath()));
}

TEST_F(CheckRun, WorkingCopyThatCannotBeMadeRefusesTheRun) {
    WriteRules(ComputationalCheck, true, RuleElement(QStringLiteral("FIND"), QString(), QStringLiteral("0")));
    // The edits must be in the file before its bytes are read, since these bytes restore the
    // source at the start of each case.
    session->CommitEdits(true);
    const QString sprjFile = session->Current().FilePath();
    const QByteArray projectBytes = ReadBytes(sprjFile);

    struct Case {
        // prepare spoils the source only when the loop calls it, after the good run, and returns
        // the start of the message that is expected for it.
        const char* what;
        std::function<QString(TSPrjList&)> prepare; // returns the message's start
    };
    const Case cases[] = {
        {"source missing",
         [&](TSPrjList&) -> QString {
             QFile::remove(sprjFile);
             return QStringLiteral("无法建立检查副本：[") + sprjFile;
         }},
        {"source is no table file",
         [&](TSPrjList&) -> QString {
             WriteBytes(sprjFile, "not a table file");
             return QStringLiteral("无法读取[") + sprjFile;
         }},
        {"source is empty",
         [&](TSPrjList&) -> QString {
             WriteBytes(sprjFile, QByteArray());
             return QStringLiteral("无法读取[") + sprjFile;
         }},
        {"single project stored as the working copy itself",
         [&](TSPrjList& list) -> QString {
             // Here the source path equals the path the run would copy to. The file is saved first
             // so that it exists and its bytes can be compared after the refusal.
             list.clear();
             list.push_back(std::make_unique<TSPrjData>(session.get(), true, 0, CopyPath(), QStringLiteral("甲"),
                                                        QString(), QString()));
             list.front()->DataBase().SaveAll();
             return QStringLiteral("工程文件[") + CopyPath();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(sprjFile, projectBytes);
        // A good run before each case leaves a copy in memory, so the later check that there is
        // none proves that the refusal dropped it. No session is passed: a run given one saves the
        // project before copying, which could rewrite the file a case has just spoiled.
        ASSERT_TRUE(manager->Run(ComputationalCheck, nullptr, {}, nullptr, 0, &session->SingleProjects()));
        ASSERT_EQ(manager->Results().size(), 0u);
        ui.messages.clear();

        TSPrjList list;
        list.push_back(
            std::make_unique<TSPrjData>(session.get(), true, 0, sprjFile, QStringLiteral("甲"), QString(), QString()));
        const QString expected = c.prepare(list);
        // Taken after prepare, so it is the spoiled state that must survive. A missing or an empty
        // file both give empty bytes.
        const QByteArray before =
            QFileInfo::exists(list.front()->FilePath()) ? ReadBytes(list.front()->FilePath()) : QByteArray();
        EXPECT_FALSE(manager->Run(ComputationalCheck, nullptr, {}, nullptr, 0, &list));
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages.front().startsWith(expected)) << ui.messages.front().toStdString();
        EXPECT_FALSE(manager->CheckCopy());
        // Compares only where the source has content, that is for the file that is no table file
        // and for the one stored as the working copy. The latter must be neither overwritten nor
        // deleted by the refused run.
        if (!before.isEmpty()) {
            EXPECT_EQ(ReadBytes(list.front()->FilePath()), before);
        }
    }
}

TEST_F(CheckRun, WholeProjectRunBringsInTheProjectsBasicInformation) {
    WriteRules(ComputationalCheck, true, RuleElement(QStringLiteral("LISTJBXX"), QString()));
    // A project without single projects checks "ATemp.dat".
    TRVDataBase plain(Work() + QStringLiteral("ATemp.dat"));
    TDataItem& stored = *plain.List(TableId::JBXX)->Items(plain.List(TableId::JBXX)->Add());
    SetText(stored, "项目名称", QStringLiteral("文件行"));
    plain.SaveAll();
    TDataList& own = session->ProjectData().JBXX();
    // Rows the new project may already hold are removed, so that exactly one project row can turn
    // up in the findings.
    own.Clear();
    SetText(*own.Items(own.Add()), "项目名称", QStringLiteral("工程行"));

    TSPrjList none;
    // Part -1 is the whole project and part 0 a single part. Only -1 puts the project's own rows
    // in front of those from the file; part 0 shows the file's row alone.
    for (int part : {-1, 0}) {
        ASSERT_TRUE(manager->Run(ComputationalCheck, &session->ProjectData(), {}, nullptr, part, &none));
        EXPECT_EQ(Values(), part == -1 ? (QStringList{QStringLiteral("工程行"), QStringLiteral("文件行")})
                                       : QStringList{QStringLiteral("文件行")})
            << part;
    }
    // The rows are brought into the checked copy only; the project's list must not gain the file's
    // row or lose its own.
    EXPECT_EQ(session->ProjectData().JBXX().Count(), 1);
}

TEST_F(CheckRun, FindingsAreHeldOnce) {
    auto finding = std::make_shared<TCheckResult>();
    manager->AddResult(QStringLiteral("JZBF"), finding);
    // Identity decides, not content: the same object under another module is ignored and keeps its
    // first module, while the equal copy added next counts as a finding of its own. That leaves
    // two.
    manager->AddResult(QStringLiteral("JDBF"), finding);
    manager->AddResult(QStringLiteral("JZBF"), std::make_shared<TCheckResult>(*finding));
    ASSERT_EQ(manager->Results().size(), 2u);
    EXPECT_EQ(manager->Results()[0].module, QStringLiteral("JZBF"));
    manager->RemoveResult(finding.get());
    ASSERT_EQ(manager->Results().size(), 1u);
    EXPECT_NE(manager->Results()[0].result, finding);
    // Removing a finding that is no longer held does nothing; the remaining equal copy must not be
    // taken for it.
    manager->RemoveResult(finding.get());
    EXPECT_EQ(manager->Results().size(), 1u);
    // Removed or cleared by a caller, a finding can be held again.
    manager->AddResult(QStringLiteral("JSBF"), finding);
    ASSERT_EQ(manager->Results().size(), 2u);
    // Results gives callers the list itself, so it can be emptied without the manager being told.
    // A finding held before must then be accepted again, once.
    manager->Results().clear();
    manager->AddResult(QStringLiteral("JSBF"), finding);
    manager->AddResult(QStringLiteral("JSBF"), finding);
    ASSERT_EQ(manager->Results().size(), 1u);
    EXPECT_EQ(manager->Results()[0].result, finding);
    // Findings the checks made, added again from outside, are still held once; also after a caller
    // cleared the list and the counts happen to match again.
    manager->Results().clear();
    auto made = std::make_shared<TCheckResult>();
    manager->AddNewResult(QStringLiteral("JZBF"), made);
    manager->AddResult(QStringLiteral("JZBF"), made);
    ASSERT_EQ(manager->Results().size(), 1u);
    manager->Results().clear();
    // Two findings are held and recorded here, then the list is cleared and two others are put in.
    // Comparing only the counts, 2 and 2, would miss the change, and adding made once more would
    // wrongly give three.
    manager->AddResult(QStringLiteral("JZBF"), finding);
    manager->AddResult(QStringLiteral("JZBF"), std::make_shared<TCheckResult>());
    manager->Results().clear();
    manager->AddNewResult(QStringLiteral("JZBF"), made);
    manager->AddNewResult(QStringLiteral("JZBF"), std::make_shared<TCheckResult>());
    manager->AddResult(QStringLiteral("JZBF"), made);
    EXPECT_EQ(manager->Results().size(), 2u);
}

TEST_F(CheckRun, AllPartsFiledInTheRegistry) {
    ASSERT_TRUE(session->NewSingleProject(QStringLiteral("二期")));
    WriteRules(ComputationalCheck, true, RuleElement(QStringLiteral("LISTJBXX"), QString()));
    TDataList& own = session->ProjectData().JBXX();
    SetText(*own.Items(own.Add()), "项目名称", QStringLiteral("工程行"));
    // Runs the whole project first and then each single project, filing one entry for each: with
    // the project from SetUp and the one added here that makes three.
    ASSERT_TRUE(CheckProjectParts(*manager, ComputationalCheck, &session->ProjectData(), {}, session.get(),
                                  &session->SingleProjects()));
    const TCheckResultsRegistry& all = CheckResults();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].title, QStringLiteral("基本信息"));
    EXPECT_EQ(all[1].title, session->SingleProjects()[0]->Name());
    EXPECT_EQ(all[2].title, QStringLiteral("二期"));
    // Every part sees the basic information the window saved into it; the registry holds copies.
    for (const TCheckResultsEntry& e : all) {
        ASSERT_FALSE(e.findings.empty()) << e.title.toStdString();
        // The last finding is read because the row added above stands at the end of the project's
        // list; earlier rows may come before it.
        EXPECT_EQ(e.findings.back().result->Value, QStringLiteral("工程行"));
    }
    // Different objects, so a later run of the manager, or changes to its findings, do not reach
    // what the registry shows.
    EXPECT_NE(all[2].findings.back().result, manager->Results().back().result);

    // A failed part stops the round; the registry keeps what was filed.
    QDir(home + QStringLiteral("Rule")).removeRecursively();
    EXPECT_FALSE(CheckProjectParts(*manager, ComputationalCheck, &session->ProjectData(), {}, session.get(),
                                   &session->SingleProjects()));
    // The very first part fails here, so nothing is filed; the three entries of the round before
    // are gone because a new round starts by emptying the registry.
    EXPECT_TRUE(CheckResults().empty());
    ClearCheckResults();
}

TEST_F(CheckRun, GateBeforeGeneration) {
    struct Case {
        const char* what;
        bool tender;
        bool sxx;
        // Null and empty differ here: null leaves the rule folder out, so a run of that kind is
        // refused, while a rule with Expression "0" gives a run without findings.
        QString normative;     // rule elements; null: no rule folder
        QString computational; // rule elements; null: no rule folder
        TButton answer;
        bool expected;
        QStringList messages;
    };
    const QString one = RuleElement(QStringLiteral("FIND"), QString(), QStringLiteral("1"));
    const QString oneMust = RuleElement(QStringLiteral("FIND"), QString(), QStringLiteral("1"), QString(), true);
    const QString two = RuleElement(QStringLiteral("FIND"), QString(), QStringLiteral("2"));
    const QString none = RuleElement(QStringLiteral("FIND"), QString(), QStringLiteral("0"));
    // The tendering cases have no computational rule folder, so a gate that ran that check would
    // fail there. Where must-fix findings block, the answer is Yes, which shows that the user
    // cannot wave them through; where nothing is found it is No, which shows that nobody was
    // asked.
    const Case cases[] = {
        {"tendering: only the normative check, worded by NeedZBImportSXX, must-fix ignored",
         true,
         true,
         oneMust,
         QString(),
         TButton::Yes,
         true,
         {QStringLiteral("清单建安单价或设备单价不在规定范围内,是否忽视错误生成标书？")}},
        {"the user declines",
         true,
         true,
         one,
         QString(),
         TButton::No,
         false,
         {QStringLiteral("清单建安单价或设备单价不在规定范围内,是否忽视错误生成标书？")}},
        {"tendering without findings", true, false, none, QString(), TButton::No, true, {}},
        {"two normative findings, one must be fixed",
         false,
         false,
         oneMust + RuleElement(QStringLiteral("FINDB"), QString(), QStringLiteral("1")),
         none,
         TButton::Yes,
         false,
         {QStringLiteral("发现2个规范性错误,请修正后再进行生成....")}},
        {"bidding without findings", false, false, none, none, TButton::No, true, {}},
        {"findings of both kinds, none to be fixed",
         false,
         false,
         one,
         two,
         TButton::Yes,
         true,
         {QStringLiteral("发现1个规范性错误,2个计算性性错误,是否忽视错误生成标书？")}},
        {"a computational finding must be fixed",
         false,
         false,
         none,
         oneMust,
         TButton::Yes,
         false,
         {QStringLiteral("发现1个计算性性错误,请修正后再进行生成....")}},
        {"a failed computational run",
         false,
         false,
         none,
         QString(),
         TButton::Yes,
         false,
         {QStringLiteral("缺失[%1Rule/投标/]文件夹").arg(home), QStringLiteral("检查异常，生成终止.....")}},
        {"a failed normative run",
         false,
         false,
         QString(),
         none,
         TButton::Yes,
         false,
         {QStringLiteral("缺失[%1RuleSpecial/投标/]文件夹").arg(home), QStringLiteral("检查异常，生成终止.....")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are cleared for each case, since rules left by the case before would turn
        // an intended missing folder into a run.
        QDir(home + QStringLiteral("Rule")).removeRecursively();
        QDir(home + QStringLiteral("RuleSpecial")).removeRecursively();
        if (!c.normative.isNull())
            WriteRules(NormativeCheck, c.tender, c.normative);
        if (!c.computational.isNull())
            WriteRules(ComputationalCheck, c.tender, c.computational);
        SetRole(c.tender, c.sxx);
        ui.messages.clear();
        ui.answer = c.answer;
        EXPECT_EQ(
            CheckBeforeGenerate(&session->Current().DataBase(), &session->SingleProjects(), session.get(), *manager),
            c.expected);
        // The whole list is compared, order included: a failed run first gives its own message
        // about the folder and then the gate's, and a case without findings must show none.
        EXPECT_EQ(ui.messages, c.messages);
    }
}

TEST_F(CheckRun, AStopEndsTheRunAtItsNextReportWithoutSavingTheCopy) {
    WriteRules(ComputationalCheck, true,
               RuleElement(QStringLiteral("LOG"), QStringLiteral("A")) +
                   RuleElement(QStringLiteral("LogExpression"), QStringLiteral("B")));
    // A rule's name is reported once it has run, so the request is made from inside the run, after
    // A has done its work.
    const ProgressCallback stopAfterA = [&](int, int, const QString& message) {
        if (message == QStringLiteral("A"))
            manager->RequestStop();
    };
    EXPECT_THROW(Run(ComputationalCheck, 0, stopAfterA), TCheckStopped);
    // The report after rule A stops it: neither the calculation nor the second round runs.
    EXPECT_EQ(gLog, (QStringList{QStringLiteral("create A"), QStringLiteral("run A")}));
    EXPECT_FALSE(QFileInfo::exists(CopyPath()));
    // Ending the run does not take the request back; it holds until ClearStop is called.
    EXPECT_TRUE(manager->StopRequested());

    // Still asked for: the next run does not start; cleared, runs go on.
    gLog.clear();
    EXPECT_THROW(Run(ComputationalCheck), TCheckStopped);
    EXPECT_TRUE(gLog.isEmpty());
    manager->ClearStop();
    EXPECT_TRUE(Run(ComputationalCheck));
    EXPECT_TRUE(gLog.contains(QStringLiteral("run B")));
    // The same rules now leave the copy on disk, so its absence above was due to the stop and not
    // to the rules.
    EXPECT_TRUE(QFileInfo::exists(CopyPath()));
}
