/*
 * Checks ListToText and TextToList, which turn a list of strings into one line of text and back,
 * with a blank or another delimiter between the tokens. Two tables fix each direction separately,
 * because reading accepts more than writing produces; a last test sends lists both ways.
 */
#include "lobby/TokenList.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

struct ListCase {
    TStringList tokens;
    char delimiter;
    std::string text;
};

// A single empty token is written as two quotes, since plain nothing means an empty list. Among
// several tokens an empty one is just a gap. The delimiter forces quotes only where it is in use:
// "a;b" stays bare between blanks.
const ListCase kWritten[] = {
    {{}, ' ', ""},
    {{""}, ' ', R"("")"},
    {{""}, ';', R"("")"},
    {{"a", "b"}, ' ', "a b"},
    {{"a b"}, ' ', R"("a b")"},
    {{R"(say "hi")"}, ' ', R"("say ""hi""")"},
    {{"tab\there"}, ' ', "\"tab\there\""},
    {{"\x01"}, ' ', "\"\x01\""},
    {{"a", "", "b"}, ' ', "a  b"},
    {{"", ""}, ' ', " "},
    {{"a", "", "b"}, ';', "a;;b"},
    {{"a", ""}, ';', "a;"},
    {{"a;b"}, ';', R"("a;b")"},
    {{"a;b"}, ' ', "a;b"},
    {{R"(C:\My WADs)", R"(D:\w)"}, ';', R"("C:\My WADs";D:\w)"},
    {{"\xE9t\xE9\xFF"}, ' ', "\xE9t\xE9\xFF"},
    {{"a\0b"s}, ' ', "a\0b"s},
};

TEST(ListToText, WritesTheTokenListRules)
{
    for (const auto& c : kWritten)
        EXPECT_EQ(ListToText(c.tokens, c.delimiter), c.text) << c.text;
}

// With a blank as delimiter, runs of blanks and control bytes count as one gap. With ';' each
// delimiter counts, so "a;" has an empty second token.
const ListCase kRead[] = {
    {{}, ' ', ""},
    {{}, ' ', " \t\r\n "},
    {{}, ';', "   "},
    {{"a", "b", "c"}, ' ', "  a   b\t\r\nc "},
    {{"a", "b"},
     ' ',
     "\x01"
     "a\x1F"
     "b\x20"},
    {{"a b", "c"}, ' ', R"("a b" c)"},
    {{""}, ' ', R"("")"},
    {{"", "x"}, ' ', R"("" x)"},
    {{R"(say "hi")"}, ' ', R"("say ""hi""")"},
    {{"a", "b"}, ' ', R"("a"b)"}, // a token may follow a closing quote
    {{R"(a"b)"}, ' ', R"(a"b)"},  // a quote inside a plain token is ordinary
    {{"a;b"}, ' ', "a;b"},
    {{"a", "", "b"}, ';', "a;;b"},
    {{"a", ""}, ';', "a;"},
    {{"", "a"}, ';', ";a"},
    {{"a", "b"}, ';', "a ; b"},
    {{"My", "WADs", "x"}, ';', "My WADs;x"}, // a blank still cuts an unquoted entry
    {{"C:\\My WADs", "D:\\w"}, ';', R"("C:\My WADs";D:\w)"},
    {{"a", "b c"}, ' ', R"(a "b c)"}, // no closing quote: to the end of the text
    {{""}, ' ', R"(")"},
    {{"x\"y"}, ' ', R"("x""y)"},
    {{"a\x80\xFF"}, ' ', "a\x80\xFF"},
    {{"a\0b"s}, ' ', "a\0b"s},
};

TEST(TextToList, ReadsTheTokenListRules)
{
    for (const auto& c : kRead)
        EXPECT_EQ(TextToList(c.text, c.delimiter), c.tokens) << c.text;
}

TEST(TokenList, ListsWithoutEmptyTokensSurviveTheTrip)
{
    const TStringList lists[] = {
        {"one"},
        {"-cmdline", R"(" -extratic")"},
        {"a b", "\"", "\"\"", "c;d", "\t"},
        {""},
    };
    for (const auto& list : lists) {
        EXPECT_EQ(TextToList(ListToText(list, ' '), ' '), list);
        EXPECT_EQ(TextToList(ListToText(list, ';'), ';'), list);
    }
    // Only ';' is tried here: with a blank the text is "a  b", which reads back as two tokens.
    const TStringList withEmpty{"a", "", "b"};
    EXPECT_EQ(TextToList(ListToText(withEmpty, ';'), ';'), withEmpty);
}

} // namespace
