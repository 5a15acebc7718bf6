// The Excel exchange of a bill of quantities without windows: workbooks written by real peers
// (openpyxl, xlwt) read into the grid, the row filter and mapping of the import, and exports read
// back by openpyxl.

#include "boq_excel.h"
#include "error.h"
#include "ini_file.h"
#include "support.h"
#include "tables.h"
#include "workbook.h"
#include "workbook_writer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace ruvo;
using namespace ruvo::test;

namespace {

// The workbooks of tests/data/excel/make_workbooks.py, made once per run.
const QString& Workbooks() {
    // The folder is a function static, so it outlives the single test and is removed when the
    // process ends. It has to be declared before the lambda below, which writes into it.
    static ScratchDir dir;
    static const bool made = [] {
        const ProcessRun run = RunProcess(QStringLiteral("/usr/bin/python3"),
                                          {DataFile(QStringLiteral("excel/make_workbooks.py")), dir.path()});
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns bool. The failure is recorded in whichever test calls first; later callers just
        // see the empty path.
        EXPECT_EQ(run.code, 0) << run.text().toStdString();
        return run.code == 0;
    }();
    // The trailing slash lets Book append a bare file name. When the script failed the path stays
    // empty, which the first workbook test asserts against.
    static const QString path = made ? dir.path() + QLatin1Char('/') : QString();
    return path;
}

// The tables of expected values hold plain char literals in UTF-8; this turns one such row into a
// list that compares directly with what Codes returns.
QStringList Texts(const std::vector<const char*>& utf8) {
    QStringList l;
    for (const char* s : utf8)
        l << QString::fromUtf8(s);
    return l;
}

QString Book(const char* name) { return Workbooks() + QString::fromUtf8(name); }

// Runs f and gives back the message of the program's own Error, or an empty string when nothing
// was thrown. Exceptions of other types are not caught here, so they fail the calling test instead
// of passing as a refusal.
QString ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.Message();
    }
    return {};
}

// A request that passes BoqExcelRefusal as long as at least one box is set. Row numbers and
// columns are texts, as typed in a form. The seven letters stand in field order: code, kind, name,
// features, unit, quantity, remark; index 2 is therefore 项目名称 and index 6 is 备注.
TBoqExcelRequest BillRequest(bool division, bool items) {
    TBoqExcelRequest r;
    r.sheetName = QStringLiteral("分部分项清单");
    r.startRow = QStringLiteral("2");
    r.endRow = QStringLiteral("0");
    r.columns = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                 QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G")};
    r.division = division;
    r.items = items;
    return r;
}

// Codes in table order, so a comparison checks the order of the imported rows as well as their
// choice.
QStringList Codes(const TDataList& list) {
    QStringList codes;
    for (const auto& row : list.Rows())
        codes << row->Text("项目编码");
    return codes;
}

// Returns the first row with this code, or null when there is none. The list keeps ownership, so
// the pointer must not be used after the list is changed or gone.
const TDataItem* RowWithCode(const TDataList& list, const QString& code) {
    for (const auto& row : list.Rows())
        if (row->Text("项目编码") == code)
            return row.get();
    return nullptr;
}

} // namespace

TEST(ExcelWorkbook, ReadsTheBillOfBothFormatsWithTextsNumbersDatesAndCachedFormulas) {
    // Stops at once when the Python script could not make the workbooks, instead of reporting a
    // read error for both formats below.
    ASSERT_FALSE(Workbooks().isEmpty());
    for (const char* name : {"bill.xlsx", "bill.xls"}) {
        SCOPED_TRACE(name);
        // Without a second argument the first sheet is read. The sheet names cover the whole
        // workbook, while the grid holds just the chosen sheet.
        const TWorkbook wb = ReadWorkbook(Book(name));
        EXPECT_EQ(wb.sheetNames, (QStringList{QStringLiteral("分部分项清单"), QStringLiteral("第二页")}));
        const TWorksheetGrid& g = wb.grid;
        EXPECT_EQ(g.RowCount(), 12);
        EXPECT_EQ(g.ColumnCount(), 7);
        // The merged title keeps its text in its first cell only, as Excel gives it.
        EXPECT_EQ(g.Cell(0, 0).Text(), QStringLiteral("建筑工程工程量清单"));
        EXPECT_TRUE(g.Cell(0, 1).IsEmpty());
        // A numeric code reads as its twelve digits, never in exponent form.
        EXPECT_EQ(g.Cell(4, 0).kind, TWorkbookCell::Kind::Number);
        EXPECT_EQ(g.Cell(4, 0).Text(), QStringLiteral("500101001001"));
        // This code was stored as text and keeps that kind, while the one in the row above is a
        // number. Both give twelve plain digits through Text(), which matters because the import
        // judges a row by the text and length of its code.
        EXPECT_EQ(g.Cell(5, 0).kind, TWorkbookCell::Kind::Text);
        // A line break inside a cell survives reading, and the import later stores it unchanged in
        // 项目特征.
        EXPECT_EQ(g.Cell(4, 3).Text(), QStringLiteral("1.土类：III类\n2.运距：1km"));
        EXPECT_EQ(g.Cell(4, 5).number, 1200.5);
        EXPECT_EQ(g.Cell(5, 1).Text(), QStringLiteral("8"));
        // Dates have a kind of their own, and Text() gives year, month and day with dashes. The
        // import puts that same text into 备注 when the mapped column holds a date.
        EXPECT_EQ(g.Cell(5, 6).kind, TWorkbookCell::Kind::Date);
        EXPECT_EQ(g.Cell(5, 6).Text(), QStringLiteral("2024-03-05"));
        EXPECT_TRUE(g.Cell(6, 0).IsEmpty()); // the blank row is kept as a row
        EXPECT_EQ(g.Cell(10, 5).kind, TWorkbookCell::Kind::Number); // the formula's stored result
        EXPECT_EQ(g.Cell(10, 5).number, 2401);
        EXPECT_EQ(g.Cell(11, 6).Text(), QStringLiteral("末行"));

        // The sheet argument counts from 0, so 1 is the second sheet. The error message counts
        // from 1: asking for index 2 in a workbook of two sheets reports sheet 3 as missing.
        const TWorkbook second = ReadWorkbook(Book(name), 1);
        EXPECT_EQ(second.grid.RowCount(), 4);
        EXPECT_EQ(second.grid.Cell(3, 2).Text(), QStringLiteral("42"));
        EXPECT_NE(ErrorOf([&] { ReadWorkbook(Book(name), 2); }).indexOf(QStringLiteral("没有第 3 个工作表")), -1);
    }
}

// The same cell rules hold for a third format: a numeric code keeps its twelve digits, and a date
// reads as the same dashed text as from the Excel files.
TEST(ExcelWorkbook, ReadsAnOpenDocumentSpreadsheet) {
    const TWorkbook wb = ReadWorkbook(Book("bill.ods"));
    EXPECT_EQ(wb.sheetNames, (QStringList{QStringLiteral("分部分项清单"), QStringLiteral("Sheet2")}));
    EXPECT_EQ(wb.grid.RowCount(), 2);
    EXPECT_EQ(wb.grid.Cell(0, 1).Text(), QStringLiteral("类别"));
    EXPECT_EQ(wb.grid.Cell(1, 0).kind, TWorkbookCell::Kind::Number);
    EXPECT_EQ(wb.grid.Cell(1, 0).Text(), QStringLiteral("500101001001"));
    EXPECT_EQ(wb.grid.Cell(1, 2).Text(), QStringLiteral("2024-03-05"));
}

TEST(ExcelWorkbook, KeepsThirtyFourColumnsOfAWiderSheetAndCountsItsRows) {
    const TWorkbook wb = ReadWorkbook(Book("wide.xlsx"));
    // The grid is capped at 34 columns. Index 33 is the last one kept, and the cell at index 34
    // reads as empty although the sheet goes on.
    EXPECT_EQ(wb.grid.ColumnCount(), TWorksheetGrid::kMaxColumns);
    EXPECT_EQ(wb.grid.RowCount(), 5); // the last row holds a value only in column 40
    EXPECT_EQ(wb.grid.Cell(0, 33).Text(), QStringLiteral("C34"));
    // Asking for a column beyond the cap gives an empty cell and does not throw, so callers need
    // no bounds check for it.
    EXPECT_TRUE(wb.grid.Cell(0, 34).IsEmpty());
    EXPECT_EQ(WorkbookColumnCaption(0), QStringLiteral("A"));
    EXPECT_EQ(WorkbookColumnCaption(25), QStringLiteral("Z"));
    // Captions do not follow Excel after Z: index 26 is A1, not AA. The digit counts on from
    // there, so index 33 is A followed by 33 - 26 + 1 = 8.
    EXPECT_EQ(WorkbookColumnCaption(26), QStringLiteral("A1"));
    EXPECT_EQ(WorkbookColumnCaption(33), QStringLiteral("A8"));
    EXPECT_EQ(WorkbookColumnIndex(QStringLiteral("A8")), 33);
    // A9 would be index 34, one past the cap, so the reverse lookup answers -1 instead of an index
    // the grid does not hold.
    EXPECT_EQ(WorkbookColumnIndex(QStringLiteral("A9")), -1);
}

TEST(ExcelWorkbook, RefusesBadWorkbooksWithTheFileAndTheReason) {
    ScratchDir dir;
    // A zip keeps its directory at the end, so the first half of a good workbook still starts like
    // a zip but can no longer be opened as one.
    QByteArray zip = ReadBytes(Book("bill.xlsx"));
    WriteBytes(dir.file(QStringLiteral("截断.xlsx")), zip.left(zip.size() / 2));
    WriteBytes(dir.file(QStringLiteral("空.xlsx")), QByteArray());
    // The extension says xlsx but the content is plain text; the expected reason shows that the
    // content decides, not the name.
    WriteBytes(dir.file(QStringLiteral("文本.xlsx")), QByteArrayLiteral("项目编码,类别\n"));
    // An encrypted OOXML package is an OLE compound file with an EncryptionInfo stream.
    QByteArray ole = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0');
    // Names in an OLE directory are UTF-16 little endian, so each ASCII letter is followed by a
    // zero byte. The 8 signature bytes and 504 zeros before it make up one header of 512 bytes,
    // and the name starts right behind it.
    for (char c : QByteArrayLiteral("EncryptionInfo"))
        ole += QByteArray(1, c) + QByteArray(1, '\0');
    WriteBytes(dir.file(QStringLiteral("加密.xlsx")), ole + QByteArray(1024, '\0'));
    // The same OLE signature but without the stream name, so this one has to be reported as
    // damaged and not as password protected.
    WriteBytes(dir.file(QStringLiteral("坏.xls")), QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(600, '\x7f'));

    // Each entry pairs a file with a piece of the reason expected in the message. The first five
    // are made above, the next three come from the Python script, and the last path does not
    // exist.
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.file(QStringLiteral("截断.xlsx")), "已损坏"},
        {dir.file(QStringLiteral("空.xlsx")), "文件是空的"},
        {dir.file(QStringLiteral("文本.xlsx")), "不是 Excel"},
        {dir.file(QStringLiteral("加密.xlsx")), "密码保护"},
        {dir.file(QStringLiteral("坏.xls")), "已损坏"},
        {Book("long_text.xlsx"), "超过 32767 个字符"},
        {Book("too_many_rows.xlsx"), "超出工作表允许的范围"},
        {Book("bad_reference.xlsx"), "不合法的字符引用"},
        {dir.file(QStringLiteral("不存在.xlsx")), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString message = ErrorOf([&] { ReadWorkbook(c.path); });
        // The message starts with the file name alone, without its folder, whatever the cause. The
        // specific reason is looked for separately, so its position in the message may change.
        EXPECT_TRUE(message.startsWith(QStringLiteral("无法读取工作簿“%1”").arg(QFileInfo(c.path).fileName())))
            << message.toStdString();
        EXPECT_NE(message.indexOf(QString::fromUtf8(c.reason)), -1) << message.toStdString();
    }
}

TEST(ExcelImport, TheTwoBoxesChooseDivisionRowsAndBillItems) {
    // For each code and kind: the expected answer with both boxes set, with the division box
    // alone, and with the item box alone. Some kinds are words and some are digits, since
    // workbooks use either.
    const struct {
        const char* code;
        const char* kind;
        bool both, division, items;
    } cases[] = {
        {"1", "部", true, true, false},
        {"1.1", "2", true, true, false},
        {"1.1", "6", true, true, false},
        {"1.1", "7", false, false, false},
        {"1.1", "0", false, false, false},
        {"500101001001", "清", true, false, true},
        {"500101001001", "8", true, false, true},
        {"500101001001", "8.0", true, false, false}, // only 清单 compares the text
        {"500101001001", "部", false, true, false},  // a 12-character code is a bill item or nothing
        {"500101001001", "3", false, true, false},
        {"500101001", "清", true, false, true},
        {"5001010010", "清", false, false, true},     // 10 characters: a division row or nothing
        {"5001010010", "部", true, true, false},
        {"", "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.kind);
        const QString code = QString::fromUtf8(c.code), kind = QString::fromUtf8(c.kind);
        // This is not the OR of the two single answers. Code 500101001001 with kind 部 is taken
        // with the division box alone but refused with both, and 5001010010 with 清 is taken with
        // the item box alone but refused with both.
        EXPECT_EQ(TakeBoqExcelRow(code, kind, true, true), c.both);
        EXPECT_EQ(TakeBoqExcelRow(code, kind, true, false), c.division);
        EXPECT_EQ(TakeBoqExcelRow(code, kind, false, true), c.items);
        // With neither box set no row is taken, whatever its code and kind.
        EXPECT_FALSE(TakeBoqExcelRow(code, kind, false, false));
    }
}

TEST(ExcelImport, ImportsTheRowsOfTheBillByTheBoxesAndTheRowRange) {
    const TWorksheetGrid grid = ReadWorkbook(Book("bill.xlsx")).grid;
    // The division box alone also brings in 500101004001, which the other settings leave out. Its
    // twelve-character code is refused when both boxes are set, so its kind is neither 清 nor 8,
    // just like the 部 and 3 cases of the filter test.
    const struct {
        bool division, items;
        const char* start;
        const char* end;
        std::vector<const char*> codes;
    } cases[] = {
        {true, true, "2", "0",
         {"1", "1.1", "500101001001", "500101002001", "500101003", "500102001001", "2"}},
        {true, false, "2", "0", {"1", "1.1", "500101004001", "2"}},
        {false, true, "2", "0", {"500101001001", "500101002001", "500101003", "500102001001"}},
        {true, true, "4", "0", {"1.1", "500101001001", "500101002001", "500101003", "500102001001", "2"}},
        {true, true, "2", "3", {"1", "1.1", "500101001001", "500101002001", "500101003", "500102001001"}},
        {true, true, "99", "0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.end + (c.division ? " 分部" : "") + (c.items ? " 清单" : ""));
        // A fresh list for each case, so the codes compared below come from this import alone.
        TFBFXDataList list;
        TBoqExcelRequest r = BillRequest(c.division, c.items);
        // The start row counts from 1 as Excel shows it: 4 begins at grid index 3, which is code
        // 1.1, and so drops code 1. A start of 99 lies past the 12 rows of the sheet and gives 0
        // rows, not an error.
        r.startRow = QString::fromUtf8(c.start);
        // The end value does not act as the number of the last row taken. With 0 the import runs
        // to the end of the sheet, and with 3 it still goes far beyond row 3 and loses just the
        // final row, code 2.
        r.endRow = QString::fromUtf8(c.end);
        // The return value is the number of rows added, which must agree with the codes found in
        // the list.
        EXPECT_EQ(ImportBoqExcel(grid, r, list), static_cast<int>(c.codes.size()));
        EXPECT_EQ(Codes(list), Texts(c.codes));
    }
}

TEST(ExcelImport, FillsTheNewRowsAsTheRoleAsks) {
    for (const char* name : {"bill.xlsx", "bill.xls"}) {
        // Both file formats are run with both roles, four imports in all. The role changes the
        // lock flags below, while the values taken from the cells have to be the same.
        for (bool tender : {true, false}) {
            SCOPED_TRACE(std::string(name) + (tender ? " tender" : " bid"));
            const TWorksheetGrid grid = ReadWorkbook(Book(name)).grid;
            TFBFXDataList list;
            list.Add(); // what the module held before: replaced
            TBoqExcelRequest r = BillRequest(true, true);
            r.isTender = tender;
            // ASSERT, because the rows looked up by code further down exist only when the import
            // took all seven.
            ASSERT_EQ(ImportBoqExcel(grid, r, list), 7);
            for (const auto& row : list.Rows()) {
                EXPECT_EQ(row->FlagLock(), tender ? 8 : 11);
                // None of these fields is mapped to a column. They have to hold a real zero after
                // the import, as do the two integer fields below.
                for (const char* zero : {"系数", "建安单价", "建安合价", "人工费", "税金", "单价优惠", "人工补差"})
                    EXPECT_EQ(row->Number(zero), 0.0) << zero;
                EXPECT_EQ(row->Integer("定额ID"), 0);
                EXPECT_EQ(row->Integer("取费类别"), 0);
            }
            const TDataItem* first = RowWithCode(list, QStringLiteral("500101001001"));
            ASSERT_TRUE(first);
            EXPECT_EQ(first->Text("类别"), QStringLiteral("清"));
            EXPECT_EQ(first->Text("项目名称"), QStringLiteral("一般土方开挖"));
            EXPECT_EQ(first->Text("项目特征"), QStringLiteral("1.土类：III类\n2.运距：1km"));
            EXPECT_EQ(first->Text("单位"), QStringLiteral("m3"));
            // The quantity is taken from the number of the cell and not from a displayed text, so
            // the fraction is kept.
            EXPECT_EQ(first->Number("数量"), 1200.5);
            EXPECT_EQ(first->Text("备注"), QStringLiteral("第一项"));
            const TDataItem* second = RowWithCode(list, QStringLiteral("500101002001"));
            ASSERT_TRUE(second);
            EXPECT_EQ(second->Text("类别"), QStringLiteral("8"));
            EXPECT_EQ(second->Number("数量"), 350.0); // a number written as text
            EXPECT_EQ(second->Text("备注"), QStringLiteral("2024-03-05"));
            EXPECT_EQ(RowWithCode(list, QStringLiteral("500101003"))->Number("数量"), 0.0); // "abc"
            // The quantity of this row is a formula in the workbook; the import takes the stored
            // result that the reader found.
            EXPECT_EQ(RowWithCode(list, QStringLiteral("500102001001"))->Number("数量"), 2401.0);
            // A division row comes in with quantity 0 like the unreadable one above; the import
            // does not reject it for lacking a number.
            EXPECT_EQ(RowWithCode(list, QStringLiteral("1"))->Number("数量"), 0.0);
        }
    }
}

TEST(ExcelImport, LongTextsAreCutToTheirFields) {
    TWorksheetGrid grid;
    // Forty ASCII digits, ten more than the code field keeps. The code is far from twelve
    // characters, so together with 部 the division box takes the row.
    const QString longCode = QString(40, QLatin1Char('9'));
    const auto text = [](const QString& s) {
        TWorkbookCell c;
        c.kind = TWorkbookCell::Kind::Text;
        c.text = s;
        return c;
    };
    // Grid index 0 is sheet row 1. The request starts at row 2, so this caption is skipped and
    // just the row at index 1 is imported.
    grid.Set(0, 0, text(QStringLiteral("项目编码")));
    grid.Set(1, 0, text(longCode));
    grid.Set(1, 1, text(QStringLiteral("部")));
    // Three thousand characters are 6000 bytes in GBK. The field keeps 1023 of them, 2046 bytes,
    // so the cut falls between two characters and leaves no half of one.
    grid.Set(1, 2, text(QString(3000, u'名')));
    grid.Set(1, 4, text(QString(30, u'米')));
    TFBFXDataList list;
    ASSERT_EQ(ImportBoqExcel(grid, BillRequest(true, false), list), 1);
    EXPECT_EQ(list[0]->Text("项目编码"), longCode.left(30));
    EXPECT_EQ(list[0]->Text("单位"), QString(10, u'米')); // 20 bytes of GBK
    EXPECT_EQ(list[0]->Text("项目名称"), QString(1023, u'名'));
}

TEST(ExcelImport, RefusalsComeInTheWindowsOrderAndLeaveTheTableAsItWas) {
    const TWorksheetGrid grid = ReadWorkbook(Book("bill.xlsx")).grid;
    // Most cases break more than one thing, and the message must be that of the earliest check.
    // The order is sheet, start row, end row, the columns from first to last, and then the two
    // boxes. Clearing columns 2 and 5 together, for example, names 项目名称, which is column 2.
    const struct {
        std::function<void(TBoqExcelRequest&)> change;
        const char* message;
    } cases[] = {
        {[](TBoqExcelRequest& r) { r.sheetName.clear(); r.startRow.clear(); }, "请指定工作表!"},
        {[](TBoqExcelRequest& r) { r.startRow.clear(); r.endRow.clear(); }, "请指定起始行"},
        {[](TBoqExcelRequest& r) { r.endRow.clear(); r.columns[0].clear(); }, "请指定末尾行"},
        {[](TBoqExcelRequest& r) { r.columns[2].clear(); r.columns[5].clear(); }, "请指定【项目名称】对应的列！"},
        {[](TBoqExcelRequest& r) { r.columns[6].clear(); r.division = r.items = false; }, "请指定【备注】对应的列！"},
        {[](TBoqExcelRequest& r) { r.division = r.items = false; }, "当前参数设置为空,请选择！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TBoqExcelRequest r = BillRequest(true, true);
        // The change is made to a request that is otherwise complete, so the refusal can come from
        // nothing else.
        c.change(r);
        // The check can be asked on its own before an import, and the import throws the very same
        // text further down; the two must not drift apart.
        EXPECT_EQ(BoqExcelRefusal(r), QString::fromUtf8(c.message));
        TFBFXDataList list;
        // A successful import replaces the rows of the table. This one row shows that a refusal
        // comes before anything is cleared.
        list.Add();
        list[0]->SetText("项目编码", u"原有");
        EXPECT_EQ(ErrorOf([&] { ImportBoqExcel(grid, r, list); }), QString::fromUtf8(c.message));
        EXPECT_EQ(Codes(list), QStringList{QStringLiteral("原有")});
    }
    // The counterpart of the cases above: the unchanged request is accepted, which an empty answer
    // stands for.
    EXPECT_TRUE(BoqExcelRefusal(BillRequest(true, true)).isEmpty());
}


TEST(ExcelExport, WritesCaptionsNumbersAndCodesAndLeavesHiddenColumnsEmpty) {
    ScratchDir dir;
    TFBFXDataList list;
    // The last two fields exercise the number cells. The price -2147483648.0 of the first row is
    // expected back as an empty cell, whereas the price 0 of the last row is expected as a number.
    const struct {
        const char* code;
        const char* kind;
        const char* name;
        double quantity, price;
    } rows[] = {
        {"1", "部", "建筑工程", 0, -2147483648.0},
        {"500101001001", "清", "一般土方开挖", 1200.5, 12.34},
        {"500101002001", "8", "沟槽土方开挖", 350, 0},
    };
    for (const auto& r : rows) {
        TDataItem* item = list[list.Add()];
        item->SetText("项目编码", QString::fromUtf8(r.code));
        item->SetText("类别", QString::fromUtf8(r.kind));
        item->SetText("项目名称", QString::fromUtf8(r.name));
        item->SetNumber("数量", r.quantity);
        item->SetNumber("建安单价", r.price);
    }
    const RecordType& t = list.Type();
    // Each column has a caption, a visible flag and a field. The caption need not be that of the
    // field: 工程量 shows the field 数量. The hidden column still takes its place, so 类别 stays in
    // column C, and the column without a field gets its caption but no values.
    const std::vector<TExcelExportColumn> columns = {
        {QStringLiteral("项目编码"), true, t.Field(std::string_view("项目编码"))},
        {QStringLiteral("序号"), false, t.Field(std::string_view("序号"))},
        {QStringLiteral("类别"), true, t.Field(std::string_view("类别"))},
        {QStringLiteral("项目名称"), true, t.Field(std::string_view("项目名称"))},
        {QStringLiteral("工程量"), true, t.Field(std::string_view("数量"))},
        {QStringLiteral("单价"), true, t.Field(std::string_view("建安单价"))},
        {QStringLiteral("空列"), true, nullptr},
    };
    const QString path = dir.file(QStringLiteral("清单.xlsx"));
    // An older file at the target, to show that a successful export replaces it.
    WriteBytes(path, "old");
    // The export fetches its rows one by one through this callback, by index from 0, and the list
    // stays the owner of the items.
    ExportRowsToExcel(path, QStringLiteral("建筑工程"), columns, list.Count(),
                      [&](int i) -> const TDataItem* { return list[i]; });

    // Each cell comes back as a pair: the name of its Python type and its value. NoneType means
    // that the cell is empty.
    const QJsonObject back = ruvo::test::ReadWorkbookBack(path);
    EXPECT_EQ(back[QStringLiteral("sheets")].toArray(), QJsonArray{QStringLiteral("建筑工程")});
    const QJsonArray out = back[QStringLiteral("rows")].toArray();
    // One caption row and three data rows. Output row r therefore holds list item r - 1, so
    // cell(2, 0) is the code of the second item.
    ASSERT_EQ(out.size(), 4);
    const auto cell = [&](int r, int c) { return out[r].toArray()[c].toArray(); };
    const QStringList captions = Texts({"项目编码", "", "类别", "项目名称", "工程量", "单价", "空列"});
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(cell(0, c)[1].toString(), captions[c]) << c;
    // The loop starts at row 0 on purpose: the caption of a hidden column is left out too, not
    // just its values.
    for (int r = 0; r < out.size(); ++r)
        EXPECT_EQ(cell(r, 1)[0].toString(), QStringLiteral("NoneType")) << "column B, row " << r;
    // The code must arrive as text; as a number it could be shown in exponent form by a
    // spreadsheet.
    EXPECT_EQ(cell(2, 0)[0].toString(), QStringLiteral("str"));
    EXPECT_EQ(cell(2, 0)[1].toString(), QStringLiteral("500101001001"));
    EXPECT_EQ(cell(2, 4)[0].toString(), QStringLiteral("float"));
    EXPECT_EQ(cell(2, 4)[1].toDouble(), 1200.5);
    // A whole quantity such as 350 is written without a fraction, so Python reads an int here and
    // a float for 1200.5.
    EXPECT_EQ(cell(3, 4)[0].toString(), QStringLiteral("int"));
    EXPECT_EQ(cell(1, 5)[0].toString(), QStringLiteral("NoneType")); // an empty price stays empty
    EXPECT_EQ(cell(3, 5)[1].toDouble(), 0.0);
    EXPECT_EQ(cell(3, 2)[1].toString(), QStringLiteral("8")); // a kind written as text stays text
    EXPECT_EQ(cell(1, 6)[0].toString(), QStringLiteral("NoneType"));

    // Read back by the import's own reader: codes and numbers keep their kinds.
    const TWorkbook wb = ReadWorkbook(path);
    EXPECT_EQ(wb.grid.Cell(2, 0).kind, TWorkbookCell::Kind::Text);
    EXPECT_EQ(wb.grid.Cell(2, 4).kind, TWorkbookCell::Kind::Number);
    // The file is the sole entry of the folder. Hidden files are listed too, so a temporary file
    // left behind would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("清单.xlsx")});
}

TEST(ExcelExport, AFailedExportLeavesTheOldFile) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("旧.xlsx"));
    WriteBytes(path, "old");
    const QString message = ErrorOf([&] {
        // Three rows are promised and the callback fails on the last, so the error strikes while
        // the export is already under way and not before it starts.
        ExportRowsToExcel(path, QStringLiteral("建筑工程"), {{QStringLiteral("A"), true, nullptr}}, 3,
                          [](int i) -> const TDataItem* {
                              if (i == 2)
                                  throw Error(QStringLiteral("中断"));
                              return nullptr;
                          });
    });
    // The error of the callback reaches the caller with its text unchanged.
    EXPECT_EQ(message, QStringLiteral("中断"));
    EXPECT_EQ(ReadBytes(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("旧.xlsx")});
    // The folder of this path does not exist, and already the constructor of the writer throws.
    // The message gives just the file name, without the folder.
    EXPECT_NE(ErrorOf([&] { TWorkbookWriter(dir.file(QStringLiteral("无/此.xlsx")), QStringLiteral("表")); })
                  .indexOf(QStringLiteral("无法写入工作簿“此.xlsx”")),
              -1);
}

TEST(ExcelExport, ColumnsOfTheShippedGridSettingsFollowTheRole) {
    const TIniFile ini(QStringLiteral(RUVO_SOURCE_DIR "/programfolder/GridColumns.ini"));
    TFBFXDataList list;
    for (bool tender : {true, false}) {
        // The last argument decides whether the visibility from the settings counts. With false
        // hidden columns stay hidden; with true, further down, each column comes back visible.
        const auto cols = GridExportColumns(ini, QStringLiteral("DataViewJZGC"), list.Type(), tender, false);
        ASSERT_FALSE(cols.empty());
        int visible = 0;
        bool code = false;
        for (const auto& c : cols) {
            visible += c.visible;
            // A column may have no field, so the pointer is tested before its caption is read.
            code = code || (c.visible && c.field && QString::fromUtf8(c.field->caption) == QStringLiteral("项目编码"));
        }
        // A lower bound instead of an exact number, so the shipped settings can change without
        // breaking the test as long as a usable set of columns remains.
        EXPECT_GT(visible, 3);
        EXPECT_TRUE(code);
        const auto all = GridExportColumns(ini, QStringLiteral("DataViewJZGC"), list.Type(), tender, true);
        for (const auto& c : all)
            EXPECT_TRUE(c.visible);
    }
    // The target always ends in .xlsx in these three cases: an .xls ending is replaced, a missing
    // one is added, and capitals are turned into small letters.
    EXPECT_EQ(ExcelExportTarget(QStringLiteral("/a/清单.xls")), QStringLiteral("/a/清单.xlsx"));
    EXPECT_EQ(ExcelExportTarget(QStringLiteral("/a/清单")), QStringLiteral("/a/清单.xlsx"));
    EXPECT_EQ(ExcelExportTarget(QStringLiteral("/a/清单.XLSX")), QStringLiteral("/a/清单.xlsx"));
    // Excel does not allow a slash or square brackets in sheet names. They are dropped and not
    // replaced, so the remaining characters close up.
    EXPECT_EQ(TWorkbookWriter::SheetName(QStringLiteral("建筑/工程[1]")), QStringLiteral("建筑工程1"));
}

TEST(ExcelCli, ImportsABillIntoAProjectAndExportsItAgain) {
    ScratchDir dir;
    const QString home = dir.file(QStringLiteral("home"));
    QDir().mkpath(home);
    CopyShippedProgramFolder(home);
    // QFile::copy does not overwrite, so this also requires that the program folder copied above
    // brought no GridColumns.ini of its own.
    ASSERT_TRUE(QFile::copy(QStringLiteral(RUVO_BIN_DIR "/GridColumns.ini"), home + QStringLiteral("/GridColumns.ini")));
    const QString project = dir.file(QStringLiteral("p.RD"));
    CliRun r = RunCli(home, {QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"),
                             project, QStringLiteral("--name"), QStringLiteral("青山水库"), QStringLiteral("--unit"),
                             QStringLiteral("青山县水利局"), QStringLiteral("--password"), QStringLiteral("pw")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // The same assignment of fields to columns A to G as in BillRequest, written as the command
    // line takes it.
    const QString map = QStringLiteral("项目编码=A,类别=B,项目名称=C,项目特征=D,单位=E,数量=F,备注=G");
    const QString out = dir.file(QStringLiteral("out.RD"));
    // The damaged and incomplete runs at the end are made from this list by position: index 2 is
    // the workbook and the last entry is the output path. Keep both places when adding options.
    const QStringList import = {QStringLiteral("excel-import"), project, Book("bill.xlsx"), QStringLiteral("--module"),
                                QStringLiteral("JD"), QStringLiteral("--sheet"), QStringLiteral("分部分项清单"),
                                QStringLiteral("--map"), map, QStringLiteral("--division"), QStringLiteral("--items"),
                                QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("--role"), QStringLiteral("tender"),
                                QStringLiteral("-o"), out};
    r = RunCli(home, import);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_NE(r.out.indexOf(QStringLiteral("导入 7 行")), -1) << r.out.toStdString();

    // The raw run keeps the output as bytes, which the JSON parser needs. Module JD stores its
    // rows in table JDGC.
    const ProcessRun dump = RunCliRaw(home, {QStringLiteral("dump"), out, QStringLiteral("--table"), QStringLiteral("JDGC"),
                                             QStringLiteral("--json"), QStringLiteral("--password"), QStringLiteral("pw")});
    ASSERT_EQ(dump.code, 0) << dump.text().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(dump.out).object().value(QStringLiteral("JDGC")).toArray();
    ASSERT_EQ(rows.size(), 7);
    // Index 2, because the division rows 1 and 1.1 come before the first bill item.
    EXPECT_EQ(rows[2].toObject().value(QStringLiteral("项目编码")).toString(), QStringLiteral("500101001001"));
    EXPECT_EQ(rows[2].toObject().value(QStringLiteral("数量")).toDouble(), 1200.5);
    EXPECT_EQ(rows[2].toObject().value(QStringLiteral("FlagLock")).toInt(), 8);

    const QString xlsx = dir.file(QStringLiteral("机电.xlsx"));
    r = RunCli(home, {QStringLiteral("excel-export"), out, QStringLiteral("--module"), QStringLiteral("JD"),
                      QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("--role"), QStringLiteral("tender"),
                      QStringLiteral("-o"), xlsx});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject back = ruvo::test::ReadWorkbookBack(xlsx);
    EXPECT_EQ(back[QStringLiteral("sheets")].toArray(), QJsonArray{QStringLiteral("机电设备及安装工程")});
    const QJsonArray cells = back[QStringLiteral("rows")].toArray();
    // Seven imported rows and the caption row.
    ASSERT_EQ(cells.size(), 8);
    // The code column as the grid shows it holds texts, the quantity column numbers.
    const QJsonArray captions = cells[0].toArray();
    // Where the two columns stand depends on the grid settings, so they are found by caption. An
    // index that stays -1 stops the test below before it is used.
    int code = -1, quantity = -1;
    for (int c = 0; c < captions.size(); ++c) {
        const QString caption = captions[c].toArray()[1].toString();
        if (caption == QStringLiteral("项目编码"))
            code = c;
        if (caption == QStringLiteral("数量") || caption == QStringLiteral("工程量"))
            quantity = c;
    }
    ASSERT_GE(code, 0);
    ASSERT_GE(quantity, 0);
    // Row 3 here is row 2 of the project table, moved down by the caption row. The innermost index
    // picks the type name (0) or the value (1).
    EXPECT_EQ(cells[3].toArray()[code].toArray()[0].toString(), QStringLiteral("str"));
    EXPECT_EQ(cells[3].toArray()[code].toArray()[1].toString(), QStringLiteral("500101001001"));
    EXPECT_EQ(cells[3].toArray()[quantity].toArray()[1].toDouble(), 1200.5);

    // A damaged workbook is refused before the project is opened; nothing is written.
    const QString broken = dir.file(QStringLiteral("坏.xlsx"));
    // The first 300 bytes still begin like a real workbook but lack nearly all of its content.
    WriteBytes(broken, ReadBytes(Book("bill.xlsx")).left(300));
    const QString out2 = dir.file(QStringLiteral("out2.RD"));
    QStringList bad = import;
    bad[2] = broken;
    bad.last() = out2;
    r = RunCli(home, bad);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.indexOf(QStringLiteral("无法读取工作簿“坏.xlsx”")), -1) << r.err.toStdString();
    // The output path is new to this run, so its absence shows that the failed import wrote
    // nothing, not even a copy of the project.
    EXPECT_FALSE(QFileInfo::exists(out2));
    // Starts again from the good arguments, so that the missing boxes are the one thing wrong. The
    // command line must then give the same refusal as the import function.
    bad = import;
    bad.removeAll(QStringLiteral("--division"));
    bad.removeAll(QStringLiteral("--items"));
    bad.last() = out2;
    r = RunCli(home, bad);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.indexOf(QStringLiteral("当前参数设置为空,请选择！")), -1) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out2));
}
