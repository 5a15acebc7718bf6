#include "project_session.h"

#include "bid_total.h"
#include "folders.h"
#include "ini_file.h"
#include "rtf_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ruvo {
namespace {

const char* const kExplanationPdfs[] = {"招标说明.pdf", "投标说明.pdf", "投标函附录.pdf"};

// The 内容 of the last basic-information row whose name holds `key`.
QString LastContentNamed(const TDataList& jbxx, const QString& key) {
    QString value;
    for (int i = 0; i < jbxx.Count(); ++i)
        if (jbxx.Items(i)->Text("项目名称").contains(key))
            value = jbxx.Items(i)->Text("内容");
    return value;
}

} // namespace

TProjectSession::TProjectSession(TSessionContext context) : ctx_(std::move(context)) {
    if (!ctx_.programFolder.endsWith(QLatin1Char('/')))
        ctx_.programFolder += QLatin1Char('/');
    if (ctx_.stateFolder.isEmpty())
        ctx_.stateFolder = ctx_.programFolder;
    if (!ctx_.stateFolder.endsWith(QLatin1Char('/')))
        ctx_.stateFolder += QLatin1Char('/');
}

TProjectSession::~TProjectSession() = default;

QString TProjectSession::ProjectsFolder() const { return ctx_.stateFolder + QStringLiteral("我的工程/"); }
QString TProjectSession::WorkingFolder() { return ProjectsFolder() + QStringLiteral("Temp/"); }
QString TProjectSession::RoleFolder() const {
    return ctx_.stateFolder + (ctx_.isTender ? QStringLiteral("招标文件/") : QStringLiteral("投标文件/"));
}
QString TProjectSession::VersionIniPath() const {
    const QString edited = ctx_.stateFolder + QStringLiteral("Version.ini");
    return QFileInfo::exists(edited) ? edited : ctx_.programFolder + QStringLiteral("Version.ini");
}
QString TProjectSession::TempDir() const { return ctx_.stateFolder + QStringLiteral("TempDir/"); }

QString TProjectSession::SavePath() const {
    return savePath_.isEmpty() ? RoleFolder() + attrs_.ProjectName + QStringLiteral(".RD") : savePath_;
}

void TProjectSession::ResetProject() {
    savePath_.clear();
    sprjs_.clear();
    project_.reset();
    current_ = 0;
    tenderExplanation.clear();
    bidExplanation.clear();
    hasTenderExplanation = hasBidExplanation = hasFeeContext = false;
    projectNature.clear();
    projectCategory.clear();
    taxRegion.clear();
    receivedTender_ = {};
}

// An empty base name means a new project, which has no side files to read; any other name is that
// of an opened package, already unpacked into the working folder.
bool TProjectSession::OpenProjectWindow(const QString& baseName) {
    ResetProject();
    const QString work = WorkingFolder();
    QDir().mkpath(work);
    project_ = std::make_unique<TRVXmlDataBase>(work + QStringLiteral("ATemp.xml"));
    const bool basicInfoRead = project_->LoadXml();
    sprjs_ = LoadSingleProjects(project_->XmlFile().FileName(), this);
    MigrateBasicInfo(*project_, basicInfoRead, sprjs_);
    SwitchSingleProject(0);
    // Comes after the single projects are loaded, because the total is taken from them.
    UpdateBidTotal();

    if (baseName.isEmpty()) {
        // A new project: its name goes into the basic information wherever the project name is asked.
        if (ctx_.isTender) {
            TDataList& jbxx = project_->JBXX();
            for (int i = 0; i < jbxx.Count(); ++i)
                if (jbxx.Items(i)->Text("项目名称").contains(QStringLiteral("工程名称")))
                    jbxx.Items(i)->SetText("内容", attrs_.ProjectName);
        }
        // Hands the rows just filled in to the current single project; with false, nothing is
        // written to disk.
        CommitEdits(false);
        currentFile_ = attrs_.ProjectName;
        return true;
    }

    auto readFile = [&](const QString& name, QByteArray& into, bool& has) {
        QFile f(work + name);
        // A file that opens counts as present even when it is empty, which SaveProject relies on
        // to write it again.
        has = f.open(QIODevice::ReadOnly);
        if (has)
            into = f.readAll();
    };
    readFile(QStringLiteral("ATemp.zb"), tenderExplanation, hasTenderExplanation);
    readFile(QStringLiteral("ATemp.tb"), bidExplanation, hasBidExplanation);
    for (const char* pdf : kExplanationPdfs) {
        const QString name = QString::fromUtf8(pdf);
        if (QFileInfo::exists(work + name)) {
            // QFile::copy does not overwrite, so an older PDF of the same name has to go first.
            QFile::remove(ProjectsFolder() + name);
            QFile::copy(work + name, ProjectsFolder() + name);
        }
    }
    if (QFileInfo::exists(work + QStringLiteral("FLSZ.ini"))) {
        const TIniFile fees(work + QStringLiteral("FLSZ.ini"));
        const QString section = QStringLiteral("费率设置");
        projectNature = fees.ReadString(section, QStringLiteral("工程性质"), QString());
        projectCategory = fees.ReadString(section, QStringLiteral("工程类别"), QString());
        taxRegion = fees.ReadString(section, QStringLiteral("施工地区"), QString());
        hasFeeContext = true;
    }
    currentFile_ = baseName;
    return true;
}

void TProjectSession::SwitchSingleProject(int index) {
    // An index out of range is ignored and the current single project stays.
    if (index >= 0 && index < static_cast<int>(sprjs_.size()))
        current_ = index;
}

bool TProjectSession::NewSingleProject(const QString& name) {
    if (const auto why = ValidateSinglePrjName(name)) {
        UI().ShowInfo(*why);
        return false;
    }
    CommitEdits(false);
    const int index = static_cast<int>(sprjs_.size());
    sprjs_.push_back(std::make_unique<TSPrjData>(this, true, index, QString(), name.trimmed(), QString(),
                                                 GuidToString(NewGuid())));
    SwitchSingleProject(index);
    CommitEdits(false);
    ApplyNewProjectTemplates(false);
    return true;
}

bool TProjectSession::DeleteSingleProject(int index) {
    if (sprjs_.size() <= 1) {
        UI().ShowInfo(QStringLiteral("必须保留一个单项工程！"));
        return false;
    }
    if (index < 0 || index >= static_cast<int>(sprjs_.size()))
        return false;
    const QString text = QStringLiteral("您确认要删除单项工程[%1]吗？").arg(sprjs_[index]->Name());
    if (UI().AskOkCancel(text) != TButton::Ok)
        return false;
    // The indexes must match the positions in the list: after deleting 1 from 0, 1, 2, the former
    // 2 becomes 1. The current index is reset because it may now lie past the end.
    sprjs_.erase(sprjs_.begin() + index);
    for (int i = 0; i < static_cast<int>(sprjs_.size()); ++i)
        sprjs_[i]->SetIndex(i);
    current_ = 0;
    SwitchSingleProject(0);
    return true;
}

bool TProjectSession::RenameSingleProject(int index, const QString& name) {
    if (index < 0 || index >= static_cast<int>(sprjs_.size()))
        return false;
    if (const auto why = ValidateSinglePrjName(name)) {
        UI().ShowInfo(*why);
        return false;
    }
    sprjs_[index]->SetName(name.trimmed());
    return true;
}

bool TProjectSession::ModifyAttributes(const TPrjAttrInput& in) {
    if (const auto failure = ValidateProjectAttributes(in)) {
        UI().ShowInfo(failure->message);
        return false;
    }
    try {
        ApplyProjectAttributes(in, attrs_);
    } catch (const std::exception& e) {
        UI().ShowInfo(QString::fromUtf8(e.what()));
        return false;
    }
    UI().ShowInfo(QStringLiteral("工程属性修改成功!"));
    return true;
}

void TProjectSession::UpdateBidTotal() {
    // The summaries follow their bills, and the printed bid price is the summaries' total, whatever
    // the rows held before: a bid whose price differs from its summary or its bills is rejected, and
    // the summary is not a sheet the user can correct by hand.
    for (const auto& sprj : sprjs_)
        if (sprj)
            UpdateSummaryLines(sprj->DataBase());
    if (project_ && !ctx_.isTender)
        ApplyBidTotal(project_->JBXX(), BidTotal(sprjs_));
}

// The windows' edits come first and the bid total second, so a price typed into the grid is
// replaced by the computed one before the rows are copied and saved.
void TProjectSession::CommitEdits(bool saveToFiles, const ProgressCallback& progress) {
    if (!project_)
        return;
    if (takeEdits_)
        takeEdits_();
    UpdateBidTotal();
    // The basic-information grid shows the project's rows; the current single project takes them.
    if (!sprjs_.empty())
        Current().DataBase().List(TableId::JBXX)->Assign(project_->JBXX());
    if (!saveToFiles)
        return;
    project_->SaveAll(progress);
    // The first single project takes the rows as well, even when another is current, and must have
    // them before the loop writes the single projects out.
    if (!sprjs_.empty())
        sprjs_.front()->DataBase().List(TableId::JBXX)->Assign(project_->JBXX());
    for (const auto& sprj : sprjs_)
        sprj->DataBase().SaveAll(progress);
}

QByteArray TProjectSession::Explanation(const QByteArray& rtf, const bool& present, bool asText) {
    // The edits may change the text and whether there is one: both are read after them.
    if (takeEdits_)
        takeEdits_();
    if (!present)
        return {};
    // The text form is UTF-8; otherwise the stored bytes go out unchanged.
    return asText ? TRtfDocument::PlainText(rtf).toUtf8() : rtf;
}

QByteArray TProjectSession::GetBidExplanation(bool asText) {
    return Explanation(bidExplanation, hasBidExplanation, asText);
}

QByteArray TProjectSession::GetTenderExplanation(bool asText) {
    return Explanation(tenderExplanation, hasTenderExplanation, asText);
}

QString TProjectSession::GetBidderName() {
    if (!project_ || !ctx_.isTender)
        return {};
    return LastContentNamed(project_->JBXX(), QStringLiteral("投标人名称"));
}

QString TProjectSession::GetProjectName() {
    if (!project_)
        return {};
    return LastContentNamed(project_->JBXX(), QStringLiteral("工程名称"));
}

bool TProjectSession::CheckRequired() {
    if (!project_)
        return false;
    // The fields are judged as the user sees them, an editor still open included.
    if (takeEdits_)
        takeEdits_();
    const QString role = ctx_.isTender ? QStringLiteral("招标") : QStringLiteral("投标");
    const TDataList& jbxx = project_->JBXX();
    for (int i = 0; i < jbxx.Count(); ++i) {
        const TDataItem& row = *jbxx.Items(i);
        if (row.Text("必填项") == role && row.Text("内容").trimmed().isEmpty()) {
            UI().ShowInfo(QStringLiteral("必须填写[%1]！").arg(row.Text("项目名称")));
            return false;
        }
    }
    return true;
}

bool TProjectSession::RefuseWhenOpen() {
    if (!IsOpen())
        return false;
    UI().ShowInfo(QStringLiteral("只能对一个工程进行操作！"));
    return true;
}

void TProjectSession::StartFresh() {
    attrs_ = TPrjAttri();
    // The working folder lies inside the projects folder and may go with it, so it is made again
    // afterwards.
    ClearFolder(ProjectsFolder());
    QDir().mkpath(WorkingFolder());
}

bool TProjectSession::NewTenderProject(const TPrjAttrInput& in) {
    if (RefuseWhenOpen())
        return false;
    if (const auto failure = ValidateProjectAttributes(in)) {
        UI().ShowInfo(failure->message);
        return false;
    }
    StartFresh();
    try {
        ApplyProjectAttributes(in, attrs_);
    } catch (const std::exception& e) {
        UI().ShowInfo(QString::fromUtf8(e.what()));
        return false;
    }
    if (!OpenProjectWindow(QString()))
        return false;
    ApplyNewProjectTemplates(true);
    return true;
}

bool TProjectSession::Close(bool ask) {
    if (!IsOpen())
        return true;
    if (ask) {
        const TButton b = UI().AskYesNoCancel(QStringLiteral("是否保存 [%1] 工程？").arg(attrs_.ProjectName));
        if (b == TButton::Cancel)
            return false;
        if (b == TButton::Yes && !SaveToRoleFolder(true))
            return false;
    }
    ResetProject();
    ClearFolder(ProjectsFolder());
    RemoveFolderTree(TempDir());
    return true;
}

} // namespace ruvo
