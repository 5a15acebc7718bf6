// The other-items module and the notation of its fee bases.

#include "calc_modules.h"
#include "calc_support.h"
#include "expression_parser.h"

namespace ruvo {
namespace {

constexpr const char* BoqCodes[] = {"JZBF", "JDBF", "JSBF", "LSBF"};

struct FeeRow {
    TDataItem* row = nullptr;
    double total = 0, rate = 0, base = 0;
};

// The 合计, the rate (a percentage when the unit is "%") and the evaluated base of a fee row.
FeeRow ReadFeeRow(TDataItem* row, const ICalculatorManger& manager) {
    const calc::OOUnitFields& f = calc::OOUnit();
    FeeRow fee;
    fee.row = row;
    fee.total = calc::Amount(*row, f.total);
    fee.rate = calc::Amount(*row, f.unitPrice);
    // A unit price of 2 with the unit "%" gives the rate 0.02; with another unit the number stays
    // as it is.
    if (TrimBlanks(row->Text(f.unit)) == QLatin1String("%"))
        fee.rate /= 100;
    TExpressionParser parser(manager);
    parser.SetExpression(NormalizeBaseExpression(row->Text(f.quantity)));
    fee.base = parser.Value();
    return fee;
}

} // namespace

// Rewrites a fee base so that the totals of the BOQ modules stand in brackets: "jzbf.hj" becomes
// "[JZBF.JAHJ] + [JZBF.SBHJ]". Letters are raised first because the replacements below match
// capitals only, and old brackets go first so that a name already in brackets does not get a
// second pair.
QString NormalizeBaseExpression(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    s.remove(u'[');
    s.remove(u']');
    // The code is part of the searched text, so ".HJ" matches only directly after it and the
    // ".JAHJ" just written is not expanded again.
    for (const char* code : BoqCodes) {
        const QString c = QLatin1String(code);
        s.replace(c + QLatin1String(".HJ"), c + QLatin1String(".JAHJ + ") + c + QLatin1String(".SBHJ"));
    }
    for (const char* code : BoqCodes) {
        const QString c = QLatin1String(code);
        s.replace(c + QLatin1String(".AZHJ"), c + QLatin1String(".JAHJ"));
    }
    // Brackets come last, when both short forms have been turned into .JAHJ and .SBHJ names; names
    // of other modules get none.
    for (const char* total : {".JAHJ", ".SBHJ"})
        for (const char* code : BoqCodes) {
            const QString name = QLatin1String(code) + QLatin1String(total);
            s.replace(name, QLatin1Char('[') + name + QLatin1Char(']'));
        }
    return s;
}

// Sums the rows in one pass and publishes afterwards. Without a table, a header or a fee row the
// variables are still published, as zeros with a null row. If a key occurs twice, the later row
// replaces the earlier one.
bool TQTXM::Calculate() {
    const calc::OOUnitFields& f = calc::OOUnit();
    const QString message = QStringLiteral("其他项目模块计算");
    TDataList* list = calc::ListOf(DataBase(), TableId::QTXM);
    const int count = list ? list->Count() : 0;

    TDataItem* header = nullptr;
    int headerLevel = -1;
    double total = 0, sum = 0, upperSum = 0, insuranceSum = 0;
    FeeRow safety, insurance;
    for (int i = 0; i < count; ++i) {
        Progress(i, count, message);
        TDataItem* row = (*list)[i];
        if (calc::RawTextIs(*row, f.refKey, "YSST_QTXM_HH")) {
            header = row;
            total = calc::Amount(*row, f.total);
            headerLevel = row->Integer(f.level);
            continue;
        }
        const double value = calc::Amount(*row, f.total);
        // Counts rows of every level, so a parent and its children both add to it; upperSum takes
        // only the level directly below the header.
        sum += value;
        // Rows before the header never count as its direct children.
        if (headerLevel != -1 && static_cast<qint64>(row->Integer(f.level)) == qint64(headerLevel) + 1)
            upperSum += value;
        // The exact insurance key must be tested before the search inside the text, which it would
        // also satisfy. A key such as YSST_QTXM_BXF_1 reaches the last branch and adds to
        // insuranceSum, while the insurance row itself stays out of that sum.
        const QByteArrayView key = calc::RawText(*row, f.refKey);
        if (key == QByteArrayView("YSST_QTXM_AQSGF"))
            safety = ReadFeeRow(row, Manager());
        else if (key == QByteArrayView("YSST_QTXM_BXF"))
            insurance = ReadFeeRow(row, Manager());
        else if (key.indexOf(QByteArrayView("YSST_QTXM_BXF")) >= 0)
            insuranceSum += value;
    }

    ICalculatorManger& m = Manager();
    const QString module = QStringLiteral("QTXM");
    calc::Publish(m, module, QStringLiteral("QTXM.HJ"), total, header);
    calc::Publish(m, module, QStringLiteral("QTXM.HJ~"), sum, header);
    calc::Publish(m, module, QStringLiteral("QTXM.HJ~EX"), upperSum, header);
    calc::Publish(m, module, QStringLiteral("QTXM.AQSGFHJ"), safety.total, safety.row);
    calc::Publish(m, module, QStringLiteral("QTXM.AQSGFDJ"), safety.rate, safety.row);
    calc::Publish(m, module, QStringLiteral("QTXM.AQSGFSL"), safety.base, safety.row);
    calc::Publish(m, module, QStringLiteral("QTXM.BXFHJ"), insurance.total, insurance.row);
    calc::Publish(m, module, QStringLiteral("QTXM.BXFHJ~"), insuranceSum, insurance.row);
    calc::Publish(m, module, QStringLiteral("QTXM.BXFDJ"), insurance.rate, insurance.row);
    calc::Publish(m, module, QStringLiteral("QTXM.BXFSL"), insurance.base, insurance.row);
    return true;
}

} // namespace ruvo
