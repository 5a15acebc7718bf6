// Excel exchange of a large bill: export of a 20,000-row BOQ table into a workbook and import of that
// workbook (read, filter, map, append), each against a 2-second target, and the memory each needs per
// row at two sizes, which should stay about the same (flat in the row count beyond the rows). Prints
// one JSON object.
//
// Exit status is non-zero only when the benchmark could not run; missed targets are reported in the JSON.

#include "bench_support.h"
#include "boq_excel.h"
#include "tables.h"
#include "workbook.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

using namespace ruvo;
using namespace ruvo::bench;

namespace {

// Fills a bill in memory, exports it to a workbook and imports that workbook into an empty table,
// four rounds at each of two sizes. Both halves are measured alike: take the resident size, reset
// the kernel's high-water mark, run the timed call, read the mark. That order matters, because the
// peak is reported as growth over the size taken just before. The import depends on the file its
// own round has just exported. Times become medians, and main holds those of the larger run
// against the target.
constexpr double kSecondsTarget = 2.0;

// Finds the line that starts with the field name and its colon, then lets stol skip the padding
// and stop at the unit. The kernel reports kB, so "VmHWM:   2048 kB" gives 2097152. An absent
// field or unreadable file gives 0.
long StatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size())) * 1024;
    return 0;
}

// Writing 5 to clear_refs sets VmHWM back to the current resident size. A failed write goes
// unnoticed, and the next peak would then still include earlier phases.
void ResetHighWater() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void FillBill(TFBFXDataList& list, int rows) {
    for (int i = 0; i < rows; ++i) {
        TDataItem* r = list[list.Add()];
        // Every tenth row is a division with a short number, the rest are items with a
        // twelve-digit code: row 10 gets "2", row 12 gets "500100000012".
        const bool division = i % 10 == 0;
        r->SetText("项目编码", division ? QString::number(i / 10 + 1) : QStringLiteral("5001%1").arg(i, 8, 10, QLatin1Char('0')));
        r->SetText("类别", division ? QStringLiteral("部") : QStringLiteral("清"));
        r->SetText("项目名称", QStringLiteral("一般土方开挖第%1项").arg(i));
        r->SetText("项目特征", QStringLiteral("1.土类：III类\n2.运距：%1km").arg(i % 7 + 1));
        r->SetText("单位", QStringLiteral("m3"));
        r->SetNumber("数量", 1000.5 + i);
        r->SetNumber("建安单价", 12.34);
        r->SetText("备注", QStringLiteral("备注%1").arg(i));
    }
}

struct Phase {
    double seconds = 0;
    long peakBytes = 0;
};

QJsonObject Run(int rows, const QString& folder) {
    TFBFXDataList list;
    FillBill(list, rows);
    const RecordType& t = list.Type();
    std::vector<TExcelExportColumn> columns;
    // The order here fixes the column letters the import asks for below. 序号 alone gets false as
    // its second value.
    for (const char* f : {"序号", "项目编码", "类别", "项目名称", "项目特征", "单位", "数量", "建安单价", "建安合价", "备注"})
        columns.push_back({QString::fromUtf8(f), std::string_view(f) != "序号", t.Field(std::string_view(f))});
    const QString path = folder + QStringLiteral("/bill%1.xlsx").arg(rows);

    std::vector<double> exportTimes, importTimes;
    long exportPeak = 0, importPeak = 0;
    // The same filled list serves all rounds; the workbook is written to the same path each time.
    for (int round = 0; round < 4; ++round) {
        const long base = StatusBytes("VmRSS");
        ResetHighWater();
        const double e = Seconds([&] {
            ExportRowsToExcel(path, QStringLiteral("建筑工程"), columns, list.Count(), [&](int i) { return list[i]; });
        });
        // Peaks keep the largest of all four rounds, warm-up included, unlike the times.
        exportPeak = std::max(exportPeak, StatusBytes("VmHWM") - base);
        TBoqExcelRequest r;
        r.sheetName = QStringLiteral("建筑工程");
        r.startRow = QStringLiteral("2");
        r.endRow = QStringLiteral("0");
        // Counted from A in the export order, B to G are 项目编码 to 数量 and J is 备注; 序号, 建安单价 and 建安合价
        // are left out.
        r.columns = {QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
                     QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("J")};
        // The bill mixes divisions and items, and the count check below expects both kinds back.
        r.division = r.items = true;
        // A new table each round, so every import appends to an empty one.
        TFBFXDataList target;
        int imported = 0;
        // Taken anew, so that memory still held after the export is not charged to the import.
        const long base2 = StatusBytes("VmRSS");
        ResetHighWater();
        const double i = Seconds([&] {
            // Reading the workbook is inside the timing, and its grid stays alive while the rows
            // are appended, so the peak covers both.
            const TWorkbook wb = ReadWorkbook(path);
            imported = ImportBoqExcel(wb.grid, r, target);
        });
        importPeak = std::max(importPeak, StatusBytes("VmHWM") - base2);
        // Figures for an import that lost or doubled rows would mean nothing, so the count must
        // match exactly.
        if (imported != rows)
            Fail("imported " + std::to_string(imported) + " of " + std::to_string(rows) + " rows");
        if (round > 0) { // the first round warms up
            exportTimes.push_back(e);
            importTimes.push_back(i);
        }
    }
    QJsonObject o;
    o[QStringLiteral("rows")] = rows;
    o[QStringLiteral("file_bytes")] = static_cast<double>(QFile(path).size());
    o[QStringLiteral("export_seconds")] = Median(exportTimes);
    o[QStringLiteral("import_seconds")] = Median(importTimes);
    // Growth divided by rows makes the two sizes comparable: 10,000,000 bytes over 20,000 rows is
    // 500 a row.
    o[QStringLiteral("export_peak_bytes_per_row")] = static_cast<double>(exportPeak) / rows;
    o[QStringLiteral("import_peak_bytes_per_row")] = static_cast<double>(importPeak) / rows;
    return o;
}

} // namespace

int main() {
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            Fail("no scratch folder");
        const QJsonObject small = Run(5000, dir.path());
        const QJsonObject large = Run(20000, dir.path());
        QJsonObject out;
        out[QStringLiteral("benchmark")] = QStringLiteral("excel");
        out[QStringLiteral("rows_5000")] = small;
        out[QStringLiteral("rows_20000")] = large;
        out[QStringLiteral("target_seconds")] = kSecondsTarget;
        // The comparison is strict, so a median of exactly 2.0 seconds counts as missed.
        out[QStringLiteral("export_met")] = large[QStringLiteral("export_seconds")].toDouble() < kSecondsTarget;
        out[QStringLiteral("import_met")] = large[QStringLiteral("import_seconds")].toDouble() < kSecondsTarget;
        std::printf("%s\n", QJsonDocument(out).toJson().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_excel: %s\n", e.what());
        return 1;
    }
    return 0;
}
