// The project window's pages beyond their grids, over a real project session: the fee selectors and
// "费率设置.ini", grid templates, the new-project templates, the basic-information edit rules and the
// other-specialty PDFs.

#include "data_control.h"
#include "gbk_codec.h"
#include "ini_file.h"
#include "main_window.h"
#include "other_specialty_page.h"
#include "program_folder.h"
#include "project_window.h"
#include "project_window_child.h"
#include "shell_dialogs.h"
#include "support.h"
#include "window_test_support.h"
#include "tables.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <deque>
#include <gtest/gtest.h>

using namespace ruvo;

using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Checks a TProjectWindow mostly without the main window: a session is opened through Open or
// NewTender, a selector, grid cell or command is used, and then grid cells, tables and files are
// compared. A grid edit lives in its TDataControl first and reaches the session's TDataList when
// CommitEdits runs, so Cell and the table can differ in between. Tests that use shipped templates
// call ShipTemplates before the project is created. Only the last test goes through TfrmMain. The
// path ends with a slash, so names can be appended directly.
const QString kShipped = QStringLiteral(RUVO_TEST_DATA "/../../programfolder/");

// The third entry, "pw", is the password that ui must answer when a saved package is opened again.
const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),        QStringLiteral("lock"),       QStringLiteral("lock")};

// File answers in order and a record of what was asked and shown.
class ScriptedDialogs : public IShellDialogs {
public:
    // One queue serves all three file dialogs, and an empty queue counts as a cancelled dialog.
    std::deque<QString> files;
    QStringList asked; // "caption|folder|filter"
    QStringList shownPdfs;

    QString OpenFile(const QString& caption, const QString& folder, const QString& filter) override {
        asked << QStringList{caption, folder, filter}.join(u'|');
        return Next();
    }
    // The proposed name is not recorded, so entries of the open and the save dialog have the same
    // three parts. ChooseFolder below records nothing.
    QString SaveFile(const QString& caption, const QString& folder, const QString& filter, const QString&) override {
        asked << QStringList{caption, folder, filter}.join(u'|');
        return Next();
    }
    QString ChooseFolder(const QString&, const QString&) override { return Next(); }
    // Projects are created through the session with kAttrs, so the dialogs for new projects simply
    // answer as cancelled.
    bool AskNewTenderProject(TPrjAttrInput&) override { return false; }
    QString AskNewBidProject() override { return {}; }
    void ShowPdf(const QString& path) override { shownPdfs << path; }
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

// Source literals are UTF-8 while the fee settings are written in GBK, so Chinese section and key
// names pass through this conversion before they are written to an ini file.
QByteArray Gbk(const char* utf8) { return gbk::Encode(QString::fromUtf8(utf8)); }

class ProjectPages : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because Qt needs an application object before
    // any widget is created.
    static void SetUpTestSuite() { ruvo::test::WindowTestApplication(); }
    void SetUp() override {
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        ruvo::test::PrepareWindowProgramFolder(home);
    }
    // The window holds a reference to the session and must go first. Customisation is a static
    // setting shared by later tests, so it is switched off here even when a test stops halfway.
    void TearDown() override {
        window.reset();
        session.reset();
        TDataControl::SetCustomisation(false);
        SetProgramFolderForTests(QString());
    }

    // Returns a session without an open project; the caller opens or creates one. The context
    // points to the fixture's ui, so its questions get the scripted answers. feesFixed sets the
    // FLSZ_ZY switch.
    std::unique_ptr<TProjectSession> Make(bool isTender, bool feesFixed = false) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.ui = &ui;
        ctx.switches.FLSZ_ZY = feesFixed;
        return std::make_unique<TProjectSession>(ctx);
    }
    // Must run before NewTender, because a new project is filled from these files. The folder is
    // created first, as QFile::copy would fail without it.
    void ShipTemplates() {
        QDir().mkpath(home + QStringLiteral("模板数据"));
        for (const QString& f : QDir(kShipped + QStringLiteral("模板数据")).entryList(QDir::Files))
            QFile::copy(kShipped + QStringLiteral("模板数据/") + f, home + QStringLiteral("模板数据/") + f);
        QFile::copy(kShipped + QStringLiteral("费率设置.ini"), home + QStringLiteral("费率设置.ini"));
    }
    // A new tender project as the main window starts it.
    void NewTender(bool feesFixed = false) {
        session = Make(true, feesFixed);
        // ASSERT_TRUE leaves the function with a plain return, so helpers that use it must return
        // void. On a failure here no window is built.
        ASSERT_TRUE(session->NewTenderProject(kAttrs));
        OpenWindow(true);
    }
    // An existing project of the role, its fee-rate rows given by (费率ID, 管理费) before the window opens.
    void Open(bool isTender, std::vector<std::pair<int, double>> rates = {}) {
        session = Make(isTender);
        ASSERT_TRUE(session->OpenProjectWindow(QStringLiteral("p")));
        // The rows go straight into the table before the window exists, so it finds them when it
        // loads the fee settings. The given 管理费 is a starting value that a test can expect to be
        // overwritten.
        TDataList& flsz = *session->Current().DataBase().List(TableId::FLSZ);
        for (auto [id, overhead] : rates) {
            TDataItem* r = flsz.Items(flsz.Add());
            r->SetInteger(r->FieldNamed("费率ID"), id);
            r->SetNumber(r->FieldNamed("管理费"), overhead);
            r->SetFlagLock(3);
        }
        OpenWindow(false);
    }
    // The session must outlive the window made here. newProject distinguishes a project to be
    // started from templates from one that already has its data.
    void OpenWindow(bool newProject) {
        window = std::make_unique<TProjectWindow>(*session, ui, newProject);
        window->SetDialogs(&dialogs);
        window->resize(1400, 800);
    }
    TDataControl* B(const char* grid) const { return window->Binding(QString::fromLatin1(grid)); }
    // The column holding a field of the grid's rows.
    static int Col(TDataControl* b, const char* field) { return b->Slot(*b->Type().Field(std::string_view(field))); }
    // Reads the grid binding and not the table, so it also sees values that have not been
    // committed yet.
    QString Cell(const char* grid, int row, const char* field) const {
        TDataControl* b = B(grid);
        return b->CellText(row, Col(b, field));
    }
    QComboBox* Box(const char* name) const { return window->findChild<QComboBox*>(QString::fromLatin1(name)); }
    static QStringList Items(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static QString Text(const TDataItem& row, const char* field) { return row.Text(field); }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
    ScriptedDialogs dialogs;
    std::unique_ptr<TProjectSession> session;
    std::unique_ptr<TProjectWindow> window;
};

QStringList L(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

} // namespace

// --- Fee settings -------------------------------------------------------------------------------------

TEST_F(ProjectPages, SelectorChoicesEachNeedTheirComma) {
    // A choice counts only once its comma is reached: "枢纽工程,引水工程" yields one entry, the same text
    // with a comma at the end yields two, and "枢纽工程" alone yields none.
    Open(true);
    const QString ini = home + QStringLiteral("费率设置.ini");
    struct Case {
        const char* list;
        QStringList choices;
    };
    const Case cases[] = {
        {"枢纽工程,引水工程", L({"枢纽工程"})},
        {"枢纽工程,引水工程,", L({"枢纽工程", "引水工程"})},
        {"枢纽工程", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The settings file is rewritten for each case, but the region line stays the same, so the
        // region box must show two entries after each load and not two more each time.
        WriteBytes(ini, "[FlszItems]\r\n" + Gbk("工程性质=") + Gbk(c.list) + "\r\n" + Gbk("计税施工地区=市区,其他,\r\n"));
        window->LoadFeeSettings(ini, false);
        EXPECT_EQ(Items(Box("cbbgcxz")), c.choices) << c.list;
        // Loading again replaces the choices instead of adding them twice; nothing is chosen yet.
        EXPECT_EQ(Items(Box("cbbgcdq")), L({"市区", "其他"})) << c.list;
        // Loading fills the list without selecting an entry. The category box stays empty because
        // the file has no 工程类别 key.
        EXPECT_EQ(Box("cbbgcdq")->currentText(), QString());
        EXPECT_TRUE(Items(Box("cbbgclb")).isEmpty());
    }
}

TEST_F(ProjectPages, FeeColumnsFollowTheRateIdAndAMissingKeyEmptiesTheCell) {
    // A section carries the name of a fee column and its keys are 费率ID values. For 管理费, key 1
    // gives 8.5 and key 2 gives 9, while ID 7 finds nothing; 规费 has only key 2 and 利润 has no
    // section. The file is written before Open, since the window loads it while opening.
    WriteBytes(home + QStringLiteral("费率设置.ini"),
               Gbk("[FlszItems]\r\n工程性质=枢纽工程,\r\n[管理费]\r\n1=8.5\r\n2=9\r\n[规费]\r\n2=3.5\r\n"));
    Open(true, {{1, 5}, {2, 5}, {7, 5}});
    // Opening the project loads the settings with its own selections.
    EXPECT_EQ(Cell("DataViewflsz", 0, "管理费"), QStringLiteral("8.5"));
    EXPECT_EQ(Cell("DataViewflsz", 1, "管理费"), QStringLiteral("9"));
    EXPECT_EQ(Cell("DataViewflsz", 2, "管理费"), QString()); // 费率ID 7 has no key
    EXPECT_EQ(Cell("DataViewflsz", 0, "规费"), QString());
    EXPECT_EQ(Cell("DataViewflsz", 1, "规费"), QStringLiteral("3.5"));
    EXPECT_EQ(Cell("DataViewflsz", 1, "利润"), QString());

    // An emptied rate reaches the table as "not set", which the fee checks do not compare against.
    window->CommitEdits(false);
    const TDataList& flsz = *session->Current().DataBase().List(TableId::FLSZ);
    ASSERT_EQ(flsz.Count(), 3);
    // The rate was 5 when the project was opened, so 8.5 in the table shows that the value loaded
    // into the grid was committed. For ID 7 the starting 5 is replaced too, by -1 for the emptied
    // cell.
    EXPECT_EQ(flsz.Items(0)->Number(flsz.Items(0)->FieldNamed("管理费")), 8.5);
    EXPECT_EQ(flsz.Items(2)->Number(flsz.Items(2)->FieldNamed("管理费")), -1.0);
}

TEST_F(ProjectPages, ChoosingNatureAndRegionFillsLimitsAndTaxButCategoryWritesNothing) {
    // The limits are read from the nature's name with (上) or (下) appended, the tax from a section
    // named after the region. Rate 2 has an upper limit of 8.2 but no lower one, so one of its two
    // cells stays empty.
    WriteBytes(home + QStringLiteral("费率设置.ini"),
               Gbk("[FlszItems]\r\n工程性质=枢纽工程,河道工程,\r\n工程类别=建筑工程,安装工程,\r\n计税施工地区=市区,其他,\r\n"
                   "[枢纽工程(上)]\r\n1=7.5\r\n2=8.2\r\n[枢纽工程(下)]\r\n1=7\r\n[市区]\r\n1=3.48\r\n2=3.48\r\n"));
    Open(true, {{1, 5}, {2, 5}});
    TDataControl* fl = B("DataViewflsz");
    // Takes the text of the whole grid, so a write to any column by the category choice would show
    // up and not just one to the columns checked later.
    auto snapshot = [&] {
        QStringList cells;
        for (int r = 0; r < fl->rowCount(); ++r)
            for (int c = 0; c < fl->columnCount(); ++c)
                cells << fl->CellText(r, c);
        return cells;
    };
    const QStringList before = snapshot();
    Box("cbbgclb")->setCurrentText(QStringLiteral("安装工程"));
    EXPECT_EQ(snapshot(), before);

    Box("cbbgcxz")->setCurrentText(QStringLiteral("枢纽工程"));
    EXPECT_EQ(Cell("DataViewflsz", 0, "措施费上限"), QStringLiteral("7.5"));
    EXPECT_EQ(Cell("DataViewflsz", 0, "措施费下限"), QStringLiteral("7"));
    EXPECT_EQ(Cell("DataViewflsz", 1, "措施费上限"), QStringLiteral("8.2"));
    EXPECT_EQ(Cell("DataViewflsz", 1, "措施费下限"), QString());
    // The tax stays empty until a region is chosen; the nature fills only the two limits.
    EXPECT_EQ(Cell("DataViewflsz", 0, "税金"), QString());

    Box("cbbgcdq")->setCurrentText(QStringLiteral("市区"));
    EXPECT_EQ(Cell("DataViewflsz", 0, "税金"), QStringLiteral("3.48"));
    EXPECT_EQ(Cell("DataViewflsz", 1, "税金"), QStringLiteral("3.48"));

    // A nature without sections empties the limits.
    Box("cbbgcxz")->setCurrentText(QStringLiteral("河道工程"));
    EXPECT_EQ(Cell("DataViewflsz", 0, "措施费上限"), QString());
    // The getters return the present selections: the second nature, and the category chosen at the
    // start, which the later choices did not disturb.
    EXPECT_EQ(window->GetProjectNature(), QStringLiteral("河道工程"));
    EXPECT_EQ(window->GetProjectCategory(), QStringLiteral("安装工程"));
    EXPECT_EQ(window->GetTaxRegion(), QStringLiteral("市区"));
}

TEST_F(ProjectPages, SelectionsAreSavedWithTheProjectAndRestoredWithoutRewritingRates) {
    ShipTemplates();
    NewTender();
    Box("cbbgcxz")->setCurrentText(QStringLiteral("引水工程"));
    Box("cbbgclb")->setCurrentText(QStringLiteral("建筑工程"));
    Box("cbbgcdq")->setCurrentText(QStringLiteral("县城镇"));
    // The user's own limit survives reopening: restoring the selections is no new choice.
    TDataControl* fl = B("DataViewflsz");
    // Choosing the nature has already filled this cell, so 9.9 replaces a value from the settings.
    // If reopening applied the selection as a new choice, the settings' value would come back and
    // the last checks would fail.
    ASSERT_TRUE(fl->setData(fl->index(0, Col(fl, "措施费上限")), QStringLiteral("9.9"), Qt::EditRole));
    window->CommitEdits(false);
    const QString package = home + QStringLiteral("招标文件/青山水库.RD");
    ASSERT_TRUE(session->SaveAs(package)) << ui.messages.join(u'\n').toStdString();

    // Read from the working folder while the session is still open. The region is stored under
    // 施工地区, while the settings file lists its choices under 计税施工地区.
    const TIniFile saved(session->WorkingFolder() + QStringLiteral("FLSZ.ini"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("费率设置"), QStringLiteral("工程性质"), {}), QStringLiteral("引水工程"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("费率设置"), QStringLiteral("工程类别"), {}), QStringLiteral("建筑工程"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("费率设置"), QStringLiteral("施工地区"), {}), QStringLiteral("县城镇"));

    // The window has to go before the session it refers to is closed and replaced.
    window.reset();
    ASSERT_TRUE(session->Close(false));
    session = Make(true);
    ui.password = QStringLiteral("pw");
    ASSERT_TRUE(session->Open(package));
    OpenWindow(false);
    EXPECT_EQ(Box("cbbgcxz")->currentText(), QStringLiteral("引水工程"));
    EXPECT_EQ(Box("cbbgclb")->currentText(), QStringLiteral("建筑工程"));
    EXPECT_EQ(Box("cbbgcdq")->currentText(), QStringLiteral("县城镇"));
    EXPECT_EQ(Items(Box("cbbgcxz")), L({"枢纽工程", "引水工程", "河道工程"}));
    // Both rates are as they were when the project was saved: the user's 9.9 and the tax that the
    // choice of 县城镇 had filled in.
    EXPECT_EQ(Cell("DataViewflsz", 0, "措施费上限"), QStringLiteral("9.9"));
    EXPECT_EQ(Cell("DataViewflsz", 0, "税金"), QStringLiteral("3.41"));
}

// --- Grid templates -----------------------------------------------------------------------------------

TEST_F(ProjectPages, TemplateExportAndImportKeepEveryColumnWithIdentityAndLock) {
    Open(true);
    // One row with text, a formula kept as text, numbers and a lock value, and a second one that
    // is nearly empty, so that both set and unset fields make the round trip.
    TDataList& qtxm = *session->Current().DataBase().List(TableId::QTXM);
    TDataItem* a = qtxm.Items(qtxm.Add());
    a->SetText(a->FieldNamed("项目名称"), QStringLiteral("安全生产措施费"));
    a->SetText(a->FieldNamed("数量"), QStringLiteral("JZBF.HJ+LSBF.HJ"));
    a->SetText(a->FieldNamed("引用号"), QStringLiteral("YSST_QTXM_AQSGF"));
    a->SetNumber(a->FieldNamed("单价"), 2.5);
    a->SetInteger(a->FieldNamed("Level"), 2);
    a->SetFlagLock(11);
    TDataItem* b = qtxm.Items(qtxm.Add());
    b->SetText(b->FieldNamed("项目名称"), QStringLiteral("预留金"));
    b->SetFlagLock(0);
    const QString uidA = GuidToString(a->Guid()), uidB = GuidToString(b->Guid());
    // The rows were added to the table behind the grid's back, and the export works on the grid,
    // so it has to be refreshed first.
    window->RefreshGrids();

    const QString file = home + QStringLiteral("模板数据/其他");
    // The answer has no extension; the export appends .QTXM, as the file read back below shows.
    dialogs.files = {file};
    EXPECT_TRUE(window->ExportTemplate(QStringLiteral("DataViewqtxm"), QStringLiteral("QTXM")));
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("|%1模板数据/|*.QTXM|*.QTXM").arg(home)});
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("导出模板成功！")});
    const QJsonArray rows = QJsonDocument::fromJson(ReadBytes(file + QStringLiteral(".QTXM"))).array();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject()[QStringLiteral("UID")].toString(), uidA);
    EXPECT_EQ(rows[0].toObject()[QStringLiteral("FlagLock")].toInt(), 11);

    // Another single project's grid takes the rows; its table gets them at the next commit.
    ASSERT_TRUE(window->NewSingleProject(QStringLiteral("泵站")));
    // NewSingleProject made the new project the current one, so this is a different table from
    // qtxm, which belongs to the first project.
    TDataList& other = *session->Current().DataBase().List(TableId::QTXM);
    const int before = other.Count();
    dialogs.files = {file + QStringLiteral(".QTXM")};
    ui.messages.clear();
    EXPECT_TRUE(window->ImportTemplate(QStringLiteral("DataViewqtxm"), home + QStringLiteral("模板数据"),
                                       QStringLiteral("QTXM")));
    EXPECT_EQ(dialogs.asked.last(), QStringLiteral("请选择要打开的模板...|%1模板数据|*.QTXM|*.QTXM").arg(home));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("模板导入成功")});
    // The import touches only the grid. The table keeps its old count until CommitEdits runs, and
    // the rows are compared after that.
    EXPECT_EQ(other.Count(), before);
    window->CommitEdits(false);
    ASSERT_EQ(other.Count(), 2);
    const TDataItem& r = *other.Items(0);
    // The identity survives the export and import, so the row in the second project has the same
    // GUID as the one it came from. The same holds for the second row below.
    EXPECT_EQ(GuidToString(r.Guid()), uidA);
    EXPECT_EQ(r.FlagLock(), 11);
    EXPECT_EQ(Text(r, "项目名称"), QStringLiteral("安全生产措施费"));
    EXPECT_EQ(Text(r, "数量"), QStringLiteral("JZBF.HJ+LSBF.HJ"));
    EXPECT_EQ(Text(r, "引用号"), QStringLiteral("YSST_QTXM_AQSGF"));
    EXPECT_EQ(r.Number(r.FieldNamed("单价")), 2.5);
    EXPECT_EQ(r.Integer(r.FieldNamed("Level")), 2);
    EXPECT_EQ(GuidToString(other.Items(1)->Guid()), uidB);
    EXPECT_EQ(other.Items(1)->FlagLock(), 0);
}

TEST_F(ProjectPages, TemplateExportAsksBeforeOverwritingAndSkipsAnEmptyGrid) {
    Open(true);
    // Nothing to export: no dialog, no message, no folder.
    EXPECT_FALSE(window->ExportTemplate(QStringLiteral("DataViewgchz"), QStringLiteral("GCHZ")));
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("模板数据")));

    // A single row without content is enough to make the grid exportable.
    B("DataViewgchz")->AddRow();
    const QString file = home + QStringLiteral("汇总.GCHZ");
    WriteBytes(file, "old");
    dialogs.files = {file};
    ui.answer = TButton::No;
    EXPECT_FALSE(window->ExportTemplate(QStringLiteral("DataViewgchz"), QStringLiteral("GCHZ")));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("文件已存在，要覆盖吗？")});
    // Answering No must leave the existing file untouched, so the answer has to be known before
    // the file is opened for writing.
    EXPECT_EQ(ReadBytes(file), QByteArray("old"));
    // The template folder now exists although the export was refused and the file lies elsewhere:
    // it is created for the dialog to start in, and only once there is something to export.
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("模板数据")).isDir());

    // The refused attempt used up the queued answer, so it is queued again.
    dialogs.files = {file};
    ui.answer = TButton::Yes;
    EXPECT_TRUE(window->ExportTemplate(QStringLiteral("DataViewgchz"), QStringLiteral("GCHZ")));
    EXPECT_EQ(QJsonDocument::fromJson(ReadBytes(file)).array().size(), 1);
}

TEST_F(ProjectPages, ABadOrMissingTemplateLeavesTheGridAsItWas) {
    Open(true);
    // A marker row: after each failed import it must still be there, alone and unchanged.
    TDataControl* lx = B("DataViewlxxm");
    lx->AddRow();
    lx->SetCellValue(0, Col(lx, "项目名称"), QStringLiteral("人工"));
    struct Case {
        const char* name;
        QByteArray bytes; // empty: no file
    };
    // Four ways to fail: no file, JSON that breaks off, valid JSON whose top level is an object,
    // and an array whose elements are not objects. The last two parse without error, so the shape
    // has to be checked as well.
    const Case cases[] = {
        {"missing.LXXM", {}},
        {"broken.LXXM", "[{\"项目名称\": "},
        {"object.LXXM", "{\"项目名称\": \"机械\"}"},
        {"scalars.LXXM", "[1, 2]"},
    };
    for (const Case& c : cases) {
        const QString path = home + QString::fromUtf8(c.name);
        if (!c.bytes.isEmpty())
            WriteBytes(path, c.bytes);
        dialogs.files = {path};
        ui.messages.clear();
        EXPECT_FALSE(window->ImportTemplate(QStringLiteral("DataViewlxxm"), home, QStringLiteral("LXXM"))) << c.name;
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("模板导入失败")}) << c.name;
        // The count catches an import that adds rows or clears the grid before it has checked the
        // whole template.
        ASSERT_EQ(lx->rowCount(), 1) << c.name;
        EXPECT_EQ(Cell("DataViewlxxm", 0, "项目名称"), QStringLiteral("人工")) << c.name;
    }
    // A cancelled dialog is no failure.
    ui.messages.clear();
    // The last case consumed its file answer, so the queue is empty and the dialog counts as
    // cancelled.
    EXPECT_FALSE(window->ImportTemplate(QStringLiteral("DataViewlxxm"), home, QStringLiteral("LXXM")));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ProjectPages, TemplateButtonsAskForTheirGridsExtension) {
    Open(true);
    TDataControl::SetCustomisation(true); // every button shown
    // The window was built before customisation was switched on, so the setting has to be applied
    // to it explicitly.
    window->ApplyViewSettings();
    const std::pair<const char*, const char*> buttons[] = {
        {"导入取费表", "JBXX"}, {"导入费率", "FL"},   {"导入其他", "QTXM"},
        {"导入零星", "LXXM"},   {"导入汇总", "GCHZ"}, {"导入模板", "FDJ"},
    };
    for (auto [text, ext] : buttons) {
        QPushButton* button = nullptr;
        // The buttons are found by their captions, so a renamed button fails at the assertion
        // below instead of being passed over.
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text))
                button = b;
        ASSERT_NE(button, nullptr) << text;
        dialogs.asked.clear();
        // No file is queued, so the import ends as cancelled and only the recorded question is of
        // interest. The extension in the filter shows which grid the button serves.
        button->click();
        EXPECT_EQ(dialogs.asked,
                  QStringList{QStringLiteral("请选择要打开的模板...|%1模板数据/|*.%2|*.%2").arg(home, QLatin1String(ext))})
            << text;
    }
}

// --- New-project templates ------------------------------------------------------------------------------

TEST_F(ProjectPages, ANewTenderProjectStartsFromTheShippedTemplates) {
    ShipTemplates();
    NewTender();
    const TDataList& jbxx = session->ProjectData().JBXX();
    QStringList refs;
    for (int i = 0; i < jbxx.Count(); ++i)
        refs << Text(*jbxx.Items(i), "引用号");
    // Only these references are required; the template may contain further rows without breaking
    // the test.
    for (const char* ref : {"JBXX_GCSX_GCMC", "JBXX_GCSX_HTBH", "JBXX_TB_TBR", "JBXX_TB_TBBZJ", "JBXX_TB_TBGQ",
                            "JBXX_TB_ZLMB", "JBXX_TB_XMJL", "JBXX_TB_XMJLZZ", "JBXX_TB_QYZZ", "JBXX_ZB_SF", "JBXX_ZB_XF"})
        EXPECT_TRUE(refs.contains(QLatin1String(ref))) << ref;
    EXPECT_EQ(session->GetProjectName(), QStringLiteral("青山水库"));
    // A project fresh from the templates already has to pass the check for required entries.
    EXPECT_TRUE(window->CheckRequired()) << ui.messages.join(u'\n').toStdString();

    TRVDataBase& db = session->Current().DataBase();
    auto refsOf = [&](TableId t) {
        QStringList out;
        for (int i = 0; i < db.List(t)->Count(); ++i)
            out << Text(*db.List(t)->Items(i), "引用号");
        return out;
    };
    EXPECT_TRUE(refsOf(TableId::GCHZ).contains(QStringLiteral("YSST_GCHZ_HJ")));
    EXPECT_TRUE(refsOf(TableId::QTXM).contains(QStringLiteral("YSST_QTXM_HH")));
    EXPECT_TRUE(refsOf(TableId::LXXM).contains(QStringLiteral("YSST_LXGZ_JX")));
    EXPECT_TRUE(window->TenderExplanationEditor()->toPlainText().contains(QStringLiteral("工程概况")));

    // Every shipped fee class has a value for every nature and region the settings offer.
    const TDataList& flsz = *db.List(TableId::FLSZ);
    // The loops below use 9 as their row limit, so this fatal check also keeps them from reading
    // past the grid.
    ASSERT_EQ(flsz.Count(), 9);
    EXPECT_EQ(Cell("DataViewflsz", 0, "管理费"), QStringLiteral("6"));
    // Selecting an entry refills the limit columns, so each pass checks the values of one nature.
    // The region loop does the same for the tax.
    for (int n = 0; n < Box("cbbgcxz")->count(); ++n) {
        Box("cbbgcxz")->setCurrentIndex(n);
        for (int r = 0; r < 9; ++r) {
            EXPECT_FALSE(Cell("DataViewflsz", r, "措施费上限").isEmpty()) << n << ' ' << r;
            EXPECT_FALSE(Cell("DataViewflsz", r, "措施费下限").isEmpty()) << n << ' ' << r;
        }
    }
    for (int g = 0; g < Box("cbbgcdq")->count(); ++g) {
        Box("cbbgcdq")->setCurrentIndex(g);
        for (int r = 0; r < 9; ++r)
            EXPECT_FALSE(Cell("DataViewflsz", r, "税金").isEmpty()) << g << ' ' << r;
    }
}

TEST_F(ProjectPages, ANewSingleProjectGetsTheTablesButKeepsTheBasicInformationAndExplanation) {
    ShipTemplates();
    NewTender();
    // The text differs from the template's, so a new single project that loaded the explanation
    // again would be noticed.
    window->TenderExplanationEditor()->setPlainText(QStringLiteral("本工程招标说明"));
    const int rows = session->ProjectData().JBXX().Count();
    ASSERT_TRUE(window->NewSingleProject(QStringLiteral("泵站")));
    EXPECT_EQ(session->CurrentIndex(), 1);
    // The basic information belongs to the project as a whole and is reached through ProjectData,
    // so a second single project must not add the template rows again. The tables checked at the
    // end belong to Current() and start filled.
    EXPECT_EQ(session->ProjectData().JBXX().Count(), rows);
    EXPECT_EQ(session->GetProjectName(), QStringLiteral("青山水库"));
    EXPECT_EQ(window->TenderExplanationEditor()->toPlainText(), QStringLiteral("本工程招标说明"));
    EXPECT_GT(session->Current().DataBase().List(TableId::GCHZ)->Count(), 0);
    EXPECT_EQ(session->Current().DataBase().List(TableId::FLSZ)->Count(), 9);
}

TEST_F(ProjectPages, FixedFeeRatesHideTheSelectorsAndSkipTheFeeTemplate) {
    ShipTemplates();
    NewTender(true);
    // isHidden tells whether the panel itself was hidden. isVisible would be false in any case,
    // because the window is never shown.
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("pnlflszt"))->isHidden());
    // Only the fee table is left out; the summary table checked next is still filled from its
    // template.
    EXPECT_EQ(session->Current().DataBase().List(TableId::FLSZ)->Count(), 0);
    EXPECT_GT(session->Current().DataBase().List(TableId::GCHZ)->Count(), 0);
}

// --- Basic information ------------------------------------------------------------------------------

TEST_F(ProjectPages, BasicInformationEditsPassTheirRowsRules) {
    ShipTemplates();
    NewTender();
    // The bidder's rows are edited here too.
    TDataControl::SetCustomisation(true);
    TDataControl* jb = B("DataViewjbxx");
    QTableView* view = window->Grid(QStringLiteral("DataViewjbxx"));
    // Finds a row by its reference, which stays the same when captions or the row order change; -1
    // means there is none.
    auto rowOf = [&](const char* ref) {
        for (int r = 0; r < jb->rowCount(); ++r)
            if (Text(*jb->Record(r), "引用号") == QLatin1String(ref))
                return r;
        return -1;
    };
    // Edits the 内容 cell through the grid's editor as a user would.
    auto edit = [&](int row, const QString& text) {
        const QModelIndex index = jb->index(row, Col(jb, "内容"));
        QStyleOptionViewItem option;
        QAbstractItemDelegate* delegate = view->itemDelegateForIndex(index);
        // The editor comes from the grid's own delegate, since the rules are applied there and a
        // plain setData on the model could bypass them. The unique_ptr deletes the widget, which
        // also takes it off its parent viewport.
        std::unique_ptr<QWidget> editor(delegate->createEditor(view->viewport(), option, index));
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        EXPECT_NE(line, nullptr);
        if (!line)
            return QString();
        line->setText(text);
        // The text is checked while it is handed to the model. Returning the line's text
        // afterwards lets the caller see whether a refusal has cleared the editor.
        delegate->setModelData(editor.get(), jb, index);
        return line->text();
    };
    // The limit of 255 is counted in GBK bytes, two for each of these characters: 127 of them make
    // 254 and pass, 128 make 256 and are refused, although both are far below 255 characters.
    const QString c127 = QString(127, QChar(u'水'));  // 254 bytes in GBK
    const QString c128 = QString(128, QChar(u'水'));  // 256 bytes
    struct Case {
        const char* ref;
        QString input;
        QString cell;
        bool refused;
    };
    // Order matters: JBXX_TB_TBGQ first takes the 127 characters and is then refused 128, so its
    // empty cell shows that a refusal clears the old content. Likewise 80000.5 is emptied by the
    // text after it. "8万" is not cut down to 8, and number rows reject without a message.
    const Case cases[] = {
        {"JBXX_TB_TBBZJ", QStringLiteral("80000.5"), QStringLiteral("80000.5"), false},
        {"JBXX_TB_TBBZJ", QStringLiteral("八万元"), QString(), false},
        {"JBXX_TB_TBBZJ", QStringLiteral("8万"), QString(), false},
        {"JBXX_TB_TBGQ", c127, c127, false},
        {"JBXX_TB_TBGQ", c128, QString(), true},
        {"JBXX_TB_ZLMB", c128 + QStringLiteral("合格"), QString(), true},
        {"JBXX_TB_XMJL", QStringLiteral("张三"), QStringLiteral("张三"), false},
    };
    for (const Case& c : cases) {
        const int row = rowOf(c.ref);
        ASSERT_GE(row, 0) << c.ref;
        ui.messages.clear();
        const QString editorText = edit(row, c.input);
        EXPECT_EQ(Cell("DataViewjbxx", row, "内容"), c.cell) << c.ref;
        if (c.refused) {
            EXPECT_EQ(ui.messages, QStringList{QStringLiteral("该行最多输入255个字符！")}) << c.ref;
            EXPECT_EQ(editorText, QString()) << c.ref;
        } else {
            EXPECT_TRUE(ui.messages.isEmpty()) << c.ref;
        }
    }

    // The project follows its name row; an emptied name row leaves the name as it was.
    const int nameRow = rowOf("JBXX_GCSX_GCMC");
    edit(nameRow, QStringLiteral("青山水库除险加固工程"));
    EXPECT_EQ(session->Attributes().ProjectName, QStringLiteral("青山水库除险加固工程"));
    // The renamed project also has to appear in the tree, so its top-level entries are searched
    // and not only the session's attributes.
    QTreeWidget* tree = window->Tree();
    QStringList roots;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        roots << tree->topLevelItem(i)->text(0);
    EXPECT_TRUE(roots.contains(QStringLiteral("青山水库除险加固工程"))) << roots.join(u',').toStdString();
    edit(nameRow, QString());
    EXPECT_EQ(session->Attributes().ProjectName, QStringLiteral("青山水库除险加固工程"));
}

// --- Other-specialty items ----------------------------------------------------------------------------

TEST_F(ProjectPages, AnOtherSpecialtyPdfIsCopiedInAndListedUnderItsName) {
    Open(false);
    const QString pdf = home + QStringLiteral("泵站电气报价.pdf");
    WriteBytes(pdf, "%PDF-1.4 test");
    dialogs.files = {pdf};
    EXPECT_TRUE(window->ImportOtherSpecialtyPdf());
    // Both the caption and the start folder are empty, hence the two leading bars.
    EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("||PDF文件(*.pdf)|*.pdf")});
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("导入成功!")});
    const TDataList& list = session->ProjectData().QTZYXM();
    ASSERT_EQ(list.Count(), 1);
    const TDataItem& row = *list.Items(0);
    EXPECT_EQ(row.FlagLock(), 2);
    // The shown name is the file's name without its extension.
    EXPECT_EQ(Text(row, "名称"), QStringLiteral("泵站电气报价"));
    EXPECT_EQ(Text(row, "内容"), QString());
    const QString stored = Text(row, "文件名");
    // The copy is stored under a GUID in braces with upper-case digits and .PDF, so two files with
    // the same name do not collide in the working folder. The original name survives only in 名称.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}\\.PDF$"))
                    .match(stored)
                    .hasMatch())
        << stored.toStdString();
    EXPECT_EQ(ReadBytes(session->WorkingFolder() + stored), QByteArray("%PDF-1.4 test"));
    EXPECT_EQ(B("DataViewqtzyxm")->rowCount(), 1);

    // A file that is not there is refused.
    dialogs.files = {home + QStringLiteral("无此文件.pdf")};
    ui.messages.clear();
    EXPECT_FALSE(window->ImportOtherSpecialtyPdf());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("文件不存在,不能导入!")});
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(ProjectPages, TheTenderRoleImportsNoOtherSpecialtyPdf) {
    Open(true);
    const QString pdf = home + QStringLiteral("a.pdf");
    WriteBytes(pdf, "%PDF-1.4");
    // A valid answer is queued, so the empty list of questions below shows that the role is
    // checked before the dialog is opened.
    dialogs.files = {pdf};
    EXPECT_FALSE(window->ImportOtherSpecialtyPdf());
    EXPECT_TRUE(dialogs.asked.isEmpty());
    EXPECT_EQ(session->ProjectData().QTZYXM().Count(), 0);
}

TEST_F(ProjectPages, OtherSpecialtyRowsAreShownAndDeletedWithTheirFiles) {
    Open(false);
    for (const char* name : {"电气.pdf", "通信.pdf"}) {
        const QString pdf = home + QString::fromUtf8(name);
        WriteBytes(pdf, "%PDF-1.4");
        dialogs.files = {pdf};
        ASSERT_TRUE(window->ImportOtherSpecialtyPdf());
    }
    const TDataList& list = session->ProjectData().QTZYXM();
    // Both paths are taken before anything is deleted, because deleting row 0 moves the second row
    // up. list is a reference and follows these changes.
    const QString first = session->WorkingFolder() + Text(*list.Items(0), "文件名");
    const QString second = session->WorkingFolder() + Text(*list.Items(1), "文件名");

    // The view button of the 内容 cell shows the row's file.
    QTableView* view = window->Grid(QStringLiteral("DataViewqtzyxm"));
    TDataControl* grid = B("DataViewqtzyxm");
    const QModelIndex content = grid->index(0, Col(grid, "内容"));
    QStyleOptionViewItem option;
    // The grid is not shown, so the cell's rectangle is supplied by hand. ButtonRects must get the
    // same rectangle as the delegate, or the click would miss the button.
    option.rect = QRect(0, 0, 260, 22);
    const QPoint at = TOtherSpecialtyPage::ButtonRects(option.rect).first.center();
    // The delegate is given the release of the left button directly, without a press before it. A
    // return of true means that it handled the event.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(at), QPointF(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(view->itemDelegateForIndex(content)->editorEvent(&click, grid, option, content));
    EXPECT_EQ(dialogs.shownPdfs, QStringList{first});

    // Cancelled: nothing goes.
    ui.answer = TButton::Cancel;
    ui.messages.clear();
    EXPECT_FALSE(window->DeleteOtherSpecialty(0));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("您确认要删除 [电气] 吗？")});
    EXPECT_TRUE(QFileInfo::exists(first));

    // A row whose file is missing stays, and cannot be shown.
    ui.answer = TButton::Ok;
    QFile::remove(second);
    // The answer is now Ok, so it is the missing file that keeps the row, not the user.
    EXPECT_FALSE(window->DeleteOtherSpecialty(1));
    EXPECT_EQ(grid->rowCount(), 2);
    ui.messages.clear();
    window->ShowOtherSpecialtyPdf(1);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("PDF文件不存在，无法浏览！")});

    // Removes the row together with its file; the remaining row moves to index 0, as the checks
    // below expect.
    EXPECT_TRUE(window->DeleteOtherSpecialty(0));
    EXPECT_FALSE(QFileInfo::exists(first));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(Text(*list.Items(0), "名称"), QStringLiteral("通信"));
    EXPECT_EQ(grid->rowCount(), 1);
}

TEST_F(ProjectPages, TheMainWindowsCommandImportsIntoTheBidProjectWhileItsPageIsShown) {
    const QString package = home + QStringLiteral("招标文件/青山水库.RD");
    {
        // Creates the package with a session alone, no window being needed, and closes it before
        // the main window opens the same file.
        auto tender = Make(true);
        ASSERT_TRUE(tender->NewTenderProject(kAttrs));
        ASSERT_TRUE(tender->SaveAs(package)) << ui.messages.join(u'\n').toStdString();
        ASSERT_TRUE(tender->Close(false));
    }
    // The main window takes the state of its items from this file, which this fixture does not
    // otherwise provide.
    QFile::copy(kShipped + QStringLiteral("MenuSet.ini"), home + QStringLiteral("MenuSet.ini"));
    TStartup startup;
    startup.setInfo.IsTender = false;
    startup.switches = LoadSwitches(home);
    TfrmMain main(startup, ui, dialogs);
    main.SetProjectChildFactory(ProjectWindowFactory(ui));
    ui.password = QStringLiteral("pw");
    ASSERT_TRUE(main.OpenProjectPackage(package)) << ui.messages.join(u'\n').toStdString();
    auto* child = qobject_cast<TProjectWindow*>(main.ProjectChild());
    ASSERT_NE(child, nullptr);
    QAction* command = main.Item(QStringLiteral("TspImportOther"));
    ASSERT_NE(command, nullptr);
    // Disabled while another page is shown. Switching to the page of the other-specialty items
    // enables the command, and switching back below disables it again, so the state follows the
    // page and not just the open project.
    EXPECT_FALSE(command->isEnabled());
    child->Pages()->setCurrentWidget(child->findChild<QWidget*>(QStringLiteral("CxTSqtzyxm")));
    EXPECT_TRUE(command->isEnabled());

    const QString pdf = home + QStringLiteral("泵站.pdf");
    WriteBytes(pdf, "%PDF-1.4");
    dialogs.files = {pdf};
    ui.messages.clear();
    // The command sits in the main window but imports through the child, which uses the same
    // dialogs and ui, so the queued file and the message list serve both.
    command->trigger();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("导入成功!")});
    EXPECT_EQ(main.Session().ProjectData().QTZYXM().Count(), 1);

    child->Pages()->setCurrentIndex(0);
    EXPECT_FALSE(command->isEnabled());
    ui.answer = TButton::No;
    main.CloseProject();
}
