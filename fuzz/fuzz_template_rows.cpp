// Row templates are files a user picks: any bytes must read (or be refused) without crashing, and
// what was read must write and read back to the same rows.

#include "data_item.h"
#include "template_rows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruvo;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.JBXX"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    for (const RecordType* type : {&records::JBXX, &records::FBFX, &records::FeeCal}) {
        std::optional<TTemplateRows> rows = ReadTemplateRows(*type, path);
        if (!rows)
            continue;
        std::vector<const TDataItem*> view;
        for (const auto& r : *rows)
            view.push_back(r.get());
        const QString again = dir.filePath(QStringLiteral("again.json"));
        if (!WriteTemplateRows(view, *type, again))
            std::abort();
        const std::optional<TTemplateRows> back = ReadTemplateRows(*type, again);
        if (!back || back->size() != rows->size())
            std::abort();
        for (std::size_t i = 0; i < rows->size(); ++i)
            for (const FieldDef& f : type->fields)
                if (f.kind == FieldKind::Text && (*rows)[i]->Text(f) != (*back)[i]->Text(f))
                    std::abort();
    }
    return 0;
}
