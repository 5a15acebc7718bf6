#pragma once
// Lifts stored records of an older record-format version into the current layout, one version at a time.

#include "field_catalogue.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo {

class TVerControl {
public:
    // The converter of `version` of the record type; creates the older ones down to version 0.
    TVerControl(const RecordType& type, int version);
    explicit TVerControl(const RecordType& type) : TVerControl(type, type.CurrentVersion()) {}
    virtual ~TVerControl();
    TVerControl(const TVerControl&) = delete;
    TVerControl& operator=(const TVerControl&) = delete;

    // Fills `target` (this version's layout) from the previous version's record in the scratch buffer.
    virtual void Upgrade(std::uint8_t* target);
    virtual int RecordSize() const;
    int Version() const { return version_; }
    const char* ClassName() const { return type_.converterNames[version_]; }

    int SizeOfVersion(int v) const;
    // Converts a stored record of version `v` into `target` in this converter's layout.
    void ConvertRecord(std::uint8_t* target, const std::uint8_t* stored, int v);

private:
    // The converter of the version before, made when a record of an older version is first met: every
    // list has a converter, and most never read an old record.
    TVerControl* Previous() const;

    const RecordType& type_;
    int version_;
    mutable std::unique_ptr<TVerControl> previous_;
    mutable std::vector<std::uint8_t> scratch_;
};

// Copies a text field of the stored form, keeping the length within the field's width.
void CopyTextField(std::uint8_t* target, const std::uint8_t* source, int width);

} // namespace ruvo
