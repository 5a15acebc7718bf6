#pragma once
// The project window's two platform buttons: "获取企业资质" and "获取项目经理". The user logs in once per
// project window; the choice goes into the 内容 of the basic-information rows named by their 引用号.

#include "online_client.h"
#include "user_interaction.h"

#include <QString>
#include <memory>

class QWidget;

namespace ruvo {

class TDataControl;
struct TSwitches;

class TOnlinePlatform {
public:
    TOnlinePlatform(const TSwitches& switches, IUserInteraction& ui, QWidget* owner);
    ~TOnlinePlatform();

    // Each command logs in first when no login has succeeded yet; false when cancelled or refused.
    bool FetchEnterpriseAptitude(TDataControl& jbxx);
    bool FetchProjectManager(TDataControl& jbxx);

    // The user name of the first successful login; empty before it.
    const QString& UserName() const { return user_; }
    TOnlineClient& Client() { return *client_; }

    // Writes `text` into 内容 of the row whose 引用号 is `reference`; false when there is no such row.
    static bool WriteBasicInfo(TDataControl& jbxx, const QString& reference, const QString& text);

private:
    bool EnsureLogin();

    std::unique_ptr<TOnlineClient> client_;
    IUserInteraction& ui_;
    QWidget* owner_;
    bool check_;
    QString user_;
};

} // namespace ruvo
