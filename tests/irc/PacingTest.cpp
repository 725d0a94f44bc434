// The engine's pacing on the test's clock: a burst, then one line per interval; PONG and QUIT go ahead
// of waiting lines but never ahead of a connection's opening or closing; registration lines are not
// paced; what waits is bounded. And the budget of automatic CTCP answers.
#include "EventLog.h"
#include "support/TestLink.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using Kind = VortexRequest::Kind;

// A registered engine running on the test's clock, where time moves when a test advances it. The
// link is declared before the engine because the engine is built on a reference to it and must be
// destroyed first.
struct Paced {
    TestLink link;
    TVortex irc{link};
    Paced()
    {
        // The clock is set before registration, so the engine's timing rests on the test's clock
        // from the connect onwards.
        link.useClock(irc);
        link.completeRegistration(irc, "bob");
    }
    void say(int from, int to)
    {
        for (int i = from; i < to; ++i)
            irc.PrivateMessage("#room", "line " + std::to_string(i));
    }
    std::vector<std::string> said() const
    {
        std::vector<std::string> out;
        for (const auto& l : link.sent)
            if (l.rfind("PRIVMSG", 0) == 0) out.push_back(l.substr(15, l.size() - 17));
        return out;
    }
};

TEST(Pacing, ABurstGoesAtOnceThenOneLinePerInterval)
{
    Paced p;
    const auto interval = p.irc.PacingOptions.Rate.Interval;
    // The counts below are worked out for a burst of 5, so the test stops here if that default
    // changes.
    ASSERT_EQ(p.irc.PacingOptions.Rate.Burst, 5);
    p.say(0, 8);
    EXPECT_EQ(p.said().size(), 5u) << "the burst";
    EXPECT_EQ(p.irc.OutputDue(), *p.link.now + interval) << "the socket is told when to ask again";
    // Both sides of the boundary are checked: one millisecond short of the interval releases
    // nothing, the full interval releases one line.
    p.link.advance(interval - 1ms);
    EXPECT_EQ(p.said().size(), 5u);
    p.link.advance(1ms);
    EXPECT_EQ(p.said().size(), 6u);
    p.link.advance(interval * 2);
    EXPECT_EQ(p.said(),
              (Lines{"line 0", "line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7"}))
        << "in the order they were written";
    EXPECT_EQ(p.irc.QueuedOutput(), 0u);

    // A quiet spell refills the bucket: another whole burst, but not more.
    p.link.advance(interval * 5);
    // Eight lines are out already. Seven more meet a bucket of five, which gives 13 and leaves two
    // waiting.
    p.say(8, 15);
    EXPECT_EQ(p.said().size(), 13u);
}

TEST(Pacing, PongAndQuitGoAheadOfWaitingLines)
{
    Paced p;
    // Five of the nine lines use up the burst and four wait, so anything sent after this has
    // passed those four.
    p.say(0, 9);
    ASSERT_EQ(p.said().size(), 5u);
    p.link.receive("PING :irc.test\r\n");
    EXPECT_EQ(p.link.lastSent(), "PONG irc.test\r\n") << "a late PONG gets the client dropped";
    p.irc.Quit("bye");
    EXPECT_EQ(p.link.lastSent(), "QUIT :bye\r\n");
    EXPECT_EQ(p.said().size(), 5u) << "the waiting lines still wait";
    EXPECT_EQ(p.irc.QueuedOutput(), 4u);
}

TEST(Pacing, UrgentLinesNeverPassAConnectionsEnd)
{
    Paced p;
    p.say(0, 7);
    p.irc.Disconnect(true, "");
    p.link.requests.clear();
    p.irc.Quote("QUIT :after the close");
    EXPECT_TRUE(p.link.requests.empty()) << "the QUIT waits behind the close, which waits behind two lines";
    EXPECT_EQ(p.irc.OutputDue(), *p.link.now + p.irc.PacingOptions.Rate.Interval)
        << "nothing can go before the next line's turn, so the link is not asked before it";
    // Two intervals release the two waiting lines. The Close and the QUIT need no turn of their
    // own and follow the second line at once.
    p.link.advance(p.irc.PacingOptions.Rate.Interval * 2);
    EXPECT_EQ(p.link.requests, (std::vector<Kind>{Kind::Send, Kind::Send, Kind::Close, Kind::Send}));
}

TEST(Pacing, RegistrationLinesAreNotPacedAndLeaveTheBurstFull)
{
    TestLink link;
    TVortex irc{link};
    link.useClock(irc);
    irc.SaslOptions = {"alice", "pw"};
    irc.Connect();
    link.connected();
    link.receive(":srv CAP * LS :multi-prefix sasl\r\n");
    link.receive(":srv CAP bob ACK :multi-prefix sasl\r\n");
    link.receive("AUTHENTICATE +\r\n");
    link.receive(":srv 903 bob :SASL authentication successful\r\n");
    // Seven lines exceed the burst of five, so pacing would have held two of them back on this
    // unmoving clock.
    EXPECT_EQ(link.sent.size(), 7u)
        << "CAP LS, USER, NICK, REQ, AUTHENTICATE twice, END: none of them waited";
    link.receive(":srv 001 bob :Welcome\r\n");
    link.receive(":srv 376 bob :End\r\n");
    link.sent.clear();
    for (int i = 0; i < 5; ++i)
        irc.PrivateMessage("#room", "x");
    // The clock has not moved, so the bucket had no time to refill. Five lines going at once shows
    // that registration took nothing from it.
    EXPECT_EQ(link.sent.size(), 5u);
}

TEST(Pacing, WhatWaitsIsBoundedAndTheRestCounted)
{
    Paced p;
    p.irc.PacingOptions.MaxQueued = 10;
    // Of 20 lines, 0 to 4 go at once, 5 to 14 fill the ten places, and 15 to 19 are dropped and
    // counted.
    p.say(0, 20);
    EXPECT_EQ(p.said().size(), 5u);
    EXPECT_EQ(p.irc.QueuedOutput(), 10u);
    EXPECT_EQ(p.irc.DroppedOutput(), 5u);
    p.link.advance(p.irc.PacingOptions.Rate.Interval * 10);
    EXPECT_EQ(p.said().back(), "line 14") << "the newest lines went, not the ones already waiting";
}

TEST(Pacing, OffSendsEverythingAtOnce)
{
    Paced p;
    p.irc.PacingOptions.Enabled = false;
    p.say(0, 30);
    EXPECT_EQ(p.said().size(), 30u);
}

TEST(Pacing, AConnectStartsWithAFullBurstAndWithoutTheOldLines)
{
    Paced p;
    p.say(0, 9);
    // Registering again also leaves link.sent without the earlier lines, so the count below is 5
    // and not 10.
    p.link.completeRegistration(p.irc, "bob");
    EXPECT_EQ(p.irc.QueuedOutput(), 0u) << "lines for the old connection go with it";
    p.say(0, 5);
    EXPECT_EQ(p.said().size(), 5u);
}

// ---- automatic answers -------------------------------------------------------------------------------

struct Answering : Paced {
    Answering()
    {
        irc.CtcpOptions.AnswerCtcps = true;
        irc.CtcpOptions.VersionReply = "kestrune";
        // The base constructor has finished registration by now. Clearing here lets answers()
        // count from zero.
        link.sent.clear();
    }
    void ask(const std::string& nick, const std::string& what = "VERSION")
    {
        link.receive(":" + nick + "!~x@h PRIVMSG bob :\x01" + what + "\x01\r\n");
    }
    std::size_t answers() const
    {
        std::size_t n = 0;
        for (const auto& l : link.sent)
            n += l.rfind("NOTICE", 0) == 0 ? 1 : 0;
        return n;
    }
};

TEST(CtcpBudget, OneAnswerPerSenderPerWindow)
{
    Answering a;
    const auto window = a.irc.PacingOptions.ReplyWindow;
    a.ask("alice");
    a.ask("alice", "TIME");
    a.ask("ALICE", "PING 1");
    EXPECT_EQ(a.answers(), 1u) << "the same sender in any letter case, whatever the query";
    // The window runs from the answered query. The refusals in between, including the one a
    // millisecond before its end, do not prolong it.
    a.link.advance(window - 1ms);
    a.ask("alice");
    EXPECT_EQ(a.answers(), 1u);
    a.link.advance(1ms);
    a.ask("alice");
    EXPECT_EQ(a.answers(), 2u);
}

TEST(CtcpBudget, ManySendersShareABudgetAndNothingIsKeptForTheRest)
{
    Answering a;
    // Each nickname is new, so the limit per sender does not apply and the shared budget alone
    // decides.
    for (int i = 0; i < 500; ++i)
        a.ask("flooder" + std::to_string(i));
    // The answers are paced, so time must pass before all of them are out. Had refused queries
    // been kept, they would show up in this count too.
    a.link.advance(a.irc.PacingOptions.ReplyWindow);
    EXPECT_EQ(a.answers(), a.irc.PacingOptions.RepliesPerWindow);
    a.ask("latecomer");
    EXPECT_EQ(a.answers(), a.irc.PacingOptions.RepliesPerWindow + 1) << "a new window, a new budget";
}

TEST(CtcpBudget, UnansweredQueriesStillReachTheOwner)
{
    Answering a;
    EventLog log{a.irc};
    for (int i = 0; i < 3; ++i)
        a.ask("alice", "SOUND x.wav");
    EXPECT_EQ(log.take(), (Lines{"OnUserCtcp(alice|SOUND x.wav|bob)", "OnUserCtcp(alice|SOUND x.wav|bob)",
                                 "OnUserCtcp(alice|SOUND x.wav|bob)"}));
}

TEST(ReplyBudget, RemembersOnlyTheAnswersOfOneWindow)
{
    TReplyBudget budget(30000ms, 3);
    // Starting an hour past the clock's epoch keeps t0 apart from a default time point.
    const auto t0 = VortexClock::time_point{} + 1h;
    EXPECT_TRUE(budget.take("a", t0));
    EXPECT_TRUE(budget.take("b", t0));
    // "A" is the same sender as "a". The refusal uses up no place, so "c" can still be the third
    // answer.
    EXPECT_FALSE(budget.take("A", t0 + 1s));
    EXPECT_TRUE(budget.take("c", t0 + 2s));
    EXPECT_FALSE(budget.take("d", t0 + 3s)) << "three in the window already";
    EXPECT_EQ(budget.remembered(), 3u);
    // At 30 s, a and b are exactly one window old and drop out. c is 28 s old and stays, and with
    // d that makes two.
    EXPECT_TRUE(budget.take("d", t0 + 30s));
    EXPECT_EQ(budget.remembered(), 2u) << "a and b have left the window";
}
} // namespace
