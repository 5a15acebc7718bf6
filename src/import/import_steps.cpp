/*
 * Moves one import run from the staging tables behind I_Exterior into the project's own tables.
 * For a table, a preparation step first empties it or resets its values by role; an assign step
 * then fetches the staging rows into a dataset and either matches them to project rows by GUID or
 * adds new ones. The assign steps that only append rely on that earlier clearing, or old rows
 * would stay beside the new ones. Role, mode and switches come from the shared import context,
 * which also carries the project attributes out. Lock levels written here (9 from a tender, 13
 * from a bid) decide what a later import may overwrite. After a tender import the totals are
 * summed up the outlines again.
 */
#include "import_steps.h"

#include "bid_total.h"
#include "error.h"
#include "interfaces/column_pairs.h"
#include "import_match.h"
#include "null_number.h"
#include "staging_row.h"

#include <utility>
#include <vector>

namespace ruvo {
namespace {

// Only the first text is trimmed, so `b` has to be given without surrounding spaces; upper and
// lower case count as equal.
bool SameVariable(const QString& a, const char* b) {
    return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Fills the dataset of a staging table through the getter. A table the library could not hand over
// stops the import: taking it as empty would wipe or skip the project's rows without a word.
TDataSet Fetch(I_Exterior& ext, TStagingGetter getter, const char* table, int parent = 0) {
    // `parent` stays 0 for whole tables; for the compositions of a BOQ row it is the handle of
    // that row, so that the getter hands over the lines of this one row.
    TDataSet ds = OpenStagingDataSet(QString::fromLatin1(table));
    if (const int status = (ext.*getter)(parent, &ds); status != 0)
        throw Error(QStringLiteral("接口数据“%1”读取失败（状态 %2），导入已取消，详见RUVOLog.txt。")
                        .arg(QString::fromLatin1(table))
                        .arg(status));
    return ds;
}

// Staging getters and table names of the four BOQ kinds.
struct BoqStaging {
    // The names open the datasets and appear in the error text, the getters fill them, so the
    // entries of one line have to belong to the same kind.
    const char* table;
    const char* dehl;
    const char* deqf;
    TStagingGetter rows, resources, fees;
};
// Indexed directly by `kind_` in TFBFXAssgin, without a bounds check: the order of the lines has
// to follow the numbering of the kinds.
const BoqStaging kBoqStaging[] = {
    {"JZBF", "JZBF_DEHL", "JZBF_DEQF", &I_Exterior::GetJZBF, &I_Exterior::GetJZBF_DEHL, &I_Exterior::GetJZBF_DEQF},
    {"JDBF", "JDBF_DEHL", "JDBF_DEQF", &I_Exterior::GetJDBF, &I_Exterior::GetJDBF_DEHL, &I_Exterior::GetJDBF_DEQF},
    {"JSBF", "JSBF_DEHL", "JSBF_DEQF", &I_Exterior::GetJSBF, &I_Exterior::GetJSBF_DEHL, &I_Exterior::GetJSBF_DEQF},
    {"CSXM", "CSXM_DEHL", "CSXM_DEQF", &I_Exterior::GetCSXM, &I_Exterior::GetCSXM_DEHL, &I_Exterior::GetCSXM_DEQF},
};

// Text that is no whole number gives -1. Such a row still passes a test like `type <= 9`, but
// equals none of the codes 7, 8 or 9.
int TypeOf(const QString& text) {
    bool ok = false;
    const int t = text.trimmed().toInt(&ok);
    return ok ? t : -1;
}

// A BOQ row takes its fields from staging by the pairs the export writes them with, a group at a
// time: which groups a row takes depends on the role and the import options.
void CopyBoq(TDataItem& row, const TStagingRow& s, unsigned groups) {
    // `groups` is a bit mask, and a pair is copied as soon as it shares one bit with it. Each hit
    // is passed on as a span of one pair.
    for (const TColumnPair& p : column_pairs::BOQ)
        if (p.groups & groups)
            CopyPairedColumns(row, s, {&p, 1});
}

// The one BOQ pair of a staging column.
void CopyBoqColumn(TDataItem& row, const TStagingRow& s, std::string_view column) {
    for (const TColumnPair& p : column_pairs::BOQ)
        if (column == p.column) {
            CopyPairedColumns(row, s, {&p, 1});
            return;
        }
    // A column name that the pairs do not know stops the import, so a renamed column shows up at
    // once instead of leaving a field silently unfilled.
    throw Error(QStringLiteral("清单接口中没有列 %1").arg(QString::fromUtf8(column.data(), column.size())));
}

// Zero in the number fields of the groups.
void ZeroBoq(TDataItem& row, unsigned groups) {
    // Writes a number into each field of the groups, so it is meant for groups that hold number
    // fields only; a text field would be overwritten as well.
    for (const TColumnPair& p : column_pairs::BOQ)
        if (p.groups & groups)
            row.SetNumber(p.field, 0);
}

// Replaces the row's resource content and fee build-up with the compositions of its staging row.
void ReplaceCompositions(TFBFXDataItem& row, const TStagingRow& s, I_Exterior& ext, const BoqStaging& staging) {
    // The handle ties the two composition tables to their BOQ row. Each list is cleared only after
    // its own fetch has succeeded, so a failing getter throws before that list is touched. A row
    // without compositions in the file ends up with empty lists.
    const int handle = s.Handle();
    TDataSet resources = Fetch(ext, staging.resources, staging.dehl, handle);
    TDEHLDataList& dehl = row.DEHLList();
    dehl.Clear();
    for (const TStagingRow& r : RowsByHandle(resources)) {
        TDataItem& item = *dehl.Items(dehl.Add());
        item.SetText("序号", r.Text("OrdCode"));
        item.SetText("编码", r.Text("Code"));
        item.SetText("材料名称", r.Text("Name"));
        item.SetText("型号规格", r.Text("Spe"));
        item.SetText("计量单位", r.Text("Unit"));
        item.SetNumber("数量", r.Number("Quantity"));
        item.SetNumber("单价", r.Number("Price"));
        item.SetNumber("限价", r.Number("LimitedPrice"));
        item.SetText("备注", r.Text("Remark"));
        item.SetText("人材机类别", r.Text("ResourceType"));
        item.SetGuid(r.Uid());
        // 13 marks the line as coming from a bid, the same level that new bidder rows get in the
        // other tables.
        item.SetFlagLock(13);
    }
    TDataSet fees = Fetch(ext, staging.fees, staging.deqf, handle);
    TDEQFDataList& deqf = row.DEQFList();
    deqf.Clear();
    for (const TStagingRow& r : RowsByHandle(fees)) {
        TDataItem& item = *deqf.Items(deqf.Add());
        item.SetText("序号", r.Text("OrdCode"));
        item.SetText("费用名称", r.Text("Name"));
        item.SetText("单位", r.Text("Unit"));
        item.SetNumber("费率", r.Number("Rate"));
        item.SetNumber("金额", r.Number("Total"));
        item.SetText("备注", r.Text("Remark"));
        item.SetText("计算公式", r.Text("Formula"));
        item.SetInteger("费ID", r.Integer("FeeID"));
        item.SetGuid(r.Uid());
        item.SetFlagLock(13);
    }
}

} // namespace

// Levels 3 and -1 are open to both roles, 1 and 11 to 20 to the tendering role, 2 and 6 to 10 to
// the bidding role; other values, such as 0 or 5, are closed to both. So a row written by a tender
// import with 9 accepts the bidder's values later, while a row the bidder added with 13 is closed
// to another bid import.
bool ImportWritable(int flagLock, bool isTender) {
    if (flagLock == 3 || flagLock == -1)
        return true;
    if (flagLock == 1 || (flagLock >= 11 && flagLock <= 20))
        return isTender;
    if (flagLock == 2 || (flagLock >= 6 && flagLock <= 10))
        return !isTender;
    return false;
}

// --- Preparations ------------------------------------------------------------------------------------

void TEmptyingPerpare::Prepare(TDataList& table, bool) {
    // The role plays no part here: the rows go in either case.
    table.Clear();
}

// A tender brings its rows anew, so the old ones go. A bid fills in the rows that are already
// there; Reset takes out their old values first, so that a row missing from the file does not keep
// an amount from an earlier import.
void TResettingPerpare::Prepare(TDataList& table, bool isTender) {
    if (isTender)
        table.Clear();
    else
        Reset(table);
}

// The rows themselves stay, because the assign step finds them by GUID and adds none; without them
// the file's contents would have nowhere to go. Only the tendering role blanks the texts.
void TJBXXPerpare::Prepare(TDataList& table, bool isTender) {
    if (!isTender)
        return;
    for (int i = 0; i < table.Count(); ++i) {
        TDataItem& row = *table.Items(i);
        // With LockHang set this one row keeps its text here. The assign step can still overwrite
        // it if the file holds a row with its GUID and its lock level allows it.
        if (ctx_.LockHang && SameVariable(row.Text("引用号"), "JBXX_TB_ZLMB"))
            continue;
        row.SetText("内容", QString());
    }
}

void TFBFXPerpare::Prepare(TDataList& table, bool isTender) {
    if (isTender) {
        table.Clear();
        return;
    }
    // In the other modes the bidder's rows all stay, and the file's rows are matched against them
    // by GUID.
    if (ctx_.mode != u"0")
        return;
    // The bidder's norm lines and their fee lines come again with the file.
    for (int i = table.Count() - 1; i >= 0; --i) {
        // Going from the end keeps the remaining indexes valid: if rows 4 and 5 are both to go,
        // deleting 5 first leaves 4 in place, while going forwards would skip the row that moves
        // up.
        const QString kind = table.Items(i)->Text("类别").trimmed();
        if (kind == u"10" || kind == u"11")
            table.Delete(i);
    }
}

// Reached only in the bidding role, hence the fixed `false`. Rows closed to the bidder, such as
// those with lock 13, keep their values. The quantity is a text field in this table and is
// blanked, not set to 0.
void TQTXMPerpare::Reset(TDataList& table) {
    for (int i = 0; i < table.Count(); ++i) {
        TDataItem& row = *table.Items(i);
        if (!ImportWritable(row.FlagLock(), false))
            continue;
        row.SetNumber("单价", 0);
        row.SetNumber("合计", 0);
        row.SetText("数量", QString());
    }
}

// Only the total is cleared, and without looking at the lock level, unlike in the other items.
void TGCHZPerpare::Reset(TDataList& table) {
    for (int i = 0; i < table.Count(); ++i)
        table.Items(i)->SetNumber("合计", 0);
}

void TZYCLPerpare::Reset(TDataList& table) {
    for (int i = 0; i < table.Count(); ++i)
        for (const char* c : {"数量", "单价", "限价"})
            table.Items(i)->SetNumber(c, 0);
}

// These are the two numbers that the assign step takes from a bid for this table; a row the file
// does not mention is left at 0.
void TJGCLPerpare::Reset(TDataList& table) {
    for (int i = 0; i < table.Count(); ++i)
        for (const char* c : {"数量", "预算价"})
            table.Items(i)->SetNumber(c, 0);
}

void TRGYSPerpare::Reset(TDataList& table) {
    for (int i = 0; i < table.Count(); ++i)
        table.Items(i)->SetNumber("合价", 0);
}

// --- Basic information -------------------------------------------------------------------------------

void TJBXXAssgin::AssignRows(TDataList& table, I_Exterior& ext) {
    ctx_.Progress(QStringLiteral("正在导入基本信息....."));
    TDataSet ds = Fetch(ext, &I_Exterior::GetJBXX, "JBXX");
    // Rows that no project row has carry project attributes; they are taken even when the project
    // has no basic-information rows, so that its identity reaches the bid.
    for (int i = 0; i < ds.RowCount(); ++i) {
        const TStagingRow s(ds, i);
        // A project row with the same GUID decides the path: a match can only change its 内容, and
        // only a row without a match is looked at as a project attribute.
        const int at = TJBXXMatch::Find(table, s.Uid());
        if (at >= 0) {
            TDataItem& row = *table.Items(at);
            const QString variable = row.Text("引用号");
            // In the bidding role these two variables are taken whatever the lock level of their
            // row; the others have to pass ImportWritable.
            const bool forced =
                !ctx_.isTender && (SameVariable(variable, "YSST_GCHZ_HJ") || SameVariable(variable, "JBXX_TB_TBR"));
            if (forced || ImportWritable(row.FlagLock(), ctx_.isTender))
                row.SetText("内容", s.Text("Content").left(250));
            continue;
        }
        const QString variable = s.Text("Variable");
        const QString content = s.Text("Content").trimmed();
        if (!ctx_.attrs)
            continue;
        // The software code is taken in both roles, Basis and GUID only from a tender. An empty
        // GUID is ignored, so the project keeps the one it has, whereas an empty Basis does
        // replace the old one.
        if (SameVariable(variable, "YSSoftCode"))
            ctx_.attrs->PricingSoftwareCode = content;
        else if (ctx_.isTender && SameVariable(variable, "Basis"))
            ctx_.attrs->Basis = content;
        else if (ctx_.isTender && SameVariable(variable, "GUID") && !content.isEmpty())
            ctx_.attrs->ProjectGuid = content;
    }
}

// --- Bill of quantities ------------------------------------------------------------------------------

void TFBFXAssgin::AssignRows(TDataList& table, I_Exterior& ext) {
    ctx_.Progress(QStringLiteral("正在导入分部分项....."));
    const BoqStaging& staging = kBoqStaging[kind_];
    // The cast to a reference throws std::bad_cast for a table of another type, so a wrongly
    // paired step fails before a row is touched.
    auto& boq = dynamic_cast<TFBFXDataList&>(table);
    TDataSet ds = Fetch(ext, staging.rows, staging.table);
    // At -1 the first unmatched row goes to index 0, ahead of the existing rows.
    int insertAfter = -1; // the insertion point: the row after which a new row goes
    for (const TStagingRow& s : RowsByHandle(ds)) {
        // A row without a UID ends the loop, not just its own turn: the rows that follow it are
        // not read.
        if (s.UidText().isEmpty())
            break;
        const int type = TypeOf(s.Text("Type"));
        if (ctx_.isTender) {
            // Mode "1" takes each row, mode "0" leaves out the norm lines and their fee lines, and
            // another mode takes none. A row of type 10 is thus skipped in mode "0" and added in
            // mode "1".
            const bool taken = ctx_.mode == u"1" || (ctx_.mode == u"0" && type <= 9);
            if (!taken)
                continue;
            TDataItem& row = *boq.Items(boq.Add());
            CopyBoq(row, s, BoqListing | BoqAmount);
            // Rows of type 7 come with their prices in any case, types 8 and 9 only with
            // IsImportQDUnitPrice. For the rest the switches decide, and NeedZBImportSXX wins when
            // both are set.
            if (type == 7 || (ctx_.IsImportQDUnitPrice && (type == 8 || type == 9))) {
                CopyBoq(row, s, BoqPrice | BoqLimit);
            } else if (ctx_.NeedZBImportSXX) {
                ZeroBoq(row, BoqPrice);
                CopyBoq(row, s, BoqLimit);
            } else if (ctx_.NeedZBImportBDJ) {
                // Zeroing goes first and the copy second; the other way round the zeroing could
                // wipe the limits just copied.
                ZeroBoq(row, BoqPrice | BoqLimit);
                CopyBoq(row, s, BoqBareLimit);
            } else {
                ZeroBoq(row, BoqPrice | BoqLimit);
            }
            row.SetGuid(s.Uid());
            // 9 lies in the range 6 to 10, which ImportWritable opens to the bidding role and
            // closes to the tendering one.
            row.SetFlagLock(9);
            // The mark is kept for types 8 and 9 only; on a row of another type it is set to false
            // even if the file carries it.
            row.SetFlag("主要清单", (type == 8 || type == 9) && s.Truth("Mainflag"));
            // Of the build-up the tender carries only labour and the column named Machine.
            ZeroBoq(row, BoqCost);
            // Copied after the build-up was zeroed, so that these two values survive it.
            CopyBoqColumn(row, s, "Labor");
            CopyBoqColumn(row, s, "Machine");
            row.SetInteger("定额ID", 0);
            row.SetInteger("取费类别", 0);
            // The tender branch ends here, so no compositions are fetched for its rows.
            continue;
        }

        const int found = TFBFXMatch::Find(boq, s.Uid());
        TFBFXDataItem* row = nullptr;
        if (found >= 0) {
            // A matched row keeps the listing fields of the tender; the file adds the build-up
            // and, depending on the type, prices and amounts. Type 7 takes neither prices nor
            // amounts, type 8 the prices without the amounts, and type 9 both.
            row = boq.Row(found);
            CopyBoq(*row, s, BoqCost);
            CopyBoqColumn(*row, s, "Variable");
            CopyBoqColumn(*row, s, "RateGroup");
            if (type != 7) {
                CopyBoq(*row, s, BoqPrice);
                // The limits are taken over only when neither switch is set; otherwise the row
                // keeps the limits it already has.
                if (!ctx_.NeedZBImportSXX && !ctx_.NeedZBImportBDJ)
                    CopyBoq(*row, s, BoqLimit);
            }
            if (type != 7 && type != 8)
                CopyBoq(*row, s, BoqAmount);
            CopyBoqColumn(*row, s, "DEID");
            row->SetInteger("取费类别", 0);
            // The search runs over the table as it stands, so earlier insertions are counted in.
            // With rows A, B and a file A, X, B: A is found at 0, X goes in at 1, and B is then
            // found at 2.
            insertAfter = found;
        } else {
            // A row the bidder added goes right after the last row placed, never over one.
            const int at = boq.Insert(insertAfter + 1);
            row = boq.Row(at);
            CopyBoq(*row, s, BoqListing | BoqAmount | BoqPrice | BoqCost);
            // Here NeedZBImportBDJ is tested first: it zeroes the limits. With NeedZBImportSXX
            // alone the limits are not written at all, and the new row keeps what it started with.
            if (ctx_.NeedZBImportBDJ)
                ZeroBoq(*row, BoqLimit);
            else if (!ctx_.NeedZBImportSXX)
                CopyBoq(*row, s, BoqLimit);
            for (const char* column : {"Mainflag", "RateGroup", "DEID", "RateClass"})
                CopyBoqColumn(*row, s, column);
            row->SetGuid(s.Uid());
            row->SetFlagLock(13);
            insertAfter = at;
        }
        // Runs for matched and new rows alike, so the compositions of a bid replace what the row
        // held before.
        ReplaceCompositions(*row, s, ext, staging);
    }
}

// --- Trees with levels -------------------------------------------------------------------------------

void TLevelAssgin::AssignRows(TDataList& table, I_Exterior& ext) {
    // One routine serves three tables that share the outline layout; the kind selects the getter
    // and the fields that are written.
    const Kind kind = TableKind();
    const bool tender = ctx_.isTender;
    TDataSet ds = kind == Kind::QTXM   ? Fetch(ext, &I_Exterior::GetQTXM, "QTXM")
                  : kind == Kind::LXXM ? Fetch(ext, &I_Exterior::GetLXXM, "LXXM")
                                       : Fetch(ext, &I_Exterior::GetGCHZ, "GCHZ");
    ctx_.Progress(kind == Kind::QTXM   ? QStringLiteral("正在导入其他项目.....")
                  : kind == Kind::LXXM ? QStringLiteral("正在导入零星项目.....")
                                       : QStringLiteral("正在导入工程汇总....."));
    int insertAfter = -1;
    for (int i = 0; i < ds.RowCount(); ++i) {
        const TStagingRow s(ds, i);
        // Matters only for a new row of the other items, further down; a matched row is handled
        // without it.
        const bool reserve = SameVariable(s.Text("Variable"), "YSST_QTXM_YLJ");
        const int found = TRowMatch::Find(table, s.Uid());
        if (found >= 0) {
            // Set before the lock test, so that a row the role may not change still marks the
            // place for the new rows that follow it in the file.
            insertAfter = found;
            TDataItem& row = *table.Items(found);
            // Also catches a UID that comes twice in the file: the second row finds the one just
            // inserted, whose lock (9 in a tender, 13 in a bid) is closed to the same role, and is
            // passed over.
            if (!ImportWritable(row.FlagLock(), tender))
                continue;
            switch (kind) {
            case Kind::QTXM:
                // Unit, remark and level belong to the tender; a bid brings only quantity, price
                // and total for a matched row.
                if (tender) {
                    row.SetText("单位", s.Text("Unit"));
                    row.SetText("备注", s.Text("Remark"));
                    row.SetInteger("Level", s.Integer("iLevel"));
                }
                row.SetText("数量", s.Text("Quantity"));
                row.SetNumber("单价", s.Number("Price"));
                row.SetNumber("合计", s.Number("Total"));
                break;
            case Kind::LXXM:
                row.SetText("型号规格", s.Text("Spe"));
                row.SetText("单位", s.Text("Unit"));
                row.SetText("数量", s.Text("Quantity"));
                row.SetNumber("单价", s.Number("Price"));
                row.SetNumber("合计", s.Number("Total"));
                row.SetText("备注", s.Text("Remark"));
                if (tender)
                    row.SetInteger("Level", s.Integer("iLevel"));
                break;
            case Kind::GCHZ:
                // The roles share no field here: a tender sets the descriptive ones, a bid only
                // the total.
                if (tender) {
                    row.SetText("备注", s.Text("Remark"));
                    row.SetText("单位", s.Text("Unit"));
                    row.SetInteger("Level", s.Integer("iLevel"));
                } else {
                    row.SetNumber("合计", s.Number("Total"));
                }
                break;
            }
            continue;
        }
        const int at = table.Insert(insertAfter + 1);
        TDataItem& row = *table.Items(at);
        row.SetText("序号", s.Text("OrdCode"));
        row.SetText("项目名称", s.Text("Name"));
        row.SetText("单位", s.Text("Unit"));
        row.SetText("备注", s.Text("Remark"));
        row.SetText("引用号", s.Text("Variable"));
        row.SetInteger("Level", s.Integer("iLevel"));
        row.SetGuid(s.Uid());
        if (kind == Kind::LXXM)
            row.SetText("型号规格", s.Text("Spe"));
        // The tender fixes every other item: the reserve and the provisional sums with their amounts,
        // the rated lines with their base and rate. The bidder's file prices all but the reserve.
        const bool priced = kind != Kind::QTXM || tender || !reserve;
        // Three cases: a priced row takes quantity, price and total; a summary row only its total;
        // the reserve in a bid starts at zero. For that last one `priced` is false because the
        // kind is QTXM, the role is not the tender and the variable is YSST_QTXM_YLJ.
        if (priced && kind != Kind::GCHZ) {
            row.SetText("数量", s.Text("Quantity"));
            row.SetNumber("单价", s.Number("Price"));
            row.SetNumber("合计", s.Number("Total"));
        } else if (kind == Kind::GCHZ) {
            row.SetText("数量", QString());
            row.SetNumber("单价", 0);
            row.SetNumber("合计", s.Number("Total"));
        } else {
            row.SetText("数量", QString());
            row.SetNumber("单价", 0);
            row.SetNumber("合计", 0);
        }
        row.SetFlagLock(tender ? 9 : 13);
        // The next new row goes below this one, so a run of new rows keeps the order of the file.
        insertAfter = at;
    }
}

// --- Materials ---------------------------------------------------------------------------------------

void TMaterialAssgin::AssignRows(TDataList& table, I_Exterior& ext) {
    const Kind kind = TableKind();
    TDataSet ds = kind == Kind::ZYCL   ? Fetch(ext, &I_Exterior::GetZYCL, "ZYCL")
                  : kind == Kind::JGCL ? Fetch(ext, &I_Exterior::GetJGCL, "JGCL")
                                       : Fetch(ext, &I_Exterior::GetJGJX, "JGJX");
    ctx_.Progress(kind == Kind::ZYCL   ? QStringLiteral("正在导入主要材料.....")
                  : kind == Kind::JGCL ? QStringLiteral("正在导入甲供材料.....")
                                       : QStringLiteral("正在导入甲供机械....."));
    for (int i = 0; i < ds.RowCount(); ++i) {
        const TStagingRow s(ds, i);
        if (ctx_.isTender) {
            // The tendering role appends without a search, so rows still in the table would appear
            // twice.
            TDataItem& row = *table.Items(table.Add());
            row.SetText("序号", s.Text("OrdCode"));
            row.SetText("编码", s.Text("Code"));
            row.SetText("材料名称", s.Text("Name"));
            row.SetText("型号规格", s.Text("Spe"));
            row.SetText("计量单位", s.Text("Unit"));
            if (kind != Kind::JGJX)
                row.SetText("特材", s.Text("TC"));
            row.SetText("备注", s.Text("Remark"));
            if (kind == Kind::JGCL) {
                row.SetNumber("供应单价", s.Number("SupplyPrice"));
                row.SetText("供应条件", s.Text("SupplyCondition"));
            } else {
                row.SetNumber("供应单价", 0);
            }
            row.SetGuid(s.Uid());
            row.SetFlagLock(9);
            // A tender gives the list of materials without prices; apart from the supply price set
            // above, the numbers start at 0 for the bidder to fill.
            for (const char* c : {"数量", "单价", "限价", "材料补差", "预算价"})
                row.SetNumber(c, 0);
            if (kind == Kind::ZYCL)
                row.SetFlag("参与评审的材料或设备", true);
            continue;
        }
        // The three finders share the inherited Find, so the search is the same for each kind: the
        // first row with that GUID, or -1.
        const int found = kind == Kind::ZYCL   ? TZYCLMatch::Find(table, s.Uid())
                          : kind == Kind::JGCL ? TJGCLMatch::Find(table, s.Uid())
                                               : TRowMatch::Find(table, s.Uid());
        if (found < 0) {
            // The bidder's own main materials join the list; unknown supplied items are not the bidder's.
            if (kind != Kind::ZYCL)
                continue;
            TDataItem& row = *table.Items(table.Add());
            CopyPairedColumns(row, s, column_pairs::ZYCL);
            row.SetGuid(s.Uid());
            row.SetFlagLock(13);
            continue;
        }
        // The lock level is not consulted for a matched material; its numbers are overwritten
        // whatever the level.
        TDataItem& row = *table.Items(found);
        switch (kind) {
        case Kind::ZYCL:
            row.SetNumber("数量", s.Number("Quantity"));
            row.SetNumber("单价", s.Number("Price"));
            row.SetNumber("限价", s.Number("LimitedPrice"));
            row.SetNumber("材料补差", s.Number("MaterialsBC"));
            row.SetNumber("供应单价", 0);
            row.SetNumber("预算价", 0);
            break;
        case Kind::JGCL:
            row.SetNumber("数量", s.Number("Quantity"));
            row.SetNumber("预算价", s.Number("YSPrice"));
            // For these rows the bid's price goes into 预算价, and the other price fields are zeroed
            // so that no older value stays beside it.
            for (const char* c : {"单价", "限价", "材料补差"})
                row.SetNumber(c, 0);
            row.SetFlagLock(13);
            break;
        case Kind::JGJX:
            row.SetNumber("数量", s.Number("Quantity"));
            row.SetNumber("单价", s.Number("Price"));
            row.SetNumber("限价", s.Number("LimitedPrice"));
            break;
        }
    }
}

// --- Price tables ------------------------------------------------------------------------------------

bool TPriceTableAssgin::Takes(const TStagingRow&) const {
    // By default a price table is filled from a bid only; in the tendering role each row is passed
    // over.
    return !ctx_.isTender;
}
std::optional<int> TPriceTableAssgin::LockOf(const TStagingRow&) const {
    // An override may return no value, in which case AssignRows leaves the lock of the new row as
    // it is.
    return 13;
}

void TPriceTableAssgin::AssignRows(TDataList& table, I_Exterior& ext) {
    // A table created with a null title is imported without changing the progress text.
    if (progress_)
        ctx_.Progress(QString::fromUtf8(progress_));
    TDataSet ds = Fetch(ext, getter_, staging_);
    for (int i = 0; i < ds.RowCount(); ++i) {
        const TStagingRow s(ds, i);
        if (!Takes(s))
            continue;
        // Rows are added without looking for an existing one, so importing into a table that was
        // not emptied doubles its rows.
        TDataItem& row = *table.Items(table.Add());
        CopyPairedColumns(row, s, columns_);
        if (KeepsUid())
            row.SetGuid(s.Uid());
        if (const auto lock = LockOf(s))
            row.SetFlagLock(*lock);
    }
}

namespace {
// Pairs of staging column and project field. The material rows of these two tables receive just
// these fields; the others stay as a new row has them.
const TColumnPair kPHBCL[] = {
    {"Code", "编码"}, {"Unit", "单位"}, {"LimitedPrice", "限价"}, {"MaterialsBC", "材料补差"}};
const TColumnPair kJXTBCL[] = {{"Code", "编码"}, {"Unit", "单位"}, {"LimitedPrice", "限价"}};
} // namespace

// Each constructor ties a staging table to its getter and its column pairs. The three have to fit
// together: the name opens the dataset that the getter fills, and the pairs name its columns.
TPHBAssgin::TPHBAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "PHB", &I_Exterior::GetPHB, column_pairs::PHB, "正在导入配合比.....") {}
TPHBCLAssgin::TPHBCLAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "PHB_CL", &I_Exterior::GetPHB_CL, kPHBCL, "正在导入配合比材料.....") {}
TJXTBAssgin::TJXTBAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "JXTB", &I_Exterior::GetJXTB, column_pairs::JXTB, "正在导入机械台班.....") {}
TJXTBCLAssgin::TJXTBCLAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "JXTB_CL", &I_Exterior::GetJXTB_CL, kJXTBCL, "正在导入机械台班材料.....") {}
// The three tables that follow share one set of column pairs and differ only in name and getter.
TFDJAssgin::TFDJAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "FDJ", &I_Exterior::GetFDJ, column_pairs::FSD, nullptr) {}
TSDJAssgin::TSDJAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "SDJ", &I_Exterior::GetSDJ, column_pairs::FSD, nullptr) {}
TDDJAssgin::TDDJAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "DDJ", &I_Exterior::GetDDJ, column_pairs::FSD, nullptr) {}
TSSLAssgin::TSSLAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "SSL", &I_Exterior::GetSSL, column_pairs::SSL, nullptr) {}
TSSLGXAssgin::TSSLGXAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "SSLGX", &I_Exterior::GetSSLGX, column_pairs::SSLGX, nullptr) {}
TRCJHZAssgin::TRCJHZAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "CJHZ", &I_Exterior::GetCJHZ, column_pairs::CJHZ, nullptr) {}
TFeeAssgin::TFeeAssgin(const TImportContext& ctx)
    : TPriceTableAssgin(ctx, "FLSZ", &I_Exterior::GetFLSZ, column_pairs::FLSZ, nullptr) {}

// The tendering role keeps the machines that the tender marks as its own.
bool TJXTBAssgin::Takes(const TStagingRow& row) const {
    // Together with LockOf: a row with Mark 1 is taken in both roles and locked with 9, a row with
    // another Mark only in the bidding role and locked with 13.
    return !ctx_.isTender || row.Integer("Mark") == 1;
}
std::optional<int> TJXTBAssgin::LockOf(const TStagingRow& row) const {
    return row.Integer("Mark") == 1 ? 9 : 13;
}

bool TFeeAssgin::Takes(const TStagingRow& row) const {
    // Needs both the FLSZ_ZY switch and the bidding role; with either missing the table is fetched
    // but no row is added.
    return ctx_.FLSZ_ZY && TPriceTableAssgin::Takes(row);
}

// --- Labour budget -----------------------------------------------------------------------------------

void TRGYSAssgin::AssignRows(TDataList& table, I_Exterior& ext) {
    ctx_.Progress(QStringLiteral("正在导入人工预算....."));
    TDataSet ds = Fetch(ext, &I_Exterior::GetRGYS, "RGYS");
    for (int i = 0; i < ds.RowCount(); ++i) {
        const TStagingRow s(ds, i);
        // In the bidding role a row of the tender takes its values by identity; the others are added.
        int at = ctx_.isTender ? -1 : TRowMatch::Find(table, s.Uid());
        if (at < 0)
            at = table.Add();
        TDataItem& row = *table.Items(at);
        // A matched row has its paired columns overwritten without a lock test, and its lock
        // becomes 13 like that of an added row.
        CopyPairedColumns(row, s, column_pairs::RGYS);
        row.SetGuid(s.Uid());
        row.SetFlagLock(ctx_.isTender ? 9 : 13);
    }
}

// Fetches the whole table just to count it. A getter that fails throws here as well and is not
// reported as "no rows".
bool FeeRowsOffered(I_Exterior& ext) {
    return Fetch(ext, &I_Exterior::GetFLSZ, "FLSZ").RowCount() > 0;
}

bool SummaryRowsOffered(I_Exterior& ext) {
    return Fetch(ext, &I_Exterior::GetGCHZ, "GCHZ").RowCount() > 0;
}

// --- Totals after a tender import --------------------------------------------------------------------

namespace {

// The 类别 code of a BOQ row, 0 for a text that is no code.
int BoqKind(const TDataItem& row) {
    // Codes outside 1 to 11 also become 0, so "12" is treated like unreadable text; RollUpBoq
    // leaves such rows out of the outline.
    const int code = TypeOf(row.Text("类别"));
    return code >= 1 && code <= 11 ? code : 0;
}

// Sums each amount field up the outline given by the parents: a row that has children takes the sum
// of its children's amounts, deepest rows first. Rows without children keep their amount.
void SumUp(TDataList& table, const std::vector<int>& parent, const std::vector<bool>& container,
           std::initializer_list<const char*> fields) {
    // Needs each parent to stand above its children, since one pass from the bottom up has to
    // complete a row's sum before the row is reached. With a root, a section and items of 100 and
    // 50, the section collects 150 and is written, then passes 150 on to the root.
    const int n = table.Count();
    for (const char* field : fields) {
        std::vector<double> sum(static_cast<std::size_t>(n), 0.0);
        std::vector<bool> hasChildren(static_cast<std::size_t>(n), false);
        for (int i = 0; i < n; ++i)
            if (parent[static_cast<std::size_t>(i)] >= 0)
                hasChildren[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] = true;
        for (int i = n - 1; i >= 0; --i) {
            const auto k = static_cast<std::size_t>(i);
            TDataItem& row = *table.Items(i);
            // A container is written even without children, so an empty section gets 0; a row that
            // is no container and has no children keeps its own amount.
            if (container[k] || hasChildren[k])
                row.SetNumber(field, sum[k]);
            // Read after the write above, so a section hands its new subtotal upwards and not the
            // amount it had before.
            if (parent[k] >= 0)
                sum[static_cast<std::size_t>(parent[k])] += AmountOf(row.Number(field));
        }
    }
}

// BOQ outline: the root (1) holds everything, a section (2 to 6) the rows below it up to the next
// section of its level or higher; items, provisional sums and fee lines (7 to 9) count in the
// innermost open section. Norm lines are the build-up of their item and are not summed.
void RollUpBoq(TDataList& table) {
    // A stack of open sections gives each row its parent. For the kinds 1, 2, 3, 8, 2 the item 8
    // goes under the 3; the second 2 closes the 3 and the first 2 and goes under the root.
    const int n = table.Count();
    std::vector<int> parent(static_cast<std::size_t>(n), -1);
    std::vector<bool> container(static_cast<std::size_t>(n), false);
    std::vector<std::pair<int, int>> open; // (row, kind) of the open root and sections
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const int kind = BoqKind(*table.Items(i));
        if (kind >= 1 && kind <= 6) {
            while (!open.empty() && open.back().second >= kind)
                open.pop_back();
            parent[k] = open.empty() ? -1 : open.back().first;
            container[k] = true;
            open.emplace_back(i, kind);
        } else if (kind >= 7 && kind <= 9) {
            // Items are not put on the stack, so they cannot become parents. Norm lines and
            // unknown kinds get no parent either and add to no sum.
            parent[k] = open.empty() ? -1 : open.back().first;
        }
    }
    SumUp(table, parent, container, {"建安合价", "设备费合价"});
}

// Level outline of the other items: a row's parent is the nearest row above it with a lower Level.
void RollUpLevels(TDataList& table) {
    // Each row goes on the stack here, so each can become a parent. For the Levels 1, 2, 2, 1 rows
    // 1 and 2 count in row 0, and row 3 stands alone. A gap does no harm: a 3 straight below a 1
    // still counts in it.
    const int n = table.Count();
    std::vector<int> parent(static_cast<std::size_t>(n), -1);
    // Left false throughout: a row without children keeps its amount instead of being set to 0
    // like an empty BOQ section.
    const std::vector<bool> container(static_cast<std::size_t>(n), false);
    std::vector<std::pair<int, int>> open; // (row, Level)
    for (int i = 0; i < n; ++i) {
        TDataItem& row = *table.Items(i);
        const int level = row.Integer("Level");
        while (!open.empty() && open.back().second >= level)
            open.pop_back();
        parent[static_cast<std::size_t>(i)] = open.empty() ? -1 : open.back().first;
        open.emplace_back(i, level);
    }
    SumUp(table, parent, container, {"合计"});
}

} // namespace

// A table that the database does not hand out is skipped. The summary lines are updated last,
// after the sums of the BOQ tables and the other items are in place.
void RollUpTenderTotals(TRVDataBase& db) {
    for (const TableId id : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM})
        if (TDataList* list = db.List(id))
            RollUpBoq(*list);
    if (TDataList* others = db.List(TableId::QTXM))
        RollUpLevels(*others);
    UpdateSummaryLines(db);
}

} // namespace ruvo
