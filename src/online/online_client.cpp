/*
 * Calls SOAP services over HTTP without blocking, one TOnlineCall per request. A call either
 * fetches the service description, finds the endpoint in it and then posts, or posts straight to a
 * known address. ReplyFinished handles both kinds of reply and posting_ tells them apart. Success
 * and failure both end in Finish, which acts once and queues the finished signal. The client holds
 * what its calls share: the network manager, the endpoints found so far and the extra
 * certificates. WaitForAnswer turns a call into a blocking one.
 */
#include "online_client.h"

#include "settings.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>

namespace ruvo {
namespace {

// These names select the port in the service description, so they must match what the server
// publishes there.
const QString kLoginService = QStringLiteral("Authorization");
const QString kLoginPort = QStringLiteral("AuthorizationSoap");
const QString kEnterpriseService = QStringLiteral("EnterpriseInfoService");
const QString kEnterprisePort = QStringLiteral("EnterpriseInfoServiceSoap");

QString AspNet() {
    return QString::fromUtf16(AspNetNamespace);
}

// ReplyFinished deals with Result and Fault before it calls this, so there it maps the remaining
// kinds. The last return covers a value outside the listed cases.
TOnlineFailure FailureOf(TSoapAnswer::Kind kind) {
    switch (kind) {
    case TSoapAnswer::Result:
        return TOnlineFailure::None;
    case TSoapAnswer::Fault:
        return TOnlineFailure::Fault;
    case TSoapAnswer::NotXml:
        return TOnlineFailure::NotXml;
    case TSoapAnswer::Refused:
        return TOnlineFailure::Refused;
    case TSoapAnswer::Missing:
        return TOnlineFailure::Missing;
    }
    return TOnlineFailure::NotXml;
}

} // namespace

// The limit on the answer size is not among the switches and keeps the value TOnlineSettings gives
// it.
TOnlineSettings TOnlineSettings::From(const TSwitches& s) {
    TOnlineSettings o;
    o.loginWsdl = s.WebServiceAddress1;
    o.enterpriseWsdl = s.WebServiceAddress2;
    o.dataExchangeAddress = s.DataExchangeAddress;
    o.dataExchangeNamespace = s.DataExchangeNamespace;
    o.dataExchangeToken = s.DataExchangeToken;
    o.timeoutMs = s.WebServiceTimeOut;
    o.caFile = s.WebServiceCaFile;
    return o;
}

// --- TOnlineCall ---------------------------------------------------------------------------------

TOnlineCall::TOnlineCall(TOnlineClient& client, TSoapOperation op, TSoapParams params, Reading reading)
    : client_(&client), timeoutMs_(client.settings_.timeoutMs), maxAnswerBytes_(client.settings_.maxAnswerBytes),
      op_(std::move(op)), params_(std::move(params)), reading_(reading) {
    // One timer covers the whole call, since it starts here and is not restarted for the post.
    // With 15000 ms, a description that takes 10 seconds leaves 5 for the service itself.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        Fail(TOnlineFailure::Timeout,
             QStringLiteral("连接服务器 %1 超时（%2 秒内没有回答）").arg(Where(url_)).arg(timeoutMs_ / 1000.0));
    });
    timer_.start(timeoutMs_);
}

TOnlineCall::~TOnlineCall() {
    done_ = true; // no signal from a dying call
    if (reply_) {
        // abort() emits finished at once, so the connections are cut first; otherwise
        // ReplyFinished would run on an object being destroyed.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    // The parameters may hold a password: leave no copy of it behind in this object's memory.
    for (auto& p : params_)
        p.second.fill(u'\0');
}

// Goes through Fail, so a running call still emits finished, with Cancelled as its failure. On a
// call that has ended it does nothing.
void TOnlineCall::Cancel() {
    Fail(TOnlineFailure::Cancelled, QStringLiteral("已取消"));
}

// Shortens an address for messages to scheme, host and path: a query such as ?WSDL, a user name or
// a fragment is dropped.
QString TOnlineCall::Where(const QUrl& url) const {
    return url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

void TOnlineCall::StartWsdl(const QString& location, const QString& service, const QString& port) {
    service_ = service;
    port_ = port;
    // The line breaks keep the three parts apart, so that different combinations cannot join into
    // the same key.
    cacheKey_ = location + u'\n' + service + u'\n' + port;
    // An endpoint this client has already found saves the fetch, and the call goes straight to the
    // post.
    if (const auto it = client_->endpoints_.constFind(cacheKey_); it != client_->endpoints_.constEnd()) {
        StartPost(*it);
        return;
    }
    posting_ = false;
    Send(QUrl(location.trimmed()), false);
}

void TOnlineCall::StartPost(const QString& endpoint) {
    // Must be set before the request goes out: ReplyFinished reads it to decide whether the body
    // is a description or an answer.
    posting_ = true;
    Send(QUrl(endpoint.trimmed()), true);
}

// Sends either request of a call and connects its reply. All failures found here go through Fail,
// so the caller learns of them by the signal and not by a return value.
void TOnlineCall::Send(const QUrl& url, bool post) {
    // Stored before the checks, because the messages of later failures name the address from here.
    url_ = url;
    const QString scheme = url.scheme().toLower();
    // The endpoint may come from a downloaded description, so it is checked here as strictly as a
    // configured address. A host is required because a URL can be valid without one.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        Fail(TOnlineFailure::BadAddress,
             QStringLiteral("服务地址“%1”无效（只能是 http 或 https 地址）").arg(url.toDisplayString()));
        return;
    }
    if (!client_) {
        Fail(TOnlineFailure::Cancelled, QStringLiteral("已取消"));
        return;
    }
    // On the second request the body still holds the description, which would otherwise stand in
    // front of the answer.
    body_.clear();
    QNetworkRequest request(url);
    // Without extra certificates the request keeps Qt's default TLS settings.
    if (scheme == u"https" && !client_->authorities_.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(client_->authorities_);
        request.setSslConfiguration(tls);
    }
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
        // The action is sent in quotes, as SOAP 1.1 has it; an operation without one sends an
        // empty pair of quotes.
        request.setRawHeader("SOAPAction", '"' + op_.soapAction.toUtf8() + '"');
        QByteArray envelope = BuildSoapEnvelope(op_, params_);
        reply_ = client_->nam_.post(request, envelope);
        envelope.fill('\0');
    } else {
        reply_ = client_->nam_.get(request);
    }
    // The handlers capture this local pointer because reply_ changes during the call: it is
    // cleared at the end of a reply and set again for the post.
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // A declared length over the limit ends the call before the body is taken in. Servers may
        // leave the header out, so the handler below counts the bytes as well.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxAnswerBytes_)
            Fail(TOnlineFailure::TooLarge, QStringLiteral("服务器 %1 的回答有 %2 字节，超过了允许的 %3 字节")
                                               .arg(Where(url_))
                                               .arg(length.toLongLong())
                                               .arg(maxAnswerBytes_));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Fail may abort this reply from inside its own signal. That works because it deletes the
        // reply with deleteLater, so the object lasts until the handler has returned.
        body_ += reply->readAll();
        if (body_.size() > maxAnswerBytes_)
            Fail(TOnlineFailure::TooLarge, QStringLiteral("服务器 %1 的回答超过了允许的 %2 字节，已停止接收")
                                               .arg(Where(url_))
                                               .arg(maxAnswerBytes_));
    });
    connect(reply, &QNetworkReply::finished, this, &TOnlineCall::ReplyFinished);
}

// Takes over a finished reply and checks it from the outside in: size, transport, HTTP status,
// SOAP envelope, and last the text inside the result. The first check that fails ends the call
// with its own kind of failure.
void TOnlineCall::ReplyFinished() {
    if (done_ || !reply_)
        return;
    QNetworkReply* reply = reply_;
    // Cleared early so that a Fail below does not abort a reply that is already complete, and so
    // that StartPost can store the next one. The local pointer stays usable until control is back
    // in the event loop.
    reply_ = nullptr;
    reply->deleteLater();
    // Picks up bytes that no readyRead has delivered, which is why the limit is checked once more.
    body_ += reply->readAll();
    if (body_.size() > maxAnswerBytes_) {
        Fail(TOnlineFailure::TooLarge,
             QStringLiteral("服务器 %1 的回答超过了允许的 %2 字节").arg(Where(url_)).arg(maxAnswerBytes_));
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString where = Where(url_);
    if (!status.isValid()) {
        // No HTTP answer at all: the transport failed.
        switch (reply->error()) {
        case QNetworkReply::HostNotFoundError:
            Fail(TOnlineFailure::HostNotFound, QStringLiteral("找不到服务器 %1（域名无法解析）").arg(url_.host()));
            return;
        case QNetworkReply::ConnectionRefusedError:
            Fail(TOnlineFailure::Network, QStringLiteral("服务器 %1 拒绝连接").arg(where));
            return;
        case QNetworkReply::TimeoutError:
            Fail(TOnlineFailure::Timeout, QStringLiteral("连接服务器 %1 超时").arg(where));
            return;
        case QNetworkReply::SslHandshakeFailedError:
            // The stored certificate problem is added here because an unreadable certificate file
            // is a likely cause of a failed handshake. It is empty when there was none.
            Fail(TOnlineFailure::Network,
                 QStringLiteral("与服务器 %1 建立安全连接（HTTPS）失败：%2%3")
                     .arg(where, reply->errorString(), client_ ? client_->caProblem_ : QString()));
            return;
        default:
            Fail(TOnlineFailure::Network, QStringLiteral("与服务器 %1 通信失败：%2").arg(where, reply->errorString()));
            return;
        }
    }
    const int code = status.toInt();
    // Built ahead for the two places that use it; the reason phrase comes from the server and is
    // cut to 100 characters.
    const QString httpError =
        QStringLiteral("服务器 %1 回答 HTTP %2 %3")
            .arg(where)
            .arg(code)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().left(100));

    if (!posting_) {
        if (code != 200) {
            Fail(TOnlineFailure::Http, httpError);
            return;
        }
        QString why;
        const std::optional<QString> endpoint = FindSoapAddress(body_, service_, port_, &why);
        if (!endpoint) {
            Fail(TOnlineFailure::Missing, QStringLiteral("服务说明 %1：%2").arg(where, why));
            return;
        }
        // Remembered for later calls of the same client. client_ is tested since the call does not
        // own the client.
        if (client_)
            client_->endpoints_.insert(cacheKey_, *endpoint);
        // The same object goes on with the second request, and this function runs again for its
        // reply with posting_ set.
        StartPost(*endpoint);
        return;
    }

    // Parsed before the status is judged, because SOAP 1.1 sends faults with HTTP 500. The
    // service's own text then reaches the user instead of the bare status.
    const TSoapAnswer soap = ParseSoapAnswer(body_, op_);
    if (soap.kind == TSoapAnswer::Fault) {
        Fail(TOnlineFailure::Fault, QStringLiteral("服务器 %1 报告错误：%2").arg(where, soap.text));
        return;
    }
    // Comes before the check of the SOAP result, so an HTML page sent with 404 is reported as an
    // HTTP error and not as unreadable XML.
    if (code < 200 || code >= 300) {
        Fail(TOnlineFailure::Http, httpError);
        return;
    }
    if (soap.kind != TSoapAnswer::Result) {
        Fail(FailureOf(soap.kind), QStringLiteral("服务器 %1 的回答无法读取：%2").arg(where, soap.text));
        return;
    }

    TAnswerError why;
    // The result text carries its own layer of outcomes. A refusal or a missing part in it gets
    // the same failure kind as one in the envelope, and whatever else goes wrong counts as NotXml.
    const auto resultFailure = [&](const TAnswerError& e) {
        Fail(e.kind == TAnswerError::Refused   ? TOnlineFailure::Refused
             : e.kind == TAnswerError::Missing ? TOnlineFailure::Missing
                                               : TOnlineFailure::NotXml,
             QStringLiteral("服务器 %1：%2").arg(where, e.text));
    };
    switch (reading_) {
    case Reading::None:
        break;
    case Reading::Login:
    case Reading::Aptitudes:
    case Reading::Managers: {
        // Login asks for no list, so only the service's general answer is read for it.
        const TAnswerContent content = reading_ == Reading::Aptitudes  ? TAnswerContent::Aptitudes
                                       : reading_ == Reading::Managers ? TAnswerContent::Managers
                                                                       : TAnswerContent::None;
        std::optional<TServiceAnswer> a = ParseServiceAnswer(soap.text, content, &why);
        if (!a) {
            resultFailure(why);
            return;
        }
        answer_.service = std::move(*a);
        break;
    }
    case Reading::SignInfo: {
        const std::optional<bool> busy = ParsePersonSignInfo(soap.text, &why);
        // Tests whether there is an answer, not what it says: an empty optional is a failure,
        // while a contained false is a valid result and goes into underConstruction.
        if (!busy) {
            resultFailure(why);
            return;
        }
        answer_.underConstruction = *busy;
        break;
    }
    }
    Finish();
}

// The first ending wins. A timeout, a cancel or an oversized body that comes after the end leaves
// the stored answer alone.
void TOnlineCall::Fail(TOnlineFailure failure, const QString& error) {
    if (done_)
        return;
    answer_.failure = failure;
    answer_.error = error;
    if (reply_) {
        QNetworkReply* reply = reply_;
        // Cleared and disconnected before abort(), whose immediate finished signal would otherwise
        // lead back into ReplyFinished.
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    Finish();
}

// The one way a call ends. The answer must be complete beforehand, since done_ blocks later
// changes through Fail and callers may read it as soon as the signal arrives.
void TOnlineCall::Finish() {
    if (done_)
        return;
    done_ = true;
    timer_.stop();
    body_.clear();
    for (auto& p : params_)
        p.second.fill(u'\0');
    // Queued, so that a call that fails at once still reaches the caller's connection.
    QMetaObject::invokeMethod(this, &TOnlineCall::finished, Qt::QueuedConnection);
}

// --- TOnlineClient -------------------------------------------------------------------------------

TOnlineClient::TOnlineClient(TOnlineSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
    // With no file named, or no TLS support, authorities_ stays empty and Send leaves the TLS
    // settings alone.
    if (settings_.caFile.isEmpty() || !QSslSocket::supportsSsl())
        return;
    const QList<QSslCertificate> own = QSslCertificate::fromPath(settings_.caFile, QSsl::Pem);
    // An unusable file does not stop the client. Calls go on with the default certificates, and
    // the note appears only if a handshake fails.
    if (own.isEmpty()) {
        caProblem_ = QStringLiteral("（证书文件“%1”不存在或不是 PEM 证书）").arg(settings_.caFile);
        return;
    }
    // The file's certificates are added to the default ones, so servers with publicly issued
    // certificates keep working.
    authorities_ = QSslConfiguration::defaultConfiguration().caCertificates() + own;
}

TOnlineClient::~TOnlineClient() = default;

std::unique_ptr<TOnlineCall> TOnlineClient::Login(const QString& username, const QString& pwd) {
    // The action is the namespace followed by the operation name, and the answer is looked for in
    // an element named after the operation with Result added.
    TSoapOperation op{AspNet(), QStringLiteral("Login"), AspNet() + QStringLiteral("Login"),
                      QStringLiteral("LoginResult")};
    std::unique_ptr<TOnlineCall> call(
        new TOnlineCall(*this, op, {{QStringLiteral("username"), username}, {QStringLiteral("pwd"), pwd}},
                        TOnlineCall::Reading::Login));
    call->StartWsdl(settings_.loginWsdl, kLoginService, kLoginPort);
    return call;
}

std::unique_ptr<TOnlineCall> TOnlineClient::Enterprise(const QString& operation, TSoapParams params,
                                                       TOnlineCall::Reading reading) {
    // Everything is derived from the operation name: GetEnterAptitudeList has its answer in
    // GetEnterAptitudeListResult. A new operation of this service needs only its name, its
    // parameters and a way of reading.
    TSoapOperation op{AspNet(), operation, AspNet() + operation, operation + QStringLiteral("Result")};
    std::unique_ptr<TOnlineCall> call(new TOnlineCall(*this, op, std::move(params), reading));
    call->StartWsdl(settings_.enterpriseWsdl, kEnterpriseService, kEnterprisePort);
    return call;
}

std::unique_ptr<TOnlineCall> TOnlineClient::GetEnterAptitudeList(const QString& username) {
    return Enterprise(QStringLiteral("GetEnterAptitudeList"), {{QStringLiteral("username"), username}},
                      TOnlineCall::Reading::Aptitudes);
}

std::unique_ptr<TOnlineCall> TOnlineClient::GetProjectManagerListByUsername(const QString& username, int position) {
    return Enterprise(QStringLiteral("GetProjectManagerListByUsername"),
                      {{QStringLiteral("username"), username}, {QStringLiteral("position"), QString::number(position)}},
                      TOnlineCall::Reading::Managers);
}

// Posts straight to the configured address, without fetching a description or using the endpoint
// cache. The parameters go by position: in0 is the token from the settings and in1 the number
// asked about.
std::unique_ptr<TOnlineCall> TOnlineClient::getPersonSignInfo(const QString& idNo) {
    // The data-exchange service takes no SOAP action and names its result "out".
    TSoapOperation op{settings_.dataExchangeNamespace, QStringLiteral("getPersonSignInfo"), QString(),
                      QStringLiteral("out")};
    std::unique_ptr<TOnlineCall> call(new TOnlineCall(
        *this, op, {{QStringLiteral("in0"), settings_.dataExchangeToken}, {QStringLiteral("in1"), idNo}},
        TOnlineCall::Reading::SignInfo));
    call->StartPost(settings_.dataExchangeAddress);
    return call;
}

// Blocks the caller but not the event loop: timers, network replies and other slots keep running
// inside the nested loop, so the caller's own code may be entered again. A call that has already
// ended returns at once. The reference points into the call and is valid only as long as the call
// lives.
const TOnlineAnswer& WaitForAnswer(TOnlineCall& call) {
    if (!call.IsFinished()) {
        QEventLoop loop;
        QObject::connect(&call, &TOnlineCall::finished, &loop, &QEventLoop::quit);
        if (!call.IsFinished())
            loop.exec();
    }
    return call.Answer();
}

} // namespace ruvo
