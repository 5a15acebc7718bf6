#pragma once
// The ExportL export: a standard interface file written from the open project's tables, which the
// program's provider hands over one table at a time. The reverse of Exterior, without the staging file.

#include "interfaces/exchange_interfaces.h"
#include "interface_model.h"

#include <QString>

namespace ruvo {

struct TExportOptions {
    bool controlPrice = false; // RUVO.ini [清单控制价] 是否导出清单控制价文件: BRate/BEquipmentRate on lists
    bool feeRates = false;     // RUVO.ini [set] FLSZ_ZY: the fee-rate settings are written
    QString area;              // Config.ini [Other] Area, written as the project's region
};

// The options as the program folder's INI files set them.
TExportOptions ReadExportOptions();

class TExport {
public:
    // Holds a reference to the provider for the export.
    TExport(IDataProvider* provider, const QString& path, const TExportOptions& options);
    ~TExport();
    TExport(const TExport&) = delete;
    TExport& operator=(const TExport&) = delete;

    // The document of the project: every section, the BOQ tables nested by their row types, the
    // level tables by their levels.
    InterfaceDocument MakeDocument();
    // Makes the document and saves it when the trimmed path is not empty. A failure is logged as
    // "Build: " + its message and thrown again; nothing is saved then.
    void Build();

private:
    IDataProvider* provider_;
    QString path_;
    TExportOptions options_;
};

// The work of the ExportL export: a provider from the push, Build. An existing target stays as it was
// until the new file replaces it whole. Throws what Build throws.
void RunExportL(IDataPush* push, const QString& path, const TExportOptions& options);

} // namespace ruvo
