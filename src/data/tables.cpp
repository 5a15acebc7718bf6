/*
 * Stores BOQ rows, each with two nested sub-tables, to and from a flat byte block, and picks the
 * list class for a table id. In the block a row's record is followed by its fee sub-table and its
 * content sub-table, each behind its own sub-header. Loading, saving, sizing and carrying all walk
 * that layout in the same order, so a change to one has to be made in the other three. Damaged
 * input or a newer version ends a walk with StreamDamage.
 */
#include "tables.h"

#include <algorithm>

namespace ruvo {
namespace {

constexpr int SubHeaderSize = TDirEntry::Size;

// Checks that a sub-header and its records lie inside the block; returns the sub-header.
TDirEntry ReadSubHeader(const ByteReader& in, std::int64_t end, const TVerControl& converter) {
    // The reader is left where it is: the caller skips the sub-header itself, and CarryBlock still
    // needs its raw bytes.
    if (end - in.Position() < SubHeaderSize)
        throw StreamDamage{StreamDamage::Damaged, "子表表头超出数据块范围", in.Position()};
    TDirEntry sub = TDirEntry::Read(in.Here());
    // This must come before SizeOfVersion, which answers an unknown version with the size of
    // version 0, so a newer block would be cut into records of the wrong length.
    if (sub.version > converter.Version())
        throw StreamDamage{StreamDamage::NewerVersion, "", in.Position(), sub.version};
    const int recordSize = converter.SizeOfVersion(sub.version);
    const std::int64_t room = end - in.Position() - SubHeaderSize;
    // An empty sub-table has length 0 and passes. With 100 bytes left in the block, room is 36
    // after the 64-byte sub-header, so a length of 40 is refused.
    if (sub.length < 0 || sub.length > room)
        throw StreamDamage{StreamDamage::Damaged, "子表数据超出数据块范围", in.Position()};
    if (sub.length % recordSize != 0)
        throw StreamDamage{StreamDamage::Damaged, "子表数据长度不是记录长度的整数倍", in.Position()};
    return sub;
}

void WriteSubHeader(ByteSink& out, const char* name, const TDataList& list) {
    TDirEntry sub;
    sub.name = name;
    sub.version = static_cast<std::int32_t>(list.Type().CurrentVersion());
    // Taken before the sub-header is written, so the records start one header further on: a
    // sub-header at 5000 stores 5064.
    sub.offset = out.Position() + SubHeaderSize;
    sub.length = list.StreamSize();
    std::uint8_t bytes[SubHeaderSize];
    sub.Write(bytes);
    out.Write(bytes, SubHeaderSize);
}

} // namespace

void TFBFXDataList::LoadFromStream(const TDirEntry& entry, ByteReader& in) {
    if (entry.version > converter_.Version())
        throw StreamDamage{StreamDamage::NewerVersion, "", entry.offset, entry.version};
    const int size = converter_.SizeOfVersion(entry.version);
    const std::int64_t end = entry.offset + entry.length;
    in.Seek(entry.offset);
    // Rows gather here and join the list only at the end, so damage halfway through the block
    // leaves no partial set of rows in the list.
    std::vector<std::unique_ptr<TDataItem>> rows;
    std::vector<std::unique_ptr<TDataItem>> subRows;
    // The rows and the records of their sub-tables lie together in the list's arena, in stored order.
    TRecordArena& arena = Arena();
    // The entry's length is not checked yet, so the reservation is capped by the stream's size:
    // offset 1000 and length 5000 in a 3000-byte stream reserve 2000. An offset past the end gives
    // 0 instead of a huge unsigned value.
    arena.Reserve(static_cast<std::size_t>(std::max<std::int64_t>(std::min(end, in.Size()) - entry.offset, 0)));
    while (in.Position() < end) {
        if (end - in.Position() < size)
            throw StreamDamage{StreamDamage::Damaged, "数据长度不是记录长度的整数倍", in.Position()};
        auto row = CreateRow(arena.Allocate(static_cast<std::size_t>(type_.size)));
        if (entry.version == converter_.Version())
            std::memcpy(row->Data(), in.Here(), size);
        else
            converter_.ConvertRecord(row->Data(), in.Here(), entry.version);
        in.Skip(size);
        auto* boq = static_cast<TFBFXDataItem*>(row.get());
        // The sub-records follow their sub-header directly; the stored offsets go stale when other
        // programs carry the block to a new place, so they are not used for reading.
        for (TDataList* sub : {static_cast<TDataList*>(&boq->DEQFList()), static_cast<TDataList*>(&boq->DEHLList())}) {
            TDirEntry header = ReadSubHeader(in, end, sub->Converter());
            in.Skip(SubHeaderSize);
            sub->ShareArena(arena_);
            sub->ReadRecords(in, in.Position() + header.length, header.version, subRows);
            sub->AppendRows(subRows);
        }
        rows.push_back(std::move(row));
    }
    AppendRows(rows);
}

void TFBFXDataList::SaveToStream(TDirEntry& entry, ByteSink& out) const {
    entry.version = converter_.Version();
    entry.offset = out.Position();
    for (const auto& item : items_) {
        const auto* row = static_cast<const TFBFXDataItem*>(item.get());
        out.Write(row->Data(), type_.size);
        for (const TDataList* sub :
             {static_cast<const TDataList*>(&row->DEQFList()), static_cast<const TDataList*>(&row->DEHLList())}) {
            WriteSubHeader(out, sub == &row->DEQFList() ? SubBlockFee : SubBlockContent, *sub);
            for (int i = 0; i < sub->Count(); ++i)
                out.Write(sub->Items(i)->Data(), sub->Type().size);
        }
    }
    entry.length = out.Position() - entry.offset;
}

// Must add up to exactly what SaveToStream writes, where even a row with empty sub-tables takes
// two 64-byte sub-headers, 128 bytes on top of type_.size.
std::int64_t TFBFXDataList::StreamSize() const {
    std::int64_t total = 0;
    for (const auto& item : items_) {
        const auto* row = static_cast<const TFBFXDataItem*>(item.get());
        total += type_.size + SubHeaderSize + row->DEQFList().StreamSize() + SubHeaderSize +
                 row->DEHLList().StreamSize();
    }
    return total;
}

// Works on the stored bytes without building rows, so old records keep their version. Rows before
// a damaged one have already been written when the exception leaves.
void TFBFXDataList::CarryBlock(const std::uint8_t* block, std::int64_t length, int version, ByteSink& out) {
    TVerControl main(records::FBFX);
    TVerControl fee(records::DEQF);
    TVerControl content(records::DEHL);
    if (version > main.Version())
        throw StreamDamage{StreamDamage::NewerVersion, "", 0, version};
    const int size = main.SizeOfVersion(version);
    ByteReader in(block, length);
    while (in.Position() < length) {
        if (length - in.Position() < size)
            throw StreamDamage{StreamDamage::Damaged, "数据长度不是记录长度的整数倍", in.Position()};
        out.Write(in.Here(), size);
        in.Skip(size);
        for (const TVerControl* sub : {&fee, &content}) {
            const TDirEntry header = ReadSubHeader(in, length, *sub);
            std::uint8_t bytes[SubHeaderSize];
            std::memcpy(bytes, in.Here(), SubHeaderSize);
            // Byte 32 of the sub-header holds the 64-bit offset, the only part that changes in the
            // move.
            WriteLE<std::int64_t>(bytes + 32, out.Position() + SubHeaderSize);
            out.Write(bytes, SubHeaderSize);
            in.Skip(SubHeaderSize);
            out.Write(in.Here(), header.length);
            in.Skip(header.length);
        }
    }
}

std::unique_ptr<TDataList> CreateList(TableId id) {
    switch (id) {
    case TableId::JBXX:
        return std::make_unique<TJBXXDataList>();
    case TableId::FLSZ:
        return std::make_unique<TFeeCalDataList>();
    case TableId::GCHZ:
    case TableId::QTXM:
    case TableId::LXXM:
        return std::make_unique<TOOUnitDataList>();
    // These blocks hold sub-headers between the rows, which a plain list would take for records.
    case TableId::JZGC:
    case TableId::JDGC:
    case TableId::JSGC:
    case TableId::CSXM:
        return std::make_unique<TFBFXDataList>();
    case TableId::ZYCL:
    case TableId::CJHZ:
    case TableId::JGCL:
    case TableId::JGJX:
        return std::make_unique<TRCJUnitDataList>();
    case TableId::PHB:
        return std::make_unique<TPHBCalDataList>();
    case TableId::PHBCL:
        return std::make_unique<TPHBCLDataList>();
    case TableId::JXTB:
        return std::make_unique<TConstructDataList>();
    case TableId::JXTBCL:
        return std::make_unique<TConstructCLDataList>();
    case TableId::FDJ:
    case TableId::SDJ:
    case TableId::DDJ:
        return std::make_unique<TFSDDataList>();
    case TableId::SSL:
        return std::make_unique<TSSLDataList>();
    case TableId::SSLGX:
        return std::make_unique<TSSLGXDataList>();
    case TableId::QTZYXM:
        return std::make_unique<TQTZYXMDataList>();
    case TableId::RGYS:
        return std::make_unique<TRGYSDataList>();
    }
    // Reached only by a value without a case above, so a new table id needs one or callers get
    // null.
    return nullptr;
}

} // namespace ruvo
