/*
 * Describes the byte layout of each record type and the tables built on those types, and answers
 * lookups of fields by caption and of tables by code. Small constexpr builders make the FieldDef
 * entries; their arrays, with the size and converter name of each version, are bound into
 * RecordType objects, and each row of Tables points at one of these. Several tables share a record
 * type, so a changed field array reaches all of them. Offsets describe stored bytes, so a field
 * cannot move without breaking saved rows. The only state that changes is a per-thread cache of
 * found fields.
 */
#include "field_catalogue.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace ruvo {
namespace {

using K = FieldKind;
using D = FieldDefault;

// Has to be the first element of its array, because HasGuid looks at fields[0] alone.
constexpr FieldDef Guid() { return {"GUID", nullptr, 0, K::Guid, 16, D::NewGuid}; }
// The default offset puts the 4-byte FlagLock right behind the Guid, so the next field can start
// at 20. FlagLockField finds this entry by position, so it must follow the Guid directly, or come
// first where there is none.
constexpr FieldDef Lock(int offset = 16, D def = D::Null) { return {"FlagLock", nullptr, offset, K::Integer, 4, def}; }
// n leaves out the length byte, so the field takes n + 1 bytes: at offset 20 with n = 30 it ends
// just before 51, where the next field can begin.
constexpr FieldDef Text(const char* c, int off, int n, D def = D::Zero) { return {c, nullptr, off, K::Text, n, def}; }
// The width already includes the terminating zero, so no byte is added: a field at 103 ends just
// before 2151.
constexpr FieldDef Chars(const char* c, int off) { return {c, nullptr, off, K::Chars, 2048}; }
// Numbers sit at multiples of 8, which can leave a gap behind a text: in kFeeCal the text at 51
// ends before 307 and the first number starts at 312.
constexpr FieldDef Num(const char* c, int off, D def = D::Null) { return {c, nullptr, off, K::Number, 8, def}; }
constexpr FieldDef Int(const char* c, int off, D def = D::Null) { return {c, nullptr, off, K::Integer, 4, def}; }
constexpr FieldDef Flag(const char* c, int off) { return {c, nullptr, off, K::Flag, 1}; }
// upgradeValue is independent of def, which is for new rows: Level in kOOUnit starts as Zero in a
// new row but becomes -1 in a row lifted from version 0. since must be a valid index into the
// type's version sizes.
constexpr FieldDef Later(FieldDef f, int since, double upgradeValue) {
    f.since = since;
    f.upgradeValue = upgradeValue;
    return f;
}
constexpr FieldDef Reserved(FieldDef f) {
    f.reserved = true;
    return f;
}
// Field finds the same bytes under either name, while Caption() keeps returning the main one.
constexpr FieldDef Alias(FieldDef f, const char* alias) {
    f.alias = alias;
    return f;
}

// Offsets follow from the widths: 20 + 31 = 51, 51 + 256 = 307, 307 + 21 = 328. The last text ends
// at 1117 and the record is padded to 1120.
const FieldDef kJBXX[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("项目名称", 51, 255),
    Text("单位", 307, 20),
    Text("内容", 328, 255),
    Text("备注", 584, 255),
    Text("引用号", 840, 255),
    Text("必填项", 1096, 20),
};

const FieldDef kFeeCal[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30, D::Empty),
    Text("费率名称", 51, 255),
    Num("措施费上限", 312),
    Num("措施费下限", 320),
    Num("管理费", 328),
    Num("规费", 336),
    Num("利润", 344),
    Num("税金", 352),
    Num("单价优惠", 360),
    Int("费率ID", 368),
    Text("备注", 372, 255, D::Empty),
    Text("引用号", 628, 30, D::Empty),
};

// Version 0 ended at 1144, exactly where Level begins. Level needs 4 bytes and padding fills the
// record to 1152.
const FieldDef kOOUnit[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("项目名称", 51, 255),
    Text("单位", 307, 20),
    Num("合计", 328),
    Text("备注", 336, 255),
    Text("引用号", 592, 30),
    Text("数量", 623, 255, D::Empty),
    Num("单价", 880),
    Text("型号规格", 888, 255),
    Later(Int("Level", 1144, D::Zero), 1, -1),
};

// Version 0 ended at 5504; the four Later numbers add 32 bytes, which gives the current 5536.
const FieldDef kFBFX[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("项目编码", 51, 30),
    Text("类别", 82, 20),
    Chars("项目名称", 103),
    Chars("项目特征", 2151),
    Text("单位", 4199, 20),
    Text("计算公式", 4220, 255),
    Num("系数", 4480),
    Num("数量", 4488),
    Num("建安单价", 4496),
    Num("建安合价", 4504),
    Num("设备费单价", 4512),
    Num("设备费合价", 4520),
    Num("人工费", 4528),
    Num("材料费", 4536),
    Num("机械费", 4544),
    Num("其他费", 4552),
    Num("措施费", 4560),
    Num("管理费", 4568),
    Num("规费", 4576),
    Num("利润", 4584),
    Num("材料补差", 4592),
    Num("税金", 4600),
    Num("单价优惠", 4608),
    Text("备注", 4616, 255),
    Text("变量", 4872, 100),
    Flag("主要清单", 4973),
    Text("单价组合", 4974, 255),
    Int("定额ID", 5232),
    Int("取费类别", 5236),
    Text("主要技术条款编码", 5240, 255),
    Num("人工补差", 5496),
    Later(Num("建安单价上限", 5504), 1, -1),
    Later(Num("建安单价下限", 5512), 1, -1),
    Later(Num("设备费单价上限", 5520), 1, -1),
    Later(Num("设备费单价下限", 5528), 1, -1),
};

const FieldDef kDEQF[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30, D::Empty),
    Text("费用名称", 51, 255, D::Empty),
    Text("单位", 307, 20, D::Empty),
    Num("费率", 328),
    Num("金额", 336),
    Text("备注", 344, 255),
    Text("计算公式", 600, 255),
    Int("费ID", 856),
};

const FieldDef kDEHL[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("编码", 51, 30),
    Text("材料名称", 82, 255),
    Text("型号规格", 338, 255),
    Text("计量单位", 594, 20),
    Num("数量", 616),
    Num("单价", 624),
    Num("限价", 632),
    Text("备注", 640, 30),
    Text("人材机类别", 671, 30),
};

// ResourceMark came with version 2 but lies at 1018, inside the padding that version 1 left after
// its flags at 1016 and 1017. Versions 1 and 2 are therefore both 1024 bytes long, and only the
// version number tells them apart, not the size.
const FieldDef kRCJUnit[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("编码", 51, 30),
    Alias(Text("材料名称", 82, 255), "机械名称"),
    Text("型号规格", 338, 255),
    Alias(Text("计量单位", 594, 20), "单位"),
    Num("数量", 616),
    Num("单价", 624),
    Num("限价", 632),
    Num("材料补差", 640),
    Text("特材", 648, 30),
    Text("备注", 679, 30),
    Num("供应单价", 712),
    Num("预算价", 720),
    Text("供应条件", 728, 255),
    Text("人材机类别", 984, 30),
    Flag("评审项", 1015),
    Later(Flag("招标提供的材料", 1016), 1, 0),
    Later(Flag("参与评审的材料或设备", 1017), 1, 0),
    Later(Flag("ResourceMark", 1018), 2, 0),
};

// The Reserved entries keep bytes 528 to 560 described; the six numbers of version 1 follow and
// take 48 bytes, up to 608.
const FieldDef kPHB[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("编码", 51, 30),
    Text("混凝土强度", 82, 30),
    Text("水泥强度", 113, 30),
    Text("级配", 144, 30),
    Text("水灰比", 175, 30),
    Num("水泥", 208),
    Num("砂", 216),
    Num("石", 224),
    Num("水", 232),
    Num("掺合料", 240),
    Num("外加剂", 248),
    Num("单价", 256),
    Num("补差", 264),
    Text("备注", 272, 255),
    Reserved(Text("预留文本", 528, 20)),
    Reserved(Num("预留数值", 552)),
    Later(Num("水泥费用", 560, D::Zero), 1, 0),
    Later(Num("砂费用", 568, D::Zero), 1, 0),
    Later(Num("石费用", 576, D::Zero), 1, 0),
    Later(Num("水费用", 584, D::Zero), 1, 0),
    Later(Num("掺合料费用", 592, D::Zero), 1, 0),
    Later(Num("外加剂费用", 600, D::Zero), 1, 0),
};

const FieldDef kPHBCL[] = {
    Guid(),
    Lock(),
    Text("编码", 20, 30),
    Text("单位", 51, 20),
    Num("限价", 72),
    Num("材料补差", 80),
};

// Grew twice: version 1 adds three numbers and an integer, 976 to 1004, padded to 1008; version 2
// adds eight numbers, 64 bytes, up to 1072. A version 0 row thus lacks twelve fields and a version
// 1 row eight.
const FieldDef kConstruct[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("编码", 51, 30),
    Text("机械名称", 82, 255),
    Text("型号规格", 338, 255),
    Reserved(Text("预留文本", 594, 20)),
    Num("一类费用", 616),
    Num("人工", 624),
    Num("汽油", 632),
    Num("柴油", 640),
    Num("电", 648),
    Num("风", 656),
    Num("水", 664),
    Num("煤", 672),
    Num("木柴", 680),
    Num("二类费用", 688),
    Num("合计", 696),
    Num("补差", 704),
    Text("备注", 712, 255),
    Reserved(Num("预留数值", 968)),
    Later(Num("折旧费", 976, D::Zero), 1, -1),
    Later(Num("维修费", 984, D::Zero), 1, -1),
    Later(Num("安拆费", 992, D::Zero), 1, -1),
    Later(Int("标记", 1000, D::Zero), 1, -1),
    Later(Num("人工费用", 1008, D::Zero), 2, -1),
    Later(Num("汽油费用", 1016, D::Zero), 2, -1),
    Later(Num("柴油费用", 1024, D::Zero), 2, -1),
    Later(Num("电费用", 1032, D::Zero), 2, -1),
    Later(Num("风费用", 1040, D::Zero), 2, -1),
    Later(Num("水费用", 1048, D::Zero), 2, -1),
    Later(Num("煤费用", 1056, D::Zero), 2, -1),
    Later(Num("木柴费用", 1064, D::Zero), 2, -1),
};

const FieldDef kConstructCL[] = {
    Guid(),
    Lock(),
    Text("编码", 20, 30),
    Text("单位", 51, 20),
    Num("限价", 72),
};

const FieldDef kFSD[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("名称", 51, 255),
    Text("单位", 307, 20),
    Text("计算公式", 328, 255),
    Num("合计", 584),
    Text("备注", 592, 255),
};

const FieldDef kSSL[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("名称", 51, 255),
    Text("单位", 307, 20),
    Text("计算公式", 328, 255),
    Num("单价", 584),
    Num("系数", 592),
    Num("合计", 600),
    Text("备注", 608, 255),
};

const FieldDef kSSLGX[] = {
    Guid(),
    Lock(),
    Text("序号", 20, 30),
    Text("名称", 51, 255),
    Chars("单价组成", 307),
    Num("单价", 2360),
};

// The one layout here without a Guid: FlagLock stands at 0 and the texts follow from 4, ending
// exactly at 772.
const FieldDef kQTZYXM[] = {
    Lock(0, D::Zero),
    Text("名称", 4, 255),
    Text("内容", 260, 255),
    Text("文件名", 516, 255),
};

const FieldDef kRGYS[] = {
    Guid(),
    Lock(),
    Text("地区", 20, 30),
    Text("等级", 51, 30),
    Text("序号", 82, 30),
    Text("名称", 113, 255),
    Text("计算公式", 369, 255),
    Num("合价", 632, D::Zero),
};

// Record sizes per version, oldest first, and the converter class of each version.
const int kSize1120[] = {1120};
// The position in such an array is the version number, and CurrentVersion is the element count
// less one. A new version needs its size appended here, its converter name appended below, its
// fields marked with Later, and the size in the RecordType raised to match the last element.
const int kSize664[] = {664};
const int kSizeOOUnit[] = {1144, 1152};
const int kSizeFBFX[] = {5504, 5536};
// Shared by DEQF and SSL, so a new version of either needs an array of its own.
const int kSize864[] = {864};
const int kSize704[] = {704};
const int kSizeRCJ[] = {1016, 1024, 1024};
const int kSizePHB[] = {560, 608};
const int kSize88[] = {88};
const int kSizeConstruct[] = {976, 1008, 1072};
const int kSize80[] = {80};
const int kSize848[] = {848};
const int kSize2368[] = {2368};
const int kSize772[] = {772};
const int kSize640[] = {640};

// Element i belongs to version i, so each of these arrays must be as long as the size array of the
// same type.
const char* const kConvJBXX[] = {"TJBXXControlVer0"};
const char* const kConvFeeCal[] = {"TFeeCal0VerControl"};
const char* const kConvOOUnit[] = {"TOOUnitVerControlVer0", "TOOUnitVerControlVer1"};
const char* const kConvFBFX[] = {"TFBFXVerControlVer0", "TFBFXVerControlVer1"};
const char* const kConvDEQF[] = {"TDEQF0VerControl"};
const char* const kConvDEHL[] = {"TDEHLVerControlVer0"};
const char* const kConvRCJ[] = {"TRCJUnitVerControlVer0", "TRCJUnitVerControlVer1", "TRCJUnitVerControlVer2"};
const char* const kConvPHB[] = {"TPHBVerControlVer0", "TPHBVerControlVer1"};
const char* const kConvPHBCL[] = {"TPHBCLVerControlVer0"};
const char* const kConvConstruct[] = {"TConstructVerControlVer0", "TConstructVerControlVer1",
                                      "TConstructVerControlVer2"};
const char* const kConvConstructCL[] = {"TConstructCLVerControlVer0"};
const char* const kConvFSD[] = {"TFSDVerControlVer0"};
const char* const kConvSSL[] = {"TSSLVerControlVer0"};
const char* const kConvSSLGX[] = {"TSSLGXVerControlVer0"};
const char* const kConvQTZYXM[] = {"TQTZYXMControlVer0"};
const char* const kConvRGYS[] = {"TRGYSControlVer0"};

} // namespace

namespace records {
// These objects are identified by address: isBoq and the cache in Field compare pointers, so a
// copy of a RecordType would not count as the same type.
const RecordType JBXX{"JBXX", 1120, kJBXX, kSize1120, kConvJBXX};
const RecordType FeeCal{"FeeCal", 664, kFeeCal, kSize664, kConvFeeCal};
const RecordType OOUnit{"OOUnit", 1152, kOOUnit, kSizeOOUnit, kConvOOUnit};
const RecordType FBFX{"FBFX", 5536, kFBFX, kSizeFBFX, kConvFBFX};
const RecordType DEQF{"DEQF", 864, kDEQF, kSize864, kConvDEQF};
const RecordType DEHL{"DEHL", 704, kDEHL, kSize704, kConvDEHL};
const RecordType RCJUnit{"RCJUnit", 1024, kRCJUnit, kSizeRCJ, kConvRCJ};
const RecordType PHB{"PHB", 608, kPHB, kSizePHB, kConvPHB};
const RecordType PHBCL{"PHBCL", 88, kPHBCL, kSize88, kConvPHBCL};
const RecordType Construct{"Construct", 1072, kConstruct, kSizeConstruct, kConvConstruct};
const RecordType ConstructCL{"ConstructCL", 80, kConstructCL, kSize80, kConvConstructCL};
const RecordType FSD{"FSD", 848, kFSD, kSize848, kConvFSD};
const RecordType SSL{"SSL", 864, kSSL, kSize864, kConvSSL};
const RecordType SSLGX{"SSLGX", 2368, kSSLGX, kSize2368, kConvSSLGX};
const RecordType QTZYXM{"QTZYXM", 772, kQTZYXM, kSize772, kConvQTZYXM};
const RecordType RGYS{"RGYS", 640, kRGYS, kSize640, kConvRGYS};
} // namespace records

// Returns the first field whose caption or alias equals the text, or nullptr. Only hits are
// remembered, so an unknown caption walks the whole array on each call. Names must be unique
// within a record, or the earlier entry hides the later one.
const FieldDef* RecordType::Field(std::string_view caption) const {
    // Rows are read and written field by field by name, mostly with the same few texts: where a text
    // was found is remembered by its address (per thread, checked on use) instead of searching the
    // record's fields every time.
    struct Found {
        // Null marks an unused slot. As this is never null, the comparison of type also keeps a
        // null field from being followed.
        const RecordType* type = nullptr;
        // Only compared as an address and not read through, since the text may be gone by the next
        // call.
        const char* text = nullptr;
        std::size_t size = 0;
        const FieldDef* field = nullptr;
    };
    thread_local std::array<Found, 256> found{};
    // Mixing in the record's address tends to give the same caption different slots for different
    // record types. The mask replaces a remainder only because 256 is a power of two: 255 keeps
    // the low eight bits.
    Found& slot = found[(reinterpret_cast<std::uintptr_t>(caption.data()) >> 3 ^
                         reinterpret_cast<std::uintptr_t>(this) >> 4) &
                        (found.size() - 1)];
    // The same address and length do not prove the same text, as a buffer may hold another caption
    // by now, so Named compares the characters again. A hit costs one comparison instead of a walk
    // through the fields.
    if (slot.type == this && slot.text == caption.data() && slot.size == caption.size() && slot.field->Named(caption))
        return slot.field;
    for (const FieldDef& f : fields)
        if (f.Named(caption)) {
            // Overwrites whatever was there; two captions that fall on one slot merely evict each
            // other.
            slot = {this, caption.data(), caption.size(), &f};
            return &f;
        }
    return nullptr;
}

// The UTF-8 buffer dies on return, but the result points into the catalogue. A later call may get
// the same buffer address for a different caption, which is the case the Named check in the other
// overload catches.
const FieldDef* RecordType::Field(const QString& caption) const {
    const QByteArray utf8 = caption.toUtf8();
    return Field(std::string_view(utf8.constData(), utf8.size()));
}

const FieldDef& RecordType::FlagLockField() const { return fields[HasGuid() ? 1 : 0]; }

// Built once on the first call, even if several threads arrive together. Table uses the row
// position as index, so a new table must take the same place here and in TableId, and TableCount
// must grow with it.
const std::array<TableDef, TableCount>& Tables() {
    using namespace records;
    static const std::array<TableDef, TableCount> tables{{
        {TableId::JBXX, "JBXX", "基本信息", &JBXX, "TJBXXDataItem", "TJBXXDataList", "正在保存基本信息数据..."},
        {TableId::FLSZ, "FLSZ", "费率设置", &FeeCal, "TFeeCalDataItem", "TFeeCalDataList", "正在保存费率设置数据..."},
        {TableId::GCHZ, "GCHZ", "工程汇总", &OOUnit, "TOOUnitDataItem", "TOOUnitDataList", "正在保存工程汇总数据..."},
        {TableId::QTXM, "QTXM", "其他项目", &OOUnit, "TOOUnitDataItem", "TOOUnitDataList", "正在保存其他项目数据..."},
        {TableId::LXXM, "LXXM", "零星项目", &OOUnit, "TOOUnitDataItem", "TOOUnitDataList", "正在保存零星项目数据..."},
        {TableId::JZGC, "JZGC", "建筑工程", &FBFX, "TFBFXDataItem", "TFBFXDataList", "正在保存建筑工程数据..."},
        {TableId::JDGC, "JDGC", "机电设备及安装工程", &FBFX, "TFBFXDataItem", "TFBFXDataList",
         "正在保存机电工程数据..."},
        {TableId::JSGC, "JSGC", "金属结构设备及安装工程", &FBFX, "TFBFXDataItem", "TFBFXDataList",
         "正在保存金属工程数据..."},
        {TableId::CSXM, "CSXM", "措施项目", &FBFX, "TFBFXDataItem", "TFBFXDataList", "正在保存措施项目数据..."},
        {TableId::ZYCL, "ZYCL", "主要材料", &RCJUnit, "TRCJUnitDataItem", "TRCJUnitDataList",
         "正在保存主要材料数据..."},
        {TableId::CJHZ, "CJHZ", "材机汇总", &RCJUnit, "TRCJUnitDataItem", "TRCJUnitDataList",
         "正在保存材机汇总数据..."},
        {TableId::JGCL, "JGCL", "甲供材料", &RCJUnit, "TRCJUnitDataItem", "TRCJUnitDataList",
         "正在保存甲供材料数据..."},
        {TableId::JGJX, "JGJX", "甲供机械", &RCJUnit, "TRCJUnitDataItem", "TRCJUnitDataList",
         "正在保存甲供机械数据..."},
        {TableId::PHB, "PHB", "配合比", &PHB, "TPHBDataItem", "TPHBCalDataList", "正在保存配合比数据..."},
        {TableId::PHBCL, "PHBCL", "配合比材料", &PHBCL, "TPHBCLDataItem", "TPHBCLDataList",
         "正在保存配合比材料数据..."},
        {TableId::JXTB, "JXTB", "机械台班", &Construct, "TConstructDataItem", "TConstructDataList",
         "正在保存机械台班数据..."},
        {TableId::JXTBCL, "JXTBCL", "机械台班材料", &ConstructCL, "TConstructCLDataItem", "TConstructCLDataList",
         "正在保存机械台班材料数据..."},
        {TableId::FDJ, "FDJ", "风单价", &FSD, "TFSDDataItem", "TFSDDataList", "正在保存风单价数据..."},
        {TableId::SDJ, "SDJ", "水单价", &FSD, "TFSDDataItem", "TFSDDataList", "正在保存水单价数据..."},
        {TableId::DDJ, "DDJ", "电单价", &FSD, "TFSDDataItem", "TFSDDataList", "正在保存电电价数据..."},
        {TableId::SSL, "SSL", "砂石料单价", &SSL, "TSSLDataItem", "TSSLDataList", "正在保存砂石料单价数据..."},
        {TableId::SSLGX, "SSLGX", "砂石料工序", &SSLGX, "TSSLGXDataItem", "TSSLGXDataList",
         "正在保存砂石料工序数据..."},
        {TableId::QTZYXM, "QTZYXM", "其他专业项目", &QTZYXM, "TQTZYXMDataItem", "TQTZYXMDataList",
         "正在保存其他主要项目数据..."},
        {TableId::RGYS, "RGYS", "人工预算", &RGYS, "TRGYSDataItem", "TRGYSDataList", "正在保存人工预算数据..."},
    }};
    return tables;
}

// Indexes without a range check: PHB has the value 13 and picks the fourteenth row. A TableId cast
// from some other integer has to be checked beforehand.
const TableDef& Table(TableId id) { return Tables()[static_cast<std::size_t>(id)]; }

// The match is exact and case-sensitive. nullptr means a code the catalogue does not describe,
// which MappedFile accepts in a file, so callers must test for it.
const TableDef* TableByCode(std::string_view code) {
    for (const TableDef& t : Tables())
        if (code == t.code)
            return &t;
    return nullptr;
}

// The codes are ASCII, so Latin-1 keeps them byte for byte; the result points at the static row,
// not into the local buffer.
const TableDef* TableByCode(const QString& code) {
    const QByteArray latin = code.toLatin1();
    return TableByCode(std::string_view(latin.constData(), latin.size()));
}

} // namespace ruvo
