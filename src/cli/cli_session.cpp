/*
 * Opens projects for the commands that need one, and turns trouble with the file, the password or
 * the role into the matching ending. OpenProjectSession puts the password into the interaction
 * before it builds the session, because a refused password comes back through ShowInfo, which sets
 * passwordRefused. FailOpen reads that flag to choose between a usage error and a plain error. The
 * session context holds the interaction by pointer, so the caller's object must outlive the
 * session. RequireProjectPassword reaches similar verdicts from raw bytes, without a session.
 */
#include "cli_session.h"

#include "error.h"
#include "program_folder.h"
#include "project_info.h"

#include <QFileInfo>

namespace ruvo::cli {
namespace {

const QString kWrongPassword = QStringLiteral("请输入正确的密码！");
const QString kMissingPassword = QStringLiteral("需要工程密码：--password 或 RUVO_PROJECT_PASSWORD");

} // namespace

void CliInteraction::ShowInfo(const QString& text, const QString& caption) {
    TScriptedInteraction::ShowInfo(text, caption);
    // Recognised by its exact text: a message that differs from this constant by one character
    // leaves passwordRefused false, and FailOpen then gives the general error.
    if (text == kWrongPassword) {
        passwordRefused = true;
        // Without a password the command ends with a usage error that says so instead.
        if (!passwordGiven)
            return;
    }
    Err(caption + QStringLiteral("：") + text);
}

QString PasswordOption(const Args& a) {
    if (a.options.contains(QStringLiteral("password")))
        return a.Option(QStringLiteral("password"));
    return QString::fromLocal8Bit(qgetenv("RUVO_PROJECT_PASSWORD"));
}

bool PasswordGiven(const Args& a) {
    // An empty --password counts as given and hides the variable, while a variable that is set but
    // empty counts as missing.
    return a.options.contains(QStringLiteral("password")) || !qEnvironmentVariableIsEmpty("RUVO_PROJECT_PASSWORD");
}

void TakePassword(const Args& a, CliInteraction& ui) {
    ui.password = PasswordOption(a);
    ui.passwordGiven = PasswordGiven(a);
}

void FailOpen(const CliInteraction& ui, const QString& path, const QString& hint) {
    if (ui.passwordRefused && !ui.passwordGiven)
        throw UsageError{kMissingPassword + hint};
    if (ui.passwordRefused)
        throw Error(QStringLiteral("无法打开工程“%1”：密码不正确").arg(path));
    throw Error(QStringLiteral("无法打开工程“%1”").arg(path));
}

bool RequireProjectPassword(const Args& a, const QByteArray& arr, const QString& path, bool mayLack) {
    if (arr.isEmpty())
        return true;
    QString why;
    const auto info = DecodeProjectInfo(arr, &why);
    if (!info)
        throw Error(QStringLiteral("无法读取工程“%1”的工程信息：%2").arg(path, why));
    // The comparison comes first, so a missing password is reported just when the empty text did
    // not match.
    if (PasswordMatches(info->ProjectPassword, PasswordOption(a)))
        return true;
    if (!PasswordGiven(a)) {
        if (mayLack)
            return false;
        throw UsageError{kMissingPassword};
    }
    throw Error(QStringLiteral("工程“%1”：%2").arg(path, kWrongPassword));
}

bool TenderRole(const Args& a, const TStartup& startup) {
    if (!a.options.contains(QStringLiteral("role")))
        return startup.setInfo.IsTender;
    const QString role = a.Option(QStringLiteral("role"));
    // An option that is present but empty also ends here; only its absence falls back to the
    // settings.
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

std::unique_ptr<TProjectSession> OpenProjectSession(const Args& a, CliInteraction& ui, const QString& path) {
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("文件“%1”不存在").arg(path));
    TakePassword(a, ui);
    auto session = MakeSession(a, ui);
    if (!session->Open(path))
        FailOpen(ui, path);
    return session;
}

std::unique_ptr<TProjectSession> OpenSingleProject(const Args& a, CliInteraction& ui, const QString& path) {
    ui.answer = TButton::No;
    auto session = OpenProjectSession(a, ui, path);
    const int sprj = a.IntOption(QStringLiteral("sprj"), 0);
    // Checked once the project is open, since its count is unknown before: with 3 single projects
    // 0 to 2 pass, and 3 closes the session before the error.
    if (sprj < 0 || sprj >= static_cast<int>(session->SingleProjects().size())) {
        session->Close(false);
        throw Error(QStringLiteral("工程中没有第 %1 个单项工程").arg(sprj));
    }
    session->SwitchSingleProject(sprj);
    return session;
}

} // namespace ruvo::cli
