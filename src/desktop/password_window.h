#pragma once
// The password prompt: the project password when a project opens, and the access code of the
// customisation state.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ruvo {

class TfrmInput : public QDialog {
    Q_OBJECT
public:
    // `fileName`: the project file whose password is asked, named above the entry.
    explicit TfrmInput(QWidget* parent = nullptr, const QString& fileName = QString());
    // The entry as typed.
    QString Entry() const;
    QLineEdit* edtPsw = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

} // namespace ruvo
