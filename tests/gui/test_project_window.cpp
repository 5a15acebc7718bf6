// The project window over a real project session: tree and sheets, single projects, committing the
// grids into the tables and files, the read-only and customisation states, and its IChildD.

#include "data_control.h"
#include "gbk_codec.h"
#include "ini_file.h"
#include "program_folder.h"
#include "project_window.h"
#include "support.h"
#include "window_test_support.h"
#include "tables.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <cmath>
#include <QPixmap>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace ruvo;

using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

QStringList L(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Fixture whose tests share one scratch program folder, one scripted user (ui), one session and
// one window. Set-up prepares the folder alone; a test calls Open to get a session and a window,
// and may call it again on the same folder to see what was saved.
class ProjectWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::WindowTestApplication(); }
    void SetUp() override {
        // The trailing slash matters: file names are appended straight to home, as in home +
        // "GridColumns.ini".
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        ruvo::test::PrepareWindowProgramFolder(home);
    }
    // The window goes first because it was built on references to the session and ui. The
    // customisation state and the program folder are set through static or free functions, so they
    // would carry over into the next test if they were not put back here.
    void TearDown() override {
        window.reset();
        TDataControl::SetCustomisation(false);
        SetProgramFolderForTests(QString());
    }

    // Returns a session that has not opened a project yet. Since it works on the same folder, a
    // second one can be made to read back what the first one saved, in either role.
    std::unique_ptr<TProjectSession> Make(bool isTender) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.ui = &ui;
        return std::make_unique<TProjectSession>(ctx);
    }
    // A project of two single projects with a few rows, opened in a window.
    void Open(bool isTender, const QString& generating = QString()) {
        // Assigning here destroys the previous session, so a test that opens twice must reset the
        // window beforehand; otherwise the old window would keep a reference to a destroyed
        // session.
        session = Make(isTender);
        ASSERT_TRUE(session->OpenProjectWindow(QStringLiteral("p")));
        session->Attributes().ProjectName = QStringLiteral("青山水库");
        // Set before the window is constructed, so the window starts in the state the caller asked
        // for. An empty string stands for the ordinary, editable case.
        session->Attributes().GeneratingFlag = generating;
        // Seeds a new project only. When the same folder is opened again the saved project already
        // has two or more single projects, this block is skipped, and the test sees the stored
        // data instead of fresh rows.
        if (session->SingleProjects().size() < 2) {
            session->SingleProjects()[0]->SetName(QStringLiteral("主坝"));
            ASSERT_TRUE(session->NewSingleProject(QStringLiteral("泵站")));
            for (int s = 0; s < 2; ++s) {
                TRVDataBase& db = session->SingleProjects()[static_cast<std::size_t>(s)]->DataBase();
                // The two single projects get different names here, so one cell of this grid is
                // enough to tell which of them is on display after a switch.
                AddRow(*db.List(TableId::QTXM), s == 0 ? "暂列金额" : "计日工", 11);
                // AddRow returns the base row type; the cast gives access to DEHLList, the row's
                // own nested list, which the detail grid shows.
                auto* boq = static_cast<TFBFXDataItem*>(AddRow(*db.List(TableId::JZGC), "土方开挖", 15));
                boq->SetText(boq->FieldNamed("类别"), QStringLiteral("9"));
                // 12500 is the quantity that the recalculation test multiplies by its price.
                boq->SetNumber(boq->FieldNamed("数量"), 12500);
                TDataItem& content = *boq->DEHLList().Items(boq->DEHLList().Add());
                content.SetText(content.FieldNamed("材料名称"), QStringLiteral("人工"));
                content.SetFlagLock(15);
                // This table keeps its name in 材料名称, hence the explicit field in place of AddRow's
                // default.
                AddRow(*db.List(TableId::ZYCL), "水泥", 15, "材料名称");
            }
            TDataList& jbxx = session->ProjectData().JBXX();
            TDataItem* r = AddRow(jbxx, "工程名称", 15);
            r->SetText(r->FieldNamed("内容"), QStringLiteral("青山水库"));
            // Row 1 of the basic information is the mandatory one. The required-field tests
            // address it by that index, so rows must not be inserted ahead of it.
            TDataItem* b = AddRow(jbxx, "投标人名称", 15);
            b->SetText(b->FieldNamed("必填项"), QStringLiteral("招标"));
            // Saves the rows and then the list of single projects while no window exists yet, so
            // that a later Open in the same test finds them on disk.
            session->CommitEdits(true);
            WriteSingleProjects(session->ProjectData().XmlFile().FileName(), session->SingleProjects());
        }
        // Makes 主坝 current whatever the seeding left selected; the tests count on starting at
        // index 0 when the window is built.
        session->SwitchSingleProject(0);
        window = std::make_unique<TProjectWindow>(*session, ui);
        window->resize(1400, 800);
    }
    // Appends a row and fills in its name and lock value. Add gives the index and Items the row,
    // which stays in the list: the caller must not delete the returned pointer.
    static TDataItem* AddRow(TDataList& list, const char* name, int lock, const char* field = "项目名称") {
        TDataItem* r = list.Items(list.Add());
        r->SetText(r->FieldNamed(field), QString::fromUtf8(name));
        r->SetFlagLock(lock);
        return r;
    }
    // Finds a tree node by captions joined with slashes, one level per part. For "青山水库/主坝/其他项目" it
    // looks among the roots, then among the children of each match. The first match on a level
    // wins, and a missing part gives nullptr, which tests also use to prove that a node is absent.
    // A caption that contains a slash cannot be found this way.
    QTreeWidgetItem* Node(const QString& path) const {
        QTreeWidget* tree = window->Tree();
        QTreeWidgetItem* item = nullptr;
        for (const QString& part : path.split(QLatin1Char('/'))) {
            QTreeWidgetItem* found = nullptr;
            // A null item means the search is still at the top level, where the nodes belong to
            // the tree itself and not to a parent node.
            const int n = item ? item->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < n && !found; ++i) {
                QTreeWidgetItem* c = item ? item->child(i) : tree->topLevelItem(i);
                if (c->text(0) == part)
                    found = c;
            }
            if (!found)
                return nullptr;
            item = found;
        }
        return item;
    }
    TDataControl* B(const char* grid) const { return window->Binding(QString::fromLatin1(grid)); }
    // Looks a column up by its caption, so the tests do not depend on column positions. The grid
    // must have a binding, as B's result is used unchecked.
    int Col(const char* grid, const char* caption) const { return B(grid)->ColumnOf(QString::fromUtf8(caption)); }

    // Members are destroyed in reverse order: window, session, ui, then the folder. Keep this
    // order, since the window refers to the session and ui, and the session works in the folder.
    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
    std::unique_ptr<TProjectSession> session;
    std::unique_ptr<TProjectWindow> window;
};

} // namespace

TEST_F(ProjectWindow, NeedsTheGridSettingsFile) {
    auto s = Make(true);
    EXPECT_TRUE(TProjectWindow::CanOpen(*s, ui));
    QFile::remove(home + QStringLiteral("GridColumns.ini"));
    EXPECT_FALSE(TProjectWindow::CanOpen(*s, ui));
    // Comparing the whole message list also proves that the first, successful call said nothing.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("列配置文件不存在,无法打开....")});
}

TEST_F(ProjectWindow, TreeAndSheets) {
    Open(true);
    QTreeWidget* tree = window->Tree();
    QStringList roots;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        roots << tree->topLevelItem(i)->text(0);
    // The order counts as well as the names: three or more fixed pages come before the project
    // node, which bears the project name set in Open.
    EXPECT_EQ(roots, (L({"招标说明", "投标说明", "基本信息", "青山水库"})));
    QTreeWidgetItem* sprj = Node(QStringLiteral("青山水库/主坝"));
    ASSERT_NE(sprj, nullptr);
    QStringList sheets;
    for (int i = 0; i < sprj->childCount(); ++i)
        sheets << sprj->child(i)->text(0);
    EXPECT_EQ(sheets, (L({"费率设置", "分类分项", "措施项目", "其他项目", "零星工作", "工程汇总", "工料分析", "风水电"})));
    EXPECT_TRUE(tree->topLevelItem(0)->font(0).bold());

    // Every sheet and grid carries its component name.
    for (const char* name : {"CxTSzbsm", "CxTStbsm", "CxTSjbxx", "CxTSPrjInfo", "CXTSTBHFL", "CxTSflsz", "CxTSfbfxjsgc",
                             "CxTCSXM", "CxTSqtxm", "CxTSlxxm", "CxTSgchz", "CxTSrcjphb", "CxTSrgys", "CxTFDJ", "CxSSLGX",
                             "CxTSqtzyxm", "cxPCJBXX", "CxPCfbfx", "CxPCrcj", "CxPCXZ", "pnlflszt", "cbbgcdq", "Panel2"})
        EXPECT_NE(window->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    for (const char* grid : {"DataViewjbxx", "DataViewflsz", "DataViewJZGC", "DataViewJS_DEHL", "DataViewCS_DEQF",
                             "DataViewRcjzycl", "DataViewRcjjxtb", "DataViewSSLGX", "DataViewqtzyxm", "DataViewRgys"})
        EXPECT_NE(window->Grid(QString::fromLatin1(grid)), nullptr) << grid;

    // A sheet node activates its sheet and announces the node kind.
    int announced = -1;
    // Connected before the selection changes. The start value -1 is expected nowhere below, so a
    // signal that failed to arrive would show up as a mismatch.
    QObject::connect(window.get(), &TProjectWindow::importButtonsMessage, [&](int w) { announced = w; });
    tree->setCurrentItem(Node(QStringLiteral("青山水库/主坝/其他项目")));
    EXPECT_EQ(window->Pages()->currentWidget()->objectName(), QStringLiteral("CxTSqtxm"));
    // A sheet node announces 0, while the single project node selected next announces 2.
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(tree->currentItem()->font(0).bold());
    EXPECT_EQ(tree->currentItem()->foreground(0).color(), QColor(Qt::blue));
    tree->setCurrentItem(Node(QStringLiteral("青山水库/泵站")));
    EXPECT_EQ(announced, 2);
}

// The bindings are fetched once and used across the switches: the same TDataControl objects show
// whichever single project is current, so the pointers remain good while the contents change.
TEST_F(ProjectWindow, TheTreeSwitchesSingleProjectsAndTheGridsFollow) {
    Open(false);
    TDataControl* qtxm = B("DataViewqtxm");
    const int name = Col("DataViewqtxm", "项目名称");
    ASSERT_GE(name, 0);
    EXPECT_EQ(qtxm->CellText(0, name), QStringLiteral("暂列金额"));

    // An edit in the first single project is kept when the tree moves to the second and back.
    TDataControl* zycl = B("DataViewRcjzycl");
    const int price = Col("DataViewRcjzycl", "单价");
    ASSERT_TRUE(zycl->setData(zycl->index(0, price), QStringLiteral("455.5"), Qt::EditRole));
    // Moves to another sheet of the same single project first, so the edit has to outlast a change
    // of sheet as well as the change of single project that follows.
    window->Tree()->setCurrentItem(Node(QStringLiteral("青山水库/主坝/工料分析")));
    window->Tree()->setCurrentItem(Node(QStringLiteral("青山水库/泵站/其他项目")));
    EXPECT_EQ(session->CurrentIndex(), 1);
    EXPECT_EQ(qtxm->CellText(0, name), QStringLiteral("计日工"));
    // The price was typed into row 0 of 主坝; row 0 of 泵站 has to be empty, or the edit would have
    // leaked from one single project into the other.
    EXPECT_EQ(zycl->CellText(0, price), QString());
    window->Tree()->setCurrentItem(Node(QStringLiteral("青山水库/主坝")));
    EXPECT_EQ(session->CurrentIndex(), 0);
    EXPECT_EQ(zycl->CellText(0, price), QStringLiteral("455.5"));
}

// Edits one cell in each kind of place (a bill row, its nested row, the project's basic
// information) and adds a row, then saves, destroys window and session, and checks both the tables
// and the grids of a newly opened project.
TEST_F(ProjectWindow, CommittedEditsSurviveReopening) {
    Open(false);
    TDataControl* boq = B("DataViewJZGC");
    const int price = Col("DataViewJZGC", "建安单价");
    ASSERT_TRUE(boq->setData(boq->index(0, price), QStringLiteral("18.36"), Qt::EditRole));
    // The detail grid shows the nested list of the focused bill row, so the row must be focused
    // before the detail binding is read or edited.
    boq->FocusRow(0);
    TDataControl* dehl = B("DataViewJZ_DEHL");
    const int material = Col("DataViewJZ_DEHL", "材料名称");
    ASSERT_EQ(dehl->rowCount(), 1);
    ASSERT_TRUE(dehl->setData(dehl->index(0, material), QStringLiteral("普工"), Qt::EditRole));
    TDataControl* jbxx = B("DataViewjbxx");
    const int content = Col("DataViewjbxx", "内容");
    ASSERT_TRUE(jbxx->setData(jbxx->index(1, content), QStringLiteral("江南水利"), Qt::EditRole));
    B("DataViewqtxm")->AddRow(); // read-only grid, yet rows added through its button still commit

    // True also writes the files; other tests pass false when they read the tables straight
    // afterwards. The window is then destroyed before the session it refers to.
    window->CommitEdits(true);
    window.reset();
    session.reset();

    Open(false);
    TRVDataBase& db = session->SingleProjects()[0]->DataBase();
    TFBFXDataItem* row = db.Boq(TableId::JZGC)->Row(0);
    // Compared exactly on purpose: the price has to come back from the file as the same double
    // that the literal 18.36 gives.
    EXPECT_EQ(row->Number(row->FieldNamed("建安单价")), 18.36);
    EXPECT_EQ(row->Number(row->FieldNamed("数量")), 12500.0);
    ASSERT_EQ(row->DEHLList().Count(), 1);
    EXPECT_EQ(row->DEHLList().Items(0)->Text(row->DEHLList().Items(0)->FieldNamed("材料名称")), QStringLiteral("普工"));
    // One seeded row plus the one added through the binding. The check on the second single
    // project further down expects 1, so the new row went to the current single project alone.
    EXPECT_EQ(db.List(TableId::QTXM)->Count(), 2);
    // The column index was found in the previous window. It still fits because the role and the
    // grid settings are the same in both.
    EXPECT_EQ(B("DataViewJZGC")->CellText(0, price), QStringLiteral("18.36"));
    EXPECT_EQ(B("DataViewjbxx")->CellText(1, content), QStringLiteral("江南水利"));
    // The first single project's basic information follows the project's.
    // A bid always carries its bid-total row: the new project got it when it was first opened.
    TDataList& firstJbxx = *db.List(TableId::JBXX);
    ASSERT_EQ(firstJbxx.Count(), 3);
    EXPECT_EQ(firstJbxx.Items(1)->Text(firstJbxx.Items(1)->FieldNamed("内容")), QStringLiteral("江南水利"));
    EXPECT_EQ(firstJbxx.Items(0)->Text(firstJbxx.Items(0)->FieldNamed("引用号")), QStringLiteral("YSST_GCHZ_HJ"));
    // The second single project kept its own rows.
    EXPECT_EQ(session->SingleProjects()[1]->DataBase().List(TableId::QTXM)->Count(), 1);
}

TEST_F(ProjectWindow, ReadOnlyState) {
    // One value of the generating flag with the grids that must accept edits and those that must
    // refuse them. Both cases run in the bidding role, on the same project opened twice.
    struct Case {
        QString generating;
        QStringList editable;
        QStringList readOnly;
    };
    const Case cases[] = {
        {QString(), L({"DataViewJZGC", "DataViewRcjzycl", "DataViewjbxx"}), L({"DataViewqtxm", "DataViewlxxm", "DataViewgchz"})},
        {QStringLiteral("True"), L({"DataViewjbxx", "DataViewqtzyxm"}), L({"DataViewJZGC", "DataViewRcjzycl", "DataViewqtxm"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generating.toStdString());
        Open(false, c.generating);
        for (const QString& g : c.editable)
            EXPECT_FALSE(window->Binding(g)->ReadOnly()) << g.toStdString();
        for (const QString& g : c.readOnly)
            EXPECT_TRUE(window->Binding(g)->ReadOnly()) << g.toStdString();
        EXPECT_EQ(window->TenderExplanationEditor()->isReadOnly(), !c.generating.isEmpty());
        // A row the bidder could edit cannot be edited in a read-only grid, until customisation.
        TDataControl* boq = B("DataViewJZGC");
        const QModelIndex cell = boq->index(0, Col("DataViewJZGC", "建安单价"));
        // The cell's row has lock value 15, which leaves the price open to the bidder, so what
        // decides here is the state of the grid and not the lock of the row.
        EXPECT_EQ(bool(boq->flags(cell) & Qt::ItemIsEditable), c.generating.isEmpty());
        // The blanks around the answer are deliberate: the prompt has to accept it in spite of
        // them.
        ui.password = QStringLiteral(" hwtk5846! ");
        ASSERT_TRUE(window->AskToggleCustomisation());
        EXPECT_TRUE(boq->flags(cell) & Qt::ItemIsEditable);
        EXPECT_FALSE(window->TenderExplanationEditor()->isReadOnly());
        // Toggling back matters for the next case: the customisation state is static and would
        // otherwise still be on when the next window opens, making its read-only checks
        // meaningless.
        ASSERT_TRUE(window->AskToggleCustomisation());
        // Must happen before the next Open, which replaces the session this window refers to.
        window.reset();
    }
}

TEST_F(ProjectWindow, CustomisationStateLiftsTheRoleRestrictions) {
    // Written before Open, so the settings are there when the window is built. The text is encoded
    // as GBK because it holds a Chinese caption.
    WriteBytes(home + QStringLiteral("Config.ini"),
               gbk::Encode(QStringLiteral("[TbAdd]\r\nCxTSqtxm=1\r\n[TbDel]\r\nCxTSqtxm=0\r\n[TbVisibel]\r\nCxTSgchz=0\r\n"
                                     "[TabCaption]\r\nCxTSlxxm=计日工\r\n")));
    Open(false);
    std::vector<std::pair<int, int>> messages;
    // Records each message as a pair in order of arrival, so the test can check both that refused
    // attempts send none and that the toggles send exactly the expected ones.
    QObject::connect(window.get(), &TProjectWindow::stateMessage,
                     [&](int w, int l) { messages.emplace_back(w, l); });
    auto buttons = [&](const char* sheetName) {
        QStringList shown;
        // isHidden reports the button's own state. The window is not shown in this test, so
        // isVisible would be false for all the buttons and could not tell them apart.
        for (QPushButton* b : window->findChild<QWidget*>(QString::fromLatin1(sheetName))->findChildren<QPushButton*>())
            if (!b->isHidden())
                shown << b->text();
        return shown;
    };
    EXPECT_EQ(buttons("CxTSqtxm"), L({"增加"}));
    EXPECT_EQ(buttons("CxTSflsz"), QStringList{}); // every button hidden: the panel too
    // Sheets by Config.ini: 工程汇总 hidden in the bidding role, 零星工作 renamed; the tree follows.
    EXPECT_EQ(Node(QStringLiteral("青山水库/主坝/工程汇总")), nullptr);
    EXPECT_NE(Node(QStringLiteral("青山水库/主坝/计日工")), nullptr);
    TDataControl* boq = B("DataViewJZGC");
    const int uid = Col("DataViewJZGC", "UID");
    EXPECT_TRUE(window->Grid(QStringLiteral("DataViewJZGC"))->isColumnHidden(uid));

    // Two ways to fail: a wrong answer, then no answer at all, the optional being empty. Neither
    // may change the state, which the empty message list confirms.
    ui.password = QStringLiteral("wrong");
    EXPECT_FALSE(window->AskToggleCustomisation());
    ui.password.reset();
    EXPECT_FALSE(window->AskToggleCustomisation());
    EXPECT_TRUE(messages.empty());

    ui.password = QStringLiteral("hwtk5846!");
    ASSERT_TRUE(window->AskToggleCustomisation());
    EXPECT_TRUE(TProjectWindow::Customisation());
    // Config.ini allows one button here in the bidding role; customisation brings out the whole
    // set, and leaving it must restore the single one.
    EXPECT_EQ(buttons("CxTSqtxm"), (L({"增加", "插入", "删除", "删除全部", "导出其他", "导入其他"})));
    EXPECT_EQ(buttons("CxTSflsz").size(), 6);
    EXPECT_FALSE(window->Grid(QStringLiteral("DataViewJZGC"))->isColumnHidden(boq->ColumnOf(QStringLiteral("UID"))));
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("cbbgcdq"))->isEnabled());

    ASSERT_TRUE(window->AskToggleCustomisation());
    EXPECT_EQ(buttons("CxTSqtxm"), L({"增加"}));
    EXPECT_TRUE(window->Grid(QStringLiteral("DataViewJZGC"))->isColumnHidden(boq->ColumnOf(QStringLiteral("UID"))));
    EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("cbbgcdq"))->isEnabled());
    // Entering customisation sends (0, 2) and leaving it sends (1, 1). The exact list also rules
    // out repeated messages.
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{0, 2}, {1, 1}}));
}

TEST_F(ProjectWindow, SingleProjectsFromTheTree) {
    Open(true);
    ASSERT_TRUE(window->NewSingleProject(QStringLiteral("溢洪道")));
    // Indexes 0 and 1 are taken by the seeded single projects; the new one is appended as 2 and
    // becomes current at once, with empty grids.
    EXPECT_EQ(session->CurrentIndex(), 2);
    EXPECT_EQ(window->Tree()->currentItem(), Node(QStringLiteral("青山水库/溢洪道")));
    EXPECT_EQ(B("DataViewqtxm")->rowCount(), 0);

    ASSERT_TRUE(window->RenameSingleProject(2, QStringLiteral("溢洪道工程")));
    EXPECT_NE(Node(QStringLiteral("青山水库/溢洪道工程")), nullptr);
    // Committed with saving, the new single project is in the project file.
    window->CommitEdits(true);
    {
        // A second session reads the same folder while the first is still open. The inner block
        // ends it before the deletions below begin.
        auto reopened = Make(true);
        ASSERT_TRUE(reopened->OpenProjectWindow(QStringLiteral("p")));
        ASSERT_EQ(reopened->SingleProjects().size(), 3u);
        EXPECT_EQ(reopened->SingleProjects()[2]->Name(), QStringLiteral("溢洪道工程"));
    }

    // The scripted answer to the confirmation; it stays in force for the later deletions too.
    ui.answer = TButton::Ok;
    ASSERT_TRUE(window->DeleteSingleProject(0));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("您确认要删除单项工程[主坝]吗？"));
    EXPECT_EQ(Node(QStringLiteral("青山水库/主坝")), nullptr);
    // After index 0 is deleted the former second single project moves up into its place. The row
    // 计日工 on the next line shows that the grid now displays 泵站 and not merely an unchanged index.
    EXPECT_EQ(session->CurrentIndex(), 0);
    EXPECT_EQ(B("DataViewqtxm")->CellText(0, Col("DataViewqtxm", "项目名称")), QStringLiteral("计日工"));
    // Going from two single projects to one is still allowed. The next call would leave none and
    // is refused, even though the scripted answer is yes.
    ASSERT_TRUE(window->DeleteSingleProject(0));
    EXPECT_FALSE(window->DeleteSingleProject(0));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("必须保留一个单项工程！"));
}

TEST_F(ProjectWindow, ChildInterface) {
    Open(true);
    EXPECT_EQ(window->GetProjectName(), QStringLiteral("青山水库"));
    TDataControl* jbxx = B("DataViewjbxx");
    // A value made up of blanks counts as missing, so the check has to look at more than whether
    // the cell is empty.
    ASSERT_TRUE(jbxx->setData(jbxx->index(1, Col("DataViewjbxx", "内容")), QStringLiteral("  "), Qt::EditRole));
    EXPECT_FALSE(window->CheckRequired());
    EXPECT_EQ(ui.messages.last(), QStringLiteral("必须填写[投标人名称]！"));
    ASSERT_TRUE(jbxx->setData(jbxx->index(1, Col("DataViewjbxx", "内容")), QStringLiteral("某集团"), Qt::EditRole));
    EXPECT_TRUE(window->CheckRequired());
    EXPECT_EQ(window->GetBidderName(), QStringLiteral("某集团"));

    // GotoRow selects the single project and the sheet, then the row.
    window->GotoRow(1, QStringLiteral("ZYCL"), 1);
    EXPECT_EQ(session->CurrentIndex(), 1);
    EXPECT_EQ(window->Pages()->currentWidget()->objectName(), QStringLiteral("CxTSrcj"));
    EXPECT_EQ(window->findChild<QTabWidget*>(QStringLiteral("CxPCrcj"))->currentWidget()->objectName(),
              QStringLiteral("CxTSrcjzycl"));
    EXPECT_EQ(B("DataViewRcjzycl")->FocusedRow(), 0);
    window->GotoRow(0, QStringLiteral("JZBF"), 5); // beyond the last row: nothing focused
    EXPECT_EQ(session->CurrentIndex(), 0);
    EXPECT_EQ(B("DataViewJZGC")->FocusedRow(), -1);
    // An empty table name gives 0.
    EXPECT_EQ(window->GotoRow(0, QString(), 1), 0);

    // Marks by row GUID: a BOQ item of kind 8 or 9, and a reviewed material.
    const QString guid = GuidToString(session->Current().DataBase().Boq(TableId::JZGC)->Row(0)->Guid());
    window->MarkMainItem(QStringLiteral("JZGC"), guid, true);
    window->MarkMainItem(QStringLiteral("JDGC"), guid, true); // not in that table: nothing
    const QString material = GuidToString(session->Current().DataBase().List(TableId::ZYCL)->Items(0)->Guid());
    window->MarkReviewedMaterial(material, true);
    // False commits the grids to the tables; the flags are then read from rows fetched again after
    // the commit.
    window->CommitEdits(false);
    TFBFXDataItem* row = session->Current().DataBase().Boq(TableId::JZGC)->Row(0);
    EXPECT_TRUE(row->Flag(row->FieldNamed("主要清单")));
    TDataItem* m = session->Current().DataBase().List(TableId::ZYCL)->Items(0);
    EXPECT_TRUE(m->Flag(m->FieldNamed("参与评审的材料或设备")));
}

TEST_F(ProjectWindow, CloseQuery) {
    Open(true);
    // Cancel must keep the project open, so the same window can be asked a second time with No,
    // which closes it.
    ui.answer = TButton::Cancel;
    EXPECT_FALSE(window->CloseQuery());
    EXPECT_TRUE(session->IsOpen());
    EXPECT_EQ(ui.messages.last(), QStringLiteral("是否保存 [青山水库] 工程？"));
    // Starts at -1 so that the expected 0 can only come from the signal.
    int role = -1;
    QObject::connect(window.get(), &TProjectWindow::stateMessage, [&](int, int l) { role = l; });
    ui.answer = TButton::No;
    EXPECT_TRUE(window->CloseQuery());
    EXPECT_FALSE(session->IsOpen());
    EXPECT_EQ(role, 0);
}

TEST_F(ProjectWindow, BoqDetailPanelsFollowTheRole) {
    for (bool isTender : {true, false}) {
        Open(isTender);
        window->Tree()->setCurrentItem(Node(QStringLiteral("青山水库/主坝/分类分项")));
        // Gives the detail grid a bill row whose contents it can show.
        B("DataViewJZGC")->FocusRow(0);
        // isVisible is true only for a widget whose whole chain of parents is on screen, so the
        // window must be shown and the sheet selected before the panel is checked.
        window->show();
        QApplication::processEvents();
        QWidget* detail = window->findChild<QWidget*>(QStringLiteral("CxTSfbfxjzgcDetail"));
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->isVisible(), !isTender);
        // Holds in both roles: for the tenderer the panel is hidden, yet its binding still follows
        // the focused row.
        EXPECT_EQ(B("DataViewJZ_DEHL")->rowCount(), 1);
        // RUVO_GRAB=FILE.png keeps a picture of the window for looking at it.
        if (!isTender && qEnvironmentVariableIsSet("RUVO_GRAB"))
            window->grab().save(qEnvironmentVariable("RUVO_GRAB"));
        window.reset();
    }
}

// A cell still being typed into when the project is saved: the required-field check judges the
// editor's text, in both directions.
TEST_F(ProjectWindow, RequiredFieldsAreJudgedWithTheOpenEditorsText) {
    Open(true);
    window->show();
    QTableView* view = window->Grid(QStringLiteral("DataViewjbxx"));
    const QModelIndex cell = B("DataViewjbxx")->index(1, Col("DataViewjbxx", "内容"));
    ASSERT_EQ(B("DataViewjbxx")->Record(1)->Text("项目名称"), QStringLiteral("投标人名称"));
    // Opens the cell's editor and sets its text without committing, which leaves the typed value
    // in the editor and the old one in the model. The ASSERT ends this lambda and not the test,
    // though it does mark the test as failed.
    auto type = [&](const QString& text) {
        view->setCurrentIndex(cell);
        view->edit(cell);
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
    };
    type(QStringLiteral("某集团"));
    // Messages pile up over a test; clearing them makes the check below speak for this save alone.
    ui.messages.clear();
    EXPECT_TRUE(session->SaveProject()) << ui.messages.join(u'\n').toStdString();
    EXPECT_FALSE(ui.messages.contains(QStringLiteral("必须填写[投标人名称]！")));
    EXPECT_EQ(session->ProjectData().JBXX().Items(1)->Text("内容"), QStringLiteral("某集团"));

    // The table already holds 某集团 from the save above. The refusal therefore proves that the empty
    // editor is judged, and not the stored value.
    type(QString());
    EXPECT_FALSE(session->SaveProject());
    EXPECT_EQ(ui.messages.last(), QStringLiteral("必须填写[投标人名称]！"));
    type(QStringLiteral("某集团"));
    EXPECT_TRUE(window->CheckRequired());
}

// The shipped Config.ini gives each role its commands; the grid's pop-up menu offers the same ones.
TEST_F(ProjectWindow, RowCommandsOfEachRoleOnButtonsAndTheGridMenu) {
    // Has to come before the first Open. QFile::copy does not overwrite, so the assertion also
    // fails if the prepared folder already has a Config.ini.
    ASSERT_TRUE(QFile::copy(QStringLiteral(RUVO_SOURCE_DIR "/programfolder/Config.ini"), home + QStringLiteral("Config.ini")));
    // A role, a grid and the commands expected there, in display order; an empty list means that
    // neither buttons nor menu entries are offered.
    struct Case {
        bool isTender;
        const char* grid;
        QStringList commands;
    };
    const Case cases[] = {
        {true, "DataViewJZGC", L({"增加", "插入", "删除", "删除全部", "导出EXCEL", "导入EXCEL"})},
        {true, "DataViewqtxm", L({"增加", "插入", "删除", "删除全部", "导出其他", "导入其他"})},
        {true, "DataViewlxxm", L({"增加", "插入", "删除", "删除全部", "导出零星", "导入零星"})},
        {true, "DataViewRcjzycl", {}},
        {false, "DataViewJZGC", L({"插入", "删除", "删除全部", "导出EXCEL", "导入EXCEL"})},
        {false, "DataViewqtxm", {}},
        {false, "DataViewflsz", L({"删除全部", "删除", "插入", "增加", "导出费率", "导入费率"})},
        {false, "DataViewRcjzycl", L({"增加", "插入", "删除", "删除全部"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + (c.isTender ? " tender" : " bid"));
        Open(c.isTender);
        const QString grid = QString::fromLatin1(c.grid);
        QStringList shown;
        for (QPushButton* b : window->GridCommands(grid))
            shown << b->text();
        EXPECT_EQ(shown, c.commands);
        std::unique_ptr<QMenu> menu(window->GridMenuFor(grid));
        QStringList offered;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                offered << a->text();
        EXPECT_EQ(offered, c.commands);
        // Must precede the window's reset: the window would delete its child menu, and the
        // unique_ptr would then delete it a second time.
        menu.reset(); // a child of the window
        window.reset();
    }

    // From the menu: the tendering side adds a row of other items and may fill it in.
    Open(true);
    TDataControl* qtxm = B("DataViewqtxm");
    const int rows = qtxm->rowCount();
    std::unique_ptr<QMenu> menu(window->GridMenuFor(QStringLiteral("DataViewqtxm")));
    // The first entry is 增加, as the table above lists for this grid in the tendering role. The new
    // row is expected at the end, at the old row count.
    menu->actions().front()->trigger();
    ASSERT_EQ(qtxm->rowCount(), rows + 1);
    const QModelIndex name = qtxm->index(rows, Col("DataViewqtxm", "项目名称"));
    EXPECT_TRUE(qtxm->setData(name, QStringLiteral("计日工"), Qt::EditRole));
}

// Figures with fixed decimals on the right, the editor with the whole value; titles bold, norm lines
// tinted and indented; an edit of a quantity or price recalculates the amount at once.
TEST_F(ProjectWindow, EditsRecalculateAndFiguresShowWithTheirDecimals) {
    Open(false); // the bidder prices the tender's quantities
    TDataControl* boq = B("DataViewJZGC");
    const int quantity = Col("DataViewJZGC", "数量");
    const int price = Col("DataViewJZGC", "建安单价");
    const int amount = Col("DataViewJZGC", "建安合价");
    const int kind = Col("DataViewJZGC", "类别");
    const int name = Col("DataViewJZGC", "项目名称");
    // 12500 × 2.456 = 30700.00. Had the amount been worked out from the displayed price 2.46 it
    // would be 30750.00, so this price shows that the full value is used.
    ASSERT_TRUE(boq->setData(boq->index(0, price), QStringLiteral("2.456"), Qt::EditRole));
    EXPECT_EQ(boq->data(boq->index(0, amount), Qt::DisplayRole).toString(), QStringLiteral("30700.00"));
    EXPECT_EQ(boq->data(boq->index(0, price), Qt::DisplayRole).toString(), QStringLiteral("2.46"));
    EXPECT_EQ(boq->data(boq->index(0, price), Qt::EditRole).toString(), QStringLiteral("2.456"));
    EXPECT_EQ(boq->data(boq->index(0, quantity), Qt::DisplayRole).toString(), QStringLiteral("12500.000"));
    EXPECT_TRUE(boq->data(boq->index(0, quantity), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_FALSE(boq->data(boq->index(0, name), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    // Up to here the amount was checked in the grid; the commit brings it into the table, where
    // the next line reads it.
    window->CommitEdits(false);
    EXPECT_DOUBLE_EQ(session->Current().DataBase().Boq(TableId::JZGC)->Row(0)->Number("建安合价"), 30700);

    // The same row is turned into kind 2 and then kind 10, which also shows that bold type goes
    // away again when the kind changes.
    boq->SetCellValue(0, kind, QStringLiteral("2"));
    EXPECT_TRUE(boq->data(boq->index(0, name), Qt::FontRole).value<QFont>().bold());
    boq->SetCellValue(0, kind, QStringLiteral("10"));
    EXPECT_FALSE(boq->data(boq->index(0, name), Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(boq->data(boq->index(0, name), Qt::BackgroundRole).isValid());
    EXPECT_EQ(boq->data(boq->index(0, name), Qt::DisplayRole).toString(), QStringLiteral("    土方开挖"));

    // A cell that may not be edited says why when the user tries.
    struct Refusal {
        const char* lock;
        int column;
        const char* message;
    };
    // Lock value 15 refuses the quantity but allows the price, so its two entries differ by column
    // alone; 9 and 6 refuse the price for the reason in their message. A null message means that
    // nothing may be said.
    const Refusal refusals[] = {{"15", quantity, "[数量]列已锁定，不能修改！"},
                                {"9", price, "此行已锁定，不能修改！"},
                                {"6", price, "此行为招标人编制的内容，只能在招标时修改！"},
                                {"15", price, nullptr}};
    for (const Refusal& r : refusals) {
        // The lock is changed through SetCellValue, which has to work on a locked row as well: the
        // loop goes from 9 to 6 and back to 15.
        boq->SetCellValue(0, boq->FlagLockColumn(), QString::fromLatin1(r.lock));
        ui.messages.clear();
        // Emitting the view's signal takes the place of a real double click, so the window need
        // not be shown.
        Q_EMIT window->Grid(QStringLiteral("DataViewJZGC"))->doubleClicked(boq->index(0, r.column));
        EXPECT_EQ(ui.messages, r.message ? QStringList{QString::fromUtf8(r.message)} : QStringList()) << r.lock;
    }
    // Typing into a locked row is answered the same way; moving around is not.
    boq->SetCellValue(0, boq->FlagLockColumn(), QStringLiteral("9"));
    QTableView* view = window->Grid(QStringLiteral("DataViewJZGC"));
    view->setCurrentIndex(boq->index(0, price));
    ui.messages.clear();
    // This key event carries no text, unlike the digit below, which has "5" as its text and so
    // counts as an attempt to type.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(view, &down);
    EXPECT_TRUE(ui.messages.isEmpty());
    view->setCurrentIndex(boq->index(0, price));
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(view, &digit);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("此行已锁定，不能修改！")});
}

TEST_F(ProjectWindow, TreeNamesAreNeverCutOff) {
    Open(true);
    ASSERT_TRUE(window->RenameSingleProject(0, QStringLiteral("主坝及溢洪道除险加固工程（一期）")));
    window->show();
    QTreeWidget* tree = window->Tree();
    QTreeWidgetItem* node = Node(QStringLiteral("青山水库/主坝及溢洪道除险加固工程（一期）"));
    ASSERT_NE(node, nullptr);
    // The selected node is drawn bold, which makes its caption wider. Selecting it first means the
    // width is measured in the font that needs the most room.
    tree->setCurrentItem(node);
    QApplication::processEvents();
    const int needed = QFontMetrics(node->font(0)).horizontalAdvance(node->text(0));
    // The column has to hold the caption and at least one step of indentation, as the node lies
    // one level below the project node.
    EXPECT_GE(tree->header()->sectionSize(0), needed + tree->indentation());
    EXPECT_EQ(tree->textElideMode(), Qt::ElideNone);
}

// RUVO_SCREENSHOTS=DIR keeps pictures of the bill sheet and its pop-up menu for looking at them.
TEST_F(ProjectWindow, Screenshots) {
    const QString out = qEnvironmentVariable("RUVO_SCREENSHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "RUVO_SCREENSHOTS not set";
    QFile::copy(QStringLiteral(RUVO_SOURCE_DIR "/programfolder/Config.ini"), home + QStringLiteral("Config.ini"));
    // A priced bill as the bidder sees it: root, divisions, items with their norm lines.
    Open(false);
    TRVDataBase& db = session->Current().DataBase();
    TDataList& list = *db.List(TableId::JZGC);
    // Drops the seeded bill row, so the row numbers used further down match the positions in the
    // table of lines.
    list.Clear();
    struct Line {
        const char* kind;
        const char* code;
        const char* name;
        const char* unit;
        double ratio, quantity, price;
        double sum = 0; // a division's amount
    };
    // The figures fit together. The norm lines give (1 × 18.37 + 0.35 × 9.6) × 100 = 2173, the
    // price per 100m3 of the first item; 125.5 × 2173 + 3200 × 31.25 = 372711.5 is the first
    // division. With the second division's 961784.59 that makes the root's 1334496.09. Change one
    // number and the sums above it need changing too.
    const Line lines[] = {
        {"1", "", "建筑工程", "", 0, 0, 0, 1334496.09},
        {"2", "1", "土方开挖工程", "", 0, 0, 0, 372711.5},
        {"8", "500101002001", "一般土方开挖", "100m3", 0, 125.5, 2173, 0},
        {"10", "10365", "1m3挖掘机挖土自卸汽车运输", "m3", 1, 1, 18.37},
        {"10", "10622", "推土机推土", "m3", 0.35, 1, 9.6},
        {"8", "500101004001", "沟槽土方开挖", "m3", 0, 3200, 31.25},
        {"2", "2", "混凝土工程", "", 0, 0, 0, 961784.59},
        {"8", "500109001001", "C25混凝土挡土墙", "m3", 0, 860.42, 512.6},
        {"8", "500109008001", "钢筋制作与安装", "t", 0, 64.318, 6230.5},
        {"7", "", "暂列金额", "项", 0, 1, 120000},
    };
    for (const Line& l : lines) {
        TDataItem* r = list.Items(list.Add());
        r->SetText("类别", QString::fromLatin1(l.kind));
        r->SetText("项目编码", QString::fromLatin1(l.code));
        r->SetText("项目名称", QString::fromUtf8(l.name));
        r->SetText("单位", QString::fromUtf8(l.unit));
        r->SetNumber("系数", l.ratio);
        r->SetNumber("数量", l.quantity);
        r->SetNumber("建安单价", l.price);
        // A given sum is taken as it is; otherwise quantity × price is rounded to two decimals, so
        // 860.42 × 512.6 = 441051.292 is stored as 441051.29.
        r->SetNumber("建安合价", l.sum > 0 ? l.sum : std::round(l.quantity * l.price * 100) / 100);
        // Both characters are compared because the root's kind is "1" and a norm line's is "10";
        // testing the first alone would give the root the norm lines' lock value.
        r->SetFlagLock(l.kind[0] == '1' && l.kind[1] == '0' ? 13 : 9);
    }
    // The rows were written directly into the table, past the grids, so the bindings must be told
    // to read it again before anything is shown.
    window->RefreshGrids();
    window->resize(1400, 720);
    window->show();
    window->Tree()->setCurrentItem(Node(QStringLiteral("青山水库/主坝/分类分项")));
    QTableView* shown = window->Grid(QStringLiteral("DataViewJZGC"));
    // Narrowed so that more of the price columns fit into the picture, which is then scrolled to
    // the amount.
    shown->setColumnWidth(Col("DataViewJZGC", "项目特征"), 60);
    shown->scrollTo(B("DataViewJZGC")->index(0, Col("DataViewJZGC", "建安合价")));
    QApplication::processEvents();
    window->grab().save(out + QStringLiteral("/project_window_boq.png"));
    // An edit of the second norm line's coefficient reprices its item and the divisions above.
    TDataControl* boq = B("DataViewJZGC");
    // Row 4, counted from 0, is the norm line with coefficient 0.35. By the arithmetic of the
    // table, 0.5 makes the item's price (18.37 + 4.8) × 100 = 2317 in place of 2173.
    boq->setData(boq->index(4, Col("DataViewJZGC", "系数")), QStringLiteral("0.5"), Qt::EditRole);
    QTableView* grid = window->Grid(QStringLiteral("DataViewJZGC"));
    boq->FocusRow(7);
    std::unique_ptr<QMenu> menu(window->GridMenuFor(QStringLiteral("DataViewJZGC")));
    const QPoint at = grid->viewport()->mapToGlobal(grid->visualRect(boq->index(7, 4)).center());
    // popup returns at once, whereas exec would wait for a choice that nobody makes here.
    menu->popup(at);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The menu is a window of its own and is not part of the grab, so its picture is painted on
    // top at the place where it popped up.
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    painter.drawPixmap(window->mapFromGlobal(at), menu->grab());
    // Painting on the pixmap has to be finished before the pixmap is saved.
    painter.end();
    picture.save(out + QStringLiteral("/project_window_menu.png"));
    menu->hide();
}
