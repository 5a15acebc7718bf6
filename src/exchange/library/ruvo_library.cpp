// The shared library RUVO (libRUVO.so): the two exports by which the program converts a standard
// interface file into staging tables (Exterior) and writes one from its project (ExportL). Nothing
// else is exported, and no exception leaves an export: errors go back as kind name and message.

#include "interfaces/import_exception.h"
#include "export_l.h"
#include "exterior.h"
#include "library_settings.h"

#include <new>
#include <type_traits>

#define RUVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace ruvo;

// The program loads the library for each import, so RUVODLL.ini is read at every Exterior call: that
// is once per loading, and stays so even where the library cannot really be unloaded (a thread-local
// object of the shared code keeps it mapped until its thread ends).
bool HasBRate() noexcept {
    try {
        return ReadHasBRate();
    } catch (...) {
        return false;
    }
}

void Clear(TBoundaryError* error) noexcept {
    if (error)
        *error = TBoundaryError{};
}

// Called inside a handler: the error being handled, as kind and message.
void Capture(TBoundaryError* error) noexcept {
    if (!error)
        return;
    try {
        error->raised = true;
        try {
            throw;
        } catch (const EImportException& e) {
            error->kind = QString::fromLatin1(EImportException::KindName());
            error->message = e.Message();
        } catch (const std::bad_alloc&) {
            error->kind = QStringLiteral("EOutOfMemory");
            error->message = QStringLiteral("内存不足");
        } catch (const std::exception& e) {
            error->kind = QStringLiteral("Exception");
            error->message = QString::fromUtf8(e.what());
        } catch (...) {
            error->kind = QStringLiteral("Exception");
            error->message = QStringLiteral("接口库发生未知错误");
        }
    } catch (...) {
        // Not even the message could be made; `raised` still tells the caller.
    }
}

} // namespace

RUVO_EXPORT void Exterior(IRefCounted** result, IDataPush* push, const QString& path, const QString& basis,
                          const QString& guid, bool skipGuidCheck, TBoundaryError* error) {
    Clear(error);
    if (result)
        *result = nullptr;
    try {
        IRefCounted* made = RunExterior(push, path, basis, guid, skipGuidCheck, TUnionOptions{.hasBRate = HasBRate()});
        if (result)
            *result = made;
        else
            made->Release();
    } catch (...) {
        Capture(error);
    }
}

RUVO_EXPORT void ExportL(IDataPush* push, const QString& path, TBoundaryError* error) {
    Clear(error);
    try {
        RunExportL(push, path, ReadExportOptions());
    } catch (...) {
        Capture(error);
    }
}

// The program calls the exports through these types.
static_assert(std::is_same_v<decltype(&Exterior), TExteriorFunc>);
static_assert(std::is_same_v<decltype(&ExportL), TExportLFunc>);
