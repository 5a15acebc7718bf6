/*
 * Moves the list of single projects between the XML project file and TSPrjData objects, each of
 * which owns the database of its own table file. Reading an entry therefore also opens its table
 * file and loads its tables. Entries are identified by their position in the list, and their files
 * are looked up in the host's working folder. Without any entry, LoadSingleProjects makes one
 * project from the older single data file.
 */
#include "folders.h"
#include "sprj_data.h"

#include "error.h"
#include "xml_document.h"

#include <QFile>
#include <QFileInfo>

namespace ruvo {
namespace {

pugi::xml_node SprjsOf(pugi::xml_document& doc) { return doc.document_element().child("sprjs"); }

} // namespace

// Settles the path before opening the database: a given path wins, otherwise the GUID names the
// file, so "G1" becomes "G1.dat" in the working folder. The folder text is joined without a
// separator and must end with one. All tables are loaded here, so construction can be slow and can
// throw.
TSPrjData::TSPrjData(ISPrjHost* host, bool bound, int index, const QString& filePath, const QString& name,
                     const QString& qdGuid, const QString& sprjGuid)
    : host_(host), bound_(bound), index_(index), sprjGuid_(sprjGuid), qdGuid_(qdGuid), name_(name),
      filePath_(filePath) {
    if (bound_ && name_.isEmpty() && host_)
        name_ = host_->ProjectDisplayName();
    if (filePath_.isEmpty() && !sprjGuid_.isEmpty() && host_) {
        const QString file = PlainFileName(sprjGuid_ + QStringLiteral(".dat"));
        if (!file.isEmpty())
            filePath_ = host_->WorkingFolder() + file;
    }
    db_ = std::make_unique<TRVDataBase>(filePath_);
    db_->LoadAll();
}

// An unreadable file gives an empty list, just as a file without entries does. The host is used
// without a null check, although the TSPrjData constructor accepts null.
TSPrjList ReadSingleProjects(const QString& xmlPath, ISPrjHost* host) {
    TXmlFileIO::CreateForPath(xmlPath);
    pugi::xml_document doc;
    TSPrjList list;
    if (!LoadXmlDocument(xmlPath, doc))
        return list;
    int i = 0;
    for (pugi::xml_node e : SprjsOf(doc).children("sprj")) {
        const QString file = PlainFileName(Utf8(e.attribute("sprjfilename").value()));
        // An entry without a usable file name passes an empty path, and the constructor then
        // derives the file from sprjguid.
        const QString path = file.isEmpty() ? QString() : host->WorkingFolder() + file;
        list.push_back(std::make_unique<TSPrjData>(host, true, i++, path, Utf8(e.attribute("sprjname").value()),
                                                   Utf8(e.attribute("qdguid").value()),
                                                   Utf8(e.attribute("sprjguid").value())));
    }
    return list;
}

// Builds the whole `sprjs` element anew in list order, which becomes the index at the next read.
// Attributes other than the four written here are not carried over from the old entries.
void WriteSingleProjects(const QString& xmlPath, const TSPrjList& projects) {
    TXmlFileIO::CreateForPath(xmlPath);
    pugi::xml_document doc;
    QString why;
    if (!LoadXmlDocument(xmlPath, doc, &why) || !doc.document_element())
        throw Error(QStringLiteral("工程文件“%1”无法读取，单项工程列表未能保存：%2")
                        .arg(QFileInfo(xmlPath).fileName(), why));
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node n = root.last_child(); n; n = n.previous_sibling()) {
        if (n.type() == pugi::node_element && SameNameIgnoringCase(n.name(), "sprjs")) {
            root.remove_child(n);
            break;
        }
    }
    pugi::xml_node list = root.append_child("sprjs");
    for (const auto& p : projects) {
        pugi::xml_node e = list.append_child("sprj");
        e.append_attribute("sprjguid") = p->SPrjGuid().toUtf8().constData();
        e.append_attribute("qdguid") = p->QDGuid().toUtf8().constData();
        e.append_attribute("sprjname") = p->Name().toUtf8().constData();
        // The folder is left out, so the entry still fits when the project is unpacked elsewhere;
        // reading joins the name to the working folder.
        e.append_attribute("sprjfilename") = QFileInfo(p->FilePath()).fileName().toUtf8().constData();
    }
    SaveXmlDocument(doc, xmlPath);
}

// Changes one attribute in place, in the file alone; a TSPrjData already loaded keeps its old
// value. A missing `sprjs` or an index out of range returns without saving or reporting.
void SetSingleProjectBoqId(const QString& xmlPath, int index, const QString& qdGuid) {
    pugi::xml_document doc;
    if (!LoadXmlDocument(xmlPath, doc))
        throw Error(QStringLiteral("工程文件“%1”无法读取").arg(QFileInfo(xmlPath).fileName()));
    pugi::xml_node list = SprjsOf(doc);
    if (!list)
        return;
    int i = 0;
    for (pugi::xml_node e : list.children()) {
        if (e.type() != pugi::node_element)
            continue;
        // Counts elements from 0 and passes over comments: with a comment followed by two entries,
        // index 1 is the second entry.
        if (i++ == index) {
            pugi::xml_attribute a = e.attribute("qdguid");
            if (!a)
                a = e.append_attribute("qdguid");
            a = qdGuid.toUtf8().constData();
            SaveXmlDocument(doc, xmlPath);
            return;
        }
    }
}

TSPrjList LoadSingleProjects(const QString& xmlPath, ISPrjHost* host) {
    TSPrjList list = ReadSingleProjects(xmlPath, host);
    if (!list.empty())
        return list;
    // A project written before single projects existed keeps its tables in "ATemp.dat".
    const QString id = GuidToString(NewGuid());
    const QString folder = host->WorkingFolder();
    const QString old = folder + QStringLiteral("ATemp.dat");
    const QString target = folder + id + QStringLiteral(".dat");
    // The copy must come before the TSPrjData below, whose database would otherwise create an
    // empty file at `target`. The old file stays in place.
    if (QFileInfo::exists(old) && !QFileInfo::exists(target) && !QFile::copy(old, target))
        throw Error(QStringLiteral("无法复制工程数据文件“%1”").arg(old));
    // The empty path makes the constructor build the name from `id`, which leads to the file just
    // copied. The entry is in memory only until WriteSingleProjects stores it; before that,
    // another load would make a new GUID and copy again.
    list.push_back(std::make_unique<TSPrjData>(host, true, 0, QString(), host->ProjectDisplayName(), QString(), id));
    return list;
}

// When the XML file gave no basic information, the rows come from the first single project, whose
// tables its constructor has already loaded. The XML file itself changes at the next save.
void MigrateBasicInfo(TRVXmlDataBase& xml, bool basicInfoRead, const TSPrjList& projects) {
    if (!basicInfoRead && !projects.empty())
        xml.JBXX().Assign(*projects.front()->DataBase().List(TableId::JBXX));
}

} // namespace ruvo
