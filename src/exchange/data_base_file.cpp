#include "data_base_file.h"

#include "error.h"
#include "interface_xml_writer.h"
#include "program_folder.h"
#include "ruvo_log.h"

#include <QFile>
#include <QStringEncoder>
#include <QUuid>

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <optional>
#include <string>
#include <cstdint>
#include <vector>
#include <sqlite3.h>

namespace ruvo {

namespace {

// Copies the message at once, because SQLite may overwrite its buffer at the next call on this
// connection. Ask for it before finalizing or closing.
QString SqliteMessage(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// A refused check names its constraint, which says what was wrong with the value.
QString Reason(sqlite3* db) {
    QString m = SqliteMessage(db);
    // With the prefix cut, "CHECK constraint failed: Price" becomes "Price"; other messages pass
    // unchanged.
    static const QString check = QStringLiteral("CHECK constraint failed: ");
    if (m.startsWith(check))
        m = m.mid(check.size());
    return m;
}

// Maps the type written in Create Table back to a StagingType. SQLite gives null for a column that
// is an expression; that ends as Varchar, as does "varchar(50)".
StagingType TypeOfDeclared(const char* declared) {
    const QByteArray d = QByteArray(declared ? declared : "").toLower();
    if (d.startsWith("int"))
        return StagingType::Int;
    if (d == "double")
        return StagingType::Double;
    if (d == "bit")
        return StagingType::Bit;
    if (d == "guid")
        return StagingType::Guid;
    return d == "text" ? StagingType::Text : StagingType::Varchar;
}

bool IsNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool IsIntegral(const QVariant& v) {
    return IsNumeric(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

} // namespace

// Rows as their columns take them, made in the caller's thread and written by the store's writer: plain
// numbers and UTF-8 texts in one buffer, bound where they stand (SQLite copies none of them). Nothing
// of the caller's values (shared texts) goes to the other thread.
struct StagingCell {
    enum Kind : std::uint8_t { Null, Integer, Real, Text } kind = Null;
    union {
        sqlite3_int64 integer;
        double real;
        struct {
            std::uint32_t offset, length;
        } text;
    };
};

struct StagingCells {
    std::vector<StagingCell> cells;
    QByteArray bytes;
    int rows = 0;

    int Null() {
        cells.emplace_back().kind = StagingCell::Null;
        return SQLITE_OK;
    }
    int Int(sqlite3_int64 v) {
        StagingCell& c = cells.emplace_back();
        c.kind = StagingCell::Integer;
        c.integer = v;
        return SQLITE_OK;
    }
    int Real(double v) {
        StagingCell& c = cells.emplace_back();
        c.kind = StagingCell::Real;
        c.real = v;
        return SQLITE_OK;
    }
    int Text(const QString& text) {
        const qsizetype offset = bytes.size();
        // At most three bytes of UTF-8 for a UTF-16 unit; QByteArray leaves the room it adds unset.
        bytes.resize(offset + text.size() * 3);
        QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        char* const end = utf8.appendToBuffer(bytes.data() + offset, text);
        bytes.truncate(end - bytes.constData());
        StagingCell& c = cells.emplace_back();
        c.kind = StagingCell::Text;
        c.text = {std::uint32_t(offset), std::uint32_t(bytes.size() - offset)};
        return SQLITE_OK;
    }
    // Drops what was added since `cellCount` cells and `byteCount` bytes (a refused row).
    void Truncate(std::size_t cellCount, std::size_t byteCount) {
        cells.resize(cellCount);
        bytes.truncate(qsizetype(byteCount));
    }
    void Clear() {
        cells.clear();
        bytes.truncate(0);
        rows = 0;
    }
    // Binds `count` cells from `first` to the parameters from 1.
    int Bind(sqlite3_stmt* s, std::size_t first, std::size_t count) const {
        for (std::size_t k = 0; k < count; ++k) {
            const StagingCell& c = cells[first + k];
            const int i = int(k) + 1;
            int rc = SQLITE_OK;
            switch (c.kind) {
            case StagingCell::Null:
                rc = sqlite3_bind_null(s, i);
                break;
            case StagingCell::Integer:
                rc = sqlite3_bind_int64(s, i, c.integer);
                break;
            case StagingCell::Real:
                rc = sqlite3_bind_double(s, i, c.real);
                break;
            case StagingCell::Text:
                rc = sqlite3_bind_text(s, i, bytes.constData() + c.text.offset, int(c.text.length), SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK)
                return rc;
        }
        return SQLITE_OK;
    }
};

namespace {

// The form a GUID column stores ("{8-4-4-4-12}", upper-case hex), which needs no reading and writing.
bool IsCanonicalGuid(const QString& t) {
    if (t.size() != 38)
        return false;
    const char16_t* c = reinterpret_cast<const char16_t*>(t.utf16());
    if (c[0] != u'{' || c[37] != u'}' || c[9] != u'-' || c[14] != u'-' || c[19] != u'-' || c[24] != u'-')
        return false;
    bool ok = true;
    for (int i = 1; i < 37; ++i) {
        const char16_t d = c[i];
        ok &= (d >= u'0' && d <= u'9') || (d >= u'A' && d <= u'F') || i == 9 || i == 14 || i == 19 || i == 24;
    }
    return ok;
}

// A column as a row is bound to it: the staging column, and whether it is the row number (Handle),
// which SQLite itself keeps an integer.
struct ColumnBinding {
    const StagingColumn* column;
    bool key;
};

// Returned by Bind for a value that its column does not take.
constexpr int kRefused = -1;

// Characters as SQLite's length() counts them: a surrogate pair is one.
qsizetype CharacterCount(const QString& t) {
    qsizetype n = t.size();
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (t[i].isHighSurrogate() && t[i + 1].isLowSurrogate()) {
            --n;
            ++i;
        }
    return n;
}

// A text as a numeric column reads it, as SQLite converts a literal: blanks around, an optional sign,
// digits with an optional fraction and exponent. Anything else is no number (and stays text there).
std::optional<double> SqlNumber(const QString& text) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'; };
    qsizetype b = 0, e = text.size();
    while (b < e && blank(text[b].unicode()))
        ++b;
    while (e > b && blank(text[e - 1].unicode()))
        --e;
    if (e - b > 400)
        return std::nullopt;
    char buffer[401];
    std::size_t n = 0;
    qsizetype i = b;
    auto digits = [&] {
        const std::size_t start = n;
        while (i < e && text[i] >= u'0' && text[i] <= u'9')
            buffer[n++] = char(text[i++].unicode());
        return n - start;
    };
    if (i < e && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            buffer[n++] = '-';
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < e && text[i] == u'.') {
        buffer[n++] = '.';
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < e && (text[i] == u'e' || text[i] == u'E')) {
        buffer[n++] = 'e';
        ++i;
        if (i < e && (text[i] == u'+' || text[i] == u'-'))
            buffer[n++] = char(text[i++].unicode());
        if (digits() == 0)
            return std::nullopt;
    }
    if (i != e)
        return std::nullopt;
    double d = 0;
    // Out of range gives the infinity or the zero that SQLite gives as well.
    const auto r = std::from_chars(buffer, buffer + n, d);
    if (r.ec == std::errc::result_out_of_range)
        d = std::strtod(std::string(buffer, n).c_str(), nullptr);
    return d;
}

bool IsInt32(double d) {
    return std::isfinite(d) && d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0;
}

int AddText(StagingCells& out, const StagingColumn& c, const QString& text) {
    if (c.type == StagingType::Varchar && CharacterCount(text) > c.width)
        return kRefused;
    return out.Text(text);
}

// A GUID column takes the GUID in its stored form, from any form that reads as one.
int AddGuid(StagingCells& out, const QString& text) {
    if (IsCanonicalGuid(text))
        return out.Text(text);
    const QUuid id = QUuid::fromString(text);
    if (!id.isNull() || text.trimmed().remove(u'{').remove(u'}').remove(u'-').count(u'0') == 32)
        return out.Text(id.toString(QUuid::WithBraces).toUpper());
    return kRefused;
}

// Adds a value as its column takes it (see InsertValues), or refuses it (kRefused) as the column's
// type demands: a 32-bit integer, a number, a truth value, a GUID, a text within its width.
// The rules of Convert by the kind of value. A text column takes every value as its text; a numeric
// column a number, a truth value (-1/0, in a Bit column 1/0) or a text that reads as a number.
bool IsTextColumn(StagingType t) { return t == StagingType::Varchar || t == StagingType::Text || t == StagingType::Guid; }

int ConvertText(StagingCells& out, const ColumnBinding& binding, const QString& text) {
    const StagingColumn& c = *binding.column;
    if (IsTextColumn(c.type))
        return c.type == StagingType::Guid ? AddGuid(out, text) : AddText(out, c, text);
    // The row number: SQLite decides (it refuses what is no integer).
    if (binding.key)
        return out.Text(text);
    if (c.type == StagingType::Bit) {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (ok)
            return out.Int(d != 0);
        if (text.compare(u"True", Qt::CaseInsensitive) == 0 || text.compare(u"False", Qt::CaseInsensitive) == 0)
            return out.Int(text.compare(u"True", Qt::CaseInsensitive) == 0);
        return kRefused;
    }
    // Text into a number column: what reads as a number is that number (an empty text is none).
    const std::optional<double> number = SqlNumber(text);
    if (!number)
        return kRefused;
    if (c.type == StagingType::Int)
        return IsInt32(*number) ? out.Int(static_cast<sqlite3_int64>(*number)) : kRefused;
    return out.Real(*number);
}

int ConvertTruth(StagingCells& out, const ColumnBinding& binding, bool b) {
    const StagingType type = binding.column->type;
    if (IsTextColumn(type))
        return ConvertText(out, binding, b ? QStringLiteral("True") : QStringLiteral("False"));
    return out.Int(type == StagingType::Bit ? int(b) : (b ? -1 : 0));
}

int ConvertInteger(StagingCells& out, const ColumnBinding& binding, qint64 n) {
    const StagingType type = binding.column->type;
    if (type == StagingType::Guid)
        return kRefused;
    if (IsTextColumn(type))
        return ConvertText(out, binding, QString::number(n));
    if (type == StagingType::Bit)
        return out.Int(n != 0);
    if (type == StagingType::Int && !binding.key && (n < -2147483648LL || n > 2147483647LL))
        return kRefused;
    return out.Int(n);
}

int ConvertReal(StagingCells& out, const ColumnBinding& binding, double d) {
    const StagingType type = binding.column->type;
    if (type == StagingType::Guid)
        return kRefused;
    if (IsTextColumn(type))
        return ConvertText(out, binding, InterfaceNumberText(d));
    if (type == StagingType::Bit)
        return out.Int(d != 0);
    if (type == StagingType::Int) {
        // SQLite keeps no NaN: it is stored as NULL.
        if (std::isnan(d))
            return out.Null();
        // An integer column takes a fraction rounded, as a numeric literal converts.
        if (std::isfinite(d) && std::fabs(d) < 9.0e15) {
            const double r = std::nearbyint(d);
            if (binding.key || IsInt32(r))
                return out.Int(static_cast<sqlite3_int64>(r));
        }
        if (!binding.key)
            return kRefused;
    }
    return out.Real(d);
}

// Adds a value as its column takes it (see InsertValues), or refuses it (kRefused) as the column's
// type demands: a 32-bit integer, a number, a truth value, a GUID, a text within its width.
int Convert(StagingCells& out, const ColumnBinding& binding, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return out.Null();
    const int id = v.typeId();
    if (id == QMetaType::QString)
        return ConvertText(out, binding, *static_cast<const QString*>(v.constData()));
    if (id == QMetaType::Bool)
        return ConvertTruth(out, binding, v.toBool());
    if (IsIntegral(v))
        return ConvertInteger(out, binding, v.toLongLong());
    if (IsNumeric(v))
        return ConvertReal(out, binding, v.toDouble());
    if (id == QMetaType::QUuid) {
        const QString text = v.toUuid().toString(QUuid::WithBraces).toUpper();
        if (IsTextColumn(binding.column->type) || binding.key)
            return ConvertText(out, binding, text);
        return kRefused;
    }
    return ConvertText(out, binding, v.toString());
}

int Convert(StagingCells& out, const ColumnBinding& binding, const TStagingValue& v) {
    switch (v.kind()) {
    case TStagingValue::Null:
        return out.Null();
    case TStagingValue::Integer:
        return ConvertInteger(out, binding, v.integer());
    case TStagingValue::Real:
        return ConvertReal(out, binding, v.real());
    case TStagingValue::Truth:
        return ConvertTruth(out, binding, v.integer() != 0);
    case TStagingValue::Text:
        if (v.canonicalGuid() && binding.column->type == StagingType::Guid)
            return out.Text(v.text());
        return ConvertText(out, binding, v.text());
    case TStagingValue::Variant:
        break;
    }
    return Convert(out, binding, v.variant());
}

} // namespace

// Rows are written a number at a time by one statement: SQLite's cost per statement is a good part of
// a small row's.
constexpr int kRowsPerStatement = 16;
// Batches the writer may have waiting before the caller waits for it: the rows in flight stay few.
constexpr std::size_t kQueuedBatches = 64;
constexpr std::size_t kWakeAfter = 8;

struct TDataBaseFile::Insert {
    // The strings it was asked for: held, so that the same strings are found again by their data.
    QString table, columns;
    std::vector<ColumnBinding> columnsBound;
    QString refusal; // why the statement cannot be made; logged for every row it is asked for
    StagingCells pending; // rows given, not yet handed to the writer
    // The writer's: the statements, made when it first writes a row, and why they could not be.
    QByteArray sql, manySql;
    bool prepared = false;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_stmt* many = nullptr; // kRowsPerStatement rows at once
    QString prepareError;
    ~Insert() {
        sqlite3_finalize(stmt);
        sqlite3_finalize(many);
    }
};

// Rows of one statement in the order given, or a line for the log (a row refused before it reached
// the store), which keeps its place among the rows.
struct TDataBaseFile::Batch {
    Insert* insert = nullptr;
    StagingCells rows;
    QString failure;
};

class TDataBaseFile::Writer {
public:
    explicit Writer(TDataBaseFile& store) : store_(store), thread_([this] { Run(); }) {}
    ~Writer() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_one();
        thread_.join();
    }

    void Push(Batch batch) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return queue_.size() < kQueuedBatches; });
        queue_.push_back(std::move(batch));
        // A writer that is asleep is woken for a few batches at once, not for every one: waking it is
        // a good part of a batch's cost.
        const bool wake = sleeping_ && queue_.size() >= kWakeAfter;
        lock.unlock();
        if (wake)
            work_.notify_one();
    }

    // Buffers of written rows, for the next rows: their memory is in use already.
    StagingCells Spare() {
        const std::lock_guard lock(mutex_);
        if (spare_.empty())
            return {};
        StagingCells c = std::move(spare_.back());
        spare_.pop_back();
        return c;
    }

    // Returns once everything given is written.
    void Wait() {
        std::unique_lock lock(mutex_);
        if (!queue_.empty())
            work_.notify_one();
        idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
    }

private:
    void Run() {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex_);
                sleeping_ = true;
                work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                sleeping_ = false;
                if (queue_.empty())
                    return;
                batch = std::move(queue_.front());
                queue_.pop_front();
                busy_ = true;
            }
            room_.notify_one();
            try {
                store_.Write(batch);
            } catch (const std::exception& e) {
                store_.LogFailure(QString::fromUtf8(e.what()));
            } catch (...) {
                store_.LogFailure(QStringLiteral("写入暂存数据库时发生未知错误"));
            }
            batch.rows.Clear();
            {
                const std::lock_guard lock(mutex_);
                busy_ = false;
                if (spare_.size() < kQueuedBatches)
                    spare_.push_back(std::move(batch.rows));
            }
            idle_.notify_all();
        }
    }

    TDataBaseFile& store_;
    std::mutex mutex_;
    std::condition_variable work_, room_, idle_;
    std::deque<Batch> queue_;
    std::vector<StagingCells> spare_;
    bool busy_ = false, stop_ = false, sleeping_ = false;
    std::thread thread_; // last: it starts once the rest is made
};

QString StagingFilePath() { return StateFolder() + QStringLiteral("IOTemp.mdb"); }

bool DeleteStagingFile(const QString& path) {
    bool ok = true;
    for (const QString& p : {path, QString(path + QStringLiteral("-journal")), QString(path + QStringLiteral("-wal")),
                             QString(path + QStringLiteral("-shm"))})
        if (QFile::exists(p) && !QFile::remove(p))
            ok = false;
    return ok;
}

TStagingQuery::TStagingQuery(sqlite3_stmt* stmt, const QString& table, std::atomic<int>* open)
    : stmt_(stmt), open_(open), table_(table) {
    ++*open_;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        names_.push_back(QString::fromUtf8(sqlite3_column_name(stmt, i)));
        types_.push_back(TypeOfDeclared(sqlite3_column_decltype(stmt, i)));
    }
}

TStagingQuery::TStagingQuery(TStagingQuery&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), open_(std::exchange(other.open_, nullptr)),
      table_(std::move(other.table_)), names_(std::move(other.names_)),
      types_(std::move(other.types_)) {}

TStagingQuery::~TStagingQuery() {
    sqlite3_finalize(stmt_);
    if (open_)
        --*open_;
}

bool TStagingQuery::Next() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw Error(QStringLiteral("读取暂存表“%1”失败：%2").arg(table_, SqliteMessage(sqlite3_db_handle(stmt_))));
}

int TStagingQuery::FieldIndex(QStringView name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant TStagingQuery::Value(int i) const {
    // Asked before the sqlite3_column calls below, because they may convert the value and leave
    // its type undefined.
    if (sqlite3_column_type(stmt_, i) == SQLITE_NULL)
        return {};
    switch (types_[std::size_t(i)]) {
    case StagingType::Int:
        return sqlite3_column_int(stmt_, i);
    case StagingType::Double:
        return sqlite3_column_double(stmt_, i);
    case StagingType::Bit:
        return sqlite3_column_int(stmt_, i) != 0;
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                 sqlite3_column_bytes(stmt_, i));
    }
}

QVariant TStagingQuery::Value(QStringView name) const {
    const int i = FieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("暂存表“%1”没有列“%2”").arg(table_, name.toString()));
    return Value(i);
}

TDataBaseFile::TDataBaseFile(const QString& path) : path_(path) {
    const QByteArray file = QFile::encodeName(path);
    if (!QFile::exists(path)) {
        sqlite3* created = nullptr;
        const int rc = sqlite3_open_v2(file.constData(), &created, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            WriteRUVOLog(QStringLiteral("CreateDB") +
                         (created ? SqliteMessage(created) : QString::fromUtf8(sqlite3_errstr(rc))));
        sqlite3_close(created);
    }
    // One connection serves one thread at a time: no mutex around each of its calls.
    int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The file is read here once, so that one that is no database is refused at opening.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = db_ ? SqliteMessage(db_) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        throw Error(QStringLiteral("无法打开暂存数据库“%1”：%2").arg(path, reason));
    }
    sqlite3_busy_timeout(db_, 5000);
    // The file lives for one import and is deleted afterwards: durability against power loss buys nothing.
    // Nor does a rollback journal: a failed import discards the whole file, and a statement that a
    // check refuses still undoes only itself (SQLite keeps statement journals in memory).
    sqlite3_exec(db_,
                 "PRAGMA synchronous = OFF; PRAGMA cache_size = -2048; PRAGMA journal_mode = MEMORY; "
                 "PRAGMA temp_store = MEMORY",
                 nullptr, nullptr, nullptr);
}

TDataBaseFile::~TDataBaseFile() {
    try {
        Commit(); // writes what is pending first
    } catch (...) {
    }
    writer_.reset();
    inserts_.clear();
    sqlite3_close(db_);
}

void TDataBaseFile::LogFailure(const QString& reason) { WriteRUVOLog(QStringLiteral("ExcuteSQL: ") + reason); }

// Runs before each write and does nothing while a transaction is open. If BEGIN fails the flag
// stays false: the write runs in autocommit mode and the next one tries BEGIN again.
void TDataBaseFile::Begin() {
    // A failure that ended the transaction on its own (a full disk) leaves SQLite in autocommit mode.
    if (inTransaction_ && sqlite3_get_autocommit(db_))
        inTransaction_ = false;
    if (inTransaction_)
        return;
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        inTransaction_ = true;
    else
        LogFailure(SqliteMessage(db_));
}

void TDataBaseFile::Commit() {
    Flush();
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    if (sqlite3_get_autocommit(db_))
        return;
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        LogFailure(SqliteMessage(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void TDataBaseFile::CreateTables() {
    for (const StagingTable& t : StagingTables()) {
        // The index needs its table, so the table is created first.
        ExcuteSQL(CreateTableStatement(t));
        ExcuteSQL(CreateIndexStatement(t));
    }
}

void TDataBaseFile::ExcuteSQL(const QString& statement) {
    Flush();
    Begin();
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &stmt, &tail);
    if (rc == SQLITE_OK && stmt) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    const QString reason = rc == SQLITE_OK ? QString() : Reason(db_);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
        LogFailure(reason);
}

int TDataBaseFile::NewHandle() { return ++handle_; }

sqlite3_stmt* TDataBaseFile::Select(const QString& what, const QString& table, const QString& condition,
                                    const QString& order) {
    // Only the staging tables are asked for; the name goes into the statement text.
    if (!FindStagingTable(table))
        throw Error(QStringLiteral("暂存数据库中没有表“%1”").arg(table));
    Flush();
    QString sql = QStringLiteral("Select ") + what + QStringLiteral(" From [") + table + u']';
    const QString where = condition.trimmed();
    if (!where.isEmpty())
        sql += QStringLiteral(" Where ") + where;
    sql += order;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        const QString reason = SqliteMessage(db_);
        sqlite3_finalize(stmt);
        throw Error(QStringLiteral("查询暂存表“%1”失败：%2").arg(table, reason));
    }
    return stmt;
}

TStagingQuery TDataBaseFile::OpenQuery(const QString& table, const QString& condition) {
    return TStagingQuery(Select(QStringLiteral("*"), table, condition, QStringLiteral(" Order By Handle ")), table,
                         &openQueries_);
}

int TDataBaseFile::CountRows(const QString& table, const QString& condition) {
    sqlite3_stmt* stmt = Select(QStringLiteral("count(*)"), table, condition, QString());
    const int rc = sqlite3_step(stmt);
    const int n = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW)
        throw Error(QStringLiteral("读取暂存表“%1”失败：%2").arg(table, SqliteMessage(db_)));
    return n;
}

TDataBaseFile::Insert* TDataBaseFile::Prepare(const QString& table, const QString& columns) {
    // A caller inserts many rows with the same two strings: those are recognised without building a key.
    for (const auto& known : inserts_)
        if (known->table.constData() == table.constData() && known->table.size() == table.size() &&
            known->columns.constData() == columns.constData() && known->columns.size() == columns.size())
            return known.get();
    const QString key = table + u'\n' + columns;
    if (Insert* found = insertIndex_.value(key))
        return found;
    auto insert = std::make_unique<Insert>();
    insert->table = table;
    insert->columns = columns;
    const StagingTable* t = FindStagingTable(table);
    QStringList names;
    if (!t)
        insert->refusal = QStringLiteral("暂存数据库中没有表“%1”").arg(table);
    for (QString name : columns.split(u',')) {
        if (!t)
            break;
        name = name.trimmed();
        if (name.startsWith(u'[') && name.endsWith(u']'))
            name = name.mid(1, name.size() - 2);
        const int i = t->ColumnIndex(name);
        if (i < 0) {
            insert->refusal = QStringLiteral("暂存表“%1”没有列“%2”").arg(table, name);
            break;
        }
        names << u'[' + t->columns[std::size_t(i)].name + u']';
        insert->columnsBound.push_back({&t->columns[std::size_t(i)], i == 0});
    }
    if (insert->refusal.isEmpty()) {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        insert->sql = (QStringLiteral("Insert Into [") + t->name + QStringLiteral("] (") + names.join(u',') +
                       QStringLiteral(") Values (") + marks.join(u',') + u')')
                          .toUtf8();
        QStringList rows;
        for (int r = 0; r < kRowsPerStatement; ++r)
            rows << u'(' + marks.join(u',') + u')';
        insert->manySql = (QStringLiteral("Insert Into [") + t->name + QStringLiteral("] (") + names.join(u',') +
                           QStringLiteral(") Values ") + rows.join(u','))
                              .toUtf8();
    }
    Insert* raw = insert.get();
    inserts_.push_back(std::move(insert));
    insertIndex_.insert(key, raw);
    return raw;
}

void TDataBaseFile::InsertValues(const QString& table, const QString& columns, const QVariantList& values) {
    std::vector<TStagingValue> row;
    row.reserve(std::size_t(values.size()));
    for (const QVariant& v : values)
        row.emplace_back(v);
    InsertRow(table, columns, row.data(), row.size());
}

void TDataBaseFile::InsertValues(const QString& table, const QString& columns,
                                 std::initializer_list<TStagingValue> values) {
    InsertRow(table, columns, values.begin(), values.size());
}

void TDataBaseFile::InsertRow(const QString& table, const QString& columns, const TStagingValue* values,
                              std::size_t count) {
    Insert* insert = Prepare(table, columns);
    if (!insert->refusal.isEmpty()) {
        Send({nullptr, {}, insert->refusal});
        return;
    }
    if (count != insert->columnsBound.size()) {
        Send({nullptr, {},
              QStringLiteral("表“%1”的一行有 %2 个值，列却有 %3 个")
                  .arg(table)
                  .arg(count)
                  .arg(insert->columnsBound.size())});
        return;
    }
    StagingCells& rows = insert->pending;
    // A buffer may come from another table's rows: it grows once to this one's.
    if (rows.rows == 0) {
        rows.cells.reserve(insert->columnsBound.size() * kRowsPerStatement);
        rows.bytes.reserve(16384);
    }
    const std::size_t cellMark = rows.cells.size(), byteMark = std::size_t(rows.bytes.size());
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnBinding& column = insert->columnsBound[i];
        if (Convert(rows, column, values[i]) == kRefused) {
            // The rows before it go first, so that the log keeps the order of the rows.
            rows.Truncate(cellMark, byteMark);
            SendPending(*insert);
            Send({nullptr, {}, QStringLiteral("表“%1”：%2").arg(table, StagingRefusal(*column.column))});
            return;
        }
    }
    if (++rows.rows == kRowsPerStatement)
        SendPending(*insert);
}

void TDataBaseFile::SendPending(Insert& insert) {
    if (insert.pending.rows == 0)
        return;
    Batch batch{&insert, std::move(insert.pending), {}};
    insert.pending = writer_ ? writer_->Spare() : StagingCells();
    Send(std::move(batch));
}

void TDataBaseFile::Send(Batch batch) {
    // A query steps on the connection in the caller's thread: the writer then must not.
    if (openQueries_.load() > 0) {
        if (writer_)
            writer_->Wait();
        Write(batch);
        return;
    }
    if (!writer_)
        writer_ = std::make_unique<Writer>(*this);
    writer_->Push(std::move(batch));
}

void TDataBaseFile::Write(Batch& batch) {
    if (!batch.insert) {
        LogFailure(batch.failure);
        return;
    }
    Begin();
    WriteRows(*batch.insert, batch.rows);
}

bool TDataBaseFile::PrepareStatements(Insert& insert) {
    if (insert.prepared)
        return insert.stmt != nullptr;
    insert.prepared = true;
    if (sqlite3_prepare_v2(db_, insert.sql.constData(), int(insert.sql.size()), &insert.stmt, nullptr) != SQLITE_OK) {
        insert.prepareError = SqliteMessage(db_);
        sqlite3_finalize(insert.stmt);
        insert.stmt = nullptr;
        return false;
    }
    // Without it (too many columns for one statement) rows go one by one.
    if (sqlite3_prepare_v2(db_, insert.manySql.constData(), int(insert.manySql.size()), &insert.many, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(insert.many);
        insert.many = nullptr;
    }
    return true;
}

void TDataBaseFile::WriteRow(Insert& insert, const StagingCells& rows, std::size_t first) {
    sqlite3_stmt* s = insert.stmt;
    sqlite3_reset(s);
    if (rows.Bind(s, first, insert.columnsBound.size()) != SQLITE_OK) {
        LogFailure(Reason(db_));
        sqlite3_clear_bindings(s);
        return;
    }
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE)
        LogFailure(QStringLiteral("表“%1”：%2").arg(insert.table, Reason(db_)));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

void TDataBaseFile::WriteRows(Insert& insert, const StagingCells& rows) {
    if (rows.rows == 0)
        return;
    if (!PrepareStatements(insert)) {
        for (int i = 0; i < rows.rows; ++i)
            LogFailure(insert.prepareError);
        return;
    }
    const std::size_t n = insert.columnsBound.size();
    if (rows.rows == kRowsPerStatement && insert.many) {
        sqlite3_stmt* s = insert.many;
        sqlite3_reset(s);
        const int rc = rows.Bind(s, 0, n * kRowsPerStatement) == SQLITE_OK ? sqlite3_step(s) : SQLITE_ERROR;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc == SQLITE_DONE)
            return;
        // A refused row undid the whole statement: row by row, each refusal is logged as it always is.
    }
    for (int r = 0; r < rows.rows; ++r)
        WriteRow(insert, rows, std::size_t(r) * n);
}

void TDataBaseFile::Flush() {
    for (const auto& insert : inserts_)
        SendPending(*insert);
    if (writer_)
        writer_->Wait();
}

} // namespace ruvo
