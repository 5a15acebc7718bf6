#pragma once
// The text form in which calculation and checks hand numbers to each other: at most 15 significant
// digits, no trailing zeros, a full stop, no thousands separators; scientific notation only for
// numbers of more than 15 integer digits or below 0.00001 (1.5E-6, 2E15).

#include <QString>

namespace ruvo {

QString FloatText(double value);

} // namespace ruvo
