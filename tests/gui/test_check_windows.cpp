// The check window over a real project in the main window: rule states, findings by single project and
// table, the rule filter, the grade, the jump to a finding's row in the project window, the check report
// and stopping a long check; the evaluation settings window's 确定 and 取消; the interface import of a
// large file beside a responsive window.

#include "check_manager.h"
#include "check_results.h"
#include "check_window.h"
#include "data_control.h"
#include "evaluation_window.h"
#include "gbk_codec.h"
#include "main_window.h"
#include "pdf_window.h"
#include "program_folder.h"
#include "progress_window.h"
#include "project_window.h"
#include "project_window_child.h"
#include "rule_file.h"
#include "shell_dialogs.h"
#include "support.h"
#include "tables.h"
#include "test_dialog_support.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <deque>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new ruvo::test::GuiEnvironment);

const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),       QStringLiteral("lock"),         QStringLiteral("lock")};

// Finding list columns.
constexpr int kXMMC = 1, kRowId = 3, kCode = 4, kName = 5, kShuju = 9, kModule = 10, kSprj = 11;
// Rule list columns.
constexpr int kRuleName = 3, kRuleState = 6;

class Dialogs : public IShellDialogs {
public:
    std::deque<QString> files;
    QString OpenFile(const QString&, const QString&, const QString&) override { return Next(); }
    QString SaveFile(const QString&, const QString&, const QString&, const QString&) override { return Next(); }
    QString ChooseFolder(const QString&, const QString&) override { return Next(); }
    bool AskNewTenderProject(TPrjAttrInput& entries) override {
        entries = kAttrs;
        return true;
    }
    QString AskNewBidProject() override { return {}; }
    void ShowPdf(const QString&) override {}
    void ShowAbout() override {}

private:
    QString Next() {
        if (files.empty())
            return {};
        QString f = files.front();
        files.pop_front();
        return f;
    }
};

// Three computational rules of the tendering role; a bill item without code and one without name are
// the faults of the fixture.
const char kRules[] = R"(<?xml version="1.0" encoding="gb2312"?>
<Config>
  <Rule CheckType="FBFXQDBMKZ" Name="清单编码为空" Description="清单项目编码不能为空" Expression="" MustRepear="True"/>
  <Rule CheckType="FBFXQDMCKZ" Name="清单名称为空" Description="清单项目名称不能为空" Expression="" MustRepear="False"/>
  <Rule CheckType="FBFXFBMCKZ" Name="分部名称为空" Description="分部项目名称不能为空" Expression="" MustRepear="False"/>
</Config>
)";

TDataItem* AddBoq(TDataList& list, const QString& kind, const QString& code, const QString& name, double quantity) {
    TDataItem* r = list.Items(list.Add());
    r->SetText("类别", kind);
    r->SetText("项目编码", code);
    r->SetText("项目名称", name);
    r->SetNumber("数量", quantity);
    r->SetFlagLock(15);
    return r;
}

void SaveShot(QWidget* w, const char* name) {
    const QString folder = qEnvironmentVariable("RUVO_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    w->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

std::vector<QTreeWidgetItem*> FindingRows(QTreeWidget* tree) {
    std::vector<QTreeWidgetItem*> rows;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
        if (n->text(kShuju) == QStringLiteral("1"))
            rows.push_back(n);
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    return rows;
}

// The path of titles from the root to a node.
QString PathOf(const QTreeWidgetItem* n) {
    QStringList parts;
    for (; n; n = n->parent())
        parts.prepend(n->text(kXMMC));
    return parts.join(u'/');
}

class CheckWindows : public ::testing::Test {
protected:
    void SetUp() override {
        home = dir.path() + QLatin1Char('/');
        ruvo::test::CopyShippedProgramFolder(home);
        QFile::copy(QStringLiteral(RUVO_BIN_DIR "/GridColumns.ini"), home + QStringLiteral("GridColumns.ini"));
        QFile::copy(QStringLiteral(RUVO_BIN_DIR "/MenuSet.ini"), home + QStringLiteral("MenuSet.ini"));
        WriteBytes(home + QStringLiteral("Rule/招标/CheckConfig.XML"), gbk::Encode(QString::fromUtf8(kRules)));
        SetProgramFolderForTests(home);
        QDir().mkpath(home + QStringLiteral("我的工程/Temp"));
        ClearCheckResults();
    }
    void TearDown() override {
        if (TfrmCheckResult* w = CheckWindow())
            delete w;
        if (main) {
            ui.answer = TButton::No;
            main->CloseProject();
        }
        main.reset();
        ClearCheckResults();
        SetProgramFolderForTests(QString());
    }

    // A tender project of two single projects: 主坝 with `cleanRows` clean bill items, a division and a
    // bill item without code; 泵站 with an electromechanical bill item without name and two materials.
    void Open(int cleanRows = 300) {
        TStartup startup;
        startup.setInfo.IsTender = true;
        startup.switches = LoadSwitches(home);
        main = std::make_unique<TfrmMain>(startup, ui, dialogs);
        main->SetProjectChildFactory(ProjectWindowFactory(ui));
        main->resize(1400, 900);
        main->show();
        main->NewProject();
        window = qobject_cast<TProjectWindow*>(main->ProjectChild());
        ASSERT_NE(window, nullptr) << ui.messages.join(u'\n').toStdString();
        ASSERT_TRUE(window->RenameSingleProject(0, QStringLiteral("主坝")));
        ASSERT_TRUE(window->NewSingleProject(QStringLiteral("泵站")));
        // Rows go into the tables of single projects whose grids are not shown, or into the shown one
        // followed by a refresh of its grids.
        window->SwitchSingleProject(0);
        TProjectSession& s = main->Session();
        TDataList& jzgc = *s.SingleProjects()[0]->DataBase().List(TableId::JZGC);
        AddBoq(jzgc, QStringLiteral("2"), QString(), QStringLiteral("一、土方工程"), 0);
        for (int i = 0; i < cleanRows; ++i)
            AddBoq(jzgc, QStringLiteral("8"), QStringLiteral("5001010%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                   QStringLiteral("土方开挖%1").arg(i + 1), 100 + i);
        AddBoq(jzgc, QStringLiteral("8"), QString(), QStringLiteral("石方开挖"), 0);
        faultRow = jzgc.Count(); // 1-based position of the bill item without code
        TRVDataBase& pump = s.SingleProjects()[1]->DataBase();
        AddBoq(*pump.List(TableId::JDGC), QStringLiteral("8"), QStringLiteral("500201001001"), QString(), 3);
        TDataList& zycl = *pump.List(TableId::ZYCL);
        for (const char* name : {"水泥", "钢筋"}) {
            TDataItem* m = zycl.Items(zycl.Add());
            m->SetText("材料名称", QString::fromUtf8(name));
            m->SetNumber("数量", name[0] == "水"[0] ? 0 : 12.5);
            m->SetFlagLock(15);
        }
        window->RefreshGrids();
        ui.messages.clear();
    }

    TfrmCheckResult* OpenCheck(const char* command) {
        main->Item(QString::fromLatin1(command))->trigger();
        return CheckWindow();
    }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
    Dialogs dialogs;
    std::unique_ptr<TfrmMain> main;
    TProjectWindow* window = nullptr;
    int faultRow = 0;
};

} // namespace

TEST_F(CheckWindows, ListsTheFindingsOfAProjectWithFaultsFiltersThemAndGoesToTheirRows) {
    Open();
    TfrmCheckResult* check = OpenCheck("TspCalCheck");
    ASSERT_NE(check, nullptr) << ui.messages.join(u'\n').toStdString();
    SaveShot(check, "check_window_rules_unchecked.png");
    EXPECT_EQ(check->windowTitle(), QStringLiteral("计算性检查"));
    EXPECT_TRUE(check->isVisible());
    QTreeWidgetItem* root = check->RuleList()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(root->child(i)->text(kRuleState), QStringLiteral("待检"));
    EXPECT_FALSE(check->RuleList()->isColumnHidden(5)); // 修正: computational checks only

    check->CheckButton()->click();
    EXPECT_FALSE(check->Busy());
    EXPECT_FALSE(main->Busy());
    EXPECT_EQ(check->CheckButton()->text(), QStringLiteral("重新检查"));
    EXPECT_EQ(root->child(0)->text(kRuleState), QStringLiteral("点击查看错误(异常)"));
    EXPECT_EQ(root->child(1)->text(kRuleState), QStringLiteral("点击查看错误(异常)"));
    EXPECT_EQ(root->child(2)->text(kRuleState), QStringLiteral("未发现错误(异常)"));
    // Two of three rules with findings: 33 % clean, the lowest grade.
    EXPECT_EQ(check->Grade(), 3);
    EXPECT_EQ(check->ResultLabel()->text(), QStringLiteral("你的工程检查状况为:差"));
    EXPECT_TRUE(check->ResultLabel()->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(check->TipsLabel()->text(), QStringLiteral("检查完毕。总检查 3 项，其中 2 项有问题。"));
    ASSERT_EQ(CheckResults().size(), 3u);
    EXPECT_EQ(CheckResults()[2].title, QStringLiteral("泵站"));
    SaveShot(check, "check_window_rules_checked.png");

    // The findings by single project and table; empty groups (基本信息, 人材机 …) are gone.
    std::vector<QTreeWidgetItem*> rows = FindingRows(check->FindingList());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(PathOf(rows[0]), QStringLiteral("青山水库/主坝/分部分项/建筑工程/清单编码为空"));
    EXPECT_EQ(rows[0]->text(kName), QStringLiteral("石方开挖"));
    EXPECT_EQ(rows[0]->text(kRowId), QString::number(faultRow));
    EXPECT_EQ(rows[0]->text(kModule), QStringLiteral("JZBF"));
    EXPECT_EQ(rows[0]->text(kSprj), QStringLiteral("0"));
    EXPECT_EQ(PathOf(rows[1]), QStringLiteral("青山水库/泵站/分部分项/机电设备及安装工程/清单名称为空"));
    EXPECT_EQ(rows[1]->text(kCode), QStringLiteral("500201001001"));
    EXPECT_EQ(check->FindingList()->topLevelItem(0)->childCount(), 2);

    // Double-click on a rule's result: the page 详细 with only that rule's findings.
    QTreeWidgetItem* nameRule = root->child(1);
    Q_EMIT check->RuleList()->itemDoubleClicked(nameRule, kRuleState);
    EXPECT_EQ(check->Pages()->currentIndex(), 1);
    EXPECT_EQ(check->RuleSelector()->currentText(), QStringLiteral("清单名称为空"));
    rows = FindingRows(check->FindingList());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(PathOf(rows[0]).section(u'/', 1, 1), QStringLiteral("泵站"));
    check->SelectRule(QStringLiteral("分部名称为空"));
    EXPECT_TRUE(FindingRows(check->FindingList()).empty());
    check->SelectRule(QString());
    rows = FindingRows(check->FindingList());
    ASSERT_EQ(rows.size(), 2u);
    SaveShot(check, "check_window_findings.png");

    // Double-click on a finding: its single project, sheet and grid row in the project window, selected
    // and scrolled into view although it lies far below the first screen.
    Q_EMIT check->FindingList()->itemDoubleClicked(rows[0], kXMMC);
    QTableView* jzgc = window->Grid(QStringLiteral("DataViewJZGC"));
    EXPECT_EQ(window->Pages()->currentWidget()->objectName(), QStringLiteral("CxTSfbfx"));
    EXPECT_TRUE(jzgc->isVisibleTo(window));
    ASSERT_EQ(jzgc->currentIndex().row(), faultRow - 1);
    TDataControl* binding = window->Binding(QStringLiteral("DataViewJZGC"));
    EXPECT_EQ(binding->CellText(faultRow - 1, binding->ColumnOf(QStringLiteral("项目名称"))),
              QStringLiteral("石方开挖"));
    EXPECT_TRUE(jzgc->selectionModel()->isRowSelected(faultRow - 1, QModelIndex()));
    EXPECT_TRUE(jzgc->viewport()->rect().intersects(jzgc->visualRect(jzgc->currentIndex())));

    Q_EMIT check->FindingList()->itemDoubleClicked(rows[1], kXMMC);
    EXPECT_EQ(main->Session().CurrentIndex(), 1);
    QTableView* jdgc = window->Grid(QStringLiteral("DataViewJDGC"));
    EXPECT_TRUE(jdgc->isVisibleTo(window));
    EXPECT_EQ(jdgc->currentIndex().row(), rows[1]->text(kRowId).toInt() - 1);
    // A grouping row goes nowhere.
    EXPECT_FALSE(check->GotoFinding(check->FindingList()->topLevelItem(0)));

    // 预览: the check report of these findings in the PDF viewer.
    int viewerPages = -1;
    ruvo::test::AnswerNextModal([&](QWidget* w) {
        if (auto* viewer = qobject_cast<TfrmPDFReader*>(w)) {
            viewerPages = viewer->document->pageCount();
            viewer->reject();
        }
    });
    check->findChild<QPushButton*>(QStringLiteral("btn1"))->click();
    EXPECT_GT(viewerPages, 0) << ui.messages.join(u'\n').toStdString();
    ASSERT_FALSE(check->ReportPdf().isEmpty());
    if (const QString shots = qEnvironmentVariable("RUVO_SCREENSHOTS"); !shots.isEmpty())
        QFile::copy(check->ReportPdf(), shots + QStringLiteral("/check_report.pdf"));
    const QString text = ruvo::test::PageTexts(check->ReportPdf()).join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("符合性检查报表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("石方开挖"))) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("我的工程/符合性检查报表.dat")));

    // The normative command makes a window of its own kind; its rules are the shipped ones.
    TfrmCheckResult* normative = OpenCheck("TspCheck");
    ASSERT_NE(normative, nullptr);
    EXPECT_NE(normative, check);
    EXPECT_EQ(normative->windowTitle(), QStringLiteral("规范性检查"));
    EXPECT_TRUE(normative->RuleList()->isColumnHidden(5));
    EXPECT_TRUE(CheckResults().empty());
}

TEST_F(CheckWindows, MissingRulesAreNamedAndOpenNoWindow) {
    Open(0);
    QDir(home + QStringLiteral("RuleSpecial/招标")).removeRecursively();
    EXPECT_EQ(OpenCheck("TspCheck"), nullptr);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("缺失[") + home + QStringLiteral("RuleSpecial/招标/]文件夹")});
    ui.messages.clear();
    QFile::remove(home + QStringLiteral("Rule/招标/CheckConfig.XML"));
    EXPECT_EQ(OpenCheck("TspCalCheck"), nullptr);
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("缺失[") + home + QStringLiteral("Rule/招标/CheckConfig.XML]文件")});
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(CheckWindows, ALongCheckMovesItsProgressRefusesClosingAndStops) {
    Open(20000);
    TfrmCheckResult* check = OpenCheck("TspCalCheck");
    ASSERT_NE(check, nullptr);
    std::vector<int> seen;
    bool busyWhileRunning = false, stillOpen = false, windowLocked = false;
    bool stopped = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!check->Busy() || stopped)
            return;
        const int value = check->ProgressBar()->value();
        if (seen.empty() || seen.back() != value)
            seen.push_back(value);
        // Well into the rows of the first rule: try to close, then stop.
        if (value > 0 && seen.size() >= 2) {
            busyWhileRunning = main->Busy();
            windowLocked = !window->isEnabled();
            check->close();
            main->close();
            stillOpen = check->isVisible() && main->isVisible();
            check->CheckButton()->click();
            stopped = true;
        }
    });
    check->show();
    watch.start();
    check->CheckButton()->click();
    watch.stop();
    ASSERT_TRUE(stopped) << "the progress never reached the rows: " << ::testing::PrintToString(seen);
    EXPECT_GE(seen.size(), 2u);
    EXPECT_TRUE(busyWhileRunning);
    EXPECT_TRUE(windowLocked);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(check->Busy());
    EXPECT_FALSE(main->Busy());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(check->CheckButton()->isEnabled());
    EXPECT_EQ(check->TipsLabel()->text(), QStringLiteral("检查已停止，只列出停止前已检查部分的结果。"));
    // Stopped in the first run: no single project was checked.
    EXPECT_LT(CheckResults().size(), 3u);
    EXPECT_FALSE(CheckMgr().StopRequested());
}

namespace {

// The table files of every single project, as saved, without the header's save counter, which every
// save moves on.
QList<QByteArray> SavedTables(TProjectWindow& window, TProjectSession& s) {
    window.CommitEdits(true);
    QList<QByteArray> files;
    for (const auto& sprj : s.SingleProjects()) {
        QByteArray bytes = ReadBytes(sprj->FilePath());
        if (bytes.size() >= 24)
            bytes.replace(20, 4, QByteArray(4, '\0'));
        files << bytes;
    }
    return files;
}

QTreeWidgetItem* TreeNode(QTreeWidget* tree, const QString& name) {
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

TEST_F(CheckWindows, EvaluationSettingsWriteTheTicksOnOkOnlyAndCancelLeavesTheProjectAsItWas) {
    Open(2);
    TProjectSession& s = main->Session();
    const QList<QByteArray> before = SavedTables(*window, s);

    // 取消 after ticking in both single projects: the project stays the same to the byte.
    bool shown = false;
    ruvo::test::AnswerNextModal([&](QWidget* w) {
        auto* eval = qobject_cast<TfrmSetEvaluate*>(w);
        ASSERT_NE(eval, nullptr);
        shown = true;
        EXPECT_EQ(eval->windowTitle(), QStringLiteral("设置评审项目"));
        EXPECT_EQ(eval->Tree()->topLevelItem(0)->text(0), QStringLiteral("青山水库"));
        EXPECT_EQ(eval->Tree()->currentItem()->text(0), QStringLiteral("主坝"));
        // Bill items only: the division is not listed.
        QTreeWidget* jz = eval->Grid(0);
        ASSERT_EQ(jz->topLevelItemCount(), 3);
        EXPECT_EQ(jz->topLevelItem(0)->text(2), QStringLiteral("土方开挖1"));
        EXPECT_EQ(jz->topLevelItem(2)->text(4), QString()); // 数量 0 shows empty, can still be ticked
        jz->topLevelItem(2)->setCheckState(TfrmSetEvaluate::MarkColumn(0), Qt::Checked);
        eval->Tree()->setCurrentItem(TreeNode(eval->Tree(), QStringLiteral("泵站")));
        eval->Grid(1)->topLevelItem(0)->setCheckState(TfrmSetEvaluate::MarkColumn(1), Qt::Checked);
        eval->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    main->Item(QStringLiteral("TspSetPS"))->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(SavedTables(*window, s), before);

    // 确定: the ticks of both single projects, kept while switching between them, reach the tables.
    ruvo::test::AnswerNextModal([&](QWidget* w) {
        auto* eval = qobject_cast<TfrmSetEvaluate*>(w);
        ASSERT_NE(eval, nullptr);
        eval->Grid(0)->topLevelItem(2)->setCheckState(TfrmSetEvaluate::MarkColumn(0), Qt::Checked);
        eval->Tree()->setCurrentItem(TreeNode(eval->Tree(), QStringLiteral("泵站")));
        QTreeWidget* materials = eval->Grid(4);
        ASSERT_EQ(materials->topLevelItemCount(), 2);
        EXPECT_EQ(materials->topLevelItem(0)->text(4), QString());
        EXPECT_EQ(materials->topLevelItem(1)->text(4), QStringLiteral("12.5"));
        materials->topLevelItem(1)->setCheckState(TfrmSetEvaluate::MarkColumn(4), Qt::Checked);
        eval->Pages()->setCurrentIndex(4);
        // Back to 主坝: its tick was kept in its copy.
        eval->Tree()->setCurrentItem(TreeNode(eval->Tree(), QStringLiteral("主坝")));
        EXPECT_EQ(eval->Grid(0)->topLevelItem(2)->checkState(TfrmSetEvaluate::MarkColumn(0)), Qt::Checked);
        eval->resize(836, 508);
        eval->Pages()->setCurrentIndex(0);
        SaveShot(eval, "evaluation_window.png");
        eval->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    main->Item(QStringLiteral("TspSetPS"))->trigger();
    const TDataList& jzgc = *s.SingleProjects()[0]->DataBase().List(TableId::JZGC);
    int marked = 0;
    for (int i = 0; i < jzgc.Count(); ++i)
        if (jzgc.Items(i)->Flag("主要清单")) {
            ++marked;
            EXPECT_EQ(jzgc.Items(i)->Text("项目名称"), QStringLiteral("石方开挖"));
        }
    EXPECT_EQ(marked, 1);
    const TDataList& zycl = *s.SingleProjects()[1]->DataBase().List(TableId::ZYCL);
    EXPECT_FALSE(zycl.Items(0)->Flag("参与评审的材料或设备"));
    EXPECT_TRUE(zycl.Items(1)->Flag("参与评审的材料或设备"));
    // The grids show the marks, and saving keeps them.
    const QList<QByteArray> after = SavedTables(*window, s);
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_TRUE(s.SingleProjects()[0]->DataBase().List(TableId::JZGC)->Items(faultRow - 1)->Flag("主要清单"));
}

TEST_F(CheckWindows, TheImportOfALargeFileRunsBesideAWindowThatKeepsPainting) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(RUVO_BIN_DIR "/libRUVO.so"), home + QStringLiteral("libRUVO.so")));
    qputenv("RUVO_HOME", QFile::encodeName(dir.path()));
    Open(0);
    // A tender bill of 20,000 items in one section.
    QString body;
    body.reserve(20000 * 130);
    for (int i = 0; i < 20000; ++i)
        body += QStringLiteral("<ConstructList Type=\"8\" OrdCode=\"%1\" Name=\"土方开挖%1\" Unit=\"m3\" "
                               "Quantity=\"%2\" Variable=\"Q%1\"/>\r\n")
                    .arg(i + 1)
                    .arg(100 + i);
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project>\r\n<AttributeTable>"
                                       "<AttributeItem GUID=\"{11111111-2222-3333-4444-555555555555}\" Mode=\"1\"/>"
                                       "</AttributeTable>\r\n<BasicInforTable/><ConstructionTable><ConstrucTable>"
                                       "<ConstrucTitle Name=\"建筑工程\" Variable=\"JZBF\">\r\n") +
                        body +
                        QStringLiteral("</ConstrucTitle></ConstrucTable></ConstructionTable><ResourceTable/>\r\n"
                                       "</Project>\r\n");
    const QString file = home + QStringLiteral("大坝.招标清单");
    WriteBytes(file, gbk::Encode(xml));
    dialogs.files = {file};

    int ticks = 0;
    bool busy = false, locked = false;
    QStringList titles;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TfrmProgress* progress = ProgressWindow();
        if (!progress)
            return;
        ++ticks;
        busy = busy || main->Busy();
        locked = locked || !window->isEnabled();
        const QString title = progress->lblTitle->text();
        if (titles.isEmpty() || titles.back() != title)
            titles << title;
    });
    watch.start();
    main->ImportInterfaceData();
    watch.stop();
    qunsetenv("RUVO_HOME");
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("导入成功!")});
    EXPECT_GE(main->Session().Current().DataBase().List(TableId::JZGC)->Count(), 20000);
    EXPECT_EQ(window->Binding(QStringLiteral("DataViewJZGC"))->rowCount(),
              main->Session().Current().DataBase().List(TableId::JZGC)->Count());
    // The window's own timers ran all along, not only where the import changed its title.
    EXPECT_GT(ticks, 4 * titles.size()) << titles.join(u',').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("正在导入分部分项....."))) << titles.join(u',').toStdString();
    EXPECT_TRUE(busy);
    EXPECT_TRUE(locked);
    EXPECT_FALSE(main->Busy());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(CheckWindows, TheBiddingRoleChecksWithItsOwnRules) {
    // A tender package taken into the bidding role, as the main window opens it.
    const QString package = home + QStringLiteral("招标文件/青山水库.RD");
    {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = true;
        ctx.ui = &ui;
        TProjectSession tender(ctx);
        ASSERT_TRUE(tender.NewTenderProject(kAttrs));
        AddBoq(*tender.Current().DataBase().List(TableId::JZGC), QStringLiteral("8"), QString(),
               QStringLiteral("石方开挖"), 10);
        ASSERT_TRUE(tender.SaveAs(package)) << ui.messages.join(u'\n').toStdString();
        ASSERT_TRUE(tender.Close(false));
    }
    TStartup startup;
    startup.setInfo.IsTender = false;
    startup.switches = LoadSwitches(home);
    main = std::make_unique<TfrmMain>(startup, ui, dialogs);
    main->SetProjectChildFactory(ProjectWindowFactory(ui));
    ui.password = QStringLiteral("pw");
    ASSERT_TRUE(main->OpenProjectPackage(package)) << ui.messages.join(u'\n').toStdString();
    ui.messages.clear();

    TfrmCheckResult* check = OpenCheck("TspCheck");
    ASSERT_NE(check, nullptr) << ui.messages.join(u'\n').toStdString();
    const auto rules = TCheckRW::LoadRuleFile(home + QStringLiteral("RuleSpecial/投标/CheckConfig.XML"));
    ASSERT_TRUE(rules);
    QTreeWidgetItem* root = check->RuleList()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), rules->Count());
    EXPECT_EQ(root->child(0)->text(kRuleName), rules->Items(0)->Name);
    check->CheckButton()->click();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
    EXPECT_TRUE(check->TipsLabel()->text().startsWith(QStringLiteral("检查完毕。")))
        << check->TipsLabel()->text().toStdString();
    for (int i = 0; i < root->childCount(); ++i)
        EXPECT_NE(root->child(i)->text(kRuleState), QStringLiteral("待检"));
    // The bill item without code is a finding of this role's rules too, filed under its single project.
    bool found = false;
    for (QTreeWidgetItem* row : FindingRows(check->FindingList()))
        found =
            found || (row->text(kName) == QStringLiteral("石方开挖") && row->text(kModule) == QStringLiteral("JZBF"));
    EXPECT_TRUE(found);
    EXPECT_GE(check->Grade(), 1);
}
