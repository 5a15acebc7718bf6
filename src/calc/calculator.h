#pragma once
// Base of the calculation modules. A module reads one table of a project database and publishes its
// totals as variables of the calculator manager.

#include "rv_database.h"

#include <QString>

namespace ruvo {

class ICalculatorManger;

class TCalculator {
public:
    TCalculator();
    virtual ~TCalculator();
    TCalculator(const TCalculator&) = delete;
    TCalculator& operator=(const TCalculator&) = delete;

    // Computes and publishes the module's variables. The base publishes nothing.
    virtual bool Calculate();
    virtual void BeforeCalculate();
    virtual void AfterCalculate();

    // Stores the two, then BeforeCalculate, Calculate and, also when Calculate raises,
    // AfterCalculate. The result is Calculate's.
    bool Execute(TRVDataBase* dataBase, const ProgressCallback& progress);

    // The manager that receives the variables; the process-wide one unless set.
    void SetManager(ICalculatorManger* manager) { manager_ = manager; }
    ICalculatorManger& Manager() const;

protected:
    TRVDataBase* DataBase() const { return dataBase_; }
    // Calls the progress callback when one was given.
    void Progress(int index, int count, const QString& message) const;

private:
    TRVDataBase* dataBase_ = nullptr;
    ProgressCallback progress_;
    ICalculatorManger* manager_ = nullptr;
};

} // namespace ruvo
