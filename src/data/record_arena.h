#pragma once
// Memory for the records that a table read brings in: large blocks handed out in order and given back
// all at once when the last list that took records from them goes. A large project holds hundreds of
// thousands of records; one allocation each would cost the load, the walks over them and the freeing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvo {

class TRecordArena {
public:
    TRecordArena() = default;
    ~TRecordArena();
    TRecordArena(const TRecordArena&) = delete;
    TRecordArena& operator=(const TRecordArena&) = delete;

    // Makes room for `bytes` more in one block, so that the records of one table lie together.
    void Reserve(std::size_t bytes);
    // Zero-filled memory for one record, aligned for any field; throws std::bad_alloc.
    std::uint8_t* Allocate(std::size_t bytes);

private:
    struct Block {
        void* base;
        std::size_t size;
        bool mapped; // by mmap, else from the heap
    };
    void NewBlock(std::size_t atLeast);

    std::vector<Block> blocks_;
    std::uint8_t* next_ = nullptr;
    std::size_t left_ = 0;
};

} // namespace ruvo
