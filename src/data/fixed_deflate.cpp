#include "fixed_deflate.h"

#include <array>
#include <cstring>

namespace ruvo {
namespace {

constexpr int kHashBits = 15;
constexpr std::size_t kWindow = 32768;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
// Matches shorter than this have the positions they cover hashed too, as zlib's fast level does.
constexpr std::size_t kInsertBelow = 16;

std::uint32_t Reversed(std::uint32_t code, int bits) {
    std::uint32_t r = 0;
    for (int i = 0; i < bits; ++i, code >>= 1)
        r = (r << 1) | (code & 1);
    return r;
}

// The fixed codes (RFC 1951, 3.2.6), bit-reversed as the stream takes them, with length and distance
// codes joined to their extra bits.
struct Codes {
    std::array<std::uint16_t, 288> literal{};
    std::array<std::uint8_t, 288> literalBits{};
    std::array<std::uint32_t, kMaxMatch + 1> length{};
    std::array<std::uint8_t, kMaxMatch + 1> lengthBits{};
    std::array<std::uint32_t, kWindow + 1> distance{};
    std::array<std::uint8_t, kWindow + 1> distanceBits{};

    Codes() {
        for (std::uint32_t s = 0; s < 288; ++s) {
            const auto [code, bits] = s < 144   ? std::pair{0x30 + s, 8}
                                      : s < 256 ? std::pair{0x190 + s - 144, 9}
                                      : s < 280 ? std::pair{s - 256, 7}
                                                : std::pair{0xC0 + s - 280, 8};
            literal[s] = std::uint16_t(Reversed(code, bits));
            literalBits[s] = std::uint8_t(bits);
        }
        static constexpr int lengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr int lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (int len = int(kMinMatch); len <= int(kMaxMatch); ++len) {
            int k = 28;
            while (lengthBase[k] > len)
                --k;
            const std::uint32_t symbol = 257 + std::uint32_t(k);
            length[len] = literal[symbol] | (std::uint32_t(len - lengthBase[k]) << literalBits[symbol]);
            lengthBits[len] = std::uint8_t(literalBits[symbol] + lengthExtra[k]);
        }
        static constexpr int distanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                 33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        for (int d = 1; d <= int(kWindow); ++d) {
            int k = 29;
            while (distanceBase[k] > d)
                --k;
            distance[d] = Reversed(std::uint32_t(k), 5) | (std::uint32_t(d - distanceBase[k]) << 5);
            distanceBits[d] = std::uint8_t(5 + (k < 4 ? 0 : (k - 2) / 2));
        }
    }
};

const Codes& FixedCodes() {
    static const Codes codes;
    return codes;
}

// Bits in stream order, least significant first; at most 31 bits wait in the accumulator between puts.
class BitWriter {
public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}
    void Put(std::uint32_t value, int bits) {
        acc_ |= std::uint64_t(value) << bits_;
        bits_ += bits;
        if (bits_ >= 32) {
            const auto word = std::uint32_t(acc_);
            std::memcpy(out_ + pos_, &word, 4);
            pos_ += 4;
            acc_ >>= 32;
            bits_ -= 32;
        }
    }
    // Pads to the next byte boundary with zero bits.
    void Align() {
        for (; bits_ > 0; bits_ -= 8) {
            out_[pos_++] = std::uint8_t(acc_);
            acc_ >>= 8;
        }
        bits_ = 0;
        acc_ = 0;
    }
    void Bytes(const std::uint8_t* p, std::size_t n) {
        std::memcpy(out_ + pos_, p, n);
        pos_ += n;
    }
    std::size_t Size() const { return pos_; }

private:
    std::uint8_t* out_;
    std::size_t pos_ = 0;
    std::uint64_t acc_ = 0;
    int bits_ = 0;
};

std::uint32_t Hash(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// How many bytes from `a` and `b` agree, at most `max`.
std::size_t Agreeing(const std::uint8_t* a, const std::uint8_t* b, std::size_t max) {
    std::size_t n = 0;
    for (; n + 8 <= max; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y)
            return n + std::size_t(__builtin_ctzll(x ^ y) >> 3);
    }
    while (n < max && a[n] == b[n])
        ++n;
    return n;
}

} // namespace

TFixedDeflater::TFixedDeflater() : head_(new std::int32_t[std::size_t(1) << kHashBits]) {}

TFixedDeflater::~TFixedDeflater() = default;

std::size_t TFixedDeflater::Bound(std::size_t n) {
    // Nine bits for every byte at worst, the block's header and end, the empty stored block, and the
    // word the bit writer may store beyond.
    return n + n / 8 + 16;
}

std::size_t TFixedDeflater::Encode(const std::uint8_t* data, std::size_t start, std::size_t end, bool last,
                                   std::uint8_t* out) {
    const Codes& c = FixedCodes();
    std::int32_t* head = head_.get();
    std::memset(head, 0xFF, sizeof(std::int32_t) << kHashBits);
    const std::size_t history = start > kWindow ? start - kWindow : 0;
    for (std::size_t j = history; j + 4 <= start; ++j)
        head[Hash(data + j)] = std::int32_t(j);

    BitWriter w(out);
    w.Put(last ? 3 : 2, 3); // BFINAL, then BTYPE 01: fixed codes
    std::size_t i = start;
    while (i < end) {
        const std::size_t max = std::min(end - i, kMaxMatch);
        std::size_t len = 0, dist = 0;
        if (max >= kMinMatch) {
            // A run of one byte, the commonest match of a table file, is found without the hash.
            if (i > history && data[i] == data[i - 1]) {
                len = Agreeing(data + i, data + i - 1, max);
                dist = 1;
            }
            if (len < 8 && max >= 4) {
                const std::uint32_t h = Hash(data + i);
                const std::int32_t candidate = head[h];
                head[h] = std::int32_t(i);
                if (candidate >= std::int32_t(history) && i - std::size_t(candidate) <= kWindow) {
                    const std::size_t l = Agreeing(data + i, data + candidate, max);
                    if (l > len) {
                        len = l;
                        dist = i - std::size_t(candidate);
                    }
                }
            }
        }
        if (len >= kMinMatch) {
            w.Put(c.length[len], c.lengthBits[len]);
            w.Put(c.distance[dist], c.distanceBits[dist]);
            if (len < kInsertBelow)
                for (std::size_t k = 1; k < len && i + k + 4 <= end; ++k)
                    head[Hash(data + i + k)] = std::int32_t(i + k);
            i += len;
        } else {
            w.Put(c.literal[data[i]], c.literalBits[data[i]]);
            ++i;
        }
    }
    w.Put(c.literal[256], c.literalBits[256]); // end of block
    if (!last) {
        w.Put(0, 3); // an empty stored block: BFINAL 0, BTYPE 00, then LEN 0 and NLEN
        w.Align();
        static constexpr std::uint8_t kEmptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
        w.Bytes(kEmptyStored, 4);
    } else {
        w.Align();
    }
    return w.Size();
}

} // namespace ruvo
