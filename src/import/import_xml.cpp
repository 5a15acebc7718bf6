/*
 * Runs one import from file to database and reduces its end to an outcome or an exception.
 * ImportFile has the interface library read the file, gets an I_Exterior on what was read and
 * hands that to TImport, which fills the tables. Lifetimes rest on declaration order: interface
 * references go first, then the library, and the staging file last, when nothing can still have it
 * open. The import mode is a process-wide value that is copied into the context of each run.
 */
#include "import_xml.h"

#include "data_provider.h"
#include "interfaces/import_exception.h"
#include "ini_file.h"
#include "scratch_files.h"
#include "interface_library.h"
#include "table_import.h"

#include <QFile>

namespace ruvo {
namespace {

QString WithSlash(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Releases an interface reference when the scope ends, before the library goes.
template <typename T> struct Held {
    // Starts null, so an exception thrown before the pointer is filled releases nothing.
    T* p = nullptr;
    ~Held() {
        if (p)
            p->Release();
    }
};

} // namespace

QString& TImportXML::ImportMode() {
    static QString mode;
    return mode;
}

TImportOutcome TImportXML::ImportFile(TRVDataBase& db, const QString& path, bool isTender,
                                      const TImportEnvironment& env) {
    const QString folder = WithSlash(env.programFolder);
    const QString staging = WithSlash(env.stateFolder.isEmpty() ? env.programFolder : env.stateFolder) +
                            QStringLiteral("IOTemp.mdb");
    // The staging file and its journals never outlive an import, whatever way it ends; a killed run
    // leaves them listed for the next start.
    struct StagingCleanup {
        // Declared before the library, so this destructor runs after the library's. The names
        // beside the database are the ones SQLite gives its journal, write-ahead log and
        // shared-memory file.
        QStringList paths;
        explicit StagingCleanup(const QString& path)
            : paths{path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"), path + QStringLiteral("-shm")} {
            for (const QString& p : paths)
                RegisterScratch(p);
        }
        ~StagingCleanup() {
            for (const QString& p : paths) {
                if (QFile::exists(p))
                    QFile::remove(p);
                ForgetScratch(p);
            }
        }
    } cleanup{staging};

    TPrjAttri fallbackAttrs;
    // Both the data push and the import context work on this one object. Without attributes from
    // the caller they share the local fallback, which lives until the function returns, and what
    // is written to it is dropped.
    TPrjAttri& attrs = env.attrs ? *env.attrs : fallbackAttrs;
    auto progress = [&](const QString& title) {
        if (env.progressTitle)
            env.progressTitle(title);
    };

    TInterfaceLibrary library(folder);
    if (!library.Load())
        return TImportOutcome::NoLibrary;
    progress(QStringLiteral("正在查询接口....."));
    const TExteriorFunc exterior = library.Exterior();
    if (!exterior)
        return TImportOutcome::NoLibrary;

    try {
        // Declared after the library so that every reference is released before it is unloaded.
        Held<IDataPush> push;
        Held<IRefCounted> result;
        Held<I_Exterior> ext;
        push.p = new TDataPush(db, attrs);
        // This reference is the one that Held gives back at the end of the scope.
        push.p->AddRef();
        progress(QStringLiteral("正在准备数据......."));

        TBoundaryError error;
        exterior(&result.p, push.p, path, attrs.Basis, attrs.ProjectGuid, isTender, &error);
        // The library reports its errors through a record, which becomes an exception here. This
        // comes before the null check, so the library's own message wins over the general one
        // about missing data.
        RaiseBoundaryError(error);
        if (!result.p)
            throw Error(QStringLiteral("接口库没有返回导入数据"));
        // QueryInterface fills an untyped pointer, which is cast to the interface that was asked
        // for. It is released apart from the reference in result.
        void* found = nullptr;
        if (!result.p->QueryInterface(IID_I_Exterior, &found) || !found)
            throw Error(QStringLiteral("接口库不支持 I_Exterior"));
        ext.p = static_cast<I_Exterior*>(found);
        progress(QStringLiteral("准备导入数据......"));

        TImportContext ctx;
        ctx.isTender = isTender;
        // Read after Exterior has returned, so a mode set during that call is the one used.
        ctx.mode = ImportMode();
        ctx.IsImportQDUnitPrice = env.switches.IsImportQDUnitPrice;
        ctx.NeedZBImportSXX = env.switches.NeedZBImportSXX;
        ctx.NeedZBImportBDJ = env.switches.NeedZBImportBDJ;
        ctx.FLSZ_ZY = env.switches.FLSZ_ZY;
        ctx.LockHang = TIniFile(folder + QStringLiteral("Config.ini"))
                           .ReadBool(QStringLiteral("Other"), QStringLiteral("LockHang"), false);
        ctx.attrs = &attrs;
        ctx.progressTitle = env.progressTitle;
        // The temporary TImport dies at the end of this statement and gives back its own reference
        // while ext still holds one.
        TImport(db, ext.p, std::move(ctx)).Run();
    } catch (const EImportException& e) {
        if (env.ui)
            env.ui->ShowInfo(e.Message(), QStringLiteral("提示"));
        return TImportOutcome::Rejected;
    }
    if (env.ui && env.announceSuccess)
        env.ui->ShowInfo(QStringLiteral("导入成功!"), QStringLiteral("提示"));
    return TImportOutcome::Imported;
}

} // namespace ruvo
