/*
 * Ties each attribute name of the interface format to the row member that holds its text, as
 * constant tables. Reader and writer can loop over a table and reach the member through its
 * pointer, so neither needs code per attribute. The use flag on an entry decides when it is
 * written. The tables are private here and leave only as spans from the accessors at the end,
 * which view static arrays and stay valid for the whole run.
 */
#include "interface_fields.h"

#include <array>

namespace ruvo::interface_fields {
namespace {

using A = AttributeItem;
using B = BasicInforItem;
using F = RateSetBBItem;
using P = PricedRow;
using L = LevelRow;
using Z = PrimaryMaterialsItem;
using C = ResourceSumItem;
using G = BiddingMaterialsItem;
using J = BiddingMachineItem;
using H = ConcreteListItem;
using M = MaterialPriceItem;
using X = MachineryListItem;
using U = UnitPriceItem;
using Y = LaborRow;
using K = CompositionRow;

// Each member here is an optional, so a missing attribute stays distinct from an empty one. WOpt
// entries carry 16, while the last three carry 8 | 16 = 24, which marks them read-only as well.
// The string is the name in the file and may differ from the member, as "Guid" and GUID do.
const Field<A> kAttribute[] = {
    WOpt("Code", &A::Code),   WOpt("Name", &A::Name), WOpt("Version", &A::Version),
    WOpt("Basis", &A::Basis), WOpt("Guid", &A::GUID), WOpt("Area", &A::Area),
    ROpt("SerialNumber", &A::SerialNumber), ROpt("SNName", &A::SNName), ROpt("Mode", &A::Mode),
};

const Field<B> kBasicInfor[] = {
    W("OrdCode", &B::OrdCode), W("Name", &B::Name),     W("Unit", &B::Unit),
    W("Content", &B::Content), W("Remark", &B::Remark), W("Variable", &B::Variable),
};

const Field<F> kRateSet[] = {
    W("Code", &F::Code),         W("Name", &F::Name),           W("MeasuresFee", &F::MeasuresFee),
    W("IndirectFee", &F::IndirectFee), W("ProfitFee", &F::ProfitFee), W("TaxesFee", &F::TaxesFee),
    W("Remark", &F::Remark),
};

// Titles carry only a few attributes; everything else a file may put on them is read all the same.
const Field<P> kPricedTitle[] = {
    W("OrdCode", &P::OrdCode),
    W("Code", &P::Code),
    W("Name", &P::Name),
    W("Attr", &P::Attr),
    W("Unit", &P::Unit),
    W("Formulas", &P::Formulas),
    W("Quantity", &P::Quantity),
    W("Total", &P::Total),
    W("Remark", &P::Remark),
    W("Variable", &P::Variable),
    R("Type", &P::Type),
    R("Ratio", &P::Ratio),
    R("Rate", &P::Rate),
    R("EquipmentRate", &P::EquipmentRate),
    R("EquipmentTotal", &P::EquipmentTotal),
    R("RateClass", &P::RateClass),
    R("Labor", &P::Labor),
    R("Machine", &P::Machine),
    R("Material", &P::Material),
    R("Other", &P::Other),
    R("Measures", &P::Measures),
    R("Overhead", &P::Overhead),
    R("Fees", &P::Fees),
    R("Profit", &P::Profit),
    R("LaborReserve", &P::LaborReserve),
    R("Materialreserve", &P::Materialreserve),
    R("Taxes", &P::Taxes),
    R("RatePrivilege", &P::RatePrivilege),
    R("Mainflag", &P::Mainflag),
    R("RateGroup", &P::RateGroup),
    R("DEID", &P::DEID),
    R("TechnicalTerm", &P::TechnicalTerm),
    R("ArchitecturePriceUpper", &P::ArchitecturePriceUpper),
    R("ArchitecturePriceLower", &P::ArchitecturePriceLower),
    R("EquipmentPriceUpper", &P::EquipmentPriceUpper),
    R("EquipmentPriceLower", &P::EquipmentPriceLower),
    R("BRate", &P::BRate),
    R("BEquipmentRate", &P::BEquipmentRate),
};

// Lists the same 38 attributes as the title table, on the same row type, but 30 of them are always
// written here against 10 on titles. The control-price switch picks the rest: on, BRate and
// BEquipmentRate are added, giving 32; off, the four price limits are added, giving 34. RateClass
// and DEID stay read-only. An attribute added for both kinds of row needs an entry in both tables.
const Field<P> kPricedItem[] = {
    W("OrdCode", &P::OrdCode),
    W("Code", &P::Code),
    W("Name", &P::Name),
    W("Type", &P::Type),
    W("Attr", &P::Attr),
    W("Unit", &P::Unit),
    W("Ratio", &P::Ratio),
    W("Formulas", &P::Formulas),
    W("Quantity", &P::Quantity),
    W("Rate", &P::Rate),
    W("Total", &P::Total),
    W("EquipmentRate", &P::EquipmentRate),
    W("EquipmentTotal", &P::EquipmentTotal),
    W("Labor", &P::Labor),
    W("Machine", &P::Machine),
    W("Material", &P::Material),
    W("Other", &P::Other),
    W("Measures", &P::Measures),
    W("Overhead", &P::Overhead),
    W("Fees", &P::Fees),
    W("Profit", &P::Profit),
    W("LaborReserve", &P::LaborReserve),
    W("Materialreserve", &P::Materialreserve),
    W("Taxes", &P::Taxes),
    W("RatePrivilege", &P::RatePrivilege),
    W("Remark", &P::Remark),
    W("Variable", &P::Variable),
    W("Mainflag", &P::Mainflag),
    W("RateGroup", &P::RateGroup),
    W("TechnicalTerm", &P::TechnicalTerm),
    Use_("BRate", &P::BRate, kWriteControl),
    Use_("BEquipmentRate", &P::BEquipmentRate, kWriteControl),
    Use_("ArchitecturePriceUpper", &P::ArchitecturePriceUpper, kWriteLimits),
    Use_("ArchitecturePriceLower", &P::ArchitecturePriceLower, kWriteLimits),
    Use_("EquipmentPriceLower", &P::EquipmentPriceLower, kWriteLimits),
    Use_("EquipmentPriceUpper", &P::EquipmentPriceUpper, kWriteLimits),
    R("RateClass", &P::RateClass),
    R("DEID", &P::DEID),
};

// The three LevelRow tables share one struct but list different members. A member left out of a
// table is neither read nor written through it, so Code and Spe stay untouched here. Level is
// optional and comes last, written only when the row has one.
const Field<L> kOtherProject[] = {
    W("OrdCode", &L::OrdCode), W("Name", &L::Name),     W("Unit", &L::Unit),         W("Quantity", &L::Quantity),
    W("Price", &L::Price),     W("Total", &L::Total),   W("Remark", &L::Remark),     W("Variable", &L::Variable),
    WOpt("Level", &L::Level),
};

// Adds Code and Spe to the attributes of the other-project table; the rest are the same.
const Field<L> kSporadicWork[] = {
    W("OrdCode", &L::OrdCode), W("Code", &L::Code),   W("Name", &L::Name),     W("Spe", &L::Spe),
    W("Unit", &L::Unit),       W("Quantity", &L::Quantity), W("Price", &L::Price), W("Total", &L::Total),
    W("Remark", &L::Remark),   W("Variable", &L::Variable), WOpt("Level", &L::Level),
};

// Has no Quantity or Price, only the Total, so a file that puts either of them on a cost row has
// it ignored by this table.
const Field<L> kCost[] = {
    W("OrdCode", &L::OrdCode), W("Name", &L::Name),         W("Unit", &L::Unit),  W("Total", &L::Total),
    W("Remark", &L::Remark),   W("Variable", &L::Variable), WOpt("Level", &L::Level),
};

const Field<Z> kPrimaryMaterial[] = {
    W("OrdCode", &Z::OrdCode), W("Code", &Z::Code),   W("Name", &Z::Name),
    W("Spe", &Z::Spe),         W("Unit", &Z::Unit),   W("Quantity", &Z::Quantity),
    W("Price", &Z::Price),     W("LimitedPrice", &Z::LimitedPrice), W("MaterialsBC", &Z::MaterialsBC),
    W("TC", &Z::TC),           W("Remark", &Z::Remark),
};

// The first eleven entries match the primary-material table in name and order, followed by
// ResourceType and ResourceMark. The row types differ, and a member pointer belongs to one type,
// so the list cannot be shared.
const Field<C> kResourceSum[] = {
    W("OrdCode", &C::OrdCode), W("Code", &C::Code),   W("Name", &C::Name),
    W("Spe", &C::Spe),         W("Unit", &C::Unit),   W("Quantity", &C::Quantity),
    W("Price", &C::Price),     W("LimitedPrice", &C::LimitedPrice), W("MaterialsBC", &C::MaterialsBC),
    W("TC", &C::TC),           W("Remark", &C::Remark), W("ResourceType", &C::ResourceType),
    W("ResourceMark", &C::ResourceMark),
};

// SupplyCondition is written, while SupplyConditions is only read and fills a member of its own.
// Code that uses a row read from a file has to consider both members, and likewise Price beside
// SupplyPrice and YSPrice.
const Field<G> kBiddingMaterial[] = {
    W("OrdCode", &G::OrdCode), W("Code", &G::Code),         W("Name", &G::Name),
    W("Spe", &G::Spe),         W("Unit", &G::Unit),         W("Quantity", &G::Quantity),
    W("SupplyPrice", &G::SupplyPrice), W("YSPrice", &G::YSPrice), W("SupplyCondition", &G::SupplyCondition),
    W("TC", &G::TC),           W("Remark", &G::Remark),     R("Price", &G::Price),
    R("SupplyConditions", &G::SupplyConditions),
};

const Field<J> kBiddingMachine[] = {
    W("OrdCode", &J::OrdCode), W("Code", &J::Code),   W("Name", &J::Name),
    W("Spe", &J::Spe),         W("Unit", &J::Unit),   W("Quantity", &J::Quantity),
    W("Price", &J::Price),     W("LimitedPrice", &J::LimitedPrice), W("Remark", &J::Remark),
};

// Each of the six ingredients, Cement to Additive, has a plain attribute that is written and a
// matching Total that is read-only. The two fill separate members, so reading one never overwrites
// the other.
const Field<H> kConcreteList[] = {
    W("OrdCode", &H::OrdCode),
    W("Code", &H::Code),
    W("ConcreteStrength", &H::ConcreteStrength),
    W("CementStrength", &H::CementStrength),
    W("Grading", &H::Grading),
    W("WaterCementRatio", &H::WaterCementRatio),
    W("Cement", &H::Cement),
    W("Sand", &H::Sand),
    W("Pebble", &H::Pebble),
    W("Water", &H::Water),
    W("Admixture", &H::Admixture),
    W("Additive", &H::Additive),
    W("Price", &H::Price),
    W("ConcreteBC", &H::ConcreteBC),
    W("Remark", &H::Remark),
    R("CementTotal", &H::CementTotal),
    R("SandTotal", &H::SandTotal),
    R("PebbleTotal", &H::PebbleTotal),
    R("WaterTotal", &H::WaterTotal),
    R("AdmixtureTotal", &H::AdmixtureTotal),
    R("AdditiveTotal", &H::AdditiveTotal),
};

// Read-only throughout, so these rows matter to the reader unless the writer is asked for
// read-only attributes.
const Field<M> kConcreteMaterial[] = {
    R("Code", &M::Code), R("Unit", &M::Unit), R("LimitedPrice", &M::LimitedPrice), R("MaterialsBC", &M::MaterialsBC),
};

// Uses the same row type as the concrete materials but leaves out MaterialsBC, which therefore
// keeps its initial value on machinery materials.
const Field<M> kMachineryMaterial[] = {
    R("Code", &M::Code), R("Unit", &M::Unit), R("LimitedPrice", &M::LimitedPrice),
};

// The eight attributes from Labour to Firewood without the two cost sums pair with the eight
// read-only Total entries at the end, for example Diesel with DieselTotal. Total itself is written
// and belongs to the whole row.
const Field<X> kMachineryList[] = {
    W("OrdCode", &X::OrdCode),
    W("Code", &X::Code),
    W("Name", &X::Name),
    W("Spe", &X::Spe),
    W("FirstKindCost", &X::FirstKindCost),
    W("Labour", &X::Labour),
    W("Gasoline", &X::Gasoline),
    W("Diesel", &X::Diesel),
    W("Electricity", &X::Electricity),
    W("Wind", &X::Wind),
    W("Water", &X::Water),
    W("Coal", &X::Coal),
    W("Firewood", &X::Firewood),
    W("SecondKindCost", &X::SecondKindCost),
    W("Total", &X::Total),
    W("MachineBC", &X::MachineBC),
    W("Remark", &X::Remark),
    R("Depreciation", &X::Depreciation),
    R("Service", &X::Service),
    R("Installation", &X::Installation),
    R("Mark", &X::Mark),
    R("LabourTotal", &X::LabourTotal),
    R("GasolineTotal", &X::GasolineTotal),
    R("DieselTotal", &X::DieselTotal),
    R("ElectricityTotal", &X::ElectricityTotal),
    R("WindTotal", &X::WindTotal),
    R("WaterTotal", &X::WaterTotal),
    R("CoalTotal", &X::CoalTotal),
    R("FirewoodTotal", &X::FirewoodTotal),
};

// Fomulas is the spelling written to the file; Formulas is accepted on reading into a second
// member. Both strings are part of the format, so changing either changes which files are
// understood.
const Field<U> kEnergyPrice[] = {
    W("Code", &U::Code),   W("Name", &U::Name),     W("Unit", &U::Unit),         W("Fomulas", &U::Fomulas),
    W("Total", &U::Total), W("Remark", &U::Remark), R("Formulas", &U::Formulas),
};

const Field<U> kBallastPrice[] = {
    W("Code", &U::Code),   W("Name", &U::Name),   W("Unit", &U::Unit),     W("Fomulas", &U::Fomulas),
    W("Price", &U::Price), W("Ratio", &U::Ratio), W("Total", &U::Total),   W("Remark", &U::Remark),
    R("Formulas", &U::Formulas),
};

// Shares UnitPriceItem with the two tables above but has no Unit, Total or Remark, so those
// members are not filled from a ballast list row.
const Field<U> kBallastList[] = {
    W("Code", &U::Code), W("Name", &U::Name), W("Fomulas", &U::Fomulas), W("Price", &U::Price),
    R("Formulas", &U::Formulas),
};

// Nothing here is written by default. The row has room for two sets of names, dq and dj beside the
// longer ones, each with its own member, so whichever set a file uses is kept as it was read.
const Field<Y> kLabor[] = {
    R("dq", &Y::dq), R("dj", &Y::dj), R("OrdCode", &Y::OrdCode), R("Name", &Y::Name), R("Formulas", &Y::Formulas),
    R("Total", &Y::Total),
};

// LimitedPrice is the one optional member, which lets a resource without the attribute be told
// from one where it is empty. The other three cannot show that difference.
const Field<K> kCompositionResource[] = {
    R("Code", &K::Code), R("Quantity", &K::Quantity), ROpt("LimitedPrice", &K::LimitedPrice), R("Remark", &K::Remark),
};

const Field<K> kCompositionRate[] = {
    R("OrdCode", &K::OrdCode), R("Name", &K::Name),     R("Unit", &K::Unit),       R("Rate", &K::Rate),
    R("Total", &K::Total),     R("Remark", &K::Remark), R("Formula", &K::Formula), R("FeeID", &K::FeeID),
};

// PricedSectionNames indexes this array by the value of PricedSectionId, so the rows must stay in
// the order of that enum. A row too few would still compile and leave null names. The names have
// no common stem to build them from, as ConstrucTitle and ConstructNorm show, so each is spelled
// out in full.
const PricedNames kPricedNames[kPricedSectionCount] = {
    {"ConstrucTable", "ConstrucTitle", "ConstructNorm", "ConstructList", "JZBF"},
    {"ElectromechanicaTable", "ElectromechanicalTitle", "ElectromechanicalNorm", "ElectromechanicalList", "JDBF"},
    {"MetalTable", "MetalTitle", "MetalNorm", "MetalList", "JSBF"},
    {"MeasureProjectTable", "MeasureProjectTitle", "MeasureProjectNorm", "MeasureProjectList", "LSBF"},
};

} // namespace

// The span takes its length from the array, so a new table entry reaches the callers with no
// change here.
std::span<const Field<AttributeItem>> AttributeFields() { return kAttribute; }
std::span<const Field<BasicInforItem>> BasicInforFields() { return kBasicInfor; }
std::span<const Field<RateSetBBItem>> RateSetFields() { return kRateSet; }
// Titles and items have the same return type, so the compiler will not notice if the two are
// swapped. The effect would show only in which attributes get written.
std::span<const Field<PricedRow>> PricedTitleFields() { return kPricedTitle; }
std::span<const Field<PricedRow>> PricedItemFields() { return kPricedItem; }
std::span<const Field<LevelRow>> OtherProjectFields() { return kOtherProject; }
std::span<const Field<LevelRow>> SporadicWorkFields() { return kSporadicWork; }
std::span<const Field<LevelRow>> CostFields() { return kCost; }
std::span<const Field<PrimaryMaterialsItem>> PrimaryMaterialFields() { return kPrimaryMaterial; }
std::span<const Field<ResourceSumItem>> ResourceSumFields() { return kResourceSum; }
std::span<const Field<BiddingMaterialsItem>> BiddingMaterialFields() { return kBiddingMaterial; }
std::span<const Field<BiddingMachineItem>> BiddingMachineFields() { return kBiddingMachine; }
std::span<const Field<ConcreteListItem>> ConcreteListFields() { return kConcreteList; }
std::span<const Field<MaterialPriceItem>> ConcreteMaterialFields() { return kConcreteMaterial; }
std::span<const Field<MaterialPriceItem>> MachineryMaterialFields() { return kMachineryMaterial; }
std::span<const Field<MachineryListItem>> MachineryListFields() { return kMachineryList; }
std::span<const Field<UnitPriceItem>> EnergyPriceFields() { return kEnergyPrice; }
std::span<const Field<UnitPriceItem>> BallastPriceFields() { return kBallastPrice; }
std::span<const Field<UnitPriceItem>> BallastListFields() { return kBallastList; }
std::span<const Field<LaborRow>> LaborFields() { return kLabor; }
std::span<const Field<CompositionRow>> CompositionResourceFields() { return kCompositionResource; }
std::span<const Field<CompositionRow>> CompositionRateFields() { return kCompositionRate; }

// The index is not checked: id must be a real section, from 0 to kPricedSectionCount - 1. The
// reference points into static data and can be kept.
const PricedNames& PricedSectionNames(PricedSectionId id) { return kPricedNames[static_cast<int>(id)]; }

} // namespace ruvo::interface_fields
