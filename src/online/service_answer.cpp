#include "service_answer.h"

#include "gbk_codec.h"
#include "soap_message.h"

#include <pugixml.hpp>

namespace ruvo {
namespace {

QString Text(pugi::xml_node n, int width) {
    return CutToGbkWidth(QString::fromUtf8(n.child_value()).trimmed(), width);
}

bool Load(pugi::xml_document& doc, const QString& document, TAnswerError* error) {
    QString why;
    bool refused = false;
    if (LoadUntrustedXml(doc, document.toUtf8(), &why, &refused))
        return true;
    if (error)
        *error = {refused ? TAnswerError::Refused : TAnswerError::NotXml,
                  QStringLiteral("服务的结果不是有效的 XML 文档：") + why};
    return false;
}

std::nullopt_t Missing(TAnswerError* error, const char* element) {
    if (error)
        *error = {TAnswerError::Missing, QStringLiteral("服务的结果缺少元素 %1").arg(QString::fromLatin1(element))};
    return std::nullopt;
}

} // namespace

QString CutToGbkWidth(const QString& text, int bytes) {
    const QByteArray encoded = gbk::Encode(text);
    if (encoded.size() <= bytes)
        return text;
    return gbk::Decode(QByteArrayView(encoded).first(gbk::CutAtBoundary(encoded, bytes)));
}

std::optional<TServiceAnswer> ParseServiceAnswer(const QString& document, TAnswerContent content, TAnswerError* error) {
    pugi::xml_document doc;
    if (!Load(doc, document, error))
        return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node status = root.child("Status");
    if (!status)
        return Missing(error, "Status");
    TServiceAnswer a;
    a.Status = Text(status, kMessageBytes);
    a.Message = Text(root.child("Message"), kMessageBytes);
    // A refusal carries no records; only a success must have them.
    if (content == TAnswerContent::None || a.Status == u"0")
        return a;
    const pugi::xml_node records = root.child("Content");
    if (!records)
        return Missing(error, "Content");
    for (pugi::xml_node r : records.children()) {
        if (r.type() != pugi::node_element)
            continue;
        if (content == TAnswerContent::Aptitudes) {
            a.Aptitudes << Text(r.child("AptitudeName"), kOnlineTextBytes);
            continue;
        }
        TManager m;
        m.Name = Text(r.child("ProManagerName"), kOnlineTextBytes);
        m.IDNo = Text(r.child("IDNo"), kIdNoBytes);
        for (pugi::xml_node apt : r.child("ManagerAptitudes").children())
            if (apt.type() == pugi::node_element)
                m.Aptitudes << Text(apt.child("AptitudeName"), kOnlineTextBytes);
        a.Managers << m;
    }
    return a;
}

std::optional<bool> ParsePersonSignInfo(const QString& document, TAnswerError* error) {
    pugi::xml_document doc;
    if (!Load(doc, document, error))
        return std::nullopt;
    const pugi::xml_node manager = doc.document_element().child("Manager");
    if (!manager)
        return Missing(error, "Manager");
    const pugi::xml_node units = manager.child("Units");
    if (!units)
        return Missing(error, "Units");
    for (pugi::xml_node unit : units.children()) {
        const pugi::xml_node projects = unit.child("Projects");
        for (pugi::xml_node p : projects.children())
            if (p.type() == pugi::node_element)
                return true;
    }
    return false;
}

} // namespace ruvo
