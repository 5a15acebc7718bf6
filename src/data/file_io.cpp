/*
 * Reads and saves files made of a header, a directory of named entries and one data block per
 * entry. Each operation on an existing file maps and validates it afresh through MappedFile, so
 * later steps can rely on the directory's ranges. WriteTables works from the old file: it plans a
 * new directory, streams the given lists, carries the other blocks over and commits only when all
 * is written. Between calls a TFileIO keeps no file open; it holds the path, the write settings
 * and possibly a deflater whose result TakeDeflatedForm collects.
 */
#include "file_io.h"

#include "atomic_file.h"

#include "error.h"
#include "tables.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace ruvo {
namespace {

// A length byte followed by that many characters; all six bytes are compared and written.
constexpr std::uint8_t kIdentifier[] = {5, 'R', 'D', 'R', 'V', 'B'};

QString DisplayName(const QString& path) { return QFileInfo(path).fileName(); }

// A code outside the catalogue is shown as it stands, so messages also work for unknown entries.
QString TableLabel(const QByteArray& code) {
    if (const TableDef* t = TableByCode(std::string_view(code.constData(), code.size())))
        return QStringLiteral("%1（%2）").arg(t->Code(), t->Name());
    return QString::fromLatin1(code);
}

// Both texts go in through one arg call, so a file name that itself contains "%2" is not taken for
// a place marker.
[[noreturn]] void ThrowDamaged(const QString& path, const QString& what) {
    throw Error(QStringLiteral("文件“%1”已损坏：%2。").arg(DisplayName(path), what));
}

// base turns the offset of the damage into a file position: damage 40 bytes into a block at 5000
// is reported at 5040. It is 0 when the reader already ran over the whole file.
[[noreturn]] void ThrowStreamDamage(const QString& path, const QByteArray& code, const StreamDamage& d,
                                    std::int64_t base) {
    if (d.kind == StreamDamage::NewerVersion)
        throw Error(QStringLiteral("文件“%1”中的表%2由更高版本的程序保存（格式版本 %3），"
                                   "本程序无法读取，请升级程序后再打开。")
                        .arg(DisplayName(path), TableLabel(code))
                        .arg(d.version));
    ThrowDamaged(path, QStringLiteral("表%1的%2（位置 %3）")
                           .arg(TableLabel(code), QString::fromUtf8(d.reason))
                           .arg(base + d.offset));
}

// The whole file mapped read-only, with its header and directory checked.
class MappedFile {
public:
    explicit MappedFile(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("无法打开文件“%1”：%2").arg(path, file_.errorString()));
        size_ = file_.size();
        // A file shorter than a header is read, not mapped: an empty one has nothing to map, and
        // Validate still needs the bytes to choose its message.
        if (size_ >= TTableFileHeader::Size) {
            data_ = file_.map(0, size_);
            if (!data_) {
                // Not mappable (a pipe or a special file system): read it instead.
                copy_ = file_.readAll();
                data_ = reinterpret_cast<std::uint8_t*>(copy_.data());
                // The range checks must use the number of bytes really in memory, which can differ
                // from what size() announced.
                size_ = copy_.size();
            }
        } else {
            copy_ = file_.readAll();
            data_ = reinterpret_cast<std::uint8_t*>(copy_.data());
            size_ = copy_.size();
        }
        header_ = Validate(path);
    }

    // Valid only while this object lives, because the mapping belongs to file_ and the fallback
    // bytes to copy_.
    const std::uint8_t* Data() const { return data_; }
    std::int64_t Size() const { return size_; }
    const TTableFileHeader& Header() const { return header_; }

private:
    TTableFileHeader Validate(const QString& path) const {
        // Tested before the header size, so a foreign file is reported as the wrong kind and only
        // one with the right first six bytes as damaged.
        if (size_ < 6 || std::memcmp(data_, kIdentifier, sizeof kIdentifier) != 0)
            throw Error(QStringLiteral("文件标示不对！"));
        if (size_ < TTableFileHeader::Size)
            ThrowDamaged(path, QStringLiteral("文件头不完整"));
        TTableFileHeader h;
        h.majorVersion = ReadLE<std::uint16_t>(data_ + 16);
        h.minorVersion = ReadLE<std::uint16_t>(data_ + 18);
        if (h.majorVersion != 1)
            throw Error(QStringLiteral("文件大版本号不对！"));
        if (h.minorVersion != 0)
            throw Error(QStringLiteral("文件小版本号不对！"));
        h.saveCounter = ReadLE<std::uint32_t>(data_ + 20);
        const std::uint32_t count = ReadLE<std::uint32_t>(data_ + 24);
        // Computed in 64 bits, so even the largest 32-bit count cannot wrap. The check stands
        // before reserve, so a false count is refused before memory is requested for it.
        const std::int64_t dirEnd = TTableFileHeader::Size + std::int64_t(TDirEntry::Size) * count;
        if (dirEnd > size_)
            ThrowDamaged(path, QStringLiteral("文件目录记有 %1 个表，超出了文件范围").arg(count));
        h.entries.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            TDirEntry e = TDirEntry::Read(data_ + TTableFileHeader::Size + std::int64_t(TDirEntry::Size) * i);
            if (e.length == 0)
                e.offset = dirEnd; // an empty block is nowhere; its stored offset means nothing
            // Subtracting avoids the overflow that offset + length could cause, and the offset is
            // known to be within the file by then. With 1000 bytes, offset 900 and length 200, 200
            // > 100 is refused.
            if (e.length < 0 || e.offset < dirEnd || e.offset > size_ || e.length > size_ - e.offset)
                ThrowDamaged(path, QStringLiteral("表%1的数据位置超出文件范围（位置 %2，长度 %3）")
                                       .arg(TableLabel(e.name))
                                       .arg(e.offset)
                                       .arg(e.length));
            // Entries with an unknown code skip these checks but stay in the directory, and
            // WriteTables copies their bytes unchanged.
            if (const TableDef* t = TableByCode(std::string_view(e.name.constData(), e.name.size()))) {
                // Reading appends every block of a table and writing keeps one: a second entry would
                // multiply the rows on every save.
                for (const TDirEntry& earlier : h.entries)
                    if (earlier.name == e.name)
                        ThrowDamaged(path, QStringLiteral("表%1在文件目录中出现了两次").arg(TableLabel(e.name)));
                // Comes before the length check, so a newer file gets the message about upgrading
                // and SizeOfVersion is not asked about a version above the current one.
                if (e.version > t->type->CurrentVersion())
                    ThrowStreamDamage(path, e.name, {StreamDamage::NewerVersion, "", 0, e.version}, 0);
                // BOQ rows have sub-blocks, so their block length need not be a multiple of the
                // record size. For other tables it must be: with 1152-byte records 2304 passes,
                // while 2000 leaves 848 over.
                if (!t->isBoq()) {
                    const int size = TVerControl(*t->type).SizeOfVersion(e.version);
                    if (e.length % size != 0)
                        ThrowDamaged(path, QStringLiteral("表%1的数据长度 %2 不是记录长度 %3 的整数倍")
                                               .arg(TableLabel(e.name))
                                               .arg(e.length)
                                               .arg(size));
                }
            }
            h.entries.push_back(std::move(e));
        }
        return h;
    }

    QFile file_;
    QByteArray copy_;
    const std::uint8_t* data_ = nullptr;
    std::int64_t size_ = 0;
    TTableFileHeader header_;
};

// Buffered writing into the new file.
class SaveFileSink : public ByteSink {
public:
    // `tee`, when given, is handed every byte written as well.
    SaveFileSink(TAtomicFile& file, TBlockDeflater* tee) : file_(file), tee_(tee) { buffer_.reserve(BufferSize); }
    // Must be called after the last write, as no destructor does it and buffered bytes would be
    // missing from the file.
    void Flush() {
        if (!buffer_.isEmpty()) {
            WriteThrough(buffer_.constData(), buffer_.size());
            buffer_.truncate(0); // keeps the buffer's room (clear() would give it back)
        }
    }

protected:
    void WriteBytes(const void* data, std::int64_t n) override {
        // Flushing first keeps the bytes in order, also when a large piece then bypasses the
        // buffer. With 1,000,000 bytes waiting, 100,000 more would exceed 1,048,576, so the buffer
        // is emptied before they are appended.
        if (buffer_.size() + n > BufferSize)
            Flush();
        if (n >= BufferSize)
            WriteThrough(data, n);
        else
            buffer_.append(static_cast<const char*>(data), static_cast<qsizetype>(n));
    }

private:
    static constexpr qsizetype BufferSize = 1 << 20;
    void WriteThrough(const void* data, std::int64_t n) {
        file_.Write(static_cast<const char*>(data), n);
        if (tee_)
            tee_->Append(data, std::size_t(n));
    }
    TAtomicFile& file_;
    TBlockDeflater* tee_;
    QByteArray buffer_;
};

// The positions must match those Validate reads. Header and entries together fill exactly the
// space WriteTables reserves before the first block.
void WriteHeader(ByteSink& out, const TTableFileHeader& h) {
    std::uint8_t bytes[TTableFileHeader::Size] = {};
    std::memcpy(bytes, kIdentifier, sizeof kIdentifier);
    WriteLE(bytes + 16, h.majorVersion);
    WriteLE(bytes + 18, h.minorVersion);
    WriteLE(bytes + 20, h.saveCounter);
    WriteLE(bytes + 24, static_cast<std::uint32_t>(h.entries.size()));
    out.Write(bytes, sizeof bytes);
    for (const TDirEntry& e : h.entries) {
        std::uint8_t entry[TDirEntry::Size];
        e.Write(entry);
        out.Write(entry, sizeof entry);
    }
}

// Writes a whole file image atomically: a new file beside the old one, flushed to disk (unless it is
// a scratch file, or in the unsynced folder), renamed over it.
template <typename Fn>
void WriteAtomically(const QString& path, Fn&& fill, bool durable = true, TBlockDeflater* tee = nullptr) {
    TAtomicFile file(path);
    file.Open();
    SaveFileSink sink(file, tee);
    fill(sink);
    sink.Flush();
    // Reached only if fill and Flush did not throw, so an unfinished image is not committed.
    file.Commit(durable);
}

} // namespace

TFileIO::TFileIO(const QString& path) : path_(path) {}

std::unique_ptr<TFileIO> TFileIO::CreateEmpty(const QString& path) {
    WriteAtomically(path, [](ByteSink& out) { WriteHeader(out, TTableFileHeader{}); });
    return std::make_unique<TFileIO>(path);
}

// Returns a copy, since the mapped file and its header are gone at the end of the statement.
TTableFileHeader TFileIO::ReadHeader() const { return MappedFile(path_).Header(); }

void TFileIO::ReadTable(const QString& code, TDataList& list) {
    const TTableSlot slot{code.toLatin1(), &list};
    ReadTables({&slot, 1});
}

void TFileIO::WriteTable(const QString& code, const TDataList& list) {
    // The cast is needed because a slot holds a non-const pointer for reading; WriteTables uses
    // the list only as const.
    const TTableSlot slot{code.toLatin1(), const_cast<TDataList*>(&list)};
    WriteTables({&slot, 1});
}

// A slot whose code is not in the directory leaves its list untouched and raises no error. If
// damage turns up, lists loaded before it keep their rows.
void TFileIO::ReadTables(std::span<const TTableSlot> tables) {
    MappedFile file(path_);
    ByteReader in(file.Data(), file.Size());
    for (const TTableSlot& slot : tables) {
        for (const TDirEntry& e : file.Header().entries) {
            if (e.name != slot.code)
                continue;
            try {
                slot.list->LoadFromStream(e, in);
            } catch (const StreamDamage& d) {
                ThrowStreamDamage(path_, e.name, d, 0);
            }
        }
    }
}

void TFileIO::WriteTables(std::span<const TTableSlot> tables,
                          const std::function<void(std::size_t slot)>& beforeBlock) {
    MappedFile old(path_);
    TTableFileHeader h = old.Header();
    // Carried blocks are found through these original offsets, as the entries in h are about to be
    // changed.
    const std::vector<TDirEntry> oldEntries = h.entries;

    // Which list, if any, writes each entry; new tables get entries at the end.
    std::vector<const TDataList*> writer(h.entries.size(), nullptr);
    // writer and slotOf run parallel to h.entries, so a new entry must extend all three.
    std::vector<std::size_t> slotOf(h.entries.size(), 0);
    for (std::size_t s = 0; s < tables.size(); ++s) {
        const TTableSlot& slot = tables[s];
        const QByteArray code = slot.code.left(TDirEntry::MaxNameLength);
        std::size_t i = 0;
        while (i < h.entries.size() && h.entries[i].name != code)
            ++i;
        if (i == h.entries.size()) {
            TDirEntry e;
            e.name = code;
            h.entries.push_back(e);
            writer.push_back(nullptr);
            slotOf.push_back(0);
        }
        // If two slots name the same table, the later one is written, though the counter rises for
        // both.
        writer[i] = slot.list;
        slotOf[i] = s;
        ++h.saveCounter;
    }

    // Every block's place is known before writing: the directory is written once, in its final form.
    std::int64_t pos = TTableFileHeader::Size + std::int64_t(TDirEntry::Size) * h.entries.size();
    for (std::size_t i = 0; i < h.entries.size(); ++i) {
        TDirEntry& e = h.entries[i];
        // Each block starts where the previous one ends; after lengths 1120 and 0, the second and
        // third entries share an offset. Even carried blocks may move, because new entries
        // lengthen the directory.
        e.offset = pos;
        if (writer[i]) {
            e.version = static_cast<std::int32_t>(writer[i]->Type().CurrentVersion());
            // Measured before beforeBlock runs, so that callback must not change how many bytes
            // the list will write.
            e.length = writer[i]->StreamSize();
        }
        pos += e.length;
    }

    const QString target = writeTo_.isEmpty() ? path_ : writeTo_;
    // Drops the result of an earlier save, which would no longer describe the file.
    deflating_.reset();
    std::unique_ptr<TBlockDeflater> deflater;
    if (deflateOnWrite_)
        deflater = std::make_unique<TBlockDeflater>(2); // two keep up with the writing
    WriteAtomically(target, [&](ByteSink& out) {
        WriteHeader(out, h);
        for (std::size_t i = 0; i < h.entries.size(); ++i) {
            const TDirEntry& e = h.entries[i];
            if (writer[i]) {
                // Called in directory order, which can differ from the order of tables; the
                // argument is the index into tables.
                if (beforeBlock)
                    beforeBlock(slotOf[i]);
                TDirEntry written = e;
                writer[i]->SaveToStream(written, out);
                // The directory is already written, so a block that differs from the plan would
                // make later offsets wrong. Throwing here prevents the commit.
                if (written.offset != e.offset || written.length != e.length)
                    throw Error(QStringLiteral("保存表%1时数据长度与预计不符").arg(TableLabel(e.name)));
                continue;
            }
            const TDirEntry& src = oldEntries[i];
            if (src.length == 0)
                continue;
            const std::uint8_t* block = old.Data() + src.offset;
            const TableDef* t = TableByCode(std::string_view(e.name.constData(), e.name.size()));
            // Validate left the inside of BOQ blocks unchecked, so CarryBlock handles them and can
            // report damage, with offsets relative to the block.
            if (t && t->isBoq()) {
                try {
                    TFBFXDataList::CarryBlock(block, src.length, src.version, out);
                } catch (const StreamDamage& d) {
                    ThrowStreamDamage(path_, e.name, d, src.offset);
                }
            } else {
                out.Write(block, src.length);
            }
        }
    }, durable_, deflater.get());
    // Switched only after the commit: if the save throws, path_ and writeTo_ keep their values.
    path_ = target;
    writeTo_.clear();
    // The deflater is kept only with a stamp of the file it belongs to; without one its work is
    // discarded.
    if (const std::optional<TFileStamp> stamp = deflater ? TFileStamp::Of(target) : std::nullopt) {
        deflating_ = std::move(deflater);
        deflatingStamp_ = *stamp;
    }
}

// Works once per save: a second call, or a call after a save without deflating, returns an empty
// entry.
TDeflatedEntry TFileIO::TakeDeflatedForm() {
    if (!deflating_)
        return {};
    TDeflatedEntry e{deflatingStamp_, deflating_->Finish()};
    deflating_.reset();
    return e;
}

} // namespace ruvo
