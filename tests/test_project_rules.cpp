// The rules of the project attributes and the single-project name.

#include "project_rules.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace ruvo;

TEST(ProjectRules, FirstBrokenRuleWins) {
    const TPrjAttrInput good{QStringLiteral("青山水库"), QStringLiteral("水利局"), QStringLiteral("p1"),
                             QStringLiteral("p1"),        QStringLiteral("l1"),   QStringLiteral("l1")};
    struct Case {
        const char* what;
        TPrjAttrInput in;
        QString message;
        TPrjAttrField focus;
    };
    auto with = [&](auto change) {
        TPrjAttrInput in = good;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"all empty", TPrjAttrInput{}, QStringLiteral("请填写【工程名称】信息！"), TPrjAttrField::Name},
        {"blank name", with([](auto& i) { i.name = QStringLiteral("  "); }), QStringLiteral("请填写【工程名称】信息！"),
         TPrjAttrField::Name},
        {"blank unit", with([](auto& i) { i.unit = QStringLiteral(" "); }), QStringLiteral("请填写【建设单位】信息！"),
         TPrjAttrField::Unit},
        {"slash in name", with([](auto& i) { i.name = QStringLiteral("a/b"); }),
         QStringLiteral("工程名称不能包含如下特殊字符,\r\n\\/\":?<>*|[]"), TPrjAttrField::Name},
        {"bracket in name", with([](auto& i) { i.name = QStringLiteral("a]"); }),
         QStringLiteral("工程名称不能包含如下特殊字符,\r\n\\/\":?<>*|[]"), TPrjAttrField::Name},
        {"blank password", with([](auto& i) { i.password = QStringLiteral(" "); }), QStringLiteral("请输入工程密码"),
         TPrjAttrField::Password},
        {"blank repeat", with([](auto& i) { i.repeatPassword.clear(); }), QStringLiteral("再次请输入工程密码"),
         TPrjAttrField::Password},
        {"different", with([](auto& i) { i.repeatPassword = QStringLiteral("p1 "); }),
         QStringLiteral("工程密码两次输入不一致！"), TPrjAttrField::Password},
        {"blank lock", with([](auto& i) { i.lockPassword.clear(); }), QStringLiteral("请输入清单锁定密码"),
         TPrjAttrField::LockPassword},
        {"different lock", with([](auto& i) { i.repeatLockPassword = QStringLiteral("x"); }),
         QStringLiteral("清单锁定密码两次输入不一致！"), TPrjAttrField::LockPassword},
    };
    for (const Case& c : cases) {
        const auto f = ValidateProjectAttributes(c.in);
        ASSERT_TRUE(f) << c.what;
        EXPECT_EQ(f->message, c.message) << c.what;
        EXPECT_EQ(f->focus, c.focus) << c.what;
    }
    EXPECT_FALSE(ValidateProjectAttributes(good));
}

TEST(ProjectRules, TakingTheEntries) {
    TPrjAttri attrs;
    attrs.Basis = QStringLiteral("2015");
    ApplyProjectAttributes({QStringLiteral(" 青山 "), QStringLiteral(" 局 "), QStringLiteral(" p "), QStringLiteral(" p "),
                            QStringLiteral("l"), QStringLiteral("l")},
                           attrs);
    EXPECT_EQ(attrs.ProjectName, QStringLiteral("青山"));
    EXPECT_EQ(attrs.BuildUnit, QStringLiteral("局"));
    EXPECT_EQ(attrs.ProjectPassword, QStringLiteral("p"));
    EXPECT_EQ(attrs.Basis, QStringLiteral("2018"));

    // Modify mode, confirmed without changes: both passwords stay.
    attrs.Basis = QStringLiteral("2015");
    const TPrjAttrInput edit = AttributesForEditing(attrs);
    EXPECT_FALSE(ValidateProjectAttributes(edit));
    ApplyProjectAttributes(edit, attrs);
    EXPECT_EQ(attrs.ProjectPassword, QStringLiteral("p"));
    EXPECT_EQ(attrs.LockPassword, QStringLiteral("l"));
    EXPECT_EQ(attrs.Basis, QStringLiteral("2018"));

    // An entry holding "*" leaves the stored password alone.
    ApplyProjectAttributes({QStringLiteral("n"), QStringLiteral("u"), QStringLiteral("***"), QStringLiteral("***"),
                            QStringLiteral("new"), QStringLiteral("new")},
                           attrs);
    EXPECT_EQ(attrs.ProjectPassword, QStringLiteral("p"));
    EXPECT_EQ(attrs.LockPassword, QStringLiteral("new"));
}

TEST(ProjectRules, SingleProjectName) {
    EXPECT_EQ(ValidateSinglePrjName(QStringLiteral("   ")), QStringLiteral("单项工程名称不能为空！"));
    EXPECT_EQ(ValidateSinglePrjName(QString()), QStringLiteral("单项工程名称不能为空！"));
    EXPECT_FALSE(ValidateSinglePrjName(QStringLiteral(" 泵站 ")));
}
