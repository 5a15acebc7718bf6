// check: the computational or normative check of a project, every part as the check window runs it.

#include "check_manager.h"
#include "check_results.h"
#include "cli_session.h"
#include "error.h"
#include "json_dump.h"

#include <QFileInfo>
#include <map>

namespace ruvo::cli {
namespace {

// Opens the project, checks all of it, closes it and then reports from the result registry.
// Trouble with opening throws, an unfinished check returns Refused without a report, and findings
// lead to exit code 3 just when --fail-on asks for it.
int Check(const QStringList& argv) {
    const Args a = ParseArgs(argv,
                             {QStringLiteral("kind"), QStringLiteral("sprj"), QStringLiteral("fail-on"),
                              QStringLiteral("role"), QStringLiteral("password")},
                             {QStringLiteral("json")});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个工程文件")};
    const QString kindText = a.Option(QStringLiteral("kind"));
    if (kindText != u"computational" && kindText != u"normative")
        throw UsageError{QStringLiteral("--kind 只能是 computational 或 normative")};
    const int kind = kindText == u"computational" ? ComputationalCheck : NormativeCheck;
    const QString failOn = a.Option(QStringLiteral("fail-on"));
    if (!failOn.isEmpty() && failOn != u"must-fix" && failOn != u"any")
        throw UsageError{QStringLiteral("--fail-on 只能是 must-fix 或 any")};
    // -1 stands for all parts. The value narrows the report and not the check, which still gets
    // the whole project.
    const int onlyPart = a.options.contains(QStringLiteral("sprj")) ? a.IntOption(QStringLiteral("sprj"), 0) : -1;
    const QString path = QFileInfo(a.positional.front()).absoluteFilePath();

    CliInteraction ui;
    // Set before opening, so that a question raised while the project loads already has its
    // answer.
    ui.answer = TButton::No;
    const auto session = OpenProjectSession(a, ui, path);
    if (onlyPart >= static_cast<int>(session->SingleProjects().size())) {
        session->Close(false);
        throw Error(QStringLiteral("工程中没有第 %1 个单项工程").arg(onlyPart));
    }
    session->CommitEdits(true);

    ICheckManger& manager = CheckMgr();
    manager.SetEnvironment(CheckEnvironmentOf(session->Context()));
    const bool completed = CheckProjectParts(manager, kind, &session->ProjectData(), {}, session.get(),
                                             &session->SingleProjects());
    // The findings are read from CheckResults below and not from the session, so it can be closed
    // here on both outcomes.
    session->Close(false);
    if (!completed)
        return Refused;

    // Findings by part and, within a part, by table.
    bool any = false, mustFix = false;
    // Both forms are built in one pass and one of them is printed at the end, so a new field has
    // to be added to each.
    QByteArray json;
    JsonWriter w(json);
    QString text;
    w.BeginArray();
    const TCheckResultsRegistry& parts = CheckResults();
    for (std::size_t p = 0; p < parts.size(); ++p) {
        // Entry 0 is the whole project; entry i the single project i - 1.
        if (onlyPart >= 0 && static_cast<int>(p) != onlyPart + 1)
            continue;
        const TCheckResultsEntry& part = parts[p];
        // The map sorts the tables by name and borrows the findings from the registry, so no check
        // may run again while these pointers are in use.
        std::map<QString, std::vector<const TCheckResult*>> byTable;
        for (const TModuleResult& f : part.findings) {
            byTable[f.module].push_back(f.result.get());
            // Set after the part filter, so with --sprj the exit code ignores findings in other
            // parts.
            any = true;
            mustFix |= f.result->MustRepear;
        }
        w.BeginObject();
        w.Key(QStringLiteral("part"));
        w.Value(part.title);
        w.Key(QStringLiteral("tables"));
        w.BeginObject();
        text += QStringLiteral("[%1] %2 条\n").arg(part.title).arg(part.findings.size());
        for (const auto& [table, findings] : byTable) {
            w.Key(table);
            w.BeginArray();
            text += QStringLiteral("  %1\n").arg(table);
            for (const TCheckResult* r : findings) {
                w.BeginObject();
                for (const auto& [key, value] :
                     {std::pair{"checkType", r->CheckType}, std::pair{"code", r->Code}, std::pair{"name", r->Name},
                      std::pair{"value", r->Value}, std::pair{"calValue", r->CalValue}, std::pair{"uid", r->TableId}}) {
                    w.Key(QString::fromLatin1(key));
                    w.Value(value);
                }
                w.Key(QStringLiteral("row"));
                w.Value(qint64(r->RowId));
                w.Key(QStringLiteral("mustFix"));
                w.Value(r->MustRepear);
                w.EndObject();
                // The row number is filled in first and the texts then in a single call, so a
                // value that itself holds a percent sign and a digit is not taken for a
                // placeholder. RowId is printed as stored, with no 1 added.
                text += QStringLiteral("    第%1行 %2 %3  %4  值 %5  应为 %6%7\n")
                            .arg(r->RowId)
                            .arg(r->Code, r->Name, r->CheckType, r->Value, r->CalValue,
                                 r->MustRepear ? QStringLiteral("  必须修改") : QString());
            }
            w.EndArray();
        }
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    json += '\n';
    Out(a.Flag(QStringLiteral("json")) ? json : text.toUtf8());
    // The report is already out; the findings decide just the exit code. A single finding that
    // need not be fixed gives 3 under any and Ok under must-fix.
    if ((failOn == u"any" && any) || (failOn == u"must-fix" && mustFix))
        return 3;
    return Ok;
}

} // namespace

void AddCheckCommands(QList<Command>& commands) {
    commands.push_back({"check",
                        "check P.RD --kind computational|normative [--sprj N] [--role tender|bid] [--password 密码] "
                        "[--fail-on must-fix|any] [--json]",
                        Check});
}

} // namespace ruvo::cli
