#include "support.h"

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

Tool RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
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
    for (const char* folder : {"投标报表", "招标报表", "检查报表", "Rule", "RuleSpecial"}) {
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

CliRun RunCli(const QString& home, QStringList args) {
    args.prepend(home);
    args.prepend(QStringLiteral("--home"));
    QProcess p;
    // The tool picks the offscreen platform itself when there is no display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(RUVO_BIN_DIR "/ruvo-cli"), args);
    EXPECT_TRUE(p.waitForFinished(300000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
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
