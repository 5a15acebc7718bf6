#pragma once
// The single-project name dialog: the name of a new single project, or a new name of one.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ruvo {

class IUserInteraction;

class TfrmInputSPrjName : public QDialog {
    Q_OBJECT
public:
    TfrmInputSPrjName(const QString& name, IUserInteraction& ui, QWidget* parent = nullptr);
    QString Name() const;
    QLineEdit* edtSPrjName = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public Q_SLOTS:
    void accept() override;

private:
    IUserInteraction& ui_;
};

// Shows the dialog with the trimmed `name`; true on OK with the trimmed entry in `name`.
bool AskSinglePrjName(QString& name, IUserInteraction& ui, QWidget* parent);

} // namespace ruvo
