// `ruvo-cli import` of a tender list against a plain script (bench/stage_interface.py: python3-lxml
// and sqlite3) that only parses the same file and fills the staging tables, side by side in one run.
// Prints one JSON object:
//
//   cli_seconds       the whole `ruvo-cli import` (start, open, staging, table import, save)
//   script_seconds    the script on the same file
//   ratio             cli_seconds / script_seconds (target <= 0.5)
//   cli_peak_rss      the import's resident-set high-water mark, and per byte of the file
//   project_peak_rss  opening the imported project (dump of one table): what holding the project costs
//   process_peak_rss  the tool doing nothing (--version)
//   import_over_project_per_file_byte  (import peak - project peak) / file size: what the import needs
//                     beyond the project it makes (target <= 3)
//   linearity         the same import of a list twice as large: its time over the first one's
// Every figure is the median of the repetitions (--repetitions N, default 3).

#include "data_base_file.h"
#include "large_interface.h"
#include "program_help.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ruvo;

namespace {

constexpr double kRatioTarget = 0.5;
constexpr double kLinearTarget = 2.2;

struct Timed {
    double seconds = 0;
    long long peakBytes = 0;
};

std::string gLog = "/dev/null";

// Runs a program to its end with standard output to /dev/null and its error to the log.
Timed RunTimed(const std::vector<std::string>& argv) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        if (FILE* null = std::fopen("/dev/null", "w"))
            dup2(fileno(null), 1);
        if (FILE* log = std::fopen(gLog.c_str(), "w"))
            dup2(fileno(log), 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Timed t;
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.peakBytes = usage.ru_maxrss * 1024LL;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : argv)
            line += a + ' ';
        QFile log(QString::fromStdString(gLog));
        log.open(QIODevice::ReadOnly);
        throw std::runtime_error("failed: " + line + "\n" + log.readAll().right(2000).toStdString());
    }
    return t;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Local(const QString& s) {
    return QFile::encodeName(s).toStdString();
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "bench_cli_import",
                                  "bench_cli_import [--repetitions N] [--items N] [--dir 文件夹] [--keep 文件夹]\n"
                                  "ruvo-cli import 与 python3-lxml 脚本对比的基准测试，结果以 JSON 输出"))
        return 0;
    int repetitions = 3;
    int items = 8000;
    QString base = QDir::tempPath();
    QString keep; // --keep DIR: the scratch folder is left there for a profile
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repetitions" && i + 1 < argc)
            repetitions = std::max(1, std::atoi(argv[++i]));
        else if (a == "--items" && i + 1 < argc)
            items = std::max(100, std::atoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc)
            base = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--keep" && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    try {
        QTemporaryDir dir(base + QStringLiteral("/ruvo-bench-XXXXXX"));
        if (!dir.isValid())
            throw std::runtime_error("no scratch folder");
        dir.setAutoRemove(keep.isEmpty());
        gLog = Local(dir.filePath(QStringLiteral("stderr.txt")));
        // A program folder of the file's region: the interface library and the settings of the build.
        const QString homeDir = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(homeDir);
        for (const char* name : {"libRUVO.so", "Setting.ini", "Version.ini", "PrjInfoConf.xml"})
            QFile::copy(QStringLiteral(RUVO_BIN_DIR "/") + QString::fromUtf8(name),
                        homeDir + u'/' + QString::fromUtf8(name));
        {
            QFile config(homeDir + QStringLiteral("/Config.ini"));
            if (!config.open(QIODevice::WriteOnly) || config.write("[Other]\r\nArea=32\r\n") < 0)
                throw std::runtime_error("cannot write Config.ini");
        }
        const std::string cli = RUVO_BIN_DIR "/ruvo-cli";
        const std::string home = Local(homeDir);
        const std::string python = "/usr/bin/python3";
        const std::string script = RUVO_SOURCE_DIR "/bench/stage_interface.py";
        const QString project = dir.filePath(QStringLiteral("清单.RD"));
        RunTimed({cli, "--home", home, "new", "--role", "tender", "-o", Local(project), "--name", "大坝工程", "--unit",
                  "水利局", "--password", "pw"});
        const QString schema = dir.filePath(QStringLiteral("schema.mdb"));
        {
            TDataBaseFile db(schema);
            db.CreateTables();
        }

        bench::LargeInterfaceShape shape;
        shape.pricedItems = items;
        shape.compositionRows = items * 6;
        shape.resourceRows = items / 8;
        QJsonObject out;
        std::vector<double> cliTotals;
        for (int factor : {1, 2}) {
            const QString file = dir.filePath(QStringLiteral("list%1.xml").arg(factor));
            const qint64 bytes = bench::WriteLargeInterfaceFile(bench::Scaled(shape, factor), file);
            std::vector<double> cliTimes, scriptTimes, peaks;
            for (int i = 0; i < repetitions; ++i) {
                const QString result = dir.filePath(QStringLiteral("out.RD"));
                const Timed c = RunTimed({cli, "--home", home, "import", Local(project), Local(file), "-o",
                                          Local(result), "--role", "tender", "--password", "pw"});
                cliTimes.push_back(c.seconds);
                peaks.push_back(double(c.peakBytes));
                const Timed s = RunTimed(
                    {python, script, Local(file), Local(schema), Local(dir.filePath(QStringLiteral("script.mdb")))});
                scriptTimes.push_back(s.seconds);
            }
            // What the project itself takes, opened from the result, and the tool with nothing to do.
            const Timed opened = RunTimed({cli, "--home", home, "dump", Local(dir.filePath(QStringLiteral("out.RD"))),
                                           "--table", "JBXX", "--password", "pw"});
            const Timed idle = RunTimed({cli, "--version"});
            const double c = Median(cliTimes), s = Median(scriptTimes);
            cliTotals.push_back(c);
            QJsonObject f;
            f[QStringLiteral("file_bytes")] = double(bytes);
            f[QStringLiteral("priced_items")] = shape.pricedItems * factor;
            f[QStringLiteral("cli_seconds")] = c;
            f[QStringLiteral("script_seconds")] = s;
            f[QStringLiteral("ratio")] = c / s;
            f[QStringLiteral("cli_peak_rss_bytes")] = Median(peaks);
            f[QStringLiteral("cli_peak_rss_per_file_byte")] = Median(peaks) / double(bytes);
            f[QStringLiteral("project_peak_rss_bytes")] = double(opened.peakBytes);
            f[QStringLiteral("process_peak_rss_bytes")] = double(idle.peakBytes);
            f[QStringLiteral("import_over_project_per_file_byte")] =
                (Median(peaks) - double(opened.peakBytes)) / double(bytes);
            out[factor == 1 ? QStringLiteral("single") : QStringLiteral("double")] = f;
            std::fprintf(stderr, "factor %d: ruvo-cli %.2f s, script %.2f s, ratio %.2f\n", factor, c, s, c / s);
        }
        out[QStringLiteral("ratio")] = out[QStringLiteral("single")].toObject()[QStringLiteral("ratio")];
        out[QStringLiteral("ratio_target")] = kRatioTarget;
        out[QStringLiteral("time_ratio_double_over_single")] = cliTotals[1] / cliTotals[0];
        out[QStringLiteral("time_ratio_target")] = kLinearTarget;
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
        if (!keep.isEmpty() && !QDir().rename(dir.path(), keep))
            std::fprintf(stderr, "kept in %s\n", qPrintable(dir.path()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cli_import: %s\n", e.what());
        return 1;
    }
    return 0;
}
