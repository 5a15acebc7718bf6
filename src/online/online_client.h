#pragma once
// The client of the enterprise platform's web services: login, the enterprise's aptitudes, its
// project managers, and the construction check of the public data-exchange service. Every call is
// asynchronous over Qt Network (the caller's event loop keeps running), bounded by a time-out for the
// whole call and by a largest answer, and cancellable. The endpoints of the login and enterprise
// services come from their WSDL (service and port by name); the data-exchange service is called at its
// address.

#include "service_answer.h"
#include "soap_message.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <memory>

class QNetworkReply;

namespace ruvo {

struct TSwitches;

// Where the services are and how long a call may take.
struct TOnlineSettings {
    QString loginWsdl;
    QString enterpriseWsdl;
    QString dataExchangeAddress;
    QString dataExchangeNamespace;
    QString dataExchangeToken;
    int timeoutMs = 30000;
    QString caFile; // PEM certificates trusted for HTTPS besides the system's (a server of the local network)
    qint64 maxAnswerBytes = 4 << 20; // a WSDL or an answer beyond this is no answer of these services

    static TOnlineSettings From(const TSwitches& switches);
};

// Why a call gave no answer.
enum class TOnlineFailure {
    None,
    Cancelled,
    Timeout,
    HostNotFound,
    Network, // refused, reset, TLS and other transport failures
    Http,    // an HTTP status other than success, without a SOAP fault
    Fault,   // a SOAP fault
    NotXml,  // the answer (envelope or result document) is no XML document
    Refused, // the answer declares a document type
    Missing, // an element that the answer must have is missing
    TooLarge,
    BadAddress,
};

struct TOnlineAnswer {
    TOnlineFailure failure = TOnlineFailure::None;
    QString error;                  // the reason in the user's language, naming the server
    TServiceAnswer service;         // login and lists: Status, Message and the records
    bool underConstruction = false; // the construction check: the manager has a project under way
    bool Ok() const { return failure == TOnlineFailure::None; }
};

class TOnlineClient;

// One call under way. `finished` is emitted once, always after the call was started (never from
// within the function that created it).
class TOnlineCall : public QObject {
    Q_OBJECT
public:
    ~TOnlineCall() override;
    bool IsFinished() const { return done_; }
    const TOnlineAnswer& Answer() const { return answer_; }
    // Ends the call at once with TOnlineFailure::Cancelled; nothing when it has ended.
    void Cancel();

Q_SIGNALS:
    void finished();

private:
    friend class TOnlineClient;
    enum class Reading { None, Login, Aptitudes, Managers, SignInfo };
    TOnlineCall(TOnlineClient& client, TSoapOperation op, TSoapParams params, Reading reading);
    void StartWsdl(const QString& location, const QString& service, const QString& port);
    void StartPost(const QString& endpoint);
    void Send(const QUrl& url, bool post);
    void ReplyFinished();
    void Fail(TOnlineFailure failure, const QString& error);
    void Finish();
    QString Where(const QUrl& url) const;

    QPointer<TOnlineClient> client_; // a call that outlives its client fails instead of touching it
    int timeoutMs_;
    qint64 maxAnswerBytes_;
    TSoapOperation op_;
    TSoapParams params_;
    Reading reading_;
    QString service_, port_; // of the WSDL step
    QString cacheKey_;
    QUrl url_;
    bool posting_ = false;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QTimer timer_;
    TOnlineAnswer answer_;
    bool done_ = false;
};

class TOnlineClient : public QObject {
    Q_OBJECT
public:
    explicit TOnlineClient(TOnlineSettings settings, QObject* parent = nullptr);
    ~TOnlineClient() override;
    const TOnlineSettings& Settings() const { return settings_; }

    // Login (username, pwd): Status "1" is success. The password goes into this request only.
    std::unique_ptr<TOnlineCall> Login(const QString& username, const QString& pwd);
    std::unique_ptr<TOnlineCall> GetEnterAptitudeList(const QString& username);
    std::unique_ptr<TOnlineCall> GetProjectManagerListByUsername(const QString& username, int position = 0);
    // The construction check of a manager by his identity-card number, with the data-exchange token.
    std::unique_ptr<TOnlineCall> getPersonSignInfo(const QString& idNo);

private:
    friend class TOnlineCall;
    std::unique_ptr<TOnlineCall> Enterprise(const QString& operation, TSoapParams params, TOnlineCall::Reading reading);

    TOnlineSettings settings_;
    QNetworkAccessManager nam_;
    QList<QSslCertificate> authorities_; // the system's and those of caFile
    QString caProblem_;                  // why caFile could not be used, told with an HTTPS failure
    QHash<QString, QString> endpoints_;  // "WSDL location|service|port" → endpoint, for the client's life
};

// Runs the caller's event loop until the call has ended; for the command-line tool and tests.
const TOnlineAnswer& WaitForAnswer(TOnlineCall& call);

// The service names and the ASP.NET default namespace of the platform.
inline constexpr char16_t AspNetNamespace[] = u"http://tempuri.org/";

} // namespace ruvo
