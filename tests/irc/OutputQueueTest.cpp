// The engine's output queue: handlers that send while a report is handled never reach the link before
// the report is over; a call from outside any report tells the link once; the link takes the work in
// the order it was queued.
#include "EventLog.h"
#include "support/TestLink.h"

#include <gtest/gtest.h>

namespace {
using Lines = std::vector<std::string>;
using Kind = VortexRequest::Kind;
using Kinds = std::vector<Kind>;

// One session runs from connect through a lost socket into a reconnect, and the handlers below
// queue work while a report is still running. The counters read at the end show whether that work
// waited for its report to finish.
TEST(OutputQueue, HandlersThatSendNeverReachTheLinkDuringAReport)
{
    TestLink link;
    TVortex irc{link};
    irc.IrcOptions.MyNick = "bob";
    irc.IrcOptions.UserIdent = "kestrune";
    irc.IrcOptions.UserName = "Kestrune";
    irc.CtcpOptions.AnswerCtcps = true;
    irc.CtcpOptions.VersionReply = "kestrune";
    // The window's kind of handlers, each sending from inside a report.
    irc.SocketConnect = [](TVortex& s) { s.Quote("CAP END"); };
    irc.OnIRCNickInUse = [](TVortex& s, const std::string& nick) { s.NickChange(nick + "_"); };
    irc.OnIRCMotd = [](TVortex& s, const std::string&, bool end) {
        if (end) s.Join("#Kestrune");
    };
    irc.OnMessageNotice = [](TVortex& s, const std::string& nick, const std::string& text) {
        s.Notice(nick, "re: " + text);
        s.Who(nick);
    };
    // This handler is given the link and not the engine, so it captures irc to reach Disconnect.
    // With true as first argument that queues a Close, here after the nine lines.
    irc.SocketError = [&irc](VortexLink&, std::uint16_t) { irc.Disconnect(true, ""); };
    // Connecting from inside the closing report queues the last Discard and Open. They wait for
    // the report's end like lines do.
    irc.SocketDisconnect = [](TVortex& s) { s.Connect(); };

    irc.Connect();
    EXPECT_EQ(link.wakeups, 1) << "the one call from outside a report";
    link.connected();
    link.receive(":srv 433 * bob :Nickname is already in use\r\n");
    link.receive(":srv 001 bob_ :Welcome\r\n");
    link.receive(":srv 376 bob_ :End of MOTD\r\n");
    link.receive("PING :srv\r\n");
    link.receive(":alice!~a@h NOTICE bob_ :hello\r\n");
    // No handler answers this one. The engine queues the VERSION reply itself, and that too has to
    // wait for the report to end.
    link.receive(":alice!~a@h PRIVMSG bob_ :\x01VERSION\x01\r\n");
    link.error(5);
    link.closed();

    EXPECT_EQ(link.callsDuringReports, 0);
    EXPECT_EQ(link.wakeups, 1) << "everything else was taken after its report";
    // CAP END comes first because the SocketConnect handler queued it before the engine added USER
    // and NICK. PONG has no colon because the 376 line had already ended the registration phase.
    EXPECT_EQ(link.sent,
              (Lines{"CAP END\r\n", "USER bob kestrune 192.0.2.7 :Kestrune\r\n", "NICK :bob\r\n",
                     "Nick :bob_\r\n", "Join #Kestrune\r\n", "PONG srv\r\n", "NOTICE alice :re: hello\r\n",
                     "WHO alice\r\n", "NOTICE alice :\x01VERSION kestrune\x01\r\n"}));
    // Discard and Open come from the first Connect, then one Send for each of the nine lines
    // above, Close from the error handler, and Discard and Open again from the reconnect.
    EXPECT_EQ(link.requests, (Kinds{Kind::Discard, Kind::Open, Kind::Send, Kind::Send, Kind::Send, Kind::Send,
                                    Kind::Send, Kind::Send, Kind::Send, Kind::Send, Kind::Send, Kind::Close,
                                    Kind::Discard, Kind::Open}));
}

TEST(OutputQueue, WorkQueuedInAReportWaitsForItsEnd)
{
    TestLink link;
    TVortex irc{link};
    link.completeRegistration(irc, "bob");
    // 99 cannot come from the handler, so reading 0 afterwards proves that it ran and saw nothing
    // sent.
    std::size_t sentInside = 99, queuedInside = 0;
    irc.OnMessagePrivate = [&](TVortex& s, const std::string& nick, const std::string&, const std::string&,
                               const std::string&) {
        s.PrivateMessage(nick, "one");
        s.PrivateMessage(nick, "two");
        // Both values must be read inside the handler. Once receive returns, the two lines have
        // moved to the link and the same readings would be 2 and 0.
        sentInside = link.sent.size();
        queuedInside = s.QueuedOutput();
    };
    link.receive(":alice!~a@h PRIVMSG bob :hi\r\n");
    EXPECT_EQ(sentInside, 0u);
    EXPECT_EQ(queuedInside, 2u);
    EXPECT_EQ(link.sent, (Lines{"PRIVMSG alice :one\r\n", "PRIVMSG alice :two\r\n"}));
    EXPECT_EQ(irc.QueuedOutput(), 0u);
}

TEST(OutputQueue, ACallFromOutsideAReportTellsTheLinkOnce)
{
    TestLink link;
    TVortex irc{link};
    irc.Quote("PRIVMSG x :before any connect");
    EXPECT_EQ(link.wakeups, 0) << "dropped: there is no connection to send on";
    link.completeRegistration(irc, "bob");
    // Registration has already woken the link, so the checks below count from this baseline and
    // not from zero.
    const int before = link.wakeups;

    irc.Action("#room", "waves"); // through PrivateMessage and Quote: one line, one call
    EXPECT_EQ(link.wakeups, before + 1);
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and the A and C of ACTION would become part of it.
    EXPECT_EQ(link.sent, Lines{"PRIVMSG #room :\x01"
                               "ACTION waves\x01\r\n"});

    irc.BeforeDisconnect = [] { return true; };
    irc.Disconnect(true, "");
    EXPECT_EQ(link.wakeups, before + 1) << "a vetoed call queues nothing and says nothing";

    // An empty hook counts as consent. Disconnect with false then queues a QUIT line carrying the
    // message, where true would queue a Close.
    irc.BeforeDisconnect = nullptr;
    irc.Disconnect(false, "bye");
    EXPECT_EQ(link.wakeups, before + 2);
    EXPECT_EQ(link.lastSent(), "QUIT :bye\r\n");

    link.requests.clear();
    irc.Connect();
    EXPECT_EQ(link.wakeups, before + 3) << "dropping the old connection and opening the new: one call";
    EXPECT_EQ(link.requests, (Kinds{Kind::Discard, Kind::Open}));
}

TEST(OutputQueue, TheLinkTakesTheWorkInTheOrderItWasQueued)
{
    TestLink link;
    TVortex irc{link};
    link.completeRegistration(irc, "bob");
    irc.OnMessageNotice = [](TVortex& s, const std::string& nick, const std::string& text) {
        if (text == "close") {
            s.Notice(nick, "closing");
            s.Disconnect(true, "");
        } else if (text == "reconnect") {
            s.Notice(nick, "for the old connection");
            // Connect discards what still waits, so the first notice is lost with the old
            // connection. Three queued steps therefore reach the link as Discard, Open and a
            // single Send.
            s.Connect();
            s.Notice(nick, "for the new one");
        }
    };
    link.receive(":alice!~a@h NOTICE bob :close\r\n");
    EXPECT_EQ(link.requests, (Kinds{Kind::Send, Kind::Close})) << "the notice goes before the close";
    // The first message left a Send and a Close on record, so both lists are emptied to compare
    // the reconnect alone.
    link.requests.clear();
    link.sent.clear();
    link.receive(":alice!~a@h NOTICE bob :reconnect\r\n");
    EXPECT_EQ(link.requests, (Kinds{Kind::Discard, Kind::Open, Kind::Send}))
        << "a line still waiting for the old connection goes with it";
    EXPECT_EQ(link.sent, Lines{"NOTICE alice :for the new one\r\n"});
}

TEST(OutputQueue, TheQueueSaysWhatMayGoAndWhenToAskAgain)
{
    TestLink link;
    TVortex irc{link};
    link.completeRegistration(irc, "bob");
    EXPECT_FALSE(irc.OutputDue().has_value()) << "nothing waits";
    // Straight into the engine, past the link, so nobody takes the queue.
    irc.LinkLine("PING :a\r\n");
    irc.LinkLine("PING :b\r\n");
    EXPECT_EQ(irc.QueuedOutput(), 2u);
    // Read once, after both lines are queued, so that the due time and the takes below are judged
    // against the same moment.
    const auto now = VortexClock::now();
    ASSERT_TRUE(irc.OutputDue().has_value());
    EXPECT_LE(*irc.OutputDue(), now) << "nothing is held back";
    VortexRequest r;
    ASSERT_TRUE(irc.TakeOutput(r, now));
    EXPECT_EQ(r.kind, Kind::Send);
    EXPECT_EQ(r.line, "PONG a\r\n");
    ASSERT_TRUE(irc.TakeOutput(r, now));
    EXPECT_EQ(r.line, "PONG b\r\n");
    // A false return means that nothing may go now. Here both lines have been taken, so OutputDue
    // is empty as well.
    EXPECT_FALSE(irc.TakeOutput(r, now));
    EXPECT_FALSE(irc.OutputDue().has_value());
    EXPECT_TRUE(link.sent.empty());
}

TEST(OutputQueue, AReportThatThrowsLeavesTheEngineOutsideAnyReport)
{
    TestLink link;
    TVortex irc{link};
    link.completeRegistration(irc, "bob");
    irc.OnMessageNotice = [](TVortex& s, const std::string& nick, const std::string&) {
        // This line is queued before the throw and survives it, which is why it stands ahead of
        // "later" in the final list.
        s.Notice(nick, "half done");
        throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(link.receive(":alice!~a@h NOTICE bob :x\r\n"), std::runtime_error);
    // Read after the throw, so that whatever the failed report did to the counter stays out of the
    // comparison.
    const int before = link.wakeups;
    irc.Notice("alice", "later");
    EXPECT_EQ(link.wakeups, before + 1) << "a call after the failed report is one from outside again";
    EXPECT_EQ(link.sent, (Lines{"NOTICE alice :half done\r\n", "NOTICE alice :later\r\n"}));
}
} // namespace
