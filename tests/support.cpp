/*
 * Runs programs for tests, prepares the folders they work on and reads back what they leave.
 * Prepare() turns a RunOptions into QProcess settings for every process started here; RunProcess()
 * then waits for the end and yields a ProcessRun, from which the tool, ruvo-cli, workbook and PDF
 * helpers take their results. RunAndKillAt() has a wait loop of its own, because it must follow
 * inotify events while the process runs. Problems are reported as gtest failures, or as exceptions
 * in the scratch folder and byte helpers, so these functions belong inside a running test.
 */
#include "support.h"

#include <cstdio>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>
#include <stdexcept>

// Stands in the global namespace because gtest finds PrintTo through the namespace of the
// argument's type, and QString lives there.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace ruvo::test {

ScratchDir::ScratchDir() : dir_(QDir::tempPath() + QStringLiteral("/ruvo-test-XXXXXX")) {
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a scratch folder");
    // RUVO_TEST_KEEP=1 keeps the folders a test worked in, to look at what it wrote.
    if (qEnvironmentVariableIntValue("RUVO_TEST_KEEP") == 1) {
        dir_.setAutoRemove(false);
        std::fprintf(stderr, "scratch folder kept: %s\n", qPrintable(dir_.path()));
    }
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    // Throws instead of returning no bytes, so that an unreadable file can't pass for an empty
    // one.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    // The result can be ignored: if the parent folder could not be made, the open below fails and
    // throws.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QString DataFile(const QString& name) { return QStringLiteral(RUVO_TEST_DATA "/") + name; }

} // namespace ruvo::test

namespace ruvo::test {

namespace {

void Prepare(QProcess& p, const RunOptions& options) {
    if (!options.workDir.isEmpty())
        p.setWorkingDirectory(options.workDir);
    // A child inherits the test's environment by itself, so a copy is made only when something
    // changes. Names are removed before values are set: a name in both lists ends up with its
    // value from `env`. A test can therefore still hand ruvo-cli a QT_QPA_PLATFORM of its own,
    // though its runners unset that name.
    if (!options.env.isEmpty() || !options.unsetEnv.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : options.unsetEnv)
            env.remove(name);
        for (const auto& [name, value] : options.env)
            env.insert(name, value);
        p.setProcessEnvironment(env);
    }
    // A tool that reads its input finds it empty instead of waiting for it.
    p.setStandardInputFile(QProcess::nullDevice());
    // Output sent to a file never reaches QProcess, so ProcessRun::out stays empty for such a run.
    if (!options.outFile.isEmpty())
        p.setStandardOutputFile(options.outFile);
}

} // namespace

ProcessRun RunProcess(const QString& program, const QStringList& args, const RunOptions& options) {
    QProcess p;
    Prepare(p, options);
    p.start(program, args);
    ProcessRun r;
    // Also false when the program could not be started, so a missing executable is reported by the
    // same failure below.
    r.finished = p.waitForFinished(options.timeoutMs > 0 ? options.timeoutMs : 120000);
    if (!r.finished) {
        // The error text is taken before kill(), which would replace it with that of a crash. The
        // failure is not fatal: the function goes on and returns code −1 with the output read so
        // far.
        ADD_FAILURE() << program.toStdString() << " did not run to its end: " << p.errorString().toStdString();
        p.kill();
        p.waitForFinished();
    }
    r.code = r.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

BackgroundProcess::BackgroundProcess(const QString& program, const QStringList& args, const RunOptions& options)
    : process_(std::make_unique<QProcess>()) {
    Prepare(*process_, options);
    process_->start(program, args);
    // Here timeoutMs limits only the wait for the start, 30 seconds when it is 0. The process
    // itself may run for as long as the object lives.
    started_ = process_->waitForStarted(options.timeoutMs > 0 ? options.timeoutMs : 30000);
}

BackgroundProcess::~BackgroundProcess() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished();
    }
}

bool BackgroundProcess::running() const { return process_->state() == QProcess::Running; }

qint64 BackgroundProcess::pid() const { return process_ ? process_->processId() : 0; }

Tool RunTool(const QString& program, const QStringList& args, const RunOptions& options) {
    const ProcessRun r = RunProcess(program, args, options);
    return {r.code, r.text()};
}

bool CopyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    bool ok = QFileInfo(from).isDir();
    while (it.hasNext()) {
        const QString file = it.next();
        // The rest of the path keeps its leading slash: with `from` "/a/src", the file
        // "/a/src/x/y.txt" gives "/x/y.txt", which is appended to `to`. `from` is therefore given
        // without a trailing slash.
        const QString target = to + file.mid(from.size());
        // `ok` comes last so that a failure is remembered while the remaining files are still
        // copied. QFile::copy does not overwrite, so a target that already exists counts as a
        // failure.
        ok = QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(file, target) && ok;
    }
    return ok;
}

// ASSERT_TRUE leaves only this function, so a caller that must not go on after a failed copy has
// to check for the fatal failure itself. A `home` that already holds one of these files fails too,
// as QFile::copy does not overwrite.
void CopyShippedProgramFolder(const QString& home) {
    const QString shipped = QStringLiteral(RUVO_BIN_DIR);
    for (const char* folder : {"投标报表", "招标报表", "检查报表", "Rule", "RuleSpecial", "模板数据"}) {
        QDirIterator it(shipped + QLatin1Char('/') + QString::fromUtf8(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = home + from.mid(shipped.size());
            QDir().mkpath(QFileInfo(to).absolutePath());
            ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
        }
    }
    for (const char* file : {"Config.ini", "Setting.ini", "Version.ini", "PrjInfoConf.xml"})
        ASSERT_TRUE(QFile::copy(shipped + QLatin1Char('/') + QString::fromUtf8(file),
                                home + QLatin1Char('/') + QString::fromUtf8(file)))
            << file;
}

ProcessRun RunCliRaw(const QString& home, QStringList args, RunOptions options) {
    if (!home.isEmpty())
        args = QStringList{QStringLiteral("--home"), home} + args;
    // The tool picks the offscreen platform itself when there is no display.
    options.unsetEnv << QStringLiteral("QT_QPA_PLATFORM") << QStringLiteral("DISPLAY") << QStringLiteral("WAYLAND_DISPLAY");
    // Set here because RunProcess() would turn 0 into its own two minutes.
    if (options.timeoutMs == 0)
        options.timeoutMs = 300000;
    return RunProcess(QStringLiteral(RUVO_BIN_DIR "/ruvo-cli"), args, options);
}

CliRun RunCli(const QString& home, QStringList args, RunOptions options) {
    const ProcessRun r = RunCliRaw(home, std::move(args), std::move(options));
    return {r.code, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

QJsonObject ReadWorkbookBack(const QString& path) {
    const ProcessRun run = RunProcess(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json,sys,openpyxl\n"
                        "wb=openpyxl.load_workbook(sys.argv[1])\n"
                        "ws=wb.worksheets[0]\n"
                        "rows=[[[type(c.value).__name__, c.value] for c in r] for r in ws.iter_rows(max_col=ws.max_column)]\n"
                        "print(json.dumps({'sheets': wb.sheetnames, 'rows': rows}, ensure_ascii=False))\n"),
         path});
    // Not fatal: after a failed script the output is no JSON and the caller gets an empty object.
    // A cell value that json.dumps can't write, such as a datetime, ends the script with an error
    // and lands here.
    EXPECT_EQ(run.code, 0) << run.text().toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

QStringList PageTexts(const QString& pdf) {
    const Tool t = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    EXPECT_EQ(t.exitCode, 0) << t.out.toStdString();
    // "A\fB\f" splits into "A", "B" and an empty rest, which is dropped below. Only one entry is
    // removed, so a blank last page stays: "A\f\f" still gives two pages.
    QStringList pages = t.out.split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace ruvo::test

// --- Faults injected into a run ----------------------------------------------------------------

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ruvo::test {

KilledRun RunAndKillAt(const QString& program, const QStringList& args, const FileMoment& moment,
                       const RunOptions& options) {
    KilledRun result;
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) {
        ADD_FAILURE() << "inotify is not available";
        return result;
    }
    // A recursive watch needs the appearing events even when the moment is a vanishing one, since
    // new folders are found through them. That is why each event is checked again against
    // moment.event below.
    const uint32_t mask = (moment.event == FileMoment::Appears ? IN_CREATE | IN_MOVED_TO : IN_DELETE | IN_MOVED_FROM) |
                          (moment.recursive ? IN_CREATE | IN_MOVED_TO : 0);
    QHash<int, QString> watched;
    // An event carries only a watch descriptor and a bare name, so `watched` maps the descriptor
    // back to its folder. The first folder is added before the process starts, so that its
    // earliest files are not missed.
    auto watch = [&](const QString& folder) {
        const int wd = inotify_add_watch(fd, QFile::encodeName(folder).constData(), mask | IN_ONLYDIR);
        if (wd >= 0)
            watched.insert(wd, folder);
        return wd >= 0;
    };
    if (!watch(moment.folder)) {
        ADD_FAILURE() << "cannot watch " << moment.folder.toStdString();
        ::close(fd);
        return result;
    }
    // The expression is anchored and sees the name without its folder: "*.tmp" matches "a.tmp" but
    // not "a.tmp.bak".
    const QRegularExpression name(QRegularExpression::wildcardToRegularExpression(moment.pattern));
    int seen = 0;

    QProcess p;
    Prepare(p, options);
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        ::close(fd);
        return result;
    }
    // Read once while the process runs, because processId() becomes 0 after its end, and ::kill
    // with 0 would signal the test's own process group.
    const qint64 pid = p.processId();
    QElapsedTimer clock;
    clock.start();
    const int timeout = options.timeoutMs > 0 ? options.timeoutMs : 300000;
    // Aligned because the raw bytes are read in place as inotify_event.
    alignas(inotify_event) char buffer[64 * 1024];
    while (p.state() != QProcess::NotRunning && !result.killed && clock.elapsed() < timeout) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 5) > 0) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n && !result.killed;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in length: a 16-byte header plus `len` bytes of padded name, so a
                // `len` of 16 puts the next record at 32. A failed read gives −1 and the loop is
                // not entered.
                at += ssize_t(sizeof(inotify_event) + e->len);
                const QString file = e->len ? QFile::decodeName(e->name) : QString();
                const bool appeared = e->mask & (IN_CREATE | IN_MOVED_TO);
                if (moment.recursive && appeared && (e->mask & IN_ISDIR))
                    watch(watched.value(e->wd) + QLatin1Char('/') + file);
                const bool wanted = moment.event == FileMoment::Appears ? appeared : bool(e->mask & (IN_DELETE | IN_MOVED_FROM));
                // `seen` counts matches only. With skip = 2 the first two compare 0 and 1 against
                // 2 and pass; the third compares 2 and kills the process.
                if (wanted && name.match(file).hasMatch() && seen++ >= moment.skip) {
                    ::kill(pid_t(pid), SIGKILL);
                    result.killed = true;
                }
            }
        }
        // No event loop runs here, so this call lets QProcess notice the exit; without it state()
        // would stay at Running.
        p.waitForFinished(0);
    }
    ::close(fd);
    // waitForFinished answers false for a process the loop has already seen end.
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(timeout)) {
        ADD_FAILURE() << program.toStdString() << " did not run to its end";
        p.kill();
        p.waitForFinished();
    }
    result.run.finished = true;
    // SIGKILL counts as a crash exit, so a run killed at its moment has code −1.
    result.run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    result.run.out = p.readAllStandardOutput();
    result.run.err = p.readAllStandardError();
    return result;
}

KilledRun RunCliAndKillAt(const QString& home, QStringList args, const FileMoment& moment, RunOptions options) {
    if (!home.isEmpty())
        args = QStringList{QStringLiteral("--home"), home} + args;
    // The timeout is left alone, as RunAndKillAt() already takes five minutes for 0.
    options.unsetEnv << QStringLiteral("QT_QPA_PLATFORM") << QStringLiteral("DISPLAY") << QStringLiteral("WAYLAND_DISPLAY");
    return RunAndKillAt(QStringLiteral(RUVO_BIN_DIR "/ruvo-cli"), args, moment, options);
}

TinyDisk::TinyDisk(const QString& folder, qint64 bytes) : folder_(folder) {
    QDir().mkpath(folder);
    if (::geteuid() != 0) {
        why_ = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    const ProcessRun r = RunProcess(QStringLiteral("mount"),
                                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                     QStringLiteral("size=%1").arg(bytes), QStringLiteral("tmpfs"), folder},
                                    {.timeoutMs = 30000});
    mounted_ = r.code == 0;
    if (!mounted_)
        why_ = QString::fromLocal8Bit(r.err);
}

TinyDisk::~TinyDisk() {
    // Lazy, so the folder is detached even while something still has a file open on it.
    if (mounted_)
        RunProcess(QStringLiteral("umount"), {QStringLiteral("-l"), folder_}, {.timeoutMs = 30000});
}

qint64 TinyDisk::freeBytes() const {
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(folder_).constData(), &vfs) != 0)
        return -1;
    // f_bavail counts blocks of f_frsize bytes: 100 blocks of 4096 are 409600 bytes.
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

void TinyDisk::FillLeaving(qint64 leave) {
    QFile f(folder_ + QStringLiteral("/filler"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    const QByteArray block(4096, 'f');
    // Each block is flushed, or freeBytes() would not see it yet. With 20480 bytes free and leave
    // = 8192, two blocks bring it to 12288, where the loop stops, and the rest of 4096 reaches
    // 8192. When less than `leave` is free already, nothing is written.
    while (freeBytes() > leave + block.size())
        if (f.write(block) != block.size() || !f.flush())
            break;
    const QByteArray rest(int(std::max<qint64>(0, freeBytes() - leave)), 'f');
    f.write(rest);
    f.flush();
}

QStringList TreeOf(const QString& folder) {
    QStringList entries;
    // System adds broken links and special files to the list. Links to folders are listed but not
    // entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting is what makes two trees comparable.
    entries.sort();
    return entries;
}

} // namespace ruvo::test
