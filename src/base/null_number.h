#pragma once
#include <cstdint>

namespace ruvo {

// Stored in a number or integer field to mean "no value"; grids show it empty.
inline constexpr std::int32_t NullNumber = INT32_MIN;
inline constexpr double NullNumberF = -2147483648.0;

inline bool IsNull(double v) { return v == NullNumberF; }
inline bool IsNull(std::int32_t v) { return v == NullNumber; }

// A stored number as sums and totals take it: an empty number is no amount, so 0.
inline double AmountOf(double v) { return IsNull(v) ? 0.0 : v; }

} // namespace ruvo
