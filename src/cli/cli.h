#pragma once
// The command-line tool: one function per subcommand over the window-free core.

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QCoreApplication>
#include <functional>
#include <memory>

namespace ruvo::cli {

enum ExitCode { Ok = 0, Refused = 1, Usage = 2 };

// A usage error: the tool prints the message and the usage and exits with 2.
struct UsageError {
    QString message;
};

struct Args {
    QStringList positional;
    QMap<QString, QString> options; // --name value
    QSet<QString> flags;            // --name
    QMap<QString, QStringList> lists; // every value of an option, in order, for options that repeat

    QString Option(const QString& name, const QString& fallback = {}) const { return options.value(name, fallback); }
    bool Flag(const QString& name) const { return flags.contains(name); }
    int IntOption(const QString& name, int fallback) const;
    QStringList Options(const QString& name) const { return lists.value(name); }
};

// Splits argv after the subcommand; options not in the lists are usage errors. A one-letter option
// may also be written with one dash ("-o FILE").
Args ParseArgs(const QStringList& argv, const QStringList& valueOptions, const QStringList& flagOptions);

void Out(const QByteArray& utf8);
void Out(const QString& text);
void Err(const QString& text);
// How many messages went to stderr so far.
int ErrorLines();

struct Command {
    const char* name;
    const char* synopsis;
    std::function<int(const QStringList& argv)> run;
};

// Subcommands by group.
void AddInspectCommands(QList<Command>& commands);
void AddArchiveCommands(QList<Command>& commands);
void AddTenderCommands(QList<Command>& commands);
void AddProjectCommands(QList<Command>& commands);
void AddCheckCommands(QList<Command>& commands);
void AddReportCommands(QList<Command>& commands);
void AddImportCommands(QList<Command>& commands);
void AddBurnCommands(QList<Command>& commands);
void AddOnlineCommands(QList<Command>& commands);
void AddRevisionCommands(QList<Command>& commands);
void AddExcelCommands(QList<Command>& commands);

// The application of a run: a GUI one (offscreen without a display) for the commands that render reports.
std::unique_ptr<QCoreApplication> MakeCliApplication(int& argc, char** argv);

} // namespace ruvo::cli
