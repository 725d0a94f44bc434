// The tokenizer: one received line into prefix, command, parameters and trailing.
#include "irc/IrcLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using Params = std::vector<std::string>;

// A case holds the line and what each accessor must give for it. trailing says that the last entry
// of params came in as the trailing parameter, so the test works out middleCount() and trailing()
// from params and this flag instead of storing them again.
struct LineCase {
    const char* name;
    std::string in;
    std::string prefix, command;
    Params params;
    bool trailing;
};

// Joins the numbers with single blanks and puts none in front of the first: numbered(1, 3) gives
// "1 2 3", and from > to gives an empty text.
std::string numbered(int from, int to)
{
    std::string s;
    for (int i = from; i <= to; ++i)
        s += (s.empty() ? "" : " ") + std::to_string(i);
    return s;
}

// Lines holding a NUL are built with an explicit length, since a string made from a bare literal
// ends at its first NUL. The length counts the NUL as well: "CMD a\0b c" is 9 bytes. Keep the two
// in step when editing such a row.
const LineCase kLines[] = {
    {"PrefixOnly", ":irc.test", "irc.test", "", {}, false},
    {"PrefixAndBlanks", ":irc.test   ", "irc.test", "", {}, false},
    {"CommandOnly", "PING", "", "PING", {}, false},
    {"NoTrailing", ":op!~o@h MODE #room +o alice", "op!~o@h", "MODE", {"#room", "+o", "alice"}, false},
    {"Trailing", ":alice!~a@h PRIVMSG #room :hi there", "alice!~a@h", "PRIVMSG", {"#room", "hi there"}, true},
    {"TrailingWithColons", ":a PRIVMSG #r :x :y: z", "a", "PRIVMSG", {"#r", "x :y: z"}, true},
    {"ColonsInsideAMiddle",
     ":srv 352 bob #room ~a 2001:db8::1 srv alice H :0 Kestrune",
     "srv",
     "352",
     {"bob", "#room", "~a", "2001:db8::1", "srv", "alice", "H", "0 Kestrune"},
     true},
    {"ManyBlanks", ":a   PRIVMSG    #r     :x  y  ", "a", "PRIVMSG", {"#r", "x  y"}, true},
    {"LeadingBlanks", "   PING :x", "", "PING", {"x"}, true},
    {"EmptyTrailing", "PRIVMSG bob :", "", "PRIVMSG", {"bob", ""}, true},
    {"OnlyAnEmptyTrailing", "PING :", "", "PING", {""}, true},
    {"EmptyPrefix", ": PRIVMSG bob :x", "", "PRIVMSG", {"bob", "x"}, true},
    {"LineEndCrLf", "PING :x\r\n", "", "PING", {"x"}, true},
    {"LineEndLf", ":srv 376 bob :End\n", "srv", "376", {"bob", "End"}, true},
    {"CrInsideIsData", ":a PRIVMSG b :x\ry", "a", "PRIVMSG", {"b", "x\ry"}, true},
    {"LfInsideIsData", ":a NOTICE b :one\ntwo", "a", "NOTICE", {"b", "one\ntwo"}, true},
    {"NulInsideIsData", std::string("CMD a\0b c", 9), "", "CMD", {std::string("a\0b", 3), "c"}, false},
    {"NulAtTheEndGoes", std::string("PING x\0", 7), "", "PING", {"x"}, false},
    {"Empty", "", "", "", {}, false},
    {"OnlyBlanksAndLineEnd", "  \r\n", "", "", {}, false},
    {"FourteenMiddlesAndATrailing",
     "CMD " + numbered(1, 14) + " :last one",
     "",
     "CMD",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "last one"},
     true},
    // After 14 middles the rest is the trailing parameter, colon or not.
    {"TheFifteenthTakesTheRest",
     "CMD " + numbered(1, 20),
     "",
     "CMD",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15 16 17 18 19 20"},
     true},
    {"OverlongTrailingKeptWhole",
     ":a PRIVMSG #r :" + std::string(10000, 'x'),
     "a",
     "PRIVMSG",
     {"#r", std::string(10000, 'x')},
     true},
    {"OverlongRunOfBlanks",
     "CMD" + std::string(5000, ' ') + "a" + std::string(5000, ' ') + "b",
     "",
     "CMD",
     {"a", "b"},
     false},
};

class Tokenizer : public ::testing::TestWithParam<LineCase> {};

TEST_P(Tokenizer, CutsTheLine)
{
    const LineCase& c = GetParam();
    const IrcLine line(c.in);
    EXPECT_EQ(line.prefix(), c.prefix);
    EXPECT_EQ(line.command(), c.command);
    Params params;
    for (std::size_t i = 0; i < line.paramCount(); ++i)
        params.emplace_back(line.param(i));
    EXPECT_EQ(params, c.params);
    EXPECT_EQ(line.hasTrailing(), c.trailing);
    // A trailing parameter counts in paramCount() but not in middleCount(): "PING :" has one
    // parameter, the empty text, and no middles.
    EXPECT_EQ(line.middleCount(), c.params.size() - (c.trailing ? 1 : 0));
    // params.back() is evaluated just when trailing is true, so rows with an empty params list
    // never reach it.
    EXPECT_EQ(line.trailing(), c.trailing ? c.params.back() : std::string());
    // One past the last index has to give an empty text, so callers may ask for a parameter the
    // line does not carry.
    EXPECT_EQ(line.param(line.paramCount()), "") << "past the end";
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Lines, Tokenizer, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tokenizer, RawIsTheLineWithoutItsEndAndOuterBlanks)
{
    // Blanks between the parts stay as received: both blanks before #r are still there, while
    // those at the two ends and the line end go.
    EXPECT_EQ(IrcLine("  :a PRIVMSG  #r :x  \r\n").raw(), ":a PRIVMSG  #r :x");
    EXPECT_EQ(IrcLine("\x01PING\x01").raw(), "PING") << "control bytes at the ends go with the blanks";
}

// restFrom counts parameters from 0 and returns the text from there on uncut, with the colon and
// repeated blanks that param() would leave out.
TEST(Tokenizer, RestFromAParameterIsTheLineAsItStands)
{
    struct Rest {
        std::string in;
        std::size_t from;
        std::string rest;
    };
    // In the rows with twenty numbers, parameters 0 to 13 are the fourteen middles, so 14 starts
    // at "15", the trailing parameter, and 13 starts one middle earlier. An index past the last
    // parameter gives an empty text, as in the row that asks for 2 of a line with two parameters.
    const Rest cases[] = {
        {":srv1 004 Bob srv1 2.5 iw", 1, "srv1 2.5 iw"},
        {":a PRIVMSG #r :x y", 1, ":x y"},
        {":a PRIVMSG #r :x y", 0, "#r :x y"},
        {":a PRIVMSG #r :", 1, ":"},
        {"CMD a  b   :c", 1, "b   :c"},
        {":a PRIVMSG #r :x", 2, ""},
        {"CMD " + numbered(1, 20), 14, "15 16 17 18 19 20"},
        {"CMD " + numbered(1, 20), 13, "14 15 16 17 18 19 20"},
        {"PING", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IrcLine(c.in).restFrom(c.from), c.rest) << c.in << " from " << c.from;
}

TEST(Tokenizer, ARecordParsedAgainForgetsTheLastLine)
{
    // The first line fills prefix, command, a middle and a trailing parameter; the second has just
    // a command, so whatever parse() fails to reset shows up below.
    IrcLine line(":alice!~a@h PRIVMSG #room :hi there");
    line.parse("PING");
    EXPECT_EQ(line.prefix(), "");
    EXPECT_EQ(line.command(), "PING");
    EXPECT_EQ(line.paramCount(), 0u);
    EXPECT_FALSE(line.hasTrailing());
    EXPECT_EQ(line.restFrom(0), "");
}
} // namespace
