#include "bid_total.h"

#include "data_list.h"
#include "money.h"
#include "null_number.h"
#include "rv_database.h"

#include <QHash>
#include <QList>
#include <cstdint>
#include <utility>
#include <vector>

namespace ruvo {

namespace {

const QString kBidTotalKey = QStringLiteral("YSST_GCHZ_HJ");

bool SameKey(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// A bill's total is what its first row (the root) states, as the amount checks read it.
double BoqTotal(TRVDataBase& db, TableId id) {
    TDataList* list = db.List(id);
    if (!list || list->Count() == 0)
        return 0;
    const TDataItem& root = *list->Items(0);
    return AmountOf(root.Number("建安合价")) + AmountOf(root.Number("设备费合价"));
}

double OtherItemsTotal(TDataList& table) {
    for (int i = 0; i < table.Count(); ++i)
        if (SameKey(table.Items(i)->Text("引用号"), "YSST_QTXM_HH"))
            return AmountOf(table.Items(i)->Number("合计"));
    double sum = 0;
    for (int i = 0; i < table.Count(); ++i) {
        TDataItem& row = *table.Items(i);
        if (row.Integer("Level") == 1)
            sum += AmountOf(row.Number("合计"));
    }
    return sum;
}

// The first-level sections (类别 "2") of a bill with their totals, by name in table order.
QHash<QString, QList<double>> Divisions(TRVDataBase& db, TableId id) {
    QHash<QString, QList<double>> out;
    TDataList* list = db.List(id);
    for (int i = 1; list && i < list->Count(); ++i) {
        const TDataItem& row = *list->Items(i);
        if (row.Text("类别").trimmed() == u"2")
            out[row.Text("项目名称").trimmed()] << AmountOf(row.Number("建安合价")) + AmountOf(row.Number("设备费合价"));
    }
    return out;
}

// Sets a figure; whether it changed.
bool SetTotal(TDataItem& row, double value) {
    const double old = row.Number("合计");
    if (!IsNull(old) && old == value)
        return false;
    row.SetNumber("合计", value);
    return true;
}

} // namespace

bool UpdateSummaryLines(TRVDataBase& db) {
    TDataList* summary = db.List(TableId::GCHZ);
    if (!summary)
        return false;
    TDataList* others = db.List(TableId::QTXM);
    const struct {
        const char* key;
        double total;
    } parts[] = {
        {"YSST_JZBF_HJ", BoqTotal(db, TableId::JZGC)}, {"YSST_JDBF_HJ", BoqTotal(db, TableId::JDGC)},
        {"YSST_JSBF_HJ", BoqTotal(db, TableId::JSGC)}, {"YSST_LSBF_HJ", BoqTotal(db, TableId::CSXM)},
        {"YSST_QTXM_HJ", others ? OtherItemsTotal(*others) : 0.0},
    };
    const std::pair<const char*, TableId> bills[] = {{"YSST_JZBF_HJ", TableId::JZGC},
                                                      {"YSST_JDBF_HJ", TableId::JDGC},
                                                      {"YSST_JSBF_HJ", TableId::JSGC},
                                                      {"YSST_LSBF_HJ", TableId::CSXM}};
    bool changed = false, anyLine = false;
    std::int32_t lineLevel = 0; // the Level of the bill and other-items lines
    // Every total row: a summary may hold the template's and the priced file's, and the one left with
    // an old figure would be the one a check or a form reads.
    std::vector<TDataItem*> totalRows;
    // The division lines under a bill's line (deeper Level, up to the next line of its Level or
    // higher) follow the bill's sections of the same name, in order.
    QHash<QString, QList<double>> divisions;
    int billLevel = -1;
    for (int i = 0; i < summary->Count(); ++i) {
        TDataItem& row = *summary->Items(i);
        const QString key = row.Text("引用号");
        const int level = row.Integer("Level");
        if (billLevel >= 0 && level <= billLevel)
            billLevel = -1;
        if (billLevel >= 0 && key.trimmed().isEmpty()) {
            QList<double>& totals = divisions[row.Text("项目名称").trimmed()];
            if (!totals.isEmpty())
                changed |= SetTotal(row, totals.takeFirst());
            continue;
        }
        if (SameKey(key, "YSST_GCHZ_HJ"))
            totalRows.push_back(&row);
        for (const auto& part : parts)
            if (SameKey(key, part.key)) {
                changed |= SetTotal(row, part.total);
                if (!anyLine)
                    lineLevel = row.Integer("Level");
                anyLine = true;
            }
        for (const auto& [billKey, table] : bills)
            if (SameKey(key, billKey) && !IsNull(level)) {
                divisions = Divisions(db, table);
                billLevel = level;
            }
    }
    if (totalRows.empty() || !anyLine)
        return changed;
    // The project total is the sum of the rows at the level of those lines (the first level; a file
    // that gives no levels has them all at one).
    double total = 0;
    for (int i = 0; i < summary->Count(); ++i) {
        TDataItem& row = *summary->Items(i);
        if (!SameKey(row.Text("引用号"), "YSST_GCHZ_HJ") && row.Integer("Level") == lineLevel)
            total += AmountOf(row.Number("合计"));
    }
    for (TDataItem* row : totalRows)
        changed |= SetTotal(*row, total);
    return changed;
}

double BidTotal(const TSPrjList& projects) {
    double sum = 0;
    for (const auto& project : projects) {
        if (!project)
            continue;
        const TDataList* summary = project->DataBase().List(TableId::GCHZ);
        for (int i = 0; summary && i < summary->Count(); ++i) {
            const TDataItem& row = *summary->Items(i);
            if (row.Text("引用号").trimmed() != kBidTotalKey)
                continue;
            sum += AmountOf(row.Number("合计"));
            break; // the first total row of a summary, as the bid-total check takes it
        }
    }
    return sum;
}

int ApplyBidTotal(TDataList& basicInfo, double total) {
    const QString content = FormatAmount(-2, total);
    int first = -1;
    // Every row of the key: a duplicate left with an old price would be the one a form prints.
    for (int i = 0; i < basicInfo.Count(); ++i) {
        TDataItem& row = *basicInfo.Items(i);
        if (row.Text("引用号").trimmed() != kBidTotalKey)
            continue;
        row.SetText("内容", content);
        if (first < 0)
            first = i;
    }
    if (first >= 0)
        return first;
    // Projects made before the row was part of the basic information, and tenders that never had
    // it, get it on the bidder's side.
    const int at = basicInfo.Add();
    TDataItem& row = *basicInfo.Items(at);
    row.SetText("序号", QString::number(at + 1));
    row.SetText("项目名称", QStringLiteral("投标总价"));
    row.SetText("单位", QStringLiteral("元"));
    row.SetText("引用号", kBidTotalKey);
    row.SetText("内容", content);
    row.SetFlagLock(2);
    return at;
}

} // namespace ruvo
