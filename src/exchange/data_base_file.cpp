#include "data_base_file.h"

#include "error.h"
#include "interface_xml_writer.h"
#include "program_folder.h"
#include "ruvo_log.h"

#include <QFile>
#include <QUuid>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>
#include <sqlite3.h>

namespace ruvo {

namespace {

QString SqliteMessage(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// A refused check names its constraint, which says what was wrong with the value.
QString Reason(sqlite3* db) {
    QString m = SqliteMessage(db);
    static const QString check = QStringLiteral("CHECK constraint failed: ");
    if (m.startsWith(check))
        m = m.mid(check.size());
    return m;
}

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

// The texts of one row, converted into one buffer and bound only once the row is complete, where
// they stand: SQLite then copies none of them.
struct RowTexts {
    std::string bytes;
    std::vector<std::tuple<int, std::size_t, std::size_t>> at; // parameter, offset, length

    void Clear() {
        bytes.clear();
        at.clear();
    }
    int Bind(sqlite3_stmt* s) const {
        for (const auto& [i, offset, length] : at)
            if (const int rc = sqlite3_bind_text(s, i, bytes.data() + offset, int(length), SQLITE_STATIC);
                rc != SQLITE_OK)
                return rc;
        return SQLITE_OK;
    }
};

int BindText(RowTexts& texts, int i, const QString& text) {
    const std::size_t offset = texts.bytes.size();
    // Most values are codes and numbers: plain ASCII needs no conversion of its own.
    const ushort* u = text.utf16();
    qsizetype k = 0;
    while (k < text.size() && u[k] < 0x80)
        ++k;
    if (k == text.size()) {
        texts.bytes.resize(offset + std::size_t(k));
        for (qsizetype j = 0; j < k; ++j)
            texts.bytes[offset + std::size_t(j)] = char(u[j]);
    } else {
        const QByteArray utf8 = text.toUtf8();
        texts.bytes.append(utf8.constData(), std::size_t(utf8.size()));
    }
    texts.at.emplace_back(i, offset, texts.bytes.size() - offset);
    return SQLITE_OK;
}

// The form a GUID column stores ("{8-4-4-4-12}", upper-case hex), which needs no reading and writing.
bool IsCanonicalGuid(const QString& t) {
    if (t.size() != 38 || t.front() != u'{' || t.back() != u'}')
        return false;
    for (qsizetype i = 1; i < 37; ++i) {
        const char16_t c = t[i].unicode();
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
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

int BindTextTo(RowTexts& texts, int i, const StagingColumn& c, const QString& text) {
    if (c.type == StagingType::Varchar && CharacterCount(text) > c.width)
        return kRefused;
    return BindText(texts, i, text);
}

// A GUID column takes the GUID in its stored form, from any form that reads as one.
int BindGuid(RowTexts& texts, int i, const QString& text) {
    if (IsCanonicalGuid(text))
        return BindText(texts, i, text);
    const QUuid id = QUuid::fromString(text);
    if (!id.isNull() || text.trimmed().remove(u'{').remove(u'}').remove(u'-').count(u'0') == 32)
        return BindText(texts, i, id.toString(QUuid::WithBraces).toUpper());
    return kRefused;
}

// Binds a value as its column takes it (see InsertValues), or refuses it (kRefused) as the column's
// type demands: a 32-bit integer, a number, a truth value, a GUID, a text within its width.
int Bind(sqlite3_stmt* s, RowTexts& texts, int i, const ColumnBinding& binding, const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(s, i);
    const StagingColumn& c = *binding.column;
    const StagingType type = c.type;
    const int id = v.typeId();
    if (type == StagingType::Varchar || type == StagingType::Text || type == StagingType::Guid) {
        // The usual case, text into a text column, without a copy of the text.
        if (id == QMetaType::QString) {
            const QString& text = *static_cast<const QString*>(v.constData());
            return type == StagingType::Guid ? BindGuid(texts, i, text) : BindTextTo(texts, i, c, text);
        }
        QString text;
        if (id == QMetaType::Bool)
            text = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (IsNumeric(v) && type == StagingType::Guid)
            return kRefused;
        else if (IsNumeric(v))
            text = IsIntegral(v) ? QString::number(v.toLongLong()) : InterfaceNumberText(v.toDouble());
        else if (id == QMetaType::QUuid)
            text = v.toUuid().toString(QUuid::WithBraces).toUpper();
        else
            text = v.toString();
        return type == StagingType::Guid ? BindGuid(texts, i, text) : BindTextTo(texts, i, c, text);
    }

    // Numeric columns.
    if (id == QMetaType::Bool) {
        const bool b = v.toBool();
        return sqlite3_bind_int(s, i, type == StagingType::Bit ? int(b) : (b ? -1 : 0));
    }
    if (IsNumeric(v)) {
        if (type == StagingType::Bit)
            return sqlite3_bind_int(s, i, v.toDouble() != 0);
        if (IsIntegral(v)) {
            const qlonglong n = v.toLongLong();
            if (type == StagingType::Int && !binding.key && (n < -2147483648LL || n > 2147483647LL))
                return kRefused;
            return sqlite3_bind_int64(s, i, n);
        }
        const double d = v.toDouble();
        if (type == StagingType::Int) {
            // SQLite keeps no NaN: it is stored as NULL.
            if (std::isnan(d))
                return sqlite3_bind_null(s, i);
            // An integer column takes a fraction rounded, as a numeric literal converts.
            if (std::isfinite(d) && std::fabs(d) < 9.0e15) {
                const double r = std::nearbyint(d);
                if (binding.key || IsInt32(r))
                    return sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(r));
            }
            if (!binding.key)
                return kRefused;
        }
        return sqlite3_bind_double(s, i, d);
    }
    if (id == QMetaType::QUuid)
        return binding.key ? BindText(texts, i, v.toUuid().toString(QUuid::WithBraces).toUpper()) : kRefused;
    const QString text = v.toString();
    // The row number: SQLite decides (it refuses what is no integer).
    if (binding.key)
        return BindText(texts, i, text);
    if (type == StagingType::Bit) {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (ok)
            return sqlite3_bind_int(s, i, d != 0);
        if (text.compare(u"True", Qt::CaseInsensitive) == 0 || text.compare(u"False", Qt::CaseInsensitive) == 0)
            return sqlite3_bind_int(s, i, text.compare(u"True", Qt::CaseInsensitive) == 0);
        return kRefused;
    }
    // Text into a number column: what reads as a number is that number (an empty text is none).
    const std::optional<double> number = SqlNumber(text);
    if (!number)
        return kRefused;
    if (type == StagingType::Int)
        return IsInt32(*number) ? sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(*number)) : kRefused;
    return sqlite3_bind_double(s, i, *number);
}

} // namespace

// Rows are written a number at a time by one statement: SQLite's cost per statement is a good part of
// a small row's.
constexpr int kRowsPerStatement = 16;

struct TDataBaseFile::Insert {
    // The strings it was asked for: held, so that the same strings are found again by their data.
    QString table, columns;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_stmt* many = nullptr; // kRowsPerStatement rows at once
    std::vector<ColumnBinding> columnsBound;
    RowTexts texts;
    std::vector<QVariantList> pending; // rows given, not yet written
    QString refusal; // why the statement cannot be made; logged for every row it is asked for
    ~Insert() {
        sqlite3_finalize(stmt);
        sqlite3_finalize(many);
    }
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

TStagingQuery::TStagingQuery(sqlite3_stmt* stmt, const QString& table) : stmt_(stmt), table_(table) {
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        names_.push_back(QString::fromUtf8(sqlite3_column_name(stmt, i)));
        types_.push_back(TypeOfDeclared(sqlite3_column_decltype(stmt, i)));
    }
}

TStagingQuery::TStagingQuery(TStagingQuery&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), table_(std::move(other.table_)), names_(std::move(other.names_)),
      types_(std::move(other.types_)) {}

TStagingQuery::~TStagingQuery() { sqlite3_finalize(stmt_); }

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
                 "PRAGMA synchronous = OFF; PRAGMA cache_size = -32768; PRAGMA journal_mode = MEMORY; "
                 "PRAGMA temp_store = MEMORY",
                 nullptr, nullptr, nullptr);
}

TDataBaseFile::~TDataBaseFile() {
    try {
        Commit(); // writes what is pending first
    } catch (...) {
    }
    inserts_.clear();
    sqlite3_close(db_);
}

void TDataBaseFile::LogFailure(const QString& reason) { WriteRUVOLog(QStringLiteral("ExcuteSQL: ") + reason); }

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

TStagingQuery TDataBaseFile::OpenQuery(const QString& table, const QString& condition) {
    // Only the staging tables are asked for; the name goes into the statement text.
    if (!FindStagingTable(table))
        throw Error(QStringLiteral("暂存数据库中没有表“%1”").arg(table));
    Flush();
    QString sql = QStringLiteral("Select * From [") + table + u']';
    const QString where = condition.trimmed();
    if (!where.isEmpty())
        sql += QStringLiteral(" Where ") + where;
    sql += QStringLiteral(" Order By Handle ");
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        const QString reason = SqliteMessage(db_);
        sqlite3_finalize(stmt);
        throw Error(QStringLiteral("查询暂存表“%1”失败：%2").arg(table, reason));
    }
    return TStagingQuery(stmt, table);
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
        const QByteArray sql = (QStringLiteral("Insert Into [") + t->name + QStringLiteral("] (") +
                                names.join(u',') + QStringLiteral(") Values (") + marks.join(u',') + u')')
                                   .toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &insert->stmt, nullptr) != SQLITE_OK)
            insert->refusal = SqliteMessage(db_);
        QStringList rows;
        for (int r = 0; r < kRowsPerStatement; ++r)
            rows << u'(' + marks.join(u',') + u')';
        const QByteArray manySql = (QStringLiteral("Insert Into [") + t->name + QStringLiteral("] (") +
                                    names.join(u',') + QStringLiteral(") Values ") + rows.join(u','))
                                       .toUtf8();
        // Without it (too many columns for one statement) rows go one by one.
        if (insert->refusal.isEmpty() &&
            sqlite3_prepare_v2(db_, manySql.constData(), int(manySql.size()), &insert->many, nullptr) != SQLITE_OK) {
            sqlite3_finalize(insert->many);
            insert->many = nullptr;
        }
    }
    Insert* raw = insert.get();
    inserts_.push_back(std::move(insert));
    insertIndex_.insert(key, raw);
    return raw;
}

void TDataBaseFile::InsertValues(const QString& table, const QString& columns, const QVariantList& values) {
    Begin();
    Insert* insert = Prepare(table, columns);
    if (!insert->refusal.isEmpty()) {
        LogFailure(insert->refusal);
        return;
    }
    if (std::size_t(values.size()) != insert->columnsBound.size()) {
        LogFailure(QStringLiteral("表“%1”的一行有 %2 个值，列却有 %3 个")
                       .arg(table)
                       .arg(values.size())
                       .arg(insert->columnsBound.size()));
        return;
    }
    if (!insert->many) {
        WriteRow(*insert, values);
        return;
    }
    insert->pending.push_back(values);
    if (insert->pending.size() == std::size_t(kRowsPerStatement))
        WritePending(*insert);
}

void TDataBaseFile::WriteRow(Insert& insert, const QVariantList& values) {
    sqlite3_stmt* s = insert.stmt;
    sqlite3_reset(s);
    RowTexts& texts = insert.texts;
    texts.Clear();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const ColumnBinding& column = insert.columnsBound[std::size_t(i)];
        if (const int rc = Bind(s, texts, int(i) + 1, column, values[i]); rc != SQLITE_OK) {
            LogFailure(rc == kRefused
                           ? QStringLiteral("表“%1”：%2").arg(insert.table, StagingRefusal(*column.column))
                           : Reason(db_));
            sqlite3_clear_bindings(s);
            return;
        }
    }
    if (texts.Bind(s) != SQLITE_OK) {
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

void TDataBaseFile::WritePending(Insert& insert) {
    if (insert.pending.empty())
        return;
    if (insert.pending.size() == std::size_t(kRowsPerStatement)) {
        sqlite3_stmt* s = insert.many;
        sqlite3_reset(s);
        RowTexts& texts = insert.texts;
        texts.Clear();
        const int n = int(insert.columnsBound.size());
        bool bound = true;
        for (int r = 0; r < kRowsPerStatement && bound; ++r)
            for (int i = 0; i < n && bound; ++i)
                bound = Bind(s, texts, r * n + i + 1, insert.columnsBound[std::size_t(i)],
                             insert.pending[std::size_t(r)][i]) == SQLITE_OK;
        const int rc = bound && texts.Bind(s) == SQLITE_OK ? sqlite3_step(s) : SQLITE_ERROR;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc == SQLITE_DONE) {
            insert.pending.clear();
            return;
        }
        // A refused row undid the whole statement: row by row, each refusal is logged as it always is.
    }
    for (const QVariantList& values : insert.pending)
        WriteRow(insert, values);
    insert.pending.clear();
}

void TDataBaseFile::Flush() {
    for (const auto& insert : inserts_)
        WritePending(*insert);
}

} // namespace ruvo
