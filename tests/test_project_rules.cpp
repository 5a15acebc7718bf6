// The rules of the project attributes and the single-project name.

#include "project_rules.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace ruvo;

// Checks the rules that typed project entries must pass and what becomes of them afterwards.
// ValidateProjectAttributes returns the first broken rule as a message and a field to focus, or
// nothing when the entries are good; ApplyProjectAttributes then moves them into the attributes
// and turns the passwords into verifiers. AttributesForEditing prepares the same input for a later
// change, with a placeholder for each password set, and that input goes through the same two steps
// again. Names of single projects and cells of the basic information have checks of their own.
TEST(ProjectRules, FirstBrokenRuleWins) {
    const TPrjAttrInput good{QStringLiteral("青山水库"), QStringLiteral("水利局"), QStringLiteral("p1"),
                             QStringLiteral("p1"),        QStringLiteral("l1"),   QStringLiteral("l1")};
    struct Case {
        const char* what;
        TPrjAttrInput in;
        QString message;
        TPrjAttrField focus;
    };
    // Breaks one field of an otherwise good input, so that the message can only come from that
    // field.
    auto with = [&](auto change) {
        TPrjAttrInput in = good;
        change(in);
        return in;
    };
    // With everything empty the name is reported, ahead of the other fields. A mistake in a
    // repeated password puts the focus on the password itself, not on its repeat, and p1 against
    // p1 with a trailing blank already counts as different.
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
        // A missing result has to stop the test here, because f is dereferenced next.
        ASSERT_TRUE(f) << c.what;
        EXPECT_EQ(f->message, c.message) << c.what;
        EXPECT_EQ(f->focus, c.focus) << c.what;
    }
    EXPECT_FALSE(ValidateProjectAttributes(good));
}

TEST(ProjectRules, TakingTheEntries) {
    TPrjAttri attrs;
    // A value other than 2018, so that the reset by ApplyProjectAttributes is visible.
    attrs.Basis = QStringLiteral("2015");
    ApplyProjectAttributes({QStringLiteral(" 青山 "), QStringLiteral(" 局 "), QStringLiteral(" p "), QStringLiteral(" p "),
                            QStringLiteral("l"), QStringLiteral("l")},
                           attrs);
    // Name and unit are stored without their outer blanks, in contrast to the passwords.
    EXPECT_EQ(attrs.ProjectName, QStringLiteral("青山"));
    EXPECT_EQ(attrs.BuildUnit, QStringLiteral("局"));
    // Stored as a verifier of the password exactly as entered, blanks included.
    EXPECT_TRUE(IsPasswordVerifier(attrs.ProjectPassword));
    EXPECT_TRUE(PasswordMatches(attrs.ProjectPassword, QStringLiteral(" p ")));
    EXPECT_FALSE(PasswordMatches(attrs.ProjectPassword, QStringLiteral("p")));
    EXPECT_EQ(attrs.Basis, QStringLiteral("2018"));

    // Modify mode, confirmed without changes: both passwords stay.
    attrs.Basis = QStringLiteral("2015");
    const TPrjAttri before = attrs;
    const TPrjAttrInput edit = AttributesForEditing(attrs);
    EXPECT_EQ(edit.password, kPasswordPlaceholder); // the edits never see a password or its verifier
    EXPECT_EQ(edit.lockPassword, kPasswordPlaceholder);
    // Each password and its repeat hold the same text, so the untouched input passes.
    EXPECT_FALSE(ValidateProjectAttributes(edit));
    ApplyProjectAttributes(edit, attrs);
    // Equal text means the verifier was kept: hashing again, even of the same password, would give
    // a new salt and another text.
    EXPECT_EQ(attrs.ProjectPassword, before.ProjectPassword);
    EXPECT_EQ(attrs.LockPassword, before.LockPassword);
    EXPECT_EQ(attrs.Basis, QStringLiteral("2018"));

    // The placeholder keeps a set password; any other entry, "*" and all, is the new password itself.
    ApplyProjectAttributes({QStringLiteral("n"), QStringLiteral("u"), kPasswordPlaceholder, kPasswordPlaceholder,
                            QStringLiteral("a*b"), QStringLiteral("a*b")},
                           attrs);
    EXPECT_EQ(attrs.ProjectPassword, before.ProjectPassword);
    EXPECT_TRUE(PasswordMatches(attrs.LockPassword, QStringLiteral("a*b")));
    EXPECT_FALSE(PasswordMatches(attrs.LockPassword, QStringLiteral("l")));

    // Without a password set, the placeholder's text is a password like any other.
    TPrjAttri fresh;
    ApplyProjectAttributes({QStringLiteral("n"), QStringLiteral("u"), kPasswordPlaceholder, kPasswordPlaceholder,
                            QStringLiteral("l"), QStringLiteral("l")},
                           fresh);
    EXPECT_TRUE(PasswordMatches(fresh.ProjectPassword, kPasswordPlaceholder));
}

TEST(ProjectRules, SingleProjectName) {
    EXPECT_EQ(ValidateSinglePrjName(QStringLiteral("   ")), QStringLiteral("单项工程名称不能为空！"));
    EXPECT_EQ(ValidateSinglePrjName(QString()), QStringLiteral("单项工程名称不能为空！"));
    // An empty result means the name is accepted; outer blanks do not count against it, only a
    // name of nothing but blanks does.
    EXPECT_FALSE(ValidateSinglePrjName(QStringLiteral(" 泵站 ")));
}

TEST(ProjectRules, BasicInformationContent) {
    const QString dropped; // the cell is emptied
    const QString tooLong = QStringLiteral("该行最多输入255个字符！");
    // The 内容 field takes 254 bytes of GBK: a Chinese character counts 2.
    const QString han127(127, QChar(0x6C34)); // 水 × 127: 254 bytes
    struct Case {
        const char* what;
        const char* reference;
        QString text;
        bool taken;
        QString message; // when not taken
    };
    // The bond row wants a number or a blank cell and drops other text without a message. The
    // period and quality rows limit the length in bytes: 128 Chinese characters are refused
    // although 128 is far below 254. References are matched without regard to case. The rows with
    // other references take plain words and long text alike, even 254 × 2 = 508 bytes.
    const Case cases[] = {
        {"bond: whole number", "JBXX_TB_TBBZJ", QStringLiteral("80000"), true, {}},
        {"bond: decimal with blanks", "JBXX_TB_TBBZJ", QStringLiteral(" 12.5 "), true, {}},
        {"bond: exponent", "JBXX_TB_TBBZJ", QStringLiteral("1e4"), true, {}},
        {"bond: negative", "JBXX_TB_TBBZJ", QStringLiteral("-3"), true, {}},
        {"bond: empty", "JBXX_TB_TBBZJ", QString(), true, {}},
        {"bond: blank", "JBXX_TB_TBBZJ", QStringLiteral("   "), true, {}},
        {"bond: reference in other case, padded", " jbxx_tb_tbbzj ", QStringLiteral("5"), true, {}},
        {"bond: text", "JBXX_TB_TBBZJ", QStringLiteral("八万元"), false, dropped},
        {"bond: number with unit", "JBXX_TB_TBBZJ", QStringLiteral("80000元"), false, dropped},
        {"bond: thousands separator", "JBXX_TB_TBBZJ", QStringLiteral("80,000"), false, dropped},
        {"bond: reference in other case", "jbxx_tb_tbbzj", QStringLiteral("abc"), false, dropped},
        {"period: 254 ASCII bytes", "JBXX_TB_TBGQ", QString(254, QLatin1Char('a')), true, {}},
        {"period: 255 ASCII bytes", "JBXX_TB_TBGQ", QString(255, QLatin1Char('a')), false, tooLong},
        {"period: 127 Chinese = 254 bytes", "JBXX_TB_TBGQ", han127, true, {}},
        {"period: 127 Chinese + 1 = 255 bytes", "JBXX_TB_TBGQ", han127 + QLatin1Char('a'), false, tooLong},
        {"period: 128 Chinese = 256 bytes, 128 characters", "JBXX_TB_TBGQ", han127 + QChar(0x6C34), false, tooLong},
        {"quality: 255 bytes", "jbxx_tb_zlmb", han127 + QLatin1Char('a'), false, tooLong},
        {"quality: 254 bytes", "JBXX_TB_ZLMB", han127, true, {}},
        {"other row: long text", "JBXX_TB_TBR", han127 + han127, true, {}},
        {"other row: any text", "JBXX_GCSX_HTBH", QStringLiteral("八万元"), true, {}},
        {"a period is no number", "JBXX_TB_TBGQ", QStringLiteral("九十日历天"), true, {}},
    };
    for (const Case& c : cases) {
        const auto verdict = CheckBasicInfoContent(QString::fromLatin1(c.reference), c.text);
        // No verdict means the text is taken as it stands.
        ASSERT_EQ(!verdict, c.taken) << c.what;
        if (verdict) {
            // A refused text is not shortened but replaced by nothing, whether or not a message
            // goes with it.
            EXPECT_EQ(verdict->replacement, QString()) << c.what;
            EXPECT_EQ(verdict->message, c.message) << c.what;
        }
    }
}
