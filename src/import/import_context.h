#pragma once
// What every step of a table import needs besides its table: the role, the import mode, the switches
// and the project attributes that the import writes.

#include "interfaces/exchange_interfaces.h"
#include "project_info.h"

#include <QString>
#include <functional>

namespace ruvo {

struct TImportContext {
    bool isTender = false;
    QString mode; // import mode of the run: "0", "1" or anything else
    bool IsImportQDUnitPrice = false;
    bool NeedZBImportSXX = false;
    bool NeedZBImportBDJ = false;
    bool FLSZ_ZY = false;
    bool LockHang = false;      // Config.ini [Other] LockHang
    TPrjAttri* attrs = nullptr; // ProjectGuid, Basis and PricingSoftwareCode are written
    std::function<void(const QString&)> progressTitle;

    void Progress(const QString& title) const {
        if (progressTitle)
            progressTitle(title);
    }
};

// Whether an import may overwrite the values of a row of that lock level in the role.
bool ImportWritable(int flagLock, bool isTender);

} // namespace ruvo
