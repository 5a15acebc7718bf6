#pragma once
// SOAP 1.1 messages of the online services: the request envelope, the answer envelope (result or
// fault), and the endpoint a WSDL names for a service and port. Answers come from the network and are
// read as untrusted: no document type definitions, no entities beyond XML's own.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace pugi {
class xml_document;
}

namespace ruvo {

// One document-style operation: its element in `ns`, the SOAPAction header (empty: none) and the
// names of its parameters and of its result element.
struct TSoapOperation {
    QString ns;
    QString name;
    QString soapAction;
    QString resultElement;
};

using TSoapParams = QList<QPair<QString, QString>>;

QByteArray BuildSoapEnvelope(const TSoapOperation& op, const TSoapParams& params);

// How reading an answer went; `text` is the result on success, else the reason in the user's language.
struct TSoapAnswer {
    enum Kind { Result, Fault, NotXml, Refused, Missing };
    Kind kind = Result;
    QString text;
};

// Reads an answer envelope (any HTTP status: ASP.NET answers faults with 500).
TSoapAnswer ParseSoapAnswer(QByteArrayView body, const TSoapOperation& op);

// Loads an untrusted XML document; false with the reason in `error` when it is not well formed or
// declares a document type (then `refused` is set).
bool LoadUntrustedXml(pugi::xml_document& doc, QByteArrayView bytes, QString* error, bool* refused = nullptr);

// The soap:address location of `port` of `service` in a WSDL 1.1 document; nothing with the reason.
std::optional<QString> FindSoapAddress(QByteArrayView wsdl, const QString& service, const QString& port,
                                       QString* error);

} // namespace ruvo
