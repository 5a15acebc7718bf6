/*
 * Carries a stored record from an older layout to the current one through a chain of converters,
 * each owning the next older one. ConvertRecord descends to the converter of the record's own
 * version, copies the bytes there, and on the way back each Upgrade fills its layout from its
 * scratch buffer. Chain and buffers are made on demand and reused, so one converter must not be
 * used by two threads at once.
 */
#include "ver_control.h"

#include "gbk_codec.h"

#include <algorithm>
#include <cstring>

namespace ruvo {

TVerControl::TVerControl(const RecordType& type, int version) : type_(type), version_(version) {}

TVerControl* TVerControl::Previous() const {
    if (version_ > 0 && !previous_) {
        previous_ = std::make_unique<TVerControl>(type_, version_ - 1);
        scratch_.assign(std::size_t(previous_->RecordSize()), 0);
    }
    return previous_.get();
}

TVerControl::~TVerControl() = default;

int TVerControl::RecordSize() const { return type_.versionSizes[version_]; }

// The first byte holds the length. A stored length of 12 in a field of width 10 is limited to 10
// before CutAtBoundary sees the text, so nothing beyond the field is read.
void CopyTextField(std::uint8_t* target, const std::uint8_t* source, int width) {
    const auto* text = reinterpret_cast<const char*>(source + 1);
    const qsizetype len = gbk::CutAtBoundary(QByteArrayView(text, std::min<int>(source[0], width)), width);
    target[0] = static_cast<std::uint8_t>(len);
    std::memcpy(target + 1, text, len);
}

void TVerControl::Upgrade(std::uint8_t* target) {
    if (!Previous())
        return;
    // Gaps and the new fields that the switch leaves alone are zero because of this.
    std::memset(target, 0, RecordSize());
    const std::uint8_t* old = scratch_.data();
    for (const FieldDef& f : type_.fields) {
        // Older fields are copied at the same offset in both layouts, so a new version must not
        // move existing fields.
        if (f.since < version_) {
            if (f.kind == FieldKind::Text)
                CopyTextField(target + f.offset, old + f.offset, f.width);
            else
                std::memcpy(target + f.offset, old + f.offset, f.Size());
        } else if (f.since == version_) {
            switch (f.kind) {
            case FieldKind::Number: {
                const double v = f.upgradeValue;
                std::memcpy(target + f.offset, &v, 8);
                break;
            }
            case FieldKind::Integer: {
                const auto v = static_cast<std::int32_t>(f.upgradeValue);
                std::memcpy(target + f.offset, &v, 4);
                break;
            }
            case FieldKind::Flag:
                target[f.offset] = f.upgradeValue != 0 ? 1 : 0;
                break;
            default:
                break; // text, chars and GUIDs added later start empty
            }
        }
    }
}

// A version outside 1 to version_ counts as 0: with version_ 3, a 5 is measured as version 0.
// After that v is below version_ in the recursive call, so Previous() is not null there.
int TVerControl::SizeOfVersion(int v) const {
    if (v < 1 || v > version_)
        v = 0;
    if (v == version_)
        return RecordSize();
    return Previous()->SizeOfVersion(v);
}

// `stored` must hold SizeOfVersion(v) bytes and `target` RecordSize() bytes. For a version 1
// record and a version 3 converter, converter 1 copies, converter 2 upgrades, then converter 3
// upgrades.
void TVerControl::ConvertRecord(std::uint8_t* target, const std::uint8_t* stored, int v) {
    if (v < 1 || v > version_)
        v = 0;
    if (v == version_) {
        std::memcpy(target, stored, RecordSize());
    } else if (TVerControl* previous = Previous()) {
        previous->ConvertRecord(scratch_.data(), stored, v);
        Upgrade(target);
    }
}

} // namespace ruvo
