#pragma once
// One row: a record buffer in the stored byte layout of its record type.

#include "field_catalogue.h"
#include "guid.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace ruvo {

class TDataList;

class TDataItem {
public:
    // A zero-filled record of the type's current size, or the record at `storage`: memory of the
    // type's current size that outlives the row (a list's record arena), which the row does not free.
    TDataItem(TDataList* owner, const RecordType& type, std::uint8_t* storage = nullptr);
    virtual ~TDataItem();
    TDataItem(const TDataItem&) = delete;
    TDataItem& operator=(const TDataItem&) = delete;

    virtual int RecordSize() const { return type_.size; }

    std::uint8_t* Data() { return data_.get(); }
    const std::uint8_t* Data() const { return data_.get(); }
    const RecordType& Type() const { return type_; }
    TDataList* Owner() const { return owner_; }
    int IndexInList() const;
    // Where the owner last saw this row; only a hint that the owner checks before it trusts it.
    int IndexHint() const { return indexHint_.load(std::memory_order_relaxed); }
    void SetIndexHint(int index) const { indexHint_.store(index, std::memory_order_relaxed); }

    // Sets every field that has a default for a new row (new GUID, NullNumber, empty text).
    void ApplyDefaults();

    // Field access. Texts are GBK in the record and UTF-16 here; a text longer than its field is cut
    // at a character boundary so it never reaches into the next field.
    QString Text(const FieldDef& f) const;
    void SetText(const FieldDef& f, QStringView text);
    QByteArray RawText(const FieldDef& f) const;
    // The same bytes in place, valid while the row lives and the field is not set.
    QByteArrayView RawTextView(const FieldDef& f) const;
    void SetRawText(const FieldDef& f, QByteArrayView gbk);
    double Number(const FieldDef& f) const;
    void SetNumber(const FieldDef& f, double v);
    std::int32_t Integer(const FieldDef& f) const;
    void SetInteger(const FieldDef& f, std::int32_t v);
    bool Flag(const FieldDef& f) const;
    void SetFlag(const FieldDef& f, bool v);
    TGuid Guid() const;
    void SetGuid(const TGuid& g);
    std::int32_t FlagLock() const { return Integer(type_.FlagLockField()); }
    void SetFlagLock(std::int32_t v) { SetInteger(type_.FlagLockField(), v); }

    // Any field as a variant: NullNumber as a null variant, GUIDs in registry form.
    QVariant Value(const FieldDef& f) const;
    // By caption; an unknown caption throws.
    const FieldDef& FieldNamed(std::string_view caption) const;

    // The same accessors by caption, for code that touches a field once; an unknown caption throws.
    // Loops over many rows look the field up once and use the FieldDef forms.
    QString Text(std::string_view caption) const { return Text(FieldNamed(caption)); }
    void SetText(std::string_view caption, QStringView text) { SetText(FieldNamed(caption), text); }
    double Number(std::string_view caption) const { return Number(FieldNamed(caption)); }
    void SetNumber(std::string_view caption, double v) { SetNumber(FieldNamed(caption), v); }
    std::int32_t Integer(std::string_view caption) const { return Integer(FieldNamed(caption)); }
    void SetInteger(std::string_view caption, std::int32_t v) { SetInteger(FieldNamed(caption), v); }
    bool Flag(std::string_view caption) const { return Flag(FieldNamed(caption)); }
    void SetFlag(std::string_view caption, bool v) { SetFlag(FieldNamed(caption), v); }

private:
    template <typename T> T ReadValue(int offset) const {
        T v;
        std::memcpy(&v, data_.get() + offset, sizeof v);
        return v;
    }
    template <typename T> void WriteValue(int offset, T v) { std::memcpy(data_.get() + offset, &v, sizeof v); }

    struct RecordRelease {
        bool owned = true;
        void operator()(std::uint8_t* p) const noexcept {
            if (owned)
                std::free(p);
        }
    };

    const RecordType& type_;
    TDataList* owner_;
    std::unique_ptr<std::uint8_t[], RecordRelease> data_;
    mutable std::atomic<int> indexHint_{-1};
};

} // namespace ruvo
