#pragma once
// A grid binding: the table model that shows one data list in a grid, columns as GridColumns.ini
// places them, with the lock rules of rows and columns for editing, adding and deleting.
//
// Rows are read lazily from the list; a row is copied only when it is edited, so a table of tens of
// thousands of rows opens at once. Tables reach the grid only through ListToGrid and the grid
// reaches the table only through GridToList.

#include "data_list.h"
#include "field_catalogue.h"
#include "user_interaction.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include <QTableView>

namespace ruvo {

class TIniFile;
class TZMRecord;

// The record types a grid can bind, each with its own set of bindable fields.
enum class TBindingKind {
    JBXX, FLSZ, GCHZ, QTXM, LXXM, BOQ, DEQF, DEHL, ZYCL, CJHZ, JGCL, JGJX, PHB, JXTB, FSD, SSL, SSLGX, QTZYXM, RGYS,
};

// One column of a grid: its identity (component name, built-in caption and position) and what
// GridColumns.ini made of it.
struct TGridColumn {
    enum class Role { Plain, Guid, FlagLock };
    QString name;            // component name, the key prefix in GridColumns.ini
    QString builtinCaption;
    int builtinPosition = 0;
    int builtinWidth = 80;
    Role role = Role::Plain;

    QString caption;
    QString flagSave;             // the field caption the column binds (may bind nothing)
    const FieldDef* field = nullptr; // the bound field, when this column holds the field's slot
    int alignment = 0;            // 0 left, 1 right, 2 centre
    int alignmentVert = 2;        // 0 top, 1 bottom, 2 centre
    int typeMark = 0;
    int width = 0;                // 0 keeps the built-in width
    bool visible = true;
    bool locked = false;
};

// The role and the questions shared by the grids of one window.
struct TGridEnvironment {
    bool isTender = true;
    IUserInteraction* ui = nullptr;
};

class TDataControl : public QAbstractTableModel {
    Q_OBJECT
public:
    TDataControl(TBindingKind kind, const QString& gridName, const TGridEnvironment* env, QObject* parent = nullptr);
    ~TDataControl() override;

    // The program-wide customisation state, in which every role restriction is lifted.
    static bool Customisation();
    static void SetCustomisation(bool on);

    TBindingKind Kind() const { return kind_; }
    const RecordType& Type() const { return *type_; }
    const QString& GridName() const { return gridName_; }
    // The field captions a column may bind.
    static QStringList BindableFields(TBindingKind kind);

    // The grid this binding fills; the view gets this model, row numbers and row styles.
    virtual void Attach(QTableView* grid);
    QTableView* Grid() const { return grid_; }
    void SetList(TDataList* list) { list_ = list; }
    TDataList* List() const { return list_; }

    // Places, captions, binds and shows the columns by the grid's section of GridColumns.ini.
    void ApplyColumns(const TIniFile& gridColumns);
    const std::vector<TGridColumn>& Columns() const { return columns_; }
    int ColumnOf(const QString& caption) const;  // by current caption, -1 when none
    int FlagLockColumn() const { return flagLockColumn_; }
    int GuidColumn() const { return guidColumn_; }
    int Slot(const FieldDef& field) const;          // column index showing the field, 100 when none

    // The whole grid read-only outside the customisation state.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool ReadOnly() const { return readOnly_; }

    virtual void ListToGrid();
    // Rebuilds the bound list from the grid rows; the other overload writes another list of the
    // same type (the single project's copy of the basic information).
    virtual void GridToList();
    void GridToList(TDataList& target);
    void AddRow();
    void InsertRow();
    void DeleteSelected();
    void DeleteAll();

    // The editing rule of a row (FlagLock, role, customisation), apart from column locks.
    bool RowEditable(int row) const;
    // Why the cell may not be edited, as the user is told; empty when it may be.
    QString EditRefusal(int row, int column) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // What a delete does with a row of this FlagLock.
    enum class DeleteAction { Delete, Clear, Keep };
    DeleteAction DeleteActionFor(std::int32_t flagLock) const;

    // The cell as the grid shows it (empty for the binding's empty value).
    QString CellText(int row, int column) const;
    // The current record of a grid row (the list's row or the row's edited copy); nullptr when the
    // grid row has no record behind it.
    const TDataItem* Record(int row) const;
    // Writes a cell as an edit would, without the editing rule (marks set by other windows).
    void SetCellValue(int row, int column, const QString& text) { SetCell(row, column, text); }
    int FocusedRow() const;
    void FocusRow(int row);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // After a cell edit or a row change made through the grid.
    void gridEdited();

protected:
    struct Row {
        int source = -1;                 // index in the list, while the row is unchanged
        std::unique_ptr<TDataItem> own;  // the row's copy once edited, or a new row
        std::unique_ptr<TZMRecord> zm;   // BOQ rows: the sub-tables being edited
    };
    TDataItem* Writable(int row);
    // Sub-tables of a BOQ grid row written into a new list row; nothing for other bindings.
    virtual void FillSubTables(Row& row, TDataItem& target);
    void SetCell(int row, int column, const QString& text);
    void TellRefusal(const QModelIndex& cell);
    // After an edit of a field that feeds computed figures: the row and the rows above it again.
    void Recalculate(int row, const FieldDef& edited);
    // What the grid shows of a row beyond its cells: titles bold, norm lines tinted and indented.
    enum class RowStyle { Plain, Title, Norm };
    RowStyle StyleOf(int row) const;
    void ClearCell(int row, int column);
    double EmptyNumber() const;
    Row NewRow();
    void InsertGridRow(int position);

    TBindingKind kind_;
    const RecordType* type_;
    QString gridName_;
    const TGridEnvironment* env_;
    QPointer<QTableView> grid_;
    TDataList* list_ = nullptr;
    std::vector<TGridColumn> columns_;
    std::vector<Row> rows_;
    int flagLockColumn_ = -1;
    int guidColumn_ = -1;
    bool readOnly_ = false;
};

// Number text as an editor takes it: no exponent, no trailing zeros.
QString FormatGridNumber(double v);
// Number text as a grid shows it: fixed decimals.
QString FormatGridNumber(double v, int decimals);

} // namespace ruvo
