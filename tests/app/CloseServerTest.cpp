// Closing the main window against a real server: one QUIT with the Quit Message field's text, also when
// the desktop ends the program (SIGTERM at log-out or shutdown).
#include "irc/VortexSocket.h"
#include "support/TestIrcServer.h"
#include "support/TestWindow.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The message of the day arrives in pieces, and the join waits for the call flagged as its end.
// The handler uses the sender it is given and captures nothing.
void JoinLobbyAtEndOfMotd(TVortex& irc)
{
    irc.OnIRCMotd = [](TVortex& sender, const std::string&, bool endOfMotd) {
        if (endOfMotd) sender.Join("#Kestrune");
    };
}

// Another user in the lobby who sees the window's user leave.
struct Observer {
    // Declared before irc, which is built on it: members are created in this order and destroyed
    // in reverse, so the socket outlives its user.
    VortexSocket socket;
    TVortex irc{socket};
    // Holds "bob" for the observer's own join, then the nick of each user seen joining, so a size
    // of 2 means that the other user is in the lobby.
    std::vector<std::string> joined;
    std::vector<std::string> quits; // nick|reason

    explicit Observer(const TestIrcServer& server)
    {
        irc.IrcOptions.ServerHost = server.host();
        irc.IrcOptions.ServerPort = server.portText();
        irc.IrcOptions.MyNick = "bob";
        irc.IrcOptions.UserName = "Kestrune";
        irc.IrcOptions.UserIdent = "bob";
        // The handlers are in place before Connect() below, so no early event is missed. Some
        // capture this, so an Observer must stay where it was built.
        JoinLobbyAtEndOfMotd(irc);
        irc.AfterJoined = [this](TVortex&, const std::string&) { joined.push_back("bob"); };
        irc.OnUserJoin = [this](TVortex&, const std::string& nick, const std::string&, const std::string&) {
            joined.push_back(nick);
        };
        irc.OnUserQuit = [this](TVortex&, const std::string& nick, const std::string&, const std::string&,
                                const std::string& reason) { quits.push_back(nick + "|" + reason); };
        irc.Connect();
    }
};

TEST(CloseConnected, SendsOneQuitWithTheQuitMessage)
{
    TestIrcServer server;
    Observer bob(server);
    // The observer has to be in the lobby first, or it would not see the window's user join.
    ASSERT_TRUE(WaitFor([&] { return !bob.joined.empty(); })) << server.log();

    TestWindow t;
    TfrmMain& w = t.open();
    w.session().irc().IrcOptions.ServerHost = server.host();
    w.session().irc().IrcOptions.ServerPort = server.portText();
    w.session().irc().IrcOptions.MyNick = "alice";
    w.show();
    w.session().irc().Connect();
    ASSERT_TRUE(WaitFor([&] { return bob.joined.size() == 2; })) << server.log();
    ASSERT_TRUE(w.session().irc().IsConnected());

    // Set only after connecting, so the test also shows that the field is read at closing time and
    // not when the connection was made.
    t.ui().edtQuitMsg->setText("gone fishing");
    w.close();
    ASSERT_TRUE(WaitFor([&] { return !bob.quits.empty(); }));
    WaitFor([] { return false; }, 300); // a second QUIT would arrive by now
    // Asserted, not just expected, because the next lines index the first entry.
    ASSERT_EQ(bob.quits.size(), 1u);
    EXPECT_NE(bob.quits[0].find("alice|"), std::string::npos) << bob.quits[0];
    EXPECT_NE(bob.quits[0].find("gone fishing"), std::string::npos) << bob.quits[0];
}

// The whole program, ended by the desktop while connected: it leaves the lobby with the quit message
// and ends as through File > Exit, with status 0.
TEST(CloseConnected, EndedByTheDesktopSaysGoodbyeAndEnds)
{
    TestIrcServer server;
    Observer bob(server);
    ASSERT_TRUE(WaitFor([&] { return !bob.joined.empty(); })) << server.log();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KESTRUNE_TEST_PORT"), QString::fromStdString(server.portText()));
    program.setProcessEnvironment(env);
    // The program's error output goes straight to the test's own, while its standard output stays
    // readable here for the "connected" line.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(KESTRUNE_END_PROBE),
                  {QStringLiteral("--settings"), dir.filePath("Kestrune.ini")});
    ASSERT_TRUE(program.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(WaitFor([&] {
        // Each read empties the buffer, so the pieces are gathered in out; "connected" may arrive
        // split over two reads.
        out += program.readAllStandardOutput();
        return out.contains("connected") && bob.joined.size() == 2;
    })) << out.toStdString()
        << server.log();

    // processId() is 0 while no process runs, and kill() with 0 would signal the test's own
    // process group, so this comes after the program is known to have started.
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(WaitFor([&] { return !bob.quits.empty(); })) << server.log();
    EXPECT_EQ(bob.quits[0].substr(0, 6), "alice|");
    EXPECT_NE(bob.quits[0].find("ended by the desktop"), std::string::npos) << bob.quits[0];
    ASSERT_TRUE(WaitFor([&] { return program.state() == QProcess::NotRunning; }));
    // The exit code means something only after a normal exit. A program killed outright by the
    // signal would be reported as CrashExit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
