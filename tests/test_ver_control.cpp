// Lifting stored records of older layouts into the current one.

#include "gbk_codec.h"
#include "tables.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

double Num(const std::uint8_t* rec, int offset) { return ReadLE<double>(rec + offset); }
std::int32_t Int(const std::uint8_t* rec, int offset) { return ReadLE<std::int32_t>(rec + offset); }

// A stored record of an older version: the current layout cut off at the older size.
std::vector<std::uint8_t> Stored(const RecordType& type, int version) {
    // The buffer ends exactly where that version's layout ended, so newer fields that start past
    // this size have no bytes here at all.
    std::vector<std::uint8_t> rec(type.versionSizes[version], 0);
    // The multiplier 7 is odd, so any 256 neighbouring bytes all differ and a field copied from
    // the wrong offset shows up. Byte 0 is 3, byte 36 is 255 and byte 37 wraps to 6.
    for (std::size_t i = 0; i < rec.size(); ++i)
        rec[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (const FieldDef& f : type.fields) {
        // A newer field lies past the end of the buffer or in bytes that were padding then, so
        // writing it here could overrun the vector.
        if (f.since > version)
            continue;
        // The first byte of a text field is its length. The pattern could put a length there that
        // is larger than the field, which conversion would cut, so a short valid text replaces it.
        if (f.kind == FieldKind::Text) {
            rec[f.offset] = 4;
            std::memcpy(&rec[f.offset + 1], "abcd", 4);
        }
    }
    return rec;
}

} // namespace

TEST(VerControl, SizeOfVersion) {
    TVerControl jxtb(records::Construct);
    EXPECT_EQ(jxtb.Version(), 2);
    EXPECT_STREQ(jxtb.ClassName(), "TConstructVerControlVer2");
    // Version numbers outside 0 to 2 fall back to the size of version 0: both 3 and -1 give 976.
    const std::pair<int, int> cases[] = {{0, 976}, {1, 1008}, {2, 1072}, {3, 976}, {-1, 976}};
    for (auto [v, size] : cases)
        EXPECT_EQ(jxtb.SizeOfVersion(v), size) << v;
    EXPECT_EQ(TVerControl(records::RCJUnit).SizeOfVersion(1), 1024);
    EXPECT_EQ(TVerControl(records::OOUnit).SizeOfVersion(0), 1144);
}

TEST(VerControl, UpgradeStepsSetTheAddedFields) {
    struct Case {
        const RecordType* type;
        int version;
        std::vector<std::pair<int, double>> numbers;      // offset, expected value
        std::vector<std::pair<int, std::int32_t>> ints;   // offset, expected value
        std::vector<std::pair<int, std::uint8_t>> flags;  // offset, expected byte
    };
    // A version 0 Construct record goes through two steps: 976 to 1008 adds three doubles and an
    // integer, then 1008 to 1072 adds eight doubles. Starting at version 1, only the second step
    // applies, and its first and last fields are checked.
    const Case cases[] = {
        {&records::Construct, 0,
         {{976, -1}, {984, -1}, {992, -1}, {1008, -1}, {1016, -1}, {1024, -1}, {1032, -1},
          {1040, -1}, {1048, -1}, {1056, -1}, {1064, -1}},
         {{1000, -1}}, {}},
        {&records::Construct, 1, {{1008, -1}, {1064, -1}}, {}, {}},
        {&records::OOUnit, 0, {}, {{1144, -1}}, {}},
        {&records::FBFX, 0, {{5504, -1}, {5512, -1}, {5520, -1}, {5528, -1}}, {}, {}},
        {&records::PHB, 0, {{560, 0}, {568, 0}, {576, 0}, {584, 0}, {592, 0}, {600, 0}}, {}, {}},
        {&records::RCJUnit, 0, {}, {}, {{1016, 0}, {1017, 0}, {1018, 0}}},
        {&records::RCJUnit, 1, {}, {}, {{1018, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type->name) + " v" + std::to_string(c.version));
        const std::vector<std::uint8_t> stored = Stored(*c.type, c.version);
        TVerControl conv(*c.type);
        // The 0xEE filler differs from both defaults, -1 and 0, so an added field that conversion
        // forgets to set fails the comparison.
        std::vector<std::uint8_t> row(c.type->size, 0xEE);
        conv.ConvertRecord(row.data(), stored.data(), c.version);
        for (auto [off, v] : c.numbers)
            EXPECT_EQ(Num(row.data(), off), v) << off;
        for (auto [off, v] : c.ints)
            EXPECT_EQ(Int(row.data(), off), v) << off;
        for (auto [off, v] : c.flags)
            EXPECT_EQ(row[off], v) << off;
        // Every field of the stored version is carried over unchanged.
        for (const FieldDef& f : c.type->fields) {
            if (f.since > c.version)
                continue;
            // Texts travel as length and characters; the bytes after the text are cleared.
            const int n = f.kind == FieldKind::Text ? 1 + stored[f.offset] : f.Size();
            EXPECT_EQ(std::memcmp(row.data() + f.offset, stored.data() + f.offset, n), 0) << f.caption;
        }
    }
}

TEST(VerControl, EvaluatedItemFlagCarriedAndPaddingCleared) {
    std::vector<std::uint8_t> v1(1024, 0);
    v1[1015] = 1; // 评审项
    v1[1016] = 1; // 招标提供的材料
    v1[1018] = 9; // padding in version 1, ResourceMark from version 2 on
    TVerControl conv(records::RCJUnit);
    // The row has the same 1024 bytes as the version 1 record. The size alone therefore cannot
    // tell the layouts apart, and the version argument decides whether byte 1018 is kept or
    // cleared.
    std::vector<std::uint8_t> row(1024, 0);
    conv.ConvertRecord(row.data(), v1.data(), 1);
    EXPECT_EQ(row[1015], 1);
    EXPECT_EQ(row[1016], 1);
    EXPECT_EQ(row[1018], 0);
}

TEST(VerControl, CurrentVersionIsCopiedUnchanged) {
    std::vector<std::uint8_t> stored(1072);
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = static_cast<std::uint8_t>(i);
    // The stored bytes are a plain counter with no regard for text lengths. Equality over all 1072
    // bytes shows that the current version skips the field-by-field handling, which would clear
    // what follows a text.
    std::vector<std::uint8_t> row(1072, 0);
    TVerControl(records::Construct).ConvertRecord(row.data(), stored.data(), 2);
    EXPECT_EQ(row, stored);
}

TEST(VerControl, OverlongStoredTextIsCutToItsField) {
    std::vector<std::uint8_t> v0(1144, 0);
    // 单位 is text[20] at 307; a length byte of 200 must not carry the next field's bytes into it.
    v0[307] = 200;
    // Fifteen characters take 30 bytes in GBK. Copying 20 of them fills bytes 308 to 327 with ten
    // whole characters, so cutting the length from 200 to 20 splits none.
    const QByteArray zh = gbk::Encode(QString(15, QChar(0x6C34)));
    std::memcpy(&v0[308], zh.constData(), 20);
    std::vector<std::uint8_t> row(1152, 0);
    TVerControl(records::OOUnit).ConvertRecord(row.data(), v0.data(), 0);
    EXPECT_EQ(row[307], 20);
    EXPECT_EQ(gbk::Decode(QByteArrayView(reinterpret_cast<const char*>(&row[308]), row[307])), QString(10, QChar(0x6C34)));
}
