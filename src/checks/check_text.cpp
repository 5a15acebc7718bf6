#include "check_text.h"

#include "calculator_manager.h"

#include <QRegularExpression>

namespace ruvo {

std::optional<double> DecimalNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
    const QString t = TrimBlanks(text).toString();
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Out of range ("1e999") reads as no number rather than as infinity.
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<bool> TextToBool(const QString& text) {
    if (const auto v = DecimalNumber(text))
        return *v != 0;
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

} // namespace ruvo
