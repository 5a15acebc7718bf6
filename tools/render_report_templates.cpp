// Renders every shipped report template of a program folder from a project folder (as the sample
// maker writes one) into numbered PDF files, one per template, for looking at the forms:
//
//     ruvo-render-templates PROJECT_FOLDER OUT_FOLDER [PROGRAM_FOLDER]
//
// The first single project is the section. Prints one line per template: pages or the error.

#include "program_help.h"
#include "check_results.h"
#include "report_factory.h"
#include "sprj_data.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <exception>

using namespace ruvo;

namespace {

struct Folder : ISPrjHost {
    QString path;
    QString ProjectDisplayName() override { return QStringLiteral("示例工程"); }
    QString WorkingFolder() override { return path; }
};

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "ruvo-render-templates",
                                  "ruvo-render-templates 工程文件夹 输出文件夹 [程序目录]\n"
                                  "把工程文件夹中的工程按程序目录的每张报表模板输出为 PDF"))
        return 0;
    // Fonts are measured: a GUI application on the offscreen platform unless a platform is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: ruvo-render-templates PROJECT_FOLDER OUT_FOLDER [PROGRAM_FOLDER]\n");
        return 2;
    }
    // The report base finds the explanation templates under the program folder.
    const QString home = QDir(args.size() == 4 ? args[3] : QGuiApplication::applicationDirPath()).absolutePath() + u'/';
    qputenv("RUVO_HOME", home.toUtf8());

    Folder host;
    host.path = QDir(args[1]).absolutePath() + u'/';
    const QString xml = host.path + QStringLiteral("ATemp.xml");
    TRVXmlDataBase project(xml);
    project.LoadXml();
    TSPrjList sprjs = ReadSingleProjects(xml, &host);
    if (sprjs.empty()) {
        std::fprintf(stderr, "no single project in %s\n", qPrintable(xml));
        return 1;
    }
    const QString out = QDir(args[2]).absolutePath() + u'/';
    QDir().mkpath(out);

    TReportRunOptions options;
    options.fillInstructions =
        QStringLiteral("1．本工程量清单中的工程数量为估算量，结算以实际完成并经监理人确认的工程量为准。\n"
                       "2．投标人应按清单所列项目逐项填报单价和合价。");
    options.generalInstructions =
        QStringLiteral("一、工程概况：青山水库位于青山县境内，本次除险加固包括大坝防渗、溢洪道加固及闸门更换。");
    // One finding so that the check report has a row to show.
    std::vector<TCheckResultsEntry> findings(2);
    findings[0].title = BasicInfoEntryTitle();
    findings[1].title = sprjs[0]->Name();
    auto finding = std::make_shared<TCheckResult>();
    finding->CheckType = QStringLiteral("JZBF_HJ");
    finding->RowId = 2;
    finding->Code = QStringLiteral("500101001001");
    finding->Name = QStringLiteral("土方开挖");
    finding->Value = QStringLiteral("229600.00");
    finding->CalValue = QStringLiteral("229500.00");
    findings[1].findings.push_back({QStringLiteral("JZBF"), finding});
    options.checkResults = &findings;
    int failures = 0;
    int n = 0;
    for (const char* folder : {"招标报表", "投标报表", "检查报表"}) {
        const QDir dir(home + QString::fromUtf8(folder));
        for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name)) {
            const QString pdf = out + QStringLiteral("%1.pdf").arg(++n, 2, 10, QChar(u'0'));
            try {
                int pages = 0;
                if (fi.completeBaseName() == u"符合性检查报表") {
                    // The check report has no token: it is run by name from the check window.
                    const auto report = CreateCheckReport(fi.absoluteFilePath(), &sprjs[0]->DataBase(), &project,
                                                          sprjs[0]->Name(), options);
                    pages = report->ExportPdf(pdf);
                } else {
                    pages = RenderReportPdf(fi.absoluteFilePath(), &sprjs[0]->DataBase(), &project, sprjs[0]->Name(),
                                            pdf, options);
                }
                std::printf("%s %s: %d\n", qPrintable(QFileInfo(pdf).fileName()), qPrintable(fi.fileName()), pages);
            } catch (const std::exception& e) {
                ++failures;
                std::printf("%s %s: %s\n", qPrintable(QFileInfo(pdf).fileName()), qPrintable(fi.fileName()), e.what());
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
