// ruvo-cli: batch use of the project core by tendering platforms and tests.

#include "atomic_file.h"
#include "cli.h"
#include "cli_help.h"
#include "error.h"
#include "program_folder.h"
#include "scratch_files.h"

#include <QCoreApplication>
#include <QDir>
#include <exception>

using namespace ruvo;
using namespace ruvo::cli;

namespace {

void PrintUsage(const QList<Command>& commands) { Err(ToolHelp(commands)); }

const Command* Find(const QList<Command>& commands, const QString& name) {
    for (const Command& c : commands)
        if (name == QString::fromUtf8(c.name))
            return &c;
    return nullptr;
}

// Qt's own notes (a missing XDG_RUNTIME_DIR, font lookups) are no message for the user of the tool,
// and would mix English into its Chinese messages: only critical ones pass, unless Qt's logging
// rules are set.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg || !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        Err(text);
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(QtMessages);
    const auto app = MakeCliApplication(argc, argv);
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
    AddOnlineCommands(commands);
    AddRevisionCommands(commands);
    AddExcelCommands(commands);

    // Options that come before the subcommand.
    while (!args.isEmpty() && args.front().startsWith(QStringLiteral("--"))) {
        const QString opt = args.takeFirst();
        if (opt == u"--version") {
            Out(QStringLiteral("ruvo-cli %1\n").arg(QStringLiteral(RUVO_VERSION)));
            return Ok;
        }
        if (opt == u"--help") {
            Out(ToolHelp(commands));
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
    if (name == u"help") {
        if (args.isEmpty()) {
            Out(ToolHelp(commands));
            return Ok;
        }
        if (const Command* c = Find(commands, args.front())) {
            Out(CommandHelp(*c));
            return Ok;
        }
        Err(QStringLiteral("未知命令 %1").arg(args.front()));
        PrintUsage(commands);
        return Usage;
    }
    if (const Command* c = Find(commands, name); c && AsksForHelp(args)) {
        Out(CommandHelp(*c));
        return Ok;
    }
    for (const Command& c : commands) {
        if (name != QString::fromUtf8(c.name))
            continue;
        // What runs that were killed left behind goes first (not for --help or --version, which change nothing).
        SweepStaleScratch();
        // Each run writes into a private folder of its own, gone when it ends (a killed run's is
        // swept at a later start): concurrent runs on one program folder never meet, and the program
        // folder is only read.
        const TScratchEntry state(QDir::tempPath() + QStringLiteral("/ruvo-cli-"), TScratchEntry::Folder);
        if (!state.isValid()) {
            Err(QStringLiteral("无法在“%1”中创建临时文件夹：%2").arg(QDir::tempPath(), SystemErrorText(state.error())));
            return Refused;
        }
        SetStateFolder(state.path());
        // Nothing reads the private folder once the run ends: what is written there is not synced.
        SetUnsyncedFolder(state.path());
        try {
            const int said = ErrorLines();
            const int code = c.run(args);
            // A refusal always says something, even where the core had nothing to add.
            if (code == Refused && ErrorLines() == said)
                Err(QStringLiteral("命令 %1 未能完成").arg(name));
            return code;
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
