/*
 * Cuts a byte stream into blocks that worker threads deflate side by side, then joins the results
 * into one stream. Append fills a buffer, Submit queues it as a numbered job, a worker puts the
 * result in the slot of that number, and Finish joins the slots in order and combines their
 * checksums. The mutex guards the queue, the slots, the spare buffers and the pending count. The
 * buffer being filled, the total and the finished flag are used without it, so one thread at a
 * time may feed a deflater. File stamps, taken with stat, decide whether a deflated form may still
 * stand for its file.
 */
#include "block_deflate.h"

#include "fixed_deflate.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace ruvo {
namespace {

constexpr std::size_t kBlock = 512u << 10;
constexpr std::size_t kDictionary = 32768;

struct Job {
    std::size_t index = 0;
    QByteArray input; // the dictionary, then the block
    std::size_t dictionary = 0;
    bool last = false;
};

struct Block {
    QByteArray data;
    uLong crc = 0;
    std::size_t length = 0;
};

// One worker's deflater.
class BlockStream {
public:
    Block Deflate(const Job& job) {
        Block b;
        b.length = std::size_t(job.input.size()) - job.dictionary;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(job.input.constData());
        // The checksum and the length leave the dictionary out: its bytes were counted in the
        // block before.
        b.crc = crc32_z(crc32_z(0, nullptr, 0), bytes + job.dictionary, b.length);
        b.data.resize(qsizetype(TFixedDeflater::Bound(b.length)));
        const std::size_t n = encoder_.Encode(bytes, job.dictionary, std::size_t(job.input.size()), job.last,
                                              reinterpret_cast<std::uint8_t*>(b.data.data()));
        b.data.truncate(qsizetype(n));
        // The buffer was sized for the worst case, and blocks are held until Finish, so the unused
        // capacity is given back.
        b.data.squeeze();
        return b;
    }

private:
    TFixedDeflater encoder_;
};

} // namespace

std::optional<TFileStamp> TFileStamp::Of(const QString& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file gets the stamp of its target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    TFileStamp s;
    s.device = std::uint64_t(st.st_dev);
    s.inode = std::uint64_t(st.st_ino);
    s.size = std::uint64_t(st.st_size);
    s.modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

std::shared_ptr<const TDeflatedFile> TDeflatedEntry::For(const QString& path) const {
    if (!deflated)
        return nullptr;
    const std::optional<TFileStamp> now = TFileStamp::Of(path);
    // The size is compared with the deflated form as well, so a form made from only part of the
    // file is refused even when the stamps agree.
    return now && *now == stamp && now->size == deflated->size ? deflated : nullptr;
}

struct TBlockDeflater::State {
    unsigned maxWorkers = 1;
    std::mutex m;
    std::condition_variable work; // a job is queued, or the deflater closes
    std::condition_variable room; // a job is done
    std::deque<Job> queue;
    std::vector<Block> blocks;
    std::vector<QByteArray> spare; // input buffers of done jobs, for the next blocks
    std::size_t pending = 0;       // submitted and not yet done
    bool closing = false;
    std::vector<std::thread> threads;

    QByteArray current; // the dictionary, then the block being filled
    std::size_t dictionary = 0;
    std::uint64_t total = 0;
    bool finished = false;

    // Deflates the first queued job, the lock released meanwhile.
    void DeflateNext(std::unique_lock<std::mutex>& lock, BlockStream& stream) {
        Job job = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        Block b = stream.Deflate(job);
        lock.lock();
        // The slot is looked up only after locking again: Submit may have grown the vector
        // meanwhile, and a reference taken earlier could dangle.
        blocks[job.index] = std::move(b);
        // Emptied but with its allocation kept, so that Submit can refill it.
        job.input.truncate(0);
        spare.push_back(std::move(job.input));
        --pending;
        room.notify_one();
    }

    void Run() {
        // Each worker has its own encoder, so coding needs no lock.
        BlockStream stream;
        std::unique_lock lock(m);
        for (;;) {
            work.wait(lock, [&] { return closing || !queue.empty(); });
            // Closing alone does not end a worker: queued jobs are finished first, which Finish
            // relies on.
            if (queue.empty())
                return;
            DeflateNext(lock, stream);
        }
    }

    void Close() {
        {
            // Set under the lock, or a worker that has just tested the condition could miss the
            // wake-up and sleep on.
            std::lock_guard lock(m);
            closing = true;
        }
        work.notify_all();
        for (std::thread& t : threads)
            t.join();
        // Lets the destructor call Close again after Finish with nothing left to join.
        threads.clear();
    }
};

TBlockDeflater::TBlockDeflater(unsigned workers) : s_(std::make_unique<State>()) {
    // hardware_concurrency may return 0 when it cannot tell; the clamp makes that 1, while 16
    // cores give 4.
    if (workers == 0)
        workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    s_->maxWorkers = workers;
    s_->current.reserve(qsizetype(kDictionary + kBlock));
}

TBlockDeflater::~TBlockDeflater() {
    {
        std::lock_guard lock(s_->m);
        // Drops jobs not yet started, so that giving up without Finish waits only for the blocks
        // being coded.
        s_->queue.clear();
    }
    s_->Close();
}

std::uint64_t TBlockDeflater::Size() const { return s_->total; }

void TBlockDeflater::Submit(bool last) {
    State& s = *s_;
    Job job;
    job.dictionary = s.dictionary;
    job.last = last;
    QByteArray next;
    {
        std::unique_lock lock(s.m);
        // Bounds the memory held: with 4 workers, a ninth block waits until one of the eight
        // pending is done.
        s.room.wait(lock, [&] { return s.pending < 2 * std::size_t(s.maxWorkers); });
        job.index = s.blocks.size();
        s.blocks.emplace_back();
        if (!last) {
            if (!s.spare.empty()) {
                next = std::move(s.spare.back());
                s.spare.pop_back();
            } else {
                next.reserve(qsizetype(kDictionary + kBlock));
            }
        }
    }
    if (!last) {
        // The next block's dictionary: the last 32 KiB before it.
        const std::size_t keep = std::min(kDictionary, std::size_t(s.current.size()));
        next.append(s.current.constData() + s.current.size() - qsizetype(keep), qsizetype(keep));
        s.dictionary = keep;
    }
    job.input = std::move(s.current);
    s.current = std::move(next);
    std::unique_lock lock(s.m);
    s.queue.push_back(std::move(job));
    ++s.pending;
    // Threads start on demand: a stream of a single block starts one. The new thread blocks on the
    // mutex until it is released below.
    if (s.threads.size() < s.maxWorkers && s.threads.size() < s.pending) {
        try {
            s.threads.emplace_back([state = s_.get()] { state->Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the workers there are go on, or this thread does the work.
        }
    }
    // With no worker at all the job is coded here before returning; otherwise the queue would
    // never drain and the wait above would never end.
    if (s.threads.empty()) {
        BlockStream stream;
        while (!s.queue.empty())
            s.DeflateNext(lock, stream);
        return;
    }
    lock.unlock();
    s.work.notify_one();
}

void TBlockDeflater::Append(const void* data, std::size_t n) {
    State& s = *s_;
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // A full block goes to the workers once more bytes follow it: the last block is the one
        // deflated to the end.
        if (std::size_t(s.current.size()) - s.dictionary == kBlock)
            Submit(false);
        // The dictionary does not count as part of the block. On a new deflater, 600000 bytes are
        // taken as 524288, then 75712 after a Submit.
        const std::size_t take = std::min(n, kBlock - (std::size_t(s.current.size()) - s.dictionary));
        s.current.append(p, qsizetype(take));
        s.total += take;
        p += take;
        n -= take;
    }
}

std::shared_ptr<const TDeflatedFile> TBlockDeflater::Finish() {
    State& s = *s_;
    if (s.finished)
        return nullptr;
    s.finished = true;
    // An empty stream also submits a block, of length 0, so there is always a last one to end the
    // stream.
    Submit(true);
    // Returns once the workers have emptied the queue and been joined, so the slots can be read
    // below without the lock.
    s.Close();
    auto out = std::make_shared<TDeflatedFile>();
    out->size = s.total;
    qsizetype bytes = 0;
    for (const Block& b : s.blocks)
        bytes += b.data.size();
    out->data.reserve(bytes);
    uLong crc = crc32_z(0, nullptr, 0);
    for (Block& b : s.blocks) {
        out->data.append(b.data);
        // Combining needs just the two checksums and the length of the second part, so the bytes
        // are not read again.
        crc = crc32_combine(crc, b.crc, z_off_t(b.length));
        b.data = QByteArray();
    }
    out->crc = std::uint32_t(crc);
    return out;
}

std::shared_ptr<const TDeflatedFile> TBlockDeflater::Deflate(const QByteArray& bytes, unsigned workers) {
    TBlockDeflater d(workers);
    d.Append(bytes.constData(), std::size_t(bytes.size()));
    return d.Finish();
}

} // namespace ruvo
