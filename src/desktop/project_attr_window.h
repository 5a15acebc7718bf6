#pragma once
// The project attributes window: employer, project name and the two passwords of a tender project,
// entered for a new project and edited later.

#include "project_rules.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ruvo {

class IUserInteraction;

class TfrmPrjAttr : public QDialog {
    Q_OBJECT
public:
    // `mode` 1 new, 2 modify (the edits start from `start`).
    TfrmPrjAttr(int mode, const TPrjAttrInput& start, IUserInteraction& ui, QWidget* parent = nullptr);
    TPrjAttrInput Entries() const;

    QLineEdit* edtName = nullptr;
    QLineEdit* edtUnit = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtRePass = nullptr;
    QLineEdit* edtLockPass = nullptr;
    QLineEdit* edtRepLockPass = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public Q_SLOTS:
    void btnOkClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    IUserInteraction& ui_;
};

// Shows the window; true when confirmed, with the entries in `entries`.
bool AskProjectAttributes(int mode, TPrjAttrInput& entries, IUserInteraction& ui, QWidget* parent);
// Modify mode over the attributes: true when confirmed and taken into `attrs`.
bool EditProjectAttributes(int mode, TPrjAttri& attrs, IUserInteraction& ui, QWidget* parent);

} // namespace ruvo
