// The sporadic-work module.

#include "calc_modules.h"
#include "calc_support.h"

#include <array>

namespace ruvo {

// One pass collects the figures and publishing follows it, so a header must stand before the rows
// that count for its section. All ten variables are published even when the table or a header is
// missing; they are then zero with a null row.
bool TLXGZ::Calculate() {
    struct Section {
        const char* refKey;
        const char* name;
        TDataItem* header = nullptr;
        double total = 0, sum = 0, upperSum = 0;
        // -1 stands for no known header level and keeps upperSum at 0.
        int level = -1;
    };
    std::array<Section, 3> sections{{{"YSST_LXGZ_RG", "LXGZ.RG"}, {"YSST_LXGZ_CL", "LXGZ.CL"}, {"YSST_LXGZ_JX", "LXGZ.JX"}}};
    const calc::OOUnitFields& f = calc::OOUnit();
    const QString message = QStringLiteral("零星工程模块计算");
    TDataList* list = calc::ListOf(DataBase(), TableId::LXXM);
    const int count = list ? list->Count() : 0;

    TDataItem* totalRow = nullptr;
    double total = 0;
    Section* open = nullptr; // the section whose rows are being read
    for (int i = 0; i < count; ++i) {
        Progress(i, count, message);
        TDataItem* row = (*list)[i];
        // The continue keeps the grand total out of the section sums, and the open section stays
        // open.
        if (calc::RawTextIs(*row, f.refKey, "YSST_LXGZ_HJ")) {
            totalRow = row;
            total = calc::Amount(*row, f.total);
            continue;
        }
        for (Section& s : sections)
            if (calc::RawTextIs(*row, f.refKey, s.refKey)) {
                s.header = row;
                s.total = calc::Amount(*row, f.total);
                s.level = row->Integer(f.level);
                open = &s;
            }
        // Rows after the last header keep adding to its section until another header comes.
        if (open && !calc::RawTextIs(*row, f.refKey, open->refKey)) {
            const double value = calc::Amount(*row, f.total);
            open->sum += value;
            // Direct children stand exactly one level below the header. Under a header at level 1,
            // rows of 10 at level 2, 4 at level 3 and 5 at level 2 give sum 19 and upperSum 15.
            // The 64-bit addition cannot overflow at the largest int.
            if (open->level != -1 && static_cast<qint64>(row->Integer(f.level)) == qint64(open->level) + 1)
                open->upperSum += value;
        }
    }

    ICalculatorManger& m = Manager();
    const QString module = QStringLiteral("LXGZ");
    calc::Publish(m, module, QStringLiteral("LXGZ.HJ"), total, totalRow);
    for (const Section& s : sections) {
        const QString name = QLatin1String(s.name);
        calc::Publish(m, module, name, s.total, s.header);
        calc::Publish(m, module, name + QLatin1Char('~'), s.sum, s.header);
        calc::Publish(m, module, name + QLatin1String("~EX"), s.upperSum, s.header);
    }
    return true;
}

} // namespace ruvo
