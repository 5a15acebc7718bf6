// Writes a small water-conservancy project into a folder: "ATemp.xml" and one single project's
// table file, as a project's working folder holds them.

#include "sprj_data.h"

#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <cstdio>

using namespace ruvo;

namespace {

struct Folder : ISPrjHost {
    QString path;
    QString ProjectDisplayName() override { return QStringLiteral("青山水库除险加固工程"); }
    QString WorkingFolder() override { return path; }
};

void Set(TDataItem& row, const char* caption, const QString& text) {
    row.SetText(row.FieldNamed(caption), text);
}
void Set(TDataItem& row, const char* caption, double v) { row.SetNumber(row.FieldNamed(caption), v); }

double Round2(double v) { return std::round(v * 100) / 100; }

struct BoqItem {
    const char* code;
    const char* name;
    const char* feature;
    const char* unit;
    double quantity;
    double price;
};

void AddBoq(TFBFXDataList& list, const char* section, std::initializer_list<BoqItem> items) {
    TDataItem* root = list.Items(list.Add());
    Set(*root, "序号", QStringLiteral("1"));
    Set(*root, "类别", QStringLiteral("2"));
    Set(*root, "项目名称", QString::fromUtf8(section));
    root->SetFlagLock(6);
    double total = 0;
    int n = 0;
    for (const BoqItem& it : items) {
        auto* row = list.Row(list.Add());
        Set(*row, "序号", QStringLiteral("1.%1").arg(++n));
        Set(*row, "项目编码", QString::fromUtf8(it.code));
        Set(*row, "类别", QStringLiteral("8"));
        Set(*row, "项目名称", QString::fromUtf8(it.name));
        Set(*row, "项目特征", QString::fromUtf8(it.feature));
        Set(*row, "单位", QString::fromUtf8(it.unit));
        Set(*row, "数量", it.quantity);
        Set(*row, "建安单价", it.price);
        const double amount = Round2(it.quantity * it.price);
        Set(*row, "建安合价", amount);
        Set(*row, "人工费", Round2(it.price * 0.22));
        Set(*row, "材料费", Round2(it.price * 0.41));
        Set(*row, "机械费", Round2(it.price * 0.17));
        row->SetFlagLock(6);
        total += amount;
        struct Fee {
            const char* name;
            double rate;
        };
        for (const Fee f : {Fee{"直接费", 0}, Fee{"管理费", 7.5}, Fee{"利润", 7}, Fee{"税金", 9}}) {
            TDataItem* fee = row->DEQFList().Items(row->DEQFList().Add());
            Set(*fee, "费用名称", QString::fromUtf8(f.name));
            Set(*fee, "费率", f.rate);
            Set(*fee, "金额", Round2(it.price * (f.rate > 0 ? f.rate / 100 : 0.8)));
        }
        struct Res {
            const char* code;
            const char* name;
            const char* unit;
            double qty, price;
            const char* kind;
        };
        for (const Res r : {Res{"R001", "人工", "工时", 0.35, 8.9, "人工"}, Res{"C102", "柴油", "kg", 0.6, 7.2, "材料"},
                            Res{"J1001", "单斗挖掘机 1m³", "台时", 0.02, 210.5, "机械"}}) {
            TDataItem* res = row->DEHLList().Items(row->DEHLList().Add());
            Set(*res, "编码", QString::fromUtf8(r.code));
            Set(*res, "材料名称", QString::fromUtf8(r.name));
            Set(*res, "计量单位", QString::fromUtf8(r.unit));
            Set(*res, "数量", r.qty);
            Set(*res, "单价", r.price);
            Set(*res, "人材机类别", QString::fromUtf8(r.kind));
        }
    }
    Set(*root, "建安合价", Round2(total));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: ruvo-make-sample FOLDER\n");
        return 2;
    }
    Folder host;
    host.path = QDir(app.arguments()[1]).absolutePath() + QLatin1Char('/');
    QDir(host.path).removeRecursively();
    QDir().mkpath(host.path);
    const QString xml = host.path + QStringLiteral("ATemp.xml");

    TRVXmlDataBase project(xml);
    struct Info {
        const char* name;
        const char* content;
        const char* key;
    };
    int n = 0;
    for (const Info i : {Info{"工程名称", "青山水库除险加固工程", "GCMC"}, Info{"工程编号", "QS-2026-017", "GCBH"},
                         Info{"招标人", "青山县水利局", "ZBR"}, Info{"投标人", "", "TBR"},
                         Info{"编制日期", "2026-12-01", "BZRQ"}}) {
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

    TSPrjList sprjs;
    sprjs.push_back(std::make_unique<TSPrjData>(&host, true, 0, QString(), QStringLiteral("主坝工程"), QString(),
                                                GuidToString(NewGuid())));
    TRVDataBase& db = sprjs[0]->DataBase();
    AddBoq(*db.Boq(TableId::JZGC), "土方工程",
           {{"500101001001", "土方开挖", "1.土类级别：Ⅲ类土\n2.运距：1km", "m³", 12500, 18.36},
            {"500101004001", "土方回填", "压实度不小于0.96", "m³", 8300, 12.05},
            {"500109001001", "C25混凝土防渗墙", "1.墙厚0.8m\n2.抗渗等级W8", "m³", 1460, 612.4}});
    AddBoq(*db.Boq(TableId::JDGC), "机电设备安装", {{"500201001001", "水泵安装", "卧式离心泵 55kW", "台", 4, 8650}});
    AddBoq(*db.Boq(TableId::CSXM), "措施项目", {{"500301001001", "施工导流", "围堰及抽排水", "项", 1, 186000}});
    TDataList* fees = db.List(TableId::FLSZ);
    TDataItem* fee = fees->Items(fees->Add());
    Set(*fee, "费率名称", QStringLiteral("建筑工程"));
    Set(*fee, "管理费", 7.5);
    Set(*fee, "利润", 7.0);
    Set(*fee, "税金", 9.0);
    TDataList* materials = db.List(TableId::CJHZ);
    for (const auto& [code, name, unit, price] :
         {std::tuple{"C102", "柴油", "kg", 7.2}, std::tuple{"C201", "水泥 P.O42.5", "t", 480.0},
          std::tuple{"C305", "中砂", "m³", 95.0}}) {
        TDataItem* row = materials->Items(materials->Add());
        Set(*row, "编码", QString::fromUtf8(code));
        Set(*row, "材料名称", QString::fromUtf8(name));
        Set(*row, "计量单位", QString::fromUtf8(unit));
        Set(*row, "单价", price);
    }
    TDataItem* water = db.List(TableId::SDJ)->Items(db.List(TableId::SDJ)->Add());
    Set(*water, "名称", QStringLiteral("施工用水"));
    Set(*water, "单位", QStringLiteral("m³"));
    Set(*water, "合计", 0.85);
    db.SaveAll();
    WriteSingleProjects(xml, sprjs);
    std::printf("%s\n", qPrintable(host.path));
    return 0;
}
