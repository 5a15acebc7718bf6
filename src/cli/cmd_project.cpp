// new: a tender project from its attributes, or a bid project from a received tender file.

#include "cli.h"
#include "cli_session.h"
#include "error.h"
#include "json_dump.h"
#include "program_folder.h"
#include "project_session.h"
#include "startup.h"

#include "rtf_document.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace ruvo::cli {
namespace {

// --info 引用号=内容: fills the basic information as a platform knows it.
void ApplyBasicInfo(TProjectSession& s, const QStringList& items) {
    TDataList& jbxx = s.ProjectData().JBXX();
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Refuses both a missing equals sign (-1) and an empty key (0). The split is at the first
        // sign, so "A=B=C" sets row A to "B=C".
        if (eq <= 0)
            throw UsageError{QStringLiteral("--info 需要“引用号=内容”：%1").arg(item)};
        const QString key = item.left(eq).trimmed();
        // The search goes on after a hit, so every row with this reference number gets the
        // content. Items apply in the order given, and a repeated key keeps its last content. An
        // unknown key throws, which leaves New before SaveAs is reached.
        bool found = false;
        for (int i = 0; i < jbxx.Count(); ++i) {
            TDataItem* row = jbxx.Items(i);
            if (row->Text("引用号") == key) {
                row->SetText("内容", item.mid(eq + 1));
                found = true;
            }
        }
        if (!found)
            throw Error(QStringLiteral("基本信息中没有引用号为“%1”的行").arg(key));
    }
}

// --explanation / --bid-explanation FILE.rtf: the explanation texts the forms 总说明 and 填表说明
// print, as rich text.
std::optional<QByteArray> ReadExplanation(const Args& a, const QString& option) {
    // No path gives nullopt rather than empty bytes, which lets New leave the session's
    // explanation and its flag alone.
    const QString path = a.Option(option);
    if (path.isEmpty())
        return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取说明文件“%1”：%2").arg(path, f.errorString()));
    // The size is tested before reading, so that an oversized file is never loaded into memory.
    if (f.size() > TRtfDocument::kMaxInput)
        throw Error(QStringLiteral("说明文件“%1”过大").arg(path));
    const QByteArray rtf = f.readAll();
    // Trimming serves this test only: white space before the RTF header is tolerated, and the
    // bytes are returned as they were read.
    if (!rtf.trimmed().startsWith("{\\rtf"))
        throw Error(QStringLiteral("说明文件“%1”不是 RTF 文档").arg(path));
    return rtf;
}

// Creates the project in a session, fills it in, saves it once and closes it. Both roles share the
// steps after creation; ok carries the result from creation through saving to the exit code.
int New(const QStringList& argv) {
    const Args a = ParseArgs(argv,
                             {QStringLiteral("role"), QStringLiteral("o"), QStringLiteral("name"), QStringLiteral("unit"),
                              QStringLiteral("password"), QStringLiteral("lock-password"), QStringLiteral("tender"),
                              QStringLiteral("info"), QStringLiteral("explanation"), QStringLiteral("bid-explanation")},
                             {QStringLiteral("json")});
    if (!a.positional.isEmpty())
        throw UsageError{QStringLiteral("多余的参数 %1").arg(a.positional.front())};
    const QString out = a.Option(QStringLiteral("o"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("需要 -o 输出文件")};
    CliInteraction ui;
    // Nobody is there to ask, so No is set as the answer before the session gets this object.
    ui.answer = TButton::No;
    // Read before anything is created, so that a bad file leaves nothing behind.
    const std::optional<QByteArray> tenderText = ReadExplanation(a, QStringLiteral("explanation"));
    const std::optional<QByteArray> bidText = ReadExplanation(a, QStringLiteral("bid-explanation"));
    const auto owned = MakeSession(a, ui);
    TProjectSession& session = *owned;
    // The role comes from the session that was made, not from the option text, and decides which
    // options are needed.
    const bool isTender = session.Context().isTender;

    bool ok = false;
    if (isTender) {
        const QString password = PasswordOption(a);
        // Without --lock-password the lock password is the project password: "--password abc"
        // alone passes abc in all four password places below.
        const QString lock = a.Option(QStringLiteral("lock-password"), password);
        ok = session.NewTenderProject({a.Option(QStringLiteral("name")), a.Option(QStringLiteral("unit")), password,
                                       password, lock, lock});
    } else {
        const QString tender = a.Option(QStringLiteral("tender"));
        if (tender.isEmpty())
            throw UsageError{QStringLiteral("投标工程需要 --tender 招标文件")};
        // Tested here so that a wrong path gets a message of its own before the password is taken.
        if (!QFileInfo::exists(tender))
            throw Error(QStringLiteral("文件“%1”不存在").arg(tender));
        // The password has to be with ui before NewBidProject opens the tender file.
        TakePassword(a, ui);
        // The lines reported during creation go to Err, so the result written with Out, possibly
        // JSON, is not mixed with them.
        ok = session.NewBidProject(tender, [](const QString& line) { Err(line); });
        // A refused password is told apart from other failures, with a hint that the password
        // meant is the tender project's and not one for the new bid.
        if (!ok && ui.passwordRefused)
            FailOpen(ui, tender, QStringLiteral("（新建投标工程时为招标工程的密码）"));
    }
    if (ok) {
        // Basic information and explanations go in before SaveAs, since the session is closed
        // afterwards without another save.
        ApplyBasicInfo(session, a.Options(QStringLiteral("info")));
        if (tenderText) {
            session.tenderExplanation = *tenderText;
            // The flag is set along with the text, and only when the option was given.
            session.hasTenderExplanation = true;
        }
        if (bidText) {
            session.bidExplanation = *bidText;
            session.hasBidExplanation = true;
        }
        ok = session.SaveAs(QFileInfo(out).absoluteFilePath());
    }
    // Read before Close because the summary below is printed after it. The count falls back to 0
    // when creation failed and no project is open.
    const QString name = session.Attributes().ProjectName;
    const auto sprjs = session.IsOpen() ? static_cast<int>(session.SingleProjects().size()) : 0;
    session.Close(false);
    // Comes after Close, so a failed run closes its session too. Where nothing was said about the
    // reason, main adds a general line.
    if (!ok)
        return Refused;
    if (a.Flag(QStringLiteral("json")))
        Out(QStringLiteral("{\"file\": %1, \"role\": \"%2\", \"projectName\": %3, \"singleProjects\": %4}\n")
                .arg(QString::fromUtf8(JsonWriter::Quote(QFileInfo(out).absoluteFilePath())),
                     isTender ? QStringLiteral("tender") : QStringLiteral("bid"), QString::fromUtf8(JsonWriter::Quote(name)))
                .arg(sprjs));
    else
        Out(QStringLiteral("已创建%1工程“%2”：%3\n")
                .arg(isTender ? QStringLiteral("招标") : QStringLiteral("投标"), name, QFileInfo(out).absoluteFilePath()));
    return Ok;
}

} // namespace

void AddProjectCommands(QList<Command>& commands) {
    commands.push_back({"new",
                        "new --role tender -o P.RD --name 工程名称 --unit 建设单位 --password 密码 "
                        "[--lock-password 锁定密码] [--info 引用号=内容 ...] [--explanation 总说明.rtf] "
                        "[--bid-explanation 填表说明.rtf] [--json]\n"
                        "  new --role bid -o P.RD --tender 招标文件 --password 招标工程的密码 [--info 引用号=内容 ...] "
                        "[--explanation 总说明.rtf] [--bid-explanation 填表说明.rtf] [--json]",
                        New});
}

} // namespace ruvo::cli
