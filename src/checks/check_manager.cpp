#include "check_manager.h"

#include "calculator_manager.h"
#include "ichildd.h"
#include "check_catalogue.h"
#include "log.h"
#include "program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

namespace ruvo {

namespace {

const QString kInitMessage = QStringLiteral("检查初始化...");

// Lets the window stay painted during a run; nothing without an application or off its thread.
void LetMessagesRun() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace

QString TCheckEnvironment::ProgramFolder() const {
    return programFolder.isEmpty() ? ruvo::ProgramFolder() : programFolder;
}

QString TCheckEnvironment::StateFolder() const { return stateFolder.isEmpty() ? ProgramFolder() : stateFolder; }

bool IsExpressionType(const QString& checkType) {
    return TrimBlanks(checkType).toString().toUpper().contains(QStringLiteral("EXPRESSION"));
}

TCheckManger::TCheckManger(TCheckEnvironment environment, TCheckFactory* factory, ICalculatorManger* calculator)
    : env_(std::move(environment)), factory_(factory), calculator_(calculator) {}

TCheckManger::~TCheckManger() {
    if (freeing_.joinable())
        freeing_.join();
}

void TCheckManger::Progress(int index, int count, const QString& message) const {
    if (progress_)
        progress_(index, count, message);
}

void TCheckManger::Tell(const QString& text) const {
    if (env_.ui) {
        env_.ui->ShowInfo(text, QStringLiteral("提示"));
        return;
    }
    try {
        WriteLog(text);
    } catch (const std::exception&) {
        // Nowhere left to tell; the run's result still says that it failed.
    }
}

void TCheckManger::AddResult(const QString& module, std::shared_ptr<TCheckResult> finding) {
    if (!finding)
        return;
    // A run may record tens of thousands of findings: the identity test goes through a set of the held
    // findings, rebuilt whenever callers changed the list behind the manager's back.
    if (!heldComplete_ || held_.size() != results_.size()) {
        held_.clear();
        for (const TModuleResult& r : results_)
            held_.insert(r.result.get());
        heldComplete_ = true;
    }
    if (held_.contains(finding.get()) &&
        std::any_of(results_.begin(), results_.end(), [&](const TModuleResult& r) { return r.result == finding; }))
        return;
    held_.insert(finding.get());
    results_.push_back({module, std::move(finding)});
}

void TCheckManger::AddNewResult(const QString& module, std::shared_ptr<TCheckResult> finding) {
    if (!finding)
        return;
    results_.push_back({module, std::move(finding)});
    heldComplete_ = false;
}

void TCheckManger::RemoveResult(const TCheckResult* finding) {
    const auto it = std::find_if(results_.begin(), results_.end(),
                                 [&](const TModuleResult& r) { return r.result.get() == finding; });
    if (it != results_.end()) {
        held_.erase(finding);
        results_.erase(it);
    }
}

std::unique_ptr<TRVDataBase> TCheckManger::TakeWorkingCopy() {
    if (!copy_)
        return nullptr;
    // Variables calculated over the copy point into its rows; they go with it.
    TVariableList& variables = (calculator_ ? *calculator_ : CalculatorMgr()).Variables();
    std::erase_if(variables, [&](const std::unique_ptr<TVariable>& v) {
        if (!v->Row || !v->Row->Owner())
            return false;
        for (const TableDef& t : Tables())
            if (copy_->List(t.id) == v->Row->Owner())
                return true;
        return false;
    });
    return std::move(copy_);
}

void TCheckManger::Discard(std::unique_ptr<TRVDataBase> copy, const QString& file) {
    // A large copy holds hundreds of thousands of rows and a file of hundreds of megabytes: both are
    // freed beside the making of the next one. Nothing points into the rows any more (findings name
    // rows by table and position).
    if (!copy && file.isEmpty())
        return;
    if (freeing_.joinable())
        freeing_.join();
    freeing_ = std::thread([old = std::move(copy), file]() mutable {
        old.reset();
        if (!file.isEmpty())
            QFile::remove(file);
    });
}

bool TCheckManger::MakeWorkingCopy(TRVDataBase* projectData, int partIndex, TSPrjList* singleProjects,
                                   std::unique_ptr<TRVDataBase> previous) {
    const QString work = env_.StateFolder() + QStringLiteral("我的工程/Temp/");
    const std::size_t part = static_cast<std::size_t>(std::max(partIndex, 0));
    const QString source = singleProjects && singleProjects->size() > part ? (*singleProjects)[part]->FilePath()
                                                                           : work + QStringLiteral("ATemp.dat");
    const QString target = work + WorkingCopyName();

    // A project whose table file is the working copy itself would be overwritten by the run.
    if (SameFile(source, target)) {
        Discard(std::move(previous), QString());
        Tell(QStringLiteral("工程文件[%1]与检查副本同名，检查终止。").arg(source));
        return false;
    }

    LetMessagesRun();
    Progress(0, 3, kInitMessage);
    // The previous copy goes first, so a run that stops early never leaves the last run's copy behind
    // as if it were this one's.
    QDir().mkpath(work);
    QString stale;
    if (QFileInfo::exists(target)) {
        stale = target + QStringLiteral(".old");
        QFile::remove(stale);
        if (!QFile::rename(target, stale)) {
            stale.clear();
            QFile::remove(target);
        }
    }
    // The previous copy and its file are freed beside the loading of this one.
    Discard(std::move(previous), stale);
    // A part that cannot be read is refused: checking an empty copy would report a clean project.
    if (!QFileInfo(source).isFile() || QFileInfo::exists(target)) {
        Tell(QStringLiteral("无法建立检查副本：[%1]不能复制到[%2]，检查终止。").arg(source, target));
        return false;
    }

    LetMessagesRun();
    Progress(0, 2, kInitMessage);
    try {
        // The copy is loaded from the part's own file and written to its own name when the run saves
        // it: one write of the file instead of a copy followed by a rewrite.
        copy_ = std::make_unique<TRVDataBase>(source);
        copy_->File()->SetDurable(false);
        copy_->File()->WriteNextTo(target);
        // The project keeps its basic information apart from the single projects; the whole-project run
        // checks it in front of any rows the copied file holds.
        if (partIndex == -1 && projectData)
            if (TDataList* jbxx = projectData->GetBasicInfo())
                copy_->List(TableId::JBXX)->Assign(*jbxx);
        Progress(0, 1, kInitMessage);
        copy_->LoadAll();
        // The rules run alone: whatever is left of freeing the previous copy ends first.
        if (freeing_.joinable())
            freeing_.join();
    } catch (const std::exception& e) {
        copy_.reset();
        Tell(QStringLiteral("无法读取[%1]：%2 检查终止。").arg(source, QString::fromUtf8(e.what())));
        return false;
    }
    Progress(0, 0, kInitMessage);
    return true;
}

void TCheckManger::RunRound(const TCheckRW& rules, bool expressions, const TCheckContext& context) {
    TCheckFactory& factory = factory_ ? *factory_ : CheckFactory();
    // The calculation between the rounds may change anything: each round reads the lists afresh.
    if (context.round)
        context.round->Clear();
    const int count = rules.Count();
    for (int i = 0; i < count; ++i) {
        const TCheckConfigItem& rule = *rules.Items(i);
        // Every rule is created in both rounds, so an unknown type stops the run before anything of
        // the second round has run.
        std::unique_ptr<TCheckBase> check = factory.CreateCheck(rule.CheckType, rule, context);
        if (IsExpressionType(rule.CheckType) != expressions)
            continue;
        check->Check(copy_.get(), progress_);
        LetMessagesRun();
        Progress(i + 1, count, rule.Name);
    }
}

bool TCheckManger::Run(int kind, TRVDataBase* projectData, const ProgressCallback& progress, IChildD* projectWindow,
                       int partIndex, TSPrjList* singleProjects) {
    LetMessagesRun();
    if (stop_)
        throw TCheckStopped();
    // Every report of the run may stop it, once the project's own files are saved.
    progress_ = progress;
    const ProgressCallback stoppable = [this, progress](int index, int count, const QString& message) {
        if (progress)
            progress(index, count, message);
        if (stop_)
            throw TCheckStopped();
    };
    Progress(0, 5, kInitMessage);

    if (const QString folder = RuleFolder(env_.ProgramFolder(), kind, env_.isTender); !folder.isEmpty())
        ruleFolder_ = folder;
    Progress(0, 4, kInitMessage);

    // The checks read the files: take the window's pending edits into them first.
    if (projectWindow)
        projectWindow->CommitEdits(true, progress_);
    progress_ = stoppable;

    if (!MakeWorkingCopy(projectData, partIndex, singleProjects, TakeWorkingCopy()))
        return false;

    if (ruleFolder_.isEmpty() || !QFileInfo(ruleFolder_).isDir()) {
        Tell(QStringLiteral("缺失[") + ruleFolder_ + QStringLiteral("]文件夹"));
        return false;
    }
    const QString ruleFile = ruleFolder_ + QString::fromUtf16(RuleFileName);
    if (!QFileInfo(ruleFile).isFile()) {
        Tell(QStringLiteral("缺失[") + ruleFile + QStringLiteral("]文件"));
        return false;
    }

    LetMessagesRun();
    results_.clear();
    QString why;
    const std::unique_ptr<TCheckRW> rules = TCheckRW::LoadRuleFile(ruleFile, &why);
    // A rule file that cannot be read must not pass for one without findings.
    if (!rules) {
        Tell(QStringLiteral("规则文件[%1]无法读取：%2").arg(ruleFile, why));
        return false;
    }
    Progress(0, rules->Count(), kInitMessage);

    TCheckContext context;
    context.singleProjects = singleProjects;
    context.projectWindow = projectWindow;
    context.results = this;
    context.calculator = calculator_;
    context.isTender = env_.isTender;
    TRoundIndex round;
    context.round = &round;

    RunRound(*rules, false, context);
    LetMessagesRun();
    (calculator_ ? *calculator_ : CalculatorMgr()).Calculate(copy_.get(), progress_);
    RunRound(*rules, true, context);

    // The working copy is written whole or not at all.
    copy_->SaveAll(progress);
    progress_ = progress;
    return true;
}

ICheckManger& CheckMgr() {
    static TCheckManger manager;
    return manager;
}

} // namespace ruvo
