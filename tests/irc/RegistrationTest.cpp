// Connect, the registration lines and the registration phase, fed as recorded lines.
#include "EventLog.h"
#include "support/TestLink.h"

#include <gtest/gtest.h>

namespace {
using Lines = std::vector<std::string>;

// Members are built from top to bottom and destroyed in reverse, so the link and the client exist
// before, and outlive, what is constructed from them.
struct Fixture {
    TestLink link;
    TVortex irc{link};
    EventLog log{irc};
    Fixture()
    {
        // Set before Connect, because the constructor leaves a "Vortex" nickname with a number
        // after it, and the refusal cases below expect the client to name Bob.
        irc.IrcOptions.MyNick = "Bob";
        irc.Connect();
        link.connected();
        // Emptying the log and the sent lines drops what connecting itself produced, so a test
        // compares only what its own lines cause.
        log.take();
        link.sent.clear();
    }
};

// One line fed during registration and its full outcome. The events leave out the quote report,
// which the test adds itself; sent lines carry their line end.
struct PhaseCase {
    const char* name;
    std::string line;
    Lines events;
    Lines sent;
};

// The expected texts show two ways with colons. 001 to 003 lose only the one that opens the text,
// so "created 12:00 :today" keeps its second. 005 and 251 to 255 lose each colon that starts a
// word: "1 :unknown :connection(s)" becomes "1 unknown connection(s)". For a refused nickname the
// first event takes the name from the line and the second the client's own, which is why the 432
// case reports 9bad and then Bob.
const PhaseCase kRegistration[] = {
    {"PingKeepsColon", "PING :irc.test\r\n", {"AfterServerPing()"}, {"PONG :irc.test\r\n"}},
    {"PingWithoutColon", "PING 12345\r\n", {"AfterServerPing()"}, {"PONG 12345\r\n"}},
    {"PingOfSeveralWordsAnswersTheFirst", "PING a b c\r\n", {"AfterServerPing()"}, {"PONG a\r\n"}},
    {"PingWithColonKeepsAllOfIt", "PING :a b c\r\n", {"AfterServerPing()"}, {"PONG :a b c\r\n"}},
    {"Error", "ERROR :Closing link\r\n", {"OnServerError(ERROR :Closing link)"}, {}},
    {"NoticeAuth",
     "NOTICE AUTH :*** Looking up your hostname\r\n",
     {"OnMessageNotice(server|*** Looking up your hostname)"},
     {}},
    {"ServerNotice",
     ":srv1 NOTICE Bob :*** Your host is hidden\r\n",
     {"OnMessageNotice(server|*** Your host is hidden)"},
     {}},
    {"Welcome", ":srv1 001 Bob :Welcome to the network\r\n", {"OnIRCMotd(Welcome to the network|false)"}, {}},
    {"YourHost", ":srv1 002 Bob :Your host is srv1\r\n", {"OnIRCMotd(Your host is srv1|false)"}, {}},
    {"CreatedKeepsLaterColons",
     ":srv1 003 Bob :created 12:00 :today\r\n",
     {"OnIRCMotd(created 12:00 :today|false)"},
     {}},
    {"MyInfoFourWords",
     ":srv1 004 Bob srv1 2.5 iw bklmnopst\r\n",
     {"OnIRCMotd(srv1 2.5 iw bklmnopst|false)"},
     {}},
    {"Isupport",
     ":srv1 005 Bob NICKLEN=30 :are supported\r\n",
     {"OnIRCMotd(NICKLEN=30 are supported|false)"},
     {}},
    {"LuserClient",
     ":srv1 251 Bob :There are 2 users :and 0 services\r\n",
     {"OnIRCMotd(There are 2 users and 0 services|false)"},
     {}},
    {"OperatorsOnline",
     ":srv1 252 Bob 3 :operator(s) online\r\n",
     {"OnIRCMotd(3 operator(s) online|false)"},
     {}},
    {"UnknownConnections",
     ":srv1 253 Bob 1 :unknown :connection(s)\r\n",
     {"OnIRCMotd(1 unknown connection(s)|false)"},
     {}},
    {"ChannelsFormed", ":srv1 254 Bob 2 :channels formed\r\n", {"OnIRCMotd(2 channels formed|false)"}, {}},
    {"LuserMe",
     ":srv1 255 Bob :I have 2 clients :and 1 server\r\n",
     {"OnIRCMotd(I have 2 clients and 1 server|false)"},
     {}},
    {"NumberWithSignActs", ":srv1 +002 Bob :Your host\r\n", {"OnIRCMotd(Your host|false)"}, {}},
    {"MotdLinesOnlyQuoted", ":srv1 372 Bob :- hello\r\n", {}, {}},
    {"MotdStartOnlyQuoted", ":srv1 375 Bob :- srv1 Message of the day\r\n", {}, {}},
    {"NickInUseTellsTriedNick",
     ":srv1 433 * Bob :Nickname already in use\r\n",
     {"OnIRCNickRefused(Bob|433|Nickname already in use)", "OnIRCNickInUse(Bob)"},
     {}},
    // A nickname the server refuses outright (a leading digit, too long) is refused like a
    // taken one, so the owner can fall back instead of waiting for registration forever.
    {"ErroneousNickTellsTriedNick",
     ":srv1 432 * 9bad :Erroneous nickname\r\n",
     {"OnIRCNickRefused(9bad|432|Erroneous nickname)", "OnIRCNickInUse(Bob)"},
     {}},
    {"TemporarilyUnavailableIsARefusalToo",
     ":srv1 437 * Bob :Nick/channel is temporarily unavailable\r\n",
     {"OnIRCNickRefused(Bob|437|Nick/channel is temporarily unavailable)", "OnIRCNickInUse(Bob)"},
     {}},
    {"OtherWordOnlyQuoted", ":srv1 MODE Bob +i\r\n", {}, {}},
    {"UnknownNumberOnlyQuoted", ":srv1 265 Bob :Current local users\r\n", {}, {}},
};

class RegistrationPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(RegistrationPhase, LineGivesEventsAndReplies)
{
    Fixture f;
    // Without this the log would lack the quote entry that is put in front of the expected events
    // below.
    f.log.logQuotes = true;
    f.link.receive(GetParam().line);
    Lines expected = GetParam().events;
    // The raw line is reported before its meaning, without the line end. For "PING 12345" the full
    // list is OnServerQuote(PING 12345), then AfterServerPing().
    expected.insert(expected.begin(), "OnServerQuote(" + TrimIrcCopy(GetParam().line) + ")");
    EXPECT_EQ(f.log.take(), expected);
    EXPECT_EQ(f.link.sent, GetParam().sent);
    // No line of the table ends registration, not even 001 or the 372 and 375 lines; that takes
    // 376 or 422, tested further down.
    EXPECT_FALSE(f.irc.InMainPhase());
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, RegistrationPhase, ::testing::ValuesIn(kRegistration),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Registration, WelcomeSetsServerAndNick)
{
    Fixture f;
    // A nickname unlike the one in the welcome line shows that 001 overwrites the option with what
    // the server calls the client.
    f.irc.IrcOptions.MyNick = "tried";
    f.link.receive(":srv1 001 Bob :Welcome to the network\r\n");
    EXPECT_EQ(f.irc.GetCurrentServer(), "srv1");
    EXPECT_EQ(f.irc.IrcOptions.MyNick, "Bob");
    // The nickname is what stands between the 001 and the next blank. Here the line ends right
    // after Bob, so the nickname comes out empty while the server name is still taken.
    f.link.receive(":srv3 001 Bob\r\n");
    EXPECT_EQ(f.irc.GetCurrentServer(), "srv3");
    EXPECT_EQ(f.irc.IrcOptions.MyNick, "") << "no space after the third word";
    // 004 updates the server name as well, so srv2 replaces srv3.
    f.link.receive(":srv2 004 bob srv2 2.5 iw bklmnopst\r\n");
    EXPECT_EQ(f.irc.GetCurrentServer(), "srv2");
}

TEST(Registration, ServerQuoteSeesEveryLineUnstripped)
{
    Fixture f;
    f.log.logQuotes = true;
    f.irc.IrcOptions.IgnoreColors = true;
    // A hex escape swallows every hex digit after it, so the character behind \x02 must not be 0-9
    // or a-f; "h" and the blank are fine. The bytes must survive in the quote although
    // IgnoreColors is on.
    f.link.receive(":srv1 372 Bob :\x02hi\x02 there\r\n");
    EXPECT_EQ(f.log.take(), Lines{"OnServerQuote(:srv1 372 Bob :\x02hi\x02 there)"});
}

TEST(Registration, EndOfMotdOrNoMotdSwitchesToMainWithTheJoinTakenAfterTheReport)
{
    // Both endings must behave alike, since a server without a message of the day sends 422 and no
    // 376.
    for (const char* end :
         {":srv1 376 Bob :End of MOTD command\r\n", ":srv1 422 Bob :MOTD File is missing\r\n"}) {
        Fixture f;
        // The handler joins while the line is still being reported. The flag is true only for the
        // ending line; the earlier numerics in the table above report false.
        f.irc.OnIRCMotd = [](TVortex& irc, const std::string&, bool eom) {
            if (eom) irc.Join("#Kestrune");
        };
        f.link.receive(end);
        EXPECT_EQ(f.link.sent, Lines{"Join #Kestrune\r\n"}) << end;
        EXPECT_EQ(f.link.callsDuringReports, 0) << "the join waits in the queue until the report is over";
        EXPECT_TRUE(f.irc.InMainPhase()) << end;
        // The answer to a PING with a colon tells the phases apart from outside: "PONG :x" during
        // registration, "PONG x" afterwards.
        f.link.receive("PING :x\r\n");
        EXPECT_EQ(f.link.lastSent(), "PONG x\r\n") << "main phase drops the colon";
    }
}

TEST(Registration, ConnectedAsksForCapabilitiesThenSendsUserAndNickPastBeforeQuote)
{
    TestLink link;
    TVortex irc{link};
    EventLog log{irc};
    irc.IrcOptions.MyNick = "BoB";
    irc.IrcOptions.UserIdent = "kestrune";
    irc.IrcOptions.UserName = "Kestrune";
    // Returning true suppresses a line. It is set before Connect to show that the three
    // registration lines do not pass through this hook, whereas the later PONG does.
    irc.BeforeQuote = [](TVortex&, const std::string&) { return true; };
    irc.Connect();
    ASSERT_EQ(link.opens, 1);
    EXPECT_EQ(link.opened[0].Host, "localhost");
    EXPECT_EQ(link.opened[0].Port, "6667");
    EXPECT_FALSE(irc.IsConnected());
    link.connected();
    EXPECT_TRUE(irc.IsConnected());
    EXPECT_EQ(log.take(), Lines{"SocketConnect()"});
    // USER carries the nickname in lower case, BoB becoming bob, while NICK keeps the spelling.
    // The order is part of the check: capabilities are asked for first.
    EXPECT_EQ(link.sent,
              (Lines{"CAP LS 302\r\n", "USER bob kestrune 192.0.2.7 :Kestrune\r\n", "NICK :BoB\r\n"}));
    link.receive("PING :x\r\n");
    EXPECT_EQ(link.sent.size(), 3u) << "a BeforeQuote that says true silences the PONG too";
    link.closed();
    EXPECT_FALSE(irc.IsConnected());
    // The ping is still reported although its answer was suppressed.
    EXPECT_EQ(log.take(), (Lines{"AfterServerPing()", "SocketDisconnect()"}));
}

TEST(Registration, RegistrationLinesStayOneLineEach)
{
    TestLink link;
    TVortex irc{link};
    // A line end inside an option could smuggle a second command into the stream. The value is cut
    // at the first one, so QUIT disappears with the rest.
    irc.IrcOptions.MyNick = "bob\r\nQUIT :x";
    irc.Connect();
    link.connected();
    // The count guards the index below and also shows that no fourth line was made from the
    // nickname.
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[2], "NICK :bob\r\n");
}

TEST(Registration, BlankInTheNicknameKeepsTheUserNameOneWord)
{
    TestLink link;
    TVortex irc{link};
    irc.IrcOptions.MyNick = "Bad Nick";
    irc.IrcOptions.UserIdent = "kestrune";
    irc.IrcOptions.UserName = "Kestrune";
    irc.Connect();
    link.connected();
    // USER separates its fields by blanks, so one inside the nickname would shift the fields after
    // it. It is removed there, giving badnick, whereas NICK sends the name whole behind a colon.
    EXPECT_EQ(link.sent, (Lines{"CAP LS 302\r\n", "USER badnick kestrune 192.0.2.7 :Kestrune\r\n",
                                "NICK :Bad Nick\r\n"}));
}

TEST(Connect, EmptyPortBecomes6667ButTheHookSeesItEmpty)
{
    TestLink link;
    TVortex irc{link};
    std::string seenPort = "unset";
    irc.BeforeConnect = [&](TVortex&, const std::string&, const std::string& port) {
        seenPort = port;
        // False lets the connect go on; true would veto it, as the next test shows.
        return false;
    };
    irc.IrcOptions.ServerPort.clear();
    irc.Connect();
    EXPECT_EQ(seenPort, "");
    // The default is filled in after the hook has run and is written back to the options, not just
    // passed to the link.
    EXPECT_EQ(irc.IrcOptions.ServerPort, "6667");
    ASSERT_EQ(link.opens, 1);
    EXPECT_EQ(link.opened[0].Port, "6667");
}

TEST(Connect, VetoOrBlankHostOpensNothingAndLaterReportsAreIgnored)
{
    // The first round vetoes through the hook. The second lets the hook pass and fails on a host
    // made of blanks.
    for (bool veto : {true, false}) {
        TestLink link;
        TVortex irc{link};
        EventLog log{irc};
        irc.BeforeConnect = [veto](TVortex&, const std::string&, const std::string&) { return veto; };
        if (!veto) irc.IrcOptions.ServerHost = "   ";
        irc.Connect();
        EXPECT_EQ(link.opens, 0);
        EXPECT_EQ(link.discards, 1) << "the earlier socket is released first";
        // No connection was opened, so reports arriving now belong to none: they must cause
        // neither an event nor a PONG.
        link.connected();
        link.receive("PING :x\r\n");
        link.error(5);
        link.closed();
        EXPECT_TRUE(log.take().empty());
        EXPECT_TRUE(link.sent.empty());
        irc.Quote("PRIVMSG x :y");
        EXPECT_EQ(link.sent, Lines{"PRIVMSG x :y\r\n"}) << "the fresh socket takes sends (and drops them)";
    }
}

TEST(Connect, ANewConnectStartsAgainInRegistration)
{
    TestLink link;
    TVortex irc{link};
    link.completeRegistration(irc, "bob");
    ASSERT_TRUE(irc.InMainPhase());
    irc.Connect();
    link.connected();
    link.receive("PING :x\r\n");
    // The kept colon is the registration form of the answer, so the phase was reset although the
    // client had reached the main phase before.
    EXPECT_EQ(link.lastSent(), "PONG :x\r\n");
}

TEST(Connect, SocksSettingsGoToTheLink)
{
    TestLink link;
    TVortex irc{link};
    EXPECT_EQ(irc.SocksOptions.SocksPassword.size(), 1u) << "a one-character built-in default";
    irc.SocksOptions.SocksServer = "127.0.0.1";
    irc.SocksOptions.SocksPort = "1080";
    irc.SocksOptions.SocksPassword = "p";
    // Blanks around a name do not make the host blank, so the connect goes ahead.
    irc.IrcOptions.ServerHost = " irc.example ";
    irc.Connect();
    ASSERT_EQ(link.opens, 1);
    EXPECT_EQ(link.opened[0].Host, " irc.example ") << "the address goes untrimmed";
    EXPECT_EQ(link.opened[0].SocksServer, "127.0.0.1");
    EXPECT_EQ(link.opened[0].SocksPort, "1080");
    EXPECT_EQ(link.opened[0].SocksPassword, "p");
}

TEST(Defaults, ConstructorFillsTheComponentDefaults)
{
    TestLink link;
    TVortex irc{link};
    EXPECT_EQ(irc.IrcOptions.ServerPort, "6667");
    EXPECT_EQ(irc.IrcOptions.UserName, "IRC Component");
    EXPECT_EQ(irc.IrcOptions.UserIdent, "Vortex");
    // A fatal check, because substr(6) below cuts off the six letters of "Vortex" and throws on a
    // shorter string.
    ASSERT_TRUE(irc.IrcOptions.MyNick.starts_with("Vortex"));
    const auto number = ToInt32(irc.IrcOptions.MyNick.substr(6));
    ASSERT_TRUE(number.has_value());
    // The number is checked against its upper bound only, 998 included.
    EXPECT_LE(*number, 998);
    EXPECT_EQ(irc.CtcpOptions.VersionReply, "Vortex - v2.9.");
    EXPECT_EQ(irc.CtcpOptions.FingerReply, "FooBar");
    EXPECT_TRUE(irc.CtcpOptions.ClientInfoReply.starts_with("CLIENTINFO Vortex engine, version: 2 9 "));
    EXPECT_FALSE(irc.CtcpOptions.AnswerCtcps);
    EXPECT_FALSE(irc.IrcOptions.IgnoreColors);
    EXPECT_EQ(irc.AuthOptions.System, "UNIX");
    EXPECT_EQ(irc.AuthOptions.Ident, "Vortex");
    EXPECT_FALSE(irc.AuthOptions.UseAuth);
    EXPECT_FALSE(irc.IsConnected());
}
} // namespace
