/*
 * Keeps check makers in registration order and finds one by scanning from the front, so the order
 * in which families register decides who owns a key.
 */
#include "check_factory.h"

#include "check_catalogue.h"
#include "expression_check.h"

namespace ruvo {

// Duplicates are appended, not rejected; a later one stays visible in Pairs() but is never picked
// by CreateCheck.
void TCheckFactory::RegisterCheck(const QString& name, TCheckClass checkClass) {
    pairs_.push_back({name, std::move(checkClass)});
}

std::unique_ptr<TCheckBase> TCheckFactory::CreateCheck(const QString& type, const TCheckConfigItem& rule,
                                                       const TCheckContext& context) const {
    for (const TPair& p : pairs_)
        if (p.name == type)
            return p.checkClass(rule, context);
    throw Error(QStringLiteral("CheckType [%1] not exist.").arg(type));
}

// Uses the same exact comparison as CreateCheck, so true means that CreateCheck will find a maker.
bool TCheckFactory::Has(const QString& type) const {
    for (const TPair& p : pairs_)
        if (p.name == type)
            return true;
    return false;
}

void RegisterStandardChecks(TCheckFactory& factory) {
    // Each family in the order it must be registered. The built-in catalogue goes first, so that its
    // "Expression22" keeps that key.
    using Registration = void (*)(TCheckFactory&);
    static constexpr Registration families[] = {
        RegisterCatalogueChecks,
        RegisterExpressionChecks,
    };
    for (Registration r : families)
        r(factory);
}

TCheckFactory& CheckFactory() {
    // Filled before the static is initialised, so no caller sees a partial registry. A
    // registration function must not call CheckFactory() itself, as that would re-enter this
    // initialisation.
    static TCheckFactory factory = [] {
        TCheckFactory f;
        RegisterStandardChecks(f);
        return f;
    }();
    return factory;
}

} // namespace ruvo
