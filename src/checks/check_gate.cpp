/*
 * Runs the manager's checks silently and turns their outcome into one yes or no for generation.
 * The normative run comes first; outside the tender role a computational run follows, and both
 * feed one message text and one must-fix flag. A failed run outranks findings, and findings that
 * must be fixed outrank the user's answer.
 */
#include "check_gate.h"

#include "check_manager.h"

namespace ruvo {

void TCheckResultNoView::Progress(int, int, const QString&) {}

// The callback captures this, so the view must outlive each run that reports through it.
ProgressCallback TCheckResultNoView::Callback() {
    return [this](int index, int count, const QString& message) { Progress(index, count, message); };
}

bool CheckBeforeGenerate(TRVDataBase* database, TSPrjList* singleProjects, IChildD* projectWindow,
                         ICheckManger& manager) {
    const TCheckEnvironment& env = manager.Environment();
    TCheckResultNoView view;
    QString text = QStringLiteral("发现");
    // Stays true unless the normative run succeeds; a later successful computational run does not
    // clear it.
    bool abnormal = true;
    bool mustFix = false;
    bool result = false;

    if (manager.Run(NormativeCheck, database, view.Callback(), projectWindow, 0, singleProjects)) {
        abnormal = false;
        result = true;
        const TCheckResultList& found = manager.Results();
        if (!found.empty()) {
            result = false;
            // With this setting the wording replaces the count and mustFix stays unset, so
            // normative findings alone lead to the question.
            if (env.needZBImportSXX) {
                text = QStringLiteral("清单建安单价或设备单价不在规定范围内,");
            } else {
                mustFix = AnyMustRepear(found);
                text += QString::number(found.size()) + QStringLiteral("个规范性错误,");
            }
        }
    }
    if (!env.isTender) {
        // The normative findings are already folded into text and mustFix; three of them and two
        // computational ones read "发现3个规范性错误,2个计算性性错误,".
        manager.Results().clear();
        if (manager.Run(ComputationalCheck, database, view.Callback(), projectWindow, 0, singleProjects)) {
            const TCheckResultList& found = manager.Results();
            if (!found.empty()) {
                mustFix = mustFix || AnyMustRepear(found);
                text += QString::number(found.size()) + QStringLiteral("个计算性性错误,");
                result = false;
            }
        } else {
            abnormal = true;
            result = false;
        }
    }

    IUserInteraction* ui = env.ui;
    if (abnormal) {
        if (ui)
            ui->ShowInfo(QStringLiteral("检查异常，生成终止....."), QStringLiteral("提示"));
        return false;
    }
    if (!result) {
        if (mustFix) {
            if (ui)
                ui->ShowInfo(text + QStringLiteral("请修正后再进行生成...."), QStringLiteral("提示"));
            return false;
        }
        // Without anyone to ask, findings stop generation.
        return ui && ui->AskYesNo(text + QStringLiteral("是否忽视错误生成标书？"), QStringLiteral("确认生成")) ==
                         TButton::Yes;
    }
    return true;
}

bool CheckBeforeGenerate(TRVDataBase* database, TSPrjList* singleProjects, IChildD* projectWindow) {
    return CheckBeforeGenerate(database, singleProjects, projectWindow, CheckMgr());
}

} // namespace ruvo
