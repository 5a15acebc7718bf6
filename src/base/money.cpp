/*
 * Turns amounts into printed text. Each double first becomes its shortest decimal digit string,
 * and rounding is then done on those characters, so binary error cannot tip a tie. The plain
 * format and the capital figures share this path: shortestDecimal, roundAt, then toText or
 * capitals. Non-finite values must be stopped before it, and each public function does so in its
 * own way, with an empty text or an exception. Row-kind labels are a separate lookup.
 */
#include "money.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ruvo {
namespace {

// A number as decimal digits: the exact text a user reads, free of binary rounding.
struct Decimal {
    // Sign and magnitude are kept apart, so rounding works on the magnitude and treats negative
    // amounts as mirror images of positive ones.
    bool negative = false;
    std::string intDigits = "0";
    std::string fracDigits;
};

// Brings a number to its one canonical form: "007" and "500" become "7" and "5", and an integer
// part of zeros only, or an empty one, becomes "0". Later code relies on intDigits never being
// empty and on empty fracDigits meaning a whole number.
void normalize(Decimal& d) {
    const auto nz = d.intDigits.find_first_not_of('0');
    d.intDigits = nz == std::string::npos ? std::string("0") : d.intDigits.substr(nz);
    const auto last = d.fracDigits.find_last_not_of('0');
    d.fracDigits = last == std::string::npos ? std::string() : d.fracDigits.substr(0, last + 1);
    if (d.intDigits == "0" && d.fracDigits.empty())
        d.negative = false; // no "-0"
}

// The shortest decimal text that reads back as x, in fixed notation.
Decimal shortestDecimal(double x) {
    // Fixed notation of a double needs at most a few hundred characters, about 309 for the largest
    // integer part and somewhat more for the tiniest fractions, so 512 suffices and the error code
    // is not examined. x must be finite, or the text would hold letters instead of digits.
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    Decimal d;
    if (!s.empty() && s[0] == '-') {
        d.negative = true;
        s.erase(0, 1);
    }
    const auto dot = s.find('.');
    d.intDigits = s.substr(0, dot);
    d.fracDigits = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    normalize(d);
    return d;
}

// Rounds to a multiple of 10^pos; ties go to the even neighbour or away from zero.
Decimal roundAt(const Decimal& d, int pos, bool halfEven) {
    // The point is taken out and remembered as a position. For 2.675 at pos -2, all is "2675",
    // pointPos is 1 and keep is 3: "267" stays, the dropped "5" is a tie and goes up, and 268
    // hundredths become 2.68.
    const std::string all = d.intDigits + d.fracDigits;
    const long long pointPos = static_cast<long long>(d.intDigits.size());
    const long long keep = pointPos - pos; // digits whose place is 10^pos or higher
    // There are no digits beyond the rounding place, so the value is already exact; no zeros are
    // added here.
    if (keep >= static_cast<long long>(all.size()))
        return d;
    Decimal out;
    out.negative = d.negative;
    if (keep < 0) { // the whole value is below a tenth of the unit
        normalize(out);
        return out;
    }
    // kept may be empty when keep is 0: 60 rounded to hundreds keeps nothing, but its first
    // dropped digit 6 still lifts the result to 100. By contrast 6 has keep -1 and has already
    // returned as 0.
    std::string kept = all.substr(0, static_cast<size_t>(keep));
    const char first = all[static_cast<size_t>(keep)];
    const bool restNonZero = all.find_first_not_of('0', static_cast<size_t>(keep) + 1) != std::string::npos;
    const bool lastOdd = !kept.empty() && (kept.back() - '0') % 2 == 1;
    // Digits after the first dropped one matter only when that one is 5: they turn a tie into a
    // value above the half. lastOdd counts only under halfEven.
    const bool up = first > '5' || (first == '5' && (restNonZero || !halfEven || lastOdd));
    if (kept.empty())
        kept = "0";
    if (up) {
        // Carries by hand through trailing nines. 9.995 at hundredths keeps "999", which turns
        // into "000" and then gets a leading 1: "1000" hundredths, that is 10.
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9')
            kept[i--] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i];
    }
    // kept counts units of 10^pos.
    if (pos >= 0) {
        out.intDigits = kept + std::string(static_cast<size_t>(pos), '0');
    } else {
        const size_t fracLen = static_cast<size_t>(-static_cast<long long>(pos));
        if (kept.size() <= fracLen)
            kept.insert(0, fracLen + 1 - kept.size(), '0');
        out.intDigits = kept.substr(0, kept.size() - fracLen);
        out.fracDigits = kept.substr(kept.size() - fracLen);
    }
    normalize(out);
    return out;
}

QString toText(const Decimal& d) {
    std::string s = (d.negative ? "-" : "") + d.intDigits;
    if (!d.fracDigits.empty())
        s += "." + d.fracDigits;
    return QString::fromStdString(s);
}

// Indexed by digit value, by place within a group of four, and by group number. The four group
// units are what limits an amount to sixteen integer digits.
const char16_t* const Digits[] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
const char16_t* const DigitUnits[] = {u"", u"拾", u"佰", u"仟"};
const char16_t* const GroupUnits[] = {u"", u"万", u"亿", u"兆"};

QString capital(char digit) { return QString::fromUtf16(Digits[digit - '0']); }

// The amount rounded to hundredths as the "0.00" text has it; half away from zero.
Decimal hundredths(double x) {
    if (!std::isfinite(x))
        throw std::invalid_argument("金额不是有效的数值");
    // The size is checked after rounding, so a carry that creates a seventeenth digit is refused
    // too.
    Decimal d = roundAt(shortestDecimal(x), -2, false);
    if (d.intDigits.size() > 16)
        throw std::invalid_argument(QStringLiteral("金额%1过大，无法转换为大写").arg(toText(d)).toStdString());
    // Puts back the zeros that normalize dropped ("5" becomes "50"), because capitals reads both
    // fraction digits by index.
    d.fracDigits.resize(2, '0');
    return d;
}

// Expects d as hundredths returns it: at most sixteen integer digits and exactly two fraction
// digits. An amount of zero is settled first, without unit, sign or closing character.
QString capitals(const Decimal& d, bool closeWithZheng) {
    if (d.intDigits == "0" && d.fracDigits == "00")
        return QStringLiteral("零");

    // Reversed so that index 0 is the units digit; groups of four are then built from the right by
    // prepending.
    const std::string rev(d.intDigits.rbegin(), d.intDigits.rend());
    QString result;
    // Starting as true suppresses zeros at the right end: 1050 gives "壹仟零伍拾", with no 零 for its
    // last digit.
    bool zero = true; // carries from group to group, so one 零 stands for a run of zeros
    for (size_t g = 0; g * 4 < rev.size(); ++g) {
        QString group;
        for (size_t i = 0; i < 4 && g * 4 + i < rev.size(); ++i) {
            const char c = rev[g * 4 + i];
            if (c == '0') {
                // A zero in a group's lowest place adds nothing, since the group unit follows it:
                // 205000 reads "贰拾万伍仟".
                if (!zero && i != 0)
                    group.prepend(QStringLiteral("零"));
                zero = true;
            } else {
                group.prepend(capital(c) + QString::fromUtf16(DigitUnits[i]));
                zero = false;
            }
        }
        // An empty group takes no unit, but leaves one 零 when lower digits follow: 100001234 reads
        // "壹亿零壹仟贰佰叁拾肆". In 100000005 the lower group already begins with 零, so none is added.
        if (!group.isEmpty())
            result.prepend(group + QString::fromUtf16(GroupUnits[g]));
        else if (!result.isEmpty() && !result.startsWith(QStringLiteral("零")))
            result.prepend(QStringLiteral("零"));
    }
    // Below one yuan the result is still empty here, so 元 is left out and 0.05 reads just "伍分".
    if (!result.isEmpty())
        result += QStringLiteral("元");
    const char jiao = d.fracDigits[0], fen = d.fracDigits[1];
    if (jiao != '0')
        result += capital(jiao) + QStringLiteral("角");
    if (fen != '0') {
        // A zero 角 between 元 and a 分 figure is read: "肆元零捌分".
        if (jiao == '0' && !result.isEmpty())
            result += QStringLiteral("零");
        result += capital(fen) + QStringLiteral("分");
    }
    if (d.negative)
        result.prepend(QStringLiteral("负"));
    // Decided on the rounded text itself, so that "整" never follows a 分 figure.
    if (closeWithZheng && fen == '0')
        result += QStringLiteral("整");
    return result;
}

} // namespace

QString FormatAmount(int digits, double x) {
    if (!std::isfinite(x))
        return {};
    // toText drops trailing zeros, so the padding below depends on how many fraction digits
    // survive rounding, not on digits.
    const Decimal d = roundAt(shortestDecimal(x), digits, false);
    QString s = toText(d);
    if (d.fracDigits.empty())
        s += QStringLiteral(".00");
    else if (d.fracDigits.size() == 1)
        s += u'0';
    return s;
}

QString MoneyToCapitals(double x) { return capitals(hundredths(x), true); }

QString MoneyTextToCapitals(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    // The C locale keeps the decimal point independent of the user's regional settings. The parser
    // also accepts words such as "inf", hence the extra finiteness test.
    const double x = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(x))
        throw std::invalid_argument(QStringLiteral("“%1”不是有效的金额").arg(text).toStdString());
    return capitals(hundredths(x), false);
}

QString RowKindLabel(const QString& code) {
    bool ok = false;
    const int n = code.toInt(&ok);
    if (!ok)
        return {};
    switch (n) {
    case 1:
        return QStringLiteral("根");
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return QStringLiteral("部");
    case 7:
        return QStringLiteral("暂");
    case 8:
        return QStringLiteral("清");
    case 9:
        return QStringLiteral("清费");
    case 10:
        return QStringLiteral("定");
    case 11:
        return QStringLiteral("定费");
    default:
        return {};
    }
}

} // namespace ruvo
