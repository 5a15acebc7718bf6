#pragma once
// The one description of every record layout: tables, fields, offsets, kinds, widths, defaults of a
// new row and the record-format versions that added each field. Records, converters, the table file,
// the JSON dump and later the grids, providers and report datasets all work from it.

#include <QString>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace ruvo {

enum class FieldKind : std::uint8_t {
    Guid,    // 16 bytes
    Integer, // signed 32-bit little-endian
    Number,  // IEEE double
    Text,    // length byte + `width` bytes of GBK text
    Chars,   // zero-terminated GBK text in `width` bytes
    Flag,    // one byte, 0 = false
};

enum class FieldDefault : std::uint8_t { Zero, NewGuid, Null, Empty };

struct FieldDef {
    const char* caption;    // UTF-8; the name grids, providers and reports use
    const char* alias;      // a second caption for the same bytes, or nullptr
    int offset;
    FieldKind kind;
    int width;              // Text: capacity in bytes; Chars: bytes of the array; others: byte size
    FieldDefault def = FieldDefault::Zero;
    int since = 0;          // record-format version that added the field
    double upgradeValue = 0; // value given to rows lifted into version `since`
    bool reserved = false;  // carried and saved, never shown or computed

    int Size() const { return kind == FieldKind::Text ? width + 1 : width; }
    QString Caption() const { return QString::fromUtf8(caption); }
    // Compared where they differ, without measuring the caption first: lookups by name are many.
    bool Named(std::string_view name) const { return Is(caption, name) || (alias && Is(alias, name)); }

private:
    static bool Is(const char* text, std::string_view name) {
        return std::strncmp(text, name.data(), name.size()) == 0 && text[name.size()] == '\0';
    }
};

struct RecordType {
    const char* name;       // short name of the record type, e.g. "FBFX"
    int size;               // current record size
    std::span<const FieldDef> fields;
    std::span<const int> versionSizes;          // record size of each version, oldest first
    std::span<const char* const> converterNames; // converter class of each version

    int CurrentVersion() const { return static_cast<int>(versionSizes.size()) - 1; }
    bool HasGuid() const { return !fields.empty() && fields[0].kind == FieldKind::Guid; }
    const FieldDef* Field(std::string_view caption) const;
    const FieldDef* Field(const QString& caption) const;
    const FieldDef& FlagLockField() const;
};

namespace records {
extern const RecordType JBXX, FeeCal, OOUnit, FBFX, DEQF, DEHL, RCJUnit, PHB, PHBCL, Construct, ConstructCL, FSD, SSL,
    SSLGX, QTZYXM, RGYS;
}

enum class TableId : int {
    JBXX, FLSZ, GCHZ, QTXM, LXXM, JZGC, JDGC, JSGC, CSXM, ZYCL, CJHZ, JGCL, JGJX,
    PHB, PHBCL, JXTB, JXTBCL, FDJ, SDJ, DDJ, SSL, SSLGX, QTZYXM, RGYS,
};
inline constexpr int TableCount = 24;

struct TableDef {
    TableId id;
    const char* code;
    const char* name;         // Chinese name of the table
    const RecordType* type;
    const char* itemClass;
    const char* listClass;
    const char* saveMessage;  // progress message while the table is saved
    bool isBoq() const { return type == &records::FBFX; }
    QString Code() const { return QString::fromLatin1(code); }
    QString Name() const { return QString::fromUtf8(name); }
};

// The 24 tables in the order in which they are loaded and saved.
const std::array<TableDef, TableCount>& Tables();
const TableDef& Table(TableId id);
const TableDef* TableByCode(std::string_view code);
const TableDef* TableByCode(const QString& code);

// Names of the two sub-blocks of a BOQ row.
inline constexpr char SubBlockFee[] = "ZMQF";
inline constexpr char SubBlockContent[] = "DEHL";

} // namespace ruvo
