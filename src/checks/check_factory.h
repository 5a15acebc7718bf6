#pragma once
// The registry of check types: type key → a maker of the check class. Keys are matched exactly (letter
// case and blanks count) and the first registration of a key wins, so a later registration under a
// taken key never replaces a check.
//
// The standard registrations are one explicit list (RegisterStandardChecks): each check family adds
// its registration function there, in the order in which it must be registered. Nothing registers
// from static initialisers, which a static library would drop.

#include "check_base.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ruvo {

// Makes a check for a rule of a run; what a class reference is to a registration.
using TCheckClass = std::function<std::unique_ptr<TCheckBase>(const TCheckConfigItem& rule, const TCheckContext&)>;

template <typename T> TCheckClass CheckClassOf() {
    return [](const TCheckConfigItem& rule, const TCheckContext& context) -> std::unique_ptr<TCheckBase> {
        return std::make_unique<T>(rule, context);
    };
}

class TCheckFactory {
public:
    struct TPair {
        QString name;
        TCheckClass checkClass;
    };

    // Appends a registration; the same name may be registered more than once.
    void RegisterCheck(const QString& name, TCheckClass checkClass);
    template <typename T> void RegisterCheck(const QString& name) { RegisterCheck(name, CheckClassOf<T>()); }

    // A new check of the class first registered under exactly `type`. Throws Error
    // "CheckType [type] not exist." when no registration matches.
    std::unique_ptr<TCheckBase> CreateCheck(const QString& type, const TCheckConfigItem& rule,
                                            const TCheckContext& context) const;
    bool Has(const QString& type) const;
    const std::vector<TPair>& Pairs() const { return pairs_; }

private:
    std::vector<TPair> pairs_;
};

// The registrations of the program, in order: the built-in catalogue first, then the expression rules
// (which therefore never take a key that the catalogue holds).
void RegisterStandardChecks(TCheckFactory& factory);

// The process-wide factory, filled by RegisterStandardChecks on first use.
TCheckFactory& CheckFactory();

} // namespace ruvo
