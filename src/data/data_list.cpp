/*
 * Keeps the rows of one table in order and moves them between memory and stored blocks. Loading
 * reads a block into a separate vector, converting older record versions, and takes the rows over
 * only when the whole block was read. Saving writes the records back to back in the current
 * version. Rows carry a position hint that speeds up IndexOf but may be stale after an insert or
 * delete.
 */
#include "data_list.h"

#include "error.h"

#include <algorithm>

namespace ruvo {

TDataList::TDataList(const RecordType& type) : type_(type), converter_(type) {}

TDataList::~TDataList() = default;

std::unique_ptr<TDataItem> TDataList::CreateRow(std::uint8_t* storage) {
    return std::make_unique<TDataItem>(this, type_, storage);
}

TRecordArena& TDataList::Arena() {
    if (!arena_)
        arena_ = std::make_shared<TRecordArena>();
    return *arena_;
}

std::unique_ptr<TDataItem> TDataList::NewItem() {
    auto row = CreateRow(nullptr);
    row->ApplyDefaults();
    return row;
}

void TDataList::ReadRecords(ByteReader& in, std::int64_t end, int version,
                            std::vector<std::unique_ptr<TDataItem>>& rows) {
    if (version > converter_.Version())
        throw StreamDamage{StreamDamage::NewerVersion, "", in.Position(), version};
    const int size = converter_.SizeOfVersion(version);
    const std::int64_t length = end - in.Position();
    // Checked before any row is made, so that the copies below stay within the end of the image.
    if (length < 0 || end > in.Size())
        throw StreamDamage{StreamDamage::Damaged, "数据超出文件范围", in.Position()};
    if (length % size != 0)
        throw StreamDamage{StreamDamage::Damaged, "数据长度不是记录长度的整数倍", in.Position()};
    const bool current = version == converter_.Version();
    const auto count = static_cast<std::size_t>(length / size);
    rows.reserve(rows.size() + count);
    TRecordArena& arena = Arena();
    // Room is reserved for records of the current size, not the stored one: 240 bytes of 80-byte
    // records are 3 rows, which need 300 bytes if the current size is 100.
    arena.Reserve(count * static_cast<std::size_t>(type_.size));
    for (std::size_t n = count; n > 0; --n) {
        // The row only points into the arena, so deleting it later gives no memory back until the
        // arena itself goes.
        auto row = CreateRow(arena.Allocate(static_cast<std::size_t>(type_.size)));
        if (current)
            std::memcpy(row->Data(), in.Here(), size);
        else
            converter_.ConvertRecord(row->Data(), in.Here(), version);
        // Advances by the stored size, which differs from type_.size for an older version.
        in.Skip(size);
        rows.push_back(std::move(row));
    }
}

void TDataList::AppendRows(std::vector<std::unique_ptr<TDataItem>>& rows) {
    items_.reserve(items_.size() + rows.size());
    for (auto& row : rows) {
        row->SetIndexHint(Count());
        items_.push_back(std::move(row));
    }
    rows.clear();
}

void TDataList::LoadFromStream(const TDirEntry& entry, ByteReader& in) {
    in.Seek(entry.offset);
    // If ReadRecords throws, this local vector is dropped and items_ stays as it was.
    std::vector<std::unique_ptr<TDataItem>> rows;
    ReadRecords(in, entry.offset + entry.length, entry.version, rows);
    AppendRows(rows);
}

void TDataList::SaveToStream(TDirEntry& entry, ByteSink& out) const {
    entry.version = converter_.Version();
    entry.offset = out.Position();
    for (const auto& row : items_)
        out.Write(row->Data(), type_.size);
    entry.length = out.Position() - entry.offset;
}

void TDataList::Assign(const TDataList& other) {
    if (&other == this)
        return;
    // Compares the addresses of the types, so both lists must refer to the same RecordType object
    // for the byte copy to be allowed.
    if (&other.type_ != &type_)
        throw Error(QStringLiteral("不能在不同结构的表之间复制数据"));
    Clear();
    items_.reserve(other.items_.size());
    for (const auto& src : other.items_) {
        auto row = NewItem();
        // Overwrites the defaults from NewItem, including its fresh GUID, with the source record.
        std::memcpy(row->Data(), src->Data(), type_.size);
        row->SetIndexHint(Count());
        items_.push_back(std::move(row));
    }
}

std::int64_t TDataList::StreamSize() const { return static_cast<std::int64_t>(type_.size) * Count(); }

int TDataList::Add() {
    items_.push_back(NewItem());
    items_.back()->SetIndexHint(Count() - 1);
    return Count() - 1;
}

int TDataList::Insert(int index) {
    // With 3 rows, index 9 becomes 3 and appends, while -2 becomes 0. The result is the position
    // actually used.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, NewItem());
    items_[index]->SetIndexHint(index);
    return index;
}

TDataItem* TDataList::Append(std::unique_ptr<TDataItem> item) {
    // The item must not be null. The returned pointer stays valid when the list grows, since the
    // vector moves only the owning pointers.
    item->SetIndexHint(Count());
    items_.push_back(std::move(item));
    return items_.back().get();
}

void TDataList::Delete(int index) {
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

void TDataList::Clear() {
    items_.clear();
    // Without rows nothing points into the arena: a list read again does not keep the old records.
    arena_.reset();
}

int TDataList::IndexOf(const TDataItem* item) const {
    // Findings name their rows by position, so this runs once per finding: the row's hint (exact after
    // loading and appending, off by one or two after an insert or a delete nearby) saves a walk
    // through the whole list.
    if (!item)
        return -1;
    // A row with hint 5 that moved to 4 after a deletion is found on the third probe (5, 6, 4). A
    // new row's hint of -1 is harmless, as each probe is range-checked.
    const int hint = item->IndexHint();
    for (int i : {hint, hint + 1, hint - 1, hint + 2, hint - 2})
        if (i >= 0 && i < Count() && items_[i].get() == item)
            return i;
    for (int i = 0; i < Count(); ++i)
        if (items_[i].get() == item) {
            // Renewed only after a full walk, so that the next lookup of this row hits at once.
            item->SetIndexHint(i);
            return i;
        }
    return -1;
}

int TDataList::IndexOfRecord(const std::uint8_t* record) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i]->Data() == record)
            return i;
    return -1;
}

} // namespace ruvo
