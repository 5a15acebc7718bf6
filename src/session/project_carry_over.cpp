// Carrying a priced bid over to a supplement, table by table.

#include "project_carry_over.h"

#include "calculator_manager.h"
#include "money.h"
#include "null_number.h"
#include "project_compare.h"
#include "project_session.h"
#include "tables.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <cstring>

namespace ruvo {
namespace {

// Copies the raw bytes at the field's offset, so both rows must have the same record layout.
void CopyField(TDataItem& to, const TDataItem& from, const FieldDef& f) {
    std::memcpy(to.Data() + f.offset, from.Data() + f.offset, static_cast<std::size_t>(f.Size()));
}

// A caption the record type lacks is skipped silently.
void CopyFields(TDataItem& to, const TDataItem& from, std::initializer_list<const char*> captions) {
    for (const char* c : captions)
        if (const FieldDef* f = to.Type().Field(std::string_view(c)))
            CopyField(to, from, *f);
}

// A copy of a whole row (GUID, lock and build-ups included) for the new list.
void CopyRow(TDataItem& to, const TDataItem& from) {
    // The record bytes do not cover the two build-up lists of a FBFX row, so these are assigned
    // separately. The type test comes first because the casts are valid for FBFX rows only.
    std::memcpy(to.Data(), from.Data(), static_cast<std::size_t>(from.RecordSize()));
    if (&to.Type() == &records::FBFX) {
        auto& t = static_cast<TFBFXDataItem&>(to);
        const auto& s = static_cast<const TFBFXDataItem&>(from);
        t.DEHLList().Assign(s.DEHLList());
        t.DEQFList().Assign(s.DEQFList());
    }
}

// What the bidder prices on a BOQ row: every field that is neither the tender's nor its wording.
bool IsPricedField(TableId table, const FieldDef& f, const TDataItem& oldRow) {
    // GUID and lock stay the supplement's own, so the new row keeps its identity.
    if (f.reserved || f.kind == FieldKind::Guid || f.Named("FlagLock"))
        return false;
    if (f.Named("备注") || f.Named("变量") || f.Named("主要技术条款编码"))
        return false;
    // The old row decides which fields are the tender's, so the answer can differ from row to row
    // within one table.
    return !IsTenderField(table, f, oldRow);
}

// The index refers to the list the row lives in: the old bid's for removed rows, the supplement's
// for rows to price.
TCarryRow Describe(const QString& sprj, TableId table, int index, const TDataItem& row, const QString& reason,
                   const QStringList& fields = {}) {
    TCarryRow r;
    r.sprj = sprj;
    r.table = table;
    r.index = index;
    r.reason = reason;
    r.fields = fields;
    const RecordType& t = row.Type();
    if (const FieldDef* f = t.Field(std::string_view("序号")))
        r.number = row.Text(*f);
    // Tables name their code column differently; the first caption that exists and holds text
    // wins.
    for (const char* c : {"项目编码", "编码", "引用号"})
        if (const FieldDef* f = t.Field(std::string_view(c)); f && r.code.isEmpty())
            r.code = row.Text(*f);
    for (const char* c : {"项目名称", "名称", "材料名称"})
        if (const FieldDef* f = t.Field(std::string_view(c)); f && r.name.isEmpty())
            r.name = row.Text(*f);
    if (IsBoqTable(table))
        r.kind = RowKindLabel(row.Text("类别").trimmed());
    return r;
}

double Amount(const TDataItem& row, const FieldDef& f) {
    const double v = row.Number(f);
    return IsNull(v) ? 0 : v;
}

// The root rows' amounts of a BOQ table (construction plus plant).
double RootAmount(const TDataList& list) {
    const FieldDef& amount = *list.Type().Field(std::string_view("建安合价"));
    const FieldDef& plant = *list.Type().Field(std::string_view("设备费合价"));
    double sum = 0;
    // Only kind 1 rows count. Adding the sections and items below them as well would count the
    // same money twice.
    for (int i = 0; i < list.Count(); ++i)
        if (RowKindOf(*list.Items(i)) == 1)
            sum += Amount(*list.Items(i), amount) + Amount(*list.Items(i), plant);
    return sum;
}

// Keeps the row's address instead of its index, because Boq inserts and deletes rows before the
// entry is reported.
struct Listed {
    TDataItem* row;
    QString reason;
    QStringList fields;
};

// Carries one table per call and collects counts and reported rows in the caller's result, which
// must outlive it.
class TCarrier {
public:
    TCarrier(TCarryOverResult& r) : r_(r) {}

    void Boq(const QString& sprj, TableId table, const TDataList& a, TDataList& b);
    void Plain(const QString& sprj, TableId table, const TDataList& a, TDataList& b,
               std::initializer_list<const char*> priced, bool listTouched, bool appendOwn);
    // An empty old table leaves the supplement's rows in place.
    void Replace(const TDataList& a, TDataList& b) {
        if (a.Count() > 0)
            b.Assign(a);
    }
    void BasicInfo(const TDataList& a, TDataList& b);
    // The old and the new total of a BOQ table.
    struct Roots {
        double before = 0, after = 0;
    };
    void Summary(const TDataList& a, TDataList& b, const QHash<QString, Roots>& roots);

private:
    TCarryOverResult& r_;
};

// Works in a fixed order: mark changed rows, copy prices, collect the old bid's own lines, find
// the sections to add up, and only then change the structure. The match and the vectors use the
// row positions from before any insertion or deletion, so nothing may move earlier.
void TCarrier::Boq(const QString& sprj, TableId table, const TDataList& a, TDataList& b) {
    const TRowMatch m = MatchRows(table, a, b);
    const int nb = b.Count();
    // True for a row of kind 9 or below that is new or whose tender fields changed. Norm lines
    // stay false here, so they must be judged through `item`.
    std::vector<bool> touched(static_cast<std::size_t>(nb), false);
    // Holds the position of the nearest row above of kind 8 or below, or -1 where there is none.
    std::vector<int> item(static_cast<std::size_t>(nb), -1); // the bill item a line belongs to
    std::vector<Listed> listed;
    for (int j = 0, current = -1; j < nb; ++j) {
        TDataItem& row = *b.Items(j);
        const int kind = RowKindOf(row);
        if (kind <= 8)
            current = j;
        else
            item[static_cast<std::size_t>(j)] = current;
        const int i = m.newToOld[static_cast<std::size_t>(j)];
        if (kind >= 10)
            continue; // norm lines are decided with their item
        if (i < 0) {
            touched[static_cast<std::size_t>(j)] = true;
            listed.push_back({&row, QStringLiteral("新增"), {}});
            continue;
        }
        const QStringList changed = TenderFieldsChanged(table, *a.Items(i), row);
        if (!changed.isEmpty()) {
            touched[static_cast<std::size_t>(j)] = true;
            listed.push_back({&row, QStringLiteral("修改"), changed});
        }
    }
    // Accepts -1 so that lines without an item, or with a removed one, are simply refused.
    const auto untouchedItem = [&](int j) {
        return j >= 0 && !touched[static_cast<std::size_t>(j)] && m.newToOld[static_cast<std::size_t>(j)] >= 0;
    };

    // Prices and build-ups into the rows that stayed as they were.
    for (int j = 0; j < nb; ++j) {
        const int i = m.newToOld[static_cast<std::size_t>(j)];
        if (i < 0)
            continue;
        TDataItem& to = *b.Items(j);
        const TDataItem& from = *a.Items(i);
        const int kind = RowKindOf(to);
        // A norm line follows its item, other rows their own mark. If the item at 4 has a changed
        // quantity, the matched norm line at 5 has item[5] = 4 and gets no old price either.
        if (kind >= 10 ? !untouchedItem(item[static_cast<std::size_t>(j)]) : touched[static_cast<std::size_t>(j)])
            continue;
        // Tender fields are left out, so the supplement's wording and quantities are not
        // overwritten by the old bid's.
        for (const FieldDef& f : to.Type().fields)
            if (IsPricedField(table, f, from))
                CopyField(to, from, f);
        auto& t = static_cast<TFBFXDataItem&>(to);
        const auto& s = static_cast<const TFBFXDataItem&>(from);
        t.DEHLList().Assign(s.DEHLList());
        t.DEQFList().Assign(s.DEQFList());
        ++(kind >= 10 ? r_.carriedLines : r_.carriedRows);
    }

    // Removed rows of the tender; the old bid's own lines of the items that stayed go with them.
    std::vector<std::vector<int>> linesOf(static_cast<std::size_t>(nb));
    for (int i = 0, owner = -1; i < a.Count(); ++i) {
        const TDataItem& row = *a.Items(i);
        const int kind = RowKindOf(row);
        if (kind <= 8)
            owner = m.oldToNew[static_cast<std::size_t>(i)];
        if (m.oldToNew[static_cast<std::size_t>(i)] >= 0)
            continue;
        // Norm lines and kind 9 rows the tender did not fix are the bidder's own, so their absence
        // from the supplement is not reported as a removal.
        const bool ownLine = kind >= 10 || (kind == 9 && !IsFixedByTender(row));
        if (!ownLine) {
            r_.removed.push_back(Describe(sprj, table, i, row, QStringLiteral("删除")));
            continue;
        }
        if (kind >= 9 && untouchedItem(owner))
            linesOf[static_cast<std::size_t>(owner)].push_back(i);
    }

    // Sections whose rows changed add up again.
    QSet<const TDataItem*> dirty;
    {
        std::vector<int> open; // section rows of the old bid enclosing the current row
        for (int i = 0; i < a.Count(); ++i) {
            const int kind = RowKindOf(*a.Items(i));
            if (kind >= 1 && kind <= 6) {
                // Closes sections of the same or a deeper level. With kinds 1, 2, 3 open, a new
                // kind 2 row removes 3 and 2 and leaves 1 as its parent.
                while (!open.empty() && RowKindOf(*a.Items(open.back())) >= kind)
                    open.pop_back();
                open.push_back(i);
            } else if (kind >= 7 && kind <= 9 && m.oldToNew[static_cast<std::size_t>(i)] < 0) {
                // A removed row has no place in the supplement, so its old sections are translated
                // to their new rows; sections that were removed too are skipped.
                for (int s : open)
                    if (const int j = m.oldToNew[static_cast<std::size_t>(s)]; j >= 0)
                        dirty.insert(b.Items(j));
            }
        }
        // The stack held old positions and is now reused for positions in the supplement.
        open.clear();
        for (int j = 0; j < nb; ++j) {
            const int kind = RowKindOf(*b.Items(j));
            if (kind >= 1 && kind <= 6) {
                while (!open.empty() && RowKindOf(*b.Items(open.back())) >= kind)
                    open.pop_back();
                open.push_back(j);
            }
            // A section has already been pushed when it is tested, so a touched section marks
            // itself as well. It received no old amounts and needs a new sum. Rows are kept by
            // address because positions shift below.
            if (touched[static_cast<std::size_t>(j)])
                for (int s : open)
                    dirty.insert(b.Items(s));
        }
    }

    // The structure, from the last item up so that indices below stay valid.
    for (int j = nb - 1; j >= 0; --j) {
        if (RowKindOf(*b.Items(j)) > 8 || !untouchedItem(j))
            continue;
        int end = j;
        // Takes in the rows of kind 9 and above that follow the item, up to the next row of kind 8
        // or below.
        while (end + 1 < nb && RowKindOf(*b.Items(end + 1)) >= 9)
            ++end;
        // Old lines go behind the existing ones in their old order: with the item at 3 and its
        // lines at 4 and 5, the first lands at 6 and the next at 7. The deletion below covers 5
        // down to 4 and so cannot reach them.
        int at = end + 1;
        for (int i : linesOf[static_cast<std::size_t>(j)]) {
            CopyRow(*b.Items(b.Insert(at++)), *a.Items(i));
            ++r_.carriedLines;
        }
        // The supplement's own norm lines give way to the bidder's build-up, as a priced import does.
        for (int k = end; k > j; --k)
            if (RowKindOf(*b.Items(k)) >= 10 && m.newToOld[static_cast<std::size_t>(k)] < 0)
                b.Delete(k);
    }

    // Without dirty sections the carried amounts stand as they are, with no new rounding or
    // summing.
    if (!dirty.isEmpty()) {
        const FieldDef& amount = *b.Type().Field(std::string_view("建安合价"));
        const FieldDef& plant = *b.Type().Field(std::string_view("设备费合价"));
        // Uses the current count, since nb is out of date after the structure has changed.
        for (int s = 0; s < b.Count(); ++s) {
            TDataItem& section = *b.Items(s);
            const int kind = RowKindOf(section);
            if (kind < 1 || kind > 6 || !dirty.contains(&section))
                continue;
            double sumAmount = 0, sumPlant = 0;
            for (int k = s + 1; k < b.Count(); ++k) {
                const int c = RowKindOf(*b.Items(k));
                // The next section of the same or a higher level ends this one; deeper sections
                // are passed through.
                if (c >= 1 && c <= kind)
                    break;
                // Adds item rows directly and leaves out the amounts of nested sections, so
                // nothing counts twice and the order of the sections does not matter. Items of 100
                // and 50 plus a nested section with one item of 30 give 180. Touched items count
                // with the supplement's amount, null as 0.
                if (c >= 7 && c <= 9) {
                    sumAmount += Amount(*b.Items(k), amount);
                    sumPlant += Amount(*b.Items(k), plant);
                }
            }
            section.SetNumber(amount, sumAmount);
            section.SetNumber(plant, sumPlant);
        }
    }

    for (const Listed& l : listed)
        r_.toPrice.push_back(Describe(sprj, table, b.IndexOf(l.row), *l.row, l.reason, l.fields));
}

// Copies the `priced` columns into matched rows whose tender fields are unchanged. New and changed
// rows keep the supplement's values and are reported if `listTouched` is set; `appendOwn` decides
// whether the bidder's own rows come along.
void TCarrier::Plain(const QString& sprj, TableId table, const TDataList& a, TDataList& b,
                     std::initializer_list<const char*> priced, bool listTouched, bool appendOwn) {
    const TRowMatch m = MatchRows(table, a, b);
    for (int j = 0; j < b.Count(); ++j) {
        TDataItem& to = *b.Items(j);
        const int i = m.newToOld[static_cast<std::size_t>(j)];
        if (i < 0) {
            if (listTouched)
                r_.toPrice.push_back(Describe(sprj, table, j, to, QStringLiteral("新增")));
            continue;
        }
        const QStringList changed = TenderFieldsChanged(table, *a.Items(i), to);
        if (!changed.isEmpty()) {
            if (listTouched)
                r_.toPrice.push_back(Describe(sprj, table, j, to, QStringLiteral("修改"), changed));
            continue;
        }
        // A column may be priced in one row and fixed by the tender in another, so each is tested
        // against the old row.
        for (const char* c : priced)
            if (const FieldDef* f = to.Type().Field(std::string_view(c)); f && !IsTenderField(table, *f, *a.Items(i)))
                CopyField(to, *a.Items(i), *f);
        ++r_.carriedRows;
    }
    // Rows are added only after the loop above, whose newToOld entries cover just the supplement's
    // original rows.
    for (int i = 0; i < a.Count(); ++i) {
        if (m.oldToNew[static_cast<std::size_t>(i)] >= 0)
            continue;
        const TDataItem& row = *a.Items(i);
        if (IsFixedByTender(row)) {
            if (listTouched)
                r_.removed.push_back(Describe(sprj, table, i, row, QStringLiteral("删除")));
        } else if (appendOwn) {
            CopyRow(*b.Items(b.Add()), row);
            ++r_.carriedRows;
        }
    }
}

void TCarrier::BasicInfo(const TDataList& a, TDataList& b) {
    const TRowMatch m = MatchRows(TableId::JBXX, a, b);
    for (int i = 0; i < a.Count(); ++i) {
        const TDataItem& row = *a.Items(i);
        const QString key = row.Text("引用号").trimmed();
        // The bid price follows the summaries; the tender's own rows stay as the supplement has them.
        if (key == u"YSST_GCHZ_HJ" || (IsFixedByTender(row) && !key.startsWith(QStringLiteral("JBXX_TB_"))))
            continue;
        // A matched row takes over its 内容 only; one without a counterpart is added whole.
        const int j = m.oldToNew[static_cast<std::size_t>(i)];
        if (j >= 0)
            CopyFields(*b.Items(j), row, {"内容"});
        else
            CopyRow(*b.Items(b.Add()), row);
        ++r_.basicInfo;
    }
}

void TCarrier::Summary(const TDataList& a, TDataList& b, const QHash<QString, Roots>& roots) {
    const TRowMatch m = MatchRows(TableId::GCHZ, a, b);
    const FieldDef& total = *b.Type().Field(std::string_view("合计"));
    const auto cents = [](double v) { return std::round(v * 100) / 100; };
    // A table's line follows its new total only where the old bid's line was that table's total: a
    // summary the pricing software left otherwise is carried as it was, nothing is made up.
    double moved = 0;
    // Collected first and corrected after the loop, because `moved` is complete only when every
    // table line has been seen, wherever the grand total stands.
    std::vector<TDataItem*> grandTotals;
    for (int j = 0; j < b.Count(); ++j) {
        TDataItem& to = *b.Items(j);
        const int i = m.newToOld[static_cast<std::size_t>(j)];
        if (i < 0 || !TenderFieldsChanged(TableId::GCHZ, *a.Items(i), to).isEmpty())
            continue;
        // The old total must be in place first: the comparison with root->before reads it from
        // this row.
        CopyField(to, *a.Items(i), total);
        const QString key = to.Text("引用号").trimmed();
        if (key == u"YSST_GCHZ_HJ") {
            grandTotals.push_back(&to);
            continue;
        }
        const auto root = roots.constFind(key);
        // Equal to within half a cent. An old line of 1000.00 with a table total of 1000.00 before
        // and 1250.504 after becomes 1250.50 and adds 250.50 to `moved`; had the line read 990.00,
        // it would stay so.
        if (root == roots.constEnd() || std::abs(Amount(to, total) - root->before) >= 0.005)
            continue;
        to.SetNumber(total, cents(root->after));
        moved += cents(root->after) - Amount(*a.Items(i), total);
    }
    // In that example a grand total of 5000.00 becomes 5250.50. When nothing moved, the carried
    // value is not even rounded.
    if (moved != 0)
        for (TDataItem* row : grandTotals)
            row->SetNumber(total, cents(Amount(*row, total) + moved));
}

// The summary line of each BOQ table.
const char* SummaryKey(TableId t) {
    switch (t) {
    case TableId::JZGC:
        return "YSST_JZBF_HJ";
    case TableId::JDGC:
        return "YSST_JDBF_HJ";
    case TableId::JSGC:
        return "YSST_JSBF_HJ";
    // CSXM ends up here, as would any other table, so pass only the four BOQ tables.
    default:
        return "YSST_LSBF_HJ";
    }
}

} // namespace

// Applies the carry-over to the open session. An empty old explanation does not erase the
// session's own, and the commit comes last so that it follows all changes.
TCarryOverResult CarryOver(TProjectSession& session, TProjectSnapshot& oldBid) {
    TCarryOverResult r = CarryOverProjects({&oldBid.Project(), &oldBid.SingleProjects()},
                                           {&session.ProjectData(), &session.SingleProjects()});
    if (const QByteArray text = oldBid.BidExplanation(); !text.isEmpty()) {
        session.bidExplanation = text;
        session.hasBidExplanation = true;
    }
    session.CommitEdits(false);
    return r;
}

// Carries the project's basic information once, then the tables of each matched pair of single
// projects, and calculates at the end. Old single projects without a match are named as removed,
// new ones that nothing matched as added.
TCarryOverResult CarryOverProjects(const TProjectView& oldBid, const TProjectView& newBid) {
    TCarryOverResult r;
    TCarrier c(r);
    c.BasicInfo(oldBid.project->JBXX(), newBid.project->JBXX());
    TSPrjList& olds = *oldBid.sprjs;
    TSPrjList& news = *newBid.sprjs;
    const std::vector<int> match = MatchSingleProjects(olds, news);
    std::vector<bool> seen(news.size(), false);
    for (std::size_t i = 0; i < olds.size(); ++i) {
        if (match[i] < 0) {
            r.removedSprjs << olds[i]->Name();
            continue;
        }
        seen[static_cast<std::size_t>(match[i])] = true;
        TSPrjData& to = *news[static_cast<std::size_t>(match[i])];
        TRVDataBase& a = olds[i]->DataBase();
        TRVDataBase& b = to.DataBase();
        const QString name = to.Name();
        QHash<QString, TCarrier::Roots> roots;
        for (TableId t : {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM}) {
            c.Boq(name, t, *a.List(t), *b.List(t));
            // The new root amount must be taken after Boq, which recalculates the dirty sections;
            // Summary needs both totals.
            roots[QString::fromLatin1(SummaryKey(t))] = {RootAmount(*a.List(t)), RootAmount(*b.List(t))};
        }
        // Other items, unlike the two tables that follow, do not take over the bidder's own
        // unmatched rows.
        c.Plain(name, TableId::QTXM, *a.List(TableId::QTXM), *b.List(TableId::QTXM), {"数量", "单价", "合计"}, true, false);
        c.Plain(name, TableId::LXXM, *a.List(TableId::LXXM), *b.List(TableId::LXXM),
                {"型号规格", "数量", "单价", "合计"}, true, true);
        c.Plain(name, TableId::ZYCL, *a.List(TableId::ZYCL), *b.List(TableId::ZYCL), {"数量", "单价", "限价", "材料补差"},
                true, true);
        c.Plain(name, TableId::JGCL, *a.List(TableId::JGCL), *b.List(TableId::JGCL),
                {"数量", "预算价", "单价", "限价", "材料补差"}, true, false);
        c.Plain(name, TableId::JGJX, *a.List(TableId::JGJX), *b.List(TableId::JGJX), {"数量", "单价", "限价"}, true, false);
        c.Summary(*a.List(TableId::GCHZ), *b.List(TableId::GCHZ), roots);
        // The price tables are the bidder's whole: a priced import replaces them too.
        for (TableId t : {TableId::FLSZ, TableId::CJHZ, TableId::PHB, TableId::PHBCL, TableId::JXTB, TableId::JXTBCL,
                          TableId::FDJ, TableId::SDJ, TableId::DDJ, TableId::SSL, TableId::SSLGX, TableId::RGYS})
            c.Replace(*a.List(t), *b.List(t));
    }
    for (std::size_t j = 0; j < news.size(); ++j)
        if (!seen[j])
            r.addedSprjs << news[j]->Name();

    // The new bid calculated as a check would calculate it; its totals are the summary's.
    ICalculatorManger& calc = CalculatorMgr();
    // Added single projects are calculated too. The variables are read before the next run, so
    // each value is filed under its own single project.
    for (const auto& s : news) {
        calc.Calculate(&s->DataBase(), {});
        for (const auto& v : calc.Variables()) {
            const bool boqTotal = v->Name.endsWith(QStringLiteral(".JAHJ")) || v->Name.endsWith(QStringLiteral(".SBHJ"));
            if (boqTotal || v->Module == u"GCHZ")
                r.totals.push_back({s->Name(), v->Name, v->Value});
        }
    }
    return r;
}

} // namespace ruvo
