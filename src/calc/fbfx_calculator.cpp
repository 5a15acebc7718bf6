// The four BOQ modules.

#include "calc_modules.h"
#include "calc_support.h"

namespace ruvo {
namespace {

struct FbfxFields {
    const FieldDef& kind = calc::FieldOf(records::FBFX, "类别");
    const FieldDef& amount = calc::FieldOf(records::FBFX, "建安合价");
    const FieldDef& plant = calc::FieldOf(records::FBFX, "设备费合价");
};

const FbfxFields& Fields() {
    static const FbfxFields fields;
    return fields;
}

} // namespace

TFBFXCalculator::TFBFXCalculator(const char* moduleCode, TableId table, const char* progressMessage)
    : module_(moduleCode), table_(table), message_(progressMessage) {}

bool TFBFXCalculator::Calculate() {
    const FbfxFields& f = Fields();
    const QString module = QString::fromLatin1(module_);
    const QString message = QString::fromUtf8(message_);
    TDataList* list = calc::ListOf(DataBase(), table_);
    const int count = list ? list->Count() : 0;

    TDataItem* root = nullptr;
    double amount = 0, plant = 0, amountSum = 0, plantSum = 0;
    for (int i = 0; i < count; ++i) {
        Progress(i, count, message);
        TDataItem* row = (*list)[i];
        if (i == 0) {
            // The root row states the table's totals; it never counts as a section, whatever its kind.
            root = row;
            amount = calc::Amount(*row, f.amount);
            plant = calc::Amount(*row, f.plant);
        } else if (calc::RawTextIs(*row, f.kind, "2")) {
            amountSum += calc::Amount(*row, f.amount);
            plantSum += calc::Amount(*row, f.plant);
        }
    }

    ICalculatorManger& m = Manager();
    const auto name = [&](const char* suffix) -> QString { return module + QLatin1String(suffix); };
    calc::Publish(m, module, name(".JAHJ"), amount, root);
    if (module == QLatin1String("JZBF")) {
        calc::Publish(m, module, name(".SBHJ"), plant, root);
        calc::Publish(m, module, name(".JAHJ~"), amountSum, root);
    } else {
        calc::Publish(m, module, name(".JAHJ~"), amountSum, root);
        calc::Publish(m, module, name(".SBHJ"), plant, root);
    }
    calc::Publish(m, module, name(".SBHJ~"), plantSum, root);
    return true;
}

TFBFXJZGC::TFBFXJZGC() : TFBFXCalculator("JZBF", TableId::JZGC, "建筑工程模块计算") {}
TFBFXJDGC::TFBFXJDGC() : TFBFXCalculator("JDBF", TableId::JDGC, "机电工程模块计算") {}
TFBFXJSGC::TFBFXJSGC() : TFBFXCalculator("JSBF", TableId::JSGC, "金属结构工程模块计算") {}
TFBFXLSGC::TFBFXLSGC() : TFBFXCalculator("LSBF", TableId::CSXM, "措施项目工程模块计算") {}

} // namespace ruvo
