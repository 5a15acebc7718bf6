// Report templates are outside input: any bytes must read or be refused with Error, and whatever
// reads must expand its memo texts and lay out without crashing or hanging.

#include "error.h"
#include "report_expression.h"
#include "report_layout.h"
#include "report_renderer.h"
#include "report_template.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

// Fontconfig keeps its caches for the life of the process, which the leak check at exit would
// report after every run; they are not the reader's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruvo;
    static std::unique_ptr<QGuiApplication> app = EnsureReportGuiApplication();
    TReportTemplate t;
    try {
        t = ReadReportTemplate(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const Error&) {
        return 0;
    }
    TReportVariables vars;
    for (const auto& [name, expr] : t.variables)
        vars.SetExpression(name, expr);
    TExpressionScope scope;
    scope.variables = &vars;
    int rows = 0;
    for (const TReportPage& p : t.pages) {
        if (p.paperWidth <= 0 || p.paperHeight <= 0)
            std::abort();
        for (const TReportBand& b : p.bands) {
            rows += b.rowCount;
            for (const TReportView& v : b.views)
                if (v.kind == TViewKind::Memo)
                    (void)ExpandMemoText(v.text, scope, v.format, v.hideZeros);
        }
    }
    // Layout of small templates: bands repeated by RowCount, pages, splitting, page numbers.
    if (rows <= 40 && t.pages.size() <= 3) {
        TReportSources sources;
        sources.variables = &vars;
        const TLaidOutReport laid = LayOutReport(t, sources);
        if (laid.pages.empty() && !t.pages.empty())
            std::abort();
    }
    return 0;
}
