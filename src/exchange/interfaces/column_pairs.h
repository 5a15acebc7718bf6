#pragma once
// Which interface column carries which project field, per table: the one contract between the
// staging columns and the project records. The provider fills the columns from these fields and the
// import writes the columns back into the same fields. Handle and UID (the row's GUID) come first in
// every table and are not listed.

#include <span>
#include <string_view>

namespace ruvo {

struct TColumnPair {
    const char* column;  // staging column name
    const char* field;   // field caption of the project record
    unsigned groups = 0; // the table's own grouping of its pairs (BoqGroup for the BOQ tables)
};

// The groups of the BOQ pairs: the import copies, zeroes or keeps each group as a whole, depending
// on the role and the import options. A pair outside every group is copied on its own.
enum BoqGroup : unsigned {
    BoqListing = 1,   // the item as the tender lists it
    BoqAmount = 2,    // quantity and its formula
    BoqPrice = 4,     // unit prices and totals
    BoqLimit = 8,     // the unit price limits
    BoqCost = 16,     // the build-up of the unit price
    BoqBareLimit = 32, // the upper limits of a bare-price tender
};

namespace column_pairs {

inline constexpr TColumnPair JBXX[] = {
    {"OrdCode", "序号"}, {"Name", "项目名称"}, {"Unit", "单位"}, {"Content", "内容"}, {"Remark", "备注"}, {"Variable", "引用号"},
};

// The four BOQ tables. Machine carries 材料费 and Material 机械费; BRate and BEquipmentRate repeat
// the two upper limits. Both directions keep these pairings.
inline constexpr TColumnPair BOQ[] = {
    {"OrdCode", "序号", BoqListing},
    {"Code", "项目编码", BoqListing},
    {"Type", "类别", BoqListing},
    {"Name", "项目名称", BoqListing},
    {"Attr", "项目特征", BoqListing},
    {"Unit", "单位", BoqListing},
    {"Ratio", "系数", BoqCost},
    {"Fomulas", "计算公式", BoqAmount},
    {"Quantity", "数量", BoqAmount},
    {"Rate", "建安单价", BoqPrice},
    {"ArchitecturePriceUpper", "建安单价上限", BoqLimit},
    {"ArchitecturePriceLower", "建安单价下限", BoqLimit},
    {"Total", "建安合价", BoqPrice},
    {"EquipmentRate", "设备费单价", BoqPrice},
    {"EquipmentPriceUpper", "设备费单价上限", BoqLimit},
    {"EquipmentPriceLower", "设备费单价下限", BoqLimit},
    {"EquipmentTotal", "设备费合价", BoqPrice},
    {"RateClass", "取费类别"},
    {"Labor", "人工费", BoqCost},
    {"Machine", "材料费", BoqCost},
    {"Material", "机械费", BoqCost},
    {"Other", "其他费", BoqCost},
    {"Measures", "措施费", BoqCost},
    {"Overhead", "管理费", BoqCost},
    {"Fees", "规费", BoqCost},
    {"Profit", "利润", BoqCost},
    {"LaborReserve", "人工补差", BoqCost},
    {"Materialreserve", "材料补差", BoqCost},
    {"Taxes", "税金", BoqCost},
    {"RatePrivilege", "单价优惠", BoqCost},
    {"Remark", "备注", BoqListing},
    {"Variable", "变量", BoqListing},
    {"Mainflag", "主要清单"},
    {"RateGroup", "单价组合"},
    {"DEID", "定额ID"},
    {"TechnicalTerm", "主要技术条款编码", BoqListing},
    {"BRate", "建安单价上限", BoqBareLimit},
    {"BEquipmentRate", "设备费单价上限", BoqBareLimit},
};

inline constexpr TColumnPair QTXM[] = {
    {"OrdCode", "序号"}, {"Name", "项目名称"}, {"Unit", "单位"},     {"Quantity", "数量"}, {"Price", "单价"},
    {"Total", "合计"},   {"Remark", "备注"},   {"Variable", "引用号"}, {"Level", "Level"},
};

inline constexpr TColumnPair LXXM[] = {
    {"OrdCode", "序号"}, {"Name", "项目名称"}, {"Spe", "型号规格"}, {"Unit", "单位"},     {"Quantity", "数量"},
    {"Price", "单价"},   {"Total", "合计"},    {"Remark", "备注"},   {"Variable", "引用号"}, {"Level", "Level"},
};

inline constexpr TColumnPair GCHZ[] = {
    {"OrdCode", "序号"}, {"Name", "项目名称"}, {"Unit", "单位"},     {"Total", "合计"},
    {"Remark", "备注"},  {"Variable", "引用号"}, {"Level", "Level"},
};

inline constexpr TColumnPair ZYCL[] = {
    {"OrdCode", "序号"},      {"Code", "编码"},    {"Name", "材料名称"},         {"Spe", "型号规格"},
    {"Unit", "计量单位"},     {"Quantity", "数量"}, {"Price", "单价"},            {"LimitedPrice", "限价"},
    {"MaterialsBC", "材料补差"}, {"TC", "特材"},    {"Remark", "备注"},
};

inline constexpr TColumnPair CJHZ[] = {
    {"OrdCode", "序号"},         {"Code", "编码"},    {"Name", "材料名称"},           {"Spe", "型号规格"},
    {"Unit", "计量单位"},        {"Quantity", "数量"}, {"Price", "单价"},              {"LimitedPrice", "限价"},
    {"MaterialsBC", "材料补差"}, {"TC", "特材"},      {"Remark", "备注"},             {"ResourceType", "人材机类别"},
    {"ResourceMark", "ResourceMark"},
};

inline constexpr TColumnPair JGCL[] = {
    {"OrdCode", "序号"},       {"Code", "编码"},         {"Name", "材料名称"},          {"Spe", "型号规格"},
    {"Unit", "计量单位"},      {"Quantity", "数量"},      {"SupplyPrice", "供应单价"},    {"YSPrice", "预算价"},
    {"SupplyCondition", "供应条件"}, {"TC", "特材"},      {"Remark", "备注"},
};

inline constexpr TColumnPair JGJX[] = {
    {"OrdCode", "序号"}, {"Code", "编码"},     {"Name", "机械名称"}, {"Spe", "型号规格"},         {"Unit", "单位"},
    {"Quantity", "数量"}, {"Price", "单价"},    {"LimitedPrice", "限价"}, {"Remark", "备注"},
};

inline constexpr TColumnPair PHB[] = {
    {"OrdCode", "序号"},          {"Code", "编码"},            {"ConcreteStrength", "混凝土强度"},
    {"CementStrength", "水泥强度"}, {"Grading", "级配"},          {"WaterCementRatio", "水灰比"},
    {"Cement", "水泥"},            {"Sand", "砂"},               {"Pebble", "石"},
    {"Water", "水"},               {"Admixture", "掺合料"},      {"Additive", "外加剂"},
    {"Price", "单价"},             {"ConcreteBC", "补差"},       {"Remark", "备注"},
    {"CementTotal", "水泥费用"},   {"SandTotal", "砂费用"},      {"PebbleTotal", "石费用"},
    {"WaterTotal", "水费用"},      {"AdmixtureTotal", "掺合料费用"}, {"AdditiveTotal", "外加剂费用"},
};

inline constexpr TColumnPair JXTB[] = {
    {"OrdCode", "序号"},           {"Code", "编码"},             {"Name", "机械名称"},        {"Spe", "型号规格"},
    {"FirstKindCost", "一类费用"}, {"Labour", "人工"},           {"Gasoline", "汽油"},        {"Diesel", "柴油"},
    {"Electricity", "电"},         {"Wind", "风"},               {"Water", "水"},             {"Coal", "煤"},
    {"Firewood", "木柴"},          {"SecondKindCost", "二类费用"}, {"Total", "合计"},          {"MachineBC", "补差"},
    {"Remark", "备注"},            {"Depreciation", "折旧费"},   {"Service", "维修费"},       {"Installation", "安拆费"},
    {"Mark", "标记"},              {"LabourTotal", "人工费用"},  {"GasolineTotal", "汽油费用"}, {"DieselTotal", "柴油费用"},
    {"ElectricityTotal", "电费用"}, {"WindTotal", "风费用"},     {"WaterTotal", "水费用"},    {"CoalTotal", "煤费用"},
    {"FirewoodTotal", "木柴费用"},
};

// The base unit prices have no code field: their Code column carries 序号.
inline constexpr TColumnPair FSD[] = {
    {"Code", "序号"}, {"Name", "名称"}, {"Unit", "单位"}, {"Fomulas", "计算公式"}, {"Total", "合计"}, {"Remark", "备注"},
};

inline constexpr TColumnPair SSL[] = {
    {"Code", "序号"},   {"Name", "名称"},  {"Unit", "单位"},  {"Fomulas", "计算公式"},
    {"Price", "单价"},  {"Ratio", "系数"}, {"Total", "合计"}, {"Remark", "备注"},
};

inline constexpr TColumnPair SSLGX[] = {
    {"Code", "序号"}, {"Name", "名称"}, {"Fomulas", "单价组成"}, {"Price", "单价"},
};

// MeasuresFee carries 管理费 and IndirectFee 规费; the measure-fee limits do not travel.
inline constexpr TColumnPair FLSZ[] = {
    {"Code", "序号"},       {"Name", "费率名称"}, {"MeasuresFee", "管理费"}, {"IndirectFee", "规费"},
    {"ProfitFee", "利润"}, {"TaxesFee", "税金"}, {"Remark", "备注"},
};

inline constexpr TColumnPair RGYS[] = {
    {"Dq", "地区"}, {"Dj", "等级"}, {"OrdCode", "序号"}, {"Name", "名称"}, {"Formulas", "计算公式"}, {"Total", "合价"},
};

} // namespace column_pairs
} // namespace ruvo
