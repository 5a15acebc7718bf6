#pragma once
// The seven calculation modules and their registration.

#include "calculator.h"

#include <QString>

namespace ruvo {

class ICalculatorManger;

// Registers the seven modules in the order in which they must run: the four BOQ modules first,
// because the other-items module evaluates fee bases over their variables.
//   JZBF TFBFXJZGC, JDBF TFBFXJDGC, JSBF TFBFXJSGC, LSBF TFBFXLSGC, GCHZ TGCHZ, QTXM TQTXM, LXGZ TLXGZ
void RegisterCalculationModules(ICalculatorManger& manager);

// A BOQ table (JZGC, JDGC, JSGC, CSXM): the root row's amounts, the sums of the first-level
// sections (类别 "2") and the sums of the root's direct children (outermost sections and the rows
// standing under the root itself): CODE.JAHJ, CODE.SBHJ, CODE.JAHJ~, CODE.SBHJ~, CODE.JAHJ~EX,
// CODE.SBHJ~EX, all on the first row.
class TFBFXCalculator : public TCalculator {
public:
    bool Calculate() override;

protected:
    TFBFXCalculator(const char* moduleCode, TableId table, const char* progressMessage);

private:
    const char* module_;
    TableId table_;
    const char* message_;
};

class TFBFXJZGC : public TFBFXCalculator {
public:
    TFBFXJZGC();
};
class TFBFXJDGC : public TFBFXCalculator {
public:
    TFBFXJDGC();
};
class TFBFXJSGC : public TFBFXCalculator {
public:
    TFBFXJSGC();
};
class TFBFXLSGC : public TFBFXCalculator {
public:
    TFBFXLSGC();
};

// Project summary: the 合计 of each summary row found by its 引用号; missing rows publish nothing.
class TGCHZ : public TCalculator {
public:
    bool Calculate() override;
};

// Other items: header total and sums, safety fee and insurance with their rates and bases.
class TQTXM : public TCalculator {
public:
    bool Calculate() override;
};

// Sporadic work: total, and the labour, material and machine sections with their sums.
class TLXGZ : public TCalculator {
public:
    bool Calculate() override;
};

// Rewrites the loose notation of a fee base (JZBF.HJ+JDBF.AZHJ, any letter case, brackets or not)
// into an expression over the bracketed BOQ totals: [JZBF.JAHJ] + [JZBF.SBHJ]+[JDBF.JAHJ].
QString NormalizeBaseExpression(const QString& text);

} // namespace ruvo
