#pragma once
// Evaluates the arithmetic of rule expressions and of fee bases: numbers, + - * /, right-associative
// ^, parentheses, {comments} after an operand and [NAME] references to calculation variables. The
// language never reports a syntax error: unknown characters count as 0 and end the term, a missing
// closing parenthesis goes unnoticed, division by zero gives 0. Only arithmetic faults (overflow, a
// power of zero to a negative exponent, a fractional power of a negative number) fail an evaluation.

#include "variable.h"

#include <QByteArray>
#include <QString>

namespace ruvo {

class ICalculatorManger;

class TExpressionParser {
public:
    // Names are looked up in the process-wide calculator manager.
    TExpressionParser();
    explicit TExpressionParser(const ICalculatorManger& manager);

    // Substitutes the variables, evaluates the result and stores its value. False when the
    // evaluation met an arithmetic fault; the stored value is then left as it was.
    bool SetExpression(QStringView text);
    // The stored value; a value above 99999999999999.9 reads as 0.
    double Value() const;
    // A copy of the first variable met by the substitution; empty when none was found. Filled only
    // while still empty, so one parser serves one expression.
    const TVariable& FirstVariable() const { return firstVariable_; }
    // The GBK text of the last expression after substitution.
    const QByteArray& ExpressionText() const { return text_; }

    // Upper-cases `text` and replaces every [NAME] by the value text of the variable NAME, or by 0.
    // The walk goes byte by byte over the GBK text. A value text in scientific notation goes in as
    // plain digits (1.5E-6 as 0.0000015), since numbers in the grammar have no exponent.
    QByteArray SubstituteVariables(QStringView text);

    // Deeper nesting of parentheses and powers than this fails the evaluation like a fault, so that
    // no rule text can exhaust the stack.
    static constexpr int MaxNesting = 256;

private:
    const ICalculatorManger& manager_;
    QByteArray text_;
    double value_ = 0;
    TVariable firstVariable_;
};

} // namespace ruvo
