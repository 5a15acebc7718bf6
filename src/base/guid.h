#pragma once
// Row identifiers: 16 bytes in the usual GUID byte order (Data1, Data2 and Data3 little-endian,
// Data4 as it stands), written in registry form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace ruvo {

using TGuid = std::array<std::uint8_t, 16>;

TGuid NewGuid();
bool SameGuid(const TGuid& a, const TGuid& b);
bool SameGuid(const std::uint8_t* a, const std::uint8_t* b);

QString GuidToString(const TGuid& g);
QString GuidToString(const std::uint8_t* bytes);
// Accepts the registry form, with or without braces, letters in either case.
std::optional<TGuid> GuidFromString(QStringView text);

} // namespace ruvo
