#include "fee_settings.h"

#include "data_control.h"
#include "ini_file.h"
#include "null_number.h"
#include "project_session.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSignalBlocker>

namespace ruvo {
namespace {

// Every text before a comma is one choice: a last choice without its comma is not one.
QStringList Choices(const QString& list) {
    QStringList out = list.split(QLatin1Char(','));
    out.removeLast();
    return out;
}

// Shows `text` in the selector, taking it in as a choice when the list does not offer it, so the
// project's own selection is never lost to a changed settings file.
void ShowText(QComboBox* box, const QString& text) {
    if (text.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    int i = box->findText(text);
    if (i < 0) {
        box->addItem(text);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

} // namespace

TFeeSettings::TFeeSettings(QComboBox* nature, QComboBox* category, QComboBox* region, TDataControl* rates,
                           TProjectSession& session, QString iniPath, QObject* parent)
    : QObject(parent), nature_(nature), category_(category), region_(region), rates_(rates), session_(session),
      iniPath_(std::move(iniPath)) {
    connect(nature_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        NatureChanged(t);
        SaveFeeSettings();
    });
    connect(region_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        RegionChanged(t);
        SaveFeeSettings();
    });
    connect(category_, &QComboBox::currentTextChanged, this, [this] { SaveFeeSettings(); });
}

void TFeeSettings::LoadFeeSettings(const QString& iniPath, bool restore) {
    if (!QFileInfo::exists(iniPath))
        return;
    iniPath_ = iniPath;
    const TIniFile ini(iniPath);
    {
        // Filling the choices is no change of selection: the rates of the rows stay as they are.
        const QSignalBlocker b1(nature_), b2(category_), b3(region_);
        const QString items = QStringLiteral("FlszItems");
        for (auto [box, key] : {std::pair{nature_, "工程性质"}, std::pair{category_, "工程类别"},
                                std::pair{region_, "计税施工地区"}}) {
            const QString current = box->currentText();
            box->clear();
            box->addItems(Choices(ini.ReadString(items, QString::fromUtf8(key), QString())));
            ShowText(box, restore ? QString() : current);
        }
        if (restore && session_.hasFeeContext) {
            // The project's selections as it was saved; its stored rates stay as they are.
            ShowText(nature_, session_.projectNature);
            ShowText(category_, session_.projectCategory);
            ShowText(region_, session_.taxRegion);
        }
    }
    FillColumn(ini, QStringLiteral("管理费"), "管理费");
    FillColumn(ini, QStringLiteral("规费"), "规费");
    FillColumn(ini, QStringLiteral("利润"), "利润");
}

void TFeeSettings::SaveFeeSettings() {
    session_.projectNature = nature_->currentText();
    session_.projectCategory = category_->currentText();
    session_.taxRegion = region_->currentText();
    session_.hasFeeContext = true;
}

void TFeeSettings::FillColumn(const TIniFile& ini, const QString& section, const char* field) {
    const RecordType& type = rates_->Type();
    const FieldDef* target = type.Field(std::string_view(field));
    const FieldDef* id = type.Field(std::string_view("费率ID"));
    if (!target || !id)
        return;
    const int column = rates_->Slot(*target);
    if (column >= rates_->columnCount())
        return; // no column holds the field: the grid keeps nothing of it
    for (int r = 0; r < rates_->rowCount(); ++r) {
        const TDataItem* rec = rates_->Record(r);
        const std::int32_t rateId = rec ? rec->Integer(*id) : NullNumber;
        const QString key = IsNull(rateId) ? QString() : QString::number(rateId);
        const QString value = key.isEmpty() ? QString() : ini.ReadString(section, key, QString()).trimmed();
        // −1 is the rate grid's empty cell: the rate is not set and nothing is compared against it.
        rates_->SetCellValue(r, column, value.isEmpty() ? QStringLiteral("-1") : value);
    }
}

void TFeeSettings::NatureChanged(const QString& text) {
    if (text.isEmpty())
        return;
    const TIniFile ini(iniPath_);
    FillColumn(ini, text + QStringLiteral("(上)"), "措施费上限");
    FillColumn(ini, text + QStringLiteral("(下)"), "措施费下限");
}

void TFeeSettings::RegionChanged(const QString& text) {
    if (text.isEmpty())
        return;
    const TIniFile ini(iniPath_);
    FillColumn(ini, text, "税金");
}

} // namespace ruvo
