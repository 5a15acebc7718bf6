// Every package entry of size is coded by the program's own deflate encoder: whatever the bytes, and
// however they are cut into blocks and handed over, zlib must inflate the stream to exactly them.

#include "block_deflate.h"
#include "fixed_deflate.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Inflates a raw deflate stream that must end exactly where the bytes end.
std::vector<std::uint8_t> Inflate(const std::uint8_t* in, std::size_t n, std::size_t expected) {
    std::vector<std::uint8_t> out(expected + 1);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        std::abort();
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(n);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.avail_in != 0)
        std::abort();
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruvo;
    if (size < 2)
        return 0;
    const std::uint8_t shape = data[0], cut = data[1];
    data += 2;
    size -= 2;

    // One block with part of the bytes as the stream before it.
    {
        const std::size_t start = size == 0 ? 0 : cut % (size + 1);
        std::vector<std::uint8_t> out(TFixedDeflater::Bound(size - start) + 2);
        // The bytes before `start` go first as a stored block, so that the coded block's matches into
        // them are checked too.
        std::vector<std::uint8_t> stream;
        z_stream z{};
        if (deflateInit2(&z, 0, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            std::abort();
        std::vector<std::uint8_t> stored(deflateBound(&z, uLong(start)) + 16);
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(start);
        z.next_out = stored.data();
        z.avail_out = uInt(stored.size());
        if (deflate(&z, Z_SYNC_FLUSH) != Z_OK)
            std::abort();
        stored.resize(stored.size() - z.avail_out);
        deflateEnd(&z);
        TFixedDeflater encoder;
        const std::size_t n = encoder.Encode(data, start, size, true, out.data());
        if (n > TFixedDeflater::Bound(size - start))
            std::abort();
        stream = stored;
        stream.insert(stream.end(), out.begin(), out.begin() + std::ptrdiff_t(n));
        const std::vector<std::uint8_t> back = Inflate(stream.data(), stream.size(), size);
        if (back.size() != size || (size > 0 && std::memcmp(back.data(), data, size) != 0))
            std::abort();
    }

    // The bytes laid out again and again (each copy a little changed) into a stream of several blocks,
    // handed over in pieces of a size of the input's choosing.
    const std::size_t copies = size == 0 ? 0 : std::min<std::size_t>((shape & 0x3F) * (40000 / size + 1), 4000);
    std::vector<std::uint8_t> big;
    for (std::size_t k = 0; k < copies && big.size() < (1600u << 10); ++k) {
        big.insert(big.end(), data, data + size);
        big[big.size() - size] ^= std::uint8_t(k);
    }
    const std::size_t piece = std::size_t(cut) * 977 + 1;
    TBlockDeflater deflater(1 + (shape >> 6) % 3);
    for (std::size_t p = 0; p < big.size(); p += piece)
        deflater.Append(big.data() + p, std::min(piece, big.size() - p));
    const auto form = deflater.Finish();
    if (!form || form->size != big.size() ||
        form->crc != std::uint32_t(crc32_z(0, big.data(), big.size())))
        std::abort();
    const std::vector<std::uint8_t> back =
        Inflate(reinterpret_cast<const std::uint8_t*>(form->data.constData()), std::size_t(form->data.size()), big.size());
    if (back != big)
        std::abort();
    return 0;
}
