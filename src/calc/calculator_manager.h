#pragma once
// The calculator manager: the registered calculation modules, run in registration order, and the
// variables they publish. One process-wide instance, reached through CalculatorMgr().

#include "calculator.h"
#include "variable.h"

#include <functional>
#include <memory>
#include <vector>

namespace ruvo {

// Makes a module; what a class reference is to a registration.
using TCalculatorClass = std::function<std::unique_ptr<TCalculator>()>;

template <typename T> TCalculatorClass CalculatorClassOf() {
    return [] { return std::make_unique<T>(); };
}

struct TRegItem {
    QString Name;
    TCalculatorClass CalculatorClass;
};

// The variables of the last run in publishing order; each entry's Module is its key.
using TVariableList = std::vector<std::unique_ptr<TVariable>>;

class ICalculatorManger {
public:
    virtual ~ICalculatorManger() = default;

    // Empties the variables, then creates, executes and frees every registered module in order,
    // with progress (i, n - 1, "计算初始化...") before and (i, n - 1, "模块计算中...") after each.
    // An exception of a module leaves Calculate after the module is freed; the variables it
    // published stay. True otherwise.
    virtual bool Calculate(TRVDataBase* dataBase, const ProgressCallback& progress) = 0;
    // Callers may clear the list; found variables stay valid until then or the next Calculate.
    virtual TVariableList& Variables() = 0;
    // Appends a registration; a name registered twice runs twice.
    virtual void RegisterCalculator(const QString& name, TCalculatorClass calculatorClass) = 0;
    // Appends a variable without looking for one of the same name.
    virtual void AddVariable(const QString& module, const QString& name, const QString& value, TDataItem* row,
                             const TGuid& rowGuid) = 0;
    // The first variable whose Name, blanks trimmed at both ends, equals `name` trimmed the same way;
    // letter case counts. Null when there is none.
    virtual TVariable* FindVariable(QStringView name) const = 0;
};

class TCalculatorManger : public ICalculatorManger {
public:
    TCalculatorManger();
    ~TCalculatorManger() override;

    bool Calculate(TRVDataBase* dataBase, const ProgressCallback& progress) override;
    TVariableList& Variables() override { return variables_; }
    void RegisterCalculator(const QString& name, TCalculatorClass calculatorClass) override;
    void AddVariable(const QString& module, const QString& name, const QString& value, TDataItem* row,
                     const TGuid& rowGuid) override;
    TVariable* FindVariable(QStringView name) const override;

    const std::vector<TRegItem>& Registrations() const { return registrations_; }

private:
    TVariableList variables_;
    ProgressCallback progress_;
    std::vector<TRegItem> registrations_;
};

// The process-wide manager; the seven calculation modules are registered on first use.
ICalculatorManger& CalculatorMgr();

// Removes characters up to and including the blank at both ends.
QStringView TrimBlanks(QStringView text);

} // namespace ruvo
