/*
 * Reads and writes the fields of one row directly in its byte record, at the offsets its field
 * definitions give. The record is either allocated here or lies in memory the caller provides, and
 * the deleter remembers which. Text and SetText convert between GBK and UTF-16 on top of the raw
 * forms, and Value turns a field of any kind into a variant. The accessors do not check that a
 * definition belongs to this row's type, so callers must pass matching ones.
 */
#include "data_item.h"

#include "data_list.h"
#include "error.h"
#include "gbk_codec.h"
#include "null_number.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ruvo {

namespace {

// A zero-filled record of its own. calloc, not new[](): memory the heap has just taken from the system
// is zero already, and calloc does not clear it again, so that adding many rows faults in their pages
// once instead of writing them twice.
std::uint8_t* NewRecord(std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(std::calloc(1, size));
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

// Storage passed in is used as it stands, without clearing, and is never freed here; a record of
// its own comes from calloc and so goes back through free.
TDataItem::TDataItem(TDataList* owner, const RecordType& type, std::uint8_t* storage)
    : type_(type), owner_(owner),
      data_(storage ? storage : NewRecord(std::size_t(type.size)), RecordRelease{storage == nullptr}) {}

TDataItem::~TDataItem() = default;

int TDataItem::IndexInList() const { return owner_ ? owner_->IndexOf(this) : -1; }

void TDataItem::ApplyDefaults() {
    for (const FieldDef& f : type_.fields) {
        switch (f.def) {
        case FieldDefault::NewGuid:
            // Writes the start of the record, not the field's offset, and does nothing when the
            // type has no GUID.
            SetGuid(NewGuid());
            break;
        case FieldDefault::Null:
            if (f.kind == FieldKind::Number)
                SetNumber(f, NullNumberF);
            else if (f.kind == FieldKind::Integer)
                SetInteger(f, NullNumber);
            break;
        case FieldDefault::Empty:
            SetRawText(f, {});
            break;
        // Writes nothing and relies on the record being zero-filled, so a reused record would keep
        // its old value.
        case FieldDefault::Zero:
            break;
        }
    }
}

QByteArrayView TDataItem::RawTextView(const FieldDef& f) const {
    const std::uint8_t* p = data_.get() + f.offset;
    if (f.kind == FieldKind::Text)
        return QByteArrayView(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], f.width));
    if (f.kind == FieldKind::Chars)
        return QByteArrayView(reinterpret_cast<const char*>(p), qstrnlen(reinterpret_cast<const char*>(p), f.width));
    return {};
}

QByteArray TDataItem::RawText(const FieldDef& f) const { return RawTextView(f).toByteArray(); }

void TDataItem::SetRawText(const FieldDef& f, QByteArrayView gbk) {
    std::uint8_t* p = data_.get() + f.offset;
    if (f.kind == FieldKind::Text) {
        const qsizetype len = gbk::CutAtBoundary(gbk, f.width);
        // Clears the length byte and the whole width, so no tail of a longer old text remains. As
        // this comes before the copy, the new text must not be a view of this same field. With
        // width 5, three two-byte characters are cut to 4 bytes.
        std::memset(p, 0, f.width + 1);
        p[0] = static_cast<std::uint8_t>(len);
        if (len > 0)
            std::memcpy(p + 1, gbk.data(), len);
    } else if (f.kind == FieldKind::Chars) {
        // The array keeps its terminating zero.
        const qsizetype len = gbk::CutAtBoundary(gbk, f.width - 1);
        std::memset(p, 0, f.width);
        if (len > 0)
            std::memcpy(p, gbk.data(), len);
    }
}

QString TDataItem::Text(const FieldDef& f) const { return gbk::Decode(RawTextView(f)); }

void TDataItem::SetText(const FieldDef& f, QStringView text) { SetRawText(f, gbk::Encode(text)); }

// Goes through memcpy, as a field's offset need not be aligned for its type.
double TDataItem::Number(const FieldDef& f) const { return ReadValue<double>(f.offset); }
void TDataItem::SetNumber(const FieldDef& f, double v) { WriteValue(f.offset, v); }
std::int32_t TDataItem::Integer(const FieldDef& f) const { return ReadValue<std::int32_t>(f.offset); }
void TDataItem::SetInteger(const FieldDef& f, std::int32_t v) { WriteValue(f.offset, v); }
// Any byte other than 0 reads as true, while SetFlag stores exactly 1.
bool TDataItem::Flag(const FieldDef& f) const { return data_[f.offset] != 0; }
void TDataItem::SetFlag(const FieldDef& f, bool v) { data_[f.offset] = v ? 1 : 0; }

// The GUID is the first 16 bytes of the record; a type without one gives all zeros.
TGuid TDataItem::Guid() const {
    TGuid g{};
    if (type_.HasGuid())
        std::memcpy(g.data(), data_.get(), 16);
    return g;
}

void TDataItem::SetGuid(const TGuid& g) {
    if (type_.HasGuid())
        std::memcpy(data_.get(), g.data(), 16);
}

QVariant TDataItem::Value(const FieldDef& f) const {
    switch (f.kind) {
    case FieldKind::Guid:
        return GuidToString(data_.get() + f.offset);
    case FieldKind::Integer: {
        const std::int32_t v = Integer(f);
        // A null number becomes an invalid variant, which keeps it apart from a real 0.
        return IsNull(v) ? QVariant() : QVariant(v);
    }
    case FieldKind::Number: {
        const double v = Number(f);
        return IsNull(v) ? QVariant() : QVariant(v);
    }
    case FieldKind::Text:
    case FieldKind::Chars:
        return Text(f);
    case FieldKind::Flag:
        return Flag(f);
    }
    return {};
}

const FieldDef& TDataItem::FieldNamed(std::string_view caption) const {
    if (const FieldDef* f = type_.Field(caption))
        return *f;
    throw Error(QStringLiteral("记录中没有字段“%1”").arg(QString::fromUtf8(caption.data(), caption.size())));
}

} // namespace ruvo
