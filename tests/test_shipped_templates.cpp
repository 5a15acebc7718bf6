// The report templates shipped in the program folder: each one reads completely, prints only columns
// its dataset has, names a token the registry knows, and renders the sample project to a PDF that
// viewers accept, with its title, its amounts and no clipped or overflowing text.

#include "check_results.h"
#include "report_factory.h"
#include "report_fonts.h"
#include "report_renderer.h"
#include "report_template.h"
#include "sprj_data.h"
#include "support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace ruvo;
using ruvo::test::ScratchDir;

using ruvo::test::PageTexts;
using ruvo::test::RunTool;
using ruvo::test::Tool;

namespace {

// UTF-8 names of the three template folders. The set-up recreates them under `home_`, and
// AllTemplates lists the templates in this folder order.
const char* const kFolders[] = {"招标报表", "投标报表", "检查报表"};

// RUVO_TEST_DATA is a string literal joined to the next one at compile time. absolutePath resolves
// the ".." steps, and the closing slash lets callers append a folder name directly.
QString SourceProgramFolder() {
    return QDir(QStringLiteral(RUVO_TEST_DATA "/../../programfolder")).absolutePath() + u'/';
}

// Cuts only the last suffix, so ".../表2-1 封面.fr3" gives "表2-1 封面", the form in which the tables
// below hold their names.
QString Name(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

// Stands in for the project window while the sections are read. `path` has to be filled, with its
// closing slash, before the host is handed to ReadSingleProjects.
struct SampleHost : ISPrjHost {
    QString path;
    QString ProjectDisplayName() override { return QStringLiteral("青山水库除险加固工程"); }
    QString WorkingFolder() override { return path; }
};

// A program folder holding a copy of the shipped templates (rendering logs into its program folder),
// and the sample project that the sample maker writes, loaded as the project window holds it.
class ShippedTemplates : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, and all tests share what it builds. The order
    // matters: the sample maker has to write ATemp.xml before the project and its sections can be
    // read from it.
    static void SetUpTestSuite() {
        scratch_ = new ScratchDir;
        home_ = scratch_->path() + QStringLiteral("/home/");
        for (const char* folder : kFolders) {
            const QString from = SourceProgramFolder() + QString::fromUtf8(folder);
            const QString to = home_ + QString::fromUtf8(folder);
            // QFile::copy does not create folders, so the target must exist first.
            QDir().mkpath(to);
            // Copies every file, not just *.fr3, because the .rrd token files have to lie beside
            // their templates.
            for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files))
                QFile::copy(fi.absoluteFilePath(), to + u'/' + fi.fileName());
        }
        // The variable holds for the whole process, so it is set before a template is rendered and
        // removed again in TearDownTestSuite.
        qputenv("RUVO_HOME", home_.toUtf8());

        host_ = new SampleHost;
        host_->path = scratch_->path() + QStringLiteral("/sample/");
        const Tool sample = RunTool(QStringLiteral(RUVO_BIN_DIR "/ruvo-make-sample"), {host_->path});
        ASSERT_EQ(sample.exitCode, 0) << "the sample maker ruvo-make-sample must be built: "
                                      << sample.out.toStdString();
        const QString xml = host_->path + QStringLiteral("ATemp.xml");
        // The constructor only gets the path; LoadXml is the separate step that fills the project.
        // One test below leaves that step out to get a project without basic information.
        project_ = new TRVXmlDataBase(xml);
        project_->LoadXml();
        sprjs_ = new TSPrjList(ReadSingleProjects(xml, host_));
        // Tables() and Section() index element 0 without a check of their own, so they rely on
        // this one.
        ASSERT_EQ(sprjs_->size(), 1u);
    }

    // Frees in the reverse order of creation: the sections were read with the host, so they go
    // before it. If the set-up stopped early, the remaining pointers are still null and deleting
    // them does nothing.
    static void TearDownTestSuite() {
        delete sprjs_;
        delete project_;
        delete host_;
        delete scratch_;
        qunsetenv("RUVO_HOME");
    }

    // Builds the path from a folder and a form name without the extension. It does not look
    // whether the file exists.
    static QString Template(const char* folder, const QString& name) {
        return home_ + QString::fromUtf8(folder) + u'/' + name + QStringLiteral(".fr3");
    }

    // Absolute paths, folder by folder and by name within each folder. The filter leaves out the
    // token files that were copied along.
    static QStringList AllTemplates() {
        QStringList out;
        for (const char* folder : kFolders)
            for (const QFileInfo& fi : QDir(home_ + QString::fromUtf8(folder))
                                           .entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
                out << fi.absoluteFilePath();
        return out;
    }

    // A reference into the section that all tests share, not a copy. A test that adds rows here
    // must take them out again, or the totals and row lists of later tests change.
    static TRVDataBase& Tables() { return (*sprjs_)[0]->DataBase(); }
    static QString Section() { return (*sprjs_)[0]->Name(); }

    // The report of a template as the print window creates it (the check report from its findings).
    static std::unique_ptr<TReportBase> Create(const QString& path, const TReportRunOptions& options) {
        std::unique_ptr<TReportBase> r;
        // The check report is picked by its file name alone. The other form of its folder, 工程比较报表,
        // takes the ordinary way through CreateTemplateReport.
        if (Name(path) == u"符合性检查报表")
            r = CreateCheckReport(path, &Tables(), project_, Section(), options);
        else
            r = CreateTemplateReport(path, options);
        // A report that could not be created is passed on as null for the caller to assert.
        // Otherwise it gets the sample's tables, project and section name here, and a caller may
        // still replace them before Prepare, as the test with the empty project does.
        if (r) {
            r->SetTables(&Tables());
            r->SetProject(project_);
            r->SetSectionName(Section());
        }
        return r;
    }

    // Static because googletest builds a new fixture object for each test, while the set-up and
    // tear-down of the suite are static functions that run once.
    static ScratchDir* scratch_;
    static QString home_;
    static SampleHost* host_;
    static TRVXmlDataBase* project_;
    static TSPrjList* sprjs_;
};

ScratchDir* ShippedTemplates::scratch_ = nullptr;
QString ShippedTemplates::home_;
SampleHost* ShippedTemplates::host_ = nullptr;
TRVXmlDataBase* ShippedTemplates::project_ = nullptr;
TSPrjList* ShippedTemplates::sprjs_ = nullptr;

// `name` is the template's file name without extension, and `token` is what ReadReportToken must
// return for it. Several forms may share a token, as 表3-17 主要材料用量 and 表3-17 主要材料预算价格汇总表 share
// RCJ_ZYCL.
struct Form {
    const char* name;
    const char* token;
};

// Every form of both roles with the dataset it prints.
const Form kTenderForms[] = {
    {"表2-1 封面", "JBXX"},
    {"表2-2 填表说明", "JBXXEX"},
    {"表2-3 总说明", "JBXXEX"},
    {"表2-4 工程量清单汇总表", "GCHZ"},
    {"表2-5 建筑工程分类分项工程量清单", "JZGC"},
    {"表2-6 机电设备及安装工程分类分项工程量清单", "JDGC"},
    {"表2-7 金属结构设备及安装工程分类分项工程量清单", "JSGC"},
    {"表2-8 措施项目清单", "CSXM"},
    {"表2-9 其他项目清单", "QTXM"},
    {"表2-10 零星工作项目清单", "LXXM"},
    {"表2-11 招标人供应材料价格表", "RCJ_JGCL"},
    {"表2-12 招标人提供施工设施表", "RCJ_JGJX"},
    {"表2-13 招标人提供施工设备表", "RCJ_JGJX"},
};
// The first three rows must stay 表3-0, 表3-1 and 表3-2, because the range test takes the
// project-level forms by their position. The order of the rest is free, as the names are sorted
// before they are compared with the folder. Report numbers may repeat: three forms carry 3-18.
const Form kBidForms[] = {
    {"表3-0 投标函及附录", "JBXX"},
    {"表3-1 封面", "JBXX"},
    {"表3-2 投标总价", "JBXX"},
    {"表3-3 工程量清单计价汇总表", "GCHZ"},
    {"表3-4 建筑工程分类分项工程量清单计价表", "JZGC"},
    {"表3-5 机电设备及安装工程分类分项工程量清单计价表", "JDGC"},
    {"表3-6 金属结构设备及安装工程分类分项工程量清单计价表", "JSGC"},
    {"表3-7 措施项目清单计价表", "CSXM"},
    {"表3-8 其他项目清单计价表", "QTXM"},
    {"表3-9 零星工作项目计价表", "LXXM"},
    {"表3-10 工程量清单单价组合表", "GCLQD"},
    {"表3-11 单价计算表", "GCLQDEX"},
    {"表3-12 电、风、水、砂石基础单价汇总表", "RCJ_DFS"},
    {"表3-13 电价计算表", "DDJ"},
    {"表3-13 风价计算表", "FDJ"},
    {"表3-13 水价计算表", "SDJ"},
    {"表3-14 砂石料单价计算表", "SSL"},
    {"表3-14 砂石料工序单价列表", "SSLGX"},
    {"表3-15 混凝土（砂浆）配合比材料费表", "PHB"},
    {"表3-16 施工机械台时费汇总表", "JXTB"},
    {"表3-17 主要材料预算价格汇总表", "RCJ_ZYCL"},
    {"表3-17 主要材料用量", "RCJ_ZYCL"},
    {"表3-18 招标人供应材料价格汇总表", "ZBCLHZ"},
    {"表3-20 工程单价费（税）率汇总表", "FL"},
    {"表3-21 总价项目分类分项工程分解表", "ZJXMFJ"},
    {"表3-18 参与商务标评审的工程量清单项目表", "JOINPSQD"},
    {"表3-18 参与商务标评审的主要材料和设备价格表", "RCJ_ZYCL"},
};

// The report number as the print window reads it: the two characters after the hyphen.
int ReportNumber(const QString& name) {
    // "表2-1 封面" yields "1 ", trimmed to 1, and "表3-10 工程量清单单价组合表" yields 10. Without a hyphen
    // indexOf returns -1, so the first two characters are read; "符合" is no number and gives -1.
    bool ok = false;
    const int n = name.mid(name.indexOf(u'-') + 1, 2).trimmed().toInt(&ok);
    return ok ? n : -1;
}

TEST_F(ShippedTemplates, EachFormOfBothRolesHasItsTemplateAndTokenInTheRangeOfItsTreeNode) {
    // Ties a folder to its table of forms and to the number ranges of the report tree, so that one
    // loop body checks both roles.
    struct Role {
        const char* folder;
        const Form* begin;
        const Form* end;
        int lastProjectLevel; // numbers up to this sit under the project node, the rest under each section
        int lastSection;
    };
    // Tender numbers up to 1 and bid numbers up to 2 belong to the project node; the bid range
    // starts at 0 with 表3-0.
    for (const Role& role : {Role{"招标报表", std::begin(kTenderForms), std::end(kTenderForms), 1, 99},
                             Role{"投标报表", std::begin(kBidForms), std::end(kBidForms), 2, 99}}) {
        SCOPED_TRACE(role.folder);
        QStringList expected, shipped;
        for (const Form* f = role.begin; f != role.end; ++f)
            expected << QString::fromUtf8(f->name);
        for (const QFileInfo& fi : QDir(home_ + QString::fromUtf8(role.folder))
                                       .entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
            shipped << fi.completeBaseName();
        // The folder listing comes sorted by name, so the table is sorted too. Comparing whole
        // lists makes a missing, an extra and a renamed template fail alike.
        expected.sort();
        EXPECT_EQ(shipped, expected);

        for (const Form* f = role.begin; f != role.end; ++f) {
            const QString name = QString::fromUtf8(f->name);
            SCOPED_TRACE(name.toStdString());
            const QString path = Template(role.folder, name);
            // The function takes the path of the template, not that of the token file.
            const QString token = ReadReportToken(path);
            EXPECT_EQ(token, QString::fromUtf8(f->token));
            EXPECT_TRUE(TReportFactory::Instance().Contains(token));
            // The token file says what the built-in title table would pick anyway, so a program
            // folder that loses its token files prints the same forms.
            const auto builtIn = BuiltInReport(path, TReportRole::Auto);
            // 表3-0 is left out of the comparison with the built-in titles; its token is checked
            // only against the table above.
            if (name != u"表3-0 投标函及附录") {
                ASSERT_TRUE(builtIn.has_value()) << "title not among the built-in titles";
                // The title table marks explanation forms with a flag, which stands for the token
                // JBXXEX. This concerns 表2-2 填表说明 and 表2-3 总说明.
                EXPECT_EQ(builtIn->explanation ? QStringLiteral("JBXXEX") : builtIn->token, token);
            }
            const int number = ReportNumber(name);
            // Decided by the position in the table: the first row for the tender role, the first
            // three for the bid role. A project-level form added elsewhere in a table would be
            // tested against the section range.
            const bool projectLevel = f - role.begin < (role.lastProjectLevel == 1 ? 1 : 3);
            if (projectLevel) {
                EXPECT_LE(number, role.lastProjectLevel);
            } else {
                // The lower bound also rejects the -1 of a name without a readable number. 表3-20
                // passes with 2 < 20 <= 99, while 19 may not be used by a section form.
                EXPECT_TRUE(number > role.lastProjectLevel && number <= role.lastSection && number != 19) << number;
            }
        }
    }
}

TEST_F(ShippedTemplates, TokenFilesAreGbkIniFilesWithWindowsLineEnds) {
    const QString path = Template("投标报表", QStringLiteral("表3-4 建筑工程分类分项工程量清单计价表"));
    QString rrd = path;
    rrd.replace(QStringLiteral(".fr3"), QStringLiteral(".rrd"));
    // Comparing the raw bytes keeps the CR LF pairs visible, which reading as text could hide, and
    // leaves no room for a byte-order mark or a further key.
    EXPECT_EQ(ruvo::test::ReadBytes(rrd), QByteArray("[DataSet]\r\nToken=JZGC\r\n"));
    // The compliance check works without a token file, since Create recognises it by name. The
    // set-up copied every file of the folder, so a token file in the source would show up here.
    EXPECT_FALSE(QFileInfo::exists(home_ + QStringLiteral("检查报表/符合性检查报表.rrd")));
}

// Views of a band that overlap (beyond a hair) print over each other.
bool Overlap(const TReportView& a, const TReportView& b) {
    // Both sides of the common area must exceed 0.5. Cells from 0 to 50 and from 50 to 90 share
    // only an edge, giving width 0, and so do not overlap; neither do cells that cross by 0.3.
    const QRectF r = a.rect.intersected(b.rect);
    return r.width() > 0.5 && r.height() > 0.5;
}

TEST_F(ShippedTemplates, EveryTemplateReadsCompletelyAndKeepsItsViewsInsideThePrintableWidth) {
    // 13 tender forms, 27 bid forms and the 2 of the check folder make 42 templates.
    const QStringList all = AllTemplates();
    // The two forms of 检查报表: the compliance check and the comparison of two projects.
    ASSERT_EQ(all.size(), int(std::size(kTenderForms) + std::size(kBidForms) + 2));
    for (const QString& path : all) {
        SCOPED_TRACE(Name(path).toStdString());
        const TReportTemplate t = LoadReportTemplate(path);
        // The reader lists what it passed over instead of failing, so a complete reading means an
        // empty list.
        EXPECT_TRUE(t.skipped.isEmpty()) << t.skipped.join(u',').toStdString();
        ASSERT_FALSE(t.pages.empty());
        for (const TReportPage& page : t.pages) {
            EXPECT_EQ(page.paperSize, 9);
            // The paper width less both margins is in millimetres and is converted to the units of
            // the view rectangles. Views are placed from the left margin, so their valid range is
            // 0 to `width`; the 0.01 below absorbs rounding.
            const double width = (page.paperWidth - page.leftMargin - page.rightMargin) * kReportUnitsPerMm;
            // Reset for each page, so a page with a ruled table needs its own header, column
            // header and page numbers; those of another page do not count.
            bool hasData = false, hasHeader = false, hasColumns = false, hasNumbers = false;
            for (const TReportBand& band : page.bands) {
                // Only a master band bound to the dataset named exactly "Dataset" makes the page a
                // ruled table.
                hasData |= band.kind == TBandKind::MasterData && band.dataSetName == u"Dataset";
                hasHeader |= band.kind == TBandKind::PageHeader;
                hasColumns |= band.kind == TBandKind::ColumnHeader;
                for (std::size_t i = 0; i < band.views.size(); ++i) {
                    const TReportView& v = band.views[i];
                    EXPECT_GE(v.rect.left(), -0.01) << v.name.toStdString();
                    EXPECT_LE(v.rect.right(), width + 0.01) << v.name.toStdString();
                    EXPECT_LE(v.rect.bottom(), band.height + 0.01) << v.name.toStdString();
                    // Starting at i + 1 tests each pair once and no view against itself. Only
                    // views of the same band are compared, since bands are placed one after
                    // another.
                    for (std::size_t j = i + 1; j < band.views.size(); ++j)
                        EXPECT_FALSE(Overlap(v, band.views[j]))
                            << v.name.toStdString() << " / " << band.views[j].name.toStdString();
                    // Both placeholders must stand in the same view, as one text of the kind "第 1
                    // 页 共 3 页".
                    if (band.kind == TBandKind::PageFooter)
                        hasNumbers |= v.text.contains(QStringLiteral("[Page#]")) &&
                                      v.text.contains(QStringLiteral("[TotalPages#]"));
                    // A table row grows with its longest text, and every cell with it, so the rules meet.
                    if (band.kind == TBandKind::MasterData && band.dataSetName == u"Dataset" && band.views.size() > 1) {
                        // Bands with a single view are exempt, because there is no neighbouring
                        // cell whose rule would have to reach the same depth.
                        EXPECT_EQ(v.stretch, TStretchMode::MaxHeight) << v.name.toStdString();
                    }
                }
                // Applies to master and detail bands of any dataset, unlike the cell check above:
                // a band that does not grow would leave no room for a wrapped text.
                if (band.kind == TBandKind::MasterData || band.kind == TBandKind::DetailData) {
                    EXPECT_TRUE(band.stretched) << band.name.toStdString();
                }
            }
            // Ruled tables repeat their title and column header and number their pages.
            if (hasData) {
                EXPECT_TRUE(hasHeader);
                EXPECT_TRUE(hasColumns);
                EXPECT_TRUE(hasNumbers);
            }
        }
    }
}

// Dataset."字段" and <Dataset."字段"> in memo texts.
const QRegularExpression kFieldRef(QStringLiteral(R"re(([A-Za-z_][A-Za-z0-9_]*)\."([^"]+)")re"));

TEST_F(ShippedTemplates, EveryFieldATemplatePrintsIsAColumnOfItsDataset) {
    TReportRunOptions options;
    for (const QString& path : AllTemplates()) {
        SCOPED_TRACE(Name(path).toStdString());
        const std::unique_ptr<TReportBase> report = Create(path, options);
        ASSERT_TRUE(report);
        // The datasets and their columns are looked up below, so they have to be built first.
        // Nothing is laid out in this test.
        report->BuildDataSet();
        const TReportTemplate t = LoadReportTemplate(path);
        int refs = 0;
        for (const TReportPage& page : t.pages) {
            for (const TReportBand& band : page.bands) {
                if (!band.dataSetName.isEmpty()) {
                    // A band may do without a dataset, but a name it does give must be found in
                    // the report.
                    EXPECT_NE(report->FindDataSet(band.dataSetName), nullptr) << band.dataSetName.toStdString();
                }
                for (const TReportView& v : band.views) {
                    // From <Dataset."项目名称"> the first capture is Dataset and the second 项目名称. The
                    // loop header has no step because next() moves the iterator on.
                    for (auto it = kFieldRef.globalMatch(v.text); it.hasNext();) {
                        const auto m = it.next();
                        ++refs;
                        const TReportDataSet* ds = report->FindDataSet(m.captured(1));
                        ASSERT_NE(ds, nullptr) << m.captured(0).toStdString();
                        // A negative index means that the dataset has no such column, for example
                        // after a column was renamed in the program but not in the template.
                        EXPECT_GE(ds->FieldIndex(m.captured(2)), 0) << m.captured(0).toStdString();
                    }
                }
            }
        }
        // Covers, letters and explanations print variables only; every other form prints its rows.
        const bool variablesOnly =
            QStringList{QStringLiteral("封面"), QStringLiteral("投标总价"), QStringLiteral("填表说明"),
                        QStringLiteral("总说明"), QStringLiteral("投标函及附录")}
                .contains(Name(path).section(u' ', 1));
        // section(' ', 1) keeps what follows the first blank: "表3-2 投标总价" gives "投标总价". A name
        // without a blank gives an empty text, which is not in the list. The comparison works both
        // ways: a cover that refers to a field fails, and so does a table without any.
        EXPECT_EQ(refs == 0, variablesOnly) << refs;
    }
}

// Every memo piece on the laid-out pages shows all its lines within its box, and no line is wider than
// the box: nothing a cost engineer needs is cut off.
void ExpectNothingClipped(const TLaidOutReport& laid) {
    TTextMeasurer measurer;
    for (std::size_t p = 0; p < laid.pages.size(); ++p)
        for (const TPlacedView& pv : laid.pages[p].items) {
            // Pictures, lines and empty memos have no text that could be cut off.
            if (pv.view->kind != TViewKind::Memo || pv.lines.isEmpty())
                continue;
            const TReportView& v = *pv.view;
            // Height needed is the lines plus the gap above and below: three lines of 12 with a
            // gap of 1 need 38. Half a unit of rounding is allowed.
            EXPECT_LE(pv.lines.size() * pv.lineHeight + 2 * v.gapY, pv.rect.height() + 0.5)
                << "page " << p + 1 << ", " << v.name.toStdString() << ": " << pv.lines.join(u'|').toStdString();
            // Advance measures in device units, so its result is divided by the scale before it is
            // compared with the box width less the gap on both sides.
            for (const QString& line : pv.lines)
                EXPECT_LE(measurer.Advance(line, pv.Font()) / kReportDeviceScale, pv.rect.width() - 2 * v.gapX + 0.5)
                    << "page " << p + 1 << ", " << v.name.toStdString() << ": " << line.toStdString();
        }
}

// What each form shows of the sample project: its title and the amounts and names it is about.
struct Expected {
    // An initializer_list refers to its elements without owning them. They live as long as the
    // static table kExpected, so entries are best used in place, by reference.
    const char* folder;
    const char* name;
    std::initializer_list<const char*> texts;
};

// One entry per template, which the test below checks by count. The amounts hang together: 12500 ×
// 18.36 = 229500.00, and the bid total 2220819.00 is 1223619.00 + 242600.00 + 283600.00 +
// 186000.00 + 285000.00. Changing an amount in the sample therefore touches several entries.
const Expected kExpected[] = {
    {"招标报表", "表2-1 封面", {"青山水库除险加固工程", "工 程 量 清 单", "QS-2026-017", "青山县水利局"}},
    {"招标报表", "表2-2 填表说明", {"填表说明", "工程数量为估算量"}},
    {"招标报表", "表2-3 总说明", {"总说明", "溢洪道加固"}},
    {"招标报表",
     "表2-4 工程量清单汇总表",
     {"工程量清单汇总表", "1223619.00", "2220819.00", "贰佰贰拾贰万零捌佰壹拾玖元整"}},
    {"招标报表",
     "表2-5 建筑工程分类分项工程量清单",
     {"建筑工程分类分项工程量清单", "500101001001", "12500", "抗渗等级W8"}},
    {"招标报表", "表2-6 机电设备及安装工程分类分项工程量清单", {"机电设备及安装工程分类分项工程量清单", "水泵安装"}},
    {"招标报表",
     "表2-7 金属结构设备及安装工程分类分项工程量清单",
     {"金属结构设备及安装工程分类分项工程量清单", "平面钢闸门安装"}},
    {"招标报表", "表2-8 措施项目清单", {"措施项目清单", "施工导流"}},
    {"招标报表", "表2-9 其他项目清单", {"其他项目清单", "暂列金额", "200000.00"}},
    {"招标报表", "表2-10 零星工作项目清单", {"零星工作项目清单", "自卸汽车", "10t"}},
    {"招标报表", "表2-11 招标人供应材料价格表", {"招标人供应材料价格表", "455.00", "工地仓库交货"}},
    {"招标报表", "表2-12 招标人提供施工设施表", {"招标人提供施工设施表", "混凝土拌和楼"}},
    {"招标报表", "表2-13 招标人提供施工设备表", {"招标人提供施工设备表", "混凝土拌和楼", "1865.50"}},
    {"投标报表",
     "表3-0 投标函及附录",
     {"投  标  函", "投标函附录", "贰佰贰拾贰万零捌佰壹拾玖元整", "2220819.00", "365日历天"}},
    {"投标报表", "表3-1 封面", {"投 标 文 件", "江南水利水电建设有限公司", "2026年12月1日"}},
    {"投标报表", "表3-2 投标总价", {"投 标 总 价", "¥2220819.00", "贰佰贰拾贰万零捌佰壹拾玖元整"}},
    {"投标报表", "表3-3 工程量清单计价汇总表", {"工程量清单计价汇总表", "1223619.00", "283600.00", "2220819.00"}},
    {"投标报表",
     "表3-4 建筑工程分类分项工程量清单计价表",
     {"建筑工程分类分项工程量清单计价表", "229500.00", "612.40", "1223619.00",
      "合计（大写：壹佰贰拾贰万叁仟陆佰壹拾玖元整）"}},
    {"投标报表",
     "表3-5 机电设备及安装工程分类分项工程量清单计价表",
     {"机电设备及安装工程分类分项工程量清单计价表", "8650.00", "208000.00"}},
    {"投标报表",
     "表3-6 金属结构设备及安装工程分类分项工程量清单计价表",
     {"金属结构设备及安装工程分类分项工程量清单计价表", "252000.00"}},
    {"投标报表", "表3-7 措施项目清单计价表", {"措施项目清单计价表", "186000.00"}},
    {"投标报表", "表3-8 其他项目清单计价表", {"其他项目清单计价表", "85000.00"}},
    {"投标报表", "表3-9 零星工作项目计价表", {"零星工作项目计价表", "126.35", "5054.00"}},
    {"投标报表", "表3-10 工程量清单单价组合表", {"工程量清单单价组合表", "4.04", "18.36"}},
    {"投标报表", "表3-11 单价计算表", {"单价计算表", "土方开挖（定额）", "210.50"}},
    {"投标报表", "表3-12 电、风、水、砂石基础单价汇总表", {"电、风、水、砂石基础单价汇总表", "施工用电", "0.78", "中砂", "95.00"}},
    {"投标报表", "表3-13 电价计算表", {"电价计算表", "0.83"}},
    {"投标报表", "表3-13 风价计算表", {"风价计算表", "0.18"}},
    {"投标报表", "表3-13 水价计算表", {"水价计算表", "0.85"}},
    {"投标报表", "表3-14 砂石料单价计算表", {"砂石料单价计算表", "68.45"}},
    {"投标报表", "表3-14 砂石料工序单价列表", {"砂石料工序单价列表", "12.60"}},
    {"投标报表", "表3-15 混凝土（砂浆）配合比材料费表", {"混凝土（砂浆）配合比材料费表", "386.52", "0.50"}},
    {"投标报表", "表3-16 施工机械台时费汇总表", {"施工机械台时费汇总表", "台时费合计", "175.25", "88.62"}},
    {"投标报表", "表3-17 主要材料预算价格汇总表", {"主要材料预算价格汇总表", "4350.00", "4500.00"}},
    {"投标报表", "表3-17 主要材料用量", {"主要材料用量", "38650"}},
    {"投标报表", "表3-18 招标人供应材料价格汇总表", {"招标人供应材料价格汇总表", "455.00", "471.30"}},
    {"投标报表", "表3-20 工程单价费（税）率汇总表", {"工程单价费（税）率汇总表", "建筑工程", "7.50", "9.00"}},
    {"投标报表",
     "表3-21 总价项目分类分项工程分解表",
     {"总价项目分类分项工程分解表", "施工导流", "施工导流（定额）", "186000.00", "壹拾捌万陆仟元整"}},
    {"投标报表", "表3-18 参与商务标评审的工程量清单项目表", {"参与商务标评审的工程量清单项目表", "229500.00", "土方开挖"}},
    {"投标报表", "表3-18 参与商务标评审的主要材料和设备价格表", {"参与商务标评审的主要材料和设备价格表", "4350.00"}},
    {"检查报表",
     "符合性检查报表",
     {"符合性检查报表", "主坝工程: 分类分项-建筑工程", "500101001001", "229500.00", "229600.00"}},
    {"检查报表", "工程比较报表", {"工程比较报表", "原工程：", "差异", "符合性"}},
};

TEST_F(ShippedTemplates, EveryTemplateRendersTheSampleProjectToACheckedPdfWithItsTitleAndAmounts) {
    ASSERT_EQ(std::size(kExpected), std::size(kTenderForms) + std::size(kBidForms) + 2);
    // One finding of the last check for the check report.
    std::vector<TCheckResultsEntry> findings(2);
    // Two entries: the basic information, left without findings, and one that carries the
    // section's name and holds the finding.
    findings[0].title = BasicInfoEntryTitle();
    findings[1].title = Section();
    auto finding = std::make_shared<TCheckResult>();
    finding->CheckType = QStringLiteral("JZBF_HJ");
    finding->RowId = 2;
    finding->Code = QStringLiteral("500101001001");
    finding->Name = QStringLiteral("土方开挖");
    // The stated and the calculated amount differ by 100.00, and kExpected asks for both on the
    // check report.
    finding->Value = QStringLiteral("229600.00");
    finding->CalValue = QStringLiteral("229500.00");
    findings[1].findings.push_back({QStringLiteral("JZBF"), finding});

    TReportRunOptions options;
    // These two texts are the source of "工程数量为估算量" and "溢洪道加固", which kExpected looks for on 表2-2
    // and 表2-3.
    options.fillInstructions = QStringLiteral("1．本工程量清单中的工程数量为估算量。");
    options.generalInstructions = QStringLiteral("一、工程概况：本次除险加固包括大坝防渗、溢洪道加固。");
    // The options keep only a pointer, so `findings` must outlive every report created in the
    // loop.
    options.checkResults = &findings;
    ScratchDir out;
    for (const Expected& e : kExpected) {
        const QString name = QString::fromUtf8(e.name);
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<TReportBase> report = Create(Template(e.folder, name), options);
        ASSERT_TRUE(report);
        // Messages are read after Prepare, since expressions are evaluated during the layout.
        const TLaidOutReport laid = report->Prepare();
        // Every variable and field resolves: nothing prints as a silent blank.
        EXPECT_TRUE(report->Messages().isEmpty()) << report->Messages().join(u'\n').toStdString();
        ExpectNothingClipped(laid);
        const QString pdf = out.file(name + QStringLiteral(".pdf"));
        WriteReportPdf(laid, pdf, name);
        // Needs qpdf on the search path. It exits with 3 when it has only warnings, so asking for
        // 0 turns those down as well.
        const Tool check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        const QString text = PageTexts(pdf).join(u'\n');
        // Letter-spaced titles and texts wrapped within their cells come out with blanks and breaks.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        // Blanks are removed from a copy, and from the expected text in the same way, so "工 程 量 清
        // 单" is compared as "工程量清单". The unpacked text is still needed for the check on zero
        // amounts.
        const QString packed = QString(text).remove(blanks);
        for (const char* expected : e.texts)
            EXPECT_TRUE(packed.contains(QString::fromUtf8(expected).remove(blanks))) << expected << "\n"
                                                                                     << text.toStdString();
        // Blank amounts stay blank: no "0.00" in the empty ruled rows.
        EXPECT_FALSE(QRegularExpression(QStringLiteral(R"((^|\s)0\.00(\s|$))")).match(text).hasMatch())
            << text.toStdString();
    }
}

// The texts of the laid-out views of `name` ("D2", "Total7" …), and which of them print bold.
QStringList PlacedTexts(const TLaidOutReport& laid, const QString& name, QStringList* bold = nullptr) {
    // Texts come in page order. The lines of a wrapped cell are joined without a separator, so the
    // result equals the unwrapped text. `bold` is optional and receives its share in the same
    // order.
    QStringList texts;
    for (const TLaidOutPage& page : laid.pages)
        for (const TPlacedView& pv : page.items)
            if (pv.view->name == name) {
                texts << pv.lines.join(QString());
                if (bold && pv.Font().bold)
                    *bold << texts.back();
            }
    return texts;
}

TEST_F(ShippedTemplates, PricedBillsCloseWithTheTotalOfTheirItemsAndPrintDivisionsBold) {
    // Three more items whose amounts have a third decimal: the total is the sum of the printed cells
    // (346.02 + 1097.60 + 1406.08), in decimal, and the division row's own amount is not added again.
    TFBFXDataList& jz = *Tables().Boq(TableId::JZGC);
    // The count before the additions marks where the rows of this test begin, so that they can be
    // removed at the end.
    const int before = jz.Count();
    for (double amount : {346.015, 1097.598, 1406.082}) {
        auto* row = jz.Row(jz.Add());
        row->SetText(row->FieldNamed("类别"), QStringLiteral("8"));
        row->SetText(row->FieldNamed("项目名称"), QStringLiteral("零星土方"));
        // Each amount is rounded before it is added: 346.02 + 1097.60 + 1406.08 = 2849.70, and
        // with the sample's 1223619.00 that makes 1226468.70. The unrounded sum would end in .695,
        // where binary rounding may go either way.
        row->SetNumber(row->FieldNamed("建安合价"), amount);
    }
    // Only the first case contains the three added rows, because they went into the JZGC table;
    // the others show the plain sample. In the last one 200000.00 and 85000.00 make 285000.00.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> totals; // view name, printed sum
        const char* label;
        const char* division; // the bold name of the division row; none where the form has no divisions
    } cases[] = {
        {"表3-4 建筑工程分类分项工程量清单计价表", {{"Total7", "1226468.70"}},
         "合计（大写：壹佰贰拾贰万陆仟肆佰陆拾捌元柒角整）", "土方工程"},
        {"表3-5 机电设备及安装工程分类分项工程量清单计价表", {{"Total8", "34600.00"}, {"Total9", "208000.00"}}, "合  计",
         "机电设备安装"},
        {"表3-6 金属结构设备及安装工程分类分项工程量清单计价表", {{"Total8", "31600.00"}, {"Total9", "252000.00"}},
         "合  计", "闸门设备安装"},
        {"表3-7 措施项目清单计价表", {{"Total6", "186000.00"}}, "合计（大写：壹拾捌万陆仟元整）", "措施项目"},
        {"表3-8 其他项目清单计价表", {{"Total2", "285000.00"}}, "合计（大写：贰拾捌万伍仟元整）", nullptr},
    };
    TReportRunOptions options;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TReportBase> report = Create(Template("投标报表", QString::fromUtf8(c.name)), options);
        const TLaidOutReport laid = report->Prepare();
        EXPECT_TRUE(report->Messages().isEmpty()) << report->Messages().join(u'\n').toStdString();
        // Comparing with a list of one element also proves that the total prints exactly once, not
        // on every page or after every division.
        for (const auto& [view, sum] : c.totals)
            EXPECT_EQ(PlacedTexts(laid, QString::fromUtf8(view)), QStringList{QString::fromUtf8(sum)}) << view;
        EXPECT_EQ(PlacedTexts(laid, QStringLiteral("TotalLabel")), QStringList{QString::fromUtf8(c.label)});
        QStringList bold;
        const QStringList names = PlacedTexts(laid, QStringLiteral("D2"), &bold);
        EXPECT_FALSE(names.isEmpty());
        // All bold names are compared, so an item printed bold by mistake fails as much as a
        // division that is not bold.
        EXPECT_EQ(bold, c.division ? QStringList{QString::fromUtf8(c.division)} : QStringList());
    }
    // Deleting from the end leaves the sample's own rows at their places. The loop above uses only
    // EXPECT checks, because a failing ASSERT would return before this clean-up.
    while (jz.Count() > before)
        jz.Delete(jz.Count() - 1);
}

TEST_F(ShippedTemplates, EvaluatedItemsFormListsOnlyTheMarkedItemsUnderTheirModules) {
    TReportRunOptions options;
    const std::unique_ptr<TReportBase> report =
        Create(Template("投标报表", QStringLiteral("表3-18 参与商务标评审的工程量清单项目表")), options);
    const TLaidOutReport laid = report->Prepare();
    EXPECT_TRUE(report->Messages().isEmpty()) << report->Messages().join(u'\n').toStdString();
    QStringList bold;
    // The sample marks the first item of each module; the others stay out.
    EXPECT_EQ(PlacedTexts(laid, QStringLiteral("D2"), &bold),
              (QStringList{QStringLiteral("建筑工程"), QStringLiteral("土方开挖"), QStringLiteral("机电设备及安装工程"),
                           QStringLiteral("水泵安装"), QStringLiteral("金属结构设备及安装工程"), QStringLiteral("平面钢闸门安装")}));
    // Only the three module headings are bold; the marked item below each of them is not.
    EXPECT_EQ(bold, (QStringList{QStringLiteral("建筑工程"), QStringLiteral("机电设备及安装工程"),
                                 QStringLiteral("金属结构设备及安装工程")}));
}

TEST_F(ShippedTemplates, FormsOfAProjectWithoutBasicInformationLeaveTheirBlanksEmpty) {
    // A new project has no basic-information rows yet: the forms print their fill-in lines, not
    // expression errors, "零元整" or a zero bid total.
    ScratchDir dir;
    // No file exists at this path and LoadXml is not called, so the project stays empty.
    TRVXmlDataBase empty(dir.file(QStringLiteral("ATemp.xml")));
    TReportRunOptions options;
    // These are the four forms with the token JBXX, which print the project's basic information.
    for (const auto& [folder, name] : {std::pair{"招标报表", "表2-1 封面"}, std::pair{"投标报表", "表3-0 投标函及附录"},
                                       std::pair{"投标报表", "表3-1 封面"}, std::pair{"投标报表", "表3-2 投标总价"}}) {
        SCOPED_TRACE(name);
        const std::unique_ptr<TReportBase> report = Create(Template(folder, QString::fromUtf8(name)), options);
        // Replaces the sample project that Create has set. The tables and the section name remain
        // those of the sample.
        report->SetProject(&empty);
        const TLaidOutReport laid = report->Prepare();
        EXPECT_TRUE(report->Messages().isEmpty()) << report->Messages().join(u'\n').toStdString();
        // Each pass overwrites the same file, which is read back before the next pass begins.
        const QString pdf = dir.file(QStringLiteral("form.pdf"));
        WriteReportPdf(laid, pdf);
        const QString text = PageTexts(pdf).join(u'\n');
        // This character would come from an amount in words, such as 零元整 for a missing bid total.
        EXPECT_FALSE(text.contains(QStringLiteral("零"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("0.00"))) << text.toStdString();
        // Both the project name and the client's name in the sample contain 青山, so a hit would
        // mean that data of the sample project still reaches the form.
        EXPECT_FALSE(text.contains(QStringLiteral("青山"))) << text.toStdString();
    }
}

TEST_F(ShippedTemplates, ALongBillRepeatsTitleColumnHeaderAndPageNumbersOnEveryPageAndLosesNoRow) {
    // Eighty more items, some with long descriptions, on a copy of the sample's tables.
    TFBFXDataList& jz = *Tables().Boq(TableId::JZGC);
    // `jz` refers to the section's shared table, so the eighty rows are visible to every report
    // until they are deleted.
    const int before = jz.Count();
    QStringList names;
    for (int i = 0; i < 80; ++i) {
        auto* row = jz.Row(jz.Add());
        // Padded to two digits, from 护坡第01段 to 护坡第80段. Each name occurs once in the data, which
        // the count at the end relies on.
        const QString name = QStringLiteral("护坡第%1段").arg(i + 1, 2, 10, QChar(u'0'));
        names << name;
        row->SetText(row->FieldNamed("序号"), QString::number(i + 10));
        row->SetText(row->FieldNamed("类别"), QStringLiteral("8"));
        row->SetText(row->FieldNamed("项目名称"), name);
        // Every fifth row, 16 in all, gets a description of three paragraphs that also has to
        // wrap, so tall rows meet page ends at different heights.
        row->SetText(row->FieldNamed("项目特征"),
                     i % 5 == 0
                         ? QStringLiteral("1.部位：上游坝坡高程120.0m至135.5m\n2.材料：C20混凝土预制块厚0.12m，"
                                          "下铺碎石垫层厚0.15m及土工布一层\n3.施工要求：砌筑平整，缝宽不大于10mm")
                         : QStringLiteral("干砌块石护坡"));
        row->SetText(row->FieldNamed("单位"), QStringLiteral("m²"));
        row->SetNumber(row->FieldNamed("数量"), 1000 + i);
        row->SetNumber(row->FieldNamed("建安单价"), 85.5);
        row->SetNumber(row->FieldNamed("建安合价"), (1000 + i) * 85.5);
    }
    TReportRunOptions options;
    const std::unique_ptr<TReportBase> report =
        Create(Template("投标报表", QStringLiteral("表3-4 建筑工程分类分项工程量清单计价表")), options);
    const TLaidOutReport laid = report->Prepare();
    // The rows go as soon as the layout is done and before the first ASSERT, so a failure below
    // cannot leave them to other tests. The checks that follow use only the finished layout and
    // its PDF.
    while (jz.Count() > before)
        jz.Delete(jz.Count() - 1);
    ExpectNothingClipped(laid);
    ScratchDir out;
    const QString pdf = out.file(QStringLiteral("long.pdf"));
    WriteReportPdf(laid, pdf);
    const QStringList pages = PageTexts(pdf);
    // Three pages give at least one that is neither first nor last, where a header that is not
    // repeated would show.
    ASSERT_GE(pages.size(), 3);
    // Each laid-out page must become exactly one PDF page, or the page total printed in the footer
    // would not match the document.
    ASSERT_EQ(int(laid.pages.size()), pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        EXPECT_TRUE(pages[p].contains(QStringLiteral("建筑工程分类分项工程量清单计价表")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("工程名称：青山水库除险加固工程")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("项目特征")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(pages.size())));
    }
    const QString all = pages.join(u'\n');
    // A count of 0 means a row lost at a page break, and 2 a row printed on both sides of it.
    for (const QString& n : names)
        EXPECT_EQ(all.count(n), 1) << n.toStdString();
    // The long description prints to its end, wrapped within its column.
    EXPECT_TRUE(QString(all).remove(u'\n').remove(u' ').contains(QStringLiteral("缝宽不大于10mm")));
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the application object, whose constructor chooses the platform plugin. The
    // offscreen one lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt needs a GUI application for fonts and text measuring. It stays alive until all tests and
    // the suite's tear-down are done.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
