// The report registry and the runs of a report: tokens from the token files, the built-in titles of
// each role, messages, and every headless mode producing real PDF files read back with pdftotext.

#include "bid_document_catalogue.h"
#include "check_results.h"
#include "error.h"
#include "program_folder.h"
#include "report_factory.h"
#include "report_renderer.h"
#include "rv_database.h"
#include "rv_xml_database.h"
#include "support.h"
#include "user_interaction.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ScratchDir;

namespace {

// Decodes a UTF-8 literal at run time. The Chinese captions, titles and paths below go through it,
// because fromLatin1 would turn each of their bytes into a separate character.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Runs pdftotext with "-" as its output file, so the text arrives on standard output. A failing
// exit code is only an EXPECT: the test goes on with whatever was printed, usually nothing, and
// later contains() checks fail as well.
QString PdfText(const QString& pdf) {
    const ruvo::test::ProcessRun p = ruvo::test::RunProcess(
        QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")},
        {.timeoutMs = 60000});
    EXPECT_EQ(p.code, 0) << pdf.toStdString();
    return QString::fromUtf8(p.out);
}

// A one-page form: a title with the section name, and one line per main row of 名称 (or 项目名称) and
// a memo named Rich1 for the explanation forms.
QString Form(const QString& field) {
    // The single %1 takes the field name, so nothing else in the template may look like a Qt place
    // marker. With 名称 the cell reads 行：[Dataset."名称"] once the XML quotes are decoded, and one
    // such line is printed per data row.
    return S(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxReportTitle Name="ReportTitle1" Top="10" Height="60" Width="718">
<TfrxMemoView Name="Title" Left="0" Top="0" Width="718" Height="24" Text="标段：[BDMC]" Font.Name="宋体" Font.Height="-16"/>
<TfrxMemoView Name="Rich1" Left="0" Top="30" Width="718" Height="24" Text="" Font.Name="宋体" Font.Height="-13"/>
</TfrxReportTitle>
<TfrxMasterData Name="MasterData1" Top="100" Height="22" Width="718" DataSet="frxDataset" DataSetName="Dataset">
<TfrxMemoView Name="Cell" Left="0" Top="0" Width="718" Height="22" Text="行：[Dataset.&quot;%1&quot;]" Font.Name="宋体" Font.Height="-13"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>)")
        .arg(field);
}

// Creates the folder, the template and, when a token is given, the token file beside it. Tests
// that leave the token out rely on there being no .rrd file at all.
void WriteForm(const QString& path, const QString& field, const QString& token = {}) {
    QDir().mkpath(QFileInfo(path).path());
    ruvo::test::WriteBytes(path, Form(field).toUtf8());
    // Null, not empty, means "no token file": an empty but non-null token would still write a file
    // with a blank Token line.
    if (!token.isNull()) {
        QString rrd = path;
        // Drops the four characters of ".fr3", so 表3-4 封面.fr3 gets 表3-4 封面.rrd. The path must
        // therefore end in a three-letter extension.
        rrd.chop(4);
        ruvo::test::WriteBytes(rrd + QStringLiteral(".rrd"), QStringLiteral("[DataSet]\r\nToken=%1\r\n").arg(token).toUtf8());
    }
}

// Stands in for the real windows and logs each call as a short text. Tests compare the whole list,
// so an extra, missing or reordered call fails them.
class RecordingWindows : public IReportWindows {
public:
    QStringList calls;
    bool acceptPrint = true;
    bool pdfExistedWhenShown = false;

    void Preview(TReportBase& report) override { calls << QStringLiteral("preview ") + QFileInfo(report.TemplatePath()).fileName(); }
    void Design(TReportBase& report, const TReportMaker&) override { calls << QStringLiteral("design ") + QFileInfo(report.TemplatePath()).fileName(); }
    void ShowPdf(const QString& pdfPath) override {
        calls << QStringLiteral("pdf ") + QFileInfo(pdfPath).fileName();
        pdfExistedWhenShown = QFileInfo::exists(pdfPath);
        // The text has to be read during the call: when the run made its own PDF folder, the file
        // is gone by the time the run returns.
        shownText = PdfText(pdfPath);
        shownPath = pdfPath;
    }
    // The dialog is recorded when asked for; an accepted print is painted into `printed`.
    bool Print(const TLaidOutReport& report, bool askPrinter) override {
        // Without askPrinter nothing is logged, so an empty call list after a print means that no
        // dialog was asked for. A refusal returns before the writer exists and so leaves no file
        // behind.
        if (askPrinter) {
            calls << QStringLiteral("print dialog");
            if (!acceptPrint)
                return false;
        }
        // Paints to the path in `printed`, which a test must set before any print that is
        // accepted.
        QPdfWriter writer(printed);
        writer.setResolution(1200);
        PaintReport(report, writer);
        return true;
    }
    QString printed;
    QString shownText;
    QString shownPath;
};

// Gives each test its own program folder, a project with two 建筑工程 rows and one basic-information
// row, and run options wired to the scripted user, the recording windows and a PDF folder. Tests
// change the options or the windows' flags first and then call Run.
class ReportFactory : public ::testing::Test {
protected:
    void SetUp() override {
        // This setting lives outside the fixture, so TearDown has to clear it or the next test
        // would look in a folder that belonged to this one.
        SetProgramFolderForTests(home.path() + u'/');
        db = std::make_unique<TRVDataBase>(home.file(QStringLiteral("ATemp1.dat")));
        TDataList& jz = *db->List(TableId::JZGC);
        for (const char* name : {"土方开挖", "混凝土浇筑"}) {
            TDataItem& row = *jz.Items(jz.Add());
            row.SetText(row.FieldNamed("类别"), S("8"));
            row.SetText(row.FieldNamed("项目名称"), S(name));
        }
        TDataList& info = *db->List(TableId::JBXX);
        TDataItem& row = *info.Items(info.Add());
        // The explanation forms print this row as 行：招标人, which shows that their data rows appear
        // along with the texts.
        row.SetText(row.FieldNamed("项目名称"), S("招标人"));
        // The options hold plain pointers to fixture members, which therefore have to live as long
        // as the options are in use.
        options.ui = &ui;
        options.windows = &windows;
        options.pdfOutput = &pdfs;
    }
    void TearDown() override { SetProgramFolderForTests({}); }

    // The folder name is part of the test data: a built-in title is looked up in the role that its
    // folder stands for.
    QString Bid(const char* name) { return home.path() + S("/投标报表/") + S(name) + S(".fr3"); }
    QString Tender(const char* name) { return home.path() + S("/招标报表/") + S(name) + S(".fr3"); }

    // The result counts reports printed or written as PDF: 1 for a finished one, 0 when it was
    // refused, cancelled or only opened in a window. A listIndex of 0 is the first report of a
    // batch, the one that asks for the printer.
    int Run(const QString& token, const QString& path, TReportMode mode, int listIndex = -1) {
        return RunReport(nullptr, db.get(), nullptr, token, path, listIndex, mode, S("一标段"), options);
    }

    ScratchDir home;
    ScratchDir out;
    // Declared after `home` so that it is destroyed first, while the folder holding its file is
    // still in place.
    std::unique_ptr<TRVDataBase> db;
    TScriptedInteraction ui;
    RecordingWindows windows;
    // Its initialiser reads out.path(), so `out` has to stay declared above it.
    TPdfOutput pdfs{out.path() + S("/PDF")};
    TReportRunOptions options;
};

TEST(ReportRegistry, HoldsTheTokensInOrderAndMatchesThemExactly) {
    const TReportFactory& f = TReportFactory::Instance();
    const char* tokens[] = {"PARENT", "JBXX", "JBXXEX", "RCJ_ZYCL", "RCJ_CJHZ", "RCJ_JGCL", "RCJ_JGJX", "GCHZ",
                            "QTXM", "LXXM", "FDJ", "SDJ", "DDJ", "SSL", "SSLGX", "PHB", "JXTB", "JZGC", "JDGC",
                            "JSGC", "CSXM", "GCLQD", "GCLQDEX", "ZBCLHZ", "JOINPSQD", "GCHZ_SPECIAL_ALL", "FL",
                            "RCJ_DFS", "QDDE", "GCZJFB", "RGYS", "ZJXMFJ"};
    // An ASSERT, because the loop below indexes the array by the registry's count and would run
    // past its end if the two differed.
    ASSERT_EQ(f.Count(), int(std::size(tokens)));
    for (int i = 0; i < f.Count(); ++i) {
        EXPECT_EQ(f.Item(i).token, QString::fromLatin1(tokens[i]));
        // Every registered class builds its datasets on an empty project, except the base.
        if (i == 0)
            continue;
        // A fresh folder and database for each token keep one report's rows out of the next one's
        // datasets.
        ScratchDir dir;
        TRVDataBase empty(dir.file(QStringLiteral("ATemp1.dat")));
        auto report = f.CreateReport(f.Item(i).token);
        report->SetTables(&empty);
        EXPECT_NO_THROW(report->BuildDataSet()) << tokens[i];
    }
    EXPECT_EQ(f.Item(0).description, S("基类"));
    // Index 30 is RGYS in the list above, so a token inserted before it means changing this number
    // too.
    EXPECT_EQ(f.Item(30).description, S("人工预算"));
    try {
        // The registry compares case exactly; the upper-casing that lets "jzgc" run happens in
        // RunReport before the lookup.
        f.CreateReport(QStringLiteral("jzgc"));
        FAIL() << "a lower-case token matched";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Impl [jzgc] not exist."));
    }
    // This is why the loop skips index 0: the base can be named, but building its dataset throws.
    EXPECT_THROW(f.CreateReport(QStringLiteral("PARENT"))->BuildDataSet(), Error);
}

TEST(ReportOrder, ListsSortByReportNumberNotByName) {
    const struct {
        std::vector<const char*> given;
        std::vector<const char*> sorted;
    } cases[] = {
        // The tender folder in directory order.
        {{"表2-1 封面", "表2-10 零星工作项目清单", "表2-11 招标人供应材料价格表", "表2-12 招标人提供施工设施表", "表2-2 填表说明"},
         {"表2-1 封面", "表2-2 填表说明", "表2-10 零星工作项目清单", "表2-11 招标人供应材料价格表", "表2-12 招标人提供施工设施表"}},
        {{"表3-10 工程量清单单价组合表", "表3-2 投标总价", "表3-1 封面", "表3-0 投标函及附录"},
         {"表3-0 投标函及附录", "表3-1 封面", "表3-2 投标总价", "表3-10 工程量清单单价组合表"}},
        // A blank before a one-digit number is trimmed.
        {{"表3-10 十", "表3- 7 七", "表3-2 二"}, {"表3-2 二", "表3- 7 七", "表3-10 十"}},
        // Names without a number come first (−1), among themselves by name.
        {{"表3-1 封面", "附表 说明", "表3-x 其他"}, {"表3-x 其他", "附表 说明", "表3-1 封面"}},
        // Forms of one number in the order of the forms they stand beside, not by name.
        {{"表3-13 水价计算表", "表3-13 风价计算表", "表3-13 电价计算表"}, {"表3-13 电价计算表", "表3-13 风价计算表", "表3-13 水价计算表"}},
        {{}, {}},
    };
    // The number after the dash is compared as a number, so 2-2 comes before 2-10, where plain
    // text order would put 2-10 first. For the three 表3-13 forms, character codes would give 水, 电,
    // 风, but the expected order is 电, 风, 水.
    for (const auto& c : cases) {
        QStringList given;
        for (const char* n : c.given)
            given << S(n);
        QStringList expected;
        for (const char* n : c.sorted)
            expected << S(n);
        SortByReportNumber(given);
        EXPECT_EQ(given, expected);
        // The folder's listing gives the same order whatever the files' order.
        ScratchDir folder;
        for (const QString& n : expected)
            ruvo::test::WriteBytes(folder.file(n + S(".fr3")), "<TfrxReport/>");
        EXPECT_EQ(ReportNamesIn(folder.path()), expected);
    }
}

TEST_F(ReportFactory, TokenComesFromTheTokenFileBesideTheTemplate) {
    const QString withToken = Bid("表3-4 任意名称");
    WriteForm(withToken, S("名称"), S(" jzgc "));
    // Blanks around the token are trimmed, but its case is kept.
    EXPECT_EQ(ReadReportToken(withToken), S("jzgc"));
    const QString noFile = Bid("表3-5 无令牌");
    WriteForm(noFile, S("名称"));
    EXPECT_EQ(ReadReportToken(noFile), QString());
    const QString noKey = Bid("表3-6 无键");
    WriteForm(noKey, S("名称"));
    // Replaces nothing: the form was written without a token, and this file has the right section
    // but another key. A missing key and a missing file read alike, as an empty token.
    ruvo::test::WriteBytes(home.path() + S("/投标报表/表3-6 无键.rrd"), QByteArray("[DataSet]\r\nOther=JZGC\r\n"));
    EXPECT_EQ(ReadReportToken(noKey), QString());
}

TEST_F(ReportFactory, TemplatesWithoutTokenAreKnownByTheirTitlePerRole) {
    struct Case {
        const char* folder;
        const char* name;
        const char* token; // nullptr: none
        bool explanation;
    };
    // The title is the part after the blank; the number before it does not matter, so 单价计算表 is
    // found both as 表3-9 here and as 表2-1 below.
    const Case cases[] = {
        {"招标报表", "表2-1 封面", "JBXX", false},
        {"招标报表", "表2-2 填表说明", "JBXX", true},
        {"招标报表", "表2-3 总说明", "JBXX", true},
        {"招标报表", "表2-9 招标人提供施工设施表", "RCJ_JGJX", false},
        {"招标报表", "表2-5 单价计算表", nullptr, false}, // a bid form
        {"投标报表", "表3-2 投标总价", "JBXX", false},
        {"投标报表", "表3-9 单价计算表", "GCLQDEX", false},
        {"投标报表", "表3-12 电、风、水、砂石基础单价汇总表", "RCJ_DFS", false},
        {"投标报表", "表3-20 招标人供应材料价格汇总表", "ZBCLHZ", false},
        {"投标报表", "表3-7 填表说明", nullptr, false},  // a tender form
        {"投标报表", "表3-8 不存在的标题", nullptr, false},
        {"投标报表", "没有空格", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = BuiltInReport(home.path() + u'/' + S(c.folder) + u'/' + S(c.name) + S(".fr3"), TReportRole::Auto);
        // Stops the test on a mismatch. A null token in the table means that no match is expected.
        ASSERT_EQ(found.has_value(), c.token != nullptr);
        if (found) {
            EXPECT_EQ(found->token, QString::fromLatin1(c.token));
            EXPECT_EQ(found->explanation, c.explanation);
        }
    }
    // A role passed in decides where the folder says nothing. No file exists at these paths, so
    // the lookup works on the path text alone.
    EXPECT_TRUE(BuiltInReport(S("/x/表2-1 单价计算表.fr3"), TReportRole::Bid).has_value());
    EXPECT_FALSE(BuiltInReport(S("/x/表2-1 单价计算表.fr3"), TReportRole::Tender).has_value());
}

TEST_F(ReportFactory, UnknownTokenRunsNothingAndSaysSo) {
    const QString path = Bid("表3-4 分类分项");
    WriteForm(path, S("名称"));
    EXPECT_EQ(Run(S("NOPE"), path, TReportMode::PdfPrint), 0);
    // The template exists, so only the token can be at fault. The message carries the file name
    // without its folder, unlike the missing-template messages, which give the full path.
    EXPECT_EQ(ui.messages, QStringList{S("表3-4 分类分项.fr3报表数据集不存在！")});
    EXPECT_TRUE(pdfs.Files().isEmpty());
    EXPECT_TRUE(windows.calls.isEmpty());
}

TEST_F(ReportFactory, PdfPrintModeWritesTheNextNumberedFile) {
    const QString path = Bid("表3-4 分类分项");
    WriteForm(path, S("名称"));
    EXPECT_EQ(Run(S("jzgc"), path, TReportMode::PdfPrint), 1); // the token is upper-cased
    EXPECT_EQ(Run(S("JZGC"), path, TReportMode::PdfPrint), 1);
    // One TPdfOutput numbers its files across runs, so the second run must not overwrite the
    // first.
    ASSERT_EQ(pdfs.Files(), (QStringList{pdfs.Folder() + S("1.pdf"), pdfs.Folder() + S("2.pdf")}));
    EXPECT_EQ(pdfs.Counter(), 2);
    const QString text = PdfText(pdfs.Files().at(1));
    EXPECT_TRUE(text.contains(S("标段：一标段"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("行：土方开挖")));
    EXPECT_TRUE(text.contains(S("行：混凝土浇筑")));
    pdfs.Reset();
    EXPECT_EQ(pdfs.NextPath(), pdfs.Folder() + S("1.pdf"));
}

TEST_F(ReportFactory, PdfPreviewShowsTheFileAndRemovesItsPrivateFolder) {
    const QString path = Bid("表3-4 分类分项");
    WriteForm(path, S("名称"));
    // With no output given, the run makes a private folder, where numbering starts at 1 again.
    options.pdfOutput = nullptr;
    EXPECT_EQ(Run(S("JZGC"), path, TReportMode::PdfPreview), 1);
    EXPECT_EQ(windows.calls, QStringList{S("pdf 1.pdf")});
    EXPECT_TRUE(windows.pdfExistedWhenShown);
    EXPECT_TRUE(windows.shownText.contains(S("行：土方开挖")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(windows.shownPath).path())); // the scratch folder is gone

    // Setting.ini BZSM: a preview goes through the PDF viewer too.
    windows.calls.clear();
    options.previewAsPdf = true;
    // Returns 1 because a PDF was made, whereas the same mode shown in the preview window returns
    // 0.
    EXPECT_EQ(Run(S("JZGC"), path, TReportMode::Preview), 1);
    EXPECT_EQ(windows.calls, QStringList{S("pdf 1.pdf")});
}

TEST_F(ReportFactory, PrintModePrintsThroughTheWindowsWithTheDialogForTheFirstOnly) {
    const QString path = Bid("表3-4 分类分项");
    WriteForm(path, S("名称"));
    const QString printed = out.file(QStringLiteral("printed.pdf"));
    windows.printed = printed;
    // Index 3 is not the first report, so it prints without asking.
    EXPECT_EQ(Run(S("JZGC"), path, TReportMode::Print, 3), 1);
    EXPECT_TRUE(windows.calls.isEmpty());
    EXPECT_TRUE(PdfText(printed).contains(S("行：混凝土浇筑")));
    // Removed so that the existence check below can only see a file written by the cancelled
    // print.
    QFile::remove(printed);

    windows.acceptPrint = false; // the user cancels the dialog of the first report
    EXPECT_EQ(Run(S("JZGC"), path, TReportMode::Print, 0), 0);
    EXPECT_EQ(windows.calls, QStringList{S("print dialog")});
    EXPECT_FALSE(QFileInfo::exists(printed));
}

TEST_F(ReportFactory, MissingTemplatesAreReportedInPrintAndPdfPreview) {
    const QString path = Bid("表3-4 不在");
    EXPECT_EQ(Run(S("JZGC"), path, TReportMode::Print), 0);
    EXPECT_EQ(Run(S("JZGC"), path, TReportMode::PdfPreview), 0);
    EXPECT_EQ(ui.messages, (QStringList{S("当前打印的报表模板") + path + S("不存在！"),
                                        S("当前预览的报表模板") + path + S("不存在！")}));
    EXPECT_TRUE(pdfs.Files().isEmpty());
    // PdfPrint reports a missing template by throwing, not by a message to the user.
    EXPECT_THROW(Run(S("JZGC"), path, TReportMode::PdfPrint), Error);
}

TEST_F(ReportFactory, WindowsOpenForPreviewAndEveryModeOfTheCustomisationState) {
    const QString path = Bid("表3-4 分类分项");
    WriteForm(path, S("名称"));
    EXPECT_EQ(Run(S("JZGC"), path, TReportMode::Preview), 0);
    options.customisation = true;
    // The return values are left unchecked here; the call list shows that each of the four modes
    // opens the designer.
    for (TReportMode mode : {TReportMode::Preview, TReportMode::Print, TReportMode::PdfPreview, TReportMode::PdfPrint})
        Run(S("JZGC"), path, mode);
    EXPECT_EQ(windows.calls, (QStringList{S("preview 表3-4 分类分项.fr3"), S("design 表3-4 分类分项.fr3"),
                                          S("design 表3-4 分类分项.fr3"), S("design 表3-4 分类分项.fr3"),
                                          S("design 表3-4 分类分项.fr3")}));
    EXPECT_TRUE(pdfs.Files().isEmpty());
}

TEST_F(ReportFactory, ExplanationFormsPrintTheProjectWindowsTextsAndSkipThePdfModes) {
    const QString fill = Tender("表2-2 填表说明");
    WriteForm(fill, S("项目名称"), S("JBXXEX"));
    const QString general = Tender("表2-3 总说明");
    WriteForm(general, S("项目名称"));
    options.fillInstructions = S("一、请按要求填写[注1]。");
    options.generalInstructions = S("本工程为水库加固。");
    EXPECT_EQ(Run(S("JBXXEX"), fill, TReportMode::PdfPrint), 0);
    EXPECT_EQ(Run(S("JBXXEX"), fill, TReportMode::PdfPreview), 0);
    EXPECT_TRUE(pdfs.Files().isEmpty());

    const QString pdf = out.file(QStringLiteral("fill.pdf"));
    EXPECT_EQ(RenderReportPdf(fill, db.get(), nullptr, {}, pdf, options), 1);
    // The brackets must come out as typed: text filled into Rich1 is not evaluated the way [BDMC]
    // is in the title.
    EXPECT_TRUE(PdfText(pdf).contains(S("一、请按要求填写[注1]。")));
    EXPECT_TRUE(PdfText(pdf).contains(S("行：招标人")));
    const QString pdf2 = out.file(QStringLiteral("general.pdf")); // no token file: the built-in title
    EXPECT_EQ(RenderReportPdf(general, db.get(), nullptr, {}, pdf2, options), 1);
    EXPECT_TRUE(PdfText(pdf2).contains(S("本工程为水库加固。")));

    // A JBXX form elsewhere keeps its Rich1 as the template has it.
    const QString cover = Bid("表3-1 封面");
    // Carries the same token as the 填表说明 form, so the token alone cannot be what brings in the
    // instructions.
    WriteForm(cover, S("项目名称"), S("JBXXEX"));
    const QString pdf3 = out.file(QStringLiteral("cover.pdf"));
    RenderReportPdf(cover, db.get(), nullptr, {}, pdf3, options);
    EXPECT_FALSE(PdfText(pdf3).contains(S("一、请按要求填写[注1]。")));
}

TEST_F(ReportFactory, BuiltInTitlesRunOnlyPreviewAndPrint) {
    const QString path = Bid("表3-4 建筑工程分类分项工程量清单计价表");
    WriteForm(path, S("名称"));
    // Both calls return 0, for different reasons: PdfPrint is skipped, while Preview opens a
    // window and counts nothing. Only the call list tells them apart.
    EXPECT_EQ(RunBuiltInReport(db.get(), nullptr, path, -1, TReportMode::PdfPrint, {}, options), 0);
    EXPECT_EQ(RunBuiltInReport(db.get(), nullptr, path, -1, TReportMode::Preview, {}, options), 0);
    EXPECT_EQ(windows.calls, QStringList{S("preview 表3-4 建筑工程分类分项工程量清单计价表.fr3")});
    EXPECT_TRUE(pdfs.Files().isEmpty());
}

TEST_F(ReportFactory, RenderingOneFormNamesItWhenItCannotBeMade) {
    const QString known = Bid("表3-4 建筑工程分类分项工程量清单计价表");
    WriteForm(known, S("名称"));
    const QString pdf = out.file(QStringLiteral("one.pdf"));
    EXPECT_EQ(RenderReportPdf(known, db.get(), nullptr, S("二标段"), pdf, options), 1);
    EXPECT_TRUE(PdfText(pdf).contains(S("标段：二标段")));

    const QString unknown = Bid("表3-30 自编表");
    WriteForm(unknown, S("名称"));
    const QString missing = Bid("表3-31 不在");
    // The first path has a template but neither a token nor a known title; the second has no
    // template at all. Both errors must name the form.
    for (const QString& path : {unknown, missing}) {
        try {
            RenderReportPdf(path, db.get(), nullptr, {}, out.file(QStringLiteral("x.pdf")), options);
            FAIL() << path.toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.Message().contains(QFileInfo(path).completeBaseName())) << e.Message().toStdString();
        }
    }
    // A template that is not a report at all.
    const QString broken = Bid("表3-32 坏");
    ruvo::test::WriteBytes(broken, QByteArray("not xml"));
    // The valid token rules out a lookup failure, so the error has to come from reading the
    // template.
    ruvo::test::WriteBytes(home.path() + S("/投标报表/表3-32 坏.rrd"), QByteArray("[DataSet]\r\nToken=JZGC\r\n"));
    EXPECT_THROW(RenderReportPdf(broken, db.get(), nullptr, {}, out.file(QStringLiteral("y.pdf")), options), Error);
}

TEST_F(ReportFactory, TheCheckReportTemplateRendersTheGivenFindings) {
    const QString path = home.path() + S("/检查报表/符合性检查报表.fr3");
    // No token file is written, so the form is recognised by its path, and its rows come from the
    // findings instead of the project tables.
    WriteForm(path, S("名称"));
    auto finding = std::make_shared<TCheckResult>();
    finding->Name = S("未填项目编码的清单");
    std::vector<TCheckResultsEntry> results(1);
    results[0].title = BasicInfoEntryTitle();
    results[0].findings = {{S("JBXX"), finding}};
    // Only the address is stored, so `results` must outlive the rendering below.
    options.checkResults = &results;
    const QString pdf = out.file(QStringLiteral("check.pdf"));
    EXPECT_EQ(RenderReportPdf(path, db.get(), nullptr, {}, pdf, options), 1);
    EXPECT_TRUE(PdfText(pdf).contains(S("行：未填项目编码的清单")));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // first. With offscreen, painting and fonts work on machines without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
