#include "fbfx_data_control.h"

#include "tzm_record.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace ruvo {

TFBFXDataControl::TFBFXDataControl(const QString& gridName, const TGridEnvironment* env, TDataControl* dehl,
                                   TDataControl* deqf, QObject* parent)
    : TDataControl(TBindingKind::BOQ, gridName, env, parent), dehl_(dehl), deqf_(deqf) {
    // The sub-grids must let go of a holder before its grid row goes away.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ShowSubTables(-1); });
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ShowSubTables(-1); });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this] { ShowSubTables(FocusedRow()); });
    // An edit in a sub-grid goes at once into the focused row's holder.
    for (TDataControl* sub : {dehl_, deqf_})
        if (sub)
            connect(sub, &TDataControl::gridEdited, sub, [sub] { sub->GridToList(); });
}

void TFBFXDataControl::Attach(QTableView* grid) {
    TDataControl::Attach(grid);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowSubTables(current.isValid() ? current.row() : -1); });
}

TZMRecord& TFBFXDataControl::Holder(int row) {
    Row& r = rows_.at(static_cast<std::size_t>(row));
    if (!r.zm) {
        r.zm = std::make_unique<TZMRecord>();
        // A row read from the list starts with copies of its sub-tables; a new row with none.
        if (list_ && r.source >= 0 && r.source < list_->Count())
            if (auto* src = dynamic_cast<TFBFXDataItem*>(list_->Items(r.source))) {
                r.zm->DEHL().Assign(src->DEHLList());
                r.zm->DEQF().Assign(src->DEQFList());
            }
    }
    return *r.zm;
}

void TFBFXDataControl::ShowSubTables(int row) {
    TZMRecord* zm = row >= 0 && row < rowCount() ? &Holder(row) : nullptr;
    if (dehl_) {
        dehl_->SetList(zm ? &zm->DEHL() : nullptr);
        dehl_->ListToGrid();
    }
    if (deqf_) {
        deqf_->SetList(zm ? &zm->DEQF() : nullptr);
        deqf_->ListToGrid();
    }
}

void TFBFXDataControl::ListToGrid() {
    TDataControl::ListToGrid();
    ShowSubTables(FocusedRow());
}

void TFBFXDataControl::GridToList() {
    for (TDataControl* sub : {dehl_, deqf_})
        if (sub && sub->List())
            sub->GridToList();
    TDataControl::GridToList();
}

void TFBFXDataControl::FillSubTables(Row& row, TDataItem& target) {
    auto* item = dynamic_cast<TFBFXDataItem*>(&target);
    if (!item)
        return;
    if (row.zm) {
        item->DEHLList().Assign(row.zm->DEHL());
        item->DEQFList().Assign(row.zm->DEQF());
    } else if (list_ && row.source >= 0 && row.source < list_->Count()) {
        // A row never focused keeps the sub-tables of the list row it shows.
        if (auto* src = dynamic_cast<TFBFXDataItem*>(list_->Items(row.source))) {
            item->DEHLList().Assign(src->DEHLList());
            item->DEQFList().Assign(src->DEQFList());
        }
    }
}

} // namespace ruvo
