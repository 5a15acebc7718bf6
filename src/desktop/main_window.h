#pragma once
// The program's only top-level window: an MDI frame with menu bar, large-icon tool bar and status
// bar, holding at most one project window and carrying the project's life over the project session.

#include "project_child.h"
#include "project_session.h"
#include "startup.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace ruvo {

class IShellDialogs;
class TReportWindows;
class IUserInteraction;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    TfrmMain(const TStartup& startup, IUserInteraction& ui, IShellDialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TProjectSession& Session() { return *session_; }
    bool IsTender() const { return startup_.setInfo.IsTender; }
    // A menu or tool-bar item by its component name; null when there is none.
    QAction* Item(const QString& name) const;
    QToolBar* ToolBar() const { return toolbar_; }
    QMdiArea* MdiArea() const { return mdi_; }
    // The project window while a project is open.
    QWidget* ProjectChild() const;
    QString StatusText(int panel) const;

    // The window of the open project; a plain one until another is registered.
    void SetProjectChildFactory(TProjectChildFactory factory) { childFactory_ = std::move(factory); }
    // A command of another window (menu settings, checks, reports, burning …) behind an item's name.
    void SetCommandHandler(const QString& itemName, std::function<void()> handler);

    // Role and state: `state` 0 no project, 1 project open, 2 no project; `role` 0 tendering, 1 bidding,
    // 2 every item on (customisation), 3 project-less lock-down.
    void SendState(int state, int role);
    // The interface import buttons: 0 both off, 1 only "导入其他专业组价明细", 2 only "导入标准接口数据".
    void SetImportButtons(int which);
    // Status bar: the project file and the role.
    void SetStatus(const QString& path);
    // The customisation state: every item on while it lasts, MenuSet.ini again afterwards.
    void SetCustomisation(bool on);
    bool Customisation() const { return customisation_; }
    // Set while a check runs: project commands and closing are refused.
    void SetBusy(bool busy) { busy_ = busy; }
    bool Busy() const { return busy_; }
    int GeneratedFiles() const { return generated_; }
    // The tender or bid files generated since the program started, oldest first.
    const QStringList& GeneratedFilePaths() const { return generatedFiles_; }
    const QString& TenderPdf() const { return tenderPdf_; }

    // Opens a project package (tender intake, import, the bidding start-up project).
    bool OpenProjectPackage(const QString& path);
    // Bidding role: the newest package of 招标文件/ opened at start; true when there is none or it opened.
    bool OpenStartupProject();
    // Opens a project, tender or bid file or a received tender (a file given on the command line, a
    // double click in the file manager); false when it did not open.
    bool OpenPath(const QString& path);

public Q_SLOTS:
    void NewProject();
    void OpenProject();
    void SaveProject();
    void CloseProject();
    void ExportProject();
    void ImportProject();
    void ExportInterfaceData();
    void ImportInterfaceData();
    void GenerateBidDocument();
    void BrowsePdf();
    void RunReport(const QString& templatePath);
    void ShowPrintWindow();
    void ShowHelp();
    void ShowAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddItem(QMenu* menu, const char* name, const QString& caption, void (TfrmMain::*slot)(),
                     const QKeySequence& shortcut = {});
    QAction* AddTool(const char* name, const QString& caption, void (TfrmMain::*slot)());
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void RebuildReportMenus();
    TReportWindows& ReportWindows();
    void RunHandler(const QString& name);
    bool ShowProjectChild(bool newProject);
    void DropProjectChild();
    bool CloseQuery();
    void Tile(Qt::Orientation orientation);

    TStartup startup_;
    IUserInteraction& ui_;
    IShellDialogs& dialogs_;
    std::unique_ptr<TProjectSession> session_;
    TProjectChildFactory childFactory_;
    QHash<QString, std::function<void()>> handlers_;
    QMdiArea* mdi_ = nullptr;
    QPointer<QMdiSubWindow> child_;
    TProjectChild childCalls_;
    QToolBar* toolbar_ = nullptr;
    QMenu* tenderReports_ = nullptr;
    QMenu* bidReports_ = nullptr;
    QLabel* panels_[4] = {};
    std::unique_ptr<TReportWindows> reportWindows_;
    bool busy_ = false;
    bool customisation_ = false;
    bool closingChild_ = false;
    int generated_ = 0;
    QStringList generatedFiles_;
    QString tenderPdf_;
};

} // namespace ruvo
