#pragma once
// One table: an ordered list of rows that owns them, with the converter of its stored record formats.

#include "byte_stream.h"
#include "data_item.h"
#include "dir_entry.h"
#include "record_arena.h"
#include "ver_control.h"

#include <memory>
#include <span>
#include <vector>

namespace ruvo {

// Raised by a list when a stored block cannot be read; the table file turns it into a message
// naming the file and the table.
struct StreamDamage {
    enum Kind { Damaged, NewerVersion } kind;
    const char* reason; // UTF-8
    std::int64_t offset;
    int version = 0;
};

class TDataList {
public:
    explicit TDataList(const RecordType& type);
    virtual ~TDataList();
    TDataList(const TDataList&) = delete;
    TDataList& operator=(const TDataList&) = delete;

    // A row of this table's class with the defaults of a new row; not yet in the list.
    virtual std::unique_ptr<TDataItem> NewItem();
    // Appends the rows of one stored block; all or nothing.
    virtual void LoadFromStream(const TDirEntry& entry, ByteReader& in);
    // Writes all rows at the sink's position and fills the entry's version, offset and length.
    virtual void SaveToStream(TDirEntry& entry, ByteSink& out) const;
    // Replaces the rows with copies of the other list's records (GUIDs included).
    virtual void Assign(const TDataList& other);
    // The number of bytes SaveToStream writes.
    virtual std::int64_t StreamSize() const;

    int Add();
    int Insert(int index);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TDataItem* Items(int index) const { return items_.at(index).get(); }
    TDataItem* operator[](int index) const { return items_[index].get(); }
    // The rows in order, read only.
    std::span<const std::unique_ptr<TDataItem>> Rows() const { return items_; }
    int IndexOf(const TDataItem* item) const;
    int IndexOfRecord(const std::uint8_t* record) const;
    // Appends a row made elsewhere (for instance by NewItem); the list takes it over.
    TDataItem* Append(std::unique_ptr<TDataItem> item);

    const RecordType& Type() const { return type_; }
    TVerControl& Converter() { return converter_; }

    // Reads the plain records from the reader's position up to `end`, stored in `version`, into `rows`.
    void ReadRecords(ByteReader& in, std::int64_t end, int version, std::vector<std::unique_ptr<TDataItem>>& rows);
    // Takes over rows read by ReadRecords.
    void AppendRows(std::vector<std::unique_ptr<TDataItem>>& rows);

    // Records read from now on come from `arena`, which the list keeps alive with its rows: a BOQ list
    // and the sub-lists of its rows read into one.
    void ShareArena(std::shared_ptr<TRecordArena> arena) { arena_ = std::move(arena); }

protected:
    // A row of this table's class: with its own zero-filled record, or with the record at `storage`
    // (memory of the list's record arena).
    virtual std::unique_ptr<TDataItem> CreateRow(std::uint8_t* storage);
    // The arena records are read into; made on first use.
    TRecordArena& Arena();

    const RecordType& type_;
    TVerControl converter_;
    // Declared before the rows, which point into it: it goes after them.
    std::shared_ptr<TRecordArena> arena_;
    std::vector<std::unique_ptr<TDataItem>> items_;
};

} // namespace ruvo
