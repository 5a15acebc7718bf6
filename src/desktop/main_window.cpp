/*
 * Holds the main window together: menus, tool bar and status bar around one project session and
 * one project child window at a time. An action either calls a method directly or goes to
 * RunHandler, which checks preconditions and looks a handler up by the action's name. Creating,
 * opening or importing changes the session first, then shows the child, then sets the enabled
 * commands and the status path. Closing asks first and drops the child only after consent. The
 * busy flag is shared by the project commands, which return at once while a long step runs beside
 * the window.
 */
#include "main_window.h"

#include "bid_document.h"
#include "bid_document_catalogue.h"
#include "burn_window.h"
#include "check_gate.h"
#include "check_manager.h"
#include "check_window.h"
#include "error.h"
#include "evaluation_window.h"
#include "folders.h"
#include "long_step.h"
#include "ini_file.h"
#include "menu_set.h"
#include "packing_window.h"
#include "pdf_control.h"
#include "program_folder.h"
#include "progress_window.h"
#include "project_window.h"
#include "report_factory.h"
#include "print_report_window.h"
#include "report_windows.h"
#include "revision_windows.h"
#include "settings_windows.h"
#include "shell_dialogs.h"
#include "simple_project_child.h"
#include "tool_icons.h"
#include "user_interaction.h"
#include "xml_document.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>

namespace ruvo {
namespace {

// The document PDF that BusConf.xml of an opened tender or bid file names, in its unpack area.
QString DescribedPdf(const QString& folder) {
    // The folder must end with a separator, because file names are appended to it directly. An XML
    // file that cannot be loaded gives an empty path.
    pugi::xml_document doc;
    if (!LoadXmlDocument(folder + QStringLiteral("BusConf.xml"), doc))
        return {};
    for (pugi::xml_node f : doc.document_element().child("files").children("file")) {
        if (QString::fromUtf8(f.attribute("type").value()).compare(QStringLiteral(".pdf"), Qt::CaseInsensitive) != 0)
            continue;
        const QString name = PlainFileName(QString::fromUtf8(f.attribute("name").value()));
        // An entry without a usable name or without its file is passed over, and the next PDF
        // entry is tried.
        if (!name.isEmpty() && QFileInfo::exists(folder + name))
            return folder + name;
    }
    return {};
}

// Web addresses of the help menu; settings of Version.ini with built-in defaults.
QString HelpAddress(const char* key, const char* fallback) {
    // The file is read on each call, so a changed address works without a restart.
    const TIniFile version(ProgramFolder() + QStringLiteral("Version.ini"));
    return version.ReadString(QStringLiteral("Update"), QString::fromLatin1(key), QString::fromLatin1(fallback));
}

} // namespace

// The window starts in the state without a project. Until a child factory is set, ShowProjectChild
// falls back to the simple project child.
TfrmMain::TfrmMain(const TStartup& startup, IUserInteraction& ui, IShellDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), startup_(startup), ui_(ui), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(startup_.title);
    setWindowIcon(ToolIcon(QStringLiteral("水"), 0x1565c0));
    TSessionContext ctx;
    ctx.programFolder = ProgramFolder();
    ctx.isTender = startup_.setInfo.IsTender;
    ctx.switches = startup_.switches;
    ctx.ui = &ui_;
    session_ = std::make_unique<TProjectSession>(ctx);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    const QString background = ProgramFolder() + QStringLiteral("工程资源/backpic.bmp");
    QPixmap picture(background);
    // A missing or unreadable picture loads as a null pixmap; the plain colour is used then.
    if (!picture.isNull())
        mdi_->setBackground(QBrush(picture));
    else
        mdi_->setBackground(QColor(0x5b, 0x7f, 0xa6));
    setCentralWidget(mdi_);

    // The import's long steps run beside the window, which refuses the project's commands meanwhile.
    session_->SetLongStepRunner(
        [this](const std::function<void()>& step) {
            // The destructor of the small struct puts the flag back even when RunBesideWindow
            // throws the step's error again. It restores the earlier value and not false, so a
            // nested step does not release the outer one.
            const bool wasBusy = busy_;
            busy_ = true;
            struct Restore {
                bool& busy;
                bool was;
                ~Restore() { busy = was; }
            } restore{busy_, wasBusy};
            // Only the MDI area is disabled. Menus and tool bar still send their actions, which is
            // why the commands test the busy flag themselves.
            RunBesideWindow(mdi_, QStringLiteral("正在导入....."), step);
        },
        PostProgressTitle);
    // All three are built before SendState, which looks actions up by name, and SetStatus, which
    // writes to the panels.
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    SetProgressOwner(this);
    SendState(0, IsTender() ? 0 : 1);
    SetStatus(QString());
}

TfrmMain::~TfrmMain() {
    // The base class deletes the child only after this body has run. Without the filter its last
    // events no longer come back to a window that is being torn down.
    if (child_)
        child_->removeEventFilter(this);
    HideProgress();
}

// Creates an action owned by this window, so that Item can find it by name. With a slot,
// triggering calls the slot directly; without one it calls RunHandler with the action's name,
// where the shared checks and registered handlers apply.
QAction* TfrmMain::AddItem(QMenu* menu, const char* name, const QString& caption, void (TfrmMain::*slot)(),
                           const QKeySequence& shortcut) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    else
        connect(a, &QAction::triggered, this, [this, n = a->objectName()] { RunHandler(n); });
    menu->addAction(a);
    return a;
}

// Follows the same routing as AddItem. A command in both places has two actions with different
// names, such as TbxSave and TspSave, and code that disables it must address both.
QAction* TfrmMain::AddTool(const char* name, const QString& caption, void (TfrmMain::*slot)()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    else
        connect(a, &QAction::triggered, this, [this, n = a->objectName()] { RunHandler(n); });
    toolbar_->addAction(a);
    return a;
}

void TfrmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("TbxMainMenu"));
    // A null parent puts the menu on the menu bar. The plain name goes to the menu's action and
    // the menu object gets the suffix: "TbxSubFile" is the action, "TbxSubFileMenu" the menu.
    auto submenu = [&](QMenu* parent, const char* name, const QString& caption) {
        QMenu* m = parent ? parent->addMenu(caption) : bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    QMenu* file = submenu(nullptr, "TbxSubFile", QStringLiteral("文件"));
    AddItem(file, "TbxNew", QStringLiteral("新建"), &TfrmMain::NewProject, QKeySequence(QStringLiteral("Ctrl+N")));
    AddItem(file, "TbxOpen", QStringLiteral("打开"), &TfrmMain::OpenProject, QKeySequence(QStringLiteral("Ctrl+O")));
    file->addSeparator();
    AddItem(file, "TbxMeunSet", QStringLiteral("菜单设置"), nullptr);
    AddItem(file, "TbxFrmSet", QStringLiteral("插页设置"), nullptr);
    AddItem(file, "TbxStyle", QStringLiteral("风格设置"), nullptr)->setVisible(false);
    AddItem(file, "TbxRowSet", QStringLiteral("列设置"), nullptr);
    AddItem(file, "TbxLock", QStringLiteral("修改单元锁定内容"), nullptr)->setVisible(false);
    file->addSeparator();
    AddItem(file, "TbxSave", QStringLiteral("保存"), &TfrmMain::SaveProject, QKeySequence(QStringLiteral("Ctrl+S")));
    AddItem(file, "TbxClose", QStringLiteral("关闭"), &TfrmMain::CloseProject);
    AddItem(file, "TBXBS", QStringLiteral("生成标书"), &TfrmMain::GenerateBidDocument);
    AddItem(file, "TbxSaveF", QStringLiteral("保存标书"), &TfrmMain::SaveProject)->setVisible(false);
    AddItem(file, "TbxExport", QStringLiteral("导出标书"), &TfrmMain::ExportProject);
    AddItem(file, "TbxImport", QStringLiteral("导入标书"), &TfrmMain::ImportProject);
    AddItem(file, "TbxCompare", QStringLiteral("工程比较"), nullptr);
    AddItem(file, "TbxCarryOver", QStringLiteral("结转报价"), nullptr);
    file->addSeparator();
    AddItem(file, "TbxExit", QStringLiteral("退出"), nullptr, QKeySequence(QStringLiteral("Ctrl+Q")));
    // AddItem has tied the action to RunHandler because no slot was given. That connection is
    // removed first; otherwise leaving the program would also show the message for commands that
    // are not provided.
    disconnect(Item(QStringLiteral("TbxExit")), nullptr, this, nullptr);
    connect(Item(QStringLiteral("TbxExit")), &QAction::triggered, this, &QWidget::close);

    QMenu* burn = submenu(nullptr, "TbxSubWrite", QStringLiteral("刻录"));
    AddItem(burn, "TbxWrite", QStringLiteral("刻录"), nullptr);

    QMenu* reports = submenu(nullptr, "TbxSubReport", QStringLiteral("报表"));
    // Both report menus start empty and are filled by RebuildReportMenus.
    tenderReports_ = submenu(reports, "TbxZBReport", QStringLiteral("招标报表"));
    bidReports_ = submenu(reports, "TbxTBReport", QStringLiteral("投标报表"));

    QMenu* windows = submenu(nullptr, "TbxSubWindow", QStringLiteral("窗口"));
    AddItem(windows, "TbxCascade", QStringLiteral("层叠窗口"), nullptr);
    AddItem(windows, "TbxTileH", QStringLiteral("水平排列"), nullptr);
    AddItem(windows, "TbxTileV", QStringLiteral("垂直排列"), nullptr);
    SetCommandHandler(QStringLiteral("TbxCascade"), [this] { mdi_->cascadeSubWindows(); });
    SetCommandHandler(QStringLiteral("TbxTileH"), [this] { Tile(Qt::Horizontal); });
    SetCommandHandler(QStringLiteral("TbxTileV"), [this] { Tile(Qt::Vertical); });
    // The customisation windows; each re-applies its file at once.
    SetCommandHandler(QStringLiteral("TbxMeunSet"), [this] {
        // Passing the current value does not change the mode; it only makes SendState apply the
        // edited file.
        if (EditMenuSettings(ProgramFolder() + QStringLiteral("MenuSet.ini"), menuBar(), toolbar_, this))
            SetCustomisation(customisation_);
    });
    SetCommandHandler(QStringLiteral("TbxFrmSet"), [this] {
        // The cast gives null without a child and for a child of another class; the command then
        // does nothing.
        if (auto* window = qobject_cast<TProjectWindow*>(ProjectChild()))
            EditTabSettings(*window, this);
    });
    SetCommandHandler(QStringLiteral("TbxRowSet"), [this] {
        if (auto* window = qobject_cast<TProjectWindow*>(ProjectChild()))
            EditGridColumns(*window, FocusedGridName(*window), this);
    });

    QMenu* help = submenu(nullptr, "TbxSubHelp", QStringLiteral("帮助"));
    AddItem(help, "TbxHelp", QStringLiteral("帮助"), &TfrmMain::ShowHelp, QKeySequence(Qt::Key_F1));
    AddItem(help, "TbxHomePage", QStringLiteral("公司主页"), nullptr, QKeySequence(QStringLiteral("Ctrl+H")));
    AddItem(help, "TbxUpdate", QStringLiteral("检查更新"), nullptr);
    AddItem(help, "bx6", QStringLiteral("关于"), &TfrmMain::ShowAbout, QKeySequence(QStringLiteral("Ctrl+A")));
    SetCommandHandler(QStringLiteral("TbxHomePage"), [] {
        QDesktopServices::openUrl(QUrl(HelpAddress("HomePage", "https://www.ruvo-soft.cn")));
    });
    SetCommandHandler(QStringLiteral("TbxUpdate"), [] {
        QDesktopServices::openUrl(QUrl(HelpAddress("URL", "https://www.ruvo-soft.cn/update")));
    });

    // Commands whose windows are not the main window's own: their preconditions are checked here.
    for (const auto& [name, kind] : {std::pair{"TspCalCheck", 0}, std::pair{"TspCheck", 1}})
        SetCommandHandler(QString::fromLatin1(name), [this, kind] {
            // Kind 0 comes from TspCalCheck and kind 1 from TspCheck. The project window argument
            // is null when the child is not a TProjectWindow.
            ShowCheckWindow(*this, *session_, qobject_cast<TProjectWindow*>(ProjectChild()), ui_, kind);
        });
    SetCommandHandler(QStringLiteral("TspSetPS"), [this] {
        auto* window = qobject_cast<TProjectWindow*>(ProjectChild());
        // Without a TProjectWindow the session itself serves as the IChildD, so the command does
        // not depend on the kind of child.
        IChildD& child = window ? static_cast<IChildD&>(*window) : static_cast<IChildD&>(*session_);
        // The evaluation window works on copies, so open edits are committed before these are
        // taken. The grids are refreshed only when the user confirmed.
        child.CommitEdits(true);
        if (EditEvaluationItems(*session_, child, session_->CurrentIndex(), this))
            child.RefreshGrids();
    });
    SetCommandHandler(QStringLiteral("TbxStyle"), [] {});
    SetCommandHandler(QStringLiteral("TbxLock"), [] {});
    SetCommandHandler(QStringLiteral("TbxCompare"), [this] {
        if (busy_ || !session_->IsOpen())
            return;
        // The findings' rows are shown while the project window that was open then is still there.
        const QPointer<QWidget> window = childCalls_.widget;
        RunCompareCommand(*session_, ui_, dialogs_, [window](int sprj, const QString& table, int row) {
            if (auto* w = qobject_cast<TProjectWindow*>(window.data()))
                w->GotoRow(sprj, table, row);
        }, this);
    });
    SetCommandHandler(QStringLiteral("TbxCarryOver"), [this] {
        if (busy_ || IsTender())
            return;
        // Stops when the command fails, when a child is already shown, or when none can be shown.
        // Only a session that has no window yet gets one here, followed at once by the save
        // dialog.
        if (!RunCarryOverCommand(*session_, ui_, dialogs_, this) || child_ || !ShowProjectChild(false))
            return;
        SendState(1, 1);
        SaveProject();
    });
    SetCommandHandler(QStringLiteral("TbxWrite"), [this] {
        if (!session_->IsOpen())
            return;
        // Open edits reach the session before the burn window works with it.
        session_->CommitEdits(true);
        ShowBurnWindow(*session_, ui_, dialogs_, generatedFiles_, this);
    });
}

void TfrmMain::BuildToolBar() {
    toolbar_ = addToolBar(QStringLiteral("工具栏"));
    toolbar_->setObjectName(QStringLiteral("TbxToolBar"));
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setMovable(false);
    struct Tool {
        const char* name;
        const char16_t* caption;
        void (TfrmMain::*slot)();
        const char16_t* symbol;
        unsigned rgb;
    };
    // The order of the rows is the order of the buttons. A null slot sends the command through
    // RunHandler.
    const Tool tools[] = {
        {"TspNew", u"新建", &TfrmMain::NewProject, u"新", 0x2e7d32},
        {"TspOpen", u"打开", &TfrmMain::OpenProject, u"开", 0xc78a12},
        {"TspSave", u"保存", &TfrmMain::SaveProject, u"存", 0x1565c0},
        {"TspClose", u"关闭", &TfrmMain::CloseProject, u"关", 0x757575},
        {"TspDH", u"项目导航栏", nullptr, u"导", 0x00838f},
        {"TspImport", u"导入标准接口数据", &TfrmMain::ImportInterfaceData, u"入", 0x6a1b9a},
        {"TspImportOther", u"导入其他专业组价明细", nullptr, u"专", 0x8e24aa},
        {"TspExport", u"导出标准接口数据", &TfrmMain::ExportInterfaceData, u"出", 0x4527a0},
        {"TspSetPS", u"设置评审", nullptr, u"评", 0xad1457},
        {"TspCalCheck", u"计算性检查", nullptr, u"算", 0xd84315},
        {"TspCheck", u"规范性检查", nullptr, u"规", 0xef6c00},
        {"TspBS", u"生成标书", &TfrmMain::GenerateBidDocument, u"标", 0xc62828},
        {"TspWrite", u"刻录", nullptr, u"刻", 0x37474f},
        {"TspReport", u"报表打印", nullptr, u"印", 0x283593},
        {"TspBrowserPDF", u"浏览PDF", &TfrmMain::BrowsePdf, u"PDF", 0xb71c1c},
        {"TspExit", u"退出", nullptr, u"退", 0x546e7a},
    };
    for (const Tool& t : tools) {
        QAction* a = AddTool(t.name, QString::fromUtf16(t.caption), t.slot);
        a->setIcon(ToolIcon(QString::fromUtf16(t.symbol), t.rgb));
    }
    // As with TbxExit, the connection to RunHandler is removed so that only close() runs.
    disconnect(Item(QStringLiteral("TspExit")), nullptr, this, nullptr);
    connect(Item(QStringLiteral("TspExit")), &QAction::triggered, this, &QWidget::close);
    SetCommandHandler(QStringLiteral("TspReport"), [this] { ShowPrintWindow(); });
    SetCommandHandler(QStringLiteral("TspDH"), [this] {
        // The child is tested as well as the call, because the calls of a dropped child stay
        // stored until the next child replaces them.
        if (child_ && childCalls_.toggleNavigation)
            childCalls_.toggleNavigation();
    });
}

void TfrmMain::BuildStatusBar() {
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        // Only the second panel, which shows the project path, takes up the spare width.
        statusBar()->addWidget(panels_[i], i == 1 ? 1 : 0);
    }
    panels_[0]->setText(QStringLiteral("RUVO 水利工程电子招投标"));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

// Searches the whole object tree of the window and returns the first action with this name, or
// null when there is none.
QAction* TfrmMain::Item(const QString& name) const {
    for (QAction* a : findChildren<QAction*>(name))
        return a;
    return nullptr;
}

QWidget* TfrmMain::ProjectChild() const { return child_ ? child_->widget() : nullptr; }

QString TfrmMain::StatusText(int panel) const {
    // Panels are counted from 1 here and from 0 in the array; a number outside 1 to 4 gives an
    // empty text.
    return panel >= 1 && panel <= 4 ? panels_[panel - 1]->text() : QString();
}

// The name is looked up when the action is triggered, so a handler may be registered before or
// after its action is built. A second registration under the same name replaces the first.
void TfrmMain::SetCommandHandler(const QString& itemName, std::function<void()> handler) {
    handlers_.insert(itemName, std::move(handler));
}

// Gate for actions without a slot of their own. It tests the busy flag, then the conditions of
// single commands, each with its message, and only then looks for the handler. A name without a
// handler ends in the message that the function is not provided.
void TfrmMain::RunHandler(const QString& name) {
    if (busy_)
        return;
    const bool open = session_->IsOpen();
    if (name == u"TbxFrmSet" && !customisation_) {
        ui_.ShowInfo(QStringLiteral("不处于二次开发状态下，不能进行列设置！"), QStringLiteral("提示"));
        return;
    }
    if ((name == u"TspCalCheck" || name == u"TspCheck") && !open) {
        ui_.ShowInfo(QStringLiteral("请首先打开工程项目，才能进行检查!"), QStringLiteral("提示"));
        return;
    }
    if (name == u"TspSetPS" && !open) {
        ui_.ShowInfo(QStringLiteral("请首先打开工程项目，才能进行详细评审设置"), QStringLiteral("提示"));
        return;
    }
    // Burning needs at least one document generated in this run. Without an open project the test
    // is passed over, and the handler returns silently.
    if ((name == u"TbxWrite" || name == u"TspWrite") && open && generated_ == 0) {
        ui_.ShowInfo(QStringLiteral("请检查是否已经生成标书！"), QStringLiteral("警告"));
        return;
    }
    // The built-in action applies only while no handler is registered under this name.
    if (name == u"TspImportOther" && !handlers_.contains(name)) {
        if (auto* window = qobject_cast<TProjectWindow*>(ProjectChild()))
            window->ImportOtherSpecialtyPdf();
        return;
    }
    // Both burn commands share one handler. The name is mapped after the checks, which therefore
    // have to list both names.
    QString key = name;
    if (key == u"TspWrite")
        key = QStringLiteral("TbxWrite");
    const auto handler = handlers_.constFind(key);
    if (handler == handlers_.constEnd()) {
        ui_.ShowInfo(QStringLiteral("本程序中尚未提供此功能。"), QStringLiteral("提示"));
        return;
    }
    (*handler)();
}

// State 1 means an open project, 0 none. Role 0 is the tender side, 1 the bid side, 2 the
// customisation mode with everything enabled, and 3 switches the listed save, import, check and
// export commands off and touches nothing else. For roles 0 and 1 the item states come from a
// section of MenuSet.ini.
void TfrmMain::SendState(int state, int role) {
    if (role == 3) {
        for (const char* name : {"TbxSave", "TspSave", "TspImport", "TspCalCheck", "TspCheck", "TbxExport"})
            if (QAction* a = Item(QString::fromLatin1(name)))
                a->setEnabled(false);
        return;
    }
    // Customisation counts as open, so the report menus are filled in that mode even without a
    // project.
    const bool open = state == 1 || role == 2;
    // Rebuilding creates new actions, so it comes before the passes that set the state of the
    // items.
    if (open)
        RebuildReportMenus();
    if (role == 2) {
        EnableAllItems(menuBar(), toolbar_);
        return;
    }
    const TIniFile menuSet(ProgramFolder() + QStringLiteral("MenuSet.ini"));
    ApplyMenuSet(menuSet, MenuSetSection(role == 0, state == 1), menuBar(), toolbar_);
    // Runs after the menu file has been applied, because it overrides what the file says about the
    // two import buttons. Both stay off until SetImportButtons is called with 1 or 2.
    if (state == 1)
        SetImportButtons(0);
}

// Value 2 enables TspImport and 1 enables TspImportOther; other values disable both, so the two
// are not enabled together here. Both actions must exist, as the pointers are not tested.
void TfrmMain::SetImportButtons(int which) {
    Item(QStringLiteral("TspImport"))->setEnabled(which == 2);
    Item(QStringLiteral("TspImportOther"))->setEnabled(which == 1);
}

void TfrmMain::SetStatus(const QString& path) {
    // An empty path clears the panel, which is how a closed project is shown.
    panels_[1]->setText(QDir::toNativeSeparators(path));
    panels_[2]->setText(QStringLiteral("当前状态：") + (IsTender() ? QStringLiteral("【招标】") : QStringLiteral("【投标】")));
}

// Leaving the mode works out the state from the session again, so this can also be called with the
// unchanged value to refresh the items.
void TfrmMain::SetCustomisation(bool on) {
    customisation_ = on;
    if (on)
        SendState(0, 2);
    else
        SendState(session_->IsOpen() ? 1 : 0, IsTender() ? 0 : 1);
}

void TfrmMain::RebuildReportMenus() {
    const QString home = ProgramFolder();
    // Both lists in report-number order, as the print window lists them.
    auto fill = [this](QMenu* menu, const QString& folder) {
        // Clearing deletes the actions the menu owns, and their connections go with them, so
        // repeated rebuilding does not add up entries.
        menu->clear();
        for (const QString& name : ReportNamesIn(folder)) {
            QAction* a = menu->addAction(name);
            a->setProperty("ruvoGenerated", true);
            const QString path = folder + u'/' + name + QStringLiteral(".fr3");
            connect(a, &QAction::triggered, this, [this, path] { RunReport(path); });
        }
    };
    // Cleared separately because only the tender role fills it; in the bid role it stays empty.
    tenderReports_->clear();
    if (IsTender())
        fill(tenderReports_, home + QStringLiteral("招标报表"));
    fill(bidReports_, home + QStringLiteral("投标报表"));
}

// The session must already hold the open project. Callers set the command state and the status
// path only after this returns true.
bool TfrmMain::ShowProjectChild(bool newProject) {
    childCalls_ = childFactory_ ? childFactory_(*session_, *this, newProject) : MakeSimpleProjectChild(*session_, *this);
    QWidget* widget = childCalls_.widget;
    if (!widget) {
        // The project window refused (its message is shown): no project stays open.
        session_->Close(false);
        return false;
    }
    // Given before the window is shown, so its commands have the dialogs from the first click.
    if (auto* window = qobject_cast<TProjectWindow*>(widget))
        window->SetDialogs(&dialogs_);
    widget->setAttribute(Qt::WA_DeleteOnClose);
    // The MDI area wraps the widget in a sub-window, and that is what is stored; ProjectChild
    // unwraps it again. With the attribute set on both, closing deletes the pair.
    child_ = mdi_->addSubWindow(widget);
    child_->setAttribute(Qt::WA_DeleteOnClose);
    child_->setWindowTitle(session_->Attributes().ProjectName);
    child_->setWindowIcon(windowIcon());
    // Needed so that a close from the sub-window's title bar passes through eventFilter and can be
    // refused.
    child_->installEventFilter(this);
    child_->showMaximized();
    return true;
}

// Closes the child without asking, so the close query must have succeeded before. Removing the
// filter and setting the flag keep this close from starting a second query.
void TfrmMain::DropProjectChild() {
    if (!child_)
        return;
    closingChild_ = true;
    child_->removeEventFilter(this);
    child_->close();
    closingChild_ = false;
    child_ = nullptr;
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Closing the project window from its own title bar runs the same close query as "关闭".
    if (watched == child_ && event->type() == QEvent::Close && !closingChild_) {
        // Ignoring the event and returning true keeps the window open while a step runs or when
        // the user refuses.
        if (busy_ || !CloseQuery()) {
            event->ignore();
            return true;
        }
        // The query has closed the project by now. The event goes on to the sub-window, which
        // closes and deletes itself.
        child_->removeEventFilter(this);
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Asks through the child when it offers a query, otherwise through the session. On refusal nothing
// changes. On success the commands and status return to the state without a project, but the child
// window is still there: CloseProject and closeEvent drop it next, while eventFilter lets its
// close go on.
bool TfrmMain::CloseQuery() {
    const bool closed = child_ && childCalls_.closeQuery ? childCalls_.closeQuery() : session_->Close(true);
    if (!closed)
        return false;
    tenderPdf_.clear();
    SendState(0, IsTender() ? 0 : 1);
    SetStatus(QString());
    return true;
}

// Horizontal stacks full-width strips, vertical puts full-height columns side by side. Three
// windows in an area 100 high start at 0, 33 and 66 and are 33 high each, so one pixel stays free
// at the bottom.
void TfrmMain::Tile(Qt::Orientation orientation) {
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    if (windows.isEmpty())
        return;
    const QRect area = mdi_->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        // Project windows are shown maximised and must return to normal before a geometry of their
        // own takes effect.
        windows[i]->showNormal();
        if (orientation == Qt::Horizontal)
            windows[i]->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
        else
            windows[i]->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
    }
}

// --- Commands -------------------------------------------------------------------------------------

void TfrmMain::NewProject() {
    if (busy_)
        return;
    if (session_->IsOpen()) {
        ui_.ShowInfo(QStringLiteral("只能对一个工程进行操作！"), QStringLiteral("提示"));
        return;
    }
    if (IsTender()) {
        TPrjAttrInput entries;
        // A cancelled dialog and a refusal by the session end the same way, with no project and
        // the commands unchanged.
        if (!dialogs_.AskNewTenderProject(entries) || !session_->NewTenderProject(entries))
            return;
        // Only here is the child told that the project is new; the bid side passes false although
        // its project has just been created.
        if (!ShowProjectChild(true))
            return;
        SendState(1, 0);
        SetStatus(session_->SavePath());
        return;
    }
    // A bid starts from an existing tender file, so the dialog returns a path and not a set of
    // entries.
    const QString tender = dialogs_.AskNewBidProject();
    if (tender.isEmpty() || !session_->NewBidProject(tender))
        return;
    if (!ShowProjectChild(false))
        return;
    SendState(1, 1);
    SetStatus(session_->SavePath());
}

void TfrmMain::OpenProject() {
    if (busy_)
        return;
    if (session_->IsOpen()) {
        ui_.ShowInfo(QStringLiteral("只能对一个工程进行操作！"), QStringLiteral("提示"));
        return;
    }
    const QString folder = session_->RoleFolder();
    // Creates the folder when it is missing, so the dialog has a place to start in.
    QDir().mkpath(folder);
    const QString filter = IsTender() ? QStringLiteral("RD文件（*.zbs;*.RD）|*.zbs;*.RD")
                                      : QStringLiteral("RD文件（*.tbs;*.RD）|*.tbs;*.RD");
    const QString path = dialogs_.OpenFile(QStringLiteral("打开"), folder, filter);
    if (!path.isEmpty())
        OpenPath(path);
}

// Serves both the open dialog and a file named on the command line, so it repeats the checks for a
// busy window and an open project.
bool TfrmMain::OpenPath(const QString& path) {
    if (busy_)
        return false;
    if (session_->IsOpen()) {
        ui_.ShowInfo(QStringLiteral("只能对一个工程进行操作！"), QStringLiteral("提示"));
        return false;
    }
    const QString ext = QFileInfo(path).suffix().toLower();
    // The child is built only when the session could open the file. After a failure the status bar
    // still shows the path that was tried.
    if (!session_->Open(path) || !ShowProjectChild(false)) {
        SetStatus(path);
        return false;
    }
    // Runs after opening, because the PDF is looked up in the folder the file was unpacked to. For
    // other extensions the path stays empty, as CloseQuery left it, and BrowsePdf answers with its
    // message.
    if (ext == u"zbs" || ext == u"tbs")
        tenderPdf_ = DescribedPdf(session_->ProjectsFolder() +
                                  (ext == u"zbs" ? QStringLiteral("招标文件/") : QStringLiteral("投标文件/")));
    SendState(1, IsTender() ? 0 : 1);
    SetStatus(session_->SavePath());
    return true;
}

// Sets the bid state directly; OpenStartupProject returns before this call in the tender role.
bool TfrmMain::OpenProjectPackage(const QString& path) {
    if (!session_->OpenProjectPackage(path) || !ShowProjectChild(false))
        return false;
    SendState(1, 1);
    SetStatus(session_->SavePath());
    return true;
}

// Having nothing to open counts as success. False means that a package was found but could not be
// opened or shown.
bool TfrmMain::OpenStartupProject() {
    if (IsTender())
        return true;
    const QString package = session_->FindStartupProject();
    return package.isEmpty() || OpenProjectPackage(package);
}

void TfrmMain::SaveProject() {
    if (busy_ || !session_->IsOpen())
        return;
    QDir().mkpath(session_->RoleFolder());
    // A path is asked for on each save. The status changes only after the session has really saved
    // there.
    const QString path = dialogs_.SaveFile(QStringLiteral("保存"), session_->RoleFolder(),
                                           QStringLiteral("RD文件(*.RD)|*.RD"),
                                           session_->CurrentFileName() + QStringLiteral(".RD"));
    if (path.isEmpty())
        return;
    if (session_->SaveAs(path))
        SetStatus(session_->SavePath());
}

void TfrmMain::CloseProject() {
    if (busy_ || !child_)
        return;
    // The query closes the session first; the window is dropped only after it agreed, so a refusal
    // leaves both as they were.
    if (!CloseQuery())
        return;
    DropProjectChild();
}

void TfrmMain::ExportProject() {
    if (busy_ || !session_->IsOpen())
        return;
    const QString folder = session_->Context().programFolder + QStringLiteral("投标文件/");
    QDir().mkpath(folder);
    const QString path = dialogs_.SaveFile(QStringLiteral("导出标书"), folder, QStringLiteral("*.RD|*.RD"),
                                           session_->CurrentFileName() + QStringLiteral(".RD"));
    if (path.isEmpty())
        return;
    // The extension is added only to a name without one: "bid" becomes "bid.RD", while a name that
    // already has a suffix is passed on as it is.
    session_->Export(QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".RD") : path);
}

void TfrmMain::ImportProject() {
    if (busy_)
        return;
    if (session_->IsOpen()) {
        ui_.ShowInfo(QStringLiteral("请关闭当前工程后，再导入标书"), QStringLiteral("提示"));
        return;
    }
    const QString folder = session_->Context().programFolder + QStringLiteral("投标文件/");
    QDir().mkpath(folder);
    const QString path = dialogs_.OpenFile(QStringLiteral("导入标书"), folder, QStringLiteral("(*.RD)|*.RD"));
    if (path.isEmpty())
        return;
    // When the import succeeds but no window can be shown, ShowProjectChild has already closed the
    // session again, so commands and status need no correction.
    if (session_->Import(path) && ShowProjectChild(false)) {
        SendState(1, IsTender() ? 0 : 1);
        SetStatus(session_->SavePath());
    }
}

void TfrmMain::ExportInterfaceData() {
    if (busy_)
        return;
    if (IsTender()) {
        session_->ExportInterfaceData(QString()); // refuses in this role with its message
        return;
    }
    if (!session_->IsOpen())
        return;
    // A cancelled dialog returns an empty path and ends the command without a message.
    const QString folder = dialogs_.ChooseFolder(QStringLiteral("请选择要导出的目录"), session_->RoleFolder());
    if (!folder.isEmpty())
        session_->ExportInterfaceData(folder);
}

void TfrmMain::ImportInterfaceData() {
    if (busy_ || !session_->IsOpen())
        return;
    const QString path = dialogs_.OpenFile(QStringLiteral("导入标准接口数据"), session_->RoleFolder(),
                                           session_->ImportFileFilter());
    if (path.isEmpty())
        return;
    // The grids are refreshed only after a successful import, and only for a child that offers the
    // call.
    if (session_->ImportInterfaceFile(path) && child_ && childCalls_.refreshGrids)
        childCalls_.refreshGrids();
}

void TfrmMain::GenerateBidDocument() {
    if (busy_ || !session_->IsOpen())
        return;
    // The session drives the work and calls back through these hooks for dialogs, progress and
    // packing. One of them refers to the local package path, so the hooks are valid only during
    // this call.
    TGenerateHooks hooks;
    hooks.chooseTarget = [this](const QString& folder, const QString& filter, const QString& proposed) {
        QDir().mkpath(folder);
        return dialogs_.SaveFile(QStringLiteral("生成标书"), folder, filter, proposed);
    };
    hooks.progress = [](int step, int steps, const QString& caption) {
        // The first report opens the progress window; a step count of 0 or less falls back to a
        // range of 100. Each report then moves it by one, whatever its step number is.
        if (!ProgressWindow())
            ShowProgress(caption, steps > 0 ? steps : 100);
        SetProgressTitle(caption);
        Q_UNUSED(step);
        StepProgress(1);
    };
    hooks.documentDone = [] { HideProgress(); };
    QString package;
    // The text the session last reports as its status is kept, because it serves below as the
    // package's path.
    hooks.setStatus = [this, &package](const QString& text) {
        package = text;
        SetStatus(text);
    };
    hooks.packFiles = [this](const QStringList& files, const QString& target, const QString& password,
                             QString* error) { return PackFiles(files, target, password, this, error); };
    if (session_->GenerateBidDocument(hooks)) {
        ++generated_;
        // The file the session packed: the package's path with the role's extension.
        const QFileInfo rd(package);
        // Only the last suffix is replaced: "a.b.RD" becomes "a.b.zbs" in the tender role and
        // "a.b.tbs" in the bid role. The list is handed to the burn window, and the counter above
        // opens the burn commands in RunHandler.
        generatedFiles_ << rd.dir().filePath(rd.completeBaseName() + (IsTender() ? QStringLiteral(".zbs")
                                                                                 : QStringLiteral(".tbs")));
    }
}

void TfrmMain::BrowsePdf() {
    if (busy_)
        return;
    // Existence is tested on each click, since the file may have been removed after the project
    // was opened.
    if (tenderPdf_.isEmpty() || !QFileInfo::exists(tenderPdf_)) {
        ui_.ShowInfo(QStringLiteral("PDF文件不存在！"), QStringLiteral("提示"));
        return;
    }
    const auto viewer = TPDFControl::CreateStandalone(true, this);
    try {
        viewer->LoadDocument(tenderPdf_);
    } catch (const Error& e) {
        ui_.ShowInfo(e.Message(), QStringLiteral("提示"));
        return;
    }
    viewer->ShowModalViewer();
}

// Created at the first report and then reused, so report windows do not depend on the short-lived
// print window that started them.
TReportWindows& TfrmMain::ReportWindows() {
    if (!reportWindows_) {
        reportWindows_ = std::make_unique<TReportWindows>(this);
        reportWindows_->SetPdfViewer([this](const QString& pdf) { dialogs_.ShowPdf(pdf); });
    }
    return *reportWindows_;
}

void TfrmMain::RunReport(const QString& templatePath) {
    if (busy_ || !session_->IsOpen())
        return;
    // Open edits are committed first, so that the report is run on the current values.
    session_->CommitEdits(true);
    // The print window, hidden, runs the one report.
    TPrintReport print(*session_, generated_, ReportWindows(), ui_, this);
    // Drops only the last suffix, so a report name that contains dots itself stays whole.
    const QString name = QFileInfo(templatePath).completeBaseName();
    const TReportMode mode = session_->Context().switches.ShowReportPDF ? TReportMode::PdfPreview : TReportMode::Preview;
    // The folder decides the kind of report: a template directly in "招标报表" is run as a tender
    // report, one from another folder as a bid report.
    if (QFileInfo(templatePath).dir().dirName() == u"招标报表")
        print.RunTenderReport(name, mode, -1);
    else
        print.RunBidReport(name, mode, -1);
}

void TfrmMain::ShowPrintWindow() {
    if (busy_ || !session_->IsOpen())
        return;
    session_->CommitEdits(true);
    // A new print window is built for each call and lives only until the dialog ends.
    TPrintReport print(*session_, generated_, ReportWindows(), ui_, this);
    print.exec();
}

void TfrmMain::ShowHelp() {
    const QString help = ProgramFolder() + QStringLiteral("help.chm");
    // The path is tested first, so a missing help file gives a message and is not passed to the
    // system.
    if (!QFileInfo::exists(help)) {
        ui_.ShowInfo(QStringLiteral("帮助文件“help.chm”不存在！"), QStringLiteral("提示"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TfrmMain::ShowAbout() { dialogs_.ShowAbout(); }

void TfrmMain::closeEvent(QCloseEvent* event) {
    // A close during a long step would take the session away from the worker, so it is refused.
    if (busy_) {
        event->ignore();
        return;
    }
    if (session_->IsOpen()) {
        if (!CloseQuery()) {
            event->ignore();
            return;
        }
        DropProjectChild();
    }
    // Reached only when no project was open or the query agreed. Emptying the folder earlier would
    // take the unpacked files from a project that stays open after a refusal.
    ClearFolder(ProjectsFolder());
    event->accept();
}

} // namespace ruvo
