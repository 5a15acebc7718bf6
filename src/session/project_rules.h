#pragma once
// The rules of the project attributes dialog and of the single-project name dialog, without windows.

#include "project_info.h"

#include <QString>
#include <optional>

namespace ruvo {

// What the user entered in the project attributes dialog.
struct TPrjAttrInput {
    QString name;
    QString unit;
    QString password;
    QString repeatPassword;
    QString lockPassword;
    QString repeatLockPassword;
};

enum class TPrjAttrField { Name, Unit, Password, LockPassword };

struct TRuleFailure {
    QString message;
    TPrjAttrField focus; // the field the dialog returns to
};

// The first rule the entries break, or nothing when they may be taken.
std::optional<TRuleFailure> ValidateProjectAttributes(const TPrjAttrInput& in);
// Takes valid entries into the attributes (a password entry with "*" leaves the stored one).
void ApplyProjectAttributes(const TPrjAttrInput& in, TPrjAttri& attrs);
// The entries the dialog starts from in modify mode.
TPrjAttrInput AttributesForEditing(const TPrjAttri& attrs);

// The message for a single-project name that cannot be taken, or nothing.
std::optional<QString> ValidateSinglePrjName(const QString& name);

} // namespace ruvo
