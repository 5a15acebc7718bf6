#include "record_arena.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace ruvo {

namespace {

// Under AddressSanitizer the memory between records and the rest of a block stay poisoned, so that
// reading past a record is caught as it is for a record of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kRedZone = 16;
void Poison(void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void Unpoison(void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr std::size_t kRedZone = 0;
void Poison(void*, std::size_t) {}
void Unpoison(void*, std::size_t) {}
#endif

constexpr std::size_t kAlignment = 16;
constexpr std::size_t kSmallestBlock = std::size_t(64) << 10;
constexpr std::size_t kLargestGrowth = std::size_t(64) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

// Whether the system gives a mapping that asks for them transparent huge pages.
bool HugePagesOffered() {
    static const bool offered = [] {
        std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string modes;
        std::getline(in, modes);
        return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
    }();
    return offered;
}

} // namespace

TRecordArena::~TRecordArena() {
    for (const Block& b : blocks_) {
        Unpoison(b.base, b.size);
        if (b.mapped)
            ::munmap(b.base, b.size);
        else
            std::free(b.base);
    }
}

void TRecordArena::Reserve(std::size_t bytes) {
    // Heap blocks stay small, so that freed ones are used again.
    if (bytes > left_ && HugePagesOffered())
        NewBlock(bytes);
}

std::uint8_t* TRecordArena::Allocate(std::size_t bytes) {
    const std::size_t taken = RoundUp(std::max<std::size_t>(bytes, 1), kAlignment) + kRedZone;
    if (taken > left_)
        NewBlock(taken);
    std::uint8_t* p = next_;
    next_ += taken;
    left_ -= taken;
    Unpoison(p, bytes);
    return p;
}

void TRecordArena::NewBlock(std::size_t atLeast) {
    // Blocks grow with the table, so that a small table keeps a small block.
    const std::size_t grown = blocks_.empty() ? kSmallestBlock : std::min(blocks_.back().size * 2, kLargestGrowth);
    if (!HugePagesOffered()) {
        // Without huge pages a fresh mapping costs a fault per page each time a project is read; blocks
        // of a few megabytes come from the heap, which keeps the pages of the records freed before.
        constexpr std::size_t kHeapBlock = std::size_t(8) << 20;
        const std::size_t size = std::max(atLeast, std::min(grown, kHeapBlock));
        void* base = std::calloc(1, size);
        if (!base)
            throw std::bad_alloc();
        blocks_.push_back({base, size, false});
        next_ = static_cast<std::uint8_t*>(base);
        left_ = size;
        Poison(base, size);
        return;
    }
    std::size_t size = RoundUp(std::max(atLeast, grown), 4096);
    const bool huge = size >= 2 * kHugePage;
    if (huge)
        size = RoundUp(size, kHugePage);
    // A large block starts on a huge-page boundary: mapped with room to spare, the spare ends go back.
    const std::size_t mapped = huge ? size + kHugePage : size;
    void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    auto* start = static_cast<std::uint8_t*>(base);
    if (huge) {
        auto* aligned = reinterpret_cast<std::uint8_t*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
        if (aligned > start)
            ::munmap(start, static_cast<std::size_t>(aligned - start));
        if (std::uint8_t* end = aligned + size; end < start + mapped)
            ::munmap(end, static_cast<std::size_t>(start + mapped - end));
        start = aligned;
        // Walks over a large table then miss the address cache once per 2 MB instead of once per page.
        // A system that offers no transparent huge pages keeps small ones.
        ::madvise(start, size, MADV_HUGEPAGE);
    }
    blocks_.push_back({start, size, true});
    next_ = start;
    left_ = size;
    Poison(start, size);
}

} // namespace ruvo
