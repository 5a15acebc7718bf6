// ruvo-cli: batch use of the project core by tendering platforms and tests.

#include "atomic_file.h"
#include "cli.h"
#include "error.h"
#include "program_folder.h"
#include "scratch_files.h"

#include <QCoreApplication>
#include <QDir>
#include <exception>

using namespace ruvo;
using namespace ruvo::cli;

namespace {

void PrintUsage(const QList<Command>& commands) {
    QString text = QStringLiteral("用法: ruvo-cli [--home 程序目录] 命令 [参数...]\n"
                                  "       ruvo-cli --version\n\n命令:\n");
    for (const Command& c : commands)
        text += QStringLiteral("  %1\n").arg(QString::fromUtf8(c.synopsis));
    Err(text);
}

} // namespace

int main(int argc, char** argv) {
    const auto app = MakeCliApplication(argc, argv);
    // What runs that were killed left behind goes first.
    SweepStaleScratch();
    QStringList args = app->arguments().mid(1);

    QList<Command> commands;
    AddInspectCommands(commands);
    AddArchiveCommands(commands);
    AddTenderCommands(commands);
    AddProjectCommands(commands);
    AddCheckCommands(commands);
    AddReportCommands(commands);
    AddImportCommands(commands);
    AddBurnCommands(commands);

    // Options that come before the subcommand.
    while (!args.isEmpty() && args.front().startsWith(QStringLiteral("--"))) {
        const QString opt = args.takeFirst();
        if (opt == u"--version") {
            Out(QStringLiteral("ruvo-cli %1\n").arg(QStringLiteral(RUVO_VERSION)));
            return Ok;
        }
        if (opt == u"--help") {
            PrintUsage(commands);
            return Ok;
        }
        if (opt == u"--home" && !args.isEmpty()) {
            const QString home = QDir(args.takeFirst()).absolutePath();
            qputenv("RUVO_HOME", QFile::encodeName(home));
            continue;
        }
        Err(QStringLiteral("未知选项 %1").arg(opt));
        PrintUsage(commands);
        return Usage;
    }
    if (args.isEmpty()) {
        PrintUsage(commands);
        return Usage;
    }
    const QString name = args.takeFirst();
    for (const Command& c : commands) {
        if (name != QString::fromUtf8(c.name))
            continue;
        // Each run writes into a private folder of its own, gone when it ends (a killed run's is
        // swept at a later start): concurrent runs on one program folder never meet, and the program
        // folder is only read.
        const TScratchEntry state(QDir::tempPath() + QStringLiteral("/ruvo-cli-"), TScratchEntry::Folder);
        if (!state.isValid()) {
            Err(QStringLiteral("无法在“%1”中创建临时文件夹：%2").arg(QDir::tempPath(), SystemErrorText(state.error())));
            return Refused;
        }
        SetStateFolder(state.path());
        try {
            return c.run(args);
        } catch (const UsageError& e) {
            Err(e.message);
            Err(QStringLiteral("用法: ruvo-cli %1").arg(QString::fromUtf8(c.synopsis)));
            return Usage;
        } catch (const Error& e) {
            Err(e.Message());
            return Refused;
        } catch (const std::exception& e) {
            Err(QString::fromUtf8(e.what()));
            return Refused;
        }
    }
    Err(QStringLiteral("未知命令 %1").arg(name));
    PrintUsage(commands);
    return Usage;
}
