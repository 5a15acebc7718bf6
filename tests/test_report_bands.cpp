// Band features of the report engine: filters on data bands, aggregates in footers, summaries and page
// footers (summed in decimal), highlighted memos, and the order of forms that share a report number.

#include "bid_document_catalogue.h"
#include "error.h"
#include "money.h"
#include "report_engine_aggregate.h"
#include "report_expression.h"
#include "report_layout.h"
#include "report_renderer.h"
#include "report_template.h"
#include "support.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

using namespace ruvo;
using ruvo::test::PageTexts;
using ruvo::test::RunTool;
using ruvo::test::ScratchDir;
using ruvo::test::Tool;
using ruvo::test::WriteBytes;

namespace {

// Builds one bordered memo element at the top of its band. The text is escaped because it goes
// into an XML attribute, so the quotes in [Dataset."名称"] become &quot;. `extra` goes in unescaped
// and must already be well-formed attributes. Text and extra are filled in by a single last arg()
// call, which does not rescan what it inserts, so a percent sign in either one survives.
QString Memo(const QString& name, double left, double width, double height, const QString& text,
             const QString& extra = {}) {
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="%2" Top="0" Width="%3" Height="%4" Font.Name="宋体" )"
                          R"(Font.Height="-13" Frame.Typ="15" Text="%5" %6/>)")
        .arg(name)
        .arg(left)
        .arg(width)
        .arg(height)
        .arg(text.toHtmlEscaped(), extra);
}

// Right-aligned number with two decimals. The "%2" in the format would pass for a placeholder if a
// later QString::arg() ran over it, which is why the string is either inserted last or appended
// with +.
const QString kMoney = QStringLiteral(R"(HAlign="haRight" DisplayFormat.FormatStr="%2.2f" DisplayFormat.Kind="fkNumeric")");

// The parts of the bill that vary between tests. With the defaults, Template() gives an unfiltered
// bill on tall paper whose footer sums the printed rows.
struct Bands {
    // Inserted as it stands into the MasterData1 tag, so a value such as a Filter condition must
    // be escaped by the caller.
    QString masterAttrs;                                    // extra attributes of MasterData1
    QString nameExtra;                                      // extra attributes of the name cell
    QString footer = QStringLiteral("[SUM(<Dataset.\"合价\">,MasterData1)]");
    QString summary;                                        // ReportSummary text; empty: none
    QString pageFooter;                                     // PageFooter text; empty: none
    // In millimetres. The top and bottom margins take 20, so 120 leaves 100 for bands. At the
    // scale where the band width 718 spans the 190 mm between the side margins, that is about 378
    // units, or 18 unstretched bands of height 20.
    double paperHeight = 297;
};

// A one-column-group bill: name and amount per row, a footer, and optionally a summary and a page footer.
QString Template(const Bands& b) {
    // Only this opening part goes through arg(); everything after it is appended, so percent signs
    // in the memos are left alone. The band attributes are filled in last for the same reason.
    QString s = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="%1" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxMasterData Name="MasterData1" Top="20" Height="20" Width="718" DataSetName="Dataset" Stretched="True" %2>)")
                    .arg(b.paperHeight)
                    .arg(b.masterAttrs);
    // The stretch attribute ends in a space so that the first attribute of nameExtra, or of kMoney
    // in the next cell, starts apart from it.
    s += Memo(QStringLiteral("DName"), 0, 400, 20, QStringLiteral("[Dataset.\"名称\"]"),
              QStringLiteral(R"(StretchMode="smMaxHeight" )") + b.nameExtra);
    s += Memo(QStringLiteral("DAmount"), 400, 200, 20, QStringLiteral("[Dataset.\"合价\"]"),
              QStringLiteral(R"(StretchMode="smMaxHeight" )") + kMoney);
    s += QStringLiteral(R"(</TfrxMasterData>
<TfrxFooter Name="Footer1" Top="60" Height="20" Width="718">)");
    s += Memo(QStringLiteral("FLabel"), 0, 400, 20, QStringLiteral("合计"));
    s += Memo(QStringLiteral("FSum"), 400, 200, 20, b.footer, kMoney);
    s += QStringLiteral("</TfrxFooter>");
    // An empty text leaves the whole band out rather than printing an empty one, so tests that do
    // not ask for a summary or page footer get a layout without them.
    if (!b.summary.isEmpty())
        s += QStringLiteral(R"(<TfrxReportSummary Name="ReportSummary1" Top="100" Height="20" Width="718">)") +
             Memo(QStringLiteral("Total"), 0, 600, 20, b.summary, kMoney) + QStringLiteral("</TfrxReportSummary>");
    if (!b.pageFooter.isEmpty())
        s += QStringLiteral(R"(<TfrxPageFooter Name="PageFooter1" Top="140" Height="20" Width="718">)") +
             Memo(QStringLiteral("PageSum"), 0, 600, 20, b.pageFooter, kMoney) + QStringLiteral("</TfrxPageFooter>");
    s += QStringLiteral("</TfrxReportPage></TfrxReport>");
    return s;
}

// One data row. The amount and the mark are variants so that a test can leave a cell null, as the
// filter test does with the mark of 钢筋.
struct Row {
    const char* kind;
    const char* name;
    QVariant amount;
    QVariant marked;
};

// Declares the four fields, then appends the rows. Call it once per data set, since each call adds
// the fields again. With an empty list it only declares the fields, and the caller appends rows
// itself. A row must be appended before its values are set.
void Fill(TReportDataSet& ds, std::initializer_list<Row> rows) {
    ds.AddField(QStringLiteral("类别"), TReportFieldType::Text);
    ds.AddField(QStringLiteral("名称"), TReportFieldType::Text);
    ds.AddField(QStringLiteral("合价"), TReportFieldType::Number);
    ds.AddField(QStringLiteral("主要清单"), TReportFieldType::Boolean);
    for (const Row& r : rows) {
        ds.Append();
        ds.SetValue(QStringLiteral("类别"), QString::fromUtf8(r.kind));
        ds.SetValue(QStringLiteral("名称"), QString::fromUtf8(r.name));
        ds.SetValue(QStringLiteral("合价"), r.amount);
        ds.SetValue(QStringLiteral("主要清单"), r.marked);
    }
}

// Laid-out pages point into their template: every template read here lives until the tests end.
TLaidOutReport LayOut(const QString& xml, const TReportDataSet& ds) {
    // Each template sits behind its own unique_ptr, so when the vector grows only the pointers
    // move and reports laid out earlier still point at valid templates.
    static std::vector<std::unique_ptr<TReportTemplate>> templates;
    templates.push_back(std::make_unique<TReportTemplate>(ReadReportTemplate(xml.toUtf8(), QStringLiteral("t.fr3"))));
    TReportSources sources;
    // The data set is passed by address under its own user name; the template and its expressions
    // refer to it as Dataset.
    sources.dataSets.insert(ds.UserName(), &ds);
    return LayOutReport(*templates.back(), sources);
}

// The printed text of every piece of the views of `name`, page by page.
std::vector<QStringList> Texts(const TLaidOutReport& r, const QString& name) {
    std::vector<QStringList> pages;
    for (const TLaidOutPage& p : r.pages) {
        // Added before the views are searched, so a page without the memo still gets an empty
        // list. The index in the result is therefore the page index, and two results for the same
        // report can be compared page by page.
        pages.emplace_back();
        // Wrapped lines are joined without a separator, so a name that breaks over two lines still
        // compares equal to its source text.
        for (const TPlacedView& v : p.items)
            if (v.view->name == name)
                pages.back() << v.lines.join(QString());
    }
    return pages;
}

// The same texts in page order with the page boundaries dropped, for checks on how often and in
// what order something prints over the whole report.
QStringList AllTexts(const TLaidOutReport& r, const QString& name) {
    QStringList all;
    for (const QStringList& p : Texts(r, name))
        all += p;
    return all;
}

} // namespace

TEST(ReportAggregate, SumsInDecimalAndCountsRows) {
    // A null pointer becomes a null variant while "" stays an empty text, so both kinds of blank
    // cell can be written in one list.
    const auto texts = [](std::initializer_list<const char*> l) {
        QVariantList out;
        for (const char* s : l)
            out << (s ? QVariant(QString::fromUtf8(s)) : QVariant());
        return out;
    };
    // The sums are compared as text because a double could not show the difference: 1e-7 +
    // 123456789012.34 needs 19 significant digits. Ten times 0.1 added in binary gives
    // 0.9999999999999999, here exactly 1. Trailing zeros are dropped, so 5.5 - 7.25 - 0.25 reads
    // -2. True counts as 1, giving 3 + 1 + 4 = 8.
    const struct {
        const char* label;
        QVariantList values;
        const char* sum;
        int count;
    } cases[] = {
        // Binary addition lands at 2849.6949999999997 and would print 2849.69.
        {"amounts with three decimals", {346.015, 1097.598, 1406.082}, "2849.695", 3},
        {"ten dimes", QVariantList(10, 0.1), "1", 10},
        {"rounded texts, a null and an empty cell", texts({"1.00", "1.005", nullptr, ""}), "2.005", 4},
        {"signs", {5.5, -7.25, QStringLiteral("-0.25")}, "-2", 3},
        {"tiny beside large", {1e-7, 123456789012.34}, "123456789012.3400001", 2},
        {"integers and Booleans", {QVariant(3), QVariant(true), QVariant(qlonglong(4))}, "8", 3},
        {"nothing", {}, "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // SUM is fed by values and COUNT by rows. The blank cells of the third case therefore add
        // nothing to 2.005 but still make the count 4. The function name is given in lower case
        // once to show that its case does not matter.
        TReportAggregate sum(QStringLiteral("sum")), count(QStringLiteral("COUNT"));
        for (const QVariant& v : c.values) {
            sum.Add(v);
            count.AddRow();
        }
        EXPECT_EQ(sum.SumText(), QString::fromUtf8(c.sum));
        // Exact equality: the value must be the very double that the decimal text parses to, with
        // no drift from the additions.
        EXPECT_EQ(sum.Value().toDouble(), QString::fromUtf8(c.sum).toDouble());
        EXPECT_EQ(count.Value().toInt(), c.count);
        // After a reset the aggregate must read like one that was never fed, so that it can start
        // over for the next group of rows.
        sum.Reset();
        EXPECT_EQ(sum.SumText(), QStringLiteral("0"));
    }
    // The drift the decimal sum avoids is real: the same figures summed in binary print a cent less.
    EXPECT_EQ(FormatAmount(-2, 346.015 + 1097.598 + 1406.082), QStringLiteral("2849.69"));
    // Rounding starts from the double nearest to 2849.695 and goes up, while the drifted
    // 2849.6949999999997 above goes down.
    EXPECT_EQ(FormatAmount(-2, QStringLiteral("2849.695").toDouble()), QStringLiteral("2849.70"));

    TReportAggregate avg(QStringLiteral("AVG")), min(QStringLiteral("MIN")), max(QStringLiteral("MAX"));
    // Without values there is no smallest one, so MIN is null, unlike a sum, which is 0.
    EXPECT_TRUE(min.Value().isNull());
    for (double v : {4.0, -1.5, 9.25}) {
        avg.Add(v);
        min.Add(v);
        max.Add(v);
    }
    // 4 - 1.5 + 9.25 = 11.75 over three values. The quotient has no finite decimal form, hence the
    // comparison with tolerance.
    EXPECT_DOUBLE_EQ(avg.Value().toDouble(), 11.75 / 3);
    EXPECT_EQ(min.Value().toDouble(), -1.5);
    EXPECT_EQ(max.Value().toDouble(), 9.25);
    // Null and empty cells are skipped, but a text that is not a number is an error and is not
    // silently taken as 0.
    EXPECT_THROW(avg.Add(QStringLiteral("一百")), Error);
}

TEST(ReportExpressions, ConditionsAndAggregateCalls) {
    // The evaluator reaches data only through these two callbacks, so the test can answer for
    // fields and aggregates without a data set or a layout. An empty optional means the name is
    // unknown.
    TExpressionScope scope;
    scope.field = [](const QString&, const QString& f) -> std::optional<QVariant> {
        if (f == u"类别")
            return QVariant(QStringLiteral("部"));
        if (f == u"合价")
            return QVariant(1500.0);
        if (f == u"主要清单")
            return QVariant(true);
        return std::nullopt;
    };
    // Answers for MasterData1 alone, which makes any other band an error. The figures are fixed
    // and independent of the argument, so a result of 2849.695 shows that it came from here.
    scope.aggregate = [](const TReportAggregateCall& c) -> std::optional<QVariant> {
        if (c.band != u"MasterData1")
            return std::nullopt;
        return QVariant(c.function == u"COUNT" ? 7.0 : 2849.695);
    };
    // With 类别 = '部' and 合价 = 1500, the third condition with `or` reads false or (not false) and
    // true, so it holds. The quoted 'True' is accepted as a condition. In the sum over IIF,
    // evaluating the argument against this scope would give 0, yet 2849.695 is expected because
    // aggregates are left to the callback. An optional third argument is accepted.
    const struct {
        const char* expression;
        QVariant expected;
    } cases[] = {
        {"True", true},
        {"false", false},
        {"<Dataset.\"主要清单\"> = True", true},
        {"not <Dataset.\"主要清单\">", false},
        {"<Dataset.\"类别\"> = '部' and <Dataset.\"合价\"> > 1000", true},
        {"<Dataset.\"类别\"> = '清' or <Dataset.\"合价\"> < 1000", false},
        {"<Dataset.\"类别\"> = '清' or not (<Dataset.\"合价\"> < 1000) and True", true},
        {"IIF('True', 1, 2)", 1.0},
        {"SUM(<Dataset.\"合价\">, MasterData1) + 1", 2850.695},
        {"sum(IIF(<Dataset.\"类别\"> = '部', 0, <Dataset.\"合价\">),MasterData1,1)", 2849.695},
        {"COUNT(MasterData1)", 7.0},
    };
    for (const auto& c : cases) {
        const QVariant v = EvaluateReportExpression(QString::fromUtf8(c.expression), scope);
        EXPECT_EQ(v, c.expected) << c.expression << " gave " << v.toString().toStdString();
    }
    // An aggregate may stand inside another function: the sum is resolved first and then written
    // out in capitals.
    EXPECT_EQ(EvaluateReportExpression(u"RMB(SUM(<Dataset.\"合价\">,MasterData1))", scope).toString(),
              MoneyToCapitals(2849.695));
    // In order: no band, a band the callback does not know, a missing closing bracket, no argument
    // at all, a text that is no condition, and an operator without an operand.
    for (const char* bad : {"SUM(<Dataset.\"合价\">)", "SUM(<Dataset.\"合价\">, Footer9)", "SUM(1, MasterData1",
                            "COUNT()", "'abc' and True", "not"}) {
        EXPECT_THROW(EvaluateReportExpression(QString::fromUtf8(bad), scope), Error) << bad;
    }
    // Where no aggregates are offered, a call to one must fail and not come out as 0.
    scope.aggregate = nullptr;
    EXPECT_THROW(EvaluateReportExpression(u"SUM(1, MasterData1)", scope), Error);

    // The calls a memo states, each once, whatever surrounds them; names in quotes are not calls.
    const QList<TReportAggregateCall> calls = FindAggregateCalls(QStringLiteral(
        "合计：[SUM(<Dataset.\"合价\">,MasterData1)] 大写：[RMB(SUM( <Dataset.\"合价\"> , MasterData1 ))] "
        "[IIF(COUNT(MasterData2) > 0, 'SUM(x,MasterData1)', '')] [Dataset.\"SUM\"] [MAX(IIF(<Dataset.\"a\">, "
        "1, 2), DetailData1, 3)] [SUM(1)] [未闭合 SUM(1,MasterData1)"));
    // The second SUM differs only in spaces and is the same call once its arguments are trimmed.
    // COUNT has a band but no expression. The commas inside IIF do not split the arguments of MAX,
    // and its third argument is dropped. SUM(1) names no band and the last bracket is never
    // closed, so neither is reported.
    const QList<TReportAggregateCall> expected{
        {QStringLiteral("SUM"), QStringLiteral("<Dataset.\"合价\">"), QStringLiteral("MasterData1")},
        {QStringLiteral("COUNT"), QString(), QStringLiteral("MasterData2")},
        {QStringLiteral("MAX"), QStringLiteral("IIF(<Dataset.\"a\">, 1, 2)"), QStringLiteral("DetailData1")},
    };
    EXPECT_EQ(calls, expected);
}

TEST(ReportBands, FilterKeepsOnlyTheRowsItsConditionAccepts) {
    // All five amounts add up to 6050. The marked rows give 3000 + 1000.5 + 799.5 = 4800. 钢筋 has a
    // null mark, which counts as not marked, so the negated filter keeps it: 1200 + 50 = 1250.
    TReportDataSet ds;
    Fill(ds, {{"部", "一、建筑工程", 3000.0, true},
              {"清", "土方开挖", 1000.5, true},
              {"清", "土方回填", 1200.0, false},
              {"清", "混凝土", 799.5, true},
              {"清", "钢筋", 50.0, QVariant()}});
    const struct {
        const char* filter;
        std::vector<const char*> names;
        const char* footer;
        bool message;
    } cases[] = {
        {"", {"一、建筑工程", "土方开挖", "土方回填", "混凝土", "钢筋"}, "6050.00", false},
        {"<Dataset.\"主要清单\">", {"一、建筑工程", "土方开挖", "混凝土"}, "4800.00", false},
        {"<Dataset.\"主要清单\"> = True", {"一、建筑工程", "土方开挖", "混凝土"}, "4800.00", false},
        {"not <Dataset.\"主要清单\">", {"土方回填", "钢筋"}, "1250.00", false},
        {"<Dataset.\"类别\"> = '清' and <Dataset.\"合价\"> >= 1000", {"土方开挖", "土方回填"}, "2200.50", false},
        {"<Dataset.\"合价\"> > 99999", {}, "", false},
        // A filter that cannot be evaluated prints every row and says why.
        {"<Dataset.\"无此字段\">", {"一、建筑工程", "土方开挖", "土方回填", "混凝土", "钢筋"}, "6050.00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        Bands b;
        // Without a condition the Filter attribute is left out altogether. Otherwise it is escaped
        // here, because Template() inserts the band attributes unchanged.
        if (*c.filter)
            b.masterAttrs = QStringLiteral("Filter=\"%1\"").arg(QString::fromUtf8(c.filter).toHtmlEscaped());
        // Sum and count together show that rows dropped by the filter reach neither aggregate.
        b.footer = QStringLiteral("[SUM(<Dataset.\"合价\">,MasterData1)] [COUNT(MasterData1)]");
        const TLaidOutReport r = LayOut(Template(b), ds);
        QStringList names;
        for (const char* n : c.names)
            names << QString::fromUtf8(n);
        EXPECT_EQ(AllTexts(r, QStringLiteral("DName")), names);
        const QString footer = AllTexts(r, QStringLiteral("FSum")).join(u'|');
        // The memo's number format applies to both brackets, so a count of 5 prints as 5.00. When
        // no row passes, the footer still prints, as "0.00 0.00".
        EXPECT_EQ(footer, (*c.footer ? QString::fromUtf8(c.footer) : QStringLiteral("0.00")) +
                              QStringLiteral(" %1.00").arg(names.size()));
        // Checked in both directions: the unusable filter must be reported, and a working one must
        // not be, even if it matches nothing.
        EXPECT_EQ(r.messages.join(u';').contains(QStringLiteral("筛选条件")), c.message) << r.messages.join(u';').toStdString();
    }
}

TEST(ReportBands, TheClosingTotalNeverStandsAloneOnAPage) {
    // Every row count around two page breaks: the page that prints 合计 also prints the last row, and
    // no row is lost or printed twice.
    for (int rows = 1; rows <= 45; ++rows) {
        SCOPED_TRACE(rows);
        TReportDataSet ds;
        Fill(ds, {});
        for (int i = 0; i < rows; ++i) {
            ds.Append();
            ds.SetValue(QStringLiteral("名称"), QStringLiteral("项目%1").arg(i + 1));
            ds.SetValue(QStringLiteral("合价"), 10.0);
        }
        Bands b;
        // With room for about 18 bands on a page, the row counts up to 45 include those where the
        // rows exactly fill a page and the footer no longer fits below them.
        b.paperHeight = 120;
        const TLaidOutReport r = LayOut(Template(b), ds);
        const std::vector<QStringList> names = Texts(r, QStringLiteral("DName"));
        const std::vector<QStringList> totals = Texts(r, QStringLiteral("FLabel"));
        // Both lists hold one entry per page, so this also covers the calls to names.back() below.
        ASSERT_FALSE(totals.empty());
        EXPECT_EQ(totals.back().size(), 1);
        EXPECT_FALSE(names.back().isEmpty());
        EXPECT_EQ(names.back().last(), QStringLiteral("项目%1").arg(rows));
        // Together with the check on the last name, this catches a row that is dropped or repeated
        // when it moves to the next page with the total.
        EXPECT_EQ(AllTexts(r, QStringLiteral("DName")).size(), rows);
        EXPECT_EQ(AllTexts(r, QStringLiteral("FSum")), QStringList{FormatAmount(-2, 10.0 * rows)});
    }
}

TEST(ReportBands, FooterSummaryAndPageFooterSumTheRowsTheyCloseExactly) {
    // Enough rows of three-decimal amounts for several pages; the page footer states each page's
    // subtotal, the footer and the summary the whole.
    TReportDataSet ds;
    Fill(ds, {});
    // One cycle of three adds up to 2849.695, an amount on the edge between two cents, so any
    // binary drift would show in print.
    const double amounts[] = {346.015, 1097.598, 1406.082};
    for (int i = 0; i < 90; ++i) {
        ds.Append();
        ds.SetValue(QStringLiteral("名称"), QStringLiteral("项目%1").arg(i + 1));
        ds.SetValue(QStringLiteral("合价"), amounts[i % 3]);
    }
    Bands b;
    b.paperHeight = 120;
    b.summary = QStringLiteral("总计：[SUM(<Dataset.\"合价\">,MasterData1)]（大写：[RMB(SUM(<Dataset.\"合价\">,MasterData1))]）");
    b.pageFooter = QStringLiteral("本页小计：[SUM(<Dataset.\"合价\">,MasterData1)]");
    // Rounds each amount before adding, so the footer matches the printed cells: 346.02 + 1097.60
    // + 1406.08 = 2849.70 per cycle, and 30 cycles give 85491.00. The summary adds the unrounded
    // amounts and comes to 85490.85.
    b.footer = QStringLiteral("[SUM(RoundTo(<Dataset.\"合价\">,-2),MasterData1)]");
    const TLaidOutReport r = LayOut(Template(b), ds);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(u';').toStdString();
    // Fewer pages would leave no middle page, where the subtotal has to start afresh and also stop
    // before the end of the data.
    ASSERT_GE(r.pages.size(), 3u);

    // Page subtotals: the exact sum of the rows each page shows.
    const std::vector<QStringList> names = Texts(r, QStringLiteral("DName"));
    const std::vector<QStringList> sums = Texts(r, QStringLiteral("PageSum"));
    // Number of rows on the pages before the current one. Row k of a page is row seen + k of the
    // data, which gives its amount.
    int seen = 0;
    for (std::size_t p = 0; p < r.pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        // Adds up the page's rows independently of the layout, and in decimal, so that the
        // comparison is exact to the cent.
        TReportAggregate page;
        for (qsizetype k = 0; k < names[p].size(); ++k)
            page.Add(amounts[(seen + k) % 3]);
        seen += int(names[p].size());
        ASSERT_EQ(sums[p].size(), 1);
        EXPECT_EQ(sums[p][0], QStringLiteral("本页小计：") + FormatAmount(-2, page.SumText().toDouble()));
    }
    // All rows were found on some page, so the subtotals checked above cover the whole data set.
    EXPECT_EQ(seen, 90);
    // 30 × 2849.695 = 85490.85 exactly; the footer adds the printed cells (346.02 + 1097.60 + 1406.08).
    EXPECT_EQ(AllTexts(r, QStringLiteral("Total")),
              QStringList{QStringLiteral("总计：85490.85（大写：捌万伍仟肆佰玖拾元捌角伍分）")});
    EXPECT_EQ(AllTexts(r, QStringLiteral("FSum")), QStringList{QStringLiteral("85491.00")});

    // The same in a PDF as a reader sees it.
    ScratchDir dir;
    const QString pdf = dir.file(QStringLiteral("bill.pdf"));
    WriteReportPdf(r, pdf);
    // qpdf exits with 0 only if it finds neither errors nor warnings, so a file that merely opens
    // is not enough.
    const Tool check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    const QStringList pages = PageTexts(pdf);
    ASSERT_EQ(pages.size(), qsizetype(r.pages.size()));
    EXPECT_TRUE(pages.back().contains(QStringLiteral("合计"))) << pages.back().toStdString();
    EXPECT_TRUE(pages.back().contains(QStringLiteral("85491.00")));
    EXPECT_TRUE(pages.back().contains(QStringLiteral("捌万伍仟肆佰玖拾元捌角伍分")));
    // mid(5) cuts off the five characters of 本页小计： and leaves the amount.
    EXPECT_TRUE(pages.front().contains(QStringLiteral("本页小计：") + sums[0][0].mid(5)));
}

TEST(ReportBands, HighlightTurnsOnlyTheRowsItsConditionHoldsForBold) {
    TReportDataSet ds;
    Fill(ds, {{"根", "分类分项工程", 10.0, QVariant()},
              {"部", "一、土方工程", 4.0, QVariant()},
              {"清", "土方开挖", 4.0, QVariant()},
              {"部", "二、混凝土工程", 6.0, QVariant()},
              {"清", "混凝土", 6.0, QVariant()},
              {"暂", "暂列金额", 1.0, QVariant()}});
    Bands b;
    // nameExtra is inserted unescaped, so the condition is written with entities here. Read back,
    // it is <Dataset."类别"> = '部'.
    b.nameExtra = QStringLiteral(R"(Highlight.Condition="&lt;Dataset.&quot;类别&quot;&gt; = '部'" Highlight.Font.Style="1" )"
                                 R"(Highlight.Font.Color="0" Highlight.Color="15790320")");
    const TLaidOutReport r = LayOut(Template(b), ds);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(u';').toStdString();
    std::map<QString, bool> bold;
    for (const TPlacedView& v : r.pages.at(0).items) {
        if (v.view->name == u"DName") {
            // Keyed by the printed name, which is unique among the six rows. Comparing the whole
            // map afterwards also shows that every row was laid out on the first page.
            bold[v.lines.join(QString())] = v.Font().bold;
            // The highlight applies as a whole: a row has a background exactly when it is bold.
            EXPECT_EQ(v.Fill().isValid(), v.Font().bold);
            EXPECT_EQ(v.Font().name, QStringLiteral("宋体")); // the memo's own face, only the style changes
            // The template states the height as -13; the laid-out font gives the size without the
            // sign.
            EXPECT_EQ(v.Font().height, 13);
        } else if (v.view->kind == TViewKind::Memo) {
            // The highlight belongs to the name cell alone, so the amount beside it and the footer
            // stay plain even in rows where the condition holds.
            EXPECT_FALSE(v.Font().bold) << v.view->name.toStdString();
        }
    }
    const std::map<QString, bool> expected{{QStringLiteral("分类分项工程"), false}, {QStringLiteral("一、土方工程"), true},
                                           {QStringLiteral("土方开挖"), false},     {QStringLiteral("二、混凝土工程"), true},
                                           {QStringLiteral("混凝土"), false},       {QStringLiteral("暂列金额"), false}};
    EXPECT_EQ(bold, expected);

    // A condition that cannot be evaluated leaves the memo as it is and says why.
    b.nameExtra = QStringLiteral(R"(Highlight.Condition="&lt;Dataset.&quot;无此字段&quot;&gt;" Highlight.Font.Style="1")");
    const TLaidOutReport broken = LayOut(Template(b), ds);
    for (const TPlacedView& v : broken.pages.at(0).items)
        EXPECT_FALSE(v.Font().bold);
    // The message has to name the memo, so that the faulty condition can be found in the template.
    EXPECT_TRUE(broken.messages.join(u';').contains(QStringLiteral("DName"))) << broken.messages.join(u';').toStdString();
}

TEST(ReportOrder, FormsSharingANumberFollowTheBuiltInTitleOrder) {
    ScratchDir dir;
    // File names sort 水 < 电 < 风 and 用量 < 预算价格, the reverse of how the forms belong together.
    for (const char* f : {"表3-13 水价计算表", "表3-13 风价计算表", "表3-13 电价计算表", "表3-12 电、风、水、砂石基础单价汇总表",
                          "表3-14 砂石料工序单价列表", "表3-14 砂石料单价计算表", "表3-17 主要材料用量",
                          "表3-17 主要材料预算价格汇总表", "表3-18 招标人供应材料价格汇总表", "表3-18 参与商务标评审的主要材料和设备价格表",
                          "表3-18 参与商务标评审的工程量清单项目表", "表3-18 自编表乙", "表3-18 自编表甲"})
        WriteBytes(dir.file(QString::fromUtf8(f) + QStringLiteral(".fr3")), "x");
    const QStringList expected{
        QStringLiteral("表3-12 电、风、水、砂石基础单价汇总表"),
        QStringLiteral("表3-13 电价计算表"),
        QStringLiteral("表3-13 风价计算表"),
        QStringLiteral("表3-13 水价计算表"),
        QStringLiteral("表3-14 砂石料单价计算表"),
        QStringLiteral("表3-14 砂石料工序单价列表"),
        QStringLiteral("表3-17 主要材料预算价格汇总表"),
        QStringLiteral("表3-17 主要材料用量"),
        QStringLiteral("表3-18 参与商务标评审的工程量清单项目表"),
        QStringLiteral("表3-18 参与商务标评审的主要材料和设备价格表"),
        QStringLiteral("表3-18 招标人供应材料价格汇总表"),
        // Titles the program does not know follow the known ones of their number, by file name.
        QStringLiteral("表3-18 自编表乙"),
        QStringLiteral("表3-18 自编表甲"),
    };
    // A plain sort by name, kept only to show below that it differs from the wanted order;
    // otherwise the test would pass without any knowledge of the titles.
    QStringList sortedByName = expected;
    std::sort(sortedByName.begin(), sortedByName.end());
    // The files contain just "x", so the order has to come from their names and not from any
    // template content.
    EXPECT_EQ(ReportNamesIn(dir.path()), expected);
    // Sorting a list again, in any order, gives the same.
    QStringList reversed(expected.rbegin(), expected.rend());
    // Starting from the reverse shows that forms with unknown titles are really compared by name
    // and do not simply keep the order they came in.
    SortByReportNumber(reversed);
    EXPECT_EQ(reversed, expected);
    EXPECT_NE(sortedByName, expected);

    // The shipped bid folder in the order of the document.
    const QStringList shipped = ReportNamesIn(QDir(QStringLiteral(RUVO_TEST_DATA "/../../programfolder/投标报表")).absolutePath());
    const QStringList section = NodeReports(shipped, TReportNode::SingleProject, true);
    ASSERT_GE(section.size(), 20);
    // Position of a form within the section, so that the checks compare order without fixing the
    // full list of shipped forms.
    const auto at = [&](const char* name) { return section.indexOf(QString::fromUtf8(name)); };
    EXPECT_LT(at("表3-13 电价计算表"), at("表3-13 风价计算表"));
    EXPECT_LT(at("表3-13 风价计算表"), at("表3-13 水价计算表"));
    EXPECT_LT(at("表3-17 主要材料预算价格汇总表"), at("表3-17 主要材料用量"));
    EXPECT_LT(at("表3-18 参与商务标评审的工程量清单项目表"), at("表3-18 招标人供应材料价格汇总表"));
    // The parts of a number compare as numbers. As text, 表3-13 would come before 表3-3, because 1
    // sorts below 3.
    EXPECT_EQ(section.front(), QStringLiteral("表3-3 工程量清单计价汇总表"));
}

int main(int argc, char** argv) {
    // Must be set before the application object is created, since Qt picks its platform plugin at
    // that point. Offscreen lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt needs a GUI application for fonts and text measuring, so it is created first and lives
    // until all tests have run.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
