/*
 * Fetches an enterprise aptitude or a project manager from the online service and writes the
 * choice into the basic-information table. Both fetches take the same path: EnsureLogin, then a
 * selection window, then WriteBasicInfo. They share one client and the user name, which the first
 * successful login fills for later calls.
 */
#include "online_platform.h"

#include "data_control.h"
#include "online_windows.h"
#include "settings.h"

namespace ruvo {

TOnlinePlatform::TOnlinePlatform(const TSwitches& switches, IUserInteraction& ui, QWidget* owner)
    : client_(std::make_unique<TOnlineClient>(TOnlineSettings::From(switches))), ui_(ui), owner_(owner),
      check_(switches.ZJCX) {}

TOnlinePlatform::~TOnlinePlatform() = default;

bool TOnlinePlatform::EnsureLogin() {
    // The name doubles as the logged-in flag. It stays empty after a cancelled login, so the next
    // command asks again.
    if (!user_.isEmpty())
        return true;
    const std::optional<QString> user = LoginEnterprise(*client_, ui_, owner_);
    if (!user)
        return false;
    user_ = *user;
    return true;
}

bool TOnlinePlatform::FetchEnterpriseAptitude(TDataControl& jbxx) {
    if (!EnsureLogin())
        return false;
    const std::optional<QString> aptitude = SelectEnterpriseAptitude(*client_, ui_, user_, owner_);
    if (!aptitude)
        return false;
    WriteBasicInfo(jbxx, QStringLiteral("JBXX_TB_QYZZ"), *aptitude);
    return true;
}

bool TOnlinePlatform::FetchProjectManager(TDataControl& jbxx) {
    if (!EnsureLogin())
        return false;
    const auto chosen = SelectProjectManager(*client_, ui_, user_, check_, owner_);
    if (!chosen)
        return false;
    WriteBasicInfo(jbxx, QStringLiteral("JBXX_TB_XMJL"), chosen->first);
    WriteBasicInfo(jbxx, QStringLiteral("JBXX_TB_XMJLZZ"), chosen->second);
    return true;
}

bool TOnlinePlatform::WriteBasicInfo(TDataControl& jbxx, const QString& reference, const QString& text) {
    const FieldDef* content = jbxx.Type().Field(std::string_view("内容"));
    // Without the field, or with a column outside the grid, nothing is written.
    const int column = content ? jbxx.Slot(*content) : -1;
    if (column < 0 || column >= jbxx.columnCount())
        return false;
    for (int r = 0; r < jbxx.rowCount(); ++r) {
        const TDataItem* rec = jbxx.Record(r);
        // The whole text must match, so JBXX_TB_XMJL does not hit the row JBXX_TB_XMJLZZ. Spaces
        // around the stored value are ignored, and the first match ends the search.
        if (rec && rec->Text("引用号").trimmed() == reference) {
            jbxx.SetCellValue(r, column, text);
            return true;
        }
    }
    return false;
}

} // namespace ruvo
