// Rule files "CheckConfig.XML": reading, merging of repeated types, the must-be-fixed flag and the
// rule folders.

#include "check_text.h"
#include "gbk_codec.h"
#include "rule_file.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

// Readable texts in failure messages.
namespace {

// A GB2312-declared rule file with the given rule elements, encoded as GBK.
QByteArray RuleFile(const QString& elements) {
    // The elements go inside a single Config root as they are, so callers pass complete element
    // texts such as those built by Rule. The declaration must agree with the bytes, because the
    // reader gets nothing but these bytes.
    return gbk::Encode(QString(QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Config>\r\n") + elements +
                       QStringLiteral("</Config>\r\n")));
}

// Builds one rule element. The values are put into the attributes without XML escaping, so a
// quote, an ampersand or a less-than sign in an argument would break the document.
QString Rule(const QString& type, const QString& description, const QString& must = QString(),
             const QString& name = QString(), const QString& expression = QString()) {
    // The placeholders follow the attribute order, not the parameter order: %3 is the expression
    // and %4 the name. Filling all four in one arg call keeps a percent sign inside one value from
    // being taken as a placeholder for the next.
    QString e = QStringLiteral("  <Item CheckType=\"%1\" Description=\"%2\" Expression=\"%3\" Name=\"%4\"")
                    .arg(type, description, expression, name);
    // A null text leaves the attribute out, whereas an empty but non-null text still writes it
    // with no content. MustRepearConversion relies on this difference to cover both inputs.
    if (!must.isNull())
        e += QStringLiteral(" MustRepear=\"%1\"").arg(must);
    return e + QStringLiteral("/>\r\n");
}

// Parses the bytes and hands the reader over to the caller. The check is an EXPECT because the
// ASSERT macros return without a value and so cannot stand in a function that returns one. The
// parser's own reason becomes the failure message.
std::unique_ptr<TCheckRW> Parse(const QByteArray& bytes) {
    QString why;
    auto rw = TCheckRW::ParseRuleFile(bytes, &why);
    EXPECT_TRUE(rw) << why.toStdString();
    return rw;
}

} // namespace

TEST(RuleFile, ReadsGbkRulesInOrder) {
    const auto rw =
        Parse(RuleFile(Rule(QStringLiteral("QDJAFHJ"), QStringLiteral("建安合价=数量×建安单价"), QStringLiteral("True"),
                            QStringLiteral("清单建安合价"), QString()) +
                       Rule(QStringLiteral("Expression1"), QStringLiteral("建筑工程合计"), QStringLiteral("False"),
                            QStringLiteral("建筑合计"), QStringLiteral("[JZBF.JAHJ]=[JZBF.JAHJ~]"))));
    ASSERT_EQ(rw->Count(), 2);
    const TCheckConfigItem& a = *rw->Items(0);
    EXPECT_EQ(a.CheckType, QStringLiteral("QDJAFHJ"));
    EXPECT_EQ(a.Description, QStringLiteral("建安合价=数量×建安单价"));
    EXPECT_EQ(a.Name, QStringLiteral("清单建安合价"));
    EXPECT_TRUE(a.Expression.isEmpty());
    EXPECT_TRUE(a.MustRepear);
    const TCheckConfigItem& b = *rw->Items(1);
    EXPECT_EQ(b.CheckType, QStringLiteral("Expression1"));
    EXPECT_EQ(b.Expression, QStringLiteral("[JZBF.JAHJ]=[JZBF.JAHJ~]"));
    EXPECT_FALSE(b.MustRepear);
    // Two rules have the indexes 0 and 1. The index just past the end and a negative one both give
    // null, so Items can be probed without checking Count first.
    EXPECT_EQ(rw->Items(2), nullptr);
    EXPECT_EQ(rw->Items(-1), nullptr);
}

TEST(RuleFile, AttributesAnyCaseElementsAndRootAnyName) {
    // Only the root's child elements count, whatever their names; comments and text between them do not.
    const QByteArray bytes =
        gbk::Encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><规则><!-- 注释 -->文本"
                                   "<检查 checktype=\"A\" DESCRIPTION=\"说明\" expression=\"1=1\" NAME=\"名\" "
                                   "mustrepear=\"1\"><Sub CheckType=\"X\"/></检查>"
                                   "<?pi x?><B CheckType=\"B\"/></规则>"));
    const auto rw = Parse(bytes);
    // A count of 3 or more would mean that the nested Sub element or the processing instruction
    // had been taken for a rule.
    ASSERT_EQ(rw->Count(), 2);
    EXPECT_EQ(rw->Items(0)->CheckType, QStringLiteral("A"));
    EXPECT_EQ(rw->Items(0)->Description, QStringLiteral("说明"));
    EXPECT_EQ(rw->Items(0)->Expression, QStringLiteral("1=1"));
    EXPECT_EQ(rw->Items(0)->Name, QStringLiteral("名"));
    EXPECT_TRUE(rw->Items(0)->MustRepear);
    // Absent attributes are empty texts.
    EXPECT_EQ(rw->Items(1)->CheckType, QStringLiteral("B"));
    EXPECT_TRUE(rw->Items(1)->Description.isEmpty());
}

// Rules are matched by their type with outer blanks removed and case ignored. A later match
// overwrites the values of the rule already held but leaves its place and its CheckType alone:
// QDJAF, B, " qdjaf " ends as QDJAF with d2, then B with d1.
TEST(RuleFile, RepeatedTypesMerge) {
    struct Case {
        const char* what;
        QStringList types;      // CheckType of each element, descriptions "d0", "d1", …
        QStringList keys;       // trimmed types held
        QStringList types_held; // CheckType of each rule held
        QStringList descriptions;
    };
    const Case cases[] = {
        {"same key in another case and with blanks: one rule, in the first place, with the last values",
         {QStringLiteral("QDJAF"), QStringLiteral("B"), QStringLiteral(" qdjaf ")},
         {QStringLiteral("QDJAF"), QStringLiteral("B")},
         {QStringLiteral("QDJAF"), QStringLiteral("B")},
         {QStringLiteral("d2"), QStringLiteral("d1")}},
        {"the bare type Expression is a rule each time",
         {QStringLiteral("Expression"), QStringLiteral("Expression")},
         {QStringLiteral("Expression"), QStringLiteral("Expression")},
         {QStringLiteral("Expression"), QStringLiteral("Expression")},
         {QStringLiteral("d0"), QStringLiteral("d1")}},
        {"a numbered expression key merges",
         {QStringLiteral("Expression1"), QStringLiteral("Expression1")},
         {QStringLiteral("Expression1")},
         {QStringLiteral("Expression1")},
         {QStringLiteral("d1")}},
        {"only the exact text is exempt: a blank or another case merges into the first Expression",
         {QStringLiteral("Expression"), QStringLiteral("Expression"), QStringLiteral(" expression")},
         {QStringLiteral("Expression"), QStringLiteral("Expression")},
         {QStringLiteral("Expression"), QStringLiteral("Expression")},
         {QStringLiteral("d2"), QStringLiteral("d1")}},
        {"an empty type is a key like any other",
         {QString(), QStringLiteral("  ")},
         {QString()},
         {QString()},
         {QStringLiteral("d1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString elements;
        // The flag text alternates 0, 1, 0 with the element index, so the flag alone cannot tell
        // element 0 from element 2. The names n0 and n2 make that distinction.
        for (int i = 0; i < c.types.size(); ++i)
            elements += Rule(c.types[i], QStringLiteral("d%1").arg(i), QStringLiteral("%1").arg(i % 2),
                             QStringLiteral("n%1").arg(i));
        const auto rw = Parse(RuleFile(elements));
        // The loop below indexes the expected lists by the reader's count, so a differing count
        // has to end the test here.
        ASSERT_EQ(rw->Count(), c.keys.size());
        for (int i = 0; i < rw->Count(); ++i) {
            EXPECT_EQ(rw->KeyAt(i), c.keys[i]);
            EXPECT_EQ(rw->Items(i)->CheckType, c.types_held[i]);
            EXPECT_EQ(rw->Items(i)->Description, c.descriptions[i]);
            // The name and the flag come from the same element as the description.
            const int from = c.descriptions[i].mid(1).toInt();
            // For the description d2 the source index is 2, so the name must be n2 and the flag
            // false. A merge that updated only some of the values would fail here.
            EXPECT_EQ(rw->Items(i)->Name, QStringLiteral("n%1").arg(from));
            EXPECT_EQ(rw->Items(i)->MustRepear, from % 2 == 1);
        }
    }
}

// The flag is carried from one element to the next within a file, so the order of the texts in a
// row matters as much as the texts themselves.
TEST(RuleFile, MustRepearConversion) {
    // Each row: the attribute texts of consecutive elements (null: attribute absent) and the flags read.
    struct Case {
        QStringList texts;
        std::vector<bool> flags;
    };
    // Unreadable texts mostly follow a flag that a misreading would flip. In the last row 0x0
    // comes after true, so reading it as zero would show; 0.0 then clears the flag, and 1,0 and
    // nan must leave it cleared until +.5 sets it again. Any non-zero number counts as true,
    // including 2.5 and -1.
    const Case cases[] = {
        {{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2.5"), QStringLiteral("-1")},
         {true, false, true, true}},
        {{QStringLiteral("TRUE"), QStringLiteral("false"), QStringLiteral("True"), QStringLiteral(" 0 ")},
         {true, false, true, false}},
        // Texts that read neither way keep the flag of the element before; false for the first element.
        {{QStringLiteral("yes"), QStringLiteral("1"), QStringLiteral("yes"), QString(), QStringLiteral("")},
         {false, true, true, true, true}},
        {{QStringLiteral("True"), QStringLiteral("0x0"), QStringLiteral("1e3"), QStringLiteral(" true"),
          QStringLiteral("0.0"), QStringLiteral("1,0"), QStringLiteral("nan"), QStringLiteral("+.5")},
         {true, true, true, true, false, false, false, true}},
    };
    for (const Case& c : cases) {
        // An absent and an empty attribute look the same in this joined text, which is why the
        // failure message below also gives the element index.
        SCOPED_TRACE(c.texts.join(QLatin1Char('|')).toStdString());
        QString elements;
        // Each element gets its own type, T0, T1 and so on. With equal types they would merge into
        // one rule and the flags of the earlier elements would be lost.
        for (int i = 0; i < c.texts.size(); ++i)
            elements += Rule(QStringLiteral("T%1").arg(i), QString(), c.texts[i]);
        const auto rw = Parse(RuleFile(elements));
        ASSERT_EQ(rw->Count(), static_cast<int>(c.flags.size()));
        for (int i = 0; i < rw->Count(); ++i)
            EXPECT_EQ(rw->Items(i)->MustRepear, c.flags[static_cast<std::size_t>(i)]) << "element " << i;
    }
}

TEST(RuleFile, TextToBoolAndNumbers) {
    EXPECT_EQ(TextToBool(QStringLiteral("1e999")), std::nullopt); // out of range is no number
    EXPECT_EQ(TextToBool(QStringLiteral("１")), std::nullopt);    // full-width digits are not decimal digits
    // The same number, or none, from a text and from its stored GBK bytes.
    const struct {
        // Outer blanks are ignored, a point needs a digit on at least one side, and an exponent
        // needs digits of its own. Values too large or too small for a double, such as 1e999 and
        // 1e-999, give no number instead of infinity or zero. Since -0.0 equals 0.0, the row for
        // -0 does not check the sign.
        const char* text; // UTF-8
        std::optional<double> number;
    } cases[] = {
        {" -12.5e1 ", -125.0}, {"1.", 1.0},      {".5", 0.5},          {"+.5", 0.5},       {"+3", 3.0},
        {"\t7\r\n", 7.0},     {"0.1", 0.1},     {"1E+2", 100.0},      {"2e-3", 0.002},    {"-0", -0.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {".", std::nullopt},   {"", std::nullopt}, {"  ", std::nullopt}, {"+", std::nullopt}, {"-.", std::nullopt},
        {"1e", std::nullopt},  {"1e+", std::nullopt}, {"e5", std::nullopt}, {"1.2.3", std::nullopt},
        {"1 2", std::nullopt}, {"0x10", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
        {"1,000", std::nullopt}, {"1e999", std::nullopt}, {"1e-999", std::nullopt}, {"１２", std::nullopt},
        {"12元", std::nullopt}, {"--1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(DecimalNumber(text), c.number);
        // The view only borrows the encoded bytes, and these are a temporary. Encoding and
        // conversion therefore have to stay within one expression.
        EXPECT_EQ(DecimalNumber(QByteArrayView(gbk::Encode(text))), c.number);
    }
}

// An empty path succeeds with an empty reader, while a missing, truncated or zero-byte file gives
// null. Callers can thus tell having no rules from failing to read them.
TEST(RuleFile, LoadingFiles) {
    ScratchDir dir;
    // An empty or blank path gives a reader without rules over a new "Config" root.
    for (const QString& path : {QString(), QStringLiteral("  ")}) {
        const auto rw = TCheckRW::LoadRuleFile(path);
        ASSERT_TRUE(rw);
        EXPECT_EQ(rw->Count(), 0);
        EXPECT_STREQ(rw->Root().name(), "Config");
    }
    QString why;
    // Nothing has been written under this name yet; the same name is used for the good file
    // further down.
    EXPECT_FALSE(TCheckRW::LoadRuleFile(dir.file(QStringLiteral("CheckConfig.XML")), &why));
    EXPECT_FALSE(why.isEmpty());

    const QString broken = dir.file(QStringLiteral("broken.XML"));
    // The declaration and the opening root tag with their line ends take 51 bytes, so 60 bytes end
    // inside the attribute name CheckType, leaving both the element and the root unclosed.
    WriteBytes(broken, RuleFile(Rule(QStringLiteral("A"), QString())).left(60));
    EXPECT_FALSE(TCheckRW::LoadRuleFile(broken));
    WriteBytes(broken, QByteArray());
    EXPECT_FALSE(TCheckRW::LoadRuleFile(broken));

    const QString good = dir.file(QStringLiteral("CheckConfig.XML"));
    // Non-ASCII texts show that the bytes read from disk are decoded as GBK and not just passed
    // through.
    WriteBytes(good, RuleFile(Rule(QStringLiteral("甲"), QStringLiteral("乙"))));
    const auto rw = TCheckRW::LoadRuleFile(good);
    ASSERT_TRUE(rw);
    ASSERT_EQ(rw->Count(), 1);
    EXPECT_EQ(rw->Items(0)->CheckType, QStringLiteral("甲"));
    EXPECT_EQ(rw->Items(0)->Description, QStringLiteral("乙"));
}

// Rules added in code merge just as rules read from a file do, and AddItem returns the rule that
// took the values, whether new or already held.
TEST(RuleFile, AddItemOnEmptyReader) {
    auto rw = TCheckRW::LoadRuleFile(QString());
    rw->AddItem(QStringLiteral(" JBXXTBZZJ"), QStringLiteral("a"), QString(), QStringLiteral("n"), true);
    TCheckConfigItem& again =
        rw->AddItem(QStringLiteral("jbxxtbzzj"), QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("m"), false);
    ASSERT_EQ(rw->Count(), 1);
    EXPECT_EQ(&again, rw->Items(0));
    // The held CheckType keeps the leading blank and the case of the first call, while the key is
    // the trimmed text. Code that looks for a type should therefore not expect the two to be
    // equal.
    EXPECT_EQ(again.CheckType, QStringLiteral(" JBXXTBZZJ"));
    EXPECT_EQ(rw->KeyAt(0), QStringLiteral("JBXXTBZZJ"));
    EXPECT_EQ(again.Description, QStringLiteral("b"));
    EXPECT_EQ(again.Expression, QStringLiteral("e"));
    // The second call passes false over an earlier true, so the flag is replaced and not combined
    // with the old one.
    EXPECT_FALSE(again.MustRepear);
}

// The kind selects Rule or RuleSpecial and the role selects the subfolder. The home path is passed
// with its closing slash, and the result ends with one too, so a file name can be appended
// directly.
TEST(RuleFile, RuleFolders) {
    const QString home = QStringLiteral("/p/");
    EXPECT_EQ(RuleFolder(home, ComputationalCheck, true), QStringLiteral("/p/Rule/招标/"));
    EXPECT_EQ(RuleFolder(home, ComputationalCheck, false), QStringLiteral("/p/Rule/投标/"));
    EXPECT_EQ(RuleFolder(home, NormativeCheck, true), QStringLiteral("/p/RuleSpecial/招标/"));
    EXPECT_EQ(RuleFolder(home, NormativeCheck, false), QStringLiteral("/p/RuleSpecial/投标/"));
    // A kind other than the two known ones gives an empty path instead of falling back to one of
    // the folders, whichever role is asked for.
    EXPECT_TRUE(RuleFolder(home, 2, false).isEmpty());
    EXPECT_TRUE(RuleFolder(home, -1, true).isEmpty());
}
