// Keep-alive and the reasons a connection ends, on the test's clock: a silent server is asked with a
// PING of our own and, still silent, taken for dead; an attempt that is not made in time is given up;
// every end says why.
#include "EventLog.h"
#include "support/TestLink.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using EndKind = TConnectionEndKind;

// A registered connection on the test's clock. The member order matters: irc is built on link and
// log on irc, so each must be constructed after the one it uses.
struct Clocked {
    TestLink link;
    TVortex irc{link};
    EventLog log{irc};
    Clocked()
    {
        // The clock goes in before registration, so that the times irc notes while registering are
        // on the clock that advance moves.
        link.useClock(irc);
        link.completeRegistration(irc, "bob");
        // Registration's own events are dropped here, so a test's first take holds only what the
        // test caused.
        log.take();
    }
};

TEST(KeepAlive, ASilentServerIsAskedThenTakenForDead)
{
    Clocked c;
    const TKeepAliveOptions k = c.irc.KeepAliveOptions;
    // Stopping 1 ms short and then adding that last millisecond pins the limit from both sides: a
    // PING that came too early fails the first check, one that came too late fails the second.
    c.link.advance(k.SilenceBeforePing - 1ms);
    EXPECT_TRUE(c.link.sent.empty());
    c.link.advance(1ms);
    EXPECT_EQ(c.link.sent, Lines{"PING :srv\r\n"}) << "one PING, named after the server";
    c.link.advance(k.PingAnswerTimeout - 1ms);
    EXPECT_EQ(c.link.aborts, 0);
    EXPECT_EQ(c.link.sent.size(), 1u) << "no second PING while the first waits";
    c.link.advance(1ms);
    EXPECT_EQ(c.link.aborts, 1);
    c.link.closed(); // the socket's report of the aborted connection
    EXPECT_EQ(c.log.take(), Lines{"SocketDisconnect()"});
    // closed() is also what kEnds uses for ServerClosed. The reason here is LagTimeout because irc
    // had already given up the connection itself, and the later report does not replace that
    // reason.
    EXPECT_EQ(c.irc.ConnectionEnd(), (TConnectionEnd{EndKind::LagTimeout, {}}));
    EXPECT_FALSE(c.irc.IsConnected());
}

TEST(KeepAlive, AnyLineAnswers)
{
    Clocked c;
    const TKeepAliveOptions k = c.irc.KeepAliveOptions;
    c.link.advance(k.SilenceBeforePing);
    ASSERT_EQ(c.link.sent.size(), 1u);
    // Half the answer time passes before the line and a whole one after it, one and a half since
    // the PING. The connection survives only if a line that is no PONG also counts as the answer.
    c.link.advance(k.PingAnswerTimeout / 2);
    c.link.receive(":alice!~a@h PRIVMSG #room :still here\r\n");
    c.link.advance(k.PingAnswerTimeout);
    EXPECT_EQ(c.link.aborts, 0);
    // Lines every so often keep it from asking at all.
    c.link.sent.clear();
    // Ten waits of one second under the limit add up to far more than the limit, so it is the
    // NOTICE in each round that restarts the count.
    for (int i = 0; i < 10; ++i) {
        c.link.advance(k.SilenceBeforePing - 1s);
        c.link.receive(":srv NOTICE bob :tick\r\n");
    }
    EXPECT_TRUE(c.link.sent.empty());
}

TEST(KeepAlive, ShortenedTimesForTests)
{
    Clocked c;
    // The options are changed after registration and still apply to the running connection: the
    // PING goes at 2 s and the abort follows at 5 s.
    c.irc.KeepAliveOptions.SilenceBeforePing = 2s;
    c.irc.KeepAliveOptions.PingAnswerTimeout = 3s;
    c.link.advance(2s);
    EXPECT_EQ(c.link.sent.size(), 1u);
    c.link.advance(3s);
    EXPECT_EQ(c.link.aborts, 1);
}

TEST(KeepAlive, AnAttemptNotMadeInTimeIsGivenUp)
{
    TestLink link;
    TVortex irc{link};
    EventLog log{irc};
    link.useClock(irc);
    // link.connected() is not called yet, so the attempt stays open and ConnectTimeout is the
    // limit that runs out.
    irc.Connect();
    link.advance(irc.KeepAliveOptions.ConnectTimeout - 1ms);
    EXPECT_EQ(link.aborts, 0);
    link.advance(1ms);
    EXPECT_EQ(link.aborts, 1);
    // The socket ends an attempt it gave up the way failed attempts end.
    link.connected();
    link.closed();
    // Even a connected() that comes after the abort leaves the reason at TimedOut, as the next
    // check shows.
    EXPECT_EQ(log.take(), (Lines{"SocketConnect()", "SocketDisconnect()"}));
    EXPECT_EQ(irc.ConnectionEnd().Kind, EndKind::TimedOut);

    // A connection made in time has no such clock any more (the registration's own comes later).
    irc.Connect();
    link.connected();
    link.advance(irc.KeepAliveOptions.ConnectTimeout + 1s);
    // The count spans both attempts, so 1 is still the abort of the first. This needs a
    // RegistrationTimeout longer than ConnectTimeout plus one second, since the second attempt
    // never registers.
    EXPECT_EQ(link.aborts, 1);
}

TEST(KeepAlive, AServerThatNeverLetsUsInIsLeft)
{
    // The lines it sends meanwhile (a NOTICE every 20 s, a PING) put off nothing.
    for (const bool answersWelcome : {false, true}) {
        TestLink link;
        TVortex irc{link};
        EventLog log{irc};
        link.useClock(irc);
        irc.IrcOptions.MyNick = "bob";
        irc.Connect();
        link.connected();
        // 001 alone does not finish registration, so both rounds of the outer loop must end at the
        // same deadline.
        if (answersWelcome) link.receive(":srv 001 bob :Welcome\r\n"); // but never ends its MOTD
        const std::chrono::milliseconds deadline = irc.KeepAliveOptions.RegistrationTimeout;
        std::chrono::milliseconds waited = 0ms;
        // The strict comparison leaves a rest for the last two steps. With a deadline of 60 s the
        // loop stops at waited = 40 s, after a NOTICE in the first round and a PING in the second;
        // then 19.999 s pass without an abort and the last millisecond brings it.
        for (; waited + 20s < deadline; waited += 20s) {
            link.advance(20s);
            link.receive(waited == 20s ? "PING :srv\r\n" : ":srv NOTICE * :*** Still looking\r\n");
        }
        link.advance(deadline - waited - 1ms);
        EXPECT_EQ(link.aborts, 0);
        link.advance(1ms);
        EXPECT_EQ(link.aborts, 1) << "welcome: " << answersWelcome;
        link.closed();
        EXPECT_EQ(irc.ConnectionEnd(), (TConnectionEnd{EndKind::NotRegistered, "60"}));
        // Only the last event is compared, because the lines received on the way have logged
        // events of their own.
        EXPECT_EQ(log.events.back(), "SocketDisconnect()");
    }

    // Once in, the clock is gone.
    TestLink link;
    TVortex irc{link};
    link.useClock(irc);
    link.completeRegistration(irc, "bob");
    for (int i = 0; i < 10; ++i) {
        // Ten steps of 30 s run well past the registration deadline, while the NOTICE in each step
        // keeps the silence limit from causing an abort of its own.
        link.advance(30s);
        link.receive(":srv NOTICE bob :tick\r\n");
    }
    EXPECT_EQ(link.aborts, 0);
}

TEST(KeepAlive, NothingRunsWithoutAConnection)
{
    TestLink link;
    TVortex irc{link};
    link.useClock(irc);
    // An empty OutputDue means there is no time at which irc wants to be asked again. It must be
    // empty before the first Connect as well as after the end.
    EXPECT_FALSE(irc.OutputDue().has_value());
    link.completeRegistration(irc, "bob");
    link.closed();
    EXPECT_FALSE(irc.OutputDue().has_value()) << "a closed connection keeps no clock";
}

// ---- why it ended --------------------------------------------------------------------------------------

struct EndCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    // Has to leave the connection ended, because SaysWhy checks that irc is no longer connected
    // and then starts the next attempt.
    std::function<void(TestLink&, TVortex&)> happen;
    TConnectionEnd end;
};

// Where several things could explain one end, the rows fix which wins: a kill, a quit of our own
// or a network failure reported first is kept, whatever ERROR line or close follows.
const EndCase kEnds[] = {
    {"Refused",
     [](TestLink& l, TVortex& irc) {
         irc.Connect();
         l.attemptFailed(VortexLinkFailure::Refused, "Connection refused");
     },
     {EndKind::Refused, "Connection refused"}},
    {"HostNotFound",
     [](TestLink& l, TVortex& irc) {
         irc.Connect();
         l.attemptFailed(VortexLinkFailure::HostNotFound, "Host not found");
     },
     {EndKind::HostNotFound, "Host not found"}},
    {"TlsWithTheCertificateProblem",
     [](TestLink& l, TVortex& irc) {
         irc.Connect();
         l.attemptFailed(VortexLinkFailure::Tls, "The certificate has expired");
     },
     {EndKind::Tls, "The certificate has expired"}},
    {"ServerClosedWithoutAWord",
     [](TestLink& l, TVortex& irc) {
         l.completeRegistration(irc, "bob");
         l.closed();
     },
     {EndKind::ServerClosed, ""}},
    {"NetworkBrokeIt",
     [](TestLink& l, TVortex& irc) {
         l.completeRegistration(irc, "bob");
         // The failure only supplies the reason; the closed() after it ends the connection and
         // must not turn Network into ServerClosed.
         l.failed(VortexLinkFailure::Network, "Connection reset by peer");
         l.closed();
     },
     {EndKind::Network, "Connection reset by peer"}},
    {"TheServersErrorLine",
     [](TestLink& l, TVortex& irc) {
         l.completeRegistration(irc, "bob");
         // The text after the colon becomes the reason word for word, although MainPhaseTest
         // expects no OnServerError for this form of the line.
         l.receive("ERROR :Closing Link: bob[127.0.0.1] (Ping timeout: 120 seconds)\r\n");
         l.closed();
     },
     {EndKind::ServerError, "Closing Link: bob[127.0.0.1] (Ping timeout: 120 seconds)"}},
    {"AnErrorDuringRegistration",
     [](TestLink& l, TVortex& irc) {
         irc.Connect();
         l.connected();
         l.receive("ERROR :Your host is trying to (re)connect too fast -- throttled\r\n");
         l.closed();
     },
     {EndKind::ServerError, "Your host is trying to (re)connect too fast -- throttled"}},
    {"AKillIsNotHiddenByTheErrorAfterIt",
     [](TestLink& l, TVortex& irc) {
         l.completeRegistration(irc, "bob");
         // The reason is put together from the nick in the prefix and the trailing text: "oper"
         // and "spamming" give "oper: spamming".
         l.receive(":oper!~o@h KILL bob :spamming\r\n");
         l.receive("ERROR :Closing Link: bob (Killed (oper (spamming)))\r\n");
         l.closed();
     },
     {EndKind::Killed, "oper: spamming"}},
    {"AKillOfSomeoneElseIsNothing",
     [](TestLink& l, TVortex& irc) {
         l.completeRegistration(irc, "bob");
         // The KILL names alice while our nick is bob, so it leaves no reason behind and the close
         // counts as ServerClosed.
         l.receive(":oper!~o@h KILL alice :spamming\r\n");
         l.closed();
     },
     {EndKind::ServerClosed, ""}},
    {"OurQuitAnsweredByTheServer",
     [](TestLink& l, TVortex& irc) {
         l.completeRegistration(irc, "bob");
         // From here on the end counts as our own wish. The server's ERROR line changes neither
         // the kind nor the empty text.
         irc.Quit("bye");
         l.receive("ERROR :Closing Link: bob (Quit: bye)\r\n");
         l.closed();
     },
     {EndKind::Asked, ""}},
    {"OurImmediateDisconnect",
     [](TestLink& l, TVortex& irc) {
         l.completeRegistration(irc, "bob");
         irc.Disconnect(true, "");
         l.closed();
     },
     {EndKind::Asked, ""}},
    {"DroppedByTheOwnerWithItsReason",
     [](TestLink& l, TVortex& irc) {
         l.completeRegistration(irc, "bob");
         // Drop takes the whole reason from its caller and aborts the link itself, once; closed()
         // then only confirms the end.
         irc.Drop({EndKind::NickRefused, "Nickname is already in use"});
         EXPECT_EQ(l.aborts, 1);
         l.closed();
     },
     {EndKind::NickRefused, "Nickname is already in use"}},
};

class ConnectionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ConnectionEnd, SaysWhy)
{
    TestLink link;
    TVortex irc{link};
    GetParam().happen(link, irc);
    EXPECT_EQ(irc.ConnectionEnd(), GetParam().end);
    EXPECT_FALSE(irc.IsConnected());
    // The next attempt starts without a reason.
    irc.Connect();
    // Connect has to clear the old reason at once, before the new attempt has any result, or a
    // stale one would be shown for it.
    EXPECT_EQ(irc.ConnectionEnd(), TConnectionEnd{});
}

INSTANTIATE_TEST_SUITE_P(Ends, ConnectionEnd, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
