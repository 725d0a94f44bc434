// The session's pure rules: when and how soon to come back after a drop, when the Players list asks
// the server again, the words for why a connection ended, which nicknames a server takes, and what
// becomes of a line that had not left when the connection went.
#include "session/AnswerWait.h"
#include "session/ConnectionWords.h"
#include "session/LobbyRefresh.h"
#include "session/ReconnectPolicy.h"
#include "session/UnsentLines.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using K = TConnectionEndKind;
// An hour past the clock's zero, so no moment used below equals a default-made time_point.
const auto t0 = VortexClock::time_point{} + 1h;

TEST(ReconnectPolicy, PausesDoubleFromACoupleOfSecondsToAFewMinutes)
{
    // The pause starts at 2 s and doubles with each call: the eighth is 2 s * 2^7 = 256 s. The
    // ninth would be 512 s, so it is held at the 300 s ceiling, as is the tenth.
    TReconnectPolicy p;
    std::vector<std::int64_t> pauses;
    for (int i = 0; i < 10; ++i)
        pauses.push_back(p.nextPause(0.5).count()); // 0.5: no stretch either way
    EXPECT_EQ(pauses, (std::vector<std::int64_t>{2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000,
                                                 300000, 300000}));
    // The count goes on after the pause has reached its ceiling, one for each pause handed out.
    EXPECT_EQ(p.attempt(), 10);
}

TEST(ReconnectPolicy, RandomnessStretchesByAFifthAtMost)
{
    // The random number is passed in, so the test needs no luck: 0.0 and 0.999 stand for the two
    // ends of the range. A fifth of 4000 ms is 800 ms, hence the bounds 3200 and 4800.
    for (const double r : {0.0, 0.25, 0.999}) {
        TReconnectPolicy p;
        p.nextPause(0.5);
        const auto pause = p.nextPause(r).count(); // the second attempt: 4 s before the stretch
        EXPECT_GE(pause, 3200) << r;
        EXPECT_LE(pause, 4800) << r;
    }
    // Both are fresh and so have the same 2 s base; only the random number can make the two pauses
    // differ.
    TReconnectPolicy a, b;
    EXPECT_NE(a.nextPause(0.1), b.nextPause(0.9)) << "two users of one server do not come back together";
}

TEST(ReconnectPolicy, AConnectionThatLastedStartsTheCountAgain)
{
    TReconnectPolicy p;
    // Uses up the pauses of 2, 4, 8, 16 and 32 s, so 64 s is next unless the count starts again.
    for (int i = 0; i < 5; ++i)
        p.nextPause(0.5);
    p.connected(t0);
    p.dropped(t0 + 30s);
    EXPECT_EQ(p.nextPause(0.5), 64000ms) << "a short one does not";
    // A connection of exactly LastedLongEnough already counts as lasting. The next pause is then 2
    // s instead of 128 s, and the attempt number is back at 1.
    p.connected(t0 + 100s);
    p.dropped(t0 + 100s + p.settings().LastedLongEnough);
    EXPECT_EQ(p.nextPause(0.5), 2000ms);
    EXPECT_EQ(p.attempt(), 1);
    // Starts the count again without any connection; without it the next pause would be 4 s.
    p.reset();
    EXPECT_EQ(p.nextPause(0.5), 2000ms);
}

TEST(ReconnectPolicy, WhichEndsAreComeBackTo)
{
    struct Case {
        K kind;
        bool afterRegistration; // the connection had reached the lobby's server
        bool whileComingBack;   // a failed attempt of our own
    };
    // Asked, NickRefused and Tls are never come back from, whichever flag is set; the other kinds
    // here are, if either the connection had registered or the attempt was itself a reconnection.
    const Case cases[] = {
        {K::ServerClosed, true, true},  {K::ServerError, true, true}, {K::Killed, true, true},
        {K::LagTimeout, true, true},    {K::Network, true, true},     {K::Refused, true, true},
        {K::HostNotFound, true, true},  {K::TimedOut, true, true},    {K::Asked, false, false},
        {K::NickRefused, false, false}, {K::Tls, false, false},
    };
    for (const Case& c : cases) {
        const TConnectionEnd end{c.kind, "x"};
        // The second argument says the ended connection had registered, the third that we were
        // already coming back. Each is set alone here, so that neither can hide a wrong answer for
        // the other.
        EXPECT_EQ(ShouldReconnect(end, true, false), c.afterRegistration) << int(c.kind);
        EXPECT_EQ(ShouldReconnect(end, false, true), c.whileComingBack) << int(c.kind);
        EXPECT_FALSE(ShouldReconnect(end, false, false))
            << int(c.kind) << ": a first attempt the user chose is reported, not repeated";
    }
}

TEST(LobbyRefresh, AfterTheLobbysNamesOnce)
{
    // lobbyJoined() sets a mark and the next namesEnded() uses it up, so one join leads to one
    // refresh.
    TLobbyRefresh r;
    EXPECT_FALSE(r.namesEnded()) << "names of a channel we did not just join";
    r.lobbyJoined();
    EXPECT_TRUE(r.namesEnded());
    EXPECT_FALSE(r.namesEnded()) << "a NAMES asked for later is no rejoin";
}

TEST(LobbyRefresh, ABurstOfJoinsOnceItSettled)
{
    TLobbyRefresh r;
    const TLobbyRefresh::Settings s;
    // Each join moves the due time to Settle after itself. The fortieth comes at 39 * 10 ms = 390
    // ms, so the whole burst is due at t0 + 390 ms + Settle.
    for (int i = 0; i < 40; ++i)
        r.userJoined(t0 + i * 10ms, "user" + std::to_string(i), false);
    const auto last = t0 + 390ms;
    ASSERT_EQ(r.due(), last + s.Settle);
    // A take() one millisecond early returns an empty string and keeps the burst; the one on time
    // returns what to ask WHO for and clears it, so even an hour later nothing is left.
    EXPECT_EQ(r.take(last + s.Settle - 1ms, "#Kestrune"), "");
    EXPECT_EQ(r.take(last + s.Settle, "#Kestrune"), "#Kestrune") << "one WHO for forty joins";
    EXPECT_FALSE(r.due().has_value());
    EXPECT_EQ(r.take(last + 1h, "#Kestrune"), "");
}

TEST(LobbyRefresh, ABurstThatGoesOnIsAnsweredAfterTheLongestWait)
{
    TLobbyRefresh r;
    const TLobbyRefresh::Settings s;
    // Joins half a Settle apart never leave a quiet spell long enough, so the due time would move
    // on for ever. It is held at LongestWait after the first join, not the latest.
    for (auto at = t0; at < t0 + s.LongestWait * 2; at += s.Settle / 2)
        r.userJoined(at, "x", false);
    EXPECT_EQ(r.due(), t0 + s.LongestWait);
}

TEST(LobbyRefresh, ALoneJoinIsAskedAloneAndExtendedJoinsNotAtAll)
{
    TLobbyRefresh r;
    r.userJoined(t0, "bob", false);
    EXPECT_EQ(r.take(t0 + 1h, "#Kestrune"), "bob") << "one user joining is no netjoin";
    // In a WHO, * is a wildcard, so b*b could match other users; the whole channel is asked for
    // instead.
    r.userJoined(t0, "b*b", false);
    EXPECT_EQ(r.take(t0 + 1h, "#Kestrune"), "#Kestrune") << "a name that is a mask is not sent as one";
    // True as the last argument means the join already brought the realname, so even ten of them
    // leave nothing due.
    for (int i = 0; i < 10; ++i)
        r.userJoined(t0, "x", true);
    EXPECT_FALSE(r.due().has_value()) << "the realnames came with the joins";
    r.userJoined(t0, "a", false);
    r.userJoined(t0, "b", false);
    r.reset();
    EXPECT_FALSE(r.due().has_value()) << "a disconnection forgets the burst";
}

TEST(ConnectionWords, EveryEndSaysWhyInAPlayersWords)
{
    const std::string where = "irc.example.net:6697";
    struct Case {
        TConnectionEnd end;
        const char* text;
    };
    // Refused and TimedOut show the address with its port, while HostNotFound and Tls name the
    // host alone. Where the detail is empty, the sentence stands without it, or, for Tls, with a
    // general cause in its place.
    const Case cases[] = {
        {{K::Asked, ""}, ""},
        {{K::None, ""}, ""},
        {{K::Refused, "Connection refused"},
         "no chat server answers at irc.example.net:6697 (the connection was refused)"},
        {{K::HostNotFound, "Host not found"},
         "the server name irc.example.net was not found (Host not found)"},
        {{K::TimedOut, ""}, "no answer from irc.example.net:6697 in time"},
        {{K::Tls, "The host name did not match any of the valid hosts for this certificate"},
         "the secure connection to irc.example.net failed: The host name did not match any of the valid "
         "hosts "
         "for this certificate"},
        {{K::Tls, ""}, "the secure connection to irc.example.net failed: its certificate did not verify"},
        {{K::Network, "Connection reset by peer"},
         "the network connection was lost (Connection reset by peer)"},
        {{K::ServerClosed, ""}, "the server closed the connection"},
        {{K::ServerError, "Closing Link: bob (K-Lined)"},
         "the server closed the connection: Closing Link: bob (K-Lined)"},
        {{K::Killed, "oper: spamming"}, "removed from the server by oper: spamming"},
        {{K::LagTimeout, ""}, "the server stopped answering"},
        {{K::NickRefused, "Erroneous nickname"}, "no nickname was accepted (Erroneous nickname)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionEndText(c.end, where), c.text) << int(c.end.Kind);
}

TEST(ConnectionWords, NicknamesAServerTakes)
{
    struct Case {
        const char* nick;
        const char* problem; // empty: fine
    };
    // The first character is judged before the rest: #chan is told how a name must start, not that
    // # is not allowed. Digits and - are fine further on. Sixteen letters pass and seventeen do
    // not, and the two UTF-8 bytes of the ö are reported as a letter, not as raw bytes.
    const Case cases[] = {
        {"alice", ""},
        {"[dark]_^-9", ""},
        {"`tick{|}", ""},
        {"", "it is empty"},
        {"9lives", "it must start with a letter or one of [ ] \\ ` _ ^ { | }"},
        {"-dash", "it must start with a letter or one of [ ] \\ ` _ ^ { | }"},
        {"two words", "it holds a blank"},
        {"a,b", "it holds \",\"; only letters, digits, - and [ ] \\ ` _ ^ { | } are allowed"},
        {"#chan", "it must start with a letter or one of [ ] \\ ` _ ^ { | }"},
        {"bob!x", "it holds \"!\"; only letters, digits, - and [ ] \\ ` _ ^ { | } are allowed"},
        {"J\xc3\xb6rg", "it holds a letter outside A to Z"},
        {"abcdefghijklmnop", ""},
        {"abcdefghijklmnopq", "it is longer than 16 characters"},
    };
    for (const Case& c : cases) {
        // No value means the nickname is fine, which the table writes as an empty text.
        const auto problem = NicknameProblem(c.nick);
        EXPECT_EQ(problem.value_or(""), c.problem) << c.nick;
    }
}
// One question at a time: asked again only once its answer came or half a minute passed; each
// nickname of a keyed wait on its own.
TEST(AnswerWait, OneQuestionUntilItsAnswerOrHalfAMinute)
{
    // Hides the file's t0, so that the times here are of TAnswerWait's own Clock.
    const auto t0 = TAnswerWait::Clock::time_point{} + std::chrono::hours(1);
    TAnswerWait wait;
    EXPECT_FALSE(wait.waiting(t0));
    wait.asked(t0);
    EXPECT_TRUE(wait.waiting(t0 + std::chrono::seconds(29)));
    // The wait is over at exactly kPatience, not only after it.
    EXPECT_FALSE(wait.waiting(t0 + TAnswerWait::kPatience));
    wait.asked(t0);
    wait.answered();
    EXPECT_FALSE(wait.waiting(t0));

    // Bob's open question does not hold back one about carol, and his own runs out after the same
    // kPatience.
    TAnswerWaits waits;
    waits.asked("bob", t0);
    EXPECT_TRUE(waits.waiting("bob", t0 + std::chrono::seconds(29)));
    EXPECT_FALSE(waits.waiting("carol", t0));
    EXPECT_FALSE(waits.waiting("bob", t0 + TAnswerWait::kPatience));
}

// A line that had not left when the connection went: what was typed, or is owed to others, goes late;
// an invitation, a nickname change and a seat request are reported; what the program asks or says
// again by itself is not.
TEST(UnsentLines, EachLineHasTheFateItsKindAsksFor)
{
    // The command alone does not settle the fate: a NOTICE can have any of the three, depending on
    // how its text begins. Nick and Join show that the case of the command does not matter. The
    // ACTION literal is split because \x01 would otherwise take the A and C after it as further
    // hex digits.
    const std::pair<std::string_view, TUnsentFate> cases[] = {
        {"PRIVMSG #Kestrune :hello all", TUnsentFate::SendLate},
        {"PRIVMSG bob :psst", TUnsentFate::SendLate},
        {"PRIVMSG #Kestrune :\x01"
         "ACTION waves\x01",
         TUnsentFate::SendLate},
        {"NOTICE bob :-p_info_lookup -p_nick me", TUnsentFate::SendLate},
        {"NOTICE bob :krGAck: joined", TUnsentFate::SendLate},
        {"USERHOST me bob", TUnsentFate::SendLate},
        {"NOTICE bob :krGReq: -p_host 192.0.2.1", TUnsentFate::NotSent},
        {"Nick :newme", TUnsentFate::NotSent},
        {"NOTICE host :krGJoin: -id 0a1b2c", TUnsentFate::NotSent},
        {"NOTICE #Kestrune :krGAd: -id 0a1b2c -state open", TUnsentFate::Forget},
        {"NOTICE newcomer :krGAd: -id 0a1b2c -state open", TUnsentFate::Forget},
        {"NOTICE #Kestrune :krGEnd: -id 0a1b2c -why started", TUnsentFate::Forget},
        {"NOTICE #Kestrune :krGWho: -v 1", TUnsentFate::Forget},
        {"NOTICE p2 :krGNo: -id 0a1b2c -why full", TUnsentFate::Forget},
        {"NOTICE bob :\x01VERSION kestrune\x01", TUnsentFate::Forget},
        {"WHO #Kestrune", TUnsentFate::Forget},
        {"Join #Kestrune", TUnsentFate::Forget},
        {"MODE #Kestrune +v bob", TUnsentFate::Forget},
    };
    for (const auto& [line, fate] : cases)
        EXPECT_EQ(UnsentFate(ReadUnsentLine(line)), fate) << line;
    // The text loses its leading colon but keeps its blanks, so "two words" stays one piece.
    const TUnsentLine l = ReadUnsentLine("PRIVMSG bob :two words");
    EXPECT_EQ(l.command, "PRIVMSG");
    EXPECT_EQ(l.target, "bob");
    EXPECT_EQ(l.text, "two words");
}
} // namespace
