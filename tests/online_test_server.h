#pragma once
// The enterprise platform's SOAP services on loopback (tests/data/online/soap_server.py, python3-spyne),
// started on a free 127.0.0.1 port for the life of the object.

#include "support.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ruvo::test {

class OnlineTestServer {
public:
    // With `tls` the server speaks HTTPS with the certificate CertFile() for 127.0.0.1.
    explicit OnlineTestServer(bool tls = false) : tls_(tls) {
        QStringList args{DataFile(QStringLiteral("online/soap_server.py")), QStringLiteral("--record"), RecordFile()};
        if (tls)
            args << QStringLiteral("--tls") << CertFile() << DataFile(QStringLiteral("online/loopback_key.pem"));
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(10000))
            return;
        // The first line names the port once the server listens.
        QByteArray line;
        while (!line.contains('\n') && process_.waitForReadyRead(30000))
            line += process_.readAllStandardOutput();
        if (line.startsWith("PORT "))
            port_ = line.mid(5).trimmed().toInt();
    }
    ~OnlineTestServer() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel(); // the server ends when its standard input closes
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    OnlineTestServer(const OnlineTestServer&) = delete;
    OnlineTestServer& operator=(const OnlineTestServer&) = delete;

    bool running() const { return port_ > 0; }
    QString why() { return QString::fromUtf8(process_.readAllStandardError()); }
    int port() const { return port_; }
    QString Base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? u"https" : u"http").arg(port_); }
    static QString CertFile() { return DataFile(QStringLiteral("online/loopback_cert.pem")); }
    QString LoginWsdl() const { return Base() + QStringLiteral("/webservice/authorization.asmx?WSDL"); }
    QString EnterpriseWsdl() const { return Base() + QStringLiteral("/Webservice/EnterpriseInfoService.asmx?WSDL"); }
    QString DataExchange() const { return Base() + QStringLiteral("/JxWebService/services/dataExchange"); }

    // Setting.ini lines that point the program at this server.
    QByteArray SettingIni(const QByteArray& extra = {}) const {
        return "[WebService]\r\nAddress1=" + LoginWsdl().toUtf8() + "\r\nAddress2=" + EnterpriseWsdl().toUtf8() +
               "\r\nDataExchangeAddress=" + DataExchange().toUtf8() + "\r\n" + extra;
    }
    // The operations the server ran, one "Operation argument" a line.
    QStringList Calls() const {
        QFile f(RecordFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    static constexpr const char* kUser = "tester";
    static constexpr const char* kPassword = "Pa55-口令";
    static constexpr const char* kToken = "3f9a1c07d2b84e65a0c9e1f4b7d26a58";
    static constexpr const char* kBusyIdNo = "360102198001011234";

private:
    QString RecordFile() const { return dir_.filePath(QStringLiteral("calls.txt")); }
    QTemporaryDir dir_;
    QProcess process_;
    bool tls_ = false;
    int port_ = 0;
};

} // namespace ruvo::test
