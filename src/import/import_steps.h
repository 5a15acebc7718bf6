#pragma once
// The two halves of every table step of an import: a preparation that clears or resets the project
// table, and an assignment that copies the staging rows in. Each table has its own pair.

#include "import_context.h"
#include "rv_database.h"
#include "tables.h"

#include <optional>
#include <span>

namespace ruvo {

struct TColumnPair;
class TStagingRow;

using TStagingGetter = int (I_Exterior::*)(int parent, TDataSet* ds);

// --- Preparations ------------------------------------------------------------------------------------

class TPerpare {
public:
    explicit TPerpare(const TImportContext& ctx) : ctx_(ctx) {}
    virtual ~TPerpare() = default;
    virtual void Prepare(TDataList& table, bool isTender) = 0;

protected:
    const TImportContext& ctx_;
};

// Tables that every import rebuilds from nothing.
class TEmptyingPerpare : public TPerpare {
public:
    using TPerpare::TPerpare;
    void Prepare(TDataList& table, bool isTender) override;
};

// Tables that the tender defines: emptied in the tendering role, reset in the bidding role.
class TResettingPerpare : public TPerpare {
public:
    using TPerpare::TPerpare;
    void Prepare(TDataList& table, bool isTender) override;

protected:
    virtual void Reset(TDataList& table) = 0;
};

class TJBXXPerpare : public TPerpare {
public:
    using TPerpare::TPerpare;
    void Prepare(TDataList& table, bool isTender) override;
};

class TFBFXPerpare : public TPerpare {
public:
    using TPerpare::TPerpare;
    void Prepare(TDataList& table, bool isTender) override;
};

class TQTXMPerpare : public TResettingPerpare {
public:
    using TResettingPerpare::TResettingPerpare;

protected:
    void Reset(TDataList& table) override;
};

class TLXXMPerpare : public TEmptyingPerpare {
public:
    using TEmptyingPerpare::TEmptyingPerpare;
};

class TGCHZPerpare : public TResettingPerpare {
public:
    using TResettingPerpare::TResettingPerpare;

protected:
    void Reset(TDataList& table) override;
};

class TZYCLPerpare : public TResettingPerpare {
public:
    using TResettingPerpare::TResettingPerpare;

protected:
    void Reset(TDataList& table) override;
};

class TJGCLPerpare : public TResettingPerpare {
public:
    using TResettingPerpare::TResettingPerpare;

protected:
    void Reset(TDataList& table) override;
};

class TJGJXPerpare : public TZYCLPerpare {
public:
    using TZYCLPerpare::TZYCLPerpare;
};

class TRGYSPerpare : public TResettingPerpare {
public:
    using TResettingPerpare::TResettingPerpare;

protected:
    void Reset(TDataList& table) override;
};

#define RUVO_EMPTYING_PERPARE(Name)                                                                                    \
    class Name : public TEmptyingPerpare {                                                                             \
    public:                                                                                                            \
        using TEmptyingPerpare::TEmptyingPerpare;                                                                      \
    };
RUVO_EMPTYING_PERPARE(TPHBPerpare)
RUVO_EMPTYING_PERPARE(TPHBCLPerpare)
RUVO_EMPTYING_PERPARE(TJXTBPerpare)
RUVO_EMPTYING_PERPARE(TJXTBCLPerpare)
RUVO_EMPTYING_PERPARE(TFDJPerpare)
RUVO_EMPTYING_PERPARE(TSDJPerpare)
RUVO_EMPTYING_PERPARE(TDDJPerpare)
RUVO_EMPTYING_PERPARE(TSSLPerpare)
RUVO_EMPTYING_PERPARE(TSSLGXPerpare)
RUVO_EMPTYING_PERPARE(TRCJHZPerpare)
RUVO_EMPTYING_PERPARE(TFeePerpare)
#undef RUVO_EMPTYING_PERPARE

// --- Assignments -------------------------------------------------------------------------------------

class TAssgin {
public:
    explicit TAssgin(const TImportContext& ctx) : ctx_(ctx) {}
    virtual ~TAssgin() = default;
    virtual void AssignRows(TDataList& table, I_Exterior& ext) = 0;

protected:
    const TImportContext& ctx_;
};

class TJBXXAssgin : public TAssgin {
public:
    using TAssgin::TAssgin;
    void AssignRows(TDataList& table, I_Exterior& ext) override;
};

// The four BOQ tables; kind 0 civil works, 1 electromechanical, 2 metal structures, 3 measures.
class TFBFXAssgin : public TAssgin {
public:
    TFBFXAssgin(const TImportContext& ctx, int kind) : TAssgin(ctx), kind_(kind) {}
    void AssignRows(TDataList& table, I_Exterior& ext) override;

private:
    int kind_;
};

// The tree tables with levels: QTXM, LXXM and GCHZ.
class TLevelAssgin : public TAssgin {
public:
    using TAssgin::TAssgin;
    void AssignRows(TDataList& table, I_Exterior& ext) override;

protected:
    enum class Kind { QTXM, LXXM, GCHZ };
    virtual Kind TableKind() const = 0;
};

class TQTXMAssgin : public TLevelAssgin {
public:
    using TLevelAssgin::TLevelAssgin;

protected:
    Kind TableKind() const override { return Kind::QTXM; }
};

class TLXXMAssgin : public TLevelAssgin {
public:
    using TLevelAssgin::TLevelAssgin;

protected:
    Kind TableKind() const override { return Kind::LXXM; }
};

class TGCHZAssgin : public TLevelAssgin {
public:
    using TLevelAssgin::TLevelAssgin;

protected:
    Kind TableKind() const override { return Kind::GCHZ; }
};

// The material tables ZYCL, JGCL and JGJX.
class TMaterialAssgin : public TAssgin {
public:
    using TAssgin::TAssgin;
    void AssignRows(TDataList& table, I_Exterior& ext) override;

protected:
    enum class Kind { ZYCL, JGCL, JGJX };
    virtual Kind TableKind() const = 0;
};

class TZYCLAssgin : public TMaterialAssgin {
public:
    using TMaterialAssgin::TMaterialAssgin;

protected:
    Kind TableKind() const override { return Kind::ZYCL; }
};

class TJGCLAssgin : public TMaterialAssgin {
public:
    using TMaterialAssgin::TMaterialAssgin;

protected:
    Kind TableKind() const override { return Kind::JGCL; }
};

class TJGJXAssgin : public TMaterialAssgin {
public:
    using TMaterialAssgin::TMaterialAssgin;

protected:
    Kind TableKind() const override { return Kind::JGJX; }
};

// Price tables that the bidding role replaces: one new row per staging row.
class TPriceTableAssgin : public TAssgin {
public:
    void AssignRows(TDataList& table, I_Exterior& ext) override;

protected:
    TPriceTableAssgin(const TImportContext& ctx, const char* staging, TStagingGetter getter,
                      std::span<const TColumnPair> columns, const char* progress)
        : TAssgin(ctx), staging_(staging), getter_(getter), columns_(columns), progress_(progress) {}
    // Whether the staging row becomes a project row in this run.
    virtual bool Takes(const TStagingRow& row) const;
    // The lock level of the new row; nothing keeps the level of a new row.
    virtual std::optional<int> LockOf(const TStagingRow& row) const;
    // Whether the new row takes the staging UID as its GUID.
    virtual bool KeepsUid() const { return true; }

private:
    const char* staging_;
    TStagingGetter getter_;
    std::span<const TColumnPair> columns_;
    const char* progress_;
};

class TPHBAssgin : public TPriceTableAssgin {
public:
    explicit TPHBAssgin(const TImportContext& ctx);

protected:
    std::optional<int> LockOf(const TStagingRow&) const override { return 11; }
};

class TPHBCLAssgin : public TPriceTableAssgin {
public:
    explicit TPHBCLAssgin(const TImportContext& ctx);

protected:
    std::optional<int> LockOf(const TStagingRow&) const override { return std::nullopt; }
    bool KeepsUid() const override { return false; }
};

class TJXTBAssgin : public TPriceTableAssgin {
public:
    explicit TJXTBAssgin(const TImportContext& ctx);

protected:
    bool Takes(const TStagingRow& row) const override;
    std::optional<int> LockOf(const TStagingRow& row) const override;
};

class TJXTBCLAssgin : public TPriceTableAssgin {
public:
    explicit TJXTBCLAssgin(const TImportContext& ctx);

protected:
    std::optional<int> LockOf(const TStagingRow&) const override { return std::nullopt; }
    bool KeepsUid() const override { return false; }
};

class TFDJAssgin : public TPriceTableAssgin {
public:
    explicit TFDJAssgin(const TImportContext& ctx);
};
class TSDJAssgin : public TPriceTableAssgin {
public:
    explicit TSDJAssgin(const TImportContext& ctx);
};
class TDDJAssgin : public TPriceTableAssgin {
public:
    explicit TDDJAssgin(const TImportContext& ctx);
};
class TSSLAssgin : public TPriceTableAssgin {
public:
    explicit TSSLAssgin(const TImportContext& ctx);
};
class TSSLGXAssgin : public TPriceTableAssgin {
public:
    explicit TSSLGXAssgin(const TImportContext& ctx);
};
class TRCJHZAssgin : public TPriceTableAssgin {
public:
    explicit TRCJHZAssgin(const TImportContext& ctx);
};

class TFeeAssgin : public TPriceTableAssgin {
public:
    explicit TFeeAssgin(const TImportContext& ctx);

protected:
    bool Takes(const TStagingRow& row) const override;
};

class TRGYSAssgin : public TAssgin {
public:
    using TAssgin::TAssgin;
    void AssignRows(TDataList& table, I_Exterior& ext) override;
};

// Whether the file offers fee-rate rows at all. A file without them leaves the project's fee-rate
// settings as they are: emptying them would drop what the user typed without a word.
bool FeeRowsOffered(I_Exterior& ext);

// Whether the file offers summary rows at all. A file without them leaves the project's summary rows
// in place (emptied, the tender's forms would print no summary and the bid a price of 0); their
// amounts are then worked out from the tables.
bool SummaryRowsOffered(I_Exterior& ext);

// After a tender import: every BOQ section and root, the other items' parent rows and the project
// summary carry the sums of the amounts the import kept, so the tender agrees with itself.
void RollUpTenderTotals(TRVDataBase& db);

} // namespace ruvo
