#pragma once
// Memo texts of report templates: the bracketed expressions in them ([Dataset."名称"], [BDMC],
// [Page#], [TotalPages#], [RMB(<Dataset."合价">)] …), report variables, and number display formats.
//
// Expressions: numbers, 'strings' ('' is a quote inside), True and False, fields Dataset."字段" (also
// written <Dataset."字段">), variables, Page#, TotalPages#, + - * / ( ), comparisons = <> < > <= >=,
// not, and, or (below the comparisons, so "a = 1 and b = 2" reads as it is meant), the functions
// RoundTo(value, i), RMB(value), RMB2(value), IIF(condition, a, b), and the band aggregates
// SUM/AVG/MIN/MAX(expression, band[, flags]) and COUNT(band), whose values the layout keeps.

#include "report_engine_aggregate.h"
#include "report_template.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace ruvo {

// A text as a string expression: wrapped in single quotes with inner quotes doubled, so the value
// can never end the string early and change the expression around it.
QString QuoteReportString(const QString& text);

// Report variables: each holds an expression that is evaluated where a memo names it.
class TReportVariables {
public:
    void SetExpression(const QString& name, const QString& expression) { vars_.insert(name, expression); }
    // Sets the variable to the text itself, quoted.
    void SetText(const QString& name, const QString& text) { SetExpression(name, QuoteReportString(text)); }
    const QString* Find(const QString& name) const;
    bool Contains(const QString& name) const { return vars_.contains(name); }
    int Count() const { return int(vars_.size()); }

private:
    QHash<QString, QString> vars_;
};

struct TExpressionScope {
    // Value of a dataset column in the dataset's current row; nullopt when there is no such dataset or
    // column.
    std::function<std::optional<QVariant>(const QString& dataSet, const QString& field)> field;
    const TReportVariables* variables = nullptr;
    // Current value of an aggregate call; nullopt when the layout keeps no such aggregate here.
    std::function<std::optional<QVariant>(const TReportAggregateCall& call)> aggregate;
    int page = 0;
    int totalPages = 0;
};

// Evaluates one expression (the text between the brackets). Throws Error on a syntax error, an unknown
// name or function, or a text where a number is needed.
QVariant EvaluateReportExpression(QStringView expression, const TExpressionScope& scope);

// A value as a condition (filters, highlights, IIF): Booleans as they are, numbers other than 0,
// the texts "True"/"False" and numeric texts; null and empty texts are false. Throws Error otherwise.
bool ReportCondition(const QVariant& value);

// The aggregate calls in the bracketed expressions of a memo text, in order, each once.
QList<TReportAggregateCall> FindAggregateCalls(const QString& memoText);

// Replaces every [expression] of a memo text by its value in the display format. An expression that
// fails prints as nothing and its message is added to `errors` (when given).
QString ExpandMemoText(const QString& text, const TExpressionScope& scope, const TDisplayFormat& format,
                       bool hideZeros, QStringList* errors = nullptr);

// A value as a memo prints it. Numbers without a numeric format print in their shortest form.
QString FormatReportValue(const QVariant& value, const TDisplayFormat& format, bool hideZeros);

// The script functions of the templates, on texts as the engine passes them.
// RoundTo: FormatAmount(i, value), round half away from zero at 10^i, at least two decimals.
QString ReportRoundTo(const QString& value, const QString& digits);
// RMB: capital figures with the closing "整" rule; RMB2: the same from the text, without it, and an
// empty text gives an empty result.
QString ReportRMB(const QString& value);
QString ReportRMB2(const QString& value);

} // namespace ruvo
