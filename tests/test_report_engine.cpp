// The band report engine end to end: a ruled bill-of-quantities template written here, filled from
// datasets, laid out and written as PDF, then read back with qpdf and poppler as a user's viewer would.

#include "error.h"
#include "gbk_codec.h"
#include "money.h"
#include "report_base.h"
#include "report_expression.h"
#include "report_renderer.h"
#include "report_template.h"
#include "rv_xml_database.h"
#include "support.h"

#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

using namespace ruvo;
using ruvo::test::ScratchDir;

using ruvo::test::PageTexts;
using ruvo::test::RunTool;
using ruvo::test::Tool;

namespace {

// Builds one memo element as template XML. The text is escaped first and line breaks are replaced
// second; the other way round, the & of the character references would itself be escaped. A raw
// line break would not do either, because XML parsers turn it into a space inside an attribute
// value.
QString Memo(const QString& name, double left, double top, double width, double height, const QString& text,
             const QString& extra = {}) {
    QString t = text.toHtmlEscaped();
    t.replace(u'\n', QStringLiteral("&#13;&#10;"));
    // Defaults for what `extra` does not set (an XML attribute may appear only once).
    QString attrs = extra;
    if (!extra.contains(QStringLiteral("Font.Height")))
        attrs += QStringLiteral(R"( Font.Height="-13")");
    if (!extra.contains(QStringLiteral("Font.Name")))
        attrs += QStringLiteral(R"( Font.Name="宋体")");
    if (!extra.contains(QStringLiteral("Frame.Typ")))
        attrs += QStringLiteral(R"( Frame.Typ="15")");
    // The numbers go in before the text and attributes, which share one last arg() call. A percent
    // sign in them, such as the "%2.2f" of a display format, is therefore never taken for a
    // placeholder.
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="%2" Top="%3" Width="%4" Height="%5" Text="%6" %7/>)")
        .arg(name)
        .arg(left)
        .arg(top)
        .arg(width)
        .arg(height)
        .arg(t, attrs);
}

// Columns of the ruled table: name, left, width, header, data expression, extra attributes.
struct Column {
    // Serves twice: as the suffix of the memo names (H… for the header, D… for the data) and as
    // the field name in the [Dataset."…"] expression, so it must match a field added in
    // BuildDataSet.
    const char* field;
    double left;
    double width;
    const char* header;
    // Raw XML attributes. The data row puts StretchMode in front of them and Memo adds its own
    // defaults, so an entry here must not set StretchMode, Name, Text or a position again.
    const char* extra;
};
// The columns tile the band without gaps: each left is the previous left plus width, and the last
// one ends at 610 + 108 = 718, the width of the bands. Changing one width means moving every
// column after it.
const Column kColumns[] = {
    {"序号", 0, 40, "序号", R"(HAlign="haCenter")"},
    {"名称", 40, 150, "项目名称", ""},
    {"项目特征", 190, 230, "项目特征", ""},
    {"单位", 420, 40, "单位", R"(HAlign="haCenter")"},
    {"数量", 460, 70, "数量", R"(HAlign="haRight" DisplayFormat.FormatStr="%2.2f" DisplayFormat.Kind="fkNumeric")"},
    {"建安单价", 530, 80, "单价", R"(HAlign="haRight" DisplayFormat.FormatStr="%2.2f" DisplayFormat.Kind="fkNumeric")"},
    {"建安合价", 610, 108, "合价", R"(HAlign="haRight" DisplayFormat.FormatStr="#,##0.00" DisplayFormat.Kind="fkNumeric" HideZeros="True")"},
};

// Besides the bands that print, the template carries a chart, a gauge, an unknown band and a
// dialog page, which the reader must skip and name. allowSplit and bandExtra affect the master
// band only.
QString BoqTemplate(bool allowSplit, const QString& bandExtra = {}) {
    QString s = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9">
<Variables><item Name=" 工程"/><item Name="XMMC" Value="'未命名工程'"/></Variables>
<TfrxDataPage Name="Data" Height="1000" Width="1000"/>
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxReportTitle Name="ReportTitle1" Top="10" Height="60" Width="718">)");
    s += Memo(QStringLiteral("Title"), 0, 0, 718, 34, QStringLiteral("分类分项工程量清单计价表"),
              QStringLiteral(R"(Font.Name="黑体" Font.Height="-24" Font.Style="1" HAlign="haCenter" Frame.Typ="0")"));
    // BDMC is not among the template's own variables; its value comes from SetSectionName.
    s += Memo(QStringLiteral("Section"), 0, 36, 718, 20, QStringLiteral("标段：[BDMC]"), QStringLiteral(R"(Frame.Typ="0")"));
    s += QStringLiteral(R"(<TfrxChartView Name="Chart1" Left="0" Top="0" Width="10" Height="10"/>
</TfrxReportTitle>
<TfrxPageHeader Name="PageHeader1" Top="80" Height="22" Width="718">)");
    // XMMC has a default in the template. Its Value is an expression, hence the single quotes
    // inside the attribute, and it prints when nothing else sets the variable.
    s += Memo(QStringLiteral("Project"), 0, 0, 718, 20, QStringLiteral("工程名称：[XMMC]"), QStringLiteral(R"(Frame.Typ="0" Font.Name="楷体")"));
    s += QStringLiteral(R"(</TfrxPageHeader>
<TfrxColumnHeader Name="ColumnHeader1" Top="110" Height="24" Width="718">)");
    for (const Column& c : kColumns)
        s += Memo(QStringLiteral("H%1").arg(QString::fromUtf8(c.field)), c.left, 0, c.width, 24, QString::fromUtf8(c.header),
                  QStringLiteral(R"(HAlign="haCenter" VAlign="vaCenter" Font.Style="1")"));
    s += QStringLiteral(R"(</TfrxColumnHeader>
<TfrxMasterData Name="MasterData1" Top="150" Height="22" Width="718" DataSet="frxDataset" DataSetName="Dataset" Stretched="True" AllowSplit="%1" %2>)")
             .arg(allowSplit ? QStringLiteral("True") : QStringLiteral("False"), bandExtra);
    // Every data memo stretches to the tallest one in its row, so the ruled cells keep a common
    // lower edge when only the feature text grows.
    for (const Column& c : kColumns)
        s += Memo(QStringLiteral("D%1").arg(QString::fromUtf8(c.field)), c.left, 0, c.width, 22,
                  QStringLiteral("[Dataset.\"%1\"]").arg(QString::fromUtf8(c.field)),
                  QStringLiteral(R"(StretchMode="smMaxHeight" %1)").arg(QString::fromUtf8(c.extra)));
    s += QStringLiteral(R"(<TfrxGaugeView Name="Gauge1" Left="0" Top="0" Width="5" Height="5"/>
</TfrxMasterData>
<TfrxDetailData Name="DetailData1" Top="190" Height="18" Width="718" DataSetName="frxDatasetDehl">)");
    // Uses both ways to name a field, with and without angle brackets. With BuildDataSet's values
    // the first detail prints as "水泥1-1 0.5", the text the tests search for.
    s += Memo(QStringLiteral("Dehl"), 40, 0, 678, 18, QStringLiteral("材料：[frxDatasetDehl.\"材料名称\"] [<frxDatasetDehl.\"数量\">]"),
              QStringLiteral(R"(Frame.Typ="3")"));
    s += QStringLiteral(R"(</TfrxDetailData>
<TfrxFooter Name="Footer1" Top="220" Height="22" Width="718">)");
    // Total is no dataset field but a variable that BuildDataSet sets once all rows are summed.
    s += Memo(QStringLiteral("Sum"), 0, 0, 718, 22, QStringLiteral("合计（大写）：[RMB2(Total)]"));
    s += QStringLiteral(R"(</TfrxFooter>
<TfrxPageFooter Name="PageFooter1" Top="300" Height="22" Width="718">)");
    s += Memo(QStringLiteral("PageNo"), 0, 0, 718, 20, QStringLiteral("第 [Page#] 页 共 [TotalPages#] 页"),
              QStringLiteral(R"(HAlign="haCenter" Frame.Typ="0")"));
    s += QStringLiteral(R"(</TfrxPageFooter>
<TfrxUnknownBand Name="Odd1" Top="400" Height="10"/>
</TfrxReportPage>
<TfrxDialogPage Name="Dialog1"/>
</TfrxReport>)");
    return s;
}

// Takes the zero-based row index and prints a one-based number: 0 gives 土方开挖项目0001号. No name is
// part of another, so a plain indexOf finds exactly the item meant.
QString ItemName(int i) { return QStringLiteral("土方开挖项目%1号").arg(i + 1, 4, 10, QChar(u'0')); }

// A BOQ report as a subclass builds it: BOQ columns on "Dataset", quota contents as a detail joined by PID.
class TestBoqReport : public TReportBase {
public:
    int rows = 3;
    // Gives the feature text for a zero-based row. Tests replace it to make single rows or all
    // rows tall.
    std::function<QString(int)> feature = [](int) { return QStringLiteral("开挖深度≤2m"); };
    int detailsPerRow = 1;

    // Fields are declared before any row is appended, and each detail row is appended right after
    // its master row. Only the "Dataset" fields named in kColumns print; ID is there for the join.
    void BuildDataSet() override {
        TReportDataSet& d = DataSet();
        d.AddField(QStringLiteral("ID"), TReportFieldType::Integer);
        d.AddField(QStringLiteral("序号"), TReportFieldType::Text);
        d.AddField(QStringLiteral("名称"), TReportFieldType::Text, 2047);
        d.AddField(QStringLiteral("项目特征"), TReportFieldType::Text, 2047);
        d.AddField(QStringLiteral("单位"), TReportFieldType::Text);
        d.AddField(QStringLiteral("数量"), TReportFieldType::Number);
        d.AddField(QStringLiteral("建安单价"), TReportFieldType::Number);
        d.AddField(QStringLiteral("建安合价"), TReportFieldType::Number);
        TReportDataSet& dehl = AddDataSet(QStringLiteral("frxDatasetDehl"));
        dehl.AddField(QStringLiteral("PID"), TReportFieldType::Integer);
        dehl.AddField(QStringLiteral("材料名称"), TReportFieldType::Text);
        dehl.AddField(QStringLiteral("数量"), TReportFieldType::Number);
        // The join compares the detail's PID with the master's ID. Both are the zero-based i, not
        // the one-based number shown in 序号.
        dehl.SetMaster(&d);
        double total = 0;
        for (int i = 0; i < rows; ++i) {
            d.Append();
            d.SetValue(QStringLiteral("ID"), i);
            d.SetValue(QStringLiteral("序号"), QString::number(i + 1));
            d.SetValue(QStringLiteral("名称"), ItemName(i));
            d.SetValue(QStringLiteral("项目特征"), feature(i));
            d.SetValue(QStringLiteral("单位"), QStringLiteral("m³"));
            d.SetValue(QStringLiteral("数量"), 2);
            // Quantity 2 times this price equals the amount on the next line. All these values are
            // multiples of a quarter, which a double holds exactly, so the printed figures do not
            // depend on rounding.
            d.SetValue(QStringLiteral("建安单价"), 500.25 * (i + 1));
            d.SetValue(QStringLiteral("建安合价"), 1000.5 * (i + 1));
            total += 1000.5 * (i + 1);
            for (int k = 0; k < detailsPerRow; ++k) {
                dehl.Append();
                dehl.SetValue(QStringLiteral("PID"), i);
                dehl.SetValue(QStringLiteral("材料名称"), QStringLiteral("水泥%1-%2").arg(i + 1).arg(k + 1));
                dehl.SetValue(QStringLiteral("数量"), 0.5);
            }
        }
        // Fixed notation matters: 600 rows add up to 180390150.00, which the default number format
        // would shorten to six digits with an exponent. For 3 rows the expression is 6003.00.
        Variables().SetExpression(QStringLiteral("Total"), QString::number(total, 'f', 2));
    }
};

// Writes UTF-8, which is what the declaration in BoqTemplate announces. A second call with the
// same directory and name writes to the same path.
QString WriteTemplate(const ScratchDir& dir, const QString& xml, const QString& name = QStringLiteral("分部分项.fr3")) {
    const QString path = dir.file(name);
    ruvo::test::WriteBytes(path, xml.toUtf8());
    return path;
}

// qpdf --check exits with 0 only when it has neither errors nor warnings. If the page count cannot
// be read, toInt() gives 0, which matches no report of at least one page.
void ExpectValidPdf(const QString& pdf, int pages) {
    const Tool check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    const Tool n = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), pdf});
    EXPECT_EQ(n.out.trimmed().toInt(), pages);
}

// Money amounts as the "#,##0.00" column prints them.
QString Amount(double v) {
    QString s = QString::number(v, 'f', 2);
    // Walks left from the decimal point in steps of three; inserting at i leaves the positions
    // still to come unchanged. 60030.00 has its point at 5, gets a comma at 2 and becomes
    // 60,030.00. The test i > 0 prevents a leading comma: 600300.00 gets one at 3 and stops at 0.
    for (qsizetype i = s.indexOf(u'.') - 3; i > 0; i -= 3)
        s.insert(i, u',');
    return s;
}

} // namespace

// The parameter is the number of master rows.
class BoqReport : public ::testing::TestWithParam<int> {};

TEST_P(BoqReport, EveryItemAmountAndPageFooterReachThePdf) {
    const int rows = GetParam();
    ScratchDir dir;
    TestBoqReport report;
    report.rows = rows;
    report.SetTemplatePath(WriteTemplate(dir, BoqTemplate(false)));
    report.SetSectionName(QStringLiteral("第一标段"));
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    const int pages = report.ExportPdf(pdf);
    // Fatal, as is the check of texts.size() below, because the code after them indexes texts by
    // page.
    ASSERT_GE(pages, 1);
    ExpectValidPdf(pdf, pages);

    const QStringList texts = PageTexts(pdf);
    ASSERT_EQ(texts.size(), pages);
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(texts[0].contains(QStringLiteral("分类分项工程量清单计价表")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("标段：第一标段")));
    for (int p = 0; p < pages; ++p) {
        // The amount of white space between the runs is up to the text extraction, so the pattern
        // allows any, including none. Both the page number and the total must be right on every
        // page.
        const QRegularExpression footer(QStringLiteral("第\\s*%1\\s*页\\s*共\\s*%2\\s*页").arg(p + 1).arg(pages));
        EXPECT_TRUE(footer.match(texts[p]).hasMatch()) << "page " << p + 1 << ": " << texts[p].right(200).toStdString();
        // Page and column headers repeat; the template's default variable value prints.
        EXPECT_TRUE(texts[p].contains(QStringLiteral("工程名称：未命名工程"))) << p + 1;
        EXPECT_TRUE(texts[p].contains(QStringLiteral("项目特征"))) << p + 1;
    }
    // The title is printed once, on the first page only.
    EXPECT_EQ(all.count(QStringLiteral("分类分项工程量清单计价表")), 1);
    // Starting at -1 lets the first item pass at position 0. After the loop it holds the position
    // of the last item, which the check on the capital total relies on.
    int lastPos = -1;
    for (int i = 0; i < rows; ++i) {
        const int at = int(all.indexOf(ItemName(i)));
        ASSERT_GE(at, 0) << ItemName(i).toStdString();
        EXPECT_GT(at, lastPos) << "items out of order at " << i;
        lastPos = at;
        // The detail row follows its master row.
        EXPECT_GT(all.indexOf(QStringLiteral("水泥%1-1 0.5").arg(i + 1)), at) << i;
    }
    // The first amount is 1,000.50 and for 600 rows the last is 600,300.00, so both the grouping
    // and the two decimals are covered.
    EXPECT_TRUE(all.contains(Amount(1000.5))) << "first amount";
    EXPECT_TRUE(all.contains(Amount(1000.5 * rows))) << "last amount";
    EXPECT_TRUE(all.contains(QString::number(500.25 * rows, 'f', 2))) << "unit price with two decimals";
    // The footer prints the total in capital figures once, after the last item.
    const double total = 1000.5 * rows * (rows + 1) / 2;
    const QString capitals = MoneyTextToCapitals(QString::number(total, 'f', 2));
    EXPECT_GT(all.indexOf(capitals), lastPos) << capitals.toStdString();
    // The chart cannot be drawn, yet the export succeeds; the object is reported by class and name
    // instead of being dropped silently.
    EXPECT_TRUE(report.Messages().join(u';').contains(QStringLiteral("TfrxChartView Chart1")));
}

// An item takes 22 + 18 = 40 units at template height. Three fit on one page, 60 need several, and
// 600 need so many that page numbers reach two digits.
INSTANTIATE_TEST_SUITE_P(Rows, BoqReport, ::testing::Values(3, 60, 600));

TEST(ReportEngine, FontsAreEmbeddedCjkFontsAndPagesAreA4) {
    ScratchDir dir;
    TestBoqReport report;
    report.SetTemplatePath(WriteTemplate(dir, BoqTemplate(false)));
    const QString pdf = dir.file(QStringLiteral("out.pdf"));
    report.ExportPdf(pdf);
    const Tool fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
    ASSERT_EQ(fonts.exitCode, 0);
    // 宋体 is the default that Memo gives every memo without a font of its own, so this is the font
    // of the table body.
    EXPECT_TRUE(fonts.out.contains(QStringLiteral("UMingCN"))) << fonts.out.toStdString();
    EXPECT_TRUE(fonts.out.contains(QStringLiteral("WenQuanYi"))) << "黑体 title";
    EXPECT_TRUE(fonts.out.contains(QStringLiteral("UKai"))) << "楷体 page header";
    // A Noto font in the list would mean that some text was drawn with a font other than the three
    // expected ones.
    EXPECT_FALSE(fonts.out.contains(QStringLiteral("Noto")));
    // The first two lines of pdffonts are the headings and a rule. The split also leaves an empty
    // piece after the final line break, which the check inside passes over.
    for (const QString& line : fonts.out.split(u'\n').mid(2)) {
        if (!line.trimmed().isEmpty()) {
            EXPECT_TRUE(line.contains(QStringLiteral(" yes "))) << "not embedded: " << line.toStdString();
        }
    }
    // A4 in points is 210 / 25.4 * 72 = 595.276 by 297 / 25.4 * 72 = 841.89. The paper name is
    // accepted as well, in case the size is printed rounded.
    const Tool info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.out.contains(QStringLiteral("595.276 x 841.89")) || info.out.contains(QStringLiteral("(A4)")))
        << info.out.toStdString();
}

// A feature text longer than a page splits by lines across the page end; none is lost or repeated.
TEST(ReportEngine, LongFeatureTextSplitsAcrossPagesWithoutLosingLines) {
    // Even at the font height of 13 units, 90 lines need 1170, while the 277 mm between the
    // margins give about 1047 units at 96 to the inch. The row therefore cannot fit on any page.
    constexpr int kLines = 90;
    QStringList featureLines;
    for (int i = 1; i <= kLines; ++i)
        featureLines << QStringLiteral("特征第%1行：三类土").arg(i, 3, 10, QChar(u'0'));
    // Both settings must split the row: with AllowSplit because it is permitted, without it
    // because no page is tall enough to take the row whole.
    for (bool allowSplit : {true, false}) {
        SCOPED_TRACE(allowSplit ? "AllowSplit" : "too tall for one page");
        ScratchDir dir;
        TestBoqReport report;
        report.rows = 12;
        // Row 10 is the eleventh of twelve, so short rows stand before it and one follows. The
        // lambda refers to featureLines, which is declared outside the loop and outlives each
        // report.
        report.feature = [&](int i) { return i == 10 ? featureLines.join(QStringLiteral("\r\n")) : QStringLiteral("普通"); };
        report.SetTemplatePath(WriteTemplate(dir, BoqTemplate(allowSplit)));
        const QString pdf = dir.file(QStringLiteral("split.pdf"));
        const int pages = report.ExportPdf(pdf);
        ExpectValidPdf(pdf, pages);
        const QStringList texts = PageTexts(pdf);
        const QString all = texts.join(u'\n');
        int last = -1;
        QSet<int> pagesWithLines;
        for (int i = 0; i < kLines; ++i) {
            const QString& line = featureLines[i];
            // Exactly one occurrence rules out both a line lost at the page break and a line
            // printed on both sides of it. The position check then proves the order.
            EXPECT_EQ(all.count(line), 1) << line.toStdString();
            const int at = int(all.indexOf(line));
            EXPECT_GT(at, last) << line.toStdString();
            last = at;
            for (int p = 0; p < texts.size(); ++p)
                if (texts[p].contains(line))
                    pagesWithLines.insert(p);
        }
        EXPECT_GE(pagesWithLines.size(), 2);
        // The item after the long one follows the last line.
        EXPECT_GT(all.indexOf(ItemName(11)), last);
        // Only this setting fixes where the row begins. Without AllowSplit the engine may start it
        // on a fresh page, so nothing is asserted for that case.
        if (allowSplit) {
            // Split at the page end: the long row starts on the page of the rows before it.
            EXPECT_TRUE(texts[0].contains(ItemName(10)));
        }
    }
}

// Without AllowSplit a row that fits on an empty page moves there whole.
TEST(ReportEngine, RowThatDoesNotFitMovesToTheNextPageWhole) {
    ScratchDir dir;
    TestBoqReport report;
    report.rows = 40;
    QStringList lines;
    // The two-digit numbers keep the search exact: an unpadded 说明行1 would also be found inside
    // 说明行10, 说明行11 and 说明行12.
    for (int i = 1; i <= 12; ++i)
        lines << QStringLiteral("说明行%1").arg(i, 2, 10, QChar(u'0'));
    report.feature = [&](int) { return lines.join(u'\n'); };
    report.SetTemplatePath(WriteTemplate(dir, BoqTemplate(false)));
    const QString pdf = dir.file(QStringLiteral("move.pdf"));
    const int pages = report.ExportPdf(pdf);
    // With 40 rows of twelve lines there are several page ends to cross; on a single page the
    // comparison below would prove nothing.
    ASSERT_GE(pages, 3);
    const QStringList texts = PageTexts(pdf);
    for (int p = 0; p < texts.size(); ++p) {
        // A row cut by a page end would leave its first line on one page and its last on the next,
        // making the two counts differ on both.
        const int first = int(texts[p].count(QStringLiteral("说明行01")));
        EXPECT_EQ(first, texts[p].count(QStringLiteral("说明行12"))) << "a row was cut on page " << p + 1;
    }
}

TEST(ReportEngine, PaintsOnAPagedDeviceOfAnotherResolutionLikeThePdf) {
    ScratchDir dir;
    TestBoqReport report;
    report.rows = 60;
    report.SetTemplatePath(WriteTemplate(dir, BoqTemplate(false)));
    const QString pdf = dir.file(QStringLiteral("printed.pdf"));
    // Layout is done once, before any device exists, and the page count is taken from it.
    // Comparing that with the written file shows that painting neither adds nor drops pages.
    const TLaidOutReport laid = report.Prepare();
    const int pages = int(laid.pages.size());
    {
        // The enclosing block matters: the writer must be destroyed, and the file so completed,
        // before qpdf and poppler read it.
        QPdfWriter device(pdf); // a printer's resolution, not the report's own
        device.setResolution(1200);
        PaintReport(laid, device);
    }
    ExpectValidPdf(pdf, pages);
    const QString all = PageTexts(pdf).join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("分类分项工程量清单计价表")));
    EXPECT_TRUE(all.contains(ItemName(59)));
    EXPECT_TRUE(all.contains(QStringLiteral("共 %1 页").arg(pages)));
}

TEST(ReportEngine, MissingTemplateAndBaseWithoutDatasetFail) {
    ScratchDir dir;
    TestBoqReport missing;
    missing.SetTemplatePath(dir.file(QStringLiteral("无.fr3")));
    try {
        missing.ExportPdf(dir.file(QStringLiteral("x.pdf")));
        // FAIL() records the failure and returns from the test; it does not throw, so the handler
        // below sees only errors from the export.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("当前预览的报表模板") + dir.file(QStringLiteral("无.fr3")) + QStringLiteral("不存在！"));
    }
    // The plain base class, with no subclass to build data. Its template does exist, so a missing
    // file cannot be the reason for the error expected here.
    TReportBase base;
    base.SetTemplatePath(WriteTemplate(dir, BoqTemplate(false)));
    EXPECT_THROW(base.ExportPdf(dir.file(QStringLiteral("y.pdf"))), Error);
}

TEST(ReportEngine, VariablesComeFromSectionAndBasicInformationQuoted) {
    ScratchDir dir;
    // Declared before the report, which is given a pointer to it, and so destroyed after it.
    TRVXmlDataBase project(dir.file(QStringLiteral("ATemp.xml")));
    const struct {
        const char* ref;
        const char* content;
    } rows[] = {{"ZBR", "某某水利局"}, {"", "不成为变量"}, {"GCMC", "引号'和]括号[Page#]"}};
    // Each item is filled while the local pointer still owns it. Append takes it over, so item
    // must not be used afterwards.
    for (const auto& r : rows) {
        auto item = project.JBXX().NewItem();
        item->SetText(item->FieldNamed("引用号"), QString::fromUtf8(r.ref));
        item->SetText(item->FieldNamed("内容"), QString::fromUtf8(r.content));
        project.JBXX().Append(std::move(item));
    }
    TReportBase report;
    report.SetProject(&project);
    report.SetSectionName(QStringLiteral("二标段'"));
    report.SetVariables();
    TReportVariables& v = report.Variables();
    // Three variables: the section name, ZBR and GCMC. The row with an empty reference adds none.
    EXPECT_EQ(v.Count(), 3);
    TExpressionScope scope;
    scope.variables = &v;
    scope.page = 7;
    const TDisplayFormat text;
    QStringList errors;
    // The [Page#] inside the GCMC value stays as text while the one in the memo becomes 7:
    // substituted values are not expanded again. The quote and the bracket in the values must not
    // end anything early either.
    EXPECT_EQ(ExpandMemoText(QStringLiteral("[ZBR]/[BDMC]/[GCMC]/[Page#]"), scope, text, false, &errors),
              QStringLiteral("某某水利局/二标段'/引号'和]括号[Page#]/7"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u';').toStdString();
    // A value cannot end its string and add to the expression around it.
    v.SetText(QStringLiteral("X"), QStringLiteral("a' + RMB(1) + 'b"));
    // SetText stores the value as a string, in contrast to SetExpression, which takes it as an
    // expression. The whole value comes back with only the z added, and RMB is not called.
    EXPECT_EQ(EvaluateReportExpression(u"X + 'z'", scope).toString(), QStringLiteral("a' + RMB(1) + 'bz"));
}

TEST(ReportExpressions, FunctionsFormatsAndErrors) {
    TReportVariables vars;
    // A variable defined as itself. Evaluating it must end in an error and not recurse without
    // end; it is tried among the failing expressions below.
    vars.SetExpression(QStringLiteral("Loop"), QStringLiteral("Loop"));
    TExpressionScope scope;
    scope.variables = &vars;
    // Stands in for the datasets. An empty optional means that the dataset or field is unknown,
    // which has to surface as an error, whereas 零 is a known field with the value zero.
    scope.field = [](const QString& ds, const QString& f) -> std::optional<QVariant> {
        if (ds != u"Dataset")
            return std::nullopt;
        if (f == u"合价")
            return QVariant(1234567.891);
        if (f == u"零")
            return QVariant(0.0);
        if (f == u"名称")
            return QVariant(QStringLiteral("闸门"));
        return std::nullopt;
    };
    TDisplayFormat plain;
    TDisplayFormat f2{TDisplayFormat::Kind::Numeric, QStringLiteral("%2.2f")};
    TDisplayFormat n2{TDisplayFormat::Kind::Numeric, QStringLiteral("%2.2n")};
    TDisplayFormat pic{TDisplayFormat::Kind::Numeric, QStringLiteral("#,##0.00")};
    TDisplayFormat opt{TDisplayFormat::Kind::Numeric, QStringLiteral("0.###")};
    // Halves round away from zero: 2.5 gives 3.00 and 1.5 gives 2.00, where rounding to even would
    // give 2 for both. A negative second argument to RoundTo counts decimals, so -3 gives 3.142.
    // Numeric formats leave text alone, function names ignore case, and a bracket that never
    // closes prints as it stands without an error.
    const struct {
        const char* text;
        TDisplayFormat format;
        bool hideZeros;
        const char* expected;
    } cases[] = {
        {"[RoundTo(7,0)]", plain, false, "7.00"},
        {"[RoundTo(2.5,0)]|[RoundTo(1.5,0)]", plain, false, "3.00|2.00"},
        {"[RoundTo(3.14159,-3)]", plain, false, "3.142"},
        {"[RoundTo(<Dataset.\"合价\">,-2)]", plain, false, "1234567.89"},
        {"[RMB(0)]", plain, false, "零"},
        {"[RMB(0.5)]", plain, false, "伍角整"},
        {"[RMB(-12.34)]", plain, false, "负壹拾贰元叁角肆分"},
        {"[rmb(10000)]", plain, false, "壹万元整"},
        {"[RMB2('')]", plain, false, ""},
        {"[RMB2(12.05)]", plain, false, "壹拾贰元零伍分"},
        {"[Dataset.\"合价\"]", f2, false, "1234567.89"},
        {"[Dataset.\"合价\"]", n2, false, "1,234,567.89"},
        {"[Dataset.\"合价\"]", pic, false, "1,234,567.89"},
        {"[Dataset.\"合价\"]", opt, false, "1234567.891"},
        {"[Dataset.\"合价\"]", plain, false, "1234567.891"},
        {"[Dataset.\"零\"]", f2, true, ""},
        {"[Dataset.\"零\"]", f2, false, "0.00"},
        {"[Dataset.\"名称\"]：[Dataset.\"名称\" + '门槽']", f2, false, "闸门：闸门门槽"},
        {"[IIF(<Dataset.\"零\"> = 0, '无', '有')]", plain, false, "无"},
        {"[2 * (3 + 4) / 7]", plain, false, "2"},
        {"价格[未闭合", plain, false, "价格[未闭合"},
    };
    for (const auto& c : cases) {
        QStringList errors;
        EXPECT_EQ(ExpandMemoText(QString::fromUtf8(c.text), scope, c.format, c.hideZeros, &errors), QString::fromUtf8(c.expected))
            << c.text;
        EXPECT_TRUE(errors.isEmpty()) << c.text << ": " << errors.join(u';').toStdString();
    }
    // Failures print nothing in their place and say why.
    const char* bad[] = {"[FormatFloat('0.00', 1)]", "[Dataset.\"无此字段\"]", "[Other.\"名称\"]", "[RMB('abc')]",
                         "[未定义]", "[Loop]", "[1 +]", "[RoundTo(1)]", "[1/0]", "['abc' * 2]"};
    // The letters around the expression show that a failure removes just its own brackets and
    // leaves the rest of the memo. Each gives exactly one message, even the self-referring
    // variable.
    for (const char* b : bad) {
        QStringList errors;
        EXPECT_EQ(ExpandMemoText(QStringLiteral("A%1B").arg(QString::fromUtf8(b)), scope, plain, false, &errors), QStringLiteral("AB")) << b;
        EXPECT_EQ(errors.size(), 1) << b;
    }
}

TEST(ReportTemplateReader, ReadsTheSubsetAndSkipsUnknownObjects) {
    const TReportTemplate t = ReadReportTemplate(BoqTemplate(true, QStringLiteral(R"(RowCount="3")")).toUtf8(), QStringLiteral("t.fr3"));
    ASSERT_EQ(t.pages.size(), 1u);
    const TReportPage& p = t.pages[0];
    EXPECT_DOUBLE_EQ(p.paperWidth, 210);
    // Seven of the eight bands written in the template; TfrxUnknownBand is not kept as a band but
    // turns up in the skipped list.
    ASSERT_EQ(p.bands.size(), 7u);
    const TBandKind order[] = {TBandKind::ReportTitle, TBandKind::PageHeader, TBandKind::ColumnHeader, TBandKind::MasterData,
                               TBandKind::DetailData,  TBandKind::Footer,     TBandKind::PageFooter};
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(p.bands[i].kind, order[i]) << i;
    const TReportBand& master = p.bands[3];
    EXPECT_TRUE(master.stretched);
    EXPECT_TRUE(master.allowSplit);
    EXPECT_EQ(master.dataSetName, QStringLiteral("Dataset"));
    // The gauge sits in the same band as the column memos, so an equal count also shows that it
    // was left out. The last view is then the 建安合价 column, the only one with HideZeros.
    ASSERT_EQ(master.views.size(), std::size(kColumns));
    const TReportView& amount = master.views.back();
    EXPECT_EQ(amount.hAlign, THAlign::Right);
    EXPECT_EQ(amount.format.kind, TDisplayFormat::Kind::Numeric);
    EXPECT_TRUE(amount.hideZeros);
    EXPECT_EQ(amount.stretch, TStretchMode::MaxHeight);
    // No column sets Frame.Typ, so this is the 15 that Memo fills in.
    EXPECT_EQ(amount.frame.sides, 15);
    const TReportView& title = p.bands[0].views[0];
    EXPECT_EQ(title.font.name, QStringLiteral("黑体"));
    // Written as -24 in the template; the reader keeps the size without its sign.
    EXPECT_DOUBLE_EQ(title.font.height, 24);
    EXPECT_TRUE(title.font.bold);
    // Compared as a list, so the names must come in document order.
    EXPECT_EQ(t.skipped, (QStringList{QStringLiteral("TfrxChartView Chart1"), QStringLiteral("TfrxGaugeView Gauge1"),
                                      QStringLiteral("TfrxUnknownBand Odd1"), QStringLiteral("TfrxDialogPage Dialog1")}));
    // Two items are written, but the one without a Value does not become a variable.
    ASSERT_EQ(t.variables.size(), 1u);
    EXPECT_EQ(t.variables[0].first, QStringLiteral("XMMC"));
}

TEST(ReportTemplateReader, EncodingsLandscapeAndBadInput) {
    // Nearly every number is out of range or no number at all. The reader is expected to clamp or
    // replace such values and still return a usable page, not to reject the template.
    const QString body = QStringLiteral(
        R"(<TfrxReport><TfrxReportPage Orientation="poLandscape" PaperWidth="210" PaperHeight="297" LeftMargin="-5" TopMargin="abc">)"
        R"(<TfrxMasterData Name="M" Height="1e308" RowCount="99999999"><TfrxMemoView Name="m" Text="工程&#13;&#10;名称" Font.Height="-99999"/>)"
        R"(<TfrxLineView Name="l" Width="100" Height="0" Diagonal="True"/></TfrxMasterData></TfrxReportPage></TfrxReport>)");
    // The declaration is plain ASCII, which has the same bytes in GBK, so only the body needs
    // encoding. The UTF-8 bytes and the third variant carry no declaration, and the reader has to
    // tell them apart by content.
    const QByteArray declaredGbk = "<?xml version=\"1.0\" encoding=\"GBK\"?>" + gbk::Encode(body);
    const QByteArray undeclaredGbk = gbk::Encode(body);
    for (const QByteArray& bytes : {body.toUtf8(), declaredGbk, undeclaredGbk}) {
        const TReportTemplate t = ReadReportTemplate(bytes);
        ASSERT_EQ(t.pages.size(), 1u);
        const TReportPage& p = t.pages[0];
        EXPECT_TRUE(p.landscape);
        // Landscape swaps the sides: PaperWidth is given as 210 and the page comes out 297 wide.
        EXPECT_DOUBLE_EQ(p.paperWidth, 297);
        // A negative margin becomes 0, while one that is not a number falls back to 10.
        EXPECT_DOUBLE_EQ(p.leftMargin, 0);
        EXPECT_DOUBLE_EQ(p.topMargin, 10);
        ASSERT_EQ(p.bands.size(), 1u);
        EXPECT_LE(p.bands[0].height, 20000);
        EXPECT_LE(p.bands[0].rowCount, 100000);
        ASSERT_EQ(p.bands[0].views.size(), 2u);
        EXPECT_EQ(p.bands[0].views[0].text, QStringLiteral("工程\r\n名称"));
        EXPECT_LE(p.bands[0].views[0].font.height, 400);
        EXPECT_TRUE(p.bands[0].views[1].diagonal);
    }
    // Empty input, text that is not XML, another root element and a document that ends too early.
    for (const char* bad : {"", "not xml", "<Other/>", "<TfrxReport><TfrxReportPage>"})
        EXPECT_THROW(ReadReportTemplate(QByteArray(bad)), Error) << bad;
}

TEST(ReportTemplateReader, ErrorsNameTheirLineAndColumn) {
    // Both count from 1. In the first case two spaces, the 15 characters of <TfrxReportPage, a
    // space and Name=" fill columns 1 to 24, so the value starts at 25.
    const struct {
        const char* text;
        int line;
        int column;
    } cases[] = {
        // An attribute value that never closes: where the value starts.
        {"<TfrxReport>\n  <TfrxReportPage Name=\"P>\n</TfrxReport>", 2, 25},
        // Columns count characters, not bytes: the four Chinese characters before the fault are four
        // columns (in bytes it would be 37).
        {"<TfrxReport>\n<TfrxReportPage>\n<TfrxMemoView Text=\"工程名称\"/><\n</TfrxReportPage></TfrxReport>", 3, 29},
        // A closing tag that does not match.
        {"<TfrxReport>\n<TfrxReportPage>\n</TfrxReport>", 3, 3},
        {"<?xml version=\"1.0\"?>\n\n  <Other/>", 3, 4}, // well-formed, but not a report: at its element's name
    };
    for (const auto& c : cases) {
        try {
            ReadReportTemplate(QByteArray(c.text), QStringLiteral("表3-1 封面.fr3"));
            ADD_FAILURE() << c.text;
        } catch (const TTemplateError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.text;
            EXPECT_EQ(e.Column(), c.column) << c.text;
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("表3-1 封面.fr3 不是有效的报表模板：第 %1 行第 %2 列：")
                                                   .arg(c.line)
                                                   .arg(c.column)))
                << e.Message().toStdString();
            EXPECT_FALSE(e.Reason().isEmpty());
        }
    }
}

TEST(ReportEngine, WatermarkFillsThePicturesOnlyWhenSet) {
    TReportBase report;
    // A4 at 96 dots to the inch: 210 / 25.4 * 96 is about 794 and 297 / 25.4 * 96 about 1123.
    const QImage plain = report.BackgroundPicture(794, 1123);
    EXPECT_EQ(plain.size(), QSize(794, 1123));
    // Samples every third pixel in both directions, 265 * 375 = 99375 of them here. The comparison
    // includes alpha, so a transparent pixel counts as well and the plain picture must be opaque
    // white.
    const auto greyPixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3)
                n += img.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    EXPECT_EQ(greyPixels(plain), 0);
    report.SetWatermarkText(QStringLiteral("某某建设有限公司"));
    EXPECT_GT(greyPixels(report.BackgroundPicture(794, 1123)), 100);

    // The watermark goes into "Picture1" and lands in the PDF as an image.
    ScratchDir dir;
    // The stock template has no picture object, so one is put into the title band just before the
    // chart.
    QString xml = BoqTemplate(false);
    xml.replace(QStringLiteral("<TfrxChartView"),
                QStringLiteral(R"(<TfrxPictureView Name="Picture1" Left="500" Top="0" Width="200" Height="50"/><TfrxChartView)"));
    for (bool withText : {false, true}) {
        TestBoqReport r;
        r.SetTemplatePath(WriteTemplate(dir, xml));
        if (withText)
            r.SetWatermarkText(QStringLiteral("水印"));
        const QString pdf = dir.file(QStringLiteral("wm.pdf"));
        r.ExportPdf(pdf);
        const Tool images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        // The template holds no other picture, so an image row in the list can only come from the
        // watermark. Without a text there must be none, not even a blank one.
        EXPECT_EQ(images.out.count(QStringLiteral("image")) > 0, withText) << images.out.toStdString();
    }
}

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin on construction;
    // with offscreen the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and text painting need a QGuiApplication, and it has to live until the last test has
    // run.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
