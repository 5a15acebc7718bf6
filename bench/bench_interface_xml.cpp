// The interface file on its way into the staging store: a generated large file (bench/large_interface)
// read into the document model, then converted by the import run (TXMLUnionData::Union) into a new
// "IOTemp.mdb", every table with compositions under their owners, identities looked up in a project
// through the program's provider, in one transaction. Prints one JSON object.
//
//   read        ReadInterfaceXml of the file (GBK decoding, parsing, the model)
//   staging     CreateTables and the whole Union run (every row of every section, values converted)
//   rows/s      staged rows divided by read + staging time
//   memory      the resident-set high-water mark of a fresh process during read and staging
//   linearity   the same for a file twice as large: its time over the first one's (target <= 2.2)
// Every figure is the median of the repetitions (--repetitions N, default 3); each run is a fresh
// process, so that one size's memory does not colour the other's.

#include "program_help.h"
#include "data_base_file.h"
#include "data_provider.h"
#include "interface_xml_reader.h"
#include "large_interface.h"
#include "program_folder.h"
#include "xml_union_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ruvo;

namespace {

constexpr double kLinearTarget = 2.2;

long long StatusBytes(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        throw std::runtime_error("cannot read /proc/self/status");
    char line[256];
    long long kb = -1;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            kb = std::atoll(line + n + 1);
    std::fclose(f);
    return kb * 1024;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Run {
    double read = 0, staging = 0;
    long long rows = 0, peak = 0, staged = 0;
};

// In a fresh process: read the file and stage it; the results come back through a pipe.
Run Measure(const QString& file, const QString& folder) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        close(fds[0]);
        Run r;
        try {
            const QString staging = folder + u"/IOTemp.mdb"_qs;
            DeleteStagingFile(staging);
            const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, "5", 1); // the high-water mark starts from here
                ::close(fd);
            }
            // The program folder of the run: its Config.ini names the file's region.
            SetProgramFolderForTests(folder);
            QFile config(folder + u"/Config.ini"_qs);
            if (!config.open(QIODevice::WriteOnly) || config.write("[Other]\r\nArea=32\r\n") < 0)
                throw std::runtime_error("cannot write Config.ini");
            config.close();
            TRVDataBase project(folder + u"/project.dat"_qs);
            TPrjAttri attrs;
            attrs.ProjectGuid = u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"_qs;
            auto* push = new TDataPush(project, attrs);
            push->AddRef();
            IDataProvider* provider = nullptr;
            if (!push->GetProvider(&provider))
                throw std::runtime_error("no provider");
            push->Release();

            auto t0 = std::chrono::steady_clock::now();
            InterfaceDocument doc = ReadInterfaceXml(file);
            r.read = Seconds(t0);
            t0 = std::chrono::steady_clock::now();
            {
                TDataBaseFile db(staging);
                db.CreateTables();
                TXMLUnionData run(db, provider, std::move(doc), u"2018"_qs, attrs.ProjectGuid, false);
                run.Union();
                r.rows = db.NewHandle() - 1;
            }
            provider->Release();
            r.staging = Seconds(t0);
            r.peak = StatusBytes("VmHWM");
            TDataBaseFile check(staging);
            auto q = check.OpenQuery(u"JZBF_DEHL"_qs);
            while (q.Next())
                ++r.staged;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
        (void)!::write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    Run r;
    const bool got = ::read(fds[0], &r, sizeof r) == sizeof r;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("measuring run failed");
    return r;
}

QJsonObject Figures(const std::vector<Run>& runs, qint64 bytes) {
    auto median = [&](auto get) {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(double(get(r)));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double read = median([](const Run& r) { return r.read; });
    const double staging = median([](const Run& r) { return r.staging; });
    const double rows = double(runs[0].rows);
    QJsonObject o;
    o[u"file_bytes"_qs] = double(bytes);
    o[u"rows"_qs] = rows;
    o[u"composition_rows_read_back"_qs] = double(runs[0].staged);
    o[u"read_seconds"_qs] = read;
    o[u"staging_seconds"_qs] = staging;
    o[u"total_seconds"_qs] = read + staging;
    o[u"rows_per_second"_qs] = rows / (read + staging);
    o[u"staging_rows_per_second"_qs] = rows / staging;
    o[u"read_megabytes_per_second"_qs] = bytes / read / 1e6;
    o[u"peak_rss_bytes"_qs] = median([](const Run& r) { return r.peak; });
    o[u"peak_rss_per_file_byte"_qs] = median([](const Run& r) { return r.peak; }) / double(bytes);
    return o;
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "bench_interface_xml",
                                  "bench_interface_xml [--repetitions N] [其他选项]\n"
                                  "基准测试：在生成的大工程上计时，结果以 JSON 输出到标准输出"))
        return 0;
    int repetitions = 3;
    QString base = QDir::tempPath();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repetitions" && i + 1 < argc)
            repetitions = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc)
            base = QString::fromLocal8Bit(argv[++i]);
    }
    try {
        QTemporaryDir dir(base + u"/ruvo-bench-XXXXXX"_qs);
        if (!dir.isValid())
            throw std::runtime_error("no scratch folder");
        const bench::LargeInterfaceShape shape;
        QJsonObject out;
        std::vector<double> totals;
        for (int factor : {1, 2}) {
            const QString file = dir.filePath(QStringLiteral("large%1.组价文件").arg(factor));
            const qint64 bytes = bench::WriteLargeInterfaceFile(bench::Scaled(shape, factor), file);
            std::vector<Run> runs;
            for (int i = 0; i < repetitions; ++i)
                runs.push_back(Measure(file, dir.path()));
            const QJsonObject f = Figures(runs, bytes);
            totals.push_back(f[u"total_seconds"_qs].toDouble());
            out[factor == 1 ? u"single"_qs : u"double"_qs] = f;
        }
        const double ratio = totals[1] / totals[0];
        out[u"time_ratio_double_over_single"_qs] = ratio;
        out[u"time_ratio_target"_qs] = kLinearTarget;
        out[u"linear"_qs] = ratio <= kLinearTarget;
        out[u"shape"_qs] = QJsonObject{{u"priced_items"_qs, shape.pricedItems},
                                       {u"composition_rows"_qs, shape.compositionRows},
                                       {u"resource_rows"_qs, shape.resourceRows}};
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_interface_xml: %s\n", e.what());
        return 1;
    }
    return 0;
}
