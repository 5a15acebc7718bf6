// Merging the document PDF: the in-process merge with its two-level outline against the qpdf tool's
// `qpdf --empty --pages … -- out` on the same inputs in the same run. Inputs: 60 forms of 1–12 pages
// (about 390 pages) written by Qt, as the report engine writes them. Each figure is the median of five
// runs after one untimed run of each. Prints one JSON object; the merge should take at most 1.5 × qpdf.

#include "program_help.h"
#include "bench_support.h"
#include "bid_document_pdf.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace ruvo;
using namespace ruvo::bench;

namespace {

// Upper bound for the median merge time over the median qpdf time. Going over it only turns
// within_target false; the exit status stays 0.
constexpr double kTarget = 1.5;
constexpr int kForms = 60;

// The painter is declared after the writer, so it is destroyed first and ends the painting while
// its device still exists.
void MakeForm(const QString& path, int index, int pages) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(36);
    painter.setFont(font);
    for (int p = 0; p < pages; ++p) {
        // The writer starts with its first page open, so only later pages ask for a new one. Doing
        // it for p = 0 too would add a blank page and break the page count check in main.
        if (p > 0)
            writer.newPage();
        painter.drawText(QPointF(150, 200), QStringLiteral("表3-%1 分类分项工程量清单计价表 第%2页").arg(index).arg(p + 1));
        for (int row = 0; row < 40; ++row) {
            // Units are pixels at 300 dpi, where A4 is about 2480 by 3508. The last row, 39, has
            // its line at y = 3030 and its text at 3080, so all 40 rows fit on the page.
            const double y = 300 + row * 70;
            painter.drawLine(QPointF(150, y), QPointF(2300, y));
            painter.drawText(QPointF(160, y + 50),
                             QStringLiteral("%1  土方开挖 石方开挖 混凝土浇筑  m³  %2  %3")
                                 .arg(row + 1)
                                 .arg(1000 + row * 13.5, 0, 'f', 2)
                                 .arg((1000 + row * 13.5) * 37.2, 0, 'f', 2));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "bench_bid_document",
                                  "bench_bid_document [--repetitions N] [其他选项]\n"
                                  "基准测试：在生成的大工程上计时，结果以 JSON 输出到标准输出"))
        return 0;
    // Must come before the application object, which picks its platform plugin while being
    // constructed. With this one the fonts and the painter work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        if (!dir.isValid())
            Fail("cannot make a scratch folder");
        QStringList files;
        std::vector<TPdfBookmark> outline;
        outline.push_back({QStringLiteral("单项工程"), 0, {}});
        int pages = 0;
        for (int i = 0; i < kForms; ++i) {
            const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(i + 1));
            // Steps of 7 modulo 12 visit every remainder, so each 12 forms in a row have 1 to 12
            // pages once, in mixed order: 1, 8, 3, 10 and so on. That is 78 pages per dozen, 390
            // for 60 forms.
            const int n = 1 + (i * 7) % 12;
            MakeForm(path, i + 1, n);
            pages += n;
            files << path;
            // The number stored with a bookmark is the form's position in files, not a page
            // number, so both lists must grow in the same order.
            outline.front().children.push_back({QStringLiteral("表3-%1").arg(i + 1), i, {}});
        }

        const QString ours = dir.filePath(QStringLiteral("merged.pdf"));
        const QString theirs = dir.filePath(QStringLiteral("qpdf.pdf"));
        auto merge = [&] { MergePDF(files, ours, outline); };
        auto qpdf = [&] {
            QProcess p;
            // The "--" closes the list of inputs, so the path after it is taken as the output.
            // Starting the process is part of the measured time.
            p.start(QStringLiteral("qpdf"), QStringList{QStringLiteral("--empty"), QStringLiteral("--pages")} + files +
                                                QStringList{QStringLiteral("--"), theirs});
            // The wait, at most ten minutes, also returns false when qpdf could not be started.
            if (!p.waitForFinished(600000) || p.exitCode() != 0)
                Fail("qpdf failed: " + p.readAllStandardError().toStdString());
        };
        // These first runs also create the two outputs that the page check below reads.
        merge();
        qpdf();
        if (GetPDFPageCount(ours) != pages || GetPDFPageCount(theirs) != pages)
            Fail("page counts differ");
        std::vector<double> mergeTimes, qpdfTimes;
        // The two merges alternate, so a slow spell of the machine tends to affect both series.
        for (int run = 0; run < 5; ++run) {
            mergeTimes.push_back(Seconds(merge));
            qpdfTimes.push_back(Seconds(qpdf));
        }
        const double ratio = Median(mergeTimes) / Median(qpdfTimes);
        const QJsonObject out{{QStringLiteral("benchmark"), QStringLiteral("bid_document_merge")},
                              {QStringLiteral("forms"), kForms},
                              {QStringLiteral("pages"), pages},
                              {QStringLiteral("input_bytes"), [&] {
                                   qint64 total = 0;
                                   for (const QString& f : files)
                                       total += QFile(f).size();
                                   return double(total);
                               }()},
                              {QStringLiteral("merge_seconds"), ToJson(mergeTimes)},
                              {QStringLiteral("qpdf_seconds"), ToJson(qpdfTimes)},
                              {QStringLiteral("merge_median"), Median(mergeTimes)},
                              {QStringLiteral("qpdf_median"), Median(qpdfTimes)},
                              {QStringLiteral("ratio"), ratio},
                              {QStringLiteral("ratio_target"), kTarget},
                              {QStringLiteral("within_target"), ratio <= kTarget}};
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_bid_document: %s\n", e.what());
        return 1;
    }
}
