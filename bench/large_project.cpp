/*
 * Fills the lists of a database with made-up rows in one walk over the table catalogue. BOQ tables
 * get their share of rows from BoqRowsOf, with fee and content sub-rows; other tables get a fixed
 * number. FillGeneric first gives fields a value by kind and caption, then FillBoqRow overwrites
 * those that must agree with each other. A single RowMaker holds the random state of the whole
 * run, so a change in catalogue order, word lists or number of draws changes the rows that follow.
 */
#include "large_project.h"

#include "null_number.h"

#include <QStringList>
#include <cmath>
#include <cstring>
#include <random>
#include <string_view>

namespace ruvo::bench {
namespace {

// Word lists of the project's domain; rows combine them so that hardly two texts are the same.
const char* const kCivilWorks[] = {"土方开挖", "石方明挖", "石方洞挖", "土方回填", "混凝土浇筑", "钢筋制作与安装",
                                   "模板制作与安装", "帷幕灌浆", "固结灌浆", "回填灌浆", "浆砌石挡墙", "干砌块石护坡",
                                   "喷射混凝土", "砂浆锚杆", "排水孔钻孔", "土工膜铺设", "砂砾石垫层", "混凝土防渗墙",
                                   "伸缩缝止水", "植草护坡", "堤身填筑", "清基削坡", "抛石护脚", "预制混凝土块护坡"};
const char* const kElectricWorks[] = {"水轮发电机组安装", "主变压器安装", "高压电缆敷设", "桥式起重机安装",
                                      "励磁系统安装", "计算机监控系统安装", "接地网敷设", "照明配电箱安装",
                                      "离心泵安装", "蝶阀安装", "通风空调设备安装", "闸门启闭控制柜安装",
                                      "直流电源系统安装", "消防水泵安装", "视频监视系统安装"};
const char* const kSteelWorks[] = {"平面钢闸门制作安装", "弧形钢闸门安装", "卷扬式启闭机安装", "液压启闭机安装",
                                   "拦污栅制作安装", "压力钢管制作安装", "闸门埋件安装", "回转式清污机安装",
                                   "检修闸门门槽安装", "叠梁门安装", "钢爬梯制作安装"};
const char* const kMeasures[] = {"施工导流", "上游围堰填筑", "围堰拆除", "施工临时道路", "施工供电线路",
                                 "施工供水系统", "基坑排水", "临时房屋建筑", "安全文明施工措施", "施工测量放线",
                                 "场地平整", "冬雨季施工增加", "夜间施工增加", "施工期环境保护"};
const char* const kPlaces[] = {"主坝", "副坝", "溢洪道", "泄洪洞", "引水隧洞", "发电厂房", "进水口", "消力池",
                               "左岸边坡", "右岸边坡", "导流洞", "鱼道", "节制闸", "泵站", "渡槽", "干渠",
                               "支渠", "排涝闸", "堤防", "沉沙池"};
const char* const kGrades[] = {"C15", "C20", "C25", "C30", "C35", "C40"};
const char* const kSoils[] = {"Ⅰ类土", "Ⅱ类土", "Ⅲ类土", "Ⅳ类土", "Ⅴ~Ⅷ类岩石", "Ⅸ~Ⅹ类岩石"};
const char* const kUnits[] = {"m³", "m²", "m", "t", "kg", "个", "台", "套", "项", "延米"};
const char* const kMaterials[] = {"人工", "水泥", "中砂", "碎石", "块石", "钢筋", "钢板", "柴油", "汽油", "炸药",
                                  "电", "水", "风", "商品混凝土", "土工膜", "橡胶止水带", "单斗挖掘机",
                                  "自卸汽车", "混凝土搅拌机", "插入式振捣器", "汽车起重机", "电焊机"};
const char* const kSpecs[] = {"P.O 42.5", "细度模数2.6", "20~40mm", "HRB400 Φ25", "Q235B δ=16mm", "0#",
                              "92#", "2#岩石乳化", "液压1m³", "10t", "0.4m³", "1.5kW", "25t", "交流25kVA",
                              "两布一膜 400g/m²", "651型", "C25 二级配"};
const char* const kMaterialUnits[] = {"工日", "t", "m³", "kg", "kW·h", "台时", "组时", "m²", "m"};
const char* const kMaterialKinds[] = {"人工", "材料", "机械", "主材", "设备"};
const char* const kFees[] = {"直接费", "其他直接费", "间接费", "企业利润", "材料补差", "税金"};
const char* const kRemarks[] = {"", "", "", "详见设计图纸", "按实际发生计量", "含场内运输", "甲方供材",
                                "暂估价", "不含弃渣场防护", "投标人自行考虑"};
const char* const kOtherNames[] = {"工程名称", "建设单位", "招标人", "设计单位", "暂列金额", "计日工",
                                   "专业工程暂估价", "总承包服务费", "零星材料", "机械台班", "风单价", "水单价",
                                   "电单价", "砂石料加工", "人工预算单价", "施工用电", "混凝土配合比", "其他费用"};

class RowMaker {
public:
    explicit RowMaker(std::uint32_t seed) : rng_(seed) {}

    // n must be at least 1; the result runs from 0 to n - 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // The length comes from the array type, so a word list can grow without a count to keep in
    // step. The inner call resolves to the int overload.
    template <std::size_t N> const char* Pick(const char* const (&words)[N]) { return words[Pick(int(N))]; }
    double Between(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    // Scales to hundredths, rounds and scales back: 3.14159 becomes 314.159, then 314, then 3.14.
    double Money(double lo, double hi) { return std::round(Between(lo, hi) * 100) / 100; }

    TGuid Guid() {
        TGuid g;
        // Each draw fills four bytes, so the size must be a multiple of 4.
        for (std::size_t i = 0; i < g.size(); i += 4) {
            const std::uint32_t v = rng_();
            std::memcpy(g.data() + i, &v, 4);
        }
        // The version sits in byte 7 because the third GUID field is stored low byte first. The
        // low four bits are kept: 0xAB becomes 0x4B.
        g[7] = static_cast<std::uint8_t>((g[7] & 0x0F) | 0x40); // version 4, as NewGuid makes them
        // Sets the top two bits to 10, the standard variant: 0xFF becomes 0xBF.
        g[8] = static_cast<std::uint8_t>((g[8] & 0x3F) | 0x80);
        return g;
    }

    // Table 0, picks 4 and 11 and index 1005 give 500105012005. The modulo holds the serial to
    // three digits, so it starts again after 1000 rows. The length stays at twelve while table is
    // below 99.
    QString Code(int table, int index) {
        // Twelve digits as the national BOQ codes: chapter, section, item, serial.
        return QStringLiteral("50%1%2%3%4")
            .arg(table + 1, 2, 10, QLatin1Char('0'))
            .arg(Pick(20) + 1, 2, 10, QLatin1Char('0'))
            .arg(Pick(30) + 1, 3, 10, QLatin1Char('0'))
            .arg(index % 1000, 3, 10, QLatin1Char('0'));
    }

    // The first line names the place and each case of the switch adds two more. Only the default
    // case uses work.
    QString Characteristics(const QString& work, const QString& place) {
        QStringList lines;
        lines << QStringLiteral("1. 部位：%1").arg(place);
        switch (Pick(4)) {
        case 0:
            lines << QStringLiteral("2. 混凝土强度等级：%1，%2级配").arg(QString::fromUtf8(Pick(kGrades)),
                                                                      Pick(2) ? QStringLiteral("二") : QStringLiteral("三"));
            // Pick(4) gives 0 to 3, so the grades are W4, W6, W8 or W10 and F50, F100, F150 or
            // F200.
            lines << QStringLiteral("3. 抗渗等级：W%1，抗冻等级：F%2").arg(4 + 2 * Pick(4)).arg(50 * (1 + Pick(4)));
            break;
        case 1:
            lines << QStringLiteral("2. 土石类别：%1").arg(QString::fromUtf8(Pick(kSoils)));
            lines << QStringLiteral("3. 开挖深度：%1m，弃渣运距：%2km").arg(Money(0.5, 25)).arg(Money(0.3, 8));
            break;
        case 2:
            lines << QStringLiteral("2. 规格型号：%1").arg(QString::fromUtf8(Pick(kSpecs)));
            lines << QStringLiteral("3. 单件重量：%1t，含防腐及现场安装调试").arg(Money(0.2, 180));
            break;
        default:
            lines << QStringLiteral("2. 工作内容：%1、场内运输、清理").arg(work);
            lines << QStringLiteral("3. 技术要求：符合《水利水电工程施工质量检验与评定规程》");
            break;
        }
        // About one text in three gets a further line. Its number is taken from the lines so far,
        // here 3 + 1 = 4, so it stays right if a case gains a line.
        if (Pick(3) == 0)
            lines << QStringLiteral("%1. 其他：满足设计及规范要求，详见第%2册图纸").arg(lines.size() + 1).arg(1 + Pick(9));
        return lines.join(QLatin1Char('\n'));
    }

    std::mt19937 rng_;
};

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Captions shared by several record types get a plausible value; the rest of the texts get a short one.
void FillGeneric(TDataItem& row, RowMaker& m, int table, int index) {
    // The fields come from the record type itself, so a field added there is filled without a
    // change here if its kind is one of the cases.
    for (const FieldDef& f : row.Type().fields) {
        // A string_view compares characters with the literals below; plain char pointers would
        // compare addresses.
        const std::string_view c = f.caption;
        switch (f.kind) {
        case FieldKind::Guid:
            row.SetGuid(m.Guid());
            break;
        case FieldKind::Integer:
            // FlagLock gets 0 to 2, Level 0 to 3 and other integers 1 to 500.
            row.SetInteger(f, c == "FlagLock" ? m.Pick(3) : (c == "Level" ? m.Pick(4) : 1 + m.Pick(500)));
            break;
        case FieldKind::Number:
            // About one number in 20 becomes NullNumberF, so a caller that needs a real value has
            // to set it afterwards.
            row.SetNumber(f, m.Pick(20) == 0 ? NullNumberF : m.Money(0, 9000));
            break;
        case FieldKind::Flag:
            row.SetFlag(f, m.Pick(2) == 1);
            break;
        case FieldKind::Text:
        case FieldKind::Chars: {
            // The first matching caption decides. One that is not listed gets place, name and row
            // number, such as 主坝招标人（8） for index 7.
            QString t;
            if (c == "序号")
                t = QString::number(index + 1);
            else if (c == "编码" || c == "项目编码")
                t = m.Code(table, index);
            else if (c == "单位" || c == "计量单位")
                t = U(m.Pick(kMaterialUnits));
            else if (c == "型号规格")
                t = U(m.Pick(kSpecs));
            else if (c == "备注")
                t = U(m.Pick(kRemarks));
            else if (c == "计算公式")
                t = QStringLiteral("[数量]*[单价]*%1").arg(m.Money(0.8, 1.2));
            else if (c == "人材机类别" || c == "特材")
                t = U(m.Pick(kMaterialKinds));
            else if (c == "引用号")
                t = QStringLiteral("R%1").arg(index);
            else if (c == "材料名称" || c == "机械名称")
                t = QStringLiteral("%1%2").arg(U(m.Pick(kMaterials)), U(m.Pick(kSpecs)));
            else if (c == "内容" || c == "单价组成" || c == "供应条件")
                t = QStringLiteral("%1：%2，%3").arg(U(m.Pick(kPlaces)), U(m.Pick(kOtherNames)), U(m.Pick(kRemarks)));
            else if (c == "地区" || c == "等级" || c == "混凝土强度" || c == "水泥强度" || c == "级配" || c == "水灰比")
                t = QStringLiteral("%1%2").arg(U(m.Pick(kGrades))).arg(m.Pick(9));
            else
                t = QStringLiteral("%1%2（%3）").arg(U(m.Pick(kPlaces)), U(m.Pick(kOtherNames))).arg(index + 1);
            row.SetText(f, t);
            break;
        }
        }
    }
}

const FieldDef& F(const TDataItem& row, const char* caption) { return row.FieldNamed(caption); }

void FillBoqRow(TFBFXDataItem& row, RowMaker& m, TableId id, int table, int index, const LargeProjectShape& shape) {
    // This has to run first, since it would overwrite the values set by caption below.
    FillGeneric(row, m, table, index);
    QString work;
    switch (id) {
    case TableId::JDGC:
        work = U(m.Pick(kElectricWorks));
        break;
    case TableId::JSGC:
        work = U(m.Pick(kSteelWorks));
        break;
    case TableId::CSXM:
        work = U(m.Pick(kMeasures));
        break;
    default:
        work = U(m.Pick(kCivilWorks));
        break;
    }
    const QString place = U(m.Pick(kPlaces));
    // Twenty rows make a section and twenty sections a chapter: index 425 gives 1 + 1, 1 + 21 % 20
    // and 1 + 5, so 2.2.6.
    row.SetText(F(row, "序号"), QStringLiteral("%1.%2.%3").arg(1 + index / 400).arg(1 + index / 20 % 20).arg(1 + index % 20));
    // The first row of each twenty is marked 分部, yet it gets amounts and sub-rows like the others.
    row.SetText(F(row, "类别"), index % 20 == 0 ? QStringLiteral("分部") : QStringLiteral("清单"));
    row.SetText(F(row, "项目名称"), QStringLiteral("%1 %2").arg(place, work));
    row.SetText(F(row, "项目特征"), m.Characteristics(work, place));
    row.SetText(F(row, "单位"), U(m.Pick(kUnits)));
    row.SetText(F(row, "计算公式"), QStringLiteral("%1*%2").arg(m.Money(1, 500)).arg(m.Money(1, 80)));
    row.SetText(F(row, "单价组合"), QStringLiteral("人工费+材料费+机械费+其他费"));
    row.SetText(F(row, "主要技术条款编码"), QStringLiteral("%1.%2.%3").arg(1 + m.Pick(20)).arg(1 + m.Pick(9)).arg(1 + m.Pick(9)));

    // Amounts that add up the way the pricing does.
    const double quantity = m.Money(1, 50000);
    const double labour = m.Money(1, 80), material = m.Money(0, 300), machine = m.Money(0, 120), other = m.Money(0, 10);
    const double direct = labour + material + machine + other;
    // Multiplying by the percentage, rounding and dividing by 100 leaves whole cents. Labour 40,
    // material 110, machine 40 and other 10 make direct 200, so measure is 6, overhead 16, levy 2
    // (on labour alone) and profit 14. Tax is 9% of their sum 238, or 21.42, and the unit price
    // 259.42.
    const double measure = std::round(direct * 3) / 100, overhead = std::round(direct * 8) / 100;
    const double levy = std::round(labour * 5) / 100, profit = std::round(direct * 7) / 100;
    const double tax = std::round((direct + measure + overhead + levy + profit) * 9) / 100;
    const double unitPrice = direct + measure + overhead + levy + profit + tax;
    row.SetNumber(F(row, "系数"), 1);
    row.SetNumber(F(row, "数量"), quantity);
    row.SetNumber(F(row, "建安单价"), unitPrice);
    row.SetNumber(F(row, "建安合价"), std::round(unitPrice * quantity * 100) / 100);
    // Only JDGC and JSGC rows draw an equipment price; the others get 0 and use up no draw.
    const double equipment = id == TableId::JDGC || id == TableId::JSGC ? m.Money(100, 200000) : 0;
    row.SetNumber(F(row, "设备费单价"), equipment);
    row.SetNumber(F(row, "设备费合价"), std::round(equipment * quantity * 100) / 100);
    // The first pair sets the element type for the whole list. The two 补差 values are drawn here
    // and are not part of unitPrice.
    for (auto [caption, value] : {std::pair{"人工费", labour}, {"材料费", material}, {"机械费", machine},
                                  {"其他费", other}, {"措施费", measure}, {"管理费", overhead}, {"规费", levy},
                                  {"利润", profit}, {"税金", tax}, {"材料补差", m.Money(0, 20)},
                                  {"人工补差", m.Money(0, 5)}, {"单价优惠", 0.0}})
        row.SetNumber(F(row, caption), value);
    // The limits are 110% and 85% of the unit price: 259.42 gives 285.36 and 220.51.
    row.SetNumber(F(row, "建安单价上限"), std::round(unitPrice * 110) / 100);
    row.SetNumber(F(row, "建安单价下限"), std::round(unitPrice * 85) / 100);

    TDEQFDataList& fees = row.DEQFList();
    // Names follow the order of kFees and start again after the sixth; the default of 4 rows uses
    // the first four.
    for (int k = 0; k < shape.feeRowsPerBoq; ++k) {
        TDataItem& fee = *fees.Items(fees.Add());
        FillGeneric(fee, m, table, k);
        const double rate = m.Money(1, 25);
        fee.SetText(F(fee, "费用名称"), U(kFees[k % std::size(kFees)]));
        fee.SetText(F(fee, "单位"), QStringLiteral("%"));
        fee.SetNumber(F(fee, "费率"), rate);
        // Based on the direct cost of the BOQ row: 200 at 12.5% gives 2500 / 100 = 25. The rate is
        // random, so the fee rows need not add up to the unit price.
        fee.SetNumber(F(fee, "金额"), std::round(direct * rate) / 100);
        // The rate replaces %1 and the last % stays as text, as in 直接费*12.5%.
        fee.SetText(F(fee, "计算公式"), QStringLiteral("直接费*%1%").arg(rate));
        fee.SetInteger(F(fee, "费ID"), k + 1);
    }
    TDEHLDataList& content = row.DEHLList();
    for (int k = 0; k < shape.contentRowsPerBoq; ++k) {
        TDataItem& res = *content.Items(content.Add());
        FillGeneric(res, m, table, k);
        // Quantity and price are set again because FillGeneric may have left either of them null.
        res.SetNumber(F(res, "数量"), m.Money(0.01, 120));
        res.SetNumber(F(res, "单价"), m.Money(0.5, 9000));
    }
}

} // namespace

// The default 20000 gives JDGC 4000, JSGC 3000, CSXM 2000 and JZGC 11000. Shares round down and
// JZGC takes the remainder, so the four add up to boqRows. With 4 rows all of them go to JZGC, and
// make_table_seeds counts on that when it reads rows 0 and 1 there.
int BoqRowsOf(TableId id, const LargeProjectShape& shape) {
    // Building works carry most of a water project's BOQ; what is left after the other three goes there.
    const int n = shape.boqRows;
    switch (id) {
    case TableId::JDGC:
        return n / 5;
    case TableId::JSGC:
        return n * 3 / 20;
    case TableId::CSXM:
        return n / 10;
    case TableId::JZGC:
        return n - n / 5 - n * 3 / 20 - n / 10;
    default:
        return 0;
    }
}

// Each call starts again from the seed, so a second call on the same database appends the same
// rows once more, GUIDs included.
void FillLargeProject(TRVDataBase& db, const LargeProjectShape& shape) {
    RowMaker m(shape.seed);
    int table = 0;
    for (const TableDef& t : Tables()) {
        // A table without a list is skipped before the counter moves, so table numbers only the
        // filled ones. That number goes into the generated codes.
        TDataList* list = db.List(t.id);
        if (!list)
            continue;
        if (t.isBoq()) {
            auto* boq = db.Boq(t.id);
            const int rows = BoqRowsOf(t.id, shape);
            for (int i = 0; i < rows; ++i)
                FillBoqRow(*boq->Row(boq->Add()), m, t.id, table, i, shape);
        } else {
            for (int i = 0; i < shape.otherRowsPerTable; ++i)
                FillGeneric(*list->Items(list->Add()), m, table, i);
        }
        ++table;
    }
}

} // namespace ruvo::bench
