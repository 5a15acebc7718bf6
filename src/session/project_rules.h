#pragma once
// The rules of the project attributes dialog, of the single-project name dialog and of the
// basic-information grid's input, without windows.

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
// What the password edits show in modify mode for a password that is set: the password itself is
// not kept, only its verifier.
inline const QString kPasswordPlaceholder = QStringLiteral("********");

// Takes valid entries into the attributes. Each password is stored exactly as entered (blanks kept),
// as its verifier; an entry that is still the placeholder of a set password leaves that one alone.
// Throws Error when a verifier cannot be made.
void ApplyProjectAttributes(const TPrjAttrInput& in, TPrjAttri& attrs);
// The entries the dialog starts from in modify mode: the placeholder for each password that is set.
TPrjAttrInput AttributesForEditing(const TPrjAttri& attrs);

// The message for a single-project name that cannot be taken, or nothing.
std::optional<QString> ValidateSinglePrjName(const QString& name);

// What the grid does with an edit of a basic-information row's 内容 that it may not take as it is.
struct TBasicInfoVerdict {
    QString replacement; // what the cell takes instead of the edit
    QString message;     // said to the user; empty when the edit is dropped without a word
};
// The edit `text` of the 内容 of the row with the 引用号 `reference`, judged whole before the cell
// cuts it to the field: the bid bond must be a number (or nothing), and the construction period and
// quality target must fit the field in the stored (GBK) encoding. Nothing when the edit may be taken.
std::optional<TBasicInfoVerdict> CheckBasicInfoContent(QStringView reference, QStringView text);

} // namespace ruvo
