// CTCP inside PRIVMSG: ACTION, DCC offers and the queries that AnswerCtcps allows.
#include "EventLog.h"
#include "support/TestLink.h"

#include <gtest/gtest.h>
#include <regex>

namespace {
using Lines = std::vector<std::string>;

// One PRIVMSG with a CTCP body and what must come of it. sent is empty by default, so an entry
// that leaves it out also asserts that nothing is answered.
struct CtcpCase {
    const char* name;
    std::string line;
    bool answer; // AnswerCtcps
    Lines events;
    Lines sent = {};
};

// Kept as a string of its own because a hex escape swallows every hex digit after it: "\x01ACTION"
// would read the A as part of the number.
const std::string M = "\x01";

// DCC addresses are one decimal number with the highest byte first: 3232235777 is 192·2^24 +
// 168·2^16 + 1·2^8 + 1, hence 192.168.1.1. Of a quoted path only the part after the last slash or
// backslash is reported. Queries are matched by their beginning, so TIMEZONE gets the TIME answer,
// while a bare PING has nothing to echo and goes to OnUserCtcp. With answer false a query gives
// neither reply nor event, but ACTION and DCC still work. A reply ends at a CR in the text, so
// "PING x\rQUIT :y" returns only "PING x".
const CtcpCase kCtcp[] = {
    {"ActionToChannel",
     ":alice!~a@h PRIVMSG #room :" + M + "ACTION waves" + M,
     false,
     {"OnMessageAction(alice|waves|#room)"}},
    {"ActionPrivate",
     ":alice!~a@h PRIVMSG bob :" + M + "action nods" + M,
     false,
     {"OnMessageAction(alice|nods|bob)"}},
    {"ActionWithoutTextKeepsTheWholeText",
     ":alice!~a@h PRIVMSG #room :" + M + "ACTION" + M,
     false,
     {"OnMessageAction(alice|" + M + "ACTION|#room)"}},
    {"DccSend",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC SEND report.txt 3232235777 5000 1024" + M,
     false,
     {"OnDccFileGet(alice|5000|192.168.1.1|report.txt|1024)"}},
    {"DccSendQuotedPath",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC SEND \"C:\\my files\\big report.txt\" 3232235777 5000 1024" + M,
     false,
     {"OnDccFileGet(alice|5000|192.168.1.1|big report.txt|1024)"}},
    {"DccSendUnixPath",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC SEND \"/tmp/a b.wad\" 16777343 6000 9" + M,
     false,
     {"OnDccFileGet(alice|6000|1.0.0.127|a b.wad|9)"}},
    {"DccSendWithoutSizeShifts",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC SEND f.txt 3232235777 5000" + M,
     false,
     {"OnDccFileGet(alice||192.168.1.1|f.txt|5000)"}},
    {"DccChat",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC CHAT chat 3232235777 5000" + M,
     false,
     {"OnDccChat(alice|5000|192.168.1.1)"}},
    {"DccAddressNotANumberIgnored",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC SEND f.txt 1.2.3.4 5000 10" + M,
     false,
     {}},
    {"DccChatAddressNotANumberIgnored",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC CHAT chat host 5000" + M,
     false,
     {}},
    {"DccResumeNothing", ":alice!~a@h PRIVMSG bob :" + M + "DCC RESUME \"f.txt\" 5000 100" + M, true, {}},
    {"DccAcceptQuoted",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC ACCEPT \"f.txt\" 5000 100" + M,
     false,
     {"OnDccFileGetResume(alice|f.txt|5000|100)"}},
    {"DccAcceptWithoutQuotesIsAQuery",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC ACCEPT f.txt 5000 100" + M,
     true,
     {"OnUserCtcp(alice|DCC ACCEPT f.txt 5000 100|bob)"}},
    {"DccUnknownTypeIsAQuery",
     ":alice!~a@h PRIVMSG bob :" + M + "DCC FOO x 1 2" + M,
     true,
     {"OnUserCtcp(alice|DCC FOO x 1 2|bob)"}},
    {"QueryDroppedWhenNotAnswering", ":alice!~a@h PRIVMSG bob :" + M + "VERSION" + M, false, {}},
    {"Version",
     ":alice!~a@h PRIVMSG #room :" + M + "VERSION" + M,
     true,
     {},
     {"NOTICE alice :" + M + "VERSION kestrune" + M + "\r\n"}},
    {"Ping",
     ":alice!~a@h PRIVMSG bob :" + M + "PING 1700000000" + M,
     true,
     {},
     {"NOTICE alice :" + M + "PING 1700000000" + M + "\r\n"}},
    {"PingIsAPrefixTest",
     ":alice!~a@h PRIVMSG bob :" + M + "PINGS 1" + M,
     true,
     {},
     {"NOTICE alice :" + M + "PINGS 1" + M + "\r\n"}},
    {"TimeIsAPrefixTest",
     ":alice!~a@h PRIVMSG bob :" + M + "TIMEZONE" + M,
     true,
     {},
     {"NOTICE alice :" + M + "TIME kestrune" + M + "\r\n"}},
    {"BarePingIsReported",
     ":alice!~a@h PRIVMSG bob :" + M + "PING" + M,
     true,
     {"OnUserCtcp(alice|PING|bob)"}},
    {"Finger",
     ":alice!~a@h PRIVMSG bob :" + M + "FINGER" + M,
     true,
     {},
     {"NOTICE alice :" + M + "FINGER kestrune" + M + "\r\n"}},
    {"TimeSet",
     ":alice!~a@h PRIVMSG bob :" + M + "TIME" + M,
     true,
     {},
     {"NOTICE alice :" + M + "TIME kestrune" + M + "\r\n"}},
    {"ClientInfo",
     ":alice!~a@h PRIVMSG bob :" + M + "CLIENTINFO" + M,
     true,
     {},
     {"NOTICE alice :" + M + "CLIENTINFO Vortex engine" + M + "\r\n"}},
    {"UnknownQueryReported",
     ":alice!~a@h PRIVMSG #room :" + M + "SOURCE" + M,
     true,
     {"OnUserCtcp(alice|SOURCE|#room)"}},
    {"ReplyTextCannotAddALine",
     ":alice!~a@h PRIVMSG bob :" + M + "PING x\rQUIT :y" + M,
     true,
     {},
     {"NOTICE alice :" + M + "PING x\r\n"}},
};

class Ctcp : public ::testing::TestWithParam<CtcpCase> {};

// Every entry gets a fresh link and client, so no options or sent lines carry over from one to the
// next.
TEST_P(Ctcp, BodyGivesEventsAndReplies)
{
    TestLink link;
    TVortex irc{link};
    EventLog log{irc};
    link.completeRegistration(irc, "bob");
    irc.CtcpOptions.AnswerCtcps = GetParam().answer;
    // One text serves all three replies, so only the keyword in front tells them apart: the client
    // adds VERSION, TIME or FINGER itself.
    irc.CtcpOptions.VersionReply = irc.CtcpOptions.TimeReply = irc.CtcpOptions.FingerReply = "kestrune";
    // This reply is sent as it stands, so the keyword has to be part of the option.
    irc.CtcpOptions.ClientInfoReply = "CLIENTINFO Vortex engine";
    // Registration raises events of its own, which have to go before the line under test is fed.
    log.take();
    link.receive(GetParam().line + "\r\n");
    EXPECT_EQ(log.take(), GetParam().events);
    // link.sent is not cleared here: the comparison counts on completeRegistration leaving it
    // empty.
    EXPECT_EQ(link.sent, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Bodies, Ctcp, ::testing::ValuesIn(kCtcp),
                         [](const auto& info) { return std::string(info.param.name); });

// TimeReply is left at its default here. The clock cannot be predicted, so only the form is
// checked, two digits each for hours, minutes and seconds between the CTCP marks.
TEST(CtcpTime, EmptyTimeReplyAnswersTheLocalTime)
{
    TestLink link;
    TVortex irc{link};
    link.completeRegistration(irc, "bob");
    irc.CtcpOptions.AnswerCtcps = true;
    link.receive(":alice!~a@h PRIVMSG bob :\x01TIME\x01\r\n");
    // An ASSERT, since sent[0] below must not be read when nothing was answered.
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(link.sent[0], std::regex("NOTICE alice :\x01TIME \\d\\d:\\d\\d:\\d\\d\x01\r\n")))
        << link.sent[0];
}
} // namespace
