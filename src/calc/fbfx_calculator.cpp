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

// The row kind as a number when the stored text is exactly one of the codes 1 to 11, else 0.
int KindCode(const TDataItem& row, const FieldDef& kind) {
    const QByteArrayView text = calc::RawText(row, kind);
    if (text.isEmpty() || text.size() > 2)
        return 0;
    int code = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        code = code * 10 + (c - '0');
    }
    return code <= 11 ? code : 0;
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
    // The root's direct children: the outermost sections and the items, provisional sums and fee
    // lines that stand under the root itself. A list without sections (measures usually are one) has
    // no 类别 "2" rows, so only this sum can be compared with the root of every common outline.
    double topAmount = 0, topPlant = 0;
    int outer = 0; // 类别 code of the outermost open section; 0 while rows stand under the root

    for (int i = 0; i < count; ++i) {
        Progress(i, count, message);
        TDataItem* row = (*list)[i];
        if (i == 0) {
            // The root row states the table's totals; it never counts as a section, whatever its kind.
            root = row;
            amount = calc::Amount(*row, f.amount);
            plant = calc::Amount(*row, f.plant);
            continue;
        }
        if (calc::RawTextIs(*row, f.kind, "2")) {
            amountSum += calc::Amount(*row, f.amount);
            plantSum += calc::Amount(*row, f.plant);
        }
        const int code = KindCode(*row, f.kind);
        bool top = false;
        if (code >= 2 && code <= 6) {
            top = outer == 0 || code <= outer;
            if (top)
                outer = code;
        } else if (code >= 7 && code <= 9) {
            top = outer == 0;
        }
        if (top) {
            topAmount += calc::Amount(*row, f.amount);
            topPlant += calc::Amount(*row, f.plant);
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
    calc::Publish(m, module, name(".JAHJ~EX"), topAmount, root);
    calc::Publish(m, module, name(".SBHJ~EX"), topPlant, root);
    return true;
}

TFBFXJZGC::TFBFXJZGC() : TFBFXCalculator("JZBF", TableId::JZGC, "建筑工程模块计算") {}
TFBFXJDGC::TFBFXJDGC() : TFBFXCalculator("JDBF", TableId::JDGC, "机电工程模块计算") {}
TFBFXJSGC::TFBFXJSGC() : TFBFXCalculator("JSBF", TableId::JSGC, "金属结构工程模块计算") {}
TFBFXLSGC::TFBFXLSGC() : TFBFXCalculator("LSBF", TableId::CSXM, "措施项目工程模块计算") {}

} // namespace ruvo
