// The project info record on arbitrary bytes: what decodes must encode and decode to the same.

#include "project_info.h"

#include <cstdlib>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto r = DecodeProjectInfo(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!r)
        return 0;
    const auto again = DecodeProjectInfo(EncodeProjectInfo(*r));
    if (!again || again->ProjectPassword != r->ProjectPassword || again->BuildUnit != r->BuildUnit ||
        again->MachineInfo != r->MachineInfo || again->hasEmployer != r->hasEmployer)
        std::abort();
    return 0;
}
