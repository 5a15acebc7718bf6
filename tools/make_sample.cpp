// Writes a small water-conservancy project into a folder: "ATemp.xml" and one single project's
// table file, as a project's working folder holds them.

#include "program_help.h"
#include "sprj_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariant>
#include <cmath>
#include <cstdio>
#include <string_view>

using namespace ruvo;

namespace {

// Builds a tiny but arithmetically consistent tender project in memory and saves it to disk. Rows
// are appended to table lists and filled by field caption through the Set helpers. AddBoq writes a
// bill of quantities and returns its construction total, and main carries these totals into the
// summary table and the bid price. The single project's tables are saved first, then the project's
// basic information, then the list of single projects. Folder gives the single project its display
// name and working folder, so its path has to be set before the project is created.
struct Folder : ISPrjHost {
    QString path;
    QString ProjectDisplayName() override { return QStringLiteral("青山水库除险加固工程"); }
    QString WorkingFolder() override { return path; }
};

void Set(TDataItem& row, const char* caption, const QString& text) {
    row.SetText(row.FieldNamed(caption), text);
}
void Set(TDataItem& row, const char* caption, double v) { row.SetNumber(row.FieldNamed(caption), v); }
// Needs its own name: an int passed to Set would convert to double and be stored through SetNumber
// instead of SetInteger.
void SetInt(TDataItem& row, const char* caption, int v) { row.SetInteger(row.FieldNamed(caption), v); }

// Rounds to cents, with halves going away from zero: 18.36 * 0.22 = 4.0392 becomes 4.04.
double Round2(double v) { return std::round(v * 100) / 100; }

// The text pointers refer to UTF-8 string literals, which is why readers convert them with
// QString::fromUtf8. Items that leave out the last value get equipment 0 and so no equipment
// columns.
struct BoqItem {
    const char* code;
    const char* name;
    const char* feature;
    const char* unit;
    double quantity;
    double price;
    double equipment = 0; // equipment price of electromechanical and metal-structure items
};

// A quota's resources and fees, on the bill item and on its quota row alike.
void AddQuotaDetails(TFBFXDataItem& row, double price) {
    struct Fee {
        const char* name;
        double rate;
    };
    // Rate 0 marks the direct cost, which is taken as 80% of the price. The other fees are
    // percentages of the full price and do not build on one another. For 18.36 the amounts are
    // 14.69, 1.38, 1.29 and 1.65.
    for (const Fee f : {Fee{"直接费", 0}, Fee{"管理费", 7.5}, Fee{"利润", 7}, Fee{"税金", 9}}) {
        TDataItem* fee = row.DEQFList().Items(row.DEQFList().Add());
        Set(*fee, "费用名称", QString::fromUtf8(f.name));
        Set(*fee, "费率", f.rate);
        Set(*fee, "金额", std::round(price * (f.rate > 0 ? f.rate / 100 : 0.8) * 100) / 100);
    }
    struct Res {
        const char* code;
        const char* name;
        const char* unit;
        double qty, price;
        const char* kind;
    };
    // Quantities and prices here are fixed and do not depend on the price argument, so bill items
    // and quotas alike get the same three resources.
    for (const Res r : {Res{"R001", "人工", "工时", 0.35, 8.9, "人工"}, Res{"C102", "柴油", "kg", 0.6, 7.2, "材料"},
                        Res{"J1001", "单斗挖掘机 1m³", "台时", 0.02, 210.5, "机械"}}) {
        TDataItem* res = row.DEHLList().Items(row.DEHLList().Add());
        Set(*res, "编码", QString::fromUtf8(r.code));
        Set(*res, "材料名称", QString::fromUtf8(r.name));
        Set(*res, "计量单位", QString::fromUtf8(r.unit));
        Set(*res, "数量", r.qty);
        Set(*res, "单价", r.price);
        Set(*res, "人材机类别", QString::fromUtf8(r.kind));
    }
}

// Appends a section row, then for each item a bill row followed directly by its quota row. The
// returned total covers construction amounts only; equipment amounts go into their own column and
// are left out, so a caller that needs them must add them itself.
double AddBoq(TFBFXDataList& list, const char* section, std::initializer_list<BoqItem> items) {
    // This pointer is used again after the loop to store the total, so the list must keep a row's
    // address valid while more rows are added.
    TDataItem* root = list.Items(list.Add());
    Set(*root, "序号", QStringLiteral("1"));
    Set(*root, "类别", QStringLiteral("2"));
    Set(*root, "项目名称", QString::fromUtf8(section));
    root->SetFlagLock(6);
    double total = 0;
    int n = 0;
    for (const BoqItem& it : items) {
        auto* row = list.Row(list.Add());
        // Numbering restarts at 1.1 in each list because n is local, and the quota below extends
        // it, giving 1.1.1 under 1.1.
        Set(*row, "序号", QStringLiteral("1.%1").arg(++n));
        Set(*row, "项目编码", QString::fromUtf8(it.code));
        Set(*row, "类别", QStringLiteral("8"));
        Set(*row, "项目名称", QString::fromUtf8(it.name));
        Set(*row, "项目特征", QString::fromUtf8(it.feature));
        Set(*row, "单位", QString::fromUtf8(it.unit));
        Set(*row, "数量", it.quantity);
        Set(*row, "建安单价", it.price);
        // The line amount is rounded before it is summed, so the section total equals the sum of
        // the amounts shown: 12500 * 18.36 = 229500.00.
        const double amount = Round2(it.quantity * it.price);
        Set(*row, "建安合价", amount);
        // Labour, material and machinery shares add up to 80% of the price, the same part
        // AddQuotaDetails uses for the direct cost. For 18.36 they are 4.04, 7.53 and 3.12,
        // together 14.69. Change the shares and that factor together.
        Set(*row, "人工费", Round2(it.price * 0.22));
        Set(*row, "材料费", Round2(it.price * 0.41));
        Set(*row, "机械费", Round2(it.price * 0.17));
        if (it.equipment > 0) {
            Set(*row, "设备费单价", it.equipment);
            Set(*row, "设备费合价", Round2(it.quantity * it.equipment));
        }
        // Derived from the position alone: the first item gets 3.1, the second 4.2.
        Set(*row, "主要技术条款编码", QStringLiteral("%1.%2").arg(n + 2).arg(n));
        // The first item of each module takes part in the commercial evaluation.
        row->SetFlag(row->FieldNamed("主要清单"), n == 1);
        row->SetFlagLock(6);
        total += amount;
        AddQuotaDetails(*row, it.price);
        // The quota the item's price is built from, as the budget software exports it.
        auto* quota = list.Row(list.Add());
        Set(*quota, "序号", QStringLiteral("1.%1.1").arg(n));
        // The literal 1 is put in front of the computed number, so the first quota gets 110107 and
        // the second 110114. These codes repeat from list to list, unlike the quota id below.
        Set(*quota, "项目编码", QStringLiteral("1%1").arg(10100 + n * 7));
        Set(*quota, "类别", QStringLiteral("10"));
        Set(*quota, "项目名称", QStringLiteral("%1（定额）").arg(QString::fromUtf8(it.name)));
        Set(*quota, "单位", QString::fromUtf8(it.unit));
        Set(*quota, "数量", it.quantity);
        Set(*quota, "系数", 1.0);
        Set(*quota, "建安单价", it.price);
        // Repeats the bill item's amount but is not added to total, otherwise the work would be
        // counted twice.
        Set(*quota, "建安合价", amount);
        // Static, so ids run on across calls: the three civil quotas get 1001 to 1003 and the next
        // list starts at 1004.
        static int nextQuotaId = 1001;
        SetInt(*quota, "定额ID", nextQuotaId++);
        quota->SetFlagLock(6);
        AddQuotaDetails(*quota, it.price);
    }
    // Rounding again removes the binary error that summing doubles can leave behind.
    Set(*root, "建安合价", Round2(total));
    return Round2(total);
}

// The type of the value picks the storage: a QString goes in as text, anything else is converted
// to double. A quantity given as a string therefore stays text, and a number in quotes is not the
// same as a bare one.
void AddRow(TDataList* list, std::initializer_list<std::pair<const char*, QVariant>> values) {
    TDataItem* row = list->Items(list->Add());
    for (const auto& [caption, v] : values) {
        if (v.typeId() == QMetaType::QString)
            Set(*row, caption, v.toString());
        else
            Set(*row, caption, v.toDouble());
    }
    row->SetFlagLock(6);
}

} // namespace

int main(int argc, char** argv) {
    // Runs before the application object and the argument check, so a help or version request ends
    // here without touching a folder.
    if (ruvo::AnswerHelpOrVersion(argc, argv, "ruvo-make-sample",
                                  "ruvo-make-sample 文件夹\n在文件夹中生成一个带数据的示例工程（文件夹先被清空）"))
        return 0;
    QCoreApplication app(argc, argv);
    // The program name counts as the first argument, so two entries mean exactly one folder.
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: ruvo-make-sample FOLDER\n");
        return 2;
    }
    Folder host;
    // The trailing slash matters because file names are appended to this path directly.
    host.path = QDir(app.arguments()[1]).absolutePath() + QLatin1Char('/');
    // Deletes the folder with everything in it, including files this tool did not write, and then
    // creates it again along with missing parents.
    QDir(host.path).removeRecursively();
    QDir().mkpath(host.path);
    const QString xml = host.path + QStringLiteral("ATemp.xml");

    TSPrjList sprjs;
    // The project receives a pointer to host, which is declared earlier and so is destroyed after
    // the list. The GUID is new on each run, so two runs do not give identical output.
    sprjs.push_back(std::make_unique<TSPrjData>(&host, true, 0, QString(), QStringLiteral("主坝工程"), QString(),
                                                GuidToString(NewGuid())));
    TRVDataBase& db = sprjs[0]->DataBase();
    const double civil = AddBoq(*db.Boq(TableId::JZGC), "土方工程",
                                {{"500101001001", "土方开挖", "1.土类级别：Ⅲ类土\n2.运距：1km", "m³", 12500, 18.36},
                                 {"500101004001", "土方回填", "压实度不小于0.96", "m³", 8300, 12.05},
                                 {"500109001001", "C25混凝土防渗墙", "1.墙厚0.8m\n2.抗渗等级W8", "m³", 1460, 612.4}});
    // The result is dropped because it lacks the equipment amount; the full figure is worked out
    // below.
    AddBoq(*db.Boq(TableId::JDGC), "机电设备安装", {{"500201001001", "水泵安装", "卧式离心泵 55kW", "台", 4, 8650, 52000}});
    AddBoq(*db.Boq(TableId::JSGC), "闸门设备安装",
           {{"500202005001", "平面钢闸门安装", "1.孔口尺寸5m×6m\n2.单扇重18t", "扇", 2, 15800, 126000}});
    const double measures = AddBoq(*db.Boq(TableId::CSXM), "措施项目",
                                   {{"500301001001", "施工导流", "围堰及抽排水", "项", 1, 186000}});
    // Quantities and prices are repeated by hand from the items above, and the two amounts in
    // others from the QTXM rows below; edit them together. Electromechanical work gives 34600 +
    // 208000 = 242600, metal structures 31600 + 252000 = 283600.
    const double electro = 4 * 8650 + 4 * 52000.0, metal = 2 * 15800 + 2 * 126000.0, others = 200000 + 85000.0;
    // 1223619 + 242600 + 283600 + 186000 + 285000 = 2220819.00, used for both the summary's last
    // row and the bid price.
    const double total = Round2(civil + electro + metal + measures + others);
    int order = 0;
    for (const auto& [name, amount, key] :
         {std::tuple{"建筑工程", civil, "YSST_JZBF_HJ"}, std::tuple{"机电设备及安装工程", electro, "YSST_JDBF_HJ"},
          std::tuple{"金属结构设备及安装工程", metal, "YSST_JSBF_HJ"}, std::tuple{"措施项目", measures, "YSST_LSBF_HJ"},
          std::tuple{"其他项目", others, "YSST_QTXM_HJ"}, std::tuple{"合计", total, "YSST_GCHZ_HJ"}}) {
        // The grand total row stays unnumbered while the parts get 1 to 5. The empty QString still
        // counts as text in AddRow, so the cell is blank and not 0.
        const QString number = QString::fromUtf8(key) == u"YSST_GCHZ_HJ" ? QString() : QString::number(++order);
        AddRow(db.List(TableId::GCHZ), {{"序号", number}, {"项目名称", QString::fromUtf8(name)}, {"合计", amount},
                                        {"引用号", QString::fromUtf8(key)}});
    }
    AddRow(db.List(TableId::QTXM), {{"序号", QStringLiteral("1")}, {"项目名称", QStringLiteral("暂列金额")},
                                    {"合计", 200000.0}, {"引用号", QStringLiteral("YSST_QTXM_YLJ")}});
    AddRow(db.List(TableId::QTXM), {{"序号", QStringLiteral("2")}, {"项目名称", QStringLiteral("安全生产措施费")},
                                    {"合计", 85000.0}, {"引用号", QStringLiteral("YSST_QTXM_AQSGF")}});
    // A category row has just a number and a name; the priced entry follows as 1.1, where 200 *
    // 8.9 = 1780.
    AddRow(db.List(TableId::LXXM), {{"序号", QStringLiteral("1")}, {"项目名称", QStringLiteral("人工")}});
    AddRow(db.List(TableId::LXXM), {{"序号", QStringLiteral("1.1")}, {"项目名称", QStringLiteral("普工")},
                                    {"单位", QStringLiteral("工时")}, {"数量", QStringLiteral("200")},
                                    {"单价", 8.9}, {"合计", 1780.0}});
    AddRow(db.List(TableId::LXXM), {{"序号", QStringLiteral("2")}, {"项目名称", QStringLiteral("机械")}});
    AddRow(db.List(TableId::LXXM), {{"序号", QStringLiteral("2.1")}, {"项目名称", QStringLiteral("自卸汽车")},
                                    {"型号规格", QStringLiteral("10t")}, {"单位", QStringLiteral("台时")},
                                    {"数量", QStringLiteral("40")}, {"单价", 126.35}, {"合计", 5054.0}});
    TDataList* fees = db.List(TableId::FLSZ);
    // Filled by hand and not through AddRow, so SetFlagLock is not called on this row. The same
    // holds for the material rows, the water price and the other-project row.
    TDataItem* fee = fees->Items(fees->Add());
    Set(*fee, "费率名称", QStringLiteral("建筑工程"));
    Set(*fee, "管理费", 7.5);
    Set(*fee, "利润", 7.0);
    Set(*fee, "税金", 9.0);
    TDataList* materials = db.List(TableId::CJHZ);
    for (const auto& [code, name, unit, price] :
         {std::tuple{"C102", "柴油", "kg", 7.2}, std::tuple{"C201", "水泥 P.O42.5", "t", 480.0},
          std::tuple{"C305", "中砂", "m³", 95.0}, std::tuple{"F001", "施工用电", "kW·h", 0.83},
          std::tuple{"F002", "施工用风", "m³", 0.18}, std::tuple{"F003", "施工用水", "m³", 0.85}}) {
        TDataItem* row = materials->Items(materials->Add());
        Set(*row, "编码", QString::fromUtf8(code));
        Set(*row, "材料名称", QString::fromUtf8(name));
        Set(*row, "计量单位", QString::fromUtf8(unit));
        Set(*row, "单价", price);
        // Electricity, air, water and sand are the basic prices of the project.
        row->SetFlag("ResourceMark", code[0] == 'F' || std::string_view(code) == "C305");
    }
    // Diesel and cement repeat the prices of the material summary above, 7.2 and 480, so a change
    // there has to be made here too.
    for (const auto& [code, name, spec, unit, qty, price, limit] :
         {std::tuple{"C201", "水泥", "P.O42.5", "t", 452.6, 480.0, 500.0},
          std::tuple{"C401", "钢筋", "HRB400 Φ16～25", "t", 86.3, 4350.0, 4500.0},
          std::tuple{"C102", "柴油", "0#", "kg", 38650.0, 7.2, 7.5}}) {
        AddRow(db.List(TableId::ZYCL), {{"编码", QString::fromUtf8(code)}, {"材料名称", QString::fromUtf8(name)},
                                        {"型号规格", QString::fromUtf8(spec)}, {"计量单位", QString::fromUtf8(unit)},
                                        {"数量", qty}, {"单价", price}, {"限价", limit}});
    }
    AddRow(db.List(TableId::JGCL), {{"序号", QStringLiteral("1")}, {"编码", QStringLiteral("C201")},
                                    {"材料名称", QStringLiteral("水泥")}, {"型号规格", QStringLiteral("P.O42.5")},
                                    {"计量单位", QStringLiteral("t")}, {"数量", 452.6}, {"供应单价", 455.0},
                                    {"预算价", 471.3}, {"供应条件", QStringLiteral("工地仓库交货")}});
    AddRow(db.List(TableId::JGJX), {{"序号", QStringLiteral("1")}, {"编码", QStringLiteral("J3005")},
                                    {"材料名称", QStringLiteral("混凝土拌和楼")}, {"型号规格", QStringLiteral("2×1.5m³")},
                                    {"计量单位", QStringLiteral("座")}, {"数量", 1.0}, {"单价", 1865.5}});
    TDataItem* water = db.List(TableId::SDJ)->Items(db.List(TableId::SDJ)->Add());
    Set(*water, "名称", QStringLiteral("施工用水"));
    Set(*water, "单位", QStringLiteral("m³"));
    Set(*water, "合计", 0.85);
    // The formula is stored as text and the result is typed in: 0.72 / 0.94 / 0.95 + 0.02 is about
    // 0.826, shown as 0.83. The two component rows below, 0.05 and 0.78, add up to it.
    AddRow(db.List(TableId::DDJ), {{"序号", QStringLiteral("1")}, {"名称", QStringLiteral("施工用电")},
                                   {"单位", QStringLiteral("kW·h")},
                                   {"计算公式", QStringLiteral("0.72÷(1-6%)÷(1-5%)+0.02")}, {"合计", 0.83}});
    AddRow(db.List(TableId::DDJ), {{"序号", QStringLiteral("1.1")}, {"名称", QStringLiteral("其中：人工费")},
                                   {"单位", QStringLiteral("kW·h")}, {"合计", 0.05}});
    AddRow(db.List(TableId::DDJ), {{"序号", QStringLiteral("1.2")}, {"名称", QStringLiteral("其中：机械使用费")},
                                   {"单位", QStringLiteral("kW·h")}, {"合计", 0.78}});
    AddRow(db.List(TableId::FDJ), {{"序号", QStringLiteral("1")}, {"名称", QStringLiteral("施工用风")},
                                   {"单位", QStringLiteral("m³")}, {"计算公式", QStringLiteral("台时总费用÷总供风量")},
                                   {"合计", 0.18}});
    AddRow(db.List(TableId::SSL), {{"序号", QStringLiteral("1")}, {"名称", QStringLiteral("人工砂")},
                                   {"单位", QStringLiteral("m³")}, {"计算公式", QStringLiteral("开采+运输+破碎+筛洗")},
                                   {"单价", 68.45}, {"系数", 1.0}, {"合计", 68.45}});
    AddRow(db.List(TableId::SSLGX), {{"序号", QStringLiteral("1")}, {"名称", QStringLiteral("筛洗")},
                                     {"单价组成", QStringLiteral("人工2.10+机械9.36+其他1.14")}, {"单价", 12.6}});
    AddRow(db.List(TableId::PHB), {{"序号", QStringLiteral("1")}, {"编码", QStringLiteral("HNT-C25")},
                                   {"混凝土强度", QStringLiteral("C25")}, {"水泥强度", QStringLiteral("42.5")},
                                   {"级配", QStringLiteral("二")}, {"水灰比", QStringLiteral("0.50")}, {"水泥", 310.0}, {"砂", 0.49},
                                   {"石", 0.81}, {"水", 0.15}, {"单价", 386.52}});
    // The subtotals are entered, not computed: 35.63 + 25.42 + 2.18 = 63.23, 23.4 + 88.62 =
    // 112.02, and together 175.25. Keep them in step when changing a cost.
    AddRow(db.List(TableId::JXTB), {{"序号", QStringLiteral("1")}, {"编码", QStringLiteral("J1001")},
                                    {"机械名称", QStringLiteral("单斗挖掘机#油动")}, {"型号规格", QStringLiteral("1m³")},
                                    {"折旧费", 35.63}, {"维修费", 25.42}, {"安拆费", 2.18}, {"一类费用", 63.23},
                                    {"人工费用", 23.4}, {"柴油费用", 88.62}, {"二类费用", 112.02}, {"合计", 175.25}});
    db.SaveAll();

    TRVXmlDataBase project(xml);
    struct Info {
        const char* name;
        const char* content;
        const char* key;
    };
    // Fixed notation with two decimals gives 2220819.00, where the default format would shorten it
    // to an exponent. The array is a named variable because Info keeps a bare pointer into it,
    // which must stay valid throughout the loop.
    const QByteArray totalText = QByteArray::number(total, 'f', 2);
    int n = 0;
    for (const Info i : {Info{"工程名称", "青山水库除险加固工程", "JBXX_GCSX_GCMC"},
                         Info{"合同编号", "QS-2026-017", "JBXX_GCSX_HTBH"}, Info{"招标人", "青山县水利局", "JBXX_ZB_ZBR"},
                         Info{"招标代理机构", "青山工程咨询有限公司", "JBXX_ZB_DLJG"},
                         Info{"投标人", "江南水利水电建设有限公司", "JBXX_TB_TBR"},
                         Info{"法定代表人", "李明", "JBXX_TB_FDDBR"}, Info{"项目经理", "王建国", "JBXX_TB_XMJL"},
                         Info{"投标总价", totalText.constData(), "YSST_GCHZ_HJ"},
                         Info{"投标工期", "365日历天", "JBXX_TB_TBGQ"}, Info{"质量目标", "合格", "JBXX_TB_ZLMB"},
                         Info{"投标保证金", "50000", "JBXX_TB_TBBZJ"}, Info{"编制日期", "2026年12月1日", "JBXX_TB_BZSJ"}}) {
        TDataItem* row = project.JBXX().Items(project.JBXX().Add());
        Set(*row, "序号", QString::number(++n));
        Set(*row, "项目名称", QString::fromUtf8(i.name));
        Set(*row, "内容", QString::fromUtf8(i.content));
        Set(*row, "引用号", QString::fromUtf8(i.key));
        Set(*row, "必填项", QStringLiteral("是"));
        row->SetFlagLock(6);
    }
    TDataItem* other = project.QTZYXM().Items(project.QTZYXM().Add());
    Set(*other, "名称", QStringLiteral("水土保持工程"));
    Set(*other, "文件名", QStringLiteral("水土保持.pdf"));
    project.SaveAll();
    WriteSingleProjects(xml, sprjs);
    std::printf("%s\n", qPrintable(host.path));
    return 0;
}
