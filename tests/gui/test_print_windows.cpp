// The print window and the report designer on a real project session and the shipped templates:
// the lists per tree node in report-number order, select all/none/invert, preview and print read back
// from real PDF files, the watermark swatch, and the designer's live preview, atomic save and refusal
// of a template that does not parse.

#include "bid_document_catalogue.h"
#include "data_control.h"
#include "print_report_window.h"
#include "program_folder.h"
#include "project_session.h"
#include "report_designer.h"
#include "report_windows.h"
#include "support.h"
#include "test_dialog_support.h"
#include "window_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTabWidget>
#include <QTreeWidget>

#include <unistd.h>

using namespace ruvo;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList Checked(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

// The program's report windows with the viewer and the printer replaced by files read back at once.
class RecordingWindows : public IReportWindows {
public:
    explicit RecordingWindows(const QString& printFile) : printFile_(printFile) {
        real.SetPdfViewer([this](const QString& pdf) {
            shownPaths << pdf;
            shown << ruvo::test::PageTexts(pdf).join(u'\n');
        });
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printFile_);
        real.SetPrinterForTests(std::move(printer));
    }
    void Preview(TReportBase& report) override {
        events << S("preview ") + QFileInfo(report.TemplatePath()).fileName();
        real.Preview(report);
    }
    void Design(TReportBase& report, const TReportMaker& remake) override {
        events << S("design ") + QFileInfo(report.TemplatePath()).fileName();
        real.Design(report, remake);
    }
    void ShowPdf(const QString& pdfPath) override { real.ShowPdf(pdfPath); }
    bool Print(const TLaidOutReport& report, bool askPrinter) override {
        events << (askPrinter ? S("print dialog") : S("print"));
        if (askPrinter && cancelPrint)
            return false;
        const bool printed = real.Print(report, askPrinter);
        this->printed << ruvo::test::PageTexts(printFile_).join(u'\n');
        return printed;
    }

    TReportWindows real;
    QStringList events;
    QStringList shown;
    QStringList shownPaths;
    QStringList printed;
    bool cancelPrint = false;

private:
    QString printFile_;
};

// The designer's finished renders (pages, error) as they arrive.
struct Renders {
    explicit Renders(TfrmReportDesigner& d) {
        QObject::connect(&d, &TfrmReportDesigner::previewFinished,
                         [this](int pages, const QString& error) { got.emplace_back(pages, error); });
    }
    // Waits for one more render than `seen`, letting the window's timers and worker run.
    bool wait(int ms) {
        const std::size_t seen = got.size();
        QElapsedTimer t;
        t.start();
        while (got.size() == seen && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return got.size() > seen;
    }
    std::vector<std::pair<int, QString>> got;
};

// A one-page PDF with a line of text, standing for an other-specialty project's file.
void MakePdf(const QString& path, const QString& text) {
    QPdfWriter writer(path);
    QPainter painter(&writer);
    QFont font(S("AR PL UMing CN"));
    font.setPointSize(14);
    painter.setFont(font);
    painter.drawText(QPointF(200, 400), text);
}

class PrintWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::WindowTestApplication(); }
    void SetUp() override {
        home = dir.path() + u'/';
        ruvo::test::CopyShippedProgramFolder(dir.path());
        ruvo::test::PrepareWindowProgramFolder(home);
        SetProgramFolderForTests(home);
    }
    void TearDown() override {
        TDataControl::SetCustomisation(false);
        SetProgramWatermarkColor(QColor(128, 128, 128));
        SetProgramFolderForTests({});
    }

    // A project of two single projects, 主坝 and 泵站, each with its own bill item.
    void Open(bool isTender, const TSwitches& switches = {}) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.switches = switches;
        ctx.ui = &ui;
        session = std::make_unique<TProjectSession>(ctx);
        ASSERT_TRUE(session->OpenProjectWindow(S("p")));
        session->SingleProjects()[0]->SetName(S("主坝"));
        ASSERT_TRUE(session->NewSingleProject(S("泵站")));
        const char* items[] = {"主坝土方开挖", "泵房混凝土浇筑"};
        for (int s = 0; s < 2; ++s) {
            TDataList& jz = *session->SingleProjects()[std::size_t(s)]->DataBase().List(TableId::JZGC);
            TDataItem& row = *jz.Items(jz.Add());
            row.SetText(row.FieldNamed("类别"), S("9"));
            row.SetText(row.FieldNamed("项目名称"), S(items[s]));
            row.SetFlagLock(15);
        }
        TDataList& jbxx = session->ProjectData().JBXX();
        TDataItem& name = *jbxx.Items(jbxx.Add());
        name.SetText(name.FieldNamed("项目名称"), S("工程名称"));
        name.SetText(name.FieldNamed("内容"), S("青山水库"));
        session->SwitchSingleProject(0);
    }

    std::unique_ptr<TPrintReport> Window(int generated = 0) {
        auto w = std::make_unique<TPrintReport>(*session, generated, windows, ui);
        return w;
    }

    QTreeWidgetItem* Root(TPrintReport& w) { return w.VirTree->topLevelItem(0); }

    ScratchDir dir;
    ScratchDir out;
    QString home;
    TScriptedInteraction ui;
    std::unique_ptr<TProjectSession> session;
    RecordingWindows windows{out.file(S("printed.pdf"))};
};

} // namespace

TEST_F(PrintWindows, TenderListsAreSortedByNumberAndFollowTheTree) {
    Open(true);
    auto w = Window();
    EXPECT_EQ(w->windowTitle(), S("批量打印设置"));
    EXPECT_TRUE(w->cxpgcntrl1->isTabVisible(0));
    EXPECT_EQ(w->cxpgcntrl1->currentIndex(), 0);
    EXPECT_FALSE(w->btnPrint->isHidden());

    // The full tender list in number order: 2-1 … 2-9, 2-10 …, never 2-1, 2-10, 2-11, 2-12, 2-2.
    const QStringList tender = w->TenderReports();
    ASSERT_GE(tender.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(tender[i].startsWith(QStringLiteral("表2-%1 ").arg(i + 1))) << tender[i].toStdString();
    EXPECT_EQ(w->BidReports(), ReportNamesIn(home + S("投标报表")));

    // Opened on the session's single project: its forms, every one checked.
    ASSERT_EQ(w->VirTree->currentItem(), Root(*w)->child(0));
    EXPECT_EQ(Root(*w)->text(0), S("青山水库"));
    EXPECT_EQ(Root(*w)->child(1)->text(0), S("泵站"));
    EXPECT_EQ(Items(w->CheckListBox1), tender.mid(1));
    EXPECT_EQ(Checked(w->CheckListBox1), tender.mid(1));
    EXPECT_EQ(Items(w->CheckListBox2), NodeReports(w->BidReports(), TReportNode::SingleProject, true));

    // The project node: the cover alone; the bid list the forms up to 2.
    w->VirTree->setCurrentItem(Root(*w));
    EXPECT_EQ(Items(w->CheckListBox1), QStringList{S("表2-1 封面")});
    EXPECT_EQ(Items(w->CheckListBox2), (QStringList{S("表3-0 投标函及附录"), S("表3-1 封面"), S("表3-2 投标总价")}));
    EXPECT_EQ(w->CurrentIndex(), 0);
    // The focused node bold and blue, the others black; the project node always bold.
    EXPECT_TRUE(Root(*w)->font(0).bold());
    EXPECT_EQ(Root(*w)->foreground(0).color(), QColor(Qt::blue));
    EXPECT_FALSE(Root(*w)->child(0)->font(0).bold());

    // Another single project becomes the current one.
    w->VirTree->setCurrentItem(Root(*w)->child(1));
    EXPECT_EQ(w->CurrentIndex(), 1);
    EXPECT_EQ(Items(w->CheckListBox1), tender.mid(1));
    EXPECT_EQ(Root(*w)->child(1)->foreground(0).color(), QColor(Qt::blue));
    EXPECT_EQ(Root(*w)->child(1)->font(0).pointSize(), 13);

    // A right click on empty space clears the focus; in this role the lists stay.
    w->resize(545, 373);
    w->show();
    QCoreApplication::processEvents();
    const QPoint empty(10, w->VirTree->viewport()->height() - 5);
    QMouseEvent press(QEvent::MouseButtonPress, empty, w->VirTree->viewport()->mapToGlobal(empty), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->VirTree->viewport(), &press);
    EXPECT_EQ(w->VirTree->currentItem(), nullptr);
    EXPECT_EQ(Items(w->CheckListBox1), tender.mid(1));

    // A picture of the window on a single project, for a person to look at.
    w->VirTree->setCurrentItem(Root(*w)->child(0));
    QCoreApplication::processEvents();
    w->grab().save(S("/tmp/ruvo-print-window.png"));
}

TEST_F(PrintWindows, BidRoleListsTheOtherSpecialtyItemWhenNoNodeHasTheFocus) {
    TSwitches sw;
    sw.CanPrintReport = false;
    Open(false, sw);
    // An other-specialty project with its file in the working folder.
    TDataList& rows = session->ProjectData().QTZYXM();
    TDataItem& row = *rows.Items(rows.Add());
    row.SetText(row.FieldNamed("名称"), S("输电线路"));
    row.SetText(row.FieldNamed("文件名"), S("线路.pdf"));
    QDir().mkpath(session->WorkingFolder());
    MakePdf(session->WorkingFolder() + S("线路.pdf"), S("输电线路组价明细"));

    auto w = Window();
    EXPECT_FALSE(w->cxpgcntrl1->isTabVisible(0));
    EXPECT_EQ(w->cxpgcntrl1->currentIndex(), 1);
    EXPECT_TRUE(w->btnPrint->isHidden()) << "CanPrintReport off";
    EXPECT_TRUE(w->BidReports().contains(kOtherSpecialtyReport));
    EXPECT_FALSE(Items(w->CheckListBox2).contains(kOtherSpecialtyReport));

    w->VirTree->setCurrentItem(nullptr);
    EXPECT_EQ(Items(w->CheckListBox2), QStringList{kOtherSpecialtyReport});
    EXPECT_EQ(Checked(w->CheckListBox2), QStringList{kOtherSpecialtyReport});

    // Its preview is the merged other-specialty PDF in the viewer.
    w->CheckListBox2->setCurrentRow(0);
    w->btnPreviewClick();
    ASSERT_EQ(windows.shown.size(), 1) << ui.messages.join(u'\n').toStdString();
    EXPECT_TRUE(windows.shown[0].contains(S("输电线路组价明细")));
    EXPECT_EQ(QFileInfo(windows.shownPaths[0]).fileName(), S("OtherPrj.PDF"));

    // Printing in this role waits for a generated bid file.
    w->btnPrintClick();
    EXPECT_EQ(ui.messages.last(), S("请先生成投标标书再打印"));
    EXPECT_TRUE(windows.printed.isEmpty());
}

TEST_F(PrintWindows, SelectAllNoneAndInvertActOnTheActiveList) {
    Open(true);
    auto w = Window();
    QListWidget* tender = w->CheckListBox1;
    const QStringList all = Items(tender);
    ASSERT_GE(all.size(), 4);
    tender->item(0)->setCheckState(Qt::Unchecked);
    tender->item(2)->setCheckState(Qt::Unchecked);
    QStringList inverted{all[0], all[2]};
    w->N3->trigger();
    EXPECT_EQ(Checked(tender), inverted);
    w->N2->trigger();
    EXPECT_TRUE(Checked(tender).isEmpty());
    EXPECT_EQ(Checked(w->CheckListBox2), Items(w->CheckListBox2)) << "the hidden tab's list is left alone";
    w->N1->trigger();
    EXPECT_EQ(Checked(tender), all);

    // On the bid tab the menu acts on the bid list.
    w->cxpgcntrl1->setCurrentIndex(1);
    w->N2->trigger();
    EXPECT_TRUE(Checked(w->CheckListBox2).isEmpty());
    EXPECT_EQ(Checked(tender), all);
    w->N3->trigger();
    EXPECT_EQ(Checked(w->CheckListBox2), Items(w->CheckListBox2));
}

TEST_F(PrintWindows, PreviewShowsTheSelectedReportOfTheSelectedSingleProject) {
    Open(true);
    auto w = Window();
    w->btnPreviewClick();
    EXPECT_EQ(ui.messages.last(), S("请选择需要预览的报表"));
    EXPECT_TRUE(windows.shown.isEmpty());

    const QString form = S("表2-5 建筑工程分类分项工程量清单");
    auto preview = [&] {
        const int row = Items(w->CheckListBox1).indexOf(form);
        ASSERT_GE(row, 0);
        w->CheckListBox1->setCurrentRow(row);
        w->btnPreviewClick();
        EXPECT_TRUE(w->btnPreView->isEnabled());
    };
    preview();
    ASSERT_EQ(windows.shown.size(), 1) << ui.messages.join(u'\n').toStdString();
    EXPECT_TRUE(windows.shown[0].contains(S("主坝土方开挖"))) << windows.shown[0].toStdString();
    EXPECT_FALSE(windows.shown[0].contains(S("泵房混凝土浇筑")));

    w->VirTree->setCurrentItem(Root(*w)->child(1));
    preview();
    ASSERT_EQ(windows.shown.size(), 2);
    EXPECT_TRUE(windows.shown[1].contains(S("泵房混凝土浇筑")));
    EXPECT_FALSE(windows.shown[1].contains(S("主坝土方开挖")));

}

TEST_F(PrintWindows, WithShowReportPdfThePreviewIsTheRunsFirstNumberedFile) {
    TSwitches sw;
    sw.ShowReportPDF = true;
    Open(true, sw);
    auto w = Window();
    const int row = Items(w->CheckListBox1).indexOf(S("表2-5 建筑工程分类分项工程量清单"));
    ASSERT_GE(row, 0);
    w->CheckListBox1->setCurrentRow(row);
    for (int run = 0; run < 2; ++run)
        w->btnPreviewClick();
    ASSERT_EQ(windows.shown.size(), 2) << ui.messages.join(u'\n').toStdString();
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(QFileInfo(windows.shownPaths[run]).fileName(), S("1.pdf"));
        EXPECT_TRUE(windows.shown[run].contains(S("主坝土方开挖")));
        // Gone once the viewer closed.
        EXPECT_FALSE(QFileInfo::exists(windows.shownPaths[run]));
    }
}

TEST_F(PrintWindows, PrintAsksForThePrinterWithTheFirstReportOnlyAndPrintsTheCheckedInOrder) {
    Open(true);
    auto w = Window();
    w->N2->trigger();
    w->btnPrintClick();
    EXPECT_EQ(ui.messages.last(), S("当前没有报表被选中，请选择需要打印的报表！"));
    EXPECT_TRUE(windows.events.isEmpty());

    // The first item unchecked: the dialog still comes with the first report printed.
    const QStringList all = Items(w->CheckListBox1);
    const int first = int(all.indexOf(S("表2-5 建筑工程分类分项工程量清单")));
    const int second = int(all.indexOf(S("表2-9 其他项目清单")));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    w->CheckListBox1->item(second)->setCheckState(Qt::Checked);
    w->CheckListBox1->item(first)->setCheckState(Qt::Checked);
    w->btnPrintClick();
    EXPECT_EQ(windows.events, (QStringList{S("print dialog"), S("print")})) << ui.messages.join(u'\n').toStdString();
    ASSERT_EQ(windows.printed.size(), 2);
    EXPECT_TRUE(windows.printed[0].contains(S("主坝土方开挖")));
    EXPECT_TRUE(windows.printed[1].contains(S("其他项目")));
    EXPECT_FALSE(windows.printed[1].contains(S("主坝土方开挖")));
    EXPECT_TRUE(w->btnPrint->isEnabled());

    // Cancelling the dialog prints nothing more.
    windows.events.clear();
    windows.cancelPrint = true;
    w->btnPrintClick();
    EXPECT_EQ(windows.events, QStringList{S("print dialog")});
    EXPECT_EQ(windows.printed.size(), 2);
}

TEST_F(PrintWindows, TheSwatchSetsTheWatermarkColourForTheRun) {
    Open(true);
    auto w = Window();
    EXPECT_EQ(w->PrintColor->palette().color(QPalette::Window), QColor(128, 128, 128));
    QColor offered;
    w->chooseColor = [&](const QColor& now) {
        offered = now;
        return QColor(200, 30, 30);
    };
    w->PrintColorMouseUp();
    EXPECT_EQ(offered, QColor(128, 128, 128));
    EXPECT_EQ(ProgramWatermarkColor(), QColor(200, 30, 30));
    EXPECT_EQ(w->PrintColor->palette().color(QPalette::Window), QColor(200, 30, 30));
    // Kept for the run: the next window and the reports' options start with it.
    auto next = Window();
    EXPECT_EQ(next->PrintColor->palette().color(QPalette::Window), QColor(200, 30, 30));
    EXPECT_EQ(TReportRunOptions{}.watermarkColor, QColor(200, 30, 30));
    // A cancelled dialog changes nothing.
    next->chooseColor = [](const QColor&) { return QColor(); };
    next->PrintColorMouseUp();
    EXPECT_EQ(ProgramWatermarkColor(), QColor(200, 30, 30));
}

TEST_F(PrintWindows, TheCheckReportPreviewsItsTemplateWhenThereIsOne) {
    Open(true);
    auto w = Window();
    w->PreviewCheckReport();
    EXPECT_EQ(windows.events, QStringList{S("preview 符合性检查报表.fr3")}) << ui.messages.join(u'\n').toStdString();
    ASSERT_EQ(windows.shown.size(), 1) << ui.messages.join(u'\n').toStdString();
    QFile::remove(home + S("检查报表/符合性检查报表.fr3"));
    w->PreviewCheckReport();
    EXPECT_EQ(windows.events.size(), 1);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(PrintWindows, TheCustomisationStateOpensTheDesignerOnTheTemplate) {
    Open(true);
    TDataControl::SetCustomisation(true);
    auto w = Window();
    QString opened;
    ruvo::test::AnswerNextModal([&](QWidget* modal) {
        if (auto* designer = qobject_cast<TfrmReportDesigner*>(modal))
            opened = designer->windowTitle() + u'|' + designer->memTemplate->toPlainText().left(200);
        modal->close();
    });
    w->RunTenderReport(S("表2-1 封面"), TReportMode::Preview, -1);
    EXPECT_EQ(windows.events, QStringList{S("design 表2-1 封面.fr3")});
    EXPECT_TRUE(opened.startsWith(S("报表设计 - 表2-1 封面.fr3|"))) << opened.toStdString();
    EXPECT_TRUE(opened.contains(S("TfrxReport")));
    EXPECT_TRUE(windows.shown.isEmpty());
}

// The designer on a form of its own: live preview after a pause, atomic save, refusal with line and column.
TEST_F(PrintWindows, DesignerPreviewsEditsSavesAtomicallyAndRefusesBrokenTemplates) {
    Open(true);
    const QString folder = home + S("招标报表/");
    const QString path = folder + S("表2-5 建筑工程分类分项工程量清单.fr3");
    const QString text = S(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxReportTitle Name="ReportTitle1" Top="10" Height="40" Width="718">
<TfrxMemoView Name="Title" Left="0" Top="0" Width="718" Height="24" Text="标题甲 [BDMC]" Font.Name="宋体" Font.Height="-16"/>
</TfrxReportTitle>
<TfrxMasterData Name="MasterData1" Top="80" Height="22" Width="718" DataSet="frxDataset" DataSetName="Dataset">
<TfrxMemoView Name="Cell" Left="0" Top="0" Width="718" Height="22" Text="[Dataset.&quot;名称&quot;]" Font.Name="宋体" Font.Height="-13"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>
)");
    WriteBytes(path, text.toUtf8());
    TReportRunOptions options;
    options.role = TReportRole::Tender;
    TSPrjData& sprj = *session->SingleProjects()[0];
    const TReportMaker make = [&] {
        std::unique_ptr<TReportBase> r = CreateTemplateReport(path, options);
        r->SetTables(&sprj.DataBase());
        r->SetProject(&session->ProjectData());
        r->SetSectionName(sprj.Name());
        return r;
    };

    TfrmReportDesigner designer(path, make, ui);
    designer.resize(1280, 800);
    designer.show();
    Renders rendered(designer);
    ASSERT_TRUE(rendered.wait(20000));
    ASSERT_GT(rendered.got.back().first, 0) << rendered.got.back().second.toStdString();
    QString shown = ruvo::test::PageTexts(designer.PreviewPdf()).join(u'\n');
    EXPECT_TRUE(shown.contains(S("标题甲 主坝"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(S("主坝土方开挖")));
    EXPECT_FALSE(designer.Modified());

    // An edit re-renders once typing pauses; the file stays as it was until saved.
    QString edited = text;
    edited.replace(S("标题甲"), S("标题乙"));
    designer.memTemplate->setPlainText(edited);
    EXPECT_TRUE(designer.Modified());
    ASSERT_TRUE(rendered.wait(20000));
    shown = ruvo::test::PageTexts(designer.PreviewPdf()).join(u'\n');
    EXPECT_TRUE(shown.contains(S("标题乙 主坝"))) << shown.toStdString();
    EXPECT_EQ(ruvo::test::ReadBytes(path), text.toUtf8());
    // A picture of the designer with its preview, for a person to look at.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    designer.grab().save(S("/tmp/ruvo-report-designer.png"));

    // Saving writes a new file and renames it over the template: a second name of the old file
    // keeps the old text, and nothing is left beside it.
    const QString oldName = out.file(S("old.fr3"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(oldName).constData()), 0);
    ASSERT_TRUE(designer.Save()) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(ruvo::test::ReadBytes(path), edited.toUtf8());
    EXPECT_EQ(ruvo::test::ReadBytes(oldName), text.toUtf8());
    EXPECT_FALSE(designer.Modified());
    const QStringList beside = QDir(folder).entryList({S("*建筑工程*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(beside, (QStringList{S("表2-5 建筑工程分类分项工程量清单.fr3"), S("表2-5 建筑工程分类分项工程量清单.rrd")}));

    // A template that does not parse: refused with its line and column, the file untouched.
    QString broken = edited;
    broken.replace(S(R"(Name="Cell")"), S(R"(Name="Cell)"));
    const int brokenLine = int(broken.left(broken.indexOf(S(R"(Name="Cell)"))).count(u'\n')) + 1;
    designer.memTemplate->setPlainText(broken);
    ui.messages.clear();
    EXPECT_FALSE(designer.Save());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(S("报表模板“表2-5 建筑工程分类分项工程量清单.fr3”有错误，未保存：第 %1 行第 ").arg(brokenLine)))
        << ui.messages[0].toStdString();
    EXPECT_EQ(ruvo::test::ReadBytes(path), edited.toUtf8());
    EXPECT_EQ(designer.memTemplate->textCursor().blockNumber() + 1, brokenLine);
    // The preview says where, and keeps the last good pages.
    ASSERT_TRUE(rendered.wait(20000));
    EXPECT_EQ(rendered.got.back().first, 0);
    EXPECT_TRUE(designer.lblStatus->text().startsWith(S("第 %1 行第 ").arg(brokenLine))) << designer.lblStatus->text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(designer.PreviewPdf()));
    designer.grab().save(S("/tmp/ruvo-report-designer-error.png"));

    // Closing with the broken text unsaved: 否 leaves the file as saved.
    ui.answer = TButton::No;
    designer.close();
    EXPECT_EQ(ruvo::test::ReadBytes(path), edited.toUtf8());
}
