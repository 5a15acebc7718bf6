#pragma once
// The binary table file: a 28-byte header, a directory of 64-byte entries and one data block per
// table. Every write builds a new file beside the old one and renames it over it.

#include "block_deflate.h"
#include "data_list.h"
#include "dir_entry.h"

#include <QString>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ruvo {

struct TTableFileHeader {
    static constexpr int Size = 28;
    std::uint16_t majorVersion = 1;
    std::uint16_t minorVersion = 0;
    std::uint32_t saveCounter = 1;
    std::vector<TDirEntry> entries;
};

// One table to read or write: its code in the directory and its list.
struct TTableSlot {
    QByteArray code;
    TDataList* list;
};

class TFileIO {
public:
    explicit TFileIO(const QString& path);

    // Writes a new, empty table file (save counter 1, no entries), creating its folder.
    static std::unique_ptr<TFileIO> CreateEmpty(const QString& path);

    const QString& FileName() const { return path_; }

    // Appends the stored rows of the table to the list; a table the file does not hold leaves it unchanged.
    void ReadTable(const QString& code, TDataList& list);
    // Replaces the stored rows of the table by the list's rows; the other tables are carried over.
    void WriteTable(const QString& code, const TDataList& list);

    // The same for several tables with one read of the file or one write of it. Writing N tables
    // produces the bytes that N WriteTable calls in the same order would produce.
    void ReadTables(std::span<const TTableSlot> tables);
    // `beforeBlock` is told the index of each slot just before its block is written.
    void WriteTables(std::span<const TTableSlot> tables,
                     const std::function<void(std::size_t slot)>& beforeBlock = {});

    // The validated header and directory.
    TTableFileHeader ReadHeader() const;

    // A scratch file (the check run's working copy) is still replaced atomically but not flushed to
    // the disk: nobody needs it after a crash, and flushing a large file costs more than the run.
    void SetDurable(bool durable) { durable_ = durable; }

    // The next write takes the tables it does not write from this file but goes to `path`, which from
    // then on is the file: a copy of a file with changed tables costs one write instead of a copy and
    // a rewrite.
    void WriteNextTo(const QString& path) { writeTo_ = path; }

    // While set, every write also deflates the file as it goes, for the package the file is packed
    // into next (see TakeDeflatedForm). Clearing it drops a form not taken.
    void SetDeflateOnWrite(bool on) {
        deflateOnWrite_ = on;
        if (!on)
            deflating_.reset();
    }
    // The deflated form of the last write, with the stamp of the file it wrote; empty when the last
    // write made none. Finishes the deflating and hands the form over once.
    TDeflatedEntry TakeDeflatedForm();

private:
    QString path_;
    QString writeTo_;
    bool durable_ = true;
    bool deflateOnWrite_ = false;
    std::unique_ptr<TBlockDeflater> deflating_;
    TFileStamp deflatingStamp_;
};

} // namespace ruvo
