#pragma once
// Deflating a stream on worker threads, as pigz does: in blocks of 512 KiB, each deflated on its own with
// the 32 KiB before it as its dictionary and ended with a sync flush (the last one finished), so that the
// blocks joined are one raw deflate stream, the form a zip entry stores. The blocks are coded by the fast
// encoder of fixed_deflate.h. The bytes are given in order
// while they are made (a table file as it is written, say), and the blocks are deflated beside that.
//
// A deflated form made this way stands for its file only while the file is unchanged: it travels with
// the stamp of the file it was made from, and the package writer reads the file itself when the stamps
// differ.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace ruvo {

// zlib's level for the small entries of packages: fast, as the default level takes several times
// longer to squeeze for a few per cent of size.
inline constexpr int kPackDeflateLevel = 1;

struct TDeflatedFile {
    QByteArray data; // raw deflate stream
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// What a file was when something was made from it. The change time is part of it: every write of the
// file sets it, also one that keeps size and modification time.
struct TFileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    // Nothing when the path is not a regular file.
    static std::optional<TFileStamp> Of(const QString& path);
    bool operator==(const TFileStamp&) const = default;
};

// A deflated form and the stamp of the file it was made from.
struct TDeflatedEntry {
    TFileStamp stamp;
    std::shared_ptr<const TDeflatedFile> deflated;
    // The form when `path` is still the file it was made from, else null.
    std::shared_ptr<const TDeflatedFile> For(const QString& path) const;
};

class TBlockDeflater {
public:
    // Deflates on `workers` threads at most; 0 takes the machine's cores, up to four (one codes some
    // 4 GB of table file a second: more only cost their start).
    explicit TBlockDeflater(unsigned workers = 0);
    ~TBlockDeflater();
    TBlockDeflater(const TBlockDeflater&) = delete;
    TBlockDeflater& operator=(const TBlockDeflater&) = delete;

    // The next bytes of the stream. Waits while the workers are far behind, so that the blocks held
    // stay few.
    void Append(const void* data, std::size_t n);
    std::uint64_t Size() const;
    // Deflates what is left and joins the blocks: the whole stream. Called once (a second call gives
    // null); nothing may be appended after it.
    std::shared_ptr<const TDeflatedFile> Finish();

    // Deflates a whole buffer.
    static std::shared_ptr<const TDeflatedFile> Deflate(const QByteArray& bytes, unsigned workers = 0);

private:
    struct State;
    void Submit(bool last);
    std::unique_ptr<State> s_;
};

} // namespace ruvo
