/*
 * Turns a report template and its data sets into pages of placed views with their text already
 * wrapped. For each template page the layouter groups the data bands under their masters, walks
 * the rows, expands each band into a measured instance, and places that instance whole, on a new
 * page or cut in pieces. Expressions read shared state, namely the row cursors, the page number
 * and the band being built, so these must be set before a filter is tested or a band is built.
 * Page breaks go through one routine that prints the footer of the old page and then the headers
 * of the new one. The whole layout is repeated, at most three times, until the page total it was
 * given matches the pages it produced.
 */
#include "report_layout.h"

#include "error.h"
#include "report_fonts.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Slack in layout units for comparing positions, so that rounding in sums of heights does not push
// a band that exactly fills the page onto the next one.
constexpr double kEpsilon = 0.01;
// Limit on the output pages of one pass, counted over all template pages together; reaching it
// stops the layout and keeps the pages made so far.
constexpr int kMaxPages = 20000;

// One view of a built band. It points into the template, and the pointer is passed on to the
// placed view, so the template must outlive the layout work and its result.
struct PieceView {
    const TReportView* view = nullptr;
    QRectF rect; // band-relative
    QStringList lines;
    double lineHeight = 0;
    bool continued = false; // cut at a page end: stretches to its piece's height
    bool highlighted = false;
};

// One aggregate as a memo of `container` states it; footers and page footers start it anew after
// they print, other bands keep a running value.
struct AggregateSlot {
    // The band whose memo holds the call, not the data band it runs over. The same call in two
    // bands gets two slots, so resetting one leaves the other running.
    const TReportBand* container = nullptr;
    TReportAggregateCall call;
    TReportAggregate value;
};

// A band filled in for the current rows: texts expanded, lines wrapped, heights stretched.
// Building one places nothing, so it also serves for measuring.
struct Instance {
    double height = 0;
    std::vector<PieceView> views;
};

struct MasterGroup {
    const TReportBand* master = nullptr;
    std::vector<const TReportBand*> details;
    std::vector<const TReportBand*> footers;
};

// Lays out the template once. The scope's callbacks capture this object's address, so it must not
// be copied or moved after construction, and Run moves the result out, so each pass needs a new
// object.
class Layouter {
public:
    Layouter(const TReportTemplate& t, const TReportSources& s, int totalPages) : tmpl_(t), src_(s) {
        scope_.variables = s.variables;
        scope_.totalPages = totalPages;
        // An unknown data set or field gives no answer at all, while a known field without a
        // current row gives a null value. The expression code can thus tell a wrong name from
        // missing data.
        scope_.field = [this](const QString& ds, const QString& field) -> std::optional<QVariant> {
            const TReportDataSet* d = src_.dataSets.value(ds);
            if (!d)
                return std::nullopt;
            const int f = d->FieldIndex(field);
            if (f < 0)
                return std::nullopt;
            const int row = rows_.value(ds, -1);
            if (row < 0 || row >= d->RowCount())
                return QVariant();
            return d->Value(row, f);
        };
        // Only slots of the band in building_ answer. An aggregate elsewhere, such as in a row
        // filter where building_ is null, finds none.
        scope_.aggregate = [this](const TReportAggregateCall& call) -> std::optional<QVariant> {
            for (const AggregateSlot& slot : aggregates_)
                if (slot.container == building_ && slot.call == call)
                    return slot.value.Value();
            return std::nullopt;
        };
        // Every aggregate a memo states, found once; the data bands feed them as their rows print.
        for (const TReportPage& page : tmpl_.pages)
            for (const TReportBand& band : page.bands)
                for (const TReportView& view : band.views) {
                    if (view.kind != TViewKind::Memo || !view.allowExpressions)
                        continue;
                    for (const TReportAggregateCall& call : FindAggregateCalls(view.text)) {
                        const bool known = std::any_of(aggregates_.begin(), aggregates_.end(), [&](const AggregateSlot& a) {
                            return a.container == &band && a.call == call;
                        });
                        if (known)
                            continue;
                        // Slots are referred to by index because the vector may reallocate as it
                        // grows. The size is read before the slot is appended, so it is the new
                        // slot's index.
                        aggregatesByBand_[call.band].push_back(aggregates_.size());
                        aggregates_.push_back({&band, call, TReportAggregate(call.function)});
                    }
                }
    }

    // Pages of successive template pages go into one list, so page numbers run on from one
    // template page to the next.
    TLaidOutReport Run() {
        for (const TReportPage& page : tmpl_.pages) {
            if (stopped_)
                break;
            RunPage(page);
        }
        out_.messages = messages_;
        return std::move(out_);
    }

private:
    // Records each distinct message once, since the same faulty band or memo is evaluated again
    // for many rows.
    void Message(const QString& m) {
        if (!seen_.contains(m)) {
            seen_.insert(m);
            messages_ << m;
        }
    }

    const TReportBand* First(const TReportPage& p, TBandKind k) const {
        for (const TReportBand& b : p.bands)
            if (b.kind == k)
                return &b;
        return nullptr;
    }

    void RunPage(const TReportPage& page) {
        page_ = &page;
        pageHeader_ = First(page, TBandKind::PageHeader);
        columnHeader_ = First(page, TBandKind::ColumnHeader);
        pageFooter_ = First(page, TBandKind::PageFooter);
        const double h = page.HeightUnits();
        // The body ends above the page footer, whose space is reserved from the start. With a page
        // height of 1000 units, a bottom margin of 40 and a footer of 60, bottom_ is 900.
        bottom_ = h - page.bottomMargin * kReportUnitsPerMm - (pageFooter_ ? pageFooter_->height : 0);
        // Where the body begins on every page but the first, which may also carry the report
        // title. It tells whether a band would fit on an empty page before a break is made for it.
        followingBodyTop_ = page.topMargin * kReportUnitsPerMm + (pageHeader_ ? pageHeader_->height : 0) +
                            (columnHeader_ ? columnHeader_->height : 0);

        // Data bands in page order: details and footers belong to the master above them.
        std::vector<MasterGroup> groups;
        for (const TReportBand& b : page.bands) {
            if (b.kind == TBandKind::MasterData) {
                groups.push_back({&b, {}, {}});
            } else if (b.kind == TBandKind::DetailData || b.kind == TBandKind::Footer) {
                if (groups.empty()) {
                    Message(QStringLiteral("带区 %1 上方没有主数据带区，已跳过").arg(b.name));
                    continue;
                }
                (b.kind == TBandKind::DetailData ? groups.back().details : groups.back().footers).push_back(&b);
            }
        }

        // Each template page opens a new output page, even when the previous one had room left.
        StartPage(true);
        for (const MasterGroup& g : groups) {
            if (stopped_)
                return;
            RunMaster(g);
        }
        if (const TReportBand* summary = First(page, TBandKind::ReportSummary))
            Place(*summary);
        FinishPage();
    }

    // Prints one master with its details and footers. An existing data set decides the row count
    // and the band's own rowCount is then ignored; without one the band repeats rowCount times,
    // and a count of zero or less skips the footers too. A data set that exists but is empty still
    // prints its footers.
    void RunMaster(const MasterGroup& g) {
        const TReportBand& mb = *g.master;
        const TReportDataSet* ds = src_.dataSets.value(mb.dataSetName);
        int count = mb.rowCount;
        if (ds)
            count = ds->RowCount();
        else if (!mb.dataSetName.isEmpty())
            Message(QStringLiteral("带区 %1 的数据集 %2 不存在").arg(mb.name, mb.dataSetName));
        if (!ds && mb.rowCount <= 0)
            return;
        // The last row the band prints goes over with the footers when they would not fit after it, so
        // that a page never holds a closing total alone.
        int lastRow = -1;
        // Searches backwards because the filter may reject rows at the end: of 5 rows with row 4
        // rejected, lastRow becomes 3. This moves the row cursor, which the printing loop sets
        // again for each row.
        if (!g.footers.empty() && g.details.empty())
            for (int r = count - 1; r >= 0 && lastRow < 0; --r) {
                if (ds)
                    rows_[mb.dataSetName] = r;
                if (Accepts(mb))
                    lastRow = r;
            }
        for (int r = 0; r < count && !stopped_; ++r) {
            // The cursor must move before the filter and the memos are evaluated, because both
            // read their fields through it.
            if (ds)
                rows_[mb.dataSetName] = r;
            if (!Accepts(mb))
                continue;
            // Decided before the row is placed, since a placed row cannot be taken back to the
            // next page.
            if (r == lastRow)
                KeepWithFooters(mb, g.footers);
            Place(mb);
            for (const TReportBand* db : g.details) {
                const TReportDataSet* dds = src_.dataSets.value(db->dataSetName);
                if (!dds) {
                    Message(QStringLiteral("带区 %1 的数据集 %2 不存在").arg(db->name, db->dataSetName));
                    continue;
                }
                // A detail set linked to this master prints only the rows that belong to row r. An
                // unlinked one prints all its rows under every master row.
                if (dds->Master() == ds && ds) {
                    for (int dr : dds->DetailRows(r)) {
                        rows_[db->dataSetName] = dr;
                        if (Accepts(*db))
                            Place(*db);
                    }
                } else {
                    for (int dr = 0; dr < dds->RowCount() && !stopped_; ++dr) {
                        rows_[db->dataSetName] = dr;
                        if (Accepts(*db))
                            Place(*db);
                    }
                }
            }
        }
        // The cursors still stand on the last rows visited, so a field in a footer shows that row.
        // The reset comes after printing, so the next use of the footer starts from nothing.
        for (const TReportBand* f : g.footers) {
            Place(*f);
            ResetAggregates(f);
        }
    }

    void KeepWithFooters(const TReportBand& row, const std::vector<const TReportBand*>& footers) {
        // A break gains nothing on a page without body content, and a band with startNewPage gets
        // its own break in Place.
        if (fresh_ || row.startNewPage)
            return;
        const double rowHeight = Build(row).height;
        double footerHeight = 0;
        for (const TReportBand* f : footers)
            footerHeight += Build(*f).height;
        const bool rowFits = y_ + rowHeight <= bottom_ + kEpsilon;
        const bool allFit = y_ + rowHeight + footerHeight <= bottom_ + kEpsilon;
        const bool fitTogetherOnAPage = rowHeight + footerHeight <= bottom_ - followingBodyTop_ + kEpsilon;
        // With bottom_ 900, a row of 30 and footers of 50, a row at 840 would end at 870 but the
        // footers at 920, so both move over. At 800 they end at 880 and stay. A row that does not
        // fit by itself is left to Place, and a group too tall for one page is not moved.
        if (rowFits && !allFit && fitTogetherOnAPage)
            NewPage();
    }

    // The band's filter on the current row. A filter that cannot be evaluated lets the row print: a
    // form with a row too many is found and fixed, one with rows silently missing is not.
    bool Accepts(const TReportBand& b) {
        if (b.filter.isEmpty())
            return true;
        building_ = nullptr;
        try {
            return ReportCondition(EvaluateReportExpression(b.filter, scope_));
        } catch (const Error& e) {
            Message(QStringLiteral("带区 %1 的筛选条件有误：%2").arg(b.name, e.Message()));
            return true;
        }
    }

    bool Highlighted(const TReportView& v) {
        if (v.highlight.condition.isEmpty())
            return false;
        // Build has already set building_ to the view's band, so the condition can read that
        // band's aggregates. A condition that fails leaves the view in its normal font.
        try {
            return ReportCondition(EvaluateReportExpression(v.highlight.condition, scope_));
        } catch (const Error& e) {
            Message(QStringLiteral("%1 的突出显示条件有误：%2").arg(v.name, e.Message()));
            return false;
        }
    }

    // Adds the current row of data band `b` to the aggregates that run over it.
    void Accumulate(const TReportBand& b) {
        const auto it = aggregatesByBand_.constFind(b.name);
        if (it == aggregatesByBand_.constEnd())
            return;
        // Set again here because a page break during placing builds footers and headers, which
        // leaves building_ on another band.
        building_ = &b;
        for (std::size_t i : *it) {
            AggregateSlot& slot = aggregates_[i];
            // A call without an expression has no value to add and only counts the row.
            if (slot.call.expression.isEmpty()) {
                slot.value.AddRow();
                continue;
            }
            try {
                slot.value.Add(EvaluateReportExpression(slot.call.expression, scope_));
            } catch (const Error& e) {
                // The row still counts although its value could not be evaluated.
                slot.value.AddRow();
                Message(e.Message());
            }
        }
    }

    void ResetAggregates(const TReportBand* container) {
        for (AggregateSlot& slot : aggregates_)
            if (slot.container == container)
                slot.value.Reset();
    }

    // Expands and measures the band for the current cursors. It changes no aggregate and no
    // position, so KeepWithFooters can call it ahead of the real placing.
    Instance Build(const TReportBand& b) {
        building_ = &b;
        Instance inst;
        inst.height = b.height;
        inst.views.reserve(b.views.size());
        for (const TReportView& v : b.views) {
            PieceView pv;
            pv.view = &v;
            pv.rect = v.rect;
            if (v.kind == TViewKind::Memo) {
                const QString text = v.allowExpressions
                                         ? ExpandMemoText(v.text, scope_, v.format, v.hideZeros, &exprErrors_)
                                         : v.text;
                for (const QString& e : exprErrors_)
                    Message(e);
                // The list is shared by all memos and must be emptied, or the next view would
                // report these errors again.
                exprErrors_.clear();
                pv.highlighted = Highlighted(v);
                // The font is chosen before measuring because a highlight font may differ in size
                // and so wrap the text into other lines.
                const TReportFont& font = pv.highlighted ? v.highlight.font : v.font;
                pv.lineHeight = measurer_.LineHeight(font) + v.lineSpacing;
                if (!text.isEmpty())
                    pv.lines = measurer_.Wrap(text, font, v.rect.width() - 2 * v.gapX, v.wordWrap);
                if (b.stretched && v.stretch != TStretchMode::DontStretch) {
                    // Three lines of 16 with a gapY of 2 need 52 units, so a memo designed 20 high
                    // grows to 52; if its top is at 5, the band grows to at least 57. Neither ever
                    // shrinks below its designed height.
                    const double needed = 2 * v.gapY + pv.lines.size() * pv.lineHeight;
                    pv.rect.setHeight(std::max(v.rect.height(), needed));
                    inst.height = std::max(inst.height, pv.rect.bottom());
                }
            }
            inst.views.push_back(std::move(pv));
        }
        // This needs a second loop because the final band height is known only after every view
        // has been measured.
        if (b.stretched)
            for (PieceView& pv : inst.views)
                if (pv.view->stretch == TStretchMode::MaxHeight)
                    pv.rect.setHeight(std::max(0.0, inst.height - pv.rect.top()));
        return inst;
    }

    // Cuts an instance at band height `h`: what fits stays, the rest continues in `rest`. With `force`
    // at least one line moves, so a page can always take something.
    bool Split(const Instance& in, double h, bool force, Instance& first, Instance& rest) {
        first = {};
        rest = {};
        bool progress = false;
        double firstHeight = 0;
        for (const PieceView& pv : in.views) {
            const double top = pv.rect.top(), bottom = pv.rect.bottom();
            // Views wholly below the cut move over unchanged: with h at 100, a top of 130 becomes
            // 30 in the rest.
            if (top >= h - kEpsilon) {
                PieceView r = pv;
                r.rect.translate(0, -h);
                rest.views.push_back(r);
                continue;
            }
            if (bottom <= h + kEpsilon) {
                first.views.push_back(pv);
                firstHeight = std::max(firstHeight, bottom);
                progress = true;
                continue;
            }
            // A view that crosses the cut appears in both pieces, so its box is drawn on both
            // pages.
            PieceView a = pv, b = pv;
            a.continued = b.continued = true;
            b.rect.moveTop(0);
            if (!pv.lines.isEmpty() && pv.lineHeight > 0) {
                const double gap = pv.view->gapY;
                // Only whole lines stay. With h 100, top 10, gap 2 and lines of 20, (100 - 10 - 4)
                // / 20 gives 4 lines. When not even the gaps fit the result is negative, and the
                // clamp makes it 0.
                int k = int(std::floor((h - top - 2 * gap + kEpsilon) / pv.lineHeight));
                k = std::clamp(k, 0, int(pv.lines.size()));
                a.lines = pv.lines.mid(0, k);
                b.lines = pv.lines.mid(k);
                if (k > 0)
                    progress = true;
                firstHeight = std::max(firstHeight, top + 2 * gap + k * pv.lineHeight);
                // The rest needs its own gaps again. If that text had 7 lines, its bottom was 154
                // and 54 units lie below the cut, but the 3 remaining lines need 64, so the larger
                // value is taken.
                b.rect.setHeight(std::max(2 * gap + b.lines.size() * pv.lineHeight, bottom - h));
            } else {
                // Views without lines, such as pictures, are cut by height alone. This does not
                // count as progress, so a band in which nothing but empty boxes would be cut
                // reports failure.
                b.rect.setHeight(bottom - h);
                a.lines.clear();
            }
            first.views.push_back(a);
            rest.views.push_back(b);
        }
        if (!progress && force) {
            // Nothing fits even on an empty page: give this page one line of the first cut text.
            for (std::size_t i = 0; i < first.views.size(); ++i) {
                PieceView& a = first.views[i];
                if (!a.continued)
                    continue;
                // Matched by view because the two lists differ in length and order of entries.
                // Without progress the first piece has no lines yet, so taking the first remaining
                // line keeps the text in order.
                auto rit = std::find_if(rest.views.begin(), rest.views.end(),
                                        [&](const PieceView& r) { return r.view == a.view && r.continued && !r.lines.isEmpty(); });
                if (rit == rest.views.end())
                    continue;
                a.lines << rit->lines.takeFirst();
                firstHeight = std::max(firstHeight, a.rect.top() + 2 * a.view->gapY + a.lines.size() * a.lineHeight);
                rit->rect.setHeight(std::max(2 * rit->view->gapY + rit->lines.size() * rit->lineHeight, 0.0));
                progress = true;
                break;
            }
        }
        first.height = std::min(std::max(firstHeight, 0.0), std::max(h, firstHeight));
        // The cut boxes end together at the lowest content kept, 94 in the example of 4 lines, and
        // not at the cut itself.
        for (PieceView& a : first.views)
            if (a.continued)
                a.rect.setHeight(std::max(0.0, first.height - a.rect.top()));
        double restHeight = 0;
        for (const PieceView& r : rest.views)
            restHeight = std::max(restHeight, r.rect.bottom());
        rest.height = restHeight;
        // Continued boxes reach down to the common bottom of the rest, so columns that ran out of
        // text still line up with the longest one.
        for (PieceView& r : rest.views)
            if (r.continued)
                r.rect.setHeight(std::max(0.0, rest.height - r.rect.top()));
        // On false the caller must drop both pieces and keep the uncut instance.
        return progress;
    }

    void Place(const TReportBand& b) {
        if (stopped_)
            return;
        // The test of fresh_ avoids a blank page when the band already stands at the top of the
        // body.
        if (b.startNewPage && !fresh_)
            NewPage();
        // Built once; pieces carried to later pages keep the texts and line breaks made here.
        Instance inst = Build(b);
        // A data row counts on the page where it starts, before a page footer can print.
        const bool dataRow = b.kind == TBandKind::MasterData || b.kind == TBandKind::DetailData;
        // A row cut into several pieces is emitted several times but must enter the aggregates
        // once.
        bool counted = false;
        const auto emitted = [&] {
            if (dataRow && !counted) {
                counted = true;
                Accumulate(b);
            }
        };
        for (int guard = 0; !stopped_; ++guard) {
            if (y_ + inst.height <= bottom_ + kEpsilon) {
                Emit(inst, y_);
                emitted();
                y_ += inst.height;
                fresh_ = false;
                return;
            }
            const double avail = bottom_ - y_;
            // A band taller than an empty page is cut even when allowSplit is off, because moving
            // it would never make it fit.
            const bool fitsEmptyPage = inst.height <= bottom_ - followingBodyTop_ + kEpsilon;
            if (!fresh_ && (!b.allowSplit || avail < 1) && fitsEmptyPage) {
                NewPage();
                continue;
            }
            Instance first, rest;
            if (avail < 1 || !Split(inst, avail, fresh_, first, rest)) {
                // Nothing could be kept in the space left, so the band is tried again on a new
                // page, where fresh_ makes Split take at least one line if there is any.
                if (!fresh_) {
                    NewPage();
                    continue;
                }
                // Headers leave no room at all: print it as it is rather than loop.
                Emit(inst, y_);
                emitted();
                y_ += inst.height;
                fresh_ = false;
                return;
            }
            Emit(first, y_);
            emitted();
            // y_ is not advanced for the first piece because the new page sets it anew. If the
            // page limit is reached here, the loop ends and the rest is dropped.
            NewPage();
            inst = std::move(rest);
        }
    }

    // Turns band-relative positions into page positions on the latest page. It neither advances y_
    // nor checks for room; the callers do that.
    void Emit(const Instance& inst, double y) {
        TLaidOutPage& page = out_.pages.back();
        const double x = page_->leftMargin * kReportUnitsPerMm;
        for (const PieceView& pv : inst.views) {
            TPlacedView p;
            p.view = pv.view;
            p.rect = pv.rect.translated(x, y);
            p.lines = pv.lines;
            p.lineHeight = pv.lineHeight;
            p.highlighted = pv.highlighted;
            if (pv.view->kind == TViewKind::Picture) {
                // A picture supplied under the view's name takes precedence over the one stored in
                // the template.
                const auto it = src_.pictures.constFind(pv.view->name);
                p.image = it != src_.pictures.constEnd() ? *it : pv.view->picture;
            }
            page.items.push_back(std::move(p));
        }
    }

    // Prints at a given height without touching y_ or breaking the page, as a footer's place does
    // not depend on the body.
    void PlaceFixed(const TReportBand& b, double y) {
        Instance inst = Build(b);
        Emit(inst, y);
    }

    void StartPage(bool firstOfTemplate) {
        if (int(out_.pages.size()) >= kMaxPages) {
            Message(QStringLiteral("报表超过 %1 页，已停止").arg(kMaxPages));
            stopped_ = true;
            return;
        }
        // The page must exist before anything is emitted, and scope_.page must be set before the
        // headers are built, since their memos may print it.
        out_.pages.emplace_back();
        out_.pages.back().widthMm = page_->paperWidth;
        out_.pages.back().heightMm = page_->paperHeight;
        scope_.page = int(out_.pages.size());
        y_ = page_->topMargin * kReportUnitsPerMm;
        const TReportBand* title = firstOfTemplate ? First(*page_, TBandKind::ReportTitle) : nullptr;
        if (title) {
            const Instance inst = Build(*title);
            Emit(inst, y_);
            y_ += inst.height;
        }
        // The printOnFirstPage setting matters only on the first page of a template page; later
        // pages always carry the header.
        if (pageHeader_ && (!firstOfTemplate || pageHeader_->printOnFirstPage)) {
            const Instance inst = Build(*pageHeader_);
            Emit(inst, y_);
            y_ += inst.height;
        }
        if (columnHeader_) {
            const Instance inst = Build(*columnHeader_);
            Emit(inst, y_);
            y_ += inst.height;
        }
        // Title and headers do not count as body content, so the flag is set after them.
        fresh_ = true;
    }

    void FinishPage() {
        if (out_.pages.empty() || !pageFooter_)
            return;
        // The footer starts exactly where the body must end: 1000 - 40 - 60 gives 900, the same
        // value as bottom_.
        PlaceFixed(*pageFooter_, page_->HeightUnits() - page_->bottomMargin * kReportUnitsPerMm - pageFooter_->height);
        // Totals in the page footer therefore cover one page each.
        ResetAggregates(pageFooter_);
    }

    void NewPage() {
        FinishPage();
        StartPage(false);
    }

    const TReportTemplate& tmpl_;
    const TReportSources& src_;
    TExpressionScope scope_;
    TTextMeasurer measurer_;
    // Current row by data set name. A name that is absent means no row yet, and a finished loop
    // leaves its last row here.
    QHash<QString, int> rows_;
    TLaidOutReport out_;
    QStringList messages_;
    QStringList exprErrors_;
    QSet<QString> seen_;
    std::vector<AggregateSlot> aggregates_;
    QHash<QString, std::vector<std::size_t>> aggregatesByBand_; // data band name → slots fed by its rows
    const TReportBand* building_ = nullptr;                     // the band whose memos are being evaluated
    const TReportPage* page_ = nullptr;
    const TReportBand* pageHeader_ = nullptr;
    const TReportBand* columnHeader_ = nullptr;
    const TReportBand* pageFooter_ = nullptr;
    // Top of the free space on the current page, in layout units from the paper's upper edge.
    double y_ = 0;
    double bottom_ = 0;
    double followingBodyTop_ = 0;
    // True while the current page holds no body band. It prevents needless breaks and lets Split
    // force a line, which keeps Place from breaking pages forever.
    bool fresh_ = true;
    bool stopped_ = false;
};

} // namespace

// If the first pass gives 9 pages and the second, told 9, gives 10, the third is told 10 and
// normally gives 10 again. The result of the last pass is returned even if the totals still
// differ.
TLaidOutReport LayOutReport(const TReportTemplate& tmpl, const TReportSources& sources) {
    // The first pass counts the pages; later passes know [TotalPages#]. A count that changes with the
    // printed total (a wider number wrapping a line) settles in one more pass.
    int total = 0;
    TLaidOutReport report;
    for (int pass = 0; pass < 3; ++pass) {
        // A new layouter for each pass starts with empty aggregates, cursors and messages, so
        // nothing is counted or reported twice.
        report = Layouter(tmpl, sources, total).Run();
        const int pages = int(report.pages.size());
        if (pass > 0 && pages == total)
            break;
        total = pages;
    }
    return report;
}

} // namespace ruvo
