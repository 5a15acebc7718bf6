// The record layouts and the row and list classes.

#include "error.h"
#include "field_decimals.h"
#include "null_number.h"
#include "tables.h"
#include "support.h"

#include <gtest/gtest.h>
#include <set>

using namespace ruvo;

namespace {

// Each layout listed here goes through LayoutsAreConsistent. A new layout must be added by hand,
// because the array is not derived from the table list.
const RecordType* const kAllTypes[] = {
    &records::JBXX, &records::FeeCal, &records::OOUnit, &records::FBFX, &records::DEQF, &records::DEHL,
    &records::RCJUnit, &records::PHB, &records::PHBCL, &records::Construct, &records::ConstructCL, &records::FSD,
    &records::SSL, &records::SSLGX, &records::QTZYXM, &records::RGYS,
};

// Finds a field by its caption and names that caption when the lookup fails. The caption must
// exist in the given layout. The cast to std::string_view picks the lookup for narrow strings,
// while DisplayDecimalsOfNumberFields goes through the QString one.
const FieldDef& F(const RecordType& t, const char* caption) {
    const FieldDef* f = t.Field(std::string_view(caption));
    EXPECT_NE(f, nullptr) << caption;
    return *f;
}

} // namespace

TEST(Catalogue, LayoutsAreConsistent) {
    for (const RecordType* t : kAllTypes) {
        SCOPED_TRACE(t->name);
        // versionSizes holds one record size per version, oldest first, so its last entry has to
        // equal the current size. converterNames runs parallel to it, one entry per version.
        EXPECT_EQ(t->versionSizes.back(), t->size);
        EXPECT_EQ(t->versionSizes.size(), t->converterNames.size());
        // One mark per byte of the record, set as fields claim their range, so two fields that
        // share a byte are caught whatever order they are listed in.
        std::vector<bool> used(t->size, false);
        std::set<std::string> captions;
        for (const FieldDef& f : t->fields) {
            SCOPED_TRACE(f.caption);
            EXPECT_TRUE(captions.insert(f.caption).second) << "caption twice";
            // These three checks are ASSERTs because the code below uses the values as indexes:
            // offset and size into used, since into versionSizes. A bad value ends the test
            // instead of reading out of range.
            ASSERT_GE(f.offset, 0);
            ASSERT_LE(f.offset + f.Size(), t->size);
            ASSERT_LE(f.since, t->CurrentVersion());
            // A field belongs to every version from `since` on, so it fits the record of that version.
            EXPECT_LE(f.offset + f.Size(), t->versionSizes[f.since]);
            // Eight-byte alignment for Number fields and four-byte alignment for Integer fields
            // are part of the layout rules, so a new field may need padding in front of it.
            if (f.kind == FieldKind::Number) {
                EXPECT_EQ(f.offset % 8, 0);
            }
            if (f.kind == FieldKind::Integer) {
                EXPECT_EQ(f.offset % 4, 0);
            }
            // Bytes that no field claims are allowed; only a byte claimed twice fails. For
            // example, a field at offset 8 with size 8 marks bytes 8 to 15, and another field
            // starting at 12 would fail four times.
            for (int i = f.offset; i < f.offset + f.Size(); ++i) {
                EXPECT_FALSE(used[i]) << "overlap at byte " << i;
                used[i] = true;
            }
        }
    }
}

TEST(Catalogue, TablesInSaveOrder) {
    struct Row {
        const char* code;
        int size;
        const char* message;
    };
    // Order matters here: entry i is compared with Tables()[i]. Swapping two tables, resizing a
    // record or rewording a message fails the test until this list is changed to match.
    const Row expected[] = {
        {"JBXX", 1120, "正在保存基本信息数据..."},     {"FLSZ", 664, "正在保存费率设置数据..."},
        {"GCHZ", 1152, "正在保存工程汇总数据..."},     {"QTXM", 1152, "正在保存其他项目数据..."},
        {"LXXM", 1152, "正在保存零星项目数据..."},     {"JZGC", 5536, "正在保存建筑工程数据..."},
        {"JDGC", 5536, "正在保存机电工程数据..."},     {"JSGC", 5536, "正在保存金属工程数据..."},
        {"CSXM", 5536, "正在保存措施项目数据..."},     {"ZYCL", 1024, "正在保存主要材料数据..."},
        {"CJHZ", 1024, "正在保存材机汇总数据..."},     {"JGCL", 1024, "正在保存甲供材料数据..."},
        {"JGJX", 1024, "正在保存甲供机械数据..."},     {"PHB", 608, "正在保存配合比数据..."},
        {"PHBCL", 88, "正在保存配合比材料数据..."},    {"JXTB", 1072, "正在保存机械台班数据..."},
        {"JXTBCL", 80, "正在保存机械台班材料数据..."}, {"FDJ", 848, "正在保存风单价数据..."},
        {"SDJ", 848, "正在保存水单价数据..."},         {"DDJ", 848, "正在保存电电价数据..."},
        {"SSL", 864, "正在保存砂石料单价数据..."},     {"SSLGX", 2368, "正在保存砂石料工序数据..."},
        {"QTZYXM", 772, "正在保存其他主要项目数据..."}, {"RGYS", 640, "正在保存人工预算数据..."},
    };
    // The loop runs over Tables() but also indexes expected, so the counts must agree before it
    // starts.
    ASSERT_EQ(std::size(expected), Tables().size());
    for (std::size_t i = 0; i < Tables().size(); ++i) {
        EXPECT_STREQ(Tables()[i].code, expected[i].code);
        EXPECT_EQ(Tables()[i].type->size, expected[i].size) << expected[i].code;
        EXPECT_STREQ(Tables()[i].saveMessage, expected[i].message);
        // Goes from table id to list to new row, which proves that CreateList picks a row class
        // whose record has the size of that table's layout.
        EXPECT_EQ(CreateList(Tables()[i].id)->NewItem()->RecordSize(), expected[i].size);
    }
    // These two layouts have no entry in the list above; their rows hang below a FBFX row, so
    // their sizes are pinned separately.
    EXPECT_EQ(records::DEQF.size, 864);
    EXPECT_EQ(records::DEHL.size, 704);
}

TEST(Catalogue, NewRowDefaults) {
    TFBFXDataList boq;
    auto a = boq.NewItem();
    auto b = boq.NewItem();
    // An unset number or integer holds a null marker, not 0, so code that sums or displays these
    // fields has to test for the marker first.
    EXPECT_EQ(a->Number(F(records::FBFX, "数量")), NullNumberF);
    EXPECT_EQ(a->Number(F(records::FBFX, "建安单价")), NullNumberF);
    EXPECT_EQ(a->Number(F(records::FBFX, "设备费单价下限")), NullNumberF);
    EXPECT_EQ(a->Integer(F(records::FBFX, "定额ID")), NullNumber);
    EXPECT_EQ(a->FlagLock(), NullNumber);
    EXPECT_TRUE(a->Text(F(records::FBFX, "项目名称")).isEmpty());
    EXPECT_FALSE(a->Flag(F(records::FBFX, "主要清单")));
    // Each new row gets its own GUID: it is not empty, and two rows made one after the other by
    // the same list differ.
    EXPECT_NE(a->Guid(), TGuid{});
    EXPECT_FALSE(SameGuid(a->Guid(), b->Guid()));

    // Fields without a default start as zero bytes.
    TPHBCalDataList phb;
    auto p = phb.NewItem();
    // Defaults are set per field, not per type: in the same new row this number is 0.0 while the
    // next one is NullNumberF.
    EXPECT_EQ(p->Number(F(records::PHB, "水泥费用")), 0.0);
    EXPECT_EQ(p->Number(F(records::PHB, "水泥")), NullNumberF);
    TConstructDataList jxtb;
    EXPECT_EQ(jxtb.NewItem()->Integer(F(records::Construct, "标记")), 0);

    // The only record without a GUID starts as all zero bytes; its first four bytes are FlagLock.
    TQTZYXMDataList qt;
    auto q = qt.NewItem();
    EXPECT_EQ(std::count(q->Data(), q->Data() + q->RecordSize(), 0), 772);
    q->SetFlagLock(7);
    // The value 7 shows up in byte 0 because the integer is stored with its low byte first.
    EXPECT_EQ(q->Data()[0], 7);
    // Asking a record without a GUID for one yields the empty value, even after FlagLock has
    // written to its first bytes.
    EXPECT_EQ(q->Guid(), TGuid{});
}

TEST(Catalogue, AliasesNameTheSameBytes) {
    // The addresses are compared, not the contents: both captions must lead to one and the same
    // FieldDef, so a write under one name is read back under the other.
    EXPECT_EQ(records::RCJUnit.Field(std::string_view("机械名称")), records::RCJUnit.Field(std::string_view("材料名称")));
    EXPECT_EQ(records::RCJUnit.Field(std::string_view("单位")), records::RCJUnit.Field(std::string_view("计量单位")));
    // A lookup in the layout answers an unknown caption with null, whereas the caption accessors
    // of a row throw Error.
    EXPECT_EQ(records::FBFX.Field(std::string_view("不存在")), nullptr);
}

TEST(Catalogue, TextIsCutAtACharacterBoundary) {
    struct Case {
        const RecordType* type;
        const char* field;
        QString text;
        int expectedBytes;
        const char* neighbour; // the field right after, which must stay untouched
    };
    const QString zh11 = QString(11, QChar(0x6C34));                      // 水 × 11 = 22 bytes
    const QString odd = QStringLiteral("a") + QString(130, QChar(0x6C34)); // 1 + 260 bytes
    const QString longChars = QString(1100, QChar(0x7279));                // 特 × 1100 = 2200 bytes
    // Chinese characters take two bytes here, so a cut may leave one byte unused. In the second
    // case "a" plus 127 characters makes 1 + 254 = 255 bytes; in the third, "abc" plus 13
    // characters makes 3 + 26 = 29. Single-byte text can fill 2047 bytes where two-byte text stops
    // at 2046.
    const Case cases[] = {
        {&records::FBFX, "单位", zh11, 20, "计算公式"},
        {&records::JBXX, "项目名称", odd, 255, "单位"},
        {&records::JBXX, "序号", QStringLiteral("abc") + QString(20, QChar(0x6C34)), 29, "项目名称"},
        {&records::FBFX, "项目名称", longChars, 2046, "项目特征"},
        {&records::FBFX, "项目特征", QString(3000, QLatin1Char('x')), 2047, "单位"},
        {&records::SSLGX, "单价组成", longChars, 2046, "单价"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // A row can exist without a list; the layout is then passed in directly.
        TDataItem row(nullptr, *c.type);
        const FieldDef& f = F(*c.type, c.field);
        const FieldDef& next = F(*c.type, c.neighbour);
        // The neighbour's bytes are saved before the write and compared afterwards, so text
        // running past the end of its field is noticed.
        const std::vector<std::uint8_t> before(row.Data() + next.offset, row.Data() + next.offset + next.Size());
        row.SetText(f, c.text);
        EXPECT_EQ(row.RawText(f).size(), c.expectedBytes);
        // Half a character would decode to something that is not in the original, so the text read
        // back must be a prefix of the text written.
        EXPECT_TRUE(c.text.startsWith(row.Text(f))) << "cut inside a character";
        EXPECT_EQ(std::vector<std::uint8_t>(row.Data() + next.offset, row.Data() + next.offset + next.Size()), before);
        // A Chars field keeps its last byte zero even when the text is cut, which leaves at most
        // width - 1 bytes for text.
        if (f.kind == FieldKind::Chars) {
            EXPECT_EQ(row.Data()[f.offset + f.width - 1], 0);
        }
    }
    // Shortening a text clears the rest of the field.
    TDataItem row(nullptr, records::JBXX);
    const FieldDef& name = F(records::JBXX, "项目名称");
    row.SetText(name, QStringLiteral("长的项目名称"));
    row.SetText(name, QStringLiteral("短"));
    EXPECT_EQ(row.Text(name), QStringLiteral("短"));
    // The first text took twelve bytes and 短 takes two. From the fourth byte to the end of the
    // field all must be zero, so nothing of the longer text stays in the record.
    EXPECT_EQ(std::count(row.Data() + name.offset + 3, row.Data() + name.offset + name.Size(), 0), name.Size() - 3);
}

TEST(Catalogue, ListOperations) {
    TOOUnitDataList list;
    const FieldDef& seq = F(records::OOUnit, "序号");
    for (int i = 0; i < 3; ++i)
        list.Items(list.Add())->SetText(seq, QString::number(i));
    // Insert puts the new row at the given index and returns it. The rows go from 0, 1, 2 to 0, x,
    // 1, 2, and Delete(2) then removes the old "1", leaving 0, x, 2.
    EXPECT_EQ(list.Insert(1), 1);
    list.Items(1)->SetText(seq, QStringLiteral("x"));
    list.Delete(2);
    QStringList order;
    for (int i = 0; i < list.Count(); ++i)
        order << list.Items(i)->Text(seq);
    EXPECT_EQ(order, (QStringList{QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("2")}));
    TDataItem* row = list.Items(2);
    EXPECT_EQ(row->IndexInList(), 2);
    EXPECT_EQ(list.IndexOf(row), 2);
    // A row can also be found from the pointer to its record data; a buffer that belongs to no row
    // gives -1.
    EXPECT_EQ(list.IndexOfRecord(row->Data()), 2);
    std::uint8_t other[8] = {};
    EXPECT_EQ(list.IndexOfRecord(other), -1);
    EXPECT_EQ(list.StreamSize(), 3 * 1152);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(Catalogue, RowsKnowTheirPlaceThroughInsertsAndDeletes) {
    // The position of a row is remembered as a hint; whatever moved the rows since, the answer is
    // the row's real place.
    TOOUnitDataList list;
    for (int i = 0; i < 40; ++i)
        list.Add();
    // Asks every row for its index, which also refreshes the remembered hints. Each step below
    // therefore starts from hints that were right until that step moved the rows.
    const auto expectPlaces = [&] {
        for (int i = 0; i < list.Count(); ++i)
            ASSERT_EQ(list.Items(i)->IndexInList(), i);
    };
    expectPlaces();
    // The steps mix both ends and the middle, and repeat or neighbour positions, so that hints go
    // wrong in both directions: an insert moves later rows up by one, a delete moves them down.
    const struct {
        bool insert;
        int at;
    } steps[] = {{true, 0}, {true, 5}, {false, 0}, {false, 20}, {true, 39}, {false, 1}, {false, 1}, {false, 1},
                 {true, 40}, {false, 10}, {false, 9}, {false, 8}, {true, 3}, {true, 3}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << (step.insert ? "insert " : "delete ") << step.at);
        // Insert returns an index and Delete returns nothing, so the cast to void gives both
        // branches the same type.
        step.insert ? void(list.Insert(step.at)) : list.Delete(step.at);
        expectPlaces();
    }
    TOOUnitDataList other;
    // A row of another list is not found, although it has a valid index in its own list.
    EXPECT_EQ(other.IndexOf(list.Items(0)), -1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
}

TEST(Catalogue, AssignCopiesMainRecordsOnly) {
    TFBFXDataList src;
    auto* row = static_cast<TFBFXDataItem*>(src.Items(src.Add()));
    row->SetText(F(records::FBFX, "项目名称"), QStringLiteral("土方开挖"));
    row->DEQFList().Add();
    row->DEHLList().Add();
    row->DEHLList().Add();
    // StreamSize includes the child lists: the main record, then 64 bytes plus the records for
    // each filled child list, 7936 bytes in total.
    EXPECT_EQ(src.StreamSize(), 5536 + 64 + 864 + 64 + 2 * 704);

    TFBFXDataList dst;
    // Two rows are present beforehand so that the count of 1 below proves Assign replaces the
    // contents and does not append.
    dst.Add();
    dst.Add();
    dst.Assign(src);
    ASSERT_EQ(dst.Count(), 1);
    EXPECT_EQ(std::memcmp(dst.Items(0)->Data(), row->Data(), 5536), 0);
    // The copy keeps the GUID of its source, unlike a row from NewItem, so a GUID is not unique
    // across lists after Assign.
    EXPECT_TRUE(SameGuid(dst.Items(0)->Guid(), row->Guid()));
    EXPECT_EQ(dst.Row(0)->DEQFList().Count(), 0);
    EXPECT_EQ(dst.Row(0)->DEHLList().Count(), 0);

    TJBXXDataList jbxx;
    // Lists with different record layouts can't be assigned to each other; the attempt throws.
    EXPECT_ANY_THROW(jbxx.Assign(src));
}

TEST(Catalogue, FieldsByCaption) {
    TFBFXDataList boq;
    TDataItem& row = *boq.Items(boq.Add());
    row.SetText("项目名称", u"土方开挖");
    row.SetNumber("数量", 12.5);
    row.SetInteger("定额ID", 7);
    row.SetFlag("主要清单", true);
    // The same bytes as through the field.
    EXPECT_EQ(row.Text(F(records::FBFX, "项目名称")), QStringLiteral("土方开挖"));
    EXPECT_EQ(row.Number(F(records::FBFX, "数量")), 12.5);
    EXPECT_EQ(row.Integer(F(records::FBFX, "定额ID")), 7);
    EXPECT_TRUE(row.Flag(F(records::FBFX, "主要清单")));
    EXPECT_EQ(row.Text("项目名称"), QStringLiteral("土方开挖"));
    EXPECT_EQ(row.Number("数量"), 12.5);
    EXPECT_EQ(row.Integer("定额ID"), 7);
    EXPECT_TRUE(row.Flag("主要清单"));

    // A caption of another table is an error, never a silent read or write elsewhere.
    EXPECT_THROW(row.Text("内容"), Error);
    EXPECT_THROW(row.SetText("内容", u"x"), Error);
    EXPECT_THROW(row.Number("合计"), Error);
    EXPECT_THROW(row.SetNumber("合计", 1), Error);
    EXPECT_THROW(row.Integer("费率ID"), Error);
    EXPECT_THROW(row.SetInteger("费率ID", 1), Error);
    EXPECT_THROW(row.Flag("ResourceMark"), Error);
    EXPECT_THROW(row.SetFlag("ResourceMark", true), Error);
    // The refused writes above left the row's earlier text as it was.
    EXPECT_EQ(row.Text("项目名称"), QStringLiteral("土方开挖"));
}

TEST(Catalogue, DisplayDecimalsOfNumberFields) {
    struct Case {
        const RecordType* type;
        const char* field;
        int decimals;
    };
    // The decimals depend on the record type as well as the caption: 数量 shows 3 places in FBFX but
    // 4 in DEHL, which is why DisplayDecimals takes both.
    const Case cases[] = {
        {&records::FBFX, "建安单价", 2}, {&records::FBFX, "建安合价", 2}, {&records::FBFX, "数量", 3},
        {&records::FBFX, "系数", 4},     {&records::DEHL, "数量", 4},     {&records::RCJUnit, "数量", 3},
        {&records::FeeCal, "管理费", 2},  {&records::PHB, "水泥", 3},      {&records::PHB, "单价", 2},
        {&records::PHB, "水灰比", 4},     {&records::Construct, "柴油", 3}, {&records::OOUnit, "合计", 2},
    };
    for (const Case& c : cases) {
        const FieldDef* f = c.type->Field(QString::fromUtf8(c.field));
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(DisplayDecimals(*c.type, *f), c.decimals) << c.type->name << " " << c.field;
    }
}
