/*
 * Runs one module through its before, calculate and after steps, with the database and progress
 * callback stored first so that all three can use them.
 */
#include "calculator.h"

#include "calculator_manager.h"

namespace ruvo {

TCalculator::TCalculator() = default;
TCalculator::~TCalculator() = default;

bool TCalculator::Calculate() { return false; }
void TCalculator::BeforeCalculate() {}
void TCalculator::AfterCalculate() {}

bool TCalculator::Execute(TRVDataBase* dataBase, const ProgressCallback& progress) {
    dataBase_ = dataBase;
    progress_ = progress;
    // Stands outside the try: if this step throws, AfterCalculate is not run.
    BeforeCalculate();
    bool result = false;
    try {
        result = Calculate();
    } catch (...) {
        AfterCalculate();
        throw;
    }
    AfterCalculate();
    return result;
}

ICalculatorManger& TCalculator::Manager() const { return manager_ ? *manager_ : CalculatorMgr(); }

void TCalculator::Progress(int index, int count, const QString& message) const {
    if (progress_)
        progress_(index, count, message);
}

} // namespace ruvo
