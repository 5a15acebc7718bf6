// The project-summary module.

#include "calc_modules.h"
#include "calc_support.h"

namespace ruvo {

// Variables come out in the order of the table's rows, not of Keys. A key that no row carries
// publishes nothing, and a missing table gives count 0 and no variables at all, whereas TLXGZ and
// TQTXM publish zeros in that case.
bool TGCHZ::Calculate() {
    struct Key {
        const char* refKey;
        const char* name;
    };
    // refKey is matched against the row's stored text; name is what the variable is published
    // under.
    static constexpr Key Keys[] = {
        {"YSST_GCHZ_HJ", "GCHZ.GCZZJ"},   {"YSST_JZBF_HJ", "GCHZ.JZBFHJ"}, {"YSST_JDBF_HJ", "GCHZ.JDBFHJ"},
        {"YSST_JSBF_HJ", "GCHZ.JSBFHJ"},  {"YSST_LSBF_HJ", "GCHZ.LSBFHJ"}, {"YSST_QTXM_HJ", "GCHZ.QTXMHJ"},
    };
    const calc::OOUnitFields& f = calc::OOUnit();
    const QString module = QStringLiteral("GCHZ");
    const QString message = QStringLiteral("工程汇总模块计算");
    TDataList* list = calc::ListOf(DataBase(), TableId::GCHZ);
    const int count = list ? list->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Progress(i, count, message);
        TDataItem* row = (*list)[i];
        // Every summary row publishes at once; a key found twice publishes twice.
        for (const Key& k : Keys)
            if (calc::RawTextIs(*row, f.refKey, k.refKey))
                calc::Publish(Manager(), module, QLatin1String(k.name), calc::Amount(*row, f.total), row);
    }
    return true;
}

} // namespace ruvo
