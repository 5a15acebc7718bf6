/*
 * Keeps two tables as attribute rows inside one XML project file. LoadRows and SaveRows do the
 * work for both lists, steered by an attribute table and by whether rows carry a GUID. No document
 * stays open: each load or save parses the file again, and a save replaces its own container and
 * writes the whole tree back. The database class routes a list to its loader or saver by address
 * and keeps the base class without a file.
 */
#include "rv_xml_database.h"

#include "bus_conf.h"
#include "error.h"
#include "xml_document.h"

#include <QFileInfo>
#include <cctype>
#include <limits>
#include <optional>
#include <span>

namespace ruvo {
namespace {

// Pairs an XML attribute with the name of the field it fills. The same pairs drive LoadRows and
// SaveRows, so changing one changes what is read and what is written.
struct AttrField {
    const char* attribute;
    const char* field;
};

// Attribute order as the file carries it.
const AttrField kJbxxAttrs[] = {
    {"ordcode", "序号"}, {"sname", "项目名称"}, {"sunit", "单位"},        {"content", "内容"},
    {"remark", "备注"},  {"referencenum", "引用号"}, {"required", "必填项"},
};
const AttrField kQtzyxmAttrs[] = {{"sname", "名称"}, {"content", "内容"}, {"filename", "文件名"}};

// A whole decimal integer, or hexadecimal after "$" or "0x", within 32 bits.
std::optional<std::int32_t> ParseInteger(const char* text) {
    QByteArray s(text);
    int base = 10;
    bool negative = false;
    if (s.startsWith('-') || s.startsWith('+')) {
        negative = s.startsWith('-');
        s.remove(0, 1);
    }
    if (s.startsWith('$')) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith("0x") || s.startsWith("0X")) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return std::nullopt;
    // Checked by hand because toLongLong also accepts surrounding blanks, a sign or a second
    // prefix. "--5" arrives here as "-5" and is refused.
    for (char c : s)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
            return std::nullopt;
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    // The sign was cut off above, so v is not negative and negating it cannot overflow.
    const qlonglong value = negative ? -v : v;
    // Unsigned hexadecimal may use all 32 bits and wraps into the sign: "$FFFFFFFF" gives -1,
    // while decimal "4294967295" fails the range test below.
    if (base == 16 && !negative && value <= 0xFFFFFFFFLL)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

pugi::xml_node FindChild(pugi::xml_node root, const char* name) { return root.child(name); }

// Rows of `container`/`element` elements; a row whose flag lock (or GUID) does not convert is dropped.
template <typename List>
bool LoadRows(List& list, const QString& path, const char* container, std::span<const AttrField> attrs, bool withGuid) {
    pugi::xml_document doc;
    if (!LoadXmlDocument(path, doc))
        return false;
    const pugi::xml_node rows = FindChild(doc.document_element(), container);
    if (!rows)
        return false;
    // From here on false no longer means an untouched list: a container without a usable row
    // leaves the list empty.
    list.Clear();
    for (pugi::xml_node e : rows.children()) {
        if (e.type() != pugi::node_element)
            continue;
        // Added before it is checked, since the fields are looked up on the row itself. A refused
        // row is still the last one, which is why Delete takes Count() - 1.
        TDataItem* row = list.Items(list.Add());
        for (const AttrField& a : attrs)
            row->SetText(row->FieldNamed(a.field), Utf8(e.attribute(a.attribute).value()));
        // A missing attribute reads as empty text, which ParseInteger refuses, so a row without
        // flaglock is dropped as well.
        const auto lock = ParseInteger(e.attribute("flaglock").value());
        std::optional<TGuid> guid;
        if (withGuid)
            guid = GuidFromString(Utf8(e.attribute("uid").value()));
        if (!lock || (withGuid && !guid)) {
            list.Delete(list.Count() - 1);
            continue;
        }
        row->SetFlagLock(*lock);
        if (guid)
            row->SetGuid(*guid);
    }
    return list.Count() > 0;
}

// Replaces one container and keeps the other elements of the root. The file is loaded again just
// before the change, so what another list or the single-project list saved meanwhile is not lost.
// Throws Error when the file cannot be read, before anything is written.
template <typename List>
void SaveRows(const List& list, const QString& path, const char* container, const char* element,
              std::span<const AttrField> attrs, bool withGuid) {
    pugi::xml_document doc;
    QString why;
    if (!LoadXmlDocument(path, doc, &why) || !doc.document_element())
        throw Error(QStringLiteral("工程文件“%1”无法读取，数据未能保存：%2").arg(QFileInfo(path).fileName(), why));
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node n = root.last_child(); n; n = n.previous_sibling()) {
        if (n.type() == pugi::node_element && SameNameIgnoringCase(n.name(), container)) {
            // The loop has to end here: the removed node is gone, and stepping on from it would
            // use freed memory.
            root.remove_child(n);
            break;
        }
    }
    // The new container goes to the end of the root, wherever the old one stood; an empty list
    // still leaves an empty container.
    pugi::xml_node rows = root.append_child(container);
    for (int i = 0; i < list.Count(); ++i) {
        const TDataItem* row = list.Items(i);
        pugi::xml_node e = rows.append_child(element);
        // pugixml copies the value, so the temporary UTF-8 bytes need to last no longer than this
        // statement.
        for (const AttrField& a : attrs)
            e.append_attribute(a.attribute) = row->Text(row->FieldNamed(a.field)).toUtf8().constData();
        e.append_attribute("flaglock") = row->FlagLock();
        if (withGuid)
            e.append_attribute("uid") = GuidToString(row->Guid()).toUtf8().constData();
    }
    SaveXmlDocument(doc, path);
}

} // namespace

// The returned object holds the path and no open handle, so a caller that just needs the file to
// exist may drop it.
std::unique_ptr<TXmlFileIO> TXmlFileIO::CreateForPath(const QString& path) {
    if (!QFileInfo::exists(path))
        WriteBusConfSl(path);
    return std::make_unique<TXmlFileIO>(path);
}

bool TJBXXXmlDataList::LoadFromXml(const QString& path) { return LoadRows(*this, path, "jbxxs", kJbxxAttrs, true); }

void TJBXXXmlDataList::SaveToXml(const QString& path) const {
    SaveRows(*this, path, "jbxxs", "jbxx", kJbxxAttrs, true);
}

// No uid is read or written for these rows: flaglock alone decides whether a row is kept, and a
// row's GUID does not survive a save and reload.
bool TQTZYXMXmlDataList::LoadFromXml(const QString& path) {
    return LoadRows(*this, path, "qtzyxms", kQtzyxmAttrs, false);
}

void TQTZYXMXmlDataList::SaveToXml(const QString& path) const {
    SaveRows(*this, path, "qtzyxms", "qtzyxm", kQtzyxmAttrs, false);
}

// The base class is default-constructed, so the inherited List() gives null and LoadAll() does
// nothing here; LoadXml fills both lists.
TRVXmlDataBase::TRVXmlDataBase(const QString& path) : file_(TXmlFileIO::CreateForPath(path)) {}

void TRVXmlDataBase::LoadList(TDataList* list) {
    if (list == &jbxx_)
        jbxx_.LoadFromXml(file_->FileName());
    else if (list == &qtzyxm_)
        qtzyxm_.LoadFromXml(file_->FileName());
}

// The file is rewritten twice, the second save starting from the result of the first. If the
// second throws, the first table is already stored.
void TRVXmlDataBase::SaveAll(const ProgressCallback& progress) {
    if (progress)
        progress(1, 23, QStringLiteral("正在保存基本信息数据..."));
    jbxx_.SaveToXml(file_->FileName());
    if (progress)
        progress(1, 23, QStringLiteral("正在保存其他专业项目数据..."));
    qtzyxm_.SaveToXml(file_->FileName());
}

void TRVXmlDataBase::SaveList(TDataList* list) {
    if (list == &jbxx_)
        jbxx_.SaveToXml(file_->FileName());
    else if (list == &qtzyxm_)
        qtzyxm_.SaveToXml(file_->FileName());
}

bool TRVXmlDataBase::LoadXml() {
    const bool read = jbxx_.LoadFromXml(file_->FileName());
    // Read whatever the first call gave, so a false result can still come with QTZYXM filled.
    qtzyxm_.LoadFromXml(file_->FileName());
    return read;
}

} // namespace ruvo
