/*
 * Writes a double as text from its decimal digits and exponent, which std::to_chars supplies
 * already rounded. NaN, the infinities and zero return early with fixed texts. For the rest the
 * mantissa digits are collected without their point and trailing zeros, and the exponent alone
 * decides where the point goes or whether an E form is written.
 */
#include "float_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace ruvo {

QString FloatText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0"); // also -0, which is not a negative number

    // Rounded to 15 significant digits first: the rounded number decides the notation, so that
    // 999999999999999.9 becomes 1E15 and not a sixteen-digit integer.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    if (ec != std::errc())
        return QStringLiteral("0");
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    int exponent = 0; // value = d.ddd × 10^exponent
    // std::from_chars accepts a minus sign but rejects a leading plus, so "e+03" is read from its
    // first 0 and "e-07" from the minus.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (value < 0)
        out += '-';
    if (exponent >= -5 && exponent <= 14) {
        // 1.2e-04 leaves the digits 12 and the exponent -4, so three zeros follow "0." and the
        // text is 0.00012.
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            // Exponent 3 means four digits before the point: 12345 becomes 1234.5, while 1500,
            // trimmed to 15, gets its two zeros back.
            const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= intDigits) {
                out += digits;
                out.append(intDigits - digits.size(), '0');
            } else {
                out.append(digits, 0, intDigits);
                out += '.';
                out.append(digits, intDigits, std::string::npos);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace ruvo
