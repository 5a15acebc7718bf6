// The staging database "IOTemp.mdb" on a real SQLite file: its tables and indexes, row numbers,
// ordered queries, refused values (row missing, one log line) and the one transaction of a run.

#include "data_base_file.h"
#include "error.h"
#include "gbk_codec.h"
#include "program_folder.h"
#include "support.h"

#include <QFile>
#include <algorithm>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ruvo;
using namespace Qt::StringLiterals;

// Readable failures.
namespace {

// A program folder of its own for every test, with the staging file and the library log in it.
class StagingStore : public ::testing::Test {
protected:
    // Points the program folder at the fixture's scratch directory before anything opens a store,
    // so the staging file and the log of one test cannot mix with those of another.
    void SetUp() override { SetProgramFolderForTests(dir_.path()); }
    // Clears the override after each test. GoogleTest calls this before the fixture is destroyed,
    // so dir_ is still alive here.
    void TearDown() override { SetProgramFolderForTests({}); }

    QString path() const { return StagingFilePath(); }
    // Returns the log entries written so far, oldest first. A missing log file counts as no
    // entries, so a test can expect an empty list without the library ever having logged.
    QStringList LogLines() const {
        if (!QFile::exists(dir_.file(u"RUVOLog.txt"_s)))
            return {};
        QStringList lines = gbk::Decode(test::ReadBytes(dir_.file(u"RUVOLog.txt"_s))).split(u"\r\n"_s);
        // Text that ends in CRLF splits into one extra empty piece. Dropping it makes the list
        // size equal the number of log entries, which the size checks below depend on.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Rows of a query as texts "Handle:Column=value".
    static QStringList Rows(TDataBaseFile& db, const QString& table, const QString& condition, const QString& column) {
        // Keeps the order in which the query delivers the rows, so callers test sorting as well as
        // content. A NULL value becomes empty text here and looks the same as an empty string.
        QStringList rows;
        auto q = db.OpenQuery(table, condition);
        while (q.Next())
            rows << q.Value(u"Handle"_s).toString() + u':' + q.Value(column).toString();
        return rows;
    }

    // Answers of plain SQL on the file through a connection of its own.
    QStringList Select(const char* sql) const {
        // A second connection sees only what has been committed. Callers therefore close or commit
        // their TDataBaseFile first, or use this on purpose to show that nothing is visible yet.
        sqlite3* db = nullptr;
        // Read-only mode without the create flag keeps a check from bringing a missing file into
        // being.
        sqlite3_open_v2(QFile::encodeName(path()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        QStringList out;
        sqlite3_stmt* s = nullptr;
        // A statement that does not compile yields one "error: ..." entry instead of an empty
        // list, so a wrong table name shows up in the failed comparison with SQLite's own message.
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                QStringList cols;
                // The text pointer is valid only until the next step, so it is copied into a
                // QString at once. SQL NULL gives a null pointer and ends up as empty text.
                for (int i = 0; i < sqlite3_column_count(s); ++i)
                    cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                out << cols.join(u'|');
            }
        else
            out << u"error: "_s + QString::fromUtf8(sqlite3_errmsg(db));
        // The statement goes before the connection, because sqlite3_close refuses to close while a
        // statement is open. Finalizing a null statement after a failed prepare does nothing.
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }

    test::ScratchDir dir_;
};

// Column list matching WindRow position by position. Changing the order or number here requires
// the same change there, since values are paired with columns by place.
const QString kCols = u"Handle,PHandle,UID,Code,Name,Unit,Fomulas,Total,Remark"_s;

// Builds one valid FDJ row for kCols; callers spoil a single value to get a bad one. WindRow(2,
// "m") gives Handle 2, PHandle 0, a fresh GUID, "F2", "风", "m", "a*b", 1.5 and an empty remark.
QVariantList WindRow(int handle, const QVariant& unit, const QVariant& total = 1.5) {
    return {handle, 0, QUuid::createUuid(), QString(u"F"_s + QString::number(handle)), u"风"_s, unit, u"a*b"_s, total, QString()};
}

} // namespace

TEST_F(StagingStore, TablesColumnsAndIndexesAreCreatedInOrder) {
    {
        // The inner scope matters: the destructor ends the transaction, and Select can see the
        // tables only after that.
        TDataBaseFile db(path());
        db.CreateTables();
    }
    EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join(u'\n').toStdString();
    const QString tables = u"Project JBXX JZBF JZBF_DEHL JZBF_DEQF JDBF JDBF_DEHL JDBF_DEQF JSBF JSBF_DEHL JSBF_DEQF CSXM "
                           u"CSXM_DEHL CSXM_DEQF QTXM LXXM GCHZ ZYCL CJHZ JGCL JGJX PHB PHB_CL JXTB JXTB_CL FDJ SDJ DDJ SSL "
                           u"SSLGX FLSZ RGYS"_s;
    QStringList expected;
    // Each table must be followed directly by its own index, for example "table|FDJ|FDJ" and then
    // "index|FDJ_PHandle|FDJ". The whole list is compared, so an automatic index, such as SQLite
    // makes for a UNIQUE column, would fail the test too.
    for (const QString& t : tables.split(u' '))
        expected << u"table|"_s + t + u"|"_s + t << u"index|"_s + t + u"_PHandle|"_s + t;
    EXPECT_EQ(Select("select type, name, tbl_name from sqlite_master order by rowid"), expected);
    EXPECT_EQ(Select("select name from pragma_index_info('JZBF_PHandle')"), QStringList{u"PHandle"_s});

    struct Case {
        const char* table;
        QString columns; // name:type after Handle, PHandle, UID
    } cases[] = {
        {"Project", u""_s},
        {"JZBF",
         u"OrdCode:Varchar(30) Code:Varchar(30) Type:Varchar(20) Name:Text Attr:Text Unit:Varchar(20) Ratio:Double "
         u"Fomulas:Varchar(255) Quantity:Double Rate:Double Total:Double EquipmentRate:Double EquipmentTotal:Double "
         u"RateClass:Int Labor:Double Machine:Double Material:Double Other:Double Measures:Double Overhead:Double "
         u"Fees:Double Profit:Double LaborReserve:Double Materialreserve:Double Taxes:Double RatePrivilege:Double "
         u"Remark:Varchar(255) Variable:Varchar(100) Mainflag:Bit RateGroup:Varchar(255) DEID:Int "
         u"TechnicalTerm:Varchar(255) ArchitecturePriceUpper:Double ArchitecturePriceLower:Double "
         u"EquipmentPriceUpper:Double EquipmentPriceLower:Double BRate:Double BEquipmentRate:Double"_s},
        {"CSXM_DEHL",
         u"OrdCode:Varchar(30) Code:Varchar(30) Name:Varchar(255) Spe:Varchar(255) Unit:Varchar(20) Quantity:Double "
         u"Price:Double LimitedPrice:Double Remark:Varchar(255) ResourceType:Varchar(255)"_s},
        {"JSBF_DEQF",
         u"OrdCode:Varchar(30) Name:Varchar(255) Unit:Varchar(20) Rate:Double Total:Double Remark:Varchar(255) "
         u"Formula:Varchar(255) FeeID:Int"_s},
        {"LXXM",
         u"OrdCode:Varchar(30) Name:Varchar(255) Spe:Varchar(255) Unit:Varchar(20) Quantity:Varchar(255) "
         u"Price:Double Total:Double Remark:Varchar(255) Variable:Varchar(30) iLevel:Int"_s},
        {"CJHZ",
         u"OrdCode:Varchar(30) Code:Varchar(30) Name:Varchar(255) Spe:Varchar(255) Unit:Varchar(20) Quantity:Double "
         u"Price:Double LimitedPrice:Double MaterialsBC:Double TC:Varchar(30) Remark:Varchar(255) ResourceType:Int "
         u"ResourceMark:Bit"_s},
        {"PHB_CL", u"Code:Varchar(30) Unit:Varchar(30) LimitedPrice:Double MaterialsBC:Double"_s},
        {"SSLGX", u"Code:Varchar(30) Name:Varchar(255) Fomulas:Varchar(255) Price:Double"_s},
        {"RGYS", u"Dq:Varchar(30) Dj:Varchar(30) OrdCode:Varchar(30) Name:Varchar(255) Formulas:Varchar(255) Total:Double"_s},
    };
    for (const Case& c : cases) {
        // The number after the bar is SQLite's primary key flag: 1 for Handle, 0 for the others.
        // The three leading columns are common to the tables checked here, and Project has nothing
        // else, which is why empty parts are skipped below.
        QStringList want = {u"Handle:INTEGER|1"_s, u"PHandle:Int|0"_s, u"UID:GUID|0"_s};
        for (const QString& col : c.columns.split(u' ', Qt::SkipEmptyParts))
            want << col + u"|0"_s;
        // SQLite spells the type words it knows in upper case.
        const QByteArray sql = "select name || ':' || type, pk from pragma_table_info('" + QByteArray(c.table) + "')";
        // Both sides are folded to upper case, so the check covers names, types, order and key
        // flag but not spelling in capitals. The column order counts because the joined texts are
        // compared as a whole.
        EXPECT_EQ(Select(sql.constData()).join(u' ').toUpper(), want.join(u' ').toUpper()) << c.table;
    }
}

TEST_F(StagingStore, CreatingTablesTwiceLogsEveryRefusedStatement) {
    TDataBaseFile db(path());
    db.CreateTables();
    db.CreateTables(); // every table and index exists already: logged, not raised
    const QStringList lines = LogLines();
    // 32 tables and 32 indexes make 64 refused statements. The first call logs nothing, and the
    // second goes on after each failure instead of stopping at the first.
    ASSERT_EQ(lines.size(), 64);
    EXPECT_TRUE(lines[0].contains(u"ExcuteSQL: table [Project] already exists"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(u"ExcuteSQL: index Project_PHandle already exists"_s)) << lines[1].toStdString();
}

TEST_F(StagingStore, HandlesCountFromOneInEveryStore) {
    {
        TDataBaseFile db(path());
        // Row numbers are handed out without any tables having been created.
        EXPECT_EQ(db.NewHandle(), 1);
        EXPECT_EQ(db.NewHandle(), 2);
        EXPECT_EQ(db.NewHandle(), 3);
    }
    ASSERT_TRUE(DeleteStagingFile(path()));
    TDataBaseFile next(path());
    // The count belongs to the store and not to the process: after three numbers from the deleted
    // store, the new one starts at 1 again.
    EXPECT_EQ(next.NewHandle(), 1);
}

TEST_F(StagingStore, QueriesReturnRowsInHandleOrder) {
    {
        // Odd handles belong to owner 17 and even ones to 16, so a query by owner has to pick 19
        // and 21 out of the mix. Quantity is half the handle, which ties each value to its row.
        TDataBaseFile db(path());
        db.CreateTables();
        const QString cols = u"Handle,PHandle,UID,Code,Quantity,Remark"_s;
        // Written out of Handle order, two owners interleaved.
        for (int h : {20, 18, 19, 21, 22})
            db.InsertValues(u"JZBF_DEHL"_s, cols,
                            {h, h % 2 ? 17 : 16, QUuid::createUuid(), QString(u"R"_s + QString::number(h)), h * 0.5, u"m'"_s});
        db.InsertValues(u"JZBF"_s, u"Handle,PHandle,UID,Name"_s, {17, 0, QUuid::createUuid(), u"清单"_s});
    }
    // Opens the file afresh, so the rows come from what the first connection committed on closing.
    TDataBaseFile db(path());
    EXPECT_EQ(Rows(db, u"JZBF_DEHL"_s, u"PHandle =17"_s, u"Code"_s), (QStringList{u"19:R19"_s, u"21:R21"_s}));
    // A condition of blanks only means no filter, the same as an empty one.
    EXPECT_EQ(Rows(db, u"JZBF_DEHL"_s, u"  "_s, u"Code"_s),
              (QStringList{u"18:R18"_s, u"19:R19"_s, u"20:R20"_s, u"21:R21"_s, u"22:R22"_s}));
    // A table without rows gives an empty result and no error, unlike a table that does not exist.
    EXPECT_TRUE(Rows(db, u"Project"_s, {}, u"UID"_s).isEmpty());
    EXPECT_TRUE(Rows(db, u"JZBF_DEHL"_s, u"PHandle =99"_s, u"Code"_s).isEmpty());

    auto q = db.OpenQuery(u"JZBF_DEHL"_s, u"PHandle =16"_s);
    // The first row of owner 16 is handle 18, although 20 was written before it. That is where the
    // 9.0 below comes from: 18 * 0.5.
    ASSERT_TRUE(q.Next());
    // The column was written as "Remark" and is asked for as "remark", so the lookup ignores case.
    EXPECT_EQ(q.Value(u"remark"_s), QVariant(u"m'"_s)); // the apostrophe comes back as written
    EXPECT_EQ(q.Value(u"Quantity"_s).typeId(), QMetaType::Double);
    EXPECT_EQ(q.Value(u"Quantity"_s).toDouble(), 9.0);
    EXPECT_EQ(q.Value(u"PHandle"_s).typeId(), QMetaType::Int);
    // Name was left out of the insert. A NULL is an invalid QVariant, while a column unknown to
    // the query raises, so callers can tell the two apart.
    EXPECT_FALSE(q.Value(u"Name"_s).isValid()); // NULL
    EXPECT_THROW(q.Value(u"NoSuchColumn"_s), Error);

    // Reading is stricter than writing: a wrong table or condition raises as soon as the query is
    // opened, whereas InsertValues only logs and drops the row.
    EXPECT_THROW(db.OpenQuery(u"NoSuchTable"_s, {}), Error);
    EXPECT_THROW(db.OpenQuery(u"JZBF"_s, u"NoSuchColumn = 1"_s), Error);
}

TEST_F(StagingStore, ValuesAreTakenAsTheirColumnNeedsThem) {
    const QString guid = u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"_s;
    struct Case {
        const char* what;
        QString table, columns;
        QVariantList values;
        QString column;
        QVariant expected;
    } cases[] = {
        {"numeric text into Double", u"FDJ"_s, u"Handle,Total"_s, {1, u" 12.5"_s}, u"Total"_s, 12.5},
        {"integer text into Double", u"FDJ"_s, u"Handle,Total"_s, {1, u"3"_s}, u"Total"_s, 3.0},
        {"number into Varchar", u"QTXM"_s, u"Handle,Quantity"_s, {1, 0.1 + 0.2}, u"Quantity"_s, u"0.3"_s},
        {"integer into Varchar", u"QTXM"_s, u"Handle,Quantity"_s, {1, 42}, u"Quantity"_s, u"42"_s},
        {"whole double into Int", u"JZBF"_s, u"Handle,RateClass"_s, {1, 3.0}, u"RateClass"_s, 3},
        {"integer into Bit", u"JZBF"_s, u"Handle,Mainflag"_s, {1, -1}, u"Mainflag"_s, true},
        {"zero into Bit", u"JZBF"_s, u"Handle,Mainflag"_s, {1, 0}, u"Mainflag"_s, false},
        {"truth into Bit", u"CJHZ"_s, u"Handle,ResourceMark"_s, {1, true}, u"ResourceMark"_s, true},
        {"truth into Double", u"FDJ"_s, u"Handle,Total"_s, {1, true}, u"Total"_s, -1.0},
        {"GUID text in lower case, no braces", u"FDJ"_s, u"Handle,UID"_s,
         {1, u"6f9619ff-8b86-d011-b42d-00c04fc964ff"_s}, u"UID"_s, guid},
        {"QUuid", u"FDJ"_s, u"Handle,UID"_s, {1, QUuid::fromString(guid)}, u"UID"_s, guid},
        {"NULL", u"FDJ"_s, u"Handle,Total"_s, {1, QVariant()}, u"Total"_s, QVariant()},
        {"empty text into Varchar", u"FDJ"_s, u"Handle,Remark"_s, {1, QString()}, u"Remark"_s, u""_s},
        {"twenty Chinese characters fit Varchar(20)", u"FDJ"_s, u"Handle,Unit"_s, {1, u"立"_s.repeated(20)},
         u"Unit"_s, u"立"_s.repeated(20)},
        {"bracketed column names", u"FDJ"_s, u"[Handle], [Code]"_s, {1, u"C"_s}, u"Code"_s, u"C"_s},
        {"long text", u"JZBF"_s, u"Handle,Name"_s, {1, u"名"_s.repeated(2047)}, u"Name"_s, u"名"_s.repeated(2047)},
        // Text into numeric columns reads as SQLite reads a literal.
        {"whole real text into Int", u"JZBF"_s, u"Handle,RateClass"_s, {1, u"3.0"_s}, u"RateClass"_s, 3},
        {"exponent into Int", u"JZBF"_s, u"Handle,RateClass"_s, {1, u"1e3"_s}, u"RateClass"_s, 1000},
        {"blanks around an integer", u"JZBF"_s, u"Handle,DEID"_s, {1, u"\t -12 \r\n"_s}, u"DEID"_s, -12},
        {"fraction without integer part", u"FDJ"_s, u"Handle,Total"_s, {1, u".5"_s}, u"Total"_s, 0.5},
        {"point without fraction", u"FDJ"_s, u"Handle,Total"_s, {1, u"+5."_s}, u"Total"_s, 5.0},
        {"fraction into Int rounded", u"JZBF"_s, u"Handle,RateClass"_s, {1, 2.6}, u"RateClass"_s, 3},
        {"pair of surrogates is one character", u"FDJ"_s, u"Handle,Unit"_s, {1, u"𠀀"_s.repeated(20)}, u"Unit"_s,
         u"𠀀"_s.repeated(20)},
        {"a lone surrogate becomes the replacement character", u"FDJ"_s, u"Handle,Remark"_s,
         {1, QString(u"a"_s + QChar(0xD800) + u"b"_s)}, u"Remark"_s, QString(u"a"_s + QChar(0xFFFD) + u"b"_s)},
        {"GUID with braces in lower case", u"FDJ"_s, u"Handle,UID"_s, {1, u"{6f9619ff-8b86-d011-b42d-00c04fc964ff}"_s},
         u"UID"_s, guid},
    };
    // The lighter values a caller may give instead of variants are taken the same way.
    auto light = [](const QVariant& v) -> TStagingValue {
        switch (v.typeId()) {
        case QMetaType::Int:
            return v.toInt();
        case QMetaType::Double:
            return v.toDouble();
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::QString:
            return *static_cast<const QString*>(v.constData());
        default:
            return v;
        }
    };
    for (const Case& c : cases)
        for (const bool variants : {true, false}) {
            DeleteStagingFile(path());
            TDataBaseFile db(path());
            db.CreateTables();
            if (variants)
                db.InsertValues(c.table, c.columns, c.values);
            else
                db.InsertValues(c.table, c.columns, {light(c.values[0]), light(c.values[1])});
            auto q = db.OpenQuery(c.table);
            ASSERT_TRUE(q.Next()) << c.what << ": " << LogLines().join(u'\n').toStdString();
            EXPECT_EQ(q.Value(c.column), c.expected) << c.what << (variants ? "" : " (light values)");
        }
    EXPECT_TRUE(LogLines().isEmpty()) << LogLines().join(u'\n').toStdString();
}

TEST_F(StagingStore, ARefusedValueLosesItsRowAndLogsOneLine) {
    QVariantList noGuid = WindRow(2, u"m"_s);
    noGuid[2] = u"{not-a-guid}"_s;
    const QString two = u"Handle,PHandle"_s;
    struct Case {
        const char* what;
        QString columns;
        QVariantList bad;
        QString reason;
    } cases[] = {
        {"text longer than Varchar(20)", kCols, WindRow(2, u"立"_s.repeated(21)), u"表“FDJ”：列“Unit”的值超过 20 个字符"_s},
        {"text that is no number", kCols, WindRow(2, u"m"_s, u"abc"_s), u"列“Total”的值不是数字"_s},
        {"empty text for a number", kCols, WindRow(2, u"m"_s, u""_s), u"列“Total”的值不是数字"_s},
        {"duplicate Handle", kCols, WindRow(1, u"m"_s), u"UNIQUE constraint failed: FDJ.Handle"_s},
        {"no GUID", kCols, noGuid, u"列“UID”的值不是 GUID"_s},
        {"fraction as text into Int", two, {2, u"12.5"_s}, u"列“PHandle”的值不是 32 位整数"_s},
        {"beyond 32 bits", two, {2, qint64(1) << 40}, u"列“PHandle”的值不是 32 位整数"_s},
        {"beyond 32 bits as text", two, {2, u"2147483648"_s}, u"列“PHandle”的值不是 32 位整数"_s},
        {"beyond 32 bits as a double", two, {2, 3.0e9}, u"列“PHandle”的值不是 32 位整数"_s},
        {"hexadecimal text for a number", kCols, WindRow(2, u"m"_s, u"0x10"_s), u"列“Total”的值不是数字"_s},
        {"exponent without digits", kCols, WindRow(2, u"m"_s, u"1e"_s), u"列“Total”的值不是数字"_s},
        {"number with a unit", kCols, WindRow(2, u"m"_s, u"12 m"_s), u"列“Total”的值不是数字"_s},
        {"a number for a GUID", kCols, [] { QVariantList r = WindRow(2, u"m"_s); r[2] = 42; return r; }(),
         u"列“UID”的值不是 GUID"_s},
        {"a number too long for Varchar(20) as text", kCols, WindRow(2, 1e-10 / 3.0), u"列“Unit”的值超过 20 个字符"_s},
        {"too few values", two, {2}, u"1 个值"_s},
        {"unknown column", u"Handle,PHandle,Nope"_s, {2, 1, 1}, u"没有列“Nope”"_s},
        {"unknown table", u"Handle"_s, {2}, u"没有表“Nope”"_s},
    };
    // Alone, and among many rows that the store writes several at a time.
    for (const int many : {0, 40})
    for (const Case& c : cases) {
        QFile::remove(dir_.file(u"RUVOLog.txt"_s));
        DeleteStagingFile(path());
        QStringList want = {u"1"_s, u"3"_s};
        {
            TDataBaseFile db(path());
            db.CreateTables();
            db.InsertValues(u"FDJ"_s, kCols, WindRow(1, u"m'"_s));
            for (int h = 100; h < 100 + many / 2; ++h) {
                db.InsertValues(u"FDJ"_s, kCols, WindRow(h, u"m"_s));
                want << QString::number(h);
            }
            db.InsertValues(c.columns == u"Handle"_s ? u"Nope"_s : u"FDJ"_s, c.columns, c.bad);
            db.InsertValues(u"FDJ"_s, kCols, WindRow(3, u"m"_s));
            for (int h = 200; h < 200 + many; ++h) {
                db.InsertValues(u"FDJ"_s, kCols, WindRow(h, u"m"_s));
                want << QString::number(h);
            }
            // What a query sees is every row given so far.
            if (many) {
                EXPECT_EQ(Rows(db, u"FDJ"_s, {}, u"Unit"_s).size(), want.size()) << c.what;
            }
        }
        std::sort(want.begin(), want.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        EXPECT_EQ(Select("select Handle from FDJ order by Handle"), want) << c.what;
        const QStringList lines = LogLines();
        ASSERT_EQ(lines.size(), 1) << c.what << ": " << lines.join(u'\n').toStdString();
        static const QRegularExpression line(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: ExcuteSQL: "_s);
        EXPECT_TRUE(line.match(lines[0]).hasMatch()) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.reason)) << c.what << ": " << lines[0].toStdString();
    }
    // The log is GBK.
    EXPECT_NE(test::ReadBytes(dir_.file(u"RUVOLog.txt"_s)).indexOf(gbk::Encode(u"没有表"_s)), -1);
}

TEST_F(StagingStore, ARunIsOneTransaction) {
    {
        // Creating the tables belongs to the same transaction as the rows. That is why the other
        // reader below counts zero entries in sqlite_master, and not just zero rows.
        TDataBaseFile db(path());
        db.CreateTables();
        for (int h = 1; h <= 3; ++h)
            db.InsertValues(u"FDJ"_s, kCols, WindRow(h, u"m"_s));
        // Nothing of the run is visible to another reader before it ends.
        EXPECT_EQ(Select("select count(*) from sqlite_master"), QStringList{u"0"_s});
    }
    // Leaving the scope destroyed the store object, and that committed the run without an explicit
    // Commit.
    EXPECT_EQ(Select("select count(*) from FDJ"), QStringList{u"3"_s});

    // A run that dies half-way leaves no half-written store behind.
    ASSERT_TRUE(DeleteStagingFile(path()));
    // No store is open in the parent at this point, which matters because an SQLite connection
    // must not be carried across a fork. The child opens its own.
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        auto* db = new TDataBaseFile(path()); // never freed: the process ends in the middle of its run
        db->CreateTables();
        for (int h = 1; h <= 100; ++h)
            db->InsertValues(u"FDJ"_s, kCols, WindRow(h, u"m"_s));
        // _exit ends the child without running destructors or exit handlers, so nothing commits
        // the open transaction and the child never returns into the test runner.
        _exit(0);
    }
    int status = 0;
    // Waiting first makes sure that the child has let go of the file before it is read.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_TRUE(QFile::exists(path()));
    // The file exists because the child opened it, but neither its tables nor any of its 100 rows
    // were committed.
    EXPECT_EQ(Select("select count(*) from sqlite_master"), QStringList{u"0"_s});

    // Commit ends the transaction early; later writes begin another.
    ASSERT_TRUE(DeleteStagingFile(path()));
    TDataBaseFile db(path());
    db.CreateTables();
    db.InsertValues(u"FDJ"_s, kCols, WindRow(1, u"m"_s));
    db.Commit();
    db.InsertValues(u"FDJ"_s, kCols, WindRow(2, u"m"_s));
    // The store is still open here. Row 1 was committed, while row 2 sits in the new transaction
    // and stays hidden from the other connection.
    EXPECT_EQ(Select("select Handle from FDJ"), QStringList{u"1"_s});
}

TEST_F(StagingStore, CreatingAndDeletingTheFile) {
    // The fixture relies on this: the staging path follows the program folder set in SetUp.
    EXPECT_EQ(path(), dir_.file(u"IOTemp.mdb"_s));
    // A folder that does not exist: the creation is logged, the opening raises.
    const QString nowhere = dir_.file(u"无此目录/IOTemp.mdb"_s);
    EXPECT_THROW(TDataBaseFile db(nowhere), Error);
    const QStringList lines = LogLines();
    // The single line comes from the failed creation. The failed opening is reported by the
    // exception alone and adds no line of its own.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(u": CreateDB"_s)) << lines[0].toStdString();

    // A file that is no database is refused at opening.
    test::WriteBytes(path(), QByteArray(4096, 'x'));
    // SQLite does not read a file's header until it is first used, so the constructor must already
    // touch the content for the error to appear here and not at a later query.
    EXPECT_THROW(TDataBaseFile db(path()), Error);

    // An existing store is opened, not created anew; deleting removes it and its journal.
    ASSERT_TRUE(DeleteStagingFile(path()));
    {
        TDataBaseFile db(path());
        db.CreateTables();
    }
    {
        TDataBaseFile db(path());
        // The query works only if the tables of the first connection are still there. Had the file
        // been created anew, JBXX would be missing and OpenQuery would raise.
        EXPECT_NO_THROW(db.OpenQuery(u"JBXX"_s));
    }
    test::WriteBytes(path() + u"-journal"_s, QByteArray());
    EXPECT_TRUE(DeleteStagingFile(path()));
    EXPECT_FALSE(QFile::exists(path()));
    // A journal left behind would be dangerous to a later store of the same name, because SQLite
    // may take it for the remains of an interrupted transaction and roll it back.
    EXPECT_FALSE(QFile::exists(path() + u"-journal"_s));
    EXPECT_TRUE(DeleteStagingFile(path())); // nothing there is fine
}
