#pragma once
// The fee-rate page's three context selectors (工程性质, 工程类别, 计税施工地区) and the fee columns
// they fill from "费率设置.ini"; the selections belong to the project and are saved with it.

#include <QObject>
#include <QString>

class QComboBox;

namespace ruvo {

class TDataControl;
class TIniFile;
class TProjectSession;

class TFeeSettings : public QObject {
    Q_OBJECT
public:
    // `iniPath` is the program folder's "费率设置.ini", read again on each selector change.
    TFeeSettings(QComboBox* nature, QComboBox* category, QComboBox* region, TDataControl* rates,
                 TProjectSession& session, QString iniPath, QObject* parent = nullptr);

    // Fills the selectors' choices (replacing earlier ones) and the 管理费, 规费 and 利润 of every
    // rate row; with `restore` the selectors show the project's selections.
    void LoadFeeSettings(const QString& iniPath, bool restore);
    // The three selector texts into the project's fee context, which saving writes to "FLSZ.ini".
    void SaveFeeSettings();

private:
    // Every rate row's column of `field` from `section`, keyed by the row's 费率ID.
    void FillColumn(const TIniFile& ini, const QString& section, const char* field);
    void NatureChanged(const QString& text);
    void RegionChanged(const QString& text);

    QComboBox* nature_;
    QComboBox* category_;
    QComboBox* region_;
    TDataControl* rates_;
    TProjectSession& session_;
    QString iniPath_;
};

} // namespace ruvo
