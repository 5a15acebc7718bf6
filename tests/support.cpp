#include "support.h"

#include <cstdio>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <stdexcept>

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
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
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
    if (!options.outFile.isEmpty())
        p.setStandardOutputFile(options.outFile);
}

} // namespace

ProcessRun RunProcess(const QString& program, const QStringList& args, const RunOptions& options) {
    QProcess p;
    Prepare(p, options);
    p.start(program, args);
    ProcessRun r;
    r.finished = p.waitForFinished(options.timeoutMs > 0 ? options.timeoutMs : 120000);
    if (!r.finished) {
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
    started_ = process_->waitForStarted(options.timeoutMs > 0 ? options.timeoutMs : 30000);
}

BackgroundProcess::~BackgroundProcess() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished();
    }
}

bool BackgroundProcess::running() const { return process_->state() == QProcess::Running; }

Tool RunTool(const QString& program, const QStringList& args, const RunOptions& options) {
    const ProcessRun r = RunProcess(program, args, options);
    return {r.code, r.text()};
}

bool CopyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    bool ok = QFileInfo(from).isDir();
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        ok = QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(file, target) && ok;
    }
    return ok;
}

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
    if (options.timeoutMs == 0)
        options.timeoutMs = 300000;
    return RunProcess(QStringLiteral(RUVO_BIN_DIR "/ruvo-cli"), args, options);
}

CliRun RunCli(const QString& home, QStringList args, RunOptions options) {
    const ProcessRun r = RunCliRaw(home, std::move(args), std::move(options));
    return {r.code, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

QStringList PageTexts(const QString& pdf) {
    const Tool t = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    EXPECT_EQ(t.exitCode, 0) << t.out.toStdString();
    QStringList pages = t.out.split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace ruvo::test
