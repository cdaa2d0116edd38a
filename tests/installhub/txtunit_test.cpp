// The install centre's list text routines.

#include "installhub/txtunit.h"
#include "utilities/parseunit.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace qovrahub;

namespace {

// SplitAtChar gives an empty piece for two separators side by side or one at the front, adds none
// for a single trailing separator and adds nothing for empty text; "a||b|" gives "a", "", "b".
TEST(ListTextSplit, KeepsInnerEmptyPiecesAndDropsATrailingOne) {
    const struct {
        QByteArray text;
        QList<QByteArray> pieces;
    } cases[] = {
        {"a||b|", {"a", "", "b"}}, {"a|b", {"a", "b"}}, {"|a", {"", "a"}}, {"", {}},
        {"one", {"one"}},
    };
    for (const auto& c : cases) {
        // Seeding the list with "kept" shows that the call appends after what the list already
        // holds instead of clearing it.
        QList<QByteArray> pieces{"kept"};
        SplitAtChar(c.text, '|', pieces);
        EXPECT_EQ(pieces, QList<QByteArray>{"kept"} + c.pieces) << c.text.constData();
    }
}

// CR LF, LF and a lone CR each end a line, and a break at the very end adds no empty last line; so
// "\n" yields one empty line and "" yields none.
TEST(ListTextLines, AcceptsEveryLineBreakAndNoEmptyLastLine) {
    const struct {
        QByteArray text;
        QList<QByteArray> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
        {"\n", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text.toPercentEncoding().constData();
}

// Both texts must be non-empty and the prefix must fit inside the text.
TEST(ListTextPrefix, IsCaseSensitiveAndFalseForEmptyTexts) {
    EXPECT_TRUE(StartsWith("filters(name=x)", "filter"));
    EXPECT_FALSE(StartsWith("Filter(name=x)", "filter"));
    EXPECT_FALSE(StartsWith("", "filter"));
    EXPECT_FALSE(StartsWith("filter", ""));
    EXPECT_FALSE(StartsWith("fil", "filter"));
}

TEST(ListTextCommandLine, SkipsEmptyAndCommentLines) {
    // Empty lines and lines whose first character is '#', '/' or ';' are skipped.
    for (const QByteArray line : {"", "#x", "/x", ";x"})
        EXPECT_FALSE(IsListCommandLine(line)) << line.constData();
    EXPECT_TRUE(IsListCommandLine("filter(name=a)"));
    // Only the first character decides, so a leading space makes " #" a command line.
    EXPECT_TRUE(IsListCommandLine(" #"));
}

// Each count is one more than the commas that quotes do not protect: "a,b(c,d)e,f" has three
// commas and gives 4, and in "f(\"a=x,y\",b=2)" the quote right after the bracket protects "x,y",
// which gives 2.
TEST(ListTextCount, CountsCommasWithoutQuotesAndOpensQuotesAfterEveryBracket) {
    const struct {
        QByteArray line;
        int count;
    } cases[] = {
        {"a,b(c,d)e,f", 4}, // commas outside the brackets count too
        {"f(\"a=x,y\",b=2)", 2},
        {"f(a=\"x,y\",b=2)", 3}, // a quote inside a parameter does not protect its commas
        {"f(\"a,b\")", 1},
        // Inside quotes, a bracket followed by a quote keeps them open, where the player's count
        // closes them and so counts the comma inside.
        {"f(\"a(\"b,c\",d)", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(CountListParams(c.line), c.count) << c.line.constData();
    // The same line through GetParamCountA gives 3 against the 2 above, which pins down how the
    // two counts differ.
    EXPECT_EQ(GetParamCountA("f(\"a(\"b,c\",d)"), 3);
}

// Parameters are numbered from 1. The flag trims parameter 1, the quotes around parameter 2 are
// dropped while its inner comma stays, and parameter 4 lies past the end and comes back empty.
TEST(ListTextParams, ReadsQuotedParametersKeysAndValues) {
    const QByteArray line = "filter(name = Comp A ,\"desc=one, two\",size=12)";
    EXPECT_EQ(GetListParam(1, line, true), "name = Comp A");
    EXPECT_EQ(GetListParam(2, line, false), "desc=one, two");
    EXPECT_EQ(GetListParam(3, line, false), "size=12");
    EXPECT_EQ(GetListParam(4, line, false), "");
    EXPECT_EQ(ListParamKey(" name = Comp A "), "name");
    EXPECT_EQ(ListParamValue("name = Comp A ", true), "Comp A");
    EXPECT_EQ(ListParamValue("name=CompA", true), "CompA");
    // Without a bracket there are no parameters, so indices 0 to 2 all give empty text.
    for (int n = 0; n < 3; ++n) EXPECT_EQ(GetListParam(n, "filter name=a,b=c", false), "") << n;
}

TEST(ListTextFolder, AddsTheSeparatorOnlyWhereMissing) {
    // Empty stays empty, and a '/' is added only when the path does not already end in one.
    EXPECT_EQ(AddTrailingBackslash(QString()), QString());
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/opt/app")), QStringLiteral("/opt/app/"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("/opt/app/")), QStringLiteral("/opt/app/"));
}

// Only relative sizes are checked: a larger pixel size must give a taller line.
TEST(ListTextMemo, MeasuresTheMemoFontsLineHeight) {
    QPlainTextEdit memo;
    QFont font = memo.font();
    font.setPixelSize(10);
    memo.setFont(font);
    const int small = MemoLineHeight(&memo, "X");
    font.setPixelSize(30);
    memo.setFont(font);
    EXPECT_GT(MemoLineHeight(&memo, "X"), small);
    EXPECT_GE(small, 10);
}

} // namespace
