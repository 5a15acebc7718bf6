// The online-service client against the platform's SOAP services on loopback: login, aptitudes,
// project managers and the construction check, with every way a server can fail, and the readers of
// the answer documents on their own.

#include "gbk_codec.h"
#include "ini_file.h"
#include "online_client.h"
#include "online_test_server.h"
#include "settings.h"
#include "soap_message.h"
#include "support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::OnlineTestServer;

namespace {

// QCoreApplication keeps references to argc and argv for its whole life, so all three are static
// instead of locals. The object is created on the first call, returned by each later one and never
// deleted, so no test can be left without it and no destructor runs during static teardown.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_online";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Test texts are written as UTF-8 literals, Chinese included, and pass through here to become
// UTF-16 before they are sent or compared.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each test gets a server of its own, so the log behind Calls() starts empty and can be compared
// as a whole list. A test's clients and calls are locals of its body and are gone before the
// fixture drops the server.
class Online : public ::testing::Test {
protected:
    static void SetUpTestSuite() { App(); }
    void SetUp() override {
        server = std::make_unique<OnlineTestServer>();
        // A fatal failure in SetUp makes googletest leave out the test body, so the tests can use
        // the server without checking it again.
        ASSERT_TRUE(server->running()) << server->why().toStdString();
    }
    // The addresses come from the running server, so this can be called only after SetUp has
    // created it. Namespace and token are the built-in defaults. The time-out is in milliseconds;
    // tests that wait for a slow server pass a shorter one than the default of 20 seconds.
    TOnlineSettings Settings(int timeoutMs = 20000) const {
        TOnlineSettings s;
        s.loginWsdl = server->LoginWsdl();
        s.enterpriseWsdl = server->EnterpriseWsdl();
        s.dataExchangeAddress = server->DataExchange();
        s.dataExchangeNamespace = QString::fromUtf16(DefaultDataExchangeNamespace);
        s.dataExchangeToken = QString::fromUtf16(DefaultDataExchangeToken);
        s.timeoutMs = timeoutMs;
        return s;
    }
    std::unique_ptr<OnlineTestServer> server;
};

TEST_F(Online, LoginTakesStatusOneAsSuccessAndShowsTheMessageOtherwise) {
    TOnlineClient client(Settings());
    auto ok = client.Login(U(OnlineTestServer::kUser), U(OnlineTestServer::kPassword));
    const TOnlineAnswer& a = WaitForAnswer(*ok);
    ASSERT_TRUE(a.Ok()) << a.error.toStdString();
    EXPECT_EQ(a.service.Status, u"1");

    auto wrong = client.Login(U(OnlineTestServer::kUser), QStringLiteral("nope"));
    const TOnlineAnswer& b = WaitForAnswer(*wrong);
    // Ok() speaks of the exchange, not of the verdict: a wrong password still gives a readable
    // answer, and the rejection shows in Status "0" with the service's own message. Callers have
    // to look at both.
    ASSERT_TRUE(b.Ok()) << b.error.toStdString();
    EXPECT_EQ(b.service.Status, u"0");
    EXPECT_EQ(b.service.Message, U("用户名或密码错误！"));
    // The WSDL is read once per client; its endpoint serves every later call.
    EXPECT_EQ(server->Calls(),
              (QStringList{U("WSDL /webservice/authorization.asmx"), U("Login tester"), U("Login tester")}));
}

TEST_F(Online, AptitudeAndManagerListsAreReadInOrder) {
    TOnlineClient client(Settings());
    auto apt = client.GetEnterAptitudeList(U("tester"));
    const TOnlineAnswer& a = WaitForAnswer(*apt);
    ASSERT_TRUE(a.Ok()) << a.error.toStdString();
    EXPECT_EQ(a.service.Aptitudes, (QStringList{U("水利水电工程施工总承包壹级"), U("河湖整治工程专业承包贰级"),
                                                U("水工金属结构制作与安装工程专业承包叁级")}));

    // An account with no aptitudes and a refused account both end with Ok(). The first gives an
    // empty list, the second Status "0" and a message, so an empty list alone doesn't tell a
    // caller that the request was refused.
    auto empty = client.GetEnterAptitudeList(U("empty"));
    ASSERT_TRUE(WaitForAnswer(*empty).Ok());
    EXPECT_TRUE(empty->Answer().service.Aptitudes.isEmpty());
    auto refused = client.GetEnterAptitudeList(U("refused"));
    ASSERT_TRUE(WaitForAnswer(*refused).Ok());
    EXPECT_EQ(refused->Answer().service.Status, u"0");
    EXPECT_EQ(refused->Answer().service.Message, U("该用户没有开通企业库服务！"));

    auto mgr = client.GetProjectManagerListByUsername(U("tester"));
    const TOnlineAnswer& m = WaitForAnswer(*mgr);
    ASSERT_TRUE(m.Ok()) << m.error.toStdString();
    // Fatal, because the lines below index into the list and would read past its end if it were
    // shorter.
    ASSERT_EQ(m.service.Managers.size(), 3);
    EXPECT_EQ(m.service.Managers[0].Name, U("张建国"));
    EXPECT_EQ(m.service.Managers[0].IDNo, U(OnlineTestServer::kBusyIdNo));
    EXPECT_EQ(m.service.Managers[0].Aptitudes, (QStringList{U("水利水电工程一级建造师"), U("注册安全工程师")}));
    EXPECT_EQ(m.service.Managers[2].Name, U("王芳"));
    // A manager for whom the answer yields no ID number and no aptitudes still keeps his place in
    // the list, with empty fields.
    EXPECT_TRUE(m.service.Managers[2].IDNo.isEmpty());
    EXPECT_TRUE(m.service.Managers[2].Aptitudes.isEmpty());
    // Looks for one entry instead of comparing the whole log, which by now also holds the aptitude
    // requests made above.
    EXPECT_TRUE(server->Calls().contains(U("GetProjectManagerListByUsername tester 0")));
}

// The widths count GBK bytes, not characters, so the results are measured by encoding them again.
// A cut that ignored character boundaries could leave half of a two-byte character at the end.
TEST_F(Online, LongTextsAreCutToTheFieldWidthsAtCharacterBoundaries) {
    TOnlineClient client(Settings());
    auto apt = client.GetEnterAptitudeList(U("longnames"));
    ASSERT_TRUE(WaitForAnswer(*apt).Ok()) << apt->Answer().error.toStdString();
    const QString name = apt->Answer().service.Aptitudes.value(0);
    EXPECT_EQ(gbk::Encode(name).size(), 254); // 127 two-byte characters: the 128th would make 256
    // The repeated text has 2 * 64 = 128 characters, or 256 bytes in GBK. The result must be its
    // beginning, so a cut that damaged or replaced the last character would show here even if the
    // length were right.
    EXPECT_TRUE(QString(U("资质").repeated(64)).startsWith(name));
    // The short second entry must come through whole, so cutting one text has no effect on the
    // next.
    EXPECT_EQ(apt->Answer().service.Aptitudes.value(1), U("短名"));

    auto mgr = client.GetProjectManagerListByUsername(U("longnames"));
    ASSERT_TRUE(WaitForAnswer(*mgr).Ok()) << mgr->Answer().error.toStdString();
    // value(0) yields a default TManager if the list is empty, and the two upper bounds below
    // would accept its empty texts. The exact check of the ID number is what fails in that case.
    const TManager m = mgr->Answer().service.Managers.value(0);
    EXPECT_LE(gbk::Encode(m.Name).size(), kOnlineTextBytes);
    EXPECT_EQ(m.IDNo, QString(30, u'1'));
    EXPECT_LE(gbk::Encode(m.Aptitudes.value(0)).size(), kOnlineTextBytes);
}

TEST_F(Online, ConstructionCheckReadsTheProjectsOfEveryUnit) {
    TOnlineClient client(Settings());
    auto busy = client.getPersonSignInfo(U(OnlineTestServer::kBusyIdNo));
    ASSERT_TRUE(WaitForAnswer(*busy).Ok()) << busy->Answer().error.toStdString();
    EXPECT_TRUE(busy->Answer().underConstruction);
    // Being free of projects is a successful answer with underConstruction false. Ok() is asserted
    // first so that a failed call isn't mistaken for a free manager.
    auto free = client.getPersonSignInfo(U("360102198505054321"));
    ASSERT_TRUE(WaitForAnswer(*free).Ok()) << free->Answer().error.toStdString();
    EXPECT_FALSE(free->Answer().underConstruction);

    // Only the token differs from the settings that worked above, so the refusal can come from
    // nothing else. The service reports it as a SOAP fault, and the fault's text has to reach the
    // caller in error.
    TOnlineSettings wrongToken = Settings();
    wrongToken.dataExchangeToken = QStringLiteral("00000000000000000000000000000000");
    TOnlineClient other(wrongToken);
    auto refused = other.getPersonSignInfo(U(OnlineTestServer::kBusyIdNo));
    EXPECT_EQ(WaitForAnswer(*refused).failure, TOnlineFailure::Fault);
    EXPECT_TRUE(refused->Answer().error.contains(U("无效的访问令牌"))) << refused->Answer().error.toStdString();
}

// Every way the server (or the way to it) can fail ends the call with its own reason, in time.
TEST_F(Online, EveryFailureEndsTheCallWithItsReason) {
    // Finds a port where nothing listens: the system picks a free one, and closing the socket
    // makes later connections to it be refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read before close(), because serverPort() returns 0 once the server has stopped listening.
    const int deadPort = closed.serverPort();
    closed.close();

    enum class Op { Login, Aptitudes, Managers };
    // The user name selects how the test server misbehaves, so most rows differ only in that. The
    // field says is a fragment that the error text must contain, not the whole message.
    struct Case {
        const char* name;
        Op op;
        const char* user;
        TOnlineFailure failure;
        const char* says;
        QString loginWsdl; // empty: the server's
    };
    const QString base = server->Base();
    // Rows with an address of their own fail before any login is sent. The enterprise WSDL, for
    // example, is a readable document that lacks the service Authorization, so it gives Missing
    // where an unknown path gives Http. The HTTPS row reaches a live port that speaks plain HTTP,
    // so the handshake fails and the result is Network.
    const std::vector<Case> cases = {
        {"SOAP fault", Op::Login, "fault", TOnlineFailure::Fault, "企业库不可用", {}},
        {"slow past the time-out", Op::Aptitudes, "slow", TOnlineFailure::Timeout, "超时", {}},
        {"HTML instead of SOAP", Op::Login, "nonxml", TOnlineFailure::NotXml, "无法读取", {}},
        {"oversized answer", Op::Managers, "huge", TOnlineFailure::TooLarge, "超过了允许的", {}},
        {"HTTP 503", Op::Aptitudes, "http503", TOnlineFailure::Http, "HTTP 503", {}},
        {"result is no XML", Op::Aptitudes, "badresult", TOnlineFailure::NotXml, "不是有效的 XML", {}},
        {"result without Status", Op::Login, "missing", TOnlineFailure::Missing, "Status", {}},
        {"result with a DTD", Op::Login, "doctype", TOnlineFailure::Refused, "DTD", {}},
        {"nothing listens", Op::Login, "tester", TOnlineFailure::Network, "拒绝连接",
         QStringLiteral("http://127.0.0.1:%1/webservice/authorization.asmx?WSDL").arg(deadPort)},
        {"WSDL not found", Op::Login, "tester", TOnlineFailure::Http, "HTTP 404",
         base + QStringLiteral("/nowhere?WSDL")},
        {"WSDL without the service", Op::Login, "tester", TOnlineFailure::Missing, "没有服务 Authorization",
         server->EnterpriseWsdl()},
        {"not a web address", Op::Login, "tester", TOnlineFailure::BadAddress, "无效",
         QStringLiteral("ftp://127.0.0.1/x")},
        {"HTTPS to a plain server", Op::Login, "tester", TOnlineFailure::Network, "127.0.0.1",
         QStringLiteral("https://127.0.0.1:%1/webservice/authorization.asmx?WSDL").arg(server->port())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two seconds keep the slow row short. The bound of 4000 ms at the end of the loop leaves
        // as much again for a busy machine.
        TOnlineSettings s = Settings(2000);
        if (!c.loginWsdl.isEmpty())
            s.loginWsdl = c.loginWsdl;
        // A client reads the WSDL once and keeps its endpoint, so each row needs a new one for its
        // own address to be used.
        TOnlineClient client(s);
        const QString user = U(c.user);
        std::unique_ptr<TOnlineCall> call = c.op == Op::Login       ? client.Login(user, U(OnlineTestServer::kPassword))
                                            : c.op == Op::Aptitudes ? client.GetEnterAptitudeList(user)
                                                                    : client.GetProjectManagerListByUsername(user);
        QElapsedTimer clock;
        clock.start();
        const TOnlineAnswer& a = WaitForAnswer(*call);
        // Non-fatal checks let the remaining rows run after a mismatch, and the trace above names
        // the row that failed.
        EXPECT_EQ(a.failure, c.failure) << a.error.toStdString();
        EXPECT_TRUE(a.error.contains(U(c.says))) << a.error.toStdString();
        EXPECT_LT(clock.elapsed(), 4000) << "the call outlived its time-out";
    }
}

// The caller's loop runs while a slow server thinks, and a cancelled call ends at once.
TEST_F(Online, CallsLeaveTheEventLoopRunningAndCanBeCancelled) {
    // The time-out of 3000 ms lies well beyond the planned cancel, which comes after about 10 * 20
    // = 200 ms.
    TOnlineClient client(Settings(3000));
    auto call = client.GetEnterAptitudeList(U("slow"));
    int ticks = 0;
    QTimer tick;
    // These ticks arrive only if the event loop turns while WaitForAnswer waits. If the call
    // blocked the thread, the tenth tick would never cancel it and the answer would be Timeout
    // instead of Cancelled.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Comparing with == makes Cancel() run once, even if further ticks were to follow.
        if (++ticks == 10)
            call->Cancel();
    });
    tick.start(20);
    bool signalled = false;
    // Connected before the wait, so a signal sent while the call is being cancelled isn't missed.
    QObject::connect(call.get(), &TOnlineCall::finished, [&] { signalled = true; });
    QElapsedTimer clock;
    clock.start();
    const TOnlineAnswer& a = WaitForAnswer(*call);
    EXPECT_EQ(a.failure, TOnlineFailure::Cancelled);
    // Exactly ten means that the wait returned before an eleventh tick could fire, so cancelling
    // ended it at once.
    EXPECT_EQ(ticks, 10);
    // Must stay below the 3000 ms time-out, or a call that ended by timing out could pass as
    // quick.
    EXPECT_LT(clock.elapsed(), 2500);
    // Gives a finished signal that is still queued the chance to arrive before the flag is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(signalled);
}

// HTTPS: a server of the local network with its own certificate is reached once Setting.ini names
// that certificate, and refused (with the reason) while it does not.
TEST(OnlineTls, HttpsTrustsTheConfiguredCertificateOnly) {
    // This test doesn't use the fixture, so it has to create the application object itself before
    // any networking starts.
    App();
    OnlineTestServer tls(true);
    ASSERT_TRUE(tls.running()) << tls.why().toStdString();
    ruvo::test::ScratchDir home;
    QFile::copy(OnlineTestServer::CertFile(), home.file(QStringLiteral("platform.pem")));
    // CaFile is given as a bare file name. The check of caFile below shows that it is resolved
    // against the folder of Setting.ini, not the working directory.
    ruvo::test::WriteBytes(home.file(QStringLiteral("Setting.ini")), tls.SettingIni("CaFile=platform.pem\r\n"));
    const TOnlineSettings trusting = TOnlineSettings::From(LoadSwitches(home.path()));
    // Without an https address in the settings, the rest of the test would pass or fail without
    // saying anything about certificates.
    ASSERT_TRUE(trusting.loginWsdl.startsWith(u"https://127.0.0.1:"));
    EXPECT_EQ(trusting.caFile, home.file(QStringLiteral("platform.pem")));

    TOnlineClient client(trusting);
    auto login = client.Login(U(OnlineTestServer::kUser), U(OnlineTestServer::kPassword));
    const TOnlineAnswer& a = WaitForAnswer(*login);
    ASSERT_TRUE(a.Ok()) << a.error.toStdString();
    EXPECT_EQ(a.service.Status, u"1");
    auto apt = client.GetEnterAptitudeList(U("tester"));
    ASSERT_TRUE(WaitForAnswer(*apt).Ok()) << apt->Answer().error.toStdString();
    EXPECT_EQ(apt->Answer().service.Aptitudes.size(), 3);

    // A copy that differs only in caFile, so the refusal is due to the certificate alone. With no
    // file named, the server's own certificate has nothing to vouch for it.
    TOnlineSettings system = trusting;
    system.caFile.clear();
    TOnlineClient stranger(system);
    auto refused = stranger.Login(U(OnlineTestServer::kUser), U(OnlineTestServer::kPassword));
    const TOnlineAnswer& b = WaitForAnswer(*refused);
    EXPECT_EQ(b.failure, TOnlineFailure::Network) << b.error.toStdString();
    EXPECT_TRUE(b.error.contains(U("HTTPS"))) << b.error.toStdString();
    // The filter drops the WSDL entries and keeps the service calls. Both that remain belong to
    // the trusting client; a second Login would mean that the other client had sent its password
    // despite the failed check.
    EXPECT_EQ(tls.Calls().filter(QRegularExpression(QStringLiteral("^(Login|Get)"))),
              (QStringList{U("Login tester"), U("GetEnterAptitudeList tester")}))
        << "the untrusted server heard no password";
}

// ruvo-cli online: the same calls for scripts, the password from the environment only.
TEST_F(Online, CommandLineLogsInListsAndLeavesNoPasswordBehind) {
    ruvo::test::ScratchDir home;
    ruvo::test::WriteBytes(home.file(QStringLiteral("Setting.ini")), server->SettingIni());
    const QList<QPair<QString, QString>> env{{QStringLiteral("PLATFORM_PW"), U(OnlineTestServer::kPassword)}};
    // Runs the program with the scratch folder as its home, so the Setting.ini written above
    // directs it to the test server. Each run gets its own environment, which lets the refusals
    // below leave the password out or change it.
    const auto run = [&](QStringList args, QList<QPair<QString, QString>> e) {
        return ruvo::test::RunCli(home.path(), QStringList{QStringLiteral("online")} + args, {.env = e});
    };
    // The option carries the name of the variable, not the password, so the password doesn't
    // appear among the process arguments.
    const QStringList asTester{QStringLiteral("--user"), U("tester"), QStringLiteral("--password-env"),
                               U("PLATFORM_PW")};

    const auto login = run(QStringList{QStringLiteral("login")} + asTester, env);
    EXPECT_EQ(login.code, 0) << login.err.toStdString();
    const auto apt = run(QStringList{QStringLiteral("aptitudes"), QStringLiteral("--json")} + asTester, env);
    ASSERT_EQ(apt.code, 0) << apt.err.toStdString();
    const QJsonArray names = QJsonDocument::fromJson(apt.out.toUtf8()).array();
    // Output that isn't JSON parses to an empty array, so this check also catches that, and it
    // prints the raw output.
    ASSERT_EQ(names.size(), 3) << apt.out.toStdString();
    EXPECT_EQ(names[0].toString(), U("水利水电工程施工总承包壹级"));
    const auto mgr = run(
        QStringList{QStringLiteral("managers"), QStringLiteral("--check"), QStringLiteral("--json")} + asTester, env);
    ASSERT_EQ(mgr.code, 0) << mgr.err.toStdString();
    const QJsonArray managers = QJsonDocument::fromJson(mgr.out.toUtf8()).array();
    ASSERT_EQ(managers.size(), 3) << mgr.out.toStdString();
    EXPECT_EQ(managers[0].toObject().value(QStringLiteral("name")).toString(), U("张建国"));
    // The first manager has the ID number that the server reports as busy, so --check must yield
    // true for him and false for the second.
    EXPECT_TRUE(managers[0].toObject().value(QStringLiteral("underConstruction")).toBool());
    EXPECT_FALSE(managers[1].toObject().value(QStringLiteral("underConstruction")).toBool());
    EXPECT_EQ(managers[1].toObject().value(QStringLiteral("aptitudes")).toArray().at(0).toString(),
              U("水利水电工程二级建造师"));

    struct Refusal {
        QStringList args;
        QList<QPair<QString, QString>> env;
        int code;
        const char* says;
    };
    // Exit code 1 stands for a call that was refused or failed, 2 for an operation the program
    // doesn't know. The aptitudes row names a variable that isn't set and ends as an empty
    // password. The row for user fault names none and relies on RUVO_ONLINE_PASSWORD.
    const std::vector<Refusal> refusals = {
        {QStringList{QStringLiteral("login")} + asTester,
         {{QStringLiteral("PLATFORM_PW"), U("wrong")}},
         1,
         "用户名或密码错误！"},
        {QStringList{QStringLiteral("aptitudes")} + asTester, {}, 1, "密码不能为空！"},
        {{QStringLiteral("login"), QStringLiteral("--user"), U("fault")},
         {{QStringLiteral("RUVO_ONLINE_PASSWORD"), U("x")}},
         1,
         "登陆企业库失败！"},
        {{QStringLiteral("logout"), QStringLiteral("--user"), U("tester")}, {}, 2, "未知操作"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args.join(u' ').toStdString());
        const auto out = run(r.args, r.env);
        EXPECT_EQ(out.code, r.code);
        EXPECT_TRUE(out.err.contains(U(r.says))) << out.err.toStdString();
    }

    // Comes after all the runs, successful and refused, so whatever any of them left in the home
    // folder is searched. The password is looked for both in its plain bytes and in GBK, since a
    // file could hold either.
    for (const QString& f : ruvo::test::TreeOf(home.path())) {
        const QByteArray bytes = ruvo::test::ReadBytes(home.file(f));
        EXPECT_FALSE(bytes.contains(QByteArray(OnlineTestServer::kPassword))) << f.toStdString();
        EXPECT_FALSE(bytes.contains(gbk::Encode(U(OnlineTestServer::kPassword)))) << f.toStdString();
    }
}

// A name that does not resolve, looked up inside a network namespace of its own (only a loopback
// that is down), so that no query leaves the machine.
TEST(OnlineDns, AnUnknownServerNameIsSaidSo) {
    ruvo::test::ScratchDir home;
    ruvo::test::WriteBytes(
        home.file(QStringLiteral("Setting.ini")),
        "[WebService]\r\nAddress1=http://platform-login.invalid:8009/webservice/authorization.asmx?WSDL\r\n");
    // Started through RunProcess because the program to launch is unshare, which then runs
    // ruvo-cli inside the new namespace. Names under .invalid are reserved and never resolve.
    const ruvo::test::ProcessRun run = ruvo::test::RunProcess(
        QStringLiteral("/usr/bin/unshare"),
        {QStringLiteral("-n"), QStringLiteral(RUVO_BIN_DIR "/ruvo-cli"), QStringLiteral("--home"), home.path(),
         QStringLiteral("online"), QStringLiteral("login"), QStringLiteral("--user"), U("tester")},
        {.env = {{QStringLiteral("RUVO_ONLINE_PASSWORD"), U("x")},
                 {QStringLiteral("QT_QPA_PLATFORM"), U("offscreen")}}});
    // Creating a namespace needs rights that many machines and containers don't grant. unshare
    // then reports the error under its own name and ruvo-cli never starts, so the test is skipped
    // instead of failing.
    if (run.err.startsWith("unshare:"))
        GTEST_SKIP() << "no network namespace here: " << run.err.constData();
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(U("找不到服务器 platform-login.invalid"))) << run.err.constData();
}

// --- The readers on their own ---------------------------------------------------------------------

TEST(OnlineAnswers, EnvelopeAndWsdlReadersRefuseWhatIsNotTheirs) {
    const TSoapOperation op{
        QStringLiteral("http://tempuri.org/"), QStringLiteral("Login"), {}, QStringLiteral("LoginResult")};
    // The user name holds all three characters that must be escaped in the text, so unescaped
    // input would break the envelope or change its structure.
    const QByteArray envelope = BuildSoapEnvelope(op, {{QStringLiteral("username"), U("用户<&>")}});
    EXPECT_TRUE(envelope.contains("<username>用户&lt;&amp;&gt;</username>")) << envelope.constData();

    struct Case {
        const char* body;
        TSoapAnswer::Kind kind;
        const char* text;
    };
    // The first body splits its result into "a", a CDATA section "<b>" and "c", which must be
    // joined to "a<b>c". An Envelope without the SOAP namespace counts as NotXml although it is
    // well formed, while a proper one with an empty Body is Missing and names the element that was
    // expected.
    const Case cases[] = {
        {"<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body><LoginResponse "
         "xmlns='http://tempuri.org/'><LoginResult>a<![CDATA[<b>]]>c</LoginResult></LoginResponse></s:Body></"
         "s:Envelope>",
         TSoapAnswer::Result, "a<b>c"},
        {"<s:Envelope "
         "xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body><s:Fault><faultcode>s:Server</faultcode>"
         "</s:Fault></s:Body></s:Envelope>",
         TSoapAnswer::Fault, "s:Server"},
        {"<Envelope><Body/></Envelope>", TSoapAnswer::NotXml, "SOAP"},
        {"<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Body/></s:Envelope>", TSoapAnswer::Missing,
         "LoginResponse"},
        {"<!DOCTYPE x SYSTEM 'file:///etc/passwd'><x/>", TSoapAnswer::Refused, "DTD"},
        {"", TSoapAnswer::NotXml, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const TSoapAnswer a = ParseSoapAnswer(QByteArray(c.body), op);
        EXPECT_EQ(a.kind, c.kind) << a.text.toStdString();
        EXPECT_TRUE(a.text.contains(U(c.text))) << a.text.toStdString();
    }

    QString why;
    EXPECT_FALSE(FindSoapAddress("<definitions/>", QStringLiteral("S"), QStringLiteral("P"), &why));
    EXPECT_TRUE(why.contains(U("WSDL"))) << why.toStdString();
    const QByteArray wsdl =
        "<w:definitions xmlns:w='http://schemas.xmlsoap.org/wsdl/' "
        "xmlns:s='http://schemas.xmlsoap.org/wsdl/soap/' xmlns:s12='http://schemas.xmlsoap.org/wsdl/soap12/'>"
        "<w:service name='S'><w:port name='Q'><s:address location='http://a/q'/></w:port>"
        "<w:port name='P'><s12:address location='http://a/12'/><s:address location=' http://a/p '/>"
        "</w:port></w:service></w:definitions>";
    EXPECT_EQ(FindSoapAddress(wsdl, QStringLiteral("S"), QStringLiteral("P"), &why).value_or(QString()), u"http://a/p");
    // The service exists but the port doesn't, so the message has to name both.
    EXPECT_FALSE(FindSoapAddress(wsdl, QStringLiteral("S"), QStringLiteral("R"), &why));
    EXPECT_TRUE(why.contains(U("没有服务 S 的端口 R"))) << why.toStdString();
}

TEST(OnlineAnswers, ConstructionCheckNeedsManagerAndUnits) {
    TAnswerError e;
    // Projects holding nothing but white space counts as no project, so the answer is a definite
    // false.
    EXPECT_EQ(ParsePersonSignInfo(U("<r><Manager><Units><U><Projects> </Projects></U></Units></Manager></r>"), &e),
              std::optional<bool>(false));
    // One unit with a project is enough, and a unit without a Projects element, like the first
    // here, is no error.
    EXPECT_EQ(
        ParsePersonSignInfo(U("<r><Manager><Units><U/><U><Projects><P/></Projects></U></Units></Manager></r>"), &e),
        std::optional<bool>(true));
    // This tests that the optional is empty, not that it holds false. Without Units nobody can
    // tell whether the manager is busy, and the caller learns the reason from e.
    EXPECT_FALSE(ParsePersonSignInfo(U("<r><Manager/></r>"), &e));
    EXPECT_EQ(e.kind, TAnswerError::Missing);
    EXPECT_TRUE(e.text.contains(U("Units")));
}

TEST(OnlineAnswers, SettingsFallBackToTheBuiltInPlacesWhenEmpty) {
    ruvo::test::ScratchDir dir;
    // Covers three states of a key: Address1 is present but empty and Address2 has blanks around
    // its value, while the data exchange keys are absent. Empty and absent keys both give the
    // built-in default, and the blanks are trimmed.
    ruvo::test::WriteBytes(dir.file(QStringLiteral("Setting.ini")),
                           "[WebService]\r\nAddress1=\r\nAddress2= http://h:1/e.asmx?WSDL \r\nTimeOut=1500\r\n");
    const TOnlineSettings s = TOnlineSettings::From(LoadSwitches(dir.path()));
    EXPECT_EQ(s.loginWsdl, QString::fromUtf16(DefaultLoginWsdl));
    EXPECT_EQ(s.enterpriseWsdl, u"http://h:1/e.asmx?WSDL");
    EXPECT_EQ(s.dataExchangeAddress, QString::fromUtf16(DefaultDataExchangeAddress));
    EXPECT_EQ(s.dataExchangeToken.size(), 32);
    EXPECT_EQ(s.timeoutMs, 1500);
}

} // namespace
