#pragma once
// The check manager: one check run over a working copy of one part of the open project. The copy
// ("我的工程/Temp/ATemp1.dat") takes every value the checks write back; the project itself is never
// changed by a run. Built-in rules run first, then the calculation, then the expression rules.

#include "check_factory.h"
#include "check_result.h"
#include "rule_file.h"

#include "rv_database.h"
#include "sprj_data.h"
#include "user_interaction.h"

#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <unordered_set>

namespace ruvo {

class IChildD;
class ICalculatorManger;

// What a run needs of the program around it.
struct TCheckEnvironment {
    QString programFolder;          // ends with '/'; empty: ProgramFolder()
    QString stateFolder;            // ends with '/'; where the working copy is made; empty: the program folder
    bool isTender = false;          // the role: chooses the rule folder
    bool needZBImportSXX = false;   // Setting.ini [Set] NeedZBImportSXX: how the gate words findings
    IUserInteraction* ui = nullptr; // messages of failed runs; none: they go to the log

    QString ProgramFolder() const;
    QString StateFolder() const;
};

// Thrown out of a run by its progress reports once a stop was asked for (RequestStop). It is no
// std::exception on purpose: checks wrap the errors of their rows into messages, a stop must pass them.
struct TCheckStopped {};

class ICheckManger : public ICheckResultSink {
public:
    // The findings of the last run; callers may clear them.
    virtual TCheckResultList& Results() = 0;
    // The working copy of the last run that got as far as loading it; null otherwise.
    virtual TRVDataBase* CheckCopy() = 0;
    // One run. `kind`: 0 computational (rules under "Rule/"), 1 normative ("RuleSpecial/"); any other
    // kind keeps the rule folder of the previous run. `partIndex` −1 checks the first single project
    // together with the project's basic information from `projectData`, 0 … n − 1 the single project at
    // that position; a project without single projects checks "我的工程/Temp/ATemp.dat".
    // False, after a message, when the working copy cannot be made, or the rule folder or rule file is
    // missing or is not a rule file. Errors of the checks (an unknown type, a failed check) are thrown
    // and leave the findings recorded before them; the working copy is then not saved.
    virtual bool Run(int kind, TRVDataBase* projectData, const ProgressCallback& progress, IChildD* projectWindow,
                     int partIndex, TSPrjList* singleProjects) = 0;
    // Removes the finding (by identity) when it is held.
    virtual void RemoveResult(const TCheckResult* finding) = 0;

    // A stop of the runs under way and to come: the next progress report of a run throws TCheckStopped.
    // Saving the project's pending edits at the start of a run is never cut short. ClearStop lets runs
    // go on again.
    virtual void RequestStop() = 0;
    virtual void ClearStop() = 0;
    virtual bool StopRequested() const = 0;

    virtual const TCheckEnvironment& Environment() const = 0;
    virtual void SetEnvironment(const TCheckEnvironment& environment) = 0;
};

class TCheckManger : public ICheckManger {
public:
    // Checks come from `factory` and the calculation runs on `calculator`; the process-wide ones unless
    // given.
    explicit TCheckManger(TCheckEnvironment environment = {}, TCheckFactory* factory = nullptr,
                          ICalculatorManger* calculator = nullptr);
    ~TCheckManger() override;

    TCheckResultList& Results() override { return results_; }
    TRVDataBase* CheckCopy() override { return copy_.get(); }
    bool Run(int kind, TRVDataBase* projectData, const ProgressCallback& progress, IChildD* projectWindow,
             int partIndex, TSPrjList* singleProjects) override;
    void AddResult(const QString& module, std::shared_ptr<TCheckResult> finding) override;
    void AddNewResult(const QString& module, std::shared_ptr<TCheckResult> finding) override;
    void RemoveResult(const TCheckResult* finding) override;
    void RequestStop() override { stop_ = true; }
    void ClearStop() override { stop_ = false; }
    bool StopRequested() const override { return stop_; }
    const TCheckEnvironment& Environment() const override { return env_; }
    void SetEnvironment(const TCheckEnvironment& environment) override { env_ = environment; }

    // The rule folder of the last run that named a known kind.
    const QString& RuleFolderInUse() const { return ruleFolder_; }

    // The working copy's file name in the working folder.
    static QString WorkingCopyName() { return QStringLiteral("ATemp1.dat"); }

private:
    void Progress(int index, int count, const QString& message) const;
    void Tell(const QString& text) const;
    // Takes the previous working copy out of the manager, with the variables calculated over it.
    std::unique_ptr<TRVDataBase> TakeWorkingCopy();
    // Frees a working copy and deletes a file on a worker thread, after what it freed before.
    void Discard(std::unique_ptr<TRVDataBase> copy, const QString& file);
    // Copies the part's table file to the working copy and loads it, while the previous copy and its
    // file go; false after a message.
    bool MakeWorkingCopy(TRVDataBase* projectData, int partIndex, TSPrjList* singleProjects,
                         std::unique_ptr<TRVDataBase> previous);
    void RunRound(const TCheckRW& rules, bool expressions, const TCheckContext& context);

    TCheckEnvironment env_;
    TCheckFactory* factory_;
    ICalculatorManger* calculator_;
    TCheckResultList results_;
    std::unordered_set<const TCheckResult*> held_; // the findings of results_, for AddResult
    bool heldComplete_ = true;                     // false once findings went past held_
    ProgressCallback progress_;
    std::unique_ptr<TRVDataBase> copy_;
    std::thread freeing_; // frees the previous working copy while the next one loads
    QString ruleFolder_;
    std::atomic_bool stop_{false};
};

// The process-wide check manager. The program sets its environment once it knows its role.
ICheckManger& CheckMgr();

// Whether a rule type runs in the second round, after the calculation: it contains "EXPRESSION" in any
// letter case.
bool IsExpressionType(const QString& checkType);

} // namespace ruvo
