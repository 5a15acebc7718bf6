// EDF tender files: real SQLite databases written by MakeEdf (and by hand where a fault is shown)
// and read back through TBaseZbFile.

#include "edf_file.h"
#include "error.h"
#include "program_folder.h"
#include "support.h"
#include "user_interaction.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// ExtractStream hands back its target path on success and this text on failure, so one comparison
// of the result tells which happened.
const QString kFailed = QStringLiteral("读取失败");

// Runs hand-written SQL on a new database, for files that are sound SQLite with the wrong tables.
// An ASSERT in this void helper leaves only the helper, so the calling test goes on after a failed
// open.
void MakeDatabase(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int r = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(r, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

TEST(EdfFile, RoundTripOfParamsAndStreams) {
    ScratchDir dir;
    // 4 + 70000 + 3 bytes (尾 in UTF-8) make 70007. The zero bytes would cut the content short
    // wherever it was handled as a C string, and the bytes after them show that the end arrives
    // too.
    QByteArray package("RV\x03\x04", 4);
    package += QByteArray(70000, '\0') + "尾";
    WriteBytes(dir.file(QStringLiteral("p.RD")), package);
    WriteBytes(dir.file(QStringLiteral("s.xml")), "<r/>");
    WriteBytes(dir.file(QStringLiteral("empty")), QByteArray());
    const QString edf = dir.file(QStringLiteral("t.招标文件"));
    MakeEdf(edf,
            {{QStringLiteral("DocumentIdentifier"), QStringLiteral("{5E1A}")},
             {QStringLiteral("DocumentVersion"), QStringLiteral("3.5")},
             {QStringLiteral("DocumentAdditionalVersion"), QStringLiteral("补充1")}},
            {{QStringLiteral("BUSINESS_RD"), dir.file(QStringLiteral("p.RD"))},
             {QStringLiteral("summary"), dir.file(QStringLiteral("s.xml"))},
             {QStringLiteral("空"), dir.file(QStringLiteral("empty"))}});
    // Both snapshots are taken after MakeEdf has finished and before Open, so that a difference at
    // the end comes from reading.
    const QByteArray before = ReadBytes(edf);
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

    TScriptedInteraction ui;
    TBaseZbFile f(&ui);
    ASSERT_TRUE(f.Open(edf));
    EXPECT_EQ(f.DocumentIdentifier(), QStringLiteral("{5E1A}"));
    EXPECT_EQ(f.DocumentVersion(), QStringLiteral("3.5"));
    EXPECT_EQ(f.DocumentAdditionalVersion(), QStringLiteral("补充1"));
    EXPECT_EQ(f.Param(QStringLiteral("Nothing")), QString());

    const QString rd = dir.file(QStringLiteral("new/folder/t.RD"));
    EXPECT_EQ(f.ExtractStream(QStringLiteral("BUSINESS_RD"), rd), rd);
    EXPECT_EQ(ReadBytes(rd), package);
    // A stream of zero length is a success with an empty file, unlike the missing name below,
    // which gives the failure text and no file.
    EXPECT_EQ(f.ExtractStream(QStringLiteral("空"), dir.file(QStringLiteral("e"))), dir.file(QStringLiteral("e")));
    EXPECT_EQ(ReadBytes(dir.file(QStringLiteral("e"))), QByteArray());
    EXPECT_EQ(f.ExtractStream(QStringLiteral("missing"), dir.file(QStringLiteral("m"))), kFailed);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("m"))));
    // Reading leaves the file as it was: no journal, no lock file beside it.
    f.Close();
    // This stream was packed above, so the failure comes from the closed file and not from an
    // unknown name.
    EXPECT_EQ(f.ExtractStream(QStringLiteral("summary"), dir.file(QStringLiteral("x"))), kFailed);
    EXPECT_EQ(ReadBytes(edf), before);
    // Only e is new at the top level: t.RD went into a subfolder, while m and x failed and were
    // not written. Appending breaks the name order, so the list is sorted before the comparison.
    QStringList filesAfter = filesBefore + QStringList{QStringLiteral("e")};
    filesAfter.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), filesAfter);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST(EdfFile, FilesThatAreNoEdfDoNotOpen) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"text", [](const QString& p) { WriteBytes(p, "这不是数据库"); }},
        {"empty", [](const QString& p) { WriteBytes(p, QByteArray()); }},
        {"missing", [](const QString&) {}},
        {"truncated SQLite header", [](const QString& p) { WriteBytes(p, QByteArray("SQLite format 3\0", 16)); }},
        {"no Stream table",
         [](const QString& p) { MakeDatabase(p, "CREATE TABLE Param(Token TEXT PRIMARY KEY, Value TEXT);"); }},
        {"wrong columns", [](const QString& p) {
             MakeDatabase(p, "CREATE TABLE Param(Token TEXT PRIMARY KEY, Value TEXT);"
                             "CREATE TABLE Stream(Name TEXT PRIMARY KEY, Content BLOB);");
         }},
        {"a view in place of a table", [](const QString& p) {
             // The view offers the columns Name and Data, so a check of column names alone would
             // accept it; and randomblob yields other bytes on each evaluation.
             MakeDatabase(p, "CREATE TABLE Param(Token TEXT PRIMARY KEY, Value TEXT);"
                             "CREATE VIEW Stream AS SELECT 'summary' AS Name, randomblob(10) AS Data;");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const QString path = dir.file(QStringLiteral("t.招标文件"));
        c.make(path);
        TScriptedInteraction ui;
        TBaseZbFile f(&ui);
        EXPECT_FALSE(f.Open(path));
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("打开EDF文件出错！")});
        EXPECT_EQ(f.ExtractStream(QStringLiteral("summary"), dir.file(QStringLiteral("s.xml"))), kFailed);
        EXPECT_EQ(f.DocumentVersion(), QString());
    }
    TBaseZbFile quiet; // without an interaction nothing is shown, and nothing breaks
    EXPECT_FALSE(quiet.Open(QStringLiteral("/nonexistent/x")));
}

TEST(EdfFile, MakeEdfRefusesAMissingStreamFileAndLeavesNoFile) {
    ScratchDir dir;
    const QString out = dir.file(QStringLiteral("t.招标文件"));
    EXPECT_THROW(MakeEdf(out, {}, {{QStringLiteral("summary"), dir.file(QStringLiteral("none.xml"))}}), Error);
    // Lists the whole folder, so a leftover under another name would be caught as well as the
    // target itself.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST(EdfFile, ProjectNameFromSummary) {
    ScratchDir dir;
    // No EDF is opened here: the name is read from an XML file below ProjectsFolder, which follows
    // this process-wide setting. It is therefore undone at the end, before other tests run.
    SetProgramFolderForTests(dir.path());
    TBaseZbFile f;
    EXPECT_EQ(f.ProjectNameFromSummary(), QString());
    WriteBytes(ProjectsFolder() + QStringLiteral("投标文件/项目信息.xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<项目信息>"
               "<Item MarkCode=\"Prj_TendereeNo\" Content=\"SL-01\"/>"
               "<Item MarkCode=\"Prj_ProjectName\" Content=\"东湖水库\"/>"
               "<Item MarkCode=\"Prj_ProjectName\" Content=\"第二个\"/></项目信息>");
    // The same object finds the file on its second call, so the earlier empty result was not kept.
    // The item is chosen by MarkCode, as another item comes first, and of two project names the
    // first counts.
    EXPECT_EQ(f.ProjectNameFromSummary(), QStringLiteral("东湖水库"));
    SetProgramFolderForTests({});
}
