// Importing standard interface data into the current single project.

#include "project_session.h"

#include "atomic_file.h"

#include "interface_xml_reader.h"
#include "import_xml.h"
#include "interface_crypto.h"
#include "interface_library.h"
#include "log.h"

#include <QFile>
#include <QFileInfo>
#include <future>

namespace ruvo {
namespace {

// A copy in the working folder, synced only where the folder's files are.
bool CopyOver(const QString& from, const QString& to) {
    try {
        ReplaceFileWithCopy(from, to);
        return true;
    } catch (const std::exception&) {
        QFile::remove(to);
        return false;
    }
}

// The file as received, copied to `to` and deflated in the same pass, beside the import; null when
// the copy failed (and then no copy is left).
std::shared_ptr<const TDeflatedFile> CopyAndDeflate(const QString& from, const QString& to) {
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    TBlockDeflater deflater(1);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const qint64 n = in.read(buffer.data(), qint64(buffer.size()));
        if (n < 0 || (n > 0 && out.write(buffer.data(), n) != n)) {
            out.close();
            QFile::remove(to);
            return nullptr;
        }
        if (n == 0)
            break;
        deflater.Append(buffer.data(), std::size_t(n));
    }
    if (!out.flush()) {
        out.close();
        QFile::remove(to);
        return nullptr;
    }
    return deflater.Finish();
}

// Puts the file as received in place as `to`: the copy made beside the import with its deflated form,
// or a new copy when that one failed.
TDeflatedEntry KeepAsReceived(const QString& from, const QString& copied,
                              std::shared_ptr<const TDeflatedFile> deflated, const QString& to) {
    QFile::remove(to);
    if (deflated && QFile::rename(copied, to))
        if (const std::optional<TFileStamp> stamp = TFileStamp::Of(to))
            return {*stamp, std::move(deflated)};
    QFile::remove(copied);
    if (!QFileInfo::exists(to))
        CopyOver(from, to);
    return {};
}

} // namespace

QString TProjectSession::ImportDefaultSuffix() const {
    return ctx_.isTender ? QStringLiteral(".招标文件") : QStringLiteral(".投标文件");
}

QString TProjectSession::ImportFileFilter() const {
    return ctx_.isTender ? QStringLiteral("招标文件(*.招标清单)|*.招标清单")
                         : QStringLiteral("投标文件(*.组价文件)|*.组价文件");
}

void TProjectSession::RunLongStep(const std::function<void()>& step) {
    if (!longStep_) {
        step();
        return;
    }
    std::exception_ptr failure;
    longStep_([&] {
        try {
            step();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

bool TProjectSession::ImportInterfaceFile(const QString& chosenFile, bool announce) {
    if (!project_ || chosenFile.isEmpty())
        return false;
    if (!QFileInfo(chosenFile).isFile()) {
        UI().ShowInfo(QStringLiteral("文件不存在,不能导入!"), QStringLiteral("提示"));
        return false;
    }
    if (!QFileInfo(TInterfaceLibrary::LibraryPath(ctx_.programFolder)).isFile())
        return false;

    const QString work = WorkingFolder();
    // The tender keeps the file as received: copied, and deflated for the package, beside the import.
    const QString received = work + QStringLiteral(".ZB.xml.received");
    std::future<std::shared_ptr<const TDeflatedFile>> receivedForm;
    if (ctx_.isTender)
        receivedForm = std::async(std::launch::async, CopyAndDeflate, chosenFile, received);
    struct DropCopy {
        const QString& path;
        std::future<std::shared_ptr<const TDeflatedFile>>& form;
        ~DropCopy() {
            if (form.valid()) {
                form.wait();
                QFile::remove(path);
            }
        }
    } dropCopy{received, receivedForm};

    const QString copy = work + QStringLiteral("zbjm.xml");
    if (!CopyOver(chosenFile, copy)) {
        UI().ShowInfo(QStringLiteral("无法复制文件“%1”，不能导入!").arg(chosenFile), QStringLiteral("提示"));
        return false;
    }
    QString why;
    if (!DecryptTenderFile(copy, InterfaceKey(ctx_.programFolder), &why)) {
        WriteLog(QStringLiteral("计价文件解密失败：%1").arg(why));
        UI().ShowInfo(QStringLiteral("计价文件解密失败，不能导入!"), QStringLiteral("提示"));
        return false;
    }

    // A file that cannot be read, or lacks a section the import needs, is refused before anything
    // of the project changes.
    InterfaceDocument doc;
    try {
        RunLongStep([&] { doc = ReadInterfaceOutline(copy, QFileInfo(chosenFile).fileName()); });
    } catch (const std::exception& e) {
        UI().ShowInfo(QStringLiteral("接口文件无法读取，不能导入!\n%1").arg(QString::fromUtf8(e.what())),
                      QStringLiteral("提示"));
        return false;
    }
    const std::pair<bool, const char*> required[] = {{doc.hasAttributeTable, "AttributeTable"},
                                                     {doc.hasBasicInforTable, "BasicInforTable"},
                                                     {doc.hasConstructionTable, "ConstructionTable"},
                                                     {doc.hasResourceTable, "ResourceTable"}};
    for (const auto& [present, name] : required) {
        if (!present) {
            UI().ShowInfo(QStringLiteral("接口文件缺少节点 %1，不能导入!").arg(QString::fromLatin1(name)),
                          QStringLiteral("提示"));
            return false;
        }
    }
    if (doc.attributes && doc.attributes->Mode)
        TImportXML::ImportMode() = *doc.attributes->Mode;
    QString boqId;
    if (doc.attributes)
        boqId = (doc.attributes->GUID ? *doc.attributes->GUID : QString()).trimmed();

    CommitEdits(true);
    TImportEnvironment env;
    env.programFolder = ctx_.programFolder;
    env.stateFolder = ctx_.stateFolder;
    env.attrs = &attrs_;
    env.switches = ctx_.switches;
    env.ui = ctx_.ui;
    env.announceSuccess = announce;
    env.progressTitle = importProgress_;
    TImportOutcome outcome;
    try {
        // The step may run beside the window: what it says to the user waits for its end.
        TScriptedInteraction said;
        if (longStep_)
            env.ui = &said;
        struct Replay {
            TProjectSession& s;
            TScriptedInteraction& said;
            ~Replay() {
                for (const QString& m : said.messages)
                    s.UI().ShowInfo(m, QStringLiteral("提示"));
            }
        } replay{*this, said};
        RunLongStep([&] { outcome = TImportXML::ImportFile(Current().DataBase(), copy, ctx_.isTender, env); });
    } catch (const std::exception& e) {
        // The tables are as they were before the run.
        RefreshGrids();
        UI().ShowInfo(QString::fromUtf8(e.what()), QStringLiteral("错误"));
        return false;
    }
    RefreshGrids();
    if (outcome != TImportOutcome::Imported)
        return false;

    if (ctx_.isTender) {
        // The tender's BOQ identifier and the file as received travel with the tender.
        if (!boqId.isEmpty()) {
            Current().SetQDGuid(boqId);
            SetSingleProjectBoqId(project_->XmlFile().FileName(), CurrentIndex(), boqId);
        }
        receivedTender_ = KeepAsReceived(chosenFile, received, receivedForm.get(), work + QStringLiteral("ZB.xml"));
    }
    if (ctx_.switches.IsImportJBXX > 0)
        project_->JBXX().Assign(*Current().DataBase().List(TableId::JBXX));
    // The priced summary may have changed the bid price.
    UpdateBidTotal();
    RefreshGrids();
    return true;
}

} // namespace ruvo
