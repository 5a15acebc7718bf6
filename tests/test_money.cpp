/*
 * Runs tables of amounts through the conversion from numbers to display text and to Chinese
 * capital numerals, comparing whole strings. Both conversions round half away from zero on the
 * decimal value as typed, so 132.825 ends in 83 hundredths in either. They part on values that are
 * not finite: the formatter returns an empty string and the capitals throw. The last table maps
 * row codes to short labels.
 */
#include "money.h"
#include "support.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Readable failure messages.
using namespace Qt::StringLiterals;
using ruvo::FormatAmount;
using ruvo::MoneyTextToCapitals;
using ruvo::MoneyToCapitals;

TEST(Money, FormatAmountRoundsHalfAwayFromZeroOnTheDecimalValue) {
    struct Case {
        // The power of ten to round to: -2 is hundredths, 0 is units, 2 is hundreds. At least two
        // decimals are shown whatever the position, so 0.25 at -1 becomes 0.30.
        int digits;
        double x;
        QString expected;
    };
    const Case cases[] = {
        {-2, 3, u"3.00"_s},
        {-2, 3.1, u"3.10"_s},
        {-2, 0.125, u"0.13"_s},   // exact tie: away from zero (四舍五入)
        {-2, 0.135, u"0.14"_s},
        {-2, 2.675, u"2.68"_s},   // stored slightly below 2.675, rounded as the decimal the user typed
        {-2, 2.665, u"2.67"_s},   // stored below 2.665: still the decimal tie
        {-2, 1.005, u"1.01"_s},
        {-2, 132.825, u"132.83"_s}, // 11.5 × 11.55, stored as 132.82499…
        {-2, 11.5 * 11.55, u"132.83"_s},
        {-2, -0.125, u"-0.13"_s},
        {-2, 0.145, u"0.15"_s},
        {-2, 0.155, u"0.16"_s},
        {-2, 2.6751, u"2.68"_s},
        {-2, 2.6749, u"2.67"_s},
        {-2, -2.675, u"-2.68"_s},
        {-2, -0.001, u"0.00"_s},  // no "-0.00"
        {-2, 0.995, u"1.00"_s},   // a tie with carry into the units
        {-2, 9.999, u"10.00"_s},
        {-3, 1.2345, u"1.235"_s}, // three decimals stay as they are
        {-3, 1.5, u"1.50"_s},
        {-1, 0.25, u"0.30"_s},
        {-1, 0.35, u"0.40"_s},
        {0, 2.5, u"3.00"_s},
        {0, 3.5, u"4.00"_s},
        {0, -0.5, u"-1.00"_s},
        {0, -0.49, u"0.00"_s},
        {2, 1250, u"1300.00"_s},  // hundreds
        {2, 1350, u"1400.00"_s},
        {2, 49, u"0.00"_s},
        {2, 50, u"100.00"_s},
        {2, 51, u"100.00"_s},
        {-2, 123456789012.345, u"123456789012.35"_s},
        {-2, 1e21, u"1000000000000000000000.00"_s}, // never an exponent
        {-2, 0.1 + 0.2, u"0.30"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatAmount(c.digits, c.x), c.expected) << c.digits << " " << c.x;
    EXPECT_EQ(FormatAmount(-2, std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(FormatAmount(-2, std::numeric_limits<double>::infinity()), QString());
}

// Digits are read in groups of four, closed by 万, 亿 and 兆. A gap is read as a single 零 however
// many places or groups it spans: 1e12 + 1 skips 亿 and 万 entirely and gives 壹兆零壹元整. 整 closes an
// amount that has no 分, and zero is 零 alone, without 元 or 整.
TEST(Money, MoneyToCapitals) {
    struct Case {
        double x;
        QString expected;
    };
    const Case cases[] = {
        {12.00, u"壹拾贰元整"_s},
        {12.50, u"壹拾贰元伍角整"_s},
        {12.05, u"壹拾贰元零伍分"_s},   // a zero 角 between 元 and 分 is read
        {11593344.08, u"壹仟壹佰伍拾玖万叁仟叁佰肆拾肆元零捌分"_s},
        {10.05, u"壹拾元零伍分"_s},
        {-0.05, u"负伍分"_s},
        {132.825, u"壹佰叁拾贰元捌角叁分"_s}, // rounded half away from zero first
        {10000, u"壹万元整"_s},
        {1001, u"壹仟零壹元整"_s},
        {-3.4, u"负叁元肆角整"_s},
        {0, u"零"_s},
        {0.5, u"伍角整"_s},
        {0.05, u"伍分"_s},
        {0.55, u"伍角伍分"_s},
        {1010, u"壹仟零壹拾元整"_s},
        {10.10, u"壹拾元壹角整"_s},
        {100, u"壹佰元整"_s},
        {100000001, u"壹亿零壹元整"_s},
        {100010000, u"壹亿零壹万元整"_s},
        {10100, u"壹万零壹佰元整"_s},
        {200030, u"贰拾万零叁拾元整"_s},
        {110000, u"壹拾壹万元整"_s},
        {1e12, u"壹兆元整"_s},
        {1e12 + 1, u"壹兆零壹元整"_s},
        {1234567.89, u"壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"_s},
        {2.675, u"贰元陆角捌分"_s},   // rounded as the decimal 2.675
        {0.004, u"零"_s},              // rounds to nothing
        {-0.004, u"零"_s},             // and carries no sign then
        {-1001.01, u"负壹仟零壹元零壹分"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoneyToCapitals(c.x), c.expected) << c.x;
}

// Input is text here: surrounding spaces are dropped and exponents are read, so "1e4" is 壹万元.
// Blank text gives an empty result, while "0" gives 零. Rounding matches the numeric version:
// 3615.275 ends in 贰角捌分.
TEST(Money, MoneyTextToCapitalsHasNoClosingZheng) {
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {u""_s, u""_s},
        {u"   "_s, u""_s},
        {u"12.00"_s, u"壹拾贰元"_s},
        {u"12.50"_s, u"壹拾贰元伍角"_s},
        {u"12.05"_s, u"壹拾贰元零伍分"_s},
        {u"0.05"_s, u"伍分"_s},
        {u"3615.275"_s, u"叁仟陆佰壹拾伍元贰角捌分"_s},
        {u"0"_s, u"零"_s},
        {u"0.5"_s, u"伍角"_s},
        {u"-3.4"_s, u"负叁元肆角"_s},
        {u" 1001 "_s, u"壹仟零壹元"_s},
        {u"1e4"_s, u"壹万元"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoneyTextToCapitals(c.text), c.expected) << c.text.toStdString();
}

// Trailing characters after a number refuse the whole text; the leading 12 of "12元" is not used.
TEST(Money, AmountsThatCannotBeWrittenAreRefused) {
    EXPECT_THROW(MoneyTextToCapitals(u"abc"_s), std::invalid_argument);
    EXPECT_THROW(MoneyTextToCapitals(u"12元"_s), std::invalid_argument);
    EXPECT_THROW(MoneyTextToCapitals(u"inf"_s), std::invalid_argument);
    EXPECT_THROW(MoneyToCapitals(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(MoneyToCapitals(1e16), std::invalid_argument); // beyond the 兆 group
    // Doubles of this size are 2 apart, so this is the largest one below 1e16. It fills all four
    // groups, from 兆 down to the units.
    EXPECT_EQ(MoneyToCapitals(9999999999999998.0), u"玖仟玖佰玖拾玖兆玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾捌元整"_s);
}

// Codes arrive as text. Text that is not a whole number, such as "1.5", and numbers outside the
// range, such as "0" or "12", give an empty label instead of an error.
TEST(Money, RowKindLabel) {
    const std::pair<QString, QString> cases[] = {
        {u"1"_s, u"根"_s},   {u"2"_s, u"部"_s},  {u"6"_s, u"部"_s},   {u"7"_s, u"暂"_s},
        {u"8"_s, u"清"_s},   {u"9"_s, u"清费"_s}, {u"10"_s, u"定"_s},  {u"11"_s, u"定费"_s},
        {u"0"_s, u""_s},     {u"12"_s, u""_s},   {u"-1"_s, u""_s},    {u"abc"_s, u""_s},
        {u""_s, u""_s},      {u"1.5"_s, u""_s},
    };
    for (const auto& [code, label] : cases)
        EXPECT_EQ(ruvo::RowKindLabel(code), label) << code.toStdString();
}
