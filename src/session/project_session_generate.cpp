// Generating the tender file (".zbs") or bid file (".tbs") of the open project: preconditions, the
// gate, the package beside the target, the document PDF, BusConf.xml and the packing.

#include "atomic_file.h"
#include "check_gate.h"
#include "error.h"
#include "guid.h"
#include "log.h"
#include "packages.h"
#include "scratch_files.h"
#include "project_session.h"
#include "xml_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>

namespace ruvo {
namespace {

// "PrjInfoConf.xml": which basic-information rows (by 引用号) are published under which token.
struct TPublishedInfo {
    // Keyed by the row's 引用号 with the token as value; PackBidFile uses zbinfo when tendering and
    // tbinfo when bidding.
    QHash<QString, QString> zbinfo;
    QHash<QString, QString> tbinfo;
};

// Returns nullopt with the reason in `why`, which may be null but should come in empty. A path
// that is no file is refused before LoadXmlDocument can give a reason, so the text set here fills
// the gap; a reason given by the loader is kept.
std::optional<TPublishedInfo> ReadPrjInfoConf(const QString& path, QString* why) {
    pugi::xml_document doc;
    if (!QFileInfo(path).isFile() || !LoadXmlDocument(path, doc, why)) {
        if (why && why->isEmpty())
            *why = QStringLiteral("文件不存在");
        return std::nullopt;
    }
    const pugi::xml_node info = doc.document_element().child("projectinfo");
    if (!info) {
        if (why)
            *why = QStringLiteral("没有 projectinfo 元素");
        return std::nullopt;
    }
    TPublishedInfo published;
    // For a source listed twice the first entry wins, and entries without a source are skipped. An
    // absent list is a null node with no children, so its table stays empty and nothing is
    // published from it; that is no read failure.
    auto read = [](pugi::xml_node list, QHash<QString, QString>& into) {
        for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            const QString source = Utf8(n.attribute("source").value());
            if (!source.isEmpty() && !into.contains(source))
                into.insert(source, Utf8(n.attribute("token").value()));
        }
    };
    read(info.child("zbinfo"), published.zbinfo);
    read(info.child("tbinfo"), published.tbinfo);
    return published;
}

// Replaces just the last extension and keeps the folder: "D:/out/A.v2.zbs" with ".RD" gives
// "D:/out/A.v2.RD".
QString WithSuffix(const QString& path, const QString& suffix) {
    const QFileInfo f(path);
    return f.dir().filePath(f.completeBaseName() + suffix);
}

} // namespace

TCheckEnvironment CheckEnvironmentOf(const TSessionContext& context) {
    TCheckEnvironment env;
    env.programFolder = context.programFolder;
    env.stateFolder = context.stateFolder;
    env.isTender = context.isTender;
    env.needZBImportSXX = context.switches.NeedZBImportSXX;
    env.ui = context.ui;
    return env;
}

// The manager is reached through CheckMgr(), so it gets this session's environment before each
// gate run.
bool TProjectSession::CheckBeforeGenerate() {
    if (!IsOpen())
        return false;
    ICheckManger& manager = CheckMgr();
    manager.SetEnvironment(CheckEnvironmentOf(ctx_));
    // The `ruvo::` is needed: inside the member the plain name would find the member itself, not
    // the free function.
    return ruvo::CheckBeforeGenerate(&Current().DataBase(), &sprjs_, this, manager);
}

TBidDocumentContext TProjectSession::DocumentContext() {
    TBidDocumentContext c;
    c.programFolder = ctx_.programFolder;
    c.stateFolder = ctx_.stateFolder;
    c.isTender = ctx_.isTender;
    c.BZSM = ctx_.switches.BZSM;
    c.TBHFL = ctx_.switches.TBHFL;
    c.groupUnitAnalyses = ctx_.switches.GroupUnitAnalyses;
    c.projectWindow = this;
    c.singleProjects = &sprjs_;
    c.project = project_.get();
    c.projectName = attrs_.ProjectName;
    c.ui = ctx_.ui;
    return c;
}

bool TProjectSession::GenerateBidDocument(const TGenerateHooks& hooks) {
    if (!IsOpen() || !CheckRequired())
        return false;
    const TSwitches& sw = ctx_.switches;
    const bool isTender = ctx_.isTender;
    const QString projects = ProjectsFolder();
    if (sw.BZSM) {
        if (isTender && !QFileInfo::exists(projects + QStringLiteral("招标说明.pdf"))) {
            UI().ShowInfo(QStringLiteral("请导入招标说明再生成标书！"));
            return false;
        }
        if (!isTender && !QFileInfo::exists(projects + QStringLiteral("投标说明.pdf"))) {
            UI().ShowInfo(QStringLiteral("请导入投标说明再生成标书！"));
            return false;
        }
    }
    if (sw.TBHFL && !isTender && !QFileInfo::exists(projects + QStringLiteral("投标函附录.pdf"))) {
        UI().ShowInfo(QStringLiteral("请导入投标函附录再生成标书！"));
        return false;
    }
    if (sw.MustFix) {
        bool passed = false;
        try {
            passed = CheckBeforeGenerate();
        } catch (const std::exception& e) {
            UI().ShowInfo(QString::fromUtf8(e.what()));
            return false;
        }
        if (!passed)
            return false;
    }

    QString title = GetProjectName();
    if (title.isEmpty())
        title = attrs_.ProjectName;
    const QString extension = isTender ? QStringLiteral("zbs") : QStringLiteral("tbs");
    // A bid file's title is new for every run, so that two bids are never mistaken for one.
    const QString fileTitle = isTender ? title : GuidToString(NewGuid());
    const QString filter = QStringLiteral("%1文件(*.%1)|*.%1").arg(extension);
    const QString proposed = currentFile_ + QLatin1Char('.') + extension;
    const QString chosen = hooks.chooseTarget ? hooks.chooseTarget(RoleFolder(), filter, proposed).trimmed() : QString();
    if (chosen.isEmpty())
        return false;

    const QString packagePath = WithSuffix(chosen, QStringLiteral(".RD"));
    attrs_.FileTitle = fileTitle;
    if (isTender && attrs_.ProjectGuid.isEmpty())
        attrs_.ProjectGuid = GuidToString(NewGuid());
    attrs_.GeneratingFlag = QStringLiteral("True");

    bool ok = false;
    try {
        ok = GenerateInto(packagePath, WithSuffix(packagePath, QLatin1Char('.') + extension), hooks);
    } catch (const std::exception& e) {
        UI().ShowInfo(QString::fromUtf8(e.what()));
        ok = false;
    }
    if (ok)
        UI().ShowInfo(QStringLiteral("生成标书成功！"));
    else
        attrs_.FileTitle = isTender ? fileTitle + QStringLiteral("[临时文件]")
                                    : QStringLiteral("[非正式投标文件]") + fileTitle;
    if (hooks.setStatus)
        hooks.setStatus(packagePath);
    attrs_.GeneratingFlag.clear();
    ++generationRuns_;
    return ok;
}

bool TProjectSession::GenerateInto(const QString& packagePath, const QString& targetPath, const TGenerateHooks& hooks) {
    if (!SaveProject())
        return false;
    // The package and the tender or bid file are made side by side in a hidden folder beside the
    // target and renamed into place together at the end; until then the files of an earlier run
    // (the package may be the very project that was opened) stay as they were, and a failure leaves
    // nothing behind.
    const QString folder = QFileInfo(packagePath).absolutePath();
    // Folders made for the target go again when the run fails: a failure leaves nothing behind.
    struct MadeFolders {
        QStringList made; // deepest first
        bool keep = false;
        ~MadeFolders() {
            if (!keep)
                for (const QString& f : made)
                    if (!QDir().rmdir(f))
                        break;
        }
    } madeFolders;
    for (QString f = QDir::cleanPath(folder); !f.isEmpty() && !QFileInfo::exists(f);) {
        madeFolders.made << f;
        const QString parent = QFileInfo(f).absolutePath();
        if (parent == f)
            break;
        f = parent;
    }
    if (!QDir().mkpath(folder)) {
        UI().ShowInfo(QStringLiteral("无法创建文件夹“%1”：%2").arg(folder, SystemErrorText(errno)));
        return false;
    }
    const TScratchEntry staging(folder + QStringLiteral("/.") + QFileInfo(targetPath).fileName() + QLatin1Char('.'),
                                TScratchEntry::Folder);
    const QString vip = ProjectsFolder() + QStringLiteral("ATemp.vip");
    struct VipCleanup {
        QString path;
        ~VipCleanup() { QFile::remove(path); }
    } vipCleanup{vip};
    if (!staging.isValid()) {
        UI().ShowInfo(QStringLiteral("无法写入文件“%1”：%2").arg(targetPath, SystemErrorText(staging.error())));
        return false;
    }
    const QString stagedPackage = staging.filePath(QFileInfo(packagePath).fileName());
    const QString stagedTarget = staging.filePath(QFileInfo(targetPath).fileName());
    try {
        ReplaceFileWithCopy(vip, stagedPackage);
        // The package may take the place of the project the user opened: only a whole one does.
        VerifyZipContainer(stagedPackage);
    } catch (const Error& e) {
        UI().ShowInfo(QStringLiteral("保存文件“%1”失败：%2").arg(packagePath, e.Message()));
        return false;
    }

    TBidDocumentContext document = DocumentContext();
    document.progress = hooks.progress;
    const bool built = BuildBidDocumentPdf(document, packagePath);
    if (hooks.documentDone)
        hooks.documentDone();
    if (!built || !PackBidFile(stagedPackage, stagedTarget, hooks))
        return false;
    try {
        VerifyZipContainer(stagedTarget, ctx_.switches.ArchivePassword);
        RenameOver(stagedPackage, packagePath);
        RenameOver(stagedTarget, targetPath);
        madeFolders.keep = true;
    } catch (const Error& e) {
        UI().ShowInfo(e.Message());
        return false;
    }
    return true;
}

bool TProjectSession::PackBidFile(const QString& packagePath, const QString& targetPath, const TGenerateHooks& hooks) {
    if (!IsOpen())
        return false;
    const bool isTender = ctx_.isTender;
    QString why;
    const auto published = ReadPrjInfoConf(ctx_.programFolder + QStringLiteral("PrjInfoConf.xml"), &why);
    if (!published) {
        UI().ShowInfo(QStringLiteral("无法读取“PrjInfoConf.xml”（%1），标书文件未生成").arg(why));
        return false;
    }
    if (!QFileInfo(packagePath).isFile()) {
        UI().ShowInfo(QStringLiteral("工程文件“%1”不存在，标书文件未生成").arg(packagePath));
        return false;
    }
    const QString projects = ProjectsFolder();
    const QString pdf = projects + QFileInfo(targetPath).completeBaseName() + QStringLiteral(".pdf");
    if (!QFileInfo(pdf).isFile()) {
        UI().ShowInfo(QStringLiteral("标书PDF文件“%1”不存在，标书文件未生成").arg(pdf));
        return false;
    }
    const QString busConf = ctx_.stateFolder + QStringLiteral("BusConf.xml");
    QStringList entries{packagePath, pdf};
    try {
        TBusConfPackage description;
        description.isTender = isTender;
        description.projectName = attrs_.ProjectName;
        description.companyName = attrs_.BuildUnit;
        description.packagePath = packagePath;
        description.pdfPath = pdf;
        if (isTender) {
            // The interface data travels under the project's name.
            const QString xml = projects + attrs_.ProjectName + QStringLiteral(".xml");
            QFile::remove(xml);
            if (!QFile::copy(WorkingFolder() + QStringLiteral("ZB.xml"), xml)) {
                UI().ShowInfo(QStringLiteral("工程中没有标准接口数据“ZB.xml”，标书文件未生成"));
                return false;
            }
            entries << xml;
        }
        UpdateBusConfForPackage(description);

        pugi::xml_document doc;
        QString error;
        if (!LoadXmlDocument(busConf, doc, &error))
            throw Error(QStringLiteral("无法读取“%1”：%2").arg(busConf, error));
        pugi::xml_node bus = doc.document_element();
        // Exactly one projectinfo, always the last child.
        for (pugi::xml_node n = bus.first_child(); n;) {
            const pugi::xml_node next = n.next_sibling();
            if (n.type() == pugi::node_element && SameNameIgnoringCase(n.name(), "projectinfo"))
                bus.remove_child(n);
            n = next;
        }
        pugi::xml_node list = bus.append_child("projectinfo").append_child(isTender ? "zbinfo" : "tbinfo");
        const QHash<QString, QString>& tokens = isTender ? published->zbinfo : published->tbinfo;
        const TDataList& jbxx = project_->JBXX();
        for (int i = 0; i < jbxx.Count(); ++i) {
            const TDataItem& row = *jbxx.Items(i);
            const QString key = row.Text("引用号");
            if (key.isEmpty())
                continue;
            const std::int32_t lock = row.FlagLock();
            const bool publishable = isTender ? (lock == 0 || lock == 1) : lock == 2;
            if (!publishable || !tokens.contains(key))
                continue;
            pugi::xml_node node = list.append_child("node");
            node.append_attribute("token") = tokens.value(key).toUtf8().constData();
            node.append_attribute("value") = row.Text("内容").toUtf8().constData();
        }
        SaveXmlDocument(doc, busConf);
    } catch (const std::exception& e) {
        UI().ShowInfo(QString::fromUtf8(e.what()));
        return false;
    }
    entries << busConf;
    QString error;
    const bool packed = hooks.packFiles ? hooks.packFiles(entries, targetPath, ctx_.switches.ArchivePassword, &error)
                                        : PackFiles(entries, targetPath, ctx_.switches.ArchivePassword, &error);
    if (!packed) {
        if (!error.isEmpty())
            WriteLog(error);
        // The packing window hands back its own text, which already says what failed.
        UI().ShowInfo(error.isEmpty()                                ? QStringLiteral("压缩失败！")
                      : error.startsWith(QStringLiteral("压缩失败！")) ? error.trimmed()
                                                                     : QStringLiteral("压缩失败！失败原因：%1").arg(error));
        return false;
    }
    return true;
}

} // namespace ruvo
