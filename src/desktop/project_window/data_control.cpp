/*
 * Gives a QTableView an editable table over one record list, with columns that a settings file can
 * reorder, caption, hide, lock and rebind. ListToGrid points each grid row at a list row; the
 * first write to a row makes a private copy, and reads then come from that copy. The list
 * therefore stays as it was until GridToList rebuilds it. Edits enter through setData, which
 * checks the locks, stores the value through SetCell and recalculates dependent figures. The
 * FlagLock of a row, together with the tender or bid side of the environment, decides whether it
 * may be edited, cleared or deleted.
 */
#include "data_control.h"

#include "field_decimals.h"
#include "ini_file.h"
#include "null_number.h"
#include "row_recalc.h"
#include "tzm_record.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace ruvo {
namespace {

// One switch shared by every grid in the process. Editing and deleting consult it at each call,
// but column visibility and column locks are computed in ApplyColumns, so those follow a change
// only after ApplyColumns has run again.
bool g_customisation = false;

// The record type fixes which fields exist and at which byte offsets, so kinds that share a type,
// such as GCHZ, QTXM and LXXM, differ just in the columns they offer and in the rules keyed on the
// kind.
const RecordType& TypeOf(TBindingKind kind) {
    switch (kind) {
    case TBindingKind::JBXX: return records::JBXX;
    case TBindingKind::FLSZ: return records::FeeCal;
    case TBindingKind::GCHZ:
    case TBindingKind::QTXM:
    case TBindingKind::LXXM: return records::OOUnit;
    case TBindingKind::BOQ: return records::FBFX;
    case TBindingKind::DEQF: return records::DEQF;
    case TBindingKind::DEHL: return records::DEHL;
    case TBindingKind::ZYCL:
    case TBindingKind::CJHZ:
    case TBindingKind::JGCL:
    case TBindingKind::JGJX: return records::RCJUnit;
    case TBindingKind::PHB: return records::PHB;
    case TBindingKind::JXTB: return records::Construct;
    case TBindingKind::FSD: return records::FSD;
    case TBindingKind::SSL: return records::SSL;
    case TBindingKind::SSLGX: return records::SSLGX;
    case TBindingKind::QTZYXM: return records::QTZYXM;
    case TBindingKind::RGYS: return records::RGYS;
    }
    // Reached just for a value outside the enumeration; the return keeps the function defined for
    // it.
    return records::JBXX;
}

// Integer fields whose empty cell means "none" (-1) rather than 0.
bool EmptyIntegerIsMinusOne(const FieldDef& f) {
    static const char* const names[] = {"FlagLock", "Level", "费率ID", "费ID", "标记"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return f.Named(n); });
}

// Picks the built-in width of 200 instead of 80 for captions that hold long text. It tests the
// caption, so the JBXX column renamed to 名称 still counts as wide.
bool WideColumn(const QString& caption) {
    return caption.contains(QStringLiteral("名称")) || caption == QStringLiteral("项目特征") ||
           caption == QStringLiteral("内容") || caption == QStringLiteral("计算公式") ||
           caption == QStringLiteral("备注") || caption == QStringLiteral("UID");
}

} // namespace

// Text for the editor and for comparing values: whole numbers without a point, others with up to
// six decimals and no trailing zeros. 2.5 becomes "2.500000" and is cut to "2.5". Infinity and NaN
// give an empty string.
QString FormatGridNumber(double v) {
    if (!std::isfinite(v))
        return {};
    // The bound is tested first because casting a double too large for long long is undefined.
    // Larger whole numbers take the path below, where their six zero decimals are stripped again.
    if (std::fabs(v) < 1e15 && v == std::floor(v))
        return QString::number(static_cast<long long>(v));
    QString s = QString::number(v, 'f', 6);
    // The loop stops at the decimal point, so zeros of the integer part survive: "100.500000"
    // loses five zeros and stays "100.5".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // A value such as -0.0000001 prints as "-0.000000" and is stripped down to "-0"; the sign is
    // dropped so it reads as zero.
    return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
}

// Text for display with a fixed number of decimals. The sign is dropped exactly when the magnitude
// prints like zero: with two decimals -0.001 gives "0.00", while -0.01 keeps its sign.
QString FormatGridNumber(double v, int decimals) {
    if (!std::isfinite(v))
        return {};
    const QString s = QString::number(v, 'f', decimals);
    // A tiny negative value rounds to "-0.00", which reads as a fault.
    return QString::number(std::abs(v), 'f', decimals) == QString::number(0.0, 'f', decimals) ? s.mid(s.startsWith(u'-'))
                                                                                             : s;
}

bool TDataControl::Customisation() { return g_customisation; }
void TDataControl::SetCustomisation(bool on) { g_customisation = on; }

// The order of these lists matters beyond the screen. The constructor numbers the columns by it,
// and ApplyColumns uses the numbered names as settings keys, so inserting a name in the middle
// shifts the settings of every later column. Each name is also looked up in the record type, so it
// has to match a field there to bind.
QStringList TDataControl::BindableFields(TBindingKind kind) {
    auto split = [](const char* list) { return QString::fromUtf8(list).split(QLatin1Char(',')); };
    switch (kind) {
    case TBindingKind::JBXX: return split("序号,项目名称,单位,内容,备注,引用号,必填项");
    case TBindingKind::FLSZ:
        return split("序号,费率名称,措施费上限,措施费下限,管理费,规费,利润,税金,单价优惠,费率ID,备注,引用号");
    case TBindingKind::GCHZ: return split("序号,项目名称,单位,合计,备注,引用号,Level");
    case TBindingKind::QTXM: return split("序号,项目名称,单位,数量,单价,合计,备注,引用号,Level");
    case TBindingKind::LXXM: return split("序号,项目名称,型号规格,单位,数量,单价,合计,备注,引用号,Level");
    case TBindingKind::BOQ:
        return split("序号,项目编码,类别,项目名称,项目特征,单位,计算公式,系数,数量,建安单价,建安合价,设备费单价,"
                     "设备费合价,人工费,材料费,机械费,其他费,措施费,管理费,规费,利润,人工补差,材料补差,税金,单价优惠,"
                     "备注,变量,主要清单,单价组合,定额ID,取费类别,主要技术条款编码,建安单价上限,建安单价下限,"
                     "设备费单价上限,设备费单价下限");
    case TBindingKind::DEQF: return split("序号,费用名称,单位,费率,金额,备注,计算公式,费ID");
    case TBindingKind::DEHL: return split("序号,编码,材料名称,型号规格,计量单位,数量,单价,限价,备注,人材机类别");
    case TBindingKind::ZYCL:
        return split("序号,编码,材料名称,型号规格,计量单位,数量,单价,限价,材料补差,特材,备注,评审项,招标提供的材料,"
                     "参与评审的材料或设备");
    case TBindingKind::CJHZ:
        return split("序号,编码,材料名称,型号规格,计量单位,数量,单价,限价,材料补差,特材,备注,人材机类别,ResourceMark");
    case TBindingKind::JGCL: return split("序号,编码,材料名称,型号规格,计量单位,数量,供应单价,预算价,供应条件,特材,备注");
    case TBindingKind::JGJX: return split("序号,编码,机械名称,型号规格,单位,数量,单价,限价,备注");
    case TBindingKind::PHB:
        return split("序号,编码,混凝土强度,水泥强度,级配,水灰比,水泥,砂,石,水,掺合料,外加剂,单价,补差,备注,水泥费用,"
                     "砂费用,石费用,水费用,掺合料费用,外加剂费用");
    case TBindingKind::JXTB:
        return split("序号,编码,机械名称,型号规格,一类费用,人工,汽油,柴油,电,风,水,煤,木柴,二类费用,合计,补差,备注,"
                     "折旧费,维修费,安拆费,标记,人工费用,汽油费用,柴油费用,电费用,风费用,水费用,煤费用,木柴费用");
    case TBindingKind::FSD: return split("序号,名称,单位,计算公式,合计,备注");
    case TBindingKind::SSL: return split("序号,名称,单位,计算公式,单价,系数,合计,备注");
    case TBindingKind::SSLGX: return split("序号,名称,单价组成,单价");
    case TBindingKind::QTZYXM: return split("名称,内容,文件名");
    case TBindingKind::RGYS: return split("地区,等级,序号,名称,计算公式,合价");
    }
    return {};
}

TDataControl::TDataControl(TBindingKind kind, const QString& gridName, const TGridEnvironment* env, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind), type_(&TypeOf(kind)), gridName_(gridName), env_(env) {
    // Built-in columns: every bindable field, then the row identity and lock level.
    const QStringList fields = BindableFields(kind);
    int n = 0;
    // Names count from 1 and positions from 0. For JBXX, with seven bindable fields, the UID
    // column becomes Column8 at position 7 and FlagLock becomes Column9 at position 8. The name
    // and the built-in position stay with the column when the settings move it.
    auto add = [&](const QString& caption, TGridColumn::Role role) {
        TGridColumn c;
        c.name = gridName_ + QStringLiteral("Column") + QString::number(n + 1);
        c.builtinCaption = caption;
        c.builtinPosition = n++;
        c.builtinWidth = WideColumn(caption) ? 200 : 80;
        c.role = role;
        c.caption = caption;
        columns_.push_back(c);
    };
    // Just the caption changes for JBXX; the loop below still binds the column to the field 项目名称.
    for (const QString& f : fields)
        add(kind == TBindingKind::JBXX && f == QStringLiteral("项目名称") ? QStringLiteral("名称") : f,
            TGridColumn::Role::Plain);
    add(QStringLiteral("UID"), TGridColumn::Role::Guid);
    add(QStringLiteral("FlagLock"), TGridColumn::Role::FlagLock);
    // Until the settings are applied the built-in columns bind their own fields.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Columns were added in the order of the field list, so index i means the same in both.
        // The two role columns at the end get no field here; FieldOfColumn resolves them by role.
        columns_[static_cast<std::size_t>(i)].flagSave = fields[i];
        columns_[static_cast<std::size_t>(i)].field = type_->Field(fields[i]);
    }
    // Holds because UID and FlagLock were the last two added. ApplyColumns searches for them by
    // role again, since the settings may move them.
    guidColumn_ = static_cast<int>(columns_.size()) - 2;
    flagLockColumn_ = static_cast<int>(columns_.size()) - 1;
}

TDataControl::~TDataControl() = default;

// Makes this object the grid's model and sets the behaviour other methods count on: whole-row
// selection is what lets DeleteSelected read selectedRows, and the event filter brings key presses
// to eventFilter. Columns are hidden and sized in ApplyColumns, which does so just for an attached
// grid, so attach first.
void TDataControl::Attach(QTableView* grid) {
    grid_ = grid;
    grid->setModel(this);
    grid->setObjectName(gridName_);
    // The indicator column numbers the rows; odd and even rows have their own background.
    grid->verticalHeader()->setVisible(true);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->setAlternatingRowColors(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->setWordWrap(false);
    // Publishes the FlagLock column's index on the grid; ApplyColumns writes it again after
    // reordering.
    grid->setProperty("tag", flagLockColumn_);
    // A cell that may not be edited says why, instead of ignoring the user.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { TellRefusal(i); });
    grid->installEventFilter(this);
}

// Rebuilds the columns from the section named after the grid. The rows are untouched, so it can be
// called again, for instance after the customisation switch changed. Built-in captions, widths and
// positions are carried along as the fallback for missing entries.
void TDataControl::ApplyColumns(const TIniFile& ini) {
    const QString& section = gridName_;
    const bool custom = Customisation();
    const bool tender = env_ ? env_->isTender : true;
    beginResetModel();
    // Starts from the built-in order rather than the present one, so that a second call gives the
    // same result as the first and missing _Order entries fall back to the built-in position.
    std::vector<TGridColumn> cols = columns_;
    std::sort(cols.begin(), cols.end(),
              [](const TGridColumn& a, const TGridColumn& b) { return a.builtinPosition < b.builtinPosition; });
    std::vector<int> order(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i)
        order[i] = ini.ReadInteger(section, cols[i].name + QStringLiteral("_Order"), static_cast<int>(i));
    std::vector<std::size_t> idx(cols.size());
    for (std::size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    // The stable sort keeps equal order numbers in built-in sequence. With three columns whose
    // orders read 0, 1, 0, the result is the first, the third and then the second column.
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return order[a] < order[b]; });

    const QStringList bindable = BindableFields(kind_);
    columns_.clear();
    for (std::size_t i : idx) {
        TGridColumn c = cols[i];
        const QString& k = c.name;
        c.caption = ini.ReadString(section, k + QStringLiteral("_Caption"), c.builtinCaption);
        // Without an entry the name is empty and the column loses the field the constructor gave
        // it; binding after this call depends on the settings alone.
        c.flagSave = ini.ReadString(section, k + QStringLiteral("_FlagSave"), QString());
        c.field = nullptr;
        c.alignment = ini.ReadInteger(section, k + QStringLiteral("_Alignment"), 0);
        c.alignmentVert = ini.ReadInteger(section, k + QStringLiteral("_Alignment_Vert"), 2);
        c.typeMark = ini.ReadInteger(section, k + QStringLiteral("_Type"), 0);
        c.width = ini.ReadInteger(section, k + QStringLiteral("_Width"), 0);
        // Visibility and locks are stored separately for the tender side (_ZB) and the bid side
        // (_TB). A column without a visibility entry is hidden, unless customisation is on, which
        // shows and unlocks all of them.
        const QString role = tender ? QStringLiteral("_ZB") : QStringLiteral("_TB");
        c.visible = custom || ini.ReadBool(section, k + role + QStringLiteral("Visibled"), false);
        c.locked = !custom && ini.ReadBool(section, k + role + QStringLiteral("Lock"), false);
        columns_.push_back(c);
    }
    // A field's slot is the last column naming it; the others show it but neither fill nor save it.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        TGridColumn& c = columns_[i];
        if (c.role != TGridColumn::Role::Plain || !bindable.contains(c.flagSave))
            continue;
        if (const FieldDef* f = type_->Field(c.flagSave)) {
            // Each field is held by at most one plain column, so GridToList copies it from one
            // place. If columns 2 and 5 both name 数量, column 2 takes it first and loses it when
            // column 5 is reached; column 2 then reads empty and refuses edits because its field
            // is null.
            for (TGridColumn& other : columns_)
                if (other.field == f)
                    other.field = nullptr;
            c.field = f;
        }
    }
    flagLockColumn_ = guidColumn_ = -1;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].role == TGridColumn::Role::FlagLock)
            flagLockColumn_ = static_cast<int>(i);
        if (columns_[i].role == TGridColumn::Role::Guid)
            guidColumn_ = static_cast<int>(i);
    }
    endResetModel();
    // Done after the reset has ended, when the view's column indexes already refer to the new
    // order. A width of 0 or less falls back to the built-in one.
    if (grid_) {
        grid_->setProperty("tag", flagLockColumn_);
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const int c = static_cast<int>(i);
            grid_->setColumnHidden(c, !columns_[i].visible);
            grid_->setColumnWidth(c, columns_[i].width > 0 ? columns_[i].width : columns_[i].builtinWidth);
        }
    }
}

// Searches by the current caption, which the settings may have changed; the first match wins and
// -1 means none.
int TDataControl::ColumnOf(const QString& caption) const {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].caption == caption)
            return static_cast<int>(i);
    return -1;
}

// Gives the index of the column that carries a field. The result 100 means that no column among
// the first 100 does, so callers must test for it before using it as an index.
int TDataControl::Slot(const FieldDef& field) const {
    for (std::size_t i = 0; i < columns_.size() && i < 100; ++i) {
        const TGridColumn& c = columns_[i];
        if (c.field == &field || (c.role == TGridColumn::Role::Guid && field.kind == FieldKind::Guid) ||
            (c.role == TGridColumn::Role::FlagLock && &field == &type_->FlagLockField()))
            return static_cast<int>(i);
    }
    return 100;
}

// The number that shows as a blank cell. In FLSZ, DEQF and DEHL it is -1, so a real 0 there is
// displayed; in the other kinds 0 itself is blank.
double TDataControl::EmptyNumber() const {
    return (kind_ == TBindingKind::FLSZ || kind_ == TBindingKind::DEQF || kind_ == TBindingKind::DEHL) ? -1.0 : 0.0;
}

// The one read path for a row: its private copy if it has one, otherwise the list's record. Null
// means there is nothing to show. The pointer ends its life when the copy is dropped or the list
// is rebuilt, as in ListToGrid and GridToList, so don't keep it across them.
const TDataItem* TDataControl::Record(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return nullptr;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.own)
        return r.own.get();
    // The list may have changed since it was shown; a row beyond it shows empty until refreshed.
    if (list_ && r.source >= 0 && r.source < list_->Count())
        return list_->Items(r.source);
    return nullptr;
}

// The one path for changing a row: the first call copies the list's record, later calls return the
// same copy. The list's record is not modified. An index outside the rows throws from at().
TDataItem* TDataControl::Writable(int row) {
    Row& r = rows_.at(static_cast<std::size_t>(row));
    if (!r.own) {
        auto copy = std::make_unique<TDataItem>(nullptr, *type_);
        // Runs while r.own is still null, so Record falls through to the list. If the list no
        // longer has that row, the copy keeps its initial contents.
        if (const TDataItem* src = Record(row))
            std::memcpy(copy->Data(), src->Data(), static_cast<std::size_t>(type_->size));
        r.own = std::move(copy);
    }
    return r.own.get();
}

namespace {
// Decides for reading, writing, flags and saving alike which field a column stands for. Null means
// the column binds nothing: its cells are empty, not editable and not saved. The Guid role relies
// on the identity being the first field of a type that has one.
const FieldDef* FieldOfColumn(const TGridColumn& c, const RecordType& type) {
    switch (c.role) {
    case TGridColumn::Role::Guid: return type.HasGuid() ? &type.fields[0] : nullptr;
    case TGridColumn::Role::FlagLock: return &type.FlagLockField();
    case TGridColumn::Role::Plain: return c.field;
    }
    return nullptr;
}
} // namespace

// The text as the editor gets it, with up to six decimals. setData compares new input with this,
// so a change of format here also changes what counts as an edit.
QString TDataControl::CellText(int row, int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return {};
    const TDataItem* rec = Record(row);
    const FieldDef* f = FieldOfColumn(columns_[static_cast<std::size_t>(column)], *type_);
    if (!rec || !f)
        return {};
    switch (f->kind) {
    case FieldKind::Text:
    case FieldKind::Chars: return rec->Text(*f);
    case FieldKind::Number: {
        const double v = rec->Number(*f);
        return (IsNull(v) || v == EmptyNumber()) ? QString() : FormatGridNumber(v);
    }
    case FieldKind::Integer: {
        const std::int32_t v = rec->Integer(*f);
        return IsNull(v) ? QString() : QString::number(v);
    }
    case FieldKind::Flag: return rec->Flag(*f) ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Guid: return GuidToString(rec->Guid());
    }
    return {};
}

// Stores text in a row's private copy, converted by the field's kind. It checks no locks,
// recalculates nothing and does not emit gridEdited; setData adds those for user input.
void TDataControl::SetCell(int row, int column, const QString& text) {
    const FieldDef* f = FieldOfColumn(columns_.at(static_cast<std::size_t>(column)), *type_);
    if (!f)
        return; // a column that binds nothing keeps no value
    TDataItem* rec = Writable(row);
    const QString t = text.trimmed();
    bool ok = false;
    switch (f->kind) {
    case FieldKind::Text:
    case FieldKind::Chars: rec->SetText(*f, text); break; // cut to the field's width in GBK
    case FieldKind::Number: {
        const double v = t.toDouble(&ok);
        // Empty or unreadable text and non-finite values such as "inf" are stored as 0.
        rec->SetNumber(*f, ok && std::isfinite(v) ? v : 0.0);
        break;
    }
    case FieldKind::Integer: {
        const int v = t.toInt(&ok);
        rec->SetInteger(*f, ok ? v : (EmptyIntegerIsMinusOne(*f) ? -1 : 0));
        break;
    }
    case FieldKind::Flag:
        rec->SetFlag(*f, t == QStringLiteral("1") || t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0);
        break;
    case FieldKind::Guid:
        // Text that is no valid identity leaves the old one in place, so clearing this cell does
        // not erase it.
        if (auto g = GuidFromString(t))
            rec->SetGuid(*g);
        break;
    }
    const QModelIndex i = index(row, column);
    Q_EMIT dataChanged(i, i);
}

void TDataControl::ClearCell(int row, int column) { SetCell(row, column, QString()); }

int TDataControl::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TDataControl::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TDataControl::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const TGridColumn& c = columns_[static_cast<std::size_t>(index.column())];
    const FieldDef* f = FieldOfColumn(c, *type_);
    const bool isFlag = f && f->kind == FieldKind::Flag;
    const bool isNumber = f && f->kind == FieldKind::Number;
    switch (role) {
    case Qt::DisplayRole: {
        // A flag is drawn as a check box through CheckStateRole; text beside it would show the 1
        // or 0 a second time.
        if (isFlag)
            return {};
        if (isNumber) {
            // Fixed decimals as the forms print them; the editor still gets the whole value.
            const TDataItem* rec = Record(index.row());
            const double v = rec ? rec->Number(*f) : 0.0;
            if (!rec || IsNull(v) || v == EmptyNumber())
                return QString();
            return FormatGridNumber(v, DisplayDecimals(*type_, *f));
        }
        const QString text = CellText(index.row(), index.column());
        // The indent is added for display alone. The editor reads CellText directly, so the four
        // spaces cannot get into the stored name.
        if (f && f->Named("项目名称") && kind_ == TBindingKind::BOQ && StyleOf(index.row()) == RowStyle::Norm)
            return QString(QStringLiteral("    ") + text);
        return text;
    }
    case Qt::EditRole: return CellText(index.row(), index.column());
    case Qt::FontRole:
        if (StyleOf(index.row()) == RowStyle::Title) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        if (StyleOf(index.row()) == RowStyle::Norm)
            return QBrush(QColor(0xf1, 0xf6, 0xee));
        return {};
    case Qt::CheckStateRole:
        if (isFlag)
            return CellText(index.row(), index.column()) == QStringLiteral("1") ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: {
        // Figures line up on the right unless the settings centre them.
        const bool figure = isNumber || (f && f->kind == FieldKind::Integer && c.role == TGridColumn::Role::Plain);
        // Alignment 1 is right, 2 is centre and anything else left, except that a figure with the
        // default 0 goes right. Vertically 0 is top, 1 is bottom and other values, the default 2
        // included, are centred.
        Qt::Alignment h = c.alignment == 1 || (figure && c.alignment == 0) ? Qt::AlignRight
                          : c.alignment == 2                             ? Qt::AlignHCenter
                                                                         : Qt::AlignLeft;
        Qt::Alignment v = c.alignmentVert == 0 ? Qt::AlignTop : c.alignmentVert == 1 ? Qt::AlignBottom : Qt::AlignVCenter;
        return QVariant::fromValue(h | v);
    }
    default: return {};
    }
}

QVariant TDataControl::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1; // the row-number indicator
    if (section < 0 || section >= static_cast<int>(columns_.size()))
        return {};
    return columns_[static_cast<std::size_t>(section)].caption;
}

// Row part of the edit check. Rows with a null lock, 0 or 9 are closed to both sides; 1 and 6
// belong to the tender side, 2 to the bid side; the remaining values, such as 11, are open to
// both. A row without a record is closed, and customisation opens everything. Without an
// environment the tender side is assumed.
bool TDataControl::RowEditable(int row) const {
    if (Customisation())
        return true;
    const TDataItem* rec = Record(row);
    if (!rec)
        return false;
    const std::int32_t lock = rec->FlagLock();
    const bool tender = env_ ? env_->isTender : true;
    if (IsNull(lock) || lock == 0 || lock == 9)
        return false;
    if (lock == 1 || lock == 6)
        return tender;
    if (lock == 2)
        return !tender;
    return true;
}

// Combines grid, column and row locks. Customisation overrides the read-only state and the column
// lock, but a column without a field stays uneditable even then. A flag becomes checkable rather
// than editable, so no text editor opens on it. setData and EditRefusal both rely on this answer.
Qt::ItemFlags TDataControl::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TGridColumn& c = columns_[static_cast<std::size_t>(index.column())];
    const bool editable =
        (Customisation() || (!readOnly_ && !c.locked)) && RowEditable(index.row()) && FieldOfColumn(c, *type_);
    if (editable) {
        const FieldDef* f = FieldOfColumn(c, *type_);
        fl |= f->kind == FieldKind::Flag ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return fl;
}

// Entry for user edits. The flags are tested again here, so a caller that bypasses the view's
// editor meets the same locks.
bool TDataControl::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QString text;
    if (role == Qt::CheckStateRole)
        text = value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    else if (role == Qt::EditRole)
        text = value.toString();
    else
        return false;
    // An editor closed without a change leaves the stored value as it was (no rounding by the display).
    if (text == CellText(index.row(), index.column()))
        return true;
    // The value must be stored first, because the recalculation reads the row's new contents.
    SetCell(index.row(), index.column(), text);
    if (const FieldDef* f = FieldOfColumn(columns_[static_cast<std::size_t>(index.column())], *type_))
        Recalculate(index.row(), *f);
    Q_EMIT gridEdited();
    return true;
}

namespace {
// The grid's rows, their edited copies included, for the recalculation.
class TBindingRows : public IEditedRows {
public:
    // Adapter that shows the calculation code the grid's rows through callbacks. Reads see edited
    // copies before list rows, and SetNumber goes through Writable, so calculated figures land in
    // copies as well. It emits no signals; Recalculate announces the changed rows afterwards.
    TBindingRows(std::function<int()> count, std::function<const TDataItem*(int)> row,
                 std::function<TDataItem*(int)> writable)
        : count_(std::move(count)), row_(std::move(row)), writable_(std::move(writable)) {}
    int RowCount() const override { return count_(); }
    const TDataItem* Row(int row) const override { return row_(row); }
    void SetNumber(int row, const FieldDef& field, double value) override { writable_(row)->SetNumber(field, value); }

private:
    std::function<int()> count_;
    std::function<const TDataItem*(int)> row_;
    std::function<TDataItem*(int)> writable_;
};
} // namespace

// Runs for edits in BOQ and in the three OOUnit kinds, and just when the edited field feeds the
// calculation. The calculation writes its numbers directly and not through setData, so it does not
// trigger itself.
void TDataControl::Recalculate(int row, const FieldDef& edited) {
    const QString caption = edited.Caption();
    const bool boq = kind_ == TBindingKind::BOQ && BoqFieldFeedsCalculation(caption);
    const bool oounit = (kind_ == TBindingKind::QTXM || kind_ == TBindingKind::LXXM || kind_ == TBindingKind::GCHZ) &&
                        OOUnitFieldFeedsCalculation(caption);
    if (!boq && !oounit)
        return;
    TBindingRows rows([this] { return rowCount(); }, [this](int r) { return Record(r); },
                      [this](int r) { return Writable(r); });
    const std::vector<int> changed = boq ? RecalculateBoqRow(rows, row) : RecalculateOOUnitRow(rows, row);
    // A calculation may touch several fields and other rows, so each changed row is announced
    // across its full width.
    for (int r : changed)
        Q_EMIT dataChanged(index(r, 0), index(r, std::max(0, columnCount() - 1)));
}

// Decides the look of a row: Title is bold, Norm gets a tinted background and an indented name. In
// BOQ the kind code decides: 1 to 6 is Title, 10 and 11 are Norm.
TDataControl::RowStyle TDataControl::StyleOf(int row) const {
    const TDataItem* rec = Record(row);
    if (!rec)
        return RowStyle::Plain;
    if (kind_ == TBindingKind::BOQ) {
        static const FieldDef& kindField = *records::FBFX.Field(std::string_view("类别"));
        const int code = BoqKindCode(*rec, kindField);
        if (code >= 1 && code <= 6)
            return RowStyle::Title;
        return code == 10 || code == 11 ? RowStyle::Norm : RowStyle::Plain;
    }
    if (kind_ == TBindingKind::QTXM || kind_ == TBindingKind::LXXM || kind_ == TBindingKind::GCHZ) {
        // A row with rows of a deeper level under it heads them.
        const std::int32_t level = rec->Integer("Level");
        // Comparing with the next row is enough because children directly follow their parent. For
        // levels 1, 2, 2, 1 just the first row is a title; the last row has no successor and stays
        // plain.
        const TDataItem* next = Record(row + 1);
        if (level >= 0 && !IsNull(level) && next && next->Integer("Level") > level)
            return RowStyle::Title;
    }
    return RowStyle::Plain;
}

// Stays silent for an editable cell, since EditRefusal then returns an empty text.
void TDataControl::TellRefusal(const QModelIndex& cell) {
    const QString why = EditRefusal(cell.row(), cell.column());
    if (!why.isEmpty() && env_ && env_->ui)
        env_->ui->ShowInfo(why, QStringLiteral("提示"));
}

bool TDataControl::eventFilter(QObject* watched, QEvent* event) {
    // Typing into a cell (or F2) that may not be edited is answered like a double click.
    // The type first: the grid also sends events while it is being destroyed, when it is no longer
    // a table view to compare with.
    if (event->type() == QEvent::KeyPress && watched == grid_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift and the keypad still count as typing, whereas Ctrl or Alt combinations are
        // commands and bring no message. The event is not consumed, so the grid goes on to handle
        // the key itself.
        const bool typing = (key->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier) == 0 &&
                            !key->text().isEmpty() && key->text().front().isPrint();
        if ((typing || key->key() == Qt::Key_F2) && !grid_->indexWidget(grid_->currentIndex()))
            TellRefusal(grid_->currentIndex());
    }
    return QAbstractTableModel::eventFilter(watched, event);
}

// Explains why flags refused a cell, from the widest cause to the narrowest: grid, column, row. An
// empty result means either that the cell is editable or that there is nothing to explain, as with
// a column that binds no field.
QString TDataControl::EditRefusal(int row, int column) const {
    if (Customisation() || column < 0 || column >= static_cast<int>(columns_.size()) || !Record(row))
        return {};
    const TGridColumn& c = columns_[static_cast<std::size_t>(column)];
    if (!FieldOfColumn(c, *type_) || (flags(index(row, column)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return {};
    if (readOnly_)
        return QStringLiteral("当前表格为只读，不能修改！");
    if (c.locked)
        return QStringLiteral("[%1]列已锁定，不能修改！").arg(c.caption);
    // Here the row itself is the cause, so a lock of 1 or 6 implies the bid side and 2 the tender
    // side. What remains is a null lock, 0 or 9.
    const std::int32_t lock = Record(row)->FlagLock();
    if (lock == 1 || lock == 6)
        return QStringLiteral("此行为招标人编制的内容，只能在招标时修改！");
    if (lock == 2)
        return QStringLiteral("此行由投标人填写，只能在投标时修改！");
    return QStringLiteral("此行已锁定，不能修改！");
}

// Reloads the grid from the list, or empties it when there is none. Private copies are dropped
// with their rows, so edits not yet written by GridToList are lost.
void TDataControl::ListToGrid() {
    beginResetModel();
    rows_.clear();
    const int n = list_ ? list_->Count() : 0;
    rows_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        rows_[static_cast<std::size_t>(i)].source = i;
    endResetModel();
}

// Does nothing here. GridToList calls it for each new item before the old list is cleared, so the
// old records can still be read at that point.
void TDataControl::FillSubTables(Row&, TDataItem&) {}

// Replaces the target's contents with the grid's rows in their present order. Just the fields
// bound to a column are copied; the others keep what NewItem gave them. Rows without a record
// still yield an item, so the row count is preserved.
void TDataControl::GridToList(TDataList& target) {
    // Every row is built before the list is cleared: the unchanged grid rows are the list's own rows.
    std::vector<std::unique_ptr<TDataItem>> built;
    built.reserve(rows_.size());
    std::vector<const FieldDef*> bound;
    for (const TGridColumn& c : columns_)
        if (const FieldDef* f = FieldOfColumn(c, *type_))
            bound.push_back(f);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        auto item = target.NewItem();
        if (const TDataItem* rec = Record(static_cast<int>(i)))
            for (const FieldDef* f : bound)
                std::memcpy(item->Data() + f->offset, rec->Data() + f->offset, static_cast<std::size_t>(f->Size()));
        FillSubTables(rows_[i], *item);
        built.push_back(std::move(item));
    }
    target.Clear();
    for (auto& item : built)
        target.Append(std::move(item));
    // Clearing the list destroyed the records the old source indexes meant, so they are renumbered
    // and the copies, now equal in the bound fields, are released. For another target the rows
    // keep their copies and stay tied to their own list.
    if (&target == list_) {
        // The grid rows are now the list's rows again.
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rows_[i].source = static_cast<int>(i);
            rows_[i].own.reset();
        }
    }
}

void TDataControl::GridToList() {
    if (list_)
        GridToList(*list_);
}

// A new row has no list record, so it starts with its own copy. Its lock matches the side that
// creates it: 6 can be edited and deleted by the tender side, while 11 is deletable by the bid
// side but kept for the tender side.
TDataControl::Row TDataControl::NewRow() {
    Row r;
    r.own = std::make_unique<TDataItem>(nullptr, *type_);
    if (type_->HasGuid())
        r.own->SetGuid(NewGuid());
    r.own->SetFlagLock(env_ && !env_->isTender ? 11 : 6);
    return r;
}

// Position may equal the row count, which appends. The change has to lie between beginInsertRows
// and endInsertRows for views to follow it, and the focus moves after that, once the new row has a
// valid index.
void TDataControl::InsertGridRow(int position) {
    beginInsertRows({}, position, position);
    rows_.insert(rows_.begin() + position, NewRow());
    endInsertRows();
    FocusRow(position);
    Q_EMIT gridEdited();
}

void TDataControl::AddRow() { InsertGridRow(static_cast<int>(rows_.size())); }

void TDataControl::InsertRow() {
    const int focused = FocusedRow();
    if (focused < 0)
        AddRow();
    else
        InsertGridRow(focused);
}

int TDataControl::FocusedRow() const {
    if (!grid_ || !grid_->selectionModel())
        return -1;
    const QModelIndex cur = grid_->selectionModel()->currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

void TDataControl::FocusRow(int row) {
    if (!grid_ || !grid_->selectionModel() || row < 0 || row >= rowCount())
        return;
    // Looks for the first visible column. If all are hidden, the index is held to the last column
    // so that it still exists.
    int column = 0;
    while (column < columnCount() && grid_->isColumnHidden(column))
        ++column;
    const QModelIndex i = index(row, std::min(column, std::max(0, columnCount() - 1)));
    grid_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(i);
}

// Maps a lock to what a delete does. 0 to 5 are kept unless customisation is on; 6 to 10 are
// deleted by the tender side but just cleared by the bid side; 11 to 20 are kept for the tender
// side and deleted by the bid side; everything else is deleted. So -1, read as 4294967295, is
// deleted.
TDataControl::DeleteAction TDataControl::DeleteActionFor(std::int32_t flagLock) const {
    const bool tender = env_ ? env_->isTender : true;
    const auto u = static_cast<std::uint32_t>(flagLock); // negative values and NullNumber count as large
    if (u < 6)
        return Customisation() ? DeleteAction::Delete : DeleteAction::Keep;
    if (u <= 10)
        return tender ? DeleteAction::Delete : DeleteAction::Clear;
    if (u <= 20)
        return tender ? DeleteAction::Keep : DeleteAction::Delete;
    return DeleteAction::Delete;
}

namespace {
// Rows from the last to the first, so removing one does not move the others. Returns how many
// rows the lock rules kept.
int DeleteRows(TDataControl& self, std::vector<int> rows, const std::function<void(int)>& remove,
               const std::function<void(int)>& clear) {
    // Sorting through reverse iterators gives descending order: for rows 2, 5, 3 the callbacks run
    // for 5, 3, 2, and removing 5 leaves 3 and 2 where they were.
    std::sort(rows.rbegin(), rows.rend());
    int kept = 0;
    for (int r : rows) {
        const TDataItem* rec = self.Record(r);
        // A row without a record counts as a null lock, which DeleteActionFor treats as deletable.
        const std::int32_t lock = rec ? rec->FlagLock() : NullNumber;
        switch (self.DeleteActionFor(lock)) {
        case TDataControl::DeleteAction::Delete: remove(r); break;
        case TDataControl::DeleteAction::Clear: clear(r); break;
        case TDataControl::DeleteAction::Keep: ++kept; break;
        }
    }
    return kept;
}

// Rows a delete left alone are named, so that a delete never seems to do nothing.
void TellKept(const TGridEnvironment* env, int kept) {
    if (kept > 0 && env && env->ui)
        env->ui->ShowInfo(QStringLiteral("有%1行已锁定，未删除。").arg(kept), QStringLiteral("提示"));
}
} // namespace

// Deletes the selected rows as far as their locks allow. Without a user interface it proceeds
// unasked.
void TDataControl::DeleteSelected() {
    if (!grid_ || !grid_->selectionModel())
        return;
    std::vector<int> rows;
    // Row numbers are copied out first, since removing rows changes the selection that this list
    // comes from.
    for (const QModelIndex& i : grid_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    if (rows.empty())
        return;
    if (env_ && env_->ui &&
        env_->ui->AskYesNo(QStringLiteral("确定删除选择行吗？"), QStringLiteral("确认删除")) != TButton::Yes)
        return;
    const int kept = DeleteRows(
        *this, rows,
        [this](int r) {
            beginRemoveRows({}, r, r);
            rows_.erase(rows_.begin() + r);
            endRemoveRows();
        },
        [this](int r) {
            // Clearing empties just the visible columns with a positive type mark; the rest of the
            // row, and the row itself, remain.
            for (std::size_t c = 0; c < columns_.size(); ++c)
                if (columns_[c].visible && columns_[c].typeMark > 0)
                    ClearCell(r, static_cast<int>(c));
        });
    if (FocusedRow() >= 0 && grid_)
        grid_->scrollTo(grid_->selectionModel()->currentIndex());
    Q_EMIT gridEdited();
    TellKept(env_, kept);
}

// Applies the same lock rules to the whole grid, so locked rows can remain afterwards.
void TDataControl::DeleteAll() {
    if (rows_.empty())
        return;
    if (env_ && env_->ui &&
        env_->ui->AskYesNo(QStringLiteral("确定删除全部数据吗？"), QStringLiteral("确认删除")) != TButton::Yes)
        return;
    std::vector<int> rows(rows_.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    // Rows are marked here and taken out together below, which needs one model reset instead of a
    // removal signal per row. Row numbers stay valid meanwhile for the cells being cleared.
    std::vector<bool> removed(rows_.size(), false);
    const int locked = DeleteRows(
        *this, rows, [&](int r) { removed[static_cast<std::size_t>(r)] = true; },
        [this](int r) {
            for (std::size_t c = 0; c < columns_.size(); ++c)
                if (columns_[c].visible && columns_[c].typeMark > 0)
                    ClearCell(r, static_cast<int>(c));
        });
    // Begins after the clearing, because ClearCell emits dataChanged, which must not happen in the
    // middle of a reset.
    beginResetModel();
    std::vector<Row> kept;
    // The surviving rows are moved, not copied, since each may own its private record; their order
    // and source indexes are kept.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!removed[i])
            kept.push_back(std::move(rows_[i]));
    rows_ = std::move(kept);
    endResetModel();
    Q_EMIT gridEdited();
    TellKept(env_, locked);
}

} // namespace ruvo
