/*
 * Copies a chosen tender file into the intake folder, opens it there and gathers the descriptor's
 * fields into one result. Run goes in a fixed order: check the file, CopyIn, then Packed or Edf as
 * IsPackedTender decides. Both branches fill the shared result_ and set success only after the
 * descriptor has been read. ImportTenderFile is the outer guard that turns an exception into a log
 * line and a result holding just the path.
 */
#include "tender_intake.h"

#include "edf_file.h"
#include "error.h"
#include "folders.h"
#include "guid.h"
#include "packed_tender.h"
#include "program_folder.h"
#include "tender_descriptors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ruvo {

namespace {

// Archives made on Windows do not care about letter case; the exact name wins when both exist.
QString FindIgnoringCase(const QString& folder, const QString& name) {
    // Without an exact match, the first listed file whose name differs only in case is taken; an
    // empty string means there is none.
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return fi.absoluteFilePath();
    return {};
}

// Serves a single run. The log is held by reference, so the function object has to outlive the
// Intake.
class Intake {
public:
    Intake(const TIntakeLog& log, IUserInteraction* ui) : log_(log), ui_(ui) {}

    TTenderIntakeResult Run(const QString& chosen) {
        result_.path = chosen;
        if (!QFileInfo(chosen).isFile())
            return result_;
        const QString copy = CopyIn(chosen);
        if (copy.isEmpty())
            return result_;
        Say(QStringLiteral("正在验证招标文件..."));
        if (IsPackedTender(copy))
            Packed(copy);
        else
            Edf(copy, chosen);
        // Edf stores the package name, version and identifier before the summary is parsed, so a
        // failed run can leave half a result. The reset keeps only the path; its braces follow the
        // member order of TTenderIntakeResult.
        if (!result_.success)
            result_ = TTenderIntakeResult{false, chosen, {}, {}, {}, {}, {}, {}};
        return result_;
    }

private:
    void Say(const QString& text) {
        if (log_)
            log_(IntakeLogLine(QDateTime::currentDateTime(), text));
    }

    // Empties the intake folder and copies the file into it under its own name. The copy is made
    // beside the folder first, so that a file chosen from inside the folder survives the emptying.
    QString CopyIn(const QString& chosen) {
        const QString folder = TenderIntakeFolder();
        const QString staged = ProjectsFolder() + GuidToString(NewGuid()) + QStringLiteral(".tmp");
        const QString copy = folder + QFileInfo(chosen).fileName();
        QFile source(chosen);
        if (!QDir().mkpath(folder) || !source.copy(staged)) {
            Say(QStringLiteral("复制招标文件失败：%1").arg(source.errorString()));
            QFile::remove(staged);
            return {};
        }
        // The copy takes over the permissions of its source. Owner read and write are added so
        // that a read-only source still yields a copy that can be rewritten.
        QFile::setPermissions(staged, QFile::permissions(staged) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The folder is emptied before the rename, since QFile::rename does not replace an
        // existing file.
        if (!ClearFolder(folder) || !QFile::rename(staged, copy)) {
            Say(QStringLiteral("复制招标文件失败：无法清空文件夹“%1”").arg(folder));
            QFile::remove(staged);
            return {};
        }
        return copy;
    }

    void Packed(const QString& copy) {
        const QString folder = TenderIntakeFolder();
        Say(QStringLiteral("正在解密招标文件..."));
        // The same path goes to the unzipper next, so the extracted body has to stand under the
        // copy's own name.
        if (!ExtractPackedBody(copy)) {
            Say(QStringLiteral("解密招标文件失败"));
            return;
        }
        Say(QStringLiteral("正在解压文件..."));
        QString why;
        if (!UnzipWithZip7(copy, folder, &why)) {
            Say(why.isEmpty() ? QStringLiteral("文件解压失败") : QStringLiteral("文件解压失败：%1").arg(why));
            return;
        }
        const QString configuration = FindIgnoringCase(folder, QStringLiteral("Configuration.xml"));
        if (configuration.isEmpty())
            return;
        try {
            const TTenderConfiguration c = ReadTenderConfiguration(configuration);
            result_.versionText = c.versionText;
            result_.identifier = c.identifier;
            result_.tenderer = c.tenderer;
            result_.projectName = c.projectName;
            result_.projectCode = c.projectCode;
            result_.packageName = c.packageName;
            // Set last, so that an Error from the descriptor leaves the run unsuccessful.
            result_.success = true;
            Say(QStringLiteral("招标文件解析完成"));
        } catch (const Error& e) {
            Say(e.Message());
            Say(QStringLiteral("招标文件解析失败"));
        }
    }

    void Edf(const QString& copy, const QString& chosen) {
        const QString folder = TenderIntakeFolder();
        Say(QStringLiteral("正在解密招标文件..."));
        TBaseZbFile edf(ui_);
        edf.Open(copy);
        const QString summary = folder + QStringLiteral("项目信息.xml");
        edf.ExtractStream(QStringLiteral("summary"), summary);
        // The file itself is the test. CopyIn has emptied the folder, so a summary from an earlier
        // run cannot be mistaken for this one.
        if (!QFileInfo(summary).isFile()) {
            Say(QStringLiteral("无效招标文件"));
            return;
        }
        // Only the last suffix is cut: "a.b.EDF" gives "a.b.RD".
        const QString package = folder + QFileInfo(chosen).completeBaseName() + QStringLiteral(".RD");
        // A missing package does not fail the intake; the package name just stays empty.
        if (edf.ExtractStream(QStringLiteral("BUSINESS_RD"), package) == package)
            result_.packageName = QFileInfo(package).fileName();
        result_.versionText = edf.DocumentVersion();
        result_.identifier = edf.DocumentIdentifier();
        try {
            const TProjectSummary s = ReadProjectSummary(summary);
            result_.projectName = s.projectName;
            result_.projectCode = s.projectCode;
            result_.tenderer = s.tenderer;
            result_.success = true;
            Say(QStringLiteral("招标文件解析完成"));
        } catch (const Error& e) {
            Say(e.Message());
            Say(QStringLiteral("招标文件解析失败"));
        }
        edf.Close();
    }

    const TIntakeLog& log_;
    IUserInteraction* ui_;
    TTenderIntakeResult result_;
};

} // namespace

// Without an AM/PM mark in the format, "hh" counts to 23: three in the afternoon is written as 15.
QString IntakeLogLine(const QDateTime& when, const QString& text) {
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" : ") + text;
}

// The trailing slash lets callers append a file name directly.
QString TenderIntakeFolder() { return ProjectsFolder() + QStringLiteral("投标文件/"); }

TTenderIntakeResult ImportTenderFile(const QString& chosenFile, const TIntakeLog& log, IUserInteraction* ui) {
    try {
        return Intake(log, ui).Run(chosenFile);
    } catch (const std::exception& e) {
        // The intake reports in its log; nothing leaves it.
        if (log)
            log(IntakeLogLine(QDateTime::currentDateTime(), QString::fromUtf8(e.what())));
        TTenderIntakeResult r;
        r.path = chosenFile;
        return r;
    }
}

} // namespace ruvo
