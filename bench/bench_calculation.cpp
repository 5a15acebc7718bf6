// Calculation on a large single project: the seven modules over the project loaded from its table
// file, against the time to load that working copy. A check run loads the copy, runs the built-in
// checks, the calculation and the expression checks; the whole run is to stay within 1.5 times the
// load, so the calculation's own share has to be a small fraction of it. Prints one JSON object.
//
//   load_all      a fresh TRVDataBase on the saved file, LoadAll (construction not timed)
//   calculation   Calculate of the process-wide calculator manager on the loaded copy, with a
//                 progress callback that does nothing, as the check window passes when nothing shows
//   Each figure is the median of the repetitions, which follow one untimed round.
//
// Exit status is non-zero only when the benchmark could not run; missed targets are reported in the JSON.

#include "program_help.h"
#include "bench_support.h"
#include "calculator_manager.h"
#include "error.h"
#include "float_text.h"
#include "large_project.h"
#include "rv_database.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace ruvo;
using namespace ruvo::bench;

namespace {

// The calculation's own budget within a check run that may take 1.5 times the load.
constexpr double kCalculationRatioTarget = 0.1;
constexpr double kCheckRunRatioTarget = 1.5;

void SetText(TDataItem* row, const char* caption, const char* text) {
    row->SetText(row->FieldNamed(caption), QString::fromUtf8(text));
}

// Gives the generated rows the structure the modules look for: row kinds of the BOQ tables (a root,
// a first-level section every 20 rows, items between), the summary rows of GCHZ, the header and fee
// rows of QTXM with their bases and the sections of LXXM.
void ShapeForCalculation(TRVDataBase& db) {
    for (TableId id : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM}) {
        TDataList* list = db.List(id);
        for (int i = 0; i < list->Count(); ++i)
            SetText(list->Items(i), "类别", i == 0 ? "1" : i % 20 == 0 ? "2" : i % 20 == 1 ? "3" : "8");
    }
    const auto key = [&](TableId id, int index, const char* refKey) {
        TDataList* list = db.List(id);
        if (index < list->Count())
            SetText(list->Items(index), "引用号", refKey);
        return index < list->Count() ? list->Items(index) : nullptr;
    };
    int i = 0;
    for (const char* k : {"YSST_GCHZ_HJ", "YSST_JZBF_HJ", "YSST_JDBF_HJ", "YSST_JSBF_HJ", "YSST_LSBF_HJ", "YSST_QTXM_HJ"})
        key(TableId::GCHZ, 10 * i++, k);
    key(TableId::QTXM, 0, "YSST_QTXM_HH");
    if (TDataItem* safety = key(TableId::QTXM, 5, "YSST_QTXM_AQSGF"))
        SetText(safety, "数量", "[jzbf.hj]+JDBF.AZHJ+jsbf.hj");
    if (TDataItem* insurance = key(TableId::QTXM, 9, "YSST_QTXM_BXF"))
        SetText(insurance, "数量", "JZBF.HJ+JDBF.HJ+JSBF.HJ+LSBF.HJ");
    for (int k = 10; k < 40; ++k)
        key(TableId::QTXM, k, k % 3 ? "YSST_QTXM_BXF1" : "");
    key(TableId::LXXM, 0, "YSST_LXGZ_HJ");
    key(TableId::LXXM, 1, "YSST_LXGZ_RG");
    key(TableId::LXXM, 100, "YSST_LXGZ_CL");
    key(TableId::LXXM, 200, "YSST_LXGZ_JX");
}

int Usage() {
    std::fprintf(stderr, "usage: bench_calculation [--boq-rows N] [--other-rows N] [--repetitions N] [--dir DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "bench_calculation",
                                  "bench_calculation [--repetitions N] [其他选项]\n"
                                  "基准测试：在生成的大工程上计时，结果以 JSON 输出到标准输出"))
        return 0;
    try {
        bench::LargeProjectShape shape;
        int repetitions = 7;
        QString dirBase = QDir::tempPath();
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
            else
                return Usage();
        }

        QDir().mkpath(dirBase);
        QTemporaryDir dir(dirBase + QStringLiteral("/ruvo-bench-XXXXXX"));
        if (!dir.isValid())
            Fail("cannot create a scratch folder in " + dirBase.toStdString());
        const QString path = dir.filePath(QStringLiteral("ATemp1.dat"));
        {
            TRVDataBase db(path);
            bench::FillLargeProject(db, shape);
            ShapeForCalculation(db);
            db.SaveAll();
        }

        ICalculatorManger& mgr = CalculatorMgr();
        const ProgressCallback quiet = [](int, int, const QString&) {};
        std::vector<double> load, calculation;
        std::size_t variables = 0;
        for (int r = -1; r < repetitions; ++r) {
            auto copy = std::make_unique<TRVDataBase>(path);
            const double l = Seconds([&] { copy->LoadAll(); });
            const double c = Seconds([&] {
                if (!mgr.Calculate(copy.get(), quiet))
                    Fail("Calculate returned false");
            });
            // The published root amount must be the stored one, or nothing was calculated.
            const TVariable* v = mgr.FindVariable(QStringLiteral("JZBF.JAHJ"));
            const TDataItem* root = copy->List(TableId::JZGC)->Count() ? copy->List(TableId::JZGC)->Items(0) : nullptr;
            if (!v || v->Row != root || (root && v->Value != FloatText(root->Number(root->FieldNamed("建安合价")))))
                Fail("the calculation did not publish the root amount of JZGC");
            variables = mgr.Variables().size();
            mgr.Variables().clear();
            if (r >= 0) {
                load.push_back(l);
                calculation.push_back(c);
            }
        }

        const double loadMedian = Median(load), calcMedian = Median(calculation);
        const double ratio = calcMedian / loadMedian;
        const QJsonObject result{
            {QStringLiteral("benchmark"), QStringLiteral("calculation")},
            {QStringLiteral("project"), QJsonObject{{QStringLiteral("boq_rows"), shape.boqRows},
                                                    {QStringLiteral("other_rows_per_table"), shape.otherRowsPerTable},
                                                    {QStringLiteral("file_bytes"), double(QFileInfo(path).size())},
                                                    {QStringLiteral("variables_published"), double(variables)}}},
            {QStringLiteral("repetitions"), repetitions},
            {QStringLiteral("load_all_median_s"), loadMedian},
            {QStringLiteral("calculation_median_s"), calcMedian},
            {QStringLiteral("calculation_over_load"), ratio},
            {QStringLiteral("target"), kCalculationRatioTarget},
            {QStringLiteral("check_run_target_over_load"), kCheckRunRatioTarget},
            {QStringLiteral("met"), ratio <= kCalculationRatioTarget},
            {QStringLiteral("load_all_s"), ToJson(load)},
            {QStringLiteral("calculation_s"), ToJson(calculation)},
        };
        const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
        std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "bench_calculation: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_calculation: %s\n", e.what());
    }
    return 1;
}
