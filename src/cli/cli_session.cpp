#include "cli_session.h"

#include "program_folder.h"

namespace ruvo::cli {

void CliInteraction::ShowInfo(const QString& text, const QString& caption) {
    TScriptedInteraction::ShowInfo(text, caption);
    Err(caption + QStringLiteral("：") + text);
}

QString PasswordOption(const Args& a) {
    if (a.options.contains(QStringLiteral("password")))
        return a.Option(QStringLiteral("password"));
    return QString::fromLocal8Bit(qgetenv("RUVO_PROJECT_PASSWORD"));
}

bool TenderRole(const Args& a, const TStartup& startup) {
    if (!a.options.contains(QStringLiteral("role")))
        return startup.setInfo.IsTender;
    const QString role = a.Option(QStringLiteral("role"));
    if (role != u"tender" && role != u"bid")
        throw UsageError{QStringLiteral("--role 只能是 tender 或 bid")};
    return role == u"tender";
}

std::unique_ptr<TProjectSession> MakeSession(const Args& a, CliInteraction& ui) {
    const TStartup startup = StartUp(QStringLiteral("RUVO"));
    TSessionContext ctx;
    ctx.programFolder = ProgramFolder();
    ctx.stateFolder = StateFolder();
    ctx.isTender = TenderRole(a, startup);
    ctx.switches = startup.switches;
    ctx.ui = &ui;
    return std::make_unique<TProjectSession>(ctx);
}

} // namespace ruvo::cli
