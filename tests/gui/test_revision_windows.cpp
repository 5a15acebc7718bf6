// Tender revisions in the desktop program: the comparison's tree jumping to rows of the project
// window, and the carry-over's summary before the new bid is kept, through the main window's commands.

#include "main_window.h"
#include "program_folder.h"
#include "project_session.h"
#include "project_window.h"
#include "project_window_child.h"
#include "data_control.h"
#include "revision_windows.h"
#include "shell_dialogs.h"
#include "support.h"
#include "tables.h"
#include "test_dialog_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ScratchDir;

namespace {

// Runs the revision commands of the desktop program from start to finish, with the answers to its
// dialogs queued in advance. The fixture copies the shipped program folder into a scratch
// directory and builds a main window there; a test queues paths, triggers an action by name and
// inspects the resulting window and files. One test compares an edited tender with its saved copy,
// one feeds a hand-built difference to the comparison window, and one carries prices from an old
// bid into a new one. Answers are taken in the order they were queued, so that order must match
// the order in which a command asks.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new ruvo::test::GuiEnvironment);

// RUVO_TEST_DATA has to expand to a string literal, because it is joined to the relative path at
// compile time.
const QString kShipped = QStringLiteral(RUVO_TEST_DATA "/../../programfolder");
const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),        QStringLiteral("lock"),       QStringLiteral("lock")};

// Stands in for the file and input dialogs, so that no native window blocks a test. Open, save and
// folder requests draw on the same queue.
class Dialogs : public IShellDialogs {
public:
    std::deque<QString> files;
    std::optional<TPrjAttrInput> attributes;
    // Captions of the open and save requests, kept so that a failed expectation can print what was
    // asked.
    QStringList asked;
    QString OpenFile(const QString& caption, const QString&, const QString& filter) override {
        asked << caption + u'|' + filter;
        return Next();
    }
    QString SaveFile(const QString& caption, const QString&, const QString&, const QString&) override {
        asked << caption;
        return Next();
    }
    QString ChooseFolder(const QString&, const QString&) override { return Next(); }
    // Leaves the entries untouched and returns false when no attributes were set.
    bool AskNewTenderProject(TPrjAttrInput& entries) override {
        if (attributes)
            entries = *attributes;
        return attributes.has_value();
    }
    QString AskNewBidProject() override { return {}; }
    QStringList shown;
    void ShowPdf(const QString& path) override { shown << path; }
    void ShowAbout() override {}

private:
    // Takes the oldest queued answer, or gives an empty string once the queue has run dry. The
    // text is copied before the pop, which would otherwise leave a reference to a destroyed
    // element.
    QString Next() {
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

struct Line {
    const char* kind;
    const char* number;
    const char* code;
    const char* name;
    double quantity;
};

// Replaces the list's content with two heading rows and three unpriced items. The tests rely on
// the positions: the second item is at index 3 with quantity 300 and the third at index 4 with
// quantity 500.
void FillBill(TDataList& list) {
    list.Clear();
    for (const Line& l : {Line{"1", "", "", "建筑工程", 0}, Line{"2", "1", "", "土方工程", 0},
                          Line{"8", "1.1", "500101001001", "一般土方开挖", 1200}, Line{"8", "1.2", "500101002001", "石方开挖", 300},
                          Line{"8", "1.3", "500103001001", "土方回填", 500}}) {
        TDataItem& row = *list.Items(list.Add());
        row.SetText("类别", QString::fromUtf8(l.kind));
        row.SetText("序号", QString::fromUtf8(l.number));
        row.SetText("项目编码", QString::fromUtf8(l.code));
        row.SetText("项目名称", QString::fromUtf8(l.name));
        row.SetText("单位", u"m3");
        row.SetNumber("数量", l.quantity);
        row.SetNumber("建安单价", 0);
        row.SetNumber("建安合价", 0);
        row.SetFlagLock(9);
    }
}

// Finds the first row with this name, so names must be unique within the list. A missing row
// throws, which fails the test instead of handing back an invalid reference.
TDataItem& Row(TDataList& list, const char* name) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i)->Text("项目名称") == QString::fromUtf8(name))
            return *list.Items(i);
    throw std::runtime_error(name);
}

// The environment variable overrides the temporary directory. The folder is created here because
// saving an image does not create missing directories.
QString ScreenshotFolder() {
    const QString out = qEnvironmentVariable("RUVO_SCREENSHOTS", QDir::tempPath());
    QDir().mkpath(out);
    return out;
}

// Accepts the next modal window once it is shown.
void AcceptNextModal(QString* title) {
    // A modal dialog runs its own event loop, so the timer has to be armed before the command that
    // opens it. While no dialog is active the function queues itself again; the string behind the
    // pointer must outlive that polling.
    QTimer::singleShot(0, [title] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            *title = d->windowTitle();
            // The picture is taken while the dialog is still open, before accepting it closes it.
            d->grab().save(ScreenshotFolder() + QStringLiteral("/ruvo-carry-over.png"));
            d->accept();
        } else {
            AcceptNextModal(title);
        }
    });
}

// The window is declared last and therefore destroyed before the scripted interaction and dialogs
// it was built with. TearDown also resets it before the program folder override is withdrawn.
class RevisionWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash is needed because later paths are appended to this string directly.
        home = dir.path() + QLatin1Char('/');
        ASSERT_TRUE(ruvo::test::CopyFolder(kShipped, dir.path()));
        SetProgramFolderForTests(home);
        QDir().mkpath(home + QStringLiteral("我的工程/Temp"));
        // The same text as in kAttrs.
        ui.password = QStringLiteral("pw");
    }
    void TearDown() override {
        window.reset();
        SetProgramFolderForTests(QString());
    }
    // Builds and shows the main window for the tendering or the bidding side, replacing an earlier
    // one. Item dereferences this window, so Make must come first.
    TfrmMain& Make(bool isTender) {
        TStartup s;
        s.setInfo.IsTender = isTender;
        s.switches = LoadSwitches(home);
        s.title = QStringLiteral("水利工程电子招投标文件编制系统");
        window = std::make_unique<TfrmMain>(s, ui, dialogs);
        // Set before any command runs, since the tests expect the opened project's child to be a
        // TProjectWindow.
        window->SetProjectChildFactory(ProjectWindowFactory(ui));
        window->resize(1280, 800);
        window->show();
        return *window;
    }
    QAction* Item(const char* name) { return window->Item(QString::fromLatin1(name)); }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
    Dialogs dialogs;
    std::unique_ptr<TfrmMain> window;
};

} // namespace

TEST_F(RevisionWindows, TheComparisonShowsItsFindingsAsATreeAndJumpsToTheirRows) {
    TfrmMain& w = Make(true);
    dialogs.attributes = kAttrs;
    Item("TbxNew")->trigger();
    auto* project = qobject_cast<TProjectWindow*>(w.ProjectChild());
    ASSERT_NE(project, nullptr) << ui.messages.join(u'\n').toStdString();
    TDataList& bill = *w.Session().Current().DataBase().List(TableId::JZGC);
    FillBill(bill);
    // The rows were written straight to the data list, so the grids are refreshed explicitly.
    project->RefreshGrids();
    const QString saved = dir.file(QStringLiteral("原工程.RD"));
    dialogs.files = {saved};
    Item("TbxSave")->trigger();
    ASSERT_TRUE(QFileInfo::exists(saved));

    // The open project changes one quantity and loses an item.
    Row(bill, "石方开挖").SetNumber("数量", 350);
    // Index 4 is the last row, so removing it leaves the changed item at index 3.
    bill.Delete(4);
    project->RefreshGrids();
    ASSERT_TRUE(Item("TbxCompare")->isEnabled()) << "MenuSet.ini's section of an open tender project";
    // The saved copy is the old side and the open project the new one, hence the later "300 →
    // 350".
    dialogs.files = {saved};
    Item("TbxCompare")->trigger();
    auto* compare = w.findChild<TfrmCompare*>();
    ASSERT_NE(compare, nullptr) << ui.messages.join(u'\n').toStdString();
    EXPECT_TRUE(compare->isVisible());
    EXPECT_TRUE(compare->lblSummary->text().contains(QStringLiteral("共 2 处差异，其中 2 处")))
        << compare->lblSummary->text().toStdString();

    QTreeWidget* tree = compare->tvFindings;
    // The tree nests project, table and finding; the table's caption carries its number of
    // findings.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* sprj = tree->topLevelItem(0);
    EXPECT_EQ(sprj->text(0), QStringLiteral("青山水库"));
    ASSERT_EQ(sprj->childCount(), 1);
    QTreeWidgetItem* table = sprj->child(0);
    EXPECT_EQ(table->text(0), QStringLiteral("建筑工程 JZGC（2）"));
    ASSERT_EQ(table->childCount(), 2);
    QTreeWidgetItem* changed = table->child(0);
    // Row numbers are shown counting from one, so index 3 reads as row 4.
    EXPECT_EQ(changed->text(0), QStringLiteral("第4行"));
    EXPECT_EQ(changed->text(1), QStringLiteral("修改（符合性）"));
    EXPECT_EQ(changed->text(5), QStringLiteral("石方开挖"));
    EXPECT_EQ(changed->text(6), QStringLiteral("数量：300 → 350"));
    EXPECT_EQ(changed->foreground(1).color(), QColor(0xc6, 0x28, 0x28));
    QTreeWidgetItem* removed = table->child(1);
    EXPECT_EQ(removed->text(1), QStringLiteral("删除（符合性）"));
    EXPECT_EQ(removed->text(5), QStringLiteral("土方回填"));
    // Lets pending layout and paint events run before the window is grabbed.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    compare->grab().save(ScreenshotFolder() + QStringLiteral("/ruvo-compare.png"));

    // A finding shows its row in the project window.
    project->GotoRow(0, QStringLiteral("JBXX"), 1);
    EXPECT_TRUE(compare->GotoItem(changed));
    EXPECT_EQ(project->Pages()->currentWidget()->objectName(), QStringLiteral("CxTSfbfx"));
    EXPECT_EQ(project->Binding(QStringLiteral("DataViewJZGC"))->FocusedRow(), 3);
    // A removed row has none: its table's grid is shown.
    EXPECT_FALSE(compare->GotoItem(removed));
    EXPECT_FALSE(compare->GotoItem(sprj));

    // Its report: saved where the user chooses and shown.
    ASSERT_TRUE(compare->btnReport->isVisible());
    const QString pdf = dir.file(QStringLiteral("比较报告.pdf"));
    dialogs.files = {pdf};
    compare->btnReport->click();
    EXPECT_TRUE(QFileInfo(pdf).size() > 0) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(dialogs.shown, QStringList{pdf});

    compare->close();
    // The project was edited after saving, so a question raised on closing is answered with No.
    // The session must still end up closed.
    ui.answer = TButton::No;
    w.CloseProject();
    EXPECT_FALSE(w.Session().IsOpen());
}

// Needs no main window: the difference is built by hand and a lambda records the jumps.
TEST_F(RevisionWindows, OnlyTheDeparturesWhenAskedAndRowsOfTablesWithoutAGrid) {
    TProjectDiff diff;
    TSPrjDiff s;
    s.name = QStringLiteral("一期");
    s.oldIndex = s.newIndex = 0;
    TTableDiff bill{TableId::CSXM, {}};
    TRowDiff price;
    price.change = TRowChange::Changed;
    price.newIndex = price.oldIndex = 1;
    price.name = QStringLiteral("施工导流");
    price.fields.push_back({QStringLiteral("建安单价"), QStringLiteral("0"), QStringLiteral("12.5"), false});
    // Starts as a copy of the price change, then becomes an added row with the conformity mark,
    // which the first row lacks.
    TRowDiff added = price;
    added.change = TRowChange::Added;
    added.conformity = true;
    added.fields.clear();
    added.name = QStringLiteral("基坑排水");
    bill.rows = {price, added};
    // Holds only the unmarked price row, so this table disappears once the filter is on.
    TTableDiff water{TableId::SDJ, {price}};
    s.tables = {bill, water};
    diff.sprjs.push_back(s);
    std::vector<std::tuple<int, QString, int>> jumps;
    TfrmCompare w(diff, QStringLiteral("a.RD"), QStringLiteral("b.RD"),
                  [&](int sprj, const QString& table, int row) { jumps.emplace_back(sprj, table, row); });
    ASSERT_EQ(w.tvFindings->topLevelItem(0)->childCount(), 2);
    QTreeWidgetItem* measures = w.tvFindings->topLevelItem(0)->child(0);
    EXPECT_TRUE(w.GotoItem(measures->child(1)));
    ASSERT_EQ(jumps.size(), 1u);
    // The callback gets the grid's name, here LSBF for CSXM, and a row counted from one: index 1
    // arrives as 2.
    EXPECT_EQ(jumps[0], std::make_tuple(0, QStringLiteral("LSBF"), 2));
    // The water price has no grid of its own to show.
    EXPECT_FALSE(w.GotoItem(w.tvFindings->topLevelItem(0)->child(1)->child(0)));
    EXPECT_EQ(jumps.size(), 1u);

    // Filtering takes effect at once and drops tables left without rows. Items are fetched again
    // from the top instead of through the earlier pointer.
    w.chkConformity->setChecked(true);
    ASSERT_EQ(w.tvFindings->topLevelItemCount(), 1);
    ASSERT_EQ(w.tvFindings->topLevelItem(0)->childCount(), 1);
    ASSERT_EQ(w.tvFindings->topLevelItem(0)->child(0)->childCount(), 1);
    EXPECT_EQ(w.tvFindings->topLevelItem(0)->child(0)->child(0)->text(5), QStringLiteral("基坑排水"));
}

TEST_F(RevisionWindows, CarryOverShowsItsSummaryBeforeTheNewBidIsSaved) {
    // The tender and its supplement, made on the tendering side and wrapped by the platform.
    {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = true;
        ctx.ui = &ui;
        TProjectSession s(ctx);
        ASSERT_TRUE(s.NewTenderProject(kAttrs));
        FillBill(*s.Current().DataBase().List(TableId::JZGC));
        ASSERT_TRUE(s.SaveAs(dir.file(QStringLiteral("t1.RD"))));
        // The two saved tenders differ only in this quantity, 300 against 350, so just one item
        // should lose its price.
        Row(*s.Current().DataBase().List(TableId::JZGC), "石方开挖").SetNumber("数量", 350);
        ASSERT_TRUE(s.SaveAs(dir.file(QStringLiteral("t2.RD"))));
        s.Close(false);
    }
    QDir().mkpath(dir.file(QStringLiteral("body")));
    // Each saved tender is packed by the command line tool, the second one as the supplement.
    for (const auto& [rd, out] : {std::pair{"t1.RD", "青山水库.招标文件"}, std::pair{"t2.RD", "青山水库-补遗.补充文件"}}) {
        const auto r = ruvo::test::RunCli(
            home, {QStringLiteral("make-packed-tender"), QStringLiteral("-o"), dir.file(QString::fromUtf8(out)),
                   QStringLiteral("--body-dir"), dir.file(QStringLiteral("body")), QStringLiteral("--project-name"),
                   QStringLiteral("青山水库"), QStringLiteral("--rd"), dir.file(QString::fromUtf8(rd))});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }
    // The bidder's priced bid.
    {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.ui = &ui;
        TProjectSession s(ctx);
        ASSERT_TRUE(s.NewBidProject(dir.file(QStringLiteral("青山水库.招标文件")))) << ui.messages.join(u'\n').toStdString();
        TDataList& bill = *s.Current().DataBase().List(TableId::JZGC);
        for (const char* name : {"一般土方开挖", "石方开挖", "土方回填"}) {
            Row(bill, name).SetNumber("建安单价", 12.5);
            // Total is quantity times 12.5, for example 500 × 12.5 = 6250 for the third item.
            Row(bill, name).SetNumber("建安合价", Row(bill, name).Number("数量") * 12.5);
        }
        TDataList& jbxx = s.ProjectData().JBXX();
        // The bidder's name row is found by its reference code, not by position.
        for (int i = 0; i < jbxx.Count(); ++i)
            if (jbxx.Items(i)->Text("引用号") == u"JBXX_TB_TBR")
                jbxx.Items(i)->SetText("内容", u"江南水利水电建设有限公司");
        ASSERT_TRUE(s.SaveAs(dir.file(QStringLiteral("bid1.RD")))) << ui.messages.join(u'\n').toStdString();
        s.Close(false);
    }

    TfrmMain& w = Make(false);
    ASSERT_TRUE(Item("TbxCarryOver")->isVisible());
    ASSERT_TRUE(Item("TbxCarryOver")->isEnabled());
    const QString target = dir.file(QStringLiteral("bid2.RD"));
    // Consumed in this order: the old bid, the supplement, then the path of the new bid.
    dialogs.files = {dir.file(QStringLiteral("bid1.RD")), dir.file(QStringLiteral("青山水库-补遗.补充文件")), target};
    QString shown;
    // Armed first, because the trigger does not return until the summary has been closed.
    AcceptNextModal(&shown);
    Item("TbxCarryOver")->trigger();
    EXPECT_EQ(shown, QStringLiteral("结转报价")) << ui.messages.join(u'\n').toStdString();
    auto* project = qobject_cast<TProjectWindow*>(w.ProjectChild());
    ASSERT_NE(project, nullptr) << ui.messages.join(u'\n').toStdString();
    ASSERT_TRUE(QFileInfo::exists(target)) << dialogs.asked.join(u'\n').toStdString();
    TDataList& bill = *w.Session().Current().DataBase().List(TableId::JZGC);
    // Unchanged items keep price and total, while the item with the new quantity goes back to zero
    // and must be priced again.
    EXPECT_EQ(Row(bill, "一般土方开挖").Number("建安单价"), 12.5);
    EXPECT_EQ(Row(bill, "土方回填").Number("建安合价"), 6250);
    EXPECT_EQ(Row(bill, "石方开挖").Number("建安单价"), 0);
    ui.answer = TButton::No;
    w.CloseProject();

    // The summary window on its own: the rows to price and the removed rows.
    TCarryOverResult r;
    r.carriedRows = 2;
    // Index 3 is expected as "4" in the tree, and the change and its field are joined into one
    // text.
    r.toPrice.push_back({QStringLiteral("青山水库"), TableId::JZGC, 3, QStringLiteral("1.2"), QStringLiteral("500101002001"),
                         QStringLiteral("清"), QStringLiteral("石方开挖"), QStringLiteral("修改"), {QStringLiteral("数量")}});
    r.removed.push_back({QStringLiteral("青山水库"), TableId::JZGC, 4, QStringLiteral("1.3"), QString(), QStringLiteral("清"),
                         QStringLiteral("土方回填"), QStringLiteral("删除"), {}});
    TfrmCarryOver summary(r, QStringLiteral("补遗.补充文件"));
    ASSERT_EQ(summary.tvRows->topLevelItemCount(), 2);
    EXPECT_EQ(summary.tvRows->topLevelItem(0)->text(0), QStringLiteral("需重新报价（1）"));
    EXPECT_EQ(summary.tvRows->topLevelItem(0)->child(0)->text(1), QStringLiteral("4"));
    EXPECT_EQ(summary.tvRows->topLevelItem(0)->child(0)->text(6), QStringLiteral("修改：数量"));
    EXPECT_EQ(summary.tvRows->topLevelItem(1)->text(0), QStringLiteral("补充文件删除（1）"));
    EXPECT_EQ(summary.tvRows->topLevelItem(1)->child(0)->text(5), QStringLiteral("土方回填"));
    EXPECT_TRUE(summary.lblSummary->text().contains(QStringLiteral("需重新报价 1 行，补充文件删除 1 行")));
}
