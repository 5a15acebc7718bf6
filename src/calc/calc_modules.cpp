/*
 * Sets the order in which the modules run and gives them shared helpers to find fields, read
 * stored text in place and publish results to a manager.
 */
#include "calc_modules.h"

#include "calc_support.h"
#include "error.h"
#include "float_text.h"

#include <cstring>

namespace ruvo {

// Registrations are appended, so a second call on the same manager would make every module run
// twice.
void RegisterCalculationModules(ICalculatorManger& manager) {
    manager.RegisterCalculator(QStringLiteral("JZBF"), CalculatorClassOf<TFBFXJZGC>());
    manager.RegisterCalculator(QStringLiteral("JDBF"), CalculatorClassOf<TFBFXJDGC>());
    manager.RegisterCalculator(QStringLiteral("JSBF"), CalculatorClassOf<TFBFXJSGC>());
    manager.RegisterCalculator(QStringLiteral("LSBF"), CalculatorClassOf<TFBFXLSGC>());
    manager.RegisterCalculator(QStringLiteral("GCHZ"), CalculatorClassOf<TGCHZ>());
    manager.RegisterCalculator(QStringLiteral("QTXM"), CalculatorClassOf<TQTXM>());
    manager.RegisterCalculator(QStringLiteral("LXGZ"), CalculatorClassOf<TLXGZ>());
}

namespace calc {

const FieldDef& FieldOf(const RecordType& type, const char* caption) {
    if (const FieldDef* f = type.Field(std::string_view(caption)))
        return *f;
    throw Error(QStringLiteral("记录%1中没有字段“%2”").arg(QString::fromLatin1(type.name), QString::fromUtf8(caption)));
}

// The view points into the row's own data and must not outlive it. Fields that are neither Text
// nor Chars give an empty view.
QByteArrayView RawText(const TDataItem& row, const FieldDef& field) {
    const char* p = reinterpret_cast<const char*>(row.Data()) + field.offset;
    if (field.kind == FieldKind::Text)
        return QByteArrayView(p + 1, std::min<int>(static_cast<unsigned char>(p[0]), field.width));
    // A text that fills the whole width has no terminating zero, hence the bounded strnlen.
    if (field.kind == FieldKind::Chars)
        return QByteArrayView(p, static_cast<qsizetype>(strnlen(p, static_cast<std::size_t>(field.width))));
    return {};
}

TDataList* ListOf(TRVDataBase* dataBase, TableId id) { return dataBase ? dataBase->List(id) : nullptr; }

void Publish(ICalculatorManger& manager, const QString& module, const QString& name, double value, TDataItem* row) {
    // A missing row still enters the name, so a lookup finds "0" with a null Row.
    if (row)
        manager.AddVariable(module, name, FloatText(value), row, row->Guid());
    else
        manager.AddVariable(module, name, QStringLiteral("0"), nullptr, TGuid{});
}

const OOUnitFields& OOUnit() {
    // Built on the first call; if a caption is missing, that caller gets the exception.
    static const OOUnitFields fields;
    return fields;
}

} // namespace calc
} // namespace ruvo
