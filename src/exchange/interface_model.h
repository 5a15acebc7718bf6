#pragma once
// The standard interface file held in memory: every section of the format as plain structures, with
// the attribute texts as the file has them. Numbers, truth values and GUIDs stay text here; what a
// value means is decided where it is used (the staging conversion reads it, the export writes it).
//
// The reader has already applied the section lookup rules: each section below is the one that the
// format's lookup finds, and a missing section is simply empty. Trees are held flat in document
// pre-order with the depth of every element, which keeps both the tree and the order in which rows
// are written.

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace ruvo {

// `AttributeTable`: the first child, whatever its name. An attribute that the element does not carry
// stays empty (std::nullopt), and the writer leaves it out.
struct AttributeItem {
    std::optional<QString> Code, Name, Version, Basis, GUID, Area; // GUID is written as "Guid"
    std::optional<QString> SerialNumber, SNName, Mode;            // written by budget software only
    bool operator==(const AttributeItem&) const = default;
};

struct BasicInforItem {
    QString OrdCode, Name, Unit, Content, Remark, Variable;
    bool operator==(const BasicInforItem&) const = default;
};

struct RateSetBBItem {
    QString Code, Name, MeasuresFee, IndirectFee, ProfitFee, TaxesFee, Remark;
    bool operator==(const RateSetBBItem&) const = default;
};

// Priced-item trees: titles are the root and the divisions, norms link to `NormTable`, every other
// element is an item row whatever its name.
enum class PricedRowKind { Title, Norm, Item };

struct PricedRow {
    PricedRowKind kind = PricedRowKind::Item;
    int depth = 1; // 1 for a child of the section
    QString Type, OrdCode, Code, Name, Attr, Unit, Ratio, Formulas, Quantity, Rate, Total, EquipmentRate,
        EquipmentTotal, RateClass, Labor, Machine, Material, Other, Measures, Overhead, Fees, Profit, LaborReserve,
        Materialreserve, Taxes, RatePrivilege, Remark, Variable, Mainflag, RateGroup, DEID, TechnicalTerm,
        ArchitecturePriceUpper, ArchitecturePriceLower, EquipmentPriceUpper, EquipmentPriceLower, BRate,
        BEquipmentRate;
    bool operator==(const PricedRow&) const = default;
};

// The four priced-item sections.
enum class PricedSectionId { Construc, Electromechanica, Metal, MeasureProject };
inline constexpr int kPricedSectionCount = 4;

// Level trees: `OtherProjectTable`, `SporadicWorkProjectTable`, `CostTable`. Each section reads and
// writes only its own attributes of these.
struct LevelRow {
    int depth = 0; // 0 for a child of the section
    QString OrdCode, Code, Name, Spe, Unit, Quantity, Price, Total, Remark, Variable;
    std::optional<QString> Level; // the staging conversion falls back to the depth when it is missing
    bool operator==(const LevelRow&) const = default;
};

struct PrimaryMaterialsItem {
    QString OrdCode, Code, Name, Spe, Unit, Quantity, Price, LimitedPrice, MaterialsBC, TC, Remark;
    bool operator==(const PrimaryMaterialsItem&) const = default;
};

struct ResourceSumItem {
    QString OrdCode, Code, Name, Spe, Unit, Quantity, Price, LimitedPrice, MaterialsBC, TC, Remark, ResourceType,
        ResourceMark;
    bool operator==(const ResourceSumItem&) const = default;
};

// The budget price and the supply condition are read from `Price` and `SupplyConditions` but written
// as `YSPrice` and `SupplyCondition`; both spellings are kept.
struct BiddingMaterialsItem {
    QString OrdCode, Code, Name, Spe, Unit, Quantity, SupplyPrice, Price, YSPrice, SupplyConditions,
        SupplyCondition, TC, Remark;
    bool operator==(const BiddingMaterialsItem&) const = default;
};

struct BiddingMachineItem {
    QString OrdCode, Code, Name, Spe, Unit, Quantity, Price, LimitedPrice, Remark;
    bool operator==(const BiddingMachineItem&) const = default;
};

struct ConcreteListItem {
    QString OrdCode, Code, ConcreteStrength, CementStrength, Grading, WaterCementRatio, Cement, Sand, Pebble, Water,
        Admixture, Additive, Price, ConcreteBC, Remark, CementTotal, SandTotal, PebbleTotal, WaterTotal,
        AdmixtureTotal, AdditiveTotal;
    bool operator==(const ConcreteListItem&) const = default;
};

// Items of `ConcreteMaterial` (MaterialsBC used) and of `CMMPU` (MaterialsBC unused).
struct MaterialPriceItem {
    QString Code, Unit, LimitedPrice, MaterialsBC;
    bool operator==(const MaterialPriceItem&) const = default;
};

struct MachineryListItem {
    QString OrdCode, Code, Name, Spe, FirstKindCost, Labour, Gasoline, Diesel, Electricity, Wind, Water, Coal,
        Firewood, SecondKindCost, Total, MachineBC, Remark, Depreciation, Service, Installation, Mark, LabourTotal,
        GasolineTotal, DieselTotal, ElectricityTotal, WindTotal, WaterTotal, CoalTotal, FirewoodTotal;
    bool operator==(const MachineryListItem&) const = default;
};

// Wind, water and electricity prices, sand-and-gravel prices and processes. The formula is read from
// `Formulas` and written as `Fomulas`; both are kept.
struct UnitPriceItem {
    QString Code, Name, Unit, Formulas, Fomulas, Price, Ratio, Total, Remark;
    bool operator==(const UnitPriceItem&) const = default;
};

// `LaborTable`: the section's children (depth 0) each followed by its own children (depth 1).
struct LaborRow {
    int depth = 0;
    QString dq, dj, OrdCode, Name, Formulas, Total;
    bool operator==(const LaborRow&) const = default;
};

// One child of a composition entry in `NormTable` or `ListTable`, in document order.
struct CompositionRow {
    bool rate = false; // NormRateItem/ListRateItem; else NormResourceItem/ListResourceItem
    // Resource rows.
    QString Code, Quantity;
    std::optional<QString> LimitedPrice; // overrides the summary's price only when present
    // Fee rows.
    QString OrdCode, Name, Unit, Rate, Total, Formula, FeeID;
    // Both.
    QString Remark;
    bool operator==(const CompositionRow&) const = default;
};

struct CompositionEntry {
    QString key; // `DEID` of a norm entry, `Variant` of a bill-item entry
    std::vector<CompositionRow> rows;
    bool operator==(const CompositionEntry&) const = default;
};

struct InterfaceDocument {
    // The sections that an import cannot do without; the staging conversion refuses the file when
    // one is missing.
    bool hasAttributeTable = false, hasBasicInforTable = false, hasConstructionTable = false,
         hasResourceTable = false;

    std::optional<AttributeItem> attributes; // the first child of `AttributeTable`
    std::vector<BasicInforItem> basicInfor;
    std::vector<RateSetBBItem> rateSets;
    std::vector<PricedRow> priced[kPricedSectionCount];
    std::vector<LevelRow> otherProjects, sporadicWork, costs;
    std::vector<PrimaryMaterialsItem> primaryMaterials;
    std::vector<ResourceSumItem> resourceSums;
    std::vector<BiddingMaterialsItem> biddingMaterials;
    std::vector<BiddingMachineItem> biddingMachines;
    std::vector<ConcreteListItem> concreteList;
    std::vector<MaterialPriceItem> concreteMaterials;
    std::vector<MachineryListItem> machineryList;
    std::vector<MaterialPriceItem> machineryMaterials; // CMMPU
    std::vector<UnitPriceItem> windPrices, waterPrices, electricityPrices, ballastPrices, ballastList;
    std::vector<LaborRow> labor;
    std::vector<CompositionEntry> norms, lists; // NormTable, ListTable

    std::vector<PricedRow>& Priced(PricedSectionId id) { return priced[static_cast<int>(id)]; }
    const std::vector<PricedRow>& Priced(PricedSectionId id) const { return priced[static_cast<int>(id)]; }
    bool operator==(const InterfaceDocument&) const = default;
};

// The lookups that the staging conversion makes for every priced row, answered from hash tables built
// once: the bill-item entry of a `Variable` (the last one of that `Variant`), the norm entry of a
// `DEID` (the last one whose `DEID` reads as the same integer, 0 when it is not one) and the summary
// item of a resource code (the first one). The document must outlive the lookup.
class InterfaceLookup {
public:
    explicit InterfaceLookup(const InterfaceDocument& doc);
    const CompositionEntry* ListEntry(const QString& variable) const;
    const CompositionEntry* NormEntry(const QString& deid) const;
    const ResourceSumItem* ResourceSum(const QString& code) const;

private:
    const InterfaceDocument& doc_;
    QHash<QString, int> lists_, resources_;
    QHash<int, int> norms_;
};

} // namespace ruvo
