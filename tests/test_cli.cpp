// ruvo-cli as a tendering platform calls it: exit codes, info and dump.

#include "error.h"
#include "rv_xml_database.h"
#include "support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Runs the built command line tool as a child process and judges it by what a calling program
// sees: exit code, standard output and standard error. The first tests make their inputs in a
// scratch folder, a table file through TRVDataBase or small XML and junk files, then run info or
// dump and read the JSON back against the schema in Tables(). The later ones look at the build
// itself, with ldd, a cmake install into a scratch root and a cpack package, so they need a
// finished build at RUVO_BIN_DIR. Throughout, 0 is success, 1 a refused input and 2 a wrong
// command line. Tests share no files and can run in any order.
struct CliRun {
    int code;
    QByteArray out;
    // Decoded because the messages looked for are Chinese text; standard output stays as bytes,
    // which is what the JSON parser takes.
    QString err;
};

// Without --home: the program folder beside the tool.
CliRun Cli(const QStringList& args) {
    const ruvo::test::ProcessRun r = ruvo::test::RunCliRaw({}, args);
    return {r.code, r.out, QString::fromUtf8(r.err)};
}

// Parses the whole of standard output as one JSON object. The exit code is not looked at: a
// refused run shows up as a parse error, with the first 400 bytes of what was printed. The check
// is not fatal, so callers then get an empty object and fail on their own expectations. A
// top-level array would parse without error and also come back as an empty object.
QJsonObject Json(const CliRun& r) {
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(r.out, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << e.errorString().toStdString() << "\n" << r.out.left(400).toStdString();
    return d.object();
}

// A table file with one row in every table and sub-rows under the first BOQ row.
QString MakeTableFile(const ScratchDir& dir) {
    const QString path = dir.file(QStringLiteral("p.dat"));
    TRVDataBase db(path);
    for (const TableDef& t : Tables()) {
        // Add gives the index that Items takes, so the row filled below is the one just added.
        TDataItem* row = db.List(t.id)->Items(db.List(t.id)->Add());
        // The table's id serves as a marker: a row that came out under another table's key would
        // carry the wrong number in the dump test.
        row->SetFlagLock(static_cast<int>(t.id));
        // Rows of other classes give null here and keep just the marker, so the name, the quantity
        // and the sub-rows exist in BOQ tables alone.
        if (auto* boq = dynamic_cast<TFBFXDataItem*>(row)) {
            boq->SetText(*records::FBFX.Field(std::string_view("项目名称")), QStringLiteral("土方开挖"));
            boq->SetNumber(*records::FBFX.Field(std::string_view("数量")), 12.5);
            // One sub-row here and two in the other list, so that swapped lists would show. The
            // dump names this list ZMQF and the other one DEHL, and the dump test expects 1 and 2.
            boq->DEQFList().Add();
            boq->DEHLList().Add();
            boq->DEHLList().Add();
        }
    }
    // The tool opens the file from another process and sees what is on disk, so the rows must be
    // written out before the path is handed on.
    db.SaveAll();
    return path;
}

} // namespace

TEST(Cli, VersionAndUsage) {
    const CliRun v = Cli({QStringLiteral("--version")});
    EXPECT_EQ(v.code, 0);
    // The full version stands here and has to move with a release; the install test further down
    // compares just the leading "ruvo-cli 3.".
    EXPECT_TRUE(v.out.startsWith("ruvo-cli 3.5.0.1"));
    // Six wrong calls: no command, an unknown one, a missing file argument, an unknown option, an
    // option without its value and an unknown table. The file x is never created, so the command
    // line has to be judged before the file is opened; a missing file would end with 1 instead of
    // 2.
    const QStringList usage[] = {{}, {QStringLiteral("nosuch")}, {QStringLiteral("info")},
                                 {QStringLiteral("dump"), QStringLiteral("x"), QStringLiteral("--bogus")},
                                 {QStringLiteral("dump"), QStringLiteral("x"), QStringLiteral("--sprj")},
                                 {QStringLiteral("dump"), QStringLiteral("x"), QStringLiteral("--table"), QStringLiteral("NOPE")}};
    for (const QStringList& args : usage) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST(Cli, DumpShowsEveryFieldOfEveryTable) {
    ScratchDir dir;
    const QString path = MakeTableFile(dir);
    const QJsonObject all = Json(Cli({QStringLiteral("dump"), path, QStringLiteral("--json")}));
    // Fatal, since the loop below would otherwise repeat the same failure for table after table. A
    // table added to the schema changes this number and the one in the info test.
    ASSERT_EQ(all.size(), 24);
    for (const TableDef& t : Tables()) {
        SCOPED_TRACE(t.code);
        const QJsonArray rows = all.value(t.Code()).toArray();
        ASSERT_EQ(rows.size(), 1);
        const QJsonObject row = rows[0].toObject();
        // The field list comes from the schema, so a new field is covered without touching the
        // test. Unset fields must be there too, because a key holding null still counts as
        // contained.
        for (const FieldDef& f : t.type->fields)
            EXPECT_TRUE(row.contains(f.Caption())) << f.caption;
        EXPECT_EQ(row.value(QStringLiteral("FlagLock")).toInt(), static_cast<int>(t.id));
        // Not all row types have a GUID. Where there is one, the printed text must parse back into
        // a GUID and not merely be non-empty.
        if (t.type->HasGuid()) {
            EXPECT_TRUE(GuidFromString(row.value(QStringLiteral("GUID")).toString()).has_value());
        }
        if (t.isBoq()) {
            EXPECT_EQ(row.value(QStringLiteral("ZMQF")).toArray().size(), 1);
            EXPECT_EQ(row.value(QStringLiteral("DEHL")).toArray().size(), 2);
        }
    }
    // JZGC is one of the BOQ tables, so its row carries the name and quantity that MakeTableFile
    // set.
    const QJsonObject jz = all.value(QStringLiteral("JZGC")).toArray()[0].toObject();
    EXPECT_EQ(jz.value(QStringLiteral("项目名称")).toString(), QStringLiteral("土方开挖"));
    EXPECT_EQ(jz.value(QStringLiteral("数量")).toDouble(), 12.5);
    // This price was never set. The check asks for an explicit null: a key left out would give an
    // undefined value, for which isNull is false.
    EXPECT_TRUE(jz.value(QStringLiteral("建安单价")).isNull());

    // The code is given in lower case and must still select FDJ. Comparing the whole key list also
    // shows that no other table slips into the output.
    const QJsonObject one = Json(Cli({QStringLiteral("dump"), path, QStringLiteral("--table"), QStringLiteral("fdj"),
                                      QStringLiteral("--json")}));
    EXPECT_EQ(one.keys(), QStringList{QStringLiteral("FDJ")});
    // Without --json the same row is printed as text, with caption and value joined by an equals
    // sign.
    const CliRun text = Cli({QStringLiteral("dump"), path, QStringLiteral("--table"), QStringLiteral("JZGC")});
    EXPECT_EQ(text.code, 0);
    EXPECT_TRUE(QString::fromUtf8(text.out).contains(QStringLiteral("项目名称=土方开挖")));
}

TEST(Cli, InfoOfBothFileKinds) {
    ScratchDir dir;
    const QString dat = MakeTableFile(dir);
    const QJsonObject info = Json(Cli({QStringLiteral("info"), dat, QStringLiteral("--json")}));
    EXPECT_EQ(info.value(QStringLiteral("kind")).toString(), QStringLiteral("table-file"));
    // The number belongs to the exact steps of MakeTableFile, 24 tables with one row each and one
    // SaveAll, so it has to be looked at again when those steps change.
    EXPECT_EQ(info.value(QStringLiteral("saveCounter")).toInt(), 25);
    const QJsonArray tables = info.value(QStringLiteral("tables")).toArray();
    ASSERT_EQ(tables.size(), 24);
    // The table list has a fixed order, which puts JZGC at index 5, the sixth place.
    EXPECT_EQ(tables[5].toObject().value(QStringLiteral("code")).toString(), QStringLiteral("JZGC"));
    EXPECT_EQ(tables[5].toObject().value(QStringLiteral("rows")).toInt(), 1);

    const QString xml = dir.file(QStringLiteral("ATemp.xml"));
    // The smallest project file with one info row and one single project. Its sprjfilename is the
    // p.dat that MakeTableFile wrote into the same folder, which lets the last dump of this test
    // go through the XML into the table file.
    WriteBytes(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><bus prjname=\"青山水库\" prjtype=\"sl\">"
                    "<jbxxs><jbxx sname=\"工程名称\" flaglock=\"6\" uid=\"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\"/></jbxxs>"
                    "<sprjs><sprj sprjguid=\"g\" sprjname=\"主坝\" sprjfilename=\"p.dat\"/></sprjs></bus>");
    const QJsonObject x = Json(Cli({QStringLiteral("info"), xml, QStringLiteral("--json")}));
    EXPECT_EQ(x.value(QStringLiteral("kind")).toString(), QStringLiteral("project-xml"));
    EXPECT_EQ(x.value(QStringLiteral("attributes")).toObject().value(QStringLiteral("prjname")).toString(),
              QStringLiteral("青山水库"));
    EXPECT_EQ(x.value(QStringLiteral("JBXX")).toInt(), 1);
    EXPECT_EQ(x.value(QStringLiteral("singleProjects")).toArray().size(), 1);

    const QJsonObject d = Json(Cli({QStringLiteral("dump"), xml, QStringLiteral("--json")}));
    // The XML attribute sname comes out under the field's caption 项目名称, so a reader of the dump
    // sees the same kind of key for both file kinds.
    EXPECT_EQ(d.value(QStringLiteral("JBXX")).toArray()[0].toObject().value(QStringLiteral("项目名称")).toString(),
              QStringLiteral("工程名称"));
    EXPECT_EQ(d.value(QStringLiteral("单项工程")).toArray()[0].toObject().value(QStringLiteral("sprjname")).toString(),
              QStringLiteral("主坝"));
    // The number after --sprj counts from 0, so this is the first and sole single project. The one
    // CSXM row is the row every table got in MakeTableFile.
    const QJsonObject s = Json(Cli({QStringLiteral("dump"), xml, QStringLiteral("--sprj"), QStringLiteral("0"),
                                    QStringLiteral("--table"), QStringLiteral("CSXM"), QStringLiteral("--json")}));
    EXPECT_EQ(s.value(QStringLiteral("CSXM")).toArray().size(), 1);
}

TEST(Cli, RefusedInputsExitWithOne) {
    ScratchDir dir;
    const QString damaged = dir.file(QStringLiteral("bad.dat"));
    // The lengths are given because the data holds zero bytes, and a plain literal would end at
    // the first of them: 6, 10 and 12 bytes make a file of 28. The file is expected to be
    // recognised and then refused as damaged, not as unknown.
    WriteBytes(damaged, QByteArray("\x05RDRVB", 6) + QByteArray(10, 0) + QByteArray("\x01\0\0\0\0\0\0\0\x09\0\0\0", 12));
    const QString xml = dir.file(QStringLiteral("ATemp.xml"));
    // A readable project without single projects, so that index 3 is out of range and a table
    // living in a single project cannot be reached.
    WriteBytes(xml, "<?xml version=\"1.0\"?><bus><sprjs/></bus>");
    struct Case {
        QStringList args;
        QString message;
    };
    // Each message is a fragment that tells this refusal from the others. The last two calls are
    // well formed and fail on what the project holds, hence 1 and not the 2 of a usage error; the
    // last one must point the user to --sprj.
    const Case cases[] = {
        {{QStringLiteral("info"), dir.file(QStringLiteral("missing.dat"))}, QStringLiteral("不存在")},
        {{QStringLiteral("dump"), damaged}, QStringLiteral("已损坏")},
        {{QStringLiteral("info"), dir.path()}, QStringLiteral("无法识别")},
        {{QStringLiteral("dump"), xml, QStringLiteral("--sprj"), QStringLiteral("3")}, QStringLiteral("单项工程")},
        {{QStringLiteral("dump"), xml, QStringLiteral("--table"), QStringLiteral("JZGC")}, QStringLiteral("--sprj")},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // A caller that reads standard output must not find half a result there when the run is
        // refused.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// The tool and the interface library run where the desktop's widget libraries are not installed: the
// loader resolves neither QtWidgets nor QtPrintSupport (which brings the widgets along) for them.
TEST(Cli, LoadsNoWidgetLibraries) {
    for (const char* file : {"ruvo-cli", "libRUVO.so"}) {
        SCOPED_TRACE(file);
        const QString path = QStringLiteral(RUVO_BIN_DIR "/") + QString::fromLatin1(file);
        ASSERT_TRUE(QFileInfo::exists(path));
        // ldd lists the libraries brought in indirectly as well, so a widget library pulled in by
        // another dependency is caught too.
        const ruvo::test::ProcessRun ldd = ruvo::test::RunProcess(QStringLiteral("ldd"), {path});
        ASSERT_EQ(ldd.code, 0) << ldd.text().toStdString();
        const QString libs = QString::fromUtf8(ldd.out);
        // The two checks after this one look for absence and would pass on an empty listing;
        // finding QtCore first shows that there is a listing to search.
        EXPECT_TRUE(libs.contains(QStringLiteral("libQt6Core.so"))) << "ldd listed no libraries:\n" << libs.toStdString();
        EXPECT_FALSE(libs.contains(QStringLiteral("libQt6Widgets"))) << libs.toStdString();
        EXPECT_FALSE(libs.contains(QStringLiteral("libQt6PrintSupport"))) << libs.toStdString();
    }
}

// A file named as a table file is read as one and refused with the table file's reason; any other
// unknown file is refused as of unknown kind.
TEST(Cli, ATableFileWithAWrongIdentifierIsRefusedAsATableFile) {
    ScratchDir dir;
    // The same 63 bytes are written under each name, so a difference in the refusal can come from
    // the name alone.
    const QByteArray junk("this is not a table file, only some text of forty bytes or more");
    const struct {
        const char* name;
        // P.DAT must be treated like p.dat, which fixes that the ending is compared without regard
        // to case; p.bin falls through to the refusal for unknown kinds.
        const char* message;
    } cases[] = {{"p.dat", "文件标示不对！"}, {"P.DAT", "文件标示不对！"}, {"p.bin", "无法识别文件"}};
    for (const auto& c : cases) {
        const QString path = dir.file(QString::fromUtf8(c.name));
        WriteBytes(path, junk);
        for (const char* command : {"info", "dump"}) {
            SCOPED_TRACE(std::string(command) + " " + c.name);
            const CliRun r = Cli({QString::fromLatin1(command), path});
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
            // The path has to be in the message, so that someone working through many files can
            // tell which one was refused.
            EXPECT_TRUE(r.err.contains(path)) << r.err.toStdString();
        }
    }
}

namespace {

// Gives the files below a folder as sorted paths relative to it, each with a leading slash, such
// as /bin/ruvo-cli. The prefix is cut by length, so the folder must be passed without a trailing
// slash. Sorting is needed because the iterator promises no order and two lists are compared as a
// whole. Folders themselves are not listed.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    files.sort();
    return files;
}

} // namespace

// Installed as a desktop program: the programs in bin/, the library in lib/, the program folder in
// share/ruvo/ with a menu entry and the file types; run from there, the tool keeps its program folder
// in the user's data folder, seeded from the shipped one, and leaves the installed files as they were.
TEST(Cli, InstalledIntoADestdirItRunsFromThere) {
    // One folder each for the installed tree, the user's data and the working folder, so that a
    // file written to the wrong place can be told apart.
    ScratchDir dest, data, work;
    // DESTDIR goes in front of the prefix: with /usr as prefix the files land in dest/usr, while
    // the system's own /usr is left alone.
    const ruvo::test::ProcessRun install = ruvo::test::RunProcess(
        QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(RUVO_BIN_DIR "/.."), QStringLiteral("--prefix"),
                                  QStringLiteral("/usr")},
        {.env = {{QStringLiteral("DESTDIR"), dest.path()}}});
    ASSERT_EQ(install.code, 0) << install.text().toStdString();
    const QString usr = dest.path() + QStringLiteral("/usr");
    for (const char* file : {"bin/ruvo-cli", "lib/libRUVO.so", "share/ruvo/Setting.ini", "share/ruvo/招标报表/表2-1 封面.fr3",
                             "share/ruvo/示例/青山水库.招标清单.xml", "share/applications/ruvo.desktop",
                             "share/mime/packages/ruvo.xml", "share/icons/hicolor/scalable/apps/ruvo.svg"})
        EXPECT_TRUE(QFileInfo::exists(usr + QLatin1Char('/') + QString::fromUtf8(file))) << file;
    const QString mime = QString::fromUtf8(ruvo::test::ReadBytes(usr + QStringLiteral("/share/mime/packages/ruvo.xml")));
    // The shared MIME file must name each ending, or the desktop would not connect such files with
    // the program.
    for (const char* glob : {"*.RD", "*.zbs", "*.tbs", "*.招标文件", "*.补充文件"})
        EXPECT_TRUE(mime.contains(QString::fromUtf8(glob))) << glob;
    // Taken before the tool has run from here; the last check of the test compares against it.
    const QStringList installed = FilesBelow(usr);

    const QString cli = usr + QStringLiteral("/bin/ruvo-cli");
    // XDG_DATA_HOME moves the user's data folder into the scratch folder. RUVO_HOME is removed so
    // that the tool has to find its program folder by itself, and the display variables so that it
    // has to work without a screen.
    const ruvo::test::RunOptions options{.workDir = work.path(),
                                         .env = {{QStringLiteral("XDG_DATA_HOME"), data.path()}},
                                         .unsetEnv = {QStringLiteral("RUVO_HOME"), QStringLiteral("QT_QPA_PLATFORM"),
                                                      QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")}};
    ruvo::test::ProcessRun r = ruvo::test::RunProcess(cli, {QStringLiteral("--version")}, options);
    EXPECT_EQ(r.code, 0) << r.text().toStdString();
    EXPECT_TRUE(r.out.startsWith("ruvo-cli 3."));
    const QString project = work.file(QStringLiteral("p.RD"));
    r = ruvo::test::RunProcess(cli,
                               {QStringLiteral("new"), QStringLiteral("--role"), QStringLiteral("tender"), QStringLiteral("-o"),
                                project, QStringLiteral("--name"), QStringLiteral("青山水库"), QStringLiteral("--unit"),
                                QStringLiteral("局"), QStringLiteral("--password"), QStringLiteral("pw")},
                               options);
    ASSERT_EQ(r.code, 0) << r.text().toStdString();
    const QString list = usr + QStringLiteral("/share/ruvo/示例/青山水库.招标清单.xml");
    // Input and output are the same project here, so the import must be able to replace the file
    // it has read.
    r = ruvo::test::RunProcess(cli,
                               {QStringLiteral("import"), project, list, QStringLiteral("-o"), project, QStringLiteral("--role"),
                                QStringLiteral("tender"), QStringLiteral("--password"), QStringLiteral("pw")},
                               options);
    ASSERT_EQ(r.code, 0) << r.text().toStdString();
    EXPECT_TRUE(r.text().contains(QStringLiteral("导入成功"))) << r.text().toStdString();
    // Setting.ini and a report template in the data folder show that the shipped program folder
    // was copied there, nested folders with Chinese names included.
    EXPECT_TRUE(QFileInfo::exists(data.file(QStringLiteral("ruvo/Setting.ini"))));
    EXPECT_TRUE(QFileInfo::exists(data.file(QStringLiteral("ruvo/招标报表/表2-1 封面.fr3"))));
    // Equal lists mean that the runs added or removed no file in the installed tree.
    EXPECT_EQ(FilesBelow(usr), installed);
}

// Packaged for Debian: cpack makes a .deb of the same files, depending on the Debian packages of the
// libraries the programs link, which dpkg would install with it.
TEST(Cli, PackagedAsADebItDependsOnTheLibrariesItLinks) {
    ScratchDir out;
    const ruvo::test::ProcessRun pack = ruvo::test::RunProcess(
        QStringLiteral("cpack"), {QStringLiteral("--config"), QStringLiteral(RUVO_BIN_DIR "/../CPackConfig.cmake"),
                                  QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out.path(),
                                  // what is checked is what it holds and needs: not squeezing it saves most of the time
                                  QStringLiteral("-D"), QStringLiteral("CPACK_DEBIAN_COMPRESSION_TYPE=none")});
    ASSERT_EQ(pack.code, 0) << pack.text().toStdString();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("ruvo_*.deb")}, QDir::Files);
    // Exactly one package is expected; a build split into several would end here, before the first
    // name is used below.
    ASSERT_EQ(debs.size(), 1) << pack.text().toStdString();
    const QString deb = out.file(debs[0]);
    const ruvo::test::ProcessRun depends =
        ruvo::test::RunProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
    ASSERT_EQ(depends.code, 0) << depends.text().toStdString();
    // The numbers in these names follow the library versions of the distribution, so building on
    // another release can ask for other names. The check looks for a substring, so libqt6core6 is
    // also found in libqt6core6t64.
    for (const char* package : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libsqlite3-0", "libzip4", "libsodium23",
                                "libqpdf29", "libpugixml1v5", "libarchive13", "libburn4", "libxlsxwriter4", "zlib1g",
                                "fonts-wqy-microhei"})
        EXPECT_TRUE(depends.out.contains(package)) << package << ": " << depends.out.toStdString();
    // dpkg-deb lists the paths as they are stored, with a leading "./", which is why the names
    // below begin that way.
    const ruvo::test::ProcessRun listing = ruvo::test::RunProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    ASSERT_EQ(listing.code, 0) << listing.text().toStdString();
    for (const char* file : {"./usr/bin/ruvo-cli", "./usr/bin/ruvo", "./usr/lib/libRUVO.so", "./usr/share/ruvo/Setting.ini",
                             "./usr/share/applications/ruvo.desktop", "./usr/share/mime/packages/ruvo.xml"})
        EXPECT_TRUE(listing.out.contains(file)) << file;
}
