#pragma once
// One import of standard interface data: the interface library is loaded from the program folder,
// its Exterior builds the staging database from the file, and the table import copies the staging
// tables into the current single project. The library is unloaded and "IOTemp.mdb" removed at the end.

#include "project_info.h"
#include "rv_database.h"
#include "settings.h"
#include "user_interaction.h"

#include <QString>
#include <functional>

namespace ruvo {

struct TImportEnvironment {
    QString programFolder;      // where the library is
    QString stateFolder;        // where the library writes "IOTemp.mdb"; empty: the program folder
    TPrjAttri* attrs = nullptr; // Basis and ProjectGuid go to the library; the import writes some back
    TSwitches switches;
    IUserInteraction* ui = nullptr;
    // The progress window's title; nothing shown when empty.
    std::function<void(const QString&)> progressTitle;
    // "导入成功!" is shown at the end; off when the caller still has to save the result and says so itself.
    bool announceSuccess = true;
};

enum class TImportOutcome {
    Imported,  // "导入成功!" shown
    Rejected,  // the library refused the file; its message shown, the project unchanged
    NoLibrary, // the library is missing, cannot be loaded or lacks Exterior: nothing happened
};

class TImportXML {
public:
    // The import mode of the run: the Mode attribute of the last file that had one, empty at start.
    static QString& ImportMode();

    // Errors other than a rejection reach the caller after the tables have been restored, the library
    // freed and "IOTemp.mdb" removed.
    static TImportOutcome ImportFile(TRVDataBase& db, const QString& path, bool isTender,
                                     const TImportEnvironment& env);
};

} // namespace ruvo
