#include "soap_message.h"

#include <pugixml.hpp>

#include <cstring>
#include <string_view>

namespace ruvo {
namespace {

constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kWsdlNs = "http://schemas.xmlsoap.org/wsdl/";
constexpr const char* kWsdlSoapNs = "http://schemas.xmlsoap.org/wsdl/soap/";
// Texts taken from an answer into a message are kept short: a message box is no place for a page.
constexpr qsizetype kMaxReasonChars = 300;

QString Short(QString s) {
    s = s.simplified();
    if (s.size() > kMaxReasonChars)
        s = s.left(kMaxReasonChars) + QStringLiteral("…");
    return s;
}

std::string_view LocalName(const char* name) {
    std::string_view n(name);
    const auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The namespace URI an element's prefix stands for, looked up through its ancestors.
std::string_view NamespaceOf(pugi::xml_node node) {
    std::string_view name(node.name());
    const auto colon = name.find(':');
    std::string attr =
        colon == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(name.substr(0, colon));
    for (pugi::xml_node n = node; n; n = n.parent())
        if (pugi::xml_attribute a = n.attribute(attr.c_str()))
            return a.value();
    return {};
}

bool Is(pugi::xml_node node, const char* ns, std::string_view local) {
    return node.type() == pugi::node_element && LocalName(node.name()) == local && NamespaceOf(node) == ns;
}

pugi::xml_node Child(pugi::xml_node parent, const char* ns, std::string_view local) {
    for (pugi::xml_node c : parent.children())
        if (Is(c, ns, local))
            return c;
    return {};
}

// A child by local name whatever its namespace (fault details are unqualified, result elements
// qualified or not depending on the server).
pugi::xml_node ChildNamed(pugi::xml_node parent, std::string_view local) {
    for (pugi::xml_node c : parent.children())
        if (c.type() == pugi::node_element && LocalName(c.name()) == local)
            return c;
    return {};
}

QString Text(pugi::xml_node n) {
    return QString::fromUtf8(n.child_value());
}

// All text below an element (a result may come as several text and CDATA nodes).
QString DeepText(pugi::xml_node n) {
    QByteArray out;
    for (pugi::xml_node c : n.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
    return QString::fromUtf8(out);
}

} // namespace

QByteArray BuildSoapEnvelope(const TSoapOperation& op, const TSoapParams& params) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node env = doc.append_child("soap:Envelope");
    env.append_attribute("xmlns:soap") = kEnvelopeNs;
    env.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    env.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    pugi::xml_node call = env.append_child("soap:Body").append_child(op.name.toUtf8().constData());
    call.append_attribute("xmlns") = op.ns.toUtf8().constData();
    for (const auto& [name, value] : params)
        call.append_child(name.toUtf8().constData()).text().set(value.toUtf8().constData());
    struct Writer : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override {
            bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } w;
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.bytes;
}

bool LoadUntrustedXml(pugi::xml_document& doc, QByteArrayView bytes, QString* error, bool* refused) {
    if (refused)
        *refused = false;
    // parse_doctype keeps a DOCTYPE as a node so that it can be refused; pugixml never reads external
    // entities, and without a DTD only XML's five entities exist.
    const unsigned options = (pugi::parse_default | pugi::parse_doctype) & ~pugi::parse_wconv_attribute;
    const pugi::xml_parse_result r =
        doc.load_buffer(bytes.data(), static_cast<size_t>(bytes.size()), options, pugi::encoding_auto);
    if (!r) {
        if (error)
            *error = QStringLiteral("%1（第 %2 字节处）").arg(QString::fromUtf8(r.description())).arg(r.offset);
        return false;
    }
    for (pugi::xml_node n : doc.children())
        if (n.type() == pugi::node_doctype) {
            if (error)
                *error = QStringLiteral("文档含有文档类型定义（DTD），不予处理");
            if (refused)
                *refused = true;
            return false;
        }
    if (!doc.document_element()) {
        if (error)
            *error = QStringLiteral("文档没有根元素");
        return false;
    }
    return true;
}

TSoapAnswer ParseSoapAnswer(QByteArrayView body, const TSoapOperation& op) {
    pugi::xml_document doc;
    QString why;
    bool refused = false;
    if (!LoadUntrustedXml(doc, body, &why, &refused))
        return {refused ? TSoapAnswer::Refused : TSoapAnswer::NotXml, why};
    const pugi::xml_node env = doc.document_element();
    if (!Is(env, kEnvelopeNs, "Envelope"))
        return {TSoapAnswer::NotXml,
                QStringLiteral("回答不是 SOAP 1.1 信封（根元素为 %1）").arg(Short(QString::fromUtf8(env.name())))};
    const pugi::xml_node soapBody = Child(env, kEnvelopeNs, "Body");
    if (!soapBody)
        return {TSoapAnswer::Missing, QStringLiteral("回答缺少元素 Body")};
    if (const pugi::xml_node fault = Child(soapBody, kEnvelopeNs, "Fault")) {
        QString text = Short(Text(ChildNamed(fault, "faultstring")));
        if (text.isEmpty())
            text = Short(Text(ChildNamed(fault, "faultcode")));
        return {TSoapAnswer::Fault, text.isEmpty() ? QStringLiteral("服务器报告了一个没有说明的错误") : text};
    }
    const pugi::xml_node response = ChildNamed(soapBody, QString(op.name + QStringLiteral("Response")).toStdString());
    if (!response)
        return {TSoapAnswer::Missing, QStringLiteral("回答缺少元素 %1Response").arg(op.name)};
    const pugi::xml_node result = ChildNamed(response, op.resultElement.toStdString());
    if (!result)
        return {TSoapAnswer::Missing, QStringLiteral("回答缺少元素 %1").arg(op.resultElement)};
    return {TSoapAnswer::Result, DeepText(result)};
}

std::optional<QString> FindSoapAddress(QByteArrayView wsdl, const QString& service, const QString& port,
                                       QString* error) {
    pugi::xml_document doc;
    QString why;
    if (!LoadUntrustedXml(doc, wsdl, &why)) {
        if (error)
            *error = QStringLiteral("服务说明（WSDL）不是有效的 XML 文档：") + why;
        return std::nullopt;
    }
    const pugi::xml_node defs = doc.document_element();
    if (!Is(defs, kWsdlNs, "definitions")) {
        if (error)
            *error = QStringLiteral("服务说明不是 WSDL 文档");
        return std::nullopt;
    }
    const std::string serviceName = service.toStdString();
    const std::string portName = port.toStdString();
    for (pugi::xml_node s : defs.children()) {
        if (!Is(s, kWsdlNs, "service") || s.attribute("name").value() != serviceName)
            continue;
        for (pugi::xml_node p : s.children()) {
            if (!Is(p, kWsdlNs, "port") || p.attribute("name").value() != portName)
                continue;
            const pugi::xml_node address = Child(p, kWsdlSoapNs, "address");
            const QString location = QString::fromUtf8(address.attribute("location").value()).trimmed();
            if (location.isEmpty()) {
                if (error)
                    *error = QStringLiteral("服务说明中端口 %1 没有 SOAP 1.1 地址").arg(port);
                return std::nullopt;
            }
            return location;
        }
    }
    if (error)
        *error = QStringLiteral("服务说明中没有服务 %1 的端口 %2").arg(service, port);
    return std::nullopt;
}

} // namespace ruvo
