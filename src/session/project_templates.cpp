// The new-project templates of the program folder ("模板数据/"): what a new project, and each new
// single project, starts from. The project window and ruvo-cli both start projects through here.

#include "project_session.h"

#include "data_item.h"
#include "data_list.h"
#include "template_rows.h"

#include <QFile>
#include <QSet>

namespace ruvo {

namespace {

const char* const kTemplateFolder = "模板数据/";

// Replaces the rows of `list` by the template's; a missing or unreadable template leaves them.
bool LoadTemplate(TDataList& list, const QString& path) {
    std::optional<TTemplateRows> rows = ReadTemplateRows(list.Type(), path);
    if (!rows)
        return false;
    list.Clear();
    for (auto& row : *rows)
        list.Append(std::move(row));
    return true;
}

} // namespace

QString TProjectSession::TemplateFolder() const { return ctx_.programFolder + QString::fromUtf8(kTemplateFolder); }

void TProjectSession::ApplyNewProjectTemplates(bool withBasicInfo) {
    if (!project_ || sprjs_.empty())
        return;
    const QString folder = TemplateFolder();
    if (withBasicInfo) {
        // The tender explanation belongs to the project: a new single project leaves it as it is.
        QFile rtf(folder + QStringLiteral("招标说明.rtf"));
        if (rtf.open(QIODevice::ReadOnly)) {
            tenderExplanation = rtf.readAll();
            hasTenderExplanation = true;
        }
        if (LoadTemplate(project_->JBXX(), folder + QStringLiteral("基本信息.JBXX")) && ctx_.isTender) {
            // The project's name goes into every row that asks for it.
            TDataList& jbxx = project_->JBXX();
            for (int i = 0; i < jbxx.Count(); ++i)
                if (jbxx.Items(i)->Text("项目名称").contains(QStringLiteral("工程名称")))
                    jbxx.Items(i)->SetText("内容", attrs_.ProjectName);
        }
    }
    TRVDataBase& db = Current().DataBase();
    LoadTemplate(*db.List(TableId::GCHZ), folder + QStringLiteral("工程汇总.GCHZ"));
    LoadTemplate(*db.List(TableId::QTXM), folder + QStringLiteral("其他项目.QTXM"));
    LoadTemplate(*db.List(TableId::LXXM), folder + QStringLiteral("零星工作项目.LXXM"));
    // With fee rates kept per specialty the fee table is not the template's.
    if (!ctx_.switches.FLSZ_ZY)
        LoadTemplate(*db.List(TableId::FLSZ), folder + QStringLiteral("费率设置.FL"));
    CommitEdits(false);
}

void TProjectSession::AddMissingBidderRows() {
    if (!project_ || ctx_.isTender)
        return;
    std::optional<TTemplateRows> rows =
        ReadTemplateRows(project_->JBXX().Type(), TemplateFolder() + QStringLiteral("基本信息.JBXX"));
    if (!rows)
        return;
    TDataList& jbxx = project_->JBXX();
    QSet<QString> present;
    for (int i = 0; i < jbxx.Count(); ++i)
        present.insert(jbxx.Items(i)->Text("引用号").trimmed());
    // A tender made elsewhere may lack the rows the bidder fills in (工期, 投标保证金, …): without them
    // the bid letter could only print blanks.
    for (auto& row : *rows) {
        const QString key = row->Text("引用号").trimmed();
        if (key.startsWith(QStringLiteral("JBXX_TB_")) && !present.contains(key))
            jbxx.Append(std::move(row));
    }
}

} // namespace ruvo
