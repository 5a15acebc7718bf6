#include "check_text.h"

#include "calculator_manager.h"

#include <charconv>
#include <string>
#include <string_view>

namespace ruvo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// [+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)? over the whole text. The checks read a number from
// tens of thousands of fee lines in a run, so this is written out instead of matched as a pattern.
bool IsDecimal(std::string_view t) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && IsDigit(t[i]))
            ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    const std::size_t whole = digits();
    std::size_t fraction = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        fraction = digits();
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == t.size();
}

std::optional<double> ReadDecimal(std::string_view t) {
    if (!IsDecimal(t))
        return std::nullopt;
    if (t.front() == '+')
        t.remove_prefix(1);
    double v = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Out of range ("1e999", "1e-999") reads as no number rather than as infinity or zero.
    if (error != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return v;
}

} // namespace

std::optional<double> DecimalNumber(QByteArrayView text) {
    qsizetype from = 0, to = text.size();
    while (from < to && static_cast<unsigned char>(text[from]) <= ' ')
        ++from;
    while (to > from && static_cast<unsigned char>(text[to - 1]) <= ' ')
        --to;
    return ReadDecimal(std::string_view(text.data() + from, static_cast<std::size_t>(to - from)));
}

std::optional<double> DecimalNumber(const QString& text) {
    const QStringView t = TrimBlanks(text);
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(t.size()));
    for (const QChar c : t) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    return ReadDecimal(ascii);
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
