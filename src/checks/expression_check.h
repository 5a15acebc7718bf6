#pragma once
// Expression rules: the rule's Expression holds two formulas joined by "=", over the variables of the
// calculation. When the two sides differ by more than 0.5 the rule records a finding on the row of the
// first variable met and, for the variables that name a stored amount, writes the right-hand value into
// that row of the working copy.

#include "check_base.h"

namespace ruvo {

class TCheckFactory;

class TExpression : public TCheckBase {
public:
    using TCheckBase::TCheckBase;

    // `database` is the working copy that was calculated; a value is only ever written into a row of it.
    void Check(TRVDataBase* database, const ProgressCallback& progress) override;

    // The largest difference between the two sides that passes.
    static constexpr double Tolerance = 0.5;
};

// Registers "Expression1" … "Expression100" to TExpression, in that order.
void RegisterExpressionChecks(TCheckFactory& factory);

} // namespace ruvo
