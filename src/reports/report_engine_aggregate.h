#pragma once
// Aggregates of report bands: SUM, AVG, MIN, MAX and COUNT over the rows a data band prints, as footers
// and summaries state them ([SUM(<Dataset."合价">,MasterData1)]). Sums are kept in decimal, so a
// column of amounts adds up to what a calculator gives for the printed figures, free of binary drift.

#include <QString>
#include <QVariant>

namespace ruvo {

// One aggregate call of a memo text: the function (upper case), the expression evaluated for each
// row (as written, trimmed) and the data band whose rows it runs over.
struct TReportAggregateCall {
    QString function;
    QString expression; // empty for COUNT(band)
    QString band;

    bool operator==(const TReportAggregateCall&) const = default;
};

// True for the names the engine aggregates: SUM, AVG, MIN, MAX, COUNT (any letter case).
bool IsReportAggregateFunction(QStringView name);

// The running value of one aggregate.
class TReportAggregate {
public:
    explicit TReportAggregate(QString function = QStringLiteral("SUM"));

    // Adds one row's value: a number, or a text holding a decimal number (RoundTo's result). Null and
    // empty texts count as rows without a value (0 for SUM). Throws Error for a text that is not a number.
    void Add(const QVariant& value);
    // Counts a row without a value (COUNT).
    void AddRow() { ++rows_; }
    // SUM: the exact decimal sum as a double (whose shortest text is that sum); AVG over the rows;
    // MIN/MAX: null before the first value; COUNT: the rows.
    QVariant Value() const;
    // The exact sum as decimal text ("1234.5", "-0.005", "0").
    QString SumText() const;
    void Reset();

private:
    void AddDecimal(bool negative, const QString& intDigits, const QString& fracDigits, double asDouble);

    QString function_;
    __int128 mantissa_ = 0; // the sum × 10^scale_
    int scale_ = 0;
    bool exact_ = true;     // false once a value did not fit: the double sum stands instead
    double doubleSum_ = 0;
    int rows_ = 0;
    int values_ = 0;
    double min_ = 0;
    double max_ = 0;
};

} // namespace ruvo
