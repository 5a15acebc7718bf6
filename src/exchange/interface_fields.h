#pragma once
// The attributes of every element of the interface format, in the order in which the writer writes
// them, with the side that uses each. One table per element kind serves the reader (which reads every
// attribute listed, by name without regard to case) and the writer.

#include "interface_model.h"

#include <QString>

#include <optional>
#include <span>

namespace ruvo::interface_fields {

enum Use : unsigned {
    kWrite = 1,         // the writer always writes it, empty or not
    kWriteLimits = 2,   // written unless the control-price switch is on
    kWriteControl = 4,  // written only when the control-price switch is on
    kReadOnly = 8,      // only budget software writes it; the writer adds it when asked to, if it has a value
    kWriteIfPresent = 16 // optional value: written when present
};

template <class T>
struct Field {
    const char* name;
    QString T::*text = nullptr;
    std::optional<QString> T::*optional = nullptr;
    unsigned use = kWrite;
};

template <class T>
constexpr Field<T> W(const char* n, QString T::*m) {
    return {n, m, nullptr, kWrite};
}
template <class T>
constexpr Field<T> R(const char* n, QString T::*m) {
    return {n, m, nullptr, kReadOnly};
}
template <class T>
constexpr Field<T> WOpt(const char* n, std::optional<QString> T::*m) {
    return {n, nullptr, m, kWriteIfPresent};
}
template <class T>
constexpr Field<T> ROpt(const char* n, std::optional<QString> T::*m) {
    return {n, nullptr, m, kReadOnly | kWriteIfPresent};
}
template <class T>
constexpr Field<T> Use_(const char* n, QString T::*m, unsigned use) {
    return {n, m, nullptr, use};
}

std::span<const Field<AttributeItem>> AttributeFields();
std::span<const Field<BasicInforItem>> BasicInforFields();
std::span<const Field<RateSetBBItem>> RateSetFields();
std::span<const Field<PricedRow>> PricedTitleFields();
std::span<const Field<PricedRow>> PricedItemFields();
std::span<const Field<LevelRow>> OtherProjectFields();
std::span<const Field<LevelRow>> SporadicWorkFields();
std::span<const Field<LevelRow>> CostFields();
std::span<const Field<PrimaryMaterialsItem>> PrimaryMaterialFields();
std::span<const Field<ResourceSumItem>> ResourceSumFields();
std::span<const Field<BiddingMaterialsItem>> BiddingMaterialFields();
std::span<const Field<BiddingMachineItem>> BiddingMachineFields();
std::span<const Field<ConcreteListItem>> ConcreteListFields();
std::span<const Field<MaterialPriceItem>> ConcreteMaterialFields();
std::span<const Field<MaterialPriceItem>> MachineryMaterialFields();
std::span<const Field<MachineryListItem>> MachineryListFields();
std::span<const Field<UnitPriceItem>> EnergyPriceFields(); // wind, water, electricity
std::span<const Field<UnitPriceItem>> BallastPriceFields();
std::span<const Field<UnitPriceItem>> BallastListFields();
std::span<const Field<LaborRow>> LaborFields();
std::span<const Field<CompositionRow>> CompositionResourceFields();
std::span<const Field<CompositionRow>> CompositionRateFields();

// Names of the priced-item sections and of their title, norm and list elements.
struct PricedNames {
    const char* section;
    const char* title;
    const char* norm;
    const char* list;
    const char* rootVariable; // the writer's root title carries this Variable
};
const PricedNames& PricedSectionNames(PricedSectionId id);

} // namespace ruvo::interface_fields
