// online: the enterprise platform's services for scripts: login, the enterprise's aptitudes and its
// project managers, at the places Setting.ini of the program folder names. The password comes from an
// environment variable, never from the command line, where every user of the machine could read it.

#include "cli.h"
#include "error.h"
#include "online_client.h"
#include "program_folder.h"
#include "settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {
namespace {

// Name of the environment variable read when --password-env is not given. The option carries
// another variable's name, so the secret itself stays off the command line either way.
const char* const kDefaultPasswordVariable = "RUVO_ONLINE_PASSWORD";

// A JSON document needs an array or an object at its root, so the value is unpacked into one of
// the two. A value that is neither would print as an empty object.
void Print(const QJsonValue& value) {
    Out((value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject()))
            .toJson(QJsonDocument::Indented));
}

// Logs in as the program does before each list; throws with the program's message when refused.
void LoginOrThrow(TOnlineClient& client, const QString& user, const QString& passwordVariable) {
    // An unset variable and one holding only blanks both end up empty here, and the login stops
    // before any request is made.
    QString password = qEnvironmentVariable(passwordVariable.toLocal8Bit().constData()).trimmed();
    if (password.isEmpty())
        throw Error(QStringLiteral("密码不能为空！（请在环境变量 %1 中给出企业库密码）").arg(passwordVariable));
    // The call object stays in this local while its answer is read below.
    std::unique_ptr<TOnlineCall> call = client.Login(user, password);
    password.fill(u'\0');
    const TOnlineAnswer& a = WaitForAnswer(*call);
    if (!a.Ok())
        throw Error(QStringLiteral("登陆企业库失败！") + a.error);
    // Login accepts exactly "1". An empty or unexpected status counts as a refusal, and the
    // service's own message is preferred over the general one.
    if (a.service.Status != u"1")
        throw Error(a.service.Message.isEmpty() ? QStringLiteral("登陆企业库失败！") : a.service.Message);
}

// Waits for a list request and turns both kinds of failure into an Error: a call that did not
// succeed, and a service that refused. The result is a reference, so the callers hold the call in
// a local for as long as they read the lists.
const TOnlineAnswer& ListOrThrow(TOnlineCall& call, const QString& what) {
    const TOnlineAnswer& a = WaitForAnswer(call);
    if (!a.Ok())
        throw Error(QStringLiteral("获取%1失败！").arg(what) + a.error);
    // Unlike login, only "0" is a refusal here; a list answer with an empty status passes.
    if (a.service.Status == u"0")
        throw Error(a.service.Message.isEmpty() ? QStringLiteral("获取%1失败！").arg(what) : a.service.Message);
    return a;
}

// Checks the operation and the user name before the client exists, so a mistyped command costs no
// request. Bad usage throws UsageError, which main answers with the synopsis, while service
// failures throw Error.
int Online(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("user"), QStringLiteral("password-env")},
                             {QStringLiteral("json"), QStringLiteral("check")});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个操作：login、aptitudes 或 managers")};
    const QString op = a.positional.front();
    if (op != u"login" && op != u"aptitudes" && op != u"managers")
        throw UsageError{QStringLiteral("未知操作 %1（只能是 login、aptitudes 或 managers）").arg(op)};
    const QString user = a.Option(QStringLiteral("user")).trimmed();
    if (user.isEmpty())
        throw UsageError{QStringLiteral("用户名不能为空！（--user）")};
    const bool json = a.Flag(QStringLiteral("json"));

    // The login and the list requests that follow go through this same client.
    TOnlineClient client(TOnlineSettings::From(LoadSwitches(ProgramFolder())));
    LoginOrThrow(client, user, a.Option(QStringLiteral("password-env"), QString::fromLatin1(kDefaultPasswordVariable)));
    if (op == u"login") {
        if (json)
            Print(QJsonObject{{QStringLiteral("user"), user}, {QStringLiteral("status"), QStringLiteral("1")}});
        else
            Out(QStringLiteral("登陆成功：%1\n").arg(user));
        return Ok;
    }

    if (op == u"aptitudes") {
        const auto call = client.GetEnterAptitudeList(user);
        const TOnlineAnswer& answer = ListOrThrow(*call, QStringLiteral("企业资质"));
        if (json) {
            Print(QJsonArray::fromStringList(answer.service.Aptitudes));
        } else {
            int n = 0;
            for (const QString& name : answer.service.Aptitudes)
                Out(QStringLiteral("%1\t%2\n").arg(++n).arg(name));
        }
        return Ok;
    }

    const auto call = client.GetProjectManagerListByUsername(user, 0);
    const TOnlineAnswer& answer = ListOrThrow(*call, QStringLiteral("项目经理信息"));
    QJsonArray rows;
    // Counts text lines only; with --json it stays 0.
    int n = 0;
    for (const TManager& m : answer.service.Managers) {
        QJsonObject row{{QStringLiteral("name"), m.Name},
                        {QStringLiteral("idNo"), m.IDNo},
                        {QStringLiteral("aptitudes"), QJsonArray::fromStringList(m.Aptitudes)}};
        QString busy;
        // With --check each manager costs one more request, made in turn. The first failure ends
        // the command: text rows already printed stay, whereas JSON is printed only after the loop
        // and so does not appear at all.
        if (a.Flag(QStringLiteral("check"))) {
            const auto check = client.getPersonSignInfo(m.IDNo);
            const TOnlineAnswer& c = WaitForAnswer(*check);
            if (!c.Ok())
                throw Error(QStringLiteral("查询项目经理在建工程失败！") + c.error);
            row.insert(QStringLiteral("underConstruction"), c.underConstruction);
            // The tab belongs to this value, so that without --check a text row ends after the
            // aptitudes with no empty fifth column. The JSON key is likewise missing without
            // --check, rather than false.
            busy = c.underConstruction ? QStringLiteral("\t有在建工程") : QStringLiteral("\t无在建工程");
        }
        rows.append(row);
        if (!json)
            Out(QStringLiteral("%1\t%2\t%3\t%4%5\n")
                    .arg(++n)
                    .arg(m.Name, m.IDNo, m.Aptitudes.join(QStringLiteral("、")), busy));
    }
    if (json)
        Print(rows);
    return Ok;
}

} // namespace

void AddOnlineCommands(QList<Command>& commands) {
    commands.push_back(
        {"online", "online login|aptitudes|managers --user 用户名 [--password-env 变量名] [--check] [--json]", Online});
}

} // namespace ruvo::cli
