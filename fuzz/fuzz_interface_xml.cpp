// The interface XML reader on arbitrary bytes: it reads a document or refuses with an error, never
// crashes; its outline and the import's reading agree with it. What it reads must write and read back to the same document.

#include "error.h"
#include "interface_xml_reader.h"
#include "interface_xml_writer.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The outline, read without the parser where it can be, says what the whole reading says.
    InterfaceDocument outline;
    QString outlineError;
    try {
        outline = ParseInterfaceOutline(input);
    } catch (const Error& e) {
        outlineError = e.Message();
    }
    // The import's reading, which reads the big sections as it comes to them, holds what the whole
    // reading holds.
    std::optional<InterfaceImportData> import;
    QString importError;
    try {
        import.emplace(ParseInterfaceForImport(input));
    } catch (const Error& e) {
        importError = e.Message();
    }
    InterfaceDocument doc;
    try {
        doc = ParseInterfaceXml(input);
    } catch (const Error& e) {
        if (e.Message() != outlineError || e.Message() != importError)
            std::abort();
        return 0; // refused with a message
    }
    if (!import)
        std::abort();
    {
        const InterfaceLookup whole(doc);
        for (int s = 0; s < kPricedSectionCount; ++s) {
            std::vector<PricedRow> rows;
            import->ForEachPriced(PricedSectionId(s), [&](const PricedRow& r) { rows.push_back(r); });
            if (!(rows == doc.priced[s]))
                std::abort();
        }
        auto same = [](const CompositionEntry* a, const CompositionEntry* b) {
            return (!a && !b) || (a && b && a->rows == b->rows);
        };
        for (const CompositionEntry& e : doc.lists)
            if (!same(import->ListEntry(e.key), whole.ListEntry(e.key)))
                std::abort();
        for (const CompositionEntry& e : doc.norms)
            if (!same(import->NormEntry(e.key), whole.NormEntry(e.key)))
                std::abort();
        InterfaceDocument rest = doc;
        InterfaceDocument small = import->Document();
        for (InterfaceDocument* d : {&rest, &small}) {
            for (auto& rows : d->priced)
                rows.clear();
            d->norms.clear();
            d->lists.clear();
        }
        if (!(rest == small))
            std::abort();
    }
    if (!outlineError.isEmpty() || outline.attributes != doc.attributes ||
        outline.hasAttributeTable != doc.hasAttributeTable || outline.hasBasicInforTable != doc.hasBasicInforTable ||
        outline.hasConstructionTable != doc.hasConstructionTable || outline.hasResourceTable != doc.hasResourceTable)
        std::abort();
    const InterfaceLookup lookup(doc);
    for (const auto& rows : doc.priced)
        for (const PricedRow& r : rows) {
            lookup.ListEntry(r.Variable);
            if (r.kind == PricedRowKind::Norm)
                lookup.NormEntry(r.DEID);
        }
    // Everything read is written with the reader's parts too, so the round trip must hold. Values with
    // control characters are the exception: line breaks and tabs come back as blanks, as XML reads
    // them; the only way into a value for them is a character reference.
    if (QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)).contains("&#"))
        return 0;
    const InterfaceWriteOptions options{.readerParts = true};
    const QByteArray bytes = WriteInterfaceXml(doc, options);
    InterfaceDocument back = ParseInterfaceXml(bytes);
    // The writer writes every section, so the flags of the sections an import needs are set.
    doc.hasAttributeTable = doc.hasBasicInforTable = doc.hasConstructionTable = doc.hasResourceTable = true;
    if (!(back == doc))
        std::abort();
    return 0;
}
