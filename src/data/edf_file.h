#pragma once
// Received tender files that are not packed containers: EDF streams, SQLite databases with named
// parameters Param(Token, Value) and named streams Stream(Name, Data). The files come from outside,
// so they are opened read-only and only through prepared statements on the two tables.

#include <QMap>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace ruvo {

class IUserInteraction;

inline constexpr char kEdfReadFailed[] = "读取失败";

class TBaseZbFile {
public:
    // `ui` shows why an open failed; it may be null.
    explicit TBaseZbFile(IUserInteraction* ui = nullptr);
    ~TBaseZbFile();
    TBaseZbFile(const TBaseZbFile&) = delete;
    TBaseZbFile& operator=(const TBaseZbFile&) = delete;

    // False (and "打开EDF文件出错！") when the file is no SQLite database or lacks the two tables.
    bool Open(const QString& path);
    bool IsOpen() const { return db_ != nullptr; }
    // Writes the named stream to the destination (its folder created when missing) and returns the
    // destination; "读取失败" when the stream is missing or cannot be written.
    QString ExtractStream(const QString& name, const QString& destination);
    // The parameter of that token; empty when it is missing.
    QString Param(const QString& token);
    QString DocumentIdentifier() { return Param(QStringLiteral("DocumentIdentifier")); }
    QString DocumentVersion() { return Param(QStringLiteral("DocumentVersion")); }
    QString DocumentAdditionalVersion() { return Param(QStringLiteral("DocumentAdditionalVersion")); }
    // The project name in 我的工程/投标文件/项目信息.xml; empty when that file is missing or unreadable.
    QString ProjectNameFromSummary() const;
    void Close();

private:
    IUserInteraction* ui_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* param_ = nullptr;
    sqlite3_stmt* stream_ = nullptr;
};

// Writes an EDF file: the parameters and, for each stream name, the content of the file named.
// Atomic; throws ruvo::Error.
void MakeEdf(const QString& out, const QMap<QString, QString>& params, const QMap<QString, QString>& streams);

} // namespace ruvo
