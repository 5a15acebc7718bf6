// The expression parser of rule expressions and fee bases, with its quirks: lenient grammar, right-
// associative powers, comments after operands, byte-wise substitution of [NAME] references, the
// clamp of large values and the arithmetic faults.

#include "calculator_manager.h"
#include "expression_parser.h"
#include "gbk_codec.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace ruvo;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

// A manager with a few published variables, as the calculation leaves them.
class ExpressionTest : public testing::Test {
protected:
    ExpressionTest() {
        Add("JZBF", "JZBF.JAHJ", "1000");
        Add("JZBF", "JZBF.SBHJ", "250.5");
        Add("T", "A", "5");
        Add("T", "B", "-2");
        Add("T", "AB", "42");
        Add("T", "low", "3");           // published in lower case: no rule can reach it
        Add("T", "工程.合计", "77");     // a GBK name
        Add("T", "ＪＺ", "9");           // full-width letters
        Add("T", "BIG", "1E300");
        Add("T", "TINY", "-1.5E-6");       // FloatText of -0.0000015
        Add("T", "RESIDUE", "1.13686837721616E-13");
    }
    void Add(const char* module, const char* name, const char* value) {
        mgr.AddVariable(U(module), U(name), U(value), nullptr, TGuid{});
    }
    TCalculatorManger mgr;
};

struct EvalCase {
    const char* expression;
    double value;
};

class Evaluates : public ExpressionTest, public testing::WithParamInterface<EvalCase> {};

TEST_P(Evaluates, ToValue) {
    TExpressionParser p(mgr);
    EXPECT_TRUE(p.SetExpression(U(GetParam().expression)));
    EXPECT_DOUBLE_EQ(p.Value(), GetParam().value) << "text after substitution: " << p.ExpressionText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Arithmetic, Evaluates,
                         testing::Values(EvalCase{"", 0}, EvalCase{"1+2*3", 7}, EvalCase{"(1+2)*3", 9},
                                         EvalCase{"10-4-3", 3}, EvalCase{"100/10/5", 2}, EvalCase{"4/2*3", 6},
                                         EvalCase{"2+3*4^2/8", 8}, EvalCase{"2*3^2", 18}, EvalCase{"2^3^2", 512},
                                         EvalCase{"(0-2)^3", -8}, EvalCase{"0^0", 1}, EvalCase{"0^2", 0},
                                         EvalCase{"4^0.5", 2}, EvalCase{"2^(0-2)", 0.25},
                                         EvalCase{"10^(0-400)", 0}, // underflow is no fault
                                         EvalCase{"8/0", 0}, EvalCase{"8/(2-2)", 0}, EvalCase{"0.5*4", 2},
                                         EvalCase{".5*4", 2}, EvalCase{"3.", 3}, EvalCase{"1.2.3", 1.2},
                                         EvalCase{".", 0}, EvalCase{"..5", 0}));

INSTANTIATE_TEST_SUITE_P(
    LenientGrammar, Evaluates,
    testing::Values(EvalCase{"-5", -5}, EvalCase{"2*-3", -3}, // a sign only at the start of a term
                    EvalCase{"2^-1", 0},                      // 2^0, then minus 1
                    EvalCase{"1 2+1", 13},                    // blanks vanish, also inside numbers
                    EvalCase{" 1 + 2 ", 3}, EvalCase{"(1+2", 3}, EvalCase{"2*(3", 6}, EvalCase{"((2+3)*2", 10},
                    EvalCase{"(2)(3)", 2}, EvalCase{"1)+5", 1}, EvalCase{"5ABC", 5}, EvalCase{"ABC", 0},
                    EvalCase{"1e3", 1}, EvalCase{"1\t+2", 1}, EvalCase{"1\n+2", 1}, EvalCase{"5元+1", 5},
                    EvalCase{"5]3", 503}, // a stray bracket puts in 0
                    EvalCase{"==3", 0}, EvalCase{"+4", 4}));

INSTANTIATE_TEST_SUITE_P(
    Comments, Evaluates,
    testing::Values(EvalCase{"[JZBF.JAHJ]{建筑工程}*2", 2000}, EvalCase{"{说明}[JZBF.JAHJ]", 0},
                    EvalCase{"[JZBF.JAHJ]{说明}", 1000}, EvalCase{"3{a}+{b}4", 3}, EvalCase{"(1{x}+2){y}*3", 9},
                    EvalCase{"2^2{c}^3", 4}, EvalCase{"7{unterminated", 7}, EvalCase{"7{a\tb}+1", 7}));

INSTANTIATE_TEST_SUITE_P(
    Variables, Evaluates,
    testing::Values(EvalCase{"[JZBF.JAHJ]+[JZBF.SBHJ]", 1250.5}, EvalCase{"[jzbf.jahj]", 1000},
                    EvalCase{"[ A ]*2", 10},             // the name is trimmed for the look-up
                    EvalCase{"[A]-[B]", 3},              // 5--2: 5 - 0 - 2
                    EvalCase{"[A]+[B]", 3}, EvalCase{"[X]", 0}, EvalCase{"[X]+1", 1}, EvalCase{"[]", 0},
                    EvalCase{"[A[B]", 42},               // an inner "[" keeps the name buffer
                    EvalCase{"5+[A", 5},                 // text after an unclosed "[" is dropped
                    EvalCase{"[low]", 0}, EvalCase{"[工程.合计]", 77}, EvalCase{"[ｊｚ]", 9}));

INSTANTIATE_TEST_SUITE_P(Clamp, Evaluates,
                         testing::Values(EvalCase{"99999999999999.9", 99999999999999.9},
                                         EvalCase{"100000000000000", 0}, EvalCase{"1000000000000000", 0},
                                         EvalCase{"-1000000000000000", -1e15}, EvalCase{"[BIG]", 0},
                                         EvalCase{"0-[BIG]", -1e300}));

struct FaultCase {
    const char* expression;
};

class Faults : public ExpressionTest, public testing::WithParamInterface<FaultCase> {};

// A fault fails SetExpression and leaves the previous value.
TEST_P(Faults, LeaveTheValue) {
    TExpressionParser p(mgr);
    ASSERT_TRUE(p.SetExpression(U("12.5")));
    EXPECT_FALSE(p.SetExpression(U(GetParam().expression)));
    EXPECT_EQ(p.Value(), 12.5);
}

INSTANTIATE_TEST_SUITE_P(Arithmetic, Faults,
                         testing::Values(FaultCase{"0^(0-1)"}, FaultCase{"0^(0-0.5)"}, FaultCase{"(0-2)^0.5"},
                                         FaultCase{"(0-8)^(1/3)"}, FaultCase{"10^400"}, FaultCase{"2^2^2^2^2"},
                                         FaultCase{"10^300*10^300"}, FaultCase{"[BIG]*[BIG]"},
                                         FaultCase{"10^300/10^(0-300)"}, FaultCase{"0.1^(0-100000)"},
                                         FaultCase{"[BIG]*1000000000+[BIG]*1000000000"}));

TEST_F(ExpressionTest, NumbersBeyondTheRangeOfADoubleOverflow) {
    TExpressionParser p(mgr);
    EXPECT_FALSE(p.SetExpression(U("1" + std::string(400, '0'))));
    EXPECT_EQ(p.Value(), 0); // a fresh parser's value
    EXPECT_TRUE(p.SetExpression(U("0." + std::string(400, '0') + "1")));
    EXPECT_EQ(p.Value(), 0);
}

TEST_F(ExpressionTest, DeepNestingFailsInsteadOfExhaustingTheStack) {
    TExpressionParser p(mgr);
    EXPECT_TRUE(p.SetExpression(U(std::string(200, '(') + "7")));
    EXPECT_EQ(p.Value(), 7);
    for (const std::string& text : {std::string(100000, '(') + "1", [] {
                                        std::string s;
                                        for (int i = 0; i < 100000; ++i)
                                            s += "1^";
                                        return s + "1";
                                    }()}) {
        TExpressionParser deep(mgr);
        EXPECT_FALSE(deep.SetExpression(U(text)));
        EXPECT_EQ(deep.Value(), 0);
    }
}

// The grammar has no exponents, so a value that FloatText wrote in scientific notation goes into the
// expression as plain digits; otherwise a rounding residue of 1.1E-13 would count as 1.1.
TEST_F(ExpressionTest, ScientificValueTextsGoInAsPlainDigits) {
    TExpressionParser p(mgr);
    EXPECT_EQ(p.SubstituteVariables(U("[TINY]")), QByteArray("-0.0000015"));
    EXPECT_EQ(p.SubstituteVariables(U("[RESIDUE]")), QByteArray("0.000000000000113686837721616"));
    EXPECT_EQ(p.SubstituteVariables(U("[BIG]")), QByteArray::fromStdString("1" + std::string(300, '0')));
    ASSERT_TRUE(p.SetExpression(U("[TINY]*1000000")));
    EXPECT_DOUBLE_EQ(p.Value(), -1.5);
    ASSERT_TRUE(p.SetExpression(U("[RESIDUE]")));
    EXPECT_LT(std::fabs(p.Value()), 1e-12);
    // Texts that are not FloatText's scientific form stay as they are.
    mgr.AddVariable(U("T"), U("ODD"), U("1E"), nullptr, TGuid{});
    mgr.AddVariable(U("T"), U("ODD2"), U("2E99999"), nullptr, TGuid{});
    EXPECT_EQ(p.SubstituteVariables(U("[ODD]+[ODD2]")), QByteArray("1E+2E99999"));
}

TEST_F(ExpressionTest, SubstitutionWalksGbkBytes) {
    TExpressionParser p(mgr);
    EXPECT_EQ(p.SubstituteVariables(U("[a]*2+[x]")), QByteArray("5*2+0"));
    // A zero byte outside brackets is dropped.
    EXPECT_EQ(p.SubstituteVariables(QStringView(u"1\u00002", 3)), QByteArray("12"));
    // The second byte of a double-byte character acts as a bracket: 0x81 0x5D ends the name "A\x81"
    // (unknown), and the real "]" after it looks up the empty name.
    const QByteArray trailBracket("\x81\x5d", 2);
    const QString withTrail = U("[A") + gbk::Decode(trailBracket) + U("]");
    EXPECT_EQ(p.SubstituteVariables(withTrail), QByteArray("00"));
    EXPECT_EQ(p.SubstituteVariables(QString(U("5") + gbk::Decode(trailBracket) + U("3"))), QByteArray("5\x81" "03"));
}

TEST_F(ExpressionTest, CommentsStepOverDoubleByteCharacters) {
    // 0x81 0x7D is a character whose second byte is "}": it must not end the comment.
    const QString brace = gbk::Decode(QByteArray("\x81\x7d", 2));
    TExpressionParser p(mgr);
    ASSERT_TRUE(p.SetExpression(QString(U("5{") + brace + U("}*2"))));
    EXPECT_EQ(p.Value(), 10);
}

TEST_F(ExpressionTest, FirstVariableIsTheFirstOneFound) {
    TExpressionParser p(mgr);
    ASSERT_TRUE(p.SetExpression(U("[X]+[jzbf.sbhj]+[A]")));
    EXPECT_EQ(p.FirstVariable().Name, U("JZBF.SBHJ"));
    EXPECT_EQ(p.FirstVariable().Module, U("JZBF"));
    EXPECT_EQ(p.FirstVariable().Value, U("250.5"));
    // Kept for the parser's life: a second expression does not replace it.
    ASSERT_TRUE(p.SetExpression(U("[A]")));
    EXPECT_EQ(p.FirstVariable().Name, U("JZBF.SBHJ"));

    TExpressionParser none(mgr);
    EXPECT_TRUE(none.SetExpression(QString()));
    EXPECT_EQ(none.Value(), 0);
    EXPECT_TRUE(none.FirstVariable().IsEmpty());

    // Captured by the substitution, also when the evaluation then fails.
    TExpressionParser faulty(mgr);
    EXPECT_FALSE(faulty.SetExpression(U("[A]^0.5*0^(0-1)")));
    EXPECT_EQ(faulty.FirstVariable().Name, U("A"));
}

TEST_F(ExpressionTest, FirstVariableCarriesTheRow) {
    TGuid guid{};
    guid[0] = 0xAB;
    auto* fakeRow = reinterpret_cast<TDataItem*>(&guid); // only compared, never used
    mgr.AddVariable(U("QTXM"), U("QTXM.HJ"), U("8"), fakeRow, guid);
    TExpressionParser p(mgr);
    ASSERT_TRUE(p.SetExpression(U("0=[qtxm.hj]")));
    EXPECT_EQ(p.FirstVariable().Row, fakeRow);
    EXPECT_EQ(p.FirstVariable().RowGuid, guid);
}

TEST(ExpressionParserDefault, LooksNamesUpInTheProcessWideManager) {
    ICalculatorManger& global = CalculatorMgr();
    global.AddVariable(QStringLiteral("T"), QStringLiteral("GLOBAL.X"), QStringLiteral("4"), nullptr, TGuid{});
    TExpressionParser p;
    EXPECT_TRUE(p.SetExpression(QStringLiteral("[global.x]*2")));
    EXPECT_EQ(p.Value(), 8);
    global.Variables().clear();
}

} // namespace
