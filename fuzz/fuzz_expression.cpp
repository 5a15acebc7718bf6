// Rule expressions come from rule files: any text must substitute and evaluate without crashing,
// hanging or reading outside its input, and a successful evaluation gives a finite value.

#include "calculator_manager.h"
#include "expression_parser.h"
#include "gbk_codec.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

const ruvo::TCalculatorManger& Variables() {
    static ruvo::TCalculatorManger mgr;
    static const bool filled = [] {
        const auto add = [](const char* name, const char* value) {
            mgr.AddVariable(QStringLiteral("T"), QString::fromUtf8(name), QString::fromUtf8(value), nullptr,
                            ruvo::TGuid{});
        };
        add("JZBF.JAHJ", "1000");
        add("JZBF.JAHJ~", "-2.5");
        add("QTXM.AQSGFSL", "1.5E-6");
        add("GCHZ.GCZZJ", "1.79769313486232E308");
        add("工程.合计", "77");
        add("A", "NAN");
        return true;
    }();
    (void)filled;
    return mgr;
}

void Evaluate(const QString& text) {
    ruvo::TExpressionParser p(Variables());
    if (p.SetExpression(text) && !std::isfinite(p.Value()))
        std::abort();
    (void)p.FirstVariable();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Evaluate(ruvo::gbk::Decode(bytes));     // a GBK rule file
    Evaluate(QString::fromUtf8(bytes));     // a UTF-8 rule file
    return 0;
}
