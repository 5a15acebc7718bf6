// info and dump: what a file is, and every row it holds.

#include "cli.h"
#include "error.h"
#include "file_kind.h"
#include "json_dump.h"
#include "rv_xml_database.h"
#include "xml_document.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo::cli {
namespace {

struct SPrjEntry {
    QString guid, qdGuid, name, fileName;
};

// The single projects listed in a project file, read without touching any file.
QList<SPrjEntry> ListSingleProjects(const QString& xmlPath) {
    pugi::xml_document doc;
    QString why;
    if (!LoadXmlDocument(xmlPath, doc, &why))
        throw Error(QStringLiteral("文件“%1”不是有效的XML文件：%2").arg(xmlPath, why));
    QList<SPrjEntry> list;
    for (pugi::xml_node e : doc.document_element().child("sprjs").children("sprj"))
        list.push_back({Utf8(e.attribute("sprjguid").value()), Utf8(e.attribute("qdguid").value()),
                        Utf8(e.attribute("sprjname").value()), Utf8(e.attribute("sprjfilename").value())});
    return list;
}

FileKind RequireKnownFile(const QString& path) {
    const FileKind kind = DetectFileKind(path);
    if (kind == FileKind::Missing)
        throw Error(QStringLiteral("文件“%1”不存在").arg(path));
    if (kind == FileKind::Unknown)
        throw Error(QStringLiteral("无法识别文件“%1”的类型").arg(path));
    return kind;
}

QString Display(const QVariant& v) {
    if (!v.isValid())
        return {};
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    return v.toString();
}

void PrintRows(QString& out, const TDataList& list, int indent) {
    const QString pad(indent, QLatin1Char(' '));
    for (int i = 0; i < list.Count(); ++i) {
        const TDataItem* row = list.Items(i);
        QStringList cells;
        for (const FieldDef& f : row->Type().fields)
            cells << QStringLiteral("%1=%2").arg(f.Caption(), Display(row->Value(f)));
        out += QStringLiteral("%1第%2行: %3\n").arg(pad).arg(i + 1).arg(cells.join(QStringLiteral("; ")));
        if (const auto* boq = dynamic_cast<const TFBFXDataItem*>(row)) {
            out += QStringLiteral("%1  费用构成(ZMQF) %2 行\n").arg(pad).arg(boq->DEQFList().Count());
            PrintRows(out, boq->DEQFList(), indent + 4);
            out += QStringLiteral("%1  人材机含量(DEHL) %2 行\n").arg(pad).arg(boq->DEHLList().Count());
            PrintRows(out, boq->DEHLList(), indent + 4);
        }
    }
}

struct NamedList {
    QString code, name;
    const TDataList* list;
};

void Emit(const QList<NamedList>& lists, bool json, const std::function<void(JsonWriter&)>& extra = {}) {
    if (json) {
        QByteArray out;
        JsonWriter w(out);
        w.BeginObject();
        for (const NamedList& l : lists) {
            w.Key(l.code);
            WriteListJson(w, *l.list);
        }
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

const TableDef* TableOption(const Args& a) {
    if (!a.options.contains(QStringLiteral("table")))
        return nullptr;
    const TableDef* t = TableByCode(a.Option(QStringLiteral("table")).toUpper());
    if (!t)
        throw UsageError{QStringLiteral("未知的表代码 %1").arg(a.Option(QStringLiteral("table")))};
    return t;
}

void DumpTableFile(const QString& path, const TableDef* only, bool json) {
    TRVDataBase db(path);
    db.LoadAll();
    QList<NamedList> lists;
    for (const TableDef& t : Tables())
        if (!only || only == &t)
            lists.push_back({t.Code(), t.Name(), db.List(t.id)});
    Emit(lists, json);
}

int Dump(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("table"), QStringLiteral("sprj")}, {QStringLiteral("json")});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个文件")};
    const QString path = a.positional.front();
    const TableDef* only = TableOption(a);
    const bool json = a.Flag(QStringLiteral("json"));
    const FileKind kind = RequireKnownFile(path);
    if (kind == FileKind::TableFile) {
        DumpTableFile(path, only, json);
        return Ok;
    }
    // The project file: its own two tables, or one single project's tables from the same folder.
    const QList<SPrjEntry> sprjs = ListSingleProjects(path);
    if (a.options.contains(QStringLiteral("sprj"))) {
        const int n = a.IntOption(QStringLiteral("sprj"), 0);
        if (n >= sprjs.size())
            throw Error(QStringLiteral("工程中没有第 %1 个单项工程（共 %2 个）").arg(n).arg(sprjs.size()));
        QString file = QFileInfo(QString(sprjs[n].fileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        if (file.isEmpty())
            file = sprjs[n].guid + QStringLiteral(".dat");
        const QString dat = QFileInfo(path).dir().filePath(file);
        if (DetectFileKind(dat) != FileKind::TableFile)
            throw Error(QStringLiteral("单项工程“%1”的数据文件“%2”不存在或无法识别").arg(sprjs[n].name, dat));
        DumpTableFile(dat, only, json);
        return Ok;
    }
    if (only && only->id != TableId::JBXX && only->id != TableId::QTZYXM)
        throw Error(QStringLiteral("工程信息文件只含基本信息(JBXX)和其他专业项目(QTZYXM)；其他表请用 --sprj 指定单项工程"));
    TRVXmlDataBase db(path);
    db.LoadXml();
    QList<NamedList> lists;
    for (TableId id : {TableId::JBXX, TableId::QTZYXM})
        if (!only || only->id == id)
            lists.push_back({Table(id).Code(), Table(id).Name(), id == TableId::JBXX
                                                                     ? static_cast<const TDataList*>(&db.JBXX())
                                                                     : &db.QTZYXM()});
    if (json) {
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
            for (qsizetype i = 0; i < sprjs.size(); ++i)
                out += QStringLiteral("  %1. %2  标识 %3  清单标识 %4  数据文件 %5\n")
                           .arg(i)
                           .arg(sprjs[i].name, sprjs[i].guid, sprjs[i].qdGuid, sprjs[i].fileName);
            Out(out);
        }
    }
    return Ok;
}

int Info(const QStringList& argv) {
    const Args a = ParseArgs(argv, {}, {QStringLiteral("json")});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个文件")};
    const QString path = a.positional.front();
    const bool json = a.Flag(QStringLiteral("json"));
    const FileKind kind = RequireKnownFile(path);
    QByteArray out;
    JsonWriter w(out);
    QString text = QStringLiteral("文件: %1\n类型: %2\n").arg(path, FileKindName(kind));
    w.BeginObject();
    w.Key(QStringLiteral("file"));
    w.Value(path);
    if (kind == FileKind::TableFile) {
        TFileIO io(path);
        const TTableFileHeader h = io.ReadHeader();
        TRVDataBase db(path);
        db.LoadAll();
        w.Key(QStringLiteral("kind"));
        w.Value(QStringLiteral("table-file"));
        w.Key(QStringLiteral("formatVersion"));
        w.Value(QStringLiteral("%1.%2").arg(h.majorVersion).arg(h.minorVersion));
        w.Key(QStringLiteral("saveCounter"));
        w.Value(qint64(h.saveCounter));
        w.Key(QStringLiteral("tables"));
        w.BeginArray();
        text += QStringLiteral("格式版本: %1.%2\n保存次数: %3\n表: %4 个\n")
                    .arg(h.majorVersion)
                    .arg(h.minorVersion)
                    .arg(h.saveCounter)
                    .arg(h.entries.size());
        for (const TDirEntry& e : h.entries) {
            const TableDef* t = TableByCode(std::string_view(e.name.constData(), e.name.size()));
            const int rows = t ? db.List(t->id)->Count() : -1;
            w.BeginObject();
            w.Key(QStringLiteral("code"));
            w.Value(QString::fromLatin1(e.name));
            w.Key(QStringLiteral("name"));
            w.Value(t ? t->Name() : QString());
            w.Key(QStringLiteral("version"));
            w.Value(qint64(e.version));
            w.Key(QStringLiteral("offset"));
            w.Value(qint64(e.offset));
            w.Key(QStringLiteral("length"));
            w.Value(qint64(e.length));
            w.Key(QStringLiteral("rows"));
            if (rows >= 0)
                w.Value(qint64(rows));
            else
                w.Null();
            w.EndObject();
            text += QStringLiteral("  %1 %2  格式版本 %3  行数 %4  位置 %5  长度 %6\n")
                        .arg(QString::fromLatin1(e.name), t ? t->Name() : QStringLiteral("(未知表)"))
                        .arg(e.version)
                        .arg(rows >= 0 ? QString::number(rows) : QStringLiteral("-"))
                        .arg(e.offset)
                        .arg(e.length);
        }
        w.EndArray();
    } else {
        pugi::xml_document doc;
        LoadXmlDocument(path, doc);
        const pugi::xml_node root = doc.document_element();
        TRVXmlDataBase db(path);
        db.LoadXml();
        const QList<SPrjEntry> sprjs = ListSingleProjects(path);
        w.Key(QStringLiteral("kind"));
        w.Value(QStringLiteral("project-xml"));
        w.Key(QStringLiteral("attributes"));
        w.BeginObject();
        for (pugi::xml_attribute attr : root.attributes()) {
            w.Key(Utf8(attr.name()));
            w.Value(Utf8(attr.value()));
            text += QStringLiteral("%1: %2\n").arg(Utf8(attr.name()), Utf8(attr.value()));
        }
        w.EndObject();
        w.Key(QStringLiteral("JBXX"));
        w.Value(qint64(db.JBXX().Count()));
        w.Key(QStringLiteral("QTZYXM"));
        w.Value(qint64(db.QTZYXM().Count()));
        w.Key(QStringLiteral("singleProjects"));
        w.BeginArray();
        text += QStringLiteral("基本信息: %1 行\n其他专业项目: %2 行\n单项工程: %3 个\n")
                    .arg(db.JBXX().Count())
                    .arg(db.QTZYXM().Count())
                    .arg(sprjs.size());
        for (const SPrjEntry& s : sprjs) {
            w.BeginObject();
            w.Key(QStringLiteral("name"));
            w.Value(s.name);
            w.Key(QStringLiteral("sprjguid"));
            w.Value(s.guid);
            w.Key(QStringLiteral("sprjfilename"));
            w.Value(s.fileName);
            w.EndObject();
            text += QStringLiteral("  %1  %2\n").arg(s.name, s.fileName);
        }
        w.EndArray();
    }
    w.EndObject();
    out += '\n';
    if (json)
        Out(out);
    else
        Out(text);
    return Ok;
}

} // namespace

void AddInspectCommands(QList<Command>& commands) {
    commands.push_back({"info", "info 文件 [--json]", Info});
    commands.push_back({"dump", "dump 文件 [--table 表代码] [--sprj N] [--json]", Dump});
}

} // namespace ruvo::cli
