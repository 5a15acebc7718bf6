#pragma once
// The binding of a BOQ grid: besides its rows it keeps, per grid row, the row's resource content and
// fee build-up being edited, and shows the focused row's in the two sub-grids.

#include "data_control.h"

namespace ruvo {

class TFBFXDataControl : public TDataControl {
    Q_OBJECT
public:
    // The two sub-bindings are the resource content (DEHL) and fee build-up (DEQF) grids of the same
    // page; they are not owned.
    TFBFXDataControl(const QString& gridName, const TGridEnvironment* env, TDataControl* dehl, TDataControl* deqf,
                     QObject* parent = nullptr);

    void Attach(QTableView* grid) override;
    void ListToGrid() override;
    void GridToList() override;

    TDataControl* DEHLBinding() const { return dehl_; }
    TDataControl* DEQFBinding() const { return deqf_; }
    // Shows the sub-tables of a grid row in the sub-grids (-1: none).
    void ShowSubTables(int row);

protected:
    void FillSubTables(Row& row, TDataItem& target) override;

private:
    TZMRecord& Holder(int row);
    TDataControl* dehl_;
    TDataControl* deqf_;
};

} // namespace ruvo
