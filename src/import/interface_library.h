#pragma once
// The interface library, loaded from the program folder for one import or export and unloaded when
// the object goes. Nothing is linked at build time: the exports are looked up by name.

#include "interfaces/exchange_interfaces.h"

#include <QLibrary>
#include <QString>

namespace ruvo {

class TInterfaceLibrary {
public:
    // The library's file in the program folder, by the platform's naming ("libRUVO.so").
    static QString LibraryPath(const QString& programFolder);

    explicit TInterfaceLibrary(const QString& programFolder);
    ~TInterfaceLibrary();
    TInterfaceLibrary(const TInterfaceLibrary&) = delete;
    TInterfaceLibrary& operator=(const TInterfaceLibrary&) = delete;

    // False when the file is missing or cannot be loaded; ErrorString tells why.
    bool Load();
    bool IsLoaded() const { return lib_.isLoaded(); }
    QString ErrorString() const { return lib_.errorString(); }
    // Null when the library lacks the export.
    TExteriorFunc Exterior();
    TExportLFunc ExportL();

private:
    QLibrary lib_;
};

// An error that came back from an export: EImportException when it bears that kind's name, else
// ruvo::Error; nothing when none was raised.
void RaiseBoundaryError(const TBoundaryError& error);

} // namespace ruvo
