#include "expression_check.h"

#include "calculator_manager.h"
#include "check_factory.h"
#include "expression_parser.h"
#include "float_text.h"
#include "tables.h"

#include <cmath>

namespace ruvo {

namespace {

// The stored field that a variable names, when a finding on it may be corrected: the amounts of a BOQ
// table's first row, every project-summary total, and the totals of other items and sporadic work.
// Null for the sums, rates and bases, which no single field holds.
const char* CorrectableField(const TVariable& v) {
    const QString module = TrimBlanks(v.Module).toString();
    const QString name = TrimBlanks(v.Name).toString();
    for (const char16_t* boq : {u"JZBF", u"JDBF", u"JSBF", u"LSBF"}) {
        if (module != QStringView(boq))
            continue;
        if (name == module + QStringLiteral(".JAHJ"))
            return "建安合价";
        if (name == module + QStringLiteral(".SBHJ"))
            return "设备费合价";
        return nullptr;
    }
    if (module == u"GCHZ")
        return "合计";
    if (module == u"QTXM") {
        for (const char16_t* n : {u"QTXM.HJ", u"QTXM.AQSGFHJ", u"QTXM.BXFHJ"})
            if (name == QStringView(n))
                return "合计";
        return nullptr;
    }
    if (module == u"LXGZ") {
        for (const char16_t* n : {u"LXGZ.HJ", u"LXGZ.RG", u"LXGZ.CL", u"LXGZ.JX"})
            if (name == QStringView(n))
                return "合计";
    }
    return nullptr;
}

bool IsBoqModule(QStringView module) {
    return module == u"JZBF" || module == u"JDBF" || module == u"JSBF" || module == u"LSBF";
}

// Whether `list` is one of the tables of `database`.
bool HoldsList(const TRVDataBase& database, const TDataList* list) {
    for (const TableDef& t : Tables())
        if (database.List(t.id) == list)
            return true;
    return false;
}

} // namespace

void TExpression::Check(TRVDataBase* database, const ProgressCallback& progress) {
    TCheckBase::Check(database, progress);
    try {
        const QString& expression = Rule().Expression;
        const qsizetype eq = expression.indexOf(u'=');
        const QString left = eq < 0 ? QString() : expression.left(eq);
        const QString right = eq < 0 ? QString() : expression.mid(eq + 1);

        TVariable v;
        double l = 0;
        double r = 0;
        {
            TExpressionParser parser(Calculator());
            parser.SetExpression(left);
            l = parser.Value();
            v = parser.FirstVariable();
        }
        {
            TExpressionParser parser(Calculator());
            parser.SetExpression(right);
            r = parser.Value();
            if (v.Module.isEmpty())
                v = parser.FirstVariable();
        }
        if (!(std::fabs(l - r) > Tolerance))
            return;
        AddResult(v.Module, v.RowGuid, v.Row, FloatText(l), FloatText(r));

        if (v.Module.isEmpty() || v.Name.isEmpty() || !v.Row)
            return;
        const char* field = CorrectableField(v);
        // Corrections go into the calculated working copy only, never into a row of another database.
        TDataList* table = v.Row->Owner();
        if (!field || !database || !table || !HoldsList(*database, table))
            return;
        TDataItem* target = IsBoqModule(TrimBlanks(v.Module)) ? table->Items(0) : v.Row;
        if (const FieldDef* f = target->Type().Field(std::string_view(field)))
            target->SetNumber(*f, r);
    } catch (const std::exception&) {
        // Expression rules have no module to name.
        throw CheckError(QString());
    }
}

void RegisterExpressionChecks(TCheckFactory& factory) {
    for (int i = 1; i <= 100; ++i)
        factory.RegisterCheck<TExpression>(QStringLiteral("Expression%1").arg(i));
}

} // namespace ruvo
