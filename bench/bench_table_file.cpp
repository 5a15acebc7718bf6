// Table file on a large single project: how SaveAll and LoadAll compare with moving the same bytes
// plainly, and how much memory each needs against the size of the file. Prints one JSON object.
//
//   SaveAll  vs  writing the file's bytes from one buffer to a new file, fsync, rename over the
//                previous copy (what SaveAll does: new file, fsync, rename over the old one)
//   LoadAll  vs  reading the file into a fresh buffer, the faster of QFile::readAll and plain read()
//                calls; all on a warm page cache, LoadAll into a fresh TRVDataBase whose construction
//                is not timed
//   Each figure is the median of the repetitions, which follow one untimed round.
//   memory   the resident-set high-water mark of a fresh process during the phase (the mark is reset
//            just before it), divided by the file size. Saving holds the loaded project, so its mark
//            includes those rows; that is the memory a user's save needs.
//
// Exit status is non-zero only when the benchmark could not run; missed targets are reported in the JSON.

#include "program_help.h"
#include "bench_support.h"
#include "error.h"
#include "large_project.h"
#include "rv_database.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ruvo;
using namespace ruvo::bench;

namespace {

constexpr double kTimeRatioTarget = 2.0;
constexpr double kMemoryRatioTarget = 2.5;

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS").
long long StatusBytes(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        Fail("cannot read /proc/self/status");
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    Fail(std::string("no ") + key + " in /proc/self/status");
}

// Lets the high-water mark start again from the current resident set (Linux 4.0 and later).
bool ResetHighWaterMark() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

// The baseline of SaveAll: the same bytes from one buffer to a new file, flushed to disk, renamed
// over the previous copy.
void PlainWrite(const QByteArray& bytes, const QString& target) {
    const QByteArray finalName = QFile::encodeName(target);
    const QByteArray newName = finalName + ".new";
    const int fd = ::open(newName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot create " + newName.toStdString());
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n <= 0)
            Fail("cannot write " + newName.toStdString());
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(newName.constData(), finalName.constData()) != 0)
        Fail("cannot finish " + newName.toStdString());
}

// The other baseline of LoadAll: read() calls straight into a fresh buffer of the file's size.
std::unique_ptr<char[]> PosixRead(const QString& path, qint64& size) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail("cannot open " + path.toStdString());
    size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer.get() + done, static_cast<std::size_t>(size - done));
        if (n <= 0)
            Fail("cannot read " + path.toStdString());
        done += n;
    }
    ::close(fd);
    return buffer;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        Fail("cannot open " + path.toStdString());
    return f.readAll();
}

struct Counts {
    long long rows = 0, feeRows = 0, contentRows = 0;
    bool operator==(const Counts&) const = default;
};

Counts CountRows(const TRVDataBase& db) {
    Counts c;
    for (const TableDef& t : Tables()) {
        const TDataList* list = db.List(t.id);
        c.rows += list->Count();
        if (const TFBFXDataList* boq = db.Boq(t.id))
            for (int i = 0; i < boq->Count(); ++i) {
                c.feeRows += boq->Row(i)->DEQFList().Count();
                c.contentRows += boq->Row(i)->DEHLList().Count();
            }
    }
    return c;
}

// ---- child processes: one phase each, so that one phase's peak does not hide another's ----

int RunChild(const QString& phase, const QString& path) {
    TRVDataBase db(path);
    if (phase == QLatin1String("save"))
        db.LoadAll(); // a save needs the project in memory; its loading is not part of the save's peak
    else if (phase != QLatin1String("load"))
        Fail("unknown phase");
    const bool reset = ResetHighWaterMark();
    const long long before = StatusBytes("VmRSS");
    if (phase == QLatin1String("save"))
        db.SaveAll();
    else
        db.LoadAll();
    const long long peak = StatusBytes("VmHWM");
    std::printf("%lld %lld %d\n", before, peak, reset ? 1 : 0);
    return 0;
}

struct ChildPeak {
    long long before = 0, peak = 0;
    bool reset = false;
};

ChildPeak MeasureInChild(const char* self, const char* phase, const QString& path) {
    int fds[2];
    if (::pipe(fds) != 0)
        Fail("pipe");
    const QByteArray file = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid < 0)
        Fail("fork");
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(self, self, "--child", phase, "--file", file.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildPeak r;
    int reset = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(out.c_str(), "%lld %lld %d", &r.before, &r.peak, &reset) != 3)
        Fail(std::string("the ") + phase + " child failed");
    r.reset = reset != 0;
    return r;
}

QJsonObject Ratio(double value, double base, double target, const char* valueName, const char* baseName) {
    const double ratio = value / base;
    return QJsonObject{{QLatin1String(valueName), value},
                       {QLatin1String(baseName), base},
                       {QStringLiteral("ratio"), ratio},
                       {QStringLiteral("target"), target},
                       {QStringLiteral("met"), ratio <= target}};
}

QJsonObject MemoryFigure(const ChildPeak& p, qint64 fileBytes) {
    const double ratio = double(p.peak) / double(fileBytes);
    return QJsonObject{{QStringLiteral("peak_rss_bytes"), double(p.peak)},
                       {QStringLiteral("rss_before_phase_bytes"), double(p.before)},
                       {QStringLiteral("peak_over_file_size"), ratio},
                       {QStringLiteral("added_by_phase_over_file_size"), double(p.peak - p.before) / double(fileBytes)},
                       {QStringLiteral("high_water_mark_reset"), p.reset},
                       {QStringLiteral("target"), kMemoryRatioTarget},
                       {QStringLiteral("met"), ratio <= kMemoryRatioTarget}};
}

int Usage() {
    std::fprintf(stderr, "usage: bench_table_file [--boq-rows N] [--other-rows N] [--repetitions N] [--dir DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "bench_table_file",
                                  "bench_table_file [--repetitions N] [其他选项]\n"
                                  "基准测试：在生成的大工程上计时，结果以 JSON 输出到标准输出"))
        return 0;
    try {
        bench::LargeProjectShape shape;
        int repetitions = 7;
        QString dirBase = QDir::tempPath();
        QString childPhase, childFile;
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
            else if (a == "--child")
                childPhase = QString::fromLatin1(v);
            else if (a == "--file")
                childFile = QFile::decodeName(v);
            else
                return Usage();
        }
        if (!childPhase.isEmpty())
            return RunChild(childPhase, childFile);

        QDir().mkpath(dirBase);
        QTemporaryDir dir(dirBase + QStringLiteral("/ruvo-bench-XXXXXX"));
        if (!dir.isValid())
            Fail("cannot create a scratch folder in " + dirBase.toStdString());
        const QString path = dir.filePath(QStringLiteral("ATemp.dat"));
        const QString copyPath = dir.filePath(QStringLiteral("copy.dat"));

        TRVDataBase db(path);
        const double generateSeconds = Seconds([&] { bench::FillLargeProject(db, shape); });
        const Counts expected = CountRows(db);
        db.SaveAll(); // the file the loads read, and the old file that every timed save replaces
        const QByteArray image = ReadFile(path);
        const qint64 fileBytes = image.size();
        PlainWrite(image, copyPath); // so that every timed plain write replaces a file, as a save does

        // The four phases take turns, so that a slow spell of the disk falls on all of them.
        std::vector<double> save, write, load, read, posixRead;
        for (int r = -1; r < repetitions; ++r) {
            const auto keep = [r](std::vector<double>& v, double s) {
                if (r >= 0)
                    v.push_back(s);
            };
            keep(save, Seconds([&] { db.SaveAll(); }));
            keep(write, Seconds([&] { PlainWrite(image, copyPath); }));

            auto fresh = std::make_unique<TRVDataBase>(path);
            keep(load, Seconds([&] { fresh->LoadAll(); }));
            if (!(CountRows(*fresh) == expected))
                Fail("LoadAll did not read back the rows that were saved");
            fresh.reset();

            QByteArray bytes;
            keep(read, Seconds([&] { bytes = ReadFile(path); }));
            if (bytes.size() != fileBytes)
                Fail("the file changed size between saves");
            bytes.clear();
            bytes.squeeze();
            qint64 size = 0;
            std::unique_ptr<char[]> raw;
            keep(posixRead, Seconds([&] { raw = PosixRead(path, size); }));
            if (size != fileBytes)
                Fail("the file changed size between saves");
        }

        const ChildPeak loadPeak = MeasureInChild("/proc/self/exe", "load", path);
        const ChildPeak savePeak = MeasureInChild("/proc/self/exe", "save", path);

        const QJsonObject saveFig = Ratio(Median(save), Median(write), kTimeRatioTarget, "save_all_median_s",
                                          "plain_write_fsync_rename_median_s");
        const QJsonObject loadFig = Ratio(Median(load), std::min(Median(read), Median(posixRead)), kTimeRatioTarget,
                                          "load_all_median_s", "read_file_median_s");
        const QJsonObject loadMem = MemoryFigure(loadPeak, fileBytes);
        const QJsonObject saveMem = MemoryFigure(savePeak, fileBytes);
        bool allMet = true;
        for (const QJsonObject* o : {&saveFig, &loadFig, &loadMem, &saveMem})
            allMet = allMet && o->value(QStringLiteral("met")).toBool();

        QJsonObject saveOut = saveFig;
        saveOut.insert(QStringLiteral("save_all_s"), ToJson(save));
        saveOut.insert(QStringLiteral("plain_write_fsync_rename_s"), ToJson(write));
        QJsonObject loadOut = loadFig;
        loadOut.insert(QStringLiteral("load_all_s"), ToJson(load));
        loadOut.insert(QStringLiteral("qfile_read_all_s"), ToJson(read));
        loadOut.insert(QStringLiteral("posix_read_s"), ToJson(posixRead));

        const QJsonObject result{
            {QStringLiteral("benchmark"), QStringLiteral("table_file")},
            {QStringLiteral("project"),
             QJsonObject{{QStringLiteral("boq_rows"), shape.boqRows},
                         {QStringLiteral("content_rows_per_boq"), shape.contentRowsPerBoq},
                         {QStringLiteral("fee_rows_per_boq"), shape.feeRowsPerBoq},
                         {QStringLiteral("other_rows_per_table"), shape.otherRowsPerTable},
                         {QStringLiteral("rows_in_lists"), double(expected.rows)},
                         {QStringLiteral("fee_rows"), double(expected.feeRows)},
                         {QStringLiteral("content_rows"), double(expected.contentRows)},
                         {QStringLiteral("file_bytes"), double(fileBytes)},
                         {QStringLiteral("generate_s"), generateSeconds}}},
            {QStringLiteral("repetitions"), repetitions},
            {QStringLiteral("save_all"), saveOut},
            {QStringLiteral("load_all"), loadOut},
            {QStringLiteral("memory"), QJsonObject{{QStringLiteral("load_all"), loadMem},
                                                   {QStringLiteral("save_all"), saveMem}}},
            {QStringLiteral("all_targets_met"), allMet},
        };
        const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Indented);
        std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
        return 0;
    } catch (const Error& e) {
        std::fprintf(stderr, "bench_table_file: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_table_file: %s\n", e.what());
    }
    return 1;
}
