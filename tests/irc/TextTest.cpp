// The component's text functions and the line splitter.
#include "irc/LogText.h"
#include "irc/VortexCommon.h"
#include "irc/VortexLineSplitter.h"

#include <gtest/gtest.h>

namespace {
struct Pair {
    std::string in, out;
};

TEST(StripColors, RemovesCodesKeepsText)
{
    // The literals are split after a code because a hex escape swallows every hex digit that
    // follows: "\x03" and "4" written as one literal would be a single character. The cases fix
    // how many digits belong to a colour. In "4,25x" the background takes just the 2 and leaves
    // "5x", while "4,15x" loses both digits, and "123" loses 12 and keeps the 3.
    const Pair cases[] = {
        {"\x02"
         "bold"
         "\x02",
         "bold"},
        {"\x1f"
         "u\x16r\x0fp",
         "urp"},
        {"\x03"
         "04,12red\x03 text",
         "red text"},
        {"\x03"
         "4,text",
         "text"}, // a comma after one digit goes too
        {"\x03"
         "4,5x",
         "x"},
        {"\x03"
         "4,15x",
         "x"},
        {"\x03"
         "4,25x",
         "5x"},
        {"\x03"
         "12,x",
         "x"},
        {"\x03"
         "12,01x",
         "x"},
        {"\x03"
         "23x",
         "3x"}, // two digits only when the first is 0 or 1
        {"\x03"
         "123",
         "3"},
        {"a\x03", "a"},
        {"\x03\x03"
         "5x",
         "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripColors(c.in), c.out) << c.in;
}

TEST(Prefix, SplitsNickIdentHost)
{
    struct Case {
        std::string prefix, nick, ident, host, userhost;
    };
    // The first '!' ends the nick, so without one the whole prefix is the nick, even in "a@h".
    // Repeated separators are dropped from the parts: "a!b!c@d@e" gives ident "bc" and host "de",
    // yet the joined form keeps both '@'. When '@' comes before '!', as in "a@h!u", there is no
    // ident and the host runs on through the '!'.
    const Case cases[] = {
        {"alice!~a@h.example", "alice", "~a", "h.example", "~a@h.example"},
        {" srv1 ", "srv1", "", "", ""},
        {"a!b!c@d@e", "a", "bc", "de", "bc@d@e"},
        {"a@h", "a@h", "", "h", ""},
        {"a@h!u", "a@h", "", "h!u", "u"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NickOfPrefix(c.prefix), c.nick) << c.prefix;
        EXPECT_EQ(IdentOfPrefix(c.prefix), c.ident) << c.prefix;
        EXPECT_EQ(HostOfPrefix(c.prefix), c.host) << c.prefix;
        EXPECT_EQ(UserHostOfPrefix(c.prefix), c.userhost) << c.prefix;
    }
}

TEST(IsNumber, ThirtyTwoBitDecimalWithSign)
{
    // The range is that of a signed 32-bit integer, so -2147483648 passes while 2147483648, one
    // above the maximum, fails in the list below. A sign needs at least one digit after it, and a
    // leading blank is refused, not skipped.
    for (const char* yes : {"0", "001", "-5", "+7", "2147483647", "-2147483648"})
        EXPECT_TRUE(IsNumber(yes)) << yes;
    for (const char* no : {"", "+", "-", "2147483648", "1a", " 1", "0x10", "1.5"})
        EXPECT_FALSE(IsNumber(no)) << no;
}

TEST(LongIPToDotted, LowestThirtyTwoBits)
{
    // 192*2^24 + 168*2^16 + 1*2^8 + 1 is 3232235777. A larger number is cut to its low 32 bits, so
    // 2^32 becomes all zeros and -1 all ones. Twenty nines do not even fit 64 bits and give no
    // result.
    EXPECT_EQ(LongIPToDotted("3232235777"), "192.168.1.1");
    EXPECT_EQ(LongIPToDotted("4294967296"), "0.0.0.0");
    EXPECT_EQ(LongIPToDotted("-1"), "255.255.255.255");
    EXPECT_EQ(LongIPToDotted("1.2.3.4"), std::nullopt);
    EXPECT_EQ(LongIPToDotted("99999999999999999999"), std::nullopt);
}

TEST(NextWord, TakesOneWordOffTheList)
{
    // Each call shortens the list in place, so these checks depend on their order. An exhausted
    // list gives an empty word.
    std::string list = "a bb c";
    EXPECT_EQ(NextWord(list), "a");
    EXPECT_EQ(list, "bb c");
    EXPECT_EQ(NextWord(list), "bb");
    EXPECT_EQ(NextWord(list), "c");
    EXPECT_EQ(list, "");
    EXPECT_EQ(NextWord(list), "");
}

TEST(Trim, DropsControlBytesAndBlanksOnly)
{
    EXPECT_EQ(TrimIrc("\x01 \tPING x\r\n\x01"), "PING x");
    // 0xE9 is negative where char is signed, so a plain "not above blank" comparison would wrongly
    // trim it. Bytes above ASCII must stay at both ends.
    EXPECT_EQ(TrimIrc("\xe9t\xe9"), "\xe9t\xe9");
}

std::vector<std::string> drain(VortexLineSplitter& s)
{
    std::vector<std::string> out;
    // An empty result means no complete line is waiting. A blank line still ends the loop
    // correctly, because it comes out as "\n" and not as an empty string. Lines are copied into
    // strings of their own before the splitter is touched again.
    for (auto line = s.next(); !line.empty(); line = s.next())
        out.emplace_back(line);
    return out;
}

TEST(LineSplitter, KeepsLineEndsAcrossChunks)
{
    VortexLineSplitter s;
    s.push("PING :a\r\nPRIV");
    EXPECT_EQ(drain(s), std::vector<std::string>{"PING :a\r\n"});
    s.push("MSG x\n\n");
    // "PRIV" was held from the first chunk and is joined to "MSG x\n" here. The extra parentheses
    // keep the macro from splitting the list at its comma.
    EXPECT_EQ(drain(s), (std::vector<std::string>{"PRIVMSG x\n", "\n"}));
    EXPECT_EQ(s.held(), 0u);
}

TEST(LineSplitter, DropsOverlongLinesWholeAndBoundsWhatItHolds)
{
    VortexLineSplitter s;
    // The limit counts the line end: MaxLine - 1 letters and "\n" make exactly MaxLine bytes and
    // pass. One letter more, as in the next push, loses the whole line but not the line after it.
    const std::string longest(VortexLineSplitter::MaxLine - 1, 'a');
    s.push(longest + "\n");
    EXPECT_EQ(drain(s), std::vector<std::string>{longest + "\n"});
    s.push(std::string(VortexLineSplitter::MaxLine, 'b') + "\nnext\n");
    EXPECT_EQ(drain(s), std::vector<std::string>{"next\n"});
    for (int i = 0; i < 100; ++i) {
        s.push(std::string(1000, 'c'));
        EXPECT_TRUE(drain(s).empty());
        EXPECT_LE(s.held(), VortexLineSplitter::MaxLine);
    }
    // This newline ends the line begun in the loop. Its tail must vanish with the rest, not come
    // out as a line of its own.
    s.push("tail of the long one\nafter\n");
    EXPECT_EQ(drain(s), std::vector<std::string>{"after\n"});
}

// The debug log shows every line but the secrets in it.
TEST(LineForLog, HidesPasswordsAndTheSaslPayload)
{
    // The mask has a fixed width, so it does not show how long the hidden text was. Matching is by
    // whole word and ignores case: PLAIN stays readable, PLAINS is masked. Text after IDENTIFY is
    // hidden when it goes to NickServ, not when it goes to bob. Line ends are dropped, and control
    // bytes are spelled out so that a message cannot drive the terminal showing the log.
    const struct {
        const char* line;
        const char* logged;
    } cases[] = {
        {"AUTHENTICATE PLAIN\r\n", "AUTHENTICATE PLAIN"},
        {"AUTHENTICATE +\r\n", "AUTHENTICATE +"},
        {"AUTHENTICATE *", "AUTHENTICATE *"},
        {"AUTHENTICATE YWxpY2UAYWxpY2UAaHVudGVyMg==\r\n", "AUTHENTICATE ****"},
        {"authenticate PLAINS", "authenticate ****"},
        {"PASS hunter2\r\n", "PASS ****"},
        {"OPER alice hunter2", "OPER alice ****"},
        {"PRIVMSG NickServ :IDENTIFY alice hunter2\r\n", "PRIVMSG NickServ :IDENTIFY ****"},
        {"PRIVMSG nickserv@services.example.net :REGISTER hunter2 a@example.org",
         "PRIVMSG nickserv@services.example.net :REGISTER ****"},
        {"NOTICE NickServ :help", "NOTICE NickServ :help"},
        {"NS IDENTIFY hunter2", "NS IDENTIFY ****"},
        {"NICKSERV identify alice hunter2", "NICKSERV identify ****"},
        {":alice!a@h PRIVMSG #Kestrune :my PASS is not a secret\r\n",
         ":alice!a@h PRIVMSG #Kestrune :my PASS is not a secret"},
        {"PRIVMSG bob :IDENTIFY hunter2", "PRIVMSG bob :IDENTIFY hunter2"},
        {":irc.test 904 me :SASL authentication failed", ":irc.test 904 me :SASL authentication failed"},
        {"PASS", "PASS"},
        {"", ""},
        {":eve!e@h PRIVMSG bob :\x1b]0;owned\x07\x02"
         "bold\x02",
         ":eve!e@h PRIVMSG bob :\\x1b]0;owned\\x07\\x02bold\\x02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineForLog(c.line), c.logged) << c.line;
}

// Each result is one that ircu, the strictest family, takes (its rules in UserNameFromNick).
TEST(UserNameFromNick, KeepsWhatEveryServerTakes)
{
    // Nine characters is the most a result has. In "eightchr_xy" the underscore would come ninth
    // and so last, where no separator may stand, so the x takes its place. Neighbouring separators
    // shrink to the first, and a third one is dropped, as in "a-b-c-d". "k1e2" keeps its digits
    // but "a1b2c3" loses them all. A nick with no letter left falls back to "kestrune".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"doom^guy", "doomguy"},
        {"`kes\\1", "kes1"},
        {"[kes]", "kes"},
        {"kes|1", "kes1"},
        {"Kes-1", "kes-1"},
        {"kes_1", "kes_1"},
        {"BoB", "bob"},
        {"Bad Nick", "badnick"},
        {"_-kes", "kes"},
        {"kes__-1", "kes_1"},
        {"a-b-c-d", "a-b-cd"},
        {"kes_", "kes"},
        {"longnickname", "longnickn"},
        {"eightch_x", "eightch_x"},
        {"eightchr_xy", "eightchrx"},
        {"player01", "player01"},
        {"1up", "1up"},
        {"k1e2", "k1e2"},
        {"a1b2c3", "abc"},
        {"\xC3\x9C"
         "berkes",
         "berkes"},
        {"^^^", "kestrune"},
        {"123", "kestrune"},
        {"", "kestrune"},
    };
    for (const auto& [nick, user] : cases)
        EXPECT_EQ(UserNameFromNick(nick), user) << nick;
}

} // namespace
