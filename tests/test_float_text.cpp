// FloatText: the number texts that calculation and checks exchange.

#include "float_text.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ruvo;

namespace {

// One input and the exact text it must become. The comparison is by string, so a trailing zero or
// a sign on zero fails the case.
struct Case {
    double value;
    const char* text;
};

// Each suite below feeds its list to the one test body, so a new case is just one more entry in a
// list.
class FloatTextCases : public testing::TestWithParam<Case> {};

TEST_P(FloatTextCases, Formats) {
    EXPECT_EQ(FloatText(GetParam().value).toStdString(), GetParam().text) << "value " << GetParam().value;
}

// Fixed notation with trailing zeros dropped: 0.1 + 0.2 is stored as 0.30000000000000004 and gives
// 0.3 once rounded to 15 digits. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Fixed, FloatTextCases,
    testing::Values(Case{1234.5, "1234.5"}, Case{100, "100"}, Case{0.1 + 0.2, "0.3"},
                    Case{-2147483648.0, "-2147483648"}, Case{0, "0"}, Case{-0.0, "0"}, Case{-1.25, "-1.25"},
                    Case{1.0 / 3, "0.333333333333333"}, Case{2.0 / 3, "0.666666666666667"},
                    Case{123456789012345.6, "123456789012346"}, // rounded to 15 significant digits
                    Case{999999999999999, "999999999999999"},   // 15 integer digits stay fixed
                    Case{0.00001, "0.00001"}, Case{-0.000123, "-0.000123"}, Case{12345678.9, "12345678.9"},
                    Case{1e14, "100000000000000"}));

// The form changes below 0.00001 and from 1E15 upwards, judged after rounding. The exponent
// carries neither a plus sign nor leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Scientific, FloatTextCases,
    testing::Values(Case{1.5e-6, "1.5E-6"}, Case{-1.5e-6, "-1.5E-6"}, Case{2e15, "2E15"}, Case{1e15, "1E15"},
                    Case{999999999999999.9, "1E15"}, // rounding carries into a sixteenth digit
                    Case{0.0000099999, "9.9999E-6"}, Case{1e-300, "1E-300"}, Case{1e100, "1E100"},
                    Case{123456789012345678.0, "1.23456789012346E17"},
                    Case{std::numeric_limits<double>::max(), "1.79769313486232E308"},
                    Case{std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"}));

// NaN never equals itself, so comparing the texts is what makes this case testable.
INSTANTIATE_TEST_SUITE_P(NotFinite, FloatTextCases,
                         testing::Values(Case{std::numeric_limits<double>::quiet_NaN(), "NAN"},
                                         Case{std::numeric_limits<double>::infinity(), "INF"},
                                         Case{-std::numeric_limits<double>::infinity(), "-INF"}));

} // namespace
