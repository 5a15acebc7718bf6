// report and generate: one form of a project as PDF, and the tender or bid file with its document PDF.
// Both render reports, which needs a GUI application: on the offscreen platform when there is no display.

#include "atomic_file.h"
#include "bid_document.h"
#include "check_manager.h"
#include "check_results.h"
#include "cli_session.h"
#include "error.h"
#include "report_factory.h"
#include "rv_xml_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace ruvo::cli {
namespace {

// The subcommand of the command line: the first argument that is not an option before it.
QString SubcommandOf(int argc, char** argv) {
    // Works on the raw argv because it runs before the application object exists. It must skip the
    // same leading options as main does: for "--home DIR report P.RD" it passes over --home and
    // DIR and returns "report". Another option starting with "--" is skipped alone, without a
    // value.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == u"--home") {
            ++i;
            continue;
        }
        if (!arg.startsWith(QStringLiteral("--")))
            return arg;
    }
    return {};
}

// The open project's single project N (--sprj, default 0).
int SingleProjectIndex(const Args& a, TProjectSession& session) {
    // The index counts from 0: with two single projects 0 and 1 are valid. A project without any
    // fails even with the default.
    const int index = a.IntOption(QStringLiteral("sprj"), 0);
    if (index < 0 || index >= int(session.SingleProjects().size()))
        throw Error(QStringLiteral("工程中没有第 %1 个单项工程").arg(index));
    return index;
}

QString OutputPath(const Args& a) {
    const QString out = a.Option(QStringLiteral("o"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("需要输出文件 -o")};
    return QFileInfo(out).absoluteFilePath();
}

// Takes exactly one positional argument, the project file. Both callers treat a null result as a
// refusal and return before touching the session.
std::unique_ptr<TProjectSession> OpenProject(const Args& a, CliInteraction& ui) {
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个工程文件")};
    return OpenProjectSession(a, ui, QFileInfo(a.positional.front()).absoluteFilePath());
}

// Finds what the name stands for, in this order: the merged PDF of the other-specialty projects,
// then a template in the report folders. Check templates have their check run first, and then the
// single project chosen by --sprj is rendered.
int Report(const QStringList& argv) {
    const Args a = ParseArgs(argv,
                             {QStringLiteral("name"), QStringLiteral("sprj"), QStringLiteral("o"), QStringLiteral("role"),
                              QStringLiteral("password")},
                             {});
    const QString name = a.Option(QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        throw UsageError{QStringLiteral("需要报表名称 --name")};
    const QString out = OutputPath(a);
    CliInteraction ui;
    ui.answer = TButton::No;
    const auto session = OpenProject(a, ui);
    if (!session)
        return Refused;
    // Closes the project on every way out, the throws below included. It is declared after the
    // session and therefore destroyed before it, while the reference is still valid.
    struct Closer {
        TProjectSession& s;
        ~Closer() { s.Close(false); }
    } closer{*session};
    const int index = SingleProjectIndex(a, *session);
    session->CommitEdits(false);

    const bool isTender = session->Context().isTender;
    // Only the bid role takes this way; for a tender project the same name is looked up as an
    // ordinary template.
    if (!isTender && name == kOtherSpecialtyReport) {
        // Not a template: the other-specialty projects' own PDFs, merged.
        TBidDocument document(session->DocumentContext());
        if (!document.MergeOtherSpecialtyPdf(3))
            return Refused;
        const QString merged = document.WorkFolder() + QStringLiteral("OtherPrj.PDF");
        // A merge that reports success may still have produced no file, so the file itself is
        // tested before it is copied to the output.
        if (!QFileInfo::exists(merged))
            throw Error(QStringLiteral("工程中没有其他专业项目的PDF文件"));
        ReplaceFileWithCopy(merged, out);
        Out(QStringLiteral("%1\n").arg(out));
        return Ok;
    }

    // The tendering role's print window lists the bid forms too.
    const QString home = session->Context().programFolder;
    // The order is the precedence: for a tender project a name found in both 招标报表 and 投标报表 takes
    // the former. A bid project never sees the tender forms.
    QStringList folders{isTender ? QStringLiteral("招标报表/") : QStringLiteral("投标报表/")};
    if (isTender)
        folders << QStringLiteral("投标报表/");
    folders << QStringLiteral("检查报表/");
    QString templatePath;
    // The path is joined without a separator, so programFolder must end with a slash. The folder
    // tests further down rely on that slash as well.
    for (const QString& folder : folders)
        if (QFileInfo::exists(home + folder + name + QStringLiteral(".fr3"))) {
            templatePath = home + folder + name + QStringLiteral(".fr3");
            break;
        }
    if (templatePath.isEmpty())
        throw Error(QStringLiteral("没有报表“%1”的模板").arg(name));
    QDir().mkpath(QFileInfo(out).absolutePath());

    // A check report prints the findings of its check, run here as the check window runs it.
    if (templatePath.contains(QStringLiteral("/检查报表/"))) {
        // The manager is obtained by reference and needs this project's environment before the
        // check starts.
        ICheckManger& manager = CheckMgr();
        manager.SetEnvironment(CheckEnvironmentOf(session->Context()));
        // The report's name selects the check: one containing 计算 runs the computational check, any
        // other the normative one.
        const int kind = name.contains(QStringLiteral("计算")) ? ComputationalCheck : NormativeCheck;
        // An unfinished check stops the report, since its findings would be printed as if they
        // were complete.
        if (!CheckProjectParts(manager, kind, &session->ProjectData(), {}, session.get(), &session->SingleProjects()))
            throw Error(QStringLiteral("工程“%1”的检查未能完成，报表“%2”未生成").arg(a.positional.front(), name));
    }

    TReportRunOptions options;
    options.ui = &ui;
    options.isTender = isTender;
    // The role follows the template's folder and not the project: a tender project printing a bid
    // form uses Bid, and so does a check report for either role. The project's own role travels
    // separately in isTender.
    options.role = templatePath.contains(QStringLiteral("/招标报表/")) ? TReportRole::Tender : TReportRole::Bid;
    options.projectWindow = session.get();
    options.groupUnitAnalyses = session->Context().switches.GroupUnitAnalyses;
    // The unchecked access relies on SingleProjectIndex having verified the range above.
    TSPrjData& sprj = *session->SingleProjects()[std::size_t(index)];
    const int pages =
        RenderReportPdf(templatePath, &sprj.DataBase(), &session->ProjectData(), sprj.Name(), out, options);
    Out(QStringLiteral("%1 (%2 页)\n").arg(out).arg(pages));
    return Ok;
}

// Lets the session generate the document and supplies what a user would otherwise decide: the
// target path, and whether to go on despite findings. The suffix is checked before the project is
// opened, its match with the role only afterwards.
int Generate(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("o"), QStringLiteral("role"), QStringLiteral("password")},
                             {QStringLiteral("ignore-findings")});
    const QString out = OutputPath(a);
    // Lower-cased for the comparison only, so FILE.ZBS is accepted and keeps its spelling in the
    // output path.
    const QString suffix = QFileInfo(out).suffix().toLower();
    if (suffix != u"zbs" && suffix != u"tbs")
        throw UsageError{QStringLiteral("输出文件须为 .zbs（招标文件）或 .tbs（投标文件）")};
    CliInteraction ui;
    // The gate's question whether to generate despite findings.
    ui.answer = a.Flag(QStringLiteral("ignore-findings")) ? TButton::Yes : TButton::No;
    const auto session = OpenProject(a, ui);
    if (!session)
        return Refused;
    struct Closer {
        TProjectSession& s;
        ~Closer() { s.Close(false); }
    } closer{*session};
    const bool isTender = session->Context().isTender;
    // True for both mismatches: .zbs with a bid project and .tbs with a tender project.
    if ((suffix == u"zbs") != isTender)
        throw Error(isTender ? QStringLiteral("招标工具生成的是招标文件（.zbs）")
                             : QStringLiteral("投标工具生成的是投标文件（.tbs）"));

    TGenerateHooks hooks;
    // Answers with the -o path whatever is proposed. It captures locals by reference, so the hooks
    // must not be used after this function returns.
    hooks.chooseTarget = [&](const QString&, const QString&, const QString&) { return out; };
    if (!session->GenerateBidDocument(hooks))
        return Refused;
    Out(QStringLiteral("%1\n").arg(out));
    return Ok;
}

} // namespace

// Picks the application class before any argument is parsed properly. argc is passed by reference
// because Qt keeps referring to it, so the caller's variable has to outlive the application.
std::unique_ptr<QCoreApplication> MakeCliApplication(int& argc, char** argv) {
    const QString command = SubcommandOf(argc, argv);
    if (command != u"report" && command != u"generate" && command != u"diff")
        return std::make_unique<QCoreApplication>(argc, argv);
    // An explicit platform choice or a display wins. The variable must be set before
    // QGuiApplication is constructed, because that is when Qt loads its platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

void AddReportCommands(QList<Command>& commands) {
    commands.push_back({"report",
                        "report P.RD --name \"表3-1 封面\" [--sprj N] -o FILE.pdf [--role tender|bid] [--password 密码]",
                        Report});
    commands.push_back({"generate",
                        "generate P.RD -o FILE.zbs|FILE.tbs [--role tender|bid] [--password 密码] [--ignore-findings]"
                        "（工程包 FILE.RD 写在 FILE 旁）",
                        Generate});
}

} // namespace ruvo::cli
