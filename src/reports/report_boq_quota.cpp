// The quota forms over all four modules: GCLQD, GCLQDEX and QDDE.

#include "money.h"
#include "report_boq.h"

#include "float_text.h"
#include "null_number.h"
#include "report_columns.h"
#include "rv_database.h"

#include <QHash>
#include <QSet>

#include <cmath>

namespace ruvo {

namespace {

// The order fixes both the printing order and the IDs, since the builders number rows onward from
// one module to the next; a reorder renumbers the rows.
constexpr TableId kModules[] = {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM};

// The 单价组合 text of bill items with both an installation and a device total, gathered from the
// quota rows that follow each item.
class TCompositionBuilder {
public:
    explicit TCompositionBuilder(TReportDataSet& ds) : ds_(ds) {}

    // Before a row is added: finish or start an item, or take a quota row's term.
    void Before(const TFBFXDataItem& row, int id) {
        // Kinds are compared as trimmed text, and 10 and 11 are the rows that can feed an item. A
        // non-quota row closes the item before it, so that item's text is written before the
        // buffers are cleared for the next one.
        const QString kind = row.Text("类别").trimmed();
        const bool quota = kind == QLatin1String("10") || kind == QLatin1String("11");
        if (!quota && pending_)
            Finish();
        // Quota rows after a kind 7 row feed no item, so gathering stops until the next 8 or 9
        // row.
        if (kind == QLatin1String("7")) {
            collecting_ = false;
        } else if (kind == QLatin1String("8") || kind == QLatin1String("9")) {
            // With 建安合价 500 and 设备费合价 0 this turns false, and the quota rows that follow are
            // passed over.
            collecting_ = RowNumber(row, "建安合价") != 0 && RowNumber(row, "设备费合价") != 0;
            if (collecting_) {
                pending_ = id;
                install_.clear();
                device_.clear();
                installNumber_ = 0;
                deviceNumber_ = 0;
            }
        } else if (quota && collecting_) {
            Contribute(row);
        }
    }

    // A main row was added under `id`.
    void Added(int id) { rowOfId_.insert(id, ds_.RowCount() - 1); }

    // Writes the text of the pending item and clears pending_, so a second call does nothing. The
    // last item of a report has no non-quota row after it to trigger this, so the builder must
    // call it once more after its loops.
    void Finish() {
        if (!pending_)
            return;
        const auto found = rowOfId_.constFind(*pending_);
        pending_.reset();
        // An ID that Added never received belongs to an item whose own row was left out of the
        // dataset, as TQDDEReport can do; its text is dropped.
        if (found == rowOfId_.constEnd())
            return;
        QString install = install_;
        QString device = device_;
        // The summed plain amounts come last, as one number: install_ "(12)+(15)*0.5" with
        // installNumber_ 35.5 gives "(12)+(15)*0.5+35.5".
        if (installNumber_ > 0)
            install += (install.isEmpty() ? QString() : QStringLiteral("+")) + ShortNumberText(installNumber_);
        if (deviceNumber_ > 0)
            device += (device.isEmpty() ? QString() : QStringLiteral("+")) + ShortNumberText(deviceNumber_);
        ds_.SetValue(*found, ds_.FieldIndex(QStringLiteral("单价组合")),
                     QString(QStringLiteral("安装费：") + install + QStringLiteral("\r\n") + QStringLiteral("设备费：") + device));
    }

private:
    // Adds one quota row to the installation side, the device side or both, depending on which of
    // its totals are above zero.
    void Contribute(const TFBFXDataItem& row) {
        const double install = RowNumber(row, "建安合价");
        const double device = RowNumber(row, "设备费合价");
        const double factor = RowNumber(row, "系数");
        const int quotaId = RowInteger(row, "定额ID");
        // A row without a positive 定额ID has nothing to refer to, so its amount times its factor
        // goes into the running sum: factor 0.5 and 建安合价 71 add 35.5.
        if (quotaId <= 0) {
            if (install > 0)
                installNumber_ += factor * install;
            if (device > 0)
                deviceNumber_ += factor * device;
            return;
        }
        QString term = QStringLiteral("(%1)").arg(quotaId);
        // A factor of 1 is left out: quota 15 gives "(15)" with factor 1 and "(15)*0.5" with
        // factor 0.5.
        if (factor != 1)
            term += QStringLiteral("*") + ShortNumberText(factor);
        auto join = [&term](QString& text) { text += (text.isEmpty() ? QString() : QStringLiteral("+")) + term; };
        if (install > 0)
            join(install_);
        if (device > 0)
            join(device_);
    }

    TReportDataSet& ds_;
    // Row index by ID. When an item's text is written its quota rows may already follow it, so the
    // item can't be taken as the dataset's last row.
    QHash<int, int> rowOfId_;
    // ID of the item still waiting for its text; empty when there is nothing to write.
    std::optional<int> pending_;
    bool collecting_ = false;
    QString install_;
    QString device_;
    double installNumber_ = 0;
    double deviceNumber_ = 0;
};

// Rounds half away from zero at `decimals` on the decimal value, as every amount is: a stored 0.12345
// (a hair below) still rounds up.
double RoundQuota(double v, int decimals) {
    // Infinity and NaN have no decimal text to round, so they pass through unchanged.
    if (!std::isfinite(v))
        return v;
    // The digit count goes in negated, so 4 decimals are requested as -4.
    return FormatAmount(-decimals, v).toDouble();
}

} // namespace

// Makes one pass over the modules. For each row the order is Before, append, Added: Before must
// close the previous item first, and Added reads the index of the row just appended.
void TGCLQDReport::BuildDataSet() {
    DefineBoqDataSets();
    TCompositionBuilder composition(DataSet());
    int base = 0;
    for (TableId module : kModules) {
        const TFBFXDataList* list = Module(module);
        for (int i = 0; i < RowCount(list); ++i) {
            const TFBFXDataItem& row = *list->Row(i);
            // Unique over all modules: if JZGC has 3 rows they get 0 to 2, and the first JDGC row
            // gets 3. The detail rows carry the same number as PID.
            const int id = base + i;
            composition.Before(row, id);
            const QString kind = row.Text("类别");
            AppendBoqRow(row, KindName(kind, {8, 9, 10}), id, KindCode(kind) ? QVariant(*KindCode(kind)) : QVariant());
            composition.Added(id);
            AppendDetails(row, id);
        }
        base += RowCount(list);
    }
    composition.Finish();
    // Depends on JZGC alone, so the blank rows are added even when other modules have printed
    // rows.
    if (RowCount(Module(TableId::JZGC)) == 0)
        AppendQuotaBlankRows();
}

namespace {

bool IsBillItem(const QString& kind) {
    const std::optional<int> code = KindCode(kind);
    const QString trimmed = kind.trimmed();
    return code ? (*code == 8 || *code == 9) : (trimmed == QStringLiteral("清") || trimmed == QStringLiteral("清费"));
}

// What makes two quota rows the same analysis: the norm and every line of its build-up.
QString BuildUpOf(const TFBFXDataItem& row) {
    QStringList parts{row.Text("项目编码"), row.Text("项目名称"), row.Text("单位"), FloatText(AmountOf(row.Number("建安单价")))};
    const TDEHLDataList& contents = row.DEHLList();
    for (int i = 0; i < contents.Count(); ++i) {
        const TDataItem& c = *contents.Items(i);
        parts << c.Text("编码") << c.Text("材料名称") << FloatText(AmountOf(c.Number("数量")))
              << FloatText(AmountOf(c.Number("单价")));
    }
    const TDEQFDataList& fees = row.DEQFList();
    for (int i = 0; i < fees.Count(); ++i) {
        const TDataItem& f = *fees.Items(i);
        parts << f.Text("费用名称") << FloatText(AmountOf(f.Number("金额")));
    }
    return parts.join(QChar(0x1f));
}

// The 直接费 of a build-up: the sum of its labour, material and machine lines; nothing when it has
// none, or states its 直接费 itself.
std::optional<double> DirectCost(const TDEQFDataList& fees) {
    double direct = 0;
    bool any = false;
    for (int f = 0; f < fees.Count(); ++f) {
        const QString name = fees.Items(f)->Text("费用名称");
        if (name.contains(QStringLiteral("直接费")))
            return std::nullopt;
        if (name.contains(QStringLiteral("人工费")) || name.contains(QStringLiteral("材料费")) ||
            name.contains(QStringLiteral("机械费"))) {
            direct += AmountOf(fees.Items(f)->Number("金额"));
            any = true;
        }
    }
    return any ? std::optional<double>(direct) : std::nullopt;
}

} // namespace

void TGCLQDEXReport::BuildDataSet() {
    DefineBoqDataSets();
    TReportDataSet& ds = DataSet();
    ds.AddField(QStringLiteral("清单项目"), TReportFieldType::Text, 0);
    const int itemsField = ds.FieldIndex(QStringLiteral("清单项目"));
    TReportDataSet& deqf = Deqf();
    // The dataset row of each analysis, by 定额ID and (grouped) by build-up.
    QHash<int, int> byQuotaId;
    QHash<QString, int> byBuildUp;
    const auto addItem = [&](int datasetRow, const QString& item) {
        if (item.isEmpty())
            return;
        QString items = ds.Value(datasetRow, QStringLiteral("清单项目")).toString();
        if (items.split(QStringLiteral("；")).contains(item))
            return;
        ds.SetValue(datasetRow, itemsField, items.isEmpty() ? item : items + QStringLiteral("；") + item);
    };
    int base = 0;
    for (TableId module : kModules) {
        const TFBFXDataList* list = Module(module);
        QString item; // the bill item the quota rows below price
        for (int i = 0; i < RowCount(list); ++i) {
            const TFBFXDataItem& row = *list->Row(i);
            const QString kind = row.Text("类别");
            if (IsBillItem(kind)) {
                item = QString(row.Text("项目编码").trimmed() + u' ' + row.Text("项目名称").trimmed()).trimmed();
                continue;
            }
            if (kind.trimmed() != QLatin1String("10"))
                continue;
            const int quotaId = RowInteger(row, "定额ID");
            const QString buildUp = grouped_ ? BuildUpOf(row) : QString();
            if (const auto it = byQuotaId.constFind(quotaId); it != byQuotaId.constEnd()) {
                addItem(*it, item);
                continue;
            }
            if (grouped_)
                if (const auto it = byBuildUp.constFind(buildUp); it != byBuildUp.constEnd()) {
                    addItem(*it, item);
                    continue;
                }
            const int id = base + i;
            AppendBoqRow(row, KindName(kind, {8, 10}), id, 10);
            const int datasetRow = ds.RowCount() - 1;
            byQuotaId.insert(quotaId, datasetRow);
            if (grouped_)
                byBuildUp.insert(buildUp, datasetRow);
            addItem(datasetRow, item);
            if (const std::optional<double> direct = DirectCost(row.DEQFList())) {
                deqf.Append();
                deqf.SetValue(QStringLiteral("费率名称"), QStringLiteral("直接费"));
                deqf.SetValue(QStringLiteral("金额"), *direct);
                deqf.SetValue(QStringLiteral("PID"), id);
            }
            AppendDetails(row, id);
        }
        base += RowCount(list);
    }
    if (RowCount(Module(TableId::JZGC)) == 0)
        AppendQuotaBlankRows();
}

void TLumpSumBreakdownReport::BuildDataSet() {
    DefineBoqDataSets();
    int base = 0;
    for (TableId module : kModules) {
        const TFBFXDataList* list = Module(module);
        bool inLumpSum = false;
        for (int i = 0; i < RowCount(list); ++i) {
            const TFBFXDataItem& row = *list->Row(i);
            const QString kind = row.Text("类别");
            const std::optional<int> code = KindCode(kind);
            if (IsBillItem(kind)) {
                inLumpSum = row.Text("单位").trimmed() == QStringLiteral("项");
                if (inLumpSum)
                    AppendBoqRow(row, KindName(kind, {8, 9}), base + i, code ? QVariant(*code) : QVariant());
            } else if (code && *code == 10) {
                if (inLumpSum)
                    AppendBoqRow(row, KindName(kind, {10}), base + i, 10);
            } else if (!code || *code != 11) {
                inLumpSum = false; // a section or a provisional sum ends the item
            }
        }
        base += RowCount(list);
    }
    if (DataSet().RowCount() == 0)
        AppendBlankRows(DataSet(), 15, QStringLiteral("类别"), QStringLiteral("清"));
}

// Writes a bill row, two direct-cost lines and then each fee followed by the contents that belong
// to it, all into Dehl under one PID. The fees also go to Deqf.
void TQDDEReport::BuildDataSet() {
    DefineBoqDataSets();
    TReportDataSet& dehl = Dehl();
    TReportDataSet& deqf = Deqf();
    TCompositionBuilder composition(DataSet());
    // Two Deqf columns differ in caption from their source fields and are mapped by hand; PID is
    // no source value and is set after each append.
    const TColumnMap deqfMap(deqf, records::DEQF,
                             {{QStringLiteral("费率名称"), QStringLiteral("费用名称")},
                              {QStringLiteral("费率值"), QStringLiteral("费率")}},
                             {QStringLiteral("PID")});
    auto contains = [](const QString& text, const char* part) { return text.contains(QString::fromUtf8(part)); };

    int base = 0;
    for (TableId module : kModules) {
        const TFBFXDataList* list = Module(module);
        for (int i = 0; i < RowCount(list); ++i) {
            const TFBFXDataItem& row = *list->Row(i);
            const int id = base + i;
            // Must come before the skip below: a quota row that isn't printed still adds its term
            // to the item above it.
            composition.Before(row, id);
            const TDEHLDataList& contents = row.DEHLList();
            const TDEQFDataList& fees = row.DEQFList();
            if (contents.Count() == 0 || fees.Count() == 0)
                continue;
            const QString kind = row.Text("类别");
            AppendBoqRow(row, KindName(kind, {8, 9, 10}), id, KindCode(kind) ? QVariant(*KindCode(kind)) : QVariant());
            composition.Added(id);

            // Sum of the labour, material and machine fees, recognised by name. One condition
            // covers the three words, so a fee is added once even if its name holds two of them.
            double direct = 0;
            for (int f = 0; f < fees.Count(); ++f) {
                const QString name = fees.Items(f)->Text("费用名称");
                if (contains(name, "人工费") || contains(name, "材料费") || contains(name, "机械费"))
                    direct += RowNumber(*fees.Items(f), "金额");
            }
            // Two heading lines with the same sum. In this report the 限价 column of Dehl carries
            // the line's amount, not a price limit.
            dehl.Append();
            dehl.SetValue(QStringLiteral("序号"), QStringLiteral("1"));
            dehl.SetValue(QStringLiteral("材料名称"), QStringLiteral("直接费"));
            dehl.SetValue(QStringLiteral("限价"), direct);
            dehl.SetValue(QStringLiteral("PID"), id);
            dehl.Append();
            dehl.SetValue(QStringLiteral("材料名称"), QStringLiteral("基本直接费"));
            dehl.SetValue(QStringLiteral("限价"), direct);
            dehl.SetValue(QStringLiteral("PID"), id);

            for (int f = 0; f < fees.Count(); ++f) {
                const TDataItem& fee = *fees.Items(f);
                const QString feeName = fee.Text("费用名称");
                dehl.Append();
                dehl.SetValue(QStringLiteral("序号"), fee.Text("序号"));
                // Brackets are removed for printing only; the tests below use the stored name.
                dehl.SetValue(QStringLiteral("材料名称"),
                              QString(feeName).remove(u'[').remove(u']'));
                dehl.SetValue(QStringLiteral("计量单位"), fee.Text("单位"));
                dehl.SetValue(QStringLiteral("限价"), fee.Value(fee.FieldNamed("金额")));
                dehl.SetValue(QStringLiteral("备注"), fee.Text("备注"));
                dehl.SetValue(QStringLiteral("PID"), id);

                const bool labour = contains(feeName, "人工费");
                const bool machine = contains(feeName, "机械费");
                const bool material = contains(feeName, "材料费");
                // The whole contents list is searched again for each fee, so the printed order
                // follows the fees and, within a fee, the contents.
                for (int c = 0; c < contents.Count(); ++c) {
                    const TDataItem& content = *contents.Items(c);
                    const QString category = content.Text("人材机类别").trimmed();
                    const QString contentName = content.Text("材料名称");
                    static const QSet<QString> labourKinds{QStringLiteral("1"), QStringLiteral("13")};
                    static const QSet<QString> machineKinds{QStringLiteral("4"), QStringLiteral("8"),
                                                            QStringLiteral("15")};
                    // Material is whatever is not listed here, including an empty category.
                    // Categories 6 and 7 are in none of the three groups, so they are not printed
                    // under any fee.
                    static const QSet<QString> notMaterial{QStringLiteral("1"), QStringLiteral("13"),
                                                           QStringLiteral("4"), QStringLiteral("8"),
                                                           QStringLiteral("15"), QStringLiteral("6"),
                                                           QStringLiteral("7"), QStringLiteral("10")};
                    const bool isTen = category == QLatin1String("10");
                    // Category 10 is placed by its own name: one containing "机械费" goes under a
                    // machine fee, one containing "材料费" under a material fee.
                    const bool chosen = (labour && labourKinds.contains(category)) ||
                                        (machine && (machineKinds.contains(category) ||
                                                     (isTen && contains(contentName, "机械费")))) ||
                                        (material && (!notMaterial.contains(category) ||
                                                      (isTen && contains(contentName, "材料费"))));
                    if (!chosen)
                        continue;
                    const double quantity = RowNumber(content, "数量");
                    const double price = RowNumber(content, "单价");
                    const double limit = RowNumber(content, "限价");
                    QString unit = content.Text("计量单位");
                    double shownPrice = 0;
                    double amount = 0;
                    if (!unit.contains(u'%')) {
                        // The limit caps the price, and 0 means no limit. Quantity 2 at price 10
                        // gives 20 with limit 12, but 16 at a shown price of 8 with limit 8.
                        if (limit == 0 || price <= limit) {
                            shownPrice = price;
                            amount = RoundQuota(quantity * price, 4);
                        } else {
                            shownPrice = limit;
                            amount = RoundQuota(quantity * limit, 4);
                        }
                    } else {
                        // For percentage units the quantity is the percentage and 限价 the base:
                        // quantity 5 on 200 gives 10. With quantity 0 the base itself becomes the
                        // amount.
                        if (quantity != 0) {
                            shownPrice = RoundQuota(limit, 4);
                            amount = RoundQuota(quantity * limit / 100, 4);
                        } else {
                            shownPrice = amount = RoundQuota(limit, 4);
                        }
                        unit = QStringLiteral("%");
                    }
                    dehl.Append();
                    dehl.SetValue(QStringLiteral("序号"), content.Text("序号"));
                    dehl.SetValue(QStringLiteral("编码"), content.Text("编码"));
                    dehl.SetValue(QStringLiteral("材料名称"), contentName);
                    dehl.SetValue(QStringLiteral("型号规格"), content.Text("型号规格"));
                    dehl.SetValue(QStringLiteral("计量单位"), unit);
                    // Rounded for print only; the amount above was worked out from the unrounded
                    // quantity.
                    dehl.SetValue(QStringLiteral("数量"), RoundQuota(quantity, 6));
                    dehl.SetValue(QStringLiteral("单价"), shownPrice);
                    dehl.SetValue(QStringLiteral("限价"), amount);
                    dehl.SetValue(QStringLiteral("备注"), content.Text("备注"));
                    dehl.SetValue(QStringLiteral("人材机类别"), content.Text("人材机类别"));
                    dehl.SetValue(QStringLiteral("PID"), id);
                }
            }
            // Every fee is copied, whether or not any content was listed under it.
            for (int f = 0; f < fees.Count(); ++f) {
                deqfMap.Append(deqf, *fees.Items(f));
                deqf.SetValue(QStringLiteral("PID"), id);
            }
        }
        // Advances by the full list, including rows skipped above, so IDs can't collide with the
        // next module's.
        base += RowCount(list);
    }
    composition.Finish();
    if (RowCount(Module(TableId::JZGC)) == 0)
        AppendQuotaBlankRows();
}

} // namespace ruvo
