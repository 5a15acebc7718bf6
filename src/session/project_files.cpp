// Saving the project into its package and opening packages, tender and bid files and received
// tenders into the working folder.

#include "atomic_file.h"
#include "bus_conf.h"
#include "edf_file.h"
#include "folders.h"
#include "ini_file.h"
#include "packages.h"
#include "packed_tender.h"
#include "project_session.h"
#include "tender_descriptors.h"
#include "tender_intake.h"
#include "version_check.h"
#include "xml_document.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace ruvo {
namespace {

// The PDF names are the same in the working folder and in the projects folder, so the bare name is
// enough to carry a file either way: SaveProject takes them into the package and
// UnpackProjectPackage brings them back out.
const char* const kExplanationPdfs[] = {"招标说明.pdf", "投标说明.pdf", "投标函附录.pdf"};

// Copies over `to` so that a failure half-way leaves the previous file whole; the reason goes to `why`.
bool CopyFileAtomically(const QString& from, const QString& to, QString* why = nullptr) {
    try {
        ReplaceFileWithCopy(from, to);
        return true;
    } catch (const std::exception& e) {
        if (why)
            *why = QString::fromUtf8(e.what());
        return false;
    }
}

// A package without its project info cannot be opened: there is no password to ask for.
QString MissingProjectInfo(const QString& package) {
    return QStringLiteral("工程文件“%1”中没有工程信息文件“ATemp.arr”，无法打开").arg(package);
}

bool ReplaceWithCopy(const QString& from, const QString& to, QString* why = nullptr) {
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath() && QFileInfo::exists(to))
        return true;
    return CopyFileAtomically(from, to, why);
}

// Sets root attributes of the program's BusConf.xml, made from its template first when missing.
void SetBusConfAttributes(const QString& stateFolder, const QList<std::pair<const char*, QString>>& values) {
    const QString path = stateFolder + QStringLiteral("BusConf.xml");
    if (!QFileInfo::exists(path))
        WriteBusConf();
    pugi::xml_document doc;
    if (!LoadXmlDocument(path, doc) || !doc.document_element()) {
        WriteBusConf();
        if (!LoadXmlDocument(path, doc))
            return;
    }
    pugi::xml_node root = doc.document_element();
    for (const auto& [name, value] : values) {
        pugi::xml_attribute a = root.attribute(name);
        if (!a)
            a = root.append_attribute(name);
        a = value.toUtf8().constData();
    }
    SaveXmlDocument(doc, path);
}

// The tender a bid answers, as BusConf.xml describes it.
void SetBusConfTender(const TSessionContext& ctx, const QString& version, const QString& id, const QString& name) {
    SetBusConfAttributes(ctx.stateFolder,
                         {{"prjversion", version}, {"prjid", id}, {"prjname", name}, {"prjjjgf", ctx.switches.PriceStandard}});
}

// While a save writes the single projects' table files, each is deflated as it is written, for the
// package made next.
class DeflateWhileWriting {
public:
    explicit DeflateWhileWriting(const TSPrjList& sprjs) : sprjs_(sprjs) { Set(true); }
    ~DeflateWhileWriting() { Set(false); }
    DeflateWhileWriting(const DeflateWhileWriting&) = delete;
    DeflateWhileWriting& operator=(const DeflateWhileWriting&) = delete;

    // The forms made, by file name.
    void TakeInto(QHash<QString, TDeflatedEntry>& forms) const {
        for (const auto& sprj : sprjs_)
            if (TFileIO* f = sprj ? sprj->DataBase().File() : nullptr)
                if (TDeflatedEntry e = f->TakeDeflatedForm(); e.deflated)
                    forms.insert(QFileInfo(f->FileName()).fileName(), std::move(e));
    }

private:
    void Set(bool on) const {
        for (const auto& sprj : sprjs_)
            if (TFileIO* f = sprj ? sprj->DataBase().File() : nullptr)
                f->SetDeflateOnWrite(on);
    }
    const TSPrjList& sprjs_;
};

} // namespace

bool TProjectSession::SaveProject(const ProgressCallback& progress) {
    if (!IsOpen() || !CheckRequired())
        return false;
    const QString work = WorkingFolder();
    QDir().mkpath(work);
    const DeflateWhileWriting deflating(sprjs_);
    try {
        CommitEdits(true, progress);
        WriteSingleProjects(project_->XmlFile().FileName(), sprjs_);
        if (hasTenderExplanation)
            WriteFileAtomically(work + QStringLiteral("ATemp.zb"), tenderExplanation);
        if (hasBidExplanation)
            WriteFileAtomically(work + QStringLiteral("ATemp.tb"), bidExplanation);
        if (hasFeeContext) {
            TIniFile fees(work + QStringLiteral("FLSZ.ini"), TIniFile::Mode::Buffered);
            const QString section = QStringLiteral("费率设置");
            fees.WriteString(section, QStringLiteral("工程性质"), projectNature);
            fees.WriteString(section, QStringLiteral("工程类别"), projectCategory);
            fees.WriteString(section, QStringLiteral("施工地区"), taxRegion);
            fees.UpdateFile();
        }
        WriteProjectInfo(work, attrs_, ctx_.isTender, ctx_.customisation);
    } catch (const std::exception& e) {
        UI().ShowInfo(QString::fromUtf8(e.what()));
        return false;
    }
    for (const char* pdf : kExplanationPdfs) {
        const QString name = QString::fromUtf8(pdf);
        if (name != u"招标说明.pdf" && ctx_.isTender)
            continue;
        if (QFileInfo::exists(ProjectsFolder() + name))
            ReplaceWithCopy(ProjectsFolder() + name, work + name);
    }
    if (const QString version = VersionIniPath(); QFileInfo::exists(version))
        ReplaceWithCopy(version, work + QStringLiteral("Version.ini"));

    const QString vip = ProjectsFolder() + QStringLiteral("ATemp.vip");
    QFile::remove(vip);
    TPackOptions options;
    options.workingFolder = work;
    options.isTender = ctx_.isTender;
    options.BZSM = ctx_.switches.BZSM;
    options.TBHFL = ctx_.switches.TBHFL;
    deflating.TakeInto(options.deflated);
    if (receivedTender_.deflated)
        options.deflated.insert(QStringLiteral("ZB.xml"), receivedTender_);
    QString why;
    if (!PackProject(vip, options, &why)) {
        UI().ShowInfo(why.isEmpty() ? QStringLiteral("压缩文件失败") : QStringLiteral("压缩文件失败：%1").arg(why));
        return false;
    }
    return true;
}

bool TProjectSession::SaveToRoleFolder(bool announce) {
    if (!SaveProject())
        return false;
    const QString vip = ProjectsFolder() + QStringLiteral("ATemp.vip");
    const QString target = SavePath();
    QDir().mkpath(QFileInfo(target).absolutePath());
    QString why;
    const bool ok = CopyFileAtomically(vip, target, &why);
    QFile::remove(vip);
    if (!ok) {
        UI().ShowInfo(QStringLiteral("工程保存失败：“%1”，%2").arg(QDir::toNativeSeparators(target), why));
        return false;
    }
    if (announce)
        UI().ShowInfo(QStringLiteral("工程已保存到：") + QDir::toNativeSeparators(target));
    return true;
}

bool TProjectSession::SaveAs(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    if (path.isEmpty() || !SaveProject())
        return false;
    const QString vip = ProjectsFolder() + QStringLiteral("ATemp.vip");
    QString why;
    const bool ok = CopyFileAtomically(vip, path, &why);
    QFile::remove(vip);
    if (!ok) {
        UI().ShowInfo(why);
        return false;
    }
    savePath_ = path; // closing with "是" saves here again
    UI().ShowInfo(QStringLiteral("工程保存成功！耗时:") + QString::number(clock.elapsed() / 1000.0));
    return true;
}

bool TProjectSession::Export(const QString& path) {
    if (!IsOpen())
        return false;
    attrs_.GeneratingFlag.clear();
    if (!SaveProject())
        return false;
    const QString vip = ProjectsFolder() + QStringLiteral("ATemp.vip");
    bool ok = false;
    if (!path.isEmpty() &&
        (!QFileInfo::exists(path) || UI().AskYesNo(QStringLiteral("文件已存在，要覆盖吗？")) == TButton::Yes)) {
        QString why;
        ok = CopyFileAtomically(vip, path, &why);
        if (ok)
            UI().ShowInfo(QStringLiteral("导出标书成功！"));
        else
            UI().ShowInfo(why);
    }
    QFile::remove(vip);
    return ok;
}

bool TProjectSession::Import(const QString& path) {
    if (IsOpen()) {
        UI().ShowInfo(QStringLiteral("请关闭当前工程后，再导入标书"));
        return false;
    }
    // The check above has its own wording for an import; OpenProjectPackage repeats the test with
    // the general message, which is not reached from here.
    return OpenProjectPackage(path);
}

bool TProjectSession::ExportInterfaceData(const QString& folder) {
    if (ctx_.isTender) {
        UI().ShowInfo(QStringLiteral("导出标准接口数据只能在投标工具中使用！"));
        return false;
    }
    const QString source = WorkingFolder() + QStringLiteral("ZB.xml");
    // Nothing to export is a failure, not a success.
    if (!QFileInfo::exists(source) ||
        !CopyFileAtomically(source, QDir(folder).filePath(QStringLiteral("招标清单.xml")))) {
        UI().ShowInfo(QStringLiteral("导出失败：工程中没有标准接口数据"));
        return false;
    }
    UI().ShowInfo(QStringLiteral("导出成功"));
    return true;
}

bool TProjectSession::UnpackProjectPackage(const QString& package) {
    // The package is read from a copy: the original may be read-only or on a slow medium.
    const QString temp = TempDir();
    ClearFolder(temp);
    QDir().mkpath(temp);
    const QString copy = temp + QFileInfo(package).fileName();
    if (!CopyFileAtomically(package, copy)) {
        UI().ShowInfo(QStringLiteral("无法读取文件“%1”").arg(package));
        return false;
    }
    QFile(copy).setPermissions(QFile(copy).permissions() | QFileDevice::WriteOwner);
    const QString work = WorkingFolder();
    ClearFolder(work);
    QDir().mkpath(work);
    QString why;
    if (!UnpackArchive(copy, work, QString(), &why)) {
        UI().ShowInfo(why.isEmpty() ? QStringLiteral("不能打开此文件！") : why);
        return false;
    }
    for (const char* pdf : kExplanationPdfs) {
        const QString name = QString::fromUtf8(pdf);
        if (QFileInfo::exists(work + name))
            ReplaceWithCopy(work + name, ProjectsFolder() + name);
    }
    pugi::xml_document doc;
    if (!LoadXmlDocument(work + QStringLiteral("ATemp.xml"), doc) ||
        QByteArray(doc.document_element().attribute("prjtype").value()) != "sl") {
        UI().ShowInfo(QStringLiteral("不能打开此文件，可能是文件版本与制作软件不匹配！"));
        return false;
    }
    const VersionRecord program = VersionRecord::FromVersionIni(VersionIniPath());
    const VersionRecord file = VersionRecord::FromVersionIni(work + QStringLiteral("Version.ini"));
    const int result = CompareVersions(program, file);
    if (result != 2)
        UI().ShowVersionWindow(result, program.VersionNo(), file.VersionNo());
    return result != 0;
}

bool TProjectSession::OpenUnpacked(const QString& chosen, const QString& package, bool receivedTender) {
    const QString arr = WorkingFolder() + QStringLiteral("ATemp.arr");
    if (!QFileInfo::exists(arr)) {
        UI().ShowInfo(MissingProjectInfo(package));
        return false;
    }
    if (!ReadProjectInfo(arr, attrs_, ctx_.isTender, UI(), QFileInfo(chosen).fileName()))
        return false;
    if (!OpenProjectWindow(QFileInfo(chosen).completeBaseName()))
        return false;
    // Saving goes back to the package that was opened; the bidding side works on its own copy of a
    // tender's package, and a received tender becomes a package of the bidding folder.
    savePath_ = package;
    if (!ctx_.isTender && !receivedTender) {
        const QString copy = RoleFolder() + QFileInfo(package).completeBaseName() + QStringLiteral(".RD");
        ReplaceWithCopy(package, copy);
        savePath_ = copy;
    } else if (receivedTender) {
        savePath_ = RoleFolder() + QFileInfo(chosen).completeBaseName() + QStringLiteral(".RD");
    }
    return true;
}

bool TProjectSession::OpenProjectPackage(const QString& path) {
    if (RefuseWhenOpen())
        return false;
    bool ok = UnpackProjectPackage(path);
    if (ok && !QFileInfo::exists(WorkingFolder() + QStringLiteral("ATemp.arr"))) {
        UI().ShowInfo(MissingProjectInfo(path));
        ok = false;
    }
    ok = ok && ReadProjectInfo(WorkingFolder() + QStringLiteral("ATemp.arr"), attrs_, ctx_.isTender, UI(),
                         QFileInfo(path).fileName()) &&
                    OpenProjectWindow(QFileInfo(path).completeBaseName());
    RemoveFolderTree(TempDir());
    // A package extracted from a received tender lives in the scratch area, which closing empties.
    if (ok)
        savePath_ = QFileInfo(path).absoluteFilePath().startsWith(QFileInfo(ProjectsFolder()).absoluteFilePath())
                        ? RoleFolder() + QFileInfo(path).completeBaseName() + QStringLiteral(".RD")
                        : path;
    if (!ok) {
        ResetProject();
        // A refused open (a wrong password, say) leaves nothing of the project unpacked.
        ClearFolder(WorkingFolder());
    }
    return ok;
}

bool TProjectSession::Open(const QString& path) {
    if (RefuseWhenOpen())
        return false;
    StartFresh();
    const QString ext = QFileInfo(path).suffix().toLower();
    QString package;
    bool receivedTender = false;
    if ((ctx_.isTender && ext == u"zbs") || (!ctx_.isTender && ext == u"tbs")) {
        // A tender or bid file: the package it carries is named by its BusConf.xml.
        QString why;
        const auto opened = OpenTenderOrBidFile(path, ctx_.switches.ArchivePassword, &why);
        if (!opened) {
            if (!why.isEmpty())
                UI().ShowInfo(why);
            RemoveFolderTree(TempDir());
            return false;
        }
        package = RoleFolder() + QFileInfo(opened->packagePath).fileName();
        QString failure;
        if (!ReplaceWithCopy(opened->packagePath, package, &failure)) {
            UI().ShowInfo(failure);
            return false;
        }
    } else if (ext == u"rd") {
        package = path;
    } else if (!ctx_.isTender && (ext == u"招标文件" || ext == u"补充文件") && IsPackedTender(path)) {
        // A packed container opens the way the new-project intake takes it in.
        receivedTender = true;
        const TTenderIntakeResult intake = ImportTenderFile(path, {}, &UI());
        package = TenderIntakeFolder() + intake.packageName;
        if (!intake.success || intake.packageName.isEmpty() || !QFileInfo::exists(package)) {
            UI().ShowInfo(QStringLiteral("无效招标文件"));
            return false;
        }
        SetBusConfTender(ctx_, intake.versionText, intake.identifier, intake.projectName);
    } else if (!ctx_.isTender && (ext == u"招标文件" || ext == u"补充文件")) {
        receivedTender = true;
        const QString area = ProjectsFolder() + QStringLiteral("投标文件/");
        ClearFolder(area);
        QDir().mkpath(area);
        const QString copy = area + QFileInfo(path).fileName();
        QFile::copy(path, copy);
        TBaseZbFile edf(&UI());
        if (!edf.Open(copy))
            return false;
        const QString summary = edf.ExtractStream(QStringLiteral("summary"), area + QStringLiteral("项目信息.xml"));
        if (!QFileInfo::exists(area + QStringLiteral("项目信息.xml"))) {
            UI().ShowInfo(QStringLiteral("无效招标文件"));
            return false;
        }
        package = edf.ExtractStream(QStringLiteral("BUSINESS_RD"),
                                    area + QFileInfo(path).completeBaseName() + QStringLiteral(".RD"));
        const QString id = edf.DocumentIdentifier();
        const QString version = edf.DocumentAdditionalVersion();
        const QString name = edf.ProjectNameFromSummary();
        edf.Close();
        if (!QFileInfo::exists(package)) {
            UI().ShowInfo(QStringLiteral("无效招标文件"));
            return false;
        }
        SetBusConfTender(ctx_, version, id, name);
    } else {
        UI().ShowInfo(QStringLiteral("不能打开此文件！"));
        return false;
    }

    bool ok = UnpackProjectPackage(package);
    if (ok && !ctx_.isTender && ext == u"rd") {
        const QString noted = ProjectsFolder() + QStringLiteral("Version.ini");
        const QString packaged = WorkingFolder() + QStringLiteral("Version.ini");
        const QString s = QStringLiteral("ZBFileInfo");
        if (QFileInfo::exists(noted)) {
            const TIniFile v(noted);
            SetBusConfTender(ctx_, v.ReadString(s, QStringLiteral("Version"), QString()),
                             v.ReadString(s, QStringLiteral("ProjectID"), QString()),
                             v.ReadString(s, QStringLiteral("ProjectName"), QString()));
            ReplaceWithCopy(noted, ctx_.stateFolder + QStringLiteral("Version.ini"));
        } else if (QFileInfo::exists(packaged)) {
            // The tender identity the package carries: generating this project then describes its own
            // tender, not the one some other run took in last.
            const TIniFile v(packaged);
            const QString id = v.ReadString(s, QStringLiteral("ProjectID"), QString());
            if (!id.isEmpty()) {
                try {
                    NoteTenderIdentity(v.ReadString(s, QStringLiteral("Version"), QString()), id,
                                       v.ReadString(s, QStringLiteral("ProjectName"), QString()));
                } catch (const std::exception& e) {
                    UI().ShowInfo(QString::fromUtf8(e.what()));
                    ok = false;
                }
            }
        }
    }
    ok = ok && OpenUnpacked(path, package, receivedTender);
    RemoveFolderTree(TempDir());
    if (!ok) {
        ResetProject();
        // A refused open (a wrong password, say) leaves nothing of the project unpacked.
        ClearFolder(WorkingFolder());
    }
    return ok;
}

void TProjectSession::NoteTenderIdentity(const QString& version, const QString& id, const QString& name) {
    SetBusConfTender(ctx_, version, id, name);
    // A private state folder starts from the program's Version.ini; the tender's identity is added.
    const QString edited = ctx_.stateFolder + QStringLiteral("Version.ini");
    if (!QFileInfo::exists(edited) && QFileInfo::exists(VersionIniPath()))
        ReplaceFileWithCopy(VersionIniPath(), edited);
    TIniFile ini(edited, TIniFile::Mode::Buffered);
    const QString s = QStringLiteral("ZBFileInfo");
    ini.WriteString(s, QStringLiteral("Version"), version);
    ini.WriteString(s, QStringLiteral("ProjectID"), id);
    ini.WriteString(s, QStringLiteral("ProjectName"), name);
    ini.UpdateFile();
}

bool TProjectSession::NewBidProject(const QString& tenderFile, const std::function<void(const QString&)>& log) {
    if (RefuseWhenOpen())
        return false;
    StartFresh();
    const TTenderIntakeResult intake = ImportTenderFile(tenderFile, log, &UI());
    if (!intake.success || intake.path.trimmed().isEmpty()) {
        UI().ShowInfo(QStringLiteral("招标文件未导入,请先导入招标文件！"));
        return false;
    }
    // The tender's identity goes where generation and the platform look for it.
    attrs_.ProjectName = intake.projectName;
    attrs_.TenderDocumentId = intake.identifier;
    try {
        NoteTenderIdentity(intake.versionText, intake.identifier, intake.projectName);
    } catch (const std::exception& e) {
        UI().ShowInfo(QString::fromUtf8(e.what()));
        return false;
    }
    const QString package = TenderIntakeFolder() + intake.packageName;
    if (intake.packageName.isEmpty() || !QFileInfo::exists(package)) {
        UI().ShowInfo(QStringLiteral("招标文件中没有工程数据，无法创建工程"));
        return false;
    }
    const TPrjAttri kept = attrs_;
    const bool ok = OpenProjectPackage(package);
    if (ok && attrs_.TenderDocumentId.isEmpty())
        attrs_.TenderDocumentId = kept.TenderDocumentId;
    if (ok) {
        AddMissingBidderRows();
        CommitEdits(false);
    }
    return ok;
}

QString TProjectSession::FindStartupProject() const {
    const QDir tenders(ctx_.stateFolder + QStringLiteral("招标文件"));
    const QFileInfoList files = tenders.entryInfoList({QStringLiteral("*.RD"), QStringLiteral("*.rd")}, QDir::Files,
                                                      QDir::Time);
    if (files.isEmpty())
        return {};
    const QString target = RoleFolder() + files.front().fileName();
    if (!QFileInfo::exists(target) && !CopyFileAtomically(files.front().absoluteFilePath(), target))
        return {};
    return target;
}

} // namespace ruvo
