#pragma once
// The row and list classes of the 24 tables and the two BOQ sub-tables.

#include "data_list.h"

namespace ruvo {

#define RUVO_DECLARE_TABLE(Item, List, RecordTypeName)                                                               \
    class Item : public TDataItem {                                                                                  \
    public:                                                                                                          \
        explicit Item(TDataList* owner, std::uint8_t* storage = nullptr)                                             \
            : TDataItem(owner, records::RecordTypeName, storage) {}                                                  \
    };                                                                                                               \
    class List : public TDataList {                                                                                  \
    public:                                                                                                          \
        List() : TDataList(records::RecordTypeName) {}                                                               \
                                                                                                                     \
    protected:                                                                                                       \
        std::unique_ptr<TDataItem> CreateRow(std::uint8_t* storage) override {                                       \
            return std::make_unique<Item>(this, storage);                                                            \
        }                                                                                                            \
    };

RUVO_DECLARE_TABLE(TJBXXDataItem, TJBXXDataList, JBXX)
RUVO_DECLARE_TABLE(TFeeCalDataItem, TFeeCalDataList, FeeCal)
RUVO_DECLARE_TABLE(TOOUnitDataItem, TOOUnitDataList, OOUnit)
RUVO_DECLARE_TABLE(TDEQFDataItem, TDEQFDataList, DEQF)
RUVO_DECLARE_TABLE(TDEHLDataItem, TDEHLDataList, DEHL)
RUVO_DECLARE_TABLE(TRCJUnitDataItem, TRCJUnitDataList, RCJUnit)
RUVO_DECLARE_TABLE(TPHBDataItem, TPHBCalDataList, PHB)
RUVO_DECLARE_TABLE(TPHBCLDataItem, TPHBCLDataList, PHBCL)
RUVO_DECLARE_TABLE(TConstructDataItem, TConstructDataList, Construct)
RUVO_DECLARE_TABLE(TConstructCLDataItem, TConstructCLDataList, ConstructCL)
RUVO_DECLARE_TABLE(TFSDDataItem, TFSDDataList, FSD)
RUVO_DECLARE_TABLE(TSSLDataItem, TSSLDataList, SSL)
RUVO_DECLARE_TABLE(TSSLGXDataItem, TSSLGXDataList, SSLGX)
RUVO_DECLARE_TABLE(TQTZYXMDataItem, TQTZYXMDataList, QTZYXM)
RUVO_DECLARE_TABLE(TRGYSDataItem, TRGYSDataList, RGYS)

#undef RUVO_DECLARE_TABLE

// A BOQ row owns its fee build-up (ZMQF) and its resource content (DEHL).
class TFBFXDataItem : public TDataItem {
public:
    explicit TFBFXDataItem(TDataList* owner, std::uint8_t* storage = nullptr)
        : TDataItem(owner, records::FBFX, storage) {}
    TDEQFDataList& DEQFList() { return deqf_; }
    const TDEQFDataList& DEQFList() const { return deqf_; }
    TDEHLDataList& DEHLList() { return dehl_; }
    const TDEHLDataList& DEHLList() const { return dehl_; }

private:
    TDEQFDataList deqf_;
    TDEHLDataList dehl_;
};

// Stores each row followed by its two sub-tables, each behind a 64-byte sub-header.
class TFBFXDataList : public TDataList {
public:
    TFBFXDataList() : TDataList(records::FBFX) {}
    TFBFXDataItem* Row(int index) const { return static_cast<TFBFXDataItem*>(Items(index)); }

    void LoadFromStream(const TDirEntry& entry, ByteReader& in) override;
    void SaveToStream(TDirEntry& entry, ByteSink& out) const override;
    std::int64_t StreamSize() const override;

    // Copies a stored BOQ block to the sink's position, walking it so that every sub-header gets the
    // offset of the byte right after it at the new place.
    static void CarryBlock(const std::uint8_t* block, std::int64_t length, int version, ByteSink& out);

protected:
    std::unique_ptr<TDataItem> CreateRow(std::uint8_t* storage) override {
        return std::make_unique<TFBFXDataItem>(this, storage);
    }
};

// A new, empty list of the table's class.
std::unique_ptr<TDataList> CreateList(TableId id);

} // namespace ruvo
