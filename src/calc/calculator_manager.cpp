/*
 * Runs the registered modules one after another and collects what they publish in one list.
 * Calculate empties the list, and each module then adds to it through the manager set on it.
 * FindVariable searches the same list, so a later module can read the results of earlier ones.
 */
#include "calculator_manager.h"

#include "calc_modules.h"

#include <stdexcept>

namespace ruvo {

TCalculatorManger::TCalculatorManger() = default;
TCalculatorManger::~TCalculatorManger() = default;

bool TCalculatorManger::Calculate(TRVDataBase* dataBase, const ProgressCallback& progress) {
    progress_ = progress;
    variables_.clear();
    const auto report = [this](int index, int count, const QString& message) {
        if (progress_)
            progress_(index, count, message);
    };
    // The registrations are copied: a module may register further ones while it runs.
    const std::vector<TRegItem> registrations = registrations_;
    // The highest index, not the count: seven modules report 0 to 6 of 6. With no registrations it
    // is -1 and the loop is skipped.
    const int last = static_cast<int>(registrations.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        report(i, last, QStringLiteral("计算初始化..."));
        std::unique_ptr<TCalculator> module = registrations[static_cast<std::size_t>(i)].CalculatorClass();
        if (module) {
            // Must precede Execute, or the module would publish to the process-wide manager
            // instead of this one.
            module->SetManager(this);
            module->Execute(dataBase, progress_);
        }
        report(i, last, QStringLiteral("模块计算中..."));
    }
    return true;
}

void TCalculatorManger::RegisterCalculator(const QString& name, TCalculatorClass calculatorClass) {
    // Rejects an empty function here, since calling it would throw in the middle of a run.
    if (!calculatorClass)
        throw std::invalid_argument("RegisterCalculator: no class for " + name.toStdString());
    registrations_.push_back(TRegItem{name, std::move(calculatorClass)});
}

void TCalculatorManger::AddVariable(const QString& module, const QString& name, const QString& value, TDataItem* row,
                                    const TGuid& rowGuid) {
    // Each variable has its own allocation, so pointers from FindVariable survive growth of the
    // list.
    auto v = std::make_unique<TVariable>();
    v->Module = module;
    v->Row = row;
    v->RowGuid = rowGuid;
    v->Value = value;
    v->Name = name;
    variables_.push_back(std::move(v));
}

TVariable* TCalculatorManger::FindVariable(QStringView name) const {
    const QStringView wanted = TrimBlanks(name);
    // Of several variables with one name, the earliest published hides the rest.
    for (const auto& v : variables_)
        if (TrimBlanks(v->Name) == wanted)
            return v.get();
    return nullptr;
}

ICalculatorManger& CalculatorMgr() {
    static TCalculatorManger instance;
    // Initialised once, after the instance exists, so repeated calls never register the modules
    // again.
    static const bool registered = (RegisterCalculationModules(instance), true);
    (void)registered;
    return instance;
}

// The result views the caller's text. A text of blanks alone gives an empty view; the full-width
// space U+3000 lies above the limit and stays.
QStringView TrimBlanks(QStringView text) {
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= u' ')
        ++from;
    while (to > from && text[to - 1].unicode() <= u' ')
        --to;
    return text.sliced(from, to - from);
}

} // namespace ruvo
