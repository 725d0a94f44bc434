// Quote, Quit, Disconnect and the typed operations: the exact lines and the hooks in front of them.
#include "EventLog.h"
#include "support/TestLink.h"

#include <gtest/gtest.h>

namespace {
using Lines = std::vector<std::string>;

// Registers as bob at once. The tests compare link.sent as a whole, so they count on
// completeRegistration leaving it empty.
struct Connected {
    TestLink link;
    TVortex irc{link};
    Connected() { link.completeRegistration(irc, "bob"); }
};

// run is a plain function pointer, so the lambdas in the table cannot capture anything; whatever a
// row needs besides its arguments has to be set in the tests. line includes the line end.
struct OpCase {
    const char* name;
    void (*run)(TVortex&);
    std::string line;
};

// The Action text is split after \x01 because A and C are hex digits and would be read as part of
// the escape; the V of VERSION is not one. The two Quit rows differ in their reason: " bye " goes
// out with its blanks, while a reason of blanks alone gives way to the default.
const OpCase kOperations[] = {
    {"PrivateMessage", [](TVortex& i) { i.PrivateMessage("#room", "hello there"); },
     "PRIVMSG #room :hello there\r\n"},
    {"Notice", [](TVortex& i) { i.Notice("alice", "krGReq: x"); }, "NOTICE alice :krGReq: x\r\n"},
    {"Action", [](TVortex& i) { i.Action("#room", "waves"); },
     "PRIVMSG #room :\x01"
     "ACTION waves\x01\r\n"},
    {"Who", [](TVortex& i) { i.Who("alice"); }, "WHO alice\r\n"},
    {"JoinWithoutKey", [](TVortex& i) { i.Join("#room", ""); }, "Join #room\r\n"},
    {"JoinWithKey", [](TVortex& i) { i.Join("#room", "secret"); }, "Join #room :secret\r\n"},
    {"NickChange", [](TVortex& i) { i.NickChange("bob"); }, "Nick :bob\r\n"},
    {"CtcpReply", [](TVortex& i) { i.CtcpReply("alice", "VERSION x"); },
     "NOTICE alice :\x01VERSION x\x01\r\n"},
    {"QuitWithReason", [](TVortex& i) { i.Quit(" bye "); }, "QUIT : bye \r\n"},
    {"QuitBlankUsesDefault", [](TVortex& i) { i.Quit("   "); }, "QUIT :see you\r\n"},
    {"QuoteRaw", [](TVortex& i) { i.Quote("USERHOST bob"); }, "USERHOST bob\r\n"},
};

class Operations : public ::testing::TestWithParam<OpCase> {};

TEST_P(Operations, SendExactlyOneLine)
{
    Connected c;
    // The row with the blank quit reason expects this text; the other operations do not use it.
    c.irc.IrcOptions.DefaultQuitMessage = "see you";
    GetParam().run(c.irc);
    EXPECT_EQ(c.link.sent, Lines{GetParam().line});
}

TEST_P(Operations, BeforeQuoteSeesTheFinishedLineAndCanStopIt)
{
    Connected c;
    c.irc.IrcOptions.DefaultQuitMessage = "see you";
    std::vector<std::string> seen;
    c.irc.BeforeQuote = [&](TVortex&, const std::string& raw) {
        // The hook gets the line without its line end, so the end is added here to compare with
        // the same table text that the link receives.
        seen.push_back(raw + "\r\n");
        return true;
    };
    GetParam().run(c.irc);
    EXPECT_EQ(seen, Lines{GetParam().line});
    EXPECT_TRUE(c.link.sent.empty());
}

INSTANTIATE_TEST_SUITE_P(Each, Operations, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Operations, OwnHooksSeeTheCallersArgumentsAndOnlyTrueStops)
{
    Connected c;
    Lines seen;
    // The hooks hold answer by reference, so setting it to false further down changes all four
    // without installing them again.
    bool answer = true;
    c.irc.BeforePrivateMessage = [&](TVortex&, const std::string& d, const std::string& t) {
        seen.push_back("privmsg " + d + " " + t);
        return answer;
    };
    c.irc.BeforeNotice = [&](TVortex&, const std::string& d, const std::string& t) {
        seen.push_back("notice " + d + " " + t);
        return answer;
    };
    c.irc.BeforeJoin = [&](TVortex&, const std::string& ch) {
        seen.push_back("join " + ch);
        return answer;
    };
    c.irc.BeforeQuit = [&](TVortex&, const std::string& r) {
        seen.push_back("quit " + r);
        return answer;
    };
    c.irc.Action("#room", "waves");
    c.irc.Notice("alice", "hi");
    c.irc.Join("#room", "key");
    c.irc.Quit("");
    EXPECT_TRUE(c.link.sent.empty());
    // Shows what each hook is given. Action goes through BeforePrivateMessage with the text
    // already wrapped in \x01, BeforeJoin gets the channel without its key, and BeforeQuit gets
    // the reason as the caller wrote it, here empty, and not the default.
    EXPECT_EQ(seen, (Lines{"privmsg #room \x01"
                           "ACTION waves\x01",
                           "notice alice hi", "join #room", "quit "}));
    answer = false;
    c.irc.Notice("alice", "hi");
    EXPECT_EQ(c.link.sent, Lines{"NOTICE alice :hi\r\n"});
}

TEST(Operations, NothingGoesOutBeforeTheFirstConnect)
{
    TestLink link;
    TVortex irc{link};
    int hooks = 0;
    // The hook lets both lines pass, so it is the absent connection that keeps them back, and the
    // count of 2 shows that the hook is asked even then.
    irc.BeforeQuote = [&](TVortex&, const std::string&) {
        ++hooks;
        return false;
    };
    irc.PrivateMessage("#room", "x");
    irc.Quote("PING x");
    EXPECT_EQ(hooks, 2);
    EXPECT_TRUE(link.sent.empty());
}

struct CutCase {
    const char* name;
    std::string in;
    std::string out;
};

// An IRC line may have 512 bytes with its line end, which leaves 510 for the text. A cut never
// splits a UTF-8 character: 508 + 2 bytes just fit, 509 + 2 would make 511 and go back to 509, and
// 508 + 4 would make 512 and go back to 508. The 17 in the NUL row counts the NUL and the QUIT
// behind it.
const CutCase kCuts[] = {
    {"StopsAtLF", "NOTICE a :hi\nQUIT :x", "NOTICE a :hi"},
    {"StopsAtCR", "NOTICE a :hi\rQUIT :x", "NOTICE a :hi"},
    {"StopsAtNUL", std::string("NOTICE a :hi\0QUIT", 17), "NOTICE a :hi"},
    {"KeepsExactly510", std::string(510, 'a'), std::string(510, 'a')},
    {"CutsAt510", std::string(600, 'a'), std::string(510, 'a')},
    // 509 ASCII bytes and then a two-byte character: the character does not fit and goes whole.
    {"CutsBeforeASplitCharacter", std::string(509, 'a') + "\xc3\xa9zz", std::string(509, 'a')},
    {"KeepsACharacterThatEndsAt510", std::string(508, 'a') + "\xc3\xa9zz",
     std::string(508, 'a') + "\xc3\xa9"},
    {"CutsBeforeAFourByteCharacter", std::string(508, 'a') + "\xf0\x9f\x98\x80", std::string(508, 'a')},
};

class QuoteCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(QuoteCut, PutsOneBoundedLineOnTheWire)
{
    Connected c;
    c.irc.Quote(GetParam().in);
    // Expecting exactly one line also shows that what stands behind a line break is dropped and
    // not sent as a second command.
    EXPECT_EQ(c.link.sent, Lines{GetParam().out + "\r\n"});
}

INSTANTIATE_TEST_SUITE_P(Texts, QuoteCut, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Disconnect, ImmediateOnIdleConsultsTheHookOnly)
{
    TestLink link;
    TVortex irc{link};
    EventLog log{irc};
    int asked = 0;
    // False lets the disconnect go on, so closes staying 0 is due to the idle state and not to the
    // hook.
    irc.BeforeDisconnect = [&] {
        ++asked;
        return false;
    };
    irc.Disconnect(true, "");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(link.closes, 0);
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(irc.IsConnected());
}

TEST(Disconnect, GracefulSendsQuitAndDropsStateAtOnce)
{
    Connected c;
    c.irc.IrcOptions.DefaultQuitMessage = "Kestrune, a lobby-driven client and launcher for Chocolate-Doom";
    // Joined first so that there is a channel to lose; without it the count of 0 below would prove
    // nothing.
    c.link.receive(":bob!~bob@h JOIN :#room\r\n");
    ASSERT_EQ(c.irc.Channels.Count(), 1);
    // false asks for the graceful way, and a blank reason is replaced by the default, as with
    // Quit.
    c.irc.Disconnect(false, " ");
    EXPECT_EQ(c.link.sent,
              Lines{"QUIT :Kestrune, a lobby-driven client and launcher for Chocolate-Doom\r\n"});
    // The client counts as disconnected and forgets its channels as soon as QUIT is sent, without
    // waiting for the server to close.
    EXPECT_FALSE(c.irc.IsConnected());
    EXPECT_EQ(c.irc.Channels.Count(), 0);
    EXPECT_EQ(c.link.closes, 0) << "the server ends it";
}

TEST(Disconnect, ImmediateClosesAndVetoKeepsEverything)
{
    Connected c;
    // True from the hook stops the disconnect before anything changes: the link stays open and the
    // client stays connected.
    c.irc.BeforeDisconnect = [] { return true; };
    c.irc.Disconnect(true, "");
    EXPECT_TRUE(c.irc.IsConnected());
    EXPECT_EQ(c.link.closes, 0);
    c.irc.BeforeDisconnect = nullptr;
    c.irc.Disconnect(true, "");
    EXPECT_EQ(c.link.closes, 1);
    EXPECT_FALSE(c.irc.IsConnected());
    // The immediate way closes the link without sending QUIT first.
    EXPECT_TRUE(c.link.sent.empty());
}

TEST(Quit, EmptyDefaultSendsBareQuit)
{
    Connected c;
    c.irc.IrcOptions.DefaultQuitMessage.clear();
    c.irc.Quit("");
    EXPECT_EQ(c.link.sent, Lines{"QUIT :\r\n"});
    // Unlike the graceful Disconnect, Quit leaves the state alone, so the client stays connected
    // until the link reports its end.
    EXPECT_TRUE(c.irc.IsConnected()) << "Quit closes nothing itself";
}

TEST(Ident, ReplyAndListenerFollowTheAuthOptions)
{
    TestLink link;
    TVortex irc{link};
    EventLog log{irc};
    // With the default AuthOptions, Loaded() announces the start but opens no ident listener, and
    // the reply names no user.
    irc.Loaded();
    EXPECT_EQ(link.identListens, 0);
    EXPECT_EQ(log.take(), Lines{"AfterStarted()"});
    EXPECT_EQ(irc.IdentReply(), "6667, 113 : ERROR : NO-USER\r\n");
    irc.AuthOptions = {"WINDOWS", "kestrune", true, true};
    irc.IrcOptions.ServerPort = "7000";
    // Loaded() reads the options each time it runs, so calling it again after the change opens the
    // listener.
    irc.Loaded();
    EXPECT_EQ(link.identListens, 1);
    EXPECT_EQ(irc.IdentReply(), "6667, 113 : USERID : WINDOWS : kestrune\r\n");
    link.identAnswered();
    // The log was emptied after the first Loaded(), so the one AfterStarted belongs to the second
    // call, and SocketAuth comes from the answered ident request.
    EXPECT_EQ(log.take(), (Lines{"AfterStarted()", "SocketAuth()"}));
}
} // namespace
