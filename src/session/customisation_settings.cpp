/*
 * Moves the customisation tables for grid columns, menu items and tab sheets between row
 * structures and an INI file, and supplies the choice lists that go with the columns. Choices are
 * shown as text but stored as their position in a list, so the lists are part of the file format.
 * Readers start from names the caller already has and look up the values stored for them; they do
 * not discover rows in the file. Menu and tab flags are tied to INI sections by array position,
 * and reader and writer share one section table so that both sides agree.
 */
#include "customisation_settings.h"

#include "ini_file.h"

#include <QHash>

namespace ruvo {

namespace {

// The literals are decoded as UTF-8, so this source has to stay in UTF-8.
QStringList Texts(std::initializer_list<const char*> utf8) {
    QStringList l;
    for (const char* s : utf8)
        l << QString::fromUtf8(s);
    return l;
}

// An index outside the list gives an empty text. This pairs with the -1 that indexOf yields when
// WriteGridColumnSettings meets a text not in the list: it is stored as -1 and reads back as
// empty.
QString EntryAt(const QStringList& list, int index) { return index >= 0 && index < list.size() ? list[index] : QString(); }

} // namespace

// The position is what gets stored, not the digit in the text: "2-浮点型" is saved as 2 because it is
// the third entry. Reordering or inserting entries would change the meaning of existing files, so
// new ones belong at the end.
const QStringList& ColumnTypeEntries() {
    static const QStringList l = Texts({"0-字符型", "1-整型", "2-浮点型", "3-自动增长"});
    return l;
}
// Stored by position too: left is 0, right 1 and centre 2, which differs from the order in which
// they appear on screen.
const QStringList& ColumnAlignEntries() {
    static const QStringList l = Texts({"左对齐", "右对齐", "居中"});
    return l;
}
// Top is 0, bottom 1, centre 2. The centre text equals the horizontal one, but each list is looked
// up on its own.
const QStringList& ColumnVertAlignEntries() {
    static const QStringList l = Texts({"上对齐", "下对齐", "居中"});
    return l;
}

// Gives the field names offered for a grid's columns, led by an empty entry so that a column can
// be left without a field. A grid that is not in the table gets the empty entry alone.
QStringList ColumnFieldEntries(const QString& gridName) {
    // Built once, on the first call, and shared afterwards. Grid names match exactly, including
    // case: "DataViewjbxx" is found, "DataViewJBXX" is not.
    static const QHash<QString, QStringList> fields = [] {
        QHash<QString, QStringList> h;
        // Shared by the four grids inserted in one loop below; a change here reaches all of them.
        const QStringList boq = Texts({"序号", "项目编码", "类别", "项目名称", "项目特征", "单位", "系数", "计算公式", "数量",
                                       "建安单价", "建安合价", "设备费单价", "设备费合价", "人工费", "材料费", "机械费", "其他费",
                                       "措施费", "管理费", "规费", "利润", "人工补差", "材料补差", "税金", "单价优惠", "备注",
                                       "变量", "主要清单", "单价组合", "定额ID", "取费类别", "主要技术条款编码", "GUID",
                                       "FlagLock", "建安单价上限", "建安单价下限", "设备费单价上限", "设备费单价下限"});
        const QStringList dehl = Texts({"序号", "编码", "材料名称", "型号规格", "计量单位", "单价", "限价", "数量", "备注",
                                        "人材机类别", "GUID", "FlagLock"});
        const QStringList deqf = Texts({"序号", "费用名称", "单位", "计算公式", "费率", "金额", "备注", "费ID", "GUID", "FlagLock"});
        const QStringList fsd = Texts({"序号", "名称", "单位", "计算公式", "合计", "备注", "GUID", "FlagLock"});
        h.insert(QStringLiteral("DataViewjbxx"),
                 Texts({"序号", "项目名称", "单位", "内容", "备注", "引用号", "必填项", "GUID", "FlagLock"}));
        h.insert(QStringLiteral("DataViewflsz"), Texts({"序号", "费率名称", "措施费上限", "措施费下限", "管理费", "规费", "利润",
                                                        "税金", "单价优惠", "费率ID", "备注", "引用号", "GUID", "FlagLock"}));
        h.insert(QStringLiteral("DataViewgchz"),
                 Texts({"序号", "项目名称", "单位", "合计", "备注", "引用号", "GUID", "FlagLock", "Level"}));
        h.insert(QStringLiteral("DataViewqtxm"),
                 Texts({"序号", "项目名称", "单位", "数量", "单价", "合计", "备注", "引用号", "GUID", "FlagLock", "Level"}));
        h.insert(QStringLiteral("DataViewlxxm"), Texts({"序号", "项目名称", "型号规格", "单位", "数量", "单价", "合计", "备注",
                                                        "引用号", "UID", "FlagLock", "Level"}));
        // A second insert under the same name would replace the first list without notice, so each
        // grid may appear only once in this function.
        for (const char* g : {"DataViewJZGC", "DataViewJDGC", "DataViewJSGC", "DataViewCSXM"})
            h.insert(QString::fromLatin1(g), boq);
        h.insert(QStringLiteral("DataViewRcjzycl"),
                 Texts({"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "单价", "限价", "材料补差", "特材", "备注",
                        "评审项", "招标提供的材料", "参与评审的材料或设备", "GUID", "FlagLock"}));
        h.insert(QStringLiteral("DataViewRcjhz"),
                 Texts({"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "单价", "限价", "材料补差", "特材", "备注",
                        "人材机类别", "GUID", "FlagLock", "ResourceMark"}));
        h.insert(QStringLiteral("DataViewRcjjgcl"), Texts({"序号", "编码", "材料名称", "型号规格", "计量单位", "数量", "供应单价",
                                                           "预算价", "供应条件", "特材", "备注", "GUID", "FlagLock"}));
        h.insert(QStringLiteral("DataViewRcjjgjx"), Texts({"序号", "编码", "机械名称", "型号规格", "单位", "数量", "单价", "限价",
                                                           "备注", "GUID", "FlagLock"}));
        h.insert(QStringLiteral("DataViewRcjphb"),
                 Texts({"序号", "编码", "混凝土强度", "水泥强度", "级配", "水灰比", "水泥", "砂", "石", "水", "掺合料", "外加剂",
                        "单价", "补差", "备注", "水泥费用", "砂费用", "石费用", "水费用", "掺合料费用", "外加剂费用", "GUID",
                        "FlagLock"}));
        h.insert(QStringLiteral("DataViewRcjjxtb"),
                 Texts({"序号", "编码", "机械名称", "型号规格", "一类费用", "人工", "汽油", "柴油", "电", "风", "水", "煤", "木柴",
                        "二类费用", "合计", "补差", "备注", "折旧费", "维修费", "安拆费", "标记", "人工费用", "汽油费用",
                        "柴油费用", "电费用", "风费用", "水费用", "煤费用", "木柴费用", "GUID", "FlagLock"}));
        // Makes two grids per prefix: "JZ" gives DataViewJZ_DEHL and DataViewJZ_DEQF, eight
        // entries in all.
        for (const char* p : {"JZ", "JD", "JS", "CS"}) {
            h.insert(QStringLiteral("DataView%1_DEHL").arg(QString::fromLatin1(p)), dehl);
            h.insert(QStringLiteral("DataView%1_DEQF").arg(QString::fromLatin1(p)), deqf);
        }
        for (const char* g : {"DataViewFDJ", "DataViewSDJ", "DataViewDDJ"})
            h.insert(QString::fromLatin1(g), fsd);
        h.insert(QStringLiteral("DataViewSSL"),
                 Texts({"序号", "名称", "单位", "计算公式", "单价", "系数", "合计", "备注", "GUID", "FlagLock"}));
        h.insert(QStringLiteral("DataViewSSLGX"), Texts({"序号", "名称", "单价组成", "单价", "GUID", "FlagLock"}));
        h.insert(QStringLiteral("DataViewRgys"), Texts({"地区", "等级", "序号", "名称", "计算公式", "合价", "FlagLock", "GUID"}));
        return h;
    }();
    return QStringList{QString()} + fields.value(gridName);
}

// Gives one row per entry of `columns`, in that order. Caption and width come from the grid as it
// is now, not from the file; flags, type and alignments come from the INI section named after the
// grid. Settings stored for a column that is not in `columns` are not returned.
TGridColumnSettings ReadGridColumnSettings(const TIniFile& ini, const QString& grid,
                                           const std::vector<TGridColumnNow>& columns, int currentRowHeight) {
    TGridColumnSettings s;
    for (const TGridColumnNow& c : columns) {
        TColumnSettingRow r;
        r.key = c.name;
        r.caption = c.caption;
        r.zbVisible = ini.ReadBool(grid, c.name + QStringLiteral("_ZBVisibled"), false);
        r.zbLock = ini.ReadBool(grid, c.name + QStringLiteral("_ZBLock"), false);
        r.tbVisible = ini.ReadBool(grid, c.name + QStringLiteral("_TBVisibled"), false);
        r.tbLock = ini.ReadBool(grid, c.name + QStringLiteral("_TBLock"), false);
        // The default index 0 means that a column without a stored type shows "0-字符型"; the
        // alignments below fall to left and top in the same way.
        r.type = EntryAt(ColumnTypeEntries(), ini.ReadInteger(grid, c.name + QStringLiteral("_Type"), 0));
        r.width = c.width;
        r.alignment = EntryAt(ColumnAlignEntries(), ini.ReadInteger(grid, c.name + QStringLiteral("_Alignment"), 0));
        r.alignmentVert =
            EntryAt(ColumnVertAlignEntries(), ini.ReadInteger(grid, c.name + QStringLiteral("_Alignment_Vert"), 0));
        r.flagSave = ini.ReadString(grid, c.name + QStringLiteral("_FlagSave"), QString());
        s.rows.push_back(r);
    }
    s.defaultRows = ini.ReadInteger(grid, QStringLiteral("DefaultRows"), 0);
    s.detailDefaultRows = ini.ReadInteger(grid, QStringLiteral("DetailDefaultRows"), 0);
    // Without a stored height the grid keeps its present one, while both row counts above fall to
    // 0.
    s.rowHeight = ini.ReadInteger(grid, QStringLiteral("DefaultRowHeight"), currentRowHeight);
    return s;
}

// Writes under the column key plus a suffix, so a column "Price" has its type at "Price_Type".
// Nothing is removed: entries of columns absent from `s.rows` are not touched. The function makes
// no save call of its own.
void WriteGridColumnSettings(TIniFile& ini, const QString& grid, const TGridColumnSettings& s) {
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
        const TColumnSettingRow& r = s.rows[i];
        const QString& k = r.key;
        ini.WriteString(grid, k + QStringLiteral("_Caption"), r.caption);
        ini.WriteBool(grid, k + QStringLiteral("_ZBVisibled"), r.zbVisible);
        ini.WriteBool(grid, k + QStringLiteral("_ZBLock"), r.zbLock);
        ini.WriteBool(grid, k + QStringLiteral("_TBVisibled"), r.tbVisible);
        ini.WriteBool(grid, k + QStringLiteral("_TBLock"), r.tbLock);
        ini.WriteInteger(grid, k + QStringLiteral("_Type"), static_cast<int>(ColumnTypeEntries().indexOf(r.type)));
        ini.WriteInteger(grid, k + QStringLiteral("_Width"), r.width);
        ini.WriteInteger(grid, k + QStringLiteral("_Alignment"), static_cast<int>(ColumnAlignEntries().indexOf(r.alignment)));
        ini.WriteInteger(grid, k + QStringLiteral("_Alignment_Vert"),
                         static_cast<int>(ColumnVertAlignEntries().indexOf(r.alignmentVert)));
        // The order is the row's place in the vector, so moving a row to the front before writing
        // stores 0 for it.
        ini.WriteInteger(grid, k + QStringLiteral("_Order"), static_cast<int>(i));
        ini.WriteString(grid, k + QStringLiteral("_FlagSave"), r.flagSave);
    }
    ini.WriteInteger(grid, QStringLiteral("DefaultRows"), s.defaultRows);
    ini.WriteInteger(grid, QStringLiteral("DetailDefaultRows"), s.detailDefaultRows);
    ini.WriteInteger(grid, QStringLiteral("DefaultRowHeight"), s.rowHeight);
}

// The position ties a section to its flags: section s owns flags[2s] for visible and flags[2s + 1]
// for enabled, so "Tb_initialize" at 2 owns flags 4 and 5. Reader and writer both depend on this
// order.
const std::array<QString, 4>& MenuSetSections() {
    static const std::array<QString, 4> s = {QStringLiteral("Zb_initialize"), QStringLiteral("Zb_New"),
                                             QStringLiteral("Tb_initialize"), QStringLiteral("tb_new")};
    return s;
}

// The caller sets row.name beforehand, as it forms the keys; only the flags are changed. An item
// with no stored entry is neither visible nor enabled.
void ReadMenuSettingFlags(const TIniFile& ini, TMenuSettingRow& row) {
    for (std::size_t s = 0; s < 4; ++s) {
        row.flags[s * 2] = ini.ReadBool(MenuSetSections()[s], row.name + QStringLiteral("Visible"), false);
        row.flags[s * 2 + 1] = ini.ReadBool(MenuSetSections()[s], row.name + QStringLiteral("Enabled"), false);
    }
}

void WriteMenuSettings(TIniFile& ini, const std::vector<TMenuSettingRow>& rows) {
    for (const TMenuSettingRow& r : rows) {
        // An item without a name is written under a single blank, so its keys still have a prefix
        // before "Visible", "Enabled" and "Caption".
        const QString name = r.name.isEmpty() ? QStringLiteral(" ") : r.name;
        ini.WriteString(QStringLiteral("_Caption"), name + QStringLiteral("Caption"), r.caption);
        for (std::size_t s = 0; s < 4; ++s) {
            ini.WriteBool(MenuSetSections()[s], name + QStringLiteral("Visible"), r.flags[s * 2]);
            ini.WriteBool(MenuSetSections()[s], name + QStringLiteral("Enabled"), r.flags[s * 2 + 1]);
        }
    }
}

// Laid out the other way round from the menus: each flag has its own section and the tab's name is
// the key. Positions 0 and 1 are visibility, 2 to 7 the Zb actions and 8 to 13 the Tb actions, so
// flags[9] is "TbInsert". The spelling "Visibel" is part of the file format; changing it would
// make stored values unreachable.
const std::array<QString, 14>& TabSheetFlagSections() {
    static const std::array<QString, 14> s = {
        QStringLiteral("ZbVisibel"), QStringLiteral("TbVisibel"), QStringLiteral("ZbAdd"),    QStringLiteral("ZbInsert"),
        QStringLiteral("ZbDel"),     QStringLiteral("ZbDelALL"),  QStringLiteral("ZbImport"), QStringLiteral("ZbExport"),
        QStringLiteral("TbAdd"),     QStringLiteral("TbInsert"),  QStringLiteral("TbDel"),    QStringLiteral("TbDelALL"),
        QStringLiteral("TbImport"),  QStringLiteral("TbExport")};
    return s;
}

// A missing entry counts as true, unlike the menu flags, so a tab the file does not mention has
// everything switched on. row.name must be set before the call.
void ReadTabSettingFlags(const TIniFile& ini, TTabSettingRow& row) {
    for (std::size_t i = 0; i < 14; ++i)
        row.flags[i] = ini.ReadBool(TabSheetFlagSections()[i], row.name, true);
}

// The caption goes to a section of its own, keyed by the tab's name; ReadTabSettingFlags does not
// read it back, so a caller that wants it must fetch it separately.
void WriteTabSettings(TIniFile& ini, const std::vector<TTabSettingRow>& rows) {
    for (const TTabSettingRow& r : rows) {
        ini.WriteString(QStringLiteral("TabCaption"), r.name, r.caption);
        for (std::size_t i = 0; i < 14; ++i)
            ini.WriteBool(TabSheetFlagSections()[i], r.name, r.flags[i]);
    }
}

} // namespace ruvo
