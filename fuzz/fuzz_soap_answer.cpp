// The readers of the online services' answers on arbitrary bytes: the SOAP envelope, the WSDL, and the
// result documents found in it. Whatever they return must hold to the field widths.

#include "gbk_codec.h"
#include "service_answer.h"
#include "soap_message.h"

#include <QByteArray>
#include <cstdlib>

using namespace ruvo;

namespace {

void Within(const QString& text, int bytes) {
    if (gbk::Encode(text).size() > bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TSoapOperation op{QStringLiteral("http://tempuri.org/"),
                            QStringLiteral("GetEnterAptitudeList"),
                            {},
                            QStringLiteral("GetEnterAptitudeListResult")};
    QString why;
    (void)FindSoapAddress(bytes, QStringLiteral("EnterpriseInfoService"), QStringLiteral("EnterpriseInfoServiceSoap"),
                          &why);

    // The envelope's result (or the bytes themselves, as if they were one) read as every kind of answer.
    const TSoapAnswer soap = ParseSoapAnswer(bytes, op);
    const QString document = soap.kind == TSoapAnswer::Result ? soap.text : QString::fromUtf8(bytes);
    TAnswerError error;
    for (TAnswerContent content : {TAnswerContent::None, TAnswerContent::Aptitudes, TAnswerContent::Managers}) {
        const std::optional<TServiceAnswer> a = ParseServiceAnswer(document, content, &error);
        if (!a) {
            if (error.text.isEmpty())
                std::abort();
            continue;
        }
        Within(a->Status, kMessageBytes);
        Within(a->Message, kMessageBytes);
        for (const QString& name : a->Aptitudes)
            Within(name, kOnlineTextBytes);
        for (const TManager& m : a->Managers) {
            Within(m.Name, kOnlineTextBytes);
            Within(m.IDNo, kIdNoBytes);
            for (const QString& name : m.Aptitudes)
                Within(name, kOnlineTextBytes);
        }
    }
    (void)ParsePersonSignInfo(document, &error);
    return 0;
}
