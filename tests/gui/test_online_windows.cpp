// The windows of the online services against the platform's SOAP services on loopback: the login, the
// aptitude list and the manager list with their rules, and the project window's two buttons end to
// end into the basic information, after which no file of the program folder holds the password.

#include "data_control.h"
#include "gbk_codec.h"
#include "online_platform.h"
#include "online_test_server.h"
#include "online_windows.h"
#include "program_folder.h"
#include "project_window.h"
#include "settings.h"
#include "support.h"
#include "tables.h"
#include "window_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::OnlineTestServer;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// The tests write their Chinese texts as UTF-8 literals; going through here turns them into
// strings that compare equal to what the widgets and the message list return.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each test gets its own loopback server, scratch program folder and message recorder. Session and
// window stay null except in the last test, which builds the whole project window. Members are
// destroyed in reverse order of declaration, so the window goes before the session it refers to,
// and both go before ui, dir and server.
class OnlineWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::WindowTestApplication(); }
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body but still run TearDown, which copes
        // because resetting a null unique_ptr does nothing.
        ASSERT_TRUE(server.running()) << server.why().toStdString();
        // The trailing slash matters: the tests append bare file names such as Setting.ini
        // directly to this path.
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        ruvo::test::PrepareWindowProgramFolder(home);
    }
    void TearDown() override {
        // The window was built on a reference to the session, so it has to go first.
        window.reset();
        session.reset();
        SetProgramFolderForTests(QString());
    }
    // Builds the client settings from switches held in memory, so the dialog tests need no ini
    // file. The default of 20 seconds is long enough never to matter on loopback; the slow server
    // test passes its own value.
    TOnlineSettings Settings(int timeoutMs = 20000) const {
        TSwitches s;
        s.WebServiceAddress1 = server.LoginWsdl();
        s.WebServiceAddress2 = server.EnterpriseWsdl();
        s.DataExchangeAddress = server.DataExchange();
        s.WebServiceTimeOut = timeoutMs;
        return TOnlineSettings::From(s);
    }
    QStringList Rows(QTreeWidget* list, int column) const {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out;
    }
    // The check box sits in the last column, so the same helper serves both lists whatever their
    // number of columns. The row must exist, as topLevelItem gives null beyond the end.
    static void Check(QTreeWidget* list, int row, bool on = true) {
        list->topLevelItem(row)->setCheckState(list->columnCount() - 1, on ? Qt::Checked : Qt::Unchecked);
    }
    // Acts on each modal window as it comes up (the progress windows are left alone) until `done`.
    void WhenModal(std::function<bool(QWidget*)> act) {
        // A click that opens a modal window does not return until that window closes, so the timer
        // must be armed before the click and does its work from the nested event loop. It keeps
        // polling across successive windows until act returns true, and only then deletes itself;
        // an act that captures a test's locals by reference must therefore return true before the
        // test ends.
        auto* timer = new QTimer(qApp);
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && !qobject_cast<TOnlineProgress*>(w) && act(w))
                timer->deleteLater();
        });
        timer->start();
    }
    // Where RUVO_SCREENSHOT_DIR is set, the window as the user sees it.
    static void Shot(QWidget* w, const char* name) {
        const QString folder = qEnvironmentVariable("RUVO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            w->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    OnlineTestServer server;
    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
    std::unique_ptr<TProjectSession> session;
    std::unique_ptr<TProjectWindow> window;
};

TEST_F(OnlineWindows, LoginRefusesBlanksAndStaysOpenUntilTheServerSaysYes) {
    TOnlineClient client(Settings());
    TfrmLogin w(client, ui);
    EXPECT_EQ(w.windowTitle(), U("登陆"));
    EXPECT_EQ(w.Password->echoMode(), QLineEdit::Password);
    struct Step {
        const char* user;
        const char* password;
        const char* says; // the message, or its first line
        bool accepted;
    };
    // The steps run in order on one and the same dialog, which has to survive four refusals before
    // the last step is accepted. A null message means that nothing may be shown.
    const Step steps[] = {
        {"   ", "x", "用户名不能为空！", false},
        {"tester", "   ", "密码不能为空！", false},
        {"tester", "wrong", "用户名或密码错误！", false},
        {"fault", "x", "登陆企业库失败！", false},
        {" tester ", OnlineTestServer::kPassword, nullptr, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.user);
        ui.messages.clear();
        w.UserName->setText(U(s.user));
        w.Password->setText(U(s.password));
        w.show();
        // The handler is called directly instead of through exec(), so no modal loop runs and the
        // outcome can be read from result() straight away.
        w.btnOKClick();
        if (s.says) {
            ASSERT_EQ(ui.messages.size(), 1);
            // Only the first line is compared, because a message may carry further detail below
            // it.
            EXPECT_EQ(ui.messages[0].section(u'\n', 0, 0), U(s.says));
        } else {
            EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
        }
        EXPECT_EQ(w.result() == QDialog::Accepted, s.accepted);
        // The std::string makes this a comparison of the characters; two char pointers would be
        // compared by address.
        if (s.password == std::string("wrong"))
            Shot(&w, "login");
    }
    EXPECT_EQ(w.LoggedInUser(), U("tester"));
    EXPECT_TRUE(w.Password->text().isEmpty()) << "the password is not kept";
    // Blanks never reached the server.
    EXPECT_EQ(server.Calls().filter(U("Login")), (QStringList{U("Login tester"), U("Login fault"), U("Login tester")}));
}

TEST_F(OnlineWindows, AptitudeListAllowsExactlyOneChoice) {
    TOnlineClient client(Settings());
    Tfrm_EAptitude w(client, ui, U("tester"));
    w.show();
    w.FetchList();
    QTreeWidget* list = w.EAptitudeTreeList;
    EXPECT_EQ(Rows(list, 0), (QStringList{U("1"), U("2"), U("3")}));
    EXPECT_EQ(Rows(list, 1).value(1), U("河湖整治工程专业承包贰级"));
    Check(list, 1);
    Shot(&w, "aptitudes");
    // Unchecked again so that the first click below meets a list with no choice at all.
    Check(list, 1, false);

    w.btnOKClick();
    EXPECT_EQ(ui.messages, QStringList{U("未选中任何企业资质！")});
    Check(list, 0);
    Check(list, 2);
    w.btnOKClick();
    // The messages were not cleared after the first refusal, so the second one is at index 1.
    EXPECT_EQ(ui.messages.value(1), U("只允许选中一个企业资质！"));
    EXPECT_NE(w.result(), QDialog::Accepted);
    // Leaves row 2 as the only choice, whose text is expected from ChosenAptitude below.
    Check(list, 0, false);
    w.btnOKClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.ChosenAptitude(), U("水工金属结构制作与安装工程专业承包叁级"));

    // An empty Content gives an empty list; a refusal shows the server's Message.
    ui.messages.clear();
    // The user name selects the reply of the test server, here and with "refused" below.
    Tfrm_EAptitude empty(client, ui, U("empty"));
    empty.FetchList();
    EXPECT_EQ(empty.EAptitudeTreeList->topLevelItemCount(), 0);
    empty.btnOKClick();
    EXPECT_EQ(ui.messages, QStringList{U("未选中任何企业资质！")});
    ui.messages.clear();
    Tfrm_EAptitude refused(client, ui, U("refused"));
    refused.FetchList();
    EXPECT_EQ(ui.messages, QStringList{U("该用户没有开通企业库服务！")});
}

TEST_F(OnlineWindows, ManagerListNeedsOneManagerWithAnAptitudeAndChecksHisProjects) {
    TOnlineClient client(Settings());
    Tfrm_SelectManager w(client, ui, U("tester"), true);
    w.show();
    w.FetchList();
    QTreeWidget* list = w.ManagerTreeList;
    EXPECT_EQ(Rows(list, 1), (QStringList{U("张建国"), U("李明"), U("王芳")}));
    EXPECT_EQ(Rows(list, 2), (QStringList{U(OnlineTestServer::kBusyIdNo), U("360102198505054321"), QString()}));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    // Fatal, because the lines below dereference the box.
    ASSERT_NE(w.AptitudeBox(0), nullptr);
    EXPECT_EQ(w.AptitudeBox(0)->count(), 3); // the empty entry and his two aptitudes
    EXPECT_EQ(w.AptitudeBox(0)->itemText(2), U("注册安全工程师"));
    // The third manager has no aptitude, so his box holds nothing but the empty entry.
    EXPECT_EQ(w.AptitudeBox(2)->count(), 1);

    // Clicks OK and expects exactly this one message with the dialog not accepted. The calls below
    // walk through the rules in the order the dialog applies them: the number of managers, then
    // the aptitude, then the projects under construction.
    const auto says = [&](const char* text) {
        ui.messages.clear();
        w.btnOKClick();
        EXPECT_EQ(ui.messages, QStringList{U(text)});
        EXPECT_NE(w.result(), QDialog::Accepted);
    };
    says("未选中任何项目经理！");
    Check(list, 0);
    Check(list, 1);
    says("只允许选中一个项目经理！");
    Check(list, 1, false);
    says("未选择已选项目经理的资质！"); // the cell left untouched
    w.AptitudeBox(0)->setCurrentIndex(0);
    says("未选择已选项目经理的资质！"); // the empty entry is no aptitude
    w.AptitudeBox(0)->setCurrentIndex(1);
    // Index 1 is a real aptitude, so the click gets past the local rules for the first time and
    // the data exchange is asked about this manager.
    says("该项目经理已经有在建工程，不能选择！请重新选取！");
    Check(list, 0, false);
    Check(list, 1);
    w.AptitudeBox(1)->setCurrentIndex(1);
    Shot(&w, "managers");
    ui.messages.clear();
    w.btnOKClick();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.ChosenManager(), U("李明"));
    EXPECT_EQ(w.ChosenAptitude(), U("水利水电工程二级建造师"));
    // Six clicks on OK make only two queries: the first four refusals are settled in the dialog,
    // and only the busy manager and the accepted one are looked up.
    EXPECT_EQ(server.Calls().filter(U("getPersonSignInfo")),
              (QStringList{U("getPersonSignInfo ") + U(OnlineTestServer::kBusyIdNo),
                           U("getPersonSignInfo 360102198505054321")}));

    // Without the construction check the busy manager is taken and the data exchange is not asked.
    Tfrm_SelectManager unchecked(client, ui, U("tester"), false);
    unchecked.FetchList();
    Check(unchecked.ManagerTreeList, 0);
    unchecked.AptitudeBox(0)->setCurrentIndex(1);
    unchecked.btnOKClick();
    EXPECT_EQ(unchecked.ChosenManager(), U("张建国"));
    // The count covers the whole test, so it is still the two queries of the first dialog.
    EXPECT_EQ(server.Calls().filter(U("getPersonSignInfo")).size(), 2);
}

TEST_F(OnlineWindows, ASlowServerEndsInTheTimeOutWithTheWindowAnswering) {
    TOnlineClient client(Settings(800));
    Tfrm_SelectManager w(client, ui, U("slow"), false);
    w.show();
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        // Looks at the progress window once, at the third tick, about 150 ms into a call that
        // lasts 800 ms.
        if (auto* p = qobject_cast<TOnlineProgress*>(QApplication::activeModalWidget()); p && ticks == 3) {
            EXPECT_EQ(p->windowTitle(), U("正在获取项目经理信息"));
            EXPECT_EQ(p->bar->value(), 50);
            Shot(p, "progress");
        }
    });
    tick.start(50);
    w.FetchList();
    // A tick every 50 ms over 800 ms gives up to about 16; asking for five leaves room for a
    // loaded machine, while a blocked event loop would give none.
    EXPECT_GE(ticks, 5) << "the event loop ran while the server was slow";
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].section(u'\n', 0, 0), U("连接超时！"));
    EXPECT_EQ(w.ManagerTreeList->topLevelItemCount(), 0);

    // Cancelling the progress window ends the call without a message.
    ui.messages.clear();
    TOnlineClient patient(Settings(20000));
    Tfrm_EAptitude a(patient, ui, U("slow"));
    // Armed before FetchList, which does not return until the call has ended.
    QTimer::singleShot(300, [] {
        if (auto* p = qobject_cast<TOnlineProgress*>(QApplication::activeModalWidget()))
            p->btnCancel->click();
    });
    QElapsedTimer clock;
    clock.start();
    a.FetchList();
    // The time-out is 20 seconds and the cancel comes after 300 ms, so ending within 3 seconds
    // shows that the cancel ended the call.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
}

// The two buttons of the project window: one login for both, the choices in the basic information, a
// missing row skipped, and afterwards no trace of the password in the program folder.
TEST_F(OnlineWindows, PlatformButtonsFillTheBasicInformation) {
    // Has to be written before LoadSwitches reads the folder below, since this test takes the
    // server addresses from the file instead of from Settings().
    WriteBytes(home + QStringLiteral("Setting.ini"), server.SettingIni());
    TSessionContext ctx;
    ctx.programFolder = home;
    ctx.isTender = false;
    ctx.ui = &ui;
    ctx.switches = LoadSwitches(home);
    session = std::make_unique<TProjectSession>(ctx);
    ASSERT_TRUE(session->OpenProjectWindow(QStringLiteral("p")));
    TDataList& jbxx = session->ProjectData().JBXX();
    // Only these two rows are added. The row JBXX_TB_XMJLZZ is left out on purpose, so that the
    // end of the test can show it is not created.
    for (auto [name, ref] : {std::pair{"企业资质", "JBXX_TB_QYZZ"}, std::pair{"项目经理", "JBXX_TB_XMJL"}}) {
        TDataItem* r = jbxx.Items(jbxx.Add());
        r->SetText("项目名称", U(name));
        r->SetText("引用号", U(ref));
        r->SetFlagLock(15);
    }
    window = std::make_unique<TProjectWindow>(*session, ui);
    window->resize(1200, 700);
    window->show();
    QPushButton* aptitudeButton = nullptr;
    QPushButton* managerButton = nullptr;
    // The buttons are told apart by their text: the one that is not the aptitude button is taken
    // as the manager button.
    for (QPushButton* b : window->findChild<QWidget*>(QStringLiteral("Panel2"))->findChildren<QPushButton*>())
        (b->text() == U("获取企业资质") ? aptitudeButton : managerButton) = b;
    ASSERT_TRUE(aptitudeButton && managerButton);
    ASSERT_TRUE(aptitudeButton->isEnabled()) << "the bidding role's buttons";

    // First a login that the server fails (it goes to the log), then the real one, then the choice.
    QStringList seen;
    int logins = 0;
    // Traced: the first poll logs in as "fault" and is refused, the dialog stays open, and the
    // next poll enters the real user. After that the aptitude window is polled until its list has
    // rows, row 0 is checked and true ends the timer.
    WhenModal([&](QWidget* w) {
        seen << w->objectName();
        if (auto* login = qobject_cast<TfrmLogin*>(w)) {
            login->UserName->setText(++logins == 1 ? U("fault") : U(OnlineTestServer::kUser));
            login->Password->setText(U(OnlineTestServer::kPassword));
            login->btnOK->click();
        } else if (auto* apt = qobject_cast<Tfrm_EAptitude*>(w); apt && apt->EAptitudeTreeList->topLevelItemCount()) {
            Check(apt->EAptitudeTreeList, 0);
            apt->btnOK->click();
            return true;
        }
        return false;
    });
    aptitudeButton->click();
    EXPECT_EQ(logins, 2);

    WhenModal([&](QWidget* w) {
        seen << w->objectName();
        if (auto* m = qobject_cast<Tfrm_SelectManager*>(w); m && m->ManagerTreeList->topLevelItemCount()) {
            // Row 1 is the manager without a project under construction; row 0 would be refused
            // when the check is on.
            Check(m->ManagerTreeList, 1);
            m->AptitudeBox(1)->setCurrentIndex(1);
            m->btnOK->click();
            return true;
        }
        return qobject_cast<TfrmLogin*>(w) != nullptr; // a second login would be a fault: stop there
    });
    managerButton->click();
    // One entry is added per poll, not per window, and the list runs on across both buttons. The
    // two login entries are the failed and the good attempt of the first button, so the second
    // button added none.
    EXPECT_EQ(seen.filter(U("frmLogin")).size(), 2) << "the user name is kept for the second button";
    EXPECT_EQ(seen.filter(U("frm_SelectManager")).size() > 0, true);

    window->Pages()->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("CxTSjbxx")));
    Shot(window.get(), "basic_information");
    window->CommitEdits(true);
    // Keyed by reference number, so contains() can tell a row that does not exist from one whose
    // content is empty.
    QMap<QString, QString> content;
    for (int i = 0; i < jbxx.Count(); ++i)
        content[jbxx.Items(i)->Text("引用号")] = jbxx.Items(i)->Text("内容");
    EXPECT_EQ(content.value(U("JBXX_TB_QYZZ")), U("水利水电工程施工总承包壹级"));
    EXPECT_EQ(content.value(U("JBXX_TB_XMJL")), U("李明"));
    EXPECT_FALSE(content.contains(U("JBXX_TB_XMJLZZ"))) << "a missing row is skipped, not made";

    // The password is in no file of the program folder, the log included.
    window.reset();
    // Both are closed before the folder is searched, so whatever they write on closing is searched
    // as well.
    session.reset();
    const QByteArray log = ReadBytes(home + QStringLiteral("Log.txt"));
    EXPECT_TRUE(gbk::Decode(log).contains(U("登陆企业库失败"))) << "the failed login was logged";
    int files = 0;
    // Hidden and system files are listed too, which QDir::Files alone would leave out.
    QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray bytes = ReadBytes(path);
        ++files;
        // Searched both in the literal's own bytes and in GBK, the encoding the log is decoded
        // from above.
        EXPECT_FALSE(bytes.contains(QByteArray(OnlineTestServer::kPassword))) << path.toStdString();
        EXPECT_FALSE(bytes.contains(gbk::Encode(U(OnlineTestServer::kPassword)))) << path.toStdString();
    }
    // Without this, a search that found no files would pass.
    EXPECT_GT(files, 3);
}

} // namespace
