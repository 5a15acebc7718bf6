#pragma once
// Small text conversions that rule files and checks share. Blanks are trimmed with TrimBlanks of the
// calculator manager, the one trimming of names and codes throughout calculation and checks.

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace ruvo {

// A decimal number with optional sign, point and exponent, surrounded by blanks at most; nothing for
// any other text (hexadecimal, "inf", "nan", thousands separators, an empty text).
std::optional<double> DecimalNumber(const QString& text);
// The same over stored GBK bytes; a number is plain ASCII there.
std::optional<double> DecimalNumber(QByteArrayView text);

// The rule files' Boolean: a number is true unless it is 0, else the words True and False in any letter
// case; nothing when the text is neither.
std::optional<bool> TextToBool(const QString& text);

} // namespace ruvo
