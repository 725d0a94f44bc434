// The session's part of the connection on the scripted link: it connects where the user chose, comes
// back by itself after a drop (and only then), stops when asked, finds the account password in the
// secret store or asks for it, and refreshes the Players list with one WHO.
#include "support/ScriptedSecretStore.h"
#include "support/TestSession.h"
#include "support/WaitFor.h"

#include <QObject>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// A session with a scripted store and a password prompt that needs no user. A test sets settings,
// secrets and answer first, then calls connect() and plays the server through link and receive().
// The prompt notes its reason in asked and hands back answer as it stands at that moment.
struct Connecting : TestSession {
    ScriptedSecretStore store;
    std::vector<QString> asked; // the reasons given when the password was asked for
    // Left unset, it stands for a user who gives no password; the session then connects without
    // logging in.
    std::optional<std::string> answer;

    Connecting()
    {
        session.setSecretStore(&store);
        session.AskPassword = [this](const QString&, const QString& why) {
            asked.push_back(why);
            return answer;
        };
        // Quick comebacks for the tests; the shape of the pauses has its own tests.
        session.reconnectPolicy().settings().FirstPause = 20ms;
        session.reconnectPolicy().settings().Spread = 0;
    }
    void connect(const std::string& nick = "me")
    {
        session.connectTo(TConnectTarget{"irc.test", "6697", true, nick});
    }
    // The server takes us through to the end of the MOTD.
    void welcome(const std::string& nick = "me")
    {
        // The link has to be up before the server's lines arrive. 001 accepts the nickname and 376
        // ends the MOTD, after which the session counts as back in.
        link.connected();
        receive(":irc.test 001 " + nick + " :Welcome");
        receive(":irc.test 376 " + nick + " :End of MOTD");
    }
};

TEST(SessionConnect, ConnectsWhereTheUserChose)
{
    Connecting c;
    c.session.changeSettings([&](TSettings& s) { s.Connection.TlsCaFile = "/etc/private-ca.pem"; });
    c.connect("alice");
    ASSERT_EQ(c.link.opened.size(), 1u);
    EXPECT_EQ(c.link.opened[0].Host, "irc.test");
    EXPECT_EQ(c.link.opened[0].Port, "6697");
    EXPECT_TRUE(c.link.opened[0].Tls);
    EXPECT_EQ(c.link.opened[0].TlsCaFile, "/etc/private-ca.pem");
    EXPECT_EQ(c.irc().IrcOptions.MyNick, "alice");
    EXPECT_TRUE(c.store.calls.isEmpty()) << "no account, no password wanted";
}

TEST(SessionConnect, ADropIsComeBackToByItselfWithTheNicknameAskedFor)
{
    Connecting c;
    QSignalSpy scheduled(&c.session, &TLobbySession::ReconnectScheduled);
    c.connect();
    c.welcome();
    // The server's NICK line, not the name given to connect(), decides the next attempt: the
    // session began as "me" and must come back as "renamed".
    c.receive(":me!~me@h NICK :renamed"); // a /nick the server took
    c.receive("ERROR :Closing Link: me (Server shutting down)");
    c.link.closed();
    ASSERT_EQ(scheduled.size(), 1);
    EXPECT_EQ(scheduled[0][0].toInt(), 1);
    EXPECT_TRUE(c.session.reconnecting());
    ASSERT_TRUE(WaitFor([&] { return c.link.opened.size() == 2u; }));
    EXPECT_TRUE(c.session.automaticAttempt());
    EXPECT_EQ(c.irc().IrcOptions.MyNick, "renamed");
    EXPECT_EQ(c.link.opened[1].Host, "irc.test");

    // The server is still down: each failed attempt waits longer.
    c.link.attemptFailed(VortexLinkFailure::Refused, "Connection refused");
    // The failed attempt was the session's own, so it is scheduled again and the count goes from 1
    // to 2. The same failure on an attempt the user started schedules nothing, as
    // EndsThatAreNotComeBackTo shows.
    ASSERT_EQ(scheduled.size(), 2);
    EXPECT_EQ(scheduled[1][0].toInt(), 2);
    ASSERT_TRUE(WaitFor([&] { return c.link.opened.size() == 3u; }));
    c.welcome("renamed");
    EXPECT_FALSE(c.session.reconnecting()) << "back in";
    // The two flags part here: reconnecting() ends with the welcome, while automaticAttempt()
    // stays true for the connection that came of it.
    EXPECT_TRUE(c.session.automaticAttempt()) << "the window still knows this connection came back by itself";
}

TEST(SessionConnect, EndsThatAreNotComeBackTo)
{
    // Each entry ends a connection that was fully welcomed, so the cause of the end is what holds
    // the comeback back, not an unfinished login.
    const std::vector<std::pair<const char*, std::function<void(Connecting&)>>> cases = {
        {"the user quit",
         [](Connecting& c) {
             c.irc().Quit("bye");
             c.link.closed();
         }},
        {"no nickname was taken",
         [](Connecting& c) {
             c.irc().Drop({TConnectionEndKind::NickRefused, "in use"});
             c.link.closed();
         }},
        {"the certificate did not verify",
         [](Connecting& c) {
             c.link.failed(VortexLinkFailure::Tls, "The certificate is self-signed, and untrusted");
             c.link.closed();
         }},
    };
    for (const auto& [what, end] : cases) {
        Connecting c;
        c.connect();
        c.welcome();
        end(c);
        EXPECT_FALSE(c.session.reconnecting()) << what;
        // Three times the 20 ms first pause, so a comeback scheduled by mistake would have opened
        // a second link by now.
        QTest::qWait(60);
        EXPECT_EQ(c.link.opened.size(), 1u) << what;
    }
    // A first attempt the user chose that fails is reported, not repeated.
    Connecting c;
    // No welcome() here: the attempt fails before the session was ever in.
    c.connect();
    c.link.attemptFailed(VortexLinkFailure::Refused, "Connection refused");
    EXPECT_FALSE(c.session.reconnecting());
}

TEST(SessionConnect, StoppingCancelsTheWaitAndAnAttemptUnderWay)
{
    Connecting c;
    // Long enough that the stop surely falls inside the pause. The 400 ms wait below is twice as
    // long, so a timer that was not cancelled would show as a second opening.
    c.session.reconnectPolicy().settings().FirstPause = 200ms;
    c.connect();
    c.welcome();
    c.link.closed();
    ASSERT_TRUE(c.session.reconnectPending());
    EXPECT_TRUE(c.session.stopReconnecting());
    QTest::qWait(400);
    EXPECT_EQ(c.link.opened.size(), 1u);
    EXPECT_FALSE(c.session.stopReconnecting()) << "nothing left to stop";

    // An attempt of our own that is still registering ends too.
    c.session.reconnectPolicy().settings().FirstPause = 10ms;
    c.connect();
    c.welcome();
    c.link.closed();
    // The count runs over the whole test: the first connect, the second connect and now the
    // comeback make three.
    ASSERT_TRUE(WaitFor([&] { return c.link.opened.size() == 3u; }));
    // The link is up but no 001 has come, so the attempt is still registering and reconnecting()
    // stays true.
    c.link.connected();
    ASSERT_TRUE(c.session.reconnecting());
    EXPECT_TRUE(c.session.stopReconnecting());
    // Stopping during the pause had no link to close, so this is the first close. The closed()
    // that follows is the answer to it and must not be taken for a drop that starts a new pause.
    EXPECT_EQ(c.link.closes, 1);
    c.link.closed();
    QTest::qWait(60);
    EXPECT_EQ(c.link.opened.size(), 3u);
}

TEST(SessionConnect, TheAccountPasswordComesFromTheSecretStore)
{
    Connecting c;
    c.session.changeSettings([&](TSettings& s) { s.Connection.AccountName = "alice"; });
    c.store.secrets[TLobbySession::SecretKeyFor("alice")] = "s3cretpw";
    c.connect();
    // connectTo must hold the link back until the read is answered, or the login would start
    // without its password.
    EXPECT_TRUE(c.link.opened.empty()) << "the store answers on the event loop";
    ASSERT_TRUE(WaitFor([&] { return c.link.opened.size() == 1u; }));
    EXPECT_EQ(c.irc().SaslOptions.Account, "alice");
    EXPECT_EQ(c.irc().SaslOptions.Password, "s3cretpw");
    EXPECT_TRUE(c.asked.empty());
    EXPECT_EQ(c.store.calls, QStringList{"read irc-account/alice"});

    // Coming back after a drop asks nobody again.
    c.welcome();
    c.link.closed();
    ASSERT_TRUE(WaitFor([&] { return c.link.opened.size() == 2u; }));
    // Still the one read from the first connect: the session keeps the password in memory for its
    // comebacks.
    EXPECT_EQ(c.store.calls.size(), 1);
    EXPECT_EQ(c.irc().SaslOptions.Password, "s3cretpw");
}

TEST(SessionConnect, APasswordTheStoreDoesNotHaveIsAskedForWithTheReason)
{
    struct Case {
        const char* what;
        bool running;
        const char* because;
    };
    // Both cases end in the same question and differ in the reason: a running store without the
    // key answers that nothing is saved, a stopped one gives its own error text in brackets.
    for (const Case& k : {Case{"not saved", true, "No password for the account alice is saved"},
                          Case{"no store", false, "No secret store is running (The name org.freedesktop"}}) {
        Connecting c;
        c.store.running = k.running;
        c.session.changeSettings([&](TSettings& s) { s.Connection.AccountName = "alice"; });
        c.answer = "typed";
        c.connect();
        ASSERT_TRUE(WaitFor([&] { return c.link.opened.size() == 1u; })) << k.what;
        ASSERT_EQ(c.asked.size(), 1u) << k.what;
        EXPECT_TRUE(c.asked[0].contains(k.because)) << c.asked[0].toStdString();
        EXPECT_EQ(c.irc().SaslOptions.Password, "typed");
        EXPECT_FALSE(c.store.calls.join(' ').contains("write")) << "asked for at connect, not saved";
    }
}

TEST(SessionConnect, NoPasswordGivenConnectsWithoutLoggingIn)
{
    Connecting c;
    QSignalSpy notes(&c.session, &TLobbySession::ConnectionNote);
    c.store.running = false;
    c.session.changeSettings([&](TSettings& s) { s.Connection.AccountName = "alice"; });
    // answer is still unset, so the prompt returns nothing. The connection must go on all the
    // same, with an empty SASL password and one note to the user.
    c.connect();
    ASSERT_TRUE(WaitFor([&] { return c.link.opened.size() == 1u; }));
    EXPECT_EQ(c.irc().SaslOptions.Password, "");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0][0].toString(),
              "*** No password was given for the account alice: connecting without logging in.");
}

TEST(SessionConnect, ThePlayersListIsAskedForOnceAfterTheLobbysNames)
{
    Connecting c;
    c.connect();
    c.welcome();
    // Throws away what registration sent, so that the checks below see just what the JOIN and the
    // NAMES reply bring about.
    c.takeSent();
    c.receive(":me!~me@h JOIN :#Kestrune");
    c.receive(":irc.test 353 me = #Kestrune :me bob carol");
    EXPECT_TRUE(c.takeSent().empty()) << "not before the list is complete";
    c.receive(":irc.test 366 me #Kestrune :End of /NAMES list.");
    EXPECT_EQ(c.takeSent(), Lines{"WHO #Kestrune\r\n"});
    // The first end of NAMES after our own JOIN used up the request. Asking again here would send
    // a WHO for the whole channel at each /NAMES.
    c.receive(":irc.test 366 me #Kestrune :End of /NAMES list.");
    EXPECT_TRUE(c.takeSent().empty()) << "a NAMES asked for later is no rejoin";
}

TEST(SessionConnect, ANetjoinIsAnsweredWithOneWhoOnceItSettled)
{
    Connecting c;
    c.session.lobbyRefresh().Settle = 50ms;
    c.connect();
    c.welcome();
    c.receive(":me!~me@h JOIN :#Kestrune");
    c.takeSent();
    // Thirty joins in one burst must become a single WHO for the channel instead of thirty for the
    // users. No end of NAMES is played in this test, so the WHO can come just from the joins.
    for (int i = 0; i < 30; ++i)
        c.receive(":user" + std::to_string(i) + "!~u@h JOIN :#Kestrune");
    EXPECT_TRUE(c.takeSent().empty());
    ASSERT_TRUE(WaitFor([&] { return !c.link.sent.empty(); }));
    // Twice the settle time, so that a second WHO from the same burst would be in the list
    // compared next.
    QTest::qWait(100);
    EXPECT_EQ(c.takeSent(), Lines{"WHO #Kestrune\r\n"});
    // A lone join later is asked about alone.
    c.receive(":dave!~d@h JOIN :#Kestrune");
    ASSERT_TRUE(WaitFor([&] { return !c.link.sent.empty(); }));
    EXPECT_EQ(c.takeSent(), Lines{"WHO dave\r\n"});
}

TEST(SessionConnect, ExtendedJoinsNeedNoWho)
{
    Connecting c;
    c.session.lobbyRefresh().Settle = 20ms;
    c.connect();
    // welcome() is not used, because the capability must be agreed on before 001 ends the
    // registration.
    c.link.connected();
    c.receive(":irc.test CAP * LS :extended-join");
    c.receive(":irc.test CAP me ACK :extended-join");
    c.receive(":irc.test 001 me :Welcome");
    c.receive(":irc.test 376 me :End of MOTD");
    c.receive(":me!~me@h JOIN #Kestrune * :Kestrune");
    c.takeSent();
    // These joins carry the account ("*" for none) and the real name, so the session has nothing
    // left to ask. The wait below is five times the settle time.
    for (int i = 0; i < 5; ++i)
        c.receive(":user" + std::to_string(i) + "!~u@h JOIN #Kestrune * :Kestrune");
    QTest::qWait(100);
    EXPECT_TRUE(c.takeSent().empty());
}
} // namespace
