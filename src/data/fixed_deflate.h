#pragma once
// A fast deflate encoder for the large entries of packages: greedy LZ77 over deflate's 32 KiB window
// with its fixed Huffman codes, one block per call. A table file is mostly runs of zeros (the unused
// room of its fixed-size records) and repeated text; this codes it about as small as zlib's fastest
// level in a fraction of zlib's time, and interface XML about a fifth larger. The output is plain
// deflate that every inflater reads.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ruvo {

class TFixedDeflater {
public:
    TFixedDeflater();
    ~TFixedDeflater();
    TFixedDeflater(const TFixedDeflater&) = delete;
    TFixedDeflater& operator=(const TFixedDeflater&) = delete;

    // The most bytes Encode writes for `n` input bytes.
    static std::size_t Bound(std::size_t n);
    // Codes `data[start, end)` (`end` below 2 GiB) as one block, the bytes before `start` (up to 32 KiB of them) being the
    // stream's bytes just before it, which matches may refer to. A block that is not `last` ends with an
    // empty stored block, as a sync flush does, so that the next block's bytes follow on a byte
    // boundary. Writes at most Bound(end - start) bytes to `out` and returns how many.
    std::size_t Encode(const std::uint8_t* data, std::size_t start, std::size_t end, bool last, std::uint8_t* out);

private:
    std::unique_ptr<std::int32_t[]> head_; // the last position of each hash of four bytes
};

} // namespace ruvo
