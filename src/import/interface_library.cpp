#include "interface_library.h"

#include "interfaces/import_exception.h"

#include "program_folder.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo {

QString TInterfaceLibrary::LibraryPath(const QString& programFolder) {
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString beside = folder + QStringLiteral("libRUVO.so");
    // An installed program has the library in PREFIX/lib, its program folder in the user's data folder.
    if (!QFileInfo::exists(beside) && !ShippedFolder().isEmpty()) {
        const QString installed = QDir::cleanPath(ShippedFolder() + QStringLiteral("../../lib/libRUVO.so"));
        if (QFileInfo::exists(installed))
            return installed;
    }
    return beside;
}

TInterfaceLibrary::TInterfaceLibrary(const QString& programFolder) : lib_(LibraryPath(programFolder)) {}

// QLibrary's own destructor leaves the library loaded, so the unload is explicit.
TInterfaceLibrary::~TInterfaceLibrary() {
    if (lib_.isLoaded())
        lib_.unload();
}

bool TInterfaceLibrary::Load() {
    // By full path only: a library of the same name elsewhere on the system is never taken.
    if (!QFileInfo(lib_.fileName()).isFile())
        return false;
    return lib_.load();
}

TExteriorFunc TInterfaceLibrary::Exterior() {
    return lib_.isLoaded() ? reinterpret_cast<TExteriorFunc>(lib_.resolve("Exterior")) : nullptr;
}

TExportLFunc TInterfaceLibrary::ExportL() {
    return lib_.isLoaded() ? reinterpret_cast<TExportLFunc>(lib_.resolve("ExportL")) : nullptr;
}

void RaiseBoundaryError(const TBoundaryError& error) {
    if (!error.raised)
        return;
    if (error.kind == QLatin1String(kImportExceptionKind))
        throw EImportException(error.message);
    // With no message the kind stands in for it.
    throw Error(error.message.isEmpty() ? error.kind : error.message);
}

} // namespace ruvo
