// info and dump: what a file is, and every row it holds.

#include "scratch_files.h"
#include "folders.h"
#include "cli.h"
#include "cli_session.h"
#include "error.h"
#include "file_kind.h"
#include "json_dump.h"
#include "rv_xml_database.h"
#include "edf_file.h"
#include "ini_file.h"
#include "packed_tender.h"
#include "settings.h"
#include "tender_descriptors.h"
#include "xml_document.h"
#include "zip_container.h"

#include <QTemporaryDir>

#include <QDir>
#include <QFileInfo>

namespace ruvo::cli {
namespace {

// Implements `info` and `dump`, which first detect what kind of file they were given and then
// branch on it. `Dump` unpacks tender and bid files, then the project package inside, until it
// holds a table file or a project XML; rows then go through `Emit`, which prints either JSON or
// indented text. `Info` describes a file without listing its rows: helpers fill one `Report`,
// which builds JSON and text together, and only the requested form is printed at the end. Unusable
// input ends in a thrown `Error` or `UsageError`, so the helpers return only usable results.
struct SPrjEntry {
    QString guid, qdGuid, name, fileName;
};

// The single projects listed in a project file, read without touching any file.
QList<SPrjEntry> ListSingleProjects(const QString& xmlPath) {
    pugi::xml_document doc;
    QString why;
    // The parser's reason is put into the message. A well-formed file without an `sprjs` element
    // is no error and gives an empty list.
    if (!LoadXmlDocument(xmlPath, doc, &why))
        throw Error(QStringLiteral("文件“%1”不是有效的XML文件：%2").arg(xmlPath, why));
    QList<SPrjEntry> list;
    // Document order is kept, because the position in this list is the N of `--sprj`. The four
    // values must follow the field order of `SPrjEntry`; all are strings, so a swapped pair would
    // still compile. An absent attribute becomes an empty string.
    for (pugi::xml_node e : doc.document_element().child("sprjs").children("sprj"))
        list.push_back({Utf8(e.attribute("sprjguid").value()), Utf8(e.attribute("qdguid").value()),
                        Utf8(e.attribute("sprjname").value()), Utf8(e.attribute("sprjfilename").value())});
    return list;
}

FileKind RequireKnownFile(const QString& path) {
    const FileKind kind = DetectFileKind(path);
    if (kind == FileKind::Missing)
        throw Error(QStringLiteral("文件“%1”不存在").arg(path));
    // A file named as a table file is read as one, and refused with the table file's own reason.
    if (kind == FileKind::Unknown && QFileInfo(path).suffix().compare(QStringLiteral("dat"), Qt::CaseInsensitive) == 0)
        return FileKind::TableFile;
    if (kind == FileKind::Unknown)
        throw Error(QStringLiteral("无法识别文件“%1”的类型").arg(path));
    return kind;
}

// The table file's refusals name the file they refuse.
template <typename F> void NamingTheFile(const QString& path, F&& read) {
    try {
        read();
    } catch (const Error& e) {
        if (e.Message().contains(path))
            throw;
        throw Error(QStringLiteral("文件“%1”：%2").arg(path, e.Message()));
    }
}

// Turns a cell into text for the plain listing; an invalid variant, meaning no value, prints as
// nothing after the equals sign.
QString Display(const QVariant& v) {
    if (!v.isValid())
        return {};
    // The shortest form that reads back as the same double is used, so 0.1 prints as 0.1 and not
    // with a tail of rounding digits.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    return v.toString();
}

// Appends one line per row and calls itself for the two lists nested in a `TFBFXDataItem`. With
// indent 2, such a row starts at column 2, its nested headings at 4 and the nested rows at 6.
// Numbering starts at 1 again in each nested list.
void PrintRows(QString& out, const TDataList& list, int indent) {
    const QString pad(indent, QLatin1Char(' '));
    for (int i = 0; i < list.Count(); ++i) {
        const TDataItem* row = list.Items(i);
        QStringList cells;
        for (const FieldDef& f : row->Type().fields)
            cells << QStringLiteral("%1=%2").arg(f.Caption(), Display(row->Value(f)));
        // The cell text is inserted last: chained `arg` calls search text already inserted, so a
        // cell containing something like %3 would otherwise be taken for a placeholder.
        out += QStringLiteral("%1第%2行: %3\n").arg(pad).arg(i + 1).arg(cells.join(QStringLiteral("; ")));
        // The cast yields null for other row types, which ends the recursion there. Headings are
        // printed even when the nested list has 0 rows.
        if (const auto* boq = dynamic_cast<const TFBFXDataItem*>(row)) {
            out += QStringLiteral("%1  费用构成(ZMQF) %2 行\n").arg(pad).arg(boq->DEQFList().Count());
            PrintRows(out, boq->DEQFList(), indent + 4);
            out += QStringLiteral("%1  人材机含量(DEHL) %2 行\n").arg(pad).arg(boq->DEHLList().Count());
            PrintRows(out, boq->DEHLList(), indent + 4);
        }
    }
}

// One table ready for output. The list is borrowed from a database object, which must stay alive
// until `Emit` has returned.
struct NamedList {
    QString code, name;
    const TDataList* list;
};

// Prints the lists in the order given. JSON is one object with each table's code as key; text
// gives each table a heading with its row count. `extra` is used for JSON only, so text callers
// print any additions themselves.
void Emit(const QList<NamedList>& lists, bool json, const std::function<void(JsonWriter&)>& extra = {}) {
    if (json) {
        QByteArray out;
        JsonWriter w(out);
        w.BeginObject();
        for (const NamedList& l : lists) {
            w.Key(l.code);
            WriteListJson(w, *l.list);
        }
        // Runs while the outer object is still open, so the callback has to write complete key and
        // value pairs and leave everything it opened closed.
        if (extra)
            extra(w);
        w.EndObject();
        out += '\n';
        Out(out);
        return;
    }
    QString out;
    for (const NamedList& l : lists) {
        out += QStringLiteral("[%1 %2] %3 行\n").arg(l.code, l.name).arg(l.list->Count());
        PrintRows(out, *l.list, 2);
    }
    Out(out);
}

// Null means that no `--table` was given and stands for all tables; an unknown code throws
// instead, so the two cases cannot be confused. The code is upper-cased first, so `--table jbxx`
// is looked up as JBXX.
const TableDef* TableOption(const Args& a) {
    if (!a.options.contains(QStringLiteral("table")))
        return nullptr;
    const TableDef* t = TableByCode(a.Option(QStringLiteral("table")).toUpper());
    if (!t)
        throw UsageError{QStringLiteral("未知的表代码 %1").arg(a.Option(QStringLiteral("table")))};
    return t;
}

// Loads the whole table file even if one table is wanted, then picks what to print.
void DumpTableFile(const QString& path, const TableDef* only, bool json) {
    TRVDataBase db(path);
    db.LoadAll();
    QList<NamedList> lists;
    // Tables are matched by address, so `only` must point into the same collection that `Tables()`
    // returns. A null `only` lets every table through.
    for (const TableDef& t : Tables())
        if (!only || only == &t)
            lists.push_back({t.Code(), t.Name(), db.List(t.id)});
    Emit(lists, json);
}

// Declared ahead because `Dump` ends in it. `path` is the project XML, and `package` makes single
// project 0 the default in place of the project's own two tables.
int DumpProject(const QString& path, const Args& a, const TableDef* only, bool json, bool package);

// Tender and bid files are sealed with the archive password of the settings; --password is tried
// when that fails (it is the project password otherwise).
template <typename F> auto WithArchivePassword(const Args& a, F&& use) {
    const QString standard = LoadSwitches().ArchivePassword;
    try {
        return use(standard);
    } catch (const Error&) {
        if (!a.options.contains(QStringLiteral("password")) || a.Option(QStringLiteral("password")) == standard)
            throw;
        return use(a.Option(QStringLiteral("password")));
    }
}

void ExtractPackedFile(const QString& path, const QString& into, const Args& a) {
    WithArchivePassword(a, [&](const QString& password) {
        TZipReadOptions options;
        options.password = password;
        ExtractZipContainer(path, into, options);
        return true;
    });
}

QByteArray ReadPackedEntry(const QString& path, const QString& entry, const Args& a) {
    return WithArchivePassword(a, [&](const QString& password) { return ReadZipEntry(path, entry, password); });
}

// The ATemp.arr of a project package; empty when it has none.
QByteArray ProjectInfoOf(const QString& package) {
    for (const auto& e : ListZipContainer(package))
        if (e.name.compare(QStringLiteral("ATemp.arr"), Qt::CaseInsensitive) == 0)
            return ReadZipEntry(package, e.name);
    return {};
}

int Dump(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("table"), QStringLiteral("sprj"), QStringLiteral("password")},
                             {QStringLiteral("json")});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个文件")};
    const QString path = a.positional.front();
    const TableDef* only = TableOption(a);
    const bool json = a.Flag(QStringLiteral("json"));
    FileKind kind = RequireKnownFile(path);
    if (kind == FileKind::TableFile) {
        NamingTheFile(path, [&] { DumpTableFile(path, only, json); });
        return Ok;
    }
    // Packages are read from a private copy of their content; a package shows its single project 0.
    QTemporaryDir scratch;
    const TScratchGuard listed(scratch.path());
    QString target = path;
    bool package = false;
    if (kind == FileKind::TenderFile || kind == FileKind::BidFile) {
        const QString outer = scratch.filePath(QStringLiteral("file/"));
        ExtractPackedFile(path, outer, a);
        pugi::xml_document bus;
        LoadXmlDocument(outer + QStringLiteral("BusConf.xml"), bus);
        QString rd;
        for (pugi::xml_node f : bus.document_element().child("files").children("file"))
            if (QString::fromUtf8(f.attribute("type").value()).compare(QStringLiteral(".RD"), Qt::CaseInsensitive) == 0)
                rd = PlainFileName(Utf8(f.attribute("name").value()));
        if (rd.isEmpty() || !QFileInfo::exists(outer + rd))
            throw Error(QStringLiteral("文件“%1”中没有工程文件").arg(path));
        target = outer + rd;
        kind = FileKind::ProjectPackage;
    }
    if (kind == FileKind::ProjectPackage) {
        const QString work = scratch.filePath(QStringLiteral("work/"));
        ExtractZipContainer(target, work);
        QFile arr(work + QStringLiteral("ATemp.arr"));
        RequireProjectPassword(a, arr.open(QIODevice::ReadOnly) ? arr.read(1 << 20) : QByteArray(), path);
        target = work + QStringLiteral("ATemp.xml");
        package = true;
    } else if (kind != FileKind::ProjectXml) {
        throw Error(QStringLiteral("%1没有可显示的数据表").arg(FileKindName(kind)));
    }
    return DumpProject(target, a, only, json, package);
}

// Chooses between one single project's table file and the project XML itself. The choice comes
// before the check of `--table`, so that with `--sprj` any known table is accepted.
int DumpProject(const QString& path, const Args& a, const TableDef* only, bool json, bool package) {
    // The project file: its own two tables, or one single project's tables from the same folder.
    const QList<SPrjEntry> sprjs = ListSingleProjects(path);
    // A package without `--sprj` falls to index 0 here, while a bare project XML without it goes
    // on to its own tables below.
    if (a.options.contains(QStringLiteral("sprj")) || package) {
        const int n = a.IntOption(QStringLiteral("sprj"), 0);
        // Indexes start at 0: with 3 single projects, `--sprj 2` is the last one and `--sprj 3` is
        // refused.
        if (n >= sprjs.size())
            throw Error(QStringLiteral("工程中没有第 %1 个单项工程（共 %2 个）").arg(n).arg(sprjs.size()));
        // Only the last path component is kept, and the file is looked up beside the project XML.
        // Backslashes are turned first, since they separate folders only on Windows: data\A.dat
        // becomes A.dat on every platform.
        QString file = QFileInfo(QString(sprjs[n].fileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        // An entry that records no file name is looked up by its identifier, so guid X leads to
        // X.dat.
        if (file.isEmpty())
            file = sprjs[n].guid + QStringLiteral(".dat");
        const QString dat = QFileInfo(path).dir().filePath(file);
        // Detecting the kind covers two failures at once: a file that is not there and one that is
        // no table file.
        if (DetectFileKind(dat) != FileKind::TableFile)
            throw Error(QStringLiteral("单项工程“%1”的数据文件“%2”不存在或无法识别").arg(sprjs[n].name, dat));
        DumpTableFile(dat, only, json);
        return Ok;
    }
    // These are the only two tables the project XML supplies here, so any other valid code is
    // refused with a hint to use `--sprj`, not answered with empty output.
    if (only && only->id != TableId::JBXX && only->id != TableId::QTZYXM)
        throw Error(QStringLiteral("工程信息文件只含基本信息(JBXX)和其他专业项目(QTZYXM)；其他表请用 --sprj 指定单项工程"));
    TRVXmlDataBase db(path);
    db.LoadXml();
    QList<NamedList> lists;
    // The fixed order puts JBXX first. The two accessors return different list types, so one
    // branch is cast to `TDataList` to give the conditional a common pointer type.
    for (TableId id : {TableId::JBXX, TableId::QTZYXM})
        if (!only || only->id == id)
            lists.push_back({Table(id).Code(), Table(id).Name(), id == TableId::JBXX
                                                                     ? static_cast<const TDataList*>(&db.JBXX())
                                                                     : &db.QTZYXM()});
    if (json) {
        // The single projects are written into the same JSON object as the tables. With `--table`
        // they are left out, so that only the requested table appears.
        Emit(lists, true, [&](JsonWriter& w) {
            if (only)
                return;
            w.Key(QStringLiteral("单项工程"));
            w.BeginArray();
            for (const SPrjEntry& s : sprjs) {
                w.BeginObject();
                w.Key(QStringLiteral("sprjguid"));
                w.Value(s.guid);
                w.Key(QStringLiteral("qdguid"));
                w.Value(s.qdGuid);
                w.Key(QStringLiteral("sprjname"));
                w.Value(s.name);
                w.Key(QStringLiteral("sprjfilename"));
                w.Value(s.fileName);
                w.EndObject();
            }
            w.EndArray();
        });
    } else {
        Emit(lists, false);
        if (!only) {
            QString out = QStringLiteral("[单项工程] %1 个\n").arg(sprjs.size());
            // Numbered from 0, unlike the table rows, so the number shown can be given to `--sprj`
            // directly.
            for (qsizetype i = 0; i < sprjs.size(); ++i)
                out += QStringLiteral("  %1. %2  标识 %3  清单标识 %4  数据文件 %5\n")
                           .arg(i)
                           .arg(sprjs[i].name, sprjs[i].guid, sprjs[i].qdGuid, sprjs[i].fileName);
            Out(out);
        }
    }
    return Ok;
}

// Text and JSON of `info` side by side.
struct Report {
    // Has to stay declared before `w`: members are initialised in declaration order, and the
    // writer is constructed on this buffer.
    QByteArray json;
    JsonWriter w{json};
    QString text;
    // Adds one value to both forms at once, under `key` in JSON and under `label` in text, so the
    // two cannot drift apart. It needs an open JSON object.
    void Field(const QString& key, const QString& label, const QString& value) {
        w.Key(key);
        w.Value(value);
        text += QStringLiteral("%1: %2\n").arg(label, value);
    }
    // Keeps whole numbers as JSON numbers; passed as text they would come out as quoted strings.
    void Field(const QString& key, const QString& label, qint64 value) {
        w.Key(key);
        w.Value(value);
        text += QStringLiteral("%1: %2\n").arg(label).arg(value);
    }
};

// Opens the file twice: the header supplies versions, offsets and lengths, while the loaded
// database supplies the row counts, which are not taken from the directory.
void DescribeTableFile(Report& r, const QString& path) {
    TFileIO io(path);
    const TTableFileHeader h = io.ReadHeader();
    TRVDataBase db(path);
    db.LoadAll();
    r.Field(QStringLiteral("formatVersion"), QStringLiteral("格式版本"),
            QStringLiteral("%1.%2").arg(h.majorVersion).arg(h.minorVersion));
    r.Field(QStringLiteral("saveCounter"), QStringLiteral("保存次数"), qint64(h.saveCounter));
    r.w.Key(QStringLiteral("tables"));
    r.w.BeginArray();
    r.text += QStringLiteral("表: %1 个\n").arg(h.entries.size());
    for (const TDirEntry& e : h.entries) {
        const TableDef* t = TableByCode(std::string_view(e.name.constData(), e.name.size()));
        // A directory entry whose code is not known has no list to count. The -1 marks it, and it
        // becomes null in JSON and a dash in text, distinct from a known table with 0 rows.
        const int rows = t ? db.List(t->id)->Count() : -1;
        r.w.BeginObject();
        r.w.Key(QStringLiteral("code"));
        r.w.Value(QString::fromLatin1(e.name));
        r.w.Key(QStringLiteral("name"));
        r.w.Value(t ? t->Name() : QString());
        r.w.Key(QStringLiteral("version"));
        r.w.Value(qint64(e.version));
        r.w.Key(QStringLiteral("offset"));
        r.w.Value(qint64(e.offset));
        r.w.Key(QStringLiteral("length"));
        r.w.Value(qint64(e.length));
        r.w.Key(QStringLiteral("rows"));
        if (rows >= 0)
            r.w.Value(qint64(rows));
        else
            r.w.Null();
        r.w.EndObject();
        r.text += QStringLiteral("  %1 %2  格式版本 %3  行数 %4  位置 %5  长度 %6\n")
                      .arg(QString::fromLatin1(e.name), t ? t->Name() : QStringLiteral("(未知表)"))
                      .arg(e.version)
                      .arg(rows >= 0 ? QString::number(rows) : QStringLiteral("-"))
                      .arg(e.offset)
                      .arg(e.length);
    }
    r.w.EndArray();
}

// The root attributes, the row counts and the single projects of a project file's text.
void DescribeProjectXml(Report& r, const QByteArray& bytes) {
    pugi::xml_document doc;
    QString why;
    if (!ParseXmlDocument(bytes, doc, &why))
        throw Error(QStringLiteral("工程信息文件 ATemp.xml 不是有效的XML文件：%1").arg(why));
    const pugi::xml_node root = doc.document_element();
    r.w.Key(QStringLiteral("attributes"));
    r.w.BeginObject();
    // The root's attributes are passed on as found, names included, so the JSON keys inside this
    // object depend on the file.
    for (pugi::xml_attribute attr : root.attributes()) {
        r.w.Key(Utf8(attr.name()));
        r.w.Value(Utf8(attr.value()));
        r.text += QStringLiteral("%1: %2\n").arg(Utf8(attr.name()), Utf8(attr.value()));
    }
    r.w.EndObject();
    // Counts the direct child elements of a container below the root. The comparison adds 1 or 0,
    // so two elements and one text node give 2. A missing container gives 0, as a null pugixml
    // node has no children.
    auto count = [&](const char* container) {
        qint64 n = 0;
        for (pugi::xml_node e : root.child(container).children())
            n += e.type() == pugi::node_element;
        return n;
    };
    r.Field(QStringLiteral("JBXX"), QStringLiteral("基本信息"), count("jbxxs"));
    r.Field(QStringLiteral("QTZYXM"), QStringLiteral("其他专业项目"), count("qtzyxms"));
    r.w.Key(QStringLiteral("singleProjects"));
    r.w.BeginArray();
    r.text += QStringLiteral("单项工程:\n");
    for (pugi::xml_node e : root.child("sprjs").children("sprj")) {
        r.w.BeginObject();
        r.w.Key(QStringLiteral("name"));
        r.w.Value(Utf8(e.attribute("sprjname").value()));
        r.w.Key(QStringLiteral("sprjguid"));
        r.w.Value(Utf8(e.attribute("sprjguid").value()));
        r.w.Key(QStringLiteral("sprjfilename"));
        r.w.Value(Utf8(e.attribute("sprjfilename").value()));
        r.w.EndObject();
        r.text += QStringLiteral("  %1  %2\n").arg(Utf8(e.attribute("sprjname").value()),
                                                  Utf8(e.attribute("sprjfilename").value()));
    }
    r.w.EndArray();
}

// Lists an archive's content in the order given, inside the object the caller has open. Callers
// need no password for this, only for reading an entry.
void DescribeEntries(Report& r, const QList<TZipEntryInfo>& entries) {
    r.w.Key(QStringLiteral("entries"));
    r.w.BeginArray();
    r.text += QStringLiteral("内容:\n");
    for (const TZipEntryInfo& e : entries) {
        r.w.BeginObject();
        r.w.Key(QStringLiteral("name"));
        r.w.Value(e.name);
        r.w.Key(QStringLiteral("size"));
        r.w.Value(qint64(e.size));
        r.w.Key(QStringLiteral("encrypted"));
        r.w.Value(e.encrypted);
        r.w.EndObject();
        r.text += QStringLiteral("  %1  %2 字节%3\n").arg(e.name).arg(e.size).arg(e.encrypted ? QStringLiteral("  加密") : QString());
    }
    r.w.EndArray();
}

// BusConf.xml: what the descriptor of a tender or bid file says of it.
void DescribeBusConf(Report& r, const QByteArray& bytes) {
    pugi::xml_document doc;
    if (!ParseXmlDocument(bytes, doc))
        throw Error(QStringLiteral("BusConf.xml 不是有效的XML文件"));
    const pugi::xml_node root = doc.document_element();
    // The attribute name serves as both key and label. An attribute that is not there is still
    // reported, with an empty value, so these JSON keys are present for every descriptor.
    for (const char* a : {"prjname", "companyname", "prjid", "prjversion", "prjjjgf"})
        r.Field(Utf8(a), Utf8(a), Utf8(root.attribute(a).value()));
    r.w.Key(QStringLiteral("files"));
    r.w.BeginArray();
    for (pugi::xml_node f : root.child("files").children("file")) {
        r.w.BeginObject();
        for (const char* a : {"name", "type", "description"}) {
            r.w.Key(Utf8(a));
            r.w.Value(Utf8(f.attribute(a).value()));
        }
        r.w.EndObject();
        r.text += QStringLiteral("  文件 %1 (%2)\n").arg(Utf8(f.attribute("name").value()), Utf8(f.attribute("type").value()));
    }
    r.w.EndArray();
}

int Info(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("password")}, {QStringLiteral("json")});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个文件")};
    const QString path = a.positional.front();
    const FileKind kind = RequireKnownFile(path);
    const TSwitches switches = LoadSwitches();
    Report r;
    r.text = QStringLiteral("文件: %1\n类型: %2\n").arg(path, FileKindName(kind));
    r.w.BeginObject();
    r.w.Key(QStringLiteral("file"));
    r.w.Value(path);
    r.w.Key(QStringLiteral("kind"));
    r.w.Value(QString::fromLatin1(FileKindKey(kind)));
    switch (kind) {
    case FileKind::TableFile:
        NamingTheFile(path, [&] { DescribeTableFile(r, path); });
        break;
    case FileKind::ProjectXml: {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        DescribeProjectXml(r, f.read(64 << 20));
        break;
    }
    case FileKind::ProjectPackage: {
        // The kind is told to anyone; what the project holds only with its password.
        const bool open = RequireProjectPassword(a, ProjectInfoOf(path), path, true);
        DescribeEntries(r, ListZipContainer(path));
        r.w.Key(QStringLiteral("protected"));
        r.w.Value(!open);
        if (open)
            DescribeProjectXml(r, ReadZipEntry(path, QStringLiteral("ATemp.xml")));
        else
            r.text += QStringLiteral("工程内容受密码保护：--password 或 RUVO_PROJECT_PASSWORD\n");
        break;
    }
    case FileKind::TenderFile:
    case FileKind::BidFile:
        DescribeEntries(r, ListZipContainer(path));
        DescribeBusConf(r, ReadPackedEntry(path, QStringLiteral("BusConf.xml"), a));
        break;
    case FileKind::SettingsArchive: {
        DescribeEntries(r, ListZipContainer(path));
        const TIniFile ini = TIniFile::FromBytes(ReadZipEntry(
            path, QStringLiteral("setinfo.ini"), a.Option(QStringLiteral("password"), switches.SettingsArchivePassword)));
        const QString makside = ini.ReadString(QStringLiteral("setting"), QStringLiteral("makside"), QStringLiteral("2"));
        r.Field(QStringLiteral("role"), QStringLiteral("角色"),
                makside == u"1" ? QStringLiteral("tender") : QStringLiteral("bid"));
        r.Field(QStringLiteral("title"), QStringLiteral("标题"),
                ini.ReadString(QStringLiteral("setting"), QStringLiteral("Other_1"), QString()));
        r.Field(QStringLiteral("areaCode"), QStringLiteral("地区编码"),
                ini.ReadString(QStringLiteral("setting"), QStringLiteral("AreaCode"), QString()));
        break;
    }
    case FileKind::PackedTender: {
        const auto h = ReadPackedTenderHeader(path);
        if (!h)
            throw Error(QStringLiteral("文件“%1”的打包格式头不完整").arg(path));
        r.Field(QStringLiteral("formatVersion"), QStringLiteral("格式版本"), qint64(h->version));
        r.Field(QStringLiteral("bodyOffset"), QStringLiteral("内容位置"), qint64(h->body.offset));
        r.Field(QStringLiteral("bodyLength"), QStringLiteral("内容长度"), qint64(h->body.length));
        r.w.Key(QStringLiteral("crcValid"));
        r.w.Value(IsPackedTender(path));
        r.text += QStringLiteral("校验: %1\n").arg(IsPackedTender(path) ? QStringLiteral("正确") : QStringLiteral("错误"));
        break;
    }
    case FileKind::EdfTender: {
        TBaseZbFile edf;
        edf.Open(path);
        for (const char* token : {"DocumentIdentifier", "DocumentVersion", "DocumentAdditionalVersion"})
            r.Field(Utf8(token), Utf8(token), edf.Param(Utf8(token)));
        QTemporaryDir scratch;
        const TScratchGuard listed(scratch.path());
        const QString summary = scratch.filePath(QStringLiteral("项目信息.xml"));
        if (edf.ExtractStream(QStringLiteral("summary"), summary) == summary) {
            const TProjectSummary s = ReadProjectSummary(summary);
            r.Field(QStringLiteral("projectName"), QStringLiteral("项目名称"), s.projectName);
            r.Field(QStringLiteral("projectCode"), QStringLiteral("项目编码"), s.projectCode);
            r.Field(QStringLiteral("tenderer"), QStringLiteral("招标人"), s.tenderer);
        }
        break;
    }
    case FileKind::Missing:
    case FileKind::Unknown:
        break;
    }
    r.w.EndObject();
    r.json += '\n';
    if (a.Flag(QStringLiteral("json")))
        Out(r.json);
    else
        Out(r.text);
    return Ok;
}

} // namespace

// Each entry joins the command name, its usage text and its handler. The usage text is kept by
// hand and has to be changed together with the `ParseArgs` lists in `Info` and `Dump`.
void AddInspectCommands(QList<Command>& commands) {
    commands.push_back({"info", "info 文件 [--password 密码] [--json]", Info});
    commands.push_back({"dump", "dump 文件 [--table 表代码] [--sprj N] [--password 密码] [--json]", Dump});
}

} // namespace ruvo::cli
