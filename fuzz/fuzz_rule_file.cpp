// The rule file reader on arbitrary bytes. Whatever loads must hold every rule once per key (only the
// bare type "Expression" repeats), with trimmed keys and the rules in reach of Items.

#include "calculator_manager.h"
#include "rule_file.h"

#include <QByteArray>
#include <QSet>
#include <cstdlib>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::unique_ptr<TCheckRW> rw = TCheckRW::ParseRuleFile(bytes);
    if (!rw)
        return 0;
    QSet<QString> keys;
    for (int i = 0; i < rw->Count(); ++i) {
        const TCheckConfigItem* item = rw->Items(i);
        if (!item)
            std::abort();
        const QString key = rw->KeyAt(i);
        if (key != TrimBlanks(item->CheckType))
            std::abort();
        const QString folded = key.toCaseFolded();
        if (keys.contains(folded) && item->CheckType != u"Expression")
            std::abort();
        keys.insert(folded);
    }
    if (rw->Items(rw->Count()) || rw->Items(-1))
        std::abort();
    return 0;
}
