// Project package on a large project: PackProject and UnpackArchive against Info-ZIP's `zip -r -q` and
// `unzip -q` on the same files in the same run. Prints one JSON object.
//
//   input    the working folder of a bidding project with the explanation PDFs switched on: the large
//            single project's table file, the project file, small text files, and about 20 MB of
//            PDF-like files (text content streams that compress well, image-like streams that do not)
//   pack     PackProject (deflate, the program's signatures, flushed to disk and renamed into place)
//            vs `zip -r -q` of the same files into a new archive
//   unpack   UnpackArchive into a new folder (scratch folder, CRC checks, moved into place) vs
//            `unzip -q` into a new folder
//   Each figure is the median of the repetitions, which follow one untimed round. The tools run as
//   child processes, as the program's would not: their start-up is part of their time.
//
// Exit status is non-zero only when the benchmark could not run; a missed target shows in the JSON.

#include "program_help.h"
#include "bench_support.h"
#include "error.h"
#include "large_project.h"
#include "packages.h"
#include "rv_database.h"
#include "zip_container.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace ruvo;
using namespace ruvo::bench;

namespace {

constexpr double kTimeRatioTarget = 1.5;

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Fail("cannot write " + path.toStdString());
}

// A PDF-shaped file: header, objects whose streams are either page text (compressible) or image-like
// data (already compressed, so not), cross-reference table and trailer.
QByteArray PdfLike(qsizetype size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    static const char* words[] = {"土方开挖", "混凝土浇筑", "钢筋制作安装", "水闸", "渠道衬砌", "(Unit price) Tj",
                                  "BT /F1 10.5 Tf 72 720 Td", "ET", "0.00 元", "第3章 技术条款"};
    QByteArray b = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    int obj = 1;
    while (b.size() < size) {
        QByteArray stream;
        if (rng() % 2) {
            while (stream.size() < 32 * 1024) {
                stream += words[rng() % std::size(words)];
                stream += rng() % 5 ? ' ' : '\n';
                stream += QByteArray::number(rng() % 100000);
                stream += '\n';
            }
        } else {
            stream.resize(48 * 1024);
            for (char& c : stream)
                c = char(rng() & 0xFF);
        }
        b += QByteArray::number(obj++) + " 0 obj\n<< /Length " + QByteArray::number(stream.size()) +
             " >>\nstream\n" + stream + "\nendstream\nendobj\n";
    }
    b += "xref\n0 " + QByteArray::number(obj) + "\ntrailer\n<< /Size " + QByteArray::number(obj) +
         " >>\nstartxref\n0\n%%EOF\n";
    return b;
}

void RunTool(const QString& program, const QStringList& args, const QString& workdir) {
    QProcess p;
    p.setWorkingDirectory(workdir);
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        Fail(program.toStdString() + " failed: " + p.readAllStandardError().toStdString());
}

qint64 FolderBytes(const QString& folder, const QStringList& names) {
    qint64 n = 0;
    for (const QString& name : names)
        n += QFileInfo(folder + name).size();
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "bench_packages",
                                  "bench_packages [--repetitions N] [其他选项]\n"
                                  "基准测试：在生成的大工程上计时，结果以 JSON 输出到标准输出"))
        return 0;
    try {
        bench::LargeProjectShape shape;
        int repetitions = 5;
        int pdfMegabytes = 20;
        QString base = QDir::tempPath();
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (i + 1 >= argc)
                Fail("missing value of " + a);
            const char* v = argv[++i];
            if (a == "--boq-rows")
                shape.boqRows = std::max(1, std::atoi(v));
            else if (a == "--other-rows")
                shape.otherRowsPerTable = std::max(1, std::atoi(v));
            else if (a == "--repetitions")
                repetitions = std::max(1, std::atoi(v));
            else if (a == "--pdf-mb")
                pdfMegabytes = std::max(1, std::atoi(v));
            else if (a == "--dir")
                base = QString::fromLocal8Bit(v);
            else
                Fail("usage: bench_packages [--boq-rows N] [--other-rows N] [--repetitions N] [--pdf-mb N] [--dir DIR]");
        }
        QTemporaryDir scratch(base + QStringLiteral("/ruvo-bench-packages-XXXXXX"));
        if (!scratch.isValid())
            Fail("cannot create a scratch folder");
        const QString wf = scratch.filePath(QStringLiteral("Temp/"));
        QDir().mkpath(wf);

        // The working folder of a bidding project.
        const QString table = QStringLiteral("{5D1C2B7A-0E34-4F7B-9C1D-2A6B8E4F0C11}.dat");
        {
            TRVDataBase db(wf + table);
            bench::FillLargeProject(db, shape);
            db.SaveAll();
        }
        const QStringList attachments = {QStringLiteral("施工组织设计.pdf"), QStringLiteral("资格证明.pdf")};
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bus prjtype=\"sl\"><sprjs><sprj sprjguid=\"1\" "
                         "sprjname=\"引水工程\" sprjfilename=\"" + table.toUtf8() + "\"/></sprjs><qtzyxms>";
        for (const QString& a : attachments)
            xml += "<qtzyxm sname=\"附件\" filename=\"" + a.toUtf8() + "\"/>";
        xml += "</qtzyxms></bus>\n";
        Write(wf + QStringLiteral("ATemp.xml"), xml);
        Write(wf + QStringLiteral("ATemp.zb"), QByteArray(20000, 'z'));
        Write(wf + QStringLiteral("ATemp.tb"), QByteArray(20000, 't'));
        Write(wf + QStringLiteral("FLSZ.ini"), "[费率设置]\r\n工程性质=1\r\n");
        Write(wf + QStringLiteral("Version.ini"), "[SoftVersion]\r\nVersionNo=3.5.0.1\r\n");
        Write(wf + QStringLiteral("Info.ini"), "[Info]\r\n");
        const QStringList pdfs = QStringList{QStringLiteral("招标说明.pdf"), QStringLiteral("投标说明.pdf"),
                                             QStringLiteral("投标函附录.pdf")} + attachments;
        const qsizetype pdfSize = qsizetype(pdfMegabytes) * (1 << 20) / pdfs.size();
        for (int i = 0; i < pdfs.size(); ++i)
            Write(wf + pdfs[i], PdfLike(pdfSize, 1000u + std::uint32_t(i)));

        const TPackOptions options{wf, false, true, true};
        const QStringList names = ProjectPackageEntries(options);
        if (names.size() != 12)
            Fail("unexpected package content: " + names.join(QLatin1Char(',')).toStdString());

        const QString package = scratch.filePath(QStringLiteral("工程.RD"));
        const QString zipFile = scratch.filePath(QStringLiteral("baseline.zip"));
        std::vector<double> ourPack, zipPack, ourUnpack, zipUnpack;
        for (int r = -1; r < repetitions; ++r) {
            QString why;
            const double a = Seconds([&] {
                if (!PackProject(package, options, &why))
                    Fail("PackProject: " + why.toStdString());
            });
            QFile::remove(zipFile);
            const double b = Seconds([&] { RunTool(QStringLiteral("zip"), QStringList{QStringLiteral("-r"), QStringLiteral("-q"), zipFile} + names, wf); });

            const QString ours = scratch.filePath(QStringLiteral("unpacked-ours"));
            const QString theirs = scratch.filePath(QStringLiteral("unpacked-unzip"));
            QDir(ours).removeRecursively();
            QDir(theirs).removeRecursively();
            const double c = Seconds([&] {
                if (!UnpackArchive(package, ours, QString(), &why))
                    Fail("UnpackArchive: " + why.toStdString());
            });
            const double d = Seconds([&] { RunTool(QStringLiteral("unzip"), {QStringLiteral("-q"), zipFile, QStringLiteral("-d"), theirs}, wf); });
            if (r < 0)
                continue;
            ourPack.push_back(a);
            zipPack.push_back(b);
            ourUnpack.push_back(c);
            zipUnpack.push_back(d);
        }
        // The unpacked files are the packed ones.
        for (const QString& n : names)
            if (QFileInfo(scratch.filePath(QStringLiteral("unpacked-ours/")) + n).size() != QFileInfo(wf + n).size())
                Fail("unpacked " + n.toStdString() + " differs");

        auto phase = [](const std::vector<double>& ours, const std::vector<double>& tool, const char* toolName) {
            const double ratio = Median(ours) / Median(tool);
            return QJsonObject{{QStringLiteral("ours_s"), Median(ours)},
                               {QStringLiteral("%1_s").arg(QLatin1String(toolName)), Median(tool)},
                               {QStringLiteral("ratio"), ratio},
                               {QStringLiteral("target_ratio"), kTimeRatioTarget},
                               {QStringLiteral("met"), ratio <= kTimeRatioTarget},
                               {QStringLiteral("ours_runs_s"), ToJson(ours)},
                               {QStringLiteral("%1_runs_s").arg(QLatin1String(toolName)), ToJson(tool)}};
        };
        const QJsonObject result{
            {QStringLiteral("input_bytes"), FolderBytes(wf, names)},
            {QStringLiteral("files"), int(names.size())},
            {QStringLiteral("table_file_bytes"), QFileInfo(wf + table).size()},
            {QStringLiteral("package_bytes"), QFileInfo(package).size()},
            {QStringLiteral("zip_bytes"), QFileInfo(zipFile).size()},
            {QStringLiteral("repetitions"), repetitions},
            {QStringLiteral("dir"), base},
            {QStringLiteral("pack"), phase(ourPack, zipPack, "zip")},
            {QStringLiteral("unpack"), phase(ourUnpack, zipUnpack, "unzip")},
        };
        std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Indented).constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_packages: %s\n", e.what());
        return 1;
    }
}
