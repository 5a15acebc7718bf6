// Explanation texts come with projects and received tender files: any bytes must parse without
// crashing or hanging, and what was read must write and read back to the same text.

#include "rtf_document.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using ruvo::TRtfDocument;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)TRtfDocument::PlainText(bytes);
    const auto doc = TRtfDocument::Parse(bytes);
    if (!doc)
        return 0;
    if (doc->paragraphs.empty())
        std::abort();
    const auto back = TRtfDocument::Parse(doc->ToRtf());
    if (!back || back->PlainText() != doc->PlainText())
        std::abort();
    return 0;
}
