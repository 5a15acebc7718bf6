// The amounts of a generated tender or bid file agree across its forms: the bid price of 投标函 and
// 投标总价 is the summary's total, the summary's lines add up, each bill form's total is its line in
// the summary, the other items are counted once, no division is listed twice, and every amount is
// rounded half away from zero. The file is generated with the shipped templates and its PDF read back.

#include "bid_document.h"
#include "null_number.h"
#include "packages.h"
#include "program_folder.h"
#include "project_session.h"
#include "report_renderer.h"
#include "support.h"
#include "xml_document.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ScratchDir;

namespace {

void EnsureGui() { static const auto app = EnsureReportGuiApplication(); }

const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),        QStringLiteral("lock"),       QStringLiteral("lock")};

struct BoqRow {
    const char* kind;
    const char* name;
    double quantity, price, amount, device;
    int normId = 0;
};

void FillBoq(TDataList& list, std::initializer_list<BoqRow> rows) {
    list.Clear();
    for (const BoqRow& r : rows) {
        TDataItem& row = *list.Items(list.Add());
        row.SetText(row.FieldNamed("类别"), QString::fromUtf8(r.kind));
        row.SetText(row.FieldNamed("项目名称"), QString::fromUtf8(r.name));
        row.SetNumber(row.FieldNamed("数量"), r.quantity);
        row.SetNumber(row.FieldNamed("建安单价"), r.price);
        row.SetNumber(row.FieldNamed("建安合价"), r.amount);
        row.SetNumber(row.FieldNamed("设备费合价"), r.device);
        row.SetInteger(row.FieldNamed("定额ID"), r.normId);
    }
}

struct SummaryRow {
    const char* number;
    const char* name;
    const char* key;
    double total;
    int level;
    const char* unit = "元";
    double price = 0;
    const char* quantity = "";
};

void FillSummary(TDataList& list, std::initializer_list<SummaryRow> rows) {
    list.Clear();
    for (const SummaryRow& r : rows) {
        TDataItem& row = *list.Items(list.Add());
        row.SetText(row.FieldNamed("序号"), QString::fromUtf8(r.number));
        row.SetText(row.FieldNamed("项目名称"), QString::fromUtf8(r.name));
        row.SetText(row.FieldNamed("引用号"), QString::fromUtf8(r.key));
        row.SetText(row.FieldNamed("单位"), QString::fromUtf8(r.unit));
        row.SetText(row.FieldNamed("数量"), QString::fromUtf8(r.quantity));
        row.SetNumber(row.FieldNamed("单价"), r.price);
        row.SetNumber(row.FieldNamed("合计"), r.total);
        row.SetInteger(row.FieldNamed("Level"), r.level);
    }
}

// Divisions at two levels with an empty device amount, items whose amounts round differently half to
// even (132.825), norms shared by several items, a measure, other items with a provisional sum and
// two rates; the summary carries its divisions itself, as priced data does.
void FillProject(TRVDataBase& db) {
    const double E = NullNumberF;
    FillBoq(*db.List(TableId::JZGC), {
                                         {"1", "建筑工程", 0, 0, 5615.28, 0},
                                         {"2", "土方开挖工程", 0, 0, 3615.28, E},
                                         {"8", "土方开挖", 11.5, 11.55, 132.825, 0},
                                         {"10", "人工挖土方", 1, 11.55, 132.825, 0, 101},
                                         {"8", "石方开挖", 100, 34.8245, 3482.45, 0},
                                         {"10", "人工挖土方", 1, 34.8245, 3482.45, 0, 101},
                                         {"2", "混凝土工程", 0, 0, 2000, 0},
                                         {"3", "混凝土浇筑", 0, 0, 2000, 0},
                                         {"8", "C25混凝土", 20, 100, 2000, 0},
                                         {"10", "人工挖土方", 1, 100, 2000, 0, 101},
                                     });
    FillBoq(*db.List(TableId::CSXM), {
                                         {"1", "措施项目", 0, 0, 1000, 0},
                                         {"8", "施工临时工程", 1, 1000, 1000, 0},
                                     });
    FillSummary(*db.List(TableId::QTXM),
                {
                    {"", "其他项目", "YSST_QTXM_HH", 661.80, 1},
                    {"1", "预留金（暂列金额）", "YSST_QTXM_YLJ", 499.72, 2},
                    {"2", "安全生产措施费", "YSST_QTXM_AQSGF", 132.31, 2, "%", 2, "JZBF.HJ+LSBF.HJ"},
                    {"3", "工程保险费", "YSST_QTXM_BXF", 29.77, 2, "%", 0.45, "JZBF.HJ+LSBF.HJ"},
                });
    FillSummary(*db.List(TableId::GCHZ), {
                                             {"一", "建筑工程", "YSST_JZBF_HJ", 5615.28, 1},
                                             {"1.1", "土方开挖工程", "", 3615.28, 2},
                                             {"1.2", "混凝土工程", "", 2000, 2},
                                             {"二", "机电设备及安装工程", "YSST_JDBF_HJ", 0, 1},
                                             {"三", "金属结构设备及安装工程", "YSST_JSBF_HJ", 0, 1},
                                             {"四", "措施项目", "YSST_LSBF_HJ", 1000, 1},
                                             {"五", "其他项目", "YSST_QTXM_HJ", 661.80, 1},
                                             {"", "合计", "YSST_GCHZ_HJ", 7277.08, 1},
                                         });
}

// The amounts a page prints, in reading order ("1,234.50" and "1234.50" alike).
QList<double> Amounts(const QString& page) {
    QList<double> out;
    static const QRegularExpression number(QStringLiteral("(?<![\\d.])-?\\d{1,3}(?:,?\\d{3})*\\.\\d{2}(?![\\d])"));
    for (auto it = number.globalMatch(page); it.hasNext();)
        out << it.next().captured().remove(u',').toDouble();
    return out;
}

double Sum(const QList<double>& values) {
    double s = 0;
    for (double v : values)
        s += v;
    return std::round(s * 100) / 100;
}

QString Squeezed(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); }

class BidAmounts : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGui();
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        ruvo::test::CopyShippedProgramFolder(home);
        // BusConf.xml lives in the program folder: a tender generated here earlier left its interface
        // data's entry behind.
        ruvo::test::WriteBytes(home + QStringLiteral("BusConf.xml"),
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><bus prjversion=\"1\"><files count=\"3\">"
                               "<file name=\"a.RD\" type=\".RD\"/><file name=\"a.pdf\" type=\".pdf\"/>"
                               "<file name=\"旧工程.xml\" type=\".xml\" description=\"招标标准接口数据\"/></files></bus>");
    }
    void TearDown() override { SetProgramFolderForTests(QString()); }

    // Generates the file of the role and returns its PDF's pages; the entries are checked against
    // what BusConf.xml lists.
    QStringList Generate(bool isTender, const std::function<void(TProjectSession&)>& prepare = {}) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.ui = &ui;
        TProjectSession s(ctx);
        EXPECT_TRUE(s.NewTenderProject(kAttrs));
        FillProject(s.Current().DataBase());
        if (isTender)
            ruvo::test::WriteBytes(s.WorkingFolder() + QStringLiteral("ZB.xml"), "<?xml version=\"1.0\"?><JingJiBiao/>");
        if (prepare)
            prepare(s);
        const QString target = home + (isTender ? QStringLiteral("招标文件/青山水库.zbs") : QStringLiteral("投标文件/青山水库.tbs"));
        TGenerateHooks hooks;
        hooks.chooseTarget = [target](const QString&, const QString&, const QString&) { return target; };
        EXPECT_TRUE(s.GenerateBidDocument(hooks)) << ui.messages.join(u'\n').toStdString();

        const QString out = dir.file(isTender ? QStringLiteral("zbs") : QStringLiteral("tbs")) + QLatin1Char('/');
        QString why;
        EXPECT_TRUE(UnpackArchive(target, out, QStringLiteral("qz7391"), &why)) << why.toStdString();
        QStringList entries = QDir(out).entryList(QDir::Files, QDir::Name);
        entries.removeOne(QStringLiteral("BusConf.xml"));
        pugi::xml_document doc;
        EXPECT_TRUE(LoadXmlDocument(out + QStringLiteral("BusConf.xml"), doc));
        QStringList listed;
        const pugi::xml_node files = doc.document_element().child("files");
        for (pugi::xml_node f : files.children("file"))
            listed << Utf8(f.attribute("name").value());
        listed.sort();
        EXPECT_EQ(listed, entries);
        EXPECT_EQ(QString::fromUtf8(files.attribute("count").value()), QString::number(entries.size()));
        s.Close(false);
        return ruvo::test::PageTexts(out + QStringLiteral("青山水库.pdf"));
    }

    QString Page(const QStringList& pages, const QString& title) {
        for (const QString& p : pages)
            if (p.contains(title))
                return p;
        ADD_FAILURE() << "no page " << title.toStdString();
        return {};
    }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
};

// The summary form: divisions once, its lines adding to its total; the other items' form totals to the
// 其他项目 line, not the heading added to its own items. Returns the summary's lines.
QList<double> ExpectSummary(const QString& summary, const QString& others) {
    for (const char* division : {"土方开挖工程", "混凝土工程"})
        EXPECT_EQ(summary.count(QString::fromUtf8(division)), 1) << division << "\n" << summary.toStdString();
    const QList<double> lines = Amounts(summary);
    // 建筑工程, its two divisions, 措施项目, 其他项目, 合计 (zero sections print nothing).
    EXPECT_EQ(lines.size(), 6) << summary.toStdString();
    if (lines.size() != 6)
        return {};
    EXPECT_DOUBLE_EQ(lines.last(), 7277.08);
    EXPECT_DOUBLE_EQ(Sum({lines[0], lines[3], lines[4]}), lines.last());
    EXPECT_DOUBLE_EQ(Sum({lines[1], lines[2]}), lines[0]);
    EXPECT_TRUE(Squeezed(summary).contains(QStringLiteral("柒仟贰佰柒拾柒元零捌分"))) << summary.toStdString();

    const QList<double> other = Amounts(others);
    EXPECT_EQ(other.size(), 5) << others.toStdString(); // heading, three items, 合计
    if (other.size() == 5) {
        EXPECT_DOUBLE_EQ(other.last(), lines[4]);
        EXPECT_DOUBLE_EQ(Sum(other.mid(1, 3)), other.last());
    }
    return lines;
}

} // namespace

TEST_F(BidAmounts, BidPriceAndFormsAgreeWithTheSummary) {
    // An older project without the bid-total row, holding a stale price elsewhere, still prints the
    // summary's total.
    const QStringList pages = Generate(false, [](TProjectSession& s) {
        TDataList& jbxx = s.ProjectData().JBXX();
        for (int i = jbxx.Count() - 1; i >= 0; --i) {
            TDataItem& row = *jbxx.Items(i);
            const QString key = row.Text("引用号");
            if (key == u"YSST_GCHZ_HJ")
                jbxx.Delete(i);
            else if (key == u"JBXX_TB_TBGQ") // a bare number of days, as the row's unit asks
                row.SetText("内容", u"280");
            else if (key == u"JBXX_TB_TBBZJ")
                row.SetText("内容", u"80000");
            else if (key == u"JBXX_TB_TBR")
                row.SetText("内容", u"江南水利水电建设有限公司");
        }
    });
    const QString words = QStringLiteral("柒仟贰佰柒拾柒元零捌分");
    const QString letter = Squeezed(Page(pages, QStringLiteral("投标函")));
    EXPECT_TRUE(letter.contains(QStringLiteral("人民币（大写）") + words + QStringLiteral("（¥7277.08元）")))
        << letter.toStdString();
    EXPECT_TRUE(letter.contains(QStringLiteral("工期280日历天，"))) << letter.toStdString();
    EXPECT_TRUE(letter.contains(QStringLiteral("金额为人民币（大写）捌万元整（¥80000.00元）"))) << letter.toStdString();
    EXPECT_TRUE(Squeezed(Page(pages, QStringLiteral("合同条款号"))).contains(QStringLiteral("工期1.1.4.3280日历天")));
    const QString price = Squeezed(Page(pages, QStringLiteral("投标总价")));
    EXPECT_TRUE(price.contains(QStringLiteral("¥7277.08"))) << price.toStdString();
    EXPECT_TRUE(price.contains(words)) << price.toStdString();

    const QList<double> lines =
        ExpectSummary(Page(pages, QStringLiteral("工程量清单计价汇总表")), Page(pages, QStringLiteral("其他项目清单计价表")));
    ASSERT_EQ(lines.size(), 6);

    // Each bill form's total is its line; rounded half away from zero (132.825 → 132.83).
    const QString buildings = Page(pages, QStringLiteral("建筑工程分类分项工程量清单计价表"));
    const QList<double> bill = Amounts(buildings);
    ASSERT_FALSE(bill.isEmpty()) << buildings.toStdString();
    EXPECT_DOUBLE_EQ(bill.last(), lines[0]);
    EXPECT_TRUE(buildings.contains(QStringLiteral("132.83"))) << buildings.toStdString();
    EXPECT_FALSE(buildings.contains(QStringLiteral("132.82")));
    EXPECT_DOUBLE_EQ(Sum({132.83, 3482.45, 2000}), bill.last());
    const QList<double> measures = Amounts(Page(pages, QStringLiteral("措施项目清单计价表")));
    ASSERT_FALSE(measures.isEmpty());
    EXPECT_DOUBLE_EQ(measures.last(), lines[3]);
}

TEST_F(BidAmounts, TenderFormsAgreeWithTheSummary) {
    const QStringList pages = Generate(true);
    ExpectSummary(Page(pages, QStringLiteral("工程量清单汇总表")), Page(pages, QStringLiteral("其他项目清单")));
}

TEST_F(BidAmounts, TheBidTotalRowFollowsTheSummariesOnEveryCommit) {
    TSessionContext ctx;
    ctx.programFolder = home;
    ctx.ui = &ui;
    TProjectSession s(ctx);
    ASSERT_TRUE(s.NewTenderProject(kAttrs));
    auto content = [&s]() -> QString {
        TDataList& jbxx = s.ProjectData().JBXX();
        int found = 0;
        QString text;
        for (int i = 0; i < jbxx.Count(); ++i)
            if (jbxx.Items(i)->Text(jbxx.Items(i)->FieldNamed("引用号")) == u"YSST_GCHZ_HJ") {
                ++found;
                text = jbxx.Items(i)->Text(jbxx.Items(i)->FieldNamed("内容"));
            }
        EXPECT_EQ(found, 1);
        return text;
    };
    EXPECT_EQ(content(), QStringLiteral("0.00")); // from the new-project template
    FillProject(s.Current().DataBase());
    ASSERT_TRUE(s.NewSingleProject(QStringLiteral("二期")));
    FillSummary(*s.Current().DataBase().List(TableId::GCHZ), {{"", "合计", "YSST_GCHZ_HJ", 100.005, 1},
                                                              {"", "合计", "YSST_GCHZ_HJ", 999, 1}});
    s.CommitEdits(false);
    EXPECT_EQ(content(), QStringLiteral("7377.09")); // 7277.08 + 100.005, the first total row of each
    FillSummary(*s.Current().DataBase().List(TableId::GCHZ), {{"", "合计", "YSST_GCHZ_HJ", NullNumberF, 1}});
    s.CommitEdits(false);
    EXPECT_EQ(content(), QStringLiteral("7277.08")); // an empty total counts as nothing
    s.Close(false);
}

// An edit of the bills (the desktop's recalculation sums rows, sections and root) reaches the summary
// at the next commit: its bill line, the division lines under it and its total, and so the bid price.
TEST_F(BidAmounts, TheSummaryFollowsItsBillsOnEveryCommit) {
    TSessionContext ctx;
    ctx.programFolder = home;
    ctx.ui = &ui;
    TProjectSession s(ctx);
    ASSERT_TRUE(s.NewTenderProject(kAttrs));
    FillProject(s.Current().DataBase());
    TDataList& jzgc = *s.Current().DataBase().List(TableId::JZGC);
    for (const auto& [row, amount] : std::initializer_list<std::pair<int, double>>{{0, 6115.28}, {6, 2500}, {7, 2500}, {8, 2500}})
        jzgc.Items(row)->SetNumber("建安合价", amount);
    s.CommitEdits(false);
    TDataList& gchz = *s.Current().DataBase().List(TableId::GCHZ);
    const double expected[] = {6115.28, 3615.28, 2500, 0, 0, 1000, 661.80, 7777.08};
    ASSERT_EQ(gchz.Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(gchz.Items(i)->Number("合计"), expected[i]) << gchz.Items(i)->Text("项目名称").toStdString();
    TDataList& jbxx = s.ProjectData().JBXX();
    for (int i = 0; i < jbxx.Count(); ++i)
        if (jbxx.Items(i)->Text("引用号") == u"YSST_GCHZ_HJ") {
            EXPECT_EQ(jbxx.Items(i)->Text("内容"), QStringLiteral("7777.08"));
        }
    s.Close(false);
}
