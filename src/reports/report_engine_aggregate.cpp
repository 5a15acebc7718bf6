/*
 * Accumulates one aggregate over the rows of a band, keeping the sum as a scaled 128-bit integer
 * for as long as it fits. Add turns a value into sign, whole digits and fraction digits, and
 * AddDecimal aligns these with the running scale and adds them. A plain double sum runs alongside
 * from the first value, so when the integer runs out of room SumText can switch to it without
 * losing earlier rows. Value derives SUM and AVG from SumText, while MIN, MAX and COUNT come from
 * their own fields.
 */
#include "report_engine_aggregate.h"

#include "error.h"

#include <charconv>
#include <cmath>
#include <string>

namespace ruvo {

namespace {

// Decimals kept per value: far below any amount or quantity a form prints.
constexpr int kMaxScale = 18;
// The mantissa stays below 10^37; beyond that the sum goes on in double.
constexpr __int128 kLimit = static_cast<__int128>(1000000000000000000LL) * static_cast<__int128>(10000000000000000000ULL);

__int128 Pow10(int n) {
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Multiplies only if the result stays within kLimit, testing by division so that the check itself
// cannot overflow. On failure `out` is untouched, which matters because callers pass the same
// variable as `a` and `out`. The factor must not be negative.
bool MulOk(__int128 a, __int128 factor, __int128& out) {
    const __int128 abs = a < 0 ? -a : a;
    if (factor != 0 && abs > kLimit / factor)
        return false;
    out = a * factor;
    return true;
}

} // namespace

bool IsReportAggregateFunction(QStringView name) {
    for (const char* f : {"SUM", "AVG", "MIN", "MAX", "COUNT"})
        if (name.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Upper case is required because Value compares the name exactly.
TReportAggregate::TReportAggregate(QString function) : function_(std::move(function).toUpper()) {}

void TReportAggregate::Reset() {
    mantissa_ = 0;
    scale_ = 0;
    exact_ = true;
    doubleSum_ = 0;
    rows_ = 0;
    values_ = 0;
    min_ = max_ = 0;
}

void TReportAggregate::AddDecimal(bool negative, const QString& intDigits, const QString& fracDigits, double asDouble) {
    ++rows_;
    // Testing values_ rather than rows_ keeps leading empty rows from leaving 0 as the minimum or
    // maximum.
    if (values_ == 0 || asDouble < min_)
        min_ = asDouble;
    if (values_ == 0 || asDouble > max_)
        max_ = asDouble;
    ++values_;
    doubleSum_ += asDouble;
    if (!exact_)
        return;
    QString frac = fracDigits;
    if (frac.size() > kMaxScale)
        frac.truncate(kMaxScale);
    // Trailing zeros would only raise the scale and use up room: "1.500" is added as 15 at scale
    // 1.
    while (frac.endsWith(u'0'))
        frac.chop(1);
    const int scale = int(frac.size());
    const QString digits = intDigits + frac;
    // At most 36 digits keep v below 10^36, so the loop below cannot overflow.
    if (digits.size() > 36) {
        exact_ = false;
        return;
    }
    __int128 v = 0;
    for (QChar c : digits)
        v = v * 10 + (c.unicode() - u'0');
    if (negative)
        v = -v;
    // Bring both to the finer scale, then add.
    if (scale > scale_) {
        // Adding 0.25 to 1.5: the mantissa 15 at scale 1 becomes 150 at scale 2, and 150 + 25 =
        // 175 reads as 1.75.
        if (!MulOk(mantissa_, Pow10(scale - scale_), mantissa_)) {
            exact_ = false;
            return;
        }
        scale_ = scale;
    } else if (scale < scale_ && !MulOk(v, Pow10(scale_ - scale), v)) {
        exact_ = false;
        return;
    }
    // Both operands are within 10^37, so the sum fits in 128 bits and can be checked after the
    // addition.
    const __int128 sum = mantissa_ + v;
    if (sum > kLimit || sum < -kLimit) {
        exact_ = false;
        return;
    }
    mantissa_ = sum;
}

// Unusable values throw before any counter or sum changes, so a caught Error leaves the aggregate
// as it was.
void TReportAggregate::Add(const QVariant& value) {
    if (value.isNull()) {
        ++rows_;
        return;
    }
    QString text;
    double d = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        d = value.toDouble();
        if (!std::isfinite(d))
            throw Error(QStringLiteral("汇总的数值无效"));
        // The shortest decimal that reads back as the value: the figure the user entered.
        char buf[512];
        // Fixed notation of a double takes fewer than 350 characters even at the extremes, so the
        // buffer suffices.
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        text = QString::fromLatin1(buf, int(r.ptr - buf));
        break;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        text = value.toString();
        d = value.toDouble();
        break;
    case QMetaType::Bool:
        d = value.toBool() ? 1 : 0;
        text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    default: {
        text = value.toString().trimmed();
        if (text.isEmpty()) {
            ++rows_;
            return;
        }
        bool ok = false;
        d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            throw Error(QStringLiteral("“%1”不是数字，无法汇总").arg(text));
        break;
    }
    }
    // Plain decimal text: sign, digits, point, digits. Anything else (an exponent) goes by its double.
    bool negative = false;
    QString t = text;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(u'.');
    QString whole = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    const auto allDigits = [](const QString& s) {
        for (QChar c : s)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    // "1e3" ends up here: it is not plain digits, so its double is written out as "1000" and split
    // again, with the sign taken from the double.
    if ((whole.isEmpty() && frac.isEmpty()) || !allDigits(whole) || !allDigits(frac)) {
        char buf[512];
        const auto r = std::to_chars(buf, buf + sizeof buf, std::abs(d), std::chars_format::fixed);
        const QString fixed = QString::fromLatin1(buf, int(r.ptr - buf));
        negative = d < 0;
        const qsizetype p = fixed.indexOf(u'.');
        whole = p < 0 ? fixed : fixed.left(p);
        frac = p < 0 ? QString() : fixed.mid(p + 1);
    }
    AddDecimal(negative, whole, frac, d);
}

QString TReportAggregate::SumText() const {
    if (!exact_) {
        char buf[512];
        const auto r = std::to_chars(buf, buf + sizeof buf, doubleSum_, std::chars_format::fixed);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    const bool negative = mantissa_ < 0;
    __int128 v = negative ? -mantissa_ : mantissa_;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(v % 10)));
        v /= 10;
    } while (v > 0);
    // Pads so that a digit remains before the point: mantissa -5 at scale 3 gives "0005", hence
    // "-0.005".
    if (int(digits.size()) <= scale_)
        digits.insert(0, std::size_t(scale_ + 1 - int(digits.size())), '0');
    std::string whole = digits.substr(0, digits.size() - std::size_t(scale_));
    std::string frac = digits.substr(digits.size() - std::size_t(scale_));
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    std::string out = (negative ? "-" : "") + whole;
    if (!frac.empty())
        out += "." + frac;
    if (out == "-0")
        out = "0";
    return QString::fromStdString(out);
}

QVariant TReportAggregate::Value() const {
    if (function_ == u"COUNT")
        return double(rows_);
    if (function_ == u"MIN")
        return values_ ? QVariant(min_) : QVariant();
    if (function_ == u"MAX")
        return values_ ? QVariant(max_) : QVariant();
    const double sum = SumText().toDouble();
    // Rows without a value count in the divisor: 10, null and 20 average to 30 / 3 = 10. With no
    // rows the average is 0, not null.
    if (function_ == u"AVG")
        return rows_ ? QVariant(sum / rows_) : QVariant(0.0);
    return sum;
}

} // namespace ruvo
