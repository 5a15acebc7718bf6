#include "exterior.h"

#include "error.h"
#include "ruvo_log.h"

namespace ruvo {

TExterior::TExterior(const QString& path) : path_(path), db_(std::make_unique<TDataBaseFile>(path)) {}

// The store is closed by hand because members are destroyed only after this body, and Windows
// normally refuses to delete a file that is still open.
TExterior::~TExterior() {
    db_.reset();
    DeleteStagingFile(path_);
}

bool TXMLExterior::QueryInterface(const QUuid& iid, void** out) {
    if (!out)
        return false;
    *out = nullptr;
    // The result of Exterior is handed out as the base interface; it answers for that one too.
    static const QUuid base{QStringLiteral("{00000000-0000-0000-C000-000000000046}")};
    if (iid != IID_I_Exterior && iid != base)
        return false;
    *out = static_cast<I_Exterior*>(this);
    AddRef();
    return true;
}

int TXMLExterior::Copy(const char* table, std::optional<int> parent, TDataSet* ds) noexcept {
    if (!ds || !ds->IsOpen())
        return -1;
    const QString name = QString::fromLatin1(table);
    try {
        const QString condition = parent ? QStringLiteral("PHandle =") + QString::number(*parent) : QString();
        // A whole table comes in one piece, into room made for it at once; a parent's few rows need none.
        if (!parent)
            ds->Reserve(ds->RowCount() + db_->CountRows(name, condition));
        TStagingQuery q = db_->OpenQuery(name, condition);
        // Which query column fills which dataset column, decided before any row is copied.
        std::vector<std::pair<int, int>> columns; // dataset column, query column
        const QStringList& names = ds->Columns();
        for (qsizetype j = 0; j < names.size(); ++j) {
            const QString& c = names[j];
            if (c.compare(QStringLiteral("RECID"), Qt::CaseInsensitive) == 0)
                continue;
            const int i = q.FieldIndex(c);
            if (i < 0)
                throw Error(QStringLiteral("暂存表“%1”没有列“%2”").arg(name, c));
            columns.emplace_back(int(j), i);
        }
        while (q.Next()) {
            ds->Append();
            for (const auto& [column, i] : columns)
                ds->SetValue(column, q.Value(i));
            ds->Post();
        }
        return 0;
    } catch (const std::exception& e) {
        WriteRUVOLog(QStringLiteral("Get%1: ").arg(name) + QString::fromUtf8(e.what()));
        return 1001;
    } catch (...) {
        return 1001;
    }
}

IRefCounted* RunExterior(IDataPush* push, const QString& path, const QString& basis, const QString& projectGuid,
                         bool skipChecks, const TUnionOptions& options) {
    if (!push)
        throw Error(QStringLiteral("没有工程数据的提供者，无法导入！"));
    const QString staging = StagingFilePath();
    DeleteStagingFile(staging);
    try {
        {
            // This scope must end before the result is built. Leaving it destroys run, then
            // releases the provider, then closes db, so TXMLExterior opens a finished file.
            TDataBaseFile db(staging);
            db.CreateTables();
            IDataProvider* provider = nullptr;
            if (!push->GetProvider(&provider) || !provider)
                throw Error(QStringLiteral("无法读取当前工程的数据，不能导入！"));
            // The run holds its own reference; this one goes at once.
            struct Release {
                IDataProvider* p;
                ~Release() { p->Release(); }
            } release{provider};
            TXMLUnionData run(db, provider, path, basis, projectGuid, skipChecks, options);
            run.Union();
        }
        auto* result = new TXMLExterior(staging);
        result->AddRef();
        return static_cast<I_Exterior*>(result);
    } catch (...) {
        // Nothing reads a staging file of a failed run.
        DeleteStagingFile(staging);
        // Rethrows the original exception, so its type and message reach the caller.
        throw;
    }
}

} // namespace ruvo
