#include "report_expression.h"

#include "error.h"
#include "money.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace ruvo {

// Doubling the inner quotes is what StringLiteral undoes: it's becomes 'it''s' and reads back as
// it's.
QString QuoteReportString(const QString& text) {
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// The result points at the text held in vars_, not at a copy; null means the name is unknown,
// which differs from a variable with an empty text.
const QString* TReportVariables::Find(const QString& name) const {
    const auto it = vars_.constFind(name);
    return it == vars_.constEnd() ? nullptr : &*it;
}

namespace {

// Variables may refer to other variables, so a chain of more than 16 is taken as a circle. Without
// this bound a variable naming itself would recurse until the stack ran out.
constexpr int kMaxVariableDepth = 16;
// Limits parentheses, calls, "not" and minus signs inside one expression; a variable's text is
// parsed by its own Parser, which counts from zero.
constexpr int kMaxNesting = 64;

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3. Infinity and NaN give
// an empty text, and negative zero prints as "0".
QString NumberText(double d) {
    if (!std::isfinite(d))
        return {};
    if (d == 0)
        return QStringLiteral("0");
    QString s = QString::number(d, 'g', 15);
    // Form 'g' switches to an exponent below 0.0001, so 0.00001234 would print as 1.234e-05. From
    // 1e-6 up to 1e15 it is rewritten with plain decimals and its padding zeros are cut; outside
    // that range the exponent stays.
    if (s.contains(u'e') && std::abs(d) < 1e15 && std::abs(d) >= 1e-6) {
        s = QString::number(d, 'f', 15);
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

// Booleans are left out on purpose: they print as True or False, and callers that want 1 or 0 from
// them ask for it separately.
bool IsNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString ValueText(const QVariant& v) {
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (IsNumber(v))
        return NumberText(v.toDouble());
    return v.toString();
}

// Null and blank text count as 0, so an empty field does not break arithmetic. Other text has to
// read as a number in full, or Error is thrown.
double ToNumber(const QVariant& v) {
    if (v.isNull())
        return 0;
    if (IsNumber(v) || v.typeId() == QMetaType::Bool)
        return v.toDouble();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return 0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("“%1”不是数字").arg(s));
    return d;
}

// Characters beyond ASCII count as letters, so Chinese dataset and variable names work without
// quotes.
bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() > 127; }
bool IsIdentPart(QChar c) { return IsIdentStart(c) || c.isDigit() || c == u'#'; }

// The arguments of a call whose '(' is at `open`, split at the commas of its own level (quoted texts
// and field names step over); returns the index after the closing ')', or -1 when it does not close.
qsizetype SplitArguments(QStringView s, qsizetype open, QStringList& args) {
    int depth = 0;
    QChar quote;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0) {
                const QString last = s.mid(start, i - start).trimmed().toString();
                // Empty parentheses give no argument, but a trailing comma does give an empty last
                // one, which lets AggregateCall see the wrong count.
                if (!last.isEmpty() || !args.isEmpty())
                    args << last;
                return i + 1;
            }
        } else if (c == u',' && depth == 1) {
            args << s.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
    }
    return -1;
}

// The closing bracket of the memo expression opened at `open`, stepping over quoted strings and nested
// brackets; -1 when there is none.
qsizetype ClosingBracket(const QString& text, qsizetype open) {
    int depth = 0;
    bool quoted = false;
    for (qsizetype j = open; j < text.size(); ++j) {
        const QChar c = text[j];
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++depth;
        else if (!quoted && c == u']' && --depth == 0)
            return j;
    }
    return -1;
}

// An aggregate call from its argument texts; nullopt when the arguments do not make one.
std::optional<TReportAggregateCall> AggregateCall(const QString& name, const QStringList& args) {
    TReportAggregateCall call;
    call.function = name.toUpper();
    if (call.function == u"COUNT") {
        if (args.isEmpty() || args.size() > 2)
            return std::nullopt;
        call.band = args[0];
    } else {
        if (args.size() < 2 || args.size() > 3 || args[0].isEmpty())
            return std::nullopt;
        call.expression = args[0];
        call.band = args[1];
    }
    if (call.band.isEmpty())
        return std::nullopt;
    // A band has to be a bare name. This turns away calls whose arguments are in the wrong order,
    // such as a field reference where the band belongs.
    for (QChar c : call.band)
        if (!IsIdentPart(c))
            return std::nullopt;
    return call;
}

class Parser {
public:
    Parser(QStringView text, const TExpressionScope& scope, int depth) : s_(text), scope_(scope), depth_(depth) {}

    QVariant Run() {
        QVariant v = Expression();
        Blank();
        // Without this check "1 2" would quietly evaluate to 1.
        if (pos_ < s_.size())
            Fail(QStringLiteral("多余的“%1”").arg(s_.mid(pos_).toString()));
        return v;
    }

private:
    [[noreturn]] void Fail(const QString& what) const {
        throw Error(QStringLiteral("表达式 [%1] 有误：%2").arg(s_.toString(), what));
    }
    void Blank() {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    // Blanks stay skipped even when the token is absent, which is harmless as they carry no
    // meaning between tokens. The match ignores word limits, so keywords go through EatWord.
    bool Eat(QStringView token) {
        Blank();
        if (s_.mid(pos_).startsWith(token)) {
            pos_ += token.size();
            return true;
        }
        return false;
    }
    void Expect(QChar c) {
        Blank();
        if (pos_ >= s_.size() || s_[pos_] != c)
            Fail(QStringLiteral("缺少“%1”").arg(c));
        ++pos_;
    }
    // A keyword such as "and": the word itself, in any letter case, not the start of a longer name.
    bool EatWord(QStringView word) {
        Blank();
        const QStringView rest = s_.mid(pos_);
        if (!rest.startsWith(word, Qt::CaseInsensitive))
            return false;
        // Keeps a name such as "order" from being read as "or" followed by "der".
        if (rest.size() > word.size() && IsIdentPart(rest[word.size()]))
            return false;
        pos_ += word.size();
        return true;
    }
    // Callers lower nesting_ again once the inner part is read. After an Error the parser is
    // abandoned, so the count needs no repair.
    void Enter() {
        if (++nesting_ > kMaxNesting)
            Fail(QStringLiteral("嵌套过深"));
    }

    QVariant Expression() {
        QVariant a = Conjunction();
        while (EatWord(u"or")) {
            const QVariant b = Conjunction();
            // The right side has already been evaluated, so a missing field there fails even if
            // the left is true; just its reading as a condition is skipped.
            a = ReportCondition(a) || ReportCondition(b);
        }
        return a;
    }

    QVariant Conjunction() {
        QVariant a = Negation();
        while (EatWord(u"and")) {
            const QVariant b = Negation();
            a = ReportCondition(a) && ReportCondition(b);
        }
        return a;
    }

    // Sits above Comparison, so "not a = b" negates the whole comparison rather than a.
    QVariant Negation() {
        if (EatWord(u"not")) {
            Enter();
            const bool v = !ReportCondition(Negation());
            --nesting_;
            return v;
        }
        return Comparison();
    }

    QVariant Comparison() {
        QVariant a = Sum();
        for (;;) {
            Blank();
            // Two-character operators are tried first; otherwise "<=" would be taken as "<" and
            // leave a stray "=".
            int op = 0;
            if (Eat(u"<>"))
                op = 1;
            else if (Eat(u"<="))
                op = 2;
            else if (Eat(u">="))
                op = 3;
            else if (Eat(u"="))
                op = 4;
            else if (Eat(u"<"))
                op = 5;
            else if (Eat(u">"))
                op = 6;
            if (!op)
                return a;
            const QVariant b = Sum();
            int cmp;
            // One number is enough to compare by value: '10' > 9 is true, whereas '10' > '9'
            // compares texts and is false. Against a number, null counts as 0; against a text it
            // equals the empty one.
            if ((IsNumber(a) || IsNumber(b)) && !(a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)) {
                const double x = ToNumber(a), y = ToNumber(b);
                cmp = x < y ? -1 : x > y ? 1 : 0;
            } else {
                cmp = QString::compare(ValueText(a), ValueText(b));
            }
            const bool r = op == 1 ? cmp != 0 : op == 2 ? cmp <= 0 : op == 3 ? cmp >= 0 : op == 4 ? cmp == 0 : op == 5 ? cmp < 0 : cmp > 0;
            // The result becomes the left side of a following comparison, so 1 < 2 < 3 goes on as
            // True < 3, with True counting as 1.
            a = r;
        }
    }

    QVariant Sum() {
        QVariant a = Product();
        for (;;) {
            if (Eat(u"+")) {
                const QVariant b = Product();
                // A text on either side makes plus a join: 'No.' + 5 gives "No.5" and '1' + 2
                // gives "12". Minus has no such case and converts both sides to numbers.
                if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
                    a = QString(ValueText(a) + ValueText(b));
                else
                    a = ToNumber(a) + ToNumber(b);
            } else if (Eat(u"-")) {
                a = ToNumber(a) - ToNumber(Product());
            } else {
                return a;
            }
        }
    }

    QVariant Product() {
        QVariant a = Unary();
        for (;;) {
            if (Eat(u"*")) {
                a = ToNumber(a) * ToNumber(Unary());
            } else if (Eat(u"/")) {
                const double d = ToNumber(Unary());
                // A null or blank divisor has become 0 by now and fails here as well.
                if (d == 0)
                    Fail(QStringLiteral("除数为零"));
                a = ToNumber(a) / d;
            } else {
                return a;
            }
        }
    }

    // Minus binds tighter than times, so -2 * 3 is (-2) * 3, and the recursion allows repeated
    // signs. A leading plus is not accepted.
    QVariant Unary() {
        if (Eat(u"-")) {
            Enter();
            const QVariant v = -ToNumber(Unary());
            --nesting_;
            return v;
        }
        return Primary();
    }

    QVariant Primary() {
        Blank();
        if (pos_ >= s_.size())
            Fail(QStringLiteral("表达式不完整"));
        const QChar c = s_[pos_];
        if (c == u'(') {
            ++pos_;
            Enter();
            QVariant v = Expression();
            --nesting_;
            Expect(u')');
            return v;
        }
        if (c == u'\'')
            return StringLiteral();
        if (c.isDigit() || c == u'.')
            return NumberLiteral();
        // An operand is due at this point, so "<" can only open a name; as an operator it has been
        // consumed by Comparison.
        if (c == u'<') {
            // <Dataset."字段"> and <变量>: the designer's way of naming data inside expressions.
            ++pos_;
            QVariant v = Name(true);
            Expect(u'>');
            return v;
        }
        if (IsIdentStart(c))
            return Name(false);
        Fail(QStringLiteral("无法识别“%1”").arg(c));
    }

    // Two quotes in a row stand for one quote inside the text; a single one ends it.
    QVariant StringLiteral() {
        ++pos_;
        QString out;
        while (pos_ < s_.size()) {
            const QChar c = s_[pos_++];
            if (c == u'\'') {
                if (pos_ < s_.size() && s_[pos_] == u'\'') {
                    out += u'\'';
                    ++pos_;
                    continue;
                }
                return out;
            }
            out += c;
        }
        Fail(QStringLiteral("字符串没有结束"));
    }

    // Exponents are not part of a literal: "1e3" reads as 1 and Run then rejects the rest. Several
    // points, as in "1.2.3", fail in the conversion.
    QVariant NumberLiteral() {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == u'.'))
            ++pos_;
        bool ok = false;
        const double d = s_.mid(start, pos_ - start).toString().toDouble(&ok);
        if (!ok)
            Fail(QStringLiteral("数字有误"));
        return d;
    }

    QString Identifier() {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && IsIdentPart(s_[pos_]))
            ++pos_;
        return s_.mid(start, pos_ - start).toString();
    }

    // Resolves in a fixed order: dataset field, then call, then built-in word, then variable.
    // Hence a variable called Page is hidden by the page number inside a longer expression, though
    // EvaluateReportExpression does prefer it when the name is the whole bracket.
    QVariant Name(bool inAngles) {
        Blank();
        const QString name = Identifier();
        if (name.isEmpty())
            Fail(QStringLiteral("缺少名称"));
        Blank();
        if (pos_ < s_.size() && s_[pos_] == u'.') {
            ++pos_;
            QString field;
            if (pos_ < s_.size() && s_[pos_] == u'"') {
                // Everything up to the next double quote is the field name, so it may hold blanks
                // and symbols but no double quote.
                const qsizetype end = s_.indexOf(u'"', pos_ + 1);
                if (end < 0)
                    Fail(QStringLiteral("字段名没有结束"));
                field = s_.mid(pos_ + 1, end - pos_ - 1).toString();
                pos_ = end + 1;
            } else {
                field = Identifier();
            }
            // An empty optional means that the field does not exist, while a null QVariant inside
            // it is an existing field without a value and is returned as such.
            std::optional<QVariant> v;
            if (scope_.field)
                v = scope_.field(name, field);
            if (!v)
                Fail(QStringLiteral("数据集 %1 没有字段“%2”").arg(name, field));
            return *v;
        }
        // Angle brackets hold names and not calls. Aggregates branch off before Call, because Call
        // would evaluate the row expression right here.
        if (!inAngles && pos_ < s_.size() && s_[pos_] == u'(')
            return IsReportAggregateFunction(name) ? Aggregate(name) : Call(name);
        if (name.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (name.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
        if (name.compare(u"Page#", Qt::CaseInsensitive) == 0 || name.compare(u"Page", Qt::CaseInsensitive) == 0)
            return double(scope_.page);
        if (name.compare(u"TotalPages#", Qt::CaseInsensitive) == 0 || name.compare(u"TotalPages", Qt::CaseInsensitive) == 0)
            return double(scope_.totalPages);
        return Variable(name);
    }

    // The variable's text is evaluated on its own and not pasted in: with x defined as 1+2, x*3
    // gives 9, not 7.
    QVariant Variable(const QString& name) {
        const QString* expr = scope_.variables ? scope_.variables->Find(name) : nullptr;
        if (!expr)
            Fail(QStringLiteral("未知的变量“%1”").arg(name));
        if (depth_ >= kMaxVariableDepth)
            Fail(QStringLiteral("变量“%1”引用自身").arg(name));
        // A blank definition prints nothing; the parser would reject it as incomplete.
        if (expr->trimmed().isEmpty())
            return QString();
        return Parser(*expr, scope_, depth_ + 1).Run();
    }

    // The layout keeps the value of an aggregate while the band's rows print; the row expression is not
    // evaluated here.
    QVariant Aggregate(const QString& name) {
        QStringList args;
        const qsizetype end = SplitArguments(s_, pos_, args);
        if (end < 0)
            Fail(QStringLiteral("缺少“)”"));
        const std::optional<TReportAggregateCall> call = AggregateCall(name, args);
        if (!call)
            Fail(QStringLiteral("函数 %1 的参数应为（表达式, 数据带区）").arg(name));
        // Jumps past the closing parenthesis, since the arguments were split as text and never
        // parsed.
        pos_ = end;
        std::optional<QVariant> v;
        if (scope_.aggregate)
            v = scope_.aggregate(*call);
        if (!v)
            Fail(QStringLiteral("没有数据带区 %1 的汇总").arg(call->band));
        return *v;
    }

    QVariant Call(const QString& name) {
        Expect(u'(');
        Enter();
        QVariantList args;
        Blank();
        if (!Eat(u")")) {
            for (;;) {
                args << Expression();
                if (Eat(u","))
                    continue;
                Expect(u')');
                break;
            }
        }
        --nesting_;
        const auto need = [&](int n) {
            if (args.size() != n)
                Fail(QStringLiteral("函数 %1 需要 %2 个参数").arg(name).arg(n));
        };
        // The functions take their arguments as texts, the way the engine hands variants over.
        try {
            if (name.compare(u"RoundTo", Qt::CaseInsensitive) == 0) {
                need(2);
                return ReportRoundTo(ValueText(args[0]), ValueText(args[1]));
            }
            if (name.compare(u"RMB", Qt::CaseInsensitive) == 0) {
                need(1);
                return ReportRMB(ValueText(args[0]));
            }
            if (name.compare(u"RMB2", Qt::CaseInsensitive) == 0) {
                need(1);
                return ReportRMB2(ValueText(args[0]));
            }
        } catch (const Error&) {
            throw;
        } catch (const std::exception& e) {
            Fail(QString::fromUtf8(e.what()));
        }
        if (name.compare(u"Pos", Qt::CaseInsensitive) == 0) {
            // Position (from 1) of the first text in the second; 0 when absent.
            need(2);
            const QString part = ValueText(args[0]);
            return part.isEmpty() ? 0 : int(ValueText(args[1]).indexOf(part)) + 1;
        }
        if (name.compare(u"IIF", Qt::CaseInsensitive) == 0) {
            need(3);
            return ReportCondition(args[0]) ? args[1] : args[2];
        }
        Fail(QStringLiteral("未知的函数“%1”").arg(name));
    }

    QStringView s_;
    const TExpressionScope& scope_;
    int depth_;
    qsizetype pos_ = 0;
    int nesting_ = 0;
};

// Digits after the point asked by a format: "%2.2f" -> 2, "#,##0.00" -> 2; -1 when not a fixed format.
struct NumberFormat {
    int decimals = -1;
    int optionalDecimals = 0; // '#' after the point: shown only when not zero
    bool thousands = false;
    bool general = false;
};

// Two styles are understood: printf-like formats starting with "%", where the last letter decides,
// and digit patterns such as "0.0#". An empty format, "%g" and "%s" mean general number text
// without fixed decimals.
NumberFormat ParseFormat(const QString& f) {
    NumberFormat n;
    if (f.startsWith(u'%')) {
        const QChar kind = f.isEmpty() ? QChar() : f.back().toLower();
        if (kind == u'g' || kind == u's') {
            n.general = true;
            return n;
        }
        if (kind == u'd') {
            n.decimals = 0;
            return n;
        }
        const qsizetype dot = f.indexOf(u'.');
        // For "%2.2f" the point is at index 2 and the length is 5, so one character is taken after
        // the point, giving 2. Without a point two decimals are assumed.
        n.decimals = dot < 0 ? 2 : f.mid(dot + 1, f.size() - dot - 2).toInt();
        n.decimals = std::clamp(n.decimals, 0, 15);
        n.thousands = kind == u'n' || kind == u'm';
        return n;
    }
    if (f.isEmpty()) {
        n.general = true;
        return n;
    }
    n.thousands = f.contains(u',');
    const qsizetype dot = f.indexOf(u'.');
    n.decimals = 0;
    if (dot >= 0) {
        // "0.0##" counts one required and two optional decimals; counting stops at the first other
        // character, so a suffix adds none.
        for (qsizetype i = dot + 1; i < f.size(); ++i) {
            if (f[i] == u'0')
                ++n.decimals;
            else if (f[i] == u'#')
                ++n.optionalDecimals;
            else
                break;
        }
    }
    return n;
}

QString Fixed(double d, int decimals) {
    // Rounded as the amounts everywhere else in the program are: half away from zero on the decimal text.
    QString s = FormatAmount(-decimals, d);
    // FormatAmount's text may have more or fewer decimals than asked. "12.5" at two decimals is
    // padded to "12.50", "12" becomes "12.00", and at zero decimals the point is cut together with
    // the surplus digits.
    const qsizetype dot = s.indexOf(u'.');
    const int have = dot < 0 ? 0 : int(s.size() - dot - 1);
    if (have > decimals)
        s.chop(have - decimals + (decimals == 0 ? 1 : 0));
    else if (have < decimals)
        s += (dot < 0 ? QStringLiteral(".") : QString()) + QString(decimals - have, u'0');
    if (s.startsWith(u'-') && s.mid(1).toDouble() == 0)
        s.remove(0, 1); // no "-0.00"
    return s;
}

QString GroupThousands(const QString& s) {
    // The sign is set aside first, or "-123" would be grouped as "-,123".
    const bool negative = s.startsWith(u'-');
    QString digits = negative ? s.mid(1) : s;
    const qsizetype dot = digits.indexOf(u'.');
    QString whole = dot < 0 ? digits : digits.left(dot);
    const QString frac = dot < 0 ? QString() : digits.mid(dot);
    // Going from the right keeps the remaining positions valid: "1234567" becomes "1234,567", then
    // "1,234,567". Stopping at 0 prevents a leading comma.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + frac;
}

} // namespace

QVariant EvaluateReportExpression(QStringView expression, const TExpressionScope& scope) {
    // A bracket that names a variable exactly prints it, whatever characters its name uses.
    if (scope.variables) {
        const QString whole = expression.trimmed().toString();
        if (const QString* expr = scope.variables->Find(whole)) {
            if (expr->trimmed().isEmpty())
                return QString();
            // Depth starts at 1 because one variable has already been followed.
            return Parser(*expr, scope, 1).Run();
        }
    }
    return Parser(expression, scope, 0).Run();
}

// Null, blank text, "False" and zero are false; "True" and other numbers are true, including
// numbers held as text. Remaining texts throw Error instead of passing for either answer.
bool ReportCondition(const QVariant& value) {
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (IsNumber(value))
        return value.toDouble() != 0;
    const QString s = value.toString().trimmed();
    if (s.isEmpty() || s.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    if (s.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("“%1”不是条件").arg(s));
    return d != 0;
}

// Lists the distinct calls written in the memo text itself; the texts of variables are not
// followed. Malformed calls are passed over without an error, as the Parser reports them when the
// expression is evaluated.
QList<TReportAggregateCall> FindAggregateCalls(const QString& memoText) {
    QList<TReportAggregateCall> calls;
    for (qsizetype open = memoText.indexOf(u'['); open >= 0; open = memoText.indexOf(u'[', open + 1)) {
        const qsizetype close = ClosingBracket(memoText, open);
        // An unclosed bracket is plain text to ExpandMemoText too, so nothing after it can hold a
        // call.
        if (close < 0)
            break;
        const QStringView expr = QStringView(memoText).mid(open + 1, close - open - 1);
        QChar quote;
        for (qsizetype i = 0; i < expr.size(); ++i) {
            const QChar c = expr[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            // Quoted parts are stepped over, so 'SUM(a,b)' inside a string is not taken for a
            // call.
            if (c == u'\'' || c == u'"') {
                quote = c;
                continue;
            }
            // A name after a point is a field, so Dataset.SUM is no aggregate; a match in the
            // middle of a longer name is ruled out as well.
            if (!IsIdentStart(c) || (i > 0 && (IsIdentPart(expr[i - 1]) || expr[i - 1] == u'.')))
                continue;
            qsizetype end = i;
            while (end < expr.size() && IsIdentPart(expr[end]))
                ++end;
            const QString name = expr.mid(i, end - i).toString();
            qsizetype paren = end;
            while (paren < expr.size() && expr[paren].isSpace())
                ++paren;
            if (IsReportAggregateFunction(name) && paren < expr.size() && expr[paren] == u'(') {
                QStringList args;
                if (SplitArguments(expr, paren, args) >= 0)
                    if (const auto call = AggregateCall(name, args); call && !calls.contains(*call))
                        calls << *call;
            }
            // Resumes right after the name, not after the call, so aggregates inside the arguments
            // are found too.
            i = end - 1;
        }
        // Continues behind the whole bracket, since the nested ones were scanned as part of it.
        open = close;
    }
    return calls;
}

QString FormatReportValue(const QVariant& value, const TDisplayFormat& format, bool hideZeros) {
    if (value.isNull())
        return {};
    double d = 0;
    bool numeric = IsNumber(value);
    if (numeric)
        d = value.toDouble();
    // Numbers often arrive as text, for instance from RoundTo, so a numeric format reads them:
    // "12.5" under "%2.2f" prints 12.50. Without such a format a code like "007" stays as written.
    if (format.kind == TDisplayFormat::Kind::Numeric && !numeric && value.typeId() == QMetaType::QString) {
        bool ok = false;
        d = value.toString().trimmed().toDouble(&ok);
        numeric = ok && !value.toString().trimmed().isEmpty();
    }
    if (!numeric)
        return ValueText(value);
    if (!std::isfinite(d))
        return {};
    if (hideZeros && d == 0)
        return {};
    if (format.kind != TDisplayFormat::Kind::Numeric)
        return IsNumber(value) ? NumberText(d) : value.toString();
    const NumberFormat n = ParseFormat(format.formatStr);
    if (n.general || n.decimals < 0)
        return NumberText(d);
    // Optional decimals are first printed in full, then their zeros are cut: under "0.0##", 2.5
    // becomes "2.500" and then "2.5". The lower bound `keep` protects the required zeros.
    QString s = Fixed(d, n.decimals + n.optionalDecimals);
    if (n.optionalDecimals > 0) {
        qsizetype keep = s.size() - n.optionalDecimals;
        while (s.size() > keep && s.endsWith(u'0'))
            s.chop(1);
        // With optional decimals alone the point can be left over: 2 under "0.##" shrinks from
        // "2.00" to "2." and then to "2".
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return n.thousands ? GroupThousands(s) : s;
}

// Text outside brackets is copied unchanged, and results are appended without being scanned again,
// so a bracket inside field data prints as it is.
QString ExpandMemoText(const QString& text, const TExpressionScope& scope, const TDisplayFormat& format,
                       bool hideZeros, QStringList* errors) {
    if (!text.contains(u'['))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'[', i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const qsizetype close = ClosingBracket(text, open);
        if (close < 0) {
            out += QStringView(text).mid(open);
            break;
        }
        const QStringView expr = QStringView(text).mid(open + 1, close - open - 1);
        try {
            out += FormatReportValue(EvaluateReportExpression(expr, scope), format, hideZeros);
        } catch (const Error& e) {
            // A failed expression prints nothing and the rest of the text still expands; a null
            // `errors` drops the message.
            if (errors)
                errors->append(e.Message());
        }
        i = close + 1;
    }
    return out;
}

QString ReportRoundTo(const QString& value, const QString& digits) {
    bool ok = false;
    const double v = value.trimmed().isEmpty() ? 0 : value.trimmed().toDouble(&ok);
    if (!value.trimmed().isEmpty() && !ok)
        throw Error(QStringLiteral("RoundTo：“%1”不是数字").arg(value));
    // Clamping before the rounding lets a huge count end at 15 and fit an int. Negative counts ask
    // for decimals, as in Fixed, and `ok` now tells about the digits, not the value.
    const int i = int(std::lround(std::clamp(digits.trimmed().toDouble(&ok), -15.0, 15.0)));
    if (!ok)
        throw Error(QStringLiteral("RoundTo：“%1”不是整数").arg(digits));
    return FormatAmount(i, v);
}

QString ReportRMB(const QString& value) {
    bool ok = false;
    const double v = value.trimmed().isEmpty() ? 0 : value.trimmed().toDouble(&ok);
    if (!value.trimmed().isEmpty() && !ok)
        throw Error(QStringLiteral("RMB：“%1”不是数字").arg(value));
    try {
        // Failures are rethrown as Error because that is the type ExpandMemoText catches; anything
        // else would abort the whole text.
        return MoneyToCapitals(v);
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("RMB：%1").arg(QString::fromUtf8(e.what())));
    }
}

QString ReportRMB2(const QString& value) {
    try {
        // The text is handed over without passing through a double, unlike ReportRMB, so its
        // digits arrive as written apart from surrounding blanks.
        return MoneyTextToCapitals(value.trimmed());
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("RMB2：%1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace ruvo
