/*
 * Derives the staging folder, disc label and dialog folder from the open session and decides
 * whether its project may be burned. CheckBeforeBurn runs the shared check manager on the current
 * tables and single projects and reports through the log; the role in the session's context
 * decides whether a second check follows.
 */
#include "project_burn.h"

#include "check_manager.h"

namespace ruvo {

QString BurnStagingFolder(const TProjectSession& session) {
    return session.ProjectsFolder() + QStringLiteral("CDFiles/");
}

QString BurnVolumeLabel(TProjectSession& session) {
    return session.Context().isTender ? session.Attributes().ProjectName : session.Attributes().FileTitle;
}

QString BurnFileFolder(const TProjectSession& session) { return session.RoleFolder(); }

TBurnFileAddition AddBurnFile(TProjectSession& session, const QString& chosen, const QStringList& generatedFiles) {
    return AddBurnFile(BurnStagingFolder(session), chosen, session.Attributes().FileTitle, generatedFiles);
}

bool CheckBeforeBurn(TProjectSession& session, const std::function<void(const QString&)>& log,
                     const ProgressCallback& progress) {
    const auto say = [&log](const QString& line) {
        // An empty log function is accepted; calling it would throw std::bad_function_call.
        if (log)
            log(line);
    };
    say(QStringLiteral("开始错误检查....."));
    if (!session.IsOpen()) {
        say(QStringLiteral("检查异常，刻录终止....."));
        return false;
    }
    ICheckManger& manager = CheckMgr();
    manager.SetEnvironment(CheckEnvironmentOf(session.Context()));
    TRVDataBase* tables = &session.Current().DataBase();
    TSPrjList* parts = &session.SingleProjects();
    try {
        // False means the run itself failed, which blocks burning; findings are read separately
        // from Results().
        if (!manager.Run(NormativeCheck, tables, progress, &session, 0, parts)) {
            say(QStringLiteral("检查异常，刻录终止....."));
            return false;
        }
        say(manager.Results().empty() ? QStringLiteral("规范性检查没有发现错误.....")
                                      : QStringLiteral("发现规范性错误，请注意修正....."));
        // The tendering role passes here, with or without normative findings.
        if (session.Context().isTender)
            return true;
        // Normative findings must not block, so they are dropped before the emptiness test that
        // follows the computational run.
        manager.Results().clear();
        if (!manager.Run(ComputationalCheck, tables, progress, &session, 0, parts)) {
            say(QStringLiteral("检查异常，刻录终止....."));
            return false;
        }
        if (!manager.Results().empty()) {
            say(QStringLiteral("发现计算性性错误，请修正后再进行刻录....."));
            return false;
        }
        say(QStringLiteral("计算性检查没有发现错误....."));
        return true;
    } catch (const std::exception& e) {
        // A run that breaks off counts as a failed run; the project is untouched (checks work on a copy).
        say(QString::fromUtf8(e.what()));
        say(QStringLiteral("检查异常，刻录终止....."));
        return false;
    }
}

} // namespace ruvo
