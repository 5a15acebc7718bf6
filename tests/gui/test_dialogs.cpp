// The program's message boxes, password, version, about, progress and packing windows, the project
// attributes, single-project name and new-bid-project windows, the single-instance lock and the
// handler of errors that reach the event loop.

#include "about_box.h"
#include "edf_file.h"
#include "error.h"
#include "message_boxes.h"
#include "new_project_window.h"
#include "packages.h"
#include "packing_window.h"
#include "password_window.h"
#include "program_folder.h"
#include "progress_window.h"
#include "project_attr_window.h"
#include "single_instance.h"
#include "single_project_name_window.h"
#include "support.h"
#include "test_dialog_support.h"
#include "version_window.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

using namespace ruvo;
using ruvo::test::AnswerNextModal;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Registered during static initialisation, so that GuiEnvironment creates the application object
// before the first test runs. Googletest takes ownership of the pointer; the variable is there to
// give the call a place to run.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new ruvo::test::GuiEnvironment);

// Returns the captions sorted, because the order in which a QMessageBox lists its buttons depends
// on more than the order they were added in. The caller sorts its expected list the same way.
QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* b : box.buttons())
        texts << b->text();
    texts.sort();
    return texts;
}

// Clicks the button of `w` whose text is `text`.
void Click(QWidget* w, const QString& text) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->text() == text) {
            // The click may close the window, so the search ends here and touches none of the
            // other buttons.
            b->click();
            return;
        }
    // Reached when no caption matched. ADD_FAILURE records the failure and lets the code go on, so
    // it also works inside the lambdas that call this helper.
    ADD_FAILURE() << "no button " << text.toStdString();
}

} // namespace

TEST(MessageBoxes, CaptionIconAndButtonsOfEachKind) {
    struct Case {
        TMessageKind kind;
        QMessageBox::Icon icon;
        QStringList buttons; // sorted
    };
    // The three asking kinds share the question icon and differ in their buttons alone; Info is
    // the one with the information icon.
    const Case cases[] = {
        {TMessageKind::Info, QMessageBox::Information, {QStringLiteral("确定")}},
        {TMessageKind::OkCancel, QMessageBox::Question, {QStringLiteral("取消"), QStringLiteral("确定")}},
        {TMessageKind::YesNo, QMessageBox::Question, {QStringLiteral("否"), QStringLiteral("是")}},
        {TMessageKind::YesNoCancel,
         QMessageBox::Question,
         {QStringLiteral("取消"), QStringLiteral("否"), QStringLiteral("是")}},
    };
    for (const Case& c : cases) {
        auto box = MakeMessageBox(c.kind, QStringLiteral("是否保存 [青山水库] 工程？"), QStringLiteral("警告"), nullptr);
        QStringList expected = c.buttons;
        // Both lists go through the same QString comparison, so the order in which the table
        // spells out the captions does not matter.
        expected.sort();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("警告"));
        EXPECT_EQ(box->text(), QStringLiteral("是否保存 [青山水库] 工程？"));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(ButtonTexts(*box), expected);
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(box->isModal());
    }
}

// Each question blocks in the event loop of its own box. The answer is therefore queued with
// AnswerNextModal first and pressed from inside that loop, after which the Ask call returns the
// button.
TEST(MessageBoxes, TheButtonPressedIsTheAnswer) {
    TWindowInteraction ui;
    struct Case {
        QString press;
        std::function<TButton()> ask;
        TButton expected;
    };
    const QString q = QStringLiteral("文件已存在，要覆盖吗？");
    // The same caption is pressed in different kinds of box: 取消 must give Cancel from the
    // three-button question and from the OK/Cancel one, and 否 must give No from both kinds that
    // offer it.
    const Case cases[] = {
        {QStringLiteral("否"), [&] { return ui.AskYesNo(q, QStringLiteral("提示")); }, TButton::No},
        {QStringLiteral("是"), [&] { return ui.AskYesNo(q, QStringLiteral("提示")); }, TButton::Yes},
        {QStringLiteral("取消"), [&] { return ui.AskYesNoCancel(q, QStringLiteral("提示")); }, TButton::Cancel},
        {QStringLiteral("否"), [&] { return ui.AskYesNoCancel(q, QStringLiteral("提示")); }, TButton::No},
        {QStringLiteral("确定"), [&] { return ui.AskOkCancel(q, QStringLiteral("提示")); }, TButton::Ok},
        {QStringLiteral("取消"), [&] { return ui.AskOkCancel(q, QStringLiteral("提示")); }, TButton::Cancel},
    };
    for (const Case& c : cases) {
        // Written inside the modal loop and read after c.ask() has returned. The queued lambda
        // holds it by reference, so it has to live until then.
        QString caption;
        AnswerNextModal([&](QWidget* w) {
            caption = w->windowTitle();
            Click(w, c.press);
        });
        EXPECT_EQ(c.ask(), c.expected) << c.press.toStdString();
        EXPECT_EQ(caption, QStringLiteral("提示"));
    }
}

TEST(PasswordWindow, ReturnsTheEntryAsTypedOrNothingWhenCancelled) {
    TWindowInteraction ui;
    AnswerNextModal([](QWidget* w) {
        auto* window = qobject_cast<TfrmInput*>(w);
        // ASSERT_NE returns from the lambda alone; it guards the lines below it against a null
        // window and does not end the test.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("提示"));
        EXPECT_EQ(window->edtPsw->echoMode(), QLineEdit::Password);
        // The blanks at both ends must come back with the password, which is compared untrimmed
        // below.
        window->edtPsw->setText(QStringLiteral(" pw 1 "));
        window->btnOk->click();
    });
    EXPECT_EQ(ui.AskPassword(), std::optional<QString>(QStringLiteral(" pw 1 ")));

    // Text is entered before cancelling, so the nullopt can come from the button alone and not
    // from an empty field.
    AnswerNextModal([](QWidget* w) {
        static_cast<TfrmInput*>(w)->edtPsw->setText(QStringLiteral("pw"));
        static_cast<TfrmInput*>(w)->btnCancel->click();
    });
    EXPECT_EQ(ui.AskPassword(), std::nullopt);
}

TEST(VersionWindow, ShowsBothRecordsAndTheTextOfTheResult) {
    // Result 0 is the mismatch that asks for the matching program, 1 the one that may still be
    // used and merely advises an update.
    for (int result : {0, 1}) {
        // The first record carries the link and the second has none, so the address in the label
        // and its tool tip must come from the program's record, not the file's.
        Tfrm_UpdateProgram w(result, VersionRecord(QStringLiteral("3.5.0.1"), QStringLiteral("水利"), QStringLiteral("https://u.example/d")),
                             VersionRecord(QStringLiteral("3.5.0.2"), QStringLiteral("江西"), QString()));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("文件版本提示"));
        EXPECT_TRUE(w.lblLink->text().contains(result == 0
                                                   ? QStringLiteral("主程序版本与文件版本不一致，请下载相应的程序打开此文件")
                                                   : QStringLiteral("当前版本不一致,但可以兼容使用，建议更新")));
        EXPECT_TRUE(w.lblLink->text().contains(QStringLiteral("https://u.example/d")));
        EXPECT_EQ(w.lblLink->toolTip(), QStringLiteral("https://u.example/d"));
        // Collects every label text inside one group box, so the checks below show which box a
        // version landed in without knowing the labels' names. The box must exist, since the
        // result of findChild is used at once.
        auto labels = [&](const char* box) {
            QStringList texts;
            for (QLabel* l : w.findChild<QGroupBox*>(QString::fromLatin1(box))->findChildren<QLabel*>())
                texts << l->text();
            return texts;
        };
        EXPECT_TRUE(labels("gbProgram").contains(QStringLiteral("3.5.0.1")));
        EXPECT_TRUE(labels("gbProgram").contains(QStringLiteral("水利")));
        EXPECT_TRUE(labels("gbFile").contains(QStringLiteral("3.5.0.2")));
        EXPECT_TRUE(labels("gbFile").contains(QStringLiteral("江西")));
    }
}

TEST(AboutBox, ThreeLinesOfTheMakerAndTheHomePage) {
    // The maker's text is split at $ and each part is trimmed: " 青山软件 $ 电话 123$ 地址 " gives 青山软件,
    // 电话 123 and 地址, and the blank inside the second part stays.
    TfrmAboutBox box(QStringLiteral("水利工程电子投标文件编制系统"), QStringLiteral(" 青山软件 $ 电话 123$ 地址 "),
                     QStringLiteral("https://www.example.cn"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(box.lblCompany->text(), QStringLiteral("青山软件"));
    EXPECT_EQ(box.lblLine2->text(), QStringLiteral("电话 123"));
    EXPECT_EQ(box.lblLine3->text(), QStringLiteral("地址"));
    EXPECT_EQ(box.lblVersion->text(), QStringLiteral("版本： 3.5.0.1"));
    // The box is not shown in this test, so isVisible would be false for its labels in either
    // case; isHidden tells whether a label itself was hidden.
    EXPECT_FALSE(box.lblHomeCaption->isHidden());

    // Anything but three lines is not shown; without a home page its caption hides.
    TfrmAboutBox two(QStringLiteral("T"), QStringLiteral("甲$乙"), QString());
    EXPECT_TRUE(two.lblCompany->text().isEmpty());
    EXPECT_TRUE(two.lblLine2->text().isEmpty());
    EXPECT_TRUE(two.lblHomeCaption->isHidden());
    EXPECT_TRUE(two.lblHomePage->isHidden());
}

TEST(ProgressWindow, StepsWrapAtTheMaximumAndNothingHappensWithoutAWindow) {
    // Starts from a known state whatever ran before, and shows that hiding is allowed when there
    // is no window.
    HideProgress();
    StepProgress(3); // no window: nothing
    SetProgressTitle(QStringLiteral("x"));
    EXPECT_EQ(ProgressWindow(), nullptr);

    ShowProgress(QStringLiteral("初始化相应配置..."), 10);
    TfrmProgress* w = ProgressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lblTitle->text(), QStringLiteral("初始化相应配置..."));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblWait"))->text(), QStringLiteral("请稍候...."));
    EXPECT_TRUE(w->timer->isActive());
    EXPECT_EQ(w->timer->interval(), 500);
    // With a maximum of 10, 4 and 4 give 8. The third 4 would make 12 and is held at 10, so a full
    // bar is seen once. The step after that restarts at 0, not at 1.
    StepProgress(4);
    StepProgress(4);
    EXPECT_EQ(w->bar->value(), 8);
    StepProgress(4); // reaches the maximum
    EXPECT_EQ(w->bar->value(), 10);
    StepProgress(1); // wraps
    EXPECT_EQ(w->bar->value(), 0);
    SetProgressTitle(QStringLiteral("正在检查..."));
    EXPECT_EQ(w->lblTitle->text(), QStringLiteral("正在检查..."));

    ShowProgress(QStringLiteral("again"), 10); // brought to the front, not made twice
    EXPECT_EQ(ProgressWindow(), w);
    HideProgress();
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST(PackingWindow, PacksOnTheWorkerAndShowsItsProgress) {
    ScratchDir dir;
    QStringList files;
    // The sizes run from 200000 to 200003 bytes and each file has a fill letter of its own, so
    // swapped or shortened contents would show in the byte comparison after unpacking.
    for (int i = 0; i < 4; ++i) {
        const QString f = dir.file(QStringLiteral("文件%1.bin").arg(i));
        WriteBytes(f, QByteArray(200000 + i, char('a' + i)));
        files << f;
    }
    const QString target = dir.file(QStringLiteral("青山水库.tbs"));
    QList<int> seen;
    TFrmFile window(files, target, QStringLiteral("qz7391"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("生成投标文件"));
    // Connected before exec so that the values set while the window runs are recorded.
    // valueChanged fires on a change, so the list holds no direct repeats.
    QObject::connect(window.bar, &QProgressBar::valueChanged, [&](int v) { seen << v; });
    ASSERT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_TRUE(window.FailureText().isEmpty());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), 100);
    // The bar may jump but must not go back; how many values arrive is left open.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

    // The file is a real encrypted package holding each file under its name.
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(UnpackArchive(target, out, QStringLiteral("qz7391")));
    for (const QString& f : files)
        EXPECT_EQ(ReadBytes(out + QLatin1Char('/') + QFileInfo(f).fileName()), ReadBytes(f));
}

TEST(PackingWindow, AFailureClosesWithoutOkAndKeepsTheEarlierFile) {
    ScratchDir dir;
    const QString target = dir.file(QStringLiteral("old.tbs"));
    WriteBytes(target, "earlier file");
    QString failure;
    // The one input does not exist, so packing has to fail. The old target must keep its bytes and
    // no .bak may be left beside it. The text after the fixed prefix is not compared.
    EXPECT_FALSE(PackFiles({dir.file(QStringLiteral("missing.RD"))}, target, QStringLiteral("qz7391"), nullptr, &failure));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("压缩失败！失败原因："))) << failure.toStdString();
    EXPECT_EQ(ReadBytes(target), QByteArray("earlier file"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".bak")));
}

TEST(ProjectAttributesWindow, RefusesUntilEveryRuleHoldsAndFocusesTheField) {
    TScriptedInteraction ui;
    struct Case {
        TPrjAttrInput in;
        QString message;
        const char* focus;
    };
    // The first case leaves every field empty and still expects one message, because checking
    // stops at the first broken rule, the name. The others break one rule each: in the fourth the
    // password is two blanks, which count as empty, and in the fifth the lock passwords l and m
    // differ.
    const Case cases[] = {
        {{}, QStringLiteral("请填写【工程名称】信息！"), "edtName"},
        {{QStringLiteral("青山"), QString(), QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("l"), QStringLiteral("l")},
         QStringLiteral("请填写【建设单位】信息！"), "edtUnit"},
        {{QStringLiteral("青山/水库"), QStringLiteral("局"), QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("l"), QStringLiteral("l")},
         QStringLiteral("工程名称不能包含如下特殊字符,\r\n\\/\":?<>*|[]"), "edtName"},
        {{QStringLiteral("青山"), QStringLiteral("局"), QStringLiteral("  "), QStringLiteral("p"), QStringLiteral("l"), QStringLiteral("l")},
         QStringLiteral("请输入工程密码"), "edtPassword"},
        {{QStringLiteral("青山"), QStringLiteral("局"), QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("l"), QStringLiteral("m")},
         QStringLiteral("清单锁定密码两次输入不一致！"), "edtLockPass"},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        TfrmPrjAttr w(2, c.in, ui);
        // Shown without exec, so the click returns here and the window can be examined while it is
        // still open.
        w.show();
        w.activateWindow();
        w.btnOk->click();
        EXPECT_EQ(ui.messages, QStringList{c.message});
        // A dialog's result is Rejected until it finishes, so this line alone would also hold for
        // an untouched window; isVisible below is what tells a refusal from a close.
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_TRUE(w.isVisible()) << "the window stays open";
        EXPECT_EQ(w.focusWidget() ? w.focusWidget()->objectName() : QString(), QString::fromLatin1(c.focus));
    }
}

TEST(ProjectAttributesWindow, ModifyModeKeepsThePasswordsAndSetsTheBasis) {
    TScriptedInteraction ui;
    TPrjAttri attrs;
    attrs.ProjectName = QStringLiteral("青山水库");
    attrs.BuildUnit = QStringLiteral("青山县水利局");
    attrs.ProjectPassword = QStringLiteral("pw");
    attrs.LockPassword = QStringLiteral("lock");
    // Starts at a value other than 2018, so the change on OK and its absence on cancel can both be
    // seen.
    attrs.Basis = QStringLiteral("2014");
    AnswerNextModal([](QWidget* w) {
        auto* window = qobject_cast<TfrmPrjAttr*>(w);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("新建工程属性"));
        EXPECT_EQ(window->edtName->text(), QStringLiteral("青山水库"));
        EXPECT_EQ(window->edtPassword->echoMode(), QLineEdit::Password);
        // The blanks around the new unit must be gone when it is stored.
        window->edtUnit->setText(QStringLiteral("  青山县水务局 "));
        window->btnOk->click();
    });
    ASSERT_TRUE(EditProjectAttributes(2, attrs, ui, nullptr));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(attrs.BuildUnit, QStringLiteral("青山县水务局"));
    EXPECT_EQ(attrs.ProjectPassword, QStringLiteral("pw"));
    EXPECT_EQ(attrs.LockPassword, QStringLiteral("lock"));
    EXPECT_EQ(attrs.Basis, QStringLiteral("2018"));

    AnswerNextModal([](QWidget* w) { static_cast<TfrmPrjAttr*>(w)->btnCancel->click(); });
    // The accepted edit left 2018 here, so the old value is put back before the window opens
    // again; cancelling must leave it alone.
    attrs.Basis = QStringLiteral("2014");
    EXPECT_FALSE(EditProjectAttributes(2, attrs, ui, nullptr));
    EXPECT_EQ(attrs.Basis, QStringLiteral("2014"));
}

TEST(SingleProjectNameWindow, BlanksAreRefusedAndTheNameIsTrimmed) {
    TScriptedInteraction ui;
    AnswerNextModal([](QWidget* w) {
        auto* window = qobject_cast<TfrmInputSPrjName*>(w);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->edtSPrjName->text(), QStringLiteral("旧名"));
        // Three blanks count as an empty name. The refusal goes to the scripted ui, which notes it
        // in messages, so the lambda can go straight on to the second entry.
        window->edtSPrjName->setText(QStringLiteral("   "));
        window->btnOk->click(); // refused, stays open
        EXPECT_TRUE(window->isVisible());
        window->edtSPrjName->setText(QStringLiteral("  溢洪道  "));
        window->btnOk->click();
    });
    // The window must show this name without its blanks, as the answer above checks, and OK
    // replaces the variable with the new trimmed name.
    QString name = QStringLiteral("  旧名 ");
    ASSERT_TRUE(AskSinglePrjName(name, ui, nullptr));
    EXPECT_EQ(name, QStringLiteral("溢洪道"));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("单项工程名称不能为空！")});
}

// Points the program folder at a scratch directory for the length of each test. The path ends in a
// slash because names are appended to it directly, as in home + 我的工程; TearDown takes the setting
// back so that later tests do not depend on this folder.
class NewBidProjectWindow : public ::testing::Test {
protected:
    void SetUp() override {
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        QDir().mkpath(home + QStringLiteral("我的工程"));
    }
    void TearDown() override { SetProgramFolderForTests(QString()); }
    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
};

TEST_F(NewBidProjectWindow, TakesInAnEdfTenderAndShowsItsSummary) {
    const QString summary = dir.file(QStringLiteral("项目信息.xml"));
    // MarkCode decides which field an entry fills: Prj_ProjectName goes to Edt_ProjectName,
    // Prj_TendereeNo to Edt_ProjectCode and Prj_BuildCompany to Edt_ZbPeople.
    WriteBytes(summary, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>"
                                       "<i MarkCode=\"Prj_ProjectName\" Content=\"青山水库\"/>"
                                       "<i MarkCode=\"Prj_TendereeNo\" Content=\"QS-17\"/>"
                                       "<i MarkCode=\"Prj_BuildCompany\" Content=\"青山县水利局\"/></root>")
                            .toUtf8());
    const QString rd = dir.file(QStringLiteral("p.RD"));
    // Not a real package: taking in the tender must succeed at this stage whatever the RD file
    // contains.
    WriteBytes(rd, "package");
    const QString tender = dir.file(QStringLiteral("青山水库.招标文件"));
    MakeEdf(tender, {{QStringLiteral("DocumentIdentifier"), QStringLiteral("ID-1")}},
            {{QStringLiteral("summary"), summary}, {QStringLiteral("BUSINESS_RD"), rd}});

    QString filterAsked;
    // The file chooser is handed in as a callback, so no dialog opens. The lambda notes the filter
    // it was asked with and answers with the tender made above.
    TFrm_NewProject w([&](const QString& filter) { filterAsked = filter; return tender; }, ui);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("新建投标工程"));
    w.Btn_OK->click(); // nothing taken in yet
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("招标文件未导入,请先导入招标文件！")});
    EXPECT_NE(w.result(), QDialog::Accepted);

    w.Btn_Import->click();
    EXPECT_EQ(filterAsked, QStringLiteral("招标文件(*.招标文件;*.补充文件)|*.招标文件;*.补充文件"));
    EXPECT_EQ(w.Edt_ZbFilePath->text(), tender);
    EXPECT_EQ(w.Edt_ProjectName->text(), QStringLiteral("青山水库"));
    EXPECT_EQ(w.Edt_ProjectCode->text(), QStringLiteral("QS-17"));
    EXPECT_EQ(w.Edt_ZbPeople->text(), QStringLiteral("青山县水利局"));
    // The tail of the line is compared, which leaves open what stands before the colon.
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral(" : 招标文件解析完成")));
    EXPECT_TRUE(w.Btn_OK->isEnabled());
    EXPECT_TRUE(w.Btn_Import->isEnabled());
    w.Btn_OK->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.TenderFile(), tender);
}

TEST_F(NewBidProjectWindow, ATenderWithoutSummaryLeavesTheFieldsEmpty) {
    const QString rd = dir.file(QStringLiteral("p.RD"));
    WriteBytes(rd, "package");
    const QString tender = dir.file(QStringLiteral("坏.招标文件"));
    // Without a summary this is a well-formed EDF file that is no valid tender. The path field has
    // to stay empty too, and OK must refuse just as if no file had been chosen.
    MakeEdf(tender, {}, {{QStringLiteral("BUSINESS_RD"), rd}});
    TFrm_NewProject w([&](const QString&) { return tender; }, ui);
    w.Btn_Import->click();
    EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("无效招标文件")));
    EXPECT_TRUE(w.Edt_ZbFilePath->text().isEmpty());
    EXPECT_TRUE(w.Edt_ProjectName->text().isEmpty());
    w.Btn_OK->click();
    EXPECT_TRUE(ui.messages.contains(QStringLiteral("招标文件未导入,请先导入招标文件！")));
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST(SingleInstance, ASecondHolderIsRefusedUntilTheFirstEnds) {
    ScratchDir dir;
    // Held by pointer so that reset can end the first holder in mid-test, while the second is
    // alive and can try again.
    auto first = std::make_unique<TSingleInstance>(dir.path());
    EXPECT_EQ(first->LockPath(), dir.file(QStringLiteral("ruvo")));
    ASSERT_TRUE(first->Acquire());
    // Both holders live in one process, so the lock must keep objects apart and not just
    // processes.
    TSingleInstance second(dir.path());
    EXPECT_FALSE(second.Acquire());
    first.reset();
    EXPECT_TRUE(second.Acquire());
}

TEST(SingleInstance, ASecondProgramEndsSilentlyWhileTheFirstRuns) {
    const QString program = QStringLiteral(RUVO_BIN_DIR "/ruvo");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "the desktop program is not built";
    ScratchDir home, runtime;
    // Both runs share one private runtime folder, where the lock file appears, and one private
    // home, so a copy of the program already running on the machine does not get in the way.
    const ruvo::test::RunOptions env{.env = {{QStringLiteral("RUVO_HOME"), home.path()},
                                            {QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()},
                                            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}};
    ruvo::test::BackgroundProcess first(program, {}, env);
    ASSERT_TRUE(first.started());
    const QString lock = runtime.file(QStringLiteral("ruvo"));
    // Waits at most 500 × 10 ms = 5 s for the lock file, because a second start proves nothing
    // before the first program has got that far.
    for (int i = 0; i < 500 && !QFileInfo::exists(lock); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(lock));

    ruvo::test::RunOptions secondRun = env;
    // A second instance that stays up must fail the test after 20 s instead of hanging it.
    secondRun.timeoutMs = 20000;
    const ruvo::test::ProcessRun second = ruvo::test::RunProcess(program, {}, secondRun);
    ASSERT_TRUE(second.finished) << "the second instance must end by itself";
    EXPECT_EQ(second.code, 0);
    EXPECT_TRUE(second.out.isEmpty());
    EXPECT_TRUE(first.running());
}

namespace {
// Throws for QEvent::User alone; other events take the normal path, so what Qt itself sends to the
// object does not set it off.
class Throwing : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw Error(QStringLiteral("磁盘已满"));
        return QObject::event(e);
    }
};
} // namespace

TEST(UnhandledErrors, AreShownWithTheProgramsMessageAndTheProgramGoesOn) {
    ScratchDir dir;
    SetProgramFolderForTests(dir.path() + QLatin1Char('/'));
    TScriptedInteraction ui;
    ruvo::test::App()->SetInteraction(&ui);
    Throwing target;
    QEvent event(QEvent::User);
    // sendEvent delivers through the application object, so the Error has to be caught there: the
    // call returns false, and nothing is thrown into the test.
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
    // The application was given the address of a local variable, so it is taken back before ui
    // goes out of scope.
    ruvo::test::App()->SetInteraction(nullptr);
    SetProgramFolderForTests(QString());
    // What is shown is the fixed text, not the 磁盘已满 carried by the exception.
    EXPECT_EQ(ui.messages, QStringList{QString::fromUtf16(kUnhandledErrorText)});
}
