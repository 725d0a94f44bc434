// The main phase: one recorded server line in, the events and the lines sent out.
#include "EventLog.h"
#include "support/TestLink.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {
using Lines = std::vector<std::string>;

// One row of the table. The tests run in the state that SetUp leaves: bob is registered and sits
// in #room with op and alice, so a row about bob expects the After... events and a row about alice
// the OnUser... ones.
struct MainCase {
    const char* name;
    // Written without the line end, which the test adds, so that the same text can also serve to
    // work out the expected quote.
    std::string line;
    // OnServerQuote is not listed, because the test puts it in front by itself. An empty list
    // therefore means that the line is quoted at most and causes nothing else.
    Lines events;
    // A row that leaves this out still checks something: that irc sent no line in answer.
    Lines sent = {};
};

// The own nickname is bob; colours are stripped as in the program.
const MainCase kMain[] = {
    {"PingDropsTheColon", "PING :12345", {"AfterServerPing()"}, {"PONG 12345\r\n"}},
    {"PingWithoutColon", "PING irc.test", {"AfterServerPing()"}, {"PONG irc.test\r\n"}},
    {"PingOfSeveralWordsAnswersTheFirst", "PING a b c", {"AfterServerPing()"}, {"PONG a\r\n"}},
    {"NickChangeRefusedWithTheServersReason",
     ":srv 432 bob b@d :Erroneous nickname",
     {"OnIRCNickRefused(b@d|432|Erroneous nickname)"}},
    {"NickChangeToATakenOne",
     ":srv 433 bob alice :Nickname is already in use",
     {"OnIRCNickRefused(alice|433|Nickname is already in use)", "OnIRCNickInUse(alice)"}},
    {"JoinWithoutExtendedJoinTakesTheTrailingText",
     ":carol!~c@h JOIN #room carol :Carol C",
     {"OnUserJoin(carol|~c@h|Carol C)"}},
    {"NamesGiveTheHighestMarkOnly",
     ":srv 353 bob = #room :@+op +carol ~dave %erin",
     {"OnIRCNames(@op,+carol,~dave,%erin|#room|false)"}},
    {"NoticeKeepsTheTrailingText",
     ":alice!~a@h NOTICE bob :krGReq: test",
     {"OnMessageNotice(alice|krGReq: test)", "OnMessageNoticeTo(alice|bob|krGReq: test)"}},
    {"NoticeToAChannelNamesIt",
     ":alice!~a@h NOTICE #Kestrune :krGAd: -id 7f3a9c",
     {"OnMessageNotice(alice|krGAd: -id 7f3a9c)", "OnMessageNoticeTo(alice|#Kestrune|krGAd: -id 7f3a9c)"}},
    {"NoticeWithoutPrefixOnlyQuoted", "NOTICE bob :hello", {}},
    {"CtcpInANoticeIsANotice",
     ":alice!~a@h NOTICE bob :\x01VERSION x\x01",
     {"OnMessageNotice(alice|\x01VERSION x)", "OnMessageNoticeTo(alice|bob|\x01VERSION x)"}},
    {"ChannelMessage",
     ":alice!~a@h.example PRIVMSG #room :hi all",
     {"OnMessageChannel(#room|hi all|alice|~a|h.example)"}},
    {"PrivateMessage", ":alice!~a@h PRIVMSG bob :psst", {"OnMessagePrivate(alice|~a|h|psst)"}},
    {"PrivmsgWithoutTextIgnored", ":alice!~a@h PRIVMSG bob :", {}},
    {"ColoursStripped",
     ":alice!~a@h PRIVMSG #room :\x02"
     "bold\x02 and \x03"
     "04,12red\x03 text",
     {"OnMessageChannel(#room|bold and red text|alice|~a|h)"}},
    {"CommandsIgnoreCase",
     ":alice!~a@h.example privmsg #room :hi all",
     {"OnMessageChannel(#room|hi all|alice|~a|h.example)"}},
    {"Join", ":carol!~c@h JOIN :#room", {"OnUserJoin(carol|~c@h|#room)"}},
    {"OwnJoin", ":BOB!~b@h JOIN :#other", {"AfterJoined(#other)"}},
    {"PartWithReason", ":alice!~a@h PART #room :bye", {"OnUserPart(alice|~a@h|#room|bye)"}},
    {"PartWithoutReason", ":alice!~a@h PART #room", {"OnUserPart(alice|~a@h|#room|)"}},
    {"PartReasonWithHashMovesTheChannel", ":alice!~a@h PART #room :see #x", {"OnUserPart(alice|~a@h|#x|)"}},
    {"OwnPart", ":bob!~b@h PART #room :bye", {"AfterParted(#room)"}},
    {"Quit", ":alice!~a@h QUIT :gone", {"OnUserQuit(alice|~a@h|~a|gone)"}},
    {"OwnQuitNoEvent", ":bob!~b@h QUIT :gone", {}},
    {"KickWithReason", ":op!~o@h KICK #room alice :out", {"OnUserKick(alice|op|#room|out)"}},
    {"KickWithoutReason", ":op!~o@h KICK #room alice", {"OnUserKick(|op|#room|alice)"}},
    {"OwnKick", ":op!~o@h KICK #room bob :out", {"AfterKicked(op|#room|out)"}},
    {"ModeOnUser", ":op!~o@h MODE #room +o alice", {"OnIRCMode(op|#room|alice|+o)"}},
    {"ModeOneArgument", ":op!~o@h MODE #room +m", {"OnIRCMode(op|#room|+m|)"}},
    {"ModeWithoutPrefixNoEvent", "MODE #room +m", {}},
    {"Nick", ":alice!~a@h NICK :alice2", {"OnUserNickChange(alice|alice2)"}},
    {"NickOneCharacterWithoutColon", ":alice!~a@h NICK z", {"OnUserNickChange(alice|)"}},
    {"OwnNick", ":bob!~b@h NICK :bobby", {"AfterNickChanged(bob|bobby)"}},
    {"Topic", ":alice!~a@h TOPIC #room :new topic", {"OnUserTopic(#room|alice|new topic)"}},
    {"Invite", ":alice!~a@h INVITE bob :#secret", {"OnUserInvite(alice|#secret)"}},
    {"ErrorColonRecognised", "ERROR: closing", {"OnServerError(ERROR: closing)"}},
    {"ErrorUsualFormOnlyQuoted", "ERROR :Closing link", {}},
    {"Motd", ":srv 372 bob :- hello", {"OnIRCMotd(- hello|false)"}},
    {"EndOfMotd", ":srv 376 bob :End of MOTD", {"OnIRCMotd(End of MOTD|true)"}},
    {"LeadingZeroNotAReply", ":srv 0376 bob :End", {}},
    {"UnknownReplyIgnored", ":srv 422 bob :MOTD File is missing", {}},
    {"Whois", ":srv 311 bob alice ~a h * :Alice", {"OnIRCWhois(~a h * :Alice|false)"}},
    {"EndOfWhois", ":srv 318 bob alice :End of WHOIS list", {"OnIRCWhois(End of WHOIS list|true)"}},
    {"Ison", ":srv 303 bob :alice carol", {"OnIRCNotify(alice carol)"}},
    {"WhoHopZero",
     ":srv 352 bob #room ~a 127.0.0.1 irc.test alice H :0 Kestrune",
     {"OnIRCWho(#room|alice|~a|127.0.0.1|Kestrune|irc.test|H|:0|false)"}},
    {"WhoTwoDigitHops",
     ":srv 352 bob #room ~a h irc.test alice H@ :12 Kestrune",
     {"OnIRCWho(#room|alice|~a|h|Kestrune|irc.test|H@|:12|false)"}},
    {"WhoIpv6Host",
     ":srv 352 bob #room ~a 2001:db8::1 irc.test alice H :0 Kestrune",
     {"OnIRCWho(#room|alice|~a|2001:db8::1|Kestrune|irc.test|H|:0|false)"}},
    {"WhoIpv6HostAsNgircdWritesIt",
     ":irc1.test 352 bob #room ~a [0::1] irc1.test alice H@ :0 Kestrune",
     {"OnIRCWho(#room|alice|~a|[0::1]|Kestrune|irc1.test|H@|:0|false)"}},
    {"EndOfWho", ":srv 315 bob alice :End of WHO list", {"OnIRCWho(End of /Who||||||||true)"}},
    {"Names", ":srv 353 bob = #room :@op +voice plain", {"OnIRCNames(@op,+voice,plain|#room|false)"}},
    {"EndOfNames", ":srv 366 bob #room :End of NAMES list", {"OnIRCNames(End of /Names|#room|true)"}},
    {"ListEntry",
     ":srv 322 bob #room 5 :a topic: with colon",
     {"OnIRCList(#room|a topic: with colon|5|false)"}},
    {"ListCountNotANumber", ":srv 322 bob #room x :t", {"OnIRCList(#room|t|0|false)"}},
    {"ListEnd", ":srv 323 bob :End of LIST", {"OnIRCList(||0|true)"}},
    {"ChannelModeReply", ":srv 324 bob #room +nt", {"OnIRCMode(srv|bob|+nt|#room)"}},
    {"TopicReply", ":srv 332 bob #room :the topic", {"OnUserTopic(#room||the topic)"}},
    {"TopicWhoTimeNoEvent", ":srv 333 bob #room alice 1700000000", {}},
    {"NoSuchNickGivesTheServer", ":srv1 401 bob nobody :No such nick", {"OnIRCNoSuchNickChannel(srv1)"}},
    {"NickInUseGivesTheRefusedNick",
     ":srv1 433 alice bob :Nickname already in use",
     {"OnIRCNickRefused(bob|433|Nickname already in use)", "OnIRCNickInUse(bob)"}},
    {"CannotJoin",
     ":srv1 473 alice #room :Cannot join channel (+i)",
     {"OnIRCCannotJoin(srv1|#room|alice|Cannot join channel (+i))"}},
    {"BlankLineNothing", "   \x02\x0f  ", {}},
    {"CommandWithoutParametersIgnored", ":alice!~a@h QUIT", {}},
};

// Gives each test a registered bob in #room. link, irc and log are declared in the order in which
// they depend on each other, and log hears everything from the first Connect on.
class MainPhase : public ::testing::TestWithParam<MainCase> {
protected:
    TestLink link;
    TVortex irc{link};
    EventLog log{irc};

    void SetUp() override
    {
        // With this on, formatting codes are removed before the events fire, which the rows with
        // colours and the search for codes further down rely on.
        irc.IrcOptions.IgnoreColors = true;
        link.completeRegistration(irc, "bob");
        // Our own JOIN has to come before the names reply: it is what makes #room one of our
        // channels, and the 353 then fills in its users. The nick change tests look users up in
        // #room without checking that the channel was found.
        link.receive(":bob!~b@h JOIN :#room\r\n");
        link.receive(":srv 353 bob = #room :@op bob alice\r\n");
        log.take();
        // What registration sent is dropped along with its events, so the tests can compare sent
        // as a whole.
        link.sent.clear();
    }
};

TEST_P(MainPhase, LineGivesEventsAndReplies)
{
    // Turned on only in this test. The log reads the flag at each line, so setting it after SetUp
    // is early enough, and the other tests of the fixture see no quotes.
    log.logQuotes = true;
    link.receive(GetParam().line + "\r\n");
    Lines expected = GetParam().events;
    // The expected quote is worked out with the same helpers that irc's code offers instead of
    // being repeated in each row. Trimming comes again after the colours are gone, because a
    // removed code can leave blanks at the edge.
    const std::string quoted = TrimIrcCopy(StripColors(TrimIrc(GetParam().line)));
    // A line with nothing left after stripping is not quoted at all. The row with blanks around
    // \x02 and \x0f ends up empty here, so it expects no event whatever.
    if (!TrimIrc(quoted).empty())
        expected.insert(expected.begin(), "OnServerQuote(" + TrimIrcCopy(quoted) + ")");
    // The whole sequence is compared, so an extra event or a wrong order fails as surely as a
    // missing one. The quote was inserted at the front because it fires before the line's other
    // events.
    EXPECT_EQ(log.take(), expected);
    EXPECT_EQ(link.sent, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Lines, MainPhase, ::testing::ValuesIn(kMain),
                         [](const auto& info) { return std::string(info.param.name); });

// Sends one fixed line under many reply numbers, so the only thing that varies is how irc sorts
// the number. The text is the same throughout, even where a real reply would look different: for
// 433 the word #room stands where the refused nick belongs, and so it appears as the nick in the
// event.
TEST_F(MainPhase, EveryNumberOfAReplyGroupActsAndItsNeighboursDoNot)
{
    struct Group {
        std::vector<int> numbers;
        // An @ stands for the number itself, for events that report it. An empty text means that
        // the numbers of the group cause no event.
        std::string event; // for ":srv1 N alice #room :text"
    };
    // The last group holds the numbers that must stay silent. Many sit right beside one that acts,
    // such as 256 after 255, 264 and 267 around 265 and 266, or 374 and 377 around 375 and 376, so
    // a range drawn too wide shows up here.
    const Group groups[] = {
        {{250, 251, 252, 253, 254, 255, 265, 266, 372, 373, 375}, "OnIRCMotd(text|false)"},
        {{376}, "OnIRCMotd(text|true)"},
        {{301, 311, 312, 313, 317, 319}, "OnIRCWhois(text|false)"},
        {{318}, "OnIRCWhois(text|true)"},
        {{303}, "OnIRCNotify(text)"},
        {{321, 322}, "OnIRCList(#room|text|0|false)"},
        {{324, 329}, "OnIRCMode(srv1|alice|text|#room)"},
        {{401}, "OnIRCNoSuchNickChannel(srv1)"},
        {{433}, "OnIRCNickRefused(#room|433|text)"},
        {{432, 436, 437}, "OnIRCNickRefused(#room|@|text)"},
        {{471, 473, 474, 475}, "OnIRCCannotJoin(srv1|#room|alice|text)"},
        {{1,   4,   5,   256, 264, 267, 300, 302, 310, 314, 320, 325, 330, 331, 334,
          351, 354, 365, 367, 371, 374, 377, 400, 402, 422, 470, 472, 476, 999},
         ""},
    };
    for (const auto& g : groups)
        for (int n : g.numbers) {
            char number[8];
            // Padded to three digits, the form replies have on the wire: 1 is sent as 001. The
            // width matters, since the table above expects 0376 not to be taken for a reply.
            std::snprintf(number, sizeof number, "%03d", n);
            link.receive(":srv1 " + std::string(number) + " alice #room :text\r\n");
            // A copy, because the group's text is needed again with its @ for the next number.
            std::string event = g.event;
            // For 432 this turns "OnIRCNickRefused(#room|@|text)" into
            // "OnIRCNickRefused(#room|432|text)". Groups without an @ pass through unchanged.
            if (const auto at = event.find('@'); at != std::string::npos) event.replace(at, 1, number);
            // An empty event has to become an empty list; a list with one empty text in it would
            // wait for an entry that never comes.
            Lines expected = event.empty() ? Lines{} : Lines{event};
            // 433 is the one number here with two events, and the order counts: first the refusal
            // with its number, then the nick in use. 432, 436 and 437 give the refusal alone.
            if (n == 433) expected.push_back("OnIRCNickInUse(#room)");
            // take also empties the log, so each number is judged by its own events; the number is
            // printed because the loop would otherwise hide which one failed.
            EXPECT_EQ(log.take(), expected) << n;
        }
    // Checked once for the whole run: even a 433 makes irc send nothing here, so it does not try
    // another nick by itself once it is registered.
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(MainPhase, BeforeNickChangeTrueSuppressesEverything)
{
    // Returns true for bob alone, so one handler shows both outcomes: bob's change is held back
    // and alice's goes through.
    irc.BeforeNickChange = [](TVortex&, const std::string& oldNick, const std::string&) {
        return oldNick == "bob";
    };
    link.receive(":bob!~b@h NICK :bobby\r\n");
    EXPECT_TRUE(log.take().empty());
    // Holding back covers irc's own records too, not just the event: MyNick and the user list of
    // #room must both still say bob.
    EXPECT_EQ(irc.IrcOptions.MyNick, "bob");
    EXPECT_TRUE(irc.Channels.Find("#room")->HasUser("bob"));
    link.receive(":alice!~a@h NICK :alice2\r\n");
    EXPECT_EQ(log.take(), Lines{"OnUserNickChange(alice|alice2)"});
    // The list has to follow the change whenever the event fires, so alice must now be found under
    // her new nick.
    EXPECT_TRUE(irc.Channels.Find("#room")->HasUser("alice2"));
}

TEST_F(MainPhase, OwnNickChangeBecomesTheOwnNick)
{
    link.receive(":bob!~b@h NICK :bobby\r\n");
    EXPECT_EQ(irc.IrcOptions.MyNick, "bobby");
    // The prefix matches our nick only because the line before changed MyNick. With the old one
    // still in place, this would be logged as OnUserPart of a stranger and #room would stay in
    // Channels.
    link.receive(":bobby!~b@h PART #room\r\n");
    EXPECT_EQ(log.take(), (Lines{"AfterNickChanged(bob|bobby)", "AfterParted(#room)"}));
    EXPECT_EQ(irc.Channels.Count(), 0);
}

TEST_F(MainPhase, AnExceptionFromAHandlerStopsTheLinesRemainingEvents)
{
    // Takes the place of the log's own handler. The quote fires before the line's other events, so
    // throwing here comes ahead of OnMessageChannel.
    irc.OnServerQuote = [](TVortex&, const std::string&) { throw std::runtime_error("x"); };
    // The exception travels out through irc and the link to whoever delivered the line; irc
    // neither swallows it nor carries on with the line.
    EXPECT_THROW(link.receive(":alice!~a@h PRIVMSG #room :hi\r\n"), std::runtime_error);
    EXPECT_TRUE(log.take().empty());
}

TEST_F(MainPhase, AFormattingCodeIsFoundAtAnyPlaceOfTheLine)
{
    // Lines are searched for codes eight bytes at a time: each code at each place of a block and of the
    // shorter rest must still be found.
    for (std::size_t at = 0; at < 20; ++at)
        for (char code : {'\x02', '\x03', '\x0f', '\x16', '\x1f'}) {
            // Twenty places in a row bring the code to each position within a block of eight at
            // least twice, and the line's end moves along with it. The y after the code must
            // survive; since it is no digit, it cannot be read as a colour number after \x03.
            link.receive(":alice!~a@h PRIVMSG #room :" + std::string(at, 'x') + code + "y\r\n");
            // The code is printed as a number because the character itself would not show in the
            // failure message.
            EXPECT_EQ(log.take(), (Lines{"OnMessageChannel(#room|" + std::string(at, 'x') + "y|alice|~a|h)"}))
                << at << " " << int(code);
        }
}

// ---- WHO replies as real servers write them --------------------------------------------------------

struct WhoCase {
    const char* name;
    // Sent during registration, ahead of the reply, because irc has to know the server before it
    // can tell whether a word after the hop count is a server id.
    std::string serverInfo; // the server's 004, which tells irc2 2.11 apart
    std::string reply;
    std::string realName;
};

// The last parameter of a 352 holds the hop count and then the real name. From ":0 001A Kestrune"
// the irc2 rows drop both 0 and 001A, while behind ngircd's 004 the same kind of word stays and
// the name is "001A Kestrune". Without a hop count, ":Kestrune" is the name as it stands.
const WhoCase kWhoReplies[] = {
    {"Ngircd", ":irc1.test 004 bob irc1.test ngircd-26.1 abBcCFiIoqrRswx abehiIklmMnoOPqQrRstvVz",
     ":irc1.test 352 bob #Kestrune ~kes2 127.0.0.1 irc1.test kes2 H :0 Kestrune", "Kestrune"},
    {"InspircdFarAway",
     ":irc.test 004 bob irc.test InspIRCd-3 BIRSWcghiorswx ACEIJKLMNOPQRSTXYZbcefhiklmnoprstvz",
     ":irc.test 352 bob #Kestrune kes2 127.0.0.1 far.test kes2 H :9 Kestrune", "Kestrune"},
    {"HybridTenHops",
     ":hybrid.test 004 bob hybrid.test ircd-hybrid-8.2.43 DFGHRSWXabcdefgijklnopqrsuwxy "
     "bciklmnoprstveCIMORST",
     ":hybrid.test 352 bob #Kestrune ~kes2 127.0.0.1 hub.test kes2 H :10 Kestrune", "Kestrune"},
    {"IrcuHidesItsName", ":ircua.test 004 bob ircua.test u2.10.12.10 dioswkgx AbiklmnopstUvrD AbkloUv",
     ":ircua.test 352 bob #Kestrune ~kes2 127.0.0.1 *.undernet.org kes2 H :0 Kestrune", "Kestrune"},
    {"Irc2ServerId", ":irc2a.test 004 bob irc2a.test 2.11.2p3 aoOirw abeiIklmnoOpqrRstv",
     ":irc2a.test 352 bob #Kestrune ~kes2 127.0.0.1 irc2a.test kes2 H :0 001A Kestrune", "Kestrune"},
    {"Irc2TenHopsAndAWordyName", ":irc2a.test 004 bob irc2a.test 2.11.2p3 aoOirw abeiIklmnoOpqrRstv",
     ":irc2a.test 352 bob #Kestrune ~kes2 127.0.0.1 irc2b.test kes2 G :10 002B Doom Guy", "Doom Guy"},
    // Elsewhere a word like a server id is part of the realname.
    {"IdLikeWordElsewhere",
     ":irc1.test 004 bob irc1.test ngircd-26.1 abBcCFiIoqrRswx abehiIklmMnoOPqQrRstvVz",
     ":irc1.test 352 bob #Kestrune ~kes2 127.0.0.1 irc1.test kes2 H :1 001A Kestrune", "001A Kestrune"},
    {"NoHopCount", ":irc1.test 004 bob irc1.test ngircd-26.1 abBcCFiIoqrRswx abehiIklmMnoOPqQrRstvVz",
     ":irc1.test 352 bob #Kestrune ~kes2 127.0.0.1 irc1.test kes2 H :Kestrune", "Kestrune"},
};

class WhoReplies : public ::testing::TestWithParam<WhoCase> {};

// Registers by hand instead of through completeRegistration, because the row's own 004 has to
// arrive between the welcome and the end of the MOTD.
TEST_P(WhoReplies, RealNameFollowsTheHopCountAndAnyServerId)
{
    TestLink link;
    TVortex irc{link};
    irc.IrcOptions.MyNick = "bob";
    irc.Connect();
    link.connected();
    link.receive(":srv 001 bob :Welcome\r\n");
    link.receive(GetParam().serverInfo + "\r\n");
    link.receive(":srv 376 bob :End of MOTD command\r\n");
    // A text that no row expects, so a reply that fires no event can be told from one that gives
    // an empty name.
    std::string name = "(no event)";
    // The handler writes to a local by reference, which works because receive runs the handlers
    // before it returns.
    irc.OnIRCWho = [&](TVortex&, const std::string&, const std::string& nick, const std::string&,
                       const std::string&, const std::string& realName, const std::string&,
                       const std::string&, const std::string&, bool) {
        // Guards the fields in front of the real name: if they were split at the wrong place, the
        // nick would be wrong as well.
        EXPECT_EQ(nick, "kes2");
        name = realName;
    };
    link.receive(GetParam().reply + "\r\n");
    EXPECT_EQ(name, GetParam().realName);
}

INSTANTIATE_TEST_SUITE_P(Servers, WhoReplies, ::testing::ValuesIn(kWhoReplies),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
