// The keyword-line parser: command-line test, parameters in plain and quote mode, counts over the
// whole line, keys and values, numeric forms and the first command line of a file.

#include "utilities/parseunit.h"

#include "utilities/converterror.h"

#include "testenv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Both twins must give the same answer for every case.
struct ParamCase {
    const char* line;
    // n is 1-based: 0, negative and past-the-end indices all expect an empty result.
    int n;
    // With trim set, surrounding blanks are removed but tabs are kept, so "( \ta )" gives "\ta". A
    // parameter of blanks only reduces to one blank rather than to nothing.
    bool trim;
    const char* expected;
};

// In plain mode every comma on the line ends a parameter, even one behind the last ")". Quote mode
// starts only when a quote directly follows "(" or ",": the quoted text then comes back without
// its quotes, commas and parentheses inside it are kept, and anything between the closing quote
// and the next comma is dropped.
const std::vector<ParamCase> ParamCases = {
    // plain mode
    {"cmd(a,b,c)", 1, false, "a"},
    {"cmd(a,b,c)", 2, false, "b"},
    {"cmd(a,b,c)", 3, false, "c"},
    {"cmd(a,b,c)", 4, false, ""},
    {"cmd(a,b,c)", 0, false, ""},
    {"cmd(a,b,c)", -1, false, ""},
    {"cmd(a,,b)", 2, false, ""},
    {"cmd(a,,b)", 3, false, "b"},
    {"cmd()", 1, false, ""},
    {"cmd(f(1),2)", 1, false, "f(1)"},
    {"cmd(f(1),2)", 2, false, "2"},
    {"cmd a", 1, false, ""},
    {"cmd a,b", 2, false, ""},
    {"cmd(a", 1, false, ""},
    {"cmd a)", 1, false, ""},
    {"x)a,b(", 1, false, ""},
    {"x)a,b(", 2, false, ""},
    {"cmd(a,b) x,y", 2, false, "b) x"}, // a comma behind the last ")" still ends the parameter
    {"cmd(a,b) x,y", 3, false, ""},
    {"cmd(a,)", 2, false, ""},
    {"cmd(  a b  )", 1, true, "a b"},
    {"cmd(  a b  )", 1, false, "  a b  "},
    {"cmd(   )", 1, true, " "},
    {"cmd(\ta\t)", 1, true, "\ta\t"},
    {"cmd( \ta )", 1, true, "\ta"},
    // quote mode
    {"cmd(\"a\",,b)", 1, false, "a"},
    {"cmd(\"a\",,b)", 2, false, ""},
    {"cmd(\"a\",,b)", 3, false, "b"},
    {"cmd(\"a,b\",c)", 1, false, "a,b"},
    {"cmd(\"a,b\",c)", 2, false, "c"},
    {"cmd(x,\"a,b\",c)", 2, false, "a,b"},
    {"cmd(x,\"a,b\",c)", 3, false, "c"},
    {"cmd( \"a,b\",c)", 1, false, " \"a"}, // a blank before the quote: the commas separate
    {"cmd( \"a,b\",c)", 2, false, "b\""},
    {"cmd( \"a,b\",c)", 3, false, "c"},
    {"cmd(\"a(\",b)", 1, false, "a("},
    {"cmd(\"a(\",b)", 2, false, "b"},
    {"cmd(\"a\"x,b)", 1, false, "a"}, // text between the closing quote and the comma is dropped
    {"cmd(\"a\"x,b)", 2, false, "b"},
    {"cmd(x,\"a\"y,b)", 2, false, "a"},
    {"cmd(x,\"a\"y,b)", 3, false, "b"},
    {"cmd(a,\"b,c)", 2, false, "\"b,c"}, // no closing quote: the opening one stays
    {"cmd(a,\"b,c)", 3, false, ""},
    {"cmd(\"b,c)", 1, false, "\"b,c"},
    {"cmd(a,\")", 2, false, ""},
    {"cmd(a,\"", 2, false, ""},
    {"cmd(a,b) \"x\"", 1, false, "a"}, // a quote behind the last ")" switches on quote mode
    {"cmd(a,b) \"x\"", 2, false, "b"},
    {"cmd(a,\"\",b)", 2, false, ""},
    {"cmd(a,\"\",b)", 3, false, "b"},
    {"cmd(\"\",b)", 1, false, ""},
    {"cmd(\"\",b)", 2, false, "b"}, // an empty quoted first parameter ends at its closing quote
    {"cmd(\"\",\"\",c)", 3, false, "c"},
    {"cmd(\" a \",x)", 1, true, "a"},
    {"cmd(\" a \",x)", 1, false, " a "},
    {"cmd(x,\"k=a, b\")", 2, false, "k=a, b"},
    {"cmd(x, \"y\")", 2, true, "\"y\""},
    {"cmd(x,\"y\" ,z)", 3, false, "z"},
    {"cmd(x,\"a)\",y) tail", 2, false, "a)"},
    {"cmd(x,\"a)\",y) tail", 3, false, "y"},
};

// Each table row runs as its own test, so a failure names the line and index that broke.
class GetParamTwins : public testing::TestWithParam<ParamCase> {};

TEST_P(GetParamTwins, WideAndAnsiGiveTheParameterOfTheRules) {
    const ParamCase& c = GetParam();
    const QByteArray line(c.line);
    // The byte twin and the QString twin are checked against the same expectation, so any place
    // where they diverge shows up for that case.
    EXPECT_EQ(GetParamA(c.n, line, c.trim), QByteArray(c.expected)) << c.line << " n=" << c.n;
    // The leading :: picks the free parser function, because inside TEST_P the unqualified
    // GetParam is the fixture member that returns the current ParamCase.
    EXPECT_EQ(::GetParam(c.n, QString::fromUtf8(line), c.trim), QString::fromUtf8(c.expected))
        << c.line << " n=" << c.n;
}

INSTANTIATE_TEST_SUITE_P(Lines, GetParamTwins, testing::ValuesIn(ParamCases));

struct CountCase {
    const char* line;
    // The count is never below 1: even an empty line counts as one parameter.
    int expected;
};

// Without quotes the count is the number of commas plus one over the whole line, inside or outside
// the parentheses. A quote directly after "(" or "," protects the commas up to its closing quote.
// For example, "cmd(\"a,b\",c)" has two commas but counts 2, while "cmd( \"a,b\",c)" counts 3
// because of the blank before the quote.
const std::vector<CountCase> CountCases = {
    {"", 1},
    {"cmd", 1},
    {"cmd a", 1},
    {"cmd()", 1},
    {"cmd(a,b,c)", 3},
    {"cmd(a,,b)", 3},
    {"cmd(a,b) x,y", 3}, // counted over the whole line
    {"a,b,", 3},         // without quotes a final comma counts
    {"cmd(\"a,b\",c)", 2},
    {"cmd( \"a,b\",c)", 3},
    {"cmd(\"a(\",b)", 2},
    {"cmd(\"a\",,b)", 3},
    {"cmd(x,\"a,b\",c)", 3},
    {"cmd(a,\"b,c)", 2},
    {"cmd(\"a\"),", 1}, // with quotes a final comma does not count
    {"cmd(a,\"", 2},
    {"cmd(a,\"\",b)", 3},
    {"cmd(\"\",b)", 2},
    {"\"a,b\",c", 2}, // a quote as the very first character
    {"\"\",c", 2},
    {"\"", 1},
    {",\"", 2},
    {"cmd(a,b) \"x,y\"", 3}, // a quote not after "(" or "," protects nothing
    {"f(\"x\",(\"y,z\"),w)", 3},
    {"cmd(x,\"a)\",y) tail", 3},
};

class GetParamCountTwins : public testing::TestWithParam<CountCase> {};

TEST_P(GetParamCountTwins, WideAndAnsiCountOverTheWholeLine) {
    const CountCase& c = GetParam();
    // Both twins must give the same count, and it must match the table.
    EXPECT_EQ(GetParamCountA(QByteArray(c.line)), c.expected) << c.line;
    EXPECT_EQ(GetParamCount(QString::fromUtf8(c.line)), c.expected) << c.line;
}

INSTANTIATE_TEST_SUITE_P(Lines, GetParamCountTwins, testing::ValuesIn(CountCases));

// Empty lines and lines whose first character is "/", "#" or ";" are not command lines. Only the
// very first character matters, so " x(1)" and "\t#" are accepted.
TEST(ParseUnit, CommandLinesAreNonEmptyAndNotComments) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"", false},      {"/ comment", false}, {"// x(1)", false}, {"#x(1)", false},
        {";x(1)", false}, {" x(1)", true},      {"x(1)", true},     {"\t#", true},
        {"a;b", true},    {"(", true},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(IsParamLine(line), expected) << line;
}

// The key is the text before the first "=", trimmed, or empty when there is no "=". The value is
// everything after that "=", or the whole parameter when there is none. For example, "a=b=c"
// splits into "a" and "b=c".
TEST(ParseUnit, KeyAndValueSplitAtTheFirstEquals) {
    struct Case {
        const char* param;
        const char* key;
        const char* value;
        const char* trimmedValue;
    };
    // Trimming only happens when the parameter contains a blank, and a value of blanks only keeps
    // one blank: "k=   " gives " ", and "   =x" gives the key " ".
    const std::vector<Case> cases = {
        {"key= v", "key", " v", "v"},
        {"abc", "", "abc", "abc"},
        {" Key =x", "Key", "x", "x"},
        {"k=", "k", "", ""},
        {"k= ", "k", " ", " "},
        {"k=   ", "k", "   ", " "},
        {"a=b=c", "a", "b=c", "b=c"},
        {"=v", "", "v", "v"},
        {"k=\tv\t", "k", "\tv\t", "\tv\t"}, // no blank in the parameter: nothing trimmed
        {"k =\tv ", "k", "\tv ", "\tv"},    // a blank anywhere: blanks trimmed, tabs kept
        {"   =x", " ", "x", "x"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParamKey(c.param), QByteArray(c.key)) << c.param;
        EXPECT_EQ(ParamValueA(c.param, false), QByteArray(c.value)) << c.param;
        EXPECT_EQ(ParamValueA(c.param, true), QByteArray(c.trimmedValue)) << c.param;
        EXPECT_EQ(ParamValue(QString::fromUtf8(c.param), false), QString::fromUtf8(c.value));
        EXPECT_EQ(ParamValue(QString::fromUtf8(c.param), true), QString::fromUtf8(c.trimmedValue));
    }
}

// This follows the usual reader loop: count the parameters, fetch each by its 1-based index and
// split it. The quoted hint keeps its comma, keys are lowered so the lookup ignores case, and
// "flag" has no "=" so it gives an empty key with its text as the value.
TEST(ParseUnit, ReadingLoopOfAKeyedLineFindsEveryKey) {
    const QByteArray line = "button(\"hint=Play, pause\", x = 10 ,Img=play.bmp,flag)";
    ASSERT_EQ(GetParamCountA(line), 4);
    std::vector<std::pair<QByteArray, QByteArray>> read;
    for (int i = 1; i <= GetParamCountA(line); ++i) {
        const QByteArray param = GetParamA(i, line, false);
        read.emplace_back(ParamKey(param).toLower(), ParamValueA(param, true));
    }
    const std::vector<std::pair<QByteArray, QByteArray>> expected = {
        {"hint", "Play, pause"}, {"x", "10"}, {"img", "play.bmp"}, {"", "flag"}};
    EXPECT_EQ(read, expected);
}

TEST(ParseUnit, WideAndAnsiTwinsAgreeOnNonAsciiText) {
    // The ANSI twin parses the UTF-8 bytes and must still agree with the character-wise parse, so
    // multi-byte characters must never be split or taken for syntax.
    const QString line = QStringLiteral("titel(\"Ärger, Übermut\",  größe = 12 ,ñ)");
    const QByteArray ansi = line.toUtf8();
    ASSERT_EQ(GetParamCount(line), 3);
    ASSERT_EQ(GetParamCountA(ansi), 3);
    // Indices 0 and 4 lie outside the three parameters and are compared as well.
    for (int n = 0; n <= 4; ++n)
        for (bool trim : {false, true})
            EXPECT_EQ(GetParamA(n, ansi, trim), GetParam(n, line, trim).toUtf8()) << n;
    EXPECT_EQ(GetParam(1, line, false), QStringLiteral("Ärger, Übermut"));
    // "  größe = 12 " holds blanks, so the trimmed value loses the blanks around "12".
    EXPECT_EQ(ParamValue(GetParam(2, line, false), true), QStringLiteral("12"));
}

// Many random short lines of the syntax characters: nothing crashes, counts stay at least 1, and
// the twins agree everywhere.
TEST(ParseUnit, RandomLinesNeverBreakTheParser) {
    // The alphabet is the syntax characters plus a blank and two letters. The fixed seed draws the
    // same 40000 lines, of 0 to 24 characters, on every run, so any failure can be reproduced.
    const std::string alphabet = "(),\"= ab";
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 40000; ++round) {
        QByteArray line;
        for (int i = length(random); i > 0; --i) line.append(alphabet[pick(random)]);
        // Every drawn character is ASCII, so fromLatin1 gives the wide twin exactly the same
        // characters.
        const QString wide = QString::fromLatin1(line);
        const int count = GetParamCountA(line);
        ASSERT_GE(count, 1) << line.constData();
        ASSERT_EQ(GetParamCount(wide), count) << line.constData();
        if (!line.contains('"')) {
            // With no quote on the line, each comma adds one parameter, so "a,b," gives 3.
            ASSERT_EQ(count, line.count(',') + 1);
        }
        // The range runs from before the first parameter to two past the last, to cover
        // out-of-range indices.
        for (int n = -1; n <= count + 2; ++n) {
            for (bool trim : {false, true}) {
                const QByteArray param = GetParamA(n, line, trim);
                ASSERT_EQ(GetParam(n, wide, trim), QString::fromLatin1(param))
                    << line.constData() << " n=" << n;
                // A parameter is cut out of the line, so it can never be longer than the line.
                ASSERT_LE(param.size(), line.size());
                // The result is not used: the call only has to return without crashing.
                ParamKey(param);
                ASSERT_EQ(ParamValue(QString::fromLatin1(param), trim),
                          QString::fromLatin1(ParamValueA(param, trim)));
            }
        }
    }
}

TEST(ParseUnit, EvalIntExpressionTakesOneOperator) {
    // The cases fix the results. An anchored integer or one operand, operator and operand gives a
    // value. Blanks, hex, a second operator, an operand outside int and an overflowing sum all
    // give 0. A leading minus is a sign, so "-5-3" is -8, but "+5" has nothing before its "+".
    const std::vector<std::pair<const char*, int>> cases = {
        {"-5", -5},
        {"10-4", 6},
        {"10+-4", 0},
        {"5-3-1", 0},
        {"abc", 0},
        {"7", 7},
        {"3+4", 7},
        {"-5-3", -8},
        {"-5+3", -2}, // the minus at the first position is a sign, the "+" splits "-5" and "3"
        {"+5", 0},    // "+" splits first: nothing before it
        {"", 0},
        {"-", 0},
        {"1 ", 0},
        {"0x10", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},
        {"99999999999999999999", 0},
        {"2147483647+1", 0},
        {"0-2147483648", 0}, // 2147483648 is no integer
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(EvalIntExpression(text), expected) << text;
}

TEST(ParseUnit, MacroExpansionRunsBeforeEvaluationAndListCutting) {
    // The expander runs on the text before evaluation and before the list is cut. "<width>-40"
    // becomes "640-40", which is 600, and "<open>" supplies the "(" that GetParamListText needs.
    SetSkinMacroExpander([](const QByteArray& text) {
        QByteArray expanded(text);
        return expanded.replace("<width>", "640").replace("<open>", "(");
    });
    EXPECT_EQ(EvalIntExpression("<width>-40"), 600);
    EXPECT_EQ(EvalIntExpression("<width>"), 640);
    EXPECT_EQ(GetParamListText("rect<open><width>,10)"), QByteArray("640,10"));
    // The expander is global state, so it is cleared again. After that the macros stay literal:
    // "<width>" is no number and gives 0, and "rect<open>1)" has no "(" so it gives an empty list.
    SetSkinMacroExpander({});
    EXPECT_EQ(EvalIntExpression("<width>"), 0);
    EXPECT_EQ(GetParamListText("rect<open>1)"), QByteArray());
}

TEST(ParseUnit, AFailingMacroExpansionReachesTheCaller) {
    SetSkinMacroExpander(
        [](const QByteArray&) -> QByteArray { throw std::runtime_error("macro"); });
    // Exceptions from the expander are not turned into 0 or an empty result; they reach the
    // caller.
    EXPECT_THROW(EvalIntExpression("1"), std::runtime_error);
    EXPECT_THROW(GetParamListText("a(1)"), std::runtime_error);
    // Clearing here keeps later tests from inheriting the throwing expander.
    SetSkinMacroExpander({});
}

TEST(ParseUnit, ParamListTextRunsFromTheFirstOpenToTheLastClose) {
    // The list runs from the first "(" to the last ")". It is empty when either one is missing or
    // when the ")" comes before the "(", and "a(b)c)d" gives "b)c".
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"cmd(a,(b),c) x", "a,(b),c"},
        {"cmd()", ""},
        {"cmd(a", ""},
        {"cmd a)", ""},
        {")x(", ""},
        {"a(b)c)d", "b)c"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(GetParamListText(line), QByteArray(expected)) << line;
}

TEST(ParseUnit, HexTextToIntReadsUpTo32Bits) {
    // Hex digits of either case fill 32 bits, so "FFFFFFFF" comes back as -1 and "80000000" as the
    // lowest int. Leading zeros beyond eight digits are accepted while the value still fits.
    const std::vector<std::pair<const char*, int>> cases = {
        {"0", 0},
        {"FF", 255},
        {"ff", 255},
        {"aB", 171},
        {"7FFFFFFF", 2147483647},
        {"FFFFFFFF", -1},
        {"00000000FF", 255},
        {"80000000", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(HexTextToInt(text), expected) << text;
}

TEST(ParseUnit, HexTextToIntRaisesAConversionErrorForOtherTexts) {
    // An empty text, a non-hex character, a prefix, a blank, a sign, or a value over 32 bits such
    // as the nine-digit "100000000" each raise EConvertError.
    for (const char* text : {"", "G1", "0x10", "$10", " 1", "1 ", "-1", "100000000", "FFFFFFFFF"})
        EXPECT_THROW(HexTextToInt(text), EConvertError) << text;
}

TEST(ParseUnit, ReplaceFirstNoCaseReplacesOnlyTheFirstMatch) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    };
    // The match ignores case, including non-ASCII letters such as "Ä" against "ä". An empty
    // pattern leaves the text unchanged.
    const std::vector<Case> cases = {
        {"Hello World hello", "HELLO", "Bye", "Bye World hello"},
        {"a<WIDTH>b<width>", "<width>", "640", "a640b<width>"},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
        {"ÄbÄ", "ä", "a", "abÄ"},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.text);
        ReplaceFirstNoCase(text, QString::fromUtf8(c.pattern), QString::fromUtf8(c.replacement));
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.text;
    }
}

// On a failed open this returns an empty path, so the read that follows fails. The QFile closes
// when it goes out of scope, which writes the content before the caller reads it.
QString WriteFile(const QString& name, const QByteArray& content) {
    const QString path = testenv::NewFolder() + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write(content);
    return path;
}

TEST(ParseUnit, ReadFirstParamLineSkipsCommentsWhateverTheLineBreaks) {
    // CRLF, LF and CR all end a line. Blank lines and comment lines are skipped, and the line that
    // comes back has no line break but keeps its leading blank, as " last(1)" shows.
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        {"# comment\r\n; other\r\n\r\n/ x\r\nformat(ext=avi)\r\nsecond(1)\r\n", "format(ext=avi)"},
        {"#a\nline(1)\nline(2)\n", "line(1)"},
        {"#a\rline(1)\rline(2)", "line(1)"},
        {"\n\n\r\n last(1)", " last(1)"},
        {"only(1)", "only(1)"},
    };
    for (const auto& [content, expected] : cases) {
        const QString path = WriteFile(QStringLiteral("Def.Format"), content);
        QByteArray line;
        EXPECT_TRUE(ReadFirstParamLine(path, line)) << content.constData();
        EXPECT_EQ(line, expected);
    }
}

TEST(ParseUnit, ReadFirstParamLineFailsWithoutACommandLine) {
    // The "stale" start value shows that a failed read empties the output.
    QByteArray line = "stale";
    EXPECT_FALSE(ReadFirstParamLine(WriteFile(QStringLiteral("c.txt"), "# a\n;b\r\n\r\n/c"), line));
    EXPECT_TRUE(line.isEmpty());
    // An empty file, a missing file and a folder path all fail as well.
    EXPECT_FALSE(ReadFirstParamLine(WriteFile(QStringLiteral("e.txt"), ""), line));
    EXPECT_FALSE(ReadFirstParamLine(testenv::NewFolder() + QStringLiteral("missing"), line));
    EXPECT_FALSE(ReadFirstParamLine(testenv::NewFolder(), line));
}

TEST(ParseUnit, ReadFirstParamLineKeepsTheCaseOfThePath) {
    const QString path = WriteFile(QStringLiteral("MiXeD.Format"), "m(1)\n");
    QByteArray line;
    EXPECT_TRUE(ReadFirstParamLine(path, line));
    // The lowered path must not find the file, so the path is used with its case as given.
    EXPECT_FALSE(ReadFirstParamLine(path.toLower(), line));
}

} // namespace
