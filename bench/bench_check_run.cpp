// A computational check run on a large single project with the shipped bidding rule file, against the
// time to load its working copy, measured in the same process. Prints one JSON object.
//
//   load_all      a fresh TRVDataBase on the working copy, LoadAll (construction not timed)
//   save_all      SaveAll of that loaded copy under another name, as the run writes its copy
//   check_rounds  inside each run: both rounds of rules and the calculation between them, from the end
//                 of the initialisation to the first table saved (read from the progress messages)
//   check_run     Run (kind 0) of a check manager over the project's table file: the rounds together
//                 with loading the copy, freeing the previous one and writing the copy back — everything
//                 the check window waits for
//   Each figure is the median of the repetitions, which follow one untimed round.
//
// Target: the rounds within 1.5 times the load (check_rounds_over_load). The whole run is reported
// against the load and against load plus write-back, which it cannot do without.
//
// Before timing, the generated project is settled: one untimed run corrects the amounts that the rules
// write back and its working copy becomes the project, so that the timed runs see a priced project
// with a few findings, as a bidder's project looks when it is checked, not one with a finding per row.
//
// Exit status is non-zero only when the benchmark could not run; a missed target is reported in the JSON.

#include "program_help.h"
#include "bench_support.h"
#include "calculator_manager.h"
#include "check_manager.h"
#include "error.h"
#include "large_project.h"
#include "rule_file.h"
#include "rv_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace ruvo;
using namespace ruvo::bench;

namespace {

constexpr double kCheckRunRatioTarget = 1.5;

void SetText(TDataItem* row, const char* caption, const char* text) {
    row->SetText(row->FieldNamed(caption), QString::fromUtf8(text));
}

// Gives the generated rows the structure that the rules look at: in each BOQ table a root, a
// first-level section every 20 rows, items each followed by two norm lines; the summary keys of GCHZ,
// the header and fee rows of QTXM and the sections of LXXM.
void ShapeForChecks(TRVDataBase& db) {
    for (TableId id : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM}) {
        TDataList* list = db.List(id);
        for (int i = 0; i < list->Count(); ++i) {
            const int k = i % 20;
            SetText(list->Items(i), "类别", i == 0 ? "1" : k == 0 ? "2" : k % 3 == 1 ? "8" : "10");
        }
    }
    const auto key = [&](TableId id, int index, const char* refKey) {
        TDataList* list = db.List(id);
        if (index < list->Count())
            SetText(list->Items(index), "引用号", refKey);
        return index < list->Count() ? list->Items(index) : nullptr;
    };
    int i = 0;
    for (const char* k :
         {"YSST_GCHZ_HJ", "YSST_JZBF_HJ", "YSST_JDBF_HJ", "YSST_JSBF_HJ", "YSST_LSBF_HJ", "YSST_QTXM_HJ"})
        key(TableId::GCHZ, 10 * i++, k);
    key(TableId::QTXM, 0, "YSST_QTXM_HH");
    if (TDataItem* safety = key(TableId::QTXM, 5, "YSST_QTXM_AQSGF"))
        SetText(safety, "数量", "[jzbf.hj]+JDBF.AZHJ+jsbf.hj");
    if (TDataItem* insurance = key(TableId::QTXM, 9, "YSST_QTXM_BXF"))
        SetText(insurance, "数量", "JZBF.HJ+JDBF.HJ+JSBF.HJ+LSBF.HJ");
    key(TableId::LXXM, 0, "YSST_LXGZ_HJ");
    key(TableId::LXXM, 1, "YSST_LXGZ_RG");
    key(TableId::LXXM, 100, "YSST_LXGZ_CL");
    key(TableId::LXXM, 200, "YSST_LXGZ_JX");
}

int Usage() {
    std::fprintf(stderr, "usage: bench_check_run [--boq-rows N] [--other-rows N] [--repetitions N] [--dir DIR] "
                         "[--rules FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "bench_check_run",
                                  "bench_check_run [--repetitions N] [其他选项]\n"
                                  "基准测试：在生成的大工程上计时，结果以 JSON 输出到标准输出"))
        return 0;
    QCoreApplication app(argc, argv);
    try {
        LargeProjectShape shape;
        int repetitions = 5;
        QString dirBase = QDir::tempPath();
        // The build lays the program folder out beside the executables.
        QString rules = QCoreApplication::applicationDirPath() + QStringLiteral("/Rule/投标/CheckConfig.XML");
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (i + 1 >= argc)
                return Usage();
            const char* v = argv[++i];
            if (a == "--boq-rows")
                shape.boqRows = std::atoi(v);
            else if (a == "--other-rows")
                shape.otherRowsPerTable = std::atoi(v);
            else if (a == "--repetitions")
                repetitions = std::max(1, std::atoi(v));
            else if (a == "--dir")
                dirBase = QString::fromLocal8Bit(v);
            else if (a == "--rules")
                rules = QString::fromLocal8Bit(v);
            else
                return Usage();
        }
        const auto ruleSet = TCheckRW::LoadRuleFile(rules);
        if (!ruleSet)
            Fail("cannot read the rule file " + rules.toStdString());

        QDir().mkpath(dirBase);
        QTemporaryDir dir(dirBase + QStringLiteral("/ruvo-bench-XXXXXX"));
        if (!dir.isValid())
            Fail("cannot create a scratch folder in " + dirBase.toStdString());
        const QString home = dir.path() + QLatin1Char('/');
        const QString work = home + QStringLiteral("我的工程/Temp/");
        const QString ruleFolder = RuleFolder(home, ComputationalCheck, false);
        QDir().mkpath(work);
        QDir().mkpath(ruleFolder);
        if (!QFile::copy(rules, ruleFolder + QString::fromUtf16(RuleFileName)))
            Fail("cannot copy the rule file");
        const QString project = work + QStringLiteral("ATemp.dat");
        const QString copyPath = work + TCheckManger::WorkingCopyName();
        {
            TRVDataBase db(project);
            FillLargeProject(db, shape);
            ShapeForChecks(db);
            db.SaveAll();
        }

        TCheckEnvironment env;
        env.programFolder = home;
        env.isTender = false;
        TCheckManger manager(env);
        // With RUVO_BENCH_TRACE set, the time spent under each progress message goes to stderr.
        const bool trace = qEnvironmentVariableIsSet("RUVO_BENCH_TRACE");
        QString lastMessage;
        auto lastTime = std::chrono::steady_clock::now();
        // The rounds begin at the last initialisation message and end at the first table being saved.
        const QString initMessage = QStringLiteral("检查初始化...");
        QSet<QString> saveMessages;
        for (const TableDef& t : Tables())
            saveMessages.insert(QString::fromUtf8(t.saveMessage));
        using Clock = std::chrono::steady_clock;
        Clock::time_point roundsFrom, roundsTo;
        bool saving = false;
        const QChar* seen = nullptr; // the text of the last message looked at
        bool seenInit = false;
        const ProgressCallback quiet = [&](int, int, const QString& message) {
            // A check reports every row with the same message: only a new one is looked at, so that
            // the measurement adds next to nothing to the rounds.
            if (message.constData() != seen) {
                seen = message.constData();
                seenInit = message == initMessage;
                if (!seenInit && !saving && saveMessages.contains(message)) {
                    roundsTo = Clock::now();
                    saving = true;
                }
            }
            if (seenInit) {
                roundsFrom = Clock::now();
                saving = false;
            }
            if (!trace || message == lastMessage)
                return;
            const auto now = Clock::now();
            std::fprintf(stderr, "%8.3f s  %s\n", std::chrono::duration<double>(now - lastTime).count(),
                         qPrintable(lastMessage));
            lastMessage = message;
            lastTime = now;
        };
        const auto run = [&] {
            if (!manager.Run(ComputationalCheck, nullptr, quiet, nullptr, 0, nullptr))
                Fail("the check run failed");
        };

        // Settle the project: the written-back amounts become the project's own.
        std::size_t firstFindings = 0;
        for (int round = 0; round < 2; ++round) {
            run();
            if (round == 0)
                firstFindings = manager.Results().size();
            QFile::remove(project);
            if (!QFile::copy(copyPath, project))
                Fail("cannot settle the project");
        }

        std::vector<double> load, save, checkRun, rounds;
        const QString savedCopy = work + QStringLiteral("saved.dat");
        std::size_t findings = 0;
        for (int r = -1; r < repetitions; ++r) {
            const double c = Seconds(run);
            if (!saving)
                Fail("the run saved no table");
            const double between = std::chrono::duration<double>(roundsTo - roundsFrom).count();
            findings = manager.Results().size();
            auto copy = std::make_unique<TRVDataBase>(copyPath);
            const double l = Seconds([&] { copy->LoadAll(); });
            if (copy->List(TableId::JZGC)->Count() != BoqRowsOf(TableId::JZGC, shape))
                Fail("the working copy does not hold the project's rows");
            copy->File()->SetDurable(false);
            copy->File()->WriteNextTo(savedCopy);
            const double s = Seconds([&] { copy->SaveAll(); });
            copy.reset();
            QFile::remove(savedCopy);
            if (r >= 0) {
                load.push_back(l);
                save.push_back(s);
                checkRun.push_back(c);
                rounds.push_back(between);
            }
        }

        const double loadMedian = Median(load), runMedian = Median(checkRun), roundsMedian = Median(rounds);
        const double ratio = roundsMedian / loadMedian;
        const double saveMedian = Median(save);
        const QJsonObject result{
            {QStringLiteral("benchmark"), QStringLiteral("check_run")},
            {QStringLiteral("project"),
             QJsonObject{{QStringLiteral("boq_rows"), shape.boqRows},
                         {QStringLiteral("other_rows_per_table"), shape.otherRowsPerTable},
                         {QStringLiteral("file_bytes"), double(QFileInfo(copyPath).size())}}},
            {QStringLiteral("rules"), ruleSet->Count()},
            {QStringLiteral("findings_before_settling"), double(firstFindings)},
            {QStringLiteral("findings"), double(findings)},
            {QStringLiteral("repetitions"), repetitions},
            {QStringLiteral("load_all_median_s"), loadMedian},
            {QStringLiteral("check_rounds_median_s"), roundsMedian},
            {QStringLiteral("check_rounds_over_load"), ratio},
            {QStringLiteral("check_run_median_s"), runMedian},
            {QStringLiteral("check_run_over_load"), runMedian / loadMedian},
            {QStringLiteral("save_all_median_s"), saveMedian},
            // The run loads the copy and must write it back: what the checks and the calculation add.
            {QStringLiteral("check_run_over_load_and_save"), runMedian / (loadMedian + saveMedian)},
            {QStringLiteral("target"), kCheckRunRatioTarget},
            {QStringLiteral("met"), ratio <= kCheckRunRatioTarget},
            {QStringLiteral("load_all_s"), ToJson(load)},
            {QStringLiteral("save_all_s"), ToJson(save)},
            {QStringLiteral("check_rounds_s"), ToJson(rounds)},
            {QStringLiteral("check_run_s"), ToJson(checkRun)},
        };
        const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
        std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "bench_check_run: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_check_run: %s\n", e.what());
    }
    return 1;
}
