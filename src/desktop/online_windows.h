#pragma once
// The windows of the online services: the login to the enterprise platform, the enterprise's
// aptitudes and its project managers with their aptitudes. Every call runs in the background behind a
// small progress window that can cancel it; the window stays painted and answers the user meanwhile.

#include "online_client.h"
#include "user_interaction.h"

#include <QDialog>
#include <QString>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace ruvo {

// The progress window of one call: a title, a bar and "取消".
class TOnlineProgress : public QDialog {
    Q_OBJECT
public:
    TOnlineProgress(const QString& title, int position, QWidget* parent);
    QLabel* lblTitle = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Waits for `call` behind the progress window (`position` of 100 on the bar; −1: a moving bar).
// Cancelling the window cancels the call. Returns the call's answer.
const TOnlineAnswer& RunOnlineCall(TOnlineCall& call, const QString& title, QWidget* parent, int position = -1);

// 登陆
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    TfrmLogin(TOnlineClient& client, IUserInteraction& ui, QWidget* parent = nullptr);
    ~TfrmLogin() override;
    void btnOKClick();
    // The user name of the successful login.
    const QString& LoggedInUser() const { return user_; }

    QLineEdit* UserName = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    TOnlineClient& client_;
    IUserInteraction& ui_;
    QString user_;
};

// 获取企业资质
class Tfrm_EAptitude : public QDialog {
    Q_OBJECT
public:
    Tfrm_EAptitude(TOnlineClient& client, IUserInteraction& ui, const QString& userName, QWidget* parent = nullptr);
    // Fetches the list (done once when the window is first shown).
    void FetchList();
    void btnOKClick();
    const QString& ChosenAptitude() const { return chosen_; }

    QTreeWidget* EAptitudeTreeList = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TOnlineClient& client_;
    IUserInteraction& ui_;
    QString user_;
    QString chosen_;
    bool scheduled_ = false; // the fetch on first showing
    bool fetched_ = false;
};

// 获取项目经理及资质
class Tfrm_SelectManager : public QDialog {
    Q_OBJECT
public:
    // With `constructionCheck` (Setting.ini ZJCX) OK asks the data-exchange service first.
    Tfrm_SelectManager(TOnlineClient& client, IUserInteraction& ui, const QString& userName, bool constructionCheck,
                       QWidget* parent = nullptr);
    void FetchList();
    void btnOKClick();
    const QString& ChosenManager() const { return manager_; }
    const QString& ChosenAptitude() const { return aptitude_; }
    // The aptitude choice of a row (its drop-down list).
    QComboBox* AptitudeBox(int row) const;

    QTreeWidget* ManagerTreeList = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TOnlineClient& client_;
    IUserInteraction& ui_;
    QString user_;
    bool check_;
    QList<TManager> managers_;
    QString manager_;
    QString aptitude_;
    bool scheduled_ = false; // the fetch on first showing
    bool fetched_ = false;
};

// The login window; the user name when the login succeeded, nothing when cancelled.
std::optional<QString> LoginEnterprise(TOnlineClient& client, IUserInteraction& ui, QWidget* parent);
// The aptitude chosen in Tfrm_EAptitude; nothing when cancelled.
std::optional<QString> SelectEnterpriseAptitude(TOnlineClient& client, IUserInteraction& ui, const QString& userName,
                                                QWidget* parent);
// The manager's name and the aptitude chosen in Tfrm_SelectManager; nothing when cancelled.
std::optional<std::pair<QString, QString>> SelectProjectManager(TOnlineClient& client, IUserInteraction& ui,
                                                                const QString& userName, bool constructionCheck,
                                                                QWidget* parent);

} // namespace ruvo
