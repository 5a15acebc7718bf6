#include "expression_parser.h"

#include "calculator_manager.h"
#include "gbk_codec.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace ruvo {
namespace {

// An arithmetic fault ends the evaluation; SetExpression reports it as false.
struct ArithmeticFault {};

double Checked(long double v) {
    const double d = static_cast<double>(v);
    if (!std::isfinite(d))
        throw ArithmeticFault{};
    return d;
}

// Whole exponents by square-and-multiply in extended precision, negative ones by the reciprocal.
double IntPower(double base, std::int64_t exponent) {
    std::uint64_t n = exponent < 0 ? static_cast<std::uint64_t>(-exponent) : static_cast<std::uint64_t>(exponent);
    long double result = 1, x = base;
    while (n != 0) {
        if (n & 1)
            result *= x;
        n >>= 1;
        if (n != 0)
            x *= x;
        if (std::isinf(result) || std::isinf(x))
            throw ArithmeticFault{};
    }
    if (exponent < 0) {
        if (result == 0)
            throw ArithmeticFault{}; // zero divide
        result = 1 / result;
    }
    return Checked(result);
}

double Power(double base, double exponent) {
    if (exponent == 0)
        return 1;
    if (base == 0 && exponent > 0)
        return 0;
    if (std::trunc(exponent) == exponent && std::fabs(exponent) <= INT32_MAX)
        return IntPower(base, static_cast<std::int64_t>(exponent));
    if (base <= 0)
        throw ArithmeticFault{}; // logarithm of zero or of a negative number
    return Checked(std::exp(static_cast<long double>(exponent) * std::log(static_cast<long double>(base))));
}

// The longest prefix that reads as a decimal number (digits with at most one point); no digits at
// all read as 0. A number beyond the range of a double is an overflow; one too small for it is 0.
double ParseNumberPrefix(const std::string& text) {
    std::size_t end = text.find('.');
    if (end != std::string::npos)
        end = text.find('.', end + 1);
    std::string_view prefix(text.data(), end == std::string::npos ? text.size() : end);
    const std::size_t point = prefix.find('.');
    const bool hasDigits = prefix.size() > (point == std::string_view::npos ? 0u : 1u);
    if (!hasDigits)
        return 0;
    if (prefix.back() == '.')
        prefix.remove_suffix(1);
    double v = 0;
    const auto [ptr, ec] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), v, std::chars_format::fixed);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        const std::string_view integral = prefix.substr(0, std::min(point, prefix.size()));
        if (integral.find_first_not_of('0') != std::string_view::npos)
            throw ArithmeticFault{};
        return 0;
    }
    return ec == std::errc() ? v : 0;
}

// FloatText writes numbers of more than 15 integer digits or below 0.00001 in scientific notation,
// which the grammar cannot read (1.5E-6 would read as 1.5). Such a value text is put into the
// expression as plain digits, so that a rounding residue such as 1.13686837721616E-13 counts as
// the tiny number it is. Any other text goes in as it stands.
QByteArray PlainValueText(const QByteArray& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const bool negative = i < n && text[i] == '-';
    if (negative)
        ++i;
    const auto digit = [&](qsizetype k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    if (!digit(i))
        return text;
    QByteArray digits(1, text[i++]);
    if (i < n && text[i] == '.') {
        ++i;
        if (!digit(i))
            return text;
        while (digit(i))
            digits += text[i++];
    }
    if (i >= n || text[i] != 'E')
        return text;
    ++i;
    const bool negativeExponent = i < n && text[i] == '-';
    if (negativeExponent)
        ++i;
    if (!digit(i) || n - i > 3)
        return text; // no exponent, or one far beyond the range of a double
    int exponent = 0;
    while (digit(i))
        exponent = exponent * 10 + (text[i++] - '0');
    if (negativeExponent)
        exponent = -exponent;

    QByteArray out;
    if (negative)
        out += '-';
    if (exponent < 0) {
        out += "0.";
        out += QByteArray(-exponent - 1, '0');
        out += digits;
    } else if (digits.size() <= exponent + 1) {
        out += digits;
        out += QByteArray(exponent + 1 - digits.size(), '0');
    } else {
        out += digits.left(exponent + 1);
        out += '.';
        out += digits.mid(exponent + 1);
    }
    return out;
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Recursive descent over the substituted text, computing as it reads. The tab is the end marker:
// reading past the end yields it, and a tab in the text ends the expression as well.
class Evaluator {
public:
    explicit Evaluator(QByteArrayView text) : text_(text) {}

    double Run() { return Expr(); }

private:
    char NextChar() {
        do {
            ch_ = pos_ < text_.size() ? text_[pos_++] : '\t';
        } while (ch_ == ' ');
        return ch_;
    }

    double Expr() {
        double v = Term();
        while (ch_ == '+' || ch_ == '-') {
            if (ch_ == '+') {
                const double t = Term();
                v = Checked(static_cast<long double>(t) + v);
            } else {
                const double t = Term();
                v = Checked(static_cast<long double>(v) - t);
            }
        }
        return v;
    }

    double Term() {
        double v = Factor();
        while (ch_ == '*' || ch_ == '/') {
            if (ch_ == '*') {
                const double f = Factor();
                v = Checked(static_cast<long double>(f) * v);
            } else {
                const double d = Factor();
                v = d == 0 ? 0 : Checked(static_cast<long double>(v) / d);
            }
        }
        return v;
    }

    double Factor() {
        if (++depth_ > TExpressionParser::MaxNesting)
            throw ArithmeticFault{};
        NextChar();
        double v = 0;
        if (ch_ == '(') {
            v = Expr();
            NextChar(); // taken to be the closing parenthesis, whatever it is
        } else if (IsNumberChar(ch_)) {
            std::string number;
            while (IsNumberChar(ch_)) {
                number += ch_;
                NextChar();
            }
            v = ParseNumberPrefix(number);
        }
        if (ch_ == '^') {
            const double exponent = Factor();
            v = Power(v, exponent);
        }
        if (ch_ == '{') {
            // A lead byte takes its trail byte along untested, so a character whose second byte
            // is "}" does not end the comment.
            for (;;) {
                NextChar();
                if (ch_ == '}' || ch_ == '\t')
                    break;
                if (static_cast<unsigned char>(ch_) >= 128)
                    NextChar();
            }
            NextChar();
        }
        --depth_;
        return v;
    }

    QByteArrayView text_;
    qsizetype pos_ = 0;
    char ch_ = '\t';
    int depth_ = 0;
};

} // namespace

TExpressionParser::TExpressionParser() : manager_(CalculatorMgr()) {}

TExpressionParser::TExpressionParser(const ICalculatorManger& manager) : manager_(manager) {}

QByteArray TExpressionParser::SubstituteVariables(QStringView text) {
    const QByteArray bytes = gbk::Encode(text.toString().toUpper());
    QByteArray out, name;
    out.reserve(bytes.size());
    bool inside = false;
    for (const char c : bytes) {
        if (c == '[') {
            inside = true;
        } else if (c == ']') {
            if (const TVariable* v = manager_.FindVariable(gbk::Decode(name))) {
                out += PlainValueText(gbk::Encode(v->Value));
                if (firstVariable_.IsEmpty())
                    firstVariable_ = *v;
            } else {
                out += '0';
            }
            inside = false;
            name.clear();
        } else if (!inside) {
            if (c != '\0')
                out += c;
            name.clear();
        } else {
            name += c;
        }
    }
    return out;
}

bool TExpressionParser::SetExpression(QStringView text) {
    text_ = SubstituteVariables(text);
    try {
        value_ = Evaluator(text_).Run();
        return true;
    } catch (const ArithmeticFault&) {
        return false;
    }
}

double TExpressionParser::Value() const {
    constexpr double Largest = 99999999999999.9;
    return value_ - Largest > Largest * 1e-16 ? 0 : value_;
}

} // namespace ruvo
