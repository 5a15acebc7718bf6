/*
 * Finds rows that break a rule in the BOQ tables and the main-material table, and registers the
 * rules with the factory under their codes. TBoqCheck::Check walks the BOQ tables and hands each
 * row with its kind label to Visit. TBoqRowCheck::Visit splits the work into Takes, which selects
 * by kind, and Finds, which tests fields; the repeat checks have their own Visit and remember
 * earlier rows. Kind labels and fee lines are kept per list in a TRoundIndex that the checks of a
 * run can share, so the lists must stay unchanged while it is in use.
 */
#include "check_catalogue.h"

#include "calculator_manager.h"
#include "check_catalogue_amounts.h"
#include "check_catalogue_limits.h"
#include "check_factory.h"
#include "check_fee_rates.h"
#include "check_text.h"
#include "float_text.h"
#include "money.h"

#include <algorithm>
#include <array>

namespace ruvo {

namespace {

// A text of blanks alone counts as empty.
bool IsEmptyText(const TDataItem& row, const char* caption) {
    return TrimBlanks(CheckText(row, caption)).isEmpty();
}

// A finding with the number as Value when `test` holds for it.
template <typename Test> bool NumberFinding(const TDataItem& row, const char* caption, QString& value, Test test) {
    // When the test fails, value is left untouched, so a caller may rely on it only after true.
    const double v = CheckNumber(row, caption);
    if (!test(v))
        return false;
    value = FloatText(v);
    return true;
}

bool IsItem(const QString& kind) {
    return KindIs(kind, u"清");
}
bool IsItemOrFee(const QString& kind) {
    return KindIs(kind, u"清") || KindIs(kind, u"清费");
}
bool IsNorm(const QString& kind) {
    return KindIs(kind, u"定") || KindIs(kind, u"定费");
}

// NaN compares false with every number, so none of these three tests reports it.
bool Negative(double v) {
    return v < 0;
}
bool Zero(double v) {
    return v == 0;
}
bool NotPositive(double v) {
    return v <= 0;
}

} // namespace

// Built once on the first call. The module codes are UTF-16 literals because TBoqCheck::Check
// turns them into text with QString::fromUtf16.
const std::vector<TBoqTable>& BoqTables() {
    static const std::vector<TBoqTable> tables = {
        {TableId::JZGC, u"JZBF"},
        {TableId::JDGC, u"JDBF"},
        {TableId::JSGC, u"JSBF"},
        {TableId::CSXM, u"LSBF"},
    };
    return tables;
}

// Returns the label that RowKindLabel gives for the 类别 of the row. The hundred labels are made
// once, so the usual case costs an array access and a copy of a shared string.
QString BoqRowKind(const TDataItem& row) {
    // Every rule asks this of every row: a 类别 of one or two digits, as the tables hold it, is read
    // from the record's bytes; anything else goes the long way.
    static const std::array<QString, 100> labels = [] {
        std::array<QString, 100> all;
        for (int i = 0; i < 100; ++i)
            all[static_cast<std::size_t>(i)] = RowKindLabel(QString::number(i));
        return all;
    }();
    const FieldDef& field = CheckField(row, "类别");
    if (field.kind == FieldKind::Text) {
        // Byte 0 of a Text field holds the length and the characters start at byte 1. Limiting the
        // length to the field's width keeps the read inside the field. For the stored text "11"
        // the index is 1 * 10 + 1 = 11.
        const std::uint8_t* p = row.Data() + field.offset;
        const int length = std::min<int>(p[0], field.width);
        const auto digit = [&](int i) { return p[1 + i] >= '0' && p[1 + i] <= '9'; };
        if (length == 1 && digit(0))
            return labels[p[1] - '0'];
        if (length == 2 && digit(0) && digit(1))
            return labels[static_cast<std::size_t>((p[1] - '0') * 10 + (p[2] - '0'))];
    }
    return RowKindLabel(row.Text(field));
}

// The index stores the hash of the trimmed GBK bytes, so a lookup must hash the name in the same
// encoding and without surrounding blanks, or it finds nothing.
std::size_t TFeeLineIndex::Hash(QByteArrayView gbkName) {
    return qHash(gbkName);
}

// Returns the first fee line of the row whose hash matches, without comparing names. Different
// names can share a hash, so a caller that needs certainty has to compare the name or use Find.
const TDataItem* TFeeLineIndex::Candidate(int row, std::size_t hash) const {
    const auto r = static_cast<std::size_t>(row);
    // first holds one entry more than there are rows, and row r owns the entries from first[r] up
    // to but not including first[r + 1]. Rows with 2, 0 and 3 fee lines give 0, 2, 2, 5, so row 1
    // has an empty range. The guard covers rows past the end and an index not yet built; row must
    // not be negative.
    if (r + 1 >= first.size())
        return nullptr;
    for (std::size_t e = first[r]; e < first[r + 1]; ++e)
        if (entries[e].hash == hash)
            return entries[e].line;
    return nullptr;
}

// Like Candidate, but a matching hash is confirmed by comparing the name's bytes. The cheap hash
// test stands first so that the record is read only for likely lines. With two lines of the same
// name the earlier one is returned.
const TDataItem* TFeeLineIndex::Find(int row, QByteArrayView gbkName, std::size_t hash) const {
    const auto r = static_cast<std::size_t>(row);
    if (r + 1 >= first.size())
        return nullptr;
    for (std::size_t e = first[r]; e < first[r + 1]; ++e) {
        const TDataItem& line = *entries[e].line;
        if (entries[e].hash == hash && TrimmedBytes(line, CheckField(line, "费用名称")) == gbkName)
            return &line;
    }
    return nullptr;
}

// Gives the fee-line index of a list, building it on first use. The index is keyed by the list's
// address and rebuilt only when the number of rows differs, so edits to names or fee lines are not
// noticed. The entries point to the lines without owning them; the list must outlive their use.
const TFeeLineIndex& TRoundIndex::FeeLines(const TDataList& list) {
    TFeeLineIndex& index = feeLines_[&list];
    // A new entry has an empty first, and since even a list without rows needs one element, the
    // sizes differ and the index gets built.
    if (index.first.size() != static_cast<std::size_t>(list.Count()) + 1) {
        index = {};
        index.first.reserve(static_cast<std::size_t>(list.Count()) + 1);
        // Every fee line of the list is read here: its name is fetched ahead like a walk's rows.
        static const FieldDef& name = *records::DEQF.Field(std::string_view("费用名称"));
        const std::vector<char> all(static_cast<std::size_t>(list.Count()), 1);
        TFieldLines lines;
        lines.Note(records::DEQF, name);
        const TRowPrefetch prefetch(list, true, all, lines);
        for (const auto& row : list.Rows()) {
            // Before the push below, the size of first is the number of the row about to be read.
            prefetch.Ahead(static_cast<int>(index.first.size()));
            index.first.push_back(index.entries.size());
            // A row that is no BOQ row adds no entries and so gets an empty range.
            if (const auto* boq = dynamic_cast<const TFBFXDataItem*>(row.get()))
                for (const auto& line : boq->DEQFList().Rows())
                    index.entries.push_back(
                        {TFeeLineIndex::Hash(TrimmedBytes(*line, CheckField(*line, "费用名称"))), line.get()});
        }
        // The closing element ends the range of the last row.
        index.first.push_back(index.entries.size());
    }
    return index;
}

// Labels stand at the same positions as the rows, so kinds[i] belongs to row i. As in FeeLines,
// only a changed row count triggers a new reading; a changed 类别 does not.
const std::vector<QString>& TRoundIndex::Kinds(const TDataList& list) {
    std::vector<QString>& kinds = kinds_[&list];
    if (kinds.size() != static_cast<std::size_t>(list.Count())) {
        kinds.clear();
        kinds.reserve(static_cast<std::size_t>(list.Count()));
        for (const auto& row : list.Rows())
            kinds.push_back(BoqRowKind(*row));
    }
    return kinds;
}

// Walks the tables that WalkedTables names, skipping those the database lacks. Visit gets every
// row in order, and TableDone is called after the last row of each table. A standard exception
// during a table ends the whole check with an error that names the module.
void TBoqCheck::Check(TRVDataBase* database, const ProgressCallback& progress) {
    TCheckBase::Check(database, progress);
    if (!database)
        return;
    // Checks made outside a run read the lists for themselves.
    ownRound_.Clear();
    round_ = Context().round ? Context().round : &ownRound_;
    // The lines of the records that the check reads, learnt from its first rows, are fetched ahead.
    constexpr int kTeachingRows = 16;
    // Kept across the tables: what the first table teaches serves the next ones, and taught counts
    // on until sixteen wanted rows have been visited in total.
    TFieldLines lines;
    int taught = 0;
    for (const TBoqTable& t : WalkedTables()) {
        TDataList* list = database->List(t.table);
        if (!list)
            continue;
        const QString module = QString::fromUtf16(t.module);
        const QString message =
            QStringLiteral("正在") + Rule().Description + QStringLiteral("[") + module + QStringLiteral("]...");
        try {
            walked_ = list;
            walkedKinds_ = &round_->Kinds(*list);
            const int count = list->Count();
            // The flags steer only the fetching ahead and the count of teaching rows. Visit is
            // called for unflagged rows too, so a wrong answer from Reads costs time but hides no
            // row from the check.
            std::vector<char> wanted(walkedKinds_->size());
            for (std::size_t i = 0; i < wanted.size(); ++i)
                wanted[i] = Reads((*walkedKinds_)[i]);
            lines.rowType = &list->Type();
            // The scope ends with each table, also when an exception leaves it, so CheckField does
            // not go on noting fields into lines after this method is gone.
            TFieldLinesScope learn(lines);
            if (taught >= kTeachingRows)
                learn.Stop();
            const TRowPrefetch prefetch(*list, ReadsFeeLines(), wanted, lines);
            constexpr int kAhead = 6;
            // Row 20, if wanted, gets stage 1 while row 8 is visited and stage 0 while row 14 is.
            // Stage 1 comes first, so it can prepare what stage 0 needs. The test against count
            // must precede the access to wanted.
            const auto fetchAhead = [&](int row, int stage) {
                if (row < count && wanted[static_cast<std::size_t>(row)])
                    FetchAhead(row, stage);
            };
            // index_ is a member because NextRow and NextKind work out the following row from it
            // while Visit runs.
            for (index_ = 0; index_ < count; ++index_) {
                prefetch.Ahead(index_);
                fetchAhead(index_ + 2 * kAhead, 1);
                fetchAhead(index_ + kAhead, 0);
                // The last index is passed as the count, so the final row reports index equal to
                // count.
                Progress(index_, count - 1, message);
                TDataItem& row = *list->Items(index_);
                Visit(module, row, (*walkedKinds_)[static_cast<std::size_t>(index_)]);
                // Only wanted rows count as teaching, since the others may not read the fields
                // that matter. The increment stands last in the chain and so runs only for them.
                if (taught < kTeachingRows && wanted[static_cast<std::size_t>(index_)] && ++taught == kTeachingRows)
                    learn.Stop();
            }
            // Runs while walked_ is still set. index_ equals the row count by now, so NextRow
            // gives null and NextKind an empty label.
            TableDone(module);
            walked_ = nullptr;
            walkedKinds_ = nullptr;
        } catch (const std::exception&) {
            throw CheckError(module);
        }
    }
}

// Null at the last row and outside a walk, so a caller must test the result.
TDataItem* TBoqCheck::NextRow() const {
    if (!walked_ || index_ + 1 >= walked_->Count())
        return nullptr;
    return walked_->Items(index_ + 1);
}

// Returns a reference to a static empty string when no row follows. An existing row can have an
// empty label as well, the case TFBFXLXKZ looks for, so NextRow is the way to tell whether there
// is a next row.
const QString& TBoqCheck::NextKind() const {
    static const QString none;
    if (!walkedKinds_ || static_cast<std::size_t>(index_) + 1 >= walkedKinds_->size())
        return none;
    return (*walkedKinds_)[static_cast<std::size_t>(index_) + 1];
}

// Kind is tested first, which spares the field reads for rows the rule does not concern. value
// stays empty when Finds reports something missing, and the calculated value of these findings is
// always empty.
void TBoqRowCheck::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (!Takes(kind))
        return;
    QString value;
    if (Finds(row, value))
        AddResult(module, &row, value, QString());
}

// Visits every row, since this table's checks do not select by kind. Unlike TBoqCheck::Check it
// reports no progress and lets exceptions pass as they are.
void TZyclRowCheck::Check(TRVDataBase* database, const ProgressCallback& progress) {
    TCheckBase::Check(database, progress);
    if (!database)
        return;
    TDataList* list = database->List(TableId::ZYCL);
    if (!list)
        return;
    for (int i = 0; i < list->Count(); ++i) {
        TDataItem& row = *list->Items(i);
        QString value;
        if (Finds(row, value))
            AddResult(QStringLiteral("ZYCL"), &row, value, QString());
    }
}

// Single-row checks of the BOQ tables.

bool TFBFXFBMCKZ::Takes(const QString& kind) const {
    return KindIs(kind, u"部");
}
bool TFBFXFBMCKZ::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "项目名称");
}

bool TFBFXQDBMCD::Takes(const QString& kind) const {
    return IsItem(kind);
}
bool TFBFXQDBMCD::Finds(const TDataItem& row, QString& value) const {
    const QString code = CheckText(row, "项目编码");
    // Length and content must both fit. An empty code fails on its length, so it is reported here
    // as well as by TFBFXQDBMKZ.
    if (code.size() == 12 && DecimalNumber(code))
        return false;
    value = code;
    return true;
}

bool TFBFXQDBMKZ::Takes(const QString& kind) const {
    return IsItem(kind);
}
bool TFBFXQDBMKZ::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "项目编码");
}

bool TFBFXQDMCKZ::Takes(const QString& kind) const {
    return IsItemOrFee(kind);
}
bool TFBFXQDMCKZ::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "项目名称");
}

bool TFBFXQDGCLISNULL::Takes(const QString& kind) const {
    return IsItem(kind);
}
// A row passes only with a 数量 other than zero and a 计算公式 that DecimalNumber reads as a number
// other than zero. A formula it cannot read is a finding too. value is left empty in all cases.
bool TFBFXQDGCLISNULL::Finds(const TDataItem& row, QString&) const {
    if (CheckNumber(row, "数量") == 0)
        return true;
    const auto formula = DecimalNumber(CheckText(row, "计算公式"));
    return !formula || *formula == 0;
}

bool TFBFXQDGCLFZ::Takes(const QString& kind) const {
    return IsItem(kind);
}
bool TFBFXQDGCLFZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "数量", value, Negative);
}

bool TFBFXQDJLDWISNULL::Takes(const QString& kind) const {
    return IsItem(kind);
}
bool TFBFXQDJLDWISNULL::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "单位");
}

// Norm fee lines carry no code or unit of their own in a bid: only the tendering role asks for them.
bool TFBFXDEBMKZ::Takes(const QString& kind) const {
    return KindIs(kind, u"定") || (IsTender() && KindIs(kind, u"定费"));
}
bool TFBFXDEBMKZ::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "项目编码");
}

bool TFBFXDEMCKZ::Takes(const QString& kind) const {
    return IsNorm(kind);
}
bool TFBFXDEMCKZ::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "项目名称");
}

bool TFBFXDEDWKZ::Takes(const QString& kind) const {
    return KindIs(kind, u"定") || (IsTender() && KindIs(kind, u"定费"));
}
bool TFBFXDEDWKZ::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "单位");
}

bool TFBFXDEJADJFZ::Takes(const QString& kind) const {
    return IsNorm(kind);
}
bool TFBFXDEJADJFZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "建安单价", value, Negative);
}

bool TFBFXDESBFFZ::Takes(const QString& kind) const {
    return IsNorm(kind);
}
bool TFBFXDESBFFZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "设备费单价", value, Negative);
}

bool TFBFXDEXSKZ::Takes(const QString& kind) const {
    return IsNorm(kind);
}
bool TFBFXDEXSKZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "系数", value, Zero);
}

bool TFBFXDEXSFZ::Takes(const QString& kind) const {
    return IsNorm(kind);
}
bool TFBFXDEXSFZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "系数", value, Negative);
}

bool TFBFXDEGCLKZ::Takes(const QString& kind) const {
    return IsNorm(kind);
}
bool TFBFXDEGCLKZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "数量", value, Zero);
}

bool TFBFXDEGCLFZ::Takes(const QString& kind) const {
    return IsNorm(kind);
}
bool TFBFXDEGCLFZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "数量", value, Negative);
}

namespace {
// Neither unit price is positive; Value is the construction unit price.
bool NoPositivePrice(const TDataItem& row, QString& value) {
    const double construction = CheckNumber(row, "建安单价");
    // One positive price is enough to pass: 0 and 120 give no finding, 0 and -5 give one with the
    // value 0. The negated form also lets NaN pass, because its comparison is false.
    if (!(construction <= 0 && CheckNumber(row, "设备费单价") <= 0))
        return false;
    value = FloatText(construction);
    return true;
}
} // namespace

bool TFBFXQDJADJFZ::Takes(const QString& kind) const {
    return IsItemOrFee(kind) || KindIs(kind, u"暂");
}
bool TFBFXQDJADJFZ::Finds(const TDataItem& row, QString& value) const {
    return NoPositivePrice(row, value);
}

bool TFBFXQDSBFFZ::Takes(const QString& kind) const {
    return IsItemOrFee(kind);
}
bool TFBFXQDSBFFZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "设备费单价", value, Negative);
}

// Picks rows whose 类别 has no label. That alone is the finding, so Finds has nothing to test and
// only supplies the stored text to show.
bool TFBFXLXKZ::Takes(const QString& kind) const {
    return kind.isEmpty();
}
bool TFBFXLXKZ::Finds(const TDataItem& row, QString& value) const {
    value = CheckText(row, "类别");
    return true;
}

bool TFBFXDEJASBDJFZ::Takes(const QString& kind) const {
    return IsNorm(kind);
}
bool TFBFXDEJASBDJFZ::Finds(const TDataItem& row, QString& value) const {
    return NoPositivePrice(row, value);
}

bool TFBFXQDGCLKZ::Takes(const QString& kind) const {
    return IsItemOrFee(kind) || KindIs(kind, u"暂");
}
bool TFBFXQDGCLKZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "数量", value, NotPositive);
}

// TFBFXQDGCLKZ takes three kinds at once; this check and the _FY and _ZG ones below take one kind
// each with the same test. A rule set that runs the joint check beside them records the same row
// more than once.
bool TFBFXQDGCLKZ_QF::Takes(const QString& kind) const {
    return KindIs(kind, u"清");
}
bool TFBFXQDGCLKZ_QF::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "数量", value, NotPositive);
}

bool TFBFXQDGCLKZ_FY::Takes(const QString& kind) const {
    return KindIs(kind, u"清费");
}
bool TFBFXQDGCLKZ_FY::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "数量", value, NotPositive);
}

bool TFBFXQDGCLKZ_ZG::Takes(const QString& kind) const {
    return KindIs(kind, u"暂");
}
bool TFBFXQDGCLKZ_ZG::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "数量", value, NotPositive);
}

bool TFBFXQDJLDWISNULL_FY::Takes(const QString& kind) const {
    return KindIs(kind, u"清费");
}
bool TFBFXQDJLDWISNULL_FY::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "单位");
}

// Selects the same rows with the same test as TFBFXQDJLDWISNULL; the _FY and _ZG variants differ
// from it only in the kind they take.
bool TFBFXQDJLDWISNULL_QF::Takes(const QString& kind) const {
    return KindIs(kind, u"清");
}
bool TFBFXQDJLDWISNULL_QF::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "单位");
}

bool TFBFXQDJLDWISNULL_ZG::Takes(const QString& kind) const {
    return KindIs(kind, u"暂");
}
bool TFBFXQDJLDWISNULL_ZG::Finds(const TDataItem& row, QString&) const {
    return IsEmptyText(row, "单位");
}

// The main-material table.

bool TRCJZYCLSLFZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "数量", value, Negative);
}
bool TRCJZYCLSLKZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "数量", value, Zero);
}
bool TRCJZYCLDJKZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "单价", value, Zero);
}
bool TRCJZYCLDJFZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "单价", value, Negative);
}
bool TRCJZYCLCLDJXYXJ::Finds(const TDataItem& row, QString& value) const {
    const double price = CheckNumber(row, "单价");
    const double limit = CheckNumber(row, "限价");
    // Equal prices are no finding. A price of 8.5 under a limit of 10 is reported as "8.5 < 10".
    if (!(price < limit))
        return false;
    value = FloatText(price) + QStringLiteral(" < ") + FloatText(limit);
    return true;
}
bool TRCJZYCLCLXJFZ::Finds(const TDataItem& row, QString& value) const {
    return NumberFinding(row, "限价", value, Negative);
}

// Repeats.

bool TBoqRepeatCheck::Seen(const QString& searched, const QString& stored, TDataItem& row, TDataItem*& first) {
    const auto it = seen_.constFind(searched.toCaseFolded());
    if (it != seen_.constEnd()) {
        first = it.value();
        return true;
    }
    const QString key = stored.toCaseFolded();
    // searched and stored may differ in their blanks, so the search can miss although the stored
    // key is present. Inserting then would replace the first row by a later one.
    if (!seen_.contains(key))
        seen_.insert(key, &row);
    return false;
}

void TFBFXFBMCCF::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (!KindIs(kind, u"部"))
        return;
    const QString name = CheckText(row, "项目名称");
    // Names are compared without surrounding blanks, while the finding shows the text as stored.
    const QString key = TrimBlanks(name).toString();
    TDataItem* first = nullptr;
    if (!Seen(key, key, row, first))
        return;
    // The first row is recorded again with every repeat: equal names in rows 1, 4 and 9 lead to
    // findings for 1, 4, 1 and 9.
    AddResult(module, first, name, QString());
    AddResult(module, &row, name, QString());
}

void TFBFXQDBMCF::Visit(const QString& module, TDataItem& row, const QString& kind) {
    if (!KindIs(kind, u"清"))
        return;
    const QString code = CheckText(row, "项目编码");
    TDataItem* first = nullptr;
    // Seen runs before the test for an empty code, so a blank code is remembered as well, but the
    // second condition keeps it from being reported as a repeat.
    if (!Seen(code, TrimBlanks(code).toString(), row, first) || TrimBlanks(code).isEmpty())
        return;
    AddResult(module, first, code, QString());
    AddResult(module, &row, code, QString());
}

// Ties each code to its class. The code is the class name without the leading T, except for
// TGCHZLSGCBJ, which is registered as Expression22. The codes are plain strings that the compiler
// cannot check, so renaming a class must leave its code alone.
void RegisterCatalogueChecks(TCheckFactory& f) {
    f.RegisterCheck<TJBXXTBZZJ>(QStringLiteral("JBXXTBZZJ"));
    f.RegisterCheck<TFBFXFBMCCF>(QStringLiteral("FBFXFBMCCF"));
    f.RegisterCheck<TFBFXFBMCKZ>(QStringLiteral("FBFXFBMCKZ"));
    f.RegisterCheck<TFBFXQDBMCD>(QStringLiteral("FBFXQDBMCD"));
    f.RegisterCheck<TFBFXQDBMKZ>(QStringLiteral("FBFXQDBMKZ"));
    f.RegisterCheck<TFBFXQDBMCF>(QStringLiteral("FBFXQDBMCF"));
    f.RegisterCheck<TFBFXQDMCKZ>(QStringLiteral("FBFXQDMCKZ"));
    f.RegisterCheck<TFBFXQDGCLISNULL>(QStringLiteral("FBFXQDGCLISNULL"));
    f.RegisterCheck<TFBFXQDGCLFZ>(QStringLiteral("FBFXQDGCLFZ"));
    f.RegisterCheck<TFBFXQDJLDWISNULL>(QStringLiteral("FBFXQDJLDWISNULL"));
    f.RegisterCheck<TFBFXDEBMKZ>(QStringLiteral("FBFXDEBMKZ"));
    f.RegisterCheck<TFBFXDEMCKZ>(QStringLiteral("FBFXDEMCKZ"));
    f.RegisterCheck<TFBFXDEDWKZ>(QStringLiteral("FBFXDEDWKZ"));
    f.RegisterCheck<TFBFXDEJADJFZ>(QStringLiteral("FBFXDEJADJFZ"));
    f.RegisterCheck<TFBFXDESBFFZ>(QStringLiteral("FBFXDESBFFZ"));
    f.RegisterCheck<TFBFXDEXSKZ>(QStringLiteral("FBFXDEXSKZ"));
    f.RegisterCheck<TFBFXDEXSFZ>(QStringLiteral("FBFXDEXSFZ"));
    f.RegisterCheck<TFBFXDEGCLKZ>(QStringLiteral("FBFXDEGCLKZ"));
    f.RegisterCheck<TFBFXDEGCLFZ>(QStringLiteral("FBFXDEGCLFZ"));
    f.RegisterCheck<TFBFXQDJADJFZ>(QStringLiteral("FBFXQDJADJFZ"));
    f.RegisterCheck<TFBFXQDSBFFZ>(QStringLiteral("FBFXQDSBFFZ"));
    f.RegisterCheck<TRCJZYCLSLFZ>(QStringLiteral("RCJZYCLSLFZ"));
    f.RegisterCheck<TRCJZYCLSLKZ>(QStringLiteral("RCJZYCLSLKZ"));
    f.RegisterCheck<TRCJZYCLDJKZ>(QStringLiteral("RCJZYCLDJKZ"));
    f.RegisterCheck<TRCJZYCLDJFZ>(QStringLiteral("RCJZYCLDJFZ"));
    f.RegisterCheck<TRCJZYCLCLDJXYXJ>(QStringLiteral("RCJZYCLCLDJXYXJ"));
    f.RegisterCheck<TRCJZYCLCLXJFZ>(QStringLiteral("RCJZYCLCLXJFZ"));
    f.RegisterCheck<TFBSBFHJ>(QStringLiteral("FBSBFHJ"));
    f.RegisterCheck<TFBJAFHJ>(QStringLiteral("FBJAFHJ"));
    f.RegisterCheck<TFBSBFControl>(QStringLiteral("FBSBFControl"));
    f.RegisterCheck<TFBJAFControl>(QStringLiteral("FBJAFControl"));
    f.RegisterCheck<TFBFBSBFHJ>(QStringLiteral("FBFBSBFHJ"));
    f.RegisterCheck<TFBFBJAFHJ>(QStringLiteral("FBFBJAFHJ"));
    f.RegisterCheck<TGCHZHJ>(QStringLiteral("GCHZHJ"));
    f.RegisterCheck<TQTXMHJ>(QStringLiteral("QTXMHJ"));
    f.RegisterCheck<TLXXMHJ>(QStringLiteral("LXXMHJ"));
    f.RegisterCheck<TQDSBFHJ>(QStringLiteral("QDSBFHJ"));
    f.RegisterCheck<TQDJAFHJ>(QStringLiteral("QDJAFHJ"));
    f.RegisterCheck<TQDSBF>(QStringLiteral("QDSBF"));
    f.RegisterCheck<TQDJAF>(QStringLiteral("QDJAF"));
    f.RegisterCheck<TDESBFHJ>(QStringLiteral("DESBFHJ"));
    f.RegisterCheck<TDEJAFHJ>(QStringLiteral("DEJAFHJ"));
    f.RegisterCheck<TDESBF>(QStringLiteral("DESBF"));
    f.RegisterCheck<TDEJAF>(QStringLiteral("DEJAF"));
    f.RegisterCheck<TDEDJYH>(QStringLiteral("DEDJYH"));
    f.RegisterCheck<TDESJ>(QStringLiteral("DESJ"));
    f.RegisterCheck<TDELR>(QStringLiteral("DELR"));
    f.RegisterCheck<TDEGLF>(QStringLiteral("DEGLF"));
    f.RegisterCheck<TDECSF>(QStringLiteral("DECSF"));
    f.RegisterCheck<TDEQFXYFJC>(QStringLiteral("DEQFXYFJC"));
    f.RegisterCheck<TGCHZLSGCBJ>(QStringLiteral("Expression22"));
    f.RegisterCheck<TFBFXQDSXX>(QStringLiteral("FBFXQDSXX"));
    f.RegisterCheck<TFBFXLXKZ>(QStringLiteral("FBFXLXKZ"));
    f.RegisterCheck<TFBFXQDSXX2>(QStringLiteral("FBFXQDSXX2"));
    f.RegisterCheck<TFBFXDEJASBDJFZ>(QStringLiteral("FBFXDEJASBDJFZ"));
    f.RegisterCheck<TFBFXQDGCLKZ>(QStringLiteral("FBFXQDGCLKZ"));
    f.RegisterCheck<TFBFXQDGCLKZ_QF>(QStringLiteral("FBFXQDGCLKZ_QF"));
    f.RegisterCheck<TFBFXQDGCLKZ_FY>(QStringLiteral("FBFXQDGCLKZ_FY"));
    f.RegisterCheck<TFBFXQDGCLKZ_ZG>(QStringLiteral("FBFXQDGCLKZ_ZG"));
    f.RegisterCheck<TFBFXQDJLDWISNULL>(QStringLiteral("FBFXQDJLDWISNULL"));
    f.RegisterCheck<TFBFXQDJLDWISNULL_FY>(QStringLiteral("FBFXQDJLDWISNULL_FY"));
    f.RegisterCheck<TFBFXQDJLDWISNULL_QF>(QStringLiteral("FBFXQDJLDWISNULL_QF"));
    f.RegisterCheck<TFBFXQDJLDWISNULL_ZG>(QStringLiteral("FBFXQDJLDWISNULL_ZG"));
}

} // namespace ruvo
