// The settings that the customisation windows edit, read from and written to their INI files:
// per-column grid settings (GridColumns.ini), menu items per role and state (MenuSet.ini) and tab
// sheets (Config.ini). Writing touches only the keys named here; order and other keys stay.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace ruvo {

class TIniFile;

// --- Column settings ------------------------------------------------------------------------------

// The drop-down lists whose positions the file stores.
const QStringList& ColumnTypeEntries();       // "0-字符型", "1-整型", "2-浮点型", "3-自动增长"
const QStringList& ColumnAlignEntries();      // "左对齐", "右对齐", "居中"
const QStringList& ColumnVertAlignEntries();  // "上对齐", "下对齐", "居中"
// The 对应字段 list of a grid: an empty entry, then the field names the grid's table offers.
QStringList ColumnFieldEntries(const QString& gridName);

struct TColumnSettingRow {
    QString key;     // the column's component name
    QString caption; // 列标题
    bool zbVisible = false, zbLock = false, tbVisible = false, tbLock = false;
    QString type;       // 类型 text (an entry of ColumnTypeEntries, or anything the user left)
    int width = 0;
    QString alignment;  // 水平对齐 text
    QString alignmentVert; // 垂直对齐 text
    QString flagSave;   // 对应字段 text
};

struct TGridColumnSettings {
    std::vector<TColumnSettingRow> rows;
    int defaultRows = 0;
    int detailDefaultRows = 0;
    int rowHeight = 0;
};

// A column of the grid as it stands: component name, current caption and width.
struct TGridColumnNow {
    QString name;
    QString caption;
    int width = 0;
};

TGridColumnSettings ReadGridColumnSettings(const TIniFile& ini, const QString& gridName,
                                           const std::vector<TGridColumnNow>& columns, int currentRowHeight);
// Writes every row (its position as `_Order`) and the three grid keys.
void WriteGridColumnSettings(TIniFile& ini, const QString& gridName, const TGridColumnSettings& settings);

// --- Menu settings --------------------------------------------------------------------------------

// The four role-and-state sections in the window's band order.
const std::array<QString, 4>& MenuSetSections(); // Zb_initialize, Zb_New, Tb_initialize, tb_new

struct TMenuSettingRow {
    QString name;
    QString caption;
    std::array<bool, 8> flags{}; // per section: Visible, Enabled
    int depth = 0;               // 0 top level; children follow their parent
};

void ReadMenuSettingFlags(const TIniFile& ini, TMenuSettingRow& row);
// Writes the rows in order: caption to "_Caption", the eight flags to their sections.
void WriteMenuSettings(TIniFile& ini, const std::vector<TMenuSettingRow>& rows);

// --- Tab-sheet settings ---------------------------------------------------------------------------

// The fourteen flag sections in the window's column order.
const std::array<QString, 14>& TabSheetFlagSections();

struct TTabSettingRow {
    QString name;    // 插页名称
    QString caption; // 插页标题
    std::array<bool, 14> flags{};
    int depth = 0;
};

// Flags read with true for a missing value.
void ReadTabSettingFlags(const TIniFile& ini, TTabSettingRow& row);
void WriteTabSettings(TIniFile& ini, const std::vector<TTabSettingRow>& rows);

} // namespace ruvo
