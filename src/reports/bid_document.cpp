#include "bid_document.h"

#include "bid_document_pdf.h"
#include "folders.h"
#include "ichildd.h"
#include "log.h"
#include "report_factory.h"
#include "rv_xml_database.h"
#include "user_interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ruvo {
namespace {

// Set before assembly starts, so it names the intended file even when the assembly fails.
QString g_currentBidPdf;

const QString kOtherPdf = QStringLiteral("OtherPrj.PDF");
const QString kAppendix = QStringLiteral("投标函附录.pdf");

// QFile::copy refuses to overwrite, so an existing target has to go first. The result of the
// removal is ignored because the target often does not exist; if it could not be removed, the copy
// fails.
bool CopyOver(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

TBidDocument::TBidDocument(TBidDocumentContext context) : ctx_(std::move(context)) {
    if (!ctx_.programFolder.endsWith(QLatin1Char('/')))
        ctx_.programFolder += QLatin1Char('/');
    if (!ctx_.stateFolder.isEmpty() && !ctx_.stateFolder.endsWith(QLatin1Char('/')))
        ctx_.stateFolder += QLatin1Char('/');
    if (!ctx_.renderer) {
        const bool isTender = ctx_.isTender;
        const QColor color = ctx_.watermarkColor;
        IChildD* window = ctx_.projectWindow;
        const bool grouped = ctx_.groupUnitAnalyses;
        ctx_.renderer = [isTender, color, window, grouped](const TReportPdfJob& job, const QString& pdfPath) {
            TReportRunOptions options;
            options.groupUnitAnalyses = grouped;
            options.role = isTender ? TReportRole::Tender : TReportRole::Bid;
            options.isTender = isTender;
            options.watermarkColor = color;
            options.projectWindow = window;
            return RenderReportPdf(job.templatePath, job.tables, job.project, job.sectionName, pdfPath, options);
        };
    }
}

QString TBidDocument::WorkFolder() const {
    return (ctx_.stateFolder.isEmpty() ? ctx_.programFolder : ctx_.stateFolder) + QStringLiteral("我的工程/");
}

QStringList TBidDocument::TenderReports() const { return ReportNamesIn(ctx_.programFolder + QStringLiteral("招标报表")); }

QStringList TBidDocument::BidReports() const {
    QStringList names = ReportNamesIn(ctx_.programFolder + QStringLiteral("投标报表"));
    // The entry depends on the project's rows and not on a template in the folder. Removing it
    // first keeps it from appearing twice, and the sort afterwards puts it in its place.
    names.removeAll(kOtherSpecialtyReport);
    if (ctx_.project && ctx_.project->QTZYXM().Count() > 0)
        names << kOtherSpecialtyReport;
    SortByReportNumber(names);
    return names;
}

// The result is false every time, so callers can report and leave in one statement. The text is
// kept even when there is no user interface to show it.
bool TBidDocument::Fail(const QString& text, const QString& caption) {
    lastError_ = text;
    if (ctx_.ui)
        ctx_.ui->ShowInfo(text, caption);
    return false;
}

void TBidDocument::Progress(int step, const QString& caption) {
    if (ctx_.progress)
        ctx_.progress(step, steps_, caption);
}

// Copies each row's file to a scratch folder under its row index and then combines the copies in
// row order. With files in rows 0 and 2 and none in row 1, 0.PDF and 2.PDF are merged.
bool TBidDocument::MergeOtherSpecialtyPdf(int mode) {
    const QString other = WorkFolder() + kOtherPdf;
    // A file left from an earlier run must never pass for this project's.
    QFile::remove(other);
    // The earlier file is already gone here, so AssembleBidPdf finds none and adds nothing for
    // this project.
    if (!ctx_.project || ctx_.project->QTZYXM().Count() == 0)
        return true;
    TPdfOutput scratch;
    if (scratch.Folder().isEmpty())
        return Fail(QStringLiteral("合并其他专业项目报表失败，请重试！"));
    const TDataList& rows = ctx_.project->QTZYXM();
    QStringList collected;
    for (int i = 0; i < rows.Count(); ++i) {
        const TDataItem& row = *rows.Items(i);
        const QString named = row.Text(row.FieldNamed("文件名")).trimmed();
        const QString file = PlainFileName(named);
        // A row without a file name is passed over; only a named file that is missing is a
        // failure.
        if (file.isEmpty())
            continue;
        const QString source = WorkFolder() + QStringLiteral("Temp/") + file;
        // An attachment the user gave must not be dropped from the document without a word.
        if (!QFileInfo(source).isFile())
            return Fail(QStringLiteral("其他专业项目【%1】的文件“%2”不存在")
                            .arg(row.Text(row.FieldNamed("名称")), named));
        // The index keeps names distinct when two rows refer to the same file.
        const QString copy = scratch.Folder() + QString::number(i) + QStringLiteral(".PDF");
        if (!CopyOver(source, copy))
            return Fail(QStringLiteral("合并其他专业项目报表失败，请重试！"));
        collected << copy;
    }
    if (collected.size() == 1) {
        if (!CopyOver(collected.front(), other))
            return Fail(QStringLiteral("合并其他专业项目报表失败，请重试！"));
    } else if (collected.size() > 1) {
        try {
            MergePDF(collected, other);
        } catch (const Error& e) {
            WriteLog(e.Message());
            return Fail(QStringLiteral("合并其他专业项目报表失败，请重试！"));
        }
    }
    // Rows may exist without naming any file, and then nothing was written: modes 1 and 2 fail
    // here, while mode 3 still returns true.
    if (mode == 1 || mode == 2) {
        if (!QFileInfo::exists(other))
            return Fail(QStringLiteral("PDF文件不存在，无法浏览打印！"));
        if (ctx_.windows)
            ctx_.windows->ShowPdf(other);
    }
    return true;
}

bool TBidDocument::AssembleBidPdf(const QString& pdfPath) {
    lastError_.clear();
    if (!ctx_.singleProjects || ctx_.singleProjects->empty() || !ctx_.project)
        return Fail(QStringLiteral("工程中没有单项工程，无法生成PDF"));
    TSPrjList& sprjs = *ctx_.singleProjects;
    const bool bidList = !ctx_.isTender;
    const QStringList all = bidList ? BidReports() : TenderReports();
    const QString folder = ctx_.programFolder + (bidList ? QStringLiteral("投标报表/") : QStringLiteral("招标报表/"));

    // The tree in order: the project node, then each single project.
    struct Node {
        int sprj; // -1: the project node
        QStringList reports;
    };
    std::vector<Node> nodes;
    nodes.push_back({-1, NodeReports(all, TReportNode::Root, bidList)});
    for (int i = 0; i < int(sprjs.size()); ++i)
        nodes.push_back({i, NodeReports(all, TReportNode::SingleProject, bidList)});
    int forms = 0;
    for (Node& n : nodes) {
        // Its pages come from the merged attachment file at the end, so it must neither be
        // rendered from a template nor counted as a form.
        n.reports.removeAll(kOtherSpecialtyReport);
        forms += int(n.reports.size());
    }
    // Three steps on top of the forms cover the closing work: 7 forms give 10 steps, of which 8
    // and 9 announce merging and bookmarks and 10 the end.
    steps_ = forms + 3;
    Progress(0, QStringLiteral("正在生成PDF..."));

    // Has to run before the check for the attachment file further down, since it also clears away
    // the one from an earlier run. Mode 3 opens no viewer.
    if (!MergeOtherSpecialtyPdf(3))
        return false;

    TPdfOutput output;
    if (output.Folder().isEmpty())
        return Fail(QStringLiteral("无法创建临时文件夹"));
    std::vector<TPdfBookmark> outline;
    // Copies a ready PDF into the document at the current position. The bookmark reads the counter
    // before Produced registers the file, in the same order as for rendered forms below; swapping
    // the two could shift the bookmark's target.
    auto place = [&](const QString& source, const QString& title, std::vector<TPdfBookmark>& level) {
        const QString path = output.NextPath();
        if (!QFileInfo(source).isFile() || !CopyOver(source, path))
            return Fail(QStringLiteral("文件“%1”不存在，无法生成PDF").arg(source));
        level.push_back({title, output.Counter(), {}});
        output.Produced(path);
        return true;
    };

    if (ctx_.BZSM) {
        const QString description = ctx_.isTender ? QStringLiteral("招标说明.pdf") : QStringLiteral("投标说明.pdf");
        if (!place(WorkFolder() + description, description, outline))
            return false;
    }
    // The appendix belongs to a bid; it follows the document's second file.
    const bool withAppendix = ctx_.TBHFL && !ctx_.isTender;
    bool appendixPlaced = false;

    for (const Node& node : nodes) {
        // The project node has no tables of its own, so its forms are rendered with the first
        // single project's data and name. This is why an empty project list is refused at the
        // start.
        const int current = node.sprj < 0 ? 0 : node.sprj;
        TSPrjData& sprj = *sprjs[std::size_t(current)];
        std::vector<TPdfBookmark>* level = &outline;
        if (node.sprj >= 0) {
            outline.push_back({sprj.Name(), output.Counter(), {}});
            // Points into the outline vector, which may move its elements when it grows. While
            // this node's forms are added only the children list grows, so the pointer holds until
            // the next node sets it anew.
            level = &outline.back().children;
        }
        for (const QString& name : node.reports) {
            // Tested before each form, so the appendix goes to whichever level is current. With
            // the description and a single project form ahead of it, it lands under the first
            // single project's heading.
            if (withAppendix && !appendixPlaced && output.Counter() == 2) {
                if (!place(WorkFolder() + kAppendix, kAppendix, *level))
                    return false;
                appendixPlaced = true;
            }
            Progress(output.Counter() + 1, QStringLiteral("正在生成【%1】").arg(name));
            TReportPdfJob job{name, folder + name + QStringLiteral(".fr3"), &sprj.DataBase(), ctx_.project, sprj.Name()};
            const QString path = output.NextPath();
            try {
                // A renderer that reports no pages or leaves no file counts as failed, just like
                // one that throws. One failed form ends the whole document.
                if (ctx_.renderer(job, path) <= 0 || !QFileInfo(path).isFile())
                    throw Error(QStringLiteral("没有生成任何页面"));
            } catch (const std::exception& e) {
                const QString why = QString::fromUtf8(e.what());
                WriteLog(QStringLiteral("报表【%1】生成PDF失败：%2").arg(name, why));
                return Fail(QStringLiteral("报表【%1】生成PDF失败：%2").arg(name, why), QStringLiteral("错误"));
            }
            level->push_back({name, output.Counter(), {}});
            output.Produced(path);
        }
    }
    // Fewer than three files: the appendix still goes in, at the end of the project's forms.
    if (withAppendix && !appendixPlaced && !place(WorkFolder() + kAppendix, kAppendix, outline))
        return false;

    QStringList files = output.Files();
    const QString other = WorkFolder() + kOtherPdf;
    if (QFileInfo::exists(other)) {
        Progress(steps_ - 1, QStringLiteral("正在继续合并PDF文件，请不要进行其他操作..."));
        // Works on a scratch copy, so the watermark below does not alter the file in the work
        // folder. The copy is appended last and gets no outline entry.
        const QString copy = output.Folder() + QStringLiteral("other.pdf");
        if (!CopyOver(other, copy))
            return Fail(QStringLiteral("合并PDF失败，请重试！"), QStringLiteral("错误"));
        if (ctx_.BZSM && ctx_.isTender) {
            try {
                AddWatermarkPDF(copy, ctx_.projectName, 20, 80, ctx_.watermarkColor);
            } catch (const Error& e) {
                WriteLog(e.Message());
                return Fail(QStringLiteral("合并PDF失败，请重试！"), QStringLiteral("错误"));
            }
        }
        files << copy;
    }

    Progress(steps_ - 2, QStringLiteral("正在合并PDF文件，请不要进行其他操作..."));
    Progress(steps_ - 1, QStringLiteral("正在添加书签..."));
    try {
        QDir().mkpath(QFileInfo(pdfPath).absolutePath());
        MergePDF(files, pdfPath, outline);
    } catch (const TPdfError& e) {
        // The stage separates a failure while adding bookmarks from one while merging, and the
        // user gets a different message for each.
        WriteLog(e.Message());
        if (e.Stage() == TPdfStage::Bookmarks)
            return Fail(QStringLiteral("PDF文件添加书签出现异常"), QStringLiteral("错误"));
        return Fail(QStringLiteral("合并PDF失败，请重试！"), QStringLiteral("错误"));
    }
    Progress(steps_, QStringLiteral("PDF生成完成"));
    return true;
}

bool BuildBidDocumentPdf(const TBidDocumentContext& context, const QString& outputPath) {
    if (outputPath.trimmed().isEmpty())
        return false;
    TBidDocument document(context);
    // Only the base name of the output path is used, and completeBaseName cuts just the last
    // suffix: "/out/Plan.v2.zip" gives "Plan.v2.pdf" in the work folder.
    const QString pdf = document.WorkFolder() + QFileInfo(outputPath.trimmed()).completeBaseName() + QStringLiteral(".pdf");
    g_currentBidPdf = pdf;
    return document.AssembleBidPdf(pdf);
}

QString CurrentBidPdf() { return g_currentBidPdf; }

} // namespace ruvo
