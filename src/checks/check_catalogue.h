#pragma once
// The built-in checks that rule files name by key: the walk over the bill-of-quantities tables that
// they share, and the checks that test the content of single rows (completeness of codes, names and
// units, signs of quantities, prices and coefficients, code format, repeated names and codes, the
// main-material table ZYCL).

#include "check_base.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ruvo {

class TCheckFactory;

// A BOQ table of a single project with the module code its findings go under.
struct TBoqTable {
    TableId table;
    const char16_t* module;
};

// The four BOQ tables in the order the checks walk them: JZGC (JZBF), JDGC (JDBF), JSGC (JSBF),
// CSXM (LSBF).
const std::vector<TBoqTable>& BoqTables();

// The row kind of a BOQ row ("部", "暂", "清", "清费", "定", "定费", "根"), empty for any other 类别.
QString BoqRowKind(const TDataItem& row);

// Whether a row's kind (as BoqRowKind gives it) is the label; written out because every check asks it of
// every row.
inline bool KindIs(const QString& kind, std::u16string_view label) {
    return kind.size() == static_cast<qsizetype>(label.size()) &&
           std::equal(label.begin(), label.end(), kind.utf16());
}

// The fee build-up lines of the rows of a BOQ list by the hash of their trimmed names, in line order.
struct TFeeLineIndex {
    struct Entry {
        std::size_t hash;
        const TDataItem* line;
    };
    std::vector<std::size_t> first; // the entries of row i are [first[i], first[i + 1])
    std::vector<Entry> entries;

    static std::size_t Hash(QByteArrayView gbkName);
    // The first line of the row whose name hashes so: the line to look at, not yet the one named.
    const TDataItem* Candidate(int row, std::size_t hash) const;
    // The first line of the row named so (GBK, compared in its stored bytes trimmed of blanks and control
    // characters, which compare as their texts do); null when there is none.
    const TDataItem* Find(int row, QByteArrayView gbkName, std::size_t hash) const;
};

// What the checks of one round read of the BOQ lists, read once per list: the kinds of the rows and the
// names of their fee lines. Checks write numbers into the rows and never their 类别 or fee names, nor add
// or remove rows, so both stay what they were for the whole round; a check that takes a few kinds then
// never touches the memory of the other rows, and one that wants a fee line goes straight to it. A list
// whose length changed is read again.
class TRoundIndex {
public:
    const std::vector<QString>& Kinds(const TDataList& list);
    const TFeeLineIndex& FeeLines(const TDataList& list);
    void Clear() {
        kinds_.clear();
        feeLines_.clear();
    }

private:
    std::unordered_map<const TDataList*, std::vector<QString>> kinds_;
    std::unordered_map<const TDataList*, TFeeLineIndex> feeLines_;
};

// Base of the checks that walk the BOQ tables: table by table (absent ones skipped), row by row in
// stored order, with a progress call before each row. Anything raised while a table is walked
// becomes CheckError of that table's module.
class TBoqCheck : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    void Check(TRVDataBase* database, const ProgressCallback& progress) override;

protected:
    // The tables walked; the four BOQ tables unless a check looks at fewer.
    virtual std::vector<TBoqTable> WalkedTables() const { return BoqTables(); }
    // One row with its kind, under the module code of its table.
    virtual void Visit(const QString& module, TDataItem& row, const QString& kind) = 0;
    // Whether the check reads the rows of a kind beyond their kind; a hint for fetching memory ahead,
    // nothing more.
    virtual bool Reads(const QString& kind) const { return !kind.isNull(); }
    // True for the checks that read the fee build-up lines of the rows they visit.
    virtual bool ReadsFeeLines() const { return false; }
    // After the last row of a table (not called when the walk of the table failed).
    virtual void TableDone(const QString& module) { (void)module; }
    // Asks for the memory that the visit of row `row` reads beyond the row itself: called with stage 1
    // a few rows ahead and with stage 0 a few rows later. Nothing unless a check knows what it reads.
    virtual void FetchAhead(int row, int stage) const {
        (void)row;
        (void)stage;
    }
    // The walked list, the position of the visited row in it and what the round read of the list.
    const TDataList& WalkedList() const { return *walked_; }
    int RowIndex() const { return index_; }
    TRoundIndex& Round() const { return *round_; }
    // The row after the one being visited; null for the last row of the table.
    TDataItem* NextRow() const;
    // The kind of that row; empty for the last row of the table.
    const QString& NextKind() const;

private:
    TDataList* walked_ = nullptr;
    const std::vector<QString>* walkedKinds_ = nullptr;
    int index_ = 0;
    TRoundIndex ownRound_; // for a check made outside a run
    TRoundIndex* round_ = &ownRound_;
};

// A BOQ check that records one finding for each row of the kinds it takes where its condition holds.
class TBoqRowCheck : public TBoqCheck {
public:
    using TBoqCheck::TBoqCheck;

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
    bool Reads(const QString& kind) const override { return Takes(kind); }
    virtual bool Takes(const QString& kind) const = 0;
    // True when the row gives a finding; `value` is then its Value text.
    virtual bool Finds(const TDataItem& row, QString& value) const = 0;
};

// The checks over the main-material table ZYCL: every row, no progress calls, no error wrapping.
class TZyclRowCheck : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    void Check(TRVDataBase* database, const ProgressCallback& progress) override;

protected:
    virtual bool Finds(const TDataItem& row, QString& value) const = 0;
};

#define RUVO_BOQ_ROW_CHECK(Name)                                                                                       \
    class Name : public TBoqRowCheck {                                                                                 \
    public:                                                                                                            \
        using TBoqRowCheck::TBoqRowCheck;                                                                              \
                                                                                                                       \
    protected:                                                                                                         \
        bool Takes(const QString& kind) const override;                                                                \
        bool Finds(const TDataItem& row, QString& value) const override;                                               \
    };
#define RUVO_ZYCL_ROW_CHECK(Name)                                                                                      \
    class Name : public TZyclRowCheck {                                                                                \
    public:                                                                                                            \
        using TZyclRowCheck::TZyclRowCheck;                                                                            \
                                                                                                                       \
    protected:                                                                                                         \
        bool Finds(const TDataItem& row, QString& value) const override;                                               \
    };

RUVO_BOQ_ROW_CHECK(TFBFXFBMCKZ)          // section name empty
RUVO_BOQ_ROW_CHECK(TFBFXQDBMCD)          // item code not twelve characters reading as a number
RUVO_BOQ_ROW_CHECK(TFBFXQDBMKZ)          // item code empty
RUVO_BOQ_ROW_CHECK(TFBFXQDMCKZ)          // item or item fee line name empty
RUVO_BOQ_ROW_CHECK(TFBFXQDGCLISNULL)     // item quantity or its formula zero or not a number
RUVO_BOQ_ROW_CHECK(TFBFXQDGCLFZ)         // item quantity negative
RUVO_BOQ_ROW_CHECK(TFBFXQDJLDWISNULL)    // item unit empty
RUVO_BOQ_ROW_CHECK(TFBFXDEBMKZ)          // norm code empty
RUVO_BOQ_ROW_CHECK(TFBFXDEMCKZ)          // norm name empty
RUVO_BOQ_ROW_CHECK(TFBFXDEDWKZ)          // norm unit empty
RUVO_BOQ_ROW_CHECK(TFBFXDEJADJFZ)        // norm construction unit price negative
RUVO_BOQ_ROW_CHECK(TFBFXDESBFFZ)         // norm equipment unit price negative
RUVO_BOQ_ROW_CHECK(TFBFXDEXSKZ)          // norm coefficient zero
RUVO_BOQ_ROW_CHECK(TFBFXDEXSFZ)          // norm coefficient negative
RUVO_BOQ_ROW_CHECK(TFBFXDEGCLKZ)         // norm quantity zero
RUVO_BOQ_ROW_CHECK(TFBFXDEGCLFZ)         // norm quantity negative
RUVO_BOQ_ROW_CHECK(TFBFXQDJADJFZ)        // item without a positive unit price
RUVO_BOQ_ROW_CHECK(TFBFXQDSBFFZ)         // item equipment unit price negative
RUVO_BOQ_ROW_CHECK(TFBFXLXKZ)            // row kind unknown
RUVO_BOQ_ROW_CHECK(TFBFXDEJASBDJFZ)      // norm without a positive unit price
RUVO_BOQ_ROW_CHECK(TFBFXQDGCLKZ)         // quantity not positive: items, item fee lines, provisional sums
RUVO_BOQ_ROW_CHECK(TFBFXQDGCLKZ_QF)      // the same for items
RUVO_BOQ_ROW_CHECK(TFBFXQDGCLKZ_FY)      // the same for item fee lines
RUVO_BOQ_ROW_CHECK(TFBFXQDGCLKZ_ZG)      // the same for provisional sums
RUVO_BOQ_ROW_CHECK(TFBFXQDJLDWISNULL_FY) // unit empty: item fee lines
RUVO_BOQ_ROW_CHECK(TFBFXQDJLDWISNULL_QF) // unit empty: items
RUVO_BOQ_ROW_CHECK(TFBFXQDJLDWISNULL_ZG) // unit empty: provisional sums

RUVO_ZYCL_ROW_CHECK(TRCJZYCLSLFZ)     // quantity negative
RUVO_ZYCL_ROW_CHECK(TRCJZYCLSLKZ)     // quantity zero
RUVO_ZYCL_ROW_CHECK(TRCJZYCLDJKZ)     // unit price zero
RUVO_ZYCL_ROW_CHECK(TRCJZYCLDJFZ)     // unit price negative
RUVO_ZYCL_ROW_CHECK(TRCJZYCLCLDJXYXJ) // unit price below the price limit
RUVO_ZYCL_ROW_CHECK(TRCJZYCLCLXJFZ)   // price limit negative

#undef RUVO_BOQ_ROW_CHECK
#undef RUVO_ZYCL_ROW_CHECK

// Repeated names or codes: the first row of a key is remembered across the four tables of the run;
// every later row with that key gives two findings under the current table's module, one for the
// first row and one for the current row.
class TBoqRepeatCheck : public TBoqCheck {
public:
    using TBoqCheck::TBoqCheck;

protected:
    // Looks `searched` up among the keys seen (letter case ignored); on a miss remembers `stored` with
    // the row. True when it was seen; `first` is then the row seen first.
    bool Seen(const QString& searched, const QString& stored, TDataItem& row, TDataItem*& first);

private:
    QHash<QString, TDataItem*> seen_; // case-folded key → first row
};

// Section names (部) that repeat, trimmed.
class TFBFXFBMCCF : public TBoqRepeatCheck {
public:
    using TBoqRepeatCheck::TBoqRepeatCheck;

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
};

// Item codes (清) that repeat; empty codes are never reported.
class TFBFXQDBMCF : public TBoqRepeatCheck {
public:
    using TBoqRepeatCheck::TBoqRepeatCheck;

protected:
    void Visit(const QString& module, TDataItem& row, const QString& kind) override;
};

// Registers the built-in catalogue's keys in their order.
void RegisterCatalogueChecks(TCheckFactory& factory);

} // namespace ruvo
