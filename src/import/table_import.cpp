/*
 * Copies the staged data into the project tables as one all-or-nothing run. Run saves an image of
 * each table and a copy of the attributes, lets RunSteps work directly on the live tables, and
 * puts both back if anything throws. Each step prepares one table and then assigns its rows from
 * the I_Exterior. Totals are worked out after the last step, since they build on the imported
 * rows.
 */
#include "table_import.h"

#include "bid_total.h"
#include "error.h"
#include "import_steps.h"

#include <memory>
#include <vector>

namespace ruvo {
namespace {

// The stored image of one table, taken before the run and put back when it fails.
struct TableImage {
    TDataList* list;
    // Filled by SaveToStream and handed back to LoadFromStream with the bytes; the two belong
    // together.
    TDirEntry entry;
    QByteArray bytes;
};

std::vector<TableImage> TakeImages(TRVDataBase& db) {
    std::vector<TableImage> images;
    for (const TableDef& t : Tables()) {
        TDataList* list = db.List(t.id);
        // A table that the database has no list for gets no image, so there is nothing to restore
        // for it.
        if (!list)
            continue;
        TableImage image{list, {}, {}};
        ByteArraySink sink(image.bytes);
        list->SaveToStream(image.entry, sink);
        images.push_back(std::move(image));
    }
    return images;
}

void RestoreImages(const std::vector<TableImage>& images) {
    for (const TableImage& image : images) {
        // Emptied first, so that rows added by the failed run do not stay beside the saved ones.
        image.list->Clear();
        ByteReader in(reinterpret_cast<const std::uint8_t*>(image.bytes.constData()), image.bytes.size());
        image.list->LoadFromStream(image.entry, in);
    }
}

} // namespace

TImport::TImport(TRVDataBase& db, I_Exterior* exterior, TImportContext context)
    : db_(db), exterior_(exterior), ctx_(std::move(context)) {
    // Checked before AddRef. A constructor that throws gets no destructor call, so a reference
    // taken earlier would never be released.
    if (!exterior_)
        throw Error(QStringLiteral("没有可导入的接口数据"));
    exterior_->AddRef();
}

TImport::~TImport() {
    exterior_->Release();
}

void TImport::Run() {
    // Taken outside the try block: an error while saving the images goes straight to the caller,
    // and no table has been changed by then.
    const std::vector<TableImage> images = TakeImages(db_);
    // A copy by value, because the steps may write through the pointer in the context.
    const TPrjAttri attrs = ctx_.attrs ? *ctx_.attrs : TPrjAttri{};
    try {
        RunSteps();
    } catch (...) {
        RestoreImages(images);
        if (ctx_.attrs)
            *ctx_.attrs = attrs;
        // Rethrows the same exception object, so ImportFile can still tell a rejection from other
        // errors.
        throw;
    }
}

void TImport::RunSteps() {
    I_Exterior& ext = *exterior_;
    const bool tender = ctx_.isTender;
    // Runs one table's step; the two helpers live only as long as the step. Unlike TakeImages, it
    // treats a missing table as an error, which makes Run undo the steps already done.
    auto step = [&](TableId id, std::unique_ptr<TPerpare> prepare, std::unique_ptr<TAssgin> assign, bool prepareRole) {
        TDataList* list = db_.List(id);
        if (!list)
            throw Error(QStringLiteral("工程中没有表 %1").arg(Table(id).Code()));
        prepare->Prepare(*list, prepareRole);
        assign->AssignRows(*list, ext);
    };
    const TImportContext& c = ctx_;
    step(TableId::JBXX, std::make_unique<TJBXXPerpare>(c), std::make_unique<TJBXXAssgin>(c), tender);
    const TableId boq[] = {TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM};
    // The index tells the shared assign class which of the four tables it fills: 0 is JZGC and 3
    // is CSXM. The order of the array is therefore part of the contract.
    for (int kind = 0; kind < 4; ++kind)
        step(boq[kind], std::make_unique<TFBFXPerpare>(c), std::make_unique<TFBFXAssgin>(c, kind), tender);
    step(TableId::QTXM, std::make_unique<TQTXMPerpare>(c), std::make_unique<TQTXMAssgin>(c), tender);
    step(TableId::LXXM, std::make_unique<TLXXMPerpare>(c), std::make_unique<TLXXMAssgin>(c), tender);
    // Asked once and kept, because the end of the run depends on the same answer. When no rows are
    // offered, the table is neither prepared nor assigned.
    const bool summaryOffered = SummaryRowsOffered(ext);
    if (summaryOffered)
        step(TableId::GCHZ, std::make_unique<TGCHZPerpare>(c), std::make_unique<TGCHZAssgin>(c), tender);
    step(TableId::ZYCL, std::make_unique<TZYCLPerpare>(c), std::make_unique<TZYCLAssgin>(c), tender);
    step(TableId::CJHZ, std::make_unique<TRCJHZPerpare>(c), std::make_unique<TRCJHZAssgin>(c), tender);
    step(TableId::JGCL, std::make_unique<TJGCLPerpare>(c), std::make_unique<TJGCLAssgin>(c), tender);
    step(TableId::JGJX, std::make_unique<TJGJXPerpare>(c), std::make_unique<TJGJXAssgin>(c), tender);
    step(TableId::PHB, std::make_unique<TPHBPerpare>(c), std::make_unique<TPHBAssgin>(c), tender);
    // PHBCL, JXTBCL and FLSZ are prepared with true whatever the kind of import; the other steps
    // pass the tender flag.
    step(TableId::PHBCL, std::make_unique<TPHBCLPerpare>(c), std::make_unique<TPHBCLAssgin>(c), true);
    step(TableId::JXTB, std::make_unique<TJXTBPerpare>(c), std::make_unique<TJXTBAssgin>(c), tender);
    step(TableId::JXTBCL, std::make_unique<TJXTBCLPerpare>(c), std::make_unique<TJXTBCLAssgin>(c), true);
    step(TableId::FDJ, std::make_unique<TFDJPerpare>(c), std::make_unique<TFDJAssgin>(c), tender);
    step(TableId::SDJ, std::make_unique<TSDJPerpare>(c), std::make_unique<TSDJAssgin>(c), tender);
    step(TableId::DDJ, std::make_unique<TDDJPerpare>(c), std::make_unique<TDDJAssgin>(c), tender);
    step(TableId::SSL, std::make_unique<TSSLPerpare>(c), std::make_unique<TSSLAssgin>(c), tender);
    step(TableId::SSLGX, std::make_unique<TSSLGXPerpare>(c), std::make_unique<TSSLGXAssgin>(c), tender);
    if (FeeRowsOffered(ext))
        step(TableId::FLSZ, std::make_unique<TFeePerpare>(c), std::make_unique<TFeeAssgin>(c), true);
    step(TableId::RGYS, std::make_unique<TRGYSPerpare>(c), std::make_unique<TRGYSAssgin>(c), tender);
    // A tender gets its totals rolled up even when summary rows were imported. Otherwise the
    // summary lines are updated only if none were offered, so imported ones stay as they came.
    if (tender)
        RollUpTenderTotals(db_);
    else if (!summaryOffered)
        UpdateSummaryLines(db_);
}

} // namespace ruvo
