#pragma once
// Amounts as the bid documents print them: rounded texts, Chinese capital figures, row-kind labels.

#include <QString>

namespace ruvo {

// Rounds x half away from zero (四舍五入) at the decimal position 10^digits (-2: hundredths, 0: units,
// 2: hundreds),
// then ensures two decimals at least: "3" -> "3.00", "3.1" -> "3.10", "3.125" stays.
// Rounding works on the shortest decimal text that reads back as x, the number as the user sees it,
// so that 2.675 (stored a little below) rounds as the decimal 2.675 does: 2.68. Never uses an
// exponent. A value that is not finite gives an empty text.
QString FormatAmount(int digits, double x);

// Capital figures of an amount of money: 12.05 -> "壹拾贰元零伍分", 10000 -> "壹万元整", 0 -> "零".
// Throws std::invalid_argument for an amount that is not finite or has more than sixteen integer
// digits (the figure units end with 兆).
QString MoneyToCapitals(double x);
// The same for an amount given as text, without the closing "整"; an empty text gives an empty
// result. Throws std::invalid_argument for a text that is not a number.
QString MoneyTextToCapitals(const QString& text);

// Label of a row kind of the priced tables: 1 根, 2-6 部, 7 暂, 8 清, 9 清费, 10 定, 11 定费, else empty.
QString RowKindLabel(const QString& code);

} // namespace ruvo
