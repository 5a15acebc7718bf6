#pragma once
// A 64-byte directory entry of the table file; BOQ sub-headers have the same layout.

#include "byte_stream.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>

namespace ruvo {

struct TDirEntry {
    static constexpr int Size = 64;
    static constexpr int MaxNameLength = 25;

    QByteArray name;          // at most 25 characters
    std::int32_t version = 0; // record-format version of the stored rows
    std::int64_t offset = 0;  // absolute offset of the data
    std::int64_t length = 0;  // byte length of the data

    static TDirEntry Read(const std::uint8_t* p) {
        TDirEntry e;
        const int len = std::min<int>(p[0], MaxNameLength);
        e.name = QByteArray(reinterpret_cast<const char*>(p + 1), len);
        e.version = ReadLE<std::int32_t>(p + 28);
        e.offset = ReadLE<std::int64_t>(p + 32);
        e.length = ReadLE<std::int64_t>(p + 40);
        return e;
    }

    void Write(std::uint8_t* p) const {
        std::memset(p, 0, Size);
        const int len = std::min<int>(static_cast<int>(name.size()), MaxNameLength);
        p[0] = static_cast<std::uint8_t>(len);
        std::memcpy(p + 1, name.constData(), len);
        WriteLE(p + 28, version);
        WriteLE(p + 32, offset);
        WriteLE(p + 40, length);
    }
};

} // namespace ruvo
