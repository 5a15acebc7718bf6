// Report engine on a bill-of-quantities form: pages per second for 2,000 items, and time per page at
// 10, 200 and 2,000 items, which must stay flat (layout linear in the rows). Prints one JSON object.
// `--keep DIR` leaves the 2,000-item PDF in DIR for a look.
//
// Each figure is the best of three runs after one untimed run; a run is the whole ExportPdf (template
// reading, dataset filling, both layout passes, PDF writing).

#include "program_help.h"
#include "report_base.h"
#include "report_renderer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace ruvo;

namespace {

// Time per page at the larger sizes over the smaller: a layout that grows worse than linearly shows
// here. Small reports pay fixed costs (template, font embedding) over few pages, so they may be slower.
constexpr double kFlatnessTarget = 1.5;

// Builds one bordered 22-high cell. The left edge doubles as the suffix of the cell's name, so
// cells in one band need distinct left edges. The text is escaped here, so callers pass it plain,
// while extra goes in as raw attributes and must already be valid XML. Text and extra are filled
// in by one call after the numbers, so a "%2.2f" in extra is not taken for a place marker.
QString Memo(double left, double width, const QString& text, const QString& extra) {
    return QStringLiteral(R"(<TfrxMemoView Name="M%1" Left="%1" Top="0" Width="%2" Height="22" Font.Name="宋体" Font.Height="-13" Frame.Typ="15" StretchMode="smMaxHeight" Text="%3" %4/>)")
        .arg(left)
        .arg(width)
        .arg(text.toHtmlEscaped(), extra);
}

// Assembles the form as one XML string, band by band. The column table drives both the header band
// and the data band, so a heading always stands over its own field.
QByteArray Template() {
    // The columns must tile the band without gaps: each left is the previous left plus its width,
    // and the last one ends at 638 + 80 = 718. That is the printable width, 210 - 10 - 10 = 190
    // mm, at 96 dots per inch. Header and field may differ, as in 单价 over 建安单价; the field has to
    // be a name that BuildDataSet adds.
    const struct {
        double left, width;
        const char* header;
        const char* field;
        const char* extra;
    } cols[] = {{0, 40, "序号", "序号", ""},
                {40, 90, "项目编码", "项目编码", ""},
                {130, 150, "项目名称", "名称", ""},
                {280, 190, "项目特征", "项目特征", ""},
                {470, 40, "单位", "单位", ""},
                {510, 60, "数量", "数量", R"(DisplayFormat.FormatStr="%2.2f" DisplayFormat.Kind="fkNumeric" HAlign="haRight")"},
                {570, 68, "单价", "建安单价", R"(DisplayFormat.FormatStr="%2.2f" DisplayFormat.Kind="fkNumeric" HAlign="haRight")"},
                {638, 80, "合价", "建安合价", R"(DisplayFormat.FormatStr="#,##0.00" DisplayFormat.Kind="fkNumeric" HAlign="haRight")"}};
    QString s = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport><TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxReportTitle Name="T" Top="0" Height="40" Width="718"><TfrxMemoView Name="Title" Left="0" Top="0" Width="718" Height="36" Font.Name="黑体" Font.Height="-24" HAlign="haCenter" Text="分类分项工程量清单计价表"/></TfrxReportTitle>
<TfrxPageHeader Name="PH" Top="50" Height="22" Width="718"><TfrxMemoView Name="P" Left="0" Top="0" Width="718" Height="20" Text="工程名称：[BDMC]"/></TfrxPageHeader>
<TfrxColumnHeader Name="CH" Top="80" Height="24" Width="718">)");
    for (const auto& c : cols)
        s += Memo(c.left, c.width, QString::fromUtf8(c.header), QStringLiteral(R"(HAlign="haCenter" VAlign="vaCenter")"));
    s += QStringLiteral(R"(</TfrxColumnHeader><TfrxMasterData Name="MD" Top="120" Height="22" Width="718" DataSetName="Dataset" Stretched="True" AllowSplit="True">)");
    // The field reference holds double quotes, which would end the Text attribute early; Memo
    // turns them into entities.
    for (const auto& c : cols)
        s += Memo(c.left, c.width, QStringLiteral("[Dataset.\"%1\"]").arg(QString::fromUtf8(c.field)), QString::fromUtf8(c.extra));
    // A closing total and a subtotal per page, as the bills print them: aggregates fed as rows print.
    s += QStringLiteral(R"(</TfrxMasterData><TfrxFooter Name="FT" Top="200" Height="22" Width="718"><TfrxMemoView Name="Sum" Left="0" Top="0" Width="718" Height="20" HAlign="haRight" Text="合计：[SUM(&lt;Dataset.&quot;建安合价&quot;&gt;,MD)]"/></TfrxFooter>)");
    // The expressions here bypass Memo, so their brackets and quotes are written as entities by
    // hand. The page subtotal rounds each row to two decimals before adding, whereas the closing
    // total adds the unrounded products, such as 35.27 * 12.5 = 440.875.
    s += QStringLiteral(R"(<TfrxPageFooter Name="PF" Top="300" Height="22" Width="718"><TfrxMemoView Name="F" Left="0" Top="0" Width="718" Height="20" HAlign="haCenter" Text="本页小计：[SUM(RoundTo(&lt;Dataset.&quot;建安合价&quot;&gt;,-2),MD)]  第 [Page#] 页 共 [TotalPages#] 页"/></TfrxPageFooter></TfrxReportPage></TfrxReport>)");
    return s.toUtf8();
}

// Supplies the rows for the template. Every value derives from the row index, so two forms with
// the same item count hold the same data and their runs can be compared.
class BoqForm : public TReportBase {
public:
    explicit BoqForm(int items) : items_(items) {}
    void BuildDataSet() override {
        TReportDataSet& d = DataSet();
        for (const char* f : {"序号", "项目编码", "名称", "项目特征", "单位"})
            d.AddField(QString::fromUtf8(f), TReportFieldType::Text, 2047);
        for (const char* f : {"数量", "建安单价", "建安合价"})
            d.AddField(QString::fromUtf8(f), TReportFieldType::Number);
        for (int i = 0; i < items_; ++i) {
            d.Append();
            d.SetValue(QStringLiteral("序号"), QString::number(i + 1));
            // Three padded digits of the index end the code: item 7 gives 5001010010007. The
            // suffix starts again at 000 after 1,000 items, so in the largest report each code
            // occurs twice.
            d.SetValue(QStringLiteral("项目编码"), QStringLiteral("5001010010%1").arg(i % 1000, 3, 10, QChar(u'0')));
            d.SetValue(QStringLiteral("名称"), QStringLiteral("土方开挖第%1项").arg(i + 1));
            // Every fifth item has a long, multi-line feature text, as real bills do.
            d.SetValue(QStringLiteral("项目特征"),
                       i % 5 == 0 ? QStringLiteral("1.土质类别：三类土\r\n2.开挖深度：2m以内，含基底钎探、排水、边坡支护等全部工作内容\r\n3.弃土运距：5km")
                                  : QStringLiteral("三类土"));
            d.SetValue(QStringLiteral("单位"), QStringLiteral("m³"));
            d.SetValue(QStringLiteral("数量"), 12.5 + i);
            d.SetValue(QStringLiteral("建安单价"), 35.27);
            // Must repeat the quantity and unit price set just above, so that the printed amount
            // agrees with its factors.
            d.SetValue(QStringLiteral("建安合价"), 35.27 * (12.5 + i));
        }
    }

private:
    int items_;
};

// Zero pages means that no run has been counted yet; Measure relies on this to accept its first
// timed run.
struct Result {
    int pages = 0;
    double seconds = 0;
};

Result Measure(const QString& tmpl, const QString& pdf, int items) {
    Result best;
    for (int round = 0; round < 4; ++round) {
        // A new form per round makes each run fill its own dataset instead of reusing the rows of
        // the last one.
        BoqForm form(items);
        form.SetTemplatePath(tmpl);
        form.SetSectionName(QStringLiteral("基准工程"));
        const auto t0 = std::chrono::steady_clock::now();
        const int pages = form.ExportPdf(pdf);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (round == 0)
            continue; // warm-up: fonts loaded, caches filled
        // Pages and seconds are replaced together, so the rates worked out from them belong to the
        // same run.
        if (best.pages == 0 || s < best.seconds)
            best = {pages, s};
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "bench_report",
                                  "bench_report [--repetitions N] [其他选项]\n"
                                  "基准测试：在生成的大工程上计时，结果以 JSON 输出到标准输出"))
        return 0;
    // Must precede the application object, which picks its platform plugin when constructed. The
    // offscreen plugin lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString keep;
    // Stops one short of the end because the option needs a value: a trailing --keep is ignored,
    // and of several the last one counts.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--keep")
            keep = QString::fromLocal8Bit(argv[i + 1]);
    try {
        // Deletes the template and the PDFs when it goes out of scope, which is why a PDF to be
        // kept is copied out inside the loop.
        QTemporaryDir dir;
        const QString tmpl = dir.filePath(QStringLiteral("boq.fr3"));
        QFile f(tmpl);
        if (!f.open(QIODevice::WriteOnly) || f.write(Template()) < 0)
            throw std::runtime_error("cannot write the template");
        // Writes out what is still buffered; the forms open the template by path and would
        // otherwise find it incomplete.
        f.close();
        QJsonArray sizes;
        double growth = 0, previous = 0;
        QJsonObject big;
        // The sizes must ascend, since each one is compared with the one before it. With 4, 2 and
        // 2.5 ms per page the ratios are 0.5 and 1.25, so the growth is 1.25 and the result counts
        // as flat.
        for (int items : {10, 200, 2000}) {
            const QString pdf = dir.filePath(QStringLiteral("boq%1.pdf").arg(items));
            const Result r = Measure(tmpl, pdf, items);
            const double perPage = r.seconds / r.pages;
            if (previous > 0)
                growth = std::max(growth, perPage / previous);
            previous = perPage;
            sizes.append(QJsonObject{{QStringLiteral("items"), items},
                                     {QStringLiteral("pages"), r.pages},
                                     {QStringLiteral("seconds"), r.seconds},
                                     {QStringLiteral("ms_per_page"), perPage * 1000}});
            if (items == 2000) {
                big = QJsonObject{{QStringLiteral("items"), items},
                                  {QStringLiteral("pages"), r.pages},
                                  {QStringLiteral("pages_per_second"), r.pages / r.seconds}};
                if (!keep.isEmpty()) {
                    QDir().mkpath(keep);
                    // QFile::copy does not overwrite, so a PDF left by an earlier run would
                    // otherwise stay in place.
                    QFile::remove(keep + QStringLiteral("/boq2000.pdf"));
                    QFile::copy(pdf, keep + QStringLiteral("/boq2000.pdf"));
                }
            }
        }
        const QJsonObject out{{QStringLiteral("benchmark"), QStringLiteral("report")},
                              {QStringLiteral("boq_2000"), big},
                              {QStringLiteral("per_page"), sizes},
                              {QStringLiteral("per_page_growth"), growth},
                              {QStringLiteral("per_page_growth_target"), kFlatnessTarget},
                              {QStringLiteral("flat"), growth <= kFlatnessTarget}};
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
        // A layout that is not flat still ends with status 0 and shows only in the JSON; status 1
        // is for exceptions.
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_report: %s\n", e.what());
        return 1;
    }
}
