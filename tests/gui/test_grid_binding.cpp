// Grid bindings over real tables: columns placed by the grid settings, the display and write-back
// conventions, the editing rule, and adding and deleting rows under the lock rules.

#include "data_control.h"
#include "fbfx_data_control.h"
#include "gbk_codec.h"
#include "ini_file.h"
#include "null_number.h"
#include "support.h"
#include "tables.h"
#include "window_test_support.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Decodes the literals as UTF-8, so Chinese names can stand in the expected lists. An empty
// literal stays as an entry of its own, which the row checks need: {"a", "", "b"} is three rows,
// the middle one unnamed.
QStringList L(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

QApplication& App() { return ruvo::test::WindowTestApplication(); }

// The literals are UTF-8 while the settings are handed over as GBK bytes, so the text is encoded
// again before it is parsed.
TIniFile Ini(const char* text) { return TIniFile::FromBytes(gbk::Encode(QString::fromUtf8(text))); }

// QTXM columns: 序号, 项目名称, 单位, 数量, 单价, 合计, 备注, 引用号, Level, UID, FlagLock (built-in order).
const char* kQtxmIni = R"([DataViewqtxm]
DataViewqtxmColumn2_Order=0
DataViewqtxmColumn2_Caption=名称
DataViewqtxmColumn2_FlagSave=项目名称
DataViewqtxmColumn2_ZBVisibled=1
DataViewqtxmColumn2_TBVisibled=1
DataViewqtxmColumn1_Order=1
DataViewqtxmColumn1_FlagSave=序号
DataViewqtxmColumn1_ZBVisibled=1
DataViewqtxmColumn1_TBVisibled=1
DataViewqtxmColumn1_TBLock=1
DataViewqtxmColumn4_Order=2
DataViewqtxmColumn4_FlagSave=数量
DataViewqtxmColumn4_Alignment=1
DataViewqtxmColumn4_Width=123
DataViewqtxmColumn4_ZBVisibled=1
DataViewqtxmColumn4_TBVisibled=1
DataViewqtxmColumn6_Order=3
DataViewqtxmColumn6_Caption=不存不取
DataViewqtxmColumn6_ZBVisibled=1
DataViewqtxmColumn6_Type=2
DataViewqtxmColumn6_TBVisibled=1
DataViewqtxmColumn5_Order=4
DataViewqtxmColumn5_FlagSave=单价
DataViewqtxmColumn5_Type=2
DataViewqtxmColumn5_ZBVisibled=1
DataViewqtxmColumn5_TBVisibled=1
DataViewqtxmColumn9_Order=5
DataViewqtxmColumn9_FlagSave=Level
DataViewqtxmColumn10_Order=6
DataViewqtxmColumn11_Order=7
DataViewqtxmColumn3_Order=8
DataViewqtxmColumn7_Order=9
DataViewqtxmColumn8_Order=10
)";

// One grid binding over one list, with a real table view and scripted answers. Rows are put
// straight into the list, so a test has to call ListToGrid before the grid shows them and
// GridToList before the list shows the grid's edits.
struct Fixture {
    // The environment is filled in before the binding receives its address. The view and the list
    // are attached before the columns are applied, because ApplyColumns also sets widths and
    // hidden columns on the view.
    explicit Fixture(bool tender, TBindingKind kind = TBindingKind::QTXM, const char* grid = "DataViewqtxm",
                     const char* ini = kQtxmIni)
        : appReady(App()), owned(std::make_unique<TDataList>(kind == TBindingKind::FLSZ ? records::FeeCal : records::OOUnit)),
          list(*owned) {
        App();
        env.isTender = tender;
        env.ui = &ui;
        binding = std::make_unique<TDataControl>(kind, QString::fromLatin1(grid), &env);
        binding->Attach(&view);
        binding->SetList(&list);
        binding->ApplyColumns(Ini(ini));
    }
    // The binding goes first, while the view, the list and the environment it was given still
    // exist. Customisation is a static switch shared by all bindings, and some tests end with it
    // on, so it is turned off here for the next fixture.
    ~Fixture() {
        binding.reset();
        TDataControl::SetCustomisation(false);
    }
    // Appends to the list and bypasses the grid. The quantity is stored as text, so 2.5 becomes
    // "2.5" and the default becomes "0", not an empty field.
    TDataItem& Row(const char* name, std::int32_t lock, double qty = 0) {
        TDataItem& r = *list.Items(list.Add());
        r.SetText(r.FieldNamed("项目名称"), QString::fromUtf8(name));
        r.SetFlagLock(lock);
        // The fixture can also hold the fee table, so the field is looked up first and the
        // quantity is written just where the type has it.
        if (list.Type().Field(std::string_view("数量")))
            r.SetText(r.FieldNamed("数量"), QString::number(qty)); // a text field in these tables
        return r;
    }
    // Reads the list, not the cells; edits made in the grid appear here after GridToList.
    QStringList Names() {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.Items(i)->Text(list.Items(i)->FieldNamed("项目名称"));
        return out;
    }
    // The old selection is cleared once, then every call adds a whole row to it. Without the
    // clear, rows chosen earlier would be deleted along with the new ones.
    void Select(std::initializer_list<int> rows) {
        view.selectionModel()->clearSelection();
        for (int r : rows)
            view.selectionModel()->select(binding->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Members are built in the order of declaration. Moved below the view, this would let a widget
    // be constructed without an application, which Qt answers by aborting.
    QApplication& appReady; // before any widget
    std::unique_ptr<TDataList> owned;
    // Bound to the object that the pointer above owns, so it has to stay declared after it.
    TDataList& list;
    TGridEnvironment env;
    TScriptedInteraction ui;
    QTableView view;
    std::unique_ptr<TDataControl> binding;
};

} // namespace

// ColumnN in the settings counts the built-in columns from 1, Order gives the place in the grid
// and FlagSave the bound field. Column2 with Order=0 therefore becomes grid column 0, captioned 名称
// and filled from 项目名称.
TEST(GridBinding, ColumnsFollowTheGridSettings) {
    Fixture f(false);
    TDataItem& r = f.Row("暂列金额", 11, 2.5);
    r.SetText(r.FieldNamed("序号"), QStringLiteral("1"));
    r.SetNumber(r.FieldNamed("单价"), 100);
    r.SetNumber(r.FieldNamed("合计"), 250);
    r.SetInteger(r.FieldNamed("Level"), 2);
    f.binding->ListToGrid();

    QStringList captions;
    for (int c = 0; c < f.binding->columnCount(); ++c)
        captions << f.binding->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // Ordered columns first; columns without an order keep their built-in places behind them.
    EXPECT_EQ(captions.mid(0, 8), (L({"名称", "序号", "数量", "不存不取", "单价", "Level", "UID", "FlagLock"})));
    EXPECT_EQ(f.binding->CellText(0, 0), QStringLiteral("暂列金额"));
    EXPECT_EQ(f.binding->CellText(0, 2), QStringLiteral("2.5"));
    // A column that binds nothing shows nothing, even over a field with a value.
    EXPECT_EQ(f.binding->CellText(0, 3), QString());
    EXPECT_EQ(f.binding->CellText(0, 5), QStringLiteral("2"));
    // The settings give Column10 and Column11 an order but no FlagSave, and still the GUID and the
    // lock level are shown: these two columns do not depend on a binding in the settings.
    EXPECT_EQ(f.binding->CellText(0, 6), GuidToString(r.Guid()));
    EXPECT_EQ(f.binding->CellText(0, 7), QStringLiteral("11"));
    // Both positions are those after the reordering. Column11 has Order=7, so the lock level is
    // found at 7 and not at its built-in index 10.
    EXPECT_EQ(f.binding->FlagLockColumn(), 7);
    EXPECT_EQ(f.binding->GuidColumn(), 6);

    // Alignment=1 in the settings comes out as right-aligned, with vertical centring added to it.
    const auto align = f.binding->data(f.binding->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_EQ(align, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(f.view.columnWidth(2), 123);
    // Visibility of the role: Level, UID and FlagLock are not shown in the bidding role.
    EXPECT_FALSE(f.view.isColumnHidden(0));
    // Column9 has neither of the two visibility keys, and an absent key counts as not visible.
    EXPECT_TRUE(f.view.isColumnHidden(5));
    EXPECT_TRUE(f.view.isColumnHidden(7));
    // The row-number indicator.
    EXPECT_EQ(f.binding->headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);

    // The customisation state shows every column.
    TDataControl::SetCustomisation(true);
    // The settings are applied again after the switch, so that the hidden flags are worked out
    // under the new state.
    f.binding->ApplyColumns(Ini(kQtxmIni));
    for (int c = 0; c < f.binding->columnCount(); ++c)
        EXPECT_FALSE(f.view.isColumnHidden(c)) << c;
}

TEST(GridBinding, AnEmptySectionShowsNoColumns) {
    Fixture f(true, TBindingKind::QTXM, "DataViewqtxm", "[DataViewqtxm]\n");
    f.Row("a", 6);
    f.binding->ListToGrid();
    for (int c = 0; c < f.binding->columnCount(); ++c)
        EXPECT_TRUE(f.view.isColumnHidden(c));
    // Nothing is bound either: the row keeps only its lock level and GUID through a write-back.
    f.binding->GridToList();
    // The write-back fills the record from the cells. With no column bound to the name, "a" is not
    // carried over and the field returns to its empty default.
    EXPECT_EQ(f.Names(), QStringList{QString()});
}

// Which number means "nothing" depends on the table. The fee grid blanks -1 and shows 0, while the
// project grid blanks both NullNumberF and 0.
TEST(GridBinding, EmptyValuesShowAsEmptyCells) {
    // Neither column gets a visibility key. CellText reads the model and not the view, so the
    // values can be checked although the columns are hidden.
    const char* feeIni = R"([DataViewflsz]
DataViewflszColumn5_Order=0
DataViewflszColumn5_FlagSave=管理费
DataViewflszColumn7_Order=1
DataViewflszColumn7_FlagSave=利润
)";
    Fixture fee(true, TBindingKind::FLSZ, "DataViewflsz", feeIni);
    TDataItem& r = *fee.list.Items(fee.list.Add());
    r.SetNumber(r.FieldNamed("管理费"), -1);
    r.SetNumber(r.FieldNamed("利润"), 0);
    fee.binding->ListToGrid();
    // -1 is "no rate" in the fee settings; 0 is a rate there.
    EXPECT_EQ(fee.binding->CellText(0, fee.binding->ColumnOf(QStringLiteral("管理费"))), QString());
    EXPECT_EQ(fee.binding->CellText(0, fee.binding->ColumnOf(QStringLiteral("利润"))), QStringLiteral("0"));

    Fixture other(true);
    TDataItem& o = other.Row("x", 6, 0);
    o.SetNumber(o.FieldNamed("单价"), NullNumberF);
    other.binding->ListToGrid();
    EXPECT_EQ(other.binding->CellText(0, 4), QString()); // no value
    o.SetNumber(o.FieldNamed("单价"), 0);
    other.binding->ListToGrid();
    EXPECT_EQ(other.binding->CellText(0, 4), QString()); // 0 outside the fee tables
}

TEST(GridBinding, EditsWriteTheBoundFields) {
    Fixture f(true);
    TDataItem& r = f.Row("旧名", 6, 3);
    r.SetNumber(r.FieldNamed("合计"), 99);     // not bound: back to its default after a write-back
    r.SetText(r.FieldNamed("备注"), QStringLiteral("x")); // no column at all
    const TGuid guid = r.Guid();
    f.binding->ListToGrid();

    // At two bytes a character, 127 characters fill 254 of the 255 bytes. A 128th would end at
    // byte 256, so the name is cut to 127.
    const QString longName = QString(200, QChar(0x6C34)); // 200 × 水: 400 bytes in GBK
    struct Case {
        int column;
        QString text;
    };
    // setData accepts all three texts, even the malformed level; what they turn into is decided by
    // the time of the write-back and checked after it.
    for (const Case& c : {Case{0, longName}, Case{4, QStringLiteral("12.75")}, Case{5, QStringLiteral("abc")}})
        EXPECT_TRUE(f.binding->setData(f.binding->index(0, c.column), c.text, Qt::EditRole));
    f.binding->GridToList();

    ASSERT_EQ(f.list.Count(), 1);
    // Fetched from the list again instead of going through r, so the checks do not rely on the
    // write-back keeping the same record object.
    const TDataItem& w = *f.list.Items(0);
    // Cut at the field's width (255 bytes) without splitting a character.
    EXPECT_EQ(w.Text(w.FieldNamed("项目名称")), QString(127, QChar(0x6C34)));
    EXPECT_EQ(w.Number(w.FieldNamed("单价")), 12.75);
    EXPECT_EQ(w.Text(w.FieldNamed("数量")), QStringLiteral("3"));
    EXPECT_EQ(w.Integer(w.FieldNamed("Level")), -1); // a malformed level is "none"
    EXPECT_TRUE(IsNull(w.Number(w.FieldNamed("合计"))));
    EXPECT_EQ(w.Text(w.FieldNamed("备注")), QString());
    EXPECT_EQ(w.Guid(), guid);
    EXPECT_EQ(w.FlagLock(), 6);

    // A cleared number cell is 0; an editor closed without a change does not round the value.
    f.list.Items(0)->SetNumber(f.list.Items(0)->FieldNamed("单价"), 1.0 / 3.0);
    f.binding->ListToGrid();
    // The value goes back exactly as the editor received it. The field must still equal 1.0 / 3.0
    // to the last bit, which a number parsed from rounded text would not.
    const QVariant shown = f.binding->data(f.binding->index(0, 4), Qt::EditRole);
    EXPECT_TRUE(f.binding->setData(f.binding->index(0, 4), shown, Qt::EditRole));
    f.binding->GridToList();
    EXPECT_EQ(f.list.Items(0)->Number(f.list.Items(0)->FieldNamed("单价")), 1.0 / 3.0);
    EXPECT_TRUE(f.binding->setData(f.binding->index(0, 4), QString(), Qt::EditRole));
    f.binding->GridToList();
    // Exactly 0.0, in contrast to the unbound 合计 above, which came back as null: a bound cell that
    // was emptied is a value of zero.
    EXPECT_EQ(f.list.Items(0)->Number(f.list.Items(0)->FieldNamed("单价")), 0.0);
}

// Three answers have to agree for a row: RowEditable, the result of setData, and, under
// customisation, the item flags. Customisation makes even levels 0 and NullNumber editable.
TEST(GridBinding, EditingRule) {
    struct Case {
        std::int32_t lock;
        bool tender;
        bool editable;
    };
    // In these samples 1 and 6 are open to the tendering role alone, 2 and 25 were tried as open
    // to the bidding role, and 11 is open to both.
    const Case cases[] = {
        {0, true, false},  {9, true, false},   {NullNumber, true, false}, {1, true, true},  {1, false, false},
        {6, true, true},   {6, false, false},  {2, true, false},          {2, false, true}, {11, true, true},
        {11, false, true}, {25, false, true},  {-1, true, true},
    };
    for (const Case& c : cases) {
        Fixture f(c.tender);
        f.Row("r", c.lock);
        f.binding->ListToGrid();
        const QModelIndex name = f.binding->index(0, 0);
        EXPECT_EQ(f.binding->RowEditable(0), c.editable) << c.lock << " tender " << c.tender;
        EXPECT_EQ(f.binding->setData(name, QStringLiteral("new"), Qt::EditRole), c.editable) << c.lock;
        TDataControl::SetCustomisation(true);
        EXPECT_TRUE(f.binding->flags(name) & Qt::ItemIsEditable) << c.lock;
        TDataControl::SetCustomisation(false);
    }
    // A locked column (序号 in the bidding role) and a read-only grid refuse the edit on a free row.
    Fixture bid(false);
    bid.Row("r", 15);
    bid.binding->ListToGrid();
    EXPECT_FALSE(bid.binding->setData(bid.binding->index(0, 1), QStringLiteral("9"), Qt::EditRole));
    // The same row accepts an edit one column further on, which shows that the refusal before came
    // from TBLock=1 on 序号 and not from the row's lock level.
    EXPECT_TRUE(bid.binding->setData(bid.binding->index(0, 2), QStringLiteral("9"), Qt::EditRole));
    bid.binding->SetReadOnly(true);
    EXPECT_FALSE(bid.binding->setData(bid.binding->index(0, 2), QStringLiteral("8"), Qt::EditRole));
    // The grid is still read-only at this point, so the accepted edit shows customisation
    // overriding both the column lock and the read-only switch.
    TDataControl::SetCustomisation(true);
    EXPECT_TRUE(bid.binding->setData(bid.binding->index(0, 1), QStringLiteral("9"), Qt::EditRole));
}

TEST(GridBinding, AddAndInsertRows) {
    for (bool tender : {true, false}) {
        Fixture f(tender);
        f.Row("a", 6);
        f.Row("b", 6);
        f.binding->ListToGrid();
        f.binding->InsertRow(); // nothing focused: appended
        EXPECT_EQ(f.binding->rowCount(), 3);
        EXPECT_EQ(f.binding->FocusedRow(), 2);
        f.binding->FocusRow(1);
        // With row 1 focused the new row goes in front of "b" and takes the focus. The grid runs
        // a, "", b, "" and AddRow then puts one more at the end, which gives the five names
        // checked below.
        f.binding->InsertRow();
        EXPECT_EQ(f.binding->FocusedRow(), 1);
        f.binding->AddRow();
        f.binding->GridToList();
        ASSERT_EQ(f.list.Count(), 5);
        EXPECT_EQ(f.Names(), (L({"a", "", "b", "", ""})));
        // Indexes 1, 3 and 4 are the rows made by the grid. Their lock level follows the role, 6
        // for tendering and 11 for bidding, and they need GUIDs that differ from one another.
        for (int i : {1, 3, 4}) {
            EXPECT_EQ(f.list.Items(i)->FlagLock(), tender ? 6 : 11);
            EXPECT_NE(f.list.Items(i)->Guid(), TGuid{});
        }
        EXPECT_NE(f.list.Items(1)->Guid(), f.list.Items(3)->Guid());
    }
}

TEST(GridBinding, DeleteSelectedFollowsTheLockLevels) {
    struct Case {
        bool tender;
        bool custom;
        // The names left in row order; all others must go. In the tendering role 9, 25, -1 and
        // NullNumber are deleted, in the bidding role 15, 25, -1 and NullNumber. Under
        // customisation just level 15 stays.
        QStringList kept;
    };
    // Rows: lock 3, 9, 15, 25, -1, NullNumber.
    const Case cases[] = {
        {true, false, L({"l3", "l15"})},
        {false, false, L({"l3", "l9"})},
        {true, true, L({"l15"})},
    };
    for (const Case& c : cases) {
        Fixture f(c.tender);
        for (auto [name, lock] : {std::pair{"l3", 3}, {"l9", 9}, {"l15", 15}, {"l25", 25}, {"lm1", -1},
                                  {"lnull", NullNumber}}) {
            TDataItem& r = f.Row(name, lock, 4);
            r.SetNumber(r.FieldNamed("单价"), 7);
        }
        f.binding->ListToGrid();
        TDataControl::SetCustomisation(c.custom);
        f.Select({0, 1, 2, 3, 4, 5});
        f.ui.answer = TButton::No;
        f.binding->DeleteSelected();
        EXPECT_EQ(f.binding->rowCount(), 6);
        EXPECT_EQ(f.ui.messages, QStringList{QStringLiteral("确定删除选择行吗？")});
        f.ui.answer = TButton::Yes;
        // Nothing is selected anew here, so a question answered with No must leave the selection
        // as it was.
        f.binding->DeleteSelected();
        f.binding->GridToList();
        EXPECT_EQ(f.Names(), c.kept) << c.tender << c.custom;
        if (!c.tender) {
            // The tendering row stays in the bidding role with its priced cells (type mark > 0) cleared.
            const TDataItem& r9 = *f.list.Items(1);
            // Index 1 is l9, as the bidding role keeps l3 and l9. 单价 has Type=2, so its 7 is
            // cleared to 0; 数量 has no Type key and keeps its 4.
            EXPECT_EQ(r9.Number(r9.FieldNamed("单价")), 0.0);
            EXPECT_EQ(r9.Text(r9.FieldNamed("数量")), QStringLiteral("4"));
        }
        TDataControl::SetCustomisation(false);
    }
    // Nothing selected: no question, nothing deleted.
    Fixture f(true);
    f.Row("a", 25);
    f.binding->ListToGrid();
    f.binding->DeleteSelected();
    EXPECT_TRUE(f.ui.messages.isEmpty());
    EXPECT_EQ(f.binding->rowCount(), 1);
}

TEST(GridBinding, DeleteAllAsksAndKeepsLockedRows) {
    Fixture f(true);
    f.Row("sys", 0);
    f.Row("tender", 6);
    f.Row("bid", 12);
    f.Row("free", 30);
    f.binding->ListToGrid();
    f.ui.answer = TButton::No;
    f.binding->DeleteAll();
    EXPECT_EQ(f.binding->rowCount(), 4);
    // Of the levels 0, 6, 12 and 30 the tendering role deletes 6 and 30, so the closing message
    // counts 4 - 2 = 2 locked rows. It follows the accepted question alone; the refused one adds
    // nothing after it.
    f.ui.answer = TButton::Yes;
    f.binding->DeleteAll();
    // The rows the lock rules keep are named, so the delete never seems to do nothing.
    EXPECT_EQ(f.ui.messages, (L({"确定删除全部数据吗？", "确定删除全部数据吗？", "有2行已锁定，未删除。"})));
    f.binding->GridToList();
    EXPECT_EQ(f.Names(), (L({"sys", "bid"})));
}

TEST(GridBinding, BoqRowsKeepTheirSubTablesAcrossFocusChanges) {
    App();
    // The bidding role, with no interaction object. The deletion of the new row further down has
    // to work without anyone to ask.
    TGridEnvironment env{false, nullptr};
    TDataControl dehl(TBindingKind::DEHL, QStringLiteral("DataViewJZ_DEHL"), &env);
    TDataControl deqf(TBindingKind::DEQF, QStringLiteral("DataViewJZ_DEQF"), &env);
    // The BOQ grid is given pointers to the two sub-grids. Declared after them, it is also
    // destroyed before them.
    TFBFXDataControl boq(QStringLiteral("DataViewJZGC"), &env, &dehl, &deqf);
    QTableView boqView, dehlView, deqfView;
    boq.Attach(&boqView);
    dehl.Attach(&dehlView);
    deqf.Attach(&deqfView);
    // Bind every built-in column to its field.
    QByteArray ini;
    // One text holds a section per grid, with lines of the form name_FlagSave=caption, so the same
    // settings can be applied to all three bindings.
    for (TDataControl* b : std::initializer_list<TDataControl*>{&boq, &dehl, &deqf}) {
        ini += "[" + b->GridName().toUtf8() + "]\n";
        for (const TGridColumn& c : b->Columns())
            ini += c.name.toUtf8() + "_FlagSave=" + c.builtinCaption.toUtf8() + "\n";
    }
    const TIniFile all = TIniFile::FromBytes(gbk::Encode(QString::fromUtf8(ini)));
    for (TDataControl* b : std::initializer_list<TDataControl*>{&boq, &dehl, &deqf})
        b->ApplyColumns(all);

    TFBFXDataList list;
    for (const char* name : {"土方开挖", "土方回填"}) {
        // Items returns the base type. The cast relies on this list holding rows of the derived
        // type, which carry the two sub-lists.
        auto* row = static_cast<TFBFXDataItem*>(list.Items(list.Add()));
        row->SetText(row->FieldNamed("项目名称"), QString::fromUtf8(name));
        row->SetFlagLock(15);
        TDataItem& content = *row->DEHLList().Items(row->DEHLList().Add());
        content.SetText(content.FieldNamed("材料名称"), QString(QString::fromUtf8(name) + QStringLiteral("用工")));
        content.SetFlagLock(15);
        TDataItem& fee = *row->DEQFList().Items(row->DEQFList().Add());
        fee.SetText(fee.FieldNamed("费用名称"), QStringLiteral("管理费"));
        fee.SetFlagLock(15);
    }
    // The sub-grids are given no list by the test. Focusing a BOQ row is what hands them that
    // row's sub-tables.
    boq.SetList(&list);
    boq.ListToGrid();
    boq.FocusRow(0);
    ASSERT_EQ(dehl.rowCount(), 1);
    const int name = dehl.ColumnOf(QStringLiteral("材料名称"));
    EXPECT_EQ(dehl.CellText(0, name), QStringLiteral("土方开挖用工"));
    // This edit and the fee row added next are left in the sub-grids without a write-back. The
    // focus change that follows has to store them in the first row.
    EXPECT_TRUE(dehl.setData(dehl.index(0, name), QStringLiteral("改过的"), Qt::EditRole));
    deqf.AddRow();

    boq.FocusRow(1);
    EXPECT_EQ(dehl.CellText(0, name), QStringLiteral("土方回填用工"));
    EXPECT_EQ(deqf.rowCount(), 1);
    boq.FocusRow(0);
    EXPECT_EQ(dehl.CellText(0, name), QStringLiteral("改过的"));
    EXPECT_EQ(deqf.rowCount(), 2);

    // A new BOQ row starts with empty sub-tables; deleting it lets the sub-grids go of its holder.
    boq.AddRow();
    EXPECT_EQ(dehl.rowCount(), 0);
    // The row just added is the one that goes, without a selection made by the test; the count
    // returns from 3 to 2.
    boq.DeleteSelected();
    ASSERT_EQ(boq.rowCount(), 2);
    boq.FocusRow(0);
    EXPECT_EQ(dehl.CellText(0, name), QStringLiteral("改过的"));

    boq.GridToList();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Row(0)->DEHLList().Items(0)->Text(list.Row(0)->DEHLList().Items(0)->FieldNamed("材料名称")),
              QStringLiteral("改过的"));
    EXPECT_EQ(list.Row(0)->DEQFList().Count(), 2);
    // The second row was focused but not changed, so it must have neither gained nor lost entries
    // when the first row's edits were stored.
    EXPECT_EQ(list.Row(1)->DEHLList().Count(), 1);
    EXPECT_EQ(list.Row(1)->DEQFList().Count(), 1);
}
