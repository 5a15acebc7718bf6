// The main window: its items under their component names, MenuSet.ini per role and state, the busy
// flag, the report lists, and a project's life through the window's own commands on a real program
// folder with scripted answers.

#include "burn_window.h"
#include "data_control.h"
#include "edf_file.h"
#include "ichildd.h"
#include "zip_container.h"
#include "ini_file.h"
#include "main_window.h"
#include "message_boxes.h"
#include "password_window.h"
#include "print_report_window.h"
#include "program_folder.h"
#include "project_window.h"
#include "project_window_child.h"
#include "shell_dialogs.h"
#include "simple_project_child.h"
#include "support.h"
#include "test_dialog_support.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QProgressBar>
#include <QTextEdit>
#include <QEventLoop>
#include <QTimer>
#include <QToolBar>
#include <deque>

using namespace ruvo;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Registered while the statics are initialised, so it is in place before the tests run. GoogleTest
// takes ownership, so the pointer must not be deleted; it exists for the registration alone, hence
// maybe_unused.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new ruvo::test::GuiEnvironment);

// The source of each test's program folder. SetUp copies it, so tests may delete and overwrite
// files without touching the original.
const QString kShipped = QStringLiteral(RUVO_TEST_DATA "/../../programfolder");

// Answers to the window's own dialogs, in order, and a record of what was asked.
class ScriptedDialogs : public IShellDialogs {
public:
    // One queue serves all three dialogs and is used up in the order of the calls. An answer that
    // no dialog took stays at the front for the next one, so tests assign the whole queue instead
    // of appending to it.
    std::deque<QString> files;   // answers of OpenFile, SaveFile and ChooseFolder
    // Unset means the attributes window was cancelled. Unlike the queue it is not used up, so a
    // later New in the same test gets the same attributes.
    std::optional<TPrjAttrInput> attributes;
    // Handed over as it stands; an empty text plays the cancelled dialog.
    QString tenderFile;
    QStringList asked;           // "caption|folder|filter|proposed"
    QStringList shownPdfs;
    int abouts = 0;
    bool folderExisted = false; // whether the last save dialog's folder was there to start in

    // The question is recorded before the answer is taken, so a cancelled dialog still leaves its
    // entry in asked.
    QString OpenFile(const QString& caption, const QString& folder, const QString& filter) override {
        asked << QStringList{caption, folder, filter}.join(u'|');
        return Next();
    }
    QString SaveFile(const QString& caption, const QString& folder, const QString& filter,
                     const QString& proposed) override {
        asked << QStringList{caption, folder, filter, proposed}.join(u'|');
        // Looked up during the call, because the window may create the folder just before it asks;
        // a check after the call could not tell when it appeared.
        folderExisted = QDir(folder).exists();
        return Next();
    }
    QString ChooseFolder(const QString& caption, const QString& folder) override {
        asked << QStringList{caption, folder}.join(u'|');
        return Next();
    }
    bool AskNewTenderProject(TPrjAttrInput& entries) override {
        if (!attributes)
            return false;
        entries = *attributes;
        return true;
    }
    QString AskNewBidProject() override { return tenderFile; }
    void ShowPdf(const QString& path) override { shownPdfs << path; }
    void ShowAbout() override { ++abouts; }

private:
    // An exhausted queue answers with an empty text, which the window takes as a cancelled dialog,
    // so a dialog that was not expected cannot block a test.
    QString Next() {
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

// Each of the two passwords is entered twice and alike. The tests give the first one when they
// open a package saved from this project.
const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),        QStringLiteral("lock"),       QStringLiteral("lock")};

// Gives each test its own program folder, scripted answers and at most one window in window. The
// window is not made in SetUp, so that a test can first change the files it reads.
class MainWindow : public ::testing::Test {
protected:
    // home ends in a slash because the tests join it directly with relative paths. The copy has to
    // succeed before the folder is declared the program folder; the assertion stops the test
    // otherwise.
    void SetUp() override {
        home = dir.path() + QLatin1Char('/');
        ASSERT_TRUE(ruvo::test::CopyFolder(kShipped, dir.path()));
        SetProgramFolderForTests(home);
        QDir().mkpath(home + QStringLiteral("我的工程/Temp"));
    }
    // The window is destroyed while its folder is still the program folder and the scripted
    // objects still exist; the override is lifted after that.
    void TearDown() override {
        window.reset();
        SetProgramFolderForTests(QString());
    }
    TStartup Startup(bool isTender) {
        TStartup s;
        s.setInfo.IsTender = isTender;
        s.switches = LoadSwitches(home);
        s.title = QStringLiteral("水利工程电子招投标文件编制系统");
        return s;
    }
    // Files such as MenuSet.ini have to be written before this call. On a second call the new
    // window would be built before the old one is destroyed, so tests that change the role reset
    // window first.
    TfrmMain& Make(bool isTender) {
        window = std::make_unique<TfrmMain>(Startup(isTender), ui, dialogs);
        window->resize(1280, 800);
        return *window;
    }
    // GoogleTest's fatal assertions need a function that returns void, so a missing item is
    // reported here and null is returned. Callers that go through tables of names assert on the
    // result before using it.
    QAction* Item(const char* name) {
        QAction* a = window->Item(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Replaces the shipped file as a whole. A window that already exists reads the new text when
    // it leaves the customisation state.
    void WriteMenuSet(const QByteArray& text) { WriteBytes(home + QStringLiteral("MenuSet.ini"), text); }
    // The tendering side makes a new project and saves it as `package`; whether the project closed.
    bool SaveTenderProject(const QString& package) {
        // A window of its own that ends with this function, so the test can make its bidding
        // window afterwards. It shares ui and dialogs, and so leaves its messages, the attributes
        // and the answer No behind for the caller.
        TfrmMain tender(Startup(true), ui, dialogs);
        dialogs.attributes = kAttrs;
        tender.NewProject();
        dialogs.files = {package};
        tender.SaveProject();
        // The package has just been written; No keeps the close query from saving a second time.
        ui.answer = TButton::No;
        tender.CloseProject();
        return !tender.Session().IsOpen();
    }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
    ScriptedDialogs dialogs;
    // Declared last and so destroyed first, ahead of the scripted objects it holds references to.
    std::unique_ptr<TfrmMain> window;
};

// Every item of the menus and the tool bar with its built-in caption and shortcut.
struct MenuItem {
    const char* name;
    const char16_t* caption;
    // An empty text stands for an item without a shortcut.
    const char* shortcut;
};
// Names are unique but captions are not: 新建 belongs to TbxNew with Ctrl+N and to TspNew with none.
// Qt treats a shortcut shared by two enabled actions as ambiguous, so the tool bar twin has to go
// without.
const MenuItem kMenuItems[] = {
    {"TbxNew", u"新建", "Ctrl+N"},        {"TbxOpen", u"打开", "Ctrl+O"},
    {"TbxMeunSet", u"菜单设置", ""},      {"TbxFrmSet", u"插页设置", ""},
    {"TbxStyle", u"风格设置", ""},        {"TbxRowSet", u"列设置", ""},
    {"TbxLock", u"修改单元锁定内容", ""}, {"TbxSave", u"保存", "Ctrl+S"},
    {"TbxClose", u"关闭", ""},            {"TBXBS", u"生成标书", ""},
    {"TbxSaveF", u"保存标书", ""},        {"TbxExport", u"导出标书", ""},
    {"TbxImport", u"导入标书", ""},       {"TbxExit", u"退出", "Ctrl+Q"},
    {"TbxWrite", u"刻录", ""},            {"TbxZBReport", u"招标报表", ""},
    {"TbxTBReport", u"投标报表", ""},     {"TbxCascade", u"层叠窗口", ""},
    {"TbxTileH", u"水平排列", ""},        {"TbxTileV", u"垂直排列", ""},
    {"TbxHelp", u"帮助", "F1"},           {"TbxHomePage", u"公司主页", "Ctrl+H"},
    {"TbxUpdate", u"检查更新", ""},       {"bx6", u"关于", "Ctrl+A"},
    {"TspNew", u"新建", ""},              {"TspOpen", u"打开", ""},
    {"TspSave", u"保存", ""},             {"TspClose", u"关闭", ""},
    {"TspDH", u"项目导航栏", ""},         {"TspImport", u"导入标准接口数据", ""},
    {"TspImportOther", u"导入其他专业组价明细", ""}, {"TspExport", u"导出标准接口数据", ""},
    {"TspSetPS", u"设置评审", ""},        {"TspCalCheck", u"计算性检查", ""},
    {"TspCheck", u"规范性检查", ""},      {"TspBS", u"生成标书", ""},
    {"TspWrite", u"刻录", ""},            {"TspReport", u"报表打印", ""},
    {"TspBrowserPDF", u"浏览PDF", ""},    {"TspExit", u"退出", ""},
};

} // namespace

TEST_F(MainWindow, EveryItemUnderItsNameWithItsCaptionAndShortcut) {
    // With no section in the file the items are hidden, but their text and shortcut can still be
    // read, and no _Caption entry replaces the built-in captions.
    WriteMenuSet(""); // captions as built in
    TfrmMain& w = Make(true);
    for (const MenuItem& c : kMenuItems) {
        QAction* a = Item(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf16(c.caption)) << c.name;
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(c.shortcut)) << c.name;
    }
    // The menu bar in its order, and the tool bar's large icons above their captions.
    QStringList menus;
    // actions() also returns hidden entries, so the order of the menus can be checked under an
    // empty MenuSet.ini.
    for (QAction* a : w.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("文件"), QStringLiteral("刻录"), QStringLiteral("报表"),
                                  QStringLiteral("窗口"), QStringLiteral("帮助")}));
    EXPECT_EQ(w.ToolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_GE(w.ToolBar()->iconSize().width(), 32);
    EXPECT_FALSE(Item("TspNew")->icon().isNull());
    EXPECT_EQ(w.StatusText(3), QStringLiteral("当前状态：【招标】"));
}

TEST_F(MainWindow, MenuSetDecidesVisibilityAndStatePerRoleAndState) {
    // A key is the item's name followed by Visible, Enabled or Caption. The tendering role reads
    // the Zb_ sections and the bidding role the Tb_ sections; the rest of the section name is the
    // state, starting with initialize.
    WriteMenuSet("[Zb_initialize]\r\nTbxSubFileVisible=1\r\nTbxSubFileEnabled=1\r\nTbxNewVisible=1\r\nTbxNewEnabled=1\r\n"
                 "TbxSaveVisible=1\r\nTbxSaveEnabled=0\r\nTspNewVisible=1\r\nTspNewEnabled=1\r\n"
                 "[Zb_New]\r\nTbxSaveVisible=1\r\nTbxSaveEnabled=1\r\nTspImportVisible=1\r\nTspImportEnabled=1\r\n"
                 "TspImportOtherVisible=1\r\n"
                 "[Tb_initialize]\r\nTbxOpenVisible=1\r\nTbxOpenEnabled=5\r\n"
                 "[_Caption]\r\nTbxNewCaption=新建工程\r\n");
    TfrmMain& w = Make(true);
    EXPECT_TRUE(Item("TbxNew")->isVisible());
    EXPECT_TRUE(Item("TbxNew")->isEnabled());
    EXPECT_EQ(Item("TbxNew")->text(), QStringLiteral("新建工程"));
    EXPECT_TRUE(Item("TbxSave")->isVisible());
    // Visible and Enabled are independent: TbxSaveVisible=1 with TbxSaveEnabled=0 gives an item
    // that is shown and greyed.
    EXPECT_FALSE(Item("TbxSave")->isEnabled());
    EXPECT_FALSE(Item("TbxOpen")->isVisible()) << "an item the file does not name is hidden";
    EXPECT_FALSE(Item("TbxSubHelp")->isVisible());
    EXPECT_FALSE(Item("TspOpen")->isVisible());

    w.SendState(1, 0);
    // Sections are not merged. TbxNew is named in Zb_initialize but not in Zb_New, so it
    // disappears with the change of state.
    EXPECT_FALSE(Item("TbxNew")->isVisible());
    EXPECT_TRUE(Item("TbxSave")->isEnabled());
    EXPECT_TRUE(Item("TspImport")->isVisible());
    EXPECT_FALSE(Item("TspImport")->isEnabled()) << "the project window enables the import buttons";
    // 2 enables TspImport and 1 enables TspImportOther, and each call disables the other button.
    // The Enabled=1 that the file gives TspImport is not enough by itself, as the check before
    // this call shows.
    w.SetImportButtons(2);
    EXPECT_TRUE(Item("TspImport")->isEnabled());
    EXPECT_FALSE(Item("TspImportOther")->isEnabled());
    w.SetImportButtons(1);
    EXPECT_FALSE(Item("TspImport")->isEnabled());
    EXPECT_TRUE(Item("TspImportOther")->isEnabled());

    // The customisation state turns everything on; leaving it reads the file again.
    w.SetCustomisation(true);
    for (QAction* a : {Item("TbxOpen"), Item("TbxStyle"), Item("TspCheck"), Item("bx6")}) {
        EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    // The window was in the Zb_New state before customisation, yet TbxNew is visible afterwards:
    // leaving falls back to the initialize section, so the open-project state has to be sent again
    // below.
    w.SetCustomisation(false);
    EXPECT_FALSE(Item("TbxOpen")->isVisible());
    EXPECT_TRUE(Item("TbxNew")->isVisible());

    // The lock-down disables saving and the checks and changes nothing else.
    w.SendState(1, 0);
    // TbxSave was enabled by the state sent just before, so finding it disabled now is the work of
    // this call. It stays visible, because the lock-down leaves visibility alone.
    w.SendState(0, 3);
    EXPECT_FALSE(Item("TbxSave")->isEnabled());
    EXPECT_TRUE(Item("TbxSave")->isVisible());

    // The bidding role reads its own sections; a value other than 0 counts as true.
    window.reset();
    // w referred to the window that was just destroyed and must not be used from here on; Item and
    // the last check go through window.
    Make(false);
    EXPECT_TRUE(Item("TbxOpen")->isVisible());
    EXPECT_TRUE(Item("TbxOpen")->isEnabled());
    EXPECT_FALSE(Item("TbxNew")->isVisible());
    EXPECT_EQ(window->StatusText(3), QStringLiteral("当前状态：【投标】"));
}

TEST_F(MainWindow, AnEmptyMenuSetHidesEveryItem) {
    WriteMenuSet("");
    // The bidding role finds no Tb_ section at all here, which has the same effect as sections
    // that name no item.
    TfrmMain& w = Make(false);
    // Every item is there to be hidden: a missing one fails instead of passing unseen.
    for (const MenuItem& c : kMenuItems) {
        QAction* a = Item(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_FALSE(a->isVisible()) << c.name;
    }
    // Nor is any other named item left visible (separators and the unnamed actions Qt makes are no items).
    for (QAction* a : w.findChildren<QAction*>()) {
        // findChildren walks the whole object tree, so this loop also reaches named items that
        // kMenuItems does not list, such as TbxSubHelp.
        if (a->objectName().isEmpty() || a->isSeparator())
            continue;
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    }
}

TEST_F(MainWindow, ReportListsOfTheRole) {
    const QString bidFolder = home + QStringLiteral("投标报表/");
    // The shipped bid forms are removed, so the expected list depends on nothing but the five
    // files written next.
    QDir(bidFolder).removeRecursively();
    QDir().mkpath(bidFolder);
    // Written out of order on purpose. 3-2 has to come before 3-10, which a plain text sort would
    // reverse; .FR3 counts like .fr3, and the .rrd file must not be listed.
    for (const char* name : {"表3-10 单价.fr3", "表3-2 投标总价.FR3", "表3-1 封面.fr3", "附表 说明.fr3", "表3-3 x.rrd"})
        WriteBytes(bidFolder + QString::fromUtf8(name), "<TfrxReport/>");
    for (bool isTender : {true, false}) {
        window.reset();
        TfrmMain& w = Make(isTender);
        // The lists are read in the state of an open project, whose second value is 0 for the
        // tendering side and 1 for the bidding side.
        w.SendState(1, isTender ? 0 : 1);
        auto captions = [&](const char* menu) {
            QStringList list;
            for (QAction* a : Item(menu)->menu()->actions())
                list << a->text();
            return list;
        };
        // The captions have lost their extension, and the form without a number comes ahead of the
        // numbered ones.
        EXPECT_EQ(captions("TbxTBReport"), (QStringList{QStringLiteral("附表 说明"), QStringLiteral("表3-1 封面"),
                                                        QStringLiteral("表3-2 投标总价"), QStringLiteral("表3-10 单价")}));
        if (isTender) {
            // The tender forms by number too, not in directory order (2-1, 2-10, 2-11 …, 2-2).
            const QStringList tender = captions("TbxZBReport");
            // The expected count is taken from the folder itself, so adding a form to the program
            // does not break the test.
            ASSERT_EQ(tender.size(), QDir(home + QStringLiteral("招标报表")).entryList({QStringLiteral("*.fr3")}).size());
            ASSERT_GE(tender.size(), 11);
            // The prefix ends in a space, so "表2-1 " cannot match 表2-10 or 表2-11. The order must
            // be 1, 2, 3 up to 11.
            for (int i = 0; i < 11; ++i)
                EXPECT_TRUE(tender[i].startsWith(QStringLiteral("表2-%1 ").arg(i + 1))) << tender[i].toStdString();
        } else
            EXPECT_TRUE(captions("TbxZBReport").isEmpty());
    }
}

// One window goes through the whole sequence, so every step starts from the state the previous one
// left. Messages are cleared between steps where the exact list is compared.
TEST_F(MainWindow, AProjectsLifeThroughTheWindowsCommands) {
    TfrmMain& w = Make(true);
    w.show();

    // New: the attributes window, then the project window.
    dialogs.attributes = kAttrs;
    Item("TbxNew")->trigger();
    ASSERT_NE(w.ProjectChild(), nullptr) << ui.messages.join(u'\n').toStdString();
    EXPECT_TRUE(w.Session().IsOpen());
    EXPECT_EQ(w.MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(w.MdiArea()->subWindowList().front()->isMaximized());
    // The path is shown before anything has been saved: it names the file a save would write.
    EXPECT_EQ(w.StatusText(2), home + QStringLiteral("招标文件/青山水库.RD"));
    EXPECT_TRUE(Item("TbxClose")->isEnabled()) << "MenuSet.ini's section of an open tender project";
    auto* list = w.ProjectChild()->findChild<QListWidget*>(QStringLiteral("lstSPrj"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("青山水库"));
    EXPECT_FALSE(Item("TspImport")->isEnabled()) << "enabled once a single project is selected";
    // Selecting the row is what enables the standard import; the import for the other trade stays
    // disabled for the tendering side.
    list->setCurrentRow(0);
    EXPECT_TRUE(Item("TspImport")->isEnabled());
    EXPECT_FALSE(Item("TspImportOther")->isEnabled());

    // A second New is refused.
    Item("TbxNew")->trigger();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("只能对一个工程进行操作！")});

    // Save as: the dialog starts in the role folder with the project's name.
    const QString saved = home + QStringLiteral("招标文件/青山水库.RD");
    dialogs.files = {saved};
    ui.messages.clear();
    Item("TbxSave")->trigger();
    // The filter contains a | of its own, so the record is compared as a whole and cannot be split
    // into its parts at that sign.
    EXPECT_EQ(dialogs.asked.last(), QStringLiteral("保存|%1招标文件/|RD文件(*.RD)|*.RD|青山水库.RD").arg(home));
    ASSERT_TRUE(QFileInfo::exists(saved));
    ASSERT_EQ(ui.messages.size(), 1);
    // The message ends in the time taken, which varies from run to run, so just its beginning is
    // compared.
    EXPECT_TRUE(ui.messages.front().startsWith(QStringLiteral("工程保存成功！耗时:")));

    // Close: the close query (answered No) and back to the project-less state.
    ui.answer = TButton::No;
    ui.messages.clear();
    Item("TbxClose")->trigger();
    // Lets events queued by the close run before the window and the session are examined.
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("是否保存 [青山水库] 工程？")});
    EXPECT_EQ(w.ProjectChild(), nullptr);
    EXPECT_FALSE(w.Session().IsOpen());
    EXPECT_TRUE(w.MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(Item("TbxClose")->isEnabled());

    // Open with the project password.
    ui.password = QStringLiteral("pw");
    dialogs.files = {saved};
    Item("TbxOpen")->trigger();
    EXPECT_EQ(dialogs.asked.last(), QStringLiteral("打开|%1招标文件/|RD文件（*.zbs;*.RD）|*.zbs;*.RD").arg(home));
    ASSERT_NE(w.ProjectChild(), nullptr) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(w.Session().Attributes().ProjectName, QStringLiteral("青山水库"));
    EXPECT_EQ(w.Session().Attributes().BuildUnit, QStringLiteral("青山县水利局"));
    EXPECT_EQ(w.StatusText(2), saved);

    // A report of the list is written to PDF and shown.
    QAction* cover = nullptr;
    // Found by caption, since the entries of a report list come from the files in the folder and
    // not from fixed names.
    for (QAction* a : Item("TbxZBReport")->menu()->actions())
        if (a->text() == u"表2-1 封面")
            cover = a;
    ASSERT_NE(cover, nullptr);
    ui.messages.clear();
    cover->trigger();
    ASSERT_EQ(dialogs.shownPdfs.size(), 1) << ui.messages.join(u'\n').toStdString();
    EXPECT_TRUE(ruvo::test::ReadBytes(dialogs.shownPdfs.front()).startsWith("%PDF"));

    // 报表打印 opens the print window on the project.
    QString printCaption;
    int listed = 0;
    // Set up before the trigger, because the trigger does not return until the modal window is
    // closed. The close stands outside the type check, so an unexpected window fails the
    // expectations below instead of hanging the test.
    ruvo::test::AnswerNextModal([&](QWidget* modal) {
        if (auto* print = qobject_cast<TPrintReport*>(modal)) {
            printCaption = print->windowTitle();
            listed = print->CheckListBox1->count();
        }
        modal->close();
    });
    Item("TspReport")->trigger();
    EXPECT_EQ(printCaption, QStringLiteral("批量打印设置"));
    EXPECT_GT(listed, 0);

    // Help without its file says so; the about box is the dialogs'.
    Item("TbxHelp")->trigger();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("帮助文件“help.chm”不存在！"));
    Item("bx6")->trigger();
    EXPECT_EQ(dialogs.abouts, 1);

    // A picture of the window with its project, for a person to look at.
    w.ProjectChild()->repaint();
    QCoreApplication::processEvents();
    w.grab().save(QStringLiteral("/tmp/ruvo-main-window.png"));

    // Closing the window from its title bar asks the same question; Cancel keeps it.
    ui.answer = TButton::Cancel;
    ui.messages.clear();
    // Goes through the sub-window's own close event instead of the menu command, so the close
    // query has to be reachable from there too.
    w.MdiArea()->subWindowList().front()->close();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("是否保存 [青山水库] 工程？")});
    EXPECT_NE(w.ProjectChild(), nullptr);

    // The busy flag refuses closing the program and the project commands.
    w.SetBusy(true);
    ui.messages.clear();
    // close() returns false when the window ignores its close event, which is how the busy flag
    // holds the program open.
    EXPECT_FALSE(w.close());
    Item("TbxClose")->trigger();
    Item("TbxNew")->trigger();
    // The refusals are silent. With a project open, New would otherwise have reported that one
    // project is the limit, so the empty list also shows that the busy flag is tested first.
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(w.Session().IsOpen());
    w.SetBusy(false);

    // Closing the program closes the project (answered No) and empties 我的工程/.
    ui.answer = TButton::No;
    // Put there just to be removed: its absence after the close shows that the folder was emptied.
    WriteBytes(home + QStringLiteral("我的工程/scratch.txt"), "x");
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.Session().IsOpen());
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("我的工程/scratch.txt")));
}

// Packs a new tender project through the menu command and checks three things: the packing window
// appeared, the container holds the expected entries, and no backup file is left beside it.
TEST_F(MainWindow, GeneratingPacksTheFileInThePackingWindow) {
    TfrmMain& w = Make(true);
    w.show();
    dialogs.attributes = kAttrs;
    Item("TbxNew")->trigger();
    ASSERT_NE(w.ProjectChild(), nullptr) << ui.messages.join(u'\n').toStdString();
    // A tender file carries the project's standard interface data.
    WriteBytes(w.Session().WorkingFolder() + QStringLiteral("ZB.xml"), "<?xml version=\"1.0\"?><JingJiBiao/>");

    // The packing window is up while the worker packs: caught from the modal loop it runs.
    QStringList seen;
    // The trigger below blocks until the packing is over, so the window can be observed just from
    // inside its event loop. The timer looks every millisecond and notes each title once; one that
    // was never visible would leave seen empty.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == u"FrmFile" && top->isVisible() && !seen.contains(top->windowTitle()))
                seen << top->windowTitle();
    });
    watch.start(1);
    const QString target = home + QStringLiteral("招标文件/青山水库.zbs");
    dialogs.files = {target};
    ui.messages.clear();
    Item("TBXBS")->trigger();
    watch.stop();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("生成标书成功！")) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(seen, QStringList{QStringLiteral("生成投标文件")});

    ASSERT_TRUE(QFileInfo::exists(target));
    QStringList names;
    for (const TZipEntryInfo& e : ListZipContainer(target))
        names << e.name;
    EXPECT_TRUE(names.contains(QStringLiteral("青山水库.RD"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("BusConf.xml"))) << names.join(u',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".bak")));
}

// 刻录 after a generation: the burning window's gate, a refused and an accepted file, the write onto a
// pseudo-drive with the window responsive, and the disc read back by xorriso and blkid.
TEST_F(MainWindow, BurningTheGeneratedFileOntoAPseudoDrive) {
    TfrmMain& w = Make(true);
    w.show();
    dialogs.attributes = kAttrs;
    Item("TbxNew")->trigger();
    ASSERT_NE(w.ProjectChild(), nullptr) << ui.messages.join(u'\n').toStdString();
    WriteBytes(w.Session().WorkingFolder() + QStringLiteral("ZB.xml"), "<?xml version=\"1.0\"?><JingJiBiao/>");
    const QString target = home + QStringLiteral("招标文件/青山水库.zbs");
    // Queued before the first attempt to burn. That attempt is refused without opening a dialog,
    // so the answer is still there when the generation asks for its target.
    dialogs.files = {target};
    ui.messages.clear();
    Item("TbxWrite")->trigger();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("请检查是否已经生成标书！")});
    Item("TBXBS")->trigger();
    ASSERT_TRUE(QFileInfo::exists(target)) << ui.messages.join(u'\n').toStdString();
    // Kept in memory for the comparison with the file extracted from the disc at the end.
    const QByteArray generated = ruvo::test::ReadBytes(target);

    const QString image = dir.path() + QStringLiteral("/光盘.iso");
    const QString other = dir.path() + QStringLiteral("/别的文件.zbs");
    // A file with the right extension but the wrong content, which the burning window has to turn
    // down.
    WriteBytes(other, "other");
    const QString shots = qEnvironmentVariable("RUVO_SCREENSHOTS");
    QStringList log;
    QString finalCaption;
    bool sawWriting = false;
    // The scenario starts from its own timer once the gate is done: the gate lets events run, and a
    // scenario nested inside it would wait for itself.
    std::function<void(TfrmCD*)> scenario = [&](TfrmCD* frm) {
        // A nested event loop instead of a sleep, so the burn job and the window go on working
        // while the scenario waits.
        const auto pause = [](int ms) {
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
        };
        // Gives up after 3000 rounds of 10 ms, about 30 seconds, without reporting it; a burn that
        // did not finish shows in the checks on the caption and the log.
        const auto waitFor = [&pause](const std::function<bool()>& done) {
            for (int i = 0; i < 3000 && !done(); ++i)
                pause(10);
        };
        // The gate has passed if burning is enabled; on failure the window's own log is printed as
        // the explanation.
        EXPECT_TRUE(frm->btnKL->isEnabled()) << frm->mmoDetali->toPlainText().toStdString();

        frm->SetDriveAddress(QString());
        ui.messages.clear();
        frm->btnKL->click();
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("请选择刻录机！")});

        // The stdio: prefix makes libburn treat a plain file as a drive, so the test needs no
        // hardware and the image can be read back afterwards.
        frm->SetDriveAddress(QStringLiteral("stdio:") + image);
        dialogs.files = {other};
        frm->btnAdd->click();
        dialogs.files = {target};
        frm->btnAdd->click();
        // Connected before the click, so the signal cannot be missed. The flag proves that the
        // handler ran; without it the expectations inside would be skipped unnoticed.
        QObject::connect(&frm->Job(), &TBurnJob::WriteStarted, frm, [&] {
            sawWriting = true;
            EXPECT_FALSE(frm->btnAdd->isEnabled());
            EXPECT_FALSE(frm->btnCan->isEnabled());
            if (!shots.isEmpty())
                frm->grab().save(shots + QStringLiteral("/burn-window-writing.png"));
        });
        frm->btnKL->click();
        // The click has already returned and Stop can be pressed, so the burn runs beside the
        // window and not inside the click.
        EXPECT_TRUE(frm->btnStop->isEnabled());
        // Waits for both: the job may have ended a moment before the window reacts and enables its
        // button again.
        waitFor([&] { return !frm->Job().Running() && frm->btnCan->isEnabled(); });
        pause(50);
        if (!shots.isEmpty())
            frm->grab().save(shots + QStringLiteral("/burn-window-done.png"));
        // Log and caption are copied now, because the window is closed by the last click and the
        // checks come after it.
        log = frm->mmoDetali->toPlainText().split(QLatin1Char('\n'));
        finalCaption = frm->btnCan->text();
        frm->btnCan->click();
    };
    ruvo::test::AnswerNextModal([&](QWidget* modal) {
        auto* frm = qobject_cast<TfrmCD*>(modal);
        ASSERT_NE(frm, nullptr);
        // A child of the window, so the timer cannot outlive it and call into a window that is
        // gone.
        auto* poll = new QTimer(frm);
        QObject::connect(poll, &QTimer::timeout, frm, [poll, frm, &scenario] {
            if (!frm->GateDone())
                return;
            // Stopped first, because the scenario runs event loops of its own, in which a timer
            // still running would start the scenario a second time.
            poll->stop();
            scenario(frm);
        });
        poll->start(10);
    });
    ui.messages.clear();
    // Returns when the scenario has clicked the window away; the log, the caption and the flag are
    // filled in by then.
    Item("TbxWrite")->trigger();
    // Only the refusal without a drive; the burn itself asks nothing.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("请选择刻录机！")});
    EXPECT_TRUE(sawWriting);
    EXPECT_EQ(finalCaption, QStringLiteral("完成！")) << log.join(u'\n').toStdString();
    const QStringList expected{
        QStringLiteral("添加文件:【%1】   失败....").arg(other),
        QStringLiteral("请确认该文件是否为标书文件，然后重新选择...."),
        QStringLiteral("添加文件:【%1】   成功....").arg(target),
        QStringLiteral("开始刻录....."),
        QStringLiteral("正在进行刻录基本设置....."),
        QStringLiteral("设定写入速度为：0"),
        QStringLiteral("写入光盘名称:青山水库"),
        QStringLiteral("正在添加文件....."),
        QStringLiteral("刻录进度>>>添加文件！"),
    };
    // The comparison starts at the first attempt to add a file, so lines the gate wrote earlier do
    // not matter. Progress lines may vary after the fixed part; just the last line of the log is
    // checked again.
    const qsizetype first = log.indexOf(expected.front());
    ASSERT_GE(first, 0) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.mid(first, expected.size()), expected) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.last(), QStringLiteral("刻录完成....."));
    // The folder used for preparing the disc must be empty again after the burn.
    EXPECT_TRUE(QDir(home + QStringLiteral("我的工程/CDFiles")).entryList(QDir::Files).isEmpty());

    // The image is read by an outside tool, so the check does not depend on the program's own idea
    // of what it wrote. xorriso and blkid have to be installed where the test runs.
    const ruvo::test::Tool listing = ruvo::test::RunTool(
        QStringLiteral("xorriso"), {QStringLiteral("-indev"), image, QStringLiteral("-find"), QStringLiteral("/"),
                                    QStringLiteral("-type"), QStringLiteral("f")});
    EXPECT_TRUE(listing.out.contains(QStringLiteral("'/青山水库.zbs'"))) << listing.out.toStdString();
    EXPECT_FALSE(listing.out.contains(QStringLiteral("别的文件"))) << listing.out.toStdString();
    // blkid probes the image itself with -p; the volume label must be the project's name, not the
    // file's.
    const ruvo::test::Tool label = ruvo::test::RunTool(
        QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-o"), QStringLiteral("value"), QStringLiteral("-s"),
                                  QStringLiteral("LABEL"), image});
    EXPECT_EQ(label.out.trimmed(), QStringLiteral("青山水库"));
    const QString out = dir.path() + QStringLiteral("/extracted.zbs");
    // xorriso refuses to write to the local disk until -osirrox is switched on, so the option has
    // to come before the extraction.
    ruvo::test::RunTool(QStringLiteral("xorriso"), {QStringLiteral("-osirrox"), QStringLiteral("on"), QStringLiteral("-indev"),
                                                    image, QStringLiteral("-extract"), QStringLiteral("/青山水库.zbs"), out});
    // Byte for byte the file that was generated, which neither the listing nor the label could
    // show.
    EXPECT_EQ(ruvo::test::ReadBytes(out), generated);
}

TEST_F(MainWindow, ExportImportAndTheirRefusals) {
    TfrmMain& w = Make(false);
    // Refusals: 插页设置 outside the customisation state; then, with every item on, 浏览PDF without a
    // tender PDF and the checks without a project.
    Item("TbxFrmSet")->trigger();
    // A disabled QAction ignores trigger(). Customisation enables every item, so the commands run
    // and their own refusals can be seen.
    w.SetCustomisation(true);
    Item("TspBrowserPDF")->trigger();
    Item("TspCheck")->trigger();
    Item("TspSetPS")->trigger();
    w.SetCustomisation(false);
    EXPECT_EQ(ui.messages, (QStringList{QStringLiteral("不处于二次开发状态下，不能进行列设置！"), QStringLiteral("PDF文件不存在！"),
                                        QStringLiteral("请首先打开工程项目，才能进行检查!"),
                                        QStringLiteral("请首先打开工程项目，才能进行详细评审设置")}));

    // A tender project saved by the tendering side is imported as a bid project.
    ASSERT_TRUE(SaveTenderProject(home + QStringLiteral("招标文件/青山水库.RD")));
    // The tendering window wrote its messages into the same ui and used the same queue, so both
    // are set afresh for the import.
    ui.messages.clear();
    ui.password = QStringLiteral("pw");
    dialogs.files = {home + QStringLiteral("招标文件/青山水库.RD")};
    Item("TbxImport")->trigger();
    EXPECT_EQ(dialogs.asked.last(), QStringLiteral("导入标书|%1投标文件/|(*.RD)|*.RD").arg(home));
    ASSERT_TRUE(w.Session().IsOpen()) << ui.messages.join(u'\n').toStdString();
    EXPECT_NE(w.ProjectChild(), nullptr);

    EXPECT_FALSE(Item("TbxImport")->isEnabled());
    // Called directly, since triggering the disabled item would do nothing. The method has to
    // refuse by itself while a project is open.
    w.ImportProject();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("请关闭当前工程后，再导入标书"));

    // Export: the package where the dialog says, after the overwrite question, once the bidder's
    // name that the basic information requires is filled in.
    TDataList& jbxx = w.Session().ProjectData().JBXX();
    // The row is found by its reference key and not by its place, so the order of the basic
    // information does not matter.
    for (int i = 0; i < jbxx.Count(); ++i)
        if (jbxx.Items(i)->Text("引用号") == u"JBXX_TB_TBR")
            jbxx.Items(i)->SetText("内容", u"江南水利水电建设有限公司");
    // The record was changed behind the grids. They are reloaded so that their old cells do not
    // overwrite the new name at the next write-back.
    if (auto* child = dynamic_cast<IChildD*>(w.ProjectChild()))
        child->RefreshGrids();
    const QString exported = dir.file(QStringLiteral("导出.RD"));
    // Three bytes are put there to provoke the overwrite question; a size above 3 afterwards shows
    // that the file was really replaced.
    WriteBytes(exported, "old");
    ui.answer = TButton::Yes;
    dialogs.files = {exported};
    Item("TbxExport")->trigger();
    EXPECT_EQ(ui.messages.mid(ui.messages.size() - 2),
              (QStringList{QStringLiteral("文件已存在，要覆盖吗？"), QStringLiteral("导出标书成功！")}));
    EXPECT_GT(QFileInfo(exported).size(), 3);

    // Export of the interface data: without one in the project it is a failure, not a success.
    dialogs.files = {dir.path()};
    Item("TspExport")->trigger();
    EXPECT_EQ(dialogs.asked.last(), QStringLiteral("请选择要导出的目录|%1投标文件/").arg(home));
    // The wording of the failure is left open; what matters is that success is not reported.
    EXPECT_NE(ui.messages.last(), QStringLiteral("导出成功"));

    ui.answer = TButton::No;
    w.CloseProject();
}

TEST_F(MainWindow, TheProgramsProjectWindowIsTheChild) {
    TfrmMain& w = Make(true);
    // Set before New, because the factory makes the child window at the moment a project opens.
    // The cast below fails if another kind of window was made.
    w.SetProjectChildFactory(ProjectWindowFactory(ui));
    w.show();
    dialogs.attributes = kAttrs;
    Item("TbxNew")->trigger();
    ASSERT_NE(qobject_cast<TProjectWindow*>(w.ProjectChild()), nullptr) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(w.StatusText(2), home + QStringLiteral("招标文件/青山水库.RD"));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    w.grab().save(QStringLiteral("/tmp/ruvo-main-window-project.png"));

    ui.answer = TButton::No;
    ui.messages.clear();
    Item("TbxClose")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("是否保存 [青山水库] 工程？")}) << "asked once";
    EXPECT_EQ(w.ProjectChild(), nullptr);
    EXPECT_FALSE(w.Session().IsOpen());

    // Without its column settings the project window refuses, and no project stays open.
    QFile::remove(home + QStringLiteral("GridColumns.ini"));
    // The attributes are still scripted, so New gets past its first window and meets the refusal
    // afterwards. The two checks that follow make sure that it leaves neither a child nor an open
    // session.
    Item("TbxNew")->trigger();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("列配置文件不存在,无法打开...."));
    EXPECT_EQ(w.ProjectChild(), nullptr);
    EXPECT_FALSE(w.Session().IsOpen());
}

TEST_F(MainWindow, EditsInTheProjectWindowReachReportsAndSaves) {
    TfrmMain& w = Make(true);
    w.SetProjectChildFactory(ProjectWindowFactory(ui));
    w.show();
    dialogs.attributes = kAttrs;
    Item("TbxNew")->trigger();
    auto* window = qobject_cast<TProjectWindow*>(w.ProjectChild());
    ASSERT_NE(window, nullptr) << ui.messages.join(u'\n').toStdString();

    // A cell of the basic information and the tender explanation, edited and not committed by hand.
    TDataControl* jbxx = window->Binding(QStringLiteral("DataViewjbxx"));
    ASSERT_NE(jbxx, nullptr);
    // The column is found by its caption, as its place comes from the shipped column settings.
    int content = -1;
    for (int c = 0; c < jbxx->columnCount(); ++c)
        if (jbxx->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == u"内容")
            content = c;
    ASSERT_GE(content, 0);
    ASSERT_GT(jbxx->rowCount(), 1) << "the new project's basic information";
    int row = -1; // the last row the tendering side may fill in
    // The search starts at row 1 and keeps the last match. If no row may be edited, row stays at
    // -1 and the assertion after the loop stops the test.
    for (int r = 1; r < jbxx->rowCount(); ++r)
        if (jbxx->flags(jbxx->index(r, content)) & Qt::ItemIsEditable)
            row = r;
    ASSERT_GT(row, 0);
    // The test makes no write-back for this cell, so the report and the save have to collect open
    // edits from the grid themselves.
    ASSERT_TRUE(jbxx->setData(jbxx->index(row, content), QStringLiteral("编辑过的内容"), Qt::EditRole));
    window->TenderExplanationEditor()->setPlainText(QStringLiteral("本工程位于青山县境内"));

    // The report of the tender explanation shows the editor's text.
    QAction* general = nullptr;
    for (QAction* a : Item("TbxZBReport")->menu()->actions())
        if (a->text() == u"表2-3 总说明")
            general = a;
    ASSERT_NE(general, nullptr);
    general->trigger();
    ASSERT_EQ(dialogs.shownPdfs.size(), 1) << ui.messages.join(u'\n').toStdString();
    // The text is taken from the finished PDF, so the whole way from the editor to the page is
    // covered.
    EXPECT_TRUE(ruvo::test::PageTexts(dialogs.shownPdfs.front()).join(u'\n').contains(QStringLiteral("本工程位于青山县境内")));

    // Saved through the main window, closed without another save, opened again: both edits are there.
    const QString saved = home + QStringLiteral("招标文件/青山水库.RD");
    dialogs.files = {saved};
    Item("TbxSave")->trigger();
    // No at the close leaves the explicit save as the one source from which the edits can come
    // back.
    ui.answer = TButton::No;
    Item("TbxClose")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(w.ProjectChild(), nullptr);
    ui.password = QStringLiteral("pw");
    dialogs.files = {saved};
    Item("TbxOpen")->trigger();
    // The old child is gone, so both pointers are fetched again. Row and column are reused, which
    // relies on the project coming back in the same order.
    window = qobject_cast<TProjectWindow*>(w.ProjectChild());
    ASSERT_NE(window, nullptr) << ui.messages.join(u'\n').toStdString();
    jbxx = window->Binding(QStringLiteral("DataViewjbxx"));
    EXPECT_EQ(jbxx->data(jbxx->index(row, content), Qt::DisplayRole).toString(), QStringLiteral("编辑过的内容"));
    EXPECT_EQ(window->TenderExplanationEditor()->toPlainText(), QStringLiteral("本工程位于青山县境内"));
}

TEST_F(MainWindow, NewBidProjectFromAReceivedTender) {
    // The tendering side's package, wrapped as the platform delivers it.
    const QString package = home + QStringLiteral("招标文件/青山水库.RD");
    SaveTenderProject(package);
    ASSERT_TRUE(QFileInfo::exists(package));
    const QString summary = dir.file(QStringLiteral("项目信息.xml"));
    WriteBytes(summary, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>"
                                       "<i MarkCode=\"Prj_ProjectName\" Content=\"青山水库\"/></root>")
                            .toUtf8());
    const QString received = dir.file(QStringLiteral("青山水库.招标文件"));
    // The first list holds the container's attributes, the second the files in it with their
    // types. The package goes in as BUSINESS_RD, and the identifier QS-9 is followed through the
    // rest of the test.
    MakeEdf(received, {{QStringLiteral("DocumentIdentifier"), QStringLiteral("QS-9")}},
            {{QStringLiteral("summary"), summary}, {QStringLiteral("BUSINESS_RD"), package}});

    TfrmMain& w = Make(false);
    dialogs.tenderFile.clear(); // cancelled: nothing happens
    Item("TbxNew")->trigger();
    EXPECT_FALSE(w.Session().IsOpen());

    dialogs.tenderFile = received;
    ui.password = QStringLiteral("pw");
    ui.messages.clear();
    Item("TbxNew")->trigger();
    ASSERT_NE(w.ProjectChild(), nullptr) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(w.Session().Attributes().TenderDocumentId, QStringLiteral("QS-9"));
    // The status bar names the package that saving writes, and the prompt the file it opens.
    EXPECT_EQ(w.StatusText(2), home + QStringLiteral("投标文件/青山水库.RD"));
    EXPECT_EQ(w.Session().SavePath(), home + QStringLiteral("投标文件/青山水库.RD"));
    // The prompt shows the package inside the container, not the received file 青山水库.招标文件 that the
    // user picked.
    EXPECT_EQ(ui.passwordFiles.last(), QStringLiteral("青山水库.RD"));
    EXPECT_EQ(w.StatusText(3), QStringLiteral("当前状态：【投标】"));
    EXPECT_TRUE(Item("TbxExport")->isEnabled()) << "MenuSet.ini's section of an open bid project";
    // Read from disk after the project was opened: the identifier has to reach Version.ini as well
    // as the attributes in memory.
    const TIniFile version(home + QStringLiteral("Version.ini"));
    EXPECT_EQ(version.ReadString(QStringLiteral("ZBFileInfo"), QStringLiteral("ProjectID"), QString()), QStringLiteral("QS-9"));
    ui.answer = TButton::No;
    w.CloseProject();
    EXPECT_FALSE(w.Session().IsOpen());
}

// Closing with "是" writes the package that was opened, whatever its name, and says where; the
// status bar names that file from the moment it was opened.
TEST_F(MainWindow, ClosingWithYesSavesBackToTheOpenedFile) {
    TfrmMain& w = Make(true);
    w.SetProjectChildFactory(ProjectWindowFactory(ui));
    dialogs.attributes = kAttrs;
    Item("TbxNew")->trigger();
    ASSERT_NE(w.ProjectChild(), nullptr) << ui.messages.join(u'\n').toStdString();
    // The name differs from the project's on purpose. Were they alike, the test could not tell a
    // save to the opened file from a save under the project's name.
    const QString copy = home + QStringLiteral("招标文件/青山水库-第二版.RD");
    dialogs.files = {copy};
    Item("TbxSave")->trigger();
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(w.StatusText(2), copy) << "the file saved as";
    ui.answer = TButton::No;
    Item("TbxClose")->trigger();
    QCoreApplication::processEvents();

    ui.password = QStringLiteral("pw");
    dialogs.files = {copy};
    Item("TbxOpen")->trigger();
    auto* window = qobject_cast<TProjectWindow*>(w.ProjectChild());
    ASSERT_NE(window, nullptr) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(w.StatusText(2), copy);
    EXPECT_EQ(ui.passwordFiles.last(), QStringLiteral("青山水库-第二版.RD")) << "the prompt names the file";
    TDataControl* qtxm = window->Binding(QStringLiteral("DataViewqtxm"));
    const int before = qtxm->rowCount();
    qtxm->AddRow();
    // The file is dated back by an hour, so a rewrite gives a later time even on a file system
    // with coarse time stamps.
    const QDateTime written = QDateTime::currentDateTime().addSecs(-3600);
    {
        // setFileTime needs an open file, and the block closes it again before the program writes
        // to the same path.
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(written, QFileDevice::FileModificationTime));
    }
    ui.answer = TButton::Yes;
    ui.messages.clear();
    Item("TbxClose")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(w.ProjectChild(), nullptr);
    EXPECT_EQ(ui.messages.last(), QStringLiteral("工程已保存到：") + QDir::toNativeSeparators(copy));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("招标文件/青山水库.RD"))) << "no file under the project's name";
    EXPECT_GT(QFileInfo(copy).lastModified(), written);

    dialogs.files = {copy};
    Item("TbxOpen")->trigger();
    window = qobject_cast<TProjectWindow*>(w.ProjectChild());
    ASSERT_NE(window, nullptr);
    // The added row was not written back by hand, so the save on closing has to collect it from
    // the grid as an ordinary save does.
    EXPECT_EQ(window->Binding(QStringLiteral("DataViewqtxm"))->rowCount(), before + 1) << "the added row was saved";
    ui.answer = TButton::No;
    w.CloseProject();
}

// A project left in 招标文件/ opens at the bidding start with a prompt naming it; a cancelled prompt
// leaves the program without a project, and running.
TEST_F(MainWindow, TheBiddingStartNamesTheProjectAndACancelSkipsIt) {
    const QString package = home + QStringLiteral("招标文件/青山水库.RD");
    SaveTenderProject(package);
    ASSERT_TRUE(QFileInfo::exists(package));
    TfrmMain& w = Make(false);
    w.show();
    // A password without a value plays the cancelled prompt, which is not the same as an empty
    // password being entered.
    ui.password.reset(); // 取消
    ui.passwordFiles.clear();
    EXPECT_FALSE(w.OpenStartupProject());
    EXPECT_EQ(ui.passwordFiles, QStringList{QStringLiteral("青山水库.RD")});
    EXPECT_FALSE(w.Session().IsOpen());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(Item("TbxOpen")->isEnabled()) << "the project-less state";

    ui.password = QStringLiteral("pw");
    // The same call succeeds once a password is given, so the cancelled attempt has left the
    // package in place and the window usable.
    ASSERT_TRUE(w.OpenStartupProject());
    // The package was read from 招标文件/, but saving goes to 投标文件/, so the bidder's work does not
    // overwrite the tender's file.
    EXPECT_EQ(w.StatusText(2), home + QStringLiteral("投标文件/青山水库.RD"));
    ui.answer = TButton::No;
    w.CloseProject();
}

TEST_F(MainWindow, SmallMessageBoxesLeaveTheirTitleRoom) {
    for (const char* caption : {"提示", "文件版本提示"}) {
        auto box = MakeMessageBox(TMessageKind::Info, QStringLiteral("导出成功"), QString::fromUtf8(caption), nullptr);
        box->show();
        // The final width is known once the box has been shown and its layout has run.
        QCoreApplication::processEvents();
        EXPECT_GE(box->width(), 280) << caption;
        // Measured with the box's own font, plus 120 pixels for the rest of the title bar. For a
        // short caption the minimum of 280 decides, for a long one this sum.
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(QString::fromUtf8(caption)) + 120) << caption;
        if (const QString out = qEnvironmentVariable("RUVO_SCREENSHOTS"); !out.isEmpty())
            box->grab().save(out + QStringLiteral("/message_box_%1.png").arg(QString::fromUtf8(caption)));
        box->hide();
        box->setIcon(QMessageBox::Warning); // as the warnings are shown
        // Changing the icon makes the box lay itself out again, so the widening is applied once
        // more before the second show.
        WidenForTitle(*box);
        box->show();
        QCoreApplication::processEvents();
        EXPECT_GE(box->width(), 280) << caption;
        box->hide();
    }
    auto prompt = std::make_unique<TfrmInput>(nullptr, QStringLiteral("青山水库.RD"));
    auto* label = prompt->findChild<QLabel*>(QStringLiteral("lblFile"));
    ASSERT_NE(label, nullptr);
    if (const QString out = qEnvironmentVariable("RUVO_SCREENSHOTS"); !out.isEmpty()) {
        prompt->show();
        QCoreApplication::processEvents();
        prompt->grab().save(out + QStringLiteral("/password_prompt.png"));
    }
    // The label is filled in when the prompt is constructed; showing it is needed for the
    // screenshot alone.
    EXPECT_EQ(label->text(), QStringLiteral("工程文件：青山水库.RD"));
}

TEST_F(MainWindow, QtsOwnDialogsSpeakChinese) {
    ASSERT_TRUE(TApplication::InstallChineseTranslations(home)) << "qt6-translations-l10n";
    // translate returns the source text when it finds no translation, so a difference is enough
    // proof and the Chinese wording need not be fixed here.
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    EXPECT_NE(lookIn, QStringLiteral("Look in:"));
    EXPECT_NE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Print"));
}

// The file dialogs open in the folder they are given, with the proposed name in it, never in the
// process's working folder.
TEST_F(MainWindow, TheSaveDialogStartsInTheRoleFolder) {
    const QString folder = home + QStringLiteral("招标文件/");
    QDir().mkpath(folder);
    // The real dialogs instead of the scripted ones, as the point is what Qt's own window shows
    // when it opens.
    TWindowDialogs real(nullptr, ui, QString(), QString());
    QString shownFolder;
    QStringList proposed;
    ruvo::test::AnswerNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        shownFolder = dialog->directory().absolutePath();
        proposed = dialog->selectedFiles();
        // Rejecting ends the modal loop and makes SaveFile return an empty path, the same result
        // the scripted dialogs use for a cancel.
        dialog->reject();
    });
    EXPECT_TRUE(real.SaveFile(QStringLiteral("保存"), folder, QStringLiteral("RD文件(*.RD)|*.RD"),
                              QStringLiteral("青山水库.RD"))
                    .isEmpty());
    EXPECT_EQ(shownFolder + QLatin1Char('/'), QDir(folder).absolutePath() + QLatin1Char('/'));
    EXPECT_EQ(proposed, QStringList{QDir(folder).absoluteFilePath(QStringLiteral("青山水库.RD"))});

    // A role folder that is not there yet is made before the dialog opens in it (a dialog given a
    // missing folder opens in the process's working folder).
    TfrmMain& w = Make(true);
    // This half goes back to the scripted dialogs. Their queue is empty, so the save is cancelled
    // after the folder check has been recorded.
    dialogs.attributes = kAttrs;
    Item("TbxNew")->trigger();
    ASSERT_TRUE(w.Session().IsOpen());
    // Removed after New, so the save command itself has to create the folder; one left over from
    // opening the project would hide the case.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    Item("TbxSave")->trigger(); // cancelled
    EXPECT_TRUE(dialogs.folderExisted);
    ui.answer = TButton::No;
    w.CloseProject();
}
