#pragma once
// The open project without windows: its attributes, its project file and single projects in the
// working folder, and the life of a project from new or open to save and close. The desktop
// program's windows and the command-line tool both work through it.

#include "bid_document.h"
#include "block_deflate.h"
#include "check_manager.h"
#include "ichildd.h"
#include "project_info.h"
#include "project_rules.h"
#include "settings.h"
#include "sprj_data.h"
#include "user_interaction.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ruvo {

struct TSessionContext {
    QString programFolder;   // ends with '/'; settings and shipped files are read there
    QString stateFolder;     // ends with '/'; what the session writes goes there. Empty: the program folder
    bool isTender = false;
    TSwitches switches;
    IUserInteraction* ui = nullptr;
    bool customisation = false; // the customisation state of the run
};

// What generating a tender or bid file needs from the front end: where to write, what to show.
struct TGenerateHooks {
    // The save dialog (start folder, filter, proposed name); empty when cancelled.
    std::function<QString(const QString& folder, const QString& filter, const QString& proposed)> chooseTarget;
    std::function<void(const QString& text)> setStatus;
    // Progress of the document PDF's forms (step, steps, caption); `done` once they are written.
    ProgressCallback progress;
    std::function<void()> documentDone;
    // Packs the tender or bid file (the packing window); none packs here, without a window.
    std::function<bool(const QStringList& files, const QString& target, const QString& password, QString* error)>
        packFiles;
};

// What a check run needs of the session's program folder, role and settings.
TCheckEnvironment CheckEnvironmentOf(const TSessionContext& context);

class TProjectSession : public IChildD, public ISPrjHost {
public:
    explicit TProjectSession(TSessionContext context);
    ~TProjectSession() override;

    // Folders of the program folder, each ending with '/'.
    QString ProjectsFolder() const;        // 我的工程/
    QString WorkingFolder() override;      // 我的工程/Temp/
    QString RoleFolder() const;            // 招标文件/ or 投标文件/ by role
    QString TempDir() const;               // TempDir/
    // The program's Version.ini as this session sees it: the edited copy in the state folder when
    // there is one, else the program folder's.
    QString VersionIniPath() const;
    // Records a received tender's identity in BusConf.xml and Version.ini [ZBFileInfo] of the state
    // folder; throws when they cannot be written.
    void NoteTenderIdentity(const QString& version, const QString& id, const QString& name);

    const TSessionContext& Context() const { return ctx_; }
    IUserInteraction& UI() { return *ctx_.ui; }
    bool IsOpen() const { return project_ != nullptr; }
    TPrjAttri& Attributes() { return attrs_; }
    const QString& CurrentFileName() const { return currentFile_; }
    // The package that saving on close writes: the file that was opened (in the bidding role its copy
    // in the bidding folder), the last "save as", or the role folder's project name + ".RD".
    QString SavePath() const;

    // --- The project as the project window holds it ---------------------------------------------
    // Loads the project of the working folder (a new one when `baseName` is empty).
    bool OpenProjectWindow(const QString& baseName);
    TRVXmlDataBase& ProjectData() { return *project_; }
    TSPrjList& SingleProjects() { return sprjs_; }
    int CurrentIndex() const { return current_; }
    TSPrjData& Current() { return *sprjs_.at(static_cast<std::size_t>(current_)); }
    void SwitchSingleProject(int index);
    // Single projects; each returns whether it happened (messages go to the user).
    bool NewSingleProject(const QString& name);
    bool DeleteSingleProject(int index);
    bool RenameSingleProject(int index, const QString& name);
    // The project attributes dialog in modify mode: true when taken ("工程属性修改成功!" shown).
    bool ModifyAttributes(const TPrjAttrInput& in);
    // The window that shows the project keeps edits of its grids and editors until it hands them
    // over: every commit, and so every save, report, check and generation, takes them first.
    void SetPendingEdits(std::function<void()> takeEdits) { takeEdits_ = std::move(takeEdits); }

    // IChildD
    void CommitEdits(bool saveToFiles, const ProgressCallback& progress = {}) override;
    void RefreshGrids() override {}
    QByteArray GetBidExplanation(bool asText) override;
    QByteArray GetTenderExplanation(bool asText) override;
    QString GetTaxRegion() override { return taxRegion; }
    QString GetProjectCategory() override { return projectCategory; }
    QString GetProjectNature() override { return projectNature; }
    QString GetBidderName() override;
    QString GetProjectName() override;
    bool CheckRequired() override;
    QString ProjectDisplayName() override { return attrs_.ProjectName; }

    // --- The life of a project -----------------------------------------------------------------
    // New project in the tendering role from the attributes dialog's entries.
    bool NewTenderProject(const TPrjAttrInput& in);
    // New project in the bidding role from a received tender file (".招标文件" or ".补充文件");
    // `log` receives the intake's progress lines.
    bool NewBidProject(const QString& tenderFile, const std::function<void(const QString&)>& log = {});
    // Open by file kind and role: ".RD", ".zbs" (tendering), ".tbs" and received tenders (bidding).
    bool Open(const QString& path);
    // Opens a project package extracted from a tender (or chosen for import).
    bool OpenProjectPackage(const QString& path);
    // Saves the project into 我的工程/ATemp.vip; false when something stops it (message shown).
    bool SaveProject(const ProgressCallback& progress = {});
    // Save as: the package at `path`; "工程保存成功！耗时:" with the seconds.
    bool SaveAs(const QString& path);
    // The package at SavePath(); with `announce` "工程已保存到：" and the path.
    bool SaveToRoleFolder(bool announce);
    bool Export(const QString& path);
    bool Import(const QString& path);
    // The close query; false when the project stays open.
    bool Close(bool ask = true);
    // Copies the working folder's "ZB.xml" as "招标清单.xml" into `folder`.
    bool ExportInterfaceData(const QString& folder);
    // Imports standard interface data (".招标清单" tendering, ".组价文件" bidding) into the current
    // single project; an empty path is a cancelled dialog. True when the tables were imported.
    // `announce` off: "导入成功!" is left to the caller, which saves the result first.
    bool ImportInterfaceFile(const QString& chosenFile, bool announce = true);
    // How the long steps of an import (reading the file, copying its tables) run: the desktop program
    // runs them beside its window, which stays painted and shows `progressTitle`; without a runner
    // they run here. A step touches nothing of the windows.
    using TLongStepRunner = std::function<void(const std::function<void()>& step)>;
    void SetLongStepRunner(TLongStepRunner runner, std::function<void(const QString&)> progressTitle) {
        longStep_ = std::move(runner);
        importProgress_ = std::move(progressTitle);
    }
    // The file-open dialog of that import: default extension and filter of the role.
    QString ImportDefaultSuffix() const;
    QString ImportFileFilter() const;
    // The newest project package of the tendering folder, copied into the bidding folder; empty when none.
    QString FindStartupProject() const;

    // --- Generating the tender or bid file (project_session_generate.cpp) ------------------------
    // "生成标书": the preconditions, the check gate when Setting.ini [Set] MustFix is on, the package
    // beside the target, the document PDF and the packing; true when the file was generated
    // ("生成标书成功！" shown).
    bool GenerateBidDocument(const TGenerateHooks& hooks);
    // Describes the file in BusConf.xml (with the published basic information) and packs package,
    // document PDF, interface XML (tendering) and BusConf.xml into `targetPath`.
    bool PackBidFile(const QString& packagePath, const QString& targetPath, const TGenerateHooks& hooks = {});
    // The gate alone: a silent normative and (bidding) computational check; true when generation may go on.
    bool CheckBeforeGenerate();
    // What the document PDF and the other-specialty PDFs are built from.
    TBidDocumentContext DocumentContext();
    // Generation runs that got past the save dialog.
    int GenerationRuns() const { return generationRuns_; }

    // Explanation texts and fee context held for the project window's editors and selectors.
    QByteArray tenderExplanation, bidExplanation;
    bool hasTenderExplanation = false, hasBidExplanation = false;
    QString projectNature, projectCategory, taxRegion;
    bool hasFeeContext = false;

    // Bidding role: the basic information's bid-total row, added when missing, takes the summaries'
    // total. Every commit (and so every save, check, report and generation) runs it.
    void UpdateBidTotal();

    // The new-project templates of the program folder ("模板数据/"): summary, other items, sporadic
    // work and (unless rates are kept per specialty) fee rates of the current single project; with
    // `withBasicInfo` also the basic information (the project name filled in, tendering role) and
    // the tender explanation. A template that is missing or unreadable leaves its table as it is.
    void ApplyNewProjectTemplates(bool withBasicInfo);
    // Bidding role: the bidder's basic-information rows of the template that the project lacks.
    void AddMissingBidderRows();
    QString TemplateFolder() const;

private:
    bool RefuseWhenOpen();
    // Saves the project, prints the document and puts the package and the file at their paths.
    bool GenerateInto(const QString& packagePath, const QString& targetPath, const TGenerateHooks& hooks);
    void StartFresh();
    bool UnpackProjectPackage(const QString& package);
    bool OpenUnpacked(const QString& chosen, const QString& package, bool receivedTender);
    void ResetProject();
    // One of the explanations after the window's pending edits: empty when absent, else as stored or as text.
    QByteArray Explanation(const QByteArray& rtf, const bool& present, bool asText);

    TSessionContext ctx_;
    TPrjAttri attrs_;
    std::unique_ptr<TRVXmlDataBase> project_;
    TSPrjList sprjs_;
    int current_ = 0;
    QString currentFile_;
    QString savePath_; // empty: the role folder's project name + ".RD"
    std::function<void()> takeEdits_;
    TLongStepRunner longStep_;
    std::function<void(const QString&)> importProgress_;
    void RunLongStep(const std::function<void()>& step);
    int generationRuns_ = 0;
    // The tender's interface file as received ("ZB.xml" of the working folder), deflated for the
    // package when it was imported.
    TDeflatedEntry receivedTender_;
};

} // namespace ruvo
