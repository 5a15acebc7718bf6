#pragma once
// The staging database "IOTemp.mdb" on SQLite. One TDataBaseFile writes the file during an import run,
// another reads it afterwards. Rows are written with prepared statements and bound values, all inside
// one transaction per run: it begins with the first write and ends with Commit or with the object.
// Rows are bound and written by a thread of the store's own while the caller makes the next ones, in
// the order given; whatever reads the file (a query, Commit, the end of the object) waits for them.
//
// A statement that fails (a value the column cannot take, a text longer than its column, a duplicate
// Handle, a table that exists already) is logged to "RUVOLog.txt" as "ExcuteSQL: " + the reason and
// otherwise ignored: the row is missing and the run goes on. Queries that fail throw ruvo::Error.

#include "staging_schema.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <atomic>
#include <initializer_list>
#include <optional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ruvo {

struct StagingCells; // rows on their way to the file (data_base_file.cpp)

// "IOTemp.mdb" in the program folder.
QString StagingFilePath();
// Removes the staging file and what SQLite may have left beside it; true when nothing is left.
bool DeleteStagingFile(const QString& path);

// Rows of one staging table in Handle order. Values come typed by their column: Int as int, Double as
// double, Bit as bool, the others as text; NULL as an invalid QVariant. Must not outlive its store.
class TStagingQuery {
public:
    TStagingQuery(TStagingQuery&& other) noexcept;
    TStagingQuery& operator=(TStagingQuery&&) = delete;
    ~TStagingQuery();

    // Moves to the next row; false after the last one.
    bool Next();
    int FieldCount() const { return int(names_.size()); }
    const QString& FieldName(int i) const { return names_[std::size_t(i)]; }
    // Index of a field, ignoring letter case; -1 when the table has none of that name.
    int FieldIndex(QStringView name) const;
    QVariant Value(int i) const;
    // Throws ruvo::Error when the table has no such field.
    QVariant Value(QStringView name) const;

private:
    friend class TDataBaseFile;
    TStagingQuery(sqlite3_stmt* stmt, const QString& table, std::atomic<int>* open);

    sqlite3_stmt* stmt_;
    std::atomic<int>* open_; // the store's count of open queries
    QString table_;
    std::vector<QString> names_;
    std::vector<StagingType> types_;
};

// One value of a staging row as the caller has it, for writing a row without a QVariant for every
// value. It refers to a text or a variant, not copying it: it lives only for the call it is made for.
class TStagingValue {
public:
    TStagingValue() = default; // NULL
    TStagingValue(int v) : kind_(Integer), integer_(v) {}
    TStagingValue(qint64 v) : kind_(Integer), integer_(v) {}
    TStagingValue(double v) : kind_(Real), real_(v) {}
    TStagingValue(bool v) : kind_(Truth), integer_(v) {}
    TStagingValue(const QString& v) : kind_(Text), text_(&v) {}
    TStagingValue(const QVariant& v) : kind_(Variant), variant_(&v) {}
    TStagingValue(const std::optional<double>& v) : kind_(v ? Real : Null), real_(v.value_or(0)) {}
    TStagingValue(const char*) = delete; // not a truth value
    // A GUID text known to be in the stored form ("{8-4-4-4-12}", upper case), which a GUID column
    // then takes without reading it.
    static TStagingValue CanonicalGuid(const QString& v) {
        TStagingValue g(v);
        g.canonical_ = true;
        return g;
    }

    enum Kind { Null, Integer, Real, Truth, Text, Variant };
    Kind kind() const { return kind_; }
    qint64 integer() const { return integer_; } // Integer, and Truth as 1 or 0
    double real() const { return real_; }
    const QString& text() const { return *text_; }
    bool canonicalGuid() const { return canonical_; }
    const QVariant& variant() const { return *variant_; }

private:
    Kind kind_ = Null;
    qint64 integer_ = 0;
    double real_ = 0;
    const QString* text_ = nullptr;
    const QVariant* variant_ = nullptr;
    bool canonical_ = false;
};

class TDataBaseFile {
public:
    // Creates the file when it does not exist (a failure is logged as "CreateDB" + reason) and opens
    // it; throws ruvo::Error when it cannot be opened as a database.
    explicit TDataBaseFile(const QString& path);
    // Commits the run's writes and closes the file; never deletes it.
    virtual ~TDataBaseFile();
    TDataBaseFile(const TDataBaseFile&) = delete;
    TDataBaseFile& operator=(const TDataBaseFile&) = delete;

    // The 32 tables, each followed by its index on PHandle: 64 statements through ExcuteSQL.
    virtual void CreateTables();
    // Runs one statement that returns no rows; a failure is logged, not raised.
    void ExcuteSQL(const QString& statement);
    // The next row number of this store: 1 for the first call, then one more for every call.
    int NewHandle();
    // "Select * From [table] Where condition Order By Handle"; an empty condition selects every row.
    // Throws ruvo::Error for a table that does not exist or a condition that cannot run.
    TStagingQuery OpenQuery(const QString& table, const QString& condition = {});
    // How many rows OpenQuery would give.
    int CountRows(const QString& table, const QString& condition = {});
    // Writes one row: `columns` are the comma-separated column names, `values` their values in the same
    // order. A value is taken as its column needs it, as an SQL literal would be: numbers into text
    // columns as their decimal text, numeric text into numeric columns as the number, truth values as
    // True/False into text and -1/0 into numbers, GUID text in any case, braced or not. A value that
    // the column cannot take refuses the row (logged, not raised).
    void InsertValues(const QString& table, const QString& columns, const QVariantList& values);
    // The same with the lighter values of a caller that writes many rows.
    void InsertValues(const QString& table, const QString& columns, std::initializer_list<TStagingValue> values);
    // Rows are written a few at a time; this writes those still waiting (queries, Commit and the end
    // of the object do so first).
    void Flush();
    // Ends the run's transaction now; later writes begin another.
    void Commit();

    const QString& Path() const { return path_; }

private:
    struct Insert;
    struct Batch;
    class Writer;
    void Begin();
    void LogFailure(const QString& reason);
    // "Select <what> From [table] Where condition<order>", prepared; throws as OpenQuery does.
    sqlite3_stmt* Select(const QString& what, const QString& table, const QString& condition, const QString& order);
    Insert* Prepare(const QString& table, const QString& columns);
    void InsertRow(const QString& table, const QString& columns, const TStagingValue* values, std::size_t count);
    // Hands rows, or a refusal to log, to the writer; written at once while a query is open.
    void Send(Batch batch);
    void SendPending(Insert& insert);
    // The writer's part: binds and writes what it was given.
    void Write(Batch& batch);
    bool PrepareStatements(Insert& insert);
    void WriteRow(Insert& insert, const StagingCells& rows, std::size_t first);
    void WriteRows(Insert& insert, const StagingCells& rows);

    QString path_;
    sqlite3* db_ = nullptr;
    int handle_ = 0;
    bool inTransaction_ = false;
    std::vector<std::unique_ptr<Insert>> inserts_;
    QHash<QString, Insert*> insertIndex_;
    std::atomic<int> openQueries_{0};
    std::unique_ptr<Writer> writer_; // started with the first row
};

} // namespace ruvo
