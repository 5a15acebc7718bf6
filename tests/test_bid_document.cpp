// The document PDF: report lists and their order, merging with the outline, the watermark, and the
// assembly of a whole document, checked with qpdf and poppler as a reader of the file would.

#include "bid_document.h"
#include "bid_document_pdf.h"
#include "guid.h"
#include "report_renderer.h"
#include "rv_xml_database.h"
#include "sprj_data.h"
#include "support.h"
#include "user_interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

using ruvo::test::PageTexts;
using ruvo::test::RunTool;
using ruvo::test::Tool;

namespace {

// The function-local static runs the setup once per process, however many tests ask for it, and
// keeps its result until exit.
void EnsureGui() { static const auto app = EnsureReportGuiApplication(); }

// qpdf exits with 0 only when it finds neither errors nor warnings, so a PDF that opens but makes
// qpdf warn fails here as well.
void ExpectQpdfCheck(const QString& pdf) {
    const Tool t = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(t.exitCode, 0) << t.out.toStdString();
}

// The outline as "title@page" lines, children indented by two blanks.
QStringList Outline(const QString& pdf) {
    const Tool t = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), pdf});
    EXPECT_EQ(t.exitCode, 0) << t.out.toStdString();
    QStringList lines;
    // A std::function because the lambda calls itself for the kids of each entry; it captures
    // itself by reference, so it must not outlive this call.
    std::function<void(const QJsonArray&, int)> walk = [&](const QJsonArray& items, int depth) {
        for (const QJsonValue& v : items) {
            const QJsonObject o = v.toObject();
            // The page is counted from 1. An entry without a destination has a null value here,
            // which toInt() turns into 0, so it shows up as "title@0".
            lines << QString(depth * 2, u' ') + o.value(QStringLiteral("title")).toString() + QLatin1Char('@') +
                         QString::number(o.value(QStringLiteral("destpageposfrom1")).toInt());
            walk(o.value(QStringLiteral("kids")).toArray(), depth + 1);
        }
    };
    // Output that is not valid JSON parses to a null document and gives an empty list, so the
    // caller's comparison fails instead of the helper crashing.
    walk(QJsonDocument::fromJson(t.out.toUtf8()).object().value(QStringLiteral("outlines")).toArray(), 0);
    return lines;
}

// A PDF whose pages say "<label> 第i页".
void MakePdf(const QString& path, const QString& label, int pages) {
    // Drawing text on a QPdfWriter needs the font database, which exists only once there is a GUI
    // application.
    EnsureGui();
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi one unit is one point, so the font's pixel size of 14 and the text position below
    // are both in points.
    writer.setResolution(72);
    // Declared after the writer and therefore destroyed before it: the painter's end completes the
    // file, which is whole when the function returns.
    QPainter painter(&writer);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(14);
    painter.setFont(font);
    for (int i = 1; i <= pages; ++i) {
        // The writer starts with a first page already open; a newPage() before it would put a
        // blank page in front and shift every page number the tests expect.
        if (i > 1)
            writer.newPage();
        // The arg() calls are chained, so a label must not contain a marker such as %2, which the
        // second call would replace too.
        painter.drawText(QPointF(40, 60), QStringLiteral("%1 第%2页").arg(label).arg(i));
    }
}

// Diagonal text comes out of pdftotext one character a line: compared without white space.
bool HasDiagonal(const QString& pageText, const QString& text) {
    // The searched text must hold no white space itself, since all of it is removed from the page.
    // A match can also run across the end of an ordinary line.
    QString squeezed = pageText;
    squeezed.remove(QRegularExpression(QStringLiteral("\\s")));
    return squeezed.contains(text);
}

// The whole page is trimmed before it is split, so blank lines above the text do not count as the
// first line; a page without text gives an empty string.
QString FirstLine(const QString& pageText) { return pageText.trimmed().section(u'\n', 0, 0).trimmed(); }

} // namespace

TEST(ReportCatalogue, NumbersOrderAndNodes) {
    // The number is the one after the dash. Since 0 is a real number (表3-0), -1 marks a name that
    // has none, and a blank between dash and digits is accepted.
    const struct {
        const char* name;
        int number;
    } numbers[] = {{"表3-1 封面", 1}, {"表3-10 工程量清单单价组合表", 10}, {"表3-0 投标函及附录", 0},
                   {"表2-12 招标人提供施工设施表", 12}, {"表3-x 其他", -1}, {"封面", -1}, {"表3- 7 空格", 7}};
    for (const auto& c : numbers)
        EXPECT_EQ(ReportNumber(QString::fromUtf8(c.name)), c.number) << c.name;

    ScratchDir dir;
    // The expected list shows the rules: the extension's case is ignored, a .rrd beside a template
    // of the same name adds no second entry, other files are left out, and 10 sorts after 2
    // because numbers are compared, not text. The two forms numbered 13 come as 水 (U+6C34) before
    // 风 (U+98CE), which is code point order and not pinyin order.
    for (const char* f : {"表3-10 十.fr3", "表3-2 二.fr3", "表3-1 一.FR3", "表3-1 一.rrd", "表3-13 风.fr3",
                          "表3-13 水.fr3", "说明.txt"})
        WriteBytes(dir.file(QString::fromUtf8(f)), "x");
    EXPECT_EQ(ReportNamesIn(dir.path()),
              (QStringList{QStringLiteral("表3-1 一"), QStringLiteral("表3-2 二"), QStringLiteral("表3-10 十"),
                           QStringLiteral("表3-13 水"), QStringLiteral("表3-13 风")}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ReportNamesIn(dir.file(QStringLiteral("没有"))).isEmpty());

    // Indexes 0 and 1 (numbers 0 and 2) belong to the root, 2, 3 and 5 (numbers 3, 18 and 21) to
    // each single project, and index 4 to neither: the single project's share is not one
    // contiguous slice.
    const QStringList bid{QStringLiteral("表3-0 甲"), QStringLiteral("表3-2 乙"), QStringLiteral("表3-3 丙"),
                          QStringLiteral("表3-18 丁"), QStringLiteral("表3-19 其他专业项目组价明细"),
                          QStringLiteral("表3-21 戊")};
    EXPECT_EQ(NodeReports(bid, TReportNode::Root, true), bid.mid(0, 2));
    // Forms numbered after the other-specialty item belong to each single project too.
    EXPECT_EQ(NodeReports(bid, TReportNode::SingleProject, true),
              (QStringList{bid[2], bid[3], bid[5]}));
    // Without a focused node a bid lists just its other-specialty item, while a tender, checked
    // below, lists all its forms.
    EXPECT_EQ(NodeReports(bid, TReportNode::NoFocus, true), bid.mid(4, 1));
    // In a tender the root has the cover alone; the filling notes numbered 2 already go with each
    // single project, unlike number 2 of a bid.
    const QStringList tender{QStringLiteral("表2-1 封面"), QStringLiteral("表2-2 填表说明"), QStringLiteral("表2-12 设施")};
    EXPECT_EQ(NodeReports(tender, TReportNode::Root, false), tender.mid(0, 1));
    EXPECT_EQ(NodeReports(tender, TReportNode::SingleProject, false), tender.mid(1));
    EXPECT_EQ(NodeReports(tender, TReportNode::NoFocus, false), tender);
}

TEST(PdfOperations, MergeWritesPagesInOrderWithTwoLevelOutline) {
    ScratchDir dir;
    MakePdf(dir.file(QStringLiteral("a.pdf")), QStringLiteral("封面"), 1);
    MakePdf(dir.file(QStringLiteral("b.pdf")), QStringLiteral("汇总表"), 3);
    MakePdf(dir.file(QStringLiteral("c.pdf")), QStringLiteral("清单"), 2);
    EXPECT_EQ(GetPDFPageCount(dir.file(QStringLiteral("b.pdf"))), 3);

    const QString out = dir.file(QStringLiteral("合并.pdf"));
    // A bookmark is a title, the zero-based index of an input file and its children. Its page is
    // the sum of the earlier files' pages plus one: 清单 has index 2, so 1 + 3 + 1 = page 5. Index 3
    // is one past the three inputs.
    std::vector<TPdfBookmark> outline{{QStringLiteral("封面"), 0, {}},
                                      {QStringLiteral("一号泵站"), 1,
                                       {{QStringLiteral("汇总表"), 1, {}}, {QStringLiteral("清单"), 2, {}}}},
                                      {QStringLiteral("空的单项工程"), 3, {}}};
    MergePDF({dir.file(QStringLiteral("a.pdf")), dir.file(QStringLiteral("b.pdf")), dir.file(QStringLiteral("c.pdf"))},
             out, outline);
    ExpectQpdfCheck(out);
    const QStringList pages = PageTexts(out);
    ASSERT_EQ(pages.size(), 6);
    EXPECT_EQ(FirstLine(pages[0]), QStringLiteral("封面 第1页"));
    // Page indexes 0, 1 to 3 and 4 to 5 come from the files of one, three and two pages, so index
    // 3 is the last page of the second file.
    EXPECT_EQ(FirstLine(pages[3]), QStringLiteral("汇总表 第3页"));
    EXPECT_EQ(FirstLine(pages[5]), QStringLiteral("清单 第2页"));
    // An entry past the last file points at the last page rather than nowhere.
    EXPECT_EQ(Outline(out), (QStringList{QStringLiteral("封面@1"), QStringLiteral("一号泵站@2"), QStringLiteral("  汇总表@2"),
                                         QStringLiteral("  清单@5"), QStringLiteral("空的单项工程@6")}));

    // Merging into one of its own inputs works, and without bookmarks there is no outline.
    MergePDF({out, dir.file(QStringLiteral("a.pdf"))}, out);
    // Six pages of the earlier result plus one. The output is also the first input, so it must be
    // read completely before it is replaced.
    EXPECT_EQ(GetPDFPageCount(out), 7);
}

TEST(PdfOperations, FailuresNameTheFileAndKeepTheOutput) {
    ScratchDir dir;
    MakePdf(dir.file(QStringLiteral("a.pdf")), QStringLiteral("甲"), 1);
    WriteBytes(dir.file(QStringLiteral("坏.pdf")), "%PDF-1.4 not really a pdf");
    const QString out = dir.file(QStringLiteral("out.pdf"));
    // Recognisable old content at the output path, compared after the failed merge to show that
    // nothing was written over it.
    WriteBytes(out, "previous");
    try {
        MergePDF({dir.file(QStringLiteral("a.pdf")), dir.file(QStringLiteral("坏.pdf"))}, out);
        // FAIL() records the failure and returns from the test; it throws nothing, so the handler
        // below cannot swallow it.
        FAIL() << "a broken input was merged";
    } catch (const TPdfError& e) {
        // The error carries the step that failed and names the broken input, so a user with many
        // attachments can tell which one to replace.
        EXPECT_EQ(e.Stage(), TPdfStage::Merge);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("坏.pdf"))) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadBytes(out), QByteArray("previous"));
    EXPECT_THROW(MergePDF({dir.file(QStringLiteral("缺.pdf"))}, out), TPdfError);
    // Merging no files at all is an error, not an empty document.
    EXPECT_THROW(MergePDF({}, out), TPdfError);
    // EXPECT_THROW accepts types derived from the named one too, so this fixes no more than that
    // the failure is some Error.
    EXPECT_THROW(GetPDFPageCount(dir.file(QStringLiteral("坏.pdf"))), Error);
}

TEST(PdfOperations, WatermarkOnEveryPageKeepsTheContent) {
    ScratchDir dir;
    const QString pdf = dir.file(QStringLiteral("其他.pdf"));
    MakePdf(dir.file(QStringLiteral("a.pdf")), QStringLiteral("专业甲"), 2);
    // Pages of two sizes: the stamp is placed on each as it is.
    {
        EnsureGui();
        // The enclosing block ends the painter and then the writer, so the file is complete before
        // MergePDF reads it.
        QPdfWriter writer(dir.file(QStringLiteral("b.pdf")));
        writer.setPageSize(QPageSize(QPageSize::A3));
        writer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter(&writer);
        // This writer keeps its default resolution, so the font is sized in points; a size in
        // pixels would change with the resolution.
        painter.setFont(QFont(QStringLiteral("AR PL UMing CN"), 12));
        painter.drawText(QPointF(200, 200), QStringLiteral("专业乙 横向"));
    }
    MergePDF({dir.file(QStringLiteral("a.pdf")), dir.file(QStringLiteral("b.pdf"))}, pdf);
    AddWatermarkPDF(pdf, QStringLiteral("青山水库"), 20, 80);
    ExpectQpdfCheck(pdf);
    const QStringList pages = PageTexts(pdf);
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(HasDiagonal(pages[i], QStringLiteral("青山水库"))) << i << pages[i].toStdString();
        // The first two pages come from the A4 file and the third from the A3 one; finding their
        // own text shows that the stamp was added to the content and did not replace it.
        EXPECT_TRUE(pages[i].contains(i < 2 ? QStringLiteral("专业甲") : QStringLiteral("专业乙")));
    }
    // Taken after the stamping, so the comparison below shows that a call failing on another path
    // leaves this file alone.
    const QByteArray before = ReadBytes(pdf);
    EXPECT_THROW(AddWatermarkPDF(dir.file(QStringLiteral("缺.pdf")), QStringLiteral("x"), 20, 80), Error);
    EXPECT_EQ(ReadBytes(pdf), before);
}

namespace {

// The least a single project needs from its host: a display name and a working folder, which the
// fixture passes with its trailing slash.
class Host : public ISPrjHost {
public:
    explicit Host(QString folder) : folder_(std::move(folder)) {}
    QString ProjectDisplayName() override { return QStringLiteral("青山水库"); }
    QString WorkingFolder() override { return folder_; }

private:
    QString folder_;
};

// 表3-10 stands before 表3-4 here while the assembled document is expected to have them the other
// way round, so the order must come from the numbers.
const char* const kBidForms[] = {"表3-0 投标函及附录", "表3-1 封面", "表3-2 投标总价", "表3-3 工程量清单计价汇总表",
                                 "表3-10 工程量清单单价组合表", "表3-4 建筑工程分类分项工程量清单计价表"};

// A program folder with the bid forms' templates, a project of two single projects and the explanation
// PDFs; forms are written by a renderer that records what it was asked for.
class Assembly : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGui();
        home = dir.path() + QLatin1Char('/');
        work = home + QStringLiteral("我的工程/");
        QDir().mkpath(work + QStringLiteral("Temp"));
        QDir().mkpath(home + QStringLiteral("投标报表"));
        QDir().mkpath(home + QStringLiteral("招标报表"));
        // The templates are bare root elements: forms are found by file name, and the fixture's
        // renderer checks that the template exists without reading it.
        for (const char* f : kBidForms)
            WriteBytes(home + QStringLiteral("投标报表/") + QString::fromUtf8(f) + QStringLiteral(".fr3"), "<TfrxReport/>");
        for (const char* f : {"表2-1 封面", "表2-4 工程量清单汇总表"})
            WriteBytes(home + QStringLiteral("招标报表/") + QString::fromUtf8(f) + QStringLiteral(".fr3"), "<TfrxReport/>");
        host = std::make_unique<Host>(work + QStringLiteral("Temp/"));
        project = std::make_unique<TRVXmlDataBase>(work + QStringLiteral("Temp/ATemp.xml"));
        // The index argument is evaluated before the push, so the projects get 0 and 1. Each holds
        // a raw pointer to the host.
        for (const char* name : {"一号泵站", "二号泵站"})
            sprjs.push_back(std::make_unique<TSPrjData>(host.get(), true, int(sprjs.size()), QString(),
                                                        QString::fromUtf8(name), QString(), GuidToString(NewGuid())));
        // The page counts of these files (2, 1 and 1) enter the page numbers the tests expect;
        // changing one shifts every later outline entry.
        MakePdf(work + QStringLiteral("投标说明.pdf"), QStringLiteral("投标说明"), 2);
        MakePdf(work + QStringLiteral("招标说明.pdf"), QStringLiteral("招标说明"), 1);
        MakePdf(work + QStringLiteral("投标函附录.pdf"), QStringLiteral("投标函附录"), 1);
    }

    // The context points into the fixture, and the renderer captures it, so neither may be used
    // after the test ends. BZSM and TBHFL keep their defaults; tests that want the extra PDFs set
    // them.
    TBidDocumentContext Context(bool isTender) {
        TBidDocumentContext c;
        c.programFolder = home;
        c.isTender = isTender;
        c.project = project.get();
        c.singleProjects = &sprjs;
        c.projectName = QStringLiteral("青山水库");
        c.ui = &ui;
        c.renderer = [this](const TReportPdfJob& job, const QString& pdfPath) {
            // Recorded before the failure check, so a form that fails is in the list as well and
            // the list shows exactly how far the assembly got.
            rendered << job.name + QLatin1Char('|') + job.sectionName;
            // An empty name matches no form, so nothing fails unless a test sets it.
            if (job.name == failing)
                throw Error(QStringLiteral("模板无法读取"));
            EXPECT_TRUE(QFileInfo::exists(job.templatePath)) << job.templatePath.toStdString();
            // The 建筑 form gets two pages and the others one, so outline pages are right only if
            // real page counts are added up, not the number of forms.
            MakePdf(pdfPath, job.name + QLatin1Char(' ') + job.sectionName, job.name.contains(QStringLiteral("建筑")) ? 2 : 1);
            return GetPDFPageCount(pdfPath);
        };
        return c;
    }

    // Adds the row alone and never creates the file; a test that wants the attachment present must
    // write it to Temp itself.
    void AddOtherSpecialty(const QString& name, const QString& file) {
        TDataList& rows = project->QTZYXM();
        TDataItem* row = rows.Items(rows.Add());
        row->SetText(row->FieldNamed("名称"), name);
        row->SetText(row->FieldNamed("文件名"), file);
    }

    ScratchDir dir;
    QString home, work;
    // Members are destroyed in reverse order, so the single projects go before the host they point
    // to, and the scratch folder goes last.
    std::unique_ptr<Host> host;
    std::unique_ptr<TRVXmlDataBase> project;
    TSPrjList sprjs;
    TScriptedInteraction ui;
    QStringList rendered;
    QString failing;
};

} // namespace

TEST_F(Assembly, BidDocumentOrderOutlineAndExtras) {
    AddOtherSpecialty(QStringLiteral("绿化工程"), QStringLiteral("绿化.pdf"));
    // The blanks around the file name are part of the test: the file on disk has none, so the name
    // must be trimmed before it is looked up.
    AddOtherSpecialty(QStringLiteral("房建工程"), QStringLiteral(" 房建.pdf "));
    MakePdf(work + QStringLiteral("Temp/绿化.pdf"), QStringLiteral("绿化"), 1);
    MakePdf(work + QStringLiteral("Temp/房建.pdf"), QStringLiteral("房建"), 2);
    TBidDocumentContext c = Context(false);
    c.BZSM = true;
    c.TBHFL = true;
    QStringList captions;
    c.progress = [&](int, int, const QString& caption) { captions << caption; };

    TBidDocument document(c);
    // Rows in the other-specialty table put this item at the end of the list, where its
    // attachments are merged.
    EXPECT_TRUE(document.BidReports().endsWith(kOtherSpecialtyReport));
    const QString pdf = work + QStringLiteral("投标.pdf");
    ASSERT_TRUE(document.AssembleBidPdf(pdf)) << ui.messages.join(u'\n').toStdString();
    ExpectQpdfCheck(pdf);

    // The project's forms run on the first single project's tables; each single project's on its own.
    EXPECT_EQ(rendered, (QStringList{QStringLiteral("表3-0 投标函及附录|一号泵站"), QStringLiteral("表3-1 封面|一号泵站"),
                                     QStringLiteral("表3-2 投标总价|一号泵站"),
                                     QStringLiteral("表3-3 工程量清单计价汇总表|一号泵站"),
                                     QStringLiteral("表3-4 建筑工程分类分项工程量清单计价表|一号泵站"),
                                     QStringLiteral("表3-10 工程量清单单价组合表|一号泵站"),
                                     QStringLiteral("表3-3 工程量清单计价汇总表|二号泵站"),
                                     QStringLiteral("表3-4 建筑工程分类分项工程量清单计价表|二号泵站"),
                                     QStringLiteral("表3-10 工程量清单单价组合表|二号泵站")}));
    QStringList firstLines;
    for (const QString& page : PageTexts(pdf))
        firstLines << FirstLine(page);
    // The explanation comes first, the appendix directly after the bid letter 表3-0, and the
    // attachments last in the order of their rows: 2 + 1 + 1 + 2 + 4 + 4 + 3 = 17 pages.
    EXPECT_EQ(firstLines,
              (QStringList{QStringLiteral("投标说明 第1页"), QStringLiteral("投标说明 第2页"),
                           QStringLiteral("表3-0 投标函及附录 一号泵站 第1页"), QStringLiteral("投标函附录 第1页"),
                           QStringLiteral("表3-1 封面 一号泵站 第1页"), QStringLiteral("表3-2 投标总价 一号泵站 第1页"),
                           QStringLiteral("表3-3 工程量清单计价汇总表 一号泵站 第1页"),
                           QStringLiteral("表3-4 建筑工程分类分项工程量清单计价表 一号泵站 第1页"),
                           QStringLiteral("表3-4 建筑工程分类分项工程量清单计价表 一号泵站 第2页"),
                           QStringLiteral("表3-10 工程量清单单价组合表 一号泵站 第1页"),
                           QStringLiteral("表3-3 工程量清单计价汇总表 二号泵站 第1页"),
                           QStringLiteral("表3-4 建筑工程分类分项工程量清单计价表 二号泵站 第1页"),
                           QStringLiteral("表3-4 建筑工程分类分项工程量清单计价表 二号泵站 第2页"),
                           QStringLiteral("表3-10 工程量清单单价组合表 二号泵站 第1页"), QStringLiteral("绿化 第1页"),
                           QStringLiteral("房建 第1页"), QStringLiteral("房建 第2页")}));
    // The first single project starts after 2 + 1 + 1 + 1 + 1 = 6 pages, at 7. Its 表3-4 takes
    // pages 8 and 9, so 表3-10 is at 10 and the second project at 11. The attachments on pages 15
    // to 17 have no entry.
    EXPECT_EQ(Outline(pdf),
              (QStringList{QStringLiteral("投标说明.pdf@1"), QStringLiteral("表3-0 投标函及附录@3"),
                           QStringLiteral("投标函附录.pdf@4"), QStringLiteral("表3-1 封面@5"),
                           QStringLiteral("表3-2 投标总价@6"), QStringLiteral("一号泵站@7"),
                           QStringLiteral("  表3-3 工程量清单计价汇总表@7"),
                           QStringLiteral("  表3-4 建筑工程分类分项工程量清单计价表@8"),
                           QStringLiteral("  表3-10 工程量清单单价组合表@10"), QStringLiteral("二号泵站@11"),
                           QStringLiteral("  表3-3 工程量清单计价汇总表@11"),
                           QStringLiteral("  表3-4 建筑工程分类分项工程量清单计价表@12"),
                           QStringLiteral("  表3-10 工程量清单单价组合表@14")}));
    EXPECT_TRUE(captions.contains(QStringLiteral("正在生成【表3-1 封面】")));
    EXPECT_EQ(captions.back(), QStringLiteral("PDF生成完成"));
    // The merged attachments stay beside the project's files after the assembly, which is why a
    // later run can find an outdated one.
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("OtherPrj.PDF")));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(Assembly, TenderDocumentWatermarksOtherSpecialtyPdfs) {
    AddOtherSpecialty(QStringLiteral("绿化工程"), QStringLiteral("绿化.pdf"));
    MakePdf(work + QStringLiteral("Temp/绿化.pdf"), QStringLiteral("绿化"), 1);
    TBidDocumentContext c = Context(true);
    c.BZSM = true;
    c.TBHFL = true; // a tender carries no bid letter appendix
    // The PDF is expected in the project's folder, although the path passed below lies in 招标文件:
    // only the base name is taken from it, with .pdf in place of .RD.
    const QString pdf = work + QStringLiteral("招标.pdf");
    ASSERT_TRUE(BuildBidDocumentPdf(c, home + QStringLiteral("招标文件/招标.RD"))) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(CurrentBidPdf(), pdf);
    ExpectQpdfCheck(pdf);
    const QStringList pages = PageTexts(pdf);
    // One explanation page, the cover, one summary for each of the two single projects and one
    // attachment page; the appendix adds nothing.
    ASSERT_EQ(pages.size(), 5);
    EXPECT_EQ(FirstLine(pages[0]), QStringLiteral("招标说明 第1页"));
    EXPECT_EQ(FirstLine(pages[1]), QStringLiteral("表2-1 封面 一号泵站 第1页"));
    EXPECT_EQ(FirstLine(pages[2]), QStringLiteral("表2-4 工程量清单汇总表 一号泵站 第1页"));
    EXPECT_EQ(FirstLine(pages[3]), QStringLiteral("表2-4 工程量清单汇总表 二号泵站 第1页"));
    // The watermark belongs to the attachments alone; the project's own forms stay unmarked.
    EXPECT_FALSE(HasDiagonal(pages[3], QStringLiteral("青山水库")));
    // Searched in the whole page and not compared with its first line, because the stamp's
    // characters may be extracted ahead of the page's own text.
    EXPECT_TRUE(pages[4].contains(QStringLiteral("绿化 第1页")));
    EXPECT_TRUE(HasDiagonal(pages[4], QStringLiteral("青山水库")));
    EXPECT_EQ(Outline(pdf), (QStringList{QStringLiteral("招标说明.pdf@1"), QStringLiteral("表2-1 封面@2"),
                                         QStringLiteral("一号泵站@3"), QStringLiteral("  表2-4 工程量清单汇总表@3"),
                                         QStringLiteral("二号泵站@4"), QStringLiteral("  表2-4 工程量清单汇总表@4")}));
    // An empty target path is refused with false.
    EXPECT_FALSE(BuildBidDocumentPdf(c, QString()));
}

// The blocks share one fixture, so messages and attachment rows pile up from one to the next and
// their order matters.
TEST_F(Assembly, FailuresStopTheDocumentWithTheirReason) {
    const QString pdf = work + QStringLiteral("投标.pdf");
    {
        SCOPED_TRACE("a form that cannot be written");
        failing = QStringLiteral("表3-2 投标总价");
        TBidDocument document(Context(false));
        EXPECT_FALSE(document.AssembleBidPdf(pdf));
        // A count is possible here because this is the first failure; later blocks look at the
        // last message instead.
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_EQ(ui.messages.last(), QStringLiteral("报表【表3-2 投标总价】生成PDF失败：模板无法读取"));
        EXPECT_FALSE(QFileInfo::exists(pdf));
        // The assembly stops at the failing form: 表3-3 comes after 表3-2 and is never asked for.
        EXPECT_FALSE(rendered.contains(QStringLiteral("表3-3 工程量清单计价汇总表|一号泵站")));
        // Otherwise the following blocks would stop at this form and never reach the failure they
        // are about.
        failing.clear();
    }
    {
        SCOPED_TRACE("a missing explanation PDF");
        QFile::remove(work + QStringLiteral("投标函附录.pdf"));
        TBidDocumentContext c = Context(false);
        c.TBHFL = true;
        EXPECT_FALSE(TBidDocument(c).AssembleBidPdf(pdf));
        EXPECT_TRUE(ui.messages.last().contains(QStringLiteral("投标函附录.pdf"))) << ui.messages.last().toStdString();
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
    {
        SCOPED_TRACE("a missing other-specialty attachment");
        AddOtherSpecialty(QStringLiteral("绿化工程"), QStringLiteral("绿化.pdf"));
        // The context is a new one without TBHFL, so the appendix removed in the block above is
        // not required and the attachment is what fails.
        EXPECT_FALSE(TBidDocument(Context(false)).AssembleBidPdf(pdf));
        EXPECT_EQ(ui.messages.last(), QStringLiteral("其他专业项目【绿化工程】的文件“绿化.pdf”不存在"));
    }
    {
        SCOPED_TRACE("an attachment that is no PDF");
        // The row for this file is left from the previous block; the file now exists but cannot be
        // read as a PDF, which fails in the merge and not in the check for existence.
        WriteBytes(work + QStringLiteral("Temp/绿化.pdf"), "not a pdf");
        AddOtherSpecialty(QStringLiteral("房建工程"), QStringLiteral("房建.pdf"));
        MakePdf(work + QStringLiteral("Temp/房建.pdf"), QStringLiteral("房建"), 1);
        EXPECT_FALSE(TBidDocument(Context(false)).AssembleBidPdf(pdf));
        EXPECT_EQ(ui.messages.last(), QStringLiteral("合并其他专业项目报表失败，请重试！"));
    }
}

TEST_F(Assembly, StaleOtherSpecialtyPdfIsNotMerged) {
    // A leftover of an earlier run, while the project has no attachment rows now.
    MakePdf(work + QStringLiteral("OtherPrj.PDF"), QStringLiteral("上次的其他专业"), 1);
    TBidDocument document(Context(false));
    EXPECT_FALSE(document.BidReports().contains(kOtherSpecialtyReport));
    const QString pdf = work + QStringLiteral("投标.pdf");
    ASSERT_TRUE(document.AssembleBidPdf(pdf));
    // The outdated file is deleted, not just left out, so it cannot be picked up later.
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("OtherPrj.PDF")));
    const QStringList pages = PageTexts(pdf);
    // Three project forms plus 1 + 2 + 1 pages for each of two single projects: 3 + 2 × 4 = 11,
    // with no explanation, appendix or attachment.
    EXPECT_EQ(pages.size(), 11);
    EXPECT_FALSE(pages.join(QString()).contains(QStringLiteral("上次的其他专业")));
}
