// The project session: a project's life from new or open to save and close, without windows.

#include "program_folder.h"
#include "project_session.h"
#include "support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

const TPrjAttrInput kAttrs{QStringLiteral("青山水库"), QStringLiteral("青山县水利局"), QStringLiteral("pw"),
                           QStringLiteral("pw"),        QStringLiteral("lock"),       QStringLiteral("lock")};

// A program folder of its own for each test, with the shipped Version.ini.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        WriteBytes(home + QStringLiteral("Version.ini"), "[SoftVersion]\r\nVersionNo=3.5.0.1\r\n");
    }
    void TearDown() override { SetProgramFolderForTests(QString()); }

    std::unique_ptr<TProjectSession> Make(bool isTender) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.ui = &ui;
        return std::make_unique<TProjectSession>(ctx);
    }

    void AddBasicInfo(TProjectSession& s, const QString& name, const QString& content, const QString& required) {
        TDataList& jbxx = s.ProjectData().JBXX();
        TDataItem* row = jbxx.Items(jbxx.Add());
        row->SetText(row->FieldNamed("项目名称"), name);
        row->SetText(row->FieldNamed("内容"), content);
        row->SetText(row->FieldNamed("必填项"), required);
    }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
};

} // namespace

TEST_F(Session, NewTenderProject) {
    auto s = Make(true);
    EXPECT_FALSE(s->NewTenderProject(TPrjAttrInput{}));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("请填写【工程名称】信息！")});
    EXPECT_FALSE(s->IsOpen());

    ASSERT_TRUE(s->NewTenderProject(kAttrs));
    EXPECT_EQ(s->Attributes().ProjectName, QStringLiteral("青山水库"));
    EXPECT_EQ(s->Attributes().BuildUnit, QStringLiteral("青山县水利局"));
    EXPECT_EQ(s->CurrentFileName(), QStringLiteral("青山水库"));
    ASSERT_EQ(s->SingleProjects().size(), 1u);
    EXPECT_EQ(s->Current().Name(), QStringLiteral("青山水库"));
    EXPECT_TRUE(QFileInfo::exists(s->WorkingFolder() + QStringLiteral("ATemp.xml")));
    EXPECT_TRUE(QFileInfo::exists(s->Current().FilePath()));

    ui.messages.clear();
    EXPECT_FALSE(s->NewTenderProject(kAttrs));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("只能对一个工程进行操作！")});
}

TEST_F(Session, SingleProjects) {
    auto s = Make(true);
    ASSERT_TRUE(s->NewTenderProject(kAttrs));
    EXPECT_FALSE(s->DeleteSingleProject(0));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("必须保留一个单项工程！"));

    EXPECT_FALSE(s->NewSingleProject(QStringLiteral("  ")));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("单项工程名称不能为空！"));
    ASSERT_TRUE(s->NewSingleProject(QStringLiteral(" 泵站 ")));
    EXPECT_EQ(s->SingleProjects().size(), 2u);
    EXPECT_EQ(s->CurrentIndex(), 1);
    EXPECT_EQ(s->Current().Name(), QStringLiteral("泵站"));
    EXPECT_TRUE(GuidFromString(s->Current().SPrjGuid()).has_value());

    EXPECT_TRUE(s->RenameSingleProject(1, QStringLiteral("一号泵站")));
    EXPECT_EQ(s->SingleProjects()[1]->Name(), QStringLiteral("一号泵站"));
    EXPECT_FALSE(s->RenameSingleProject(1, QString()));

    ui.answer = TButton::Cancel;
    EXPECT_FALSE(s->DeleteSingleProject(0));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("您确认要删除单项工程[青山水库]吗？"));
    EXPECT_EQ(s->SingleProjects().size(), 2u);
    ui.answer = TButton::Yes;
    EXPECT_TRUE(s->DeleteSingleProject(0));
    ASSERT_EQ(s->SingleProjects().size(), 1u);
    EXPECT_EQ(s->Current().Name(), QStringLiteral("一号泵站"));
    EXPECT_EQ(s->Current().Index(), 0);
}

TEST_F(Session, BasicInformationRules) {
    for (const bool isTender : {true, false}) {
        SCOPED_TRACE(isTender ? "tendering" : "bidding");
        ScratchDir other;
        home = other.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        auto s = Make(isTender);
        ASSERT_TRUE(s->OpenProjectWindow(QStringLiteral("p")));
        AddBasicInfo(*s, QStringLiteral("工程名称"), QStringLiteral("旧名"), QString());
        AddBasicInfo(*s, QStringLiteral("工程名称（全称）"), QStringLiteral("青山水库"), QStringLiteral("招标"));
        AddBasicInfo(*s, QStringLiteral("投标人名称"), QStringLiteral("某建设集团"), QStringLiteral("投标"));
        AddBasicInfo(*s, QStringLiteral("招标人"), QStringLiteral(" "), QStringLiteral("招标"));
        AddBasicInfo(*s, QStringLiteral("项目经理"), QString(), QStringLiteral("投标"));
        EXPECT_EQ(s->GetProjectName(), QStringLiteral("青山水库"));
        EXPECT_EQ(s->GetBidderName(), isTender ? QStringLiteral("某建设集团") : QString());
        ui.messages.clear();
        EXPECT_FALSE(s->CheckRequired());
        EXPECT_EQ(ui.messages, QStringList{isTender ? QStringLiteral("必须填写[招标人]！")
                                                    : QStringLiteral("必须填写[项目经理]！")});
    }
}

TEST_F(Session, CommitEditsGivesTheBasicInformationToTheSingleProjects) {
    auto s = Make(true);
    ASSERT_TRUE(s->NewTenderProject(kAttrs));
    ASSERT_TRUE(s->NewSingleProject(QStringLiteral("泵站")));
    AddBasicInfo(*s, QStringLiteral("工程名称"), QStringLiteral("青山水库"), QString());
    s->CommitEdits(false);
    EXPECT_EQ(s->Current().DataBase().List(TableId::JBXX)->Count(), 1);
    EXPECT_EQ(s->SingleProjects()[0]->DataBase().List(TableId::JBXX)->Count(), 0);
    s->CommitEdits(true);
    EXPECT_EQ(s->SingleProjects()[0]->DataBase().List(TableId::JBXX)->Count(), 1);
    TRVDataBase first(s->SingleProjects()[0]->FilePath());
    first.LoadAll();
    EXPECT_EQ(first.List(TableId::JBXX)->Count(), 1);
    TRVXmlDataBase xml(s->WorkingFolder() + QStringLiteral("ATemp.xml"));
    EXPECT_TRUE(xml.LoadXml());
}
