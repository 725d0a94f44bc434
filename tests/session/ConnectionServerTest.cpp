// The connection against real servers through the whole window: TLS to ngircd with a CA made by the
// test (and the attempts that must fail), SASL with inspircd and atheme, a netsplit and netjoin of two
// linked ngircd servers with the client on the stopped one coming back, and a server that stops
// answering (SIGSTOP) for the shortened lag time-out.
#include "LobbyWindow.h"
#include "support/TestCertificates.h"
#include "support/TestClassicIrcd.h"
#include "support/TestInspircd.h"
#include "support/TestIrcServer.h"
#include "support/TestLineClient.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <iostream>

namespace {
using namespace std::chrono_literals;

// An ngircd that listens with TLS beside its plain port: alice comes in on tlsPort() while a plain
// line client can still use port().
TestIrcServerOptions withTls()
{
    TestIrcServerOptions o;
    o.tls = true;
    return o;
}

// The ircs scheme is what asks for TLS. Nothing else in these tests turns it on, and the first one
// checks that UseTls followed from the entry.
QString tlsEntry(const std::string& host, std::uint16_t port)
{
    return QString("ircs://%1:%2").arg(QString::fromStdString(host)).arg(port);
}

// Passes bytes both ways between a client on 127.0.0.2 and a server on 127.0.0.1, so the client
// reaches the real server under a name its certificate does not carry.
struct Relay {
    QTcpServer listener;
    // Owns the sockets towards the server. The ones accepted from the client are children of the
    // listener, and as members go in reverse order, they still exist when these are destroyed.
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    explicit Relay(std::uint16_t to)
    {
        // Port 0 leaves the choice of a free port to the system, so an entry can be built from
        // port() only after construction. A constructor cannot hold an ASSERT, so a failed listen
        // is recorded and the test goes on.
        EXPECT_TRUE(listener.listen(QHostAddress("127.0.0.2"), 0)) << listener.errorString().toStdString();
        // Runs on the event loop, so the relay moves bytes only while the test is in one of its
        // waits.
        QObject::connect(&listener, &QTcpServer::newConnection, [this, to] {
            QTcpSocket* in = listener.nextPendingConnection();
            auto* out = new QTcpSocket;
            sockets.emplace_back(out);
            // The bytes pass unread and unchanged. The TLS handshake therefore runs between the
            // client and the real server, and the client is shown that server's own certificate.
            QObject::connect(in, &QTcpSocket::readyRead, [in, out] { out->write(in->readAll()); });
            QObject::connect(out, &QTcpSocket::readyRead, [in, out] { in->write(out->readAll()); });
            // An end on either side is passed to the other; without this the client would not
            // notice the server hanging up. disconnectFromHost first writes out what is still
            // buffered, so the last bytes are not cut off.
            QObject::connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
            QObject::connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
            out->connectToHost(QHostAddress::LocalHost, to);
        });
    }
    std::uint16_t port() const { return listener.serverPort(); }
};

TEST(TlsLobby, TheTestCaInTheCertificatesFieldVerifiesTheServer)
{
    TestIrcServer server(withTls());
    LobbyWindow alice(tlsEntry(server.host(), server.tlsPort()), "alice");
    alice.session().changeSettings(
        [&](TSettings& s) { s.Connection.TlsCaFile = TestCertificates::shared().caPath; });
    alice.connect();
    ASSERT_TRUE(alice.waitLobby()) << alice.dump().toStdString() << server.log();
    EXPECT_TRUE(alice.irc().IrcOptions.UseTls);
    EXPECT_EQ(alice.irc().IrcOptions.ServerPort, std::to_string(server.tlsPort()));
    // What ngircd 26 offers: only multi-prefix, which we take.
    std::cout << "ngircd CAP LS: " << alice.irc().OfferedCaps() << "\n";
    EXPECT_EQ(alice.irc().OfferedCaps(), "multi-prefix");
    EXPECT_TRUE(alice.irc().HasCap("multi-prefix"));

    // The chat goes through the encrypted connection.
    TestLineClient bob(server.port());
    ASSERT_TRUE(bob.registerAs("bob"));
    bob.send("JOIN #Kestrune");
    ASSERT_TRUE(bob.waitFor(" 366 bob #Kestrune "));
    alice.ui().edtInput->setText("over TLS");
    QTest::keyClick(alice.ui().edtInput, Qt::Key_Return);
    EXPECT_TRUE(bob.waitFor("PRIVMSG #Kestrune :over TLS")) << bob.dump().toStdString();
}

TEST(TlsLobby, AServerEntryWithoutAPortTakesTheTlsPort)
{
    // Nothing listens on 6697 here, so the attempt is refused there: the port it went to.
    LobbyWindow alice("ircs://127.0.0.1", "alice");
    alice.connect();
    const QString line = alice.waitLineStarting("*** Disconnected:");
    // Compared whole, so this also holds that a refused first attempt does not end in ";
    // reconnecting in", as a dropped connection's line does.
    EXPECT_EQ(line,
              "*** Disconnected: no chat server answers at 127.0.0.1:6697 (the connection was refused).");
}

// One way for the verification to fail. Each case has a single thing wrong: the first two reach
// the server under its right name without its CA, the third has the right CA and the wrong name.
struct RefusedCase {
    // Also becomes the last part of the test's name, so it has to differ from case to case.
    const char* what;
    const char* caFile;  // "test", "other" or "" (the system's certificates only)
    bool otherName;      // reached under 127.0.0.2, which the certificate does not name
    // Qt's own English wording, looked for inside the line because the host name stands before it.
    const char* problem; // part of the line
};

class TlsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(TlsRefused, TheAttemptEndsWithTheCertificateProblem)
{
    const RefusedCase& c = GetParam();
    TestIrcServer server(withTls());
    std::unique_ptr<Relay> relay;
    if (c.otherName) relay = std::make_unique<Relay>(server.tlsPort());
    const QString entry =
        c.otherName ? tlsEntry("127.0.0.2", relay->port()) : tlsEntry(server.host(), server.tlsPort());
    LobbyWindow alice(entry, "alice");
    const std::string ca = c.caFile;
    alice.session().changeSettings([&](TSettings& s) {
        s.Connection.TlsCaFile = ca == "test"    ? TestCertificates::shared().caPath
                                 : ca == "other" ? TestCertificates::shared().otherCaPath
                                                 : std::string();
    });
    alice.connect();
    const QString line = alice.waitLineStarting("*** Disconnected:");
    ASSERT_FALSE(line.isEmpty()) << alice.dump().toStdString();
    EXPECT_TRUE(line.startsWith("*** Disconnected: the secure connection to " +
                                QString(c.otherName ? "127.0.0.2" : "127.0.0.1") + " failed: "))
        << line.toStdString();
    EXPECT_TRUE(line.contains(c.problem)) << line.toStdString();
    EXPECT_FALSE(alice.irc().InMainPhase()) << "never registered over it";
    EXPECT_FALSE(alice.session().reconnecting()) << "a certificate that did not verify is not tried again";
    EXPECT_FALSE(server.log().find("alice") != std::string::npos &&
                 server.log().find("registered") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Verification, TlsRefused,
    ::testing::Values(
        RefusedCase{"unknown CA", "", false,
                    "The issuer certificate of a locally looked up certificate could not be found"},
        RefusedCase{"another CA", "other", false,
                    "The issuer certificate of a locally looked up certificate could not be found"},
        RefusedCase{"wrong host name", "test", true,
                    "The host name did not match any of the valid hosts for this certificate"}),
    [](const auto& info) {
        // googletest takes only letters, digits and underscores here: "wrong host name" becomes
        // "wrong_host_name". The cast is needed because isalnum is undefined for negative char
        // values.
        std::string n = info.param.what;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(TlsLobby, ACertificatesFieldNamingNoCertificateEndsTheAttempt)
{
    TestIrcServer server(withTls());
    LobbyWindow alice(tlsEntry(server.host(), server.tlsPort()), "alice");
    alice.session().changeSettings(
        [&](TSettings& s) { s.Connection.TlsCaFile = alice.path("none.pem").toStdString(); });
    alice.connect();
    const QString line = alice.waitLineStarting("*** Disconnected:");
    EXPECT_EQ(
        line,
        "*** Disconnected: the secure connection to 127.0.0.1 failed: no certificate could be read from " +
            alice.path("none.pem") + ".");
}

// ---- SASL ------------------------------------------------------------------------------------------------

TestInspircdOptions withServices()
{
    TestInspircdOptions o;
    // InspIRCd passes SASL on to the services, which hold the accounts, so without them no login
    // could succeed.
    o.services = true;
    return o;
}

TEST(SaslLobby, TheSeededAccountLogsInAndAWrongPasswordStillJoins)
{
    TestInspircd server(withServices());
    const QString entry = QString("127.0.0.1:%1").arg(server.port());
    {
        LobbyWindow alice(entry, "alice2");
        alice.session().changeSettings(
            [&](TSettings& s) { s.Connection.AccountName = TestInspircd::kAccount; });
        alice.session().setAccountPassword(TestInspircd::kPassword);
        alice.connect();
        ASSERT_TRUE(alice.waitLobby(20000)) << alice.dump().toStdString() << server.log();
        EXPECT_TRUE(alice.lines().contains("*** Logged in as alice."))
            << alice.dump().toStdString() << server.servicesLog();
        std::cout << "inspircd CAP LS: " << alice.irc().OfferedCaps() << "\n";
        EXPECT_TRUE(alice.irc().HasCap("sasl"));
        EXPECT_TRUE(alice.dialogs.asked().isEmpty()) << "the password was known";
    }
    LobbyWindow carol(entry, "carol");
    carol.session().changeSettings([&](TSettings& s) { s.Connection.AccountName = TestInspircd::kAccount; });
    carol.session().setAccountPassword("not-the-password");
    carol.connect();
    ASSERT_TRUE(carol.waitLobby(20000)) << carol.dump().toStdString();
    EXPECT_TRUE(carol.lines().contains(
        "*** Login as alice failed: SASL authentication failed; connected without an account."))
        << carol.dump().toStdString();
}

TEST(CapsLobby, WithExtendedJoinAKestruneUserJoinsThePlayersListWithoutAWho)
{
    TestInspircdOptions o;
    // ircv3 brings extended-join and namesx brings multi-prefix, the two capabilities asserted
    // below.
    o.modules = {"ircv3", "namesx"};
    TestInspircd server(o);
    const QString entry = QString("127.0.0.1:%1").arg(server.port());
    // Alice has to be in the channel before bob connects, as a JOIN is sent only to those already
    // there.
    LobbyWindow alice(entry, "alice");
    alice.connect();
    ASSERT_TRUE(alice.waitLobby(20000)) << alice.dump().toStdString() << server.log();
    std::cout << "inspircd (ircv3, namesx) CAP LS: " << alice.irc().OfferedCaps() << "\n";
    // Asserted, since without it the wait for bob at the end could only time out. An extended JOIN
    // also carries the real name, so a client can be recognised without a WHO.
    ASSERT_TRUE(alice.irc().HasCap("extended-join")) << alice.irc().OfferedCaps();
    EXPECT_TRUE(alice.irc().HasCap("multi-prefix"));
    // A WHO for joins would wait far longer than this test: what puts bob on her list is his JOIN.
    alice.session().lobbyRefresh().Settle = std::chrono::hours(1);
    alice.session().lobbyRefresh().LongestWait = std::chrono::hours(1);
    LobbyWindow bob(entry, "bob");
    bob.connect();
    ASSERT_TRUE(bob.waitLobby(20000));
    EXPECT_TRUE(WaitFor([&] { return alice.clients() == QStringList{"bob"}; })) << alice.dump().toStdString();
}

// ---- netsplit, netjoin and coming back -------------------------------------------------------------------

TEST(Netsplit, ThePlayersListsFollowAndTheClientOnTheStoppedServerComesBack)
{
    TestIrcServerOptions base;
    // The stopped server's link must come back within the waits at the end of the test. ngircd's
    // own default of a minute between tries would outlast them.
    base.connectRetry = 1;
    auto [a, b] = TestIrcServer::linkedPair(base);
    // The link has to stand before the clients join; until then each server has a #Kestrune of its
    // own.
    ASSERT_TRUE(a->waitLinked("b.test")) << a->log() << b->log();
    LobbyWindow alice(QString("127.0.0.1:%1").arg(a->port()), "alice");
    LobbyWindow bob(QString("127.0.0.1:%1").arg(b->port()), "bob");
    alice.connect();
    ASSERT_TRUE(alice.waitLobby());
    // Bob comes second, so the two lists fill in different ways: alice hears his JOIN, while bob
    // finds her already in the channel's names.
    bob.connect();
    ASSERT_TRUE(bob.waitLobby());
    // Neither clicked Populate List.
    ASSERT_TRUE(WaitFor([&] { return alice.clients() == QStringList{"bob"}; }, 15000))
        << alice.dump().toStdString();
    ASSERT_TRUE(WaitFor([&] { return bob.clients() == QStringList{"alice"}; }, 15000))
        << bob.dump().toStdString();

    // The split: b stops. Alice's lists lose bob; bob's window says why and that it comes back.
    b->stop();
    // Alice stays in her own nickname list, so that one is searched for bob, while the Players
    // list leaves her out and must be empty.
    ASSERT_TRUE(WaitFor([&] { return alice.clients().isEmpty() && !alice.nicks().contains("bob"); }))
        << alice.dump().toStdString();
    const QString dropped = bob.waitLineStarting("*** Disconnected:");
    EXPECT_TRUE(dropped.contains("; reconnecting in ")) << dropped.toStdString();
    EXPECT_TRUE(bob.clients().isEmpty() && bob.nicks().isEmpty());

    // The join: b comes back on its port, bob's window reconnects by itself and both see each other.
    QElapsedTimer back;
    b->restart();
    // Started once restart() has returned, so the time measured is the client's and not the
    // server's start.
    back.start();
    // The tries made while b was down have lengthened the pauses, so this wait is longer than the
    // usual 15 s.
    ASSERT_TRUE(bob.waitLobby(30000)) << bob.dump().toStdString() << b->log();
    const qint64 rejoinedMs = back.elapsed();
    ASSERT_TRUE(WaitFor([&] { return bob.lines().contains("*** Reconnected."); }))
        << bob.dump().toStdString();
    EXPECT_TRUE(bob.lines().contains(dropped)) << "the display was kept";
    EXPECT_TRUE(WaitFor([&] { return alice.clients() == QStringList{"bob"}; }, 20000))
        << alice.dump().toStdString();
    EXPECT_TRUE(WaitFor([&] { return bob.clients() == QStringList{"alice"}; }, 20000))
        << bob.dump().toStdString();
    std::cout << "reconnect: server back -> lobby rejoined in " << rejoinedMs << " ms (attempt "
              << bob.session().reconnectAttempt() << ")\n";
    // Puts the time into googletest's XML report as well.
    RecordProperty("rejoined_ms", std::to_string(rejoinedMs));
}

// A real netsplit: an operator breaks the link while both servers and their users stay, and the link
// comes back by itself. The users behind the other server quit and return in the lists at once; the
// display shows one line for their quits and one for their return, and an ordinary quit as before.
TEST(Netsplit, TheSplitIsOneLineAndTheReturnAnother)
{
    TestIrcServerOptions base;
    base.connectRetry = 1;
    base.operPassword = "operpw";
    auto [a, b] = TestIrcServer::linkedPair(base);
    ASSERT_TRUE(a->waitLinked("b.test")) << a->log() << b->log();
    LobbyWindow alice(QString("127.0.0.1:%1").arg(a->port()), "alice");
    alice.connect();
    ASSERT_TRUE(alice.waitLobby());
    const QStringList away{"bob", "carol", "dave", "erin"};
    std::vector<std::unique_ptr<TestLineClient>> far;
    for (const QString& nick : away) {
        far.push_back(std::make_unique<TestLineClient>(b->port()));
        ASSERT_TRUE(far.back()->registerAs(nick));
        far.back()->send("JOIN #Kestrune");
    }
    TestLineClient oper(a->port());
    ASSERT_TRUE(oper.registerAs("oper"));
    oper.send("JOIN #Kestrune");
    ASSERT_TRUE(WaitFor([&] { return alice.nicks().size() == 6; })) << alice.nicks().join(' ').toStdString();

    oper.send("OPER oper operpw");
    ASSERT_TRUE(oper.waitFor(" 381 oper ")) << oper.dump().toStdString();
    const std::size_t mark = a->log().size();
    oper.send("SQUIT b.test :testing the split");
    const QString split = alice.waitLineStarting("* Netsplit ");
    EXPECT_TRUE(split.startsWith("* Netsplit a.test <-> b.test, 4 quit: ")) << alice.dump().toStdString();
    for (const QString& nick : away)
        EXPECT_TRUE(split.contains(nick)) << split.toStdString();
    EXPECT_TRUE(WaitFor([&] {
        return alice.nicks() == QStringList{"@alice", "oper"};
    })) << alice.nicks().join(' ').toStdString();
    EXPECT_EQ(alice.lines().filter(" has Quit ").size(), 0) << alice.dump().toStdString();
    const auto sinceSplit = [&] { return alice.lines().mid(alice.lines().indexOf(split)); };

    // b dials again by itself; its users come back as joins.
    ASSERT_TRUE(a->waitLinked("b.test", 20000, mark)) << a->log();
    const QString back = alice.waitLineStarting("* Netjoin ", 20000);
    EXPECT_TRUE(back.startsWith("* Netjoin a.test <-> b.test, ")) << alice.dump().toStdString();
    EXPECT_TRUE(WaitFor([&] { return alice.nicks().size() == 6; })) << alice.nicks().join(' ').toStdString();
    EXPECT_TRUE(WaitFor([&] {
        return alice.waitLineStarting("* Netjoin a.test <-> b.test, 4 back: ", 100) != "";
    })) << alice.dump().toStdString();
    EXPECT_EQ(sinceSplit().filter(" has joined").size(), 0) << alice.dump().toStdString();

    // An ordinary quit after it shows as always.
    far[0]->send("QUIT :gone fragging");
    EXPECT_FALSE(alice.waitLineStarting("* bob has Quit (").isEmpty()) << alice.dump().toStdString();
    std::cout << "linked ngircd: " << split.toStdString() << " / "
              << alice.waitLineStarting("* Netjoin ").toStdString() << "\n";
}

// The older families name a split differently: irc2 gives the two servers, ircu hides them behind
// "*.net *.split". Either way the users of the lost server make one line.
struct ClassicSplitCase {
    TestIrcdFamily family;
    const char* line; // the start of the netsplit line on the surviving server
};
class ClassicNetsplit : public ::testing::TestWithParam<ClassicSplitCase> {};

TEST_P(ClassicNetsplit, TheLostServersUsersMakeOneLine)
{
    auto [a, b] = TestClassicIrcd::linkedPair(GetParam().family);
    ASSERT_TRUE(a->waitLinked()) << a->log() << b->log();
    std::vector<std::unique_ptr<TestLineClient>> lost;
    for (const char* nick : {"bob", "carol", "dave"}) {
        lost.push_back(std::make_unique<TestLineClient>(a->port()));
        ASSERT_TRUE(lost.back()->registerAs(nick)) << lost.back()->dump().toStdString();
        lost.back()->send("JOIN #Kestrune");
    }
    LobbyWindow kes(QString("127.0.0.1:%1").arg(b->port()), "kes");
    kes.connect();
    ASSERT_TRUE(kes.waitLobby(30000)) << kes.dump().toStdString();
    ASSERT_TRUE(WaitFor([&] { return kes.nicks().size() == 4; }, 15000))
        << kes.nicks().join(' ').toStdString();

    a->kill();
    const QString split = kes.waitLineStarting("* Netsplit ", 20000);
    EXPECT_TRUE(split.startsWith(GetParam().line)) << kes.dump().toStdString();
    for (const char* nick : {"bob", "carol", "dave"})
        EXPECT_TRUE(split.contains(nick)) << split.toStdString();
    EXPECT_TRUE(WaitFor([&] { return kes.nicks().size() == 1; })) << kes.nicks().join(' ').toStdString();
    EXPECT_EQ(kes.lines().filter(" has Quit ").size(), 0) << kes.dump().toStdString();
    std::cout << TestClassicIrcd::familyName(GetParam().family) << ": " << split.toStdString() << "\n";
}

const ClassicSplitCase kClassicSplits[] = {
    {TestIrcdFamily::Irc2, "* Netsplit irc2b.test <-> irc2a.test, 3 quit: "},
    {TestIrcdFamily::Ircu, "* Netsplit *.net <-> *.split, 3 quit: "},
};
INSTANTIATE_TEST_SUITE_P(Families, ClassicNetsplit, ::testing::ValuesIn(kClassicSplits),
                         [](const auto& info) {
                             return std::string(TestClassicIrcd::familyName(info.param.family));
                         });

// ---- a server that stops answering ---------------------------------------------------------------------

TEST(Lag, ASilentServerIsTakenForDeadAndComeBackTo)
{
    TestIrcServer server;
    LobbyWindow alice(QString("127.0.0.1:%1").arg(server.port()), "alice");
    // The test's own setting: the minute of each side shortened.
    alice.irc().KeepAliveOptions.SilenceBeforePing = 1500ms;
    // The two times add up: 1500 ms of silence before a PING, then 1500 ms for its answer, so
    // about 3000 ms from the last line received.
    alice.irc().KeepAliveOptions.PingAnswerTimeout = 1500ms;
    alice.session().reconnectPolicy().settings().FirstPause = 500ms;
    alice.connect();
    ASSERT_TRUE(alice.waitLobby());
    QElapsedTimer silent;
    // A stopped process keeps its connection open and the system still takes in the bytes sent to
    // it. No socket error comes, so the unanswered PING is the only sign.
    server.pause();
    silent.start();
    const QString dropped = alice.waitLineStarting("*** Disconnected:", 15000);
    const qint64 detectedMs = silent.elapsed();
    EXPECT_TRUE(dropped.startsWith("*** Disconnected: the server stopped answering; reconnecting in "))
        << dropped.toStdString() << "\n"
        << alice.dump().toStdString();
    // Below the 3000 ms because the client counts from the last line it received, which may have
    // come shortly before the pause.
    EXPECT_GE(detectedMs, 2500) << "not before a PING went unanswered";
    // The new attempts go to the same process, which could not answer them while stopped.
    server.resume();
    EXPECT_TRUE(WaitFor([&] { return alice.lines().contains("*** Reconnected."); }, 30000))
        << alice.dump().toStdString();
    EXPECT_TRUE(alice.waitLobby());
    std::cout << "lag: silence taken for a dead connection after " << detectedMs << " ms\n";
}
} // namespace
