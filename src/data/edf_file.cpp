/*
 * Reads and writes EDF files, which are SQLite databases with a Param table of texts and a Stream
 * table of blobs. Open checks the file and prepares one query per table; Param and ExtractStream
 * reuse these until Close and report nothing found when no file is open. MakeEdf works without
 * that state: it builds a complete database under a temporary name and then renames it to the
 * target.
 */
#include "edf_file.h"

#include "error.h"
#include "guid.h"
#include "program_folder.h"
#include "tender_descriptors.h"
#include "user_interaction.h"
#include "xml_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace ruvo {

namespace {

// The two tables must be tables: a view or a virtual table would run whatever the file defines.
bool IsPlainTable(sqlite3* db, const char* name) {
    sqlite3_stmt* st = nullptr;
    // SQLite compares table names without regard to case, so the lookup must do the same to find
    // the entry that a query on this name would use.
    if (sqlite3_prepare_v2(db, "SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE", -1, &st, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    bool table = false;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        table = type && std::strcmp(type, "table") == 0;
    }
    sqlite3_finalize(st);
    // The count matters as well as the type: with several matching entries, table would reflect
    // only the last one.
    return rows == 1 && table;
}

QString ColumnText(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    // An SQL NULL gives a null string. The byte count is passed, so a text with an embedded zero
    // is not cut there.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, column)) : QString();
}

} // namespace

TBaseZbFile::TBaseZbFile(IUserInteraction* ui) : ui_(ui) {}

TBaseZbFile::~TBaseZbFile() { Close(); }

bool TBaseZbFile::Open(const QString& path) {
    Close();
    // immutable=1: no lock, no journal, nothing written beside a file that may sit on read-only media.
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()) +
                        QStringLiteral("?immutable=1");
    // The isFile test comes first, so a missing path or a folder never reaches SQLite.
    bool ok = QFileInfo(path).isFile() &&
              sqlite3_open_v2(uri.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
                  SQLITE_OK;
    if (ok) {
        // These limits are set before the first statement is prepared, so they already hold when
        // the file's schema is used.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        ok = IsPlainTable(db_, "Param") && IsPlainTable(db_, "Stream") &&
             sqlite3_prepare_v2(db_, "SELECT Value FROM Param WHERE Token = ?1", -1, &param_, nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db_, "SELECT Data FROM Stream WHERE Name = ?1", -1, &stream_, nullptr) == SQLITE_OK;
    }
    if (!ok) {
        // Needed even if opening failed, because SQLite usually hands out a connection in that
        // case too, and it has to be closed.
        Close();
        if (ui_)
            ui_->ShowInfo(QStringLiteral("打开EDF文件出错！"), QStringLiteral("提示"));
    }
    return ok;
}

// Returns the destination on success and the kEdfReadFailed text otherwise, so a caller tells the
// two apart by comparing the result. An existing destination is replaced only after the stream was
// found.
QString TBaseZbFile::ExtractStream(const QString& name, const QString& destination) {
    const QString failed = QString::fromUtf8(kEdfReadFailed);
    if (!stream_)
        return failed;
    const QByteArray key = name.toUtf8();
    sqlite3_reset(stream_);
    // The statement outlives key, so SQLite is told to keep its own copy of the bytes.
    sqlite3_bind_text(stream_, 1, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stream_) != SQLITE_ROW) {
        sqlite3_reset(stream_);
        return failed;
    }
    const void* data = sqlite3_column_blob(stream_, 0);
    const int size = sqlite3_column_bytes(stream_, 0);
    // Copied before the reset, which invalidates the blob pointer. A NULL or empty blob has a null
    // pointer and gives an empty file.
    const QByteArray bytes(static_cast<const char*>(data), data ? size : 0);
    sqlite3_reset(stream_);
    try {
        WriteFileAtomically(destination, bytes);
    } catch (const Error&) {
        return failed;
    }
    return destination;
}

// An unknown token, a NULL value and a closed file all give an empty string, so the caller cannot
// distinguish them.
QString TBaseZbFile::Param(const QString& token) {
    if (!param_)
        return {};
    const QByteArray key = token.toUtf8();
    sqlite3_reset(param_);
    sqlite3_bind_text(param_, 1, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    QString value;
    if (sqlite3_step(param_) == SQLITE_ROW)
        value = ColumnText(param_, 0);
    // Ends the read now instead of leaving the statement in the middle of its result until the
    // next call.
    sqlite3_reset(param_);
    return value;
}

// Does not consult the open database: the name comes from the summary file in the projects folder,
// and a missing or unreadable summary gives an empty string.
QString TBaseZbFile::ProjectNameFromSummary() const {
    const QString path = ProjectsFolder() + QStringLiteral("投标文件/项目信息.xml");
    if (!QFileInfo::exists(path))
        return {};
    try {
        return ReadProjectSummary(path).projectName;
    } catch (const Error&) {
        return {};
    }
}

void TBaseZbFile::Close() {
    // Statements go before their connection. Finalizing null does nothing and the pointers are
    // cleared afterwards, so Close may be called repeatedly, as Open and the destructor do.
    sqlite3_finalize(param_);
    sqlite3_finalize(stream_);
    param_ = stream_ = nullptr;
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Each value in streams is the path of a file whose whole content is stored under the key. Any
// failure throws Error; until the final rename, an existing file at out is untouched.
void MakeEdf(const QString& out, const QMap<QString, QString>& params, const QMap<QString, QString>& streams) {
    QMap<QString, QByteArray> contents;
    for (auto it = streams.begin(); it != streams.end(); ++it) {
        QFile f(it.value());
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("无法读取“%1”：%2").arg(it.value(), f.errorString()));
        // All inputs are read into memory first, so an unreadable one throws before a folder or
        // temporary file is created.
        contents.insert(it.key(), f.readAll());
    }
    const QFileInfo target(out);
    if (!QDir().mkpath(target.absolutePath()))
        throw Error(QStringLiteral("无法创建文件夹“%1”").arg(target.absolutePath()));
    // Placed in the target's own folder, so that the rename stays within one file system and can
    // replace the target in one step.
    const QString temp = target.absoluteDir().filePath(GuidToString(NewGuid()) + QStringLiteral(".tmp"));
    sqlite3* db = nullptr;
    const auto fail = [&](const QString& what) {
        // The message belongs to the connection and must be fetched before it is closed. This
        // lambda always throws, so the code after a call to it does not run.
        const QString why = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        sqlite3_close_v2(db);
        QFile::remove(temp);
        throw Error(QStringLiteral("写入“%1”失败（%2）：%3").arg(out, what, why));
    };
    if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        fail(QStringLiteral("创建"));
    const auto exec = [&](const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sql));
    };
    exec("PRAGMA journal_mode=DELETE");
    // One transaction covers both tables and all rows, which saves a separate commit for each
    // insert.
    exec("BEGIN");
    exec("CREATE TABLE Param(Token TEXT PRIMARY KEY, Value TEXT)");
    exec("CREATE TABLE Stream(Name TEXT PRIMARY KEY, Data BLOB)");
    const auto insert = [&](const char* sql, const QByteArray& key, const QByteArray& value, bool blob) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sql));
        // SQLITE_STATIC avoids a copy and is allowed here because key and value live until the
        // statement is finalized below.
        sqlite3_bind_text(st, 1, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (blob)
            sqlite3_bind_blob64(st, 2, value.constData(), static_cast<sqlite3_uint64>(value.size()), SQLITE_STATIC);
        else
            sqlite3_bind_text(st, 2, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
        const int r = sqlite3_step(st);
        // Finalized before the result is examined, so that no statement is left open when fail or
        // the last sqlite3_close closes the connection.
        sqlite3_finalize(st);
        if (r != SQLITE_DONE)
            fail(QString::fromUtf8(key));
    };
    for (auto it = params.begin(); it != params.end(); ++it)
        insert("INSERT INTO Param(Token, Value) VALUES(?1, ?2)", it.key().toUtf8(), it.value().toUtf8(), false);
    for (auto it = contents.begin(); it != contents.end(); ++it)
        insert("INSERT INTO Stream(Name, Data) VALUES(?1, ?2)", it.key().toUtf8(), it.value(), true);
    exec("COMMIT");
    // Unlike sqlite3_close_v2, this call refuses to close while statements are open; the
    // connection then still exists and fail can read its message.
    if (sqlite3_close(db) != SQLITE_OK)
        fail(QStringLiteral("关闭"));
    db = nullptr;
    // Reached only with the database committed and closed, so the name out never refers to a
    // half-written file.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(out).constData()) != 0) {
        QFile::remove(temp);
        throw Error(QStringLiteral("写入“%1”失败：无法替换原文件").arg(out));
    }
}

} // namespace ruvo
