/*
 * Reads two small XML descriptors into plain structs and writes one of them back. Both readers
 * load the document through LoadRoot, find elements by the value of a marker field, and take every
 * value through Field. A file that cannot be loaded or has no root raises Error, while a missing
 * section or item just leaves its field empty. The writer has to produce the nesting and tokens
 * that ReadTenderConfiguration looks for.
 */
#include "folders.h"
#include "tender_descriptors.h"

#include "error.h"
#include "xml_document.h"

#include <QSet>
#include <sstream>

namespace ruvo {

namespace {

// A field of an element: its attribute, or else the text of a child element of that name, since
// tendering platforms write these small files either way.
QString Field(const pugi::xml_node& node, const char* name) {
    // An attribute wins even when it is empty; the child element is then not consulted. A field
    // found in neither form reads as an empty string.
    if (const pugi::xml_attribute a = node.attribute(name))
        return Utf8(a.value());
    if (const pugi::xml_node child = node.child(name))
        return Utf8(child.child_value());
    return {};
}

// A null pugixml node has no children, so a missing section passes through here as another null
// node and ends as empty fields, without checks at the callers.
pugi::xml_node FirstWithField(const pugi::xml_node& parent, const char* name, const QString& value) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && Field(n, name) == value)
            return n;
    return {};
}

pugi::xml_node FirstElement(const pugi::xml_node& parent) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            return n;
    return {};
}

// The returned node points into doc, so the caller has to keep doc alive while it reads.
pugi::xml_node LoadRoot(const QString& path, pugi::xml_document& doc) {
    QString why;
    if (!LoadXmlDocument(path, doc, &why))
        throw Error(QStringLiteral("读取“%1”失败：%2").arg(path, why));
    const pugi::xml_node root = doc.document_element();
    if (!root)
        throw Error(QStringLiteral("“%1”没有根元素").arg(path));
    return root;
}

} // namespace

TTenderConfiguration ReadTenderConfiguration(const QString& path) {
    pugi::xml_document doc;
    const pugi::xml_node root = LoadRoot(path, doc);
    TTenderConfiguration c;
    c.versionText = Field(root, "version") + u'.' + Field(root, "addversion");
    c.identifier = Field(root, "prjguid");
    const pugi::xml_node summary = FirstWithField(root.child("Summarys"), "Token", QStringLiteral("zb"));
    // The item container is taken by position, whatever its element name.
    const pugi::xml_node items = FirstElement(summary);
    QSet<QString> seen; // the first item of a token counts
    for (pugi::xml_node item = items.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element)
            continue;
        const QString token = Field(item, "Token");
        QString* target = token == u"ZB_Prj_Zbr"           ? &c.tenderer
                          : token == u"ZB_Prj_ProjectName" ? &c.projectName
                          : token == u"ZB_Prj_ProjectCode" ? &c.projectCode
                                                           : nullptr;
        // The token is remembered, rather than the target tested for emptiness, so an empty first
        // Value still shuts out a later item.
        if (target && !seen.contains(token)) {
            *target = Field(item, "Value");
            seen.insert(token);
        }
    }
    const pugi::xml_node package =
        FirstWithField(root.child("Attachments"), "Token", QStringLiteral("招标工程量清单RD"));
    if (package)
        c.packageName = PlainFileName(Field(package, "Value"));
    return c;
}

TProjectSummary ReadProjectSummary(const QString& path) {
    pugi::xml_document doc;
    const pugi::xml_node root = LoadRoot(path, doc);
    TProjectSummary s;
    // Searches only the direct children of the root; an absent code gives an empty field, not an
    // error.
    const auto content = [&](const char* code) {
        return Field(FirstWithField(root, "MarkCode", Utf8(code)), "Content");
    };
    s.projectName = content("Prj_ProjectName");
    s.projectCode = content("Prj_TendereeNo");
    s.tenderer = content("Prj_BuildCompany");
    return s;
}

QByteArray MakeTenderConfiguration(const TTenderConfiguration& c) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("Configuration");
    // "2.1.5" becomes version 2 and addversion 1.5, which the reader joins back to the same text.
    const qsizetype dot = c.versionText.indexOf(u'.');
    root.append_attribute("version") = (dot < 0 ? c.versionText : c.versionText.left(dot)).toUtf8().constData();
    root.append_attribute("addversion") = (dot < 0 ? QString() : c.versionText.mid(dot + 1)).toUtf8().constData();
    // pugixml copies the string on assignment, so the temporary UTF-8 buffer may end with the
    // statement.
    root.append_attribute("prjguid") = c.identifier.toUtf8().constData();
    pugi::xml_node summary = root.append_child("Summarys").append_child("Summary");
    summary.append_attribute("Token") = "zb";
    pugi::xml_node items = summary.append_child("Items");
    const auto item = [](pugi::xml_node parent, const char* token, const QString& value) {
        pugi::xml_node n = parent.append_child("Item");
        n.append_attribute("Token") = token;
        n.append_attribute("Value") = value.toUtf8().constData();
    };
    item(items, "ZB_Prj_Zbr", c.tenderer);
    item(items, "ZB_Prj_ProjectName", c.projectName);
    item(items, "ZB_Prj_ProjectCode", c.projectCode);
    pugi::xml_node attachments = root.append_child("Attachments");
    // Without a package no item is written, and the reader then leaves packageName empty.
    if (!c.packageName.isEmpty())
        item(attachments, "招标工程量清单RD", c.packageName);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace ruvo
