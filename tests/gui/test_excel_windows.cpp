// The Excel windows of a BOQ sheet over a real project window: the import window driven from the
// 导入EXCEL button (workbook, worksheet, mapping clicks, row range, the two boxes, messages) and the
// export from 导出EXCEL read back by openpyxl.

#include "data_control.h"
#include "excel_windows.h"
#include "gbk_codec.h"
#include "settings_windows.h"
#include "ini_file.h"
#include "main_window.h"
#include "settings.h"
#include "startup.h"
#include "program_folder.h"
#include "project_window.h"
#include "shell_dialogs.h"
#include "support.h"
#include "tables.h"
#include "test_dialog_support.h"
#include "window_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// Stands in for the file dialogs: a test queues the answers in files before the click, and reads
// in asked what the window requested.
class ScriptedDialogs : public IShellDialogs {
public:
    // Taken from the front, one per OpenFile or SaveFile call. An empty entry, or an exhausted
    // list, gives the empty path that stands for a cancelled dialog.
    QStringList files;
    // One string per request in call order, its parts joined by a bar, so a single comparison
    // checks caption, filter and, for SaveFile, the proposed name.
    QStringList asked;
    QString OpenFile(const QString& caption, const QString&, const QString& filter) override {
        asked << caption + QLatin1Char('|') + filter;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString SaveFile(const QString& caption, const QString&, const QString& filter, const QString& proposed) override {
        asked << caption + QLatin1Char('|') + filter + QLatin1Char('|') + proposed;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    // The remaining dialogs have fixed negative or empty answers and leave no entry in asked.
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    bool AskNewTenderProject(TPrjAttrInput&) override { return false; }
    QString AskNewBidProject() override { return {}; }
    void ShowPdf(const QString&) override {}
    void ShowAbout() override {}
};

// Keeps the event loop turning for at least ms milliseconds so that a shown window can lay out and
// paint before it is grabbed. The 10 is the longest time one pass may take, so the end can come
// slightly late.
void Wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Gives each test its own program folder with generated workbooks. Session and project window come
// into being only in Open, so tests of a settings window on its own can leave them null.
class ExcelWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { WindowTestApplication(); }
    void SetUp() override {
        // The trailing slash matters: the tests build paths as home plus a file name with nothing
        // in between.
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        PrepareWindowProgramFolder(home);
        // The script writes the sample workbooks, bill.xlsx among them, into the scratch folder.
        // If it fails, the fatal assertion makes GoogleTest skip the test body while TearDown
        // still runs.
        const ProcessRun run = RunProcess(QStringLiteral("/usr/bin/python3"),
                                          {DataFile(QStringLiteral("excel/make_workbooks.py")), dir.path()});
        ASSERT_EQ(run.code, 0) << run.text().toStdString();
    }
    // The window is built on *session, so it has to go first. The program folder override is
    // lifted last, once neither object is left to use it.
    void TearDown() override {
        window.reset();
        session.reset();
        SetProgramFolderForTests(QString());
    }
    // Builds the session and its window in the tendering or the bid role. Settings files that the
    // window should start with must be changed before this call.
    void Open(bool isTender) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.ui = &ui;
        session = std::make_unique<TProjectSession>(ctx);
        ASSERT_TRUE(session->OpenProjectWindow(QStringLiteral("p")));
        // One known row is put in the list before the window exists. The import tests look at
        // whether it was cleared or kept, and the export test looks for its values in the written
        // workbook.
        TDataList& jz = *session->Current().DataBase().List(TableId::JZGC);
        TDataItem* r = jz.Items(jz.Add());
        r->SetText("项目编码", u"旧编码");
        r->SetText("项目名称", u"原有清单");
        r->SetNumber("数量", 12500);
        r->SetFlagLock(15);
        window = std::make_unique<TProjectWindow>(*session, ui);
        // Must precede the first button click, so that the file dialogs are answered from the
        // script.
        window->SetDialogs(&dialogs);
        window->resize(1400, 800);
    }
    // Needs both the object name prefix, such as DataViewJZGC_btn, and the visible text to match,
    // and returns the first hit or nullptr.
    QPushButton* Button(const char* grid, const char* text) const {
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->objectName().startsWith(QString::fromLatin1(grid) + QStringLiteral("_btn")) &&
                b->text() == QString::fromUtf8(text))
                return b;
        return nullptr;
    }
    // Looks the binding up afresh on each call, so it can be used only after Open.
    TDataControl* Jz() const { return window->Binding(QStringLiteral("DataViewJZGC")); }

    ScratchDir dir;
    QString home;
    // ui and dialogs are declared ahead of session and window, which are handed their addresses,
    // and so are destroyed after them.
    TScriptedInteraction ui;
    ScriptedDialogs dialogs;
    std::unique_ptr<TProjectSession> session;
    std::unique_ptr<TProjectWindow> window;
};

} // namespace

// The click on the import button blocks in the modal loop until the window closes, so the whole
// dialogue is driven from the answer armed beforehand. It presses OK with one thing missing at a
// time and checks the message for each stage.
TEST_F(ExcelWindows, ImportFromTheButtonMapsByClicksAndReplacesTheModule) {
    Open(true);
    QPushButton* button = Button("DataViewJZGC", "导入EXCEL");
    ASSERT_NE(button, nullptr);
    // Two answers for two presses of the open button: the first is a cancel, the second the
    // workbook.
    dialogs.files = {QString(), dir.file(QStringLiteral("bill.xlsx"))};
    // AnswerNextModal gives up silently after 5 s, and a failed ASSERT in the lambda leaves only
    // the lambda. This flag proves that the window really was found.
    bool driven = false;
    AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TImportData*>(w);
        ASSERT_NE(d, nullptr);
        driven = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("导入Excel"));
        EXPECT_EQ(d->edtStart->text(), QStringLiteral("2"));
        EXPECT_EQ(d->edtEnd->text(), QStringLiteral("0"));
        d->btnOk->click();
        // The last message. QStringList::value gives an empty string for index -1, so having no
        // message at all fails the comparison instead of reading out of range.
        EXPECT_EQ(ui.messages.value(ui.messages.size() - 1), QStringLiteral("请指定工作表!"));
        d->btnOpen->click(); // cancelled
        EXPECT_EQ(ui.messages.value(ui.messages.size() - 1), QStringLiteral("请指定文件路径"));
        d->btnOpen->click();
        EXPECT_EQ(dialogs.asked.value(0),
                  QStringLiteral("打开Excel|Excel(*.xls)|*.xls|Excel(*.xlsx)|*.xlsx|OpenDocument(*.ods)|*.ods"));
        EXPECT_EQ(d->edtPath->text(), dir.file(QStringLiteral("bill.xlsx")));
        ASSERT_EQ(d->cbbsheet->count(), 2);
        EXPECT_EQ(d->cbbsheet->currentText(), QStringLiteral("分部分项清单"));
        QAbstractItemModel* preview = d->CxSheet->model();
        EXPECT_EQ(preview->rowCount(), 12);
        // Model column 0 holds the row numbers, so worksheet column n, counted from 0, is at model
        // column n + 1.
        ASSERT_EQ(preview->columnCount(), 35);
        EXPECT_EQ(preview->headerData(1, Qt::Horizontal).toString(), QStringLiteral("A"));
        // Captions after Z go on with A and a digit: A to Z take model columns 1 to 26, so column
        // 34 is 34 - 26 = 8, hence A8 where a spreadsheet would say AH.
        EXPECT_EQ(preview->headerData(34, Qt::Horizontal).toString(), QStringLiteral("A8"));
        // Row numbers count from 1, so model row 4 shows 5 and the code beside it is worksheet
        // cell A5.
        EXPECT_EQ(preview->index(4, 0).data().toString(), QStringLiteral("5"));
        EXPECT_EQ(preview->index(4, 1).data().toString(), QStringLiteral("500101001001"));

        // The other worksheet, and back.
        d->cbbsheet->setCurrentIndex(1);
        // Setting the index in code does not emit QComboBox::activated, the signal for a user's
        // choice, so the handler is called directly.
        d->SheetChanged(1);
        // Read through the pointer taken before the change: switching worksheets must refill the
        // same model, not put a new one in the view.
        EXPECT_EQ(preview->rowCount(), 4);
        EXPECT_EQ(d->lblSheet->text(), QStringLiteral("工作表\"第二页\"的示例数据"));
        d->cbbsheet->setCurrentIndex(0);
        d->SheetChanged(0);
        EXPECT_EQ(preview->rowCount(), 12);

        // A workbook and worksheet are now chosen but no column is mapped, so OK has to stop at
        // the missing code column.
        d->btnOk->click();
        EXPECT_EQ(ui.messages.value(ui.messages.size() - 1), QStringLiteral("请指定【项目编码】对应的列！"));
        // Each field row focused, then a click on a cell of its column; the row-number column maps nothing.
        for (int field = 0; field < kBoqExcelFieldCount; ++field) {
            // The focused field row decides which field the next preview click maps. The click in
            // column 0 comes first, while the field is still unmapped, so an accidental mapping
            // would show.
            d->CxColumn->setCurrentCell(field, 0);
            Q_EMIT d->CxSheet->clicked(preview->index(3, 0));
            EXPECT_TRUE(d->MappedColumn(field).isEmpty());
            Q_EMIT d->CxSheet->clicked(preview->index(3, field + 1));
        }
        // Checked again after the last click, so a later mapping that disturbed an earlier one
        // would be seen. Field 0 was clicked in model column 1 and must carry the caption of
        // worksheet column 0.
        for (int field = 0; field < kBoqExcelFieldCount; ++field)
            EXPECT_EQ(d->MappedColumn(field), WorkbookColumnCaption(field));
        // Everything is mapped but neither box is ticked. The refusal must leave the window open
        // and must come before the old rows are cleared.
        d->btnOk->click();
        EXPECT_EQ(ui.messages.value(ui.messages.size() - 1), QStringLiteral("当前参数设置为空,请选择！"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(session->Current().DataBase().List(TableId::JZGC)->Count(), 1); // not cleared
        d->chkfb->setChecked(true);
        d->chkqd->setChecked(true);
        d->btnOk->click();
    });
    // Returns once the last OK in the answer above has closed the window.
    button->click();
    ASSERT_TRUE(driven);
    const TDataList& jz = *session->Current().DataBase().List(TableId::JZGC);
    ASSERT_EQ(jz.Count(), 7);
    EXPECT_EQ(jz[2]->Text("项目编码"), QStringLiteral("500101001001"));
    EXPECT_EQ(jz[2]->FlagLock(), 8);
    // The list alone is not enough: the grid bound to it must report the new rows too, and row 2
    // is read once more through the binding.
    EXPECT_EQ(Jz()->rowCount(), 7);
    const int code = Jz()->ColumnOf(QStringLiteral("项目编码"));
    ASSERT_GE(code, 0);
    EXPECT_EQ(Jz()->CellText(2, code), QStringLiteral("500101001001"));
}

TEST_F(ExcelWindows, ADamagedWorkbookLeavesTheModuleAsItWas) {
    Open(false);
    const QString broken = dir.file(QStringLiteral("坏.xlsx"));
    // An xlsx file is a zip archive with its directory at the end, so the first 400 bytes keep a
    // plausible start but cannot be opened. The Chinese file name also has to come through intact
    // in the message.
    WriteBytes(broken, ReadBytes(dir.file(QStringLiteral("bill.xlsx"))).left(400));
    dialogs.files = {broken};
    AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TImportData*>(w);
        ASSERT_NE(d, nullptr);
        d->btnOpen->click();
        EXPECT_TRUE(ui.messages.value(ui.messages.size() - 1).startsWith(QStringLiteral("无法读取工作簿“坏.xlsx”")))
            << ui.messages.join(QLatin1Char('\n')).toStdString();
        // No worksheet is offered after the failure, so there is nothing that OK could import.
        EXPECT_EQ(d->cbbsheet->count(), 0);
        // The failed open leaves the window up. Without this click the modal loop, and with it the
        // button click below, would not return.
        d->btnCancel->click();
    });
    Button("DataViewJZGC", "导入EXCEL")->click();
    const TDataList& jz = *session->Current().DataBase().List(TableId::JZGC);
    ASSERT_EQ(jz.Count(), 1);
    EXPECT_EQ(jz[0]->Text("项目编码"), QStringLiteral("旧编码"));
}

TEST_F(ExcelWindows, ExportWritesTheGridAsShownAndAsksBeforeOverwriting) {
    // The grid's second column hidden in the tendering role.
    {
        // Done before Open so that the window is built with the changed settings.
        TIniFile ini(home + QStringLiteral("GridColumns.ini"));
        // Orders count from 0, so the second column is the one whose _Order value is 1. Cutting
        // the 6 characters of _Order leaves the column's key prefix, to which _ZBVisibled is
        // added.
        for (const QString& key : ini.ReadSection(QStringLiteral("DataViewJZGC")))
            if (key.endsWith(QStringLiteral("_Order")) && ini.ReadInteger(QStringLiteral("DataViewJZGC"), key, -1) == 1)
                ini.WriteBool(QStringLiteral("DataViewJZGC"), key.left(key.size() - 6) + QStringLiteral("_ZBVisibled"),
                              false);
    }
    Open(true);
    // The dialog answers with the name 导出.xls, yet the result is expected under 导出.xlsx: the
    // export puts its own extension on the chosen name.
    const QString target = dir.file(QStringLiteral("导出.xlsx"));
    dialogs.files = {dir.file(QStringLiteral("导出.xls"))};
    Button("DataViewJZGC", "导出EXCEL")->click();
    EXPECT_EQ(dialogs.asked.value(0), QStringLiteral("保存Excel|Excel(*.xlsx;*.xls)|*.xlsx;*.xls|建筑工程"));
    EXPECT_EQ(ui.messages.value(ui.messages.size() - 1), QStringLiteral("数据导出成功！"));

    // Each cell comes back as a pair, the Python type name and then the value, which lets the
    // checks tell a number from text and an empty cell from an empty string.
    const QJsonObject back = ruvo::test::ReadWorkbookBack(target);
    EXPECT_EQ(back[QStringLiteral("sheets")].toArray(), QJsonArray{QStringLiteral("建筑工程")});
    const QJsonArray rows = back[QStringLiteral("rows")].toArray();
    // The caption row and the one seeded row.
    ASSERT_EQ(rows.size(), 2);
    const auto& cols = Jz()->Columns();
    // Confirms that the settings edit took effect. Otherwise the loop below would have no hidden
    // column to check.
    ASSERT_FALSE(cols[1].visible);
    const QJsonArray captions = rows[0].toArray();
    // Worksheet column j stands for grid column j even when hidden columns lie before it: a hidden
    // column is left blank and the rest do not close up. That is why ColumnOf results can index
    // the exported rows directly.
    for (int j = 0; j < static_cast<int>(cols.size()) && j < captions.size(); ++j) {
        SCOPED_TRACE(j);
        if (cols[static_cast<std::size_t>(j)].visible) {
            EXPECT_EQ(captions[j].toArray()[1].toString(), cols[static_cast<std::size_t>(j)].caption);
        } else {
            for (const QJsonValue& row : rows) {
                EXPECT_EQ(row.toArray()[j].toArray()[0].toString(), QStringLiteral("NoneType"));
            }
        }
    }
    const int code = Jz()->ColumnOf(QStringLiteral("项目编码"));
    const int quantity = Jz()->ColumnOf(QStringLiteral("数量"));
    ASSERT_GE(quantity, 0);
    // The hidden second column is the code column of the shipped settings: its text is not written.
    EXPECT_EQ(code, 1);
    // toJson writes Chinese text as plain UTF-8, so one byte search covers every cell of both
    // rows, not just the hidden column.
    EXPECT_EQ(QJsonDocument(rows).toJson().indexOf(QByteArray("旧编码")), -1);
    const int name = Jz()->ColumnOf(QStringLiteral("项目名称"));
    ASSERT_GE(name, 0);
    EXPECT_EQ(rows[1].toArray()[name].toArray()[1].toString(), QStringLiteral("原有清单"));
    // The type matters as much as the value: a quantity exported as text would not add up in a
    // spreadsheet.
    EXPECT_EQ(rows[1].toArray()[quantity].toArray()[0].toString(), QStringLiteral("int"));
    EXPECT_EQ(rows[1].toArray()[quantity].toArray()[1].toInt(), 12500);

    // The file exists: Cancel keeps it, OK replaces it.
    WriteBytes(target, "keep");
    // Set before the click, as the overwrite question is answered from here while the export runs.
    ui.answer = TButton::Cancel;
    dialogs.files = {target};
    Button("DataViewJZGC", "导出EXCEL")->click();
    // The question is still the last message, so no success message followed the Cancel.
    EXPECT_EQ(ui.messages.value(ui.messages.size() - 1), QStringLiteral("文件已存在，是否要履盖?"));
    EXPECT_EQ(ReadBytes(target), QByteArray("keep"));
    ui.answer = TButton::Ok;
    dialogs.files = {target};
    Button("DataViewJZGC", "导出EXCEL")->click();
    EXPECT_EQ(ui.messages.value(ui.messages.size() - 1), QStringLiteral("数据导出成功！"));
    // PK opens every zip archive that has entries, so the marker text has been replaced by a real
    // workbook.
    EXPECT_TRUE(ReadBytes(target).startsWith("PK"));
}

// Pictures of the windows for a look by eye (RUVO_SCREENSHOTS=folder).
TEST_F(ExcelWindows, Screenshots) {
    const QString out = qEnvironmentVariable("RUVO_SCREENSHOTS");
    // Skipped in ordinary runs. Once the folder is given, the pictures are saved for viewing and
    // their content is not compared.
    if (out.isEmpty())
        GTEST_SKIP() << "RUVO_SCREENSHOTS not set";
    Open(true);
    TDataList& list = *session->Current().DataBase().List(TableId::JZGC);
    // Shown with show() and not run modally, so the test can call its methods in sequence without
    // arming an answer.
    TImportData d(list, Jz(), true, ui, dialogs);
    d.show();
    ASSERT_TRUE(d.OpenWorkbook(dir.file(QStringLiteral("bill.xlsx"))));
    // Maps the first four fields by calling the click handler itself, again with the column
    // shifted by one for the row numbers.
    for (int field = 0; field < 4; ++field) {
        d.CxColumn->setCurrentCell(field, 0);
        d.PreviewClicked(1, field + 1);
    }
    d.chkfb->setChecked(true);
    Wait(200);
    d.grab().save(out + QStringLiteral("/excel_import.png"));

    std::vector<TGridColumnNow> columns;
    // A column without a width of its own, that is 0 or less, is passed with its built-in width.
    for (const TGridColumn& c : Jz()->Columns())
        columns.push_back({c.name, c.caption, c.width > 0 ? c.width : c.builtinWidth});
    TfrmSetColumns sc(home + QStringLiteral("GridColumns.ini"), QStringLiteral("DataViewJZGC"), columns, 22);
    sc.show();
    Wait(200);
    sc.grab().save(out + QStringLiteral("/column_settings.png"));

    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("文件"));
    file->menuAction()->setObjectName(QStringLiteral("TbxSubFile"));
    for (auto [name, caption] : {std::pair{"TbxNew", "新建"}, std::pair{"TbxOpen", "打开"}, std::pair{"TbxSave", "保存"}})
        file->addAction(QString::fromUtf8(caption))->setObjectName(QString::fromLatin1(name));
    QToolBar toolbar;
    toolbar.addAction(QStringLiteral("导入"))->setObjectName(QStringLiteral("TspImport"));
    // A small menu and toolbar with object names are enough here, because the window lists the
    // actions it is given.
    TfrmMenu menu(QStringLiteral(RUVO_BIN_DIR "/MenuSet.ini"), &bar, &toolbar);
    menu.show();
    Wait(200);
    menu.grab().save(out + QStringLiteral("/menu_settings.png"));

    TfrmSetTabSheet tabs(home + QStringLiteral("Config.ini"), window->Pages());
    tabs.show();
    Wait(200);
    tabs.grab().save(out + QStringLiteral("/tab_settings.png"));
}

// --- The customisation windows ----------------------------------------------------------------------

namespace {

// The settings files of these tests are GBK with CR LF, as the program writes them.
void WriteIni(const QString& path, const char* utf8) {
    QString text = QString::fromUtf8(utf8);
    // Expects text with bare LF, as in the literals here. An existing CR LF would turn into CR CR
    // LF.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    WriteBytes(path, gbk::Encode(text));
}

QByteArray Expected(const char* name) {
    QByteArray bytes = ReadBytes(DataFile(QStringLiteral("excel/") + QString::fromUtf8(name)));
    // The expected files are kept as UTF-8 with LF; the program writes GBK with CR LF.
    QString text = QString::fromUtf8(bytes);
    // Reduces to LF first, so a data file checked out with CR LF gives the same bytes as one with
    // LF and no CR is doubled.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return gbk::Encode(text);
}

// Compares whole files, so key order, untouched entries, encoding and line ends all count. On
// failure the GBK bytes are decoded to make the output readable.
void ExpectSameBytes(const QString& written, const char* expected) {
    const QByteArray got = ReadBytes(written);
    EXPECT_EQ(got, Expected(expected)) << gbk::Decode(got).toStdString();
}

} // namespace

TEST_F(ExcelWindows, ColumnSettingsWriteEveryKeyInOrderAndKeepTheRest) {
    const QString path = dir.file(QStringLiteral("GridColumns.ini"));
    // Column2 is fully configured and Column1 and Column3 are absent. Column9, the Unknown key and
    // the second section match no column passed in, so the expected file also settles what becomes
    // of them.
    WriteIni(path, "; 网格列设置\n"
                   "[DataViewqtxm]\n"
                   "DataViewqtxmColumn2_Order=0\n"
                   "DataViewqtxmColumn2_Caption=名称\n"
                   "DataViewqtxmColumn2_ZBVisibled=1\n"
                   "DataViewqtxmColumn2_Type=2\n"
                   "DataViewqtxmColumn2_Alignment=1\n"
                   "DataViewqtxmColumn2_Alignment_Vert=2\n"
                   "DataViewqtxmColumn2_FlagSave=项目名称\n"
                   "DataViewqtxmColumn9_Order=5\n"
                   "Unknown=保留\n"
                   "DefaultRows=3\n"
                   "[DataViewgchz]\n"
                   "DataViewgchzColumn1_Order=0\n");
    const std::vector<TGridColumnNow> columns = {{QStringLiteral("DataViewqtxmColumn1"), QStringLiteral("序号"), 60},
                                                 {QStringLiteral("DataViewqtxmColumn2"), QStringLiteral("名称"), 120},
                                                 {QStringLiteral("DataViewqtxmColumn3"), QStringLiteral("单位"), 80}};
    TfrmSetColumns w(path, QStringLiteral("DataViewqtxm"), columns, 22);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("网格列设置"));
    EXPECT_EQ(w.size(), QSize(870, 640));
    QTableWidget* g = w.DataViewClinet;
    ASSERT_EQ(g->rowCount(), 3);
    // Gives the box in a cell as it is now. Looking it up on each use keeps the checks right after
    // rows have moved.
    const auto combo = [&](int row, int column) { return qobject_cast<QComboBox*>(g->cellWidget(row, column)); };
    // Never configured: boxes off, the first entries, no field.
    EXPECT_EQ(g->item(0, 2)->checkState(), Qt::Unchecked);
    // Column1 has no keys in the file, so its row shows the defaults.
    EXPECT_EQ(combo(0, 6)->currentText(), QStringLiteral("0-字符型"));
    EXPECT_EQ(combo(0, 8)->currentText(), QStringLiteral("左对齐"));
    EXPECT_EQ(combo(0, 9)->currentText(), QStringLiteral("上对齐"));
    EXPECT_EQ(combo(0, 10)->currentText(), QString());
    EXPECT_EQ(combo(0, 10)->count(), 12); // the empty entry and the eleven fields of 其他项目
    // Configured.
    EXPECT_EQ(g->item(1, 2)->checkState(), Qt::Checked);
    // The boxes show the stored numbers as entries: _Type=2 gives 2-浮点型, _Alignment=1 gives 右对齐
    // and _Alignment_Vert=2 gives 居中.
    EXPECT_EQ(combo(1, 6)->currentText(), QStringLiteral("2-浮点型"));
    EXPECT_EQ(combo(1, 8)->currentText(), QStringLiteral("右对齐"));
    EXPECT_EQ(combo(1, 9)->currentText(), QStringLiteral("居中"));
    EXPECT_EQ(combo(1, 10)->currentText(), QStringLiteral("项目名称"));
    EXPECT_EQ(w.SEDefaultRow->value(), 3);
    // The file has no row height, so the 22 passed to the constructor is shown, while the 3 above
    // comes from DefaultRows.
    EXPECT_EQ(w.SERowHeight->value(), 22);

    // 名称 moves to the top, 序号 gets the 类型 cleared and a caption, 单位 is shown in the bid role.
    g->setCurrentCell(1, 1);
    // Swaps the focused row with the one above and keeps the focus on it. From here on row 0 is 名称
    // and row 1 is 序号, and the edits below use these new positions.
    w.btnBtnPrior->click();
    EXPECT_EQ(g->item(0, 0)->text(), QStringLiteral("DataViewqtxmColumn2"));
    EXPECT_EQ(g->currentRow(), 0);
    combo(1, 6)->setEditText(QString());
    g->item(1, 1)->setText(QStringLiteral("编号"));
    g->item(2, 4)->setCheckState(Qt::Checked);
    combo(2, 10)->setCurrentText(QStringLiteral("单位"));
    w.SEDetailDefaultRows->setValue(7);
    w.btnBtnOK->click();
    ExpectSameBytes(path, "expected_GridColumns.ini");
}

TEST_F(ExcelWindows, ColumnSettingsOfTheFocusedGridAreAppliedAtOnce) {
    Open(true);
    window->show();
    // The grid sits on nested pages. Both tab widgets must be turned to it, because a widget on a
    // hidden page cannot take the keyboard focus.
    for (QTabWidget* pc : window->findChildren<QTabWidget*>())
        for (int i = 0; i < pc->count(); ++i)
            if (pc->widget(i)->objectName() == QStringLiteral("CxTSfbfx") ||
                pc->widget(i)->objectName() == QStringLiteral("CxTSfbfxjzgc"))
                pc->setCurrentIndex(i);
    QApplication::processEvents();
    Jz()->Grid()->setFocus();
    QApplication::processEvents();
    const QString grid = FocusedGridName(*window);
    ASSERT_EQ(grid, QStringLiteral("DataViewJZGC"));
    // Snapshot for the comparison after Cancel.
    const QByteArray before = ReadBytes(home + QStringLiteral("GridColumns.ini"));
    AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmSetColumns*>(w);
        ASSERT_NE(d, nullptr);
        d->btnBtnCancel->click();
    });
    // Runs the window modally and reports whether the settings were accepted. Each call needs an
    // answer of its own, as AnswerNextModal serves one window.
    EXPECT_FALSE(EditGridColumns(*window, grid, window.get()));
    EXPECT_EQ(ReadBytes(home + QStringLiteral("GridColumns.ini")), before); // cancel writes nothing
    AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmSetColumns*>(w);
        ASSERT_NE(d, nullptr);
        // Row 1 is the grid's second column and cell 1 its caption, which is why Columns()[1] is
        // checked afterwards.
        d->DataViewClinet->item(1, 1)->setText(QStringLiteral("清单编码"));
        d->btnBtnOK->click();
    });
    ASSERT_TRUE(EditGridColumns(*window, grid, window.get()));
    // Both the binding and the header must show the new caption without the project window being
    // rebuilt.
    EXPECT_EQ(Jz()->Columns()[1].caption, QStringLiteral("清单编码"));
    EXPECT_EQ(Jz()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("清单编码"));
    // No answer is armed here, so an unknown grid name must return false without opening a window.
    EXPECT_FALSE(EditGridColumns(*window, QStringLiteral("DataViewNone"), window.get()));
}

TEST_F(ExcelWindows, MenuSettingsWriteTheFourSectionsAndTheCaptions) {
    const QString path = dir.file(QStringLiteral("MenuSet.ini"));
    WriteIni(path, "[Zb_initialize]\n"
                   "TbxNewVisible=1\n"
                   "TbxNewEnabled=1\n"
                   "Other=保留\n"
                   "[_Caption]\n"
                   "TbxNewCaption=新建工程\n");
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("文件"));
    file->menuAction()->setObjectName(QStringLiteral("TbxSubFile"));
    file->addAction(QStringLiteral("新建"))->setObjectName(QStringLiteral("TbxNew"));
    // Separators are given names as well, so being left out of the list cannot be put down to a
    // missing name.
    file->addSeparator()->setObjectName(QStringLiteral("TbxSepInner"));
    QMenu* sub = file->addMenu(QStringLiteral("报表"));
    sub->menuAction()->setObjectName(QStringLiteral("TbxSubReport"));
    sub->addAction(QStringLiteral("封面"))->setObjectName(QStringLiteral("TbxCover"));
    bar.addSeparator()->setObjectName(QStringLiteral("TbxSepTop"));
    QToolBar toolbar;
    toolbar.addAction(QStringLiteral("打开"))->setObjectName(QStringLiteral("TspOpen"));
    toolbar.addSeparator()->setObjectName(QStringLiteral("TspSep"));

    TfrmMenu w(path, &bar, &toolbar);
    EXPECT_EQ(w.size(), QSize(738, 448));
    const std::vector<TMenuSettingRow> rows = w.Rows();
    QStringList names;
    for (const auto& r : rows)
        names << r.name + QLatin1Char(':') + r.caption;
    // Depth-first through the menu bar, then the toolbar. Separators inside a menu or the toolbar
    // are left out, while the one directly on the bar is listed with an empty caption. Captions
    // come from the actions: TbxNew shows 新建 although the file says 新建工程.
    EXPECT_EQ(names, (QStringList{QStringLiteral("TbxSubFile:文件"), QStringLiteral("TbxNew:新建"),
                                  QStringLiteral("TbxSubReport:报表"), QStringLiteral("TbxCover:封面"),
                                  QStringLiteral("TbxSepTop:"), QStringLiteral("TspOpen:打开")}));
    // Both flags are 1 in [Zb_initialize]. A flag without a key counts as off, unlike in the tab
    // settings, where a missing key means on.
    EXPECT_TRUE(rows[1].flags[0] && rows[1].flags[1]);
    EXPECT_FALSE(rows[1].flags[2] || rows[3].flags[0]);
    // Depth counts from 0: TbxSubFile is 0, TbxSubReport 1 and TbxCover 2.
    EXPECT_EQ(rows[3].depth, 2);

    QTreeWidget* t = w.DataViewSetMenu;
    QTreeWidgetItem* newItem = t->topLevelItem(0)->child(0);
    newItem->setText(1, QStringLiteral("新建项目"));
    // The top-level items are TbxSubFile, TbxSepTop and TspOpen, so index 2 is the toolbar's
    // command.
    t->topLevelItem(2)->setCheckState(8, Qt::Checked); // 打开: 投标（新建）可见
    w.btnOK->click();
    ExpectSameBytes(path, "expected_MenuSet.ini");
}

TEST_F(ExcelWindows, TabSettingsWriteFourteenFlagsForEverySheetAndReapply) {
    {
        const QString path = dir.file(QStringLiteral("Config.ini"));
        WriteIni(path, "[Set]\n"
                       "Keep=1\n"
                       "[TabCaption]\n"
                       "SheetB=乙表\n"
                       "[ZbAdd]\n"
                       "SheetB=0\n");
        QTabWidget pages;
        auto* a = new QWidget;
        a->setObjectName(QStringLiteral("SheetA"));
        // A tab widget inside a page, to show that nested sheets are listed beneath the sheet
        // holding them.
        auto* inner = new QTabWidget(a);
        auto* a1 = new QWidget;
        a1->setObjectName(QStringLiteral("SheetA1"));
        inner->addTab(a1, QStringLiteral("甲一"));
        pages.addTab(a, QStringLiteral("甲"));
        auto* b = new QWidget;
        b->setObjectName(QStringLiteral("SheetB"));
        pages.addTab(b, QStringLiteral("乙表"));
        TfrmSetTabSheet w(path, &pages);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("插页设置"));
        const auto rows = w.Rows();
        // A root row for the page control itself, then SheetA, the nested SheetA1 and SheetB. With
        // the root at depth 0, SheetA1 is at depth 2.
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].name, QStringLiteral("TcxPageControl"));
        EXPECT_EQ(rows[0].caption, QStringLiteral("工程项目"));
        EXPECT_EQ(rows[2].name, QStringLiteral("SheetA1"));
        EXPECT_EQ(rows[2].depth, 2);
        for (bool f : rows[1].flags)
            EXPECT_TRUE(f); // no keys: every box ticked
        // SheetB=0 in [ZbAdd] shows up as the third flag of the last row.
        EXPECT_FALSE(rows[3].flags[2]);
        w.DataViewTabSet->topLevelItem(0)->child(0)->setCheckState(3, Qt::Unchecked); // 甲: 投标显示
        w.btnOk->click();
        ExpectSameBytes(path, "expected_Config.ini");
    }
    // Through the project window: a sheet hidden for the tendering role disappears at once.
    Open(true);
    QTabWidget* pages = window->Pages();
    int qtxm = -1;
    // Searched by object name, so the test does not depend on the order of the tabs.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == QStringLiteral("CxTSqtxm"))
            qtxm = i;
    ASSERT_GE(qtxm, 0);
    // The sheet has to be visible beforehand, or its absence afterwards would prove nothing.
    ASSERT_TRUE(pages->isTabVisible(qtxm));
    AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmSetTabSheet*>(w);
        ASSERT_NE(d, nullptr);
        QTreeWidgetItem* root = d->DataViewTabSet->topLevelItem(0);
        // In this tree column 1 holds the object name and column 2 the tendering role's
        // visibility, which is stored under [ZbVisibel].
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(1) == QStringLiteral("CxTSqtxm"))
                root->child(i)->setCheckState(2, Qt::Unchecked);
        d->btnOk->click();
    });
    ASSERT_TRUE(EditTabSettings(*window, window.get()));
    EXPECT_FALSE(pages->isTabVisible(qtxm));
    const TIniFile config(home + QStringLiteral("Config.ini"));
    // Each default is the opposite of the expected value, so a key that was not written fails the
    // check. The second key belongs to the untouched root row, which must be written as well.
    EXPECT_FALSE(config.ReadBool(QStringLiteral("ZbVisibel"), QStringLiteral("CxTSqtxm"), true));
    EXPECT_TRUE(config.ReadBool(QStringLiteral("ZbAdd"), QStringLiteral("TcxPageControl"), false));
}

TEST_F(ExcelWindows, TheMainWindowsMenuSettingsCommandOpensTheWindowAndReappliesTheFile) {
    const QString shipped = QStringLiteral(RUVO_TEST_DATA "/../../programfolder/");
    // QFile::copy does not overwrite, so a file already in the program folder stays as it is.
    for (const char* f : {"MenuSet.ini", "Config.ini", "Setting.ini"})
        QFile::copy(shipped + QString::fromLatin1(f), home + QString::fromLatin1(f));
    QDir().mkpath(home + QStringLiteral("我的工程/Temp"));
    TStartup startup;
    startup.setInfo.IsTender = true;
    // Read from the program folder, so this has to come after the copying.
    startup.switches = LoadSwitches(home);
    TfrmMain main(startup, ui, dialogs);
    QAction* item = main.Item(QStringLiteral("TbxMeunSet"));
    ASSERT_NE(item, nullptr);
    // Fetched before the settings are changed. The same action is checked afterwards, so the new
    // caption must reach the existing menu item.
    QAction* open = main.Item(QStringLiteral("TbxOpen"));
    bool shown = false;
    AnswerNextModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmMenu*>(w);
        ASSERT_NE(d, nullptr);
        shown = true;
        // Column 0 holds the object names. The search has to be recursive to reach commands below
        // the top-level menus.
        const auto items = d->DataViewSetMenu->findItems(QStringLiteral("TbxOpen"), Qt::MatchExactly | Qt::MatchRecursive, 0);
        ASSERT_EQ(items.size(), 1);
        items[0]->setText(1, QStringLiteral("打开工程"));
        d->btnOK->click();
    });
    // Blocks until the answer above has pressed OK.
    item->trigger();
    EXPECT_TRUE(shown);
    // The notice for commands without a function must not appear, which shows that this command is
    // connected to its window.
    EXPECT_FALSE(ui.messages.contains(QStringLiteral("本程序中尚未提供此功能。")));
    EXPECT_EQ(open->text(), QStringLiteral("打开工程"));
    // The caption is stored under the action's name with Caption appended. The empty default makes
    // a missing key fail.
    EXPECT_EQ(TIniFile(home + QStringLiteral("MenuSet.ini")).ReadString(QStringLiteral("_Caption"),
                                                                         QStringLiteral("TbxOpenCaption"), QString()),
              QStringLiteral("打开工程"));
}
