#pragma once
// The new-bid-project window: takes in a received tender file and shows what it read from it.

#include <QDialog>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ruvo {

class IUserInteraction;

class TFrm_NewProject : public QDialog {
    Q_OBJECT
public:
    // `chooseFile` is the open dialog of the tender file (filter as the program writes it); empty: cancelled.
    using TChooseFile = std::function<QString(const QString& filter)>;
    TFrm_NewProject(TChooseFile chooseFile, IUserInteraction& ui, QWidget* parent = nullptr);

    // The received tender file taken in; empty before a successful intake.
    QString TenderFile() const;

    QLineEdit* Edt_ZbFilePath = nullptr;
    QLineEdit* Edt_ProjectName = nullptr;
    QLineEdit* Edt_ProjectCode = nullptr;
    QLineEdit* Edt_ZbPeople = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Btn_Import = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;

public Q_SLOTS:
    void Btn_ImportClick();
    void Btn_OKClick();

private:
    TChooseFile chooseFile_;
    IUserInteraction& ui_;
};

inline constexpr char16_t kTenderFileFilter[] = u"招标文件(*.招标文件;*.补充文件)|*.招标文件;*.补充文件";

} // namespace ruvo
